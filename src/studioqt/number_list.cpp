/*
 * Turns a line of numbers with repeat counts into a vector and writes a vector back in the same
 * notation. parseNumberList splits the text and hands each number to readNumber, while
 * formatNumberList gathers neighbours that are equal.
 */
#include "studioqt/number_list.hpp"

#include <cmath>

#include <QRegularExpression>
#include <QStringList>

namespace studio {

namespace {

// Bounds what one short entry can allocate: 2000000000*1 would otherwise ask for 16 GB of doubles.
constexpr int kMaxRepeat = 10000000;

}  // namespace

bool readNumber(const QString& text, double& value) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool parseNumberList(const QString& text, std::vector<double>& values) {
    values.clear();
    static const QRegularExpression separators(R"([\s,;]+)");
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const qsizetype star = part.indexOf('*');
        bool ok = false;
        // A star at position 0, as in *5, has no count before it, so the whole part goes to
        // readNumber, which rejects it.
        if (star > 0) {
            const int count = part.left(star).toInt(&ok);
            if (!ok || count < 1 || count > kMaxRepeat) return false;
            double value = 0;
            if (!readNumber(part.mid(star + 1), value)) return false;
            values.insert(values.end(), static_cast<std::size_t>(count), value);
        } else {
            double value = 0;
            if (!readNumber(part, value)) return false;
            values.push_back(value);
        }
    }
    return true;
}

QString formatNumberList(const std::vector<double>& values) {
    QStringList runs;
    for (std::size_t i = 0; i < values.size();) {
        // For 1 2 2 the run at i = 0 ends at 1 and gives 1; the run at i = 1 ends at 3 and gives
        // 2*2.
        std::size_t end = i + 1;
        while (end < values.size() && values[end] == values[i]) ++end;
        const QString value = QString::number(values[i], 'g', 10);
        runs << (end - i == 1 ? value : QString("%1*%2").arg(end - i).arg(value));
        i = end;
    }
    return runs.join(' ');
}

}  // namespace studio

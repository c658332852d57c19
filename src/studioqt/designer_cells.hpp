#pragma once
// Cell values of the designer's tables and items of its combo boxes, shared by the page editors.
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QString>
#include <QVariant>

namespace studio {

using Rows = std::vector<std::vector<QVariant>>;

// The cell's number; `empty` for an empty cell.
inline double numberOr(const QVariant& cell, double empty) {
    return cell.isValid() ? cell.toDouble() : empty;
}

inline std::string textOf(const QVariant& cell) {
    return cell.toString().toStdString();
}

// The cell's number; unset for an empty cell.
inline std::optional<double> optionalNumber(const QVariant& cell) {
    return cell.isValid() ? std::optional<double>(cell.toDouble()) : std::nullopt;
}

// An empty cell for an unset number, else the number.
inline QVariant numberCell(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant();
}

// An empty cell for a value below `unsetBelow` (the model's "not given"), else the value.
inline QVariant numberUnlessBelow(double value, double unsetBelow) {
    return value < unsetBelow ? QVariant() : QVariant(value);
}

// Sets the item whose whole text is `value`; no match shows no item.
inline void selectText(QComboBox* box, const std::string& value) {
    box->setCurrentIndex(
        box->findText(QString::fromStdString(value), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace studio

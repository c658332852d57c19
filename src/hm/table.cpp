#include "hm/table.hpp"

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "hm/text.hpp"

namespace zan::hm {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isNonFiniteWord(const std::string& text) {
    std::string word = upperCase(text);
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.erase(0, 1);
    return word == "NAN" || word == "INF" || word == "INFINITY";
}

}  // namespace

std::vector<std::string> splitCsvLine(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.push_back(trim(field));
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(trim(field));
    return fields;
}

Table Table::read(const std::string& path, Values values) {
    // A device or a pipe would be read without end.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw std::runtime_error(path + ": not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    Table table;
    bool header = false;
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        const std::vector<std::string> fields = splitCsvLine(text);
        if (!header) {
            table.names = fields;
            table.columns.assign(fields.size(), {});
            header = true;
            continue;
        }
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const std::size_t count = table.columns.size();
        for (std::size_t i = count; i < fields.size(); ++i)
            if (!fields[i].empty())
                throw std::runtime_error(where + std::to_string(fields.size()) +
                                         " field(s) where the header has " + std::to_string(count) +
                                         " (extra field '" + excerpt(fields[i]) + "')");
        if (fields.size() < count)
            throw std::runtime_error(where + std::to_string(fields.size()) +
                                     " field(s) where the header has " + std::to_string(count) +
                                     " (no value for '" + excerpt(table.names[fields.size()]) + "')");
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& field = fields[i];
            const std::string column = "column '" + excerpt(table.names[i]) + "': ";
            double value = kNaN;
            if (field.empty()) {
                if (i == 0 && values == Values::Observed)
                    throw std::runtime_error(where + column + "no time given");
            } else if (isDecimalNumber(field)) {
                value = parseDouble(field.c_str(), nullptr);
                if (!std::isfinite(value))
                    throw std::runtime_error(where + column + "'" + excerpt(field) + "' is out of range");
            } else if (values == Values::Summary && isNonFiniteWord(field)) {
                value = parseDouble(field.c_str(), nullptr);
            } else {
                throw std::runtime_error(where + column + "'" + excerpt(field) + "' is not a number");
            }
            // Observation times go forward: a time out of order is a damaged history, which the
            // misfit would otherwise take for a measurement at that time.
            if (i == 0 && values == Values::Observed && !table.columns[0].empty() &&
                !(value > table.columns[0].back()))
                throw std::runtime_error(where + column + "time " + excerpt(field) + " is not after " +
                                         formatNumber("%g", table.columns[0].back()) +
                                         " (the times of an observed history must increase)");
            table.columns[i].push_back(value);
        }
    }
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    if (!header) throw std::runtime_error(path + ": no header line");
    return table;
}

}  // namespace zan::hm

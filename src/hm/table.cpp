#include "hm/table.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "hm/text.hpp"

namespace zan::hm {
namespace {

double fieldValue(const std::string& field) {
    if (field.empty()) return std::numeric_limits<double>::quiet_NaN();
    char* end = nullptr;
    const double value = parseDouble(field.c_str(), &end);
    return end == field.c_str() ? std::numeric_limits<double>::quiet_NaN() : value;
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

Table Table::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    Table table;
    bool header = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        const std::vector<std::string> fields = splitCsvLine(text);
        if (!header) {
            table.names = fields;
            table.columns.assign(fields.size(), {});
            header = true;
            continue;
        }
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            table.columns[i].push_back(i < fields.size() ? fieldValue(fields[i])
                                                         : std::numeric_limits<double>::quiet_NaN());
    }
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    if (!header) throw std::runtime_error(path + ": no header line");
    return table;
}

}  // namespace zan::hm

#pragma once
// Figures read back from a zansim run's output: the mass-balance line and the rows of a table.
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zan::testing {

// The balance figure of `name` on the mass-balance line of `out`, NaN when missing.
inline double balanceFigure(const std::string& out, const std::string& name) {
    const std::string label = "mass balance (end - start - net inflow) / scale:";
    const std::size_t at = out.find(label);
    if (at == std::string::npos) return std::nan("");
    std::istringstream line(out.substr(at + label.size(), out.find('\n', at) - at - label.size()));
    std::string key, value;
    while (line >> key >> value)
        if (key == name) return std::strtod(value.c_str(), nullptr);
    return std::nan("");
}

// The last row of a comma-separated table text with a header line, by column name (an empty cell
// reads as 0).
inline std::map<std::string, double> lastTableRow(const std::string& text) {
    std::istringstream in(text);
    std::string header, line, last;
    std::getline(in, header);
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    std::map<std::string, double> row;
    std::stringstream names(header), values(last);
    std::string name, value;
    while (std::getline(names, name, ',') && std::getline(values, value, ','))
        row[name] = value.empty() ? 0.0 : std::stod(value);
    return row;
}

// Every row of a comma-separated table text with a header line, by column name (an empty cell reads
// as 0).
inline std::vector<std::map<std::string, double>> tableRows(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, ',');) names.push_back(name);
    std::vector<std::map<std::string, double>> rows;
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::map<std::string, double>& row = rows.emplace_back();
        std::size_t i = 0;
        for (std::string cell; std::getline(cells, cell, ',') && i < names.size(); ++i)
            row[names[i]] = cell.empty() ? 0.0 : std::stod(cell);
    }
    return rows;
}

}  // namespace zan::testing

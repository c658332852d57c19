#include "sim/run_restart_tables.hpp"

#include <cstdlib>
#include <fstream>

namespace zan {

std::string readCsvRowsUntil(const std::string& path, double day, std::string& header) {
    header.clear();
    std::string rows;
    std::ifstream in(path);
    if (!in) return rows;
    if (!std::getline(in, header)) return rows;
    const double limit = day * 1.000000000001 + 1e-9;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (std::strtod(line.c_str(), nullptr) > limit) break;
        rows += line;
        rows += '\n';
    }
    return rows;
}

}  // namespace zan

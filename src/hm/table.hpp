#pragma once
// A column table read from comma-separated text: the observed history and each run's summary.
#include <string>
#include <vector>

namespace zan::hm {

struct Table {
    std::vector<std::string> names;            // header fields, trimmed
    std::vector<std::vector<double>> columns;  // one per name, one entry per data line

    // Comment ('#') and blank lines are skipped; a missing or non-numeric field is NaN.
    static Table read(const std::string& path);
};

// The fields of one line: commas outside double quotes split, quotes are dropped, fields trimmed.
std::vector<std::string> splitCsvLine(const std::string& line);

}  // namespace zan::hm

#pragma once
// The observed-history table of an imported schedule: the WCONHIST / WCONINJH observations by
// report step, one column per series, and its CSV file for history matching ("TIME_DAYS" first).
#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/case_spec.hpp"

namespace zan::geo {

// Columns created on first use, one row per report step; cells never set hold `fill`.
struct ObservedColumns {
    std::vector<std::string> names;  // in order of first use
    std::map<std::string, std::vector<double>> columns;
    std::size_t rows = 0;
    std::size_t row = 0;  // the report step being collected
    double fill = std::numeric_limits<double>::quiet_NaN();

    // Records `value` in the current row; a NaN value creates and changes nothing.
    void set(const std::string& name, double value);
};

// Writes the table as CSV: a comment line, "TIME_DAYS" and the series names, then one line per row
// with "%.10g" numbers and empty fields where nothing was observed. The file is written under a
// temporary name and renamed over `table.path`. Throws std::runtime_error "cannot write <path>", and
// "cannot write <path>: ..." for a time or value that is not finite (NaN values are the gaps).
void writeObservedHistoryTable(const ObservedHistoryTable& table);

}  // namespace zan::geo

#pragma once
// A column table read from comma-separated text: the observed history and each run's summary.
#include <string>
#include <vector>

namespace zan::hm {

struct Table {
    std::vector<std::string> names;            // header fields, trimmed
    std::vector<std::vector<double>> columns;  // one per name, one entry per data line

    // Which values a data field may hold besides a whole decimal number.
    enum class Values {
        Observed,  // an empty field (nothing observed) reads as NaN; the time field is never empty
        Summary,   // an empty field reads as NaN; "nan" and "inf" are kept for the misfit to judge
    };

    // Comment ('#') and blank lines are skipped. Every field is a whole decimal number ("12abc",
    // "0x10" and "1e309" are refused), and every data line has the header's fields, apart from empty
    // fields beyond them. Refusals name the file, the line and the column: "PATH:LINE: ...".
    static Table read(const std::string& path, Values values = Values::Observed);
};

// The fields of one line: commas outside double quotes split, quotes are dropped, fields trimmed.
std::vector<std::string> splitCsvLine(const std::string& line);

}  // namespace zan::hm

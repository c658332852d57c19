#pragma once
// A value of a run's summary CSV, for the tests that compare runs.
#include <cstddef>
#include <string>
#include <vector>

namespace zan::testing {

// The text of `column` in the row of a summary (CSV, a header line first) whose first field is `time`:
// "no row" or "no column" when there is none.
inline std::string summaryValue(const std::string& csv, const std::string& column, const std::string& time) {
    const auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t comma = line.find(',');; comma = line.find(',', start)) {
            out.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos) return out;
            start = comma + 1;
        }
    };
    const std::vector<std::string> header = fields(csv.substr(0, csv.find('\n')));
    const std::size_t at = csv.find("\n" + time + ",");
    if (at == std::string::npos) return "no row";
    const std::vector<std::string> row = fields(csv.substr(at + 1, csv.find('\n', at + 1) - at - 1));
    for (std::size_t n = 0; n < header.size() && n < row.size(); ++n)
        if (header[n] == column) return row[n];
    return "no column";
}

// The wells of SPE1 as an ECLIPSE schedule starting on 1 January 2015 (gas injector INJ, producer
// PROD in group G), for the runs that import a schedule into the native SPE1 deck.
inline const std::string kSpe1ImportedWells = R"(RUNSPEC
FIELD
START
1 JAN 2015 /
SCHEDULE
DRSDT
0 /
WELSPECS
'PROD' 'G' 10 10 8400 'OIL' /
'INJ' 'G' 1 1 8335 'GAS' /
/
COMPDAT
'PROD' 10 10 3 3 'OPEN' 2* 0.5 /
'INJ' 1 1 1 1 'OPEN' 2* 0.5 /
/
WCONPROD
'PROD' 'OPEN' 'ORAT' 20000 4* 1000 /
/
WCONINJE
'INJ' 'GAS' 'OPEN' 'RATE' 100000 1* 9014 /
/
)";

}  // namespace zan::testing

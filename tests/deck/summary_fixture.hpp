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

}  // namespace zan::testing

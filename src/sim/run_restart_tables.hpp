#pragma once
// The base run's table rows that a resuming run copies into its own summary, mass and
// well-completion tables.
#include <string>

namespace zan {

// The rows of a CSV table whose first column (time in days) does not exceed `day` (with a relative
// tolerance of 1e-12 and 1e-9 days), each followed by a newline; reading stops at the first later
// row. Empty lines are skipped. `header` receives the first line without its newline. A file that
// cannot be opened gives an empty text and an empty header.
std::string readCsvRowsUntil(const std::string& path, double day, std::string& header);

}  // namespace zan

#pragma once
// Numbers and times as the post-processing tables and captions show them.
#include <string>
#include <vector>

namespace post {

// One number through a printf format (at most 63 characters).
std::string formatWith(const char* format, double x);
// "-" for NaN; "%.4e" for magnitudes of 1e6 and more or below 0.001 (0 excepted); else "%.5g".
std::string formatNumber(double x);
// Years ("%.4g y") from three years on, hours ("%.4g h") below one day, else days ("%.5g d").
std::string formatTime(double days);
// One CSV field (RFC 4180): wrapped in double quotes, inner quotes doubled, when it holds a comma,
// a double quote, a line break or a carriage return; else as it stands.
std::string csvField(const std::string& text);
// The fields joined by commas, each through csvField, with a closing line break.
std::string csvLine(const std::vector<std::string>& fields);
// The fields of one CSV line: split at commas outside double quotes, quotes removed and doubled
// quotes read as one.
std::vector<std::string> csvFields(const std::string& line);
// A message as shown to the user: every quoted excerpt ('...') cut to 40 characters, the whole to
// 400, so that an error never echoes a long token from its input.
std::string clipExcerpts(const std::string& text);

}  // namespace post

#pragma once
// Locale-independent number reading and writing for control files and tables, and byte-wise
// upper-casing: a desktop program may switch the C library to the user's locale.
#include <string>

namespace zan::hm {

// strtod in the "C" locale: decimal or hexadecimal, exponent, "inf" and "nan"; *end as strtod's.
double parseDouble(const char* text, char** end);

// snprintf of one double in the "C" locale (for example "%f" or "%.6g").
std::string formatNumber(const char* format, double value);

// An upper-cased copy: ASCII letters a-z to A-Z, byte by byte.
std::string upperCase(std::string text);

// Blank, tab, line feed, carriage return, vertical tab and form feed.
bool isBlank(char c);
// The text without the blanks of isBlank around it.
std::string trim(const std::string& text);

// At most `limit` bytes of the text, with "..." when it was cut, control bytes shown as '?': what a
// message quotes of an input.
std::string excerpt(const std::string& text, std::size_t limit = 40);

// Whether the text is a decimal number and nothing else: sign, digits with at most one point,
// optional exponent ("1e5", "-.5"; not "0x10", "inf", "12abc" or " 1").
bool isDecimalNumber(const std::string& text);

}  // namespace zan::hm

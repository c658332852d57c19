#pragma once
// Numbers and words read from input files: a decimal number is taken only when it is written whole
// and its value is finite, and a word is quoted in a message by a short excerpt.
#include <cstddef>
#include <string>
#include <string_view>

namespace zan {

enum class NumberText {
    number,     // a finite decimal number, written whole
    notFinite,  // reads as a number, but its value is not finite: 1e309, inf, nan, -infinity
    notNumber,  // anything else: empty, blanks, hexadecimal, trailing characters
};

// Reads `text` as one decimal number: an optional sign, digits with at most one point (at least one
// digit), an optional exponent ("e" or "E", an optional sign, digits), in the classic locale. Nothing
// may stand before or after it. `value` is written only for NumberText::number.
NumberText readNumberText(std::string_view text, double& value);

// True when readNumberText gives NumberText::number.
bool parseFiniteNumber(std::string_view text, double& value);

// The text in single quotes, cut to its first `limit` bytes with "..." when longer, and with control
// bytes shown as "?" (a cut never splits a UTF-8 character): input words quoted in messages stay
// short and printable.
std::string quotedExcerpt(std::string_view text, std::size_t limit = 40);

}  // namespace zan

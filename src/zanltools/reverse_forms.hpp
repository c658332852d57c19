#pragma once
// Internal to the reverse translator: small text forms its section translators share.
#include <string>
#include <vector>

#include "zanl/text.hpp"

namespace zan::zanl::detail {

// True for "*" followed by one or more letters (either case) and nothing else.
bool isStarredWord(const std::string& text);
// The numbers written with numberText, joined by single blanks.
std::string joinNumbers(const std::vector<double>& values);
// The tokens from position from read as numbers (each must be one).
std::vector<double> numbersFrom(const Strings& tokens, std::size_t from);
void appendLines(Strings& out, const Strings& lines);

}  // namespace zan::zanl::detail

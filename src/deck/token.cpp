#include "deck/token.hpp"

#include <cmath>
#include <limits>

#include "deck/keyword_sets.hpp"
#include "deck/number.hpp"

namespace zan::deckread {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool Token::parseRepeat(std::int32_t& count, double& value) const {
    const std::size_t star = text.find('*');
    if (star == std::string::npos || star == 0 || star + 1 >= text.size()) return false;

    double n = 0.0;
    if (!parseDouble(text.data(), star, n)) return false;
    // A whole count above 0 that fits the 32-bit count; larger counts are not repeats, which keeps
    // a mistyped 1E12*0 from expanding into an impossible value list.
    if (!(n >= 1.0) || n != std::floor(n) ||
        n > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return false;

    double v = 0.0;
    if (!parseDouble(text.data() + star + 1, text.size() - star - 1, v)) return false;
    count = static_cast<std::int32_t>(n);
    value = v;
    return true;
}

std::string keywordOf(const Token& token) {
    if (token.quoted) return {};
    const std::string& t = token.text;
    if (t.size() > 1 && t[0] == '*' && isAsciiLetter(t[1])) return t.substr(1);
    if (!t.empty() && isAsciiLetter(t[0]) && knownKeywords().count(t) != 0) return t;
    return {};
}

}  // namespace zan::deckread

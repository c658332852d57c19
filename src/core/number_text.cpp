#include "core/number_text.hpp"

#include <cmath>

#include "core/platform.hpp"

namespace zan {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The words strtod reads as infinity or not-a-number, after an optional sign: "inf", "infinity",
// "nan" and "nan(...)", in any case.
bool isNonFiniteWord(std::string_view t) {
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    std::string w;
    for (char c : t) w += lower(c);
    if (w == "inf" || w == "infinity" || w == "nan") return true;
    return w.size() >= 5 && w.compare(0, 4, "nan(") == 0 && w.back() == ')';
}

// The decimal grammar: [sign] (digits [. digits] | . digits) [(e|E) [sign] digits].
bool isDecimal(std::string_view t) {
    std::size_t p = 0;
    const std::size_t n = t.size();
    if (p < n && (t[p] == '+' || t[p] == '-')) ++p;
    std::size_t digits = 0;
    while (p < n && isDigit(t[p])) ++p, ++digits;
    if (p < n && t[p] == '.') {
        ++p;
        while (p < n && isDigit(t[p])) ++p, ++digits;
    }
    if (digits == 0) return false;
    if (p < n && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        if (p < n && (t[p] == '+' || t[p] == '-')) ++p;
        std::size_t exponent = 0;
        while (p < n && isDigit(t[p])) ++p, ++exponent;
        if (exponent == 0) return false;
    }
    return p == n;
}

}  // namespace

NumberText readNumberText(std::string_view text, double& value) {
    if (!isDecimal(text)) return isNonFiniteWord(text) ? NumberText::notFinite : NumberText::notNumber;
    double v = 0.0;
    if (platform::parseDoubleClassic(text, v) != text.size()) return NumberText::notNumber;
    if (!std::isfinite(v)) return NumberText::notFinite;
    value = v;
    return NumberText::number;
}

bool parseFiniteNumber(std::string_view text, double& value) {
    return readNumberText(text, value) == NumberText::number;
}

std::string quotedExcerpt(std::string_view text, std::size_t limit) {
    const bool cut = text.size() > limit;
    std::size_t keep = cut ? limit : text.size();
    // A cut never splits a UTF-8 sequence: it backs off to the start of the character it met.
    while (cut && keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    std::string out = "'";
    for (char c : text.substr(0, keep)) out += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    out += cut ? "...'" : "'";
    return out;
}

}  // namespace zan

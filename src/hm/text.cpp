#include "hm/text.hpp"

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace zan::hm {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) throw std::runtime_error("cannot create the C locale");
    return locale;
}

}  // namespace

double parseDouble(const char* text, char** end) {
    return strtod_l(text, end, cLocale());
}

std::string formatNumber(const char* format, double value) {
    const locale_t previous = uselocale(cLocale());
    char buffer[512];
    const int count = std::snprintf(buffer, sizeof buffer, format, value);
    uselocale(previous);
    if (count < 0) throw std::runtime_error("cannot format a number");
    return std::string(buffer, static_cast<std::size_t>(count) < sizeof buffer ? count : sizeof buffer - 1);
}

std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string excerpt(const std::string& text, std::size_t limit) {
    std::string shown = text.size() <= limit ? text : text.substr(0, limit) + "...";
    // Control bytes (a NUL would end the message) are shown as '?'.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

bool isDecimalNumber(const std::string& text) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

}  // namespace zan::hm

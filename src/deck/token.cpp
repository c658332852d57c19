#include "deck/token.hpp"

#include <cmath>
#include <limits>
#include <mutex>
#include <ostream>
#include <set>

#include "deck/keyword_sets.hpp"
#include "deck/number.hpp"

namespace zan::deckread {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The labels handed out so far; a set's nodes never move, so their addresses stay valid.
const std::string* internLabel(const std::string& label) {
    static std::mutex guard;
    static std::set<std::string>* labels = new std::set<std::string>();  // never destroyed
    const std::lock_guard<std::mutex> lock(guard);
    return &*labels->insert(label).first;
}

const std::string& emptyLabel() {
    static const std::string* empty = new std::string();
    return *empty;
}

}  // namespace

SourceLabel::SourceLabel(const std::string& label) : label_(internLabel(label)) {}

const std::string& SourceLabel::str() const {
    return label_ != nullptr ? *label_ : emptyLabel();
}

bool operator==(const SourceLabel& a, const SourceLabel& b) {
    return a.str() == b.str();
}
bool operator==(const SourceLabel& a, const std::string& b) {
    return a.str() == b;
}
bool operator==(const SourceLabel& a, const char* b) {
    return a.str() == b;
}
std::string operator+(const SourceLabel& a, const std::string& b) {
    return a.str() + b;
}
std::string operator+(const SourceLabel& a, const char* b) {
    return a.str() + b;
}
std::string operator+(const std::string& a, const SourceLabel& b) {
    return a + b.str();
}
std::string operator+(const char* a, const SourceLabel& b) {
    return a + b.str();
}
std::ostream& operator<<(std::ostream& out, const SourceLabel& label) {
    return out << label.str();
}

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

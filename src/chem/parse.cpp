#include "chem/parse.hpp"

#include <cctype>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "core/number_text.hpp"
#include "core/platform.hpp"

namespace zan::chem {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error("phreeqc: " + message);
}

bool isDigitOrPoint(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}
bool isLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}

// Cursor parser of a formula body; counts go into the map of the group being parsed.
class FormulaParser {
  public:
    FormulaParser(const std::string& body, std::string_view original) : body_(body), original_(original) {}

    void parse(std::map<std::string, double>& out) {
        parseGroup(out, 0);
        // parseGroup at depth 0 consumes everything or throws.
    }

  private:
    static constexpr int kMaxDepth = 16;

    double readCount() {
        std::size_t start = pos_;
        while (pos_ < body_.size() && isDigitOrPoint(body_[pos_])) ++pos_;
        if (start == pos_) return 1.0;
        return toNumber(std::string_view(body_).substr(start, pos_ - start));
    }

    static void addScaled(std::map<std::string, double>& out, const std::map<std::string, double>& group,
                          double factor) {
        for (const auto& [element, n] : group) out[element] += n * factor;
    }

    void parseGroup(std::map<std::string, double>& out, int depth) {
        if (depth > kMaxDepth) fail("formula nested too deep: " + quotedExcerpt(body_));
        while (pos_ < body_.size()) {
            const char c = body_[pos_];
            if (c == '(' || c == '[') {
                const char close = c == '(' ? ')' : ']';
                ++pos_;
                std::map<std::string, double> group;
                parseGroup(group, depth + 1);
                if (pos_ >= body_.size() || body_[pos_] != close)
                    fail("unbalanced bracket in " + quotedExcerpt(body_));
                ++pos_;
                addScaled(out, group, readCount());
            } else if (c == ')' || c == ']') {
                if (depth == 0) {
                    fail("trailing " + quotedExcerpt(std::string_view(body_).substr(pos_)) + " in formula " +
                         quotedExcerpt(original_));
                }
                return;
            } else if (c == ':' || c == '*') {
                ++pos_;
                const double multiplier = readCount();
                std::map<std::string, double> group;
                parseHydration(group, depth + 1);
                addScaled(out, group, multiplier);
            } else if (isDigitOrPoint(c)) {
                fail("unexpected number in formula " + quotedExcerpt(body_) + " at position " +
                     std::to_string(pos_));
            } else {
                const std::string element = readElement();
                const double n = readCount();
                if (!element.empty()) out[element] += n;
            }
        }
    }

    // A hydration part runs to the end of the body or to a closing bracket of an enclosing group.
    void parseHydration(std::map<std::string, double>& out, int depth) { parseGroup(out, depth); }

    std::string readElement() {
        const char c = body_[pos_];
        if (c == 'e' && (pos_ + 1 >= body_.size() || !isLetter(body_[pos_ + 1]))) {
            ++pos_;
            return {};
        }
        if (!isUpper(c)) {
            fail("expected an element at position " + std::to_string(pos_) + " of " + quotedExcerpt(body_));
        }
        std::size_t start = pos_++;
        while (pos_ < body_.size() && (isLower(body_[pos_]) || body_[pos_] == '_')) ++pos_;
        return body_.substr(start, pos_ - start);
    }

    const std::string& body_;
    std::string_view original_;
    std::size_t pos_ = 0;
};

}  // namespace

double ParsedFormula::count(const std::string& element) const {
    auto it = elements.find(element);
    return it == elements.end() ? 0.0 : it->second;
}

bool ParsedFormula::operator==(const ParsedFormula& other) const {
    return charge == other.charge && elements == other.elements;
}

std::string ParsedFormula::toText() const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (const auto& [element, n] : elements) out << element << n << ' ';
    out << "charge=" << charge;
    return out.str();
}

double toNumber(std::string_view word) {
    double value = 0.0;
    const std::size_t used = word.empty() ? 0 : platform::parseDoubleClassic(word, value);
    if (used == 0 || used != word.size() || !std::isfinite(value))
        fail("not a number: " + quotedExcerpt(word));
    return value;
}

bool isNumber(std::string_view word) {
    double value = 0.0;
    return !word.empty() && platform::parseDoubleClassic(word, value) == word.size();
}

std::string trimText(std::string_view text) {
    const auto isTrim = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t b = 0, e = text.size();
    while (b < e && isTrim(text[b])) ++b;
    while (e > b && isTrim(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

ParsedFormula parseFormula(std::string_view formula) {
    std::string text = trimText(formula.substr(0, formula.find('#')));
    if (text.empty()) fail("empty formula");
    ParsedFormula result;

    // Charge suffix: digits and points at the end (D), preceded by a run of signs (S).
    std::size_t dStart = text.size();
    while (dStart > 0 && isDigitOrPoint(text[dStart - 1])) --dStart;
    std::size_t sStart = dStart;
    while (sStart > 0 && (text[sStart - 1] == '+' || text[sStart - 1] == '-')) --sStart;
    const std::string signs = text.substr(sStart, dStart - sStart);
    const std::string digits = text.substr(dStart);
    std::string body = text;
    if (!signs.empty()) {
        const bool allPlus = signs.find('-') == std::string::npos;
        const bool allMinus = signs.find('+') == std::string::npos;
        bool taken = false;
        if ((allPlus || allMinus) && digits.empty()) {
            result.charge = static_cast<double>(signs.size()) * (allPlus ? 1.0 : -1.0);
            taken = true;
        } else if (signs.size() == 1 && !digits.empty()) {
            result.charge = toNumber(digits) * (allPlus ? 1.0 : -1.0);
            taken = true;
        }
        if (taken) {
            body = text.substr(0, sStart);
            if (body.empty()) fail("formula is only a charge: " + quotedExcerpt(formula));
        }
    }
    FormulaParser(body, formula).parse(result.elements);
    return result;
}

void parseEquation(std::string_view equation, std::vector<ReactionTerm>& left,
                   std::vector<ReactionTerm>& right) {
    const std::size_t eq = equation.find('=');
    if (eq == std::string_view::npos) fail("no '=' in equation: " + quotedExcerpt(equation));
    parseEquationSide(equation.substr(0, eq), left);
    parseEquationSide(equation.substr(eq + 1), right);
    if (left.empty() || right.empty()) fail("empty side in equation: " + quotedExcerpt(equation));
}

void parseEquationSide(std::string_view side, std::vector<ReactionTerm>& terms) {
    double coefficient = 1.0;
    double sign = 1.0;
    for (std::string word : splitWords(side)) {
        if (word == "+") continue;
        if (word == "-") {
            sign = -1.0;
            continue;
        }
        if (isNumber(word)) {
            coefficient = toNumber(word);
            continue;
        }
        if (word.size() > 1 && word[0] == '-' && (isUpper(word[1]) || (word[1] >= '0' && word[1] <= '9'))) {
            word.erase(0, 1);
            sign = -sign;
        }
        std::size_t run = 0;
        while (run < word.size() && isDigitOrPoint(word[run])) ++run;
        ReactionTerm term;
        if (run > 0 && run < word.size()) {
            term.coefficient = toNumber(std::string_view(word).substr(0, run)) * coefficient * sign;
            term.species = word.substr(run);
        } else {
            term.coefficient = coefficient * sign;
            term.species = word;
        }
        terms.push_back(std::move(term));
        coefficient = 1.0;
        sign = 1.0;
    }
}

}  // namespace zan::chem

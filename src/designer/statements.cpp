#include "designer/statements.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "deck/keyword_rows.hpp"
#include "deck/keyword_sets.hpp"
#include "zanl/rules.hpp"

namespace studio {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A repeat count above this stays one value as written: expanding it would only exhaust memory.
constexpr double kMaxRepeat = 1e8;

// The rows of an action block (its opening row, condition rows and closing row), statements of their
// own at the start of a line even where the reader's keyword list does not name them.
bool actionRow(const ImportToken& t) {
    if (t.quoted) return false;
    const std::string name = zan::deckread::keywordOf(t);
    for (const char* word :
         {zan::zanl::kActionWords.begin, zan::zanl::kActionWords.when, zan::zanl::kActionWords.end})
        if (name == word + 1) return true;
    return false;
}

// Splits a statement at each action-block row that starts a line among its values.
void splitAtActionRows(ImportStatement st, std::vector<ImportStatement>& out) {
    std::size_t from = 0;  // the values of `st` from here on are the current piece's
    for (std::size_t i = 0; i <= st.values.size(); ++i) {
        const bool last = i == st.values.size();
        if (!last) {
            const ImportToken& t = st.values[i];
            // Values before the first statement (no keyword) may begin with a row.
            const bool lineStart =
                i == from ? st.keyword.empty() || t.line != st.line : t.line != st.values[i - 1].line;
            if (!lineStart || !actionRow(t)) continue;
        }
        ImportStatement piece;
        piece.keyword = st.keyword;
        piece.line = st.line;
        piece.start = st.start;
        piece.end = last ? st.end : static_cast<std::size_t>(st.values[i].offset);
        piece.section = st.section;
        piece.values.append(st.values, from, i);
        if (!piece.keyword.empty() || !piece.values.empty()) out.push_back(std::move(piece));
        if (last) return;
        const ImportToken& row = st.values[i];
        st.keyword = zan::deckread::keywordOf(row);
        st.line = row.line;
        st.start = static_cast<std::size_t>(row.offset);
        from = i + 1;
    }
}

}  // namespace

int designerSectionOpenedBy(const std::string& keyword) {
    const zan::deckread::Section opened = zan::deckread::sectionOpenedBy(keyword);
    return opened == zan::deckread::kGeomechSection ? 0 : static_cast<int>(opened);
}

bool bareSectionKeyword(const std::string& keyword) {
    const zan::deckread::KeywordRow* row = zan::deckread::keywordRow(keyword);
    return designerSectionOpenedBy(keyword) != 0 && row != nullptr && std::string_view(row->items) == "none";
}

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && isSpace(s[a])) ++a;
    while (b > a && isSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string upperCased(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// ---- statements ----

std::string keywordName(const ImportToken& t) {
    return zan::deckread::keywordOf(t);
}

std::vector<ImportStatement> importStatements(const zan::deckread::StatementStream& stream) {
    std::vector<ImportStatement> out;
    out.reserve(stream.statements.size());
    int section = 0;
    for (const zan::deckread::Statement& s : stream.statements) {
        ImportStatement st;
        st.keyword = s.keyword;
        st.line = s.textStart.line;
        st.start = static_cast<std::size_t>(s.textStart.offset);
        st.end = static_cast<std::size_t>(s.textEnd);
        // The designer has no geomechanics section: those statements stay in the section before.
        if (s.section != zan::deckread::kGeomechSection) section = static_cast<int>(s.section);
        st.section = section;
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            ImportToken t = s.values[i];
            t.line = s.valuePlaces[i].line;
            t.offset = s.valuePlaces[i].offset;
            // n*v repeats expand into n values.
            std::int32_t n = 0;
            double v = 0;
            if (!t.quoted && t.parseRepeat(n, v) && n <= kMaxRepeat) {
                t.text = t.raw = fullNumberText(v);
                st.values.append(static_cast<std::size_t>(n), t);
            } else {
                st.values.push_back(t);
            }
        }
        splitAtActionRows(std::move(st), out);
    }
    return out;
}

std::vector<ImportStatement> splitStatements(const std::string& text, std::size_t& endOffset) {
    zan::deckread::StreamOptions options;
    options.expandIncludes = false;
    const zan::deckread::StatementStream stream =
        zan::deckread::readStatementStream("deck text", &text, options);
    endOffset = std::min<std::size_t>(static_cast<std::size_t>(stream.textEnd), text.size());
    std::vector<ImportStatement> statements = importStatements(stream);
    for (ImportStatement& st : statements) st.end = std::min(st.end, text.size());
    return statements;
}

// ---- numbers ----

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char c = text[0];
    if (!isDigit(c) && c != '-' && c != '+' && c != '.') return false;
    std::size_t from = 0;
    if (c == '+') from = 1;
    if (from < text.size() && !(from == 1 && (text[1] == '+' || text[1] == '-')) &&
        !(from == 1 && text.size() == 1)) {
        const char* b = text.data() + from;
        const char* e = text.data() + text.size();
        auto r = std::from_chars(b, e, value, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr == e) return true;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

std::string fullNumberText(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}

std::string shortestNumberText(double v) {
    if (v == 0) v = 0.0;  // a negative zero is zero: never "-0", which reads as a rounded negative value
    char buf[64];
    // The shortest round-trip digits tell the precision: at least 10, else exactly that many.
    if (std::isfinite(v)) {
        auto s = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        int digits = 0;
        for (char* c = buf; c < s.ptr && *c != 'e'; ++c) digits += *c >= '0' && *c <= '9';
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, std::max(digits, 10));
        return std::string(buf, r.ptr);
    }
    for (int precision = 10; precision <= 17; ++precision) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
        double back = 0;
        auto b = std::from_chars(buf, r.ptr, back, std::chars_format::general);
        if (b.ec == std::errc() && back == v) return std::string(buf, r.ptr);
    }
    return fullNumberText(v);
}

std::string valueText(const ImportToken& t) {
    if (t.quoted) return "'" + t.raw + "'";
    double v = 0;
    if (parseNumber(t.text, v)) return fullNumberText(v);
    const std::string name = keywordName(t);
    return name.empty() ? t.raw : name;
}

std::string joinValueTexts(const ImportTokens& tokens, std::size_t start) {
    std::string out;
    for (std::size_t i = start; i < tokens.size(); ++i) {
        if (i > start) out += ' ';
        out += valueText(tokens[i]);
    }
    return out;
}

double leadingNumber(const ImportTokens& values, const std::string& keyword) {
    if (values.empty()) throw Unsupported("*" + keyword);
    return std::strtod(values.front().text.c_str(), nullptr);
}

std::vector<std::string> readWellList(const ImportStatement& st, std::size_t start,
                                      const std::map<int, std::string>& numbers, std::size_t& stop) {
    std::vector<std::string> names;
    std::size_t i = start;
    for (; i < st.values.size() && st.values[i].line == st.line; ++i) {
        const ImportToken& t = st.values[i];
        if (!keywordName(t).empty()) break;
        if (t.quoted) {
            names.push_back(t.raw);
            continue;
        }
        bool digits = !t.text.empty();
        for (char c : t.text) digits = digits && isDigit(c);
        if (!digits) break;
        // A digit string beyond the 32-bit range is no well number the deck could have registered.
        if (t.text.size() > 10 || std::stoll(t.text) > std::numeric_limits<int>::max())
            throw Unsupported("*" + st.keyword);
        auto it = numbers.find(std::stoi(t.text));
        if (it == numbers.end()) break;
        names.push_back(it->second);
    }
    stop = i;
    return names;
}

BuilderModel::SatRegion& satRegionAt(BuilderModel& model, int n) {
    while (static_cast<int>(model.rockFluid.sat.size()) <= n)
        model.rockFluid.sat.push_back(BuilderModel::SatRegion{});
    model.rockFluid.sat[n].corey = false;
    return model.rockFluid.sat[n];
}

// ---- value cursor ----

void ValueCursor::fail() const {
    throw Unsupported("*" + st_.keyword);
}

double ValueCursor::readNumber() {
    if (atEnd()) fail();
    const ImportToken& t = st_.values[pos_];
    double v = 0;
    if (t.quoted || !parseNumber(t.text, v)) fail();
    ++pos_;
    return v;
}

int ValueCursor::readInt() {
    const double v = readNumber();
    if (v != std::floor(v) || !(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()))
        fail();
    return static_cast<int>(v);
}

std::vector<double> ValueCursor::readNumbers(std::size_t n) {
    std::vector<double> out;
    out.reserve(std::min(n, st_.values.size()));
    for (std::size_t k = 0; k < n; ++k) out.push_back(readNumber());
    return out;
}

Table ValueCursor::readRows() {
    Table rows;
    int line = -1;
    while (!atEnd()) {
        const int l = st_.values[pos_].line;
        if (rows.empty() || l != line) rows.emplace_back();
        line = l;
        rows.back().push_back(readNumber());
    }
    return rows;
}

std::string ValueCursor::readKeyword() {
    if (atEnd()) fail();
    std::string name = keywordName(st_.values[pos_]);
    if (name.empty()) fail();
    ++pos_;
    return name;
}

bool ValueCursor::acceptKeyword(const std::string& name) {
    if (atEnd() || keywordName(st_.values[pos_]) != name) return false;
    ++pos_;
    return true;
}

std::string ValueCursor::readString() {
    if (atEnd()) fail();
    const ImportToken& t = st_.values[pos_];
    if (!keywordName(t).empty()) fail();
    ++pos_;
    return t.raw;
}

std::string ValueCursor::restText() {
    std::string out;
    for (; pos_ < st_.values.size(); ++pos_) {
        const ImportToken& t = st_.values[pos_];
        if (!out.empty()) out += ' ';
        out += t.quoted ? "'" + t.raw + "'" : t.raw;
    }
    return out;
}

}  // namespace studio

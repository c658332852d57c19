#include "designer/deck_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "deck/keyword_sets.hpp"

namespace studio {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A repeat count above this stays one value as written: expanding it would only exhaust memory.
constexpr double kMaxRepeat = 1e8;

}  // namespace

UnterminatedString::UnterminatedString(int l)
    : std::runtime_error("line " + std::to_string(l) + ": unterminated string"), line(l) {}

const std::set<std::string>& lineStartKeywords() {
    static const std::set<std::string> s{"ALKALINE", "POLYMER", "SURFACTANT", "THERMAL", "TEMPER",
                                         "OPEN",     "SHUTIN",  "STOP",       "PRES",    "SW",
                                         "SO",       "SG",      "WATER",      "OIL",     "GAS"};
    return s;
}

const std::set<std::string>& statementKeywords() {
    static const std::set<std::string> s = [] {
        std::set<std::string> k = zan::deckread::sectionDataKeywords();
        for (const char* name :
             {"RESULTS", "TITLE1",    "TITLE2",  "TITLE3",    "CASEID",   "INUNIT",    "OUTUNIT",
              "WPRN",    "OUTPRN",    "WSRF",    "OUTSRF",    "WRST",     "REWIND",    "DIARY",
              "XWEL",    "ZWEL",      "XOFFSET", "YOFFSET",   "ROTATION", "CHECKONLY", "GRID",
              "MODEL",   "ROCKFLUID", "INITIAL", "NUMERICAL", "RUN",      "STOP"})
            k.insert(name);
        for (const char* name : {"KVTHERMAL", "IRREV", "AW"}) k.erase(name);
        return k;
    }();
    return s;
}

const std::set<std::string>& cellArrayKeywords() {
    static const std::set<std::string> s{
        "DI",      "DJ",    "DK",     "POR",    "NETGROSS", "NETPAY", "NULL",          "TRANSI",  "TRANSJ",
        "TRANSK",  "RTYPE", "PTYPE",  "PERMI",  "PERMJ",    "PERMK",  "THCONR",        "THCONSF", "HEATCR",
        "HEATCRT", "SIGMA", "DIFRAC", "DJFRAC", "DKFRAC",   "DZMTRX", "PINCHOUTARRAY", "SURFNUM", "PB",
        "PRES",    "SW",    "SO",     "RSW",    "SG"};
    return s;
}

const std::set<std::string>& compositionArrayKeywords() {
    static const std::set<std::string> s{"MFRAC_OIL", "MFRAC_GAS", "ZGLOBALC"};
    return s;
}

const std::set<std::string>& componentTableKeywords() {
    static const std::set<std::string> s{
        "TCRIT",    "PCRIT",    "VCRIT",    "AC",        "MW",   "VSHIFT",    "OMEGA",   "OMEGB",   "CMM",
        "KV1",      "KV2",      "KV3",      "KV4",       "KV5",  "MOLDEN",    "MASSDEN", "CP",      "CT1",
        "CT2",      "CPT",      "AVISC",    "BVISC",     "CPL1", "CPL2",      "CPL3",    "CPL4",    "CPL5",
        "CPG1",     "CPG2",     "CPG3",     "CPG4",      "CPG5", "HVR",       "EV",      "HVAPR",   "AVG",
        "BVG",      "COMPNAME", "PLYROCK",  "HLOSSPROP", "NORM", "DIFFUSION", "VISCREF", "WATDENT", "OILDENT",
        "MEORINIT", "MEORBP",   "MEORSALT", "BIN"};
    return s;
}

const std::set<std::string>& rockFluidSectionKeywords() {
    static const std::set<std::string> s{"KROIL", "RTYPE", "SURFNUM", "GCWETTAB", "ROCKFLUID"};
    return s;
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

// ---- tokens and statements ----

std::vector<ImportToken> tokenizeDeckText(const std::string& text) {
    std::vector<ImportToken> tokens;
    std::size_t lineStart = 0;
    int lineNo = 1;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        // The line is cut at the first "**" outside quotes.
        std::size_t cut = lineEnd;
        char quote = 0;
        for (std::size_t i = lineStart; i < lineEnd; ++i) {
            const char c = text[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '*' && i + 1 < lineEnd && text[i + 1] == '*') {
                cut = i;
                break;
            }
        }
        std::size_t i = lineStart;
        while (i < cut) {
            const char c = text[i];
            if (isSpace(c) || c == ',') {
                ++i;
                continue;
            }
            ImportToken t;
            t.line = lineNo;
            t.offset = i;
            if (c == '\'' || c == '"') {
                std::size_t close = text.find(c, i + 1);
                if (close == std::string::npos || close >= cut) throw UnterminatedString(lineNo);
                t.raw = t.text = text.substr(i + 1, close - i - 1);
                t.quoted = true;
                i = close + 1;
            } else {
                std::size_t e = i;
                while (e < cut && !isSpace(text[e]) && text[e] != ',') ++e;
                t.raw = text.substr(i, e - i);
                t.text = upperCased(t.raw);
                i = e;
            }
            tokens.push_back(std::move(t));
        }
        if (lineEnd == text.size()) break;
        lineStart = lineEnd + 1;
        ++lineNo;
    }
    return tokens;
}

std::string keywordName(const ImportToken& t) {
    if (t.quoted || t.text.empty()) return {};
    if (t.text.size() >= 2 && t.text[0] == '*' && isLetter(t.text[1])) return t.text.substr(1);
    if (isLetter(t.text[0]) && zan::deckread::knownKeywords().count(t.text)) return t.text;
    return {};
}

bool isStatementStart(const std::vector<ImportToken>& tokens, std::size_t i) {
    if (i >= tokens.size()) return false;
    const std::string name = keywordName(tokens[i]);
    if (name.empty() || !statementKeywords().count(name)) return false;
    return !(i > 0 && tokens[i].line == tokens[i - 1].line && lineStartKeywords().count(name));
}

int sectionIndex(const ImportStatement& s) {
    static const char* const names[] = {"GRID", "MODEL", "ROCKFLUID", "INITIAL", "NUMERICAL", "RUN"};
    for (int k = 0; k < 6; ++k)
        if (s.keyword == names[k]) return k + 1;
    return -1;
}

std::vector<ImportStatement> splitStatements(const std::string& text, std::size_t& endOffset) {
    const std::vector<ImportToken> tokens = tokenizeDeckText(text);
    endOffset = text.size();
    std::vector<ImportStatement> out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const ImportToken& t = tokens[i];
        const bool start = isStatementStart(tokens, i);
        if (out.empty() || start) {
            if (!out.empty()) out.back().end = t.offset;
            ImportStatement s;
            s.keyword = start ? keywordName(t) : std::string();
            s.line = t.line;
            s.start = t.offset;
            out.push_back(std::move(s));
            if (start) continue;
        }
        // n*v repeats expand into n values.
        const std::size_t star = t.quoted ? std::string::npos : t.text.find('*');
        double n = 0, v = 0;
        if (star != std::string::npos && star >= 1 && star + 1 < t.text.size() &&
            parseNumber(t.text.substr(0, star), n) && n > 0 && n == std::floor(n) && n <= kMaxRepeat &&
            parseNumber(t.text.substr(star + 1), v)) {
            ImportToken copy = t;
            copy.text = copy.raw = fullNumberText(v);
            out.back().values.insert(out.back().values.end(), static_cast<std::size_t>(n), copy);
        } else {
            out.back().values.push_back(t);
        }
    }
    if (!out.empty()) out.back().end = text.size();
    int section = 0;
    for (ImportStatement& s : out) {
        const int k = sectionIndex(s);
        if (k != -1) section = k;
        s.section = section;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].keyword == "STOP" && out[i].section == 6) {
            const std::size_t lf = text.find('\n', out[i].start);
            out[i].end = lf == std::string::npos ? text.size() : lf + 1;
            endOffset = out[i].end;
            out.resize(i + 1);
            break;
        }
    }
    return out;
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

std::string joinValueTexts(const std::vector<ImportToken>& tokens, std::size_t start) {
    std::string out;
    for (std::size_t i = start; i < tokens.size(); ++i) {
        if (i > start) out += ' ';
        out += valueText(tokens[i]);
    }
    return out;
}

double leadingNumber(const std::vector<ImportToken>& values, const std::string& keyword) {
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
    while (static_cast<int>(model.sat.size()) <= n) model.sat.push_back(BuilderModel::SatRegion{});
    model.sat[n].corey = false;
    return model.sat[n];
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

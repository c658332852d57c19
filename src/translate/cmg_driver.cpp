// CMG translation driver: the deck tokenizer, the word functions, the grouping of STARS words into
// keywords, the report rows, and the pass-through of IMEX and GEM decks.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/number_text.hpp"
#include "translate/cmg_context.hpp"
#include "translate/cmg_translate.hpp"

namespace zan::deckimport::cmg {

namespace {

constexpr std::size_t kMaxLineBytes = std::size_t(1) << 20;
constexpr std::uint64_t kMaxDeckBytes = std::uint64_t{1} << 30;

// Opens a deck file for reading as bytes; a device, pipe or folder (/dev/zero) is refused, as it
// could be read without end.
std::ifstream openDeck(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw std::runtime_error("cannot open " + path + " (not a regular file)");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return in;
}

}  // namespace

std::vector<Token> tokenizeDeck(const std::string& path) {
    std::ifstream in = openDeck(path);
    std::vector<Token> tokens;
    std::string line;
    int number = 0;
    std::uint64_t total = 0;
    while (std::getline(in, line)) {
        ++number;
        total += line.size() + 1;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (line.size() > kMaxLineBytes)
            throw std::runtime_error(where + "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        if (total > kMaxDeckBytes)
            throw std::runtime_error(where + "deck text exceeds " + std::to_string(kMaxDeckBytes) + " bytes");
        if (number == std::numeric_limits<int>::max()) throw std::runtime_error(where + "too many lines");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool first = true;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            if (i >= line.size()) break;
            if (line.compare(i, 2, "**") == 0) break;
            Token token;
            token.line = number;
            token.lineStart = first;
            if (line[i] == '\'' || line[i] == '"') {
                const char quote = line[i];
                const std::size_t close = line.find(quote, i + 1);
                const std::size_t end = close == std::string::npos ? line.size() : close;
                token.text = line.substr(i + 1, end - i - 1);
                token.quoted = true;
                i = close == std::string::npos ? line.size() : close + 1;
            } else {
                std::size_t end = i;
                while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) &&
                       line.compare(end, 2, "**") != 0)
                    ++end;
                token.text = line.substr(i, end - i);
                i = end;
            }
            tokens.push_back(std::move(token));
            first = false;
        }
    }
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return tokens;
}

std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string stripStar(const std::string& text) {
    return !text.empty() && text[0] == '*' ? text.substr(1) : text;
}

namespace {

// Numbers are decimals written whole and finite ("nan", "inf", "1e309" and "0x10" are words), with
// leading blanks allowed as strtod allows them; an empty text passes.
bool readNumber(const std::string& text, double& value) {
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos) {
        value = 0.0;
        return true;
    }
    return parseFiniteNumber(std::string_view(text).substr(first), value);
}

}  // namespace

bool isNumber(const std::string& text) {
    double ignored = 0.0;
    return readNumber(text, ignored);
}

bool parseNumber(const Token& token, double* value) {
    double v = 0.0;
    if (!readNumber(token.text, v)) return false;
    if (value) *value = v;
    return true;
}

std::string formatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

namespace {

// A repeat word n*v: a star after the first character, both sides numbers, the value not empty.
bool isRepeatForm(const std::string& text) {
    const std::size_t star = text.find('*');
    if (star == std::string::npos || star == 0) return false;
    const std::string count = text.substr(0, star);
    const std::string value = text.substr(star + 1);
    return isNumber(count) && !value.empty() && isNumber(value);
}

bool isOutputKeyword(const std::string& name) {
    return name == "OUTSRF" || name == "OUTPRN" || name == "WPRN" || name == "WSRF" || name == "OUTSOLVR";
}

}  // namespace

std::vector<Keyword> groupKeywords(const std::vector<Token>& tokens) {
    std::vector<Keyword> keywords;
    std::size_t i = 0;
    while (i < tokens.size()) {
        std::size_t end = i;
        while (end < tokens.size() && tokens[end].line == tokens[i].line) ++end;
        const Token& first = tokens[i];
        const std::string n = upper(stripStar(first.text));
        const std::string k = keywords.empty() ? std::string() : keywords.back().name;
        auto lineIsOutputNames = [&] {
            for (std::size_t t = i; t < end; ++t)
                if (!tokens[t].quoted && !outputVariableNames().count(upper(stripStar(tokens[t].text))))
                    return false;
            return true;
        };
        bool append = true;
        if (first.quoted || isNumber(first.text) || isRepeatForm(first.text))
            append = true;
        else if (n.empty() || !std::isalpha(static_cast<unsigned char>(n[0])))
            append = true;
        else if (isOutputKeyword(k) && lineIsOutputNames())
            append = true;
        else if (continuationWords().count(n))
            append = true;
        else if ((k == "IFTTABLE" || k == "ADSTABLE" || k == "ADSLANG") &&
                 (n == "2CMPW" || n == "2CMPX" || n == "2CMPY" || n == "TEMP"))
            append = true;
        else if (k == "VISCTABLE" && n == "ATPRES")
            append = true;
        else if (k == "PHWELLBORE" && wellboreWords().count(n))
            append = true;
        else if (n == "RESULTS" || cmgKeywords().count(n) || (first.text[0] == '*' && first.text.size() > 1))
            append = false;
        if (append) {
            if (!keywords.empty())
                keywords.back().tokens.insert(keywords.back().tokens.end(), tokens.begin() + i,
                                              tokens.begin() + end);
        } else {
            Keyword keyword;
            keyword.name = n;
            keyword.line = first.line;
            keyword.tokens.assign(tokens.begin() + i + 1, tokens.begin() + end);
            keywords.push_back(std::move(keyword));
        }
        i = end;
    }
    return keywords;
}

void StarsContext::report(const std::string& section, const std::string& keyword, const std::string& status,
                          const std::string& note) {
    const std::string shown = reportWord(keyword);
    for (const ReportEntry& e : result.entries)
        if (e.section == section && e.keyword == shown && e.status == status) return;
    result.entries.push_back({section, shown, status, note});
    if (status == "unsupported") result.complete = false;
}

}  // namespace zan::deckimport::cmg

namespace zan::deckimport {

namespace {

// IMEX and GEM decks: the text as it stands, with one row per first-of-line keyword.
TranslationResult passThrough(const std::string& path, DeckFormat format,
                              const std::set<std::string>& nativeKeywords) {
    TranslationResult result;
    // The tokenizer refuses what cannot be read whole, so it runs first.
    const std::vector<cmg::Token> tokens = cmg::tokenizeDeck(path);
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        result.deck = text.str();
    }
    std::set<std::string> seen;
    for (const cmg::Token& token : tokens) {
        if (!token.lineStart || token.quoted || cmg::isNumber(token.text)) continue;
        const std::string name = cmg::upper(cmg::stripStar(token.text));
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) continue;
        if (!seen.insert(name).second) continue;
        if (nativeKeywords.count(name)) {
            result.entries.push_back({formatName(format), reportWord(name), "translated",
                                      "native keyword (Zan Suite dialect is CMG-based)"});
        } else {
            result.entries.push_back(
                {formatName(format), reportWord(name), "unsupported", "keyword not in the Zan Suite reader"});
            result.complete = false;
        }
    }
    return result;
}

}  // namespace

TranslationResult translateCmgDeck(const std::string& path, DeckFormat format,
                                   const std::set<std::string>& nativeKeywords) {
    if (format != CmgStars) return passThrough(path, format, nativeKeywords);
    cmg::StarsContext context(path);
    const std::vector<cmg::Keyword> keywords = cmg::groupKeywords(cmg::tokenizeDeck(path));
    for (const cmg::Keyword& keyword : keywords) cmg::readStarsKeyword(context, keyword);
    context.writeDeck();
    return std::move(context.result);
}

}  // namespace zan::deckimport

#include "zanl/deck_records.hpp"

#include "zanl/numbers.hpp"

namespace zan::zanl {

namespace {

const std::map<std::string, std::string>& sectionKeywords() {
    static const std::map<std::string, std::string> table = {
        {"*GRID", "grid"},       {"*MODEL", "model"},     {"*ROCKFLUID", "rockfluid"},
        {"*GEOMECH", "geomech"}, {"*INITIAL", "initial"}, {"*NUMERICAL", "numerical"},
        {"*RUN", "run"},
    };
    return table;
}

bool isQuote(char c) {
    return c == '\'' || c == '"';
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

const Strings& sectionKeys() {
    static const Strings keys = {"io",      "grid",    "model",     "rockfluid",
                                 "geomech", "initial", "numerical", "run"};
    return keys;
}

Strings splitDeckLine(const std::string& line) {
    Strings tokens;
    std::size_t p = 0;
    const std::size_t n = line.size();
    while (p < n) {
        const char c = line[p];
        if (isSpace(c)) {
            ++p;
            continue;
        }
        if (isQuote(c) && p + 1 < n) {
            const std::size_t close = line.find(c, p + 1);
            if (close != std::string::npos) {
                tokens.push_back(line.substr(p, close - p + 1));
                p = close + 1;
                continue;
            }
        }
        if (c == '/') {
            tokens.emplace_back("/");
            ++p;
            continue;
        }
        const std::size_t start = p;
        while (p < n && !isSpace(line[p]) && line[p] != '/') ++p;
        tokens.push_back(line.substr(start, p - start));
    }
    return tokens;
}

Strings recordTokens(const KeywordRecord& record) {
    Strings tokens;
    for (const auto& line : record) {
        for (auto& token : splitDeckLine(line)) {
            if (startsWith(token, "**")) break;
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

std::vector<Strings> recordDataLines(const KeywordRecord& record) {
    std::vector<Strings> lines;
    bool keyword = true;
    for (const auto& line : record) {
        Strings tokens;
        for (auto& token : splitDeckLine(line)) {
            if (startsWith(token, "**")) break;
            if (keyword) {
                keyword = false;
                continue;
            }
            tokens.push_back(std::move(token));
        }
        if (!tokens.empty()) lines.push_back(std::move(tokens));
    }
    return lines;
}

std::vector<KeywordRecord> splitKeywordRecords(const std::string& text) {
    std::vector<KeywordRecord> records;
    for (const auto& line : splitLines(text)) {
        const std::string s = strip(line);
        if (s.empty() || startsWith(s, "**")) continue;
        if (s[0] == '*') {
            records.push_back({rstrip(line)});
        } else if (!records.empty()) {
            records.back().push_back(rstrip(line));
        }
    }
    std::vector<KeywordRecord> kept;
    for (auto& r : records)
        if (!recordTokens(r).empty()) kept.push_back(std::move(r));
    return kept;
}

std::string recordKeyword(const KeywordRecord& record) {
    return upper(item(recordTokens(record), 0));
}

Strings recordArguments(const KeywordRecord& record) {
    return sliceFrom1(recordTokens(record), kToEnd);
}

RecordItem normalizeToken(const std::string& token) {
    RecordItem item;
    if (tryParseFloat(token, item.number)) {
        item.isNumber = true;
    } else {
        item.number = 0.0;
        item.text = !token.empty() && isQuote(token[0]) ? token : upper(token);
    }
    return item;
}

std::vector<RecordItem> recordItems(const std::vector<KeywordRecord>& records) {
    std::vector<RecordItem> items;
    for (const auto& r : records)
        for (const auto& t : recordTokens(r)) items.push_back(normalizeToken(t));
    return items;
}

std::string canonicalRecordText(const KeywordRecord& record) {
    Strings words;
    for (const auto& t : recordTokens(record)) {
        const RecordItem i = normalizeToken(t);
        words.push_back(i.isNumber ? numberText(i.number) : i.text);
    }
    return join(words, " ");
}

SectionMap groupBySection(const std::vector<KeywordRecord>& records) {
    SectionMap sections;
    for (const auto& key : sectionKeys()) sections[key];
    std::string current = "io";
    for (const auto& r : records) {
        const auto found = sectionKeywords().find(recordKeyword(r));
        if (found != sectionKeywords().end()) current = found->second;
        sections[current].push_back(r);
    }
    return sections;
}

bool firstWordIs(const Strings& lines, const std::string& keyword) {
    if (lines.empty()) return false;
    const Strings words = split(upper(lstrip(lines.front())));
    return !words.empty() && words.front() == keyword;
}

bool hasInitOption(const Strings& tokens) {
    return join(tokens, " ").find("*INIT") != std::string::npos;
}

std::string hysteresisModel(const std::string& word) {
    if (word == "carlson") return "CARLSON";
    if (word == "killough") return "KILLOUGH";
    if (word == "none") return "NONE";
    return {};
}

bool isWaterPropertyKeyword(const std::string& keyword) {
    return keyword == "*REFPW" || keyword == "*BWI" || keyword == "*CW" || keyword == "*VWI" ||
           keyword == "*CVW";
}

}  // namespace zan::zanl

// The well table's references (names, patterns, numbers) and the group list of the *RUN section.
#include "deck/run_wells.hpp"
#include "core/number_text.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "deck/reader.hpp"

namespace zan::deckread {

namespace {

// The line of the token before the cursor (normally the keyword); -1, which no token has, at the
// start of the token list.
std::int32_t previousLine(const Reader& reader) {
    if (reader.cursor == 0 || reader.tokens.empty()) return -1;
    return reader.tokens[reader.cursor - 1].line;
}

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole decimal digit string as an int; false when it is none or does not fit.
bool parseWellNumber(std::string_view text, std::int32_t& number) {
    if (!allDigits(text)) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return ec == std::errc() && end == text.data() + text.size();
}

// Appends the wells named by a quoted name: a name holding '*' matches every defined well that
// begins with the text before the first '*', in definition order; any other name stands for itself.
void appendNamed(const Reader& reader, const std::string& written, std::vector<std::string>& names) {
    const std::size_t star = written.find('*');
    if (star == std::string::npos) {
        names.push_back(written);
        return;
    }
    const std::string_view prefix(written.data(), star);
    for (const std::string& well : reader.runScratch.wellOrder)
        if (std::string_view(well).substr(0, prefix.size()) == prefix) names.push_back(well);
}

}  // namespace

std::string wellNameOf(const Token& token) {
    return token.quoted ? token.raw : token.text;
}

std::vector<std::string> readWellNames(Reader& reader, bool acrossLines) {
    const std::int32_t line = previousLine(reader);
    std::vector<std::string> names;
    while (!reader.atEnd()) {
        const Token& t = reader.tokens[reader.cursor];
        if (!t.quoted || (!acrossLines && t.line != line)) break;
        ++reader.cursor;
        appendNamed(reader, t.raw, names);
    }
    if (names.empty()) reader.fail("expected a well name");
    return names;
}

std::vector<std::string> readWellList(Reader& reader) {
    const std::int32_t line = previousLine(reader);
    std::vector<std::string> names;
    while (!reader.atEnd()) {
        if (reader.atKeyword()) break;
        const Token& t = reader.tokens[reader.cursor];
        if (t.line != line) break;
        if (t.quoted) {
            ++reader.cursor;
            appendNamed(reader, t.raw, names);
            continue;
        }
        // Only a registered whole number names a well; 2.0, -2 and +2 end the list.
        std::int32_t number = 0;
        if (!parseWellNumber(t.text, number)) break;
        const auto it = reader.runScratch.wellNumbers.find(number);
        if (it == reader.runScratch.wellNumbers.end()) break;
        ++reader.cursor;
        names.push_back(it->second);
    }
    if (names.empty()) reader.fail("expected a well name or number");
    return names;
}

WellSpec& findWell(Reader& reader, const std::string& text) {
    if (const auto it = reader.runScratch.wells.find(text); it != reader.runScratch.wells.end())
        return it->second;
    // A digit string too long for a well number is an unknown well like any other.
    std::int32_t number = 0;
    if (parseWellNumber(text, number)) {
        if (const auto n = reader.runScratch.wellNumbers.find(number);
            n != reader.runScratch.wellNumbers.end()) {
            if (const auto it = reader.runScratch.wells.find(n->second); it != reader.runScratch.wells.end())
                return it->second;
        }
    }
    reader.fail("unknown well " + quotedExcerpt(text));
}

WellSpec& insertWell(Reader& reader, const std::string& name) {
    return reader.runScratch.wells.try_emplace(name).first->second;
}

std::vector<WellSpec*> currentWellSpecs(Reader& reader) {
    std::vector<WellSpec*> specs;
    specs.reserve(reader.runScratch.currentWells.size());
    for (const std::string& name : reader.runScratch.currentWells) specs.push_back(&findWell(reader, name));
    return specs;
}

GroupSpec* findGroup(Reader& reader, const std::string& name) {
    for (GroupSpec& g : reader.runScratch.groups)
        if (g.name == name) return &g;
    return nullptr;
}

GroupSpec& findOrAddGroup(Reader& reader, const std::string& name) {
    std::vector<GroupSpec>& groups = reader.runScratch.groups;
    if (findGroup(reader, "FIELD") == nullptr) {
        GroupSpec field;
        field.name = "FIELD";
        groups.insert(groups.begin(), std::move(field));
    }
    if (GroupSpec* g = findGroup(reader, name)) return *g;
    GroupSpec group;
    group.name = name;
    group.parent = "FIELD";
    groups.push_back(std::move(group));
    return groups.back();
}

}  // namespace zan::deckread

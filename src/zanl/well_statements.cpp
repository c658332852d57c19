// Well statements and plan events.
#include <cctype>

#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

namespace {

// The longest layer range of one 'I,J layers K1 .. K2' group: a guard against a typing slip that
// would fill the memory.
constexpr std::int64_t kMaxLayerRange = 100000;

// The parts of a cell group "I,J" or "I,J,K"; empty when the word is none.
std::vector<std::int32_t> cellGroup(const std::string& word) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t comma = word.find(',');; comma = word.find(',', from)) {
        parts.push_back(word.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) return {};
    for (const std::string& p : parts)
        if (!allDigits(p)) return {};
    std::vector<std::int32_t> numbers;
    for (const std::string& p : parts) numbers.push_back(static_cast<std::int32_t>(std::stoi(p)));
    return numbers;
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

void refuseQuote(const SourceLine& line, const std::string& name) {
    if (name.find('\'') != std::string::npos)
        line.fail("a well name cannot hold a single quote (the deck writes it between single quotes)");
}

}  // namespace

namespace {

// Fluid word and native stream keyword.
const std::vector<std::pair<std::string, std::string>>& streams() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"water", "STW"}, {"gas", "STG"}, {"oil", "STO"}, {"liquid", "STL"}};
    return table;
}

}  // namespace

std::string streamKeyword(const std::string& word) {
    for (const auto& [fluid, stream] : streams())
        if (fluid == word) return stream;
    return {};
}

std::string streamWord(const std::string& keyword) {
    for (const auto& [fluid, stream] : streams())
        if ("*" + stream == keyword) return fluid;
    return {};
}

Value wellSetting(const WellDef& well, const std::string& key, double fallback) {
    const auto found = well.settings.find(key);
    return found != well.settings.end() ? found->second : Value{fallback, {}};
}

void Translator::well(const SourceLine& line, const Strings& tokens, const Strings& words) {
    const std::string name = stripQuotes(wordAt(line, tokens, 1, "a well name after 'well'"));
    refuseQuote(line, name);
    if (!wells.count(name)) {
        WellDef def;
        def.name = name;
        wells[name] = def;
        wellItems.push_back(SectionItem{false, name});
        origins["well:" + name] = line.number;
    }
    WellDef& w = wells[name];
    std::size_t p = 2;
    while (p < words.size()) {
        const std::string& word = words[p];
        const std::string next = p + 1 < words.size() ? words[p + 1] : "";
        if (word == "injects" || word == "produces") {
            w.kind = word == "injects" ? "INJECTOR" : "PRODUCER";
            std::string fluid;
            ++p;
            if (!streamKeyword(next).empty()) {
                fluid = next;
                if (word == "injects") w.fluid = fluid;
                ++p;
            }
            if (p < words.size()) {
                const char c = tokens[p][0];
                const bool looksLikeValue = c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
                                            letValues.count(tokens[p]) > 0;
                if (looksLikeValue) {
                    if (fluid.empty())
                        line.fail(
                            "say which fluid the rate is for: injects water|gas Q, produces "
                            "oil|water|gas|liquid Q");
                    const auto [rate, after] = readValue(line, tokens, p, fluid == "gas" ? "gas" : "liq");
                    w.constraints.push_back(WellConstraint{rate, streamKeyword(fluid), "MAX"});
                    p = after;
                }
            }
            continue;
        }
        if (word == "at") {
            const char* usage = "a location 'I,J,K' or 'I,J layers K1..K2' is expected after 'at'";
            if (p + 1 >= words.size()) line.fail(usage);
            std::size_t q = p + 1;
            bool added = false;
            while (q < words.size()) {
                const std::vector<std::int32_t> cell = cellGroup(words[q]);
                if (cell.empty()) break;
                if (cell.size() == 3) {
                    w.locations.push_back(CellIndex{cell[0], cell[1], cell[2]});
                    added = true;
                    ++q;
                    continue;
                }
                if (q + 4 >= words.size() || words[q + 1] != "layers" || words[q + 3] != "..")
                    line.fail("give the layer: 'I,J,K' or 'I,J layers K1..K2'");
                const std::int64_t k1 = toInt(tokens[q + 2]);
                const std::int64_t k2 = toInt(tokens[q + 4]);
                if (k2 - k1 >= kMaxLayerRange)
                    line.fail("the layer range " + tokens[q + 2] + " .. " + tokens[q + 4] + " is over " +
                              std::to_string(kMaxLayerRange) + " layers");
                for (std::int64_t k = k1; k <= k2; ++k) {
                    w.locations.push_back(CellIndex{cell[0], cell[1], static_cast<std::int32_t>(k)});
                    added = true;
                }
                q += 5;
            }
            if (!added) line.fail(usage);
            p = q;
            continue;
        }
        if ((word == "max" || word == "min") && (next == "bhp" || next == "thp")) {
            const auto [value, after] = readValue(line, tokens, p + 2, "pressure");
            w.constraints.push_back(WellConstraint{value, upper(next), upper(word)});
            p = after;
            continue;
        }
        if ((word == "max" || word == "min") && !streamKeyword(next).empty() && p + 2 < words.size() &&
            words[p + 2] == "rate") {
            const auto [value, after] = readValue(line, tokens, p + 3, next == "gas" ? "gas" : "liq");
            w.constraints.push_back(WellConstraint{value, streamKeyword(next), upper(word)});
            p = after;
            continue;
        }
        if (word == "radius") {
            std::tie(w.settings["rw"], p) = readValue(line, tokens, p + 1, "length");
            continue;
        }
        if (word == "geometry" && next == "factor") {
            std::tie(w.settings["cc"], p) = readValue(line, tokens, p + 2, "");
            continue;
        }
        if (word == "well" && next == "fraction") {
            std::tie(w.settings["ff"], p) = readValue(line, tokens, p + 2, "");
            continue;
        }
        if (word == "skin") {
            std::tie(w.settings["skin"], p) = readValue(line, tokens, p + 1, "");
            continue;
        }
        if (word == "polymer") {
            const auto [value, after] = readValue(line, tokens, p + 1, "");
            w.polymer = value;
            p = after;
            continue;
        }
        line.fail("unexpected '" + tokens[p] +
                  "' in a well statement (injects/produces ... | at I,J,K | max|min bhp P | max|min "
                  "oil|water|gas|liquid rate Q | radius R | geometry factor G | well fraction F | skin S | "
                  "polymer C)");
    }
}

double Translator::readEventDay(const SourceLine& line, const Strings& tokens, std::size_t& next) {
    const auto [day, after] = readPlainValue(line, tokens, 2, "time", "an event day", "day");
    next = after;
    if (day.number < 0.0) line.fail("an event day cannot be negative (" + tokens[2] + " here)");
    // The schedule runs forward: an event before the one above it is a slip in the order of the plan.
    if (!events.empty() && day.number < events.back().day)
        line.fail("the event day " + numberText(day.number) + " is before the day " +
                  numberText(events.back().day) + " of the event on line " +
                  std::to_string(events.back().source.number) + " (events are written in time order)");
    return day.number;
}

void Translator::planEvent(const SourceLine& line, const Strings& tokens, const Strings& words) {
    std::size_t next = 0;
    const double day = readEventDay(line, tokens, next);
    Strings actionTokens = slice(tokens, next, kToEnd);
    Strings action = slice(words, next, kToEnd);
    Strings lines;
    const std::string first = action.empty() ? "" : action[0];
    if (first == "set") {
        const std::string text = lower(line.text);
        std::size_t at = 0;
        for (at = text.find("set"); at != std::string::npos; at = text.find("set", at + 1)) {
            const bool before = at == 0 || !isWordChar(text[at - 1]);
            const bool after = at + 3 >= text.size() || !isWordChar(text[at + 3]);
            if (before && after) break;
        }
        lines.push_back(strip(line.text.substr(at + 3)));
    } else if (first == "shut" || first == "open") {
        const std::string name =
            stripQuotes(action.size() > 2 && action[1] == "well"
                            ? actionTokens[2]
                            : wordAt(line, actionTokens, 1, "a well name after '" + first + "'"));
        if (!wells.count(name)) line.fail("unknown well '" + name + "'");
        lines.push_back((first == "shut" ? "*SHUTIN '" : "*OPEN '") + name + "'");
    } else {
        if (first == "well") {
            actionTokens.erase(actionTokens.begin());
            action.erase(action.begin());
        }
        const std::string name = actionTokens.empty() ? "" : stripQuotes(actionTokens[0]);
        if (!wells.count(name)) line.fail("unknown well '" + name + "'");
        const char* usage =
            "events: on day T: shut well W | open well W | W polymer C | W rate Q | set *KEYWORD ...";
        if (action.size() < 2) line.fail(usage);
        if (action[1] == "polymer") {
            const Value c = readValue(line, actionTokens, 2, "").first;
            lines.push_back("*WPOLYMER '" + name + "' " + floatValueText(c));
        } else if (action[1] == "rate") {
            const Value q =
                readValue(line, actionTokens, 2, wells[name].fluid == "gas" ? "gas" : "liq").first;
            lines.push_back("*ALTER '" + name + "'");
            lines.push_back("  " + valueText(q));
        } else {
            line.fail(usage);
        }
    }
    events.push_back(Event{day, lines, line});
}

}  // namespace zan::zanl

#include <cmath>
#include <cstdio>
#include <map>

#include "zanl/numbers.hpp"
#include "zanl/text_forms.hpp"
#include "zanl/translator.hpp"
#include "zanl/units.hpp"
#include "zanltools/reverse.hpp"
#include "zanltools/reverse_forms.hpp"
#include "zanltools/value_err.hpp"

namespace zan::zanl {

namespace {

using detail::ValueErr;
constexpr auto append = detail::appendLines;

bool oneNumber(const Strings& a, double& value) {
    return a.size() == 1 && tryParseFloat(a[0], value);
}

bool wellNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// A quoted name argument without its quotes, or empty.
std::string quotedName(const Strings& a) {
    if (a.empty() || a[0].size() < 2 || a[0][0] != '\'') return {};
    return a[0].substr(1, a[0].size() - 2);
}

bool isStream(const std::string& kind) {
    return kind == "*STW" || kind == "*STO" || kind == "*STG" || kind == "*STL";
}

std::string rateQuantity(const std::string& kind) {
    return kind == "*STG" ? "gas" : "liq";
}

}  // namespace

Strings reverseInitial(const ReverseState& state, std::vector<KeywordRecord> records,
                       const std::string& modelWord) {
    const std::string& system = state.unitSystem;
    std::size_t at = 0;
    if (!records.empty() && recordKeyword(records[0]) == "*INITIAL" && recordArguments(records[0]).empty())
        at = 1;
    Strings out;
    if (at < records.size() && recordKeyword(records[at]) == "*VERTICAL") {
        const Strings expected = {"*BLOCK_CENTER",
                                  modelWord == "*BLACKOIL" ? "*WATER_OIL_GAS" : "*WATER_OIL"};
        if (upperAll(recordArguments(records[at])) == expected) {
            std::map<std::string, double> values;
            std::size_t next = at + 1;
            for (const char* keyword : {"*REFPRES", "*REFDEPTH", "*DWOC", "*DGOC", "*PB"}) {
                if (next >= records.size()) break;
                if (recordKeyword(records[next]) != keyword) continue;
                const Strings a = recordArguments(records[next]);
                double v = 0.0;
                const bool fits = std::string(keyword) == "*PB"
                                      ? a.size() == 2 && upper(a[0]) == "*CON" && tryParseFloat(a[1], v)
                                      : oneNumber(a, v);
                if (!fits) continue;
                values[keyword] = v;
                ++next;
            }
            if (values.count("*REFPRES") && values.count("*REFDEPTH") && values.count("*DWOC")) {
                std::string line = "initial equilibrium pressure " +
                                   quantityText(system, values["*REFPRES"], "pressure") + " at " +
                                   quantityText(system, values["*REFDEPTH"], "length") +
                                   ", water-oil contact " + quantityText(system, values["*DWOC"], "length");
                if (values.count("*DGOC"))
                    line += ", gas-oil contact " + quantityText(system, values["*DGOC"], "length");
                if (values.count("*PB"))
                    line += ", bubble point " + quantityText(system, values["*PB"], "pressure");
                out.push_back(line);
                at = next;
            }
        }
    }
    Strings native;
    for (; at < records.size(); ++at) {
        double t = 0.0;
        if (native.empty() && recordKeyword(records[at]) == "*TEMPER" &&
            oneNumber(recordArguments(records[at]), t)) {
            const double designer = system == "field" ? 176.0 : 80.0;
            if (!(state.designerDefaults && t == designer))
                out.push_back("initial temperature " + quantityText(system, t, "temp"));
            continue;
        }
        append(native, keepNative("initial", {records[at]}, ""));
    }
    append(out, native);
    return out;
}

std::optional<std::string> reverseWells(const ReverseState& state, const std::vector<KeywordRecord>& group) {
    const std::string& system = state.unitSystem;
    if (group.size() < 2) return std::nullopt;
    const Strings nameArgs = recordArguments(group[0]);
    if (nameArgs.size() != 1 || nameArgs[0].size() <= 2 || nameArgs[0].front() != '\'' ||
        nameArgs[0].back() != '\'')
        return std::nullopt;
    const std::string qname = nameArgs[0];
    const std::string name = qname.substr(1, qname.size() - 2);
    for (char c : name)
        if (!wellNameChar(c)) return std::nullopt;

    const std::string kindKeyword = recordKeyword(group[1]);
    if ((kindKeyword != "*INJECTOR" && kindKeyword != "*PRODUCER") ||
        recordArguments(group[1]) != Strings{qname})
        return std::nullopt;
    const bool injector = kindKeyword == "*INJECTOR";
    std::string phrase = injector ? "injects" : "produces";
    std::string fluid;
    std::size_t at = 2;
    if (injector) {
        if (at < group.size() && recordKeyword(group[at]) == "*INCOMP") {
            const Strings a = upperAll(recordArguments(group[at]));
            if (a != Strings{"*WATER"} && a != Strings{"*GAS"}) return std::nullopt;
            fluid = lower(a[0].substr(1));
            phrase += " " + fluid;
            ++at;
        } else if (state.designerDefaults) {
            return std::nullopt;
        }
    }
    struct Constraint {
        double value;
        std::string kind, mode;
    };
    std::vector<Constraint> constraints;
    while (at < group.size() && recordKeyword(group[at]) == "*OPERATE") {
        const Strings a = recordArguments(group[at]);
        double v = 0.0;
        if (a.size() != 3 || (upper(a[0]) != "*MAX" && upper(a[0]) != "*MIN") || !tryParseFloat(a[2], v) ||
            at + 1 == group.size())
            return std::nullopt;
        constraints.push_back({v, upper(a[1]), lower(a[0].substr(1))});
        ++at;
    }
    std::optional<std::vector<double>> geometry;
    if (at < group.size() && recordKeyword(group[at]) == "*GEOMETRY") {
        const Strings a = recordArguments(group[at]);
        if (a.size() != 5 || upper(a[0]) != "*K" || !restAreNumbers(a) || at + 1 == group.size())
            return std::nullopt;
        geometry = std::vector<double>{toFloat(a[1]), toFloat(a[2]), toFloat(a[3]), toFloat(a[4])};
        ++at;
    } else if (state.designerDefaults) {
        return std::nullopt;
    }
    if (at >= group.size() || recordKeyword(group[at]) != "*PERF") return std::nullopt;
    const Strings perfArgs = upperAll(recordArguments(group[at]));
    if (perfArgs.size() < 2 || perfArgs[0] != "*GEO" || perfArgs[1] != upper(qname) || group[at].size() < 2)
        return std::nullopt;
    std::vector<CellIndex> cells;
    for (std::size_t row = 1; row < group[at].size(); ++row) {
        Strings tokens;
        for (const std::string& t : splitDeckLine(group[at][row]))
            if (t.rfind("**", 0) != 0) tokens.push_back(t);
        if (tokens.size() != 4 || !allDigits(tokens[0]) || !allDigits(tokens[1]) || !allDigits(tokens[2]) ||
            tokens[3] != "1")
            return std::nullopt;
        CellIndex cell;
        try {
            cell = {std::stoi(tokens[0]), std::stoi(tokens[1]), std::stoi(tokens[2])};
        } catch (const std::out_of_range&) {
            return std::nullopt;  // an index no grid can have: the group stays native
        }
        cells.push_back(cell);
    }
    ++at;
    std::optional<double> polymer;
    if (at < group.size()) {
        const Strings a = recordArguments(group[at]);
        double c = 0.0;
        if (at + 1 != group.size() || recordKeyword(group[at]) != "*WPOLYMER" || a.size() != 2 ||
            a[0] != qname || a[1].find('.') == std::string::npos || !tryParseFloat(a[1], c))
            return std::nullopt;
        polymer = c;
    }

    std::size_t firstConstraint = 0;
    if (!constraints.empty()) {
        const Constraint& main = constraints[0];
        if (main.mode == "max" && isStream(main.kind) && (!injector || streamWord(main.kind) == fluid)) {
            phrase = (injector ? "injects " : "produces ") + streamWord(main.kind) + " " +
                     quantityText(system, main.value, rateQuantity(main.kind));
            firstConstraint = 1;
        }
    }
    Strings texts;
    for (std::size_t i = firstConstraint; i < constraints.size(); ++i) {
        const Constraint& c = constraints[i];
        if (c.kind == "*BHP" || c.kind == "*THP")
            texts.push_back(c.mode + " " + lower(c.kind.substr(1)) + " " +
                            quantityText(system, c.value, "pressure"));
        else if (isStream(c.kind))
            texts.push_back(c.mode + " " + streamWord(c.kind) + " rate " +
                            quantityText(system, c.value, rateQuantity(c.kind)));
        else
            return std::nullopt;
    }
    std::string location;
    bool layers = cells.size() >= 2;
    for (std::size_t n = 0; layers && n < cells.size(); ++n)
        layers = cells[n].i == cells[0].i && cells[n].j == cells[0].j &&
                 static_cast<std::int64_t>(cells[n].k) ==
                     static_cast<std::int64_t>(cells[0].k) + static_cast<std::int64_t>(n);
    if (layers) {
        location = std::to_string(cells[0].i) + "," + std::to_string(cells[0].j) + " layers " +
                   std::to_string(cells[0].k) + ".." + std::to_string(cells.back().k);
    } else {
        Strings parts;
        for (const CellIndex& c : cells)
            parts.push_back(std::to_string(c.i) + "," + std::to_string(c.j) + "," + std::to_string(c.k));
        location = join(parts, " ");
    }
    std::string line = "well " + name + " " + phrase + " at " + location;
    if (!texts.empty()) line += ", " + join(texts, ", ");
    if (geometry) {
        const std::vector<double>& g = *geometry;
        const bool defaults = g[0] == 0.25 && g[1] == 0.249 && g[2] == 1.0 && g[3] == 0.0;
        if (!(state.designerDefaults && defaults))
            line += ", radius " + quantityText(system, g[0], "length") + ", geometry factor " +
                    numberText(g[1]) + ", well fraction " + numberText(g[2]) + ", skin " + numberText(g[3]);
    }
    if (polymer) line += ", polymer " + numberText(*polymer);
    return line;
}

ReversedRun reverseRun(const ReverseState& state, std::vector<KeywordRecord> records) {
    ReversedRun result;
    std::size_t at = 0;
    if (at < records.size() && recordKeyword(records[at]) == "*RUN" && recordArguments(records[at]).empty())
        ++at;
    std::string startLine;
    if (at < records.size() && recordKeyword(records[at]) == "*DATE") {
        const Strings a = recordArguments(records[at]);
        if (a.size() == 3 && allDigits(a[0]) && allDigits(a[1]) && allDigits(a[2])) {
            const std::int32_t y = std::stoi(a[0]), m = std::stoi(a[1]), d = std::stoi(a[2]);
            ++at;
            if (!(state.designerDefaults && y == 2025 && m == 1 && d == 1)) {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "start %04d-%02d-%02d", y, m, d);
                startLine = buffer;
            }
        }
    }
    if (at < records.size() && recordKeyword(records[at]) == "*DTWELL") {
        double s = 0.0;
        if (oneNumber(recordArguments(records[at]), s)) {
            ++at;
            if (!(state.designerDefaults && s == 0.1))
                result.controlsLines.push_back("first step after changes " +
                                               quantityText(state.unitSystem, s, "time"));
        }
    }
    const std::size_t scheduleStart = at;

    static const std::set<std::string> wellKeywords = {"*INJECTOR", "*PRODUCER", "*INCOMP",  "*OPERATE",
                                                       "*GEOMETRY", "*PERF",     "*WPOLYMER"};
    std::set<std::string> reversedWells;
    detail::RuleContext rules;
    rules.unitSystem = state.unitSystem;
    while (at < records.size()) {
        const std::string k = recordKeyword(records[at]);
        if (k == "*TIME" || k == "*STOP") break;
        if (k != "*WELL") {
            rules.wells = reversedWells;
            if (const auto rule = detail::reverseRule(records, at, rules)) {
                result.wellLines.push_back(*rule);
                continue;
            }
            if (const auto quantity = detail::reverseQuantity(records[at], rules))
                result.wellLines.push_back(*quantity);
            else
                append(result.wellLines, keepNative("wells", {records[at]}, "  "));
            ++at;
            continue;
        }
        std::vector<KeywordRecord> group{records[at]};
        for (++at; at < records.size() && wellKeywords.count(recordKeyword(records[at])) != 0; ++at)
            group.push_back(records[at]);
        if (const auto statement = reverseWells(state, group)) {
            result.wellLines.push_back(*statement);
            reversedWells.insert(quotedName(recordArguments(group[0])));
        } else {
            append(result.wellLines, keepNative("wells", group, "  "));
        }
    }

    // A LAB deck's times are minutes: each time the study writes carries its unit, since a bare time
    // there means days.
    const bool lab = state.unitSystem == "lab";
    const auto timeText = [&](double x) {
        return lab ? quantityText(state.unitSystem, x, "time") : numberText(x) + " days";
    };
    std::vector<double> times;
    Strings events;
    for (; at < records.size(); ++at) {
        const std::string k = recordKeyword(records[at]);
        const Strings a = recordArguments(records[at]);
        double t = 0.0;
        if (k == "*TIME" && oneNumber(a, t)) {
            times.push_back(t);
            continue;
        }
        if (k == "*STOP" && a.empty() && at + 1 == records.size()) continue;
        if (times.empty()) throw ValueErr("schedule record before the first *TIME");
        const std::string day =
            "on day " +
            (lab ? quantityText(state.unitSystem, times.back(), "time") : numberText(times.back())) + ": ";
        const std::string well =
            !a.empty() && !a[0].empty() && a[0][0] == '\'' ? quotedName(a) : std::string();
        const bool reversed = !well.empty() && reversedWells.count(well) != 0;
        if (k == "*WPOLYMER" && a.size() == 2 && reversed && a[1].find('.') != std::string::npos &&
            tryParseFloat(a[1], t)) {
            events.push_back(day + well + " polymer " + numberText(t));
        } else if ((k == "*SHUTIN" || k == "*OPEN") && a.size() == 1 && reversed) {
            events.push_back(day + (k == "*SHUTIN" ? "shut" : "open") + " well " + well);
        } else if (records[at].size() == 1) {
            events.push_back(day + "set " + strip(records[at][0]));
        } else {
            events.push_back(day + "native");
            for (const std::string& line : records[at]) events.push_back("  " + strip(line));
            events.emplace_back("end native");
        }
    }
    if (scheduleStart >= records.size() || recordKeyword(records.back()) != "*STOP")
        throw ValueErr("no *STOP at the end");

    if (!startLine.empty()) result.planLines.push_back(startLine);
    if (!times.empty()) {
        const double t1 = times.front();
        bool uniform = t1 > 0.0;
        for (std::size_t k = 0; uniform && k < times.size(); ++k)
            uniform = times[k] == static_cast<double>(k + 1) * t1;
        uniform = uniform && static_cast<double>(times.size()) == std::nearbyint(times.back() / t1);
        if (uniform) {
            result.planLines.push_back("run " + timeText(times.back()) + ", report every " + timeText(t1));
        } else {
            Strings texts;
            for (double x : times) texts.push_back(numberText(x));
            result.planLines.push_back("report at " + join(texts, " ") + (lab ? " min" : " days"));
        }
    }
    append(result.planLines, events);
    return result;
}

}  // namespace zan::zanl

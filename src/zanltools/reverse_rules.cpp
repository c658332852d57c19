// The reverse translator of the schedule's user quantities and rules: a *UDQ row of one definition
// becomes a 'quantity' statement, an action block of the forms a rule writes a 'rule' statement.
#include <cctype>
#include <map>

#include "zanl/deck_records.hpp"
#include "zanl/numbers.hpp"
#include "zanl/rules.hpp"
#include "zanl/units.hpp"
#include "zanltools/reverse_forms.hpp"

namespace zan::zanl::detail {

std::optional<std::string> reverseQuantity(const KeywordRecord& record, RuleContext& context) {
    if (record.size() != 1 || recordKeyword(record) != "*UDQ") return std::nullopt;
    const Strings a = recordArguments(record);
    if (a.size() != 3 || upper(a[0]) != "*DEFINE" || !isUserQuantityName(a[1])) return std::nullopt;
    const std::string& quoted = a[2];
    if (quoted.size() < 3 || (quoted[0] != '\'' && quoted[0] != '"') || quoted.back() != quoted[0])
        return std::nullopt;
    const std::string expression = quoted.substr(1, quoted.size() - 2);
    // The statement writes the expression back in the quotes it would choose, stripped, and a '#'
    // would start a comment of the study: anything else stays native.
    if (expression.find('#') != std::string::npos || strip(expression) != expression ||
        nativeQuoted(expression) != quoted)
        return std::nullopt;
    if (!context.quantities.emplace(a[1], expression).second) return std::nullopt;  // defined once
    return "quantity " + a[1] + " = " + expression;
}

namespace {

const RuleSeries* seriesOfTail(const std::string& tail) {
    for (const RuleSeries& s : ruleSeries())
        if (tail == s.tail) return &s;
    return nullptr;
}

// One side of a comparison (its words taken from `words` at `at`) in the rule's words; empty when
// a rule cannot say it. `overWells` is set by a side over a well set.
std::string sideText(const Strings& words, std::size_t& at, const RuleContext& context, bool& overWells,
                     bool left) {
    if (at >= words.size()) return {};
    const std::string& w = words[at];
    double number = 0.0;
    if (tryParseFloat(w, number)) {
        if (left) return {};  // a rule's comparison starts with what it reads
        ++at;
        return numberText(number);
    }
    if (isUserQuantityName(w)) {
        if (!context.quantities.count(w)) return {};
        ++at;
        // A well quantity on the left names its well set, '*', as a rule writes it; bare on the right.
        if (w[0] != 'W' || !left) return w;
        if (at >= words.size() || words[at] != "'*'") return {};
        ++at;
        overWells = true;
        return w;
    }
    if (w.size() < 2 || (w[0] != 'F' && w[0] != 'G' && w[0] != 'W')) return {};
    const RuleSeries* s = seriesOfTail(w.substr(1));
    if (s == nullptr || (s->wellOnly && w[0] != 'W')) return {};
    ++at;
    if (w[0] == 'F') return std::string("field ") + s->words;
    if (at >= words.size() || words[at].size() < 3 || words[at].front() != '\'' || words[at].back() != '\'')
        return {};
    const std::string name = words[at].substr(1, words[at].size() - 2);
    ++at;
    if (w[0] == 'G') return "group " + name + " " + s->words;
    if (name == "*") {
        overWells = true;
        return std::string("any well ") + s->words;
    }
    if (!context.wells.count(name)) return {};
    return "well " + name + " " + s->words;
}

// The quoted condition of a *WHEN row without its quotes; empty for any other row.
std::string conditionOf(const KeywordRecord& record) {
    if (record.size() != 1 || recordKeyword(record) != kActionWords.when) return {};
    const Strings a = recordArguments(record);
    if (a.size() != 1 || a[0].size() < 3 || (a[0][0] != '\'' && a[0][0] != '"') || a[0].back() != a[0][0])
        return {};
    return a[0].substr(1, a[0].size() - 2);
}

}  // namespace

std::optional<std::string> reverseRule(const std::vector<KeywordRecord>& records, std::size_t& at,
                                       const RuleContext& context) {
    std::size_t k = at;
    if (k >= records.size() || records[k].size() != 1 || recordKeyword(records[k]) != kActionWords.begin)
        return std::nullopt;
    const Strings head = recordArguments(records[k]);
    if (head.empty() || upper(head[0]) != head[0]) return std::nullopt;
    for (const char c : head[0])
        if (!(std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_')) return std::nullopt;
    std::string line = "rule " + head[0] + " when ";
    std::string options;
    for (std::size_t h = 1; h < head.size(); h += 2) {
        double v = 0.0;
        if (h + 1 >= head.size() || !tryParseFloat(head[h + 1], v)) return std::nullopt;
        if (upper(head[h]) == kActionWords.runs && allDigits(head[h + 1]) && v >= 1.0)
            options += v == 1.0 ? std::string(" at most once") : " at most " + numberText(v) + " times";
        else if (upper(head[h]) == kActionWords.wait && v >= 0.0)
            options += " wait " + (context.unitSystem == "lab" ? quantityText("lab", v, "time")
                                                               : numberText(v) + " days");
        else
            return std::nullopt;
    }
    // The comparisons, each '(' and ')' only as a rule brackets a condition before its well choice.
    std::vector<Strings> rows;
    for (++k; k < records.size() && !conditionOf(records[k]).empty(); ++k)
        rows.push_back(split(conditionOf(records[k])));
    if (rows.empty()) return std::nullopt;
    std::string choice;
    bool overWells = false;
    if (rows.size() >= 2 && rows.back().size() == 4 && rows.back()[1] == "'*'" && rows.back()[2] == "=" &&
        rows.back()[3] == "1" && !rows[rows.size() - 2].empty() && rows[rows.size() - 2].back() == "AND") {
        const std::string& name = rows.back()[0];
        for (const RuleSeries& s : ruleSeries())
            for (const bool highest : {true, false}) {
                const auto known = context.quantities.find(name);
                if (name == rankQuantityName(s.tail, highest) && known != context.quantities.end() &&
                    known->second == rankQuantityExpression(s.tail, highest))
                    choice = std::string("the well with the ") + (highest ? "highest " : "lowest ") + s.words;
            }
        if (!choice.empty()) {
            rows.pop_back();
            rows.back().pop_back();
            bool anyOr = false;
            for (const Strings& r : rows) anyOr = anyOr || r.back() == "OR";
            if (anyOr && rows.size() > 1) {
                if (rows.front().front().rfind('(', 0) != 0 || rows.back().back().back() != ')')
                    return std::nullopt;
                rows.front().front().erase(0, 1);
                rows.back().back().pop_back();
                if (rows.front().front().empty()) rows.front().erase(rows.front().begin());
            }
        }
    }
    Strings condition;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Strings words = rows[r];
        std::string join;
        if (r + 1 < rows.size()) {
            if (words.empty() || (words.back() != "AND" && words.back() != "OR")) return std::nullopt;
            join = lower(words.back());
            words.pop_back();
        }
        std::size_t p = 0;
        const std::string left = sideText(words, p, context, overWells, true);
        if (left.empty() || p >= words.size()) return std::nullopt;
        const std::string op = words[p++];
        if (op != ">" && op != "<" && op != ">=" && op != "<=" && op != "=" && op != "!=")
            return std::nullopt;
        const std::string right = sideText(words, p, context, overWells, false);
        if (right.empty() || p != words.size()) return std::nullopt;
        condition.push_back(left + " " + op + " " + right + (join.empty() ? "" : " " + join));
    }
    if (!choice.empty() && overWells) return std::nullopt;
    const std::string chosen = !choice.empty() ? choice : overWells ? "the matched wells" : "";
    Strings actions;
    for (; k < records.size() && recordKeyword(records[k]) != kActionWords.end; ++k) {
        if (records[k].size() != 1) return std::nullopt;
        const std::string keyword = recordKeyword(records[k]);
        const Strings a = recordArguments(records[k]);
        const auto wells = [&](const std::string& quoted) -> std::string {
            if (quoted == "'?'") return chosen;
            const std::string name = quoted.size() > 2 ? quoted.substr(1, quoted.size() - 2) : "";
            return quoted.front() == '\'' && context.wells.count(name) ? "well " + name : "";
        };
        std::string text;
        if ((keyword == "*SHUTIN" || keyword == "*OPEN") && a.size() == 1 && !wells(a[0]).empty()) {
            text = (keyword == "*SHUTIN" ? "shut " : "open ") + wells(a[0]);
        } else if (keyword == "*TARGET" && a.size() == 3 && !wells(a[1]).empty()) {
            double v = 0.0;
            for (const RuleTarget& t : ruleTargets())
                if (text.empty() && upper(a[0]) == t.keyword && tryParseFloat(a[2], v))
                    text = "set " + wells(a[1]) + " " + t.words + " " + numberText(v);
        }
        if (text.empty()) {
            // The rest of the line as written: the last action only, and no comment sign in it.
            const std::string raw = strip(records[k][0]);
            if (k + 1 >= records.size() || recordKeyword(records[k + 1]) != kActionWords.end ||
                raw.find('#') != std::string::npos)
                return std::nullopt;
            text = "set " + raw;
        }
        actions.push_back(text);
    }
    if (k >= records.size() || actions.empty() || records[k].size() != 1 ||
        !recordArguments(records[k]).empty())
        return std::nullopt;
    at = k + 1;
    return line + join(condition, " ") + options + ": " + join(actions, ", ");
}

}  // namespace zan::zanl::detail

#include "core/action_spec.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zan {

namespace {

std::string upperText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

int monthOf(const std::string& word) {
    static const char* const names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string w = upperText(word);
    for (int m = 0; m < 12; ++m)
        if (w == names[m]) return m + 1;
    return w == "JLY" ? 7 : 0;
}

bool isComparison(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

// The items of a condition in order: parentheses, comparisons and the joining words.
struct Item {
    enum class Kind { open, close, leaf, andWord, orWord } kind;
    ActionCondition leaf;
    std::size_t record = 0;
};

class ConditionParser {
  public:
    explicit ConditionParser(std::vector<Item> items) : items_(std::move(items)) {}

    ActionCondition parse() {
        ActionCondition c = anyOf();
        if (at_ < items_.size()) fail("a ')' without its '('");
        return c;
    }

  private:
    [[noreturn]] void fail(const std::string& message) const {
        const std::size_t record =
            at_ < items_.size() ? items_[at_].record : (items_.empty() ? 0 : items_.back().record);
        throw udq::UdqError("ACTIONX condition: " + message, record);
    }
    bool next(Item::Kind kind) {
        if (at_ < items_.size() && items_[at_].kind == kind) {
            ++at_;
            return true;
        }
        return false;
    }
    ActionCondition joined(ActionCondition::Kind kind, ActionCondition first, Item::Kind word) {
        ActionCondition c;
        c.kind = kind;
        c.parts.push_back(std::move(first));
        while (next(word)) c.parts.push_back(kind == ActionCondition::Kind::anyOf ? allOf() : factor());
        if (c.parts.size() == 1) return std::move(c.parts.front());
        return c;
    }
    ActionCondition anyOf() { return joined(ActionCondition::Kind::anyOf, allOf(), Item::Kind::orWord); }
    ActionCondition allOf() { return joined(ActionCondition::Kind::allOf, factor(), Item::Kind::andWord); }
    ActionCondition factor() {
        if (next(Item::Kind::open)) {
            ActionCondition c = anyOf();
            if (!next(Item::Kind::close)) fail("a '(' without its ')'");
            return c;
        }
        if (at_ >= items_.size()) fail("the condition ends after AND / OR");
        if (items_[at_].kind != Item::Kind::leaf) fail("a comparison is expected");
        return std::move(items_[at_++].leaf);
    }

    std::vector<Item> items_;
    std::size_t at_ = 0;
};

ActionCondition comparisonOf(const std::vector<ActionWord>& words, std::size_t record) {
    std::string text;
    bool rightSide = false;
    for (const ActionWord& w : words) {
        if (!text.empty()) text += ' ';
        const std::string u = upperText(w.text);
        if (!w.quoted && isComparison(u == "=" ? "==" : u)) rightSide = true;
        if (rightSide && monthOf(w.text) != 0)
            text += std::to_string(monthOf(w.text));
        else if (w.quoted)
            text += "'" + w.text + "'";
        else
            text += w.text;
    }
    ActionCondition c;
    c.text = text;
    try {
        c.comparison = udq::parseExpression(text);
    } catch (const udq::UdqError& e) {
        throw udq::UdqError(std::string("ACTIONX condition '") + text + "': " + e.what(), record);
    }
    if (c.comparison.kind != udq::NodeKind::binary || !isComparison(c.comparison.op))
        throw udq::UdqError("ACTIONX condition '" + text + "' is not a comparison (=, !=, <, >, <=, >=)",
                            record);
    return c;
}

void collectVectors(const ActionCondition& c, std::vector<std::string>& out) {
    if (c.kind == ActionCondition::Kind::compare) {
        for (const std::string& v : udq::vectorsRead(c.comparison))
            if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
        return;
    }
    for (const ActionCondition& p : c.parts) collectVectors(p, out);
}

thread_local const std::vector<ActionFiring>* activeFirings = nullptr;

}  // namespace

ActionCondition parseActionCondition(const std::vector<std::vector<ActionWord>>& records) {
    std::vector<Item> items;
    for (std::size_t r = 0; r < records.size(); ++r) {
        std::vector<ActionWord> words = records[r];
        std::size_t begin = 0;
        std::size_t end = words.size();
        // Parentheses stand alone or against the first and last words.
        auto push = [&](Item::Kind kind) { items.push_back({kind, {}, r + 1}); };
        while (begin < end && !words[begin].quoted && !words[begin].text.empty() &&
               words[begin].text[0] == '(') {
            push(Item::Kind::open);
            words[begin].text.erase(0, 1);
            if (words[begin].text.empty()) ++begin;
        }
        Item::Kind join = Item::Kind::leaf;
        if (end > begin && !words[end - 1].quoted) {
            const std::string last = upperText(words[end - 1].text);
            if (last == "AND" || last == "OR") {
                join = last == "AND" ? Item::Kind::andWord : Item::Kind::orWord;
                --end;
            }
        }
        std::size_t closes = 0;
        while (end > begin && !words[end - 1].quoted && !words[end - 1].text.empty() &&
               words[end - 1].text.back() == ')') {
            ++closes;
            words[end - 1].text.pop_back();
            if (words[end - 1].text.empty()) --end;
        }
        if (end > begin) {
            const std::vector<ActionWord> comparison(words.begin() + static_cast<std::ptrdiff_t>(begin),
                                                     words.begin() + static_cast<std::ptrdiff_t>(end));
            items.push_back({Item::Kind::leaf, comparisonOf(comparison, r + 1), r + 1});
        }
        for (std::size_t n = 0; n < closes; ++n) push(Item::Kind::close);
        if (join != Item::Kind::leaf) push(join);
        if (join == Item::Kind::leaf && r + 1 < records.size())
            throw udq::UdqError("ACTIONX condition: a record before the last must end with AND or OR", r + 1);
    }
    if (items.empty()) throw udq::UdqError("ACTIONX: the action has no condition", 0);
    return ConditionParser(std::move(items)).parse();
}

std::vector<std::string> actionVectorsRead(const ActionCondition& condition) {
    std::vector<std::string> out;
    collectVectors(condition, out);
    return out;
}

ActionResult evaluateActionCondition(const ActionCondition& c, const udq::VectorSource& source,
                                     const udq::EvaluationParameters& parameters, udq::RandomStream& random) {
    ActionResult result;
    if (c.kind == ActionCondition::Kind::compare) {
        const udq::Value v = udq::evaluate(c.comparison, source, parameters, random);
        if (v.isScalar()) {
            result.holds = !v.defined.empty() && v.defined[0] != 0 && v.values[0] != 0.0;
            // A well vector of one named well gives one value: that well matched when it holds.
            const udq::Node& lhs = c.comparison.args[0];
            if (lhs.kind == udq::NodeKind::vector && !lhs.selector.empty() &&
                udq::categoryOf(lhs.name) == udq::Category::well) {
                result.overWells = true;
                if (result.holds)
                    for (const udq::Entity& e : source.entities(udq::Category::well))
                        if (udq::matchesPattern(lhs.selector[0], e.name)) result.wells.push_back(e.name);
            }
            return result;
        }
        result.overWells = v.category == udq::Category::well;
        for (std::size_t i = 0; i < v.values.size(); ++i) {
            if (v.defined[i] == 0 || v.values[i] == 0.0) continue;
            result.holds = true;
            if (result.overWells) result.wells.push_back(v.entities[i].name);
        }
        return result;
    }
    const bool all = c.kind == ActionCondition::Kind::allOf;
    bool first = true;
    for (const ActionCondition& part : c.parts) {
        ActionResult r = evaluateActionCondition(part, source, parameters, random);
        if (first) {
            result = std::move(r);
            first = false;
            continue;
        }
        if (all) {
            result.holds = result.holds && r.holds;
            if (result.overWells && r.overWells) {
                std::vector<std::string> both;
                for (const std::string& w : result.wells)
                    if (std::find(r.wells.begin(), r.wells.end(), w) != r.wells.end()) both.push_back(w);
                result.wells = std::move(both);
                result.holds = result.holds && !result.wells.empty();
            } else if (r.overWells) {
                result.wells = std::move(r.wells);
                result.overWells = true;
            }
        } else {
            result.holds = result.holds || r.holds;
            for (const std::string& w : r.wells)
                if (std::find(result.wells.begin(), result.wells.end(), w) == result.wells.end())
                    result.wells.push_back(w);
            result.overWells = result.overWells || r.overWells;
        }
    }
    if (!result.holds) result.wells.clear();
    return result;
}

std::vector<std::string> linesForWells(const std::vector<std::string>& lines,
                                       const std::vector<std::string>& wells) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        const std::size_t at = line.find("'?'");
        if (at == std::string::npos) {
            out.push_back(line);
            continue;
        }
        for (const std::string& w : wells) {
            std::string copy = line;
            for (std::size_t p = copy.find("'?'"); p != std::string::npos;
                 p = copy.find("'?'", p + w.size() + 2))
                copy.replace(p, 3, "'" + w + "'");
            out.push_back(copy);
        }
    }
    return out;
}

const std::vector<ActionFiring>& firingsToApply() {
    static const std::vector<ActionFiring> none;
    return activeFirings != nullptr ? *activeFirings : none;
}

ActionFiringsScope::ActionFiringsScope(const std::vector<ActionFiring>& firings) : previous_(activeFirings) {
    activeFirings = &firings;
}

ActionFiringsScope::~ActionFiringsScope() {
    activeFirings = previous_;
}

}  // namespace zan

// Rules and user quantities of a study: 'quantity NAME = expression' becomes *UDQ *DEFINE, and
// 'rule NAME when CONDITION [at most N times] [wait D days] ACTIONS' an action block of the run.
#include <cctype>

#include "zanl/numbers.hpp"
#include "zanl/rules.hpp"
#include "zanl/translator.hpp"

namespace zan::zanl {

const std::vector<RuleSeries>& ruleSeries() {
    static const std::vector<RuleSeries> table = {
        {"oil rate", "OPR", "liq", false},
        {"water rate", "WPR", "liq", false},
        {"gas rate", "GPR", "gas", false},
        {"liquid rate", "LPR", "liq", false},
        {"water cut", "WCT", "", false},
        {"gas-oil ratio", "GOR", "", false},
        {"water injection rate", "WIR", "liq", false},
        {"gas injection rate", "GIR", "gas", false},
        {"cumulative oil", "OPT", "", false},
        {"cumulative water", "WPT", "", false},
        {"cumulative gas", "GPT", "", false},
        {"cumulative liquid", "LPT", "", false},
        {"cumulative water injection", "WIT", "", false},
        {"cumulative gas injection", "GIT", "", false},
        {"bhp", "BHP", "pressure", true},
    };
    return table;
}

const std::vector<RuleTarget>& ruleTargets() {
    static const std::vector<RuleTarget> table = {
        {"oil rate", "*STO", "liq"},
        {"water rate", "*STW", "liq"},
        {"gas rate", "*STG", "gas"},
        {"liquid rate", "*STL", "liq"},
        {"water injection rate", "*STW", "liq"},
        {"gas injection rate", "*STG", "gas"},
        {"bhp", "*BHP", "pressure"},
    };
    return table;
}

bool isUserQuantityName(const std::string& name) {
    if (name.size() < 3 || name.size() > 8 || name[1] != 'U') return false;
    if (name[0] != 'F' && name[0] != 'G' && name[0] != 'W') return false;
    for (const char c : name)
        if (!(std::isupper(static_cast<unsigned char>(c)) != 0 ||
              std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '_'))
            return false;
    return true;
}

std::string rankQuantityName(const std::string& tail, bool highest) {
    return std::string(highest ? "WUHI" : "WULO") + tail;
}

std::string rankQuantityExpression(const std::string& tail, bool highest) {
    return std::string(highest ? "SORTD(W" : "SORTA(W") + tail + ")";
}

std::string nativeQuoted(const std::string& text) {
    const bool single = text.find('\'') != std::string::npos;
    if (single && text.find('"') != std::string::npos) return {};
    return single ? "\"" + text + "\"" : "'" + text + "'";
}

namespace {

// The words of a rule statement read from left to right.
class RuleReader {
  public:
    RuleReader(Translator& translator, const SourceLine& line, const Strings& tokens, const Strings& words)
        : tr_(translator), line_(line), tokens_(tokens), words_(words) {}

    Strings read();

  private:
    struct Comparison {
        std::string text;
        std::string join;  // "AND", "OR" or empty after the last
    };

    bool at(const std::string& word, std::size_t offset = 0) const {
        return p_ + offset < words_.size() && words_[p_ + offset] == word;
    }
    bool atEnd() const { return p_ >= words_.size(); }
    std::string here() const {
        return atEnd() ? std::string("the end of the line") : "'" + tokens_[p_] + "'";
    }
    // The longest entry of a table whose words stand at the cursor; the cursor moves past them.
    template <class Row>
    const Row* phrase(const std::vector<Row>& table) {
        const Row* best = nullptr;
        std::size_t bestLength = 0;
        for (const Row& row : table) {
            const Strings parts = split(row.words);
            bool fits = p_ + parts.size() <= words_.size();
            for (std::size_t k = 0; fits && k < parts.size(); ++k) fits = words_[p_ + k] == parts[k];
            if (fits && parts.size() > bestLength) {
                best = &row;
                bestLength = parts.size();
            }
        }
        p_ += bestLength;
        return best;
    }
    const RuleSeries& series(const std::string& level);
    std::string wellName();
    // The left (or right) side of a comparison: a series of the field, a group or a well, or a
    // quantity; empty when none stands at the cursor.
    std::string subject(const RuleSeries*& read, bool left);
    Comparison comparison();
    std::string limit(const RuleSeries* series);
    // The wells an action names: "'W'", or "'?'" for the rule's chosen or matched wells.
    std::string wellsOfAction();
    std::string action();

    Translator& tr_;
    const SourceLine& line_;
    const Strings& tokens_;
    const Strings& words_;
    std::size_t p_ = 0;
    bool conditionOverWells_ = false;
    // The well quantity that chooses the action's wells ("WUHIWCT"), and its expression.
    std::string choice_, choiceExpression_;
    bool matchedUsed_ = false;
};

const RuleSeries& RuleReader::series(const std::string& level) {
    const RuleSeries* s = phrase(ruleSeries());
    if (s == nullptr) {
        Strings names;
        for (const RuleSeries& row : ruleSeries()) names.push_back(row.words);
        line_.fail("a series is expected after '" + level + "' (" + join(names, ", ") + "), not " + here());
    }
    if (s->wellOnly && level != "well" && level != "any well")
        line_.fail("'" + std::string(s->words) + "' is a series of a well, not of a " + level);
    return *s;
}

std::string RuleReader::wellName() {
    if (atEnd()) line_.fail("a well name is expected after 'well'");
    const std::string name = stripQuotes(tokens_[p_++]);
    if (name.find('\'') != std::string::npos)
        line_.fail("a well name cannot hold a single quote (the deck writes it between single quotes)");
    if (!tr_.wells.count(name)) line_.fail("unknown well '" + name + "'");
    return name;
}

std::string RuleReader::limit(const RuleSeries* series) {
    if (atEnd()) line_.fail("a limit is expected after the comparison");
    // A series or a quantity on the right compares two values of the run.
    const RuleSeries* other = nullptr;
    const std::string right = subject(other, false);
    if (!right.empty()) return right;
    const std::string quantity = series != nullptr ? series->quantity : "";
    const auto [value, next] = tr_.readPlainValue(line_, tokens_, p_, quantity, "a rule's limit");
    p_ = next;
    return numberText(value.number);
}

std::string RuleReader::subject(const RuleSeries*& read, bool left) {
    if (at("field")) {
        ++p_;
        read = &series("field");
        return std::string("F") + read->tail;
    }
    if (at("group")) {
        ++p_;
        if (atEnd()) line_.fail("a group name is expected after 'group'");
        const std::string name = stripQuotes(tokens_[p_++]);
        if (name.find('\'') != std::string::npos)
            line_.fail("a group name cannot hold a single quote (the deck writes it between single quotes)");
        read = &series("group");
        return std::string("G") + read->tail + " '" + name + "'";
    }
    if (at("well")) {
        ++p_;
        const std::string name = wellName();
        read = &series("well");
        return std::string("W") + read->tail + " '" + name + "'";
    }
    if (at("any") && at("well", 1)) {
        p_ += 2;
        read = &series("any well");
        conditionOverWells_ = true;
        return std::string("W") + read->tail + " '*'";
    }
    if (!atEnd() && isUserQuantityName(upper(tokens_[p_])) && tr_.quantities.count(upper(tokens_[p_]))) {
        const std::string name = upper(tokens_[p_++]);
        // A well quantity on the left reads over the wells: ECLIPSE and Flow want the well set named.
        if (name[0] != 'W' || !left) return name;
        conditionOverWells_ = true;
        return name + " '*'";
    }
    return {};
}

RuleReader::Comparison RuleReader::comparison() {
    const RuleSeries* read = nullptr;
    const std::string subject = this->subject(read, true);
    if (subject.empty())
        line_.fail(
            "a condition is expected (field SERIES | group G SERIES | well W SERIES | any well SERIES | "
            "a quantity defined before, then > < >= <= = != and a limit), not " +
            here());
    if (at("is")) ++p_;
    static const std::vector<std::pair<std::string, std::string>> operators = {
        {">", ">"},   {"<", "<"},       {">=", ">="},   {"<=", "<="},  {"=", "="},
        {"!=", "!="}, {"exceeds", ">"}, {"above", ">"}, {"below", "<"}};
    std::string op;
    for (const auto& [word, native] : operators)
        if (at(word)) op = native;
    if (op.empty())
        line_.fail("a comparison (> < >= <= = != exceeds above below) is expected after '" + subject +
                   "', not " + here());
    ++p_;
    Comparison c;
    c.text = subject + " " + op + " " + limit(read);
    return c;
}

std::string RuleReader::wellsOfAction() {
    if (at("well")) {
        ++p_;
        return "'" + wellName() + "'";
    }
    if (at("the") && at("well", 1) && at("with", 2) && at("the", 3) &&
        (at("highest", 4) || at("lowest", 4))) {
        const bool highest = at("highest", 4);
        p_ += 5;
        const RuleSeries& s = series("well");
        const std::string name = rankQuantityName(s.tail, highest);
        if (!choice_.empty() && choice_ != name)
            line_.fail("one rule chooses its wells one way ('" + std::string(s.words) +
                       "' here after another series or order): write a rule for each choice");
        if (matchedUsed_ || conditionOverWells_)
            line_.fail(
                "a rule whose condition matches wells acts on the matched wells, not on a well chosen by "
                "a series");
        choice_ = name;
        choiceExpression_ = rankQuantityExpression(s.tail, highest);
        return "'?'";
    }
    if (at("the") && at("matched", 1) && (at("wells", 2) || at("well", 2))) {
        p_ += 3;
        if (!conditionOverWells_)
            line_.fail(
                "'the matched wells' needs a condition over wells ('any well SERIES ...' or a well "
                "quantity)");
        if (!choice_.empty())
            line_.fail("a rule that chooses a well by a series acts on that well, not on matched wells");
        matchedUsed_ = true;
        return "'?'";
    }
    // A well's name alone, as in 'set P2 oil rate 500'.
    if (!atEnd() && tr_.wells.count(stripQuotes(tokens_[p_]))) return "'" + wellName() + "'";
    line_.fail(
        "a well is expected (well W | the well with the highest|lowest SERIES | the matched wells), not " +
        here());
}

std::string RuleReader::action() {
    if (at("shut") || at("open")) {
        const bool shut = at("shut");
        ++p_;
        return (shut ? "*SHUTIN " : "*OPEN ") + wellsOfAction();
    }
    if (at("set") && p_ + 1 < tokens_.size() && !tokens_[p_ + 1].empty() && tokens_[p_ + 1][0] == '*') {
        // A native keyword: the rest of the line as written (the tokens are pieces of it, in order).
        std::size_t from = 0;
        for (std::size_t k = 0; k <= p_ + 1; ++k) {
            from = line_.text.find(tokens_[k], from);
            if (k <= p_) from += tokens_[k].size();
        }
        p_ = words_.size();
        const std::string native = rstrip(line_.text.substr(from));
        // The block's own rows would end or split it.
        for (const char* word : {kActionWords.begin, kActionWords.when, kActionWords.end})
            if (upper(native).find(word) != std::string::npos)
                line_.fail(std::string("a rule's native action cannot hold ") + word +
                           " (the rule writes its action block itself)");
        return native;
    }
    if (at("set")) {
        ++p_;
        const std::string wells = wellsOfAction();
        const RuleTarget* target = phrase(ruleTargets());
        if (target == nullptr)
            line_.fail(
                "a target is expected after the well (oil rate | water rate | gas rate | liquid rate | water "
                "injection rate | gas injection rate | bhp), not " +
                here());
        if (at("to")) ++p_;
        const auto [value, next] =
            tr_.readPlainValue(line_, tokens_, p_, target->quantity, "a rule's target");
        p_ = next;
        return std::string("*TARGET ") + target->keyword + " " + wells + " " + numberText(value.number);
    }
    line_.fail("an action is expected (shut ... | open ... | set WELL TARGET V | set *KEYWORD ...), not " +
               here());
}

Strings RuleReader::read() {
    p_ = 1;
    if (atEnd()) line_.fail("a rule's name is expected after 'rule'");
    const std::string name = upper(tokens_[p_++]);
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'))
            line_.fail("a rule's name holds letters, digits and '_' only ('" + tokens_[1] + "')");
    if (!tr_.ruleNames.insert(name).second) line_.fail("the rule " + name + " is already stated");
    if (!at("when")) line_.fail("'when' is expected after the rule's name, not " + here());
    ++p_;
    std::vector<Comparison> condition{comparison()};
    bool anyOr = false;
    while (at("and") || at("or")) {
        condition.back().join = upper(words_[p_]);
        anyOr = anyOr || at("or");
        ++p_;
        condition.push_back(comparison());
    }
    std::string runs, wait;
    while (true) {
        if (at("at") && at("most", 1)) {
            if (at("once", 2)) {
                runs = "1";
                p_ += 3;
                continue;
            }
            if (p_ + 2 >= tokens_.size() || !allDigits(tokens_[p_ + 2]) || toInt(tokens_[p_ + 2]) < 1)
                line_.fail("'at most N times' needs a whole number N of 1 or more");
            runs = std::to_string(toInt(tokens_[p_ + 2]));
            p_ += 3;
            if (at("times") || at("time")) ++p_;
            continue;
        }
        if (at("wait")) {
            const auto [days, next] =
                tr_.readPlainValue(line_, tokens_, p_ + 1, "time", "a rule's wait", "day");
            if (days.number < 0.0) line_.fail("a rule's wait cannot be negative");
            wait = numberText(days.number);
            p_ = next;
            continue;
        }
        break;
    }
    Strings actions;
    while (!atEnd()) {
        if (!actions.empty() && (at("and") || at("then"))) ++p_;
        actions.push_back(action());
    }
    if (actions.empty())
        line_.fail("a rule needs an action after its condition (shut ... | open ... | set ...)");

    Strings rows;
    if (!choice_.empty()) {
        const auto known = tr_.quantities.find(choice_);
        if (known == tr_.quantities.end()) {
            tr_.quantities[choice_] = choiceExpression_;
            tr_.noteOrigin("quantity:" + choice_, line_);
            rows.push_back(std::string(kQuantityDefine) + " " + choice_ + " '" + choiceExpression_ + "'");
        } else if (known->second != choiceExpression_) {
            line_.fail("the quantity " + choice_ +
                       " this rule ranks its wells by is defined otherwise before");
        }
        // The chosen well is the one ranked first, among the wells of the rule's own condition.
        if (anyOr && condition.size() > 1) {
            condition.front().text = "(" + condition.front().text;
            condition.back().text += ")";
        }
        condition.back().join = "AND";
        condition.push_back(Comparison{choice_ + " '*' = 1", ""});
    }
    std::string head = std::string(kActionWords.begin) + " " + name;
    if (!runs.empty()) head += std::string(" ") + kActionWords.runs + " " + runs;
    if (!wait.empty()) head += std::string(" ") + kActionWords.wait + " " + wait;
    rows.push_back(head);
    for (const Comparison& c : condition) {
        const std::string text = c.text + (c.join.empty() ? "" : " " + c.join);
        const std::string quoted = nativeQuoted(text);
        if (quoted.empty()) line_.fail("a name in a rule's condition holds both kinds of quotes");
        rows.push_back(std::string(kActionWords.when) + " " + quoted);
    }
    for (const std::string& a : actions) rows.push_back("  " + a);
    rows.push_back(kActionWords.end);
    return rows;
}

}  // namespace

void Translator::rule(const SourceLine& line, const Strings& tokens, const Strings& words) {
    RuleReader reader(*this, line, tokens, words);
    for (const std::string& row : reader.read()) wellItems.push_back(SectionItem{true, row});
}

void Translator::quantity(const SourceLine& line, const Strings& tokens) {
    const char* usage = "quantity NAME = EXPRESSION (NAME: FU*, GU* or WU*, 3 to 8 letters, digits and _)";
    if (tokens.size() < 4 || tokens[2] != "=") line.fail(usage);
    const std::string name = upper(tokens[1]);
    if (!isUserQuantityName(name)) line.fail("'" + tokens[1] + "' is not a quantity's name: " + usage);
    const std::string expression = strip(line.text.substr(line.text.find('=') + 1));
    const std::string quoted = nativeQuoted(expression);
    if (quoted.empty()) line.fail("a quantity's expression cannot hold both kinds of quotes");
    const auto known = quantities.find(name);
    if (known != quantities.end())
        line.fail("the quantity " + name + " is already defined (line " +
                  std::to_string(originOf("quantity:" + name)) + ")");
    quantities[name] = expression;
    noteOrigin("quantity:" + name, line);
    wellItems.push_back(SectionItem{true, std::string(kQuantityDefine) + " " + name + " " + quoted});
}

}  // namespace zan::zanl

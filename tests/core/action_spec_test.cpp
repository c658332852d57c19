#include "core/action_spec.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace action_spec_test {

using zan::ActionWord;
using zan::udq::Category;
using zan::udq::Entity;

// Three producers with water cuts, a group and the field's water cut and month.
class StepValues : public zan::udq::VectorSource {
  public:
    std::map<std::string, double> wct = {{"OP1", 0.9}, {"OP2", 0.2}, {"OP3", 0.7}};
    double fieldWct = 0.5;
    double month = 6;
    std::vector<Entity> entities(Category c) const override {
        if (c == Category::well) return {{"OP1", {}}, {"OP2", {}}, {"OP3", {}}};
        if (c == Category::group) return {{"G1", {}}};
        return {};
    }
    bool value(std::string_view vector, const Entity& e, double& out) const override {
        if (vector == "FWCT")
            out = fieldWct;
        else if (vector == "MONTH")
            out = month;
        else if (vector == "GWCT")
            out = 0.4;
        else if (vector == "WWCT" && wct.count(e.name) != 0)
            out = wct.at(e.name);
        else
            return false;
        return true;
    }
};

// A record's words: quoted ones written between single quotes.
std::vector<ActionWord> record(const std::vector<std::string>& words) {
    std::vector<ActionWord> out;
    for (const std::string& w : words) {
        const bool quoted = w.size() > 1 && w.front() == '\'';
        out.push_back({quoted ? w.substr(1, w.size() - 2) : w, quoted});
    }
    return out;
}

zan::ActionResult check(const std::vector<std::vector<ActionWord>>& records, const StepValues& run) {
    zan::udq::RandomStream random(1);
    return zan::evaluateActionCondition(zan::parseActionCondition(records), run, {}, random);
}

TEST(ActionCondition, WellConditionsGiveTheWellsThatMatchedAndCombineWithFieldOnes) {
    const StepValues run;
    struct Case {
        const char* what;
        std::vector<std::vector<ActionWord>> records;
        bool holds;
        std::vector<std::string> wells;
    };
    const std::vector<Case> cases = {
        {"well set", {record({"WWCT", "'OP*'", ">", "0.5"})}, true, {"OP1", "OP3"}},
        {"field AND well",
         {record({"FWCT", ">", "0.4", "AND"}), record({"WWCT", "'OP*'", ">", "0.8"})},
         true,
         {"OP1"}},
        {"false field AND well",
         {record({"FWCT", ">", "0.6", "AND"}), record({"WWCT", "'OP*'", ">", "0.5"})},
         false,
         {}},
        {"two well sets AND: both",
         {record({"WWCT", "'OP*'", ">", "0.5", "AND"}), record({"WWCT", "'OP*'", "<", "0.8"})},
         true,
         {"OP3"}},
        {"OR joins",
         {record({"WWCT", "'OP1'", ">", "0.5", "OR"}), record({"WWCT", "'OP2'", "<", "0.3"})},
         true,
         {"OP1", "OP2"}},
        {"AND before OR",
         {record({"FWCT", ">", "0.6", "AND"}), record({"MONTH", "=", "JUN", "OR"}),
          record({"GWCT", "'G1'", "<", "0.5"})},
         true,
         {}},
        {"parentheses",
         {record({"FWCT", ">", "0.6", "AND"}), record({"(", "MONTH", "=", "JUN", "OR"}),
          record({"GWCT", "'G1'", "<", "0.5", ")"})},
         false,
         {}},
        {"month name", {record({"MONTH", ">=", "JUN"})}, true, {}},
        {"no well matches", {record({"WWCT", "'OP*'", ">", "0.95"})}, false, {}},
    };
    for (const Case& c : cases) {
        const zan::ActionResult r = check(c.records, run);
        EXPECT_EQ(r.holds, c.holds) << c.what;
        EXPECT_EQ(r.wells, c.wells) << c.what;
    }
}

TEST(ActionCondition, FaultsNameTheirRecord) {
    struct Case {
        std::vector<std::vector<ActionWord>> records;
        std::size_t record;
    };
    const std::vector<Case> cases = {
        {{record({"FWCT", ">", "0.4"}), record({"FOPR", ">", "1"})}, 1},         // no AND / OR between
        {{record({"FWCT", ">", "0.4", "AND"}), record({"FOPR", "+", "1"})}, 2},  // not a comparison
        {{record({"(", "FWCT", ">", "0.4"})}, 1},                                // unclosed
        {{record({"FWCT", ">", "0.4", "AND"})}, 1},                              // ends after AND
    };
    for (const Case& c : cases) {
        try {
            zan::parseActionCondition(c.records);
            ADD_FAILURE() << "accepted record " << c.record;
        } catch (const zan::udq::UdqError& e) {
            EXPECT_EQ(e.column(), c.record) << e.what();
        }
    }
}

TEST(ActionKeywords, QuestionMarkRecordsRepeatForEachMatchedWell) {
    const std::vector<std::string> lines = {" '?' SHUT 0 0 0 2* /", " 'P9' OPEN /", "/"};
    EXPECT_EQ(
        zan::linesForWells(lines, {"OP1", "OP3"}),
        (std::vector<std::string>{" 'OP1' SHUT 0 0 0 2* /", " 'OP3' SHUT 0 0 0 2* /", " 'P9' OPEN /", "/"}));
    EXPECT_EQ(zan::linesForWells(lines, {}), (std::vector<std::string>{" 'P9' OPEN /", "/"}));
}

}  // namespace action_spec_test

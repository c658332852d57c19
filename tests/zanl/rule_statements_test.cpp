// Rules and user quantities of a study: the native rows they write and the errors they raise.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"
#include "zanl/deck_records.hpp"
#include "zanl/translator.hpp"
#include "zanltools/reverse.hpp"

namespace rule_statements_test {

using zan::zanl::Strings;
using zan::zanl::StudyTranslation;

// A complete field study with two producers and an injector; `plan` goes after the wells.
std::string study(const std::string& plan) {
    return "units field\n"
           "grid 3 x 1 x 1\n"
           "cells 100 x 100 x 10\n"
           "top 2000\n"
           "fluid oil-water\n"
           "oil viscosity 3 formation volume factor 1.2\n"
           "water viscosity 0.5\n"
           "relative permeability corey points 3\n"
           "initial equilibrium pressure 3000 psi at 2000 ft, water-oil contact 2100 ft\n"
           "well P1 produces oil 100 at 1,1,1\n"
           "well P2 produces oil 100 at 2,1,1\n"
           "well I1 injects water 200 at 3,1,1\n"
           "run 30 days, report every 10 days\n" +
           plan;
}

StudyTranslation translate(const std::string& text) {
    return zan::zanl::translateStudy("study.zanl", &text, "study_template.dat");
}

// The deck's lines from the first rule or quantity row up to the first report time.
Strings ruleRows(const std::string& deck) {
    Strings rows;
    bool in = false;
    for (const std::string& line : zan::zanl::splitLines(deck)) {
        if (line.rfind("*TIME", 0) == 0) break;
        in = in || line.rfind("*UDQ", 0) == 0 || line.rfind("*ACTION", 0) == 0;
        if (in) rows.push_back(line);
    }
    return rows;
}

std::string errorOf(const std::string& plan) {
    try {
        translate(study(plan));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(zanlRules, TheWellWithTheHighestWaterCutIsRankedByAQuantityAndMatchedByTheCondition) {
    const StudyTranslation t = translate(study(
        "rule water_cut_limit: when field water cut > 0.8, at most 2 times, wait 30 days: shut the well "
        "with the highest water cut\n"));
    EXPECT_EQ(ruleRows(t.deck), (Strings{"*UDQ *DEFINE WUHIWCT 'SORTD(WWCT)'",
                                         "*ACTION WATER_CUT_LIMIT *RUNS 2 *WAIT 30", "*WHEN 'FWCT > 0.8 AND'",
                                         "*WHEN \"WUHIWCT '*' = 1\"", "  *SHUTIN '?'", "*END-ACTION"}));
    // The rows come after the wells and before the first report time, and name the rule's line.
    const Strings lines = zan::zanl::splitLines(t.deck);
    std::size_t action = 0, lastPerf = 0, firstTime = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].rfind("*ACTION", 0) == 0) action = k;
        if (lines[k].rfind("*PERF", 0) == 0) lastPerf = k;
        if (firstTime == 0 && lines[k].rfind("*TIME", 0) == 0) firstTime = k;
    }
    EXPECT_LT(lastPerf, action);
    EXPECT_LT(action, firstTime);
    ASSERT_GT(t.deckLineSources.size(), action);
    EXPECT_EQ(t.deckLineSources[action], 14);
    EXPECT_EQ(t.deckLineSources[action - 1], 14);  // the ranking quantity
}

TEST(zanlRules, EachRuleFormWritesItsNativeRows) {
    struct Case {
        std::string plan;
        Strings rows;
    };
    const std::vector<Case> cases = {
        {"rule r1 when well P1 water cut exceeds 0.9 shut well P1\n",
         {"*ACTION R1", "*WHEN \"WWCT 'P1' > 0.9\"", "  *SHUTIN 'P1'", "*END-ACTION"}},
        // A name in quotes puts the condition between double quotes.
        {"rule r1 when well P1 water cut exceeds 0.9 at most once: shut well P1, open well I1\n",
         {"*ACTION R1 *RUNS 1", "*WHEN \"WWCT 'P1' > 0.9\"", "  *SHUTIN 'P1'", "  *OPEN 'I1'",
          "*END-ACTION"}},
        // Limits and targets in the study's units with their unit words converted: 20 m3 / 0.158987294928
        // m3 per barrel, 300e5 Pa / 6894.757293168 Pa per psi.
        {"rule r2 when field oil rate below 20 m3/day: set P2 oil rate 500; set well I1 bhp to 300 bar\n",
         {"*ACTION R2", "*WHEN 'FOPR < 125.7962154086421'", "  *TARGET *STO 'P2' 500",
          "  *TARGET *BHP 'I1' 4351.132131906277", "*END-ACTION"}},
        {"rule r3 when any well gas-oil ratio >= 2 and field water cut < 0.5: shut the matched wells\n",
         {"*ACTION R3", "*WHEN \"WGOR '*' >= 2 AND\"", "*WHEN 'FWCT < 0.5'", "  *SHUTIN '?'", "*END-ACTION"}},
        // OR before the well choice: the condition is bracketed, the choice binds to all of it.
        {"rule r4 when field water cut > 0.8 or group FIELD water rate > 300: shut the well with the lowest "
         "oil "
         "rate\n",
         {"*UDQ *DEFINE WULOOPR 'SORTA(WOPR)'", "*ACTION R4", "*WHEN '(FWCT > 0.8 OR'",
          "*WHEN \"GWPR 'FIELD' > 300) AND\"", "*WHEN \"WULOOPR '*' = 1\"", "  *SHUTIN '?'", "*END-ACTION"}},
        // User quantities: defined once, named in conditions on both sides, a native keyword as an action.
        {"quantity FUWCTMAX = 0.7 + 0.1\n"
         "quantity WUOPR2 = WOPR * 2\n"
         "rule r5 when FUWCTMAX < field water cut and WUOPR2 > 10 wait 5 days: set *ALTER '?' 50\n",
         {"*UDQ *DEFINE FUWCTMAX '0.7 + 0.1'", "*UDQ *DEFINE WUOPR2 'WOPR * 2'", "*ACTION R5 *WAIT 5",
          "*WHEN 'FUWCTMAX < FWCT AND'", "*WHEN \"WUOPR2 '*' > 10\"", "  *ALTER '?' 50", "*END-ACTION"}},
        // Two rules ranking by the same series share one quantity.
        {"rule a when field water cut > 0.8 shut the well with the highest water cut\n"
         "rule b when field water cut > 0.9 shut the well with the highest water cut\n",
         {"*UDQ *DEFINE WUHIWCT 'SORTD(WWCT)'", "*ACTION A", "*WHEN 'FWCT > 0.8 AND'",
          "*WHEN \"WUHIWCT '*' = 1\"", "  *SHUTIN '?'", "*END-ACTION", "*ACTION B", "*WHEN 'FWCT > 0.9 AND'",
          "*WHEN \"WUHIWCT '*' = 1\"", "  *SHUTIN '?'", "*END-ACTION"}},
        {"quantity WUX = WOPR 'P1' * 2\n", {"*UDQ *DEFINE WUX \"WOPR 'P1' * 2\""}},
    };
    for (const Case& c : cases) EXPECT_EQ(ruleRows(translate(study(c.plan)).deck), c.rows) << c.plan;
}

TEST(zanlRules, AStatementTheRuleCannotReadIsALocatedError) {
    struct Case {
        std::string plan;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"rule r1 field water cut > 0.8 shut well P1",
         "'when' is expected after the rule's name, not 'field'"},
        {"rule r1 when field water cut > 0.8", "a rule needs an action after its condition"},
        {"rule r1 when field bhp > 100 shut well P1", "'bhp' is a series of a well, not of a field"},
        {"rule r1 when field water saturation > 0.8 shut well P1", "a series is expected after 'field'"},
        {"rule r1 when field water cut 0.8 shut well P1",
         "a comparison (> < >= <= = != exceeds above below)"},
        {"rule r1 when field water cut > high shut well P1", "'high' is not a number"},
        {"rule r1 when field oil rate > 10 psi shut well P1", "'psi' is a pressure unit"},
        {"rule r1 when well P9 water cut > 0.8 shut well P1", "unknown well 'P9'"},
        {"rule r1 when field water cut > 0.8 shut well P9", "unknown well 'P9'"},
        {"rule r1 when field water cut > 0.8 shut the matched wells",
         "'the matched wells' needs a condition over wells"},
        {"rule r1 when any well water cut > 0.8 shut the well with the highest water cut",
         "a rule whose condition matches wells acts on the matched wells"},
        {"rule r1 when field water cut > 0.8 shut the well with the highest water cut, open the well with "
         "the lowest "
         "oil rate",
         "one rule chooses its wells one way"},
        {"rule r1 when field water cut > 0.8 at most 0 times shut well P1",
         "'at most N times' needs a whole number"},
        {"rule r1 when field water cut > 0.8 wait 5 days uncertain W 1 .. 9 shut well P1",
         "a rule's wait cannot be uncertain"},
        {"rule r1 when field water cut > 0.8 close well P1", "an action is expected"},
        {"rule r1 when field water cut > 0.8 set P1 oil 5", "a target is expected after the well"},
        {"rule r1 when field water cut > 0.8 set P5 oil rate 5", "a well is expected"},
        {"rule r-1 when field water cut > 0.8 shut well P1",
         "a rule's name holds letters, digits and '_' only"},
        {"rule r1 when field water cut > 0.8 set *SHUTIN 'P1' *END-ACTION",
         "a rule's native action cannot hold *END-ACTION"},
        {"rule r1 when FUX > 1 shut well P1", "a condition is expected"},  // FUX is not defined
        {"quantity OPR2 = FOPR * 2", "'OPR2' is not a quantity's name"},
        {"quantity FUX FOPR", "quantity NAME = EXPRESSION"},
        {"quantity FUX = 'a' + \"b\"", "cannot hold both kinds of quotes"},
    };
    for (const Case& c : cases) {
        const std::string message = errorOf(c.plan + "\n");
        EXPECT_EQ(message.rfind("line 14: ", 0), 0u) << c.plan << "\n" << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.plan << "\n" << message;
    }
    // Names are stated once.
    EXPECT_EQ(errorOf("rule r1 when field water cut > 0.8 shut well P1\nrule R1 when field water cut > 0.9 "
                      "shut well P2\n")
                  .rfind("line 15: the rule R1 is already stated", 0),
              0u);
    EXPECT_EQ(errorOf("quantity FUA = 1\nquantity fua = 2\n")
                  .rfind("line 15: the quantity FUA is already defined "
                         "(line 14)",
                         0),
              0u);
    EXPECT_EQ(
        errorOf("quantity WUHIWCT = 1\nrule r1 when field water cut > 0.8 shut the well with the highest "
                "water cut\n")
            .rfind("line 15: the quantity WUHIWCT this rule ranks its wells by is defined otherwise", 0),
        0u);
}

class zanlRuleDecks : public zan::testing::ScratchFolderTest {};

// A deck with user quantities and actions goes to a study and back to the same records: the forms a
// rule writes become rule statements again, the rest stays native in its place.
TEST_F(zanlRuleDecks, FromDeckGivesRulesBackAndKeepsTheRestInPlace) {
    struct Case {
        std::string plan;
        Strings statements;  // the study's lines that start with 'rule' or 'quantity'
    };
    const std::vector<Case> cases = {
        {"quantity FUWCT2 = FWCT * 2\n"
         "rule water_cut_limit when field water cut > 0.8 at most 2 times wait 30 days: shut the well with "
         "the "
         "highest water cut\n"
         "on day 10: set *UDQ *DEFINE FUX 'FOPR + 1'\n",
         {"quantity FUWCT2 = FWCT * 2", "quantity WUHIWCT = SORTD(WWCT)",
          "rule WATER_CUT_LIMIT when field water cut > 0.8 at most 2 times wait 30 days: shut the well with "
          "the "
          "highest water cut"}},
        {"rule r4 when field water cut > 0.8 or group FIELD water rate > 300 at most once: "
         "shut the well with the lowest oil rate, set P1 oil rate 50\n",
         {"quantity WULOOPR = SORTA(WOPR)",
          "rule R4 when field water cut > 0.8 or group FIELD water rate > 300 at most once: "
          "shut the well with the lowest oil rate, set well P1 oil rate 50"}},
        {"quantity WUOPR2 = WOPR * 2\n"
         "rule r5 when any well gas-oil ratio >= 2 and WUOPR2 > well P2 oil rate: shut the matched wells, "
         "open "
         "well I1, set *ALTER '?' 50\n",
         {"quantity WUOPR2 = WOPR * 2",
          "rule R5 when any well gas-oil ratio >= 2 and WUOPR2 > well P2 oil rate: shut the matched wells, "
          "open "
          "well I1, set *ALTER '?' 50"}},
        // A well the study does not state stays native with the action that names it.
        {"native wells\n*WELL 'P9'\nend native\nrule r6 when well P1 water cut > 0.5 shut well P1\n"
         "on day 10: native\n*ACTION R7\n*WHEN 'FWCT > 0.9'\n*SHUTIN 'P9'\n*END-ACTION\nend native\n",
         {"rule R6 when well P1 water cut > 0.5: shut well P1"}},
    };
    for (const Case& c : cases) {
        const std::string deck = translate(study(c.plan)).deck;
        const std::string path = file("rules.dat", deck);
        std::set<std::string> native;
        const std::string text = zan::zanl::fromDeck(path, &native);
        EXPECT_TRUE(native.empty()) << text;
        Strings statements;
        for (const std::string& line : zan::zanl::splitLines(text)) {
            const std::string s = zan::zanl::strip(line);
            if (s.rfind("rule ", 0) == 0 || s.rfind("quantity ", 0) == 0) statements.push_back(s);
        }
        EXPECT_EQ(statements, c.statements) << text;
        // The study translates to the deck's records in the deck's order.
        const StudyTranslation back = translate(text);
        EXPECT_TRUE(zan::zanl::sameMeaning(zan::zanl::splitKeywordRecords(deck),
                                           zan::zanl::splitKeywordRecords(back.deck)))
            << deck << "\n----\n"
            << back.deck;
    }
}

}  // namespace rule_statements_test

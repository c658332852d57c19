// User quantities and actions of an imported schedule: kept with their period, shown as text, saved
// byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "designer/deck_import.hpp"

namespace schedule_rules_test {

using studio::BuilderModel;
using Strings = std::vector<std::string>;

// The rows before the first report time and after it, as a deck would write them (indented keywords
// in the action, a comment, a condition in double quotes).
const std::string kFirstRules =
    "*UDQ *DEFINE WUHIWCT 'SORTD(WWCT)'\n"
    "*ACTION WCUT *RUNS 2 *WAIT 30\n"
    "*WHEN 'FWCT > 0.8 AND'\n"
    "*WHEN \"WUHIWCT '*' = 1\"\n"
    "  *SHUTIN '?'   ** the worst producer\n"
    "*END-ACTION\n";
const std::string kLaterRules =
    "*ACTION LATE\n"
    "*WHEN \"WWCT 'PROD' > 0.95\"\n"
    "  *TARGET *STO 'PROD' 10\n"
    "*END-ACTION\n"
    "*UDQ *DEFINE FUX 'FOPR + 1'\n";

// The new model's deck with the rules put before its first and second report times (it reports
// twice: one period of two reports becomes two periods).
std::string deckWithRules() {
    BuilderModel m;
    m.schedule.periods = {m.schedule.periods.front(), m.schedule.periods.front()};
    m.schedule.periods[0].tEnd = 100;
    m.syncControls();
    std::string deck = m.toDeck();
    const std::size_t first = deck.find("*TIME ");
    deck.insert(first, kFirstRules);
    const std::size_t second = deck.find("*TIME ", deck.find("*TIME ", first + kFirstRules.size()) + 1);
    deck.insert(deck.rfind('\n', second - 1) + 1, kLaterRules);
    // Read as a native deck: without the designer's model line.
    return deck.substr(deck.find("*TITLE1"));
}

TEST(DesignerScheduleRules, ImportKeepsTheRowsWithTheirPeriodAndSaveWritesThemUnchanged) {
    const std::string deck = deckWithRules();
    BuilderModel m;
    Strings notes;
    std::string error;
    std::array<std::vector<std::string>, 7> lost;
    ASSERT_TRUE(studio::importDeck(deck, "rules.dat", m, notes, error, &lost)) << error;
    ASSERT_TRUE(m.raw[6].empty()) << notes.back() << "\n"
                                  << (lost[6].empty() ? "" : lost[6].front()) << "\n"
                                  << deck;
    ASSERT_EQ(m.schedule.periods.size(), 2u);
    EXPECT_EQ(m.schedule.periods[0].rules, kFirstRules);
    EXPECT_EQ(m.schedule.periods[1].rules, kLaterRules);
    // The saved deck holds the rows byte for byte, each before its period's report time.
    const std::string saved = m.toDeck();
    const std::size_t first = saved.find(kFirstRules), later = saved.find(kLaterRules);
    ASSERT_NE(first, std::string::npos) << saved;
    ASSERT_NE(later, std::string::npos) << saved;
    EXPECT_LT(first, saved.find("*TIME 100"));
    EXPECT_LT(saved.find("*TIME 100"), later);
    // The model line restores them, and the saved deck imports to the same model.
    BuilderModel restored;
    ASSERT_TRUE(restored.fromJson(m.toJson(), error)) << error;
    EXPECT_EQ(restored.schedule.periods, m.schedule.periods);
    BuilderModel again;
    ASSERT_TRUE(studio::importDeck(saved.substr(saved.find("*TITLE1")), "rules.dat", again, notes, error))
        << error;
    EXPECT_EQ(again.schedule.periods, m.schedule.periods);
}

TEST(DesignerScheduleRules, RowsTheFormsWouldLoseKeepTheScheduleAsText) {
    // An action block that is never closed takes the rest of the schedule with it: the reproduction
    // check finds the report times missing and keeps the section as the deck wrote it.
    std::string deck = deckWithRules();
    const std::string close = "*END-ACTION\n";
    deck.erase(deck.find(close), close.size());
    BuilderModel m;
    Strings notes;
    std::string error;
    ASSERT_TRUE(studio::importDeck(deck, "rules.dat", m, notes, error)) << error;
    EXPECT_FALSE(m.raw[6].empty());
    EXPECT_NE(m.toDeck().find(kFirstRules.substr(0, kFirstRules.find("*END-ACTION"))), std::string::npos);
    // A unit switch refuses the rows' numbers, which are in the deck's units.
    BuilderModel inForms;
    ASSERT_TRUE(studio::importDeck(deckWithRules(), "rules.dat", inForms, notes, error)) << error;
    std::vector<std::string> switchNotes;
    EXPECT_FALSE(inForms.convertUnits("FIELD", switchNotes, error));
    EXPECT_NE(error.find("Schedule period 1 rules"), std::string::npos) << error;
}

TEST(DesignerScheduleRules, ValidationNamesRowsThatDoNotBelongInThePeriodsRules) {
    struct Case {
        std::string rules;
        std::string issue;  // empty: none about the rules
    };
    const std::vector<Case> cases = {
        {kFirstRules + kLaterRules, ""},
        {"*TIME 50\n", "period 1, user quantities and actions: *TIME stands outside an action block"},
        {"*UDQ *DEFINE FUX 'FOPR'\n*SHUTIN 'PROD'\n",
         "period 1, user quantities and actions: *SHUTIN stands outside an action block"},
        {"*ACTION A\n*WHEN 'FWCT > 0.5'\n  *SHUTIN 'PROD'\n",
         "period 1, user quantities and actions: an action block without its closing row"},
        {"*UDQ *DEFINE FUX 'FOPR\n", "period 1, user quantities and actions: "},  // an unterminated quote
    };
    for (const Case& c : cases) {
        BuilderModel m;
        m.schedule.periods[0].rules = c.rules;
        std::string found;
        for (const BuilderModel::Issue& issue : m.validate())
            if (issue.section == 6 && issue.message.find("user quantities") != std::string::npos)
                found = issue.message;
        if (c.issue.empty())
            EXPECT_EQ(found, "") << c.rules;
        else
            EXPECT_EQ(found.rfind(c.issue, 0), 0u) << c.rules << "\n" << found;
    }
}

}  // namespace schedule_rules_test

// The schedule import's actions: ACTIONX blocks kept in the report steps, their faults at their
// line, and the run's firings applied through the keyword handlers at their time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/action_spec.hpp"
#include "geo/schedule_model.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace schedule_action_test {

using zan::geo::ScheduleModel;

class ActionImport : public zan::testing::ScratchFolderTest {
  protected:
    ScheduleModel import(const std::string& schedule) {
        return zan::geo::readEclipseSchedule(
            file("CASE.DATA", "RUNSPEC\nMETRIC\nSTART\n1 JAN 2000 /\nSCHEDULE\n" + schedule), 10, 10, 5,
            zan::geo::CornerProvider(), nullptr);
    }
    std::string where(int line) const {
        return (folder_ / "CASE.DATA").string() + ":" + std::to_string(line);
    }
};

const std::string kWells =
    "WELSPECS\n P1 G1 1 1 1* OIL /\n P2 G1 5 5 1* OIL /\n/\n"
    "COMPDAT\n P1 1 1 1 2 OPEN /\n P2 5 5 1 2 OPEN /\n/\n"
    "WCONPROD\n P* OPEN ORAT 100 4* 50 /\n/\n";
const std::string kAction =
    "ACTIONX\n A1 3 10 /\n WWCT 'P*' > 0.5 AND /\n FOPR > 10 /\n/\n"
    "WELOPEN\n '?' SHUT /\n/\n"
    "WCONPROD\n -- a comment kept\n P2 OPEN ORAT 40 4* 50 /\n/\n"
    "ENDACTIO\n";

TEST_F(ActionImport, BlockIsKeptWithItsKeywordsAndDoesNothingUntilItFires) {
    const ScheduleModel m = import(kWells + "TSTEP\n10 /\n" + kAction + "TSTEP\n10 10 /\n");
    ASSERT_EQ(m.steps.size(), 3u);
    EXPECT_TRUE(m.steps[0].actions.empty());
    ASSERT_EQ(m.steps[1].actions.size(), 1u);
    const zan::ActionSpec& a = m.steps[1].actions[0];
    EXPECT_EQ(a.name, "A1");
    EXPECT_EQ(a.runs, 3);
    EXPECT_DOUBLE_EQ(a.minWait, 10 * 86400.0);
    EXPECT_EQ(a.condition.kind, zan::ActionCondition::Kind::allOf);
    ASSERT_EQ(a.keywords.size(), 2u);
    EXPECT_EQ(a.keywords[0].name, "WELOPEN");
    EXPECT_EQ(a.keywords[1].lines.size(), 3u);
    for (const auto& step : m.steps)
        for (const auto& w : step.wells) EXPECT_TRUE(w.open) << w.name;  // the deck's WELOPEN is the action's
}

TEST_F(ActionImport, FiringsApplyTheKeywordsForTheMatchedWellsFromTheirTime) {
    // A1 fires at day 15 for P1: P1 shuts in the step that holds day 15 and after; P2's rate
    // changes there, and the deck's own later WCONPROD still stands at its time.
    const std::vector<zan::ActionFiring> firings = {{"A1", 15 * 86400.0, {"P1"}}};
    const zan::ActionFiringsScope scope(firings);
    const ScheduleModel m = import(kWells + "TSTEP\n10 /\n" + kAction +
                                   "TSTEP\n10 10 /\nWCONPROD\n P2 OPEN ORAT 70 4* 50 /\n/\nTSTEP\n5 /\n");
    ASSERT_EQ(m.steps.size(), 4u);
    auto well = [&](std::size_t step, std::size_t w) -> const zan::geo::ScheduleWell& {
        return m.steps[step].wells[w];
    };
    EXPECT_TRUE(well(0, 0).open);
    EXPECT_FALSE(well(1, 0).open);  // the interval of day 15
    EXPECT_FALSE(well(3, 0).open);
    EXPECT_TRUE(well(1, 1).open);
    EXPECT_NEAR(well(1, 1).oilRate * 86400.0, 40.0, 1e-9);
    EXPECT_NEAR(well(2, 1).oilRate * 86400.0, 40.0, 1e-9);
    EXPECT_NEAR(well(3, 1).oilRate * 86400.0, 70.0, 1e-9);
}

TEST_F(ActionImport, WellListsStandForTheirWellsInKeywordsAndConditions) {
    const std::vector<zan::ActionFiring> firings = {{"A1", 15 * 86400.0, {"P2"}}};
    const zan::ActionFiringsScope scope(firings);
    const ScheduleModel m = import(kWells +
                                   "WLIST\n '*PL' NEW P1 /\n '*PL' ADD P2 P1 /\n/\n"
                                   "WELOPEN\n '*PL' SHUT /\n/\nTSTEP\n10 /\n"
                                   "WLIST\n '*PL' DEL P1 /\n/\nWELOPEN\n '*PL' OPEN /\n/\n"
                                   "ACTIONX\n A1 /\n FOPR > 1 AND /\n WWCT '*PL' > 0.5 /\n/\n"
                                   "WELOPEN\n '?' SHUT /\n/\nENDACTIO\nTSTEP\n10 /\n");
    ASSERT_EQ(m.steps.size(), 2u);
    EXPECT_FALSE(m.steps[0].wells[0].open);
    EXPECT_FALSE(m.steps[0].wells[1].open);
    EXPECT_FALSE(m.steps[1].wells[0].open);  // deleted from the list: not reopened
    EXPECT_FALSE(m.steps[1].wells[1].open);  // reopened by the list, shut by the firing
    const zan::ActionCondition& c = m.steps[1].actions.at(0).condition;
    ASSERT_EQ(c.kind, zan::ActionCondition::Kind::allOf);
    ASSERT_EQ(c.parts.size(), 2u);
    EXPECT_EQ(c.parts[1].kind, zan::ActionCondition::Kind::compare);
    EXPECT_EQ(c.parts[1].text, "WWCT 'P2' > 0.5");  // the list holds P2 only when the action is read
}

// NEXTSTEP in an action gives the first time step of the report step after the firing's (the
// firing's own has begun), once.
TEST_F(ActionImport, NextstepOfAFiringStartsTheFollowingReportStep) {
    const std::vector<zan::ActionFiring> firings = {{"A1", 15 * 86400.0, {"P1"}}};
    const zan::ActionFiringsScope scope(firings);
    const ScheduleModel m = import(kWells +
                                   "ACTIONX\n A1 /\n FOPR > 10 /\n/\nNEXTSTEP\n 0.5 /\n/\nENDACTIO\n"
                                   "TSTEP\n10 10 10 10 /\n");
    ASSERT_EQ(m.steps.size(), 4u);
    const std::vector<double> expected = {-1.0, -1.0, 0.5 * 86400.0, -1.0};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m.steps[i].stepHint, expected[i]) << i;
}

TEST_F(ActionImport, FaultsAreRefusedAtTheirLine) {
    struct Case {
        std::string block;
        int line;
        std::string text;
    };
    const int first = 1 + 5;  // the ACTIONX line, after the header lines of the file
    const std::vector<Case> cases = {
        {"ACTIONX\n A2 /\n FOPR > 1 AND /\n WXYZ 'P*' > 0.5 /\n/\nWELOPEN\n P1 SHUT /\n/\nENDACTIO\nTSTEP\n1 "
         "/\n",
         first + 3, "the vector WXYZ cannot be evaluated"},
        {"ACTIONX\n A3 /\n FOPR > 1 /\n/\nTSTEP\n 1 /\nENDACTIO\n", first + 4,
         "the keyword TSTEP inside an action is not supported yet"},
        {"ACTIONX\n A4 /\n FOPR + 1 /\n/\nENDACTIO\nTSTEP\n1 /\n", first + 2, "is not a comparison"},
        {"ACTIONX\n A5 /\n FOPR > 1 /\n/\nWELOPEN\n P1 SHUT /\n/\n", first, "no ENDACTIO"},
        {"ENDACTIO\n", first, "ENDACTIO without ACTIONX"},
        {"UDQ\n DEFINE CUX COPR /\n/\nACTIONX\n A6 /\n CUX 'P1' 1 1 1 > 5 /\n/\nWELOPEN\n P1 SHUT /\n/\n"
         "ENDACTIO\nTSTEP\n1 /\n",
         first + 5, "the connection or segment quantity CUX in a condition is not supported yet"},
    };
    for (const Case& c : cases) {
        const std::string message = zan::testing::errorOf([&] { import(c.block); });
        EXPECT_NE(message.find(where(c.line) + ": "), std::string::npos) << message;
        EXPECT_NE(message.find(c.text), std::string::npos) << message;
    }
}

}  // namespace schedule_action_test

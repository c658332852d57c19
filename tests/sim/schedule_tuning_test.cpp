// TUNING of an imported ECLIPSE schedule as the run's controls: the first TUNING sets the step and
// Newton controls that the native deck left alone, a control the deck sets itself stands, and items
// without a native control, a TSINIT after the first step and a later TUNING are named in warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/units.hpp"
#include "load/case_loader.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace schedule_tuning_test {

constexpr double kDay = 86400.0;

class SchedTuning : public zan::testing::ScratchFolderTest {
  protected:
    // The SPE1 example with its *RUN section replaced by an import of `schedule` (FIELD units); its
    // *DTMAX line stays only when `keepDtmax`.
    zan::CaseSpec read(const std::string& schedule, bool keepDtmax) {
        file("sched.data",
             "RUNSPEC\nFIELD\nSTART\n1 JAN 2015 /\nSCHEDULE\nWELSPECS\n'PROD' 'G' 10 10 /\n/\n"
             "COMPDAT\n'PROD' 10 10 3 3 /\n/\nWCONPROD\n'PROD' OPEN ORAT 1000 4* 1000 /\n/\n" +
                 schedule);
        std::string deck = zan::testing::readText(zan::testing::spe1ExampleDeck());
        deck = deck.substr(0, deck.find("*DATE 2015 1 1")) + "*SCHEDULE *IMPORT 'sched.data'\n*STOP\n";
        if (!keepDtmax) deck.erase(deck.find("*DTMAX 10"), 9);
        return zan::deckread::readDeck(file("case.dat", deck));
    }
};

bool warned(const zan::CaseSpec& c, const std::string& text) {
    for (const std::string& w : c.warnings)
        if (w.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(SchedTuning, FirstTuningSetsTheControlsTheDeckLeftAlone) {
    const std::string tuning = "TUNING\n2.0 30 0.05 1* 3.0 /\n1* 0.01 /\n20 2 40 /\nTSTEP\n2*10 /\n";
    const zan::CaseSpec defaults;
    struct Case {
        const char* name;
        bool keepDtmax;
        double maxStep;
        bool dtmaxWarning;
    };
    const std::vector<Case> cases = {{"no *DTMAX", false, 30 * kDay, false},
                                     {"the deck's *DTMAX 10", true, 10 * kDay, true}};
    for (const Case& k : cases) {
        const zan::CaseSpec c = read(tuning, k.keepDtmax);
        EXPECT_DOUBLE_EQ(c.maxTimeStep, k.maxStep) << k.name;
        EXPECT_DOUBLE_EQ(c.minTimeStep, 0.05 * kDay) << k.name;
        EXPECT_DOUBLE_EQ(c.firstTimeStep, 2 * kDay) << k.name;
        EXPECT_DOUBLE_EQ(c.convergenceTolerance, 0.01) << k.name;
        EXPECT_DOUBLE_EQ(c.materialBalanceTolerance, defaults.materialBalanceTolerance) << k.name;
        EXPECT_EQ(c.maxNewtonIterations, 20) << k.name;
        EXPECT_EQ(c.minNewtonIterations, 2) << k.name;
        EXPECT_TRUE(warned(c, "TUNING items without a native control, not used: TSFMAX, LITMAX")) << k.name;
        EXPECT_EQ(warned(c, "TUNING items not applied: TSMAXZ (the deck's *DTMAX stands)"), k.dtmaxWarning)
            << k.name;
        EXPECT_EQ(c.schedule.size(), 2u) << k.name;
    }
}

TEST_F(SchedTuning, LaterTuningAndLateTsinitAreNamed) {
    const zan::CaseSpec c = read(
        "TSTEP\n10 /\nTUNING\n0.5 20 /\n/\n/\nTSTEP\n10 /\nTUNING\n1* 40 /\n/\n/\nTSTEP\n10 /\n"
        "TUNING\n1* 20 /\n/\n/\nTSTEP\n10 /\n",
        false);
    const zan::CaseSpec defaults;
    EXPECT_DOUBLE_EQ(c.maxTimeStep, 20 * kDay);
    EXPECT_DOUBLE_EQ(c.firstTimeStep, defaults.firstTimeStep);
    EXPECT_TRUE(warned(c, "TUNING at day 10 applies from the start of the run"));
    EXPECT_TRUE(warned(c, "TUNING items without a native control, not used: TSINIT (after the first step)"));
    // The second TUNING changes TSMAXZ; the third repeats the first one's values and says nothing.
    EXPECT_TRUE(warned(c, "TUNING at day 20 not applied (the run keeps the controls of the first TUNING)"));
    EXPECT_FALSE(warned(c, "TUNING at day 30"));
}

}  // namespace schedule_tuning_test

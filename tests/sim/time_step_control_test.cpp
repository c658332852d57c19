// The step-change measures: each step starts from zeroed copies sized for the cells, a converged
// step's changes are kept until the next one, and the step control reads them with the iterations;
// the step proposed after a landing-shortened step and after a start-up step.
#include <gtest/gtest.h>

#include "sim/time_step_control.hpp"

namespace zan {
namespace {

TEST(StepChangeMeasures, StepStartAcceptAndRead) {
    StepChangeMeasures m;
    m.startStep(4);
    EXPECT_EQ(m.startPressure, std::vector<double>(4, 0.0));
    EXPECT_EQ(m.startTemperature, std::vector<double>(4, 0.0));
    EXPECT_EQ(m.startSaturation, std::vector<double>(12, 0.0));

    // A smaller grid (a restored run) drops the old copies rather than keeping stale tails.
    m.startPressure[3] = 5.0;
    m.startStep(2);
    EXPECT_EQ(m.startPressure, std::vector<double>(2, 0.0));
    EXPECT_EQ(m.startSaturation.size(), 6u);

    m.accept({2.0e5, 0.03, 1.5, 7});
    const StepChanges read = m.lastChanges(4);
    EXPECT_EQ(read.pressure, 2.0e5);
    EXPECT_EQ(read.saturation, 0.03);
    EXPECT_EQ(read.temperature, 1.5);
    EXPECT_EQ(read.newtonIterations, 4);  // the driver's count, not the accepted value's

    // The kept changes steer the next step through the *NORM pressure target.
    StepControl c;
    c.normPressure = 1.0e5;
    std::int32_t left = 0;
    const double dt = 86400.0;
    const double limited = nextStepSize(c, dt, m.lastChanges(4), left);
    m.accept({0.0, 0.0, 0.0, 1});
    const double free = nextStepSize(c, dt, m.lastChanges(4), left);
    EXPECT_LT(limited, dt);
    EXPECT_DOUBLE_EQ(free, 2.0 * dt);
}

// The step after an accepted first try: a landing-shortened step resumes the proposed step when its
// changes scaled to that size are within the *NORM target, a start-up step keeps its own size
// against the target but not against the Newton-iteration rule, and any other step follows the rule.
TEST(StepSizeRule, StepAfterLandingAndStartUp) {
    constexpr double kDay = 86400.0;
    StepControl norm;
    norm.normPressure = 1e5;
    StepControl normAndIterations = norm;
    normAndIterations.dtIts = 5;
    struct Case {
        const char* name;
        StepControl control;
        double dt, wanted;  // days
        bool proposedByStep;
        StepChanges changes;
        double next;  // days
    };
    const Case cases[] = {
        {"half the target in a half step: the proposed step again", norm, 1, 2, true, {0.5e5, 0, 0, 2}, 2},
        {"the target in a half step: 1.5 / 2.5 of the proposed step", norm, 1, 2, true, {1e5, 0, 0, 2}, 1.2},
        {"a full step 2.5 times over the target halves", norm, 2, 2, true, {2.5e5, 0, 0, 2}, 1},
        {"a start-up step 2.5 times over the target keeps its size", norm, 1, 1, false, {2.5e5, 0, 0, 2}, 1},
        {"a start-up step of 10 iterations against 5 halves",
         normAndIterations,
         1,
         1,
         false,
         {0, 0, 0, 10},
         0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t left = 0;
        const double next =
            acceptedStepSize(c.control, c.dt * kDay, c.wanted * kDay, c.proposedByStep, c.changes, left);
        EXPECT_NEAR(next / kDay, c.next, 1e-12);
    }
}

}  // namespace
}  // namespace zan

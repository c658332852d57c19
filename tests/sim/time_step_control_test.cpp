// The step-change measures: each step starts from zeroed copies sized for the cells, a converged
// step's changes are kept until the next one, and the step control reads them with the iterations.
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

}  // namespace
}  // namespace zan

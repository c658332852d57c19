#include "core/run_defaults.hpp"
#include "zanl/designer_controls.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zanl_designer_controls {

// The study language keeps its own copy of the Newton count, which must be the simulator's default;
// the 30-day largest step is the designer deck's own choice, below the simulator's default, so a
// designer deck always states it.
TEST(ZanlDesignerControls, AgreeWithTheRunDefaults) {
    EXPECT_EQ(zan::zanl::kDesignerNewtonIterations, zan::kDefaultMaxNewtonIterations);
    EXPECT_EQ(zan::zanl::kDesignerMaxTimeStepDays, 30.0);
    EXPECT_LT(zan::zanl::kDesignerMaxTimeStepDays, zan::kDefaultMaxTimeStepDays);
}

}  // namespace zanl_designer_controls

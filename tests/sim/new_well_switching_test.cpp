#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/schedule_entries.hpp"

namespace zan::new_well_switching_test {

// A new well starts on its binding control in the thermal and STARS-type families; ZAN_WSWITCH 0 or
// 1 overrides the family either way.
TEST(NewWellSwitching, FamilyDefaultAndOverride) {
    struct Case {
        ModelFamily family;
        bool byDefault;
    };
    const std::vector<Case> cases = {
        {ModelFamily::BlackOil, false},   {ModelFamily::OilWater, false}, {ModelFamily::Compositional, false},
        {ModelFamily::Co2Storage, false}, {ModelFamily::Steam, true},     {ModelFamily::KvThermal, true},
        {ModelFamily::StarsChem, true},
    };
    for (const Case& c : cases) {
        const auto code = static_cast<std::int32_t>(c.family);
        EXPECT_EQ(schedule_detail::controlSwitchingOn(-1, c.family), c.byDefault) << code;
        EXPECT_EQ(schedule_detail::controlSwitchingOn(-7, c.family), c.byDefault) << code;
        EXPECT_FALSE(schedule_detail::controlSwitchingOn(0, c.family)) << code;
        EXPECT_TRUE(schedule_detail::controlSwitchingOn(1, c.family)) << code;
        EXPECT_FALSE(schedule_detail::controlSwitchingOn(2, c.family)) << code;
    }
}

}  // namespace zan::new_well_switching_test

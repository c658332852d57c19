#include "core/unit_factors.hpp"
#include "zanl/units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The study language may include nothing of the simulator's libraries, so it keeps its own unit
// table. Each of its factors must agree with the suite's unit home to the last digits.
TEST(ZanlUnitWords, FactorsAgreeWithTheUnitHome) {
    struct Case {
        const char* word;
        double home;
    };
    const std::vector<Case> cases = {
        {"psi", zan::kPascalsPerPsi},
        {"bar", zan::kPascalsPerBar},
        {"kpa", zan::kPascalsPerKilopascal},
        {"atm", zan::kStandardAtmosphere},
        {"ft", zan::kMetresPerFoot},
        {"in", zan::kMetresPerInch},
        {"cm", zan::kMetresPerCentimetre},
        {"bbl/day", zan::kCubicMetresPerBarrel},
        {"scf/day", zan::kCubicMetresPerCubicFoot},
        {"mscf/day", zan::kCubicMetresPerThousandCubicFeet},
        {"lb/ft3", zan::kKilogramsPerCubicMetrePerPoundPerCubicFoot},
        {"g/cm3", zan::kKilogramsPerCubicMetrePerGramPerCubicCentimetre},
        {"1/psi", 1.0 / zan::kPascalsPerPsi},
        {"1/bar", 1.0 / zan::kPascalsPerBar},
        {"md", zan::kSquareMetresPerMilliDarcy},
        {"darcy", zan::kSquareMetresPerDarcy},
        {"day", zan::kSecondsPerDay},
        {"year", 365.0 * zan::kSecondsPerDay},
        {"min", zan::kSecondsPerMinute},
        {"hour", zan::kSecondsPerHour},
        {"psi/ft", zan::kPascalsPerPsi / zan::kMetresPerFoot},
    };
    const auto& table = zan::zanl::unitTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const auto found = table.find(c.word);
        ASSERT_NE(found, table.end());
        EXPECT_NEAR(found->second.factor, c.home, 1e-15 * c.home);
    }
}

}  // namespace

// The *USER_INPUT start of a CO2-storage run: free CO2 from *SW, dissolved CO2 from *RSW up to
// saturation, and the located refusals of bad saturations and oversaturated brine.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "fluids/co2_solubility.hpp"
#include "fluids/co2_table.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "sim/co2_driver.hpp"

namespace co2_user_input_test {

using zan::CaseSpec;

struct UserCase {
    CaseSpec caseSpec;
    zan::Grid grid;
    std::vector<zan::CellStatic> cells;
    zan::Co2BrineRegion region;
};

// Three active cells at global numbers 0, 2 and 3, 12 MPa and 50 degC; one run region.
UserCase userCase(std::vector<double> sw, std::vector<double> rsw, bool dissolution = true) {
    static const std::shared_ptr<zan::thermo::Co2Table> table = zan::thermo::makeCo2Table();
    UserCase s;
    s.caseSpec.init.pressure = {12e6, 0.0, 12e6, 12e6};
    s.caseSpec.init.sw = std::move(sw);
    s.caseSpec.init.rsw = std::move(rsw);
    s.grid.activeCells = {0, 2, 3};
    s.cells.resize(3);
    for (zan::CellStatic& c : s.cells) c.temperature = 323.15;
    zan::Co2BrineRegion r;
    r.salinity = 0.03;
    r.activityModel = 3;
    r.dissolution = dissolution;
    s.caseSpec.fluid.co2Regions = {r};
    s.region = zan::co2RunRegions(s.caseSpec, table, false).front();
    return s;
}

std::string errorOf(UserCase& s) {
    std::vector<double> x;
    std::vector<std::uint8_t> state;
    try {
        zan::co2UserInitialState(s.caseSpec, s.grid, s.cells, s.region, 2, x, state);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(Co2UserInput, SaturationsAndDissolvedCo2) {
    UserCase s = userCase({0.25, 0.0, 1.0, 1.0}, {});
    const double saturated = zan::thermo::saturatedCo2Fractions(s.region, 323.15, 12e6).co2InBrine;
    // The *RSW of the saturated fraction: X = r rho_co2 / (r rho_co2 + rho_brine).
    const double rSat = saturated * s.region.brineDensitySc / ((1.0 - saturated) * s.region.co2DensitySc);
    s.caseSpec.init.rsw = {50.0, 0.0, 0.5 * rSat, rSat};
    std::vector<double> x;
    std::vector<std::uint8_t> state;
    zan::co2UserInitialState(s.caseSpec, s.grid, s.cells, s.region, 2, x, state);
    ASSERT_EQ(x.size(), 6u);
    EXPECT_EQ(x[0], 12e6);
    EXPECT_EQ(x[1], 0.75);  // free CO2, whatever *RSW holds
    EXPECT_EQ(state[0], 0);
    const double half = 0.5 * rSat * s.region.co2DensitySc;
    EXPECT_NEAR(x[3], half / (half + s.region.brineDensitySc), 1e-12);
    EXPECT_EQ(state[1], 1);
    EXPECT_NEAR(x[5], saturated, 1e-12);  // exactly saturated is accepted
    EXPECT_EQ(state[2], 1);

    // Without *SW every cell is brine: without dissolution at 0 in state 0, with it at X = 0 in state 1.
    for (const bool dissolution : {false, true}) {
        UserCase b = userCase({}, {}, dissolution);
        zan::co2UserInitialState(b.caseSpec, b.grid, b.cells, b.region, 2, x, state);
        EXPECT_EQ(x[1], 0.0);
        EXPECT_EQ(state[0], dissolution ? 1 : 0);
    }
}

TEST(Co2UserInput, BadCellsAreNamedByTheirGlobalBlock) {
    UserCase low = userCase({1.0, 0.0, -0.01, 1.0}, {});
    EXPECT_EQ(errorOf(low), "*USER_INPUT: S_w outside [0, 1] in block 3");
    UserCase high = userCase({1.0, 0.0, 1.0, 1.01}, {});
    EXPECT_EQ(errorOf(high), "*USER_INPUT: S_w outside [0, 1] in block 4");
    UserCase over = userCase({1.0, 0.0, 1.0, 1.0}, {0.0, 0.0, 0.0, 1e4});
    EXPECT_EQ(errorOf(over), "*USER_INPUT: *RSW above saturation in block 4");
    UserCase regionless = userCase({}, {});
    regionless.caseSpec.fluid.co2Regions.clear();
    EXPECT_THROW(zan::co2RunRegions(regionless.caseSpec, nullptr, false), std::runtime_error);
    UserCase model = userCase({}, {});
    model.caseSpec.fluid.co2Regions[0].activityModel = 4;
    try {
        zan::co2RunRegions(model.caseSpec, std::make_shared<zan::thermo::Co2Table>(), false);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CO2-brine activity model must be 1, 2 or 3");
    }
}

}  // namespace co2_user_input_test

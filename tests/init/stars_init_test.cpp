// STARS-type initialisation: the block pass over the user's saturations and the water-oil vertical
// equilibrium with ideal-mixing liquid densities.
#include "init/stars_init.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "init/end_point_cases.hpp"
#include "init/equilibration_cases.hpp"

namespace zan {
namespace {

constexpr double kUnset = -1.0;

// Water and a dead oil with constant molar densities.
StarsChemSpec waterOil() {
    StarsChemSpec s;
    s.numw = 1;
    s.numx = 2;
    s.numy = 2;
    s.components.resize(2);
    s.components[0] = {"W", 0, 0.018, 0, 0, 0, 0, 0, 1000.0 / 0.018, 0, 0, 0, 0};
    s.components[1] = {"OIL", 1, 0.2, 0, 0, 0, 0, 0, 800.0 / 0.2, 0, 0, 0, 0};
    return s;
}

struct Result {
    std::vector<double> x;
    std::vector<std::uint8_t> states;
};

Result initialise(const CaseSpec& c, const StarsChemSpec& fluid) {
    const testcase::BuiltCells built = testcase::buildCells(c);
    Result r;
    initStarsChem(c, built.grid, built.cells, fluid, r.x, r.states, {});
    return r;
}

// The oil mass fraction of a cell holding water and oil at the given saturations (1000 and 800 kg/m3).
double oilFraction(double sw, double so) {
    return so * 800.0 / (sw * 1000.0 + so * 800.0);
}

TEST(StarsInit, BlockPassTable) {
    struct Row {
        double sw, so, sg;  // kUnset: array not given
        double woc;         // *DWOC, or kUnset
        double expectSw, expectSo;
    };
    // The table's SWCR is 0.25; the cell lies at 1001 m.
    const std::vector<Row> rows = {
        {0.3, kUnset, kUnset, kUnset, 0.3, 0.7},       {kUnset, kUnset, kUnset, 1000.0, 0.9999, 1.0 - 0.9999},
        {kUnset, kUnset, kUnset, kUnset, 0.25, 0.75},  {0.3, 0.5, kUnset, kUnset, 0.3, 0.5},
        {kUnset, 0.6, kUnset, kUnset, 0.4, 0.6},       {0.3, kUnset, 0.2, kUnset, 0.3, 0.5},
        {kUnset, kUnset, 0.2, kUnset, 0.25, 0.55},     {kUnset, 0.5, 0.2, kUnset, 0.3, 0.5},
        {0.5, 0.4, 0.3, kUnset, 0.5 / 1.2, 0.4 / 1.2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.sw) + " " + std::to_string(row.so) + " " + std::to_string(row.sg));
        CaseSpec c = testcase::rockFluidCase(1, {testcase::waterOilTable()});
        c.init.method = InitMethod::UserInput;
        c.init.pressure = {2e7};
        if (row.sw != kUnset) c.init.sw = {row.sw};
        if (row.so != kUnset) c.init.so = {row.so};
        if (row.sg != kUnset) c.init.sg = {row.sg};
        if (row.woc != kUnset) c.init.wocDepth = row.woc;
        const Result r = initialise(c, waterOil());
        ASSERT_EQ(r.x.size(), 2u);
        EXPECT_EQ(r.x[0], 2e7);
        // Without *MFRAC_GAS the gas carries no mass.
        EXPECT_NEAR(r.x[1], oilFraction(row.expectSw, row.expectSo), 1e-14);
        EXPECT_EQ(r.states.at(0), 0);
    }
}

TEST(StarsInit, RefusedInput) {
    struct Case {
        const char* what;
        std::function<void(CaseSpec&)> edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no *PRES", [](CaseSpec& c) { c.init.method = InitMethod::UserInput; },
         "*MODEL *STARSCHEM *VERTICAL *OFF: *PRES is required"},
        {"*SW 1.3",
         [](CaseSpec& c) {
             c.init.pressure = {2e7, 2e7};
             c.init.sw = {0.2, 1.3};
         },
         "*MODEL *STARSCHEM: *SW 1.300000 of cell 2 is outside [0, 1]"},
        {"*SO -0.1",
         [](CaseSpec& c) {
             c.init.pressure = {2e7, 2e7};
             c.init.so = {-0.1, 0.5};
         },
         "*MODEL *STARSCHEM: *SO -0.100000 of cell 1 is outside [0, 1]"},
        {"uncovered *EQLTYPE",
         [](CaseSpec& c) {
             c.init.refDepth = 1000.0;
             c.init.refPressure = 2e7;
             c.grid.equilRegion = {0, -1};  // *EQLTYPE 1 and 0
         },
         "*EQLTYPE: cell 1 has no equilibration data"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CaseSpec c = testcase::rockFluidCase(2, {testcase::waterOilTable()});
        k.edit(c);
        EXPECT_EQ(testcase::errorOf([&] { initialise(c, waterOil()); }), k.message);
    }
}

TEST(StarsInit, EquilibriumColumnFollowsTheLiquidDensities) {
    // 20 cells of 5 m from 1000 m; contact at 1050 m, datum in the oil at 1010 m; curves from connate
    // water to a full water saturation without capillary pressure.
    CaseSpec c = testcase::cartesian(1, 1, 20, 10.0, 10.0, 5.0);
    SatTable table;
    table.setSwt({0.15, 1.0}, {0.0, 1.0}, {1.0, 0.0}, {0.0, 0.0});
    c.satTables = {table};
    c.fluid.pvtRegions.resize(1);
    c.init.refDepth = 1010.0;
    c.init.refPressure = 2e7;
    c.init.wocDepth = 1050.0;
    const Result r = initialise(c, waterOil());
    const testcase::BuiltCells built = testcase::buildCells(c);
    const double pContact = 2e7 + 800.0 * 9.80665 * (1050.0 - 1010.0);
    for (std::size_t a = 0; a < 20; ++a) {
        SCOPED_TRACE(a);
        const double z = built.cells[a].depth;
        if (z < 1050.0) {
            EXPECT_NEAR(r.x[2 * a], 2e7 + 800.0 * 9.80665 * (z - 1010.0), 1e-3);
            EXPECT_NEAR(r.x[2 * a + 1], oilFraction(0.15, 0.85), 1e-12);  // connate water
        } else {
            EXPECT_NEAR(r.x[2 * a], pContact + 1000.0 * 9.80665 * (z - 1050.0), 1e-3);
            EXPECT_EQ(r.x[2 * a + 1], 0.0);
        }
    }
}

TEST(StarsInit, PhaseCompositionsDefaultToTheFirstComponentOfTheirKind) {
    StarsChemSpec f = waterOil();
    f.components.push_back({"SOLV", 1, 0.1, 0, 0, 0, 0, 0, 600.0 / 0.1, 0, 0, 0, 0});
    // Without *MFRAC_OIL the oil is OIL alone; with it, the given mixture.
    CaseSpec c = testcase::rockFluidCase(1, {testcase::waterOilTable()});
    c.init.pressure = {2e7};
    c.init.sw = {0.0};
    Result r = initialise(c, f);
    EXPECT_DOUBLE_EQ(r.x[1], 1.0);
    EXPECT_DOUBLE_EQ(r.x[2], 0.0);
    f.oilMassFractions = {0.0, 0.5, 0.5};
    r = initialise(c, f);
    // Mole fractions 0.5 / 0.5: mass fractions 0.2 / 0.3 and 0.1 / 0.3.
    EXPECT_NEAR(r.x[1], 0.2 / 0.3, 1e-14);
    EXPECT_NEAR(r.x[2], 0.1 / 0.3, 1e-14);
}

}  // namespace
}  // namespace zan

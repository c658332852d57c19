// Compositional initialisation: *USER_INPUT with *ZGLOBALC and *VERTICAL with *ZOIL / *ZGAS.
#include "init/comp_init.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "fluids/comp_test_fluids.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "support/error_of.hpp"

namespace zan {
namespace {

using zan::testing::messageOf;

// Two active cells (global 0 and 2 of three) of a C1/C3/nC10 case with water at 350 K.
struct Fixture {
    CaseSpec c;
    Grid grid;
    std::vector<CellStatic> cells{2};
    Fixture() {
        c.fluid.modelKind = ModelFamily::Compositional;
        c.fluid.eos = comptest::mixtureOf(3, true);
        c.init.temperature = 350.0;
        grid.activeCells = {0, 2};
        SatTable t;
        t.setSwt({0.2, 1.0}, {0.0, 1.0}, {1.0, 0.0}, {});
        t.setSgt({0.0, 0.8}, {0.0, 1.0}, {1.0, 0.0}, {});
        c.satTables = {t};
        cells[0].depth = 2000.0;
        cells[1].depth = 2010.0;
    }
};

TEST(CompositionalInit, UserInputMassFractions) {
    Fixture f;
    f.c.init.method = InitMethod::UserInput;
    f.c.init.pressure = {2e7, 0.0, 2.5e7};
    f.c.init.sw = {0.3, 0.0, 1.0};
    // Mole fractions that do not sum to one are normalised per cell.
    f.c.init.globalComposition = {{1.0, 0, 2.0}, {1.0, 0, 1.0}, {2.0, 0, 1.0}};
    std::vector<double> x;
    std::vector<std::uint8_t> state;
    initUserCompositional(f.c, f.grid, x, state, 4);
    ASSERT_EQ(x.size(), 8u);
    EXPECT_EQ(state, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(x[0], 2e7);
    EXPECT_EQ(x[4], 2.5e7);
    // Cell 0: hydrocarbon mass fractions in the ratio z_i Mw_i.
    const double m1 = 0.25 * 0.016043, m10 = 0.25 * 0.14229, m3 = 0.5 * 0.044097;
    EXPECT_NEAR(x[1] / x[3], m1 / m3, 1e-12);
    EXPECT_NEAR(x[2] / x[3], m10 / m3, 1e-12);
    // Cell 2 is water-filled: zero hydrocarbon fractions.
    EXPECT_EQ(x[5], 0.0);
    EXPECT_EQ(x[6], 0.0);
    EXPECT_EQ(x[7], 0.0);

    struct Row {
        const char* what;
        void (*change)(Fixture&);
        int n;
        std::string error;
    };
    const Row rows[] = {
        {"vertical method", [](Fixture& g) { g.c.init.method = InitMethod::Vertical; }, 4,
         "compositional models: *USER_INPUT or *VERTICAL with *ZOIL"},
        {"two arrays", [](Fixture& g) { g.c.init.globalComposition.pop_back(); }, 4,
         "*USER_INPUT: *ZGLOBALC needed for every component"},
        {"empty array", [](Fixture& g) { g.c.init.globalComposition[1].clear(); }, 4,
         "*USER_INPUT: *ZGLOBALC missing for a component"},
        {"count", [](Fixture&) {}, 3, "compositional init: variable count mismatch"},
        {"zero block",
         [](Fixture& g) {
             for (auto& a : g.c.init.globalComposition) a[2] = 0.0;
         },
         4, "*ZGLOBALC: zero composition in block 3"},
    };
    for (const Row& r : rows) {
        Fixture g = f;
        r.change(g);
        EXPECT_EQ(messageOf([&] { initUserCompositional(g.c, g.grid, x, state, r.n); }), r.error) << r.what;
    }
    // Without *SW every cell starts without water.
    Fixture dry = f;
    dry.c.init.sw.clear();
    initUserCompositional(dry.c, dry.grid, x, state, 4);
    EXPECT_NEAR(x[1] + x[2] + x[3], 1.0, 1e-15);
}

TEST(CompositionalInit, VerticalEquilibrium) {
    Fixture f;
    f.c.init.refPressure = 2e7;
    f.c.init.refDepth = 2000.0;
    f.c.init.oilComposition = {0.4, 0.3, 0.3};
    std::vector<double> x;
    std::vector<std::uint8_t> state;
    // Without contacts: connate water everywhere, the pressure grows down the oil column.
    initVerticalCompositional(f.c, f.grid, f.cells, x, state, 4);
    ASSERT_EQ(x.size(), 8u);
    EXPECT_NEAR(x[0], 2e7, 1.0);
    const double gradient = (x[4] - x[0]) / 10.0 / 9.80665;  // an oil density, kg/m3
    EXPECT_GT(gradient, 300.0);
    EXPECT_LT(gradient, 900.0);
    const double water0 = 1.0 - x[1] - x[2] - x[3];
    EXPECT_GT(water0, 0.0);
    EXPECT_LT(water0, 0.5);

    // A water-oil contact between the cells: the lower cell is water with a trace of *ZOIL oil.
    Fixture w = f;
    w.c.init.wocDepth = 2005.0;
    initVerticalCompositional(w.c, w.grid, w.cells, x, state, 4);
    EXPECT_NEAR(x[5] + x[6] + x[7], 1e-9, 1e-12);

    struct Row {
        const char* what;
        void (*change)(Fixture&);
        std::string error;
    };
    const Row rows[] = {
        {"no *ZOIL", [](Fixture& g) { g.c.init.oilComposition.clear(); },
         "*VERTICAL compositional initialisation needs *ZOIL (one value per component)"},
        {"zero *ZOIL",
         [](Fixture& g) {
             g.c.init.oilComposition = {0, 0, 0};
         },
         "*ZOIL / *ZGAS: mole fractions sum to zero"},
        {"zero *ZGAS",
         [](Fixture& g) {
             g.c.init.gasComposition = {0, 0, 0};
         },
         "*ZOIL / *ZGAS: mole fractions sum to zero"},
    };
    for (const Row& r : rows) {
        Fixture g = f;
        r.change(g);
        EXPECT_EQ(messageOf([&] { initVerticalCompositional(g.c, g.grid, g.cells, x, state, 4); }), r.error)
            << r.what;
    }
}

}  // namespace
}  // namespace zan

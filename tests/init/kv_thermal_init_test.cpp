// Initial state of K-value thermal runs: the user-input saturations, the vertical water-oil
// equilibrium and the inversion of the capillary curve.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/table.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/kv_thermal_init.hpp"

namespace kv_thermal_init_test {

// A stand-in fluid of three components with constant liquid densities whose "primary variables"
// record what the initialisation passes: p, Sw, So, Sg.
zan::KvInitFluid recordingFluid() {
    zan::KvInitFluid f;
    f.components = 3;
    f.liquidMolarDensity = [](int i, double, double) { return i == 0 ? 1000.0 / 0.018 : 800.0 / 0.2; };
    f.initialVariables = [](double p, double, double sw, double so, double sg, const double*, const double*,
                            double* out) {
        out[0] = p;
        out[1] = sw;
        out[2] = so;
        out[3] = sg;
    };
    return f;
}

zan::CaseSpec kvCase(int cells) {
    zan::CaseSpec c;
    c.fluid.modelKind = zan::ModelFamily::KvThermal;
    std::vector<zan::KvComponent>& k = c.fluid.kvThermal.components;
    k.resize(3);
    k[0].phaseKind = 0;
    k[0].molarMass = 0.018;
    k[1].molarMass = 0.2;
    k[2].phaseKind = 2;
    k[2].molarMass = 0.016;
    c.fluid.kvThermal.oilMassFractions = {0.0, 1.0, 0.0};
    c.fluid.kvThermal.gasMassFractions = {0.0, 0.0, 1.0};
    c.init.pressure.assign(static_cast<std::size_t>(cells), 2e6);
    c.init.sw.assign(static_cast<std::size_t>(cells), 0.3);
    zan::SatTable t;
    t.setSwt({0.2, 0.6, 1.0}, {0.0, 0.3, 1.0}, {1.0, 0.2, 0.0}, {0.0, 0.0, 0.0});
    c.satTables.push_back(t);
    return c;
}

struct Cells {
    zan::Grid grid;
    std::vector<zan::CellStatic> cells;
};

Cells column(int n, double top = 1000.0) {
    Cells c;
    for (int k = 0; k < n; ++k) {
        c.grid.activeCells.push_back(k);
        zan::CellStatic s;
        s.depth = top + 10.0 * k;
        s.temperature = 350.0;
        c.cells.push_back(s);
    }
    return c;
}

std::string errorOf(const zan::CaseSpec& c, const Cells& cells, std::vector<double>& x) {
    std::vector<std::uint8_t> state;
    try {
        zan::initKvThermalCells(c, cells.grid, cells.cells, recordingFluid(), x, state);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(KvThermalInit, LookupDescending) {
    zan::Table pcow;
    pcow.x = {0.2, 0.3, 0.6};
    pcow.y = {5e3, 5e3, 2e3};
    EXPECT_EQ(zan::lookupDescending(pcow, 6e3), 0.2);
    EXPECT_EQ(zan::lookupDescending(pcow, 1e3), 0.6);
    EXPECT_DOUBLE_EQ(zan::lookupDescending(pcow, 3e3), 0.5);  // the flat first pair is skipped
}

TEST(KvThermalInit, UserInputSaturations) {
    struct Case {
        const char* what;
        std::vector<double> so, sg;
        bool mfracOil, mfracGas;
        std::vector<double> cell2;  // Sw, So, Sg of the second cell
        const char* error;
    };
    const std::vector<Case> cases = {
        {"neither", {}, {}, true, true, {0.3, 0.7, 0.0}, ""},
        {"both", {0.5, 0.5}, {0.2, 0.2}, true, true, {0.3, 0.5, 0.2}, ""},
        {"SO only, a negative value counts as not given", {0.3, -1.0}, {}, true, true, {0.3, 0.7, 0.0}, ""},
        {"SO only within the tolerance", {0.7, 0.7 + 5e-13}, {}, true, true, {0.3, 0.7 + 5e-13, 0.0}, ""},
        {"SG only", {}, {0.1, 0.1}, true, true, {0.3, 0.6, 0.1}, ""},
        {"sum above 1",
         {0.5, 0.6},
         {0.2, 0.2},
         true,
         true,
         {},
         "*KVTHERMAL *USER_INPUT: saturations of cell 2 do not sum to 1"},
        {"derived Sg below 0",
         {0.5, 0.8},
         {},
         true,
         true,
         {},
         "*KVTHERMAL *USER_INPUT: saturations of cell 2 do not sum to 1"},
        {"oil without *MFRAC_OIL", {}, {}, false, true, {}, "*KVTHERMAL: initial oil needs *MFRAC_OIL"},
        {"gas without *MFRAC_GAS",
         {0.0, 0.0},
         {0.7, 0.7},
         false,
         false,
         {},
         "*KVTHERMAL: initial gas needs *MFRAC_GAS"},
        {"the oil message first",
         {0.3, 0.3},
         {0.4, 0.4},
         false,
         false,
         {},
         "*KVTHERMAL: initial oil needs *MFRAC_OIL"},
    };
    const Cells cells = column(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zan::CaseSpec kv = kvCase(2);
        kv.init.method = zan::InitMethod::UserInput;
        kv.init.so = c.so;
        kv.init.sg = c.sg;
        // *MFRAC_OIL that names only water or gaseous components leaves the oil composition absent.
        if (!c.mfracOil) kv.fluid.kvThermal.oilMassFractions = {1.0, 0.0, 1.0};
        if (!c.mfracGas) kv.fluid.kvThermal.gasMassFractions.clear();
        std::vector<double> x;
        EXPECT_EQ(errorOf(kv, cells, x), c.error);
        if (*c.error != 0) continue;
        ASSERT_EQ(x.size(), 8u);
        EXPECT_EQ(x[4], 2e6);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(x[5 + k], c.cell2[k], 1e-15);
    }
}

TEST(KvThermalInit, VerticalEquilibrium) {
    const Cells cells = column(5);  // depths 1000 .. 1040 m
    zan::CaseSpec kv = kvCase(5);
    kv.init.refPressure = 1e7;
    kv.init.refDepth = 1000.0;
    std::vector<double> x;
    ASSERT_EQ(errorOf(kv, cells, x), "");
    // The oil column: 800 kg/m3; a zero capillary curve without a contact leaves Swc everywhere.
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(x[4 * k], 1e7 + 800.0 * 9.80665 * 10.0 * static_cast<double>(k), 1e-3);
        EXPECT_EQ(x[4 * k + 1], 0.2);
        EXPECT_EQ(x[4 * k + 3], 0.0);
    }
    // With a contact, the cells strictly below it are at the curve's last Sw.
    kv.init.wocDepth = 1020.0;
    ASSERT_EQ(errorOf(kv, cells, x), "");
    EXPECT_EQ(x[4 * 2 + 1], 0.2);
    EXPECT_EQ(x[4 * 3 + 1], 1.0);
    // Below the contact *REFPRES is the water pressure: the oil pressure at the contact is the
    // water's, and the cells carry the oil pressure also in the water zone.
    kv.init.refDepth = 1040.0;
    ASSERT_EQ(errorOf(kv, cells, x), "");
    EXPECT_NEAR(x[4 * 2], 1e7 - 1000.0 * 9.80665 * 20.0, 1e-3);
    EXPECT_NEAR(x[4 * 4], 1e7 - 1000.0 * 9.80665 * 20.0 + 800.0 * 9.80665 * 20.0, 1e-3);

    kv.init.gocDepth = 900.0;
    EXPECT_EQ(errorOf(kv, cells, x), "*KVTHERMAL *VERTICAL: only *WATER_OIL (no initial gas cap)");
    kv.init.threePhase = false;
    EXPECT_EQ(errorOf(kv, cells, x), "");
    kv.fluid.kvThermal.oilMassFractions.clear();
    EXPECT_EQ(errorOf(kv, cells, x), "*KVTHERMAL *VERTICAL: needs *MFRAC_OIL");
}

}  // namespace kv_thermal_init_test

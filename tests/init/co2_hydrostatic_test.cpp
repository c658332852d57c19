// Hydrostatic start of a CO2-storage case: brine pressures against a hand integration, the CO2 cap
// above a contact meeting the brine column there, the cells' phase states and saturations, and the
// temperature profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "fluids/co2_brine_properties.hpp"
#include "fluids/co2_table.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/co2_hydrostatic.hpp"

namespace {

using zan::CaseSpec;
using zan::CellStatic;
using zan::Co2BrineRegion;

const std::shared_ptr<zan::thermo::Co2Table>& table() {
    static const std::shared_ptr<zan::thermo::Co2Table> t = zan::thermo::makeCo2Table();
    return t;
}

struct Column {
    CaseSpec caseSpec;
    zan::Grid grid;
    std::vector<CellStatic> cells;
    Co2BrineRegion region;
};

// Eleven cells from 1000 to 1100 m, every other one of rock type 1; 10 MPa at `refDepth`, 50 degC.
Column column(double refDepth, double contact, bool dissolution = true) {
    Column c;
    c.caseSpec.init.refDepth = refDepth;
    c.caseSpec.init.refPressure = 10e6;
    c.caseSpec.init.temperature = 323.15;
    c.caseSpec.init.gocDepth = contact;
    c.caseSpec.satTables.resize(2);
    c.caseSpec.satTables[0].swConnate = 0.2;
    c.caseSpec.satTables[1].swConnate = 0.3;
    for (int k = 0; k <= 10; ++k) {
        c.grid.activeCells.push_back(k);
        CellStatic cell;
        cell.depth = 1000.0 + 10.0 * k;
        cell.rockType = k % 2;
        c.cells.push_back(cell);
    }
    c.region.table = table();
    c.region.salinity = 0.05;
    c.region.dissolution = dissolution;
    return c;
}

// Pressure at z by small explicit midpoint steps of dp/dz = rho(p) g from (z0, p0), at 50 degC.
double handIntegration(const std::function<double(double)>& density, double z0, double p0, double z) {
    const int steps = 20000;
    const double h = (z - z0) / steps;
    double p = p0;
    for (int i = 0; i < steps; ++i) {
        const double half = p + 0.5 * h * density(p) * 9.80665;
        p += h * density(half) * 9.80665;
    }
    return p;
}

double brineDensity(double p) {
    return zan::thermo::brineDensity(323.15, p, 0.05, zan::thermo::pureWaterDensity(323.15, p));
}

double co2Density(double p) {
    return table()->interpolate(table()->density, 323.15, p);
}

TEST(Co2Hydrostatic, BrineColumnWithoutContact) {
    for (const bool dissolution : {true, false}) {
        SCOPED_TRACE(dissolution);
        Column c = column(1000.0, -1e30, dissolution);
        std::vector<double> x;
        std::vector<std::uint8_t> states;
        zan::initHydrostaticCo2(c.caseSpec, c.grid, c.cells, c.region, 2, x, states);
        ASSERT_EQ(x.size(), 22u);
        for (std::size_t a = 0; a < c.cells.size(); ++a) {
            EXPECT_NEAR(x[2 * a], handIntegration(brineDensity, 1000.0, 10e6, c.cells[a].depth), 0.5);
            EXPECT_EQ(x[2 * a + 1], 0.0);
            EXPECT_EQ(states[a], dissolution ? 1 : 0);
        }
    }
}

TEST(Co2Hydrostatic, CapAboveTheContactMeetsTheBrineColumn) {
    struct Case {
        const char* what;
        double refDepth, contact;
    };
    const std::vector<Case> cases = {
        {"reference in the CO2 zone", 1000.0, 1050.0},
        {"reference in the brine zone", 1080.0, 1050.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Column c = column(k.refDepth, k.contact);
        std::vector<double> x;
        std::vector<std::uint8_t> states;
        zan::initHydrostaticCo2(c.caseSpec, c.grid, c.cells, c.region, 3, x, states);
        const bool refInCo2 = k.refDepth < k.contact;
        const double pContact = refInCo2 ? handIntegration(co2Density, k.refDepth, 10e6, k.contact)
                                         : handIntegration(brineDensity, k.refDepth, 10e6, k.contact);
        for (std::size_t a = 0; a < c.cells.size(); ++a) {
            const double z = c.cells[a].depth;
            SCOPED_TRACE(z);
            const bool co2 = z < k.contact;  // the cell centre at the contact is a brine cell
            const double expected = co2 ? handIntegration(co2Density, k.contact, pContact, z)
                                        : handIntegration(brineDensity, k.contact, pContact, z);
            EXPECT_NEAR(x[3 * a], expected, 0.5);
            EXPECT_EQ(x[3 * a + 1], co2 ? 1.0 - (a % 2 == 0 ? 0.2 : 0.3) : 0.0);
            EXPECT_EQ(x[3 * a + 2], 0.0);  // the temperature is the thermal driver's
            EXPECT_EQ(states[a], co2 ? 0 : 1);
        }
        // The columns meet at the contact: the cell there is at the contact pressure.
        EXPECT_NEAR(x[3 * 5], pContact, 0.5);
    }
}

TEST(Co2Hydrostatic, TemperatureProfileHoldsItsEnds) {
    CaseSpec c;
    c.init.temperature = 300.0;
    EXPECT_EQ(zan::co2InitialTemperature(c, 1234.0), 300.0);
    c.init.tempvdDepths = {1000.0, 2000.0};
    c.init.tempvdTemperatures = {320.0, 350.0};
    EXPECT_EQ(zan::co2InitialTemperature(c, 500.0), 320.0);
    EXPECT_EQ(zan::co2InitialTemperature(c, 1500.0), 335.0);
    EXPECT_EQ(zan::co2InitialTemperature(c, 2500.0), 350.0);
}

}  // namespace

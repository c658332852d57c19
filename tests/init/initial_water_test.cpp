// *SWINIT in the equilibration: a column of given water saturations checked by hand against the
// hydrostatic columns (the scaled capillary pressure at the given saturation is po - pw at the cell
// centre), every rule for the cells whose saturation is not honoured, and the *PCWMAX limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/ad.hpp"
#include "core/end_point_scaling_impl.hpp"
#include "init/end_points.hpp"
#include "init/equilibration.hpp"
#include "init/equilibration_cases.hpp"
#include "support/error_of.hpp"

namespace zan::initial_water_test {

using equiltest::HandColumns;
using equiltest::invertCurve;
using testing::errorOf;

// The curve of testcase::waterOilTable(4e4).
const std::vector<double> kSw = {0.15, 0.25, 0.5, 0.8};
const std::vector<double> kPc = {4e4, 2e4, 5e3, 0.0};
constexpr double kTablePcw = 4e4;

// Ten 5 m cells from 1000 m (centres 1002.5 ... 1047.5), oil-water, water-oil contact at 1040 m.
CaseSpec columnWithInitialWater(const std::vector<double>& swinit) {
    CaseSpec c = equiltest::columnCase(10, testcase::waterOilTable(kTablePcw));
    c.init.wocDepth = 1040.0;
    c.init.swatinit = swinit;
    return c;
}

HandColumns oilWaterHand(const InitSpec& init) {
    HandColumns h;
    h.refDepth = init.refDepth;
    h.refPressure = init.refPressure;
    h.woc = init.wocDepth;
    h.oilRs = [](double, double) { return 0.0; };
    return h;
}

struct Initialised {
    testcase::BuiltCells built;
    std::vector<EndPoints> endPoints;
    EquilProfile profile;
};

Initialised equilibrateWithInitialWater(const CaseSpec& c) {
    Initialised r;
    r.built = testcase::buildCells(c);
    r.endPoints = buildEndPoints(c, r.built.grid, r.built.cells);
    r.profile = equilibrate(c, r.built.grid, r.built.cells, false, &r.endPoints);
    return r;
}

// The table's pcow at s, read off its rows.
double tablePc(double s) {
    std::size_t k = 1;
    while (kSw[k] < s) ++k;
    return kPc[k - 1] + (s - kSw[k - 1]) / (kSw[k] - kSw[k - 1]) * (kPc[k] - kPc[k - 1]);
}

// The water-oil capillary pressure the run sees in a cell with end points e at saturation sw.
double cellPc(const SatTable& t, const EndPoints& e, double sw) {
    return SatView::pcow<1>(t, e, AD<1>(sw)).value;
}

TEST(InitialWater, ColumnHoldsTheGivenSaturationsWithTheCapillaryPressureOfTheEquilibrium) {
    // Below SWL, at SWL, four scaled cells, one above SWU (no pc there), and three below the contact.
    const std::vector<double> swinit = {0.10, 0.15, 0.3, 0.5, 0.7, 0.35, 0.9, 0.3, 0.4, 0.1};
    enum Rule { Connate, Scaled, ZeroPc, Water };
    const Rule rules[] = {Connate, Connate, Scaled, Scaled, Scaled, Scaled, ZeroPc, Scaled, Water, Water};
    for (const bool averaged : {false, true}) {
        CaseSpec c = columnWithInitialWater(swinit);
        c.init.depthAveraged = averaged;
        const Initialised r = equilibrateWithInitialWater(c);
        const HandColumns hand = oilWaterHand(c.init);
        const SatTable& table = c.satTables[0];
        ASSERT_EQ(r.profile.endPoints.size(), 10u);
        for (std::size_t a = 0; a < 10; ++a) {
            const double z = r.built.cells[a].depth;
            const double pcow = hand.po(z) - hand.pw(z);
            const EndPoints& e = r.profile.endPoints[a];
            const std::string where = "cell " + std::to_string(a + 1) + (averaged ? " averaged" : "");
            switch (rules[a]) {
                case Connate:
                    // At SWL, with PCW scaled there as OPM Flow scales it: pcow(SWL) is the equilibrium's.
                    EXPECT_DOUBLE_EQ(r.profile.sw[a], 0.15) << where;
                    EXPECT_NEAR(e.pcw(), kTablePcw * pcow / tablePc(0.15), 1e-6 * e.pcw()) << where;
                    EXPECT_NEAR(cellPc(table, e, 0.15), pcow, 1e-3) << where;
                    break;
                case Scaled: {
                    EXPECT_DOUBLE_EQ(r.profile.sw[a], swinit[a]) << where;
                    // PCW = table PCW * pcow / table pc(SWINIT), by hand from the table rows.
                    EXPECT_NEAR(e.pcw(), kTablePcw * pcow / tablePc(swinit[a]), 1e-6 * e.pcw()) << where;
                    // The run's capillary pressure at the given saturation is the equilibrium's.
                    EXPECT_NEAR(cellPc(table, e, swinit[a]), pcow, 1e-3) << where;
                    break;
                }
                case ZeroPc:
                    EXPECT_DOUBLE_EQ(r.profile.sw[a], swinit[a]) << where;
                    EXPECT_DOUBLE_EQ(e.pcw(), kTablePcw) << where;
                    break;
                case Water:
                    EXPECT_LT(pcow, 0.0) << where;
                    EXPECT_DOUBLE_EQ(r.profile.sw[a], 0.8) << where;
                    EXPECT_DOUBLE_EQ(e.pcw(), kTablePcw) << where;
                    break;
            }
            EXPECT_NEAR(r.profile.so[a], 1.0 - r.profile.sw[a], 1e-15) << where;
            // The oil column's pressure, or the water column's in a cell at full water.
            const double p = r.profile.sw[a] + 1e-6 > 0.8 ? hand.pw(z) : hand.po(z);
            EXPECT_NEAR(r.profile.pressure[a], p, 2e-3) << where;
        }
        // Cell 8 (1037.5 m) lies just above the contact: a small pcow and a small scaled PCW.
        EXPECT_LT(r.profile.endPoints[7].pcw(), kTablePcw);
        EXPECT_GT(r.profile.endPoints[2].pcw(), kTablePcw);
    }
}

TEST(InitialWater, PcwMaxHoldsTheScaledCapillaryPressureAtItsLimit) {
    // Cell 5 (1022.5 m) with SWINIT 0.7 needs PCW = 4e4 pcow / 1666.7, some 8e5 Pa; the limit is 1e5.
    std::vector<double> swinit(10, 0.7);
    swinit[7] = 0.5;
    constexpr double kLimit = 1e5;
    for (const bool movesSwl : {false, true}) {
        CaseSpec c = columnWithInitialWater(swinit);
        c.satTables[0].pcwMax = kLimit;
        c.satTables[0].pcwMaxMovesSwl = movesSwl;
        const Initialised r = equilibrateWithInitialWater(c);
        const HandColumns hand = oilWaterHand(c.init);
        const double z = r.built.cells[4].depth;
        const double pcow = hand.po(z) - hand.pw(z);
        const EndPoints& e = r.profile.endPoints[4];
        EXPECT_DOUBLE_EQ(e.pcw(), kLimit);
        if (movesSwl) {
            // SWL (and SWCR under it) moved to SWINIT: the cell sits at its connate water.
            EXPECT_DOUBLE_EQ(r.profile.sw[4], 0.7);
            EXPECT_DOUBLE_EQ(e.swl(), 0.7);
            EXPECT_DOUBLE_EQ(e.swcr(), 0.7);
        } else {
            // The equilibrium on the capped curve: table pc(Sw) = pcow * 4e4 / 1e5.
            const double sw = invertCurve(kSw, kPc, pcow * kTablePcw / kLimit);
            EXPECT_NEAR(r.profile.sw[4], sw, 1e-9);
            EXPECT_GT(r.profile.sw[4], 0.25);
            EXPECT_LT(r.profile.sw[4], 0.7);
            EXPECT_DOUBLE_EQ(e.swl(), 0.15);
        }
        // A cell under the limit is scaled as without it (cell 8, just above the contact).
        EXPECT_LT(r.profile.endPoints[7].pcw(), kLimit);
        EXPECT_DOUBLE_EQ(r.profile.sw[7], 0.5);
    }
}

// Regions by *EQLTYPE: each region's cells are scaled to its own columns, and the profile gathers
// every cell's end points.
TEST(InitialWater, EachEquilibrationRegionScalesToItsOwnColumns) {
    CaseSpec c = columnWithInitialWater(std::vector<double>(10, 0.5));
    InitSpec deeper;  // its water-oil contact 5 m lower
    deeper.refDepth = c.init.refDepth;
    deeper.refPressure = c.init.refPressure;
    deeper.wocDepth = 1045.0;
    c.init.regions = {deeper};
    c.grid.equilRegion.assign(10, -1);
    for (std::size_t g = 5; g < 10; ++g) c.grid.equilRegion[g] = 0;  // the lower half in *EQUILREG 1
    const Initialised r = equilibrateWithInitialWater(c);
    ASSERT_EQ(r.profile.endPoints.size(), 10u);
    for (std::size_t a = 0; a < 10; ++a) {
        const double z = r.built.cells[a].depth;
        InitSpec own = c.init;
        if (a >= 5) own.wocDepth = 1045.0;
        const HandColumns hand = oilWaterHand(own);
        const double pcow = hand.po(z) - hand.pw(z);
        const std::string where = "cell " + std::to_string(a + 1);
        if (pcow < 0.0) {
            EXPECT_DOUBLE_EQ(r.profile.sw[a], 0.8) << where;
            continue;
        }
        EXPECT_DOUBLE_EQ(r.profile.sw[a], 0.5) << where;
        EXPECT_NEAR(cellPc(c.satTables[0], r.profile.endPoints[a], 0.5), pcow, 1e-3) << where;
    }
    // Cell 9 (1042.5 m) lies below the case's contact and above the region's: scaled there.
    EXPECT_DOUBLE_EQ(r.profile.sw[8], 0.5);
}

TEST(InitialWater, ZeroCapillaryPressureTableKeepsTheSharpContact) {
    CaseSpec c = columnWithInitialWater(std::vector<double>(10, 0.5));
    c.satTables = {testcase::waterOilTable(0.0)};
    const Initialised r = equilibrateWithInitialWater(c);
    for (std::size_t a = 0; a < 10; ++a)
        EXPECT_DOUBLE_EQ(r.profile.sw[a], r.built.cells[a].depth > 1040.0 ? 0.8 : 0.15) << a;
}

TEST(InitialWater, RefusesWhatItCannotHonour) {
    CaseSpec c = columnWithInitialWater(std::vector<double>(9, 0.5));
    testcase::BuiltCells built = testcase::buildCells(c);
    EXPECT_EQ(errorOf([&] { buildEndPoints(c, built.grid, built.cells); }),
              "*SWINIT holds 9 values, the grid has 10 cells");
    c.init.swatinit.assign(10, 0.5);
    c.init.method = InitMethod::UserInput;
    const std::string message =
        "*SWINIT needs *VERTICAL equilibration (not *USER_INPUT), unless *PCW gives every cell its scaled "
        "capillary pressure";
    EXPECT_EQ(errorOf([&] { buildEndPoints(c, built.grid, built.cells); }), message);
    // A *PCW that leaves a cell out does not stand in for the equilibration either.
    c.grid.endPoints[EndPoints::kPcw].assign(10, 3e4);
    c.grid.endPoints[EndPoints::kPcw][4] = std::nan("");
    EXPECT_EQ(errorOf([&] { buildEndPoints(c, built.grid, built.cells); }), message);
}

// A restart of an equilibrated *SWINIT case (*USER_INPUT state) with the scaled PCW of every cell as
// *PCW: the cells' capillary pressure at their saturations is the equilibration's, cell by cell.
TEST(InitialWater, UserInputStateWithTheScaledPcwKeepsTheScaledCurves) {
    const std::vector<double> swinit = {0.1, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.7, 0.3, 0.4};
    const CaseSpec equilibrated = columnWithInitialWater(swinit);
    const Initialised r = equilibrateWithInitialWater(equilibrated);
    ASSERT_EQ(r.profile.endPoints.size(), 10u);

    CaseSpec restarted = equilibrated;
    restarted.init.method = InitMethod::UserInput;
    std::vector<double>& pcw = restarted.grid.endPoints[EndPoints::kPcw];
    for (const EndPoints& e : r.profile.endPoints) pcw.push_back(e[EndPoints::kPcw]);
    const testcase::BuiltCells built = testcase::buildCells(restarted);
    const std::vector<EndPoints> cells = buildEndPoints(restarted, built.grid, built.cells);
    ASSERT_EQ(cells.size(), 10u);
    const SatTable& t = equilibrated.satTables.at(0);
    for (std::size_t a = 0; a < 10; ++a) {
        const double sw = r.profile.sw[a];
        EXPECT_DOUBLE_EQ(cellPc(t, cells[a], sw), cellPc(t, r.profile.endPoints[a], sw)) << "cell " << a + 1;
    }
    // Some cells were scaled: the table's own curve would not do.
    bool scaled = false;
    for (std::size_t a = 0; a < 10; ++a) scaled = scaled || std::abs(pcw[a] - kTablePcw) > 1.0;
    EXPECT_TRUE(scaled);
}

// Gas on the given water with no room left for oil (a gas cap where *SWINIT exceeds 1 - SGU, pcog
// zero): the cell holds the gas column's pressure, and the scaled water-oil capillary pressure at the
// given saturation bridges the gas and water columns, so both phases start at rest. Before, the cell
// kept the oil column's pressure, below the gas column's by the difference of their gradients.
TEST(InitialWater, GasCapCellWithoutOilTakesTheGasColumn) {
    CaseSpec c = equiltest::columnCase(10, testcase::threePhaseTable(kTablePcw, 0.0));
    c.init.gocDepth = 1020.0;
    c.init.wocDepth = 1040.0;
    c.init.swatinit.assign(10, std::nan(""));
    for (std::size_t g = 0; g < 4; ++g) c.init.swatinit[g] = 0.5;  // centres 1002.5 to 1017.5 m
    const testcase::BuiltCells built = testcase::buildCells(c);
    std::vector<EndPoints> endPoints = buildEndPoints(c, built.grid, built.cells);
    const EquilProfile profile = equilibrate(c, built.grid, built.cells, true, &endPoints);
    HandColumns hand;
    hand.refDepth = c.init.refDepth;
    hand.refPressure = c.init.refPressure;
    hand.woc = c.init.wocDepth;
    hand.goc = c.init.gocDepth;
    ASSERT_EQ(profile.endPoints.size(), 10u);
    for (std::size_t a = 0; a < 4; ++a) {
        const double z = built.cells[a].depth;
        const std::string where = "cell " + std::to_string(a + 1);
        ASSERT_GT(hand.pg(z) - hand.po(z), 1e3) << where;
        EXPECT_NEAR(profile.pressure[a], hand.pg(z), 2e-3) << where;
        EXPECT_DOUBLE_EQ(profile.sw[a], 0.5) << where;
        EXPECT_DOUBLE_EQ(profile.sg[a], 0.5) << where;
        EXPECT_NEAR(profile.so[a], 0.0, 1e-15) << where;
        EXPECT_NEAR(cellPc(c.satTables[0], profile.endPoints[a], 0.5), hand.pg(z) - hand.pw(z), 1e-3)
            << where;
    }
}

}  // namespace zan::initial_water_test

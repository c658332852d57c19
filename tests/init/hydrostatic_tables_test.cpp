// Hydrostatic tables of one equilibration region: depth look-up, depth range, the three phase columns
// against an independent integration for every datum phase, the links at absent contacts, the Rs of
// the oil column, the black-oil look-ups and the region's messages.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "init/equilibration_cases.hpp"
#include "init/hydrostatic_tables.hpp"
#include "support/error_of.hpp"

namespace zan {
namespace hydrostatic_tables_test {

using namespace equiltest;

InitSpec contactsInit(DatumPhase datum, double refDepth, double woc = 1070.0, double goc = 1030.0) {
    InitSpec init;
    init.datumPhase = datum;
    init.refDepth = refDepth;
    init.refPressure = 200e5;
    init.wocDepth = woc;
    init.gocDepth = goc;
    return init;
}

TEST(HydrostaticTables, LookupInterpolatesOnUniformNodesAndExtendsTheEndIntervals) {
    std::vector<double> table(kDepthNodes);
    for (int i = 0; i < kDepthNodes; ++i) table[static_cast<std::size_t>(i)] = 0.5 * i * i;
    // Nodes every 0.05 m from 1000 m: node i at 1000 + 0.05 i.
    const double zMin = 1000.0, zMax = 1100.0;
    struct Case {
        double z, expected;
    };
    const std::vector<Case> cases = {
        {1000.0, 0.0},
        {1000.025, 0.25},                                        // half way between nodes 0 and 1
        {1050.0, 0.5 * 1000.0 * 1000.0},                         // node 1000
        {1100.0, 0.5 * 2000.0 * 2000.0},                         // last node
        {999.95, -0.5},                                          // one node above: first interval extended
        {1100.05, 2.0 * 0.5 * 2000 * 2000 - 0.5 * 1999 * 1999},  // one node below: last interval extended
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lookupDepthTable(zMin, zMax, table, c.z), c.expected, 1e-6) << c.z;
}

TEST(HydrostaticTables, DepthRangeCoversDatumCellsAndContactsWithOneMetreMargins) {
    std::vector<CellStatic> cells(3);
    cells[0].depth = 1500.0;
    cells[1].depth = 1520.0;
    cells[2].depth = 1490.0;
    InitSpec init;
    init.refDepth = 1500.0;

    DepthRange r = regionDepthRange(init, {cells[0]}, nullptr);
    EXPECT_DOUBLE_EQ(r.zMin, 1499.0);
    EXPECT_DOUBLE_EQ(r.zMax, 1501.0);
    const PvtRegion pvt = analyticRegion();
    const HydrostaticRegion region(init, pvt, true, r.zMin, r.zMax);
    ASSERT_EQ(region.nodes.size(), 2001u);
    EXPECT_NEAR(region.nodes[1] - region.nodes[0], 0.001, 1e-12);
    EXPECT_DOUBLE_EQ(region.nodes.back(), 1501.0);

    const std::vector<std::uint8_t> mask = {1, 0, 1};
    r = regionDepthRange(init, cells, &mask);
    EXPECT_DOUBLE_EQ(r.zMin, 1489.0);
    EXPECT_DOUBLE_EQ(r.zMax, 1501.0);

    init.wocDepth = 1600.0;
    init.gocDepth = 1400.0;
    r = regionDepthRange(init, cells, &mask);
    EXPECT_DOUBLE_EQ(r.zMin, 1399.0);
    EXPECT_DOUBLE_EQ(r.zMax, 1601.0);
    init.wocDepth = 1e29;  // not below 1e29: no contact
    init.gocDepth = -1e29;
    r = regionDepthRange(init, cells, &mask);
    EXPECT_DOUBLE_EQ(r.zMin, 1489.0);
    EXPECT_DOUBLE_EQ(r.zMax, 1501.0);
}

TEST(HydrostaticTables, ColumnsFollowTheDensitiesFromTheDatumAcrossTheContacts) {
    struct Case {
        const char* name;
        DatumPhase datum;
        double refDepth;
        int order;  // the datum phase whose column starts at *REFDEPTH
    };
    const std::vector<Case> cases = {
        {"oil", DatumPhase::Oil, 1050.0, 0},
        {"water", DatumPhase::Water, 1085.0, 1},
        {"gas", DatumPhase::Gas, 1012.0, 2},
        {"contact in the water zone", DatumPhase::Contact, 1085.0, 1},
        {"contact in the gas cap", DatumPhase::Contact, 1012.0, 2},
        {"contact in the oil zone", DatumPhase::Contact, 1050.0, 0},
        {"contact exactly at DWOC", DatumPhase::Contact, 1070.0, 0},
        {"contact exactly at DGOC", DatumPhase::Contact, 1030.0, 0},
    };
    const PvtRegion pvt = analyticRegion();
    for (const Case& c : cases) {
        const InitSpec init = contactsInit(c.datum, c.refDepth);
        HydrostaticRegion region(init, pvt, true, 1000.0, 1100.0);
        region.buildTables();
        HandColumns hand;
        hand.datum = c.order;
        hand.refDepth = c.refDepth;
        hand.refPressure = 200e5;
        hand.woc = 1070.0;
        hand.goc = 1030.0;
        for (double z : {1001.0, 1012.0, 1030.0, 1047.31, 1070.0, 1085.0, 1099.5}) {
            EXPECT_NEAR(region.oilPressure(z), hand.po(z), 2e-3) << c.name << " oil at " << z;
            EXPECT_NEAR(region.waterPressure(z), hand.pw(z), 2e-3) << c.name << " water at " << z;
            EXPECT_NEAR(region.gasPressure(z), hand.pg(z), 2e-3) << c.name << " gas at " << z;
        }
        // The datum phase carries *REFPRES at *REFDEPTH.
        const double datumPressure = c.order == 1   ? region.waterPressure(c.refDepth)
                                     : c.order == 2 ? region.gasPressure(c.refDepth)
                                                    : region.oilPressure(c.refDepth);
        EXPECT_NEAR(datumPressure, 200e5, 1e-4) << c.name;
    }
}

TEST(HydrostaticTables, AbsentContactsLinkTheTablesAtTheEndNodes) {
    const InitSpec init = contactsInit(DatumPhase::Oil, 1050.0, 1e30, -1e30);
    const PvtRegion pvt = analyticRegion();
    HydrostaticRegion region(init, pvt, true, 1000.0, 1100.0);
    region.buildTables();
    // Water joins oil at the deepest node, gas joins oil at the shallowest.
    EXPECT_DOUBLE_EQ(region.waterTable.back(), region.oilTable.back());
    EXPECT_DOUBLE_EQ(region.gasTable.front(), region.oilTable.front());
    EXPECT_LT(region.waterTable.front(), region.oilTable.front() - 1000.0);
    EXPECT_LT(region.gasTable.back(), region.oilTable.back() - 1000.0);

    // Without a gas phase the gas table stays empty.
    HydrostaticRegion oilWater(init, pvt, false, 1000.0, 1100.0);
    oilWater.buildTables();
    EXPECT_TRUE(oilWater.gasTable.empty());
    EXPECT_EQ(oilWater.oilTable.size(), 2001u);
}

TEST(HydrostaticTables, GasStepIsOneClassicalRungeKuttaStep) {
    const InitSpec init = contactsInit(DatumPhase::Gas, 1050.0);
    const PvtRegion pvt = analyticRegion();
    HydrostaticRegion region(init, pvt, true, 1000.0, 1100.0);
    // 1/Bg proportional to p makes the gas column exponential: p(z + h) = p exp(g rho_sc k h).
    for (double h : {10.0, -7.5, 0.05}) {
        const double exact = 150e5 * std::exp(kG * kRhoGas * kGasFactor * h);
        EXPECT_NEAR(region.gasPressureStep(1040.0, 150e5, h), exact, 1e-12 * exact) << h;
    }
    // The table's first step is that step from the start depth to the next node.
    const std::vector<double> table = region.gasPressureTable(1049.99, 150e5);
    EXPECT_DOUBLE_EQ(table[1000], region.gasPressureStep(1049.99, 150e5, region.nodes[1000] - 1049.99));
    EXPECT_DOUBLE_EQ(table[1001], region.gasPressureStep(region.nodes[1000], table[1000],
                                                         region.nodes[1001] - region.nodes[1000]));
}

TEST(HydrostaticTables, OilColumnRsFollowsDepthTablesContactsAndBubblePoints) {
    const PvtRegion pvt = analyticRegion();
    struct Case {
        const char* name;
        std::function<void(InitSpec&)> setUp;
        bool gas;
        double z, p;
        double expected;
    };
    const double p = 200e5;
    const std::vector<Case> cases = {
        {"no gas phase: dead oil", [](InitSpec&) {}, false, 1040.0, p, 0.0},
        {"no data: saturated", [](InitSpec&) {}, true, 1040.0, p, rsSat(p)},
        {"RSVD below saturation",
         [](InitSpec& i) {
             i.rsvd = XYTable{{1000.0, 1100.0}, {40.0, 60.0}};
         },
         true, 1040.0, p, 48.0},
        {"RSVD above the rows holds the first value",
         [](InitSpec& i) {
             i.rsvd = XYTable{{1000.0, 1100.0}, {40.0, 60.0}};
         },
         true, 990.0, p, 40.0},
        {"RSVD above saturation is capped",
         [](InitSpec& i) {
             i.rsvd = XYTable{{1000.0}, {500.0}};
         },
         true, 1040.0, p, rsSat(p)},
        {"PBVD below the pressure",
         [](InitSpec& i) {
             i.pbvd = XYTable{{1000.0, 1100.0}, {150e5, 170e5}};
         },
         true, 1050.0, p, rsSat(160e5)},
        {"PBVD above the pressure",
         [](InitSpec& i) {
             i.pbvd = XYTable{{1000.0, 1100.0}, {250e5, 270e5}};
         },
         true, 1050.0, p, rsSat(p)},
        {"contact Rs",
         [](InitSpec& i) {
             i.rsAtContact = true;
             i.refDepth = 1030.0;
             i.refPressure = 180e5;
         },
         true, 1060.0, p, rsSat(180e5)},
        {"contact Rs above saturation at a lower pressure",
         [](InitSpec& i) {
             i.rsAtContact = true;
             i.refDepth = 1030.0;
             i.refPressure = 180e5;
         },
         true, 1010.0, 170e5, rsSat(170e5)},
        {"mean bubble point",
         [](InitSpec& i) {
             i.bubblePoint = {100e5, 140e5, 120e5};
         },
         true, 1040.0, p, rsSat(120e5)},
        {"bubble points of -1: saturated",
         [](InitSpec& i) {
             i.bubblePoint = {-1.0, -1.0};
         },
         true, 1040.0, p, rsSat(p)},
    };
    for (const Case& c : cases) {
        InitSpec init = contactsInit(DatumPhase::Oil, 1050.0);
        c.setUp(init);
        const HydrostaticRegion region(init, pvt, c.gas, 1000.0, 1100.0);
        EXPECT_NEAR(region.oilColumnRs(c.z, c.p), c.expected, 1e-9) << c.name;
        const double rs = region.oilColumnRs(c.z, c.p);
        EXPECT_NEAR(region.oilDensity(c.z, c.p), rhoOil(rs, c.p), 1e-9) << c.name;
    }
}

TEST(HydrostaticTables, BlackOilLookUpsFollowTheTables) {
    const PvtRegion pvt = analyticRegion();
    for (double rs : {0.0, 37.5, 150.0, 180.0}) {
        for (double p : {50e5, 200e5, 700e5}) {
            EXPECT_NEAR(oilInverseFvf(pvt, rs, p), invBo(rs, p), 1e-12) << rs << " " << p;
        }
    }
    EXPECT_NEAR(saturatedRs(pvt, 500e5), rsSat(500e5), 1e-9);  // extrapolated last segment
    EXPECT_NEAR(gasInverseFvf(pvt, false, 250e5, 0.0), kGasFactor * 250e5, 1e-9);
    EXPECT_NEAR(waterDensityAt(pvt, 300e5), rhoWater(300e5), 1e-9);

    // One oil row (dead oil): 1/Bo depends on p alone.
    PvtRegion dead = pvt;
    dead.oil.setDead({1e5, 401e5}, {1.0, 1.0 / 1.004}, {1e-3, 1e-3});
    EXPECT_NEAR(oilInverseFvf(dead, 0.0, 201e5), 1.002, 1e-12);
    EXPECT_DOUBLE_EQ(oilInverseFvf(dead, 80.0, 201e5), oilInverseFvf(dead, 0.0, 201e5));

    // Wet gas: the two pressure rows are read at the same fraction of their saturated Rv.
    PvtRegion wet = pvt;
    wet.wetGas.setPvtg({{100e5, 2e-5, 1.0 / 100.0, 1e-5, 0.0, 1.0 / 96.0, 1e-5},
                        {200e5, 4e-5, 1.0 / 200.0, 1e-5, 0.0, 1.0 / 190.0, 1e-5}});
    const double atHalf = 0.5 * (0.5 * (96.0 + 100.0) + 0.5 * (190.0 + 200.0));
    EXPECT_NEAR(gasInverseFvf(wet, true, 150e5, 1.5e-5), atHalf, 1e-9);
    EXPECT_NEAR(saturatedRv(wet, 150e5), 3e-5, 1e-15);
}

TEST(HydrostaticTables, RegionMessages) {
    const std::string contact =
        "*RSINIT/*RVINIT *CONTACT: *REFDEPTH must be at the gas-oil contact *DGOC (the contact pressure is "
        "*REFPRES)";
    PvtRegion wet = analyticRegion();
    wet.wetGas.setPvtg(
        {{100e5, 2e-5, 0.01, 1e-5, 0.0, 0.0104, 1e-5}, {200e5, 4e-5, 0.005, 1e-5, 0.0, 0.0053, 1e-5}});
    struct Case {
        const char* name;
        std::function<void(InitSpec&)> setUp;
        bool gas;
        bool wetGas;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"gas datum without gas", [](InitSpec& i) { i.datumPhase = DatumPhase::Gas; }, false, false,
         "*DATUMPHASE *GAS needs a gas phase"},
        {"RSINIT 1e-8 m off DGOC",
         [](InitSpec& i) {
             i.rsAtContact = true;
             i.refDepth = 1030.0 + 1e-8;
         },
         true, false, contact},
        {"RSINIT 1e-10 m off DGOC passes",
         [](InitSpec& i) {
             i.rsAtContact = true;
             i.refDepth = 1030.0 + 1e-10;
         },
         true, false, "(no error)"},
        {"RSINIT without DGOC",
         [](InitSpec& i) {
             i.rsAtContact = true;
             i.gocDepth = -1e30;
         },
         true, false, contact},
        {"RVINIT with wet gas off DGOC", [](InitSpec& i) { i.rvAtContact = true; }, true, true, contact},
        {"RVINIT without a wet-gas table is ignored", [](InitSpec& i) { i.rvAtContact = true; }, true, false,
         "(no error)"},
        {"RSINIT in an oil-water case is ignored", [](InitSpec& i) { i.rsAtContact = true; }, false, false,
         "(no error)"},
    };
    for (const Case& c : cases) {
        InitSpec init = contactsInit(DatumPhase::Oil, 1050.0);
        c.setUp(init);
        const PvtRegion pvt = c.wetGas ? wet : analyticRegion();
        EXPECT_EQ(testing::errorOf([&] { HydrostaticRegion region(init, pvt, c.gas, 1000.0, 1100.0); }),
                  c.message)
            << c.name;
    }

    // Contact values: Rs_sat and Rv_sat at *REFPRES.
    InitSpec init = contactsInit(DatumPhase::Oil, 1030.0);
    init.rsAtContact = init.rvAtContact = true;
    const HydrostaticRegion region(init, wet, true, 1000.0, 1100.0);
    EXPECT_NEAR(region.contactRs, rsSat(200e5), 1e-9);
    EXPECT_NEAR(region.contactRv, 4e-5, 1e-15);
    EXPECT_TRUE(region.rsByDepth);
    EXPECT_TRUE(region.wetGas);

    // Tables the look-ups cannot read.
    PvtRegion noOil;
    EXPECT_EQ(testing::errorOf([&] { checkEquilibrationPvt(noOil, false, 1); }),
              "PVT region 2: no usable oil PVT table for the equilibration");
    PvtRegion noGas = analyticRegion();
    noGas.gas = GasPvtTable{};
    EXPECT_EQ(testing::errorOf([&] { checkEquilibrationPvt(noGas, true, 0); }),
              "PVT region 1: no usable gas PVT table for the equilibration");
    EXPECT_EQ(testing::errorOf([&] { checkEquilibrationPvt(noGas, false, 0); }), "(no error)");
}

}  // namespace hydrostatic_tables_test
}  // namespace zan

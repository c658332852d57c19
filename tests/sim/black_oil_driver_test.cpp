// The black-oil run driver: component lists, cell-model options, the initial state from user arrays
// and from equilibration, the fluids-in-place line, the refusals of set-ups this build lacks, and
// small oil-water cases run by the simulator program to the end of their schedule.
#include "sim/black_oil_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "fluids/black_oil_natural.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/equilibration.hpp"
#include "init/hydrostatic_tables.hpp"
#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"
#include "support/spe1_pvt.hpp"

namespace {

using zan::CaseSpec;
using zan::testing::errorOf;

TEST(BlackOilDriver, ExtraComponentsFollowTheUnknownOrder) {
    struct Case {
        bool polymer, surfactant, alkaline, meor;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {false, false, false, false, {}},
        {true, false, false, false, {"POLYMER"}},
        {false, true, true, false, {"SURFACTANT", "ALKALINE"}},
        {true, true, true, false, {"POLYMER", "SURFACTANT", "ALKALINE"}},
        {true,
         false,
         false,
         true,
         {"POLYMER", "MEOR_X", "MEOR_S", "MEOR_P", "MEOR_BP", "MEOR_SALT", "MEOR_SIG"}},
    };
    for (const Case& c : cases) {
        CaseSpec spec;
        spec.fluid.polymer.enabled = c.polymer;
        spec.fluid.surfactant.enabled = c.surfactant;
        spec.fluid.alkaline.enabled = c.alkaline;
        spec.fluid.meor.enabled = c.meor;
        EXPECT_EQ(zan::blackOilExtraComponents(spec), c.names);
        // The chemical list alone never holds the MEOR names.
        std::vector<std::string> chemical = c.names;
        if (c.meor) chemical.resize(chemical.size() - 6);
        EXPECT_EQ(zan::blackOilComponents(spec), chemical);
    }
}

// Four active cells: two matrix cells (global 0, 1) and their fracture cells (global 2, 3).
zan::Grid dualPorosityGrid() {
    zan::Grid g;
    g.activeCells = {0, 1, 2, 3};
    zan::CellConnection along;
    along.cell1 = 2;
    along.cell2 = 3;
    along.kind = zan::ConnectionKind::AlongI;
    zan::CellConnection transfer0;
    transfer0.cell1 = 0;
    transfer0.cell2 = 2;
    transfer0.kind = zan::ConnectionKind::MatrixFracture;
    zan::CellConnection transfer1 = transfer0;
    transfer1.cell1 = 1;
    transfer1.cell2 = 3;
    g.connections = {along, transfer0, transfer1};
    return g;
}

// *OILDIFF reaches the model by PVT region once any region has a coefficient; none leaves it empty,
// so that runs without it keep the plain connection fluxes.
TEST(BlackOilDriver, OilDiffusionOfTheRegionsReachesTheModel) {
    CaseSpec spec;
    spec.fluid.pvtRegions.resize(2);
    const zan::Grid grid = dualPorosityGrid();
    EXPECT_TRUE(zan::blackOilModelSetup(spec, grid, {}).options.oilDiffusion.empty());
    spec.fluid.pvtRegions[1].oilDiffusion = {100.0, 20.0, 1e-9, 0.0};
    const std::vector<zan::OilPhaseDiffusion> d =
        zan::blackOilModelSetup(spec, grid, {}).options.oilDiffusion;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[0].active());
    EXPECT_EQ(d[1].gasCoefficient, 1e-9);
    EXPECT_EQ(d[1].oilMolarMass, 100.0);
}

TEST(BlackOilDriver, ModelOptionsOfABlackOilRun) {
    CaseSpec spec;
    spec.grid.porosityModel = zan::PorosityModel::Exponential;
    spec.energyEquation = true;
    spec.rockEnthalpy = {zan::XYTable{{300.0, 400.0}, {0.0, 2e8}}};
    spec.fluid.diffusionWater = 1e-9;  // molecular diffusion is not part of the black-oil family
    const zan::Grid grid = dualPorosityGrid();

    const zan::BlackOilModelSetup setup = zan::blackOilModelSetup(spec, grid, {});
    const zan::ModelOptions& o = setup.options;
    EXPECT_EQ(o.gravity, 9.80665);
    EXPECT_EQ(o.porosityModel, zan::PorosityModel::Exponential);
    EXPECT_EQ(o.upwindFreezeIteration, 6);
    EXPECT_EQ(o.dpRel, 0.3);
    EXPECT_EQ(o.dpMax, 1e8);
    EXPECT_EQ(o.dzMax, 0.2);
    EXPECT_EQ(o.dsMax, 0.2);
    EXPECT_EQ(o.wellTolerance, 1e-6);
    EXPECT_TRUE(o.chop);
    EXPECT_EQ(o.chopOvershoot, 0.05);
    EXPECT_EQ(o.diffusion, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(o.gravityDrainage, zan::GravityDrainage::Off);
    EXPECT_TRUE(o.matrixHeights.empty());
    EXPECT_EQ(o.drainageDensities, (std::array<double, 2>{1000.0, 800.0}));
    EXPECT_TRUE(o.thermal);
    ASSERT_EQ(o.rockEnergyTables.size(), 1u);
    EXPECT_EQ(o.rockEnergyTables[0].y, (std::vector<double>{0.0, 2e8}));
    EXPECT_EQ(o.dTMax, 20.0);
    EXPECT_EQ(o.dhMax, 3e5);
    EXPECT_EQ(o.dsPredictedMax, 0.0);
    EXPECT_FALSE(o.phaseChop);
    EXPECT_FALSE(setup.lagCapillaryNumber);
}

TEST(BlackOilDriver, DeveloperSwitchesReachTheModelOptions) {
    const CaseSpec spec;
    const zan::Grid grid;
    zan::DeveloperOptions developer;
    developer.driver.noChop = true;
    developer.driver.lagCapillaryNumber = true;
    developer.model.dumpCell = 7;
    developer.model.wellHeadAverage = true;
    const zan::BlackOilModelSetup setup = zan::blackOilModelSetup(spec, grid, developer);
    EXPECT_FALSE(setup.options.chop);
    EXPECT_TRUE(setup.lagCapillaryNumber);
    EXPECT_EQ(setup.options.developer.dumpCell, 7);
    EXPECT_TRUE(setup.options.developer.wellHeadAverage);
    EXPECT_FALSE(setup.options.developer.noFreeze);

    const zan::BlackOilModelSetup plain = zan::blackOilModelSetup(spec, grid, {});
    EXPECT_TRUE(plain.options.chop);
    EXPECT_FALSE(plain.lagCapillaryNumber);
    EXPECT_EQ(plain.options.developer.dumpCell, -1);
}

TEST(BlackOilDriver, GravityDrainageHeightsOnMatrixFractureConnections) {
    CaseSpec spec;
    spec.fluid.modelKind = zan::ModelFamily::OilWater;
    spec.grid.gravityDrainage = zan::GravityDrainage::ReservoirDensities;
    spec.grid.matrixHeight = {3.0, 5.0, 7.0, 9.0};
    zan::PvtRegion region;
    region.waterDensity = 1020.0;
    region.oilDensity = 850.0;
    spec.fluid.pvtRegions = {region};
    const zan::Grid grid = dualPorosityGrid();

    const zan::ModelOptions o = zan::blackOilModelSetup(spec, grid, {}).options;
    EXPECT_EQ(o.gravityDrainage, zan::GravityDrainage::ReservoirDensities);
    EXPECT_EQ(o.matrixHeights, (std::vector<double>{0.0, 3.0, 5.0}));
    EXPECT_EQ(o.drainageDensities, (std::array<double, 2>{1020.0, 850.0}));

    spec.fluid.modelKind = zan::ModelFamily::BlackOil;
    EXPECT_EQ(errorOf([&] { zan::blackOilModelSetup(spec, grid, {}); }),
              "*GRAVDR: only oil-water (*MODEL *OILWATER) dual-porosity models");
}

// Two active cells, global cells 1 and 3 (global cell 2 inactive), PVT region 0: the SPE1 tables.
struct UserCase {
    CaseSpec spec;
    zan::Grid grid;
    std::vector<zan::CellStatic> cells{2};

    UserCase(std::vector<double> sw, std::vector<double> so, std::vector<double> pb = {}) {
        spec.init.method = zan::InitMethod::UserInput;
        spec.init.pressure = {200e5, 1e30, 150e5};
        spec.init.sw = std::move(sw);
        spec.init.so = std::move(so);
        spec.init.bubblePoint = std::move(pb);
        spec.fluid.pvtRegions = {zan::testing::spe1Region()};
        grid.activeCells = {0, 2};
    }
};

TEST(BlackOilDriver, UserInputInitialState) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const zan::PvtRegion spe1 = zan::testing::spe1Region();
    struct Case {
        const char* what;
        UserCase input;
        bool gas;
        std::vector<double> x;  // 4 unknowns per cell
        std::vector<std::uint8_t> state;
    };
    const std::vector<Case> cases = {
        {"no *SO: So = 1 - Sw, Rs at min(*PB, p)",
         UserCase({0.3, 0.0, 0.25}, {}, {100e5, 0.0, 300e5}),
         true,
         {200e5, 0.3, zan::saturatedRs(spe1, 100e5), 0.0, 150e5, 0.25, zan::saturatedRs(spe1, 150e5), 0.0},
         {zan::kUndersaturatedOil, zan::kUndersaturatedOil}},
        {"no *PB: Rs at the pressure",
         UserCase({0.3, 0.0, 0.3}, {}),
         true,
         {200e5, 0.3, zan::saturatedRs(spe1, 200e5), 0.0, 150e5, 0.3, zan::saturatedRs(spe1, 150e5), 0.0},
         {zan::kUndersaturatedOil, zan::kUndersaturatedOil}},
        {"free gas, and no oil",
         UserCase({0.3, 0.0, 1.0}, {0.5, 0.0, 0.0}),
         true,
         {200e5, 0.3, 0.2, 0.0, 150e5, 1.0, 0.0, 0.0},
         {zan::kThreePhase, zan::kThreePhase}},
        {"oil-water: pressure and Sw only",
         UserCase({0.3, 0.0, 0.6}, {0.7, 0.0, 0.4}),
         false,
         {200e5, 0.3, 0.0, 0.0, 150e5, 0.6, 0.0, 0.0},
         {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<double> x;
        std::vector<std::uint8_t> state;
        zan::userInitialState(c.input.spec, c.input.grid, c.input.cells, 4, c.gas, x, state);
        ASSERT_EQ(x.size(), c.x.size()) << c.what;
        for (std::size_t k = 0; k < x.size(); ++k)
            EXPECT_DOUBLE_EQ(x[k], c.x[k]) << c.what << " unknown " << k;
        EXPECT_EQ(state, c.state) << c.what;
    }

    struct Refusal {
        const char* what;
        UserCase input;
        bool gas;
        std::string error;
    };
    const std::vector<Refusal> refusals = {
        {"Sw + So above 1 + 1e-9 (black oil)", UserCase({0.3, 0.0, 0.6}, {0.5, 0.0, 0.400000002}), true,
         "*USER_INPUT: invalid saturations in block 3"},
        {"Sw + So above 1 + 1e-9 (oil-water)", UserCase({0.6, 0.0, 0.3}, {0.400000002, 0.0, 0.7}), false,
         "*USER_INPUT: invalid saturations in block 1"},
        {"negative Sw", UserCase({-0.1, 0.0, 0.3}, {}), true, "*USER_INPUT: invalid saturations in block 1"},
        {"Sw above 1", UserCase({0.3, 0.0, 1.2}, {0.0, 0.0, 0.0}), true,
         "*USER_INPUT: invalid saturations in block 3"},
        {"negative So", UserCase({0.3, 0.0, 0.3}, {-0.2, 0.0, 0.7}), true,
         "*USER_INPUT: invalid saturations in block 1"},
        {"NaN saturation", UserCase({nan, 0.0, 0.3}, {}), true,
         "*USER_INPUT: invalid saturations in block 1"},
        {"free gas in an oil-water model", UserCase({0.3, 0.0, 0.3}, {0.5, 0.0, 0.7}), false,
         "*USER_INPUT: S_w + S_o must be 1 in an oil-water model"},
        {"no *SW", UserCase({}, {}), true, "*USER_INPUT needs *PRES and *SW"},
    };
    for (const Refusal& r : refusals) {
        std::vector<double> x;
        std::vector<std::uint8_t> state;
        EXPECT_EQ(errorOf([&] {
                      zan::userInitialState(r.input.spec, r.input.grid, r.input.cells, 3, r.gas, x, state);
                  }),
                  r.error)
            << r.what;
    }
}

TEST(BlackOilDriver, UserInputArraysAndRegionsAreRangeChecked) {
    struct Case {
        const char* what;
        UserCase input;
        std::string error;
    };
    UserCase badRegion({0.3, 0.0, 0.3}, {});
    badRegion.cells[1].pvtRegion = 4;
    const std::vector<Case> cases = {
        {"short *SW", UserCase({0.3, 0.0}, {}), "*USER_INPUT: *SW has no value for block 3"},
        {"short *SO", UserCase({0.3, 0.0, 0.3}, {0.7}), "*USER_INPUT: *SO has no value for block 3"},
        {"short *PB", UserCase({0.3, 0.0, 0.3}, {}, {100e5}), "*USER_INPUT: *PB has no value for block 3"},
        {"PVT region beyond the case's regions", badRegion, "(range error)"},
    };
    for (const Case& c : cases) {
        std::vector<double> x;
        std::vector<std::uint8_t> state;
        std::string message = "(no error)";
        try {
            zan::userInitialState(c.input.spec, c.input.grid, c.input.cells, 3, true, x, state);
        } catch (const std::out_of_range&) {
            message = "(range error)";
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.error) << c.what;
    }
}

TEST(BlackOilDriver, EquilibratedInitialStateChoosesThePhaseVariable) {
    struct Cell {
        double sw, so, sg, rs, rv;
        std::uint8_t state;
        double third;
    };
    const std::vector<Cell> cells = {
        {0.2, 0.8, 0.0, 90.0, 0.0, zan::kUndersaturatedOil, 90.0},   // undersaturated oil: Rs
        {0.2, 0.5, 0.3, 90.0, 0.0, zan::kThreePhase, 0.3},           // free gas: Sg
        {0.2, 0.0, 0.8, 90.0, 1e-4, zan::kUndersaturatedGas, 1e-4},  // gas without oil and Rv: Rv
        {0.2, 0.0, 0.8, 90.0, 0.0, zan::kThreePhase, 0.8},           // gas without oil, no Rv: Sg
        {1.0, 0.0, 0.0, 90.0, 0.0, zan::kThreePhase, 0.0},           // water only: Sg = 0
        {0.2, 5e-7, 0.0, 90.0, 0.0, zan::kThreePhase, 0.0},          // oil below 1e-6 counts as none
    };
    zan::EquilProfile profile;
    profile.resize(cells.size());
    for (std::size_t a = 0; a < cells.size(); ++a) {
        profile.pressure[a] = 100e5 + static_cast<double>(a);
        profile.sw[a] = cells[a].sw;
        profile.so[a] = cells[a].so;
        profile.sg[a] = cells[a].sg;
        profile.rs[a] = cells[a].rs;
        profile.rv[a] = cells[a].rv;
    }
    std::vector<double> x;
    std::vector<std::uint8_t> state;
    zan::equilibratedInitialState(profile, 4, true, x, state);
    ASSERT_EQ(x.size(), 4 * cells.size());
    for (std::size_t a = 0; a < cells.size(); ++a) {
        EXPECT_EQ(x[4 * a], profile.pressure[a]) << "cell " << a;
        EXPECT_EQ(x[4 * a + 1], cells[a].sw) << "cell " << a;
        EXPECT_EQ(x[4 * a + 2], cells[a].third) << "cell " << a;
        EXPECT_EQ(x[4 * a + 3], 0.0) << "cell " << a;
        EXPECT_EQ(state[a], cells[a].state) << "cell " << a;
    }

    // Without a vaporised-oil column the Rv branch never applies; oil-water cells keep state 0.
    profile.rv.clear();
    zan::equilibratedInitialState(profile, 4, true, x, state);
    EXPECT_EQ(state[2], zan::kThreePhase);
    EXPECT_EQ(x[4 * 2 + 2], 0.8);
    zan::equilibratedInitialState(profile, 2, false, x, state);
    EXPECT_EQ(x, (std::vector<double>{100e5, 0.2, 100e5 + 1, 0.2, 100e5 + 2, 0.2, 100e5 + 3, 0.2, 100e5 + 4,
                                      1.0, 100e5 + 5, 0.2}));
    EXPECT_EQ(state, std::vector<std::uint8_t>(cells.size(), 0));
}

TEST(BlackOilDriver, FluidsInPlaceLine) {
    CaseSpec field;
    zan::PvtRegion region;
    region.oilDensity = 800.0;
    region.waterDensity = 1000.0;
    field.fluid.pvtRegions = {region, zan::PvtRegion{}};
    // 10 bbl of oil and 2.5 bbl of water at stock-tank density.
    const double bbl = 0.158987294928;
    EXPECT_EQ(zan::fluidsInPlaceLine(field, {800.0 * 10.0 * bbl}, {1000.0 * 2.5 * bbl}),
              "initial oil in place 10 (surface bbl), water 2.5\n");

    CaseSpec si = field;
    si.units = zan::unitSystemOfKind(zan::UnitSystem::SI);
    EXPECT_EQ(zan::fluidsInPlaceLine(si, {800.0 * 1234.56789012}, {0.0}),
              "initial oil in place 1234.56789 (surface m3), water 0\n");
    si.units = zan::unitSystemOfKind(zan::UnitSystem::Metric);
    EXPECT_EQ(zan::fluidsInPlaceLine(si, {0.0}, {0.0}), "initial oil in place 0 (surface m3), water 0\n");

    // Each region's mass by its own stock-tank densities: 850 kg/m3 oil and 1020 kg/m3 water in the
    // second region.
    zan::PvtRegion second;
    second.oilDensity = 850.0;
    second.waterDensity = 1020.0;
    si.fluid.pvtRegions = {region, second};
    EXPECT_EQ(zan::fluidsInPlaceLine(si, {800.0 * 3.0, 850.0 * 4.0}, {1000.0 * 1.0, 1020.0 * 2.0}),
              "initial oil in place 7 (surface m3), water 3\n");
    EXPECT_THROW(zan::fluidsInPlaceLine(si, {0.0, 0.0, 1.0}, {}), std::out_of_range);
}

// ---- runs of the simulator program ----------------------------------------------------------------

// A 1D oil-water model of five 20 m cells at one depth, dead oil, no wells; the initial section and
// the schedule are appended.
const char* const kOilWater1D = R"(*TITLE1 'Oil-water 1D'
*INUNIT *SI
*GRID *CART 5 1 1
*KDIR *DOWN
*DI *CON 20
*DJ *CON 20
*DK *CON 10
*DTOP 5*2000
*POR *CON 0.25
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 10
*CPOR 5.0E-7
*PRPOR 20000
*MODEL *OILWATER
*PVT
    10000   0    1.0120   80    2.00   0.015
    20000   0    1.0100  160    2.05   0.018
    30000   0    1.0080  230    2.10   0.021
*DENSITY *OIL 850
*DENSITY *WATER 1000
*REFPW 20000
*BWI 1.01
*CW 4.5E-7
*VWI 0.5
*CVW 0.0
*ROCKFLUID
*RPT 1
*SWT
    0.20  0.0     1.0     20
    0.50  0.09    0.18    2
    0.75  0.30    0.0     0.2
    1.00  0.60    0.0     0.0
)";

class BlackOilDriverRun : public zan::testing::ScratchFolderTest {
  protected:
    zan::testing::ProgramResult runDeck(const std::string& rest) {
        const std::string deck = file("case.dat", std::string(kOilWater1D) + rest);
        return zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", (folder_ / "case").string()});
    }
};

// The value after `label` in `text`, NaN when the label is missing.
double numberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

TEST_F(BlackOilDriverRun, OilWater1DRunsToTheEndOfItsSchedule) {
    const auto r = runDeck(R"(*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 20000
*REFDEPTH 2005
*DWOC 2100
*NUMERICAL
*DTMAX 30
*RUN
*DATE 2024 1 1
*TIME 1
*TIME 3
*STOP
)");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");

    // Every cell holds connate water (0.2) at the datum pressure: 1000 m3 of pore volume each, Bo 1.01
    // and Bw 1.01 at 20000 kPa.
    const double oil = numberAfter(r.out, "initial oil in place ");
    const double water = numberAfter(r.out, " (surface m3), water ");
    EXPECT_NEAR(oil, 5.0 * 1000.0 * 0.8 / 1.01, 1e-5) << r.out;
    EXPECT_NEAR(water, 5.0 * 1000.0 * 0.2 / 1.01, 1e-5) << r.out;

    // The end-of-run report: both components balance, two steps reach 1 and 3 days.
    const std::size_t balance = r.out.find("mass balance (end - start - net inflow) / scale: WATER ");
    ASSERT_NE(balance, std::string::npos) << r.out;
    EXPECT_LT(std::fabs(numberAfter(r.out, "scale: WATER ")), 1e-9) << r.out;
    EXPECT_LT(std::fabs(numberAfter(r.out, " OIL ")), 1e-9) << r.out;
    EXPECT_NE(r.out.find("\ndone: 2 steps, 0 failures, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" Newton iterations including failed steps\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("linear solver: "), std::string::npos) << r.out;
    EXPECT_LT(r.out.find("initial oil in place"), balance);
    EXPECT_EQ(r.out.find("ENERGY"), std::string::npos);
}

TEST_F(BlackOilDriverRun, UserInputSaturationsMustFillTheOilWaterPoreSpace) {
    const auto r = runDeck(R"(*INITIAL
*USER_INPUT
*PRES *CON 20000
*SW *CON 0.3
*SO *CON 0.5
*RUN
*DATE 2024 1 1
*TIME 1
*STOP
)");
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_EQ(r.err, "ERROR: *USER_INPUT: S_w + S_o must be 1 in an oil-water model\n");
    EXPECT_EQ(r.out.find("initial oil in place"), std::string::npos);
}

// ---- PVT regions with their own stock-tank densities -------------------------------------------------

namespace pvt_region_runs {

// 5 x 5 x 1 METRIC oil-water deck with two PVT regions of different densities, the single layer's
// centre on the datum (200 bar, the PVDO point and PVTW reference of both tables), no rock
// compressibility: every cell holds 900 m3 of pore space at Sw 0.2. Every cell lies in the PVT
// region written for `@`.
const char* const kTwoDensityDeck = R"(RUNSPEC
DIMENS
5 5 1 /
METRIC
OIL
WATER
TABDIMS
2 2 /
START
1 JAN 2020 /
GRID
DX
25*30 /
DY
25*30 /
DZ
25*5 /
TOPS
25*1997.5 /
PORO
25*0.2 /
PERMX
25*100 /
PERMY
25*100 /
PERMZ
25*10 /
PROPS
ROCK
200 0 /
200 0 /
PVDO
100 1.10 2.0
200 1.08 2.1
300 1.06 2.2 /
100 1.20 1.5
200 1.17 1.6
300 1.14 1.7 /
PVTW
200 1.02 4E-5 0.5 0 /
200 1.04 4.5E-5 0.4 0 /
DENSITY
850 1020 0.9 /
800 1030 0.9 /
SWOF
0.2 0.0 1.0 0
0.5 0.12 0.25 0
0.8 0.4 0.0 0
1.0 1.0 0.0 0 /
0.2 0.0 1.0 0
0.5 0.12 0.25 0
0.8 0.4 0.0 0
1.0 1.0 0.0 0 /
REGIONS
PVTNUM
25*@ /
SOLUTION
EQUIL
2000 200 2100 0 1000 0 1* 1* 0 /
SCHEDULE
WELSPECS
INJ G1 1 1 1* WATER /
PROD G1 5 5 1* OIL /
/
COMPDAT
INJ 1 1 1 1 OPEN 1* 1* 0.2 /
PROD 5 5 1 1 OPEN 1* 1* 0.2 /
/
WCONINJE
INJ WATER OPEN RATE 60 1* 400 /
/
WCONPROD
PROD OPEN ORAT 50 4* 50 /
/
TSTEP
5*2 /
END
)";

// The first row of a comma-separated table text, by column name.
std::map<std::string, double> firstTableRow(const std::string& text) {
    const std::size_t second = text.find('\n', text.find('\n') + 1);
    return zan::testing::lastTableRow(text.substr(0, second));
}

class PvtRegionDensityRun : public zan::testing::ScratchFolderTest {};

// Oil and water in place, and the masses behind the well rates, follow the cells' own region: a deck
// whose cells all lie in region 2 counts with region 2's Bo, Bw and stock-tank densities only.
TEST_F(PvtRegionDensityRun, InPlaceAndWellRatesUseTheCellsRegion) {
    struct Row {
        int region;
        double bo, bw, rhoOil, rhoWater;
    };
    for (const Row& row : {Row{2, 1.17, 1.04, 800.0, 1030.0}, Row{1, 1.08, 1.02, 850.0, 1020.0}}) {
        SCOPED_TRACE("PVTNUM " + std::to_string(row.region));
        std::string text = kTwoDensityDeck;
        text.replace(text.find('@'), 1, std::to_string(row.region));
        const std::string deck = file("CASE.DATA", text);
        const std::string prefix = (folder_ / ("run" + std::to_string(row.region))).string();
        const auto r = zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", prefix});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

        const double pore = 25 * 30.0 * 30.0 * 5.0 * 0.2;
        EXPECT_NEAR(numberAfter(r.out, "initial oil in place ") / (pore * 0.8 / row.bo), 1.0, 1e-6) << r.out;
        EXPECT_NEAR(numberAfter(r.out, " (surface m3), water ") / (pore * 0.2 / row.bw), 1.0, 1e-6) << r.out;

        // The producer meets its oil target, and the oil mass that left is that surface volume at
        // the region's stock-tank density; likewise the water that came in.
        const auto summary = zan::testing::lastTableRow(zan::testing::readText(prefix + "_summary.csv"));
        const std::string massText = zan::testing::readText(prefix + "_masses.csv");
        const auto start = firstTableRow(massText);
        const auto end = zan::testing::lastTableRow(massText);
        EXPECT_NEAR(summary.at("FOPT"), 500.0, 1e-3);
        // Within 1e-5 of the density: the run's mass balance, each step's within the Newton
        // tolerance of the mass in place (the two regions' densities differ by 6 %).
        EXPECT_NEAR((start.at("M_OIL") - end.at("M_OIL")) / summary.at("FOPT"), row.rhoOil,
                    1e-5 * row.rhoOil);
        EXPECT_NEAR((end.at("M_WATER") - start.at("M_WATER")) / (summary.at("FWIT") - summary.at("FWPT")),
                    row.rhoWater, 1e-5 * row.rhoWater);
    }
}

}  // namespace pvt_region_runs

}  // namespace

// Newton support: the update limits (pressure, saturation, mass fraction, dissolution ratios,
// concentrations, bottom-hole pressures), the phase-state switch, the well back substitution, the
// convergence measures, the per-equation CNV and the equation weights.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fluids/black_oil_fluid.hpp"
#include "grid/build_grid.hpp"
#include "model/assembly_states.hpp"
#include "model/model_fixture.hpp"
#include "support/units.hpp"

using zan::testing::kDay;

namespace zan {
namespace {

using modeltest::CaseOptions;
using modeltest::ModelFixture;
using Access = modeltest::ModelStateAccess;

// One row of the limit table: the variables and phase state of cell 0 before the update, the Newton
// correction delta (x_new = x - delta before limiting), the option changes, and what cell 0 must hold
// afterwards with the reported largest changes.
struct LimitCase {
    // Appended to every check of the row, so a failure tells which limit broke.
    const char* name;
    // The third slot changes meaning with the phase state: 0.2 is a gas saturation in a
    // three-phase row, 50.0 a dissolution ratio in an undersaturated-oil row.
    std::array<double, 4> x;
    std::uint8_t state;
    // Subtracted from x, so a negative entry raises the variable: -50e6 asks for a rise of 50 MPa.
    std::array<double, 4> delta;
    // Edits the options of the row's own model before the update; rows that keep the defaults pass
    // the empty lambda.
    std::function<void(ModelOptions&)> options;
    std::array<double, 4> expected;
    // Size of the pressure change after limiting, without sign: the drop from 1e4 to -2e4 Pa is
    // reported as 3e4.
    double largestPressure;
    // Largest applied change of Sw or Sg. Changes of a dissolution ratio or a concentration are
    // left out, so rows that move only those expect 0. The dependent oil saturation is left out
    // too: with +0.15 on Sw and Sg it moves by 0.2 after scaling, yet 0.1 is reported.
    double largestOther;
};

// One row per rule of applyUpdate. Pressure may move by 0.3 times the larger of p and 1e5 Pa, and
// by dpMax at most: at 20 MPa that is 6 MPa. Saturations share one factor, which keeps the
// direction of the correction: a largest change of 0.5 against the limit 0.2 gives 0.2 / 0.5 =
// 0.4, so Sw moves by 0.2 and Sg by 0.1. The dependent oil saturation counts in that factor. Only
// the linearised limit also scales the pressure: a predicted 0.1 against 0.05 halves the 2e6 Pa as
// well.
TEST(NewtonUpdate, LimitsOfTheUpdate) {
    const auto none = [](ModelOptions&) {};
    // Black oil with one tracer: x = p, Sw, Sg | Rs | Rv, tracer; three-phase state 0, undersaturated 1.
    const std::vector<LimitCase> cases = {
        {"pressure rise of 50 MPa from 20 MPa is cut to 0.3 p",
         {20e6, 0.3, 0.2, 0.0},
         kThreePhase,
         {-50e6, 0.0, 0.0, 0.0},
         none,
         {26e6, 0.3, 0.2, 0.0},
         6e6,
         0.0},
        {"pressure drop below the 1e5 Pa floor of the relative limit",
         {1e4 + 0.0, 0.3, 0.2, 0.0},
         kThreePhase,
         {5e4, 0.0, 0.0, 0.0},
         none,
         {1e4 - 3e4, 0.3, 0.2, 0.0},
         3e4,
         0.0},
        {"pressure change capped by dpMax",
         {100e6, 0.3, 0.2, 0.0},
         kThreePhase,
         {-50e6, 0.0, 0.0, 0.0},
         [](ModelOptions& o) { o.dpMax = 5e6; },
         {105e6, 0.3, 0.2, 0.0},
         5e6,
         0.0},
        {"small pressure change passes",
         {20e6, 0.3, 0.2, 0.0},
         kThreePhase,
         {1e5, 0.0, 0.0, 0.0},
         none,
         {19.9e6, 0.3, 0.2, 0.0},
         1e5,
         0.0},
        {"saturation change of 0.5 scales every saturation by 0.4",
         {20e6, 0.2, 0.3, 0.0},
         kThreePhase,
         {0.0, -0.5, 0.25, 0.0},
         none,
         {20e6, 0.4, 0.2, 0.0},
         0.0,
         0.2},
        {"corrections 0.3 and -0.1 scale by 0.2 / 0.3",
         {20e6, 0.2, 0.3, 0.0},
         kThreePhase,
         {0.0, -0.3, 0.1, 0.0},
         none,
         {20e6, 0.4, 0.3 - 0.2 / 3.0, 0.0},
         0.0,
         0.2},
        {"the dependent oil saturation limits: +0.15 and +0.15",
         {20e6, 0.2, 0.2, 0.0},
         kThreePhase,
         {0.0, -0.15, -0.15, 0.0},
         none,
         {20e6, 0.3, 0.3, 0.0},
         0.0,
         0.1},
        {"changes within the limit pass unscaled",
         {20e6, 0.2, 0.3, 0.0},
         kThreePhase,
         {0.0, -0.1, 0.05, 0.0},
         none,
         {20e6, 0.3, 0.25, 0.0},
         0.0,
         0.1},
        {"a larger saturation limit",
         {20e6, 0.2, 0.3, 0.0},
         kThreePhase,
         {0.0, -0.3, 0.1, 0.0},
         [](ModelOptions& o) { o.dsMax = 0.5; },
         {20e6, 0.5, 0.2, 0.0},
         0.0,
         0.3},
        {"a dissolution ratio that would become negative becomes 0",
         {20e6, 0.3, 50.0, 0.0},
         kUndersaturatedOil,
         {0.0, 0.0, 80.0, 0.0},
         none,
         {20e6, 0.3, 0.0, 0.0},
         0.0,
         0.0},
        {"a dissolution ratio is not limited otherwise",
         {20e6, 0.3, 50.0, 0.0},
         kUndersaturatedOil,
         {0.0, 0.0, -40.0, 0.0},
         none,
         {20e6, 0.3, 90.0, 0.0},
         0.0,
         0.0},
        {"a concentration that would become negative becomes 0",
         {20e6, 0.3, 0.2, 0.5},
         kThreePhase,
         {0.0, 0.0, 0.0, 0.7},
         none,
         {20e6, 0.3, 0.2, 0.0},
         0.0,
         0.0},
        {"the linearised saturation limit scales the whole correction",
         {20e6, 0.3, 0.2, 0.0},
         kThreePhase,
         {2e6, -0.1, 0.0, 0.0},
         [](ModelOptions& o) { o.dsPredictedMax = 0.05; },
         {19e6, 0.35, 0.2, 0.0},
         1e6,
         0.05},
    };
    // Each row builds its own fixture, so neither the options nor the state of one row reach the
    // next.
    for (const LimitCase& c : cases) {
        ModelFixture<4> f;
        // Gives the cells that the row does not touch a known pressure of 20e6 Pa, which the check
        // on the next cell's first variable relies on.
        f.setUniform(20e6, 0.3, 0.2, kThreePhase);
        Model<4>& m = *f.model;
        c.options(m.options);
        // Set after the row's own option changes, so no row can turn it back on. The expected
        // values hold for the plain limits without it.
        m.options.chop = false;
        // Unknowns are stored cell by cell, so with four per cell the indices 0 to 3 are those of
        // cell 0.
        for (int v = 0; v < 4; ++v)
            m.setUnknown(static_cast<std::size_t>(v), c.x[static_cast<std::size_t>(v)]);
        // Only the state of cell 0 is edited here; its variables were written just before and stay
        // as they are.
        modeltest::editCellState(
            m, [&](std::vector<double>&, std::vector<std::uint8_t>& state) { state[0] = c.state; });
        // Must follow the edits of variables and state: the linearised limit works with the
        // saturation derivatives, which have to belong to the row's starting point.
        m.updateCellProperties();
        std::vector<double> delta(m.primaryVariables().size(), 0.0);
        for (int v = 0; v < 4; ++v) delta[static_cast<std::size_t>(v)] = c.delta[static_cast<std::size_t>(v)];
        // Start values that no row expects, so a row with an expected change of 0 passes only if
        // applyUpdate really writes the result.
        double dp = -1.0, dz = -1.0;
        m.applyUpdate(delta, dp, dz);
        for (int v = 0; v < 4; ++v) {
            const double e = c.expected[static_cast<std::size_t>(v)];
            // Relative tolerance for large values, absolute for those below 1: 2.6e-5 Pa at 26
            // MPa, but 1e-12 for a saturation.
            EXPECT_NEAR(m.primaryVariables()[static_cast<std::size_t>(v)], e,
                        1e-12 * std::max(1.0, std::fabs(e)))
                << c.name << ", variable " << v;
        }
        EXPECT_NEAR(dp, c.largestPressure, 1e-6) << c.name;
        EXPECT_NEAR(dz, c.largestOther, 1e-12) << c.name;
        // The other cells did not move and the pre-update iterate is kept.
        EXPECT_EQ(m.primaryVariables()[4], 20e6) << c.name;
        // xIter must hold the values from before the correction, not the limited result.
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(m.newtonTrack().xIter[static_cast<std::size_t>(v)], c.x[static_cast<std::size_t>(v)]);
    }
}

// Tests the predicted-change limit alone: the correction of 0.05 lies well within the ordinary
// saturation limit of 0.2, so only dsPredictedMax = 0.01 can cut it. The factor is 0.01 / 0.05 =
// 0.2, and Sw ends at 0.31.
TEST(NewtonUpdate, LinearisedLimitFollowsTheSaturationDerivatives) {
    ModelFixture<3> f;
    f.setUniform(20e6, 0.3, 0.2, kThreePhase);
    Model<3>& m = *f.model;
    m.options.dsPredictedMax = 0.01;
    m.updateCellProperties();
    std::vector<double> delta(m.primaryVariables().size(), 0.0);
    delta[1] = -0.05;  // Sw + 0.05 predicts So - 0.05: the largest predicted change is 0.05
    double dp = 0.0, dz = 0.0;
    m.applyUpdate(delta, dp, dz);
    EXPECT_NEAR(m.primaryVariables()[1], 0.3 + 0.01, 1e-12);
    // The reported change is the one applied after scaling, 0.01, not the 0.05 asked for.
    EXPECT_NEAR(dz, 0.01, 1e-12);
}

// Follows the switch flags over two updates of one model, then over the first update of another.
// The flags describe the latest update only, so code that reads them has to do so before the next
// applyUpdate.
TEST(NewtonUpdate, PhaseStatesSwitchAndRemember) {
    ModelFixture<3> f;
    f.setUniform(25e6, 0.3, 0.05, kThreePhase);
    Model<3>& m = *f.model;
    m.updateCellProperties();
    std::vector<double> delta(m.primaryVariables().size(), 0.0);
    // With three unknowns per cell, index 2 is Sg of cell 0 and index 5 is Sg of cell 1. Cell 2
    // keeps a zero correction and serves as the one that must not switch.
    delta[2] = 0.1;  // Sg 0.05 -> -0.05: the gas disappears in cell 0
    delta[5] = 0.1;  // and in cell 1
    double dp = 0.0, dz = 0.0;
    m.applyUpdate(delta, dp, dz);
    EXPECT_EQ(m.phaseStates()[0], kUndersaturatedOil);
    EXPECT_EQ(m.newtonTrack().switched[0], 1);
    EXPECT_EQ(m.newtonTrack().switched[1], 1);
    EXPECT_EQ(m.newtonTrack().switched[2], 0);
    EXPECT_EQ(m.phaseStates()[2], kThreePhase);
    EXPECT_EQ(m.newtonTrack().switchedCount, 2);
    // A later update without a switch clears the flags and the count.
    m.updateCellProperties();
    // A zero correction cannot make a phase vanish, so any flag still set afterwards would be left
    // over from the first update.
    std::fill(delta.begin(), delta.end(), 0.0);
    m.applyUpdate(delta, dp, dz);
    EXPECT_EQ(m.newtonTrack().switched[0], 0);
    EXPECT_EQ(m.newtonTrack().switchedCount, 0);
    // A model that has not been updated yet sizes the flags at its first update.
    ModelFixture<3> fresh;
    fresh.setUniform(25e6, 0.3, 0.05, kThreePhase);
    fresh.model->updateCellProperties();
    EXPECT_TRUE(fresh.model->newtonTrack().switched.empty());
    // The correction is all zeros by now and fits this model, since both fixtures are built alike.
    // This shows that the flags are sized even when nothing switches.
    fresh.model->applyUpdate(delta, dp, dz);
    EXPECT_EQ(fresh.model->newtonTrack().switched.size(), static_cast<std::size_t>(fresh.cellCount()));
}

// A black-oil model in mass-fraction variables (no phase states): x = p, z_oil, z_gas.
struct MassFractionModel {
    // Members are destroyed in reverse order, so the model goes before the grid and the case it
    // was built from.
    CaseSpec spec;
    Grid grid;
    std::unique_ptr<Model<3>> model;
    MassFractionModel() {
        CaseOptions o;
        spec = modeltest::smallCase(o);
        buildGrid(spec, grid);
        auto fluid = std::make_shared<BlackOilFluid<3>>(fluidtest::blackOilComponents(true),
                                                        spec.fluid.pvtRegions, true, 3);
        model = std::make_unique<Model<3>>(grid, fluid, spec.satTables, buildCellStatic(spec, grid),
                                           modeltest::driverOptions(spec));
        // Hands the model a full vector of three unknowns per active cell before single ones are
        // set; the loop below then overwrites every zero. The phase states are passed back as the
        // model holds them.
        model->setCellState(std::vector<double>(static_cast<std::size_t>(grid.activeCount()) * 3, 0.0),
                            model->phaseStates());
        for (int c = 0; c < grid.activeCount(); ++c) {
            model->setUnknown(static_cast<std::size_t>(c) * 3, 25e6);
            // Oil 0.6 and gas 0.1 leave 0.3 for water, which is not stored.
            model->setUnknown(static_cast<std::size_t>(c) * 3 + 1, 0.6);
            model->setUnknown(static_cast<std::size_t>(c) * 3 + 2, 0.1);
        }
    }
};

// The rows show the order of the steps: scale to the 0.2 limit, apply, raise negative fractions to
// 0, then divide by the sum if it exceeds 1. The last row goes 0.6 + 0.15 = 0.75 and 0.4 + 0.1 =
// 0.5, sum 1.25, and so returns to 0.6 and 0.4. Its implied water change of 0.25 is not limited,
// unlike that of the dependent oil saturation.
TEST(NewtonUpdate, MassFractionsAreLimitedClampedAndNormalised) {
    MassFractionModel t;
    Model<3>& m = *t.model;
    m.options.chop = false;
    m.updateCellProperties();
    struct Case {
        const char* name;
        double z1, z2, d1, d2;
        // The largest change is taken after scaling but before clamping and normalising: 0.15 is
        // expected where the fraction really falls from 0.1 to 0, and also where both fractions
        // end where they began.
        double e1, e2, largest;
    };
    const std::vector<Case> cases = {
        {"within the limit", 0.6, 0.1, -0.05, 0.02, 0.65, 0.08, 0.05},
        {"largest change 0.4 scales both by 0.5", 0.6, 0.1, 0.4, -0.1, 0.4, 0.15, 0.2},
        {"a negative fraction is raised to 0", 0.6, 0.1, 0.0, 0.15, 0.6, 0.0, 0.15},
        {"fractions summing to 1.25 are divided by 1.25", 0.6, 0.4, -0.15, -0.1, 0.6, 0.4, 0.15},
    };
    for (const Case& c : cases) {
        // All rows share one model, so both fractions of cell 0 are set again before each update.
        m.setUnknown(1, c.z1);
        m.setUnknown(2, c.z2);
        std::vector<double> delta(m.primaryVariables().size(), 0.0);
        delta[1] = c.d1;
        delta[2] = c.d2;
        double dp = 0.0, dz = 0.0;
        m.applyUpdate(delta, dp, dz);
        EXPECT_NEAR(m.primaryVariables()[1], c.e1, 1e-12) << c.name;
        EXPECT_NEAR(m.primaryVariables()[2], c.e2, 1e-12) << c.name;
        EXPECT_NEAR(dz, c.largest, 1e-12) << c.name;
    }
}

// applyUpdate also moves the bottom-hole pressures, by the rule used for cells: at most 0.3 times
// the larger of the pressure and 1e5 Pa. For 2e5 Pa that is 6e4, so the wanted rise of 1e5 ends at
// 2.6e5.
TEST(NewtonUpdate, BottomHolePressuresFollowTheAppliedCellUpdate) {
    ModelFixture<3> f;
    f.setUniform(25e6, 0.3, 0.2, kThreePhase);
    Model<3>& m = *f.model;
    m.options.chop = false;
    m.updateCellProperties();
    struct Case {
        const char* name;
        double bhp, residual;
        bool active;
        double expected;
    };
    // A well whose equation holds only its residual: its correction is residual / diagonal.
    const std::vector<Case> cases = {
        {"2e5 Pa may change by 6e4 Pa", 2e5, -1e5, true, 2.6e5},
        {"1e4 Pa may change by 3e4 Pa (the 1e5 Pa floor)", 1e4, 1e5, true, -2e4},
        {"small corrections pass", 20e6, 3e4, true, 20e6 - 3e4},
        {"inactive equations leave the well alone", 20e6, 3e4, false, 20e6},
    };
    for (const Case& c : cases) {
        // A new well and a new equation for each row, matched by index, so nothing of the previous
        // row's pressure remains.
        m.wells.assign(1, Well{});
        m.wells[0].bhp = c.bhp;
        Access::wellEquations(m).assign(1, WellEquation{});
        Access::wellEquations(m)[0].active = c.active;
        // Set for the inactive row too, so that only the active flag can keep its pressure at 20e6
        // Pa.
        Access::wellEquations(m)[0].residual = c.residual;
        Access::wellEquations(m)[0].diagonal = 1.0;
        // With no cell moving, the well's correction comes from its own residual alone.
        std::vector<double> delta(m.primaryVariables().size(), 0.0);
        double dp = 0.0, dz = 0.0;
        m.applyUpdate(delta, dp, dz);
        EXPECT_NEAR(m.wells[0].bhp, c.expected, 1e-6) << c.name;
    }
}

// Checks that the well correction is (residual - couplings x cell corrections) / diagonal, with
// numbers small enough to follow by hand.
TEST(NewtonUpdate, WellBackSubstitution) {
    ModelFixture<2> f;
    Model<2>& m = *f.model;
    m.wells.assign(3, Well{});
    m.wells[0].perforations.resize(2);
    m.wells[0].perforations[0].cell = 1;
    m.wells[0].perforations[1].cell = 4;
    Access::wellEquations(m).assign(3, WellEquation{});
    // The reference is taken after assign, which replaces the elements and would leave an earlier
    // one dangling.
    WellEquation& e = Access::wellEquations(m)[0];
    e.active = true;
    e.residual = 10.0;
    e.diagonal = 4.0;
    // Two coefficients per perforation, one for each unknown of its cell, in the order of the
    // perforation list.
    e.wellCell = {1.0, 2.0, -3.0, 0.5};         // cell 1, then cell 4
    // Each pair is a cell and a coefficient on that cell's pressure. The cell need not be
    // perforated: cell 5 is not. Cell 1 appears here as well as among the perforations, and both
    // contributions count.
    e.pressureTerms = {{5, 2.0}, {1, -1.0}};    // pressure columns
    Access::wellEquations(m)[2].active = true;  // residual 0, diagonal 1: no change
    std::vector<double> delta(static_cast<std::size_t>(f.cellCount()) * 2, 0.0);
    delta[2] = 0.5;   // cell 1 pressure
    delta[3] = 0.25;  // cell 1 saturation
    delta[8] = 2.0;   // cell 4 pressure
    delta[9] = -1.0;  // cell 4 saturation
    delta[10] = 3.0;  // cell 5 pressure
    // Wrong in size and content on purpose: the list must be resized to one entry per well and the
    // 7.0 overwritten.
    std::vector<double> wellDelta{7.0};
    m.recoverWellUpdates(delta, wellDelta);
    // The perforation terms add up to 0.5 + 0.5 - 6 - 0.5 = -5.5 and the pressure terms to 6 - 0.5
    // = 5.5, so the result is (10 + 5.5 - 5.5) / 4 = 2.5.
    const double expected =
        (10.0 - (1.0 * 0.5 + 2.0 * 0.25 - 3.0 * 2.0 + 0.5 * -1.0) - (2.0 * 3.0 - 1.0 * 0.5)) / 4.0;
    ASSERT_EQ(wellDelta.size(), 3u);
    EXPECT_DOUBLE_EQ(wellDelta[0], expected);
    EXPECT_EQ(wellDelta[1], 0.0);  // inactive
    EXPECT_EQ(wellDelta[2], 0.0);
}

// Builds residuals backwards from the CNV they should give: a residual of CNV x scale / dt is
// turned back into that CNV by the measure, so the expected values are known without trusting the
// code under test.
TEST(NewtonUpdate, ConvergenceMeasures) {
    ModelFixture<3> f;
    modeltest::setMixedStates(f);
    Model<3>& m = *f.model;
    m.updateCellProperties();
    const double dt = kDay;
    const int n = f.cellCount();
    std::vector<double> residual(static_cast<std::size_t>(n) * 3, 0.0);
    // Cell 2 carries the largest scaled residual (equation 1), cell 7 a smaller one above the tolerance.
    // Each component's residual is measured by the pore volume it stands for: over PV times the
    // component's field-average density.
    const auto massScale = [&](int c, int e) {
        return m.cells[static_cast<std::size_t>(c)].poreVolume * modeltest::measureDensity(m, e);
    };
    residual[2 * 3 + 1] = 0.5 * massScale(2, 1) / dt;
    residual[7 * 3 + 1] = 0.3 * massScale(7, 1) / dt;
    // Negative and below the tolerance of 0.1: it must show up as 0.01 in the per-equation CNV, by
    // its absolute value, and not count towards the non-converged fraction.
    residual[4 * 3 + 0] = -0.01 * massScale(4, 0) / dt;
    const NewtonMeasures measures = m.convergenceMeasures(residual, dt, 0.1);
    EXPECT_NEAR(measures.maxCnv, 0.5, 1e-12);
    EXPECT_EQ(measures.maxCnvCell, 2);
    double total = 0.0;
    for (const CellStatic& c : m.cells) total += c.poreVolume;
    const double pv2 = m.cells[2].poreVolume;
    const double pv7 = m.cells[7].poreVolume;
    // The fraction is weighted by pore volume, not by number of cells.
    EXPECT_NEAR(measures.nonConvergedFraction, (pv2 + pv7) / total, 1e-12);
    double mass = 0.0;
    // The density is the same field average for every cell, so it cancels in the balance: what
    // remains is (0.5 x PV of cell 2 + 0.3 x PV of cell 7) / total pore volume.
    for (int c = 0; c < n; ++c) mass += massScale(c, 1);
    const double balance1 = (0.5 * massScale(2, 1) + 0.3 * massScale(7, 1)) / mass;
    EXPECT_NEAR(measures.materialBalanceUnweighted, balance1, 1e-12 * balance1);
    // For a component equation the weighted and the unweighted balance agree; they part for
    // process equations such as the polymer's.
    EXPECT_NEAR(measures.materialBalance, balance1, 1e-12 * balance1);
    EXPECT_EQ(measures.wellResidual, 0.0);

    const std::vector<double> byEquation = m.cnvByEquation(residual, dt);
    EXPECT_EQ(measures.cnvByEquation, byEquation);
    ASSERT_EQ(byEquation.size(), 3u);
    EXPECT_NEAR(byEquation[0], 0.01, 1e-12);
    EXPECT_NEAR(byEquation[1], 0.5, 1e-12);
    EXPECT_EQ(byEquation[2], 0.0);
}

TEST(NewtonUpdate, ConvergenceMeasuresOfProcessEquationsAndWells) {
    CaseOptions o;
    o.gas = false;
    o.chemicals = 1;
    ModelFixture<3> f(o);  // WATER, OIL, polymer
    Model<3>& m = *f.model;
    modeltest::setMixedStates(f);
    m.updateCellProperties();
    ChemFloodSetup polymer;
    polymer.polymer = modeltest::validPolymer();
    // This is the scale of the polymer residual: it takes the place that the density has for a
    // component equation.
    polymer.polymer.maxConcentration = 2.0;
    polymer.polymerIndex = 2;
    m.setChemFlood(polymer);
    const double dt = 10.0;
    std::vector<double> residual(m.primaryVariables().size(), 0.0);
    residual[3 * 3 + 2] = 0.04 * m.cells[3].poreVolume * 2.0 / dt;  // polymer CNV 0.04
    NewtonMeasures measures = m.convergenceMeasures(residual, dt, 0.01);
    EXPECT_NEAR(measures.maxCnv, 0.04, 1e-12);
    EXPECT_EQ(measures.maxCnvCell, 3);
    // Balance against the larger of (total PV x scale) and the polymer in place (here the first).
    double total = 0.0;
    for (const CellStatic& c : m.cells) total += c.poreVolume;
    // The concentration scale 2.0 stands above and below the line, as in the residual and in the
    // reference amount.
    const double balance = 0.04 * m.cells[3].poreVolume * 2.0 / (total * 2.0);
    EXPECT_NEAR(measures.materialBalanceUnweighted, balance, 1e-12 * balance);
    // The polymer balance enters the weighted measure 1000 times larger than the unweighted one.
    EXPECT_NEAR(measures.materialBalance, 1000.0 * balance, 1e-9 * balance);
    // Per-equation CNV uses the mass scale for every equation except energy.
    const double massCnv = 0.04 * 2.0 / m.props[3].fluidDensity.value;
    EXPECT_NEAR(m.cnvByEquation(residual, dt)[2], massCnv, 1e-12 * massCnv);
    EXPECT_EQ(measures.cnvByEquation, m.cnvByEquation(residual, dt));  // the measure's own, the same

    // Wells: BHP controls scale by 1e5 Pa, rate controls by their target; inactive equations do not count.
    m.wells.assign(3, Well{});
    // The measure is the largest scaled residual of the active wells: 2e3 / 1e5 = 0.02 for the
    // first, 1e-4 / 0.002 = 0.05 for the second, so 0.05 is expected.
    m.wells[0].controls = {WellControl{WellControlType::Bhp, false, 1e7}};
    m.wells[1].controls = {WellControl{WellControlType::Sto, true, 0.002}};
    m.wells[2].controls = {WellControl{WellControlType::Sto, true, 0.0}};
    Access::wellEquations(m).assign(3, WellEquation{});
    Access::wellEquations(m)[0].active = true;
    Access::wellEquations(m)[0].residual = -2e3;
    Access::wellEquations(m)[1].active = true;
    Access::wellEquations(m)[1].residual = 1e-4;
    Access::wellEquations(m)[2].residual = 1.0;  // inactive
    measures = m.convergenceMeasures(residual, dt, 0.01);
    EXPECT_NEAR(measures.wellResidual, 0.05, 1e-15);
    Access::wellEquations(m)[2].active = true;  // a zero target uses the 1e-12 floor
    EXPECT_NEAR(m.convergenceMeasures(residual, dt, 0.01).wellResidual, 1e12, 1.0);
    // A well rate scale of 0.1 m3/s: a rate below it is measured against it, as an absolute rate, up
    // to 1000 times its target; a zero target keeps the 1e-12 floor.
    m.options.wellRateScale = 0.1;
    EXPECT_NEAR(m.convergenceMeasures(residual, dt, 0.01).wellResidual, 1e12, 1.0);
    // The first and third wells must drop out here: their 0.02 and 1e12 would hide the 1e-3
    // expected of the second.
    Access::wellEquations(m)[0].residual = 0.0;
    Access::wellEquations(m)[2].active = false;
    EXPECT_NEAR(m.convergenceMeasures(residual, dt, 0.01).wellResidual, 1e-3, 1e-15);  // 1e-4 / 0.1
    // The cap now decides: 1000 x 2e-6 = 2e-3 is below the rate scale of 0.1, so the residual
    // counts as 0.05. With the earlier target of 0.002 the cap was 2 and the rate scale applied.
    m.wells[1].controls[0].target = 2e-6;                                              // 1e-4 / (1000 x 2e-6)
    EXPECT_NEAR(m.convergenceMeasures(residual, dt, 0.01).wellResidual, 0.05, 1e-15);
}

// Covers the divisions that could meet a zero: totals over no cells at all, and a single cell
// whose pore volume is 0.
TEST(NewtonUpdate, MeasuresOfAModelWithoutCellsAndOfEmptyPores) {
    CaseOptions o;
    o.gas = false;
    o.chemicals = 0;
    ModelFixture<2> f(o);
    const CaseSpec spec = f.spec;
    Grid empty;
    empty.cellConnectionStart = {0};
    Model<2> none(empty, modeltest::blackOilFluid<2>(spec, false, 0), spec.satTables, {},
                  modeltest::driverOptions(spec));
    NewtonMeasures m = none.convergenceMeasures({}, 1.0, 1e-3);
    EXPECT_EQ(m.maxCnv, 0.0);
    EXPECT_EQ(m.materialBalance, 0.0);
    EXPECT_EQ(m.wellResidual, 0.0);
    EXPECT_EQ(m.materialBalanceUnweighted, 0.0);
    // The value -1 means that no cell holds the maximum; test for it before using it as an index.
    EXPECT_EQ(m.maxCnvCell, -1);
    EXPECT_EQ(m.nonConvergedFraction, 0.0);
    none.wells.assign(1, Well{});
    Access::wellEquations(none).assign(1, WellEquation{});
    Access::wellEquations(none)[0].active = true;
    Access::wellEquations(none)[0].residual = 3e4;
    // A well without any control is scaled like one on BHP control: 3e4 / 1e5 = 0.3.
    EXPECT_NEAR(none.convergenceMeasures({}, 1.0, 1e-3).wellResidual, 0.3, 1e-15);

    // A cell without pore volume: the 1e-300 floor keeps every measure a finite number.
    f.setUniform(20e6, 0.4);
    f.model->cells[0].poreVolume = 0.0;
    f.model->updateCellProperties();
    std::vector<double> residual(f.model->primaryVariables().size(), 0.0);
    // Small enough to stay finite over the floor: 1e-200 / 1e-300 = 1e100. The tolerance of 1e86
    // on that value is a relative 1e-14.
    residual[0] = 1e-200;
    const NewtonMeasures z = f.model->convergenceMeasures(residual, 1.0, 1e-3);
    EXPECT_TRUE(std::isfinite(z.maxCnv));
    EXPECT_EQ(z.maxCnvCell, 0);
    EXPECT_NEAR(z.maxCnv, 1e100, 1e86);
    std::vector<double> weights;
    f.model->equationWeights(2.0, weights);
    // The floor replaces the product of pore volume and density, not the pore volume alone;
    // otherwise the density would still appear in the weight.
    EXPECT_EQ(weights[0], 2.0 / 1e-300);
    EXPECT_EQ(weights[1], 2.0 / 1e-300);
}

TEST(NewtonUpdate, EquationWeightsByEquation) {
    CaseOptions o;
    o.gas = false;
    o.chemicals = 2;
    ModelFixture<4> f(o);  // WATER, OIL, polymer, surfactant
    modeltest::setMixedStates(f);
    Model<4>& m = *f.model;
    m.updateCellProperties();
    ChemFloodSetup flood;
    flood.polymer = modeltest::validPolymer();
    flood.polymer.maxConcentration = 3.0;
    flood.polymerIndex = 2;
    flood.surfactant = modeltest::validSurfactant();
    flood.surfactantIndex = 3;
    flood.surfactantScale = 0.5;
    for (CellStatic& c : m.cells) c.surfactantRegion = 0;
    m.setChemFlood(flood);
    std::vector<double> weights;
    const double dt = 5.0;
    m.equationWeights(dt, weights);
    ASSERT_EQ(weights.size(), m.primaryVariables().size());
    for (std::size_t c = 0; c < static_cast<std::size_t>(f.cellCount()); ++c) {
        const double pv = m.cells[c].poreVolume;
        // The cell's own density, not the field average that the convergence measures use. The
        // mixed states let it differ between cells, hence the check on every cell.
        const double rho = m.props[c].fluidDensity.value;
        EXPECT_DOUBLE_EQ(weights[c * 4 + 0], dt / (pv * rho));
        EXPECT_DOUBLE_EQ(weights[c * 4 + 1], dt / (pv * rho));
        EXPECT_DOUBLE_EQ(weights[c * 4 + 2], dt / (pv * 3.0));
        EXPECT_DOUBLE_EQ(weights[c * 4 + 3], dt / (pv * 0.5));
    }
}

}  // namespace
}  // namespace zan

// The finite-difference Jacobian check: agreement with the assembly on small grids, a planted wrong
// derivative, a kink that only one-sided differences resolve, the sampling, the report and the exit
// codes of the check inside the Newton iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/well_spec.hpp"
#include "fluids/black_oil_natural.hpp"
#include "model/model.hpp"
#include "model/model_fixture.hpp"
#include "sim/fd_jacobian.hpp"
#include "sim/simulator_probe.hpp"
#include "solvers/block_system.hpp"
#include "wells/well_builder.hpp"

namespace zan {
namespace {

using modeltest::ModelFixture;
using modeltest::ProbeFluid;

constexpr double kDt = 5.0 * 86400.0;

// The probe fluid with the derivative of the water saturation in one cell scaled by 1.1.
class SkewedFluid : public ProbeFluid<2> {
  public:
    int cell = 4;
    void evaluateCell(int c, int region, const double* x, std::uint8_t state, const Value& t, Props& out,
                      Value sat[3]) const override {
        ProbeFluid<2>::evaluateCell(c, region, x, state, t, out, sat);
        if (c == cell) sat[0].d[1] *= 1.1;
    }
};

// The probe fluid with a kink |p - pk| in the water density of one cell, evaluated exactly at pk:
// the assembly takes the slope of the upper side. A second kink max(0, p - pk - `next`) lies above
// it when `next` is positive; `skew` scales the slope the assembly sees.
class KinkedFluid : public ProbeFluid<2> {
  public:
    int cell = 4;
    double kink = 0.0;
    double next = 0.0;
    double skew = 1.0;
    void evaluateCell(int c, int region, const double* x, std::uint8_t state, const Value& t, Props& out,
                      Value sat[3]) const override {
        ProbeFluid<2>::evaluateCell(c, region, x, state, t, out, sat);
        if (c != cell) return;
        const Value p(x[0], 0);
        Value bend = x[0] >= kink ? p - kink : kink - p;
        if (next > 0.0 && x[0] > kink + next) bend += p - (kink + next);
        bend.d[0] *= skew;
        out.rho[0] += 1e-3 * bend;
    }
};

// The probe fluid, whose x[1] is a mass fraction with the water's 1 - x[1] beside it, with a water
// density in one cell that bends on the scale `trace` of the water's fraction: rho_w (1 + 0.1 W / (W +
// trace)). Above x[1] = 1 (no water) it carries on with the slope `beyond`, unless `extensionSlope`
// hands the assembly that slope at the bound too.
class TraceFluid : public ProbeFluid<2> {
  public:
    int cell = 4;
    double trace = 1e-5;
    double beyond = 0.0;
    bool extensionSlope = false;
    void evaluateCell(int c, int region, const double* x, std::uint8_t state, const Value& t, Props& out,
                      Value sat[3]) const override {
        ProbeFluid<2>::evaluateCell(c, region, x, state, t, out, sat);
        if (c != cell) return;
        const Value water = 1.0 - Value(x[1], 1);
        if (water.value > 0.0 || (water.value == 0.0 && !extensionSlope)) {
            out.rho[0] *= 1.0 + 0.1 * water / (water + trace);
        } else {
            out.rho[0] *= 1.0 - beyond * water;
        }
    }
};

// A model whose cells differ in pressure and saturation, with its saved time level one step back.
// The saturations stay clear of the nodes of the relative-permeability tables, where the curves
// have kinks.
template <int N>
void prepare(ModelFixture<N>& f) {
    f.setUniform(200e5, 0.3);
    for (int c = 0; c < f.cellCount(); ++c) {
        const double p = 200e5 + 3e5 * c;
        if constexpr (N >= 3) {
            f.setCell(c, p, 0.3 + 0.02 * (c % 4), 0.1 + 0.03 * (c % 3), kThreePhase);
        } else {
            f.setCell(c, p, 0.31 + 0.05 * (c % 5));
        }
    }
    f.model->saveTimeLevel();
    for (int c = 0; c < f.cellCount(); ++c)
        f.model->setUnknown(static_cast<std::size_t>(c) * N,
                            f.model->primaryVariables()[static_cast<std::size_t>(c) * N] + 1e5 * (c % 2));
    BlockPattern<N> pattern;
    f.model->buildPattern(pattern);
}

std::shared_ptr<ProbeFluid<2>> probeFluid() {
    return std::make_shared<ProbeFluid<2>>();
}

TEST(FdJacobian, AgreesWithTheAssemblyOnSmallGrids) {
    {
        ModelFixture<3> f;  // SPE1 black oil in natural variables
        prepare(f);
        const std::vector<double> x = f.model->primaryVariables();
        const FdJacobianReport r = compareJacobian<3>(*f.model, kDt, 200, false);
        EXPECT_TRUE(r.pass()) << formatFdJacobianReport(r);
        EXPECT_EQ(r.sampledCells, 12);
        EXPECT_EQ(r.columns, 36);
        EXPECT_EQ(r.failedColumns, 0);
        EXPECT_EQ(r.oneSidedEntries, 0);
        EXPECT_EQ(f.model->primaryVariables(), x);  // every column restored
    }
    {
        ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probeFluid());
        prepare(f);
        const FdJacobianReport r = compareJacobian<2>(*f.model, kDt, 200, false);
        EXPECT_TRUE(r.pass()) << formatFdJacobianReport(r);
        EXPECT_EQ(r.columns, 24);
        EXPECT_EQ(r.oneSidedEntries, 0);
        EXPECT_LE(r.worst.size(), 8u);
        for (std::size_t k = 1; k < r.worst.size(); ++k) EXPECT_GE(r.worst[k - 1].error, r.worst[k].error);
    }
}

TEST(FdJacobian, AgreesWithTheHeadCouplingsOfASegmentedWell) {
    // A producer down column (0, 0) and along the top layer on a 5 cm tubing, one segment per
    // connection, so that friction and acceleration tie every head to the rates of the connections
    // beyond it; the assembly re-solves the heads at every perturbed state. The water sits below its
    // connate saturation: oil flows alone and the wellbore mixture keeps its composition.
    ModelFixture<2> f;
    f.setUniform(200e5, 0.1);
    for (int c = 0; c < f.cellCount(); ++c) f.setCell(c, 200e5 + 3e5 * c, 0.1);
    f.model->saveTimeLevel();
    for (int c = 0; c < f.cellCount(); ++c)
        f.model->setUnknown(static_cast<std::size_t>(c) * 2,
                            f.model->primaryVariables()[static_cast<std::size_t>(c) * 2] + 1e5 * (c % 2));
    WellSpec w;
    w.name = "MSW";
    w.typed = true;
    w.perforationMode = kPerfWellIndex;
    const int cells[4][3] = {{0, 0, 1}, {0, 1, 2}, {1, 0, 3}, {2, 0, 4}};  // i, k, segment
    for (const auto& c : cells) {
        PerforationSpec p;
        p.i = c[0];
        p.k = c[1];
        p.segment = c[2];
        p.value = 2e-12;
        w.perforations.push_back(p);
    }
    const double segments[4][4] = {{1, 0, 0, 2002}, {2, 1, 4, 2006}, {3, 1, 20, 2002}, {4, 3, 40, 2002}};
    for (const auto& s : segments) {
        SegmentSpec seg;
        seg.number = static_cast<std::int32_t>(s[0]);
        seg.outlet = static_cast<std::int32_t>(s[1]);
        seg.length = s[2];
        seg.depth = s[3];
        seg.diameter = 0.05;
        w.segments.push_back(seg);
    }
    w.constraints = {WellConstraint{}};
    std::vector<std::string> warnings;
    buildWells(f.model->wells, f.spec, f.model->layout(), {w}, f.grid, f.cells, warnings);
    Well& well = f.model->wells.front();
    well.bhp = f.model->primaryVariables()[0] - 1.5e6;
    well.density = 650.0;
    f.model->updateCellProperties();
    f.model->updateWellboreDensities();
    ASSERT_GT(std::fabs(well.segments[2].dpF), 100.0);  // friction matters
    const FdJacobianReport r = compareJacobian<2>(*f.model, kDt, 200, false);
    EXPECT_TRUE(r.pass()) << formatFdJacobianReport(r);
    // Every assembly re-solves the heads to within their tolerance from the previous state's heads;
    // the tiny saturation steps may see that rest on one side, which the check accepts.
    EXPECT_EQ(r.failedColumns, 0);
}

TEST(FdJacobian, WrongDerivativeFailsAndIsListedFirst) {
    auto fluid = std::make_shared<SkewedFluid>();
    ModelFixture<2> f(ModelFixture<2>::defaultOptions(), fluid);
    prepare(f);
    const FdJacobianReport r = compareJacobian<2>(*f.model, kDt, 200, false);
    EXPECT_FALSE(r.pass());
    ASSERT_FALSE(r.worst.empty());
    const FdJacobianEntry& e = r.worst.front();
    EXPECT_EQ(e.columnCell, 4);
    EXPECT_EQ(e.columnVariable, 1);
    EXPECT_EQ(e.rowCell, 4);
    EXPECT_GT(e.error, 1e-5);
    EXPECT_NEAR(e.central, e.forward, 1e-3 * std::fabs(e.central));  // the residual itself is smooth
    EXPECT_GT(std::fabs(e.assembled - e.central), 1e-3 * std::fabs(e.central));
    EXPECT_GE(r.failedColumns, 1);
    EXPECT_EQ(r.maxError(), e.error);
    EXPECT_NE(formatFdJacobianReport(r).find(" -> FAIL\n"), std::string::npos);
}

TEST(FdJacobian, KinkCountsAsOneSidedAndPasses) {
    auto fluid = std::make_shared<KinkedFluid>();
    ModelFixture<2> f(ModelFixture<2>::defaultOptions(), fluid);
    prepare(f);
    fluid->kink = f.model->primaryVariables()[4 * 2];
    const FdJacobianReport r = compareJacobian<2>(*f.model, kDt, 200, false);
    EXPECT_GT(r.oneSidedEntries, 0);
    EXPECT_TRUE(r.pass()) << formatFdJacobianReport(r);
}

// A second kink within the nominal step (20 Pa) spoils the upper side's difference there: the column
// is differenced again at 1e-2 of the step, where the upper side is exact, and passes; a wrong slope
// at the kink still fails.
TEST(FdJacobian, KinkWithinTheStepIsDifferencedAgain) {
    struct Case {
        const char* name;
        double skew;
        bool pass;
    };
    const Case cases[] = {{"slope of the upper side", 1.0, true}, {"slope off by 30 %", 1.3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fluid = std::make_shared<KinkedFluid>();
        ModelFixture<2> f(ModelFixture<2>::defaultOptions(), fluid);
        prepare(f);
        fluid->kink = f.model->primaryVariables()[4 * 2];
        fluid->next = 5.0;
        fluid->skew = c.skew;
        const FdJacobianReport r = compareJacobian<2>(*f.model, kDt, 200, false);
        EXPECT_EQ(r.pass(), c.pass) << formatFdJacobianReport(r);
        EXPECT_GE(r.kinkColumns, 1);
        if (c.pass) {
            EXPECT_GT(r.oneSidedEntries, 0);
            EXPECT_NE(
                formatFdJacobianReport(r).find("columns with a kink within the step (differenced again)"),
                std::string::npos);
        } else {
            ASSERT_FALSE(r.worst.empty());
            EXPECT_EQ(r.worst.front().columnCell, 4);
            EXPECT_EQ(r.worst.front().columnVariable, 0);
        }
    }
}

// A step that would take the water's fraction below 0 is not taken: at the bound the difference looks
// into the range only, so a slope taken from beyond the bound fails; near the bound a column that bends
// on the scale of the water's trace is differenced again on that scale, and one whose trace lies below
// the rounding of the fractions is not compared.
TEST(FdJacobian, StepsStayWithinTheRangeOfAMassFraction) {
    struct Case {
        const char* label;
        double water;  // in cell 4; the curvature scale is the same
        double beyond;
        bool extensionSlope;
        std::int64_t failed, bounded, unresolved;
    };
    const std::vector<Case> cases = {
        {"inside", 0.3, 0.0, false, 0, 0, 0},           {"trace", 1e-5, 0.0, false, 0, 0, 0},
        {"below rounding", 1e-12, 0.0, false, 0, 0, 1}, {"at the bound", 0.0, 5.0, false, 0, 1, 0},
        {"slope from beyond", 0.0, 5.0, true, 1, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        auto fluid = std::make_shared<TraceFluid>();
        fluid->trace = k.water > 0.0 ? k.water : 1.0;
        fluid->beyond = k.beyond;
        fluid->extensionSlope = k.extensionSlope;
        ModelFixture<2> f(ModelFixture<2>::defaultOptions(), fluid);
        prepare(f);
        f.model->setUnknown(4 * 2 + 1, 1.0 - k.water);
        const FdJacobianReport r = compareJacobian<2>(*f.model, kDt, 200, false);
        EXPECT_EQ(r.failedColumns, k.failed) << formatFdJacobianReport(r);
        EXPECT_EQ(r.boundedColumns, k.bounded);
        EXPECT_EQ(r.unresolvedColumns, k.unresolved);
        EXPECT_EQ(r.pass(), k.failed == 0);
        if (k.failed == 0) continue;
        const FdJacobianEntry& e = r.worst.front();
        EXPECT_EQ(e.columnCell, 4);
        EXPECT_EQ(e.columnVariable, 1);
        EXPECT_TRUE(std::isnan(e.forward));  // the step up would leave the range
    }
}

TEST(FdJacobian, SamplingAndSwitches) {
    struct Case {
        std::int32_t cells;
        std::int32_t sampled;  // 12 cells: stride 12 / cells, ceil(12 / stride) sampled
    };
    for (const Case c : {Case{200, 12}, Case{12, 12}, Case{5, 6}, Case{4, 4}, Case{1, 1}, Case{0, 1}}) {
        ModelFixture<2> f(ModelFixture<2>::defaultOptions(), probeFluid());
        prepare(f);
        f.model->setUpwindFrozen(false);
        f.model->setWellElimination(true);
        const FdJacobianReport r = compareJacobian<2>(*f.model, kDt, c.cells, c.cells == 4);
        EXPECT_EQ(r.sampledCells, c.sampled) << c.cells;
        EXPECT_EQ(r.columns, 2 * c.sampled) << c.cells;
        EXPECT_EQ(r.upstreamFrozen, c.cells != 4);
        EXPECT_FALSE(f.model->upwindFrozen());  // restored
        EXPECT_TRUE(f.model->wellsEliminated());
    }
}

TEST(FdJacobian, ReportText) {
    FdJacobianReport r;
    r.sampledCells = 12;
    r.variables = 3;
    r.columns = 36;
    r.failedColumns = 1;
    r.oneSidedEntries = 2;
    r.worst.push_back({2.5e-3, 4, 0, 5, 1, 1.25, 1.5, 1.5000001, 1.4999999, 2.2e7});
    EXPECT_EQ(formatFdJacobianReport(r),
              "FDJAC 12 cells x 3 variables (36 columns): max scaled error 2.500e-03, 1 columns > 1e-5, 2 "
              "one-sided "
              "(kink) entries, upstream frozen -> FAIL\n"
              "  err 2.500e-03  column cell 4 var 0 (x 2.2e+07)  row cell 5 eq 1  AD 1.25000000e+00  FD "
              "1.50000000e+00 "
              "(fwd 1.50000010e+00 bwd 1.49999990e+00)\n");
    r.boundedColumns = 3;
    r.unresolvedColumns = 4;
    r.upstreamFrozen = false;
    EXPECT_EQ(formatFdJacobianReport(r).substr(0, formatFdJacobianReport(r).find('\n')),
              "FDJAC 12 cells x 3 variables (36 columns): max scaled error 2.500e-03, 1 columns > 1e-5, 2 "
              "one-sided (kink) entries, 3 columns at a bound (one side), 4 columns at a trace too small to "
              "difference (not compared) -> FAIL");
    FdJacobianReport empty;
    empty.variables = 2;
    empty.upstreamFrozen = false;
    EXPECT_EQ(
        formatFdJacobianReport(empty),
        "FDJAC 0 cells x 2 variables (0 columns): max scaled error 0.000e+00, 0 columns > 1e-5, 0 one-sided "
        "(kink) entries -> PASS\n");
}

TEST(FdJacobian, TriggerFields) {
    struct Case {
        const char* text;
        bool set;
        std::int32_t step, iteration, cells;
    };
    const std::vector<Case> cases = {
        {nullptr, false, 0, 1, 200}, {"0", true, 0, 1, 200},     {"", true, 0, 1, 200},
        {"2,3", true, 2, 3, 200},    {"1,0,50", true, 1, 0, 50}, {"x", true, 0, 1, 200},
    };
    for (const Case& c : cases) {
        const FdJacobianTrigger t = parseFdJacobianTrigger(c.text);
        EXPECT_EQ(t.set, c.set) << (c.text ? c.text : "(unset)");
        EXPECT_EQ(t.step, c.step);
        EXPECT_EQ(t.iteration, c.iteration);
        EXPECT_EQ(t.cells, c.cells);
    }
}

// The check at the second Newton iteration of the first step ends the program with its verdict.
template <class Fluid>
void newtonWithCheck(const std::string& trigger) {
    ModelFixture<2> f(ModelFixture<2>::defaultOptions(), std::make_shared<Fluid>());
    prepare(f);
    RunOptions run;
    run.verbose = 0;
    run.developer.diagnostics.fdJacobian = parseFdJacobianTrigger(trigger.c_str());
    SimulatorProbe<2> sim(*f.model, f.spec, run);
    f.model->buildPattern(sim.pattern);
    sim.newton(0.0, kDt);
}

TEST(FdJacobian, ExitCodeCarriesTheVerdict) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(newtonWithCheck<ProbeFluid<2>>("0"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(newtonWithCheck<SkewedFluid>("0,0,6"), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace zan

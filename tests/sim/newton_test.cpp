// The Newton iteration: its decision rules, a closed black-oil box converged to the case's
// tolerances, the iteration limits, and the parallel loop bodies of the driver.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fluids/black_oil_natural.hpp"
#include "model/model.hpp"
#include "model/model_fixture.hpp"
#include "model/well_terms_fixture.hpp"
#include "sim/loop_bodies_impl.hpp"
#include "sim/newton_rules.hpp"
#include "sim/simulator_probe.hpp"
#include "solvers/block_system.hpp"

namespace zan {
namespace {

using newtonrules::AcceptanceInput;
using newtonrules::Decision;

constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- decision rules ----------------------------------------------------------------------------------

TEST(NewtonRules, EffectiveTolerancesRelaxOnlyWhereAllowed) {
    struct Case {
        bool relax;
        std::int32_t k;
        double pvFraction;
        double cnv;
        double mb;
    };
    // NEWTONCYC 12, CNVTOL 0.001, MBTOL 1e-7.
    const std::vector<Case> cases = {
        {false, 12, 0.02, 0.001, 1e-7},  // relaxation off: the case's tolerances
        {true, 12, 0.5, 1.0, 1e-6},      // last iteration: CNV 1, MB raised to 1e-6
        {true, 3, 0.02, 1.0, 1e-7},      // a small non-converged pore volume
        {true, 3, 0.0, 0.001, 1e-7},     // nothing left unconverged: strict CNV
        {true, 3, 0.03, 0.001, 1e-7},    // 3 % is not below 3 %
    };
    for (const Case& c : cases) {
        const auto t = newtonrules::effectiveTolerances(c.relax, c.k, 12, c.pvFraction, 0.001, 1e-7);
        EXPECT_DOUBLE_EQ(t.cnv, c.cnv) << "k " << c.k << " pv " << c.pvFraction;
        EXPECT_DOUBLE_EQ(t.mb, c.mb) << "k " << c.k << " pv " << c.pvFraction;
    }
    EXPECT_DOUBLE_EQ(newtonrules::effectiveTolerances(true, 12, 12, 0.5, 0.001, 1e-5).mb, 1e-5);
}

AcceptanceInput iterate(std::int32_t k, double cnv, double mbw, double mbu, double well) {
    AcceptanceInput in;
    in.k = k;
    in.maxIterations = 12;
    in.minIterations = 1;
    in.m = {cnv, mbw, mbu, well};
    in.tol = {0.001, 1e-7};
    in.wellTolerance = 1e-6;
    return in;
}

TEST(NewtonRules, AcceptanceRulesInOrder) {
    struct Case {
        const char* what;
        AcceptanceInput in;
        Decision expected;
    };
    std::vector<Case> cases;
    cases.push_back({"all measures within tolerance", iterate(2, 1e-4, 1e-8, 1e-8, 1e-7), Decision::Accept});
    cases.push_back({"iteration 0 of a small model is never accepted", iterate(0, 0.0, 0.0, 0.0, 0.0),
                     Decision::Continue});
    {
        AcceptanceInput in = iterate(0, 0.5e-6, 0.5e-10, 0.5e-10, 0.5e-9);
        in.largeModel = true;
        cases.push_back({"large model at iteration 0, 1000 times inside", in, Decision::Accept});
        in.m.mbw = 2e-10;
        cases.push_back({"large model, weighted balance not 1000 times inside", in, Decision::Continue});
    }
    cases.push_back(
        {"weighted balance off: first fallback", iterate(2, 1e-4, 1e-6, 1e-8, 1e-7), Decision::TakeFallback});
    {
        AcceptanceInput in = iterate(3, 1e-4, 1e-6, 1e-8, 1e-7);
        in.fallbackExists = true;
        in.fallbackIteration = 2;
        cases.push_back({"strict at s + 1: iterate on", in, Decision::Continue});
        in.k = 4;
        cases.push_back({"strict beyond s + 1: accepted as it is", in, Decision::Accept});
        in.m = {0.5, 1e-3, 1e-3, 1e-7};
        cases.push_back({"not strict beyond s + 1: fallback restored", in, Decision::RestoreFallback});
        in.k = 3;
        cases.push_back({"not strict at s + 1: iterate on", in, Decision::Continue});
        in.k = 12;
        in.fallbackIteration = 11;
        cases.push_back(
            {"not strict at the last iteration: fallback restored", in, Decision::RestoreFallback});
    }
    {
        AcceptanceInput in = iterate(12, 1e-4, 1e-3, 1e-8, 1e-7);
        in.headsSettled = false;
        cases.push_back({"strict at the last iteration, heads off: fails", in, Decision::Continue});
        in.k = 5;
        in.m.mbw = 1e-8;
        cases.push_back({"heads not settled: iterate on, no fallback", in, Decision::Continue});
    }
    {
        AcceptanceInput in = iterate(4, 1e-4, 1e-6, 1e-8, 1e-7);
        in.stalled = true;
        cases.push_back({"strict but weighted balance off and stalled", in, Decision::AcceptStagnated});
        in.m = {1e-4, 1e-6, 5e-7, 1e-7};
        cases.push_back({"stalled within 10 MBTOL", in, Decision::AcceptStagnated});
        in.m.mbu = 2e-6;
        cases.push_back({"stalled beyond 10 MBTOL", in, Decision::Continue});
    }
    {
        // *RELAXCNV at NEWTONCYC with MBTOL 1e-7: cnv 0.5 and mbu 5e-7 pass (MB becomes 1e-6).
        AcceptanceInput in = iterate(12, 0.5, 5e-7, 5e-7, 1e-7);
        in.tol = newtonrules::effectiveTolerances(true, 12, 12, 0.5, 0.001, 1e-7);
        cases.push_back({"relaxed last iteration", in, Decision::Accept});
    }
    for (const Case& c : cases) EXPECT_EQ(newtonrules::decide(c.in), c.expected) << c.what;
}

// The measures named on an iteration line as holding the iterate open: each one outside its
// tolerance, the weighted balance with the unweighted one, nothing for an iterate that passes.
TEST(NewtonRules, HeldOpenNamesEveryMeasureOutsideItsTolerance) {
    struct Case {
        const char* what;
        AcceptanceInput in;
        bool cnv, mb, well, minIterations, heads;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"all within: nothing holds", iterate(2, 1e-4, 1e-8, 1e-8, 1e-7), false, false, false, false, false});
    cases.push_back(
        {"only the wells", iterate(3, 5e-6, 5e-10, 5e-10, 9e-4), false, false, true, false, false});
    cases.push_back(
        {"CNV at its tolerance holds", iterate(2, 1e-3, 1e-8, 1e-8, 1e-7), true, false, false, false, false});
    cases.push_back({"weighted balance alone holds as mb", iterate(2, 1e-4, 1e-6, 1e-8, 1e-7), false, true,
                     false, false, false});
    cases.push_back({"everything off", iterate(1, 0.5, 1e-3, 1e-3, 2.0), true, true, true, false, false});
    cases.push_back(
        {"iteration 0 below MINCYC", iterate(0, 1e-4, 1e-8, 1e-8, 1e-7), false, false, false, true, false});
    {
        AcceptanceInput in = iterate(4, 1e-4, 1e-8, 1e-8, 1e-7);
        in.headsSettled = false;
        cases.push_back({"unsettled heads", in, false, false, false, false, true});
        in.headsSettled = true;
        in.tol = newtonrules::effectiveTolerances(true, 4, 12, 0.01, 0.001, 1e-7);
        in.m.cnv = 0.5;
        cases.push_back({"relaxed CNV passes", in, false, false, false, false, false});
    }
    for (const Case& c : cases) {
        const newtonrules::HeldOpen h = newtonrules::heldOpen(c.in);
        EXPECT_EQ(h.cnv, c.cnv) << c.what;
        EXPECT_EQ(h.mb, c.mb) << c.what;
        EXPECT_EQ(h.well, c.well) << c.what;
        EXPECT_EQ(h.minIterations, c.minIterations) << c.what;
        EXPECT_EQ(h.heads, c.heads) << c.what;
        // An iterate the strict test passes with a met weighted balance is never said to be held.
        EXPECT_EQ(h.any(), !(newtonrules::isStrict(c.in) && c.in.m.mbw < c.in.tol.mb && c.in.headsSettled))
            << c.what;
    }
}

// Every path that ends the iteration with an iterate (strict, at the last iteration, stagnated, the
// fallback) passes only with settled multi-segment-well heads; unsettled heads iterate on or bring back
// a fallback that was taken with settled heads.
TEST(NewtonRules, UnsettledHeadsAreNeverAccepted) {
    struct Case {
        const char* what;
        AcceptanceInput in;
        Decision settled;    // the decision with settled heads
        Decision unsettled;  // the same iterate with unsettled heads
    };
    std::vector<Case> cases;
    cases.push_back({"strict", iterate(2, 1e-4, 1e-8, 1e-8, 1e-7), Decision::Accept, Decision::Continue});
    cases.push_back({"strict at the last iteration", iterate(12, 1e-4, 1e-3, 1e-8, 1e-7), Decision::Accept,
                     Decision::Continue});
    {
        AcceptanceInput in = iterate(0, 0.5e-6, 0.5e-10, 0.5e-10, 0.5e-9);
        in.largeModel = true;
        cases.push_back({"large model at iteration 0", in, Decision::Accept, Decision::Continue});
    }
    cases.push_back({"strict, weighted balance off", iterate(2, 1e-4, 1e-6, 1e-8, 1e-7),
                     Decision::TakeFallback, Decision::Continue});
    {
        AcceptanceInput in = iterate(4, 1e-4, 1e-6, 1e-8, 1e-7);
        in.stalled = true;
        cases.push_back({"strict and stalled", in, Decision::AcceptStagnated, Decision::Continue});
        in.m = {1e-4, 1e-6, 5e-7, 1e-7};
        cases.push_back({"stalled within 10 MBTOL", in, Decision::AcceptStagnated, Decision::Continue});
    }
    {
        AcceptanceInput in = iterate(4, 1e-4, 1e-6, 1e-8, 1e-7);
        in.fallbackExists = true;
        in.fallbackIteration = 2;
        cases.push_back({"strict beyond s + 1", in, Decision::Accept, Decision::RestoreFallback});
        in.k = 3;
        cases.push_back({"strict at s + 1", in, Decision::Continue, Decision::Continue});
        in.k = 12;
        in.m = {0.5, 1e-3, 1e-3, 1e-7};
        in.fallbackIteration = 11;
        cases.push_back(
            {"not strict at the last iteration", in, Decision::RestoreFallback, Decision::RestoreFallback});
    }
    {
        AcceptanceInput in = iterate(12, 0.5, 5e-7, 5e-7, 1e-7);
        in.tol = newtonrules::effectiveTolerances(true, 12, 12, 0.5, 0.001, 1e-7);
        cases.push_back({"relaxed last iteration", in, Decision::Accept, Decision::Continue});
    }
    const auto accepts = [](Decision d) {
        return d == Decision::Accept || d == Decision::AcceptStagnated || d == Decision::TakeFallback;
    };
    for (Case& c : cases) {
        EXPECT_EQ(newtonrules::decide(c.in), c.settled) << c.what;
        c.in.headsSettled = false;
        const Decision d = newtonrules::decide(c.in);
        EXPECT_EQ(d, c.unsettled) << c.what;
        EXPECT_FALSE(accepts(d)) << c.what;
        // A fallback is restored only when one was taken (with settled heads) before.
        if (d == Decision::RestoreFallback) {
            EXPECT_TRUE(c.in.fallbackExists) << c.what;
        }
    }
}

TEST(NewtonRules, OscillationDampsAndRecoveryRelaxes) {
    using History = std::vector<std::vector<double>>;
    const History oscillating = {{1.0, 0.5}, {2.0, 0.4}, {1.05, 0.3}};  // eq 0 back near a, far from b
    const History settling = {{1.0, 0.5}, {0.5, 0.4}, {0.25, 0.3}};
    const History zeroNewest = {{1.0, 0.5}, {2.0, 0.4}, {0.0, 0.3}};  // an exact 0 is ignored
    EXPECT_TRUE(newtonrules::oscillating(oscillating));
    EXPECT_FALSE(newtonrules::oscillating(settling));
    EXPECT_FALSE(newtonrules::oscillating(zeroNewest));
    EXPECT_FALSE(newtonrules::oscillating({{1.0}, {2.0}}));

    struct Case {
        double omega;
        const History* history;
        bool recover;
        double expected;
    };
    const History two = {{1.0}, {2.0}};
    const std::vector<Case> cases = {
        {1.0, &oscillating, false, 0.9}, {0.55, &oscillating, false, 0.5}, {0.5, &oscillating, true, 0.5},
        {0.7, &settling, false, 0.7},    {0.7, &settling, true, 0.8},      {0.95, &settling, true, 1.0},
        {0.7, &two, true, 0.7},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(newtonrules::nextOmega(c.omega, *c.history, c.recover), c.expected, 1e-12) << c.omega;
}

TEST(NewtonRules, EarlyCutAfterStalledProgress) {
    // ZAN_EARLYCUT 3, tc 0.001, CNV 5, 2, 3, 3, 3 over iterations 0 .. 4: the cut fires at 4.
    const std::vector<double> cnv = {5.0, 2.0, 3.0, 3.0, 3.0};
    double best = 1e300;
    std::int32_t bestIt = 0;
    std::int32_t cutAt = -1;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(cnv.size()) && cutAt < 0; ++k) {
        if (cnv[static_cast<std::size_t>(k)] < best) {
            best = cnv[static_cast<std::size_t>(k)];
            bestIt = k;
        } else if (newtonrules::earlyCut(3, k, bestIt, best, 0.001)) {
            cutAt = k;
        }
    }
    EXPECT_EQ(cutAt, 4);
    EXPECT_FALSE(newtonrules::earlyCut(0, 10, 0, 5.0, 0.001));   // off
    EXPECT_FALSE(newtonrules::earlyCut(3, 10, 0, 0.05, 0.001));  // best within 100 tc
}

TEST(NewtonRules, BacktrackTrigger) {
    struct Case {
        const char* what;
        bool enabled;
        bool valid;
        std::int32_t k;
        std::int32_t backtracks;
        double lastCnv;
        double measure;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"growth above 10x and above 1", true, true, 2, 0, 0.5, 6.0, true},
        {"growth above 10x but below 1", true, true, 2, 0, 0.05, 0.9, false},
        {"above 1 but below 10x", true, true, 2, 0, 0.5, 4.0, false},
        {"non-finite residual", true, true, 2, 0, 0.5, kInf, true},
        {"NaN residual", true, true, 2, 0, 0.5, std::nan(""), true},
        {"switched off", false, true, 2, 0, 0.5, kInf, false},
        {"no snapshot", true, false, 2, 0, 0.5, kInf, false},
        {"first iteration", true, true, 0, 0, 0.5, kInf, false},
        {"limit reached", true, true, 5, 4, 0.5, kInf, false},
        {"no previous CNV", true, true, 2, 0, -1.0, kInf, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newtonrules::backtrackApplies(c.enabled, c.valid, c.k, c.backtracks, 4, c.lastCnv,
                                                c.measure, 10.0),
                  c.expected)
            << c.what;
}

// ---- the iteration on a closed box -----------------------------------------------------------------

// Sum of the component masses, per component.
template <int N>
std::vector<double> masses(Model<N>& m) {
    m.updateCellProperties();
    return m.componentMasses();
}

// A closed 3 x 2 x 2 box out of gravity-capillary equilibrium: water and gas segregate.
template <int N>
struct ClosedBox {
    modeltest::ModelFixture<N> f;
    RunOptions run;
    std::unique_ptr<SimulatorProbe<N>> sim;

    ClosedBox() {
        if constexpr (N >= 3) {
            f.setUniform(250e5, 0.35, 0.15, kThreePhase);
        } else {
            f.setUniform(250e5, 0.45);
        }
        // A wetter bottom layer sets up counter-current flow.
        for (int c = 6; c < f.cellCount(); ++c) f.model->setUnknown(static_cast<std::size_t>(c) * N + 1, 0.6);
        f.model->saveTimeLevel();
        run.verbose = 0;
        sim = std::make_unique<SimulatorProbe<N>>(*f.model, f.spec, run);
        f.model->buildPattern(sim->pattern);
    }
};

template <int N>
void expectConverged() {
    ClosedBox<N> box;
    Model<N>& m = *box.f.model;
    SimulatorProbe<N>& sim = *box.sim;
    const std::vector<double> before = masses(m);
    const double dt = 20.0 * 86400.0;

    ASSERT_TRUE(sim.newton(0.0, dt)) << "N = " << N;

    // The accepted iterate meets the case's tolerances when assembled again.
    std::vector<double> r;
    m.setUpwindFrozen(false);
    m.assemble(dt, sim.pattern, r);
    const NewtonMeasures measures = m.convergenceMeasures(r, dt, box.f.spec.convergenceTolerance);
    EXPECT_LT(measures.maxCnv, box.f.spec.convergenceTolerance);
    EXPECT_LT(measures.materialBalanceUnweighted, box.f.spec.materialBalanceTolerance);

    // Iteration bookkeeping: the accepted index, one assembly per index.
    EXPECT_GE(sim.newtonSolver.record().lastNewtonIts, 1);
    EXPECT_EQ(sim.stats.newtonIterations, sim.newtonSolver.record().lastNewtonIts);
    EXPECT_EQ(sim.stats.newtonIterationsTotal, sim.newtonSolver.record().lastNewtonIts + 1);
    EXPECT_GT(sim.stats.linearIterations + sim.stats.directSolves, 0);

    // The box is closed: every component's mass is kept.
    const std::vector<double> after = masses(m);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t c = 0; c < after.size(); ++c)
        EXPECT_NEAR(after[c], before[c], 1e-6 * std::max(1.0, before[c])) << "component " << c;

    // Changes over the step, against the step start.
    EXPECT_GT(sim.stepMeasures.maxDp, 0.0);
    EXPECT_GT(sim.stepMeasures.maxDs, 0.0);
    EXPECT_LT(sim.stepMeasures.maxDs, 0.5);
    EXPECT_EQ(sim.stepMeasures.maxDtemp, 0.0);
    double largest = 0.0;
    for (std::size_t c = 0; c < m.props.size(); ++c)
        largest =
            std::max(largest, std::fabs(m.primaryVariables()[c * N] - sim.stepMeasures.startPressure[c]));
    EXPECT_DOUBLE_EQ(sim.stepMeasures.maxDp, largest);
}

TEST(NewtonIteration, ConvergesAClosedBox) {
    expectConverged<2>();
    expectConverged<3>();
}

TEST(NewtonIteration, IterationLimits) {
    struct Case {
        std::int32_t newtonCycles;
        std::int32_t minCycles;
        std::int32_t assemblies;  // newtonIterationsTotal
        bool converged;
    };
    const std::vector<Case> cases = {
        {-1, 1, 0, false},  // no iteration at all
        {0, 1, 1, false},   // iterate 0 of a small model is never accepted with MINCYC 1
        {1, 1, 2, false},   // one update is not enough from this state
    };
    for (const Case& c : cases) {
        ClosedBox<3> box;
        box.f.spec.maxNewtonIterations = c.newtonCycles;
        box.f.spec.minNewtonIterations = c.minCycles;
        EXPECT_EQ(box.sim->newton(0.0, 20.0 * 86400.0), c.converged) << "NEWTONCYC " << c.newtonCycles;
        EXPECT_EQ(box.sim->stats.newtonIterationsTotal, c.assemblies) << "NEWTONCYC " << c.newtonCycles;
        EXPECT_EQ(box.sim->stats.newtonIterations, 0);
    }
}

// The probe fluid with a water density that is not a number in one cell.
class NanFluid : public modeltest::ProbeFluid<2> {
  public:
    void evaluateCell(int c, int region, const double* x, std::uint8_t state, const Value& t, Props& out,
                      Value sat[3]) const override {
        ProbeFluid<2>::evaluateCell(c, region, x, state, t, out, sat);
        if (c == 4) out.rho[0] = Value(std::nan(""));
    }
};

TEST(NewtonIteration, NonFiniteResidualFailsTheStep) {
    modeltest::ModelFixture<2> f(modeltest::ModelFixture<2>::defaultOptions(), std::make_shared<NanFluid>());
    f.setUniform(250e5, 0.4);
    f.model->saveTimeLevel();
    RunOptions run;
    run.verbose = 2;
    SimulatorProbe<2> sim(*f.model, f.spec, run);
    f.model->buildPattern(sim.pattern);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(sim.newton(0.0, 86400.0));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("    non-finite residual: cell ", 0), 0u) << out;
    EXPECT_NE(out.find(" | S "), std::string::npos) << out;
    EXPECT_EQ(sim.stats.newtonIterationsTotal, 1);
    EXPECT_EQ(sim.stats.linearIterations + sim.stats.directSolves, 0);
}

TEST(NewtonIteration, BacktrackingKeepsTheConvergedResult) {
    // With *BACKTRACK on a smooth problem the snapshot is taken every iteration but never used.
    ClosedBox<3> box;
    box.f.spec.backtracking = true;
    ASSERT_TRUE(box.sim->newton(0.0, 20.0 * 86400.0));
    EXPECT_TRUE(box.sim->newtonSolver.record().snapshot.valid());
    EXPECT_EQ(box.sim->newtonSolver.record().snapshot.backtracks(), 0);
    EXPECT_EQ(box.sim->newtonSolver.record().snapshot.unknowns().size(),
              box.f.model->primaryVariables().size());
}

TEST(NewtonIteration, BacktrackHalvesTheUpdateFromTheSnapshot) {
    ClosedBox<3> box;
    SimulatorProbe<3>& sim = *box.sim;
    Model<3>& m = *box.f.model;
    box.f.spec.backtracking = true;
    sim.saveIterate();
    const std::vector<double> start = m.primaryVariables();
    sim.update.assign(m.primaryVariables().size(), 0.0);
    for (std::size_t c = 0; c < m.props.size(); ++c) sim.update[c * 3] = -4e5;  // raise every pressure
    m.updateCellProperties();
    sim.newtonSolver.record().snapshot.setLastCnv(0.5);

    struct Step {
        double measure;
        bool taken;
        double pressureRise;  // over the snapshot
    };
    const std::vector<Step> steps = {{2.0, false, 0.0}, {6.0, true, 2e5}, {kInf, true, 1e5}};
    for (const Step& s : steps) {
        m.setCellState(start, m.phaseStates());
        EXPECT_EQ(sim.backtrack(3, s.measure), s.taken) << s.measure;
        if (s.taken) {
            EXPECT_NEAR(m.primaryVariables()[0] - start[0], s.pressureRise, 1e-6) << s.measure;
        }
    }
    EXPECT_EQ(sim.newtonSolver.record().snapshot.backtracks(), 2);
}

TEST(NewtonIteration, BacktrackHalvesTheWellPressureStepFromTheSnapshot) {
    // The well equations assembled at the rejected iterate do not hold at the snapshot: the wells take
    // half of the pressure change they were given, not a change derived again from those equations.
    modeltest::WellCase<3> c(
        {modeltest::producerSpec({modeltest::constraint(WellControlType::Sto, true, 0.002)}),
         modeltest::injectorSpec({modeltest::constraint(WellControlType::Bhp, true, 400e5)})});
    Model<3>& m = c.model();
    c.f.spec.backtracking = true;
    RunOptions run;
    run.verbose = 0;
    SimulatorProbe<3> sim(m, c.f.spec, run);
    m.buildPattern(sim.pattern);
    std::vector<double> residual;
    m.assemble(86400.0, sim.pattern, residual);

    sim.saveIterate();
    const std::vector<double> bhp0 = {m.wells[0].bhp, m.wells[1].bhp};
    sim.update.assign(m.primaryVariables().size(), 0.0);
    for (std::size_t q = 0; q < m.primaryVariables().size(); q += 3)
        sim.update[q] = -3e5;  // raise every pressure
    double dp = 0.0;
    double dz = 0.0;
    m.applyUpdate(sim.update, dp, dz);
    sim.keepBacktrackStep();
    const std::vector<double> step = {m.wells[0].bhp - bhp0[0], m.wells[1].bhp - bhp0[1]};
    ASSERT_GT(std::fabs(step[0]), 1e3);

    // The rejected iterate is assembled (new well equations), then backtracked twice.
    m.updateCellProperties();
    m.assemble(86400.0, sim.pattern, residual);
    sim.newtonSolver.record().snapshot.setLastCnv(0.5);
    for (const double fraction : {0.5, 0.25}) {
        ASSERT_TRUE(sim.backtrack(3, std::numeric_limits<double>::infinity()));
        for (std::size_t w = 0; w < 2; ++w)
            EXPECT_NEAR(m.wells[w].bhp, bhp0[w] + fraction * step[w], 1e-6 * std::fabs(bhp0[w])) << w;
    }
}

// The Newton loop sets each well on a rate control to the bottom-hole pressure that meets its target at
// the current cells before it assembles; a target met only beyond the well's BHP limit puts the well
// on that limit, and where a connection would flow back the target is met with the assembled well
// equation's rates (no connection flowing back). A BHP-controlled well keeps its pressure. NEWTONCYC 0
// stops the solve after the first assembly, so the wells are seen as the loop left them for it.
TEST(NewtonIteration, RateControlledWellsMeetTheirTargetsBeforeTheAssembly) {
    struct Case {
        const char* what;
        double limitAbove;  // the producer's BHP limit above the BHP of its target, Pa; < 0 none
        bool backflow;      // the first connection's cell drops below the BHP of the target
    };
    const std::vector<Case> cases = {
        {"target met", -1.0, false},
        {"beyond the BHP limit: the well goes to the limit", 10e5, false},
        {"a connection would flow back: met with the assembled rates", -1.0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const double target = 0.002;
        modeltest::WellCase<3> c(
            {modeltest::producerSpec({modeltest::constraint(WellControlType::Sto, true, target)}),
             modeltest::injectorSpec({modeltest::constraint(WellControlType::Bhp, true, 400e5)})});
        Model<3>& m = c.model();
        Well& producer = m.wells[0];
        const double startBhp = producer.bhp;
        const double injectorBhp = m.wells[1].bhp;
        if (k.backflow) {
            // 3 MPa below the other connection's cell: that connection alone meets the target at a
            // BHP above this cell's pressure.
            const auto cell = [&](std::size_t i) {
                return static_cast<std::size_t>(producer.perforations[i].cell);
            };
            m.setUnknown(cell(0) * 3, m.primaryVariables()[cell(1) * 3] - 3e6);
            m.updateCellProperties();
        }
        const double met = m.bhpForRate(producer, producer.controls[0]);
        ASSERT_TRUE(std::isfinite(met));
        ASSERT_GT(std::fabs(met - startBhp), 1e5);
        if (k.limitAbove > 0.0) {
            WellControl limit = producer.controls[0];
            limit.type = WellControlType::Bhp;
            limit.target = met + k.limitAbove;
            producer.controls.push_back(limit);
        }
        c.f.spec.maxNewtonIterations = 0;
        RunOptions run;
        run.verbose = 0;
        SimulatorProbe<3> sim(m, c.f.spec, run);
        m.buildPattern(sim.pattern);
        EXPECT_FALSE(sim.newton(0.0, 86400.0));
        ASSERT_EQ(sim.stats.newtonIterationsTotal, 1);
        if (k.limitAbove > 0.0) {
            EXPECT_EQ(producer.ctl, 1);
            EXPECT_DOUBLE_EQ(producer.bhp, met + k.limitAbove);
            EXPECT_EQ(producer.switches, 1);
            EXPECT_EQ(m.wells[1].bhp, injectorBhp);
            continue;
        }
        ASSERT_EQ(producer.ctl, 0);
        if (k.backflow) {
            // Above the pressure of the lower cell, and the rate without its connection is the target.
            EXPECT_GT(std::fabs(producer.bhp - startBhp), 1e5);
            const double lower =
                m.primaryVariables()[static_cast<std::size_t>(producer.perforations[0].cell) * 3];
            EXPECT_GT(producer.bhp, lower);
            EXPECT_NEAR(m.controlledQuantity(producer, WellControlType::Sto, producer.bhp, true), target,
                        1e-6 * target);
        } else {
            // The step start refreshes the wellbore heads: the BHP that meets the target moves a little.
            EXPECT_NEAR(producer.bhp, met, 1e4);
            EXPECT_NEAR(m.controlledRate(producer, 0, producer.bhp), target, 1e-6 * target);
        }
        EXPECT_EQ(m.wells[1].bhp, injectorBhp);
    }
}

// ---- parallel loop bodies --------------------------------------------------------------------------

TEST(NewtonLoopBodies, ContiguousRangesCoverEveryItemOnce) {
    struct Case {
        std::int64_t n;
        int threads;
    };
    for (const Case& c : std::vector<Case>{{10, 3}, {3, 8}, {0, 4}, {100, 1}, {7, 7}}) {
        std::vector<int> seen(static_cast<std::size_t>(c.n), 0);
        std::int64_t expectedBegin = 0;
        for (int t = 0; t < c.threads; ++t) {
            std::int64_t b = 0;
            std::int64_t e = 0;
            simloop::threadRange(c.n, t, c.threads, b, e);
            EXPECT_EQ(b, expectedBegin);
            const std::int64_t q = c.n / c.threads;
            EXPECT_EQ(e - b, q + (t < c.n % c.threads ? 1 : 0));
            for (std::int64_t i = b; i < e; ++i) ++seen[static_cast<std::size_t>(i)];
            expectedBegin = e;
        }
        for (int s : seen) EXPECT_EQ(s, 1);
    }
}

TEST(NewtonLoopBodies, ExceptionsStayInsideTheRegion) {
    // More threads than items: the surplus threads get empty ranges.
    std::vector<int> done(3, 0);
    const auto run = [&] {
        simloop::forEachItem(3, [&](std::int64_t i) {
            done[static_cast<std::size_t>(i)] = 1;
            if (i != 1) throw std::runtime_error("cell " + std::to_string(i) + ": no fluid in place (x =");
        });
    };
    std::string message;
    try {
        run();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    EXPECT_TRUE(message == "cell 0: no fluid in place (x =" || message == "cell 2: no fluid in place (x =")
        << message;
    EXPECT_EQ(done, (std::vector<int>{1, 1, 1}));
    EXPECT_NO_THROW(simloop::forEachItem(0, [](std::int64_t) { throw std::runtime_error("never"); }));
}

TEST(NewtonLoopBodies, ReductionsMatchASerialPass) {
    std::vector<double> v(100003);
    std::vector<double> w(v.size());
    double serial = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = std::sin(0.001 * static_cast<double>(i));
        w[i] = 1.0 + 1e-5 * static_cast<double>(i);
        serial += (v[i] * w[i]) * (v[i] * w[i]);
    }
    EXPECT_NEAR(simloop::weightedNorm(v, w), std::sqrt(serial), 1e-10 * std::sqrt(serial));
    // The norm is the same bit for bit on every team, as the adaptive linear tolerance needs.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const double one = simloop::weightedNorm(v, w);
    for (const int team : {2, 3, 5, 8}) {
        omp_set_num_threads(team);
        for (int repeat = 0; repeat < 3; ++repeat)
            EXPECT_EQ(simloop::weightedNorm(v, w), one) << "team " << team;
    }
    omp_set_num_threads(threads);
    EXPECT_EQ(simloop::firstNonFinite(v), -1);
    v[70001] = std::nan("");
    v[90000] = kInf;
    EXPECT_EQ(simloop::firstNonFinite(v), 70001);
    EXPECT_FALSE(simloop::allFinite(v));
}

// The value exceeded in at most a fraction of the weight: the largest at fraction 0, the cells of no
// weight never decide, and past the first ordered head of the pairs the search widens.
TEST(NewtonLoopBodies, ValueExceededInAFractionOfTheWeight) {
    using Pairs = std::vector<std::pair<double, double>>;
    Pairs tenEqual;
    for (int i = 1; i <= 10; ++i) tenEqual.push_back({static_cast<double>(i), 1.0});
    // 1000 values 0 ... 999 of weight 1, except the 100 largest of no weight: 9 weights of 900 are
    // allowed at 1 %, so the tenth weighted value (890) is the answer, beyond the first 64 ordered.
    Pairs wide;
    for (int i = 0; i < 1000; ++i) wide.push_back({static_cast<double>((i * 7919) % 1000), 1.0});
    for (auto& v : wide)
        if (v.first >= 900.0) v.second = 0.0;
    struct Case {
        const char* what;
        Pairs values;
        double fraction;
        double expected;
    };
    const Case cases[] = {
        {"no values", {}, 0.03, 0.0},
        {"fraction 0: the largest", {{3, 1}, {1, 1}, {2, 1}}, 0.0, 3.0},
        {"a tenth of ten equal weights: the largest is left out", tenEqual, 0.1, 9.0},
        {"a fraction between two weights", tenEqual, 0.25, 8.0},
        {"one heavy cell beyond the fraction decides", {{5, 0.5}, {4, 0.1}, {1, 9.4}}, 0.03, 5.0},
        {"a largest value of no weight never decides", {{9, 0}, {2, 1}, {1, 1}}, 0.0, 2.0},
        {"without weight: the largest", {{2, 0}, {5, 0}}, 0.5, 5.0},
        {"the search widens past its first head", wide, 0.01, 890.0},
    };
    for (const Case& c : cases) {
        Pairs values = c.values;
        EXPECT_EQ(simloop::valueExceededInFraction(values, c.fraction), c.expected) << c.what;
    }
}

// The value exceeded in a fraction of the weight over several ranks, each rank a thread with its
// share of the pairs and sums over the ranks at a barrier: the same value, to the bit, as one rank
// holding every pair, for any rank count and any split (blocks or dealt out one by one).
TEST(NewtonLoopBodies, ValueExceededInAFractionIsTheSameOnAnyRankCount) {
    using Pairs = std::vector<std::pair<double, double>>;
    Pairs field;
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 20000; ++i) {
        // Changes spread over decades with ties, pore volumes over two decades, a few of no weight.
        const double change = i % 7 == 0 ? 50.0 : std::pow(10.0, 3.0 * next());
        const double pv = i % 101 == 0 ? 0.0 : std::pow(10.0, 2.0 * next());
        field.push_back({change, pv});
    }
    struct Case {
        int ranks;
        bool dealt;  // pairs dealt out one by one rather than in blocks
        double fraction;
    };
    const Case cases[] = {{2, false, 0.03}, {3, true, 0.03}, {5, false, 0.001},
                          {8, true, 0.3},   {4, false, 0.0}, {7, true, 0.0001}};
    int ownLargestDiffers = 0;
    for (const Case& c : cases) {
        Pairs whole = field;
        const double one = simloop::valueExceededInFraction(whole, c.fraction);
        std::vector<Pairs> parts(static_cast<std::size_t>(c.ranks));
        for (std::size_t i = 0; i < field.size(); ++i) {
            const std::size_t r = c.dealt ? i % parts.size() : i * parts.size() / field.size();
            parts[r].push_back(field[i]);
        }
        std::barrier sync(c.ranks);
        std::vector<std::int64_t> sums(parts.size());
        std::vector<double> maxima(parts.size());
        std::vector<double> results(parts.size());
        std::vector<std::thread> threads;
        for (std::size_t r = 0; r < parts.size(); ++r)
            threads.emplace_back([&, r] {
                const auto sum = [&](std::int64_t v) {
                    sums[r] = v;
                    sync.arrive_and_wait();
                    std::int64_t s = 0;
                    for (std::int64_t x : sums) s += x;
                    sync.arrive_and_wait();
                    return s;
                };
                const auto max = [&](double v) {
                    maxima[r] = v;
                    sync.arrive_and_wait();
                    const double m = *std::max_element(maxima.begin(), maxima.end());
                    sync.arrive_and_wait();
                    return m;
                };
                results[r] = simloop::valueExceededInFraction(parts[r], c.fraction, sum, max);
            });
        for (std::thread& t : threads) t.join();
        for (std::size_t r = 0; r < parts.size(); ++r)
            EXPECT_EQ(results[r], one) << c.ranks << " ranks, fraction " << c.fraction << ", rank " << r;
        // Each rank's own fraction, the largest over the ranks, is not the field's value.
        double ownLargest = 0.0;
        for (Pairs part : parts)
            ownLargest = std::max(ownLargest, simloop::valueExceededInFraction(part, c.fraction));
        if (c.fraction > 0.0) ownLargestDiffers += ownLargest != one ? 1 : 0;
    }
    EXPECT_GT(ownLargestDiffers, 0);
    // The value is one of the pairs' and of weight: at 3 % a change of the spread, not the tie at 50
    // every seventh pair holds, nor the largest.
    Pairs whole = field;
    const double at3 = simloop::valueExceededInFraction(whole, 0.03);
    EXPECT_TRUE(std::any_of(field.begin(), field.end(),
                            [at3](const auto& v) { return v.first == at3 && v.second > 0.0; }));
    EXPECT_LT(at3, std::max_element(field.begin(), field.end())->first);
}

// The step changes of the model: the worst cell's, or with a pore-volume fraction the pressure change
// that only a smaller share of the pore volume exceeds.
TEST(NewtonLoopBodies, StepChangesAtTheWorstCellOrAPoreVolumeFraction) {
    modeltest::ModelFixture<3> f;
    f.setUniform(20e6, 0.3, 0.2, kThreePhase);
    f.model->updateCellProperties();
    const std::size_t cells = static_cast<std::size_t>(f.cellCount());
    std::vector<double> p0(cells), s0(3 * cells), t0(cells);
    simloop::recordStepStart<3>(*f.model, p0, s0, t0);
    f.setCell(0, 25e6, 0.3, 0.2, kThreePhase);   // +5 MPa
    f.setCell(1, 21e6, 0.5, 0.2, kThreePhase);   // +1 MPa, Sw + 0.2
    f.setCell(2, 20e6, 0.35, 0.2, kThreePhase);  // Sw + 0.05
    f.model->updateCellProperties();

    const simloop::StepChanges worst = simloop::stepChanges<3>(*f.model, p0, s0, t0);
    EXPECT_NEAR(worst.pressure, 5e6, 1e-6);
    EXPECT_NEAR(worst.saturation, 0.2, 1e-12);
    EXPECT_EQ(worst.temperature, 0.0);

    // A share just above the worst cell's pore volume: that cell's pressure is left out, the next
    // decides.
    double total = 0.0;
    for (std::size_t c = 0; c < cells; ++c) total += f.model->cells[c].poreVolume;
    const double pv[3] = {f.model->cells[0].poreVolume, f.model->cells[1].poreVolume,
                          f.model->cells[2].poreVolume};
    const double fraction = (std::max(pv[0], pv[1]) + 0.1 * std::min({pv[0], pv[1], pv[2]})) / total;
    const double part = simloop::pressureChangeExceededInFraction<3>(
        *f.model, p0, fraction, [](std::int64_t v) { return v; }, [](double v) { return v; });
    EXPECT_NEAR(part, 1e6, 1e-6);
}

// The limits of the model's Newton update, the one implementation the iteration calls.
TEST(NewtonLoopBodies, UpdateLimitsOfTheModel) {
    modeltest::ModelFixture<3> f;
    f.setUniform(20e6, 0.3, 0.3, kThreePhase);
    f.setCell(1, 1e4, 0.3, 0.3, kThreePhase);
    f.model->updateCellProperties();
    std::vector<double> delta(f.model->primaryVariables().size(), 0.0);
    delta[0] = -50e6;  // cell 0: +50 MPa asked, 0.3 x 20 MPa allowed
    delta[3] = -1e6;   // cell 1 at 1e4 Pa: 0.3 x 1e5 Pa allowed
    delta[7] = -0.3;   // cell 2: Sw + 0.3, Sg - 0.1: sum 0.2, largest 0.3
    delta[8] = 0.1;
    double dp = 0.0;
    double dz = 0.0;
    f.model->applyUpdate(delta, dp, dz);
    EXPECT_NEAR(f.model->primaryVariables()[0], 26e6, 1e-6);
    EXPECT_NEAR(f.model->primaryVariables()[3], 1e4 + 3e4, 1e-9);
    EXPECT_NEAR(f.model->primaryVariables()[7], 0.3 + 0.3 * 0.2 / 0.3, 1e-12);
    EXPECT_NEAR(f.model->primaryVariables()[8], 0.3 - 0.1 * 0.2 / 0.3, 1e-12);
    EXPECT_NEAR(dp, 6e6, 1e-6);
    EXPECT_NEAR(dz, 0.2, 1e-12);
}

}  // namespace
}  // namespace zan

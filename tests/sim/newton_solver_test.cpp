// The Newton solver over a scripted system: one unknown x with residual x^2 - 4 (roots 2 and -2) or
// atan(x) (on which Newton's method diverges from |x| > 1.39), and a script of faults: a failed
// assembly, a non-finite residual, a failed linear solve, an overshooting update, moved group targets.
// Each case checks the verdict, the iteration it ended at, the assemblies, the backtracks and where x
// ended, against the iterates computed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "sim/newton_solver.hpp"
#include "sim/stored_iterate.hpp"
#include "wells/well.hpp"

namespace zan {
namespace {

enum class Equation { Square, Atan };

struct Script {
    Equation equation = Equation::Square;
    double x0 = 3.0;
    std::int32_t throwAtAssembly = -1;      // this assembly (counted from 0) raises
    std::int32_t nonFiniteAtAssembly = -1;  // this assembly gives a NaN residual
    std::int32_t failSolveAt = -1;          // the linear solve of this iteration fails
    std::int32_t overshootAt = -1;          // the update of this iteration is `overshoot` times Newton's
    double overshoot = 1.0;
    std::int32_t targetsMoveRounds = 0;   // the group targets move at this many converged iterates
    std::int32_t convergedSwitches = 0;   // control switches at this many converged iterates
    bool measureTakesByEquation = false;  // the measure carries the per-equation CNV
};

class ScriptedNewtonSystem final : public newtontest::StoredIterate<NewtonSystem> {
  public:
    explicit ScriptedNewtonSystem(const Script& s) : script(s) {
        x = {s.x0};
        states = {1};
    }

    void applyCellUpdate(const std::vector<double>& delta) override { x[0] -= delta[0]; }

    void startSolve(double) override { ++starts; }
    void startIteration(std::int32_t k, double) override { iterations.push_back(k); }
    void assemble(double) override {
        const std::int32_t n = assemblies++;
        assembledAt.push_back(x[0]);
        if (n == script.throwAtAssembly) throw std::runtime_error("scripted assembly failure");
        r = {script.equation == Equation::Square ? x[0] * x[0] - 4.0 : std::atan(x[0])};
        if (n == script.nonFiniteAtAssembly) r[0] = std::numeric_limits<double>::quiet_NaN();
    }
    const std::vector<double>& residual() const override { return r; }
    std::vector<double>& update() override { return du; }
    NewtonMeasures measure(double) const override {
        NewtonMeasures m;
        m.maxCnv = std::fabs(r[0]);
        m.materialBalance = std::fabs(r[0]);
        m.materialBalanceUnweighted = std::fabs(r[0]);
        if (script.measureTakesByEquation) m.cnvByEquation = {std::fabs(r[0])};
        return m;
    }
    std::vector<double> cnvByEquation(double) const override {
        ++byEquationCalls;
        return {std::fabs(r[0])};
    }
    bool solveLinear() override {
        const std::int32_t k = iterations.back();
        if (k == script.failSolveAt) return false;
        const double slope = script.equation == Equation::Square ? 2.0 * x[0] : 1.0 / (1.0 + x[0] * x[0]);
        du = {r[0] / slope * (k == script.overshootAt ? script.overshoot : 1.0)};
        return true;
    }
    void applyUpdate(double& dp, double& dz) override {
        dp = std::fabs(du[0]);
        dz = 0.0;
        x[0] -= du[0];
    }
    void refreshProperties() override {}
    void acceptIterate(std::int32_t k) override { acceptedAt.push_back(k); }

    bool checksConvergedControls() const override { return true; }
    bool switchControls(bool converged) override {
        if (!converged || switchesLeft() == 0) return false;
        allocationsAtSwitch.push_back(allocations);
        ++switchesMade;
        return true;
    }
    bool headsSettled() const override { return true; }

    bool groupControlsActive() const override { return groups; }
    std::int32_t allocationIterations() const override { return 2; }
    void allocateGroupTargets() override { ++allocations; }
    bool groupTargetsMoved() override {
        ++allocations;
        const bool moved = movesMade++ < script.targetsMoveRounds;
        // A well that breaks a moved target switches to its group entry at a new BHP, as the control
        // switch does; a well a zero share held shut gets a positive share and flows again.
        if (moved)
            for (Well& w : wells) {
                w.ctl = 1;
                w.bhp += 1e5;
                w.zeroGroupTarget = false;
            }
        return moved;
    }

    void diagnose(std::int32_t, double) override {}
    void printNonFinite(std::int64_t) const override {}
    void printWorstCell(std::int32_t) const override {}
    void printLinearFailure(std::int32_t) const override {}

    std::int32_t switchesLeft() const { return script.convergedSwitches - switchesMade; }

    Script script;
    bool groups = false;
    std::vector<double> r = {0.0};
    std::vector<double> du = {0.0};
    std::int32_t starts = 0;
    std::int32_t assemblies = 0;
    std::int32_t allocations = 0;
    std::int32_t switchesMade = 0;
    std::int32_t movesMade = 0;
    mutable std::int32_t byEquationCalls = 0;
    std::vector<std::int32_t> iterations;
    std::vector<std::int32_t> acceptedAt;
    std::vector<double> assembledAt;                // x at each assembly
    std::vector<std::int32_t> allocationsAtSwitch;  // allocations made before each converged switch
};

NewtonSettings settingsOf(std::int32_t maxIterations, bool backtracking, std::int32_t maxBacktracks,
                          std::int32_t earlyCut) {
    NewtonSettings s;
    s.maxIterations = maxIterations;
    s.minIterations = 1;
    s.cnvTolerance = 1e-8;
    s.mbTolerance = 1e-8;
    s.wellTolerance = 1e-6;
    s.backtracking = {backtracking, maxBacktracks, 10.0};
    s.earlyCut = earlyCut;
    s.verbose = 0;
    return s;
}

// Newton's iterates on x^2 - 4 from x: x - (x^2 - 4) / (2 x).
double newtonStep(double x) {
    return x - (x * x - 4.0) / (2.0 * x);
}

TEST(NewtonSolver, ScriptedNewtonSystemsEndWithTheirVerdicts) {
    constexpr double kAny = std::numeric_limits<double>::quiet_NaN();
    // From x0 = 3: 2.1667, 2.00641, 2.0000103, 2 + 2.6e-11 (|r| 1e-10 < 1e-8 at iteration 4).
    const double x1 = newtonStep(3.0);
    // The overshoot of 20 Newton updates at iteration 0 lands at -13.67 (|r| 183 > 10 x 5): back to 3
    // and half of it, -5.33 (|r| 24.4), from which Newton converges to the other root.
    const double halfOvershoot = 3.0 - 0.5 * 20.0 * (5.0 / 6.0);
    // An overshoot of 200 halved twice (the limit) stands at 3 - 50 x 5/6 = -38.67.
    const double twiceHalved = 3.0 - 0.25 * 200.0 * (5.0 / 6.0);
    // A non-finite residual at iteration 2 goes back to x1 and half of its update (assembly 3).
    const double halfFromX1 = x1 - 0.5 * (x1 * x1 - 4.0) / (2.0 * x1);

    struct Case {
        const char* name;
        Script script;
        NewtonSettings settings;
        bool groups;
        NewtonVerdict verdict;
        std::int32_t iterations;   // the iteration the solve ended at
        std::int32_t assemblies;   // every assembly, backtracked ones included
        std::int32_t backtracks;   // halvings of the step
        std::int32_t assembly;     // an assembly whose x is checked (-1: none)
        double assembledAt;        // x at that assembly
        double root;               // where x ended (kAny: not checked)
        std::int32_t allocations;  // group allocations (the first two iterations, settling rounds)
    };
    // A backtracked iteration uses up its iteration number: the overshoot of 20 lands at iteration 1,
    // the halved update is assembled at iteration 2. Its CNV values 5, 24.4, 5.25 oscillate, so the
    // updates after it are damped by 0.9 and it converges linearly, at iteration 13; the overshoot
    // of 200 halved twice oscillates in no such way and converges at iteration 11.
    // clang-format off
    const Case cases[] = {
        // name, script, settings (NEWTONCYC, backtracking, its limit, early cut), groups,
        // verdict, iterations, assemblies, backtracks, checked assembly and its x, root, allocations
        {"converges", {}, settingsOf(12, false, 4, 0), false,
         NewtonVerdict::Converged, 4, 5, 0, 2, newtonStep(x1), 2.0, 0},
        {"convergesWithGroups", {}, settingsOf(12, false, 4, 0), true,
         NewtonVerdict::Converged, 4, 5, 0, -1, kAny, 2.0, 3},
        {"iterationLimit", {Equation::Atan, 1.5}, settingsOf(6, false, 4, 0), false,
         NewtonVerdict::IterationLimit, 6, 7, 0, -1, kAny, kAny, 0},
        {"divergesEarlyCut", {Equation::Atan, 1.5}, settingsOf(12, false, 4, 2), false,
         NewtonVerdict::EarlyCut, 2, 3, 0, 1, 1.5 - std::atan(1.5) * (1.0 + 1.5 * 1.5), kAny, 0},
        {"tooFewIterationsToConverge", {}, settingsOf(3, false, 4, 0), false,
         NewtonVerdict::IterationLimit, 3, 4, 0, -1, kAny, kAny, 0},
        {"noIterations", {}, settingsOf(-1, false, 4, 0), false,
         NewtonVerdict::NoIterations, 0, 0, 0, -1, kAny, 3.0, 0},
        {"assemblyFails", {.throwAtAssembly = 1}, settingsOf(12, false, 4, 0), false,
         NewtonVerdict::AssemblyFailed, 1, 2, 0, -1, kAny, x1, 0},
        {"linearSolveFails", {.failSolveAt = 1}, settingsOf(12, false, 4, 0), false,
         NewtonVerdict::LinearSolveFailed, 1, 2, 0, -1, kAny, x1, 0},
        {"nonFiniteFirstResidual", {.nonFiniteAtAssembly = 0}, settingsOf(12, true, 4, 0), false,
         NewtonVerdict::NonFiniteResidual, 0, 1, 0, -1, kAny, 3.0, 0},
        {"nonFiniteWithoutBacktracking", {.nonFiniteAtAssembly = 2}, settingsOf(12, false, 4, 0), false,
         NewtonVerdict::NonFiniteResidual, 2, 3, 0, -1, kAny, newtonStep(x1), 0},
        {"nonFiniteBacktracks", {.nonFiniteAtAssembly = 2}, settingsOf(12, true, 4, 0), false,
         NewtonVerdict::Converged, 6, 7, 1, 3, halfFromX1, 2.0, 0},
        {"overshootBacktracks", {.overshootAt = 0, .overshoot = 20.0}, settingsOf(40, true, 4, 0), false,
         NewtonVerdict::Converged, 13, 14, 1, 2, halfOvershoot, -2.0, 0},
        {"overshootWithoutBacktracking", {.overshootAt = 0, .overshoot = 20.0}, settingsOf(40, false, 4, 0), false,
         NewtonVerdict::Converged, 8, 9, 0, 2, newtonStep(3.0 - 20.0 * (5.0 / 6.0)), -2.0, 0},
        {"backtrackLimit", {.overshootAt = 0, .overshoot = 200.0}, settingsOf(40, true, 2, 0), false,
         NewtonVerdict::Converged, 11, 12, 2, 3, twiceHalved, -2.0, 0},
        {"backtrackAtTheLastIteration", {.overshootAt = 0, .overshoot = 200.0}, settingsOf(1, true, 2, 0), false,
         NewtonVerdict::IterationLimit, 1, 2, 1, -1, kAny, 3.0 - 0.5 * 200.0 * (5.0 / 6.0), 0},
        {"controlSwitchIteratesOn", {.convergedSwitches = 1}, settingsOf(12, false, 4, 0), false,
         NewtonVerdict::Converged, 5, 6, 0, -1, kAny, 2.0, 0},
        // Converged at NEWTONCYC with a well beyond a limit: the step fails rather than keep it.
        {"controlSwitchAtTheLastIteration", {.convergedSwitches = 1}, settingsOf(4, false, 4, 0), false,
         NewtonVerdict::IterationLimit, 4, 5, 0, -1, kAny, kAny, 0},
        {"settledTargetsKept", {.throwAtAssembly = 5, .targetsMoveRounds = 1}, settingsOf(12, false, 4, 0), true,
         NewtonVerdict::SettledIterateKept, 5, 6, 0, -1, kAny, kAny, 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScriptedNewtonSystem system(c.script);
        system.groups = c.groups;
        NewtonSolver solver;
        const NewtonResult result = solver.solve(system, c.settings, 86400.0);
        EXPECT_EQ(result.verdict, c.verdict) << c.name;
        EXPECT_EQ(result.iterations, c.iterations) << c.name;
        EXPECT_EQ(system.starts, 1) << c.name;
        EXPECT_EQ(system.assemblies, c.assemblies) << c.name;
        EXPECT_EQ(solver.record().snapshot.backtracks(), c.backtracks) << c.name;
        EXPECT_EQ(system.allocations, c.allocations) << c.name;
        if (c.assembly >= 0) {
            ASSERT_GT(system.assembledAt.size(), static_cast<std::size_t>(c.assembly)) << c.name;
            EXPECT_NEAR(system.assembledAt[static_cast<std::size_t>(c.assembly)], c.assembledAt, 1e-12)
                << c.name;
        }
        if (!std::isnan(c.root)) {
            EXPECT_NEAR(system.x[0], c.root, 1e-9) << c.name;
        }
        if (result.converged()) {
            ASSERT_EQ(system.acceptedAt.size(), 1u) << c.name;
            EXPECT_EQ(system.acceptedAt[0], c.iterations) << c.name;
            EXPECT_EQ(solver.record().lastNewtonIts, c.iterations) << c.name;
            EXPECT_LT(std::fabs(system.r[0]), 1e-8) << c.name;
        } else {
            EXPECT_TRUE(system.acceptedAt.empty()) << c.name;
        }
        EXPECT_EQ(solver.record().newtonIteration, c.iterations) << c.name;
    }
}

// A converged iterate is checked against the group targets of that iterate: the allocation at the
// converged iterate comes before its control check (two allocations of the first iterations, then
// that one), so a group target that starts to bind there switches the wells that break it.
TEST(NewtonSolver, ConvergedControlCheckSeesTheTargetsOfThatIterate) {
    Script script;
    script.convergedSwitches = 1;
    ScriptedNewtonSystem system(script);
    system.groups = true;
    NewtonSolver solver;
    const NewtonResult result = solver.solve(system, settingsOf(12, false, 4, 0), 86400.0);
    EXPECT_EQ(result.verdict, NewtonVerdict::Converged);
    ASSERT_EQ(system.allocationsAtSwitch.size(), 1u);
    EXPECT_EQ(system.allocationsAtSwitch[0], 3);
}

// The settled iterate the step keeps is the converged one the group targets moved at, not the one the
// failed assembly after it saw; its wells keep the controls, BHPs and zero-share flags of the cells
// that converged, not those the moved targets gave them, or the step's well rates (and the totals
// from them) would not be the flows the cells took (a water injector held shut by a zero voidage
// share reported 503 stb/d its cells never got).
TEST(NewtonSolver, FailedIterationsAfterMovedTargetsKeepTheSettledIterate) {
    Script script;
    script.targetsMoveRounds = 1;
    script.throwAtAssembly = 5;
    ScriptedNewtonSystem system(script);
    system.groups = true;
    Well well;
    well.ctl = 0;
    well.bhp = 2.0e7;
    well.zeroGroupTarget = true;
    system.wells = {well};
    NewtonSolver solver;
    const NewtonResult result = solver.solve(system, settingsOf(12, false, 4, 0), 86400.0);
    ASSERT_EQ(result.verdict, NewtonVerdict::SettledIterateKept);
    ASSERT_EQ(system.assembledAt.size(), 6u);
    // Iteration 4 converged and the targets moved; iteration 5 iterated on from it and failed.
    EXPECT_EQ(system.x[0], system.assembledAt[4]);
    EXPECT_LT(std::fabs(system.x[0] * system.x[0] - 4.0), 1e-8);
    EXPECT_EQ(system.wells[0].ctl, 0);
    EXPECT_EQ(system.wells[0].bhp, 2.0e7);
    EXPECT_TRUE(system.wells[0].zeroGroupTarget);
}

// The damping: per-equation CNV values that oscillate (5, 24.4, 5.25 after the backtracked overshoot)
// take 0.1 off the update from then on; *RELAXRECOVER gives it back at the next iteration that does
// not oscillate. A measure that carries the per-equation CNV damps alike, and the system is not asked
// for them again.
TEST(NewtonSolver, OscillatingResidualsDampTheUpdate) {
    const auto newtonUpdate = [](double x) { return (x * x - 4.0) / (2.0 * x); };
    for (const bool recover : {false, true})
        for (const bool measured : {false, true}) {
            SCOPED_TRACE(measured ? "per-equation CNV from the measure" : "per-equation CNV asked for");
            Script script;
            script.overshootAt = 0;
            script.overshoot = 20.0;
            script.measureTakesByEquation = measured;
            ScriptedNewtonSystem system(script);
            NewtonSettings settings = settingsOf(40, true, 4, 0);
            settings.relaxRecovery = recover;
            NewtonSolver solver;
            const NewtonResult result = solver.solve(system, settings, 86400.0);
            EXPECT_EQ(result.verdict, NewtonVerdict::Converged) << recover;
            const std::vector<double>& x = system.assembledAt;
            ASSERT_GE(x.size(), 6u) << recover;
            // Assembly 2 holds the halved update, assembly 3 the undamped update from it.
            EXPECT_NEAR(x[3], x[2] - newtonUpdate(x[2]), 1e-12) << recover;
            EXPECT_NEAR(x[4], x[3] - 0.9 * newtonUpdate(x[3]), 1e-12) << recover;
            EXPECT_NEAR(x[5], x[4] - (recover ? 1.0 : 0.9) * newtonUpdate(x[4]), 1e-12) << recover;
            // Undamped again, Newton's quadratic convergence reaches the tolerance sooner.
            EXPECT_EQ(result.iterations, recover ? 7 : 13) << recover;
            if (measured)
                EXPECT_EQ(system.byEquationCalls, 0);
            else
                EXPECT_GT(system.byEquationCalls, 0);
        }
}

}  // namespace
}  // namespace zan

// The linear-solve ladder: the direct or iterative choice, the adaptive tolerance and the remedies
// after an iterative failure, over the typed operations of a host.
#include "sim/linear_solve_ladder.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/profile.hpp"
#include "sim/loop_bodies.hpp"
#include "solvers/amg.hpp"
#include "solvers/cpr.hpp"
#include "solvers/direct_solver.hpp"
#include "solvers/fgmres.hpp"
#include "solvers/team_vectors.hpp"

namespace zan {

namespace {

// The multigrid settings of the CPR preconditioner.
AmgOptions cprAmgOptions(const LinearSolveSettings& s) {
    AmgOptions o;
    o.strength = s.strengthInUse();
    o.coarseSize = 300;
    o.maxLevels = 25;
    o.preSweeps = 1;
    o.postSweeps = 1;
    o.smoothProlongator = true;
    o.omega = 4.0 / 3.0;
    o.jacobi = s.jacobi;
    o.ilu0 = s.ilu0;
    return o;
}

// The weights a new run starts with: the chosen ones, else true-IMPES with an energy unknown and
// total mass without.
CprWeights initialWeights(const LinearSolveSettings& s, bool thermal) {
    return cprWeightsFromSetting(s.weightsChosen ? s.weights.c_str() : nullptr, thermal);
}

// A converged solve on a fresh set-up of more FGMRES iterations than this is slow (SPE9's solves take
// at most 8, SPE10 model 1's with total mass 16 in the median and up to 29); this many slow ones in a
// row switch the run to true-IMPES weights. Single ones are hard iterations, not the weights (SPE1
// has 11 of its 967 solves above 20 iterations, never three in a row on fresh set-ups).
constexpr std::int32_t kSlowSolveIterations = 20;
constexpr std::int32_t kSlowSolvesToSwitch = 3;

const char* smootherName(const LinearSolveSettings& s) {
    if (s.ilu0) return "ILU(0)";
    if (s.jacobi) return "l1-Jacobi";
    return "Gauss-Seidel";
}

}  // namespace

double adaptiveTolerance(double norm, double previousNorm, double previousTolerance, double lo, double hi) {
    constexpr double phi = 1.618033988749895;
    double e = hi;
    if (previousNorm > 0.0 && previousTolerance > 0.0) {
        e = 0.9 * std::pow(norm / previousNorm, phi);
        const double sf = 0.9 * std::pow(previousTolerance, phi);
        if (sf > 0.1) e = std::max(e, sf);
    }
    return std::min(hi, std::max(lo, e));
}

LinearSolveLadder::LinearSolveLadder(std::int32_t carriedSetUpMinRows,
                                     std::int32_t carriedAcrossReportsMinRows)
    : carriedSetUpMinRows_(carriedSetUpMinRows),
      carriedAcrossReportsMinRows_(carriedAcrossReportsMinRows),
      direct_(std::make_unique<DirectSolver>()),
      fgmres_(std::make_unique<FgmresWorkspace>()) {}

LinearSolveLadder::~LinearSolveLadder() = default;

void LinearSolveLadder::startNewtonSolve() {
    previousNorm_ = -1.0;
    previousTolerance_ = -1.0;
    newCall_ = true;
    switchedInStep_ = false;
}

void LinearSolveLadder::restartPoint() {
    freshAfterRestartPoint_ = true;
    slowFreshSolves_ = 0;
}

void LinearSolveLadder::stepUndone() {
    if (switchedInStep_) withdrawSwitch_ = true;
    switchedInStep_ = false;
}

void LinearSolveLadder::releaseWorkspace() {
    fgmres_.reset();
}

bool LinearSolveLadder::solve(LinearSolveHost& host, const LinearSolveInputs& in,
                              std::vector<double>& residual, std::vector<double>& update, RunStats& stats) {
    const SystemBlocks blocks = host.systemBlocks();
    const std::size_t nu = update.size();
    const std::int32_t verbose = in.verbose;

    // The direct solve, also the body of the direct fallback; prints nothing.
    const auto solveDirect = [&]() -> bool {
        ++stats.directSolves;
        if (verbose >= 3) std::printf("        linear direct solve\n");
        if (!direct_) direct_ = std::make_unique<DirectSolver>();
        // A failed solve leaves a zero update, as the start of every solve does.
        const auto fail = [&] {
            fillOnTeam(update.data(), update.size(), 0.0);
            return false;
        };
        if (!buildDirectMatrix(*direct_, blocks.rows, blocks.blockSize, blocks.rowPtr, blocks.colIdx,
                               blocks.values))
            return fail();
        std::vector<double> x(nu, 0.0);
        if (!directSolve(*direct_, residual, x)) return fail();
        update.swap(x);
        return true;
    };

    if (in.directOnly || static_cast<std::int64_t>(nu) < static_cast<std::int64_t>(in.options.directBelow))
        return solveDirect();

    // ---- iterative solve ----------------------------------------------------------------------------
    const LinearSolveSettings& s = in.linear;
    const SimulatorOptions& options = in.options;
    const bool thermal = in.thermal;
    const std::int32_t massEquations = thermal ? in.unknownsPerCell - 1 : in.unknownsPerCell;

    const auto makeCpr = [&](CprWeights kind) {
        host.createPreconditioner(cprAmgOptions(s), kind, massEquations);
        trueImpes_ = kind == CprWeights::TrueImpes;
    };
    if (!host.hasPreconditioner()) {
        makeCpr(initialWeights(s, thermal));
        if (verbose >= 1) {
            std::printf(
                "linear solver options: weights %s, AMG reuse below %d its, pressure inner tol %g, "
                "strength %g, %s smoother, FGMRES %d its restart %d tol %g\n",
                cprWeightsName(host.preconditionerWeights()), s.reuseIterations, s.pressureTolerance,
                s.strengthInUse(), smootherName(s), s.maxIterations, s.restart,
                s.tolerance > 0.0 ? s.tolerance : in.caseTolerance);
        }
    }
    if (!fgmres_) fgmres_ = std::make_unique<FgmresWorkspace>();
    // A switch after a failure in a step that was then undone is withdrawn: the failure came from
    // the system of an iterate the step gave up.
    if (withdrawSwitch_) {
        withdrawSwitch_ = false;
        if (trueImpes_) {
            makeCpr(weightsBeforeSwitch_);
            preconditionerValid_ = false;
            if (verbose >= 1)
                std::printf(
                    "linear solver: the step that switched to true-IMPES weights was undone; the %s "
                    "weights are taken again\n",
                    cprWeightsName(weightsBeforeSwitch_));
        }
    }

    double tol = s.tolerance > 0.0 ? s.tolerance : in.caseTolerance;

    const bool scaling = options.linScale >= 0 ? options.linScale != 0 : thermal;
    if (scaling || options.linEw != 0) host.computeEquationScales(equationScales_);

    if (options.linEw != 0) {
        const double r = simloop::weightedNorm(residual, equationScales_);
        const double lo = options.linEwMin > 0.0 ? options.linEwMin : in.caseTolerance;
        tol = adaptiveTolerance(r, previousNorm_, previousTolerance_, lo, options.linEwMax);
        previousNorm_ = r;
        previousTolerance_ = tol;
    }

    if (scaling) host.scaleSystemRows(equationScales_);

    const auto refreshTrueImpes = [&]() {
        host.refreshTrueImpesWeights(scaling ? &equationScales_ : nullptr);
    };
    const LinearMap op = host.systemOperator();
    const LinearMap precond = host.preconditionerOperator();
    const std::vector<std::span<double>> spare = host.spareSolveMemory();
    // `fresh`: the run follows a full set-up, whose iterations later reuses are judged by.
    const auto runFgmres = [&](std::int32_t maxIterations, std::int32_t restart, bool fresh) {
        fillOnTeam(update.data(), update.size(), 0.0);
        const FgmresResult r = cprFgmres(*fgmres_, static_cast<std::int32_t>(nu), op, precond,
                                         residual.data(), update.data(), tol, maxIterations, restart, spare);
        // A run that never applied the preconditioner may leave its ILU factorisation reading the
        // matrix, which the next assembly overwrites.
        host.finishPreconditionerSetup();
        stats.linearIterations += r.iterations;
        lastFgmresIterations_ = r.iterations;
        if (fresh) {
            freshFgmresIterations_ = r.iterations;
            setUpInEarlierCall_ = false;
        }
        if (verbose >= 3)
            std::printf("        linear %d its res %.2e%s (%s weights)\n", r.iterations, r.residual,
                        r.converged ? "" : " not converged", cprWeightsName(host.preconditionerWeights()));
        return r;
    };

    // Within a Newton call a set-up is reused while its solves stay below reuseIterations; into a
    // new call it is carried only while it serves (saving the multigrid's full set-up per time
    // step), and never past a restart point.
    const std::int32_t fresh = std::max<std::int32_t>(freshFgmresIterations_, 1);
    const bool servesAcross = blocks.rows >= carriedAcrossReportsMinRows_ && lastFgmresIterations_ <= fresh;
    const bool servesWithin = in.reportStep == setUpReportStep_ &&
                              static_cast<double>(lastFgmresIterations_) <= kKeptIterationsGrowth * fresh;
    const bool serves = freshFgmresIterations_ >= 0 && blocks.rows >= carriedSetUpMinRows_ &&
                        (blocks.rows >= carriedAcrossReportsMinRows_ ? servesAcross : servesWithin);
    setUpReportStep_ = in.reportStep;
    bool reuse = preconditionerValid_ && !freshAfterRestartPoint_ &&
                 lastFgmresIterations_ < s.reuseIterations && (!newCall_ || serves);
    freshAfterRestartPoint_ = false;
    if (reuse && newCall_) setUpInEarlierCall_ = true;
    newCall_ = false;
    if (trueImpes_) refreshTrueImpes();
    host.setupPreconditioner(reuse);
    preconditionerValid_ = true;
    FgmresResult result = runFgmres(s.maxIterations, s.restart, !reuse);
    bool finite = simloop::allFinite(update);
    // A set-up carried over from an earlier call whose solve fails is made anew for a second run
    // before any remedy below: the failure may be its stale coarse levels, not the weights.
    if (reuse && setUpInEarlierCall_ && !(result.converged && finite)) {
        if (verbose >= 2)
            std::printf("      FGMRES on a kept set-up not converged (res %.2e after %d its): set up anew\n",
                        result.residual, result.iterations);
        host.setupPreconditioner(false);
        reuse = false;
        result = runFgmres(s.maxIterations, s.restart, true);
        finite = simloop::allFinite(update);
    }
    // ---- failure ladder -------------------------------------------------------------------------------
    if (result.converged && finite) {
        // Solves on fresh set-ups that keep needing many iterations mark weights that leave the
        // pressure coupled to the other unknowns (total mass of phases of very unequal densities):
        // after kSlowSolvesToSwitch of them in a row the solves take true-IMPES weights, as after a
        // failure. The update stands.
        if (!reuse && !trueImpes_ && !s.weightsChosen)
            slowFreshSolves_ = result.iterations > kSlowSolveIterations ? slowFreshSolves_ + 1 : 0;
        if (slowFreshSolves_ >= kSlowSolvesToSwitch && !trueImpes_ && !s.weightsChosen) {
            const CprWeights before = host.preconditionerWeights();
            makeCpr(CprWeights::TrueImpes);
            preconditionerValid_ = false;
            if (verbose >= 1) {
                std::printf(
                    "linear solver: FGMRES took more than %d its with the %s CPR weights on %d fresh "
                    "set-ups in a row (%d its the last); this run continues with true-IMPES weights\n",
                    kSlowSolveIterations, cprWeightsName(before), slowFreshSolves_, result.iterations);
            }
        }
        return true;
    }
    double res = result.residual;
    if (!finite) {
        if (verbose >= 2)
            std::printf("      FGMRES returned a non-finite update: treated as not converged\n");
        fillOnTeam(update.data(), update.size(), 0.0);
        res = 1.0;
    }
    preconditionerValid_ = false;

    if (!trueImpes_ && !s.weightsChosen) {
        const CprWeights beforeKind = host.preconditionerWeights();
        const char* before = beforeKind == CprWeights::QuasiImpes ? "quasi-IMPES" : "total-mass";
        const double firstRes = res;
        const std::int32_t firstIts = result.iterations;
        makeCpr(CprWeights::TrueImpes);
        refreshTrueImpes();
        host.setupPreconditioner(false);
        result = runFgmres(s.maxIterations, s.restart, true);
        finite = simloop::allFinite(update);
        // A true-IMPES run that ends further from the solution than the failed one is no evidence
        // against the earlier weights (both fail, as on the system of a diverging Newton iterate):
        // the later solves keep them.
        const bool worse = !result.converged && finite && result.residual > firstRes;
        if (verbose >= 1 && worse) {
            std::printf(
                "linear solver: FGMRES failed with the %s CPR weights (res %.2e after %d its) and with "
                "true-IMPES weights (res %.2e after %d its); this run keeps the %s weights\n",
                before, firstRes, firstIts, result.residual, result.iterations, before);
        } else if (verbose >= 1) {
            std::printf(
                "linear solver: FGMRES failed with the %s CPR weights (res %.2e after %d its); this run "
                "continues with true-IMPES weights (%d its, %s)\n",
                before, firstRes, firstIts, result.iterations,
                result.converged ? "converged" : "not converged");
        }
        if (result.converged && finite) {
            preconditionerValid_ = true;
            switchedInStep_ = true;
            weightsBeforeSwitch_ = beforeKind;
            return true;
        }
        if (worse) {
            makeCpr(beforeKind);
        } else {
            switchedInStep_ = true;
            weightsBeforeSwitch_ = beforeKind;
        }
        // A finite result of the new run stays in place: it is the update whose residual the size
        // ladder below judges. A non-finite one is dropped.
        if (finite) {
            res = result.residual;
        } else {
            fillOnTeam(update.data(), update.size(), 0.0);
            res = 1.0;
        }
    }

    const std::uint64_t size = nu;
    if (size <= s.directMax && size <= s.retryMax) {
        if (verbose >= 2)
            std::printf("      FGMRES not converged (res %.2e after %d its): direct fallback\n", res,
                        result.iterations);
        ProfileTimer fallback("direct_fallback");
        return solveDirect();
    }
    if (size <= s.retryMax) {
        ++stats.linearRetries;
        host.setupPreconditioner(false);
        result = runFgmres(2 * s.maxIterations, 2 * s.restart, true);
        finite = simloop::allFinite(update);
        if (!finite) {
            if (verbose >= 2)
                std::printf("      FGMRES retry returned a non-finite update: iteration failed\n");
            return false;
        }
        if (result.converged) return true;
        if (result.residual < s.inexactTolerance) {
            ++stats.inexactUpdates;
            if (verbose >= 2)
                std::printf(
                    "      FGMRES retry not converged (res %.2e after %d its): inexact update accepted\n",
                    result.residual, result.iterations);
            return true;
        }
        if (verbose >= 2)
            std::printf("      FGMRES retry not converged (res %.2e after %d its): iteration failed\n",
                        result.residual, result.iterations);
        return false;
    }
    if (res < 0.01) {
        ++stats.inexactUpdates;
        if (verbose >= 2)
            std::printf("      FGMRES not converged (res %.2e after %d its): inexact update accepted\n", res,
                        result.iterations);
        return true;
    }
    if (verbose >= 2)
        std::printf(
            "      FGMRES not converged (res %.2e after %d its): iteration failed (system too large for a "
            "direct solve)\n",
            res, result.iterations);
    return false;
}

}  // namespace zan

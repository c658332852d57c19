// The linear solve of one Newton iteration over the typed matrix operations of the driver: the
// direct or iterative choice, the adaptive tolerance, and the failure ladder of the iterative solve.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/profile.hpp"
#include "model/model_base.hpp"
#include "sim/linear_solve_settings.hpp"
#include "sim/loop_bodies.hpp"
#include "sim/simulator.hpp"
#include "solvers/amg.hpp"
#include "solvers/cpr.hpp"
#include "solvers/direct_solver.hpp"
#include "solvers/fgmres.hpp"
#include "solvers/parallel_rows.hpp"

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

const char* smootherName(const LinearSolveSettings& s) {
    if (s.ilu0) return "ILU(0)";
    if (s.jacobi) return "l1-Jacobi";
    return "Gauss-Seidel";
}

}  // namespace

namespace {

// Whether unknown v of the n x n diagonal block b has a zero column.
bool zeroColumn(const double* b, std::size_t nn, std::size_t v) {
    for (std::size_t e = 0; e < nn; ++e)
        if (b[e * nn + v] != 0.0) return false;
    return true;
}

// Whether any diagonal block of rows [begin, end) has a zero column. The blocks lie far apart in the
// values, so each is fetched some rows ahead of its test.
bool anyZeroColumn(std::int32_t begin, std::int32_t end, std::size_t nn, const std::int32_t* diagPos,
                   const double* values) {
    constexpr std::int32_t kAhead = 16;
    const std::size_t entries = nn * nn;
    for (std::int32_t r = begin; r < end; ++r) {
        if (r + kAhead < end) {
            const double* next = values + static_cast<std::size_t>(diagPos[r + kAhead]) * entries;
            __builtin_prefetch(next);
            __builtin_prefetch(next + entries - 1);
        }
        const double* b = values + static_cast<std::size_t>(diagPos[r]) * entries;
        for (std::size_t v = 0; v < nn; ++v)
            if (zeroColumn(b, nn, v)) return true;
    }
    return false;
}

}  // namespace

std::int32_t pinUnusedUnknowns(std::int32_t rows, int n, const std::int32_t* rowPtr,
                               const std::int32_t* colIdx, const std::int32_t* diagPos, double* values) {
    const auto nn = static_cast<std::size_t>(n);
    const auto entries = nn * nn;
    // An unused unknown has a zero column in its own diagonal block first: a system without one (the
    // usual case) costs one pass over the diagonal blocks, split over the threads.
    int found = 0;
    parallelRows(rows, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        if (anyZeroColumn(begin, end, nn, diagPos, values)) {
#pragma omp atomic write
            found = 1;
        }
    });
    if (found == 0) return 0;
    // Only those candidates are followed through the other blocks.
    std::vector<std::int64_t> candidates;
    for (std::int32_t r = 0; r < rows; ++r) {
        const double* b = values + static_cast<std::size_t>(diagPos[r]) * entries;
        for (std::size_t v = 0; v < nn; ++v)
            if (zeroColumn(b, nn, v))
                candidates.push_back(static_cast<std::int64_t>(r) * n + static_cast<std::int64_t>(v));
    }
    if (candidates.empty()) return 0;
    std::vector<std::uint8_t> used(candidates.size(), 0);
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t q = rowPtr[r]; q < rowPtr[r + 1]; ++q) {
            if (q == diagPos[r]) continue;
            const std::int64_t first = static_cast<std::int64_t>(colIdx[q]) * n;
            auto at = std::lower_bound(candidates.begin(), candidates.end(), first);
            const double* b = values + static_cast<std::size_t>(q) * entries;
            for (; at != candidates.end() && *at < first + n; ++at) {
                const auto v = static_cast<std::size_t>(*at - first);
                for (std::size_t e = 0; e < nn; ++e)
                    if (b[e * nn + v] != 0.0) used[static_cast<std::size_t>(at - candidates.begin())] = 1;
            }
        }
    std::int32_t pinned = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (used[i]) continue;
        const auto r = static_cast<std::int32_t>(candidates[i] / n);
        const auto v = static_cast<std::size_t>(candidates[i] % n);
        double* row = values + static_cast<std::size_t>(diagPos[r]) * entries + v * nn;
        double scale = 0.0;
        for (std::size_t k = 0; k < nn; ++k) scale = std::max(scale, std::fabs(row[k]));
        row[v] = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
        ++pinned;
    }
    return pinned;
}

bool SimulatorBase::linearSolve() {
    ProfileTimer timer("linear_solve");
    const ModelBase& m = *model;
    const CaseSpec& cs = *caseSpec;
    const SystemBlocks blocks = systemBlocks();
    const std::int32_t cells = blocks.rows;
    const std::size_t nu = static_cast<std::size_t>(cells) * static_cast<std::size_t>(m.layout().n);

    update.assign(nu, 0.0);
    if (residual.size() != nu)
        throw std::logic_error("linearSolve: the residual does not match the block pattern");

    if (!options.dumpLinPath.empty() && stats.steps == options.dumpLinStep &&
        newtonIteration == options.dumpLinIteration)
        dumpLinearSystem();
    {
        ProfileTimer pinTimer("pin_unused");
        pinUnusedColumns();
    }

    // The direct solve, also the body of the direct fallback; prints nothing.
    const auto solveDirect = [&]() -> bool {
        ++stats.directSolves;
        if (!direct) direct = std::make_unique<DirectSolver>();
        if (!buildDirectMatrix(*direct, blocks.rows, blocks.blockSize, blocks.rowPtr, blocks.colIdx,
                               blocks.values))
            return false;
        std::vector<double> x(nu, 0.0);
        if (!directSolve(*direct, residual, x)) return false;
        update.swap(x);
        return true;
    };

    if (cs.linearSolver == "direct" ||
        static_cast<std::int64_t>(nu) < static_cast<std::int64_t>(options.directBelow))
        return solveDirect();

    // ---- iterative solve ----------------------------------------------------------------------------
    const LinearSolveSettings& s = developer.linear;
    const bool thermal = m.layout().energy >= 0;
    const std::int32_t massEquations = thermal ? m.layout().n - 1 : m.layout().n;

    const auto makeCpr = [&](CprWeights kind) {
        createPreconditioner(cprAmgOptions(s), kind, massEquations);
        trueImpes = kind == CprWeights::TrueImpes;
    };
    if (!hasPreconditioner()) {
        makeCpr(initialWeights(s, thermal));
        if (verbose >= 1) {
            std::printf(
                "linear solver options: weights %s, AMG reuse below %d its, pressure inner tol %g, "
                "strength %g, %s smoother, FGMRES %d its restart %d tol %g\n",
                cprWeightsName(preconditionerWeights()), s.reuseIterations, s.pressureTolerance,
                s.strengthInUse(), smootherName(s), s.maxIterations, s.restart,
                s.tolerance > 0.0 ? s.tolerance : cs.linearTolerance);
        }
    }
    if (!fgmres) fgmres = std::make_unique<FgmresWorkspace>();

    double tol = s.tolerance > 0.0 ? s.tolerance : cs.linearTolerance;

    const bool scaling = options.linScale >= 0 ? options.linScale != 0 : thermal;
    if (scaling || options.linEw != 0) computeEquationScales();

    if (options.linEw != 0) {
        const double r = simloop::weightedNorm(residual, equationScales);
        const double lo = options.linEwMin > 0.0 ? options.linEwMin : cs.linearTolerance;
        const double hi = options.linEwMax;
        constexpr double phi = 1.618033988749895;
        double e = hi;
        if (previousNorm > 0.0 && previousTolerance > 0.0) {
            e = 0.9 * std::pow(r / previousNorm, phi);
            const double sf = 0.9 * std::pow(previousTolerance, phi);
            if (sf > 0.1) e = std::max(e, sf);
        }
        tol = std::min(hi, std::max(lo, e));
        previousNorm = r;
        previousTolerance = tol;
    }

    if (scaling) scaleSystemRows();

    const auto refreshTrueImpes = [&]() { refreshTrueImpesWeights(scaling); };
    const LinearMap op = systemOperator();
    const LinearMap precond = preconditionerOperator();
    const auto runFgmres = [&](std::int32_t maxIterations, std::int32_t restart) {
        std::fill(update.begin(), update.end(), 0.0);
        const FgmresResult r = cprFgmres(*fgmres, static_cast<std::int32_t>(nu), op, precond, residual.data(),
                                         update.data(), tol, maxIterations, restart);
        stats.linearIterations += r.iterations;
        lastFgmresIterations = r.iterations;
        return r;
    };

    const bool reuse = preconditionerValid && lastFgmresIterations < s.reuseIterations;
    if (trueImpes) refreshTrueImpes();
    setupPreconditioner(reuse);
    preconditionerValid = true;
    FgmresResult result = runFgmres(s.maxIterations, s.restart);

    // ---- failure ladder -------------------------------------------------------------------------------
    bool finite = simloop::allFinite(update);
    if (result.converged && finite) return true;
    double res = result.residual;
    if (!finite) {
        if (verbose >= 2)
            std::printf("      FGMRES returned a non-finite update: treated as not converged\n");
        std::fill(update.begin(), update.end(), 0.0);
        res = 1.0;
    }
    preconditionerValid = false;

    if (!trueImpes && !s.weightsChosen) {
        const char* before = preconditionerWeights() == CprWeights::QuasiImpes ? "quasi-IMPES" : "total-mass";
        const double firstRes = res;
        const std::int32_t firstIts = result.iterations;
        makeCpr(CprWeights::TrueImpes);
        refreshTrueImpes();
        setupPreconditioner(false);
        result = runFgmres(s.maxIterations, s.restart);
        finite = simloop::allFinite(update);
        if (verbose >= 1) {
            std::printf(
                "linear solver: FGMRES failed with the %s CPR weights (res %.2e after %d its); this run "
                "continues with true-IMPES weights (%d its, %s)\n",
                before, firstRes, firstIts, result.iterations,
                result.converged ? "converged" : "not converged");
        }
        if (result.converged && finite) {
            preconditionerValid = true;
            return true;
        }
        // A finite result of the new run stays in place: it is the update whose residual the size
        // ladder below judges. A non-finite one is dropped.
        if (finite) {
            res = result.residual;
        } else {
            std::fill(update.begin(), update.end(), 0.0);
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
        setupPreconditioner(false);
        result = runFgmres(2 * s.maxIterations, 2 * s.restart);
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

// The multigrid V-cycle, its smoothers (ILU(0), l1-Jacobi, Gauss-Seidel) and the coarsest solve.
// Everything here works in the vectors sized by the set-up and allocates nothing.
#include <cstring>

#include <omp.h>

#include "core/profile.hpp"
#include "solvers/amg.hpp"
#include "solvers/amg_coarse_lu.hpp"
#include "solvers/level_sweep.hpp"
#include "solvers/parallel_rows.hpp"

namespace zan {

namespace {

// One ILU(0) correction: x += (LU)^-1 (b - A x).
void iluSweep(AmgLevel& level, const double* b, double* x) {
    const std::int32_t n = level.A.rows;
    double* r = level.r.data();
    level.A.residual(b, x, r);
    const std::int32_t* rp = level.iluRowPtr.data();
    const std::int32_t* ci = level.iluColIdx.data();
    const std::int32_t* diag = level.iluDiag.data();
    const double* lu = level.iluValues.data();
    double* z = level.iluWork.data();
    for (std::int32_t i = 0; i < n; ++i) {
        double s = r[i];
        for (std::int32_t p = rp[i]; p < rp[i + 1] && ci[p] < i; ++p) s -= lu[p] * z[ci[p]];
        z[i] = s;
    }
    for (std::int32_t i = n - 1; i >= 0; --i) {
        double s = z[i];
        const std::int32_t d = diag[i];
        if (d >= 0) {
            for (std::int32_t p = d + 1; p < rp[i + 1]; ++p) s -= lu[p] * z[ci[p]];
        } else {
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p)
                if (ci[p] > i) s -= lu[p] * z[ci[p]];
        }
        z[i] = d >= 0 ? s / lu[d] : s * level.invDiag[i];
    }
    for (std::int32_t i = 0; i < n; ++i) x[i] += z[i];
}

void jacobiSweep(AmgLevel& level, const double* b, double* x) {
    double* r = level.r.data();
    level.A.residual(b, x, r);
    const double* w = level.l1Weights.data();
    parallelRows(level.A.rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) x[i] += w[i] * r[i];
    });
}

void gaussSeidelSweep(AmgLevel& level, const double* b, double* x, SweepDirection direction) {
    const CsrMatrix& a = level.A;
    const std::int32_t* rp = a.rowPtr.data();
    const std::int32_t* ci = a.colIdx.data();
    const double* va = a.values.data();
    const double* invDiag = level.invDiag.data();
    auto row = [&](std::int32_t i) {
        double t = b[i];
        for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) t -= va[p] * x[ci[p]];
        x[i] += t * invDiag[i];
    };
    const bool forward = direction == SweepDirection::Forward;
    const SweepPlan& plan = forward ? level.forwardPlan : level.backwardPlan;
    if (plan.byParts() && omp_get_max_threads() == plan.threads && !omp_in_parallel()) {
        RowMarks& marks = level.sweepMarks;
        const std::uint32_t done = marks.beginSweep(a.rows);
#pragma omp parallel
        sweepPartsInTeam(plan, marks, done, row);
        return;
    }
    if (!plan.empty() && !plan.byParts() && omp_get_max_threads() > 1 && !omp_in_parallel()) {
        // The rows a row reads are those it is coupled to, and the coupled rows that must still hold
        // their old values wait for this one (the pattern is symmetric).
        RowMarks& marks = level.sweepMarks;
        const std::uint32_t done = marks.beginSweep(a.rows);
#pragma omp parallel
        sweepPlanInTeam(plan, marks, done, [&](std::int32_t i) {
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) {
                const std::int32_t j = ci[p];
                if (forward ? j < i : j > i) marks.waitFor(j, done);
            }
            row(i);
        });
        return;
    }
    const std::int32_t waves =
        level.sweepStart.empty() ? 0 : static_cast<std::int32_t>(level.sweepStart.size()) - 1;
    if (waves == 0 || omp_get_max_threads() == 1 || omp_in_parallel()) {
        if (forward) {
            for (std::int32_t i = 0; i < a.rows; ++i) row(i);
        } else {
            for (std::int32_t i = a.rows - 1; i >= 0; --i) row(i);
        }
        return;
    }
    // Wavefront by wavefront: the rows of one wavefront are not coupled, so they share the threads.
    SpinBarrier barrier;
#pragma omp parallel
    sweepLevelsInTeam(barrier, waves, level.sweepStart.data(), level.sweepRows.data(), !forward, row);
}

}  // namespace

void AmgHierarchy::smooth(AmgLevel& level, const double* b, double* x, int sweeps, SweepDirection direction) {
    const bool useIlu = options.ilu0 && !level.iluDiag.empty();
    for (int s = 0; s < sweeps; ++s) {
        if (useIlu) {
            iluSweep(level, b, x);
        } else if (options.jacobi) {
            jacobiSweep(level, b, x);
        } else {
            gaussSeidelSweep(level, b, x, direction);
        }
    }
}

void AmgHierarchy::solveCoarsest(AmgLevel& level) {
    const std::int32_t n = level.A.rows;
    if (n == 0) return;
    if (!coarseIterate) {
        Eigen::Map<Eigen::VectorXd> x(level.x.data(), n);
        const Eigen::Map<const Eigen::VectorXd> b(level.b.data(), n);
        x.noalias() = coarseLu->lu.solve(b);
        return;
    }
    // Too large for the dense LU: symmetric smoothing iterations from zero, no residual test.
    std::memset(level.x.data(), 0, sizeof(double) * static_cast<std::size_t>(n));
    for (int it = 0; it < coarseIterations; ++it) {
        smoothForward(level, level.b.data(), level.x.data(), 1);
        smoothBackward(level, level.b.data(), level.x.data(), 1);
    }
}

void AmgHierarchy::cycle(std::size_t l) {
    AmgLevel& level = levels[l];
    if (l + 1 == levels.size()) {
        solveCoarsest(level);
        return;
    }
    const std::int32_t n = level.A.rows;
    double* x = level.x.data();
    std::memset(x, 0, sizeof(double) * static_cast<std::size_t>(n));
    smoothForward(level, level.b.data(), x, options.preSweeps);
    level.A.residual(level.b.data(), x, level.r.data());

    AmgLevel& coarse = levels[l + 1];
    level.R.multiply(level.r.data(), coarse.b.data());
    cycle(l + 1);

    // x += P x_coarse, each row summed from 0 in stored order (the product's rows side by side)
    // before it is added; the residual is no longer needed and holds the sums.
    double* r = level.r.data();
    level.P.multiply(coarse.x.data(), r);
    parallelRows(n, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) x[i] += r[i];
    });
    smoothBackward(level, level.b.data(), x, options.postSweeps);
}

void AmgHierarchy::apply(const double* b, double* x) {
    if (levels.empty()) return;
    AmgLevel& fine = levels[0];
    const std::size_t n = static_cast<std::size_t>(fine.A.rows);
    if (n == 0) return;
    ProfileTimer timer("amg.apply");
    std::memcpy(fine.b.data(), b, sizeof(double) * n);
    cycle(0);
    std::memcpy(x, fine.x.data(), sizeof(double) * n);
}

}  // namespace zan

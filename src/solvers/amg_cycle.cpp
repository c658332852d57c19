// The multigrid V-cycle, its smoothers (ILU(0), l1-Jacobi, Gauss-Seidel) and the coarsest solve.
// Everything here works in the vectors sized by the set-up and allocates nothing.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include <omp.h>

#include "core/profile.hpp"
#include "solvers/amg.hpp"
#include "solvers/amg_coarse_lu.hpp"
#include "solvers/balanced_rows.hpp"
#include "solvers/level_sweep.hpp"
#include "solvers/parallel_rows.hpp"

namespace zan {

namespace {

// The most threads that share a block sweep's blocks (their claim slots live on the stack).
constexpr int kSweepStealTeamMax = 64;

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

// The arrays of a block Gauss-Seidel sweep, passed by value so that the stores of x do not make
// the row reload them.
struct BlockRowArrays {
    const std::int32_t* rp;
    const std::int32_t* ci;
    const double* va;
    const double* invDiag;
    const double* b;
    double* x;
    const double* old;
};

// Row i of a block sweep, of the block whose rows start at lo and number width.
template <bool FromZero>
[[gnu::always_inline]] inline double blockSweepRow(const BlockRowArrays s, std::int32_t i, std::int32_t lo,
                                                   std::uint32_t width, std::int32_t lastRow, double last) {
    double t = s.b[i];
    const std::int32_t end = s.rp[i + 1];
    if constexpr (FromZero) {
        // Only the block's rows before this one hold values other than zeros.
        for (std::int32_t p = s.rp[i]; p < end && s.ci[p] < i; ++p) {
            const std::int32_t j = s.ci[p];
            if (j >= lo) t -= s.va[p] * (j == lastRow ? last : s.x[j]);
        }
        const double xi = 0.0 + t * s.invDiag[i];
        s.x[i] = xi;
        return xi;
    } else {
        for (std::int32_t p = s.rp[i]; p < end; ++p) {
            const std::int32_t j = s.ci[p];
            // The source picked without a branch: on coarse levels a row's columns fall inside and
            // outside the block in no pattern the branch predictor could follow.
            const double* from = static_cast<std::uint32_t>(j - lo) < width ? s.x : s.old;
            t -= s.va[p] * from[j];
        }
        const double xi = s.x[i] + t * s.invDiag[i];
        s.x[i] = xi;
        return xi;
    }
}

// Row i of a Gauss-Seidel sweep (FromZero: see gaussSeidelSweep). The arrays come as values, so
// that the store of x_i does not make the loops reload them.
template <bool FromZero>
inline void gaussSeidelRow(const std::int32_t* rp, const std::int32_t* ci, const double* va,
                           const double* invDiag, const double* b, double* x, std::int32_t i) {
    double t = b[i];
    if constexpr (FromZero) {
        for (std::int32_t p = rp[i]; p < rp[i + 1] && ci[p] < i; ++p) t -= va[p] * x[ci[p]];
        x[i] = 0.0 + t * invDiag[i];
    } else {
        for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) t -= va[p] * x[ci[p]];
        x[i] += t * invDiag[i];
    }
}

// Row i of a sweep in w that reaches into the block [lo, hi) swept beside its own: that block's
// columns read from x, which holds their values from before the sweep, the others from w; the
// arithmetic of gaussSeidelRow<false>. Out of line: such rows are rare (a well's, coupled along
// its cells), and the common rows' loop stays small.
[[gnu::noinline]] void sweepRowBesideBlock(const std::int32_t* rp, const std::int32_t* ci, const double* va,
                                           const double* invDiag, const double* b, double* w, const double* x,
                                           std::int32_t i, std::int32_t lo, std::int32_t hi) {
    double t = b[i];
    for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) {
        const std::int32_t j = ci[p];
        t -= va[p] * (j >= lo && j < hi ? x[j] : w[j]);
    }
    w[i] += t * invDiag[i];
}

// Blocks lo0.. and lo1.. (lo1 at least hi0) of the one-array sweep from x, swept side by side in w,
// their rows taken in turn: on the finest level of a grid a row's chain of dependent additions sets
// the pace, and two blocks' chains overlap. x holds both blocks' values from before the sweep. A
// row's columns ascend, so a row of the first block whose last column lies below the second block,
// or a row of the second whose first column lies at or above the first block's end, reads neither
// block's other rows; any other row reads the other block's values from x. Each block so reads its
// own new values and the other's old ones, the values of sweeping them one after the other.
void sweepBlockPairFromX(const std::int32_t* rp, const std::int32_t* ci, const double* va,
                         const double* invDiag, const double* b, double* w, const double* x, std::int32_t lo0,
                         std::int32_t hi0, std::int32_t lo1, std::int32_t hi1, bool forward) {
    // An empty row checks a neighbouring row's column instead: at worst it takes the other path,
    // which sweeps any row alike.
    const std::int32_t lastEntry = rp[hi1] - 1;
    const auto row0 = [&](std::int32_t i) {
        if (ci[std::max(rp[i + 1] - 1, 0)] < lo1) [[likely]] {
            gaussSeidelRow<false>(rp, ci, va, invDiag, b, w, i);
        } else {
            sweepRowBesideBlock(rp, ci, va, invDiag, b, w, x, i, lo1, hi1);
        }
    };
    const auto row1 = [&](std::int32_t i) {
        if (ci[std::min(rp[i], lastEntry)] >= hi0) [[likely]] {
            gaussSeidelRow<false>(rp, ci, va, invDiag, b, w, i);
        } else {
            sweepRowBesideBlock(rp, ci, va, invDiag, b, w, x, i, lo0, hi0);
        }
    };
    const std::int32_t common = std::min(hi0 - lo0, hi1 - lo1);
    if (forward) {
        for (std::int32_t o = 0; o < common; ++o) {
            row0(lo0 + o);
            row1(lo1 + o);
        }
        for (std::int32_t i = lo0 + common; i < hi0; ++i) row0(i);
        for (std::int32_t i = lo1 + common; i < hi1; ++i) row1(i);
    } else {
        for (std::int32_t o = 0; o < common; ++o) {
            row0(hi0 - 1 - o);
            row1(hi1 - 1 - o);
        }
        for (std::int32_t i = hi0 - 1 - common; i >= lo0; --i) row0(i);
        for (std::int32_t i = hi1 - 1 - common; i >= lo1; --i) row1(i);
    }
}

// The block sweep on the calling thread with every row reading one array, without choosing
// between the block's new values and the others' old ones per entry (on coarse levels, where the
// columns fall inside and outside a block in no pattern the branch predictor follows, the choice
// cost more than the entry; on the finest level it doubles the rows' gathers). From zero the blocks go last
// to first in x itself, zeroed first: the rows below a block, read as zeros, are those of blocks still to
// come. Otherwise every block is swept in the level's r, a copy of x from before the sweep, and its rows then
// trade places with x's: x takes the new values, r keeps the old ones for the blocks to come. The values read
// and the arithmetic are those of blockGaussSeidelSweep (from zero, the columns outside the block multiply
// zeros instead of being skipped, which changes at most the sign of a zero sum that
// x_i = +0 + t / a_ii does not keep; every value is finite on a level swept from zero).
template <bool FromZero>
void sweepBlocksInOneArray(AmgLevel& level, const double* b, double* x, bool forward) {
    const CsrMatrix& a = level.A;
    const std::int32_t n = a.rows;
    const std::int32_t blocks = level.sweepBlocks;
    const std::int32_t* rp = a.rowPtr.data();
    const std::int32_t* ci = a.colIdx.data();
    const double* va = a.values.data();
    const double* invDiag = level.invDiag.data();
    double* w = FromZero ? x : level.r.data();
    const auto bytes = [](std::int32_t count) { return sizeof(double) * static_cast<std::size_t>(count); };
    if constexpr (FromZero) {
        std::memset(x, 0, bytes(n));
    } else {
        std::memcpy(w, x, bytes(n));
    }
    if constexpr (!FromZero) {
        // Every block reads only the others' old values (w outside the block being swept), so on
        // short rows block k goes side by side with block k + blocks / 2, far from it.
        if (level.hasLowerFirst() && blocks % 2 == 0 && sweepsBlockPairs(a.nonZeros(), n)) {
            const std::int32_t half = blocks / 2;
            for (std::int32_t k = 0; k < half; ++k) {
                std::int32_t lo0 = 0;
                std::int32_t hi0 = 0;
                std::int32_t lo1 = 0;
                std::int32_t hi1 = 0;
                threadRange(n, static_cast<int>(k), static_cast<int>(blocks), lo0, hi0);
                threadRange(n, static_cast<int>(k + half), static_cast<int>(blocks), lo1, hi1);
                sweepBlockPairFromX(rp, ci, va, invDiag, b, w, x, lo0, hi0, lo1, hi1, forward);
                std::swap_ranges(x + lo0, x + hi0, w + lo0);
                std::swap_ranges(x + lo1, x + hi1, w + lo1);
            }
            return;
        }
    }
    for (std::int32_t k = 0; k < blocks; ++k) {
        const std::int32_t block = FromZero ? blocks - 1 - k : k;
        std::int32_t lo = 0;
        std::int32_t hi = 0;
        threadRange(n, static_cast<int>(block), static_cast<int>(blocks), lo, hi);
        if (forward) {
            for (std::int32_t i = lo; i < hi; ++i) gaussSeidelRow<FromZero>(rp, ci, va, invDiag, b, w, i);
        } else {
            for (std::int32_t i = hi - 1; i >= lo; --i)
                gaussSeidelRow<FromZero>(rp, ci, va, invDiag, b, w, i);
        }
        if constexpr (!FromZero) std::swap_ranges(x + lo, x + hi, w + lo);
    }
}

// Block Gauss-Seidel: the rows of each of the level's blocks in sweep order, reading the new values
// of the block's own rows and, for the rows of other blocks, the values from before the sweep (kept
// in the level's r). Each block is swept alike on any team, so the result does not depend on it.
// FromZero: a forward sweep from x = 0 (x not read before it is written), see gaussSeidelSweep.
template <bool FromZero>
void blockGaussSeidelSweep(AmgLevel& level, const double* b, double* x, bool forward) {
    const CsrMatrix& a = level.A;
    const std::int32_t n = a.rows;
    const std::int32_t blocks = level.sweepBlocks;
    const std::int32_t* rp = a.rowPtr.data();
    const std::int32_t* ci = a.colIdx.data();
    const double* va = a.values.data();
    const double* invDiag = level.invDiag.data();
    double* old = level.r.data();
    const BlockRowArrays arrays{rp, ci, va, invDiag, b, x, old};
    // Blocks [first, last) one after another. The value a row has just written stays in a register
    // for the next row, which reads it first thing, instead of going through memory.
    // Short rows (the finest level's stencils) are swept two blocks side by side, so that the two
    // blocks' chains of dependent rows overlap; longer rows gain nothing from it and lose by it.
    const bool paired = sweepsBlockPairs(a.nonZeros(), n);
    // One block's rows [from, to) in the sweep's direction, from after row lastRow whose new value
    // is `value`.
    auto sweepRows = [&](std::int32_t lo, std::uint32_t width, std::int32_t from, std::int32_t to,
                         std::int32_t lastRow, double value) {
        if (forward) {
            for (std::int32_t i = from; i < to; lastRow = i++)
                value = blockSweepRow<FromZero>(arrays, i, lo, width, lastRow, value);
        } else {
            for (std::int32_t i = to - 1; i >= from; lastRow = i--)
                value = blockSweepRow<FromZero>(arrays, i, lo, width, lastRow, value);
        }
    };
    // Blocks [first, last) in order, in pairs when paired: the two blocks' rows taken in turn. The
    // value a row has just written stays in a register for its block's next row, which reads it,
    // instead of going through memory.
    auto sweepBlocks = [&](std::int32_t first, std::int32_t last) {
        std::int32_t k = first;
        for (; paired && k + 2 <= last; k += 2) {
            std::int32_t lo0 = 0;
            std::int32_t hi0 = 0;
            std::int32_t lo1 = 0;
            std::int32_t hi1 = 0;
            threadRange(n, static_cast<int>(k), static_cast<int>(blocks), lo0, hi0);
            threadRange(n, static_cast<int>(k + 1), static_cast<int>(blocks), lo1, hi1);
            const auto w0 = static_cast<std::uint32_t>(hi0 - lo0);
            const auto w1 = static_cast<std::uint32_t>(hi1 - lo1);
            const std::int32_t common = std::min(hi0 - lo0, hi1 - lo1);
            std::int32_t last0 = -1;
            std::int32_t last1 = -1;
            double v0 = 0.0;
            double v1 = 0.0;
            for (std::int32_t o = 0; o < common; ++o) {
                const std::int32_t i0 = forward ? lo0 + o : hi0 - 1 - o;
                const std::int32_t i1 = forward ? lo1 + o : hi1 - 1 - o;
                v0 = blockSweepRow<FromZero>(arrays, i0, lo0, w0, last0, v0);
                v1 = blockSweepRow<FromZero>(arrays, i1, lo1, w1, last1, v1);
                last0 = i0;
                last1 = i1;
            }
            // The longer block's last row (the blocks differ by one row at most).
            if (forward) {
                sweepRows(lo0, w0, lo0 + common, hi0, last0, v0);
                sweepRows(lo1, w1, lo1 + common, hi1, last1, v1);
            } else {
                sweepRows(lo0, w0, lo0, hi0 - common, last0, v0);
                sweepRows(lo1, w1, lo1, hi1 - common, last1, v1);
            }
        }
        for (; k < last; ++k) {
            std::int32_t lo = 0;
            std::int32_t hi = 0;
            threadRange(n, static_cast<int>(k), static_cast<int>(blocks), lo, hi);
            sweepRows(lo, static_cast<std::uint32_t>(hi - lo), lo, hi, -1, 0.0);
        }
    };
    // The rows [lo, hi) of blocks [first, last).
    auto blockRows = [&](std::int32_t first, std::int32_t last, std::int32_t& lo, std::int32_t& hi) {
        std::int32_t unused = 0;
        threadRange(n, static_cast<int>(first), static_cast<int>(blocks), lo, unused);
        threadRange(n, static_cast<int>(last) - 1, static_cast<int>(blocks), unused, hi);
        if (first >= last) hi = lo;
    };
    const int team = std::min(omp_get_max_threads(), kSweepStealTeamMax);
    if (!teamAvailable()) {
        // From zero, short rows gain more from the two blocks side by side (the last row's value
        // in a register, the last product of each row's sum) than from one array; every other
        // sweep gains more from one array (the finest level's sweeps from x took a quarter less).
        if (paired && FromZero) {
            sweepBlocks(0, blocks);
        } else {
            sweepBlocksInOneArray<FromZero>(level, b, x, forward);
        }
        return;
    }
    // Each thread starts on its own blocks of the static split, front first; a thread that has
    // finished takes blocks from the back of another's (the threads run at different speeds).
    std::array<balanced::RangeSlot, kSweepStealTeamMax> slots;
    for (int t = 0; t < team; ++t) {
        std::int32_t first = 0;
        std::int32_t last = 0;
        threadRange(blocks, t, team, first, last);
        slots[static_cast<std::size_t>(t)].word.store(balanced::pack(first, last), std::memory_order_relaxed);
    }
#pragma omp parallel num_threads(team)
    {
        // A smaller team than asked for: the first threads also take the blocks of the missing ones.
        if constexpr (!FromZero) {
            const int t = omp_get_thread_num();
            const int size = omp_get_num_threads();
            for (int own = t; own < team; own += size) {
                std::int32_t first = 0;
                std::int32_t last = 0;
                threadRange(blocks, own, team, first, last);
                std::int32_t lo = 0;
                std::int32_t hi = 0;
                blockRows(first, last, lo, hi);
                if (lo < hi)
                    std::memcpy(old + lo, x + lo, sizeof(double) * static_cast<std::size_t>(hi - lo));
            }
#pragma omp barrier
        }
        balanced::claimAll(slots.data(), team, 1, 1,
                           [&](std::int32_t first, std::int32_t last) { sweepBlocks(first, last); });
    }
}

// The rows of a sweep one by one on the calling thread, the row inlined in the loop.
template <bool FromZero>
void gaussSeidelRows(std::int32_t n, const std::int32_t* rp, const std::int32_t* ci, const double* va,
                     const double* invDiag, const double* b, double* x, bool forward) {
    if (forward) {
        for (std::int32_t i = 0; i < n; ++i) gaussSeidelRow<FromZero>(rp, ci, va, invDiag, b, x, i);
    } else {
        for (std::int32_t i = n - 1; i >= 0; --i) gaussSeidelRow<FromZero>(rp, ci, va, invDiag, b, x, i);
    }
}

// One Gauss-Seidel sweep. FromZero: a forward sweep from x = 0, which reads x only where written
// and so needs no zeros there first; it takes only the entries of columns below each row (those of
// the rows already swept, first in each row: lowerFirst), the others multiplying a zero. With every
// value of A finite such a product is +0 or -0, and subtracting it changes at most the sign of a
// zero sum, which x_i = +0 + t / a_ii does not keep (and an infinite 1 / a_ii gives the same NaN for
// either zero): the values are those of the full sweep, bit for bit.
template <bool FromZero>
void gaussSeidelSweep(AmgLevel& level, const double* b, double* x, SweepDirection direction) {
    const bool forward = direction == SweepDirection::Forward;
    if (level.sweepBlocks > 0 && level.r.size() >= static_cast<std::size_t>(level.A.rows) &&
        level.r.data() != b && level.r.data() != x) {
        blockGaussSeidelSweep<FromZero>(level, b, x, forward);
        return;
    }
    const CsrMatrix& a = level.A;
    const std::int32_t* rp = a.rowPtr.data();
    const std::int32_t* ci = a.colIdx.data();
    const double* va = a.values.data();
    const double* invDiag = level.invDiag.data();
    auto row = [&](std::int32_t i) { gaussSeidelRow<FromZero>(rp, ci, va, invDiag, b, x, i); };
    const SweepPlan& plan = forward ? level.forwardPlan : level.backwardPlan;
    if (plan.byParts() && omp_get_max_threads() == plan.threads && teamAvailable()) {
        RowMarks& marks = level.sweepMarks;
        const std::uint32_t done = marks.beginSweep(a.rows);
#pragma omp parallel
        sweepPartsInTeam(plan, marks, done, row);
        return;
    }
    if (!plan.empty() && !plan.byParts() && teamAvailable()) {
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
    if (waves == 0 || !teamAvailable()) {
        gaussSeidelRows<FromZero>(a.rows, rp, ci, va, invDiag, b, x, forward);
        return;
    }
    // Wavefront by wavefront: the rows of one wavefront are not coupled, so they share the threads.
    SpinBarrier barrier;
#pragma omp parallel
    sweepLevelsInTeam(barrier, waves, level.sweepStart.data(), level.sweepRows.data(), !forward, row);
}

// y = x over n values (x null: y = 0), the rows shared by the team as the cycle's other loops.
void copyRows(std::int32_t n, const double* x, double* y) {
    parallelRows(n, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        const auto count = sizeof(double) * static_cast<std::size_t>(end - begin);
        if (x == nullptr) {
            std::memset(y + begin, 0, count);
        } else {
            std::memcpy(y + begin, x + begin, count);
        }
    });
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
            gaussSeidelSweep<false>(level, b, x, direction);
        }
    }
}

void AmgHierarchy::smoothFromZero(AmgLevel& level, const double* b, double* x, int sweeps) {
    const bool gaussSeidel = !(options.ilu0 && !level.iluDiag.empty()) && !options.jacobi;
    if (sweeps > 0 && gaussSeidel && level.hasLowerFirst()) {
        gaussSeidelSweep<true>(level, b, x, SweepDirection::Forward);
        smoothForward(level, b, x, sweeps - 1);
        return;
    }
    copyRows(level.A.rows, nullptr, x);
    smoothForward(level, b, x, sweeps);
}

void AmgHierarchy::solveCoarsest(AmgLevel& level, const double* b, double* x) {
    const std::int32_t n = level.A.rows;
    if (n == 0) return;
    if (!coarseIterate) {
        Eigen::Map<Eigen::VectorXd> xMap(x, n);
        const Eigen::Map<const Eigen::VectorXd> bMap(b, n);
        if (coarseLu->sparse) {
            coarseLu->solveSparse(b, x, n);
        } else {
            xMap.noalias() = coarseLu->lu.solve(bMap);
        }
        return;
    }
    // Too large for the dense LU: symmetric smoothing iterations from zero, no residual test.
    if (coarseIterations <= 0) {
        std::memset(x, 0, sizeof(double) * static_cast<std::size_t>(n));
        return;
    }
    for (int it = 0; it < coarseIterations; ++it) {
        if (it == 0) {
            smoothFromZero(level, b, x, 1);
        } else {
            smoothForward(level, b, x, 1);
        }
        smoothBackward(level, b, x, 1);
    }
}

void AmgHierarchy::cycle(std::size_t l) {
    AmgLevel& level = levels[l];
    cycleOn(l, level.b.data(), level.x.data());
}

void AmgHierarchy::cycleOn(std::size_t l, const double* b, double* x) {
    AmgLevel& level = levels[l];
    if (cycledOnCallingThread(level) && teamAvailable()) {
        // Every kernel does the same arithmetic on one thread, so the result is the team's.
        const CallingThreadScope oneThread;
        cycleOn(l, b, x);
        return;
    }
    if (l + 1 == levels.size()) {
        solveCoarsest(level, b, x);
        return;
    }
    smoothFromZero(level, b, x, options.preSweeps);
    level.A.residual(b, x, level.r.data());

    AmgLevel& coarse = levels[l + 1];
    level.R.multiply(level.r.data(), coarse.b.data());
    cycleOn(l + 1, coarse.b.data(), coarse.x.data());

    // x += P x_coarse, each row summed from 0 in stored order before it is added.
    level.P.multiplyAdd(coarse.x.data(), x);
    smoothBackward(level, b, x, options.postSweeps);
}

namespace {

// Whether the n values at u and those at v share storage.
bool overlapping(const double* u, const double* v, std::size_t n) {
    const std::less<const double*> before;
    return before(u, v + n) && before(v, u + n);
}

}  // namespace

void AmgHierarchy::apply(const double* b, double* x) {
    if (levels.empty()) return;
    AmgLevel& fine = levels[0];
    const std::size_t n = static_cast<std::size_t>(fine.A.rows);
    if (n == 0) return;
    ProfileTimer timer("amg.apply");
    // The finest level's cycle reads b and writes x in place, unless they share storage with each
    // other or with the level's residual.
    const double* r = fine.r.data();
    if (!overlapping(b, x, n) && !overlapping(b, r, n) && !overlapping(x, r, n)) {
        cycleOn(0, b, x);
        return;
    }
    copyRows(fine.A.rows, b, fine.b.data());
    cycle(0);
    copyRows(fine.A.rows, fine.x.data(), x);
}

}  // namespace zan

#pragma once
// Definitions of the block ILU(0) templates; included by the per-N instantiation units.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <omp.h>

#include "core/team_pages.hpp"
#include "solvers/block_ilu.hpp"
#include "solvers/block_system.hpp"
#include "solvers/block_system_impl.hpp"

namespace zan {

namespace iludetail {

// Row r of a * b for row-major N x N blocks: for every column k, 0 + a_r0 b_0k + ... + a_r(N-1) b_(N-1)k
// summed in that order, formed two columns at a time (packed lanes do the same operations as scalars)
// with b in registers; pairs gets the sums of the column pairs, last that of the odd last column.
// b may be stored in single precision (IluValue): it is widened as it is loaded into the registers,
// not through a block in memory, whose reads would wait for the widened values' stores.
template <int N>
struct BlockRows {
    using Pair = double __attribute__((vector_size(16)));
    static constexpr int kPairs = N / 2;
    Pair b[N][kPairs > 0 ? kPairs : 1];
    double bLast[N];

    template <class T>
    explicit BlockRows(const T* __restrict from) {
#pragma GCC unroll 16
        for (int m = 0; m < N; ++m) {
#pragma GCC unroll 16
            for (int q = 0; q < kPairs; ++q) {
                if constexpr (std::is_same_v<T, double>) {
                    std::memcpy(&b[m][q], from + m * N + 2 * q, sizeof(Pair));
                } else {
                    b[m][q] = Pair{static_cast<double>(from[m * N + 2 * q]),
                                   static_cast<double>(from[m * N + 2 * q + 1])};
                }
            }
            bLast[m] = static_cast<double>(from[m * N + N - 1]);
        }
    }

    void row(const double* __restrict ar, Pair* pairs, double& last) const {
#pragma GCC unroll 16
        for (int q = 0; q < kPairs; ++q) pairs[q] = Pair{0.0, 0.0};
        last = 0.0;
#pragma GCC unroll 16
        for (int m = 0; m < N; ++m) {
            const double arm = ar[m];
            const Pair am = {arm, arm};
#pragma GCC unroll 16
            for (int q = 0; q < kPairs; ++q) pairs[q] += am * b[m][q];
            if constexpr (N % 2 == 1) last += arm * bLast[m];
        }
    }
};

// c = a * b (Subtract false) or c -= a * b (Subtract true) for row-major N x N blocks; c must not
// overlap a or b.
template <int N, bool Subtract, class T>
inline void productInto(const double* __restrict a, const T* __restrict b, double* __restrict c) {
    using Pair = typename BlockRows<N>::Pair;
    const BlockRows<N> rows(b);
    for (int r = 0; r < N; ++r) {
        Pair pairs[BlockRows<N>::kPairs > 0 ? BlockRows<N>::kPairs : 1];
        double last;
        rows.row(a + r * N, pairs, last);
        double* cr = c + r * N;
#pragma GCC unroll 16
        for (int q = 0; q < BlockRows<N>::kPairs; ++q) {
            Pair cq = pairs[q];
            if constexpr (Subtract) {
                std::memcpy(&cq, cr + 2 * q, sizeof cq);
                cq -= pairs[q];
            }
            std::memcpy(cr + 2 * q, &cq, sizeof cq);
        }
        if constexpr (N % 2 == 1) {
            if constexpr (Subtract) {
                cr[N - 1] -= last;
            } else {
                cr[N - 1] = last;
            }
        }
    }
}

template <int N, class T>
inline void multiplyBlocks(const double* __restrict a, const T* __restrict b, double* __restrict c) {
    productInto<N, false>(a, b, c);
}

template <int N, class T>
inline void subtractProduct(const double* __restrict a, const T* __restrict b, double* __restrict c) {
    productInto<N, true>(a, b, c);
}

// Copies count consecutive N x N blocks; unrolled per block, as a row's few blocks cost more through
// a call of the library's copy than the copy itself.
template <int N>
inline void copyBlocks(const double* __restrict from, std::size_t count, double* __restrict to) {
    constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    for (std::size_t b = 0; b < count; ++b, from += nn, to += nn) {
#pragma GCC unroll 16
        for (std::size_t e = 0; e < nn; ++e) to[e] = from[e];
    }
}

// y = a * x (Subtract: y -= a * x) for one block and N-vectors, in double whatever a's type.
template <int N, bool Subtract, class T>
inline void blockTimesInto(const T* a, const double* x, double* y) {
#pragma GCC unroll 16
    for (int r = 0; r < N; ++r) {
        double s = 0.0;
#pragma GCC unroll 16
        for (int c = 0; c < N; ++c) s += static_cast<double>(a[r * N + c]) * x[c];
        if constexpr (Subtract)
            y[r] -= s;
        else
            y[r] = s;
    }
}

// y -= a * x for one block and N-vectors.
template <int N, class T>
inline void subtractBlockTimes(const T* a, const double* x, double* y) {
    blockTimesInto<N, true>(a, x, y);
}

// Rounds count consecutive N x N blocks into stored values. A value beyond IluValue's range is
// stored infinite, so that the sweeps' results show the overflow and the solve refuses them, where a
// value held at the range's end would give finite, wrong updates.
template <int N>
inline void storeBlocks(const double* __restrict from, std::size_t count, IluValue* __restrict to) {
    const std::size_t entries = count * static_cast<std::size_t>(N) * N;
    for (std::size_t e = 0; e < entries; ++e) to[e] = static_cast<IluValue>(from[e]);
}

// Where the blocks of factors lie. The plain loops' factors hold every block of their pattern in its
// place; compact factors (Compact) hold the blocks off the diagonal in the pattern's order without the
// diagonal ones (block k of row i at k - i left of the diagonal, k - i - 1 right of it), and the
// inverted pivots in pivots, row i's at block rows - 1 - i (IluSchedule::pivotValues).
template <int N, bool Compact, class T>
struct FactorBlocks {
    static constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    T* values;
    const std::int32_t* diagPos;
    T* pivots;
    std::int32_t rows;

    // Block k of row i left of the diagonal, right of it, and the row's inverted pivot.
    T* lower(std::int32_t k, std::int32_t i) const {
        return values + static_cast<std::size_t>(Compact ? k - i : k) * nn;
    }
    T* upper(std::int32_t k, std::int32_t i) const {
        return values + static_cast<std::size_t>(Compact ? k - i - 1 : k) * nn;
    }
    T* pivot(std::int32_t i) const {
        return Compact ? pivots + static_cast<std::size_t>(rows - 1 - i) * nn
                       : values + static_cast<std::size_t>(diagPos[i]) * nn;
    }
    // Any block k of row i.
    T* at(std::int32_t k, std::int32_t i) const {
        if constexpr (Compact) {
            const std::int32_t d = diagPos[i];
            return k < d ? lower(k, i) : k == d ? pivot(i) : upper(k, i);
        } else {
            return values + static_cast<std::size_t>(k) * nn;
        }
    }
};

// The blocks of factors f: every one in f (plain loops), or those of compact factors, stored with
// their pivots in the schedule.
template <int N>
inline FactorBlocks<N, false, double> plainBlocks(BlockPattern<N>& f) {
    return {f.values.data(), f.diagPos.data(), nullptr, f.rows};
}
template <int N>
inline FactorBlocks<N, true, IluValue> compactBlocks(const BlockPattern<N>& f, IluSchedule& s) {
    return {s.factorValues.data(), f.diagPos.data(), s.pivotValues.data(), f.rows};
}
template <int N>
inline FactorBlocks<N, true, const IluValue> compactBlocks(const BlockPattern<N>& f, const IluSchedule& s) {
    return {s.factorValues.data(), f.diagPos.data(), s.pivotValues.data(), f.rows};
}

// Eliminates row i against the finished rows above it and inverts its pivot, with the positions of
// the updates found beforehand (findIluUpdates: the merge of the two ascending column lists, so that
// every block is updated in the same order as with a marker array). own(k) is row i's block k in
// double, where the row is eliminated; pivot(j) gives the finished row j's inverted pivot (in double or
// in single precision), and update(q, j, l, c) subtracts l times row j's block q right of the diagonal
// from c (subtractProduct). An update's block q below 0 is the matrix's block -q - 1 (factors that
// keep right of the diagonal only the blocks the elimination changes, see IluSchedule::compactUpdates).
template <int N, class Own, class Pivot, class Update>
void eliminateRow(const BlockPattern<N>& f, std::int32_t i, const std::int32_t* __restrict updateStart,
                  const std::int32_t* __restrict updatePairs, Own&& own, Pivot&& pivot, Update&& update) {
    const std::int32_t* colIdx = f.colIdx.data();
    const std::int32_t end = f.rowPtr[i + 1];
    for (std::int32_t k = f.rowPtr[i]; k < end; ++k) {
        const std::int32_t j = colIdx[k];
        if (j >= i) break;
        double* lik = own(k);
        double l[N * N];
        multiplyBlocks<N>(lik, pivot(j), l);
#pragma GCC unroll 16
        for (int e = 0; e < N * N; ++e) lik[e] = l[e];
        for (std::int32_t t = updateStart[k]; t < updateStart[k + 1]; ++t)
            update(updatePairs[2 * t], j, l, own(updatePairs[2 * t + 1]));
    }
    double* p = own(f.diagPos[i]);
    invertBlock<N>(p, p);
}

// The same for the plain loops' factors, every block in place in f.
template <int N>
void factorRow(const BlockPattern<N>& f, const FactorBlocks<N, false, double>& blocks, std::int32_t i,
               const std::int32_t* __restrict updateStart, const std::int32_t* __restrict updatePairs) {
    eliminateRow<N>(
        f, i, updateStart, updatePairs, [&](std::int32_t k) { return blocks.at(k, i); },
        [&](std::int32_t j) -> const double* { return blocks.pivot(j); },
        [&](std::int32_t q, std::int32_t j, const double* l, double* c) {
            subtractProduct<N>(l, blocks.upper(q, j), c);
        });
}

// Asks for the blocks of earlier rows that the elimination of row i reads (the inverted pivots and the
// blocks right of the diagonal of the rows of its blocks left of it), a hint that changes no value:
// those rows lie far back in memory on layered grids, and their reads otherwise wait on the caches.
template <int N, class Blocks>
inline void prefetchFactorRow(const BlockPattern<N>& f, const Blocks& blocks, const double* __restrict matrix,
                              std::int32_t i, const std::int32_t* __restrict updateStart,
                              const std::int32_t* __restrict updatePairs) {
    constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    const auto block = [](const auto* b) {
        __builtin_prefetch(b, 0, 3);
        __builtin_prefetch(b + nn - 1, 0, 3);
    };
    const std::int32_t* colIdx = f.colIdx.data();
    const std::int32_t end = f.rowPtr[i + 1];
    for (std::int32_t k = f.rowPtr[i]; k < end; ++k) {
        const std::int32_t j = colIdx[k];
        if (j >= i) break;
        block(blocks.pivot(j));
        for (std::int32_t t = updateStart[k]; t < updateStart[k + 1]; ++t) {
            const std::int32_t q = updatePairs[2 * t];
            if (q >= 0)
                block(blocks.upper(q, j));
            else
                block(matrix + static_cast<std::size_t>(-(q + 1)) * nn);
        }
    }
}

// Forward sweep of row i: x_i = r_i - sum over j < i of L_ij x_j, with r_i the N values that
// start(i, r_i) writes. Block k of the row lies at k - shift in values (shift i: compact factors,
// which hold no diagonal blocks; 0: the plain loops' factors). cols, where given, are the columns of
// the matrix's row i from its first block (compact factors hold the matrix's blocks left of the
// diagonal): read instead of f's when start has just read them.
template <int N, class Start, class T>
inline void forwardRowFrom(const BlockPattern<N>& f, const T* values, std::int32_t i, Start&& start,
                           double* x, std::int32_t shift = 0, const std::int32_t* cols = nullptr) {
    constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    double y[N];
    start(i, y);
    const std::int32_t first = f.rowPtr[i];
    const std::int32_t length = f.rowPtr[i + 1] - first;
    const std::int32_t* c = cols != nullptr ? cols : f.colIdx.data() + first;
    const T* l = values + static_cast<std::size_t>(first - shift) * nn;
    for (std::int32_t k = 0; k < length; ++k, l += nn) {
        const std::int32_t j = c[k];
        if (j >= i) break;
        blockdetail::prefetchAt(l, blockdetail::kPrefetchAhead);
        subtractBlockTimes<N>(l, x + static_cast<std::size_t>(j) * N, y);
    }
    double* xi = x + static_cast<std::size_t>(i) * N;
#pragma GCC unroll 16
    for (int e = 0; e < N; ++e) xi[e] = y[e];
}

// The same with r_i taken from r.
template <int N>
inline void forwardRow(const BlockPattern<N>& f, std::int32_t i, const double* r, double* x) {
    forwardRowFrom<N>(
        f, f.values.data(), i,
        [r](std::int32_t row, double* y) {
            const double* ri = r + static_cast<std::size_t>(row) * N;
#pragma GCC unroll 16
            for (int e = 0; e < N; ++e) y[e] = ri[e];
        },
        x);
}

// Rows ahead (below, in the backward sweep's direction) whose blocks the backward sweep of compact
// factors asks for. Its reads skip the matrix's blocks left of the diagonal and the factors' blocks
// off it, and go down through memory: the hardware's stream prefetch leaves most of them waiting on
// memory, so each row asks for every line it will read.
inline constexpr std::int32_t kBackwardPrefetchRows = 16;

// Asks for every line of row i's blocks right of the diagonal in the matrix and of its pivot and
// kept blocks in the compact factors (a hint: changes no value). The factors hold the matrix's blocks
// left of and on the diagonal, so the matrix's diagonal lies as far into its row as the factors' does.
template <int N>
inline void prefetchBackwardRow(const BlockPattern<N>& f, const IluSchedule& s, std::int32_t i) {
    const auto blocks = compactBlocks<N>(f, s);
    constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    const auto lines = [](const void* from, const void* to) {
        constexpr std::size_t kLine = 64;
        const auto* first = reinterpret_cast<const char*>(from);
        const auto* end = reinterpret_cast<const char*>(to);
        for (const char* p = first; p < end; p += kLine) __builtin_prefetch(p, 0, 3);
        if (first < end) __builtin_prefetch(end - 1, 0, 3);
    };
    const std::int32_t diagonal = f.diagPos[i];
    const std::int32_t matrixDiagonal = s.matrixRowPtr[i] + (diagonal - f.rowPtr[i]);
    lines(s.matrixValues + static_cast<std::size_t>(matrixDiagonal + 1) * nn,
          s.matrixValues + static_cast<std::size_t>(s.matrixRowPtr[i + 1]) * nn);
    lines(blocks.upper(diagonal + 1, i), blocks.upper(f.rowPtr[i + 1], i));
    lines(blocks.pivot(i), blocks.pivot(i) + nn);
}

// Backward sweep of row i as below from the schedule's streamed blocks (backwardFilled): the same
// blocks in the same order, read one after the other, and the pivot from the factors.
template <int N>
inline void backwardRowStreamed(const BlockPattern<N>& f, const IluSchedule& s, std::int32_t i, double* x) {
    constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    double t[N];
    double* xi = x + static_cast<std::size_t>(i) * N;
#pragma GCC unroll 16
    for (int e = 0; e < N; ++e) t[e] = xi[e];
    const std::int32_t first = s.backwardEnd[static_cast<std::size_t>(i) + 1];
    const std::int32_t end = s.backwardEnd[static_cast<std::size_t>(i)];
    const std::int32_t* cols = s.backwardCols.data();
    const IluValue* u = s.backwardBlocks.data() + static_cast<std::size_t>(first) * nn;
    for (std::int32_t b = first; b < end; ++b, u += nn) {
        blockdetail::prefetchAt(u, blockdetail::kPrefetchAhead);
        subtractBlockTimes<N>(u, x + static_cast<std::size_t>(cols[b]) * N, t);
    }
    const IluValue* inv = compactBlocks<N>(f, s).pivot(i);
    blockdetail::prefetchAt(inv, blockdetail::kPrefetchAhead);
    blockTimesInto<N, false>(inv, t, xi);
}

// Backward sweep of row i: x_i = inverse(U_ii) (x_i - sum over j > i of U_ij x_j), the blocks right of
// the diagonal taken from the last. With a schedule (compact factors) they come from its streamed
// blocks where the factorisation wrote them, else from the matrix's row, each taken from the factors
// where they keep it.
template <int N>
inline void backwardRow(const BlockPattern<N>& f, const IluSchedule* s, std::int32_t i, double* x) {
    if (s != nullptr && s->backwardFilled) {
        backwardRowStreamed<N>(f, *s, i, x);
        return;
    }
    double t[N];
    double* xi = x + static_cast<std::size_t>(i) * N;
#pragma GCC unroll 16
    for (int e = 0; e < N; ++e) t[e] = xi[e];
    constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    const std::int32_t* rowPtr = s != nullptr ? s->matrixRowPtr : f.rowPtr.data();
    const std::int32_t* colIdx = s != nullptr ? s->matrixColIdx : f.colIdx.data();
    const double* values = s != nullptr ? s->matrixValues : f.values.data();
    const std::int32_t diagonal = f.diagPos[i];
    if (s != nullptr && i >= kBackwardPrefetchRows) prefetchBackwardRow<N>(f, *s, i - kBackwardPrefetchRows);
    std::int32_t kept = s != nullptr ? f.rowPtr[i + 1] - 1 : -1;
    for (std::int32_t k = rowPtr[i + 1] - 1; k >= rowPtr[i]; --k) {
        const std::int32_t j = colIdx[k];
        if (j <= i) break;
        const double* u = values + static_cast<std::size_t>(k) * nn;
        const double* xj = x + static_cast<std::size_t>(j) * N;
        // Compact factors hold no diagonal blocks: their kept block k of row i lies at k - i - 1.
        if (kept > diagonal && f.colIdx[kept] == j) {
            subtractBlockTimes<N>(compactBlocks<N>(f, *s).upper(kept--, i), xj, t);
            continue;
        }
        if (s == nullptr) blockdetail::prefetchAt(u, -blockdetail::kPrefetchAhead);
        subtractBlockTimes<N>(u, xj, t);
    }
    if (s != nullptr)
        blockTimesInto<N, false>(compactBlocks<N>(f, *s).pivot(i), t, xi);
    else
        blockTimesInto<N, false>(f.block(diagonal), t, xi);
}

// Whether the schedule holds the compact factors' update positions and their matrix for ilu.
template <int N>
inline bool compactFactors(const BlockPattern<N>& ilu, const IluSchedule& s) {
    constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    return s.compactUpdates && s.matrixValues != nullptr && s.matrixRows == ilu.rows &&
           s.updateStart.size() == ilu.colIdx.size() + 1 &&
           s.pivotValues.size() == static_cast<std::size_t>(ilu.rows) * nn && ilu.values.empty() &&
           s.factorValues.size() == (ilu.colIdx.size() - static_cast<std::size_t>(ilu.rows)) * nn;
}

inline bool runLevelParallel(const IluSchedule& schedule) {
    return !schedule.empty() && omp_get_max_threads() > 1 && !omp_in_parallel();
}

// Whether the sweeps share the team: by plans, or by levels wide enough to pay.
inline bool sweepsOnTeam(const IluSchedule& schedule) {
    return runLevelParallel(schedule) && (schedule.lowerStart.empty() || schedule.levelSweeps);
}

// Inside a parallel region, called by every thread of the team: the rows of the lower (upper false) or
// upper triangle's sweep, by the schedule's plan where it has one, else by its levels. A plan by parts
// waits itself for the rows each row reads and calls body(row); the others call waiting(row), which
// first waits for them.
template <class Body, class Waiting>
void sweepInTeam(const IluSchedule& schedule, bool upper, RowMarks& marks, std::uint32_t mark, Body&& body,
                 Waiting&& waiting) {
    const SweepPlan& plan = upper ? schedule.upperPlan : schedule.lowerPlan;
    if (plan.byParts()) {
        sweepPartsInTeam(plan, marks, mark, body);
    } else if (!plan.empty()) {
        sweepPlanInTeam(plan, marks, mark, waiting);
    } else if (upper) {
        sweepRowsInTeam(marks, mark, schedule.upperLevels(), schedule.upperStart.data(),
                        schedule.upperRows.data(), false, waiting);
    } else {
        sweepRowsInTeam(marks, mark, schedule.lowerLevels(), schedule.lowerStart.data(),
                        schedule.lowerRows.data(), false, waiting);
    }
}

// x = (LU)^-1 r for compact factors of a factorisation with this schedule (compactFactors holds),
// level-parallel when the schedule is not empty: start(i, r_i) writes the N values of row i's right-
// hand side when the forward sweep reaches the row, and finish(i, x_i) is called once the backward
// sweep has written x_i, its final value. matrixColumns: the forward sweep takes the columns of its
// blocks from the matrix's rows, for a start that reads those rows (they are then in the caches).
template <int N, class Start, class Finish>
void sweepCompact(const BlockPattern<N>& ilu, const IluSchedule& schedule, Start&& start, Finish&& finish,
                  double* x, bool matrixColumns = false) {
    const auto columns = [&](std::int32_t i) -> const std::int32_t* {
        return matrixColumns ? schedule.matrixColIdx + schedule.matrixRowPtr[i] : nullptr;
    };
    const IluValue* lower = schedule.factorValues.data();
    const auto backward = [&](std::int32_t i) {
        backwardRow<N>(ilu, &schedule, i, x);
        finish(i, static_cast<const double*>(x + static_cast<std::size_t>(i) * N));
    };
    if (!sweepsOnTeam(schedule)) {
        for (std::int32_t i = 0; i < ilu.rows; ++i) forwardRowFrom<N>(ilu, lower, i, start, x, i, columns(i));
        for (std::int32_t i = ilu.rows - 1; i >= 0; --i) backward(i);
        return;
    }
    // Each row waits for the rows it reads: forward, those of its blocks left of the diagonal;
    // backward, after the whole forward sweep, those of its blocks right of the diagonal.
    RowMarks& marks = schedule.marks;
    const std::uint32_t forwardMark = marks.beginSweep(ilu.rows);
    const std::uint32_t backwardMark = marks.beginSweep(ilu.rows);
    SpinBarrier barrier;
    const std::int32_t* rowPtr = ilu.rowPtr.data();
    const std::int32_t* colIdx = ilu.colIdx.data();
    const std::int32_t* matrixRowPtr = schedule.matrixRowPtr;
    const std::int32_t* matrixColIdx = schedule.matrixColIdx;
    const auto forwardRowWaiting = [&](std::int32_t i) {
        // The right-hand side needs no other row: formed before the waits.
        double r[N];
        start(i, r);
        const std::int32_t* cols = columns(i);
        if (cols != nullptr) {
            for (const std::int32_t* c = cols; *c < i; ++c) marks.waitFor(*c, forwardMark);
        } else {
            for (std::int32_t k = rowPtr[i]; k < rowPtr[i + 1] && colIdx[k] < i; ++k)
                marks.waitFor(colIdx[k], forwardMark);
        }
        forwardRowFrom<N>(
            ilu, lower, i,
            [&r](std::int32_t, double* y) {
#pragma GCC unroll 16
                for (int e = 0; e < N; ++e) y[e] = r[e];
            },
            x, i, cols);
    };
    const auto forwardRow = [&](std::int32_t i) {
        forwardRowFrom<N>(ilu, lower, i, start, x, i, columns(i));
    };
    const std::int32_t* backwardEnd = schedule.backwardEnd.data();
    const std::int32_t* backwardCols = schedule.backwardCols.data();
    const auto backwardRowWaiting = [&](std::int32_t i) {
        if (schedule.backwardFilled) {
            for (std::int32_t b = backwardEnd[i + 1]; b < backwardEnd[i]; ++b)
                marks.waitFor(backwardCols[b], backwardMark);
        } else {
            for (std::int32_t k = matrixRowPtr[i + 1] - 1; k >= matrixRowPtr[i] && matrixColIdx[k] > i; --k)
                marks.waitFor(matrixColIdx[k], backwardMark);
        }
        backward(i);
    };
#pragma omp parallel
    {
        sweepInTeam(schedule, false, marks, forwardMark, forwardRow, forwardRowWaiting);
        // Chunks go to any thread: the backward ones wait for the whole forward sweep.
        if (!schedule.sweepsOverlap || schedule.upperPlan.byChunks()) barrier.wait(omp_get_num_threads());
        sweepInTeam(schedule, true, marks, backwardMark, backward, backwardRowWaiting);
    }
}

template <int N>
void copyPattern(BlockPattern<N>& to, const BlockPattern<N>& from) {
    to.rows = from.rows;
    to.rowPtr.assign(from.rowPtr.begin(), from.rowPtr.end());
    to.colIdx.assign(from.colIdx.begin(), from.colIdx.end());
    to.diagPos.assign(from.diagPos.begin(), from.diagPos.end());
    to.values.assign(from.values.begin(), from.values.end());
}

}  // namespace iludetail

template <int N>
void factorBlockIlu0(BlockPattern<N>& ilu, const BlockPattern<N>& a) {
    iludetail::copyPattern<N>(ilu, a);
    IluSchedule updates;
    findIluUpdates(ilu.rows, ilu.rowPtr, ilu.colIdx, updates);
    const auto blocks = iludetail::plainBlocks<N>(ilu);
    for (std::int32_t i = 0; i < ilu.rows; ++i)
        iludetail::factorRow<N>(ilu, blocks, i, updates.updateStart.data(), updates.updatePairs.data());
}

template <int N>
bool planBlockIlu0(BlockPattern<N>& ilu, IluSchedule& schedule, const BlockPattern<N>& a) {
    const std::size_t blockEntries = static_cast<std::size_t>(N) * N;
    // The plans, the levels, or the choice of neither, are kept while the pattern they were made for
    // (the one the update positions were found on) and the team stay: they only share out the rows,
    // and any schedule of the pattern gives the same results (the rows wait for what they read).
    const int threads = omp_get_max_threads();
    const bool samePattern = sameIluPattern(schedule, a.rowPtr, a.colIdx);
    const bool keepSchedule = schedule.scheduledThreads == threads && samePattern;
    // The factors' pattern: a's blocks left of and on the diagonal, and right of it the blocks the
    // elimination changes (the update positions found once per pattern of a).
    ilu.rows = a.rows;
    findCompactIluUpdates(a.rows, a.rowPtr, a.colIdx, a.diagPos, schedule, ilu.rowPtr, ilu.colIdx,
                          ilu.diagPos, samePattern);
    // A fresh block of factors (hundreds of MB on a million cells) takes its pages on the team: the
    // blocks off the diagonal and the inverted pivots, both in the schedule.
    std::vector<double>().swap(ilu.values);
    const std::size_t offDiagonal = (ilu.colIdx.size() - static_cast<std::size_t>(a.rows)) * blockEntries;
    if (schedule.factorValues.size() != offDiagonal) {
        decltype(schedule.factorValues)().swap(schedule.factorValues);
        reserveOnTeam(schedule.factorValues, offDiagonal);
        schedule.factorValues.resize(offDiagonal);
    }
    const std::size_t pivots = static_cast<std::size_t>(a.rows) * blockEntries;
    if (schedule.pivotValues.size() != pivots) {
        decltype(schedule.pivotValues)().swap(schedule.pivotValues);
        reserveOnTeam(schedule.pivotValues, pivots);
        schedule.pivotValues.resize(pivots);
    }
    schedule.matrixRows = a.rows;
    schedule.matrixRowPtr = a.rowPtr.data();
    schedule.matrixColIdx = a.colIdx.data();
    schedule.matrixValues = a.values.data();
    // The streamed blocks of the backward sweep keep their storage while their size stays.
    schedule.backwardFilled = false;
    schedule.backwardBlocks = {};
    if (schedule.streamBackward) {
        const std::size_t streamed = static_cast<std::size_t>(schedule.backwardEnd[0]) * blockEntries;
        if (schedule.lentBackward.size() >= IluSchedule::lentBackwardDoubles(streamed)) {
            // The lender does not read its storage while the loan lasts: the values are packed into it.
            decltype(schedule.backwardValues)().swap(schedule.backwardValues);
            schedule.backwardBlocks = {reinterpret_cast<IluValue*>(schedule.lentBackward.data()), streamed};
        } else {
            if (schedule.backwardValues.size() != streamed) {
                reserveOnTeam(schedule.backwardValues, streamed);
                schedule.backwardValues.resize(streamed);
            }
            schedule.backwardBlocks = {schedule.backwardValues.data(), schedule.backwardValues.size()};
        }
    } else {
        decltype(schedule.backwardValues)().swap(schedule.backwardValues);
    }
    if (a.rows <= iluSerialMaxRows() || threads == 1) {
        // Small systems and a team of one: factorised and applied serially.
        schedule.clearOrder();
        schedule.scheduledThreads = 0;
    } else if (!keepSchedule) {
        buildSweepPlans(a.rows, a.rowPtr.data(), a.colIdx.data(), threads, schedule.lowerPlan,
                        schedule.upperPlan);
        schedule.sweepsOverlap = false;
        if (!schedule.lowerPlan.empty() && !schedule.upperPlan.empty()) {
            planesToParts(a.rows, a.rowPtr.data(), a.colIdx.data(), schedule.lowerPlan, schedule.upperPlan);
            schedule.sweepsOverlap = structurallySymmetric(a.rows, a.rowPtr.data(), a.colIdx.data());
        } else {
            buildStripPlans(a.rows, a.rowPtr.data(), a.colIdx.data(), threads, schedule.lowerPlan,
                            schedule.upperPlan);
            schedule.sweepsOverlap = schedule.lowerPlan.byParts() && schedule.upperPlan.byParts() &&
                                     structurallySymmetric(a.rows, a.rowPtr.data(), a.colIdx.data());
        }
        if (schedule.lowerPlan.empty() || schedule.upperPlan.empty()) {
            schedule.clearOrder();
            buildIluSchedule(a.rows, a.rowPtr.data(), a.colIdx.data(), schedule);
            // The factorisation's longer rows (block products, an inversion) keep the levels; the
            // sweeps' rows of narrow levels are done faster on one thread.
            const std::int64_t levels = std::max(schedule.lowerLevels(), schedule.upperLevels());
            schedule.levelSweeps =
                static_cast<std::int64_t>(a.rows) >=
                levels * threads * static_cast<std::int64_t>(schedule.minLevelRowsPerThread);
        } else {
            schedule.clearLevels();
        }
        schedule.scheduledThreads = threads;
    }
    return iludetail::runLevelParallel(schedule);
}

// Rows ahead whose reads of earlier rows the serial factorisation asks for.
inline constexpr std::int32_t kFactorPrefetchRows = 2;

template <int N>
void factorPlannedBlockIlu0(BlockPattern<N>& ilu, IluSchedule& schedule, const BlockPattern<N>& a) {
    const std::size_t blockEntries = static_cast<std::size_t>(N) * N;
    // Each row's values are copied just before the row is eliminated (a row reads only finished
    // rows above it), so the matrix is streamed once, by the thread that eliminates the row. The row
    // is eliminated in double in its thread's scratch (block k of row i at k - rowPtr[i]) and rounded
    // into the factors' storage once it is finished.
    const auto blocks = iludetail::compactBlocks<N>(ilu, schedule);
    const auto rowScratch = [&](std::int32_t i) {
        thread_local std::vector<double> scratch;
        const auto need = static_cast<std::size_t>(ilu.rowPtr[i + 1] - ilu.rowPtr[i]) * blockEntries;
        if (scratch.size() < need) scratch.resize(need);
        return scratch.data();
    };
    const auto copyRow = [&](std::int32_t i, double* row) {
        const std::int32_t lower = a.diagPos[i] - a.rowPtr[i];
        iludetail::copyBlocks<N>(a.block(a.rowPtr[i]), static_cast<std::size_t>(lower) + 1, row);
        // Kept blocks right of the diagonal: both rows list their columns in ascending order, so one
        // walk along the matrix's row finds each of them.
        std::int32_t p = a.diagPos[i] + 1;
        for (std::int32_t k = ilu.diagPos[i] + 1; k < ilu.rowPtr[i + 1]; ++k, ++p) {
            while (a.colIdx[p] != ilu.colIdx[k]) ++p;
            iludetail::copyBlocks<N>(a.block(p), 1,
                                     row + static_cast<std::size_t>(k - ilu.rowPtr[i]) * blockEntries);
        }
    };
    const auto storeRow = [&](std::int32_t i, const double* row) {
        const std::int32_t first = ilu.rowPtr[i];
        const std::int32_t diagonal = ilu.diagPos[i];
        iludetail::storeBlocks<N>(row, static_cast<std::size_t>(diagonal - first), blocks.lower(first, i));
        iludetail::storeBlocks<N>(row + static_cast<std::size_t>(diagonal - first) * blockEntries, 1,
                                  blocks.pivot(i));
        if (ilu.rowPtr[i + 1] > diagonal + 1)
            iludetail::storeBlocks<N>(row + static_cast<std::size_t>(diagonal + 1 - first) * blockEntries,
                                      static_cast<std::size_t>(ilu.rowPtr[i + 1] - diagonal - 1),
                                      blocks.upper(diagonal + 1, i));
    };
    // Once its row is eliminated, the backward sweep's blocks of the row in the order it reads them
    // (see backwardRowStreamed): right of the diagonal from the last, the factors' where they keep it.
    const bool stream =
        schedule.streamBackward && !schedule.backwardEnd.empty() &&
        schedule.backwardBlocks.size() == static_cast<std::size_t>(schedule.backwardEnd[0]) * blockEntries;
    IluValue* streamed = schedule.backwardBlocks.data();
    const std::int32_t* backwardEnd = schedule.backwardEnd.data();
    const auto streamRow = [&](std::int32_t i, const double* row) {
        IluValue* to = streamed + static_cast<std::size_t>(backwardEnd[i + 1]) * blockEntries;
        const std::int32_t diagonal = ilu.diagPos[i];
        std::int32_t kept = ilu.rowPtr[i + 1] - 1;
        for (std::int32_t k = a.rowPtr[i + 1] - 1; k >= a.rowPtr[i] && a.colIdx[k] > i;
             --k, to += blockEntries) {
            const double* u = a.block(k);
            if (kept > diagonal && ilu.colIdx[kept] == a.colIdx[k])
                u = row + static_cast<std::size_t>(kept-- - ilu.rowPtr[i]) * blockEntries;
            iludetail::storeBlocks<N>(u, 1, to);
        }
    };
    const std::int32_t* updateStart = schedule.updateStart.data();
    const std::int32_t* updatePairs = schedule.updatePairs.data();
    const double* matrix = a.values.data();
    const auto row = [&](std::int32_t i) {
        double* own = rowScratch(i);
        copyRow(i, own);
        const std::int32_t first = ilu.rowPtr[i];
        iludetail::eliminateRow<N>(
            ilu, i, updateStart, updatePairs,
            [&](std::int32_t k) { return own + static_cast<std::size_t>(k - first) * blockEntries; },
            [&](std::int32_t j) -> const IluValue* { return blocks.pivot(j); },
            [&](std::int32_t q, std::int32_t j, const double* l, double* c) {
                if (q >= 0)
                    iludetail::subtractProduct<N>(l, static_cast<const IluValue*>(blocks.upper(q, j)), c);
                else
                    iludetail::subtractProduct<N>(
                        l, matrix + static_cast<std::size_t>(-(q + 1)) * blockEntries, c);
            });
        storeRow(i, own);
        if (stream) streamRow(i, own);
    };
    if (!iludetail::runLevelParallel(schedule)) {
        for (std::int32_t i = 0; i < ilu.rows; ++i) {
            if (i + kFactorPrefetchRows < ilu.rows)
                iludetail::prefetchFactorRow<N>(ilu, blocks, matrix, i + kFactorPrefetchRows, updateStart,
                                                updatePairs);
            row(i);
        }
        schedule.backwardFilled = stream;
        return;
    }
    // A row reads the finished rows of its blocks left of the diagonal: it waits for those only.
    RowMarks& marks = schedule.marks;
    const std::uint32_t done = marks.beginSweep(ilu.rows);
    const std::int32_t* rowPtr = ilu.rowPtr.data();
    const std::int32_t* colIdx = ilu.colIdx.data();
    const auto rowWaiting = [&](std::int32_t i) {
        for (std::int32_t k = rowPtr[i]; k < rowPtr[i + 1] && colIdx[k] < i; ++k)
            marks.waitFor(colIdx[k], done);
        row(i);
    };
#pragma omp parallel
    iludetail::sweepInTeam(schedule, false, marks, done, row, rowWaiting);
    schedule.backwardFilled = stream;
}

template <int N>
void factorBlockIlu0(BlockPattern<N>& ilu, IluSchedule& schedule, const BlockPattern<N>& a) {
    planBlockIlu0<N>(ilu, schedule, a);
    factorPlannedBlockIlu0<N>(ilu, schedule, a);
}

template <int N>
void applyBlockIlu0(const BlockPattern<N>& ilu, const double* r, double* x) {
    for (std::int32_t i = 0; i < ilu.rows; ++i) iludetail::forwardRow<N>(ilu, i, r, x);
    for (std::int32_t i = ilu.rows - 1; i >= 0; --i) iludetail::backwardRow<N>(ilu, nullptr, i, x);
}

template <int N>
void applyBlockIlu0(const BlockPattern<N>& ilu, const IluSchedule& schedule, const double* r, double* x) {
    // Factors of the plain loops (no factorisation with this schedule) are swept as such.
    if (!iludetail::compactFactors(ilu, schedule)) {
        applyBlockIlu0<N>(ilu, r, x);
        return;
    }
    iludetail::sweepCompact<N>(
        ilu, schedule,
        [r](std::int32_t row, double* y) {
            const double* ri = r + static_cast<std::size_t>(row) * N;
#pragma GCC unroll 16
            for (int e = 0; e < N; ++e) y[e] = ri[e];
        },
        [](std::int32_t, const double*) {}, x);
}

}  // namespace zan

// Set-up of the smoothed-aggregation multigrid: strength of connection and aggregation, the smoothed
// prolongator, Galerkin coarse operators, per-level smoother data and the coarsest-level LU.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include <omp.h>

#include "core/profile.hpp"
#include "solvers/amg.hpp"
#include "solvers/amg_coarse_lu.hpp"
#include "solvers/balanced_rows.hpp"
#include "solvers/fresh_storage.hpp"
#include "solvers/parallel_rows.hpp"
#include "solvers/team_scan.hpp"
#include "solvers/team_vectors.hpp"

namespace zan {

namespace {

// A node without strong neighbours stays out of every aggregate when the sum of its off-diagonal
// magnitudes is below this fraction of its diagonal: a Gauss-Seidel sweep then at least halves
// its error.
constexpr double kIsolatedDominance = 0.5;

// Strength of connection of a level operator for the threshold theta: the position of every row's
// diagonal, the diagonal magnitudes and a kind per stored entry. An off-diagonal (i, j) is strong
// (aggregated) when |a_ij| >= theta sqrt(|a_ii a_jj|) or a diagonal is 0, and weak (lumped into the
// diagonal by the prolongator's filter) when theta sqrt(|a_ii a_jj|) > |a_ij|; with a value that is
// not a number it is neither.
enum StrengthKind : char { kNeither = 0, kStrong = 1, kWeak = 2 };

// The arrays leave new elements uninitialised, so that the team writes their fills.
struct Strength {
    CsrArray<std::int32_t> diag;
    CsrArray<double> d;   // |a_ii|, 0 without a diagonal
    CsrArray<char> kind;  // StrengthKind per stored entry; kNeither on the diagonal
};

// The kinds of the entries of the rows [begin, end) (see Strength). The arrays come as parameters,
// held in registers: a store of a kind (a char) could alias anything read through memory.
void strengthKinds(const std::int32_t* rp, const std::int32_t* ci, const double* values, const double* d,
                   double theta, char* kind, std::int32_t begin, std::int32_t end) {
    for (std::int32_t i = begin; i < end; ++i) {
        const double di = d[i];
        const std::int32_t rowEnd = rp[i + 1];
        for (std::int32_t p = rp[i]; p < rowEnd; ++p) {
            const std::int32_t j = ci[p];
            if (j == i) {
                kind[p] = kNeither;
                continue;
            }
            if (di == 0.0 || d[j] == 0.0) {
                kind[p] = kStrong;
                continue;
            }
            // |a_ii| |a_jj| is |a_ii a_jj| exactly.
            const double threshold = theta * std::sqrt(di * d[j]);
            const double v = std::abs(values[p]);
            kind[p] = static_cast<char>((v >= threshold ? kStrong : 0) | (threshold > v ? kWeak : 0));
        }
    }
}

Strength strengthOfConnection(const CsrMatrix& a, double theta) {
    const std::int32_t n = a.rows;
    Strength st;
    // Every element is written by the row loops below.
    resizeFresh(st.diag, static_cast<std::size_t>(n));
    resizeFresh(st.d, static_cast<std::size_t>(n));
    resizeFresh(st.kind, static_cast<std::size_t>(a.nonZeros()));
    // Plain pointers: the stores of the kinds (chars) could otherwise alias the vectors' own.
    const std::int32_t* rp = a.rowPtr.data();
    const std::int32_t* ci = a.colIdx.data();
    const double* values = a.values.data();
    std::int32_t* diag = st.diag.data();
    double* d = st.d.data();
    char* kind = st.kind.data();
    const std::int32_t serialMax = setupRowsSerialMax(a.nonZeros());
    // The diagonal of every row (its last stored entry with column i) and its magnitude, then the
    // kind of each entry: a square root per entry, so the rows share the team.
    balancedRows(n, serialMax, [=](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            std::int32_t pos = -1;
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) pos = ci[p] == i ? p : pos;
            diag[i] = pos;
            d[i] = pos >= 0 ? std::abs(values[pos]) : 0.0;
        }
    });
    balancedRows(n, serialMax, [=](std::int32_t begin, std::int32_t end) {
        strengthKinds(rp, ci, values, d, theta, kind, begin, end);
    });
    return st;
}

// One power iteration's y = D_F^-1 M x on the team, with the sums of y_i^2 (yy) and x_i^2 (xx) in
// row order from +0, as one pass over the rows adds them. The rows go out in chunks, handed out in
// ascending order; one thread adds the chunks in order as they are done (and forms chunks itself
// while the next one to add is not done), so the sums in row order overlap the product.
void powerStep(const CsrMatrix& m, const double* dInv, const double* x, double* y, double& yy, double& xx) {
    const std::int32_t n = m.rows;
    // At least four chunks a thread (a dense coarse level has few rows), at most 4096 rows each.
    const std::int32_t chunkRows = std::clamp(n / (4 * omp_get_max_threads()), 64, 4096);
    const std::int32_t chunks = (n + chunkRows - 1) / chunkRows;
    std::atomic<std::int32_t> nextChunk{0};
    const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[static_cast<std::size_t>(chunks)]);
    for (std::int32_t c = 0; c < chunks; ++c) done[c].store(false, std::memory_order_relaxed);
    const auto form = [&](std::int32_t c) {
        const std::int32_t begin = c * chunkRows;
        const std::int32_t end = std::min(n, begin + chunkRows);
        m.multiplyRows(x, y, begin, end);
        for (std::int32_t i = begin; i < end; ++i) y[i] *= dInv[i];
        done[c].store(true, std::memory_order_release);
    };
#pragma omp parallel if (teamAvailable())
    {
        if (omp_get_thread_num() == 0) {
            double yySum = 0.0;
            double xxSum = 0.0;
            for (std::int32_t added = 0; added < chunks;) {
                if (done[added].load(std::memory_order_acquire)) {
                    const std::int32_t begin = added * chunkRows;
                    const std::int32_t end = std::min(n, begin + chunkRows);
                    for (std::int32_t i = begin; i < end; ++i) {
                        yySum += y[i] * y[i];
                        xxSum += x[i] * x[i];
                    }
                    ++added;
                    continue;
                }
                // Waits (spinning) for the last chunks the others form once all are handed out.
                if (nextChunk.load(std::memory_order_relaxed) >= chunks) continue;
                const std::int32_t c = nextChunk.fetch_add(1, std::memory_order_relaxed);
                if (c < chunks) form(c);
            }
            yy = yySum;
            xx = xxSum;
        } else {
            for (std::int32_t c = nextChunk.fetch_add(1, std::memory_order_relaxed); c < chunks;
                 c = nextChunk.fetch_add(1, std::memory_order_relaxed))
                form(c);
        }
    }
}

// Lends a matrix's row starts and columns to another for the guard's life, and takes them back
// (also when an exception leaves the scope): S has A's pattern, which need not be copied.
class PatternLoan {
  public:
    PatternLoan(CsrMatrix& owner, CsrMatrix& borrower) : owner_(owner), borrower_(borrower) { exchange(); }
    ~PatternLoan() { exchange(); }
    PatternLoan(const PatternLoan&) = delete;
    PatternLoan& operator=(const PatternLoan&) = delete;

  private:
    void exchange() {
        owner_.rowPtr.swap(borrower_.rowPtr);
        owner_.colIdx.swap(borrower_.colIdx);
    }
    CsrMatrix& owner_;
    CsrMatrix& borrower_;
};

// The prolongator P = S T with S = I - (omega / rho) D_F^-1 A_F, where A_F is A with its weak
// off-diagonal entries lumped into the diagonal and rho the spectral radius of D_F^-1 A_F. A's row
// starts and columns serve as S's while it is formed: A is whole again on return.
CsrMatrix smoothedProlongator(CsrMatrix& a, const CsrMatrix& tentative, const AmgOptions& opts,
                              const Strength& strength, CsrArray<double>& powerStart) {
    const std::int32_t n = a.rows;
    const CsrArray<std::int32_t>& diag = strength.diag;
    const char* kind = strength.kind.data();
    const auto stored = static_cast<std::size_t>(a.nonZeros());
    const std::int32_t setupSerialMax = setupRowsSerialMax(a.nonZeros());
    // A's pattern with new values that become A_F, then S; the values are written row by row.
    CsrMatrix s;
    s.rows = a.rows;
    s.cols = a.cols;
    const PatternLoan loan(a, s);
    const std::int32_t* rp = s.rowPtr.data();
    const double* va = a.values.data();
    resizeFresh(s.values, a.values.size());
    std::copy(a.values.begin() + static_cast<std::ptrdiff_t>(std::min(stored, a.values.size())),
              a.values.end(),
              s.values.begin() + static_cast<std::ptrdiff_t>(std::min(stored, a.values.size())));
    CsrArray<double> dInv;
    assignFresh(dInv, static_cast<std::size_t>(n), 0.0);
    // The power iterations multiply by A_F without its zeros while the iterate is finite: with
    // finite factors a zero entry adds +0 or -0 to a row sum that starts at +0, which changes
    // nothing. The filtered entries and the coarse levels' stored zeros are most of A_F. The pass
    // that forms a row of A_F counts its entries that are not 0 (the row starts of A_F without its
    // zeros) and whether they are finite.
    CsrMatrix nonZeros;
    nonZeros.rows = n;
    nonZeros.cols = s.cols;
    assignFresh(nonZeros.rowPtr, static_cast<std::size_t>(n) + 1, 0);
    std::atomic<bool> finite{true};
    // Each row reads A and writes only its own entries of S, of D_F^-1 and of the counts.
    balancedRows(n, setupSerialMax, [&](std::int32_t begin, std::int32_t end) {
        double* sv = s.values.data();
        std::int32_t* kept = nonZeros.rowPtr.data();
        bool partFinite = true;
        for (std::int32_t i = begin; i < end; ++i) {
            // Without a branch: a sum from +0 is never -0, so adding +0 for an entry that is not weak
            // leaves it as it is. The value or +0 is picked by a mask of its bits, which the compiler
            // cannot turn into a branch on the kind (mispredicted about as often as taken).
            double lumped = 0.0;
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) {
                const std::uint64_t weakMask =
                    std::uint64_t{0} - static_cast<std::uint64_t>(kind[p] == kWeak);
                const auto bits = std::bit_cast<std::uint64_t>(va[p]);
                lumped += std::bit_cast<double>(bits & weakMask);
                sv[p] = std::bit_cast<double>(bits & ~weakMask);
            }
            if (diag[i] >= 0) {
                sv[diag[i]] += lumped;
                if (sv[diag[i]] != 0.0) dInv[i] = 1.0 / sv[diag[i]];
            }
            std::int32_t count = 0;
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) {
                count += sv[p] != 0.0 ? 1 : 0;
                partFinite &= std::abs(sv[p]) <= std::numeric_limits<double>::max();
            }
            kept[i + 1] = count;
        }
        if (!partFinite) finite.store(false, std::memory_order_relaxed);
    });
    // Values past the stored entries count as in the zero count of the whole array.
    const std::int64_t tailZeros = finiteZeros(s.values.data() + std::min(stored, s.values.size()),
                                               s.values.size() - std::min(stored, s.values.size()));
    runningSums(nonZeros.rowPtr.data(), n);
    const auto keptTotal = static_cast<std::size_t>(nonZeros.rowPtr[static_cast<std::size_t>(n)]);
    const std::int64_t zeros = static_cast<std::int64_t>(stored - keptTotal) + tailZeros;
    // Compacted when all values are finite and at least an eighth of them are zeros.
    if (finite.load(std::memory_order_relaxed) && tailZeros >= 0 && zeros > 0 &&
        static_cast<std::size_t>(zeros) * 8 >= s.values.size()) {
        resizeFresh(nonZeros.colIdx, keptTotal);
        resizeFresh(nonZeros.values, keptTotal);
        balancedRows(n, setupSerialMax, [&](std::int32_t begin, std::int32_t end) {
            const std::int32_t* ci = s.colIdx.data();
            const double* sv = s.values.data();
            // Every entry is written before the test decides whether it stays (no branch on a zero),
            // while the part's room lasts: the entries after its last kept one are zeros.
            std::int32_t out = nonZeros.rowPtr[begin];
            const std::int32_t outEnd = nonZeros.rowPtr[end];
            for (std::int32_t p = rp[begin]; p < rp[end] && out < outEnd; ++p) {
                nonZeros.colIdx[out] = ci[p];
                nonZeros.values[out] = sv[p];
                out += sv[p] != 0.0 ? 1 : 0;
            }
        });
    } else {
        nonZeros = CsrMatrix{};
    }
    const CsrMatrix& powerMatrix = nonZeros.rowPtr.empty() ? s : nonZeros;
    bool finiteIterate = true;

    // Spectral radius of D_F^-1 A_F by ten power iterations from a fixed start vector.
    // The start vector does not depend on the level: its values are computed once and kept.
    for (auto i = static_cast<std::int32_t>(powerStart.size()); i < n; ++i)
        powerStart.push_back(1.0 + 0.1 * std::sin(static_cast<double>(i) + 1.0));
    // The team copies the start.
    CsrArray<double> x;
    CsrArray<double> y;
    resizeFresh(x, static_cast<std::size_t>(n));
    forEachVectorRange(static_cast<std::size_t>(n), [&](std::int64_t begin, std::int64_t end) {
        std::copy(powerStart.begin() + begin, powerStart.begin() + end, x.begin() + begin);
    });
    resizeFresh(y, static_cast<std::size_t>(n));
    double rho = 0.0;
    // Each iteration shares the team row by row on large levels only (a few operations per stored
    // entry: the wake-up of a sleeping team and the iterate's trips between the caches cost more on
    // smaller ones, unless their rows are dense); the two sums stay one pass in row order.
    const std::int32_t serialMax = rowsSerialMax();
    const bool serial = n <= serialMax && s.nonZeros() <= kEntriesSerialMax;
    constexpr int kPowerIterations = 10;
    for (int it = 0; it < kPowerIterations; ++it) {
        const CsrMatrix& m = finiteIterate ? powerMatrix : s;
        double yy = 0.0;
        double xx = 0.0;
        if (serial) {
            // Product, scaling and sums row by row in one pass: the same operations in the same order.
            // The sums stay in registers (yy and xx are also the team's outputs, held in memory).
            m.multiplyRows(x.data(), y.data(), 0, n);
            double* yv = y.data();
            const double* xv = x.data();
            const double* dv = dInv.data();
            double yySum = 0.0;
            double xxSum = 0.0;
            for (std::int32_t i = 0; i < n; ++i) {
                yv[i] *= dv[i];
                yySum += yv[i] * yv[i];
                xxSum += xv[i] * xv[i];
            }
            yy = yySum;
            xx = xxSum;
        } else {
            powerStep(m, dInv.data(), x.data(), y.data(), yy, xx);
        }
        const double yNorm = std::sqrt(yy);
        rho = yNorm / std::sqrt(xx);
        // The last iterate is not needed: only its estimate is.
        if (yNorm == 0.0 || it + 1 == kPowerIterations) break;
        std::atomic<bool> finite{finiteIterate};
        balancedRows(n, serialMax, [&](std::int32_t begin, std::int32_t end) {
            bool partFinite = true;
            for (std::int32_t i = begin; i < end; ++i) {
                x[i] = y[i] / yNorm;
                partFinite &= std::abs(x[i]) <= std::numeric_limits<double>::max();
            }
            if (!partFinite) finite.store(false, std::memory_order_relaxed);
        });
        finiteIterate = finite.load(std::memory_order_relaxed);
    }

    const double f = opts.omega / std::max(rho, 1e-12);
    balancedRows(n, setupSerialMax, [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            const double scale = -f * dInv[i];
            for (std::int32_t p = s.rowPtr[i]; p < s.rowPtr[i + 1]; ++p) s.values[p] *= scale;
            if (diag[i] >= 0) s.values[diag[i]] += 1.0;
        }
    });
    CsrMatrix p;
    sparseProduct(s, tentative, tentative.cols, p);
    return p;
}

// Removes m's stored zeros, rows in order: in place on one thread (the storage keeps its capacity),
// or, for a large matrix while the team is free, into new storage with the rows shared.
void compactStoredZeros(CsrMatrix& m) {
    if (m.nonZeros() > kEntriesSerialMax && teamAvailable()) {
        m = withoutStoredZeros(m, 0);
        return;
    }
    std::int32_t out = 0;
    std::int32_t begin = 0;
    for (std::int32_t i = 0; i < m.rows; ++i) {
        const std::int32_t end = m.rowPtr[i + 1];
        for (std::int32_t p = begin; p < end; ++p) {
            m.colIdx[out] = m.colIdx[p];
            m.values[out] = m.values[p];
            out += m.values[p] != 0.0 ? 1 : 0;
        }
        begin = end;
        m.rowPtr[i + 1] = out;
    }
    m.colIdx.resize(static_cast<std::size_t>(out));
    m.values.resize(static_cast<std::size_t>(out));
}

// P and its transpose R without their stored zeros when all of P's values are finite; unchanged
// otherwise.
void dropStoredZeros(CsrMatrix& p, CsrMatrix& r) {
    if (finiteZeros(p.values) <= 0) return;
    compactStoredZeros(p);
    compactStoredZeros(r);
}

// Whether the stored zeros of a coarse operator a, about to be coarsened with the strength
// threshold theta, are inert: the set-up then gives the same hierarchy without them. A zero entry
// is weak (so neither aggregated nor lumped with any effect) when every threshold
// theta sqrt(|a_ii a_jj|) is positive: all values finite, theta positive and every row's
// diagonal (its last stored entry with column i) nonzero, the smallest product of two diagonal
// magnitudes keeping the threshold above 0. ILU(0) smoothing (its fill follows the pattern) and a
// level whose sweep schedule the cycle takes (its rows wait on the rows they store) need the zeros.
bool storedZerosInert(const CsrMatrix& a, const AmgOptions& opts) {
    const std::int32_t n = a.rows;
    if (opts.ilu0 || !(opts.strength > 0.0) || n == 0) return false;
    if (sweepBlocksFor(n) == 0 && !cycledOnCallingThread(n, a.nonZeros())) return false;
    if (finiteZeros(a.values) < 0) return false;
    // The smallest diagonal magnitude over the rows, each part's own then the least of the parts: a
    // minimum of finite values, the same on any team.
    double smallest = std::numeric_limits<double>::infinity();
    std::mutex smallestLock;
    parallelRows(n, setupRowsSerialMax(a.nonZeros()), [&](std::int32_t begin, std::int32_t end) {
        double partSmallest = std::numeric_limits<double>::infinity();
        for (std::int32_t i = begin; i < end; ++i) {
            double d = 0.0;
            for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
                d = a.colIdx[p] == i ? std::abs(a.values[p]) : d;
            partSmallest = std::min(partSmallest, d);
        }
        const std::lock_guard<std::mutex> lock(smallestLock);
        smallest = std::min(smallest, partSmallest);
    });
    return smallest > 0.0 && opts.strength * std::sqrt(smallest * smallest) > 0.0;
}

}  // namespace

void computeSmootherData(const CsrMatrix& a, AmgLevel& level) {
    const std::int32_t n = a.rows;
    // Every row writes both (1/a_ii is 1 without a usable diagonal).
    resizeFresh(level.invDiag, static_cast<std::size_t>(n));
    resizeFresh(level.l1Weights, static_cast<std::size_t>(n));
    const std::int32_t* rp = a.rowPtr.data();
    const std::int32_t* ci = a.colIdx.data();
    const double* va = a.values.data();
    double* invDiag = level.invDiag.data();
    double* l1Weights = level.l1Weights.data();
    balancedRows(n, setupRowsSerialMax(a.nonZeros()), [&](std::int32_t rowBegin, std::int32_t rowEnd) {
        for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
            const std::int32_t begin = rp[i];
            const std::int32_t end = rp[i + 1];
            if (begin == end) {
                invDiag[i] = 1.0;
                l1Weights[i] = 1.0 / 1e-300;
                continue;
            }
            // The diagonal is the row's last entry of column i; the others count as off-diagonal.
            // One pass sums all entries of other columns, adding +0 for the diagonal: the sum
            // starts at +0 and adds magnitudes, so +0 leaves it as it is. A row of two or more
            // entries of column i sums again without the last one only.
            std::int32_t diag = -1;
            std::int32_t diagonals = 0;
            double offSum = 0.0;
            for (std::int32_t p = begin; p < end; ++p) {
                const bool onDiagonal = ci[p] == i;
                diag = onDiagonal ? p : diag;
                diagonals += onDiagonal ? 1 : 0;
                offSum += onDiagonal ? 0.0 : std::abs(va[p]);
            }
            if (diagonals > 1) {
                offSum = 0.0;
                for (std::int32_t p = begin; p < end; ++p)
                    if (p != diag) offSum += std::abs(va[p]);
            }
            const double d = diag >= 0 ? va[diag] : 0.0;
            if (d != 0.0) {
                invDiag[i] = 1.0 / d;
                const double w = 1.0 / (std::abs(d) + 0.5 * offSum + 1e-300);
                l1Weights[i] = d < 0.0 ? -w : w;
            } else {
                invDiag[i] = 1.0;
                l1Weights[i] = 1.0 / (0.5 * offSum + 1e-300);
            }
        }
    });
}

void findLowerFirst(AmgLevel& level) {
    const CsrMatrix& a = level.A;
    const std::int32_t* rp = a.rowPtr.data();
    const std::int32_t* ci = a.colIdx.data();
    const double* va = a.values.data();
    std::atomic<bool> holds{true};
    balancedRows(a.rows, setupRowsSerialMax(a.nonZeros()), [&](std::int32_t begin, std::int32_t end) {
        bool partHolds = true;
        for (std::int32_t i = begin; i < end; ++i) {
            std::int32_t previous = 0;
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) {
                const std::int32_t j = ci[p];
                partHolds &= (previous <= j) & (std::abs(va[p]) <= std::numeric_limits<double>::max());
                previous = j;
            }
        }
        if (!partHolds) holds.store(false, std::memory_order_relaxed);
    });
    level.lowerFirst = a.rows > 0 && holds.load(std::memory_order_relaxed);
    level.lowerFirstColumns = a.colIdx.data();
    level.lowerFirstEntries = a.nonZeros();
}

void factorIlu0(AmgLevel& level) {
    const CsrMatrix& a = level.A;
    const std::int32_t n = a.rows;
    level.iluRowPtr.assign(a.rowPtr.begin(), a.rowPtr.end());
    if (level.iluRowPtr.empty()) level.iluRowPtr.assign(1, 0);
    level.iluColIdx.assign(a.colIdx.begin(), a.colIdx.end());
    level.iluValues.assign(a.values.begin(), a.values.end());
    level.iluDiag.assign(static_cast<std::size_t>(n), -1);
    std::int32_t* rp = level.iluRowPtr.data();
    std::int32_t* ci = level.iluColIdx.data();
    double* va = level.iluValues.data();

    // Rows sorted by column, each value moving with its column (insertion sort: rows are short).
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t k = rp[i] + 1; k < rp[i + 1]; ++k) {
            const std::int32_t c = ci[k];
            const double v = va[k];
            std::int32_t m = k - 1;
            while (m >= rp[i] && ci[m] > c) {
                ci[m + 1] = ci[m];
                va[m + 1] = va[m];
                --m;
            }
            ci[m + 1] = c;
            va[m + 1] = v;
        }
        for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p)
            if (ci[p] == i) level.iluDiag[i] = p;
    }

    // Row-oriented (IKJ) elimination restricted to the pattern of A.
    const std::int32_t* diag = level.iluDiag.data();
    std::vector<std::int32_t> marker(static_cast<std::size_t>(n), -1);
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) marker[ci[p]] = p;
        for (std::int32_t p = rp[i]; p < rp[i + 1] && ci[p] < i; ++p) {
            const std::int32_t c = ci[p];
            if (diag[c] < 0 || va[diag[c]] == 0.0) continue;
            const double lic = va[p] / va[diag[c]];
            va[p] = lic;
            for (std::int32_t q = diag[c] + 1; q < rp[c + 1]; ++q) {
                const std::int32_t target = marker[ci[q]];
                if (target >= 0) va[target] -= lic * va[q];
            }
        }
        for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) marker[ci[p]] = -1;
        if (diag[i] >= 0 && std::abs(va[diag[i]]) < 1e-300) {
            double rowSum = 0.0;
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) rowSum += std::abs(va[p]);
            va[diag[i]] = rowSum != 0.0 ? rowSum : 1.0;
        }
    }
    level.iluWork.assign(static_cast<std::size_t>(n), 0.0);
}

void buildSweepSchedule(AmgLevel& level, bool knownSymmetric, const AmgLevel* finer) {
    level.sweepStart.clear();
    level.sweepRows.clear();
    level.forwardPlan = SweepPlan{};
    level.backwardPlan = SweepPlan{};
    level.sweepThreads = omp_get_max_threads();
    const CsrMatrix& a = level.A;
    const std::int32_t n = a.rows;
    // With a symmetric pattern the rows a row reads are those it is coupled to, and the coupled rows
    // that must still hold their old values wait for it: rows waiting on the rows they read then
    // sweep exactly like row by row, and share the work of far smaller levels than wavefronts
    // separated by barriers (the coarse levels, with few rows but many entries each).
    const bool planned = n > kSweepRowsSerialMax && a.nonZeros() > sweepEntriesSerialMax();
    level.symmetricPattern =
        knownSymmetric || (planned && structurallySymmetric(n, a.rowPtr.data(), a.colIdx.data()));
    if (planned && level.symmetricPattern) {
        const int threads = omp_get_max_threads();
        buildSweepPlans(n, a.rowPtr.data(), a.colIdx.data(), threads, level.forwardPlan, level.backwardPlan);
        if (!level.forwardPlan.empty() && !level.backwardPlan.empty()) return;
        level.forwardPlan = SweepPlan{};
        level.backwardPlan = SweepPlan{};
        // The finest level of a layered grid whose far couplings make planes too long: strips of
        // every layer, as the block ILU sweeps them.
        if (finer == nullptr) {
            buildStripPlans(n, a.rowPtr.data(), a.colIdx.data(), threads, level.forwardPlan,
                            level.backwardPlan);
            if (!level.forwardPlan.empty() && !level.backwardPlan.empty()) return;
            level.forwardPlan = SweepPlan{};
            level.backwardPlan = SweepPlan{};
        }
        // A coarse level numbers its rows after the aggregates of the finer one, but its couplings
        // reach over whole planes of it. Each row then goes to the thread of the finer row it weighs
        // most in the restriction (the lowest on ties): the rows it reads are its neighbours there,
        // mostly of that thread too.
        const bool inherit = finer != nullptr && finer->forwardPlan.threads == threads &&
                             finer->R.rows == n && !finer->forwardPlan.empty();
        if (inherit) {
            const std::vector<int> finerPart = sweepPlanParts(finer->forwardPlan);
            std::vector<int> part(static_cast<std::size_t>(n), 0);
            const CsrMatrix& r = finer->R;
            for (std::int32_t c = 0; c < n; ++c) {
                std::int32_t best = -1;
                for (std::int32_t p = r.rowPtr[c]; p < r.rowPtr[c + 1]; ++p)
                    if (best < 0 || std::abs(r.values[p]) > std::abs(r.values[best])) best = p;
                if (best >= 0)
                    part[static_cast<std::size_t>(c)] = finerPart[static_cast<std::size_t>(r.colIdx[best])];
            }
            // The two directions are independent: one thread each (of the whole team).
#pragma omp parallel for schedule(static, 1) if (teamFor(2, 1) > 1)
            for (int d = 0; d < 2; ++d)
                buildSweepPlanByParts(n, a.rowPtr.data(), a.colIdx.data(), d == 1, threads, part,
                                      d == 1 ? level.backwardPlan : level.forwardPlan);
            if (!level.forwardPlan.empty() && !level.backwardPlan.empty()) return;
            level.forwardPlan = SweepPlan{};
            level.backwardPlan = SweepPlan{};
        }
    }
    // A team of one sweeps row by row.
    if (n <= rowsSerialMax() || level.sweepThreads < 2) return;
    // A row reads the new values of the coupled rows before it and the old values of those after
    // it, in either direction of the coupling: its wavefront lies after those of all coupled rows
    // with smaller index. Rows of one wavefront then never read each other, and sweeping the
    // wavefronts in order (backward: in reverse) does exactly the row-by-row arithmetic.
    std::vector<std::int32_t> wave(static_cast<std::size_t>(n), 0);
    std::int32_t waves = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t w = wave[i];
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            const std::int32_t j = a.colIdx[p];
            if (j < i) w = std::max(w, wave[j] + 1);
        }
        wave[i] = w;
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            const std::int32_t j = a.colIdx[p];
            if (j > i) wave[j] = std::max(wave[j], w + 1);
        }
        waves = std::max(waves, w + 1);
    }
    // Below this many rows per wavefront the barriers cost more than the rows gain.
    constexpr std::int32_t kMinRowsPerWave = 256;
    if (n / waves < kMinRowsPerWave) return;
    level.sweepStart.assign(static_cast<std::size_t>(waves) + 1, 0);
    for (std::int32_t i = 0; i < n; ++i) ++level.sweepStart[static_cast<std::size_t>(wave[i]) + 1];
    for (std::int32_t w = 0; w < waves; ++w) level.sweepStart[w + 1] += level.sweepStart[w];
    level.sweepRows.resize(static_cast<std::size_t>(n));
    std::vector<std::int32_t> cursor(level.sweepStart.begin(), level.sweepStart.end() - 1);
    for (std::int32_t i = 0; i < n; ++i) level.sweepRows[cursor[wave[i]]++] = i;
}

namespace {

// Inside a team: body(b, begin, end) for each of the `blocks` row blocks of n rows that this thread
// takes (every team-th one, so that a smaller team than asked for still takes them all).
template <class Body>
void eachOwnBlock(std::int32_t n, int blocks, Body&& body) {
    const int team = omp_get_num_threads();
    for (int b = omp_get_thread_num(); b < blocks; b += team) {
        std::int32_t begin = 0;
        std::int32_t end = 0;
        staticRowRange(n, b, blocks, begin, end);
        body(b, begin, end);
    }
}

// The strength graph of a matrix of fewer rows is formed on one thread.
constexpr std::int32_t kGraphRowsMin = 256;

// The strength graph's lists of aggregateStrong on one thread, when every row of A stores strictly
// ascending columns and its pattern is symmetric: the links into row i from other rows are then the
// strong entries (j, i) of its own columns j, so its list is its columns j with (i, j) or (j, i)
// strong, in its own order (the sorted merge of the two lists, without repeats). Row i's list is
// nb[rp[i] .. nbEnd[i]). The position of each (j, i) is found as the rows go, from a cursor per row
// over its entries left of the diagonal; row j, which comes first, leaves the pair's kinds at the
// entry (i, j). False (the lists unusable) for any other pattern.
bool symmetricStrengthGraph(const CsrMatrix& a, const Strength& st, CsrArray<std::int32_t>& nbBegin,
                            CsrArray<std::int32_t>& nbEnd, std::unique_ptr<std::int32_t[]>& nb) {
    const std::int32_t n = a.rows;
    const std::int32_t* rp = a.rowPtr.data();
    const std::int32_t* ci = a.colIdx.data();
    const char* kind = st.kind.data();
    const auto width = static_cast<std::size_t>(n);
    const std::size_t stored = std::max<std::size_t>(static_cast<std::size_t>(a.nonZeros()), 1);
    // pairKinds[p]: the kinds of p = (i, j) and (j, i) together for an entry left of the diagonal,
    // set by row j (a byte, not the position of (j, i): row i then reads no entry of row j);
    // next[j]: the first entry of row j left of its diagonal that no row has matched yet.
    const std::unique_ptr<char[]> pairKinds(new char[stored]);
    const std::unique_ptr<std::int32_t[]> next(new std::int32_t[std::max<std::size_t>(width, 1)]);
    std::copy(rp, rp + n, next.get());
    resizeFresh(nbBegin, width + 1);
    resizeFresh(nbEnd, width);
    nb.reset(new std::int32_t[stored]);
    std::int32_t* list = nb.get();
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t first = rp[i];
        const std::int32_t matched = next[i];
        std::int32_t len = 0;
        std::int32_t previous = -1;
        for (std::int32_t p = first; p < rp[i + 1]; ++p) {
            const std::int32_t j = ci[p];
            if (j <= previous || j >= n) return false;
            previous = j;
            char pair = kind[p];  // the diagonal is its own pair
            if (p < matched) {
                pair = pairKinds[p];
            } else if (j < i) {
                return false;  // left of the diagonal without (j, i)
            } else if (j > i) {
                const std::int32_t q = next[j];
                if (q >= rp[j + 1] || ci[q] != i) return false;
                pair = static_cast<char>(kind[p] | kind[q]);
                pairKinds[q] = pair;
                next[j] = q + 1;
            }
            list[first + len] = j;
            len += (pair & kStrong) != 0 ? 1 : 0;
        }
        nbBegin[i] = first;
        nbEnd[i] = first + len;
    }
    nbBegin[width] = rp[n];
    return true;
}

// The aggregates of a level operator from its strength of connection.
std::pair<CsrArray<std::int32_t>, std::int32_t> aggregateStrong(const CsrMatrix& a, const Strength& st) {
    const std::int32_t n = a.rows;
    const CsrArray<double>& d = st.d;
    // 1 for a strong entry, 0 otherwise.
    const auto strong = [kind = st.kind.data()](std::int32_t p) { return kind[p] & kStrong; };

    // Symmetric strength graph: row i links to nb[nbBegin[i] .. nbEnd[i]), every strong (i, j)
    // linking i to j and j to i. The links from other rows come in ascending row order; with a
    // row's own columns in ascending order too, the sorted list without repeats is a merge of the
    // two. Each block of rows counts and scatters its own strong entries (the links into a row come
    // first from the first block, then the next one's, so in ascending row order on any team) and
    // merges its own rows' lists, each at its own bound: the lists are those of one pass over the rows.
    const std::int32_t* rp = a.rowPtr.data();
    const std::int32_t* ci = a.colIdx.data();
    const std::int64_t serialMax = teamSpins() ? kSetupEntriesSerialMaxSpinning : kEntriesSerialMax;
    const int threads = n < kGraphRowsMin ? 1 : teamFor(a.nonZeros(), serialMax);
    const auto width = static_cast<std::size_t>(n);
    CsrArray<std::int32_t> nbBegin;
    CsrArray<std::int32_t> nbEnd;
    std::unique_ptr<std::int32_t[]> nb;
    if (threads > 1 || !symmetricStrengthGraph(a, st, nbBegin, nbEnd, nb)) {
        // Block b's counters cover only the columns its rows store, colLo[b] .. colHi[b] (on a banded
        // matrix a band around its rows, not all n): cursor[colAt[b] + j - colLo[b]] is its strong entries
        // in column j, then the next slot of its links.
        // The large scratch arrays are left uninitialised where each element read is written first, so
        // that the threads that fill them touch their pages: block b clears its own counts.
        std::unique_ptr<std::int32_t[]> cursor;
        std::vector<std::int32_t> colLo(static_cast<std::size_t>(threads), 0);
        std::vector<std::int32_t> colHi(static_cast<std::size_t>(threads), -1);
        std::vector<std::size_t> colAt(static_cast<std::size_t>(threads) + 1, 0);
        // The blocks whose columns meet the columns [begin, end), in block order, each with its columns
        // and the offset of its counters: block k's counter of column j is cursor[at + j].
        struct BlockColumns {
            std::int32_t lo, hi;
            std::ptrdiff_t at;
        };
        const auto blocksMeeting = [&](int blockCount, std::int32_t begin, std::int32_t end) {
            std::vector<BlockColumns> meeting;
            for (int k = 0; k < blockCount; ++k)
                if (colLo[k] <= colHi[k] && colLo[k] < end && colHi[k] >= begin)
                    meeting.push_back(
                        {colLo[k], colHi[k],
                         static_cast<std::ptrdiff_t>(colAt[static_cast<std::size_t>(k)]) - colLo[k]});
            return meeting;
        };
        CsrArray<std::int32_t> ownStrong;
        resizeFresh(ownStrong, width);
        std::vector<std::int32_t> longest(static_cast<std::size_t>(threads), 0);
        int blocks = 1;
        // The blocks are the first team's threads; each one's columns are known before the counters are
        // made (outside the team, so that a failed allocation reaches the caller).
#pragma omp parallel num_threads(threads) if (threads > 1)
        {
#pragma omp single
            blocks = omp_get_num_threads();
            const int b = omp_get_thread_num();
            std::int32_t begin = 0;
            std::int32_t end = 0;
            staticRowRange(n, b, blocks, begin, end);
            // A single block takes every column without the pass.
            std::int32_t lo = blocks > 1 ? std::numeric_limits<std::int32_t>::max() : 0;
            std::int32_t hi = blocks > 1 ? -1 : n - 1;
            for (std::int32_t p = rp[begin]; p < rp[end] && blocks > 1; ++p) {
                lo = std::min(lo, ci[p]);
                hi = std::max(hi, ci[p]);
            }
            colLo[static_cast<std::size_t>(b)] = hi >= 0 ? lo : 0;
            colHi[static_cast<std::size_t>(b)] = hi;
        }
        for (int k = 0; k < blocks; ++k)
            colAt[static_cast<std::size_t>(k) + 1] =
                colAt[static_cast<std::size_t>(k)] + static_cast<std::size_t>(colHi[k] + 1 - colLo[k]);
        cursor.reset(new std::int32_t[std::max<std::size_t>(colAt[static_cast<std::size_t>(blocks)], 1)]);
#pragma omp parallel num_threads(blocks) if (blocks > 1)
        {
            eachOwnBlock(n, blocks, [&](int b, std::int32_t begin, std::int32_t end) {
                std::int32_t* own = cursor.get() + colAt[static_cast<std::size_t>(b)];
                const std::int32_t ownLo = colLo[static_cast<std::size_t>(b)];
                std::fill(own, own + (colHi[static_cast<std::size_t>(b)] + 1 - ownLo), 0);
                std::int32_t longestRow = 0;
                for (std::int32_t i = begin; i < end; ++i) {
                    longestRow = std::max(longestRow, rp[i + 1] - rp[i]);
                    std::int32_t count = 0;
                    for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) {
                        own[ci[p] - ownLo] += strong(p);
                        count += strong(p);
                    }
                    ownStrong[i] = count;
                }
                longest[static_cast<std::size_t>(b)] = longestRow;
            });
        }
        // The links into each row counted, summed over the rows, then each block's first slot in it;
        // the columns share the team.
        CsrArray<std::int32_t> inPtr;
        assignFresh(inPtr, width + 1, 0);
        const std::int32_t countSerialMax = blocks > 1 ? 0 : n;
        parallelRows(n, countSerialMax, [&](std::int32_t begin, std::int32_t end) {
            const std::vector<BlockColumns> meeting = blocksMeeting(blocks, begin, end);
            const BlockColumns* mb = meeting.data();
            const std::size_t mc = meeting.size();
            const std::int32_t* counters = cursor.get();
            for (std::int32_t j = begin; j < end; ++j) {
                std::int32_t sum = 0;
                for (std::size_t m = 0; m < mc; ++m)
                    if (j >= mb[m].lo && j <= mb[m].hi) sum += counters[mb[m].at + j];
                inPtr[j + 1] = sum;
            }
        });
        runningSums(inPtr.data(), n);
        // A row's list holds at most its own strong columns and its links.
        assignFresh(nbBegin, width + 1, 0);
        parallelRows(n, countSerialMax, [&](std::int32_t begin, std::int32_t end) {
            const std::vector<BlockColumns> meeting = blocksMeeting(blocks, begin, end);
            const BlockColumns* mb = meeting.data();
            const std::size_t mc = meeting.size();
            std::int32_t* counters = cursor.get();
            for (std::int32_t j = begin; j < end; ++j) {
                std::int32_t next = inPtr[j];
                for (std::size_t m = 0; m < mc; ++m) {
                    if (j < mb[m].lo || j > mb[m].hi) continue;
                    std::int32_t& slot = counters[mb[m].at + j];
                    const std::int32_t count = slot;
                    slot = next;
                    next += count;
                }
                nbBegin[j + 1] = ownStrong[j] + inPtr[j + 1] - inPtr[j];
            }
        });
        runningSums(nbBegin.data(), n);
        assignFresh(nbEnd, width, 0);
        // One slot more per block for the rows of the entries that are not strong, written without a
        // branch.
        const std::unique_ptr<std::int32_t[]> in(
            new std::int32_t[static_cast<std::size_t>(inPtr[n]) + static_cast<std::size_t>(blocks)]);
        nb.reset(new std::int32_t[static_cast<std::size_t>(nbBegin[n])]);
        std::vector<std::vector<std::int32_t>> ownScratch(static_cast<std::size_t>(blocks));
        for (int k = 0; k < blocks; ++k)
            ownScratch[static_cast<std::size_t>(k)].resize(static_cast<std::size_t>(longest[k]));
#pragma omp parallel num_threads(blocks) if (blocks > 1)
        {
            eachOwnBlock(n, blocks, [&](int b, std::int32_t begin, std::int32_t end) {
                std::int32_t* next = cursor.get() + colAt[static_cast<std::size_t>(b)];
                const std::int32_t nextLo = colLo[static_cast<std::size_t>(b)];
                const std::int32_t discard = inPtr[n] + b;
                for (std::int32_t i = begin; i < end; ++i)
                    for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) {
                        const std::int32_t j = ci[p];
                        const std::int32_t slot = next[j - nextLo];
                        in[strong(p) ? slot : discard] = i;
                        next[j - nextLo] = slot + strong(p);
                    }
            });
#pragma omp barrier
            eachOwnBlock(n, blocks, [&](int b, std::int32_t begin, std::int32_t end) {
                std::int32_t* own = ownScratch[static_cast<std::size_t>(b)].data();
                for (std::int32_t i = begin; i < end; ++i) {
                    std::int32_t ownLen = 0;
                    std::int32_t previous = -1;
                    bool ascending = true;
                    for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                        const std::int32_t j = a.colIdx[p];
                        const bool isStrong = strong(p) != 0;
                        own[ownLen] = j;
                        ascending = ascending && (!isStrong || previous <= j);
                        previous = isStrong ? j : previous;
                        ownLen += isStrong ? 1 : 0;
                    }
                    const std::int32_t* x = own;
                    const std::int32_t* xEnd = x + ownLen;
                    const std::int32_t* y = in.get() + inPtr[i];
                    const std::int32_t* yEnd = in.get() + inPtr[i + 1];
                    std::int32_t* dst = nb.get() + nbBegin[i];
                    std::int32_t len = 0;
                    if (ascending) {
                        // Merge of two ascending lists without branches, equal values written once (columns
                        // are not negative).
                        std::int32_t last = -1;
                        while (x < xEnd && y < yEnd) {
                            const std::int32_t u = *x;
                            const std::int32_t v = *y;
                            const std::int32_t m = std::min(u, v);
                            dst[len] = m;
                            len += m != last ? 1 : 0;
                            last = m;
                            x += u <= v ? 1 : 0;
                            y += v <= u ? 1 : 0;
                        }
                        for (; x < xEnd; ++x) {
                            dst[len] = *x;
                            len += *x != last ? 1 : 0;
                            last = *x;
                        }
                        for (; y < yEnd; ++y) {
                            dst[len] = *y;
                            len += *y != last ? 1 : 0;
                            last = *y;
                        }
                    } else {
                        const std::int32_t total = ownLen + (inPtr[i + 1] - inPtr[i]);
                        std::copy(x, xEnd, dst);
                        std::copy(y, yEnd, dst + ownLen);
                        std::sort(dst, dst + total);
                        len = static_cast<std::int32_t>(std::unique(dst, dst + total) - dst);
                    }
                    nbEnd[i] = nbBegin[i] + len;
                }
            });
        }
    }

    CsrArray<std::int32_t> agg;
    assignFresh(agg, static_cast<std::size_t>(n), -1);
    std::int32_t count = 0;
    // Pass 1: a node whose neighbours are all free starts an aggregate with them. The choice of these
    // roots goes in row order on one thread, over a byte per node (kRoot, kJoined to a root, free);
    // no node joins two roots (a root's neighbours are all free), so the team then numbers the
    // aggregates in the order of their roots and writes each one's nodes.
    constexpr std::uint8_t kJoined = 1;
    constexpr std::uint8_t kRoot = 2;
    const std::int32_t passSerialMax = setupRowsSerialMax(a.nonZeros());
    {
        CsrArray<std::uint8_t> taken;
        assignFresh(taken, width, std::uint8_t{0});
        std::uint8_t* t = taken.data();
        const std::int32_t* listBegin = nbBegin.data();
        const std::int32_t* listEnd = nbEnd.data();
        const std::int32_t* list = nb.get();
        // A free node's whole list is read, without a branch per neighbour: the first taken one
        // comes at no predictable place.
        for (std::int32_t i = 0; i < n; ++i) {
            if (t[i] != 0) continue;
            const std::int32_t first = listBegin[i];
            const std::int32_t last = listEnd[i];
            std::uint8_t seen = first == last ? kJoined : 0;
            for (std::int32_t k = first; k < last; ++k) seen |= t[list[k]];
            if (seen != 0) continue;
            t[i] = kRoot;
            for (std::int32_t k = first; k < last; ++k) t[list[k]] = kJoined;
        }
        const int numbering = teamFor(n, passSerialMax);
        std::vector<std::int32_t> rootsBefore(static_cast<std::size_t>(numbering) + 1, 0);
        int parts = 1;
#pragma omp parallel num_threads(numbering) if (numbering > 1)
        {
            const int team = omp_get_num_threads();
            const int part = omp_get_thread_num();
            std::int32_t begin = 0;
            std::int32_t end = 0;
            staticRowRange(n, part, team, begin, end);
            std::int32_t roots = 0;
            for (std::int32_t i = begin; i < end; ++i) roots += t[i] == kRoot ? 1 : 0;
            rootsBefore[static_cast<std::size_t>(part) + 1] = roots;
#pragma omp barrier
#pragma omp single
            {
                parts = team;
                for (int k = 0; k < team; ++k) rootsBefore[k + 1] += rootsBefore[k];
            }
            std::int32_t id = rootsBefore[static_cast<std::size_t>(part)];
            for (std::int32_t i = begin; i < end; ++i) {
                if (t[i] != kRoot) continue;
                agg[i] = id;
                for (std::int32_t k = listBegin[i]; k < listEnd[i]; ++k) agg[list[k]] = id;
                ++id;
            }
        }
        count = rootsBefore[static_cast<std::size_t>(parts)];
    }
    // Pass 2: a left-out node joins the pass-1 aggregate of its lowest neighbour that has one. Each
    // row reads the pass-1 aggregates only and writes its own: the rows share the team.
    CsrArray<std::int32_t> before;
    resizeFresh(before, width);
    // The aggregates so far, read by the next pass while it writes agg.
    const auto keepAggregates = [&] {
        balancedRows(n, passSerialMax, [&](std::int32_t begin, std::int32_t end) {
            std::copy(agg.begin() + begin, agg.begin() + end, before.begin() + begin);
        });
    };
    keepAggregates();
    balancedRows(n, passSerialMax, [&](std::int32_t begin, std::int32_t end) {
        const std::int32_t* pass1 = before.data();
        for (std::int32_t i = begin; i < end; ++i) {
            if (pass1[i] >= 0) continue;
            for (std::int32_t k = nbBegin[i]; k < nbEnd[i]; ++k)
                if (pass1[nb[k]] >= 0) {
                    agg[i] = pass1[nb[k]];
                    break;
                }
        }
    });
    // What is still free has no strong neighbours: pass 1 passed over a free node with neighbours
    // only when one of them was already aggregated, and pass 2 then placed it.
    // Pass 3: a node without strong neighbours is left out only when its diagonal dominates its
    // couplings, so that the smoother alone resolves it. On coarse levels a row can spread a
    // large coupling over many individually weak entries; leaving such a node out of the coarse
    // space loses the near-null vector there and stalls the cycle, so it joins the aggregate of
    // its strongest aggregated neighbour (the lowest column on ties). As in pass 2, the rows share
    // the team.
    keepAggregates();
    balancedRows(n, passSerialMax, [&](std::int32_t begin, std::int32_t end) {
        const std::int32_t* pass2 = before.data();
        for (std::int32_t i = begin; i < end; ++i) {
            if (pass2[i] >= 0) continue;
            double coupling = 0.0;
            double best = 0.0;
            std::int32_t target = -1;
            for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                const std::int32_t j = a.colIdx[p];
                if (j == i) continue;
                const double v = std::abs(a.values[p]);
                coupling += v;
                if (pass2[j] >= 0 && v > 0.0 && (v > best || (v == best && j < target))) {
                    best = v;
                    target = j;
                }
            }
            if (target >= 0 && coupling >= kIsolatedDominance * d[i]) agg[i] = pass2[target];
        }
    });
    return {std::move(agg), count};
}

// The tentative prolongator of the aggregates agg (count of them: cols): a 1 in the column of each
// aggregated row's aggregate, nothing in a row left out.
CsrMatrix tentativeProlongator(const CsrArray<std::int32_t>& agg, std::int32_t cols, std::int32_t serialMax) {
    const auto n = static_cast<std::int32_t>(agg.size());
    CsrMatrix t;
    t.rows = n;
    t.cols = cols;
    assignFresh(t.rowPtr, static_cast<std::size_t>(n) + 1, 0);
    balancedRows(n, serialMax, [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) t.rowPtr[i + 1] = agg[i] >= 0 ? 1 : 0;
    });
    runningSums(t.rowPtr.data(), n);
    resizeFresh(t.colIdx, static_cast<std::size_t>(t.rowPtr[n]));
    assignFresh(t.values, t.colIdx.size(), 1.0);
    balancedRows(n, serialMax, [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i)
            if (agg[i] >= 0) t.colIdx[t.rowPtr[i]] = agg[i];
    });
    return t;
}

// The coarsest operator as a dense matrix, duplicates summed; a zero diagonal becomes 1.
Eigen::MatrixXd denseCoarsest(const CsrMatrix& a) {
    const std::int32_t n = a.rows;
    Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(n, n);
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) dense(i, a.colIdx[p]) += a.values[p];
    for (std::int32_t i = 0; i < n; ++i)
        if (dense(i, i) == 0.0) dense(i, i) = 1.0;
    return dense;
}

// Sparse LU of the same matrix as denseCoarsest's: the diagonal-pivot factors, else the pivoting
// ones; false when both fail.
bool factorSparseCoarsest(const CsrMatrix& a, AmgCoarseLu& lu) {
    const std::int32_t n = a.rows;
    lu.diagonalLu.analyse(a);
    lu.diagonalPivots = lu.diagonalLu.factor(a);
    if (lu.diagonalPivots) return true;
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(static_cast<std::size_t>(a.rowPtr[n]) + static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        double diagonal = 0.0;
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            entries.emplace_back(i, a.colIdx[p], a.values[p]);
            if (a.colIdx[p] == i) diagonal += a.values[p];
        }
        if (diagonal == 0.0) entries.emplace_back(i, i, 1.0);
    }
    Eigen::SparseMatrix<double> matrix(n, n);
    matrix.setFromTriplets(entries.begin(), entries.end());
    // The column ordering depends on the pattern alone: kept while the pattern is.
    const std::span<const int> outer(matrix.outerIndexPtr(), static_cast<std::size_t>(n) + 1);
    const std::span<const int> inner(matrix.innerIndexPtr(), static_cast<std::size_t>(matrix.nonZeros()));
    if (!std::ranges::equal(outer, lu.analysedOuter) || !std::ranges::equal(inner, lu.analysedInner)) {
        lu.analysedOuter.assign(outer.begin(), outer.end());
        lu.analysedInner.assign(inner.begin(), inner.end());
        lu.sparseLu.analyzePattern(matrix);
    }
    lu.sparseLu.factorize(matrix);
    return lu.sparseLu.info() == Eigen::Success;
}

}  // namespace

void DiagonalPivotLu::analyse(const CsrMatrix& a) {
    const std::int32_t n = a.rows;
    const auto nnz = static_cast<std::size_t>(a.rowPtr[n]);
    const std::span<const std::int32_t> rowPtr(a.rowPtr.data(), static_cast<std::size_t>(n) + 1);
    const std::span<const std::int32_t> colIdx(a.colIdx.data(), nnz);
    if (!order.empty() && std::ranges::equal(rowPtr, analysedRowPtr) &&
        std::ranges::equal(colIdx, analysedColIdx))
        return;
    analysedRowPtr.assign(rowPtr.begin(), rowPtr.end());
    analysedColIdx.assign(colIdx.begin(), colIdx.end());

    // Minimum degree of A + A^T, the diagonal included.
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(nnz + static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        entries.emplace_back(i, i, 1.0);
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
            entries.emplace_back(i, a.colIdx[p], 1.0);
    }
    Eigen::SparseMatrix<double> pattern(n, n);
    pattern.setFromTriplets(entries.begin(), entries.end());
    Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> permutation;
    Eigen::AMDOrdering<int>()(pattern, permutation);
    order.assign(permutation.indices().data(), permutation.indices().data() + n);
    position.assign(static_cast<std::size_t>(n), 0);
    for (std::int32_t k = 0; k < n; ++k)
        position[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k;

    // Row k of the factors: the positions of A's row order[k], and those of every U row of a
    // lower column met, ascending (a new mark is always to the right of the column that makes it).
    lowerStart.assign(1, 0);
    upperStart.assign(1, 0);
    lowerColumns.clear();
    upperColumns.clear();
    std::vector<char> marked(static_cast<std::size_t>(n), 0);
    std::vector<std::int32_t> upperRow;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t r = order[static_cast<std::size_t>(k)];
        marked[static_cast<std::size_t>(k)] = 1;
        std::int32_t first = k;
        for (std::int32_t p = a.rowPtr[r]; p < a.rowPtr[r + 1]; ++p) {
            const std::int32_t j = position[static_cast<std::size_t>(a.colIdx[p])];
            marked[static_cast<std::size_t>(j)] = 1;
            first = std::min(first, j);
        }
        for (std::int32_t j = first; j < k; ++j) {
            if (!marked[static_cast<std::size_t>(j)]) continue;
            lowerColumns.push_back(j);
            for (std::int32_t q = upperStart[static_cast<std::size_t>(j)] + 1;
                 q < upperStart[static_cast<std::size_t>(j) + 1]; ++q)
                marked[static_cast<std::size_t>(upperColumns[static_cast<std::size_t>(q)])] = 1;
        }
        upperRow.clear();
        for (std::int32_t j = first; j < n; ++j) {
            if (!marked[static_cast<std::size_t>(j)]) continue;
            marked[static_cast<std::size_t>(j)] = 0;
            if (j >= k) upperRow.push_back(j);
        }
        upperColumns.insert(upperColumns.end(), upperRow.begin(), upperRow.end());
        lowerStart.push_back(static_cast<std::int32_t>(lowerColumns.size()));
        upperStart.push_back(static_cast<std::int32_t>(upperColumns.size()));
    }
    lowerValues.assign(lowerColumns.size(), 0.0);
    upperValues.assign(upperColumns.size(), 0.0);
    work.assign(static_cast<std::size_t>(n), 0.0);
}

bool DiagonalPivotLu::factor(const CsrMatrix& a) {
    const auto n = static_cast<std::int32_t>(order.size());
    double* w = work.data();
    bool accepted = true;
    for (std::int32_t k = 0; k < n && accepted; ++k) {
        const std::int32_t r = order[static_cast<std::size_t>(k)];
        for (std::int32_t p = a.rowPtr[r]; p < a.rowPtr[r + 1]; ++p)
            w[position[static_cast<std::size_t>(a.colIdx[p])]] += a.values[p];
        if (w[k] == 0.0) w[k] = 1.0;
        double rowMax = 0.0;
        for (std::int32_t q = upperStart[static_cast<std::size_t>(k)];
             q < upperStart[static_cast<std::size_t>(k) + 1]; ++q)
            rowMax = std::max(rowMax, std::abs(w[upperColumns[static_cast<std::size_t>(q)]]));
        for (std::int32_t p = lowerStart[static_cast<std::size_t>(k)];
             p < lowerStart[static_cast<std::size_t>(k) + 1]; ++p)
            rowMax = std::max(rowMax, std::abs(w[lowerColumns[static_cast<std::size_t>(p)]]));
        for (std::int32_t p = lowerStart[static_cast<std::size_t>(k)];
             p < lowerStart[static_cast<std::size_t>(k) + 1]; ++p) {
            const std::int32_t j = lowerColumns[static_cast<std::size_t>(p)];
            const std::int32_t diagonal = upperStart[static_cast<std::size_t>(j)];
            const double l = w[j] / upperValues[static_cast<std::size_t>(diagonal)];
            w[j] = 0.0;
            lowerValues[static_cast<std::size_t>(p)] = l;
            for (std::int32_t q = diagonal + 1; q < upperStart[static_cast<std::size_t>(j) + 1]; ++q)
                w[upperColumns[static_cast<std::size_t>(q)]] -= l * upperValues[static_cast<std::size_t>(q)];
        }
        double upperMax = 0.0;
        for (std::int32_t q = upperStart[static_cast<std::size_t>(k)];
             q < upperStart[static_cast<std::size_t>(k) + 1]; ++q) {
            const std::int32_t j = upperColumns[static_cast<std::size_t>(q)];
            upperValues[static_cast<std::size_t>(q)] = w[j];
            upperMax = std::max(upperMax, std::abs(w[j]));
            w[j] = 0.0;
        }
        const double pivot = upperValues[static_cast<std::size_t>(upperStart[static_cast<std::size_t>(k)])];
        accepted = pivot != 0.0 && std::isfinite(pivot) && std::isfinite(upperMax) &&
                   upperMax <= kDiagonalPivotGrowthMax * rowMax;
    }
    return accepted;
}

void DiagonalPivotLu::solve(const double* b, double* x) {
    const auto n = static_cast<std::int32_t>(order.size());
    double* y = work.data();
    for (std::int32_t k = 0; k < n; ++k) {
        double sum = b[order[static_cast<std::size_t>(k)]];
        for (std::int32_t p = lowerStart[static_cast<std::size_t>(k)];
             p < lowerStart[static_cast<std::size_t>(k) + 1]; ++p)
            sum -= lowerValues[static_cast<std::size_t>(p)] * y[lowerColumns[static_cast<std::size_t>(p)]];
        y[k] = sum;
    }
    for (std::int32_t k = n - 1; k >= 0; --k) {
        const std::int32_t diagonal = upperStart[static_cast<std::size_t>(k)];
        double sum = y[k];
        for (std::int32_t q = diagonal + 1; q < upperStart[static_cast<std::size_t>(k) + 1]; ++q)
            sum -= upperValues[static_cast<std::size_t>(q)] * y[upperColumns[static_cast<std::size_t>(q)]];
        y[k] = sum / upperValues[static_cast<std::size_t>(diagonal)];
    }
    for (std::int32_t k = 0; k < n; ++k) {
        x[order[static_cast<std::size_t>(k)]] = y[k];
        y[k] = 0.0;
    }
}

std::pair<std::vector<std::int32_t>, std::int32_t> aggregate(const CsrMatrix& a, double theta) {
    const auto [agg, count] = aggregateStrong(a, strengthOfConnection(a, theta));
    return {std::vector<std::int32_t>(agg.begin(), agg.end()), count};
}

AmgHierarchy::AmgHierarchy() : coarseLu(std::make_unique<AmgCoarseLu>()) {}
AmgHierarchy::AmgHierarchy(const AmgOptions& opts)
    : options(opts), coarseLu(std::make_unique<AmgCoarseLu>()) {}
AmgHierarchy::~AmgHierarchy() = default;
AmgHierarchy::AmgHierarchy(AmgHierarchy&&) noexcept = default;
AmgHierarchy& AmgHierarchy::operator=(AmgHierarchy&&) noexcept = default;

void AmgHierarchy::setup(const CsrMatrix& a) {
    // Copied before the old levels go, so that A may be one of them.
    // The team copies the arrays (a hundred megabytes on a million rows) into fresh storage.
    CsrMatrix fine;
    fine.rows = a.rows;
    copyFresh(a.rowPtr, fine.rowPtr);
    copyFresh(a.colIdx, fine.colIdx);
    copyFresh(a.values, fine.values);
    build(std::move(fine));
}

void AmgHierarchy::setup(CsrMatrix&& a) {
    CsrMatrix fine = std::move(a);
    fine.cols = 0;
    build(std::move(fine));
}

void AmgHierarchy::build(CsrMatrix fine) {
    if (fine.rowPtr.empty()) fine.rowPtr.assign(1, 0);
    // The sweep schedule of the finest level depends only on its pattern and the team: it is kept
    // from the previous hierarchy while both stay (the full set-ups of one run's Newton systems).
    AmgLevel kept;
    // A finest level without a schedule (one swept by blocks) has nothing to keep: its pattern is not
    // compared.
    const bool scheduled =
        !levels.empty() && (!levels[0].sweepStart.empty() || !levels[0].forwardPlan.empty() ||
                            !levels[0].backwardPlan.empty() || levels[0].symmetricPattern);
    const bool keepSchedule = scheduled && levels[0].sweepThreads == omp_get_max_threads() &&
                              hasPattern(levels[0].A, fine.rowPtr, fine.colIdx);
    if (keepSchedule) {
        kept.sweepStart = std::move(levels[0].sweepStart);
        kept.sweepRows = std::move(levels[0].sweepRows);
        kept.forwardPlan = levels[0].forwardPlan;
        kept.backwardPlan = levels[0].backwardPlan;
        kept.sweepThreads = levels[0].sweepThreads;
        kept.symmetricPattern = levels[0].symmetricPattern;
    }
    static std::atomic<std::uint64_t> builds{0};
    buildId = ++builds;
    levels.clear();
    levels.reserve(static_cast<std::size_t>(std::max<std::int32_t>(options.maxLevels, 1)));
    levels.emplace_back();
    levels[0].A = std::move(fine);
    bool zerosInert = false;  // the stored zeros of the newest coarse operator are inert
    for (std::size_t l = 0;; ++l) {
        AmgLevel& level = levels[l];
        const std::int32_t n = level.A.rows;
        computeSmootherData(level.A, level);
        level.sweepBlocks = sweepBlocksFor(n);
        assignFresh(level.x, static_cast<std::size_t>(n), 0.0);
        assignFresh(level.b, static_cast<std::size_t>(n), 0.0);
        assignFresh(level.r, static_cast<std::size_t>(n), 0.0);
        if (l == 0 && keepSchedule) {
            level.sweepStart = std::move(kept.sweepStart);
            level.sweepRows = std::move(kept.sweepRows);
            level.forwardPlan = kept.forwardPlan;
            level.backwardPlan = kept.backwardPlan;
            level.sweepThreads = kept.sweepThreads;
            level.symmetricPattern = kept.symmetricPattern;
        } else if (!cycleTakesSweepSchedule(level)) {
            // The cycle sweeps this level by blocks or on the calling thread: it would never take
            // plans or wavefronts of it, so none are made.
            level.sweepThreads = omp_get_max_threads();
        } else {
            // A coarse operator P^T A P keeps every structural entry of its product: when A's pattern
            // is symmetric, so is its own, without the check.
            ProfileTimer timer("amg.sweep_schedule");
            buildSweepSchedule(level, l > 0 && levels[l - 1].symmetricPattern,
                               l > 0 ? &levels[l - 1] : nullptr);
        }
        if (options.ilu0) factorIlu0(level);
        if (n <= options.coarseSize) break;
        // A coarse operator whose stored zeros are inert is coarsened without them: the product
        // kernels' patterns take every stored entry, and on the coarse levels most are zeros.
        if (l > 0 && zerosInert && finiteZeros(level.A.values) > 0) compactStoredZeros(level.A);
        if (static_cast<std::int64_t>(l) >= static_cast<std::int64_t>(options.maxLevels) - 1) break;

        std::pair<CsrArray<std::int32_t>, std::int32_t> aggregates;
        Strength strength;
        {
            ProfileTimer timer("amg.aggregate");
            strength = strengthOfConnection(level.A, options.strength);
            aggregates = aggregateStrong(level.A, strength);
        }
        auto& [agg, nc] = aggregates;
        if (nc == 0 || static_cast<double>(nc) >= 0.9 * static_cast<double>(n)) break;

        CsrMatrix tentative = tentativeProlongator(agg, nc, setupRowsSerialMax(level.A.nonZeros()));
        if (options.smoothProlongator) {
            ProfileTimer timer("amg.smoothP");
            level.P = smoothedProlongator(level.A, tentative, options, strength, powerStart);
        } else {
            level.P = std::move(tentative);
        }
        level.P.rows = n;
        level.P.cols = nc;
        // P's stored zeros (the filtered couplings) go before the Galerkin product: its values are
        // the same without them, and so are the coarse operator's nonzero values, each summed in
        // the same order; only stored zeros of the coarse operator are left out.
        const bool compactedP = finiteZeros(level.P.values) > 0;
        if (compactedP) compactStoredZeros(level.P);
        level.R = transpose(level.P);
        // The strength, aggregates and tentative prolongator go before the product, whose
        // temporaries are the largest of the set-up; the rare second product below forms them again.
        strength = Strength{};
        CsrArray<std::int32_t>().swap(agg);
        tentative = CsrMatrix{};

        CsrMatrix coarse;
        {
            ProfileTimer timer("amg.galerkin");
            coarse = galerkinProduct(level.A, level.P, level.R);
        }
        // Without inert zeros the coarse level needs every stored zero of the full product: P is
        // formed again as it was and the product taken with all of it (rare: a zero diagonal, a
        // value that is not finite, the ILU(0) smoother).
        zerosInert = storedZerosInert(coarse, options);
        if (compactedP && !zerosInert) {
            ProfileTimer timer("amg.galerkin");
            strength = strengthOfConnection(level.A, options.strength);
            aggregates = aggregateStrong(level.A, strength);
            tentative = tentativeProlongator(aggregates.first, nc, setupRowsSerialMax(level.A.nonZeros()));
            level.P = smoothedProlongator(level.A, tentative, options, strength, powerStart);
            level.P.rows = n;
            level.P.cols = nc;
            level.R = transpose(level.P);
            coarse = galerkinProduct(level.A, level.P, level.R);
        }
        levels.emplace_back();
        levels.back().A = std::move(coarse);
    }

    double entries = 0.0;
    for (const AmgLevel& level : levels) entries += static_cast<double>(level.A.nonZeros());
    const double fineEntries = static_cast<double>(levels[0].A.nonZeros());
    complexity = entries / (fineEntries > 0.0 ? fineEntries : 1.0);

    AmgLevel& last = levels.back();
    coarseRows = last.A.rows;
    coarseIterate = coarseRows > maxDenseSize;
    const bool factorise = !coarseIterate && coarseRows > 0;
    // A finest level left uncoarsened keeps its grid's few entries per row: sparse factors (the
    // dense ones below if they fail). Coarse Galerkin operators are nearly dense: dense factors.
    coarseLu->sparse = factorise && levels.size() == 1 && coarseRows >= kSparseCoarseRowsMin;
    Eigen::MatrixXd dense;
    if (factorise && !coarseLu->sparse) {
        dense = denseCoarsest(last.A);
    }

    // The cycle keeps each prolongator and restriction, and each coarse operator, without their
    // stored zeros (the filtered couplings: half of the finest prolongator's entries, most of the
    // coarse ones'). Its products sum from +0 in stored order, to which a zero term with a finite
    // factor adds nothing; in the residuals and sweeps, which start from the right-hand side, such a
    // term can change only the sign of a zero sum, which no correction keeps. Where the zeros are
    // inert the set-up left them out as it went; elsewhere the Galerkin products, sweep schedules,
    // smoother data and the coarsest LU (from its dense copy above) took them as they were, and they
    // go here. A level whose sweep plans the cycle takes keeps its operator: there a row waits on
    // the rows its stored entries read.
    // The coarsest LU (job 0) and the compaction of each level's P and R (jobs 1, 3, ...) and
    // coarse operator (jobs 2, 4, ...) touch separate storage: on a team they run side by side,
    // each on one thread, the LU first.
    const auto levelCount = static_cast<int>(levels.size());
    const int jobs = 1 + 2 * levelCount;
    std::exception_ptr failure;
    const auto run = [&](int job) {
        if (job == 0) {
            if (!factorise) return;
            // The blocked LU would run its products on Eigen's own OpenMP team; set-ups stay serial.
            const int threads = omp_get_max_threads();
            omp_set_num_threads(1);
            if (coarseLu->sparse && !factorSparseCoarsest(last.A, *coarseLu)) {
                coarseLu->sparse = false;
                dense = denseCoarsest(last.A);
            }
            if (coarseLu->sparse) {
                coarseLu->lu = Eigen::PartialPivLU<Eigen::MatrixXd>();
            } else {
                coarseLu->lu.compute(dense);
            }
            omp_set_num_threads(threads);
            dense = Eigen::MatrixXd();
            return;
        }
        const auto l = static_cast<std::size_t>((job - 1) / 2);
        AmgLevel& level = levels[l];
        if ((job - 1) % 2 == 0) {
            dropStoredZeros(level.P, level.R);
            return;
        }
        const bool planned =
            (!level.forwardPlan.empty() || !level.backwardPlan.empty()) && cycleTakesSweepSchedule(level);
        if (l > 0 && !planned && finiteZeros(level.A.values) > 0) compactStoredZeros(level.A);
    };
    // The jobs of small hierarchies are shorter than the team's wake-up.
    if (teamFor(static_cast<std::int64_t>(entries), kEntriesSerialMax) == 1) {
        for (int job = 0; job < jobs; ++job) run(job);
    } else {
#pragma omp parallel for schedule(dynamic, 1)
        for (int job = 0; job < jobs; ++job) {
            try {
                run(job);
            } catch (...) {
#pragma omp critical(amgBuildFailure)
                failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }
    // On the operators as the cycle keeps them.
    for (AmgLevel& level : levels) findLowerFirst(level);
}

void AmgHierarchy::refresh(const CsrMatrix& a) {
    if (levels.empty()) {
        setup(a);
        return;
    }
    AmgLevel& fine = levels[0];
    // New values written into the finest operator itself need neither the comparison nor the copy.
    if (&a != &fine.A) {
        const std::size_t nnz = a.rowPtr.empty() ? 0 : static_cast<std::size_t>(a.rowPtr.back());
        // Only the pattern the hierarchy was built for may take new values in place: values from
        // another pattern of the same size would land in the wrong columns. The team compares and
        // copies the arrays (tens of megabytes on a million rows).
        const bool samePattern = a.rows == fine.A.rows && nnz == fine.A.values.size() &&
                                 a.values.size() == nnz && a.colIdx.size() == nnz &&
                                 hasPattern(fine.A, a.rowPtr, a.colIdx);
        if (!samePattern) {
            setup(a);
            return;
        }
        copyOnTeam(a.values, fine.A.values);
    }
    computeSmootherData(fine.A, fine);
    findLowerFirst(fine);
    if (options.ilu0) factorIlu0(fine);
}

double AmgHierarchy::operatorComplexity() const {
    return levels.empty() ? 0.0 : complexity;
}

}  // namespace zan

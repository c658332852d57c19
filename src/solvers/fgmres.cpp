// Restarted flexible GMRES with two-pass classical Gram-Schmidt and Givens rotations.
#include "solvers/fgmres.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <span>

#include <omp.h>

#include "core/profile.hpp"
#include "solvers/balanced_rows.hpp"
#include "solvers/givens.hpp"

namespace zan {

namespace {

constexpr int kPartialStride = 128;  // per-thread inner-product buffer; m + 1 <= 121 fits

bool runParallel(std::int64_t n) {
    return n > kKrylovSerialMax && omp_get_max_threads() > 1 && !omp_in_parallel();
}

// Inner products of long vectors (above kKrylovSerialMax entries) are summed by chunks of this many
// entries, each from its first entry, and the chunk sums in chunk order: the same sums on any number
// of threads, one thread included.
constexpr std::int64_t kSumChunk = 8192;

std::int64_t sumChunks(std::int64_t n) {
    return (n + kSumChunk - 1) / kSumChunk;
}

// Calls body(c) for each of the sum chunks of n entries, on the team when runParallel(n), the chunks
// balanced between the threads: each sum is kept per chunk and the chunk sums are added in chunk
// order, so which thread takes a chunk changes no value.
template <class Body>
void forEachSumChunk(std::int64_t n, Body&& body) {
    const auto chunks = static_cast<std::int32_t>(sumChunks(n));
    balancedRows(
        chunks, runParallel(n) ? 0 : chunks,
        [&](std::int32_t first, std::int32_t last) {
            for (std::int32_t c = first; c < last; ++c) body(static_cast<std::int64_t>(c));
        },
        BalanceChunks{2, 1});
}

// One Gram-Schmidt pass over [begin, end): partial inner products with the k basis vectors.
void partialDots(std::int32_t k, const double* const* basis, const double* w, std::int64_t begin,
                 std::int64_t end, double* out) {
    for (std::int32_t q = 0; q < k; ++q) {
        const double* v = basis[q];
        double s = 0.0;
        for (std::int64_t i = begin; i < end; ++i) s += v[i] * w[i];
        out[q] = s;
    }
}

void subtractCombination(std::int32_t k, const double* const* basis, const double* h, double* w,
                         std::int64_t begin, std::int64_t end) {
    for (std::int32_t q = 0; q < k; ++q) {
        const double* v = basis[q];
        const double hq = h[q];
        for (std::int64_t i = begin; i < end; ++i) w[i] -= hq * v[i];
    }
}

// All k inner products over the whole vectors, four basis vectors per sweep over w; each sum runs
// over i in ascending order from 0, as in partialDots.
void partialDotsBlocked(std::int64_t n, std::int32_t k, const double* const* basis, const double* w,
                        double* out) {
    std::int32_t q = 0;
    for (; q + 4 <= k; q += 4) {
        const double* v0 = basis[q];
        const double* v1 = basis[q + 1];
        const double* v2 = basis[q + 2];
        const double* v3 = basis[q + 3];
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            const double wi = w[i];
            s0 += v0[i] * wi;
            s1 += v1[i] * wi;
            s2 += v2[i] * wi;
            s3 += v3[i] * wi;
        }
        out[q] = s0;
        out[q + 1] = s1;
        out[q + 2] = s2;
        out[q + 3] = s3;
    }
    if (q < k) partialDots(k - q, basis + q, w, 0, n, out + q);
}

// w -= sum of h_q V_q, four basis vectors per sweep; each w_i takes the terms in basis order, as in
// subtractCombination.
void subtractBlocked(std::int64_t n, std::int32_t k, const double* const* basis, const double* h, double* w) {
    std::int32_t q = 0;
    for (; q + 4 <= k; q += 4) {
        const double* v0 = basis[q];
        const double* v1 = basis[q + 1];
        const double* v2 = basis[q + 2];
        const double* v3 = basis[q + 3];
        const double h0 = h[q], h1 = h[q + 1], h2 = h[q + 2], h3 = h[q + 3];
        for (std::int64_t i = 0; i < n; ++i) {
            double wi = w[i];
            wi -= h0 * v0[i];
            wi -= h1 * v1[i];
            wi -= h2 * v2[i];
            wi -= h3 * v3[i];
            w[i] = wi;
        }
    }
    if (q < k) subtractCombination(k - q, basis + q, h + q, w, 0, n);
}

// Over [begin, end): w_i -= sum of coeff_q V_q,i in basis order, then out_q = the inner products of
// the V_q with the new w, each summed over i in ascending order from 0 (K > 0: K known at compile
// time, so that the coefficients and sums stay in registers).
template <int K>
void subtractThenDotsFixed(std::int32_t k, const double* const* basis, const double* coeff, double* w,
                           std::int64_t begin, std::int64_t end, double* out) {
    constexpr int kMax = K > 0 ? K : kPartialStride;
    const std::int32_t count = K > 0 ? K : k;
    const double* v[kMax];
    double c[kMax];
    double s[kMax];
#pragma GCC unroll 16
    for (int q = 0; q < count; ++q) {
        v[q] = basis[q];
        c[q] = coeff[q];
        s[q] = 0.0;
    }
    for (std::int64_t i = begin; i < end; ++i) {
        double wi = w[i];
#pragma GCC unroll 16
        for (int q = 0; q < count; ++q) wi -= c[q] * v[q][i];
        w[i] = wi;
#pragma GCC unroll 16
        for (int q = 0; q < count; ++q) s[q] += v[q][i] * wi;
    }
#pragma GCC unroll 16
    for (int q = 0; q < count; ++q) out[q] = s[q];
}

void subtractThenDots(std::int32_t k, const double* const* basis, const double* coeff, double* w,
                      std::int64_t begin, std::int64_t end, double* out) {
    using Fixed = void (*)(std::int32_t, const double* const*, const double*, double*, std::int64_t,
                           std::int64_t, double*);
    static constexpr Fixed kFixed[] = {
        subtractThenDotsFixed<0>, subtractThenDotsFixed<1>,  subtractThenDotsFixed<2>,
        subtractThenDotsFixed<3>, subtractThenDotsFixed<4>,  subtractThenDotsFixed<5>,
        subtractThenDotsFixed<6>, subtractThenDotsFixed<7>,  subtractThenDotsFixed<8>,
        subtractThenDotsFixed<9>, subtractThenDotsFixed<10>, subtractThenDotsFixed<11>,
        subtractThenDotsFixed<12>};
    const Fixed f = k < static_cast<std::int32_t>(std::size(kFixed)) ? kFixed[k] : kFixed[0];
    f(k, basis, coeff, w, begin, end, out);
}

// Both passes for a basis of K vectors, K known at compile time so that the coefficients and sums
// stay in registers; returns the sum of the squares of the final w, from i = 0 upwards as krylovDot.
template <int K>
double gramSchmidtTwiceFixed(std::int64_t n, const double* const* basis, double* w, double* h) {
    const double* v[K];
#pragma GCC unroll 16
    for (int q = 0; q < K; ++q) v[q] = basis[q];
    double first[K];
#pragma GCC unroll 16
    for (int q = 0; q < K; ++q) first[q] = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double wi = w[i];
#pragma GCC unroll 16
        for (int q = 0; q < K; ++q) first[q] += v[q][i] * wi;
    }
    double second[K];
    subtractThenDotsFixed<K>(K, basis, first, w, 0, n, second);
    double squares = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        double wi = w[i];
#pragma GCC unroll 16
        for (int q = 0; q < K; ++q) wi -= second[q] * v[q][i];
        w[i] = wi;
        squares += wi * wi;
    }
#pragma GCC unroll 16
    for (int q = 0; q < K; ++q) h[q] += first[q];
#pragma GCC unroll 16
    for (int q = 0; q < K; ++q) h[q] += second[q];
    return squares;
}

void scale(std::int64_t n, double factor, const double* from, double* to) {
    forEachSumChunk(n, [&](std::int64_t c) {
        const std::int64_t end = std::min(n, (c + 1) * kSumChunk);
        for (std::int64_t i = c * kSumChunk; i < end; ++i) to[i] = from[i] * factor;
    });
}

}  // namespace

double krylovDot(std::int64_t n, const double* a, const double* b) {
    if (n <= kKrylovSerialMax) {
        double s = 0.0;
        for (std::int64_t i = 0; i < n; ++i) s += a[i] * b[i];
        return s;
    }
    const std::int64_t chunks = sumChunks(n);
    std::vector<double> partial(static_cast<std::size_t>(chunks), 0.0);
    forEachSumChunk(n, [&](std::int64_t c) {
        const std::int64_t end = std::min(n, (c + 1) * kSumChunk);
        double s = 0.0;
        for (std::int64_t i = c * kSumChunk; i < end; ++i) s += a[i] * b[i];
        partial[static_cast<std::size_t>(c)] = s;
    });
    double s = 0.0;
    for (const double p : partial) s += p;
    return s;
}

double krylovNorm(std::int64_t n, const double* a) {
    return std::sqrt(krylovDot(n, a, a));
}

namespace {

// r = b - r, and returns krylovNorm(n, r) from the same pass: each chunk's squares are summed as
// its entries are formed, in the order krylovDot sums them.
double residualNorm(std::int64_t n, const double* b, double* r) {
    const auto chunkSquares = [&](std::int64_t begin, std::int64_t end) {
        double s = 0.0;
        for (std::int64_t i = begin; i < end; ++i) {
            const double ri = b[i] - r[i];
            r[i] = ri;
            s += ri * ri;
        }
        return s;
    };
    if (n <= kKrylovSerialMax) return std::sqrt(chunkSquares(0, n));
    const std::int64_t chunks = sumChunks(n);
    std::vector<double> partial(static_cast<std::size_t>(chunks), 0.0);
    forEachSumChunk(n, [&](std::int64_t c) {
        partial[static_cast<std::size_t>(c)] = chunkSquares(c * kSumChunk, std::min(n, (c + 1) * kSumChunk));
    });
    double s = 0.0;
    for (const double p : partial) s += p;
    return std::sqrt(s);
}

}  // namespace

double gramSchmidtTwice(std::int64_t n, std::int32_t k, const double* basis, double* w, double* h) {
    const double* vectors[kPartialStride];
    const std::int32_t count = std::clamp<std::int32_t>(k, 0, kPartialStride);
    for (std::int32_t q = 0; q < count; ++q) vectors[q] = basis + static_cast<std::size_t>(q) * n;
    return gramSchmidtTwice(n, count, vectors, w, h);
}

double gramSchmidtTwice(std::int64_t n, std::int32_t k, const double* const* basis, double* w, double* h) {
    double coeff[kPartialStride] = {};
    if (n <= kKrylovSerialMax) {
        using Fixed = double (*)(std::int64_t, const double* const*, double*, double*);
        static constexpr Fixed kFixed[] = {
            gramSchmidtTwiceFixed<1>,  gramSchmidtTwiceFixed<2>,  gramSchmidtTwiceFixed<3>,
            gramSchmidtTwiceFixed<4>,  gramSchmidtTwiceFixed<5>,  gramSchmidtTwiceFixed<6>,
            gramSchmidtTwiceFixed<7>,  gramSchmidtTwiceFixed<8>,  gramSchmidtTwiceFixed<9>,
            gramSchmidtTwiceFixed<10>, gramSchmidtTwiceFixed<11>, gramSchmidtTwiceFixed<12>};
        if (k >= 1 && k <= static_cast<std::int32_t>(std::size(kFixed)))
            return std::sqrt(kFixed[k - 1](n, basis, w, h));
        // Three sweeps over the basis instead of four: the subtraction of the first pass and the
        // inner products of the second go together, since the second pass reads each w_i only
        // once it is final. Every inner product is still summed over i in ascending order and
        // every w_i updated in basis order, so the results are those of the plain two passes.
        double second[kPartialStride];
        partialDotsBlocked(n, k, basis, w, coeff);
        subtractThenDots(k, basis, coeff, w, 0, n, second);
        subtractBlocked(n, k, basis, second, w);
        for (std::int32_t q = 0; q < k; ++q) h[q] += coeff[q];
        for (std::int32_t q = 0; q < k; ++q) h[q] += second[q];
        return krylovNorm(n, w);
    }
    // Long vectors: per pass the chunk sums of all k inner products, added in chunk order, and the
    // subtraction, each entry taking the terms in basis order. Three sweeps over the basis instead of
    // four, as above: within a chunk the first pass's subtraction and the second pass's inner
    // products go together, and the last subtraction gives the chunk's sum of squares; every sum
    // still runs over its chunk in ascending order from its first entry, so the results are those of
    // the plain chunked passes and krylovNorm.
    const std::int64_t chunks = sumChunks(n);
    std::vector<double> partial(static_cast<std::size_t>(chunks) * kPartialStride, 0.0);
    const auto chunkSums = [&](std::int32_t count, double* out) {
        for (std::int32_t q = 0; q < count; ++q) {
            double s = 0.0;
            for (std::int64_t c = 0; c < chunks; ++c)
                s += partial[static_cast<std::size_t>(c) * kPartialStride + q];
            out[q] = s;
        }
    };
    forEachSumChunk(n, [&](std::int64_t c) {
        partialDots(k, basis, w, c * kSumChunk, std::min(n, (c + 1) * kSumChunk),
                    partial.data() + static_cast<std::size_t>(c) * kPartialStride);
    });
    chunkSums(k, coeff);
    forEachSumChunk(n, [&](std::int64_t c) {
        subtractThenDots(k, basis, coeff, w, c * kSumChunk, std::min(n, (c + 1) * kSumChunk),
                         partial.data() + static_cast<std::size_t>(c) * kPartialStride);
    });
    double second[kPartialStride];
    chunkSums(k, second);
    forEachSumChunk(n, [&](std::int64_t c) {
        const std::int64_t begin = c * kSumChunk;
        const std::int64_t end = std::min(n, (c + 1) * kSumChunk);
        subtractCombination(k, basis, second, w, begin, end);
        double squares = 0.0;
        for (std::int64_t i = begin; i < end; ++i) squares += w[i] * w[i];
        partial[static_cast<std::size_t>(c) * kPartialStride] = squares;
    });
    for (std::int32_t q = 0; q < k; ++q) h[q] += coeff[q];
    for (std::int32_t q = 0; q < k; ++q) h[q] += second[q];
    double squares = 0.0;
    chunkSums(1, &squares);
    return std::sqrt(squares);
}

FgmresResult cprFgmres(FgmresWorkspace& ws, std::int32_t size, const LinearMap& op, const LinearMap& precond,
                       const double* b, double* x, double tolerance, std::int32_t maxIterations,
                       std::int32_t restart, std::span<const std::span<double>> spare) {
    const std::int64_t n = size;
    const std::int32_t m = std::clamp<std::int32_t>(restart, 1, kFgmresMaxRestart);
    const std::size_t un = static_cast<std::size_t>(n);
    FgmresResult result;

    if (ws.basis.size() < un * (m + 1)) ws.basis.resize(un * (m + 1));
    if (ws.directions.size() < un * m) ws.directions.resize(un * m);
    ws.hessenberg.assign(static_cast<std::size_t>(m + 1) * m, 0.0);
    ws.cosines.assign(static_cast<std::size_t>(m), 0.0);
    ws.sines.assign(static_cast<std::size_t>(m), 0.0);
    ws.residuals.assign(static_cast<std::size_t>(m + 1), 0.0);

    double* hess = ws.hessenberg.data();
    double* cs = ws.cosines.data();
    double* sn = ws.sines.data();
    double* g = ws.residuals.data();
    const auto H = [&](std::int32_t row, std::int32_t col) -> double& {
        return hess[static_cast<std::size_t>(col) * (m + 1) + row];
    };
    // Where each vector lives: in the workspace, or for as many as fit whole, in the spare memory,
    // in the order a cycle first writes them (V_0, Z_0, V_1, Z_1, ...), so that a short solve
    // takes no memory of its own.
    double* basis[kFgmresMaxRestart + 1];
    double* dirs[kFgmresMaxRestart];
    for (std::int32_t k = 0; k <= m; ++k) basis[k] = ws.basis.data() + static_cast<std::size_t>(k) * un;
    for (std::int32_t k = 0; k < m; ++k) dirs[k] = ws.directions.data() + static_cast<std::size_t>(k) * un;
    {
        std::size_t region = 0;
        std::size_t used = 0;
        const auto spareVector = [&]() -> double* {
            for (; un > 0 && region < spare.size(); ++region, used = 0) {
                if (spare[region].size() - used < un) continue;
                double* v = spare[region].data() + used;
                used += un;
                return v;
            }
            return nullptr;
        };
        for (std::int32_t k = 0; k <= m; ++k) {
            if (double* v = spareVector()) basis[k] = v;
            if (k < m)
                if (double* v = spareVector()) dirs[k] = v;
        }
    }

    const double bnorm = krylovNorm(n, b);
    if (bnorm == 0.0) {
        std::fill(x, x + n, 0.0);
        result.converged = true;
        return result;
    }

    bool stalled = false;
    do {
        // True residual at the start of every cycle.
        double* v0 = basis[0];
        op(x, v0);
        const double beta = residualNorm(n, b, v0);
        result.residual = beta / bnorm;
        if (tolerance >= result.residual) {
            result.converged = true;
            break;
        }
        if (result.iterations >= maxIterations) break;
        scale(n, 1.0 / beta, v0, v0);
        std::fill(g, g + m + 1, 0.0);
        g[0] = beta;

        std::int32_t k = 0;  // columns of this cycle that enter the update
        for (std::int32_t j = 0;; ++j) {
            if (result.iterations >= maxIterations) break;
            double* zj = dirs[j];
            precond(basis[j], zj);
            // The new vector is orthogonalised and normalised where it is kept, V_{j+1}.
            double* w = basis[j + 1];
            {
                ProfileTimer timer("fgmres.operator");
                op(zj, w);
            }
            for (std::int32_t q = 0; q <= j + 1; ++q) H(q, j) = 0.0;
            double wnorm = 0.0;
            {
                ProfileTimer timer("fgmres.orthogonalise");
                wnorm = gramSchmidtTwice(n, j + 1, basis, w, &H(0, j));
            }
            H(j + 1, j) = wnorm;
            if (wnorm > 0.0) scale(n, 1.0 / wnorm, w, w);
            ++result.iterations;
            const GivensOutcome step = givensStep(&H(0, j), j, cs, sn, g, bnorm, tolerance);
            if (step.stalled) {
                // The new direction adds nothing (for example a zero preconditioner output): the
                // projected system is singular, so the column is dropped and the solve stops with
                // the residual it has reached instead of reporting a false convergence.
                stalled = true;
                break;
            }
            k = j + 1;
            result.residual = step.residual;
            if (step.converged || wnorm == 0.0) break;
            if (j + 1 >= m) break;
        }

        if (k > 0) {
            double y[kFgmresMaxRestart];
            for (std::int32_t i = k - 1; i >= 0; --i) {
                double s = g[i];
                for (std::int32_t l = i + 1; l < k; ++l) s -= H(i, l) * y[l];
                y[i] = s / H(i, i);
            }
            forEachSumChunk(n, [&](std::int64_t c) {
                const std::int64_t end = std::min(n, (c + 1) * kSumChunk);
                for (std::int64_t e = c * kSumChunk; e < end; ++e) {
                    double s = 0.0;
                    for (std::int32_t i = 0; i < k; ++i) s += y[i] * dirs[i][e];
                    x[e] += s;
                }
            });
        }
        if (tolerance >= result.residual && !stalled) {
            result.converged = true;
            break;
        }
    } while (!stalled && result.iterations < maxIterations);
    return result;
}

}  // namespace zan

// Block pattern layout, the block matrix-vector product and the safe dense block inverse.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>
#include <Eigen/Dense>

#include "solvers/block_system.hpp"
#include "solvers/parallel_rows.hpp"

namespace zan {
namespace {

// Eigen stores matrices column-major by default. RowMajor matches the r * N + c layout of the
// blocks, so a Map of this type doesn't read the transpose.
template <int N>
using RowMat = Eigen::Matrix<double, N, N, Eigen::RowMajor>;

// The comparison is exact, with no tolerance. A NaN entry fails it, since NaN differs from
// everything, while -0.0 passes as 0.0.
template <int N>
bool isIdentity(const double* m) {
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            if (m[r * N + c] != (r == c ? 1.0 : 0.0)) return false;
    return true;
}

// Row-major product of the block and its computed inverse, minus the identity, in the max norm.
template <int N>
double inverseError(const double* a, const double* inv) {
    RowMat<N> prod = Eigen::Map<const RowMat<N>>(a) * Eigen::Map<const RowMat<N>>(inv);
    return (prod - RowMat<N>::Identity()).cwiseAbs().maxCoeff();
}

TEST(BlockInverse, DegenerateBlocksGiveIdentity) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        std::vector<double> block;  // 3 x 3 row-major
    };
    // The two equal rows have no zero row, zero column or non-finite entry to give them away.
    // Scaling and elimination round both rows alike, so the last pivot comes out exactly zero and
    // the inverse is not finite.
    const std::vector<Case> cases = {
        {"zero row", {1, 2, 3, 0, 0, 0, 4, 5, 7}},          {"zero column", {1, 0, 3, 2, 0, 5, 4, 0, 7}},
        {"infinite entry", {1, 2, 3, 4, inf, 6, 7, 8, 10}}, {"NaN entry", {1, 2, 3, 4, 5, 6, 7, 8, nan}},
        {"two equal rows", {1, 2, 3, 1, 2, 3, 4, 5, 7}},    {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        double out[9];
        invertBlock<3>(c.block.data(), out);
        EXPECT_TRUE(isIdentity<3>(out)) << c.name;
    }
}

TEST(BlockInverse, DiagonalAndBadlyScaledBlocks) {
    // Powers of two have exact reciprocals: 1 / 4 = 0.25 and 1 / -0.125 = -8.
    const double diag[4] = {4.0, 0.0, 0.0, -0.125};
    double out[4];
    invertBlock<2>(diag, out);
    EXPECT_DOUBLE_EQ(out[0], 0.25);
    EXPECT_DOUBLE_EQ(out[1], 0.0);
    EXPECT_DOUBLE_EQ(out[2], 0.0);
    EXPECT_DOUBLE_EQ(out[3], -8.0);

    // A row dominated by one huge entry: plain partial pivoting picks it as the first pivot and loses
    // about four digits (relative error 2e-4); the equilibration keeps the inverse accurate.
    const double scaled[9] = {1.0, 1e12, 3.0, 1.0, 1.0, 2.0, 0.5, 4.0, 9.0};
    double inv[9];
    invertBlock<3>(scaled, inv);
    using LongMat = Eigen::Matrix<long double, 3, 3, Eigen::RowMajor>;
    const LongMat ref = Eigen::Map<const RowMat<3>>(scaled).cast<long double>().inverse();
    for (int k = 0; k < 9; ++k) {
        const double exact = static_cast<double>(ref(k / 3, k % 3));
        // The tolerance is relative to each entry because some are tiny. Entry 0 is (1 * 9 - 2 *
        // 4) / det with det near -8e12, about -1.25e-13, so an absolute bound of 1e-12 would
        // accept even zero there.
        EXPECT_NEAR(inv[k], exact, 1e-12 * std::abs(exact)) << k;
    }

    // in and out may be the same array
    double inPlace[9];
    std::copy(scaled, scaled + 9, inPlace);
    invertBlock<3>(inPlace, inPlace);
    for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(inPlace[k], inv[k]);
}

template <int N>
void checkRandomInverses(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 20; ++trial) {
        double a[N * N];
        for (int r = 0; r < N; ++r) {
            for (int c = 0; c < N; ++c) a[r * N + c] = u(gen);
            // Each diagonal entry ends up at N - 1 or more, and the other N - 1 entries of its row
            // are at most 1 in magnitude, so no row's off-diagonal sum exceeds its diagonal.
            a[r * N + r] += N;  // keep the block well conditioned
        }
        double inv[N * N];
        invertBlock<N>(a, inv);
        // A NaN error fails this check too, since every comparison with NaN is false.
        EXPECT_LT(inverseError<N>(a, inv), 1e-12) << "N = " << N;
    }
}

TEST(BlockInverse, RandomBlocksOfEverySize) {
    checkRandomInverses<1>(6);
    checkRandomInverses<16>(7);
    checkRandomInverses<2>(1);
    checkRandomInverses<3>(2);
    checkRandomInverses<5>(3);
    checkRandomInverses<9>(4);
    checkRandomInverses<14>(5);
}

TEST(BlockInverse, RefusesSizesOutsideTheSolversRange) {
    // The array holds a single entry, so the size has to be refused before any entry is read or
    // written; kMaxBlockSize + 1 would run far past its end.
    double a[1] = {1.0};
    for (const int n : {0, -1, kMaxBlockSize + 1})
        EXPECT_THROW(invertBlock(n, a, a), std::invalid_argument) << n;
}

// The equilibrated fixed-size LU the inverse must reproduce bit for bit: the ILU pivots, and with
// them every run's results, depend on each rounding.
template <int N>
void fixedSizeInverse(const double* in, double* out) {
    RowMat<N> a = Eigen::Map<const RowMat<N>>(in);
    double rowScale[N];
    double colScale[N];
    for (int r = 0; r < N; ++r) {
        rowScale[r] = 1.0 / a.row(r).cwiseAbs().maxCoeff();
        a.row(r) *= rowScale[r];
    }
    // The column scales come from the matrix already scaled by rows, so the order of the two loops
    // matters. For {1, 4; 2, 2} the row scales 1/4 and 1/2 give {0.25, 1; 1, 1} and both column
    // scales are 1; columns first would give {0.5, 1; 1, 0.5}.
    for (int c = 0; c < N; ++c) {
        colScale[c] = 1.0 / a.col(c).cwiseAbs().maxCoeff();
        a.col(c) *= colScale[c];
    }
    RowMat<N> inv = Eigen::PartialPivLU<RowMat<N>>(a).solve(RowMat<N>::Identity());
    // The factored matrix is R A C, with R and C the diagonal row and column scales. The inverse
    // of A is therefore C (R A C)^-1 R: the column scales multiply the rows of the result and the
    // row scales its columns.
    for (int r = 0; r < N; ++r) inv.row(r) *= colScale[r];
    for (int c = 0; c < N; ++c) inv.col(c) *= rowScale[c];
    Eigen::Map<RowMat<N>> result(out);
    result = inv;
}

template <int N>
void checkSameRoundingAsFixedSize(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> exponent(-10.0, 10.0);
    for (int trial = 0; trial < 500; ++trial) {
        double a[N * N];
        for (double& v : a) v = u(gen) * std::pow(10.0, exponent(gen));  // badly scaled, still invertible
        double expected[N * N];
        double inv[N * N];
        fixedSizeInverse<N>(a, expected);
        invertBlock<N>(a, inv);
        // ASSERT_EQ compares by value, so zeros of opposite sign count as equal here. A failure
        // leaves this function and skips the remaining trials of this N, but the calling test goes
        // on to the next size.
        for (int e = 0; e < N * N; ++e) ASSERT_EQ(inv[e], expected[e]) << "N = " << N << ", entry " << e;
    }
}

TEST(BlockInverse, SameRoundingAsTheFixedSizeLu) {
    checkSameRoundingAsFixedSize<2>(11);
    checkSameRoundingAsFixedSize<3>(12);
    checkSameRoundingAsFixedSize<8>(13);
    checkSameRoundingAsFixedSize<14>(14);
}

// The equilibrated LU of the library at run-time size, as the inverse of any block size computes it:
// the unrolled inverse of small blocks must give the same bits (signed zeros included).
void runtimeSizeInverse(int n, const double* in, double* out) {
    using Mat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor, 16, 16>;
    using View = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    // Returns void, so the early exits below can write the identity and leave in one statement.
    const auto identity = [&] { Eigen::Map<View>(out, n, n) = View::Identity(n, n); };
    Mat a = Eigen::Map<const View>(in, n, n);
    if (!a.allFinite()) return identity();
    // These arrays and the 16 x 16 maximum of Mat limit n to 16; the caller goes up to 6.
    double rowScale[16];
    double colScale[16];
    for (int r = 0; r < n; ++r) {
        const double s = a.row(r).cwiseAbs().maxCoeff();
        if (!(s > 0.0)) return identity();
        rowScale[r] = 1.0 / s;
        a.row(r) *= rowScale[r];
    }
    for (int c = 0; c < n; ++c) {
        const double t = a.col(c).cwiseAbs().maxCoeff();
        // The negated form also sends a NaN maximum to the identity. NaN can arise after the
        // finite check above: a row whose largest entry is below about 5.6e-309 has an infinite 1
        // / s, and its zeros times infinity give NaN.
        if (!(t > 0.0)) return identity();
        colScale[c] = 1.0 / t;
        a.col(c) *= colScale[c];
    }
    Mat inv = Eigen::PartialPivLU<Mat>(a).solve(Mat::Identity(n, n));
    for (int r = 0; r < n; ++r) inv.row(r) *= colScale[r];
    for (int c = 0; c < n; ++c) inv.col(c) *= rowScale[c];
    // PartialPivLU does not report a singular matrix. An exactly zero pivot shows up as infinities
    // or NaN in the solution, which this check turns into the identity.
    if (!inv.allFinite()) return identity();
    Eigen::Map<View>(out, n, n) = inv;
}

TEST(BlockInverse, SmallBlocksGiveTheBitsOfTheRuntimeSizeLu) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 gen(2024);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> exponent(-12.0, 12.0);
    std::uniform_int_distribution<int> small(-2, 2);
    std::uniform_int_distribution<int> pick(0, 99);
    // Kinds of entries: uniform, badly scaled, small integers (ties between pivot candidates, exact
    // cancellations, singular blocks), zeros mixed in, extreme magnitudes and non-finite values.
    const auto entry = [&](int kind) -> double {
        switch (kind) {
            case 0:
                return u(gen);
            case 1:
                return u(gen) * std::pow(10.0, exponent(gen));
            case 2:
                return static_cast<double>(small(gen));
            case 3:
                return pick(gen) < 50 ? 0.0 : u(gen);
            case 4:
                // Mixing both magnitudes in one row drives the scaling to the edge of the range:
                // 1e-300 divided by 1e300 underflows to zero, so a block without zeros can become
                // singular.
                return pick(gen) < 50 ? u(gen) * 1e-300 : u(gen) * 1e300;
            default: {
                const int p = pick(gen);
                // About 2 entries in 100 are non-finite, so a 6 x 6 block stays finite with
                // probability 0.98^36, about 0.48, and both the early exit and the factorization
                // get exercised. The -0.0 needs its own case because converting the integer 0
                // gives +0.0.
                return p == 0 ? inf : p == 1 ? nan : p == 2 ? -0.0 : static_cast<double>(small(gen));
            }
        }
    };
    int compared = 0;
    for (int n = 1; n <= 6; ++n) {
        for (int kind = 0; kind < 6; ++kind) {
            for (int trial = 0; trial < 3000; ++trial) {
                double a[36];
                for (int e = 0; e < n * n; ++e) a[e] = entry(kind);
                double expected[36];
                double got[36];
                runtimeSizeInverse(n, a, expected);
                invertBlock(n, a, got);
                // Comparing bytes tells -0.0 from 0.0, which == would not. The length covers the n
                // * n entries in use, as the rest of both arrays is uninitialized.
                ASSERT_EQ(std::memcmp(got, expected, sizeof(double) * n * n), 0)
                    << "n = " << n << ", kind " << kind << ", trial " << trial;
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 6 * 6 * 3000);
}

// A 1D chain of cells with the neighbours coupled: rows i-1, i, i+1, random block values.
template <int N>
BlockPattern<N> chainPattern(int n, unsigned seed) {
    BlockPattern<N> a;
    a.rows = n;
    a.rowPtr.assign(1, 0);
    for (int i = 0; i < n; ++i) {
        for (int j = i - 1; j <= i + 1; ++j) {
            if (j < 0 || j >= n) continue;
            // Taken before the push, the current size is the index the diagonal block is about to
            // get. For n = 3 the columns are 0 1 0 1 2 1 2, rowPtr is 0 2 5 7 and diagPos is 0 3
            // 6.
            if (j == i) a.diagPos.push_back(static_cast<std::int32_t>(a.colIdx.size()));
            a.colIdx.push_back(j);
        }
        a.rowPtr.push_back(static_cast<std::int32_t>(a.colIdx.size()));
    }
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    a.values.resize(a.colIdx.size() * N * N);
    for (double& v : a.values) v = u(gen);
    return a;
}

template <int N>
Eigen::MatrixXd denseOf(const BlockPattern<N>& a) {
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(a.rows * N, a.rows * N);
    // Entry (r, c) of a block in block row i and block column j lands at (i * N + r, j * N + c):
    // with N = 3, i = 1, j = 2, r = 0, c = 1 that is (3, 7). Values are assigned, not summed, so a
    // column repeated within a row would keep its last block.
    for (int i = 0; i < a.rows; ++i)
        for (int p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
            for (int r = 0; r < N; ++r)
                for (int c = 0; c < N; ++c) d(i * N + r, a.colIdx[p] * N + c) = a.block(p)[r * N + c];
    return d;
}

TEST(BlockMultiply, MatchesDenseProduct) {
    BlockPattern<3> a = chainPattern<3>(7, 11);
    Eigen::VectorXd x = Eigen::VectorXd::LinSpaced(21, -1.0, 2.0);
    // The filler shows up in the result if the product adds to y instead of overwriting it, or
    // skips a row.
    std::vector<double> y(21, -99.0);
    blockMultiply<3>(a, x.data(), y.data());
    Eigen::VectorXd ref = denseOf(a) * x;
    for (int k = 0; k < 21; ++k) EXPECT_NEAR(y[k], ref[k], 1e-13) << k;
}

TEST(BlockMultiply, DiagonalOnlyRowAndEmptyRow) {
    BlockPattern<2> a;
    a.rows = 2;
    a.rowPtr = {0, 1, 1};  // row 1 holds no block at all
    a.colIdx = {0};
    a.diagPos = {0, -1};
    a.values = {1.0, 2.0, 3.0, 4.0};
    std::vector<double> x = {5.0, 6.0, 7.0, 8.0};
    std::vector<double> y(4, -1.0);
    blockMultiply<2>(a, x, y);
    // Row 0 gives 1 * 5 + 2 * 6 = 17 and 3 * 5 + 4 * 6 = 39. The empty row must still overwrite
    // its -1.0 entries with zeros.
    EXPECT_EQ(y, (std::vector<double>{17.0, 39.0, 0.0, 0.0}));
}

TEST(BlockMultiply, SameResultOnOneAndManyThreads) {
    BlockPattern<4> a = chainPattern<4>(kBlockRowsSerialMax + 1, 5);  // parallel whatever the wait setting
    std::vector<double> x(a.rows * 4);
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.37 * static_cast<double>(k));
    std::vector<double> many(x.size()), one(x.size());
    blockMultiply<4>(a, x, many);
    // The thread count set through OpenMP outlives this test, so it is saved here and put back
    // before the check; otherwise later tests would run on one thread.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    blockMultiply<4>(a, x, one);
    omp_set_num_threads(threads);
    // Equality is exact: splitting the rows among threads must not change the order of the
    // additions within a row.
    EXPECT_EQ(many, one);
}

}  // namespace
}  // namespace zan

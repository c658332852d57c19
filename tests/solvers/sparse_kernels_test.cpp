// Scalar CSR kernels against dense Eigen results, and their edge cases.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>
#include <Eigen/Dense>

#include "solvers/csr_helpers.hpp"
#include "solvers/sparse_kernels.hpp"

namespace zan {
namespace {

using testing::csrFromRows;
using testing::dense;

// Random sparse matrix with unsorted rows, some duplicate columns and some empty rows.
CsrMatrix randomCsr(int rows, int cols, double density, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> col(0, cols - 1);
    std::vector<std::vector<std::pair<int, double>>> r(rows);
    for (int i = 0; i < rows; ++i) {
        if (i % 7 == 3) continue;  // empty row
        const int count = std::max(1, static_cast<int>(density * cols));
        for (int k = 0; k < count; ++k) r[i].push_back({col(gen), u(gen)});
    }
    return csrFromRows(r, rows == cols ? 0 : cols);
}

bool rowsAscending(const CsrMatrix& m) {
    for (int i = 0; i < m.rows; ++i)
        for (int p = m.rowPtr[i] + 1; p < m.rowPtr[i + 1]; ++p)
            if (m.colIdx[p - 1] >= m.colIdx[p]) return false;
    return true;
}

TEST(SparseKernels, MultiplyAndResidualMatchDense) {
    const CsrMatrix a = randomCsr(9, 6, 0.4, 3);
    Eigen::VectorXd x = Eigen::VectorXd::LinSpaced(6, -2.0, 3.0);
    Eigen::VectorXd b = Eigen::VectorXd::LinSpaced(9, 1.0, 5.0);
    std::vector<double> y(9, -7.0), r(9, -7.0);
    a.multiply(x.data(), y.data());
    a.residual(b.data(), x.data(), r.data());
    const Eigen::VectorXd ax = dense(a) * x;
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(y[i], ax[i], 1e-14) << i;
        EXPECT_NEAR(r[i], b[i] - ax[i], 1e-14) << i;
    }
    EXPECT_EQ(y[3], 0.0);  // empty row
    EXPECT_EQ(r[3], b[3]);
}

// Every row's sum is formed in stored order, whatever the rows around it hold: rows of every
// length from 0 to 20 in a count of rows that is not a multiple of four, and short rows of 0 to 5
// entries (at most three on average: summed over fixed slots, the last rows' slots reaching past the
// matrix's last entry), signed zeros and non-finite values compared by their bits; the product
// added to y holding signed zeros is the sum added to y.
TEST(SparseKernels, MultiplyAndResidualSumEachRowInStoredOrder) {
    struct Case {
        const char* name;
        int lengthStep, lengths;  // row i holds (i * lengthStep) % lengths entries
    };
    for (const Case c : {Case{"long rows", 7, 21}, Case{"short rows", 5, 6}}) {
        std::mt19937 gen(5);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::uniform_int_distribution<int> col(0, 29);
        const double special[] = {-0.0, 0.0, std::numeric_limits<double>::infinity(), 1e308, -1e-310};
        std::vector<std::vector<std::pair<int, double>>> r(43);
        for (int i = 0; i < 43; ++i)
            for (int k = 0; k < (i * c.lengthStep) % c.lengths; ++k)
                r[i].push_back({col(gen), (i + k) % 17 == 0 ? special[(i + k) % 5] : u(gen)});
        const CsrMatrix a = csrFromRows(r, 30);
        std::vector<double> x(30), b(43), y(43), res(43), y0(43);
        for (int j = 0; j < 30; ++j) x[j] = j % 11 == 0 ? -0.0 : u(gen);
        for (int i = 0; i < 43; ++i) b[i] = i % 9 == 0 ? -0.0 : u(gen);
        for (int i = 0; i < 43; ++i) y0[i] = i % 2 == 0 ? -0.0 : 0.0;
        a.multiply(x.data(), y.data());
        a.residual(b.data(), x.data(), res.data());
        std::vector<double> added = y0;
        a.multiplyAdd(x.data(), added.data());
        const auto bits = [](double v) {
            std::uint64_t w = 0;
            std::memcpy(&w, &v, sizeof w);
            return w;
        };
        for (int i = 0; i < 43; ++i) {
            double s = 0.0;
            double t = b[i];
            for (int p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
#ifdef FP_FAST_FMA
                s = std::fma(a.values[p], x[a.colIdx[p]], s);
                t = std::fma(-a.values[p], x[a.colIdx[p]], t);
#else
                s = a.values[p] * x[a.colIdx[p]] + s;
                t = -a.values[p] * x[a.colIdx[p]] + t;
#endif
            }
            EXPECT_EQ(bits(y[i]), bits(s)) << c.name << ", row " << i;
            EXPECT_EQ(bits(res[i]), bits(t)) << c.name << ", row " << i;
            EXPECT_EQ(bits(added[i]), bits(y0[i] + s)) << c.name << ", row " << i;
        }
    }
}

// Two factors of a product test.
struct ProductCase {
    std::string name;
    CsrMatrix a, b;
};

// Rows that reach every column of the product (more contributions than columns, duplicates
// included) and rows long enough for the sorted and the scanned column lists: the entries are those
// of the dense product, summed in the order the factors' entries are visited.
TEST(SparseKernels, LongAndFullProductRowsMatchDense) {
    std::vector<ProductCase> cases;
    cases.push_back({"every column, repeated", randomCsr(5, 4, 3.0, 51), randomCsr(4, 6, 2.0, 52)});
    cases.push_back({"long sorted rows", randomCsr(12, 40, 0.2, 53), randomCsr(40, 4000, 0.01, 54)});
    cases.push_back({"nearly dense rows", randomCsr(12, 30, 0.5, 55), randomCsr(30, 60, 0.5, 56)});
    // A product has no repeated columns: as B it is taken in dense rows.
    CsrMatrix denseB;
    sparseProduct(randomCsr(30, 20, 0.3, 57), randomCsr(20, 70, 0.2, 58), 70, denseB);
    denseB.cols = 70;
    cases.push_back({"dense rows of B", randomCsr(9, 30, 0.4, 59), denseB});
    // Dense rows of an odd width: whole vectors of columns and the columns left over.
    CsrMatrix denseOdd;
    sparseProduct(randomCsr(30, 20, 0.3, 65), randomCsr(20, 67, 0.3, 66), 67, denseOdd);
    denseOdd.cols = 67;
    cases.push_back({"dense rows of odd width", randomCsr(9, 30, 0.4, 67), denseOdd});
    CsrMatrix explicitZeros = denseB;
    for (std::size_t p = 0; p < explicitZeros.values.size(); p += 3) explicitZeros.values[p] = 0.0;
    cases.push_back({"dense rows with stored zeros", randomCsr(9, 30, 0.4, 60), explicitZeros});
    {
        // Product rows of every length from 0 to about 300 over 3000 columns: short rows are put in
        // order by rank, long ones by a bit per column.
        std::mt19937 gen(61);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::uniform_int_distribution<int> col(0, 2999);
        std::vector<std::vector<std::pair<int, double>>> ar(61), br(37);
        for (int i = 0; i < 61; ++i)
            for (int k = 0; k < i % 31; ++k) ar[i].push_back({(i * 7 + k * 5) % 37, u(gen)});
        for (int j = 0; j < 37; ++j)
            for (int k = 0; k < 1 + j % 11; ++k) br[j].push_back({j < 5 ? j * 64 + k : col(gen), u(gen)});
        cases.push_back({"rows of every length", csrFromRows(ar, 37), csrFromRows(br, 3000)});
        // At most one entry in every row of B (an aggregation), some rows empty, some stored zeros.
        std::vector<std::vector<std::pair<int, double>>> single(30);
        for (int j = 0; j < 30; ++j)
            if (j % 4 != 1) single[j].push_back({(j * 11) % 7, j % 5 == 0 ? 0.0 : u(gen)});
        cases.push_back({"one entry per row of B", randomCsr(23, 30, 0.3, 62), csrFromRows(single, 7)});
        // One entry in every row of B, in distinct columns: the product has A's entry count less its
        // repeated columns, nearly the room its rows were given, and keeps that room as its storage.
        std::vector<std::vector<std::pair<int, double>>> spread(300);
        for (int j = 0; j < 300; ++j) spread[j].push_back({(j * 77) % 3000, u(gen)});
        cases.push_back({"distinct columns of B", randomCsr(40, 300, 0.05, 68), csrFromRows(spread, 3000)});
    }
    {
        // Products of up to 1024 columns take their rows' patterns from bit masks of B's rows, of an
        // even number of words: widths of one to sixteen words and one column more, columns at the
        // words' edges, repeated columns, stored zeros and empty rows of A and B.
        std::mt19937 gen(63);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (const int width : {64, 100, 256, 321, 512, 513, 640, 705, 896, 897, 1024, 1025}) {
            std::uniform_int_distribution<int> col(0, width - 1);
            std::vector<std::vector<std::pair<int, double>>> br(45);
            for (int j = 0; j < 45; ++j) {
                if (j % 9 == 4) continue;
                for (int k = 0; k < j % 13; ++k) br[j].push_back({col(gen), k == 2 ? 0.0 : u(gen)});
                br[j].push_back({(j % 4) * 64 % width, u(gen)});
                br[j].push_back({std::min(width - 1, 63 + 64 * (j % 16)), u(gen)});
                if (j % 5 == 0) br[j].push_back(br[j].front());
            }
            cases.push_back({"masked rows, width " + std::to_string(width),
                             randomCsr(40, 45, 0.2, 64 + width), csrFromRows(br, width)});
        }
    }
    for (ProductCase& c : cases) {
        CsrMatrix prod;
        sparseProduct(c.a, c.b, c.b.columns(), prod);
        EXPECT_TRUE(rowsAscending(prod)) << c.name;
        prod.cols = c.b.columns();
        EXPECT_LT((dense(prod) - dense(c.a) * dense(c.b)).cwiseAbs().maxCoeff(), 1e-13) << c.name;
        // Bit for bit the sums of the contributions in visiting order.
        for (int i = 0; i < c.a.rows; ++i) {
            std::vector<double> sum(static_cast<std::size_t>(c.b.columns()), 0.0);
            std::vector<bool> seen(sum.size(), false);
            for (int pa = c.a.rowPtr[i]; pa < c.a.rowPtr[i + 1]; ++pa) {
                const int j = c.a.colIdx[pa];
                for (int pb = c.b.rowPtr[j]; pb < c.b.rowPtr[j + 1]; ++pb) {
                    const int k = c.b.colIdx[pb];
                    const double av = c.a.values[pa];
                    const double bv = c.b.values[pb];
#ifdef FP_FAST_FMA
                    sum[k] = seen[k] ? std::fma(av, bv, sum[k]) : av * bv;
#else
                    sum[k] = seen[k] ? av * bv + sum[k] : av * bv;
#endif
                    seen[k] = true;
                }
            }
            int count = 0;
            for (std::size_t k = 0; k < seen.size(); ++k) count += seen[k] ? 1 : 0;
            ASSERT_EQ(prod.rowPtr[i + 1] - prod.rowPtr[i], count) << c.name << " row " << i;
            for (int p = prod.rowPtr[i]; p < prod.rowPtr[i + 1]; ++p)
                EXPECT_EQ(prod.values[p], sum[prod.colIdx[p]]) << c.name << " row " << i;
        }
    }
}

// The product of A and B as the sums of its contributions in visiting order (A's row entries, then
// B's), each row's columns ascending.
CsrMatrix visitingOrderProduct(const CsrMatrix& a, const CsrMatrix& b) {
    const auto width = static_cast<std::size_t>(b.columns());
    std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(a.rows));
    for (int i = 0; i < a.rows; ++i) {
        std::vector<double> sum(width, 0.0);
        std::vector<bool> seen(width, false);
        for (int pa = a.rowPtr[i]; pa < a.rowPtr[i + 1]; ++pa) {
            const int j = a.colIdx[pa];
            for (int pb = b.rowPtr[j]; pb < b.rowPtr[j + 1]; ++pb) {
                const int k = b.colIdx[pb];
                const double av = a.values[pa];
                const double bv = b.values[pb];
                // Every sum starts from +0: a first term of -0 gives +0.
#ifdef FP_FAST_FMA
                sum[k] = std::fma(av, bv, sum[k]);
#else
                sum[k] = av * bv + sum[k];
#endif
                seen[k] = true;
            }
        }
        for (std::size_t k = 0; k < width; ++k)
            if (seen[k]) rows[i].push_back({static_cast<int>(k), sum[k]});
    }
    return csrFromRows(rows, static_cast<int>(width));
}

// Products wider than 1024 columns (the finer multigrid levels' Galerkin products) up to 32768
// columns take their rows' patterns from a bit per column and a summary bit per word, in one, two,
// four or eight summary words (up to 4096, 8192, 16384 and 32768 columns); one column more takes the
// general kernel. Rows of many contributions per column (the coarse levels' products) are among
// them. All give the visiting-order sums bit for bit: odd sizes, empty rows of A and B, B with one
// entry per row, repeated columns, stored zeros, columns at the words' edges and non-finite values.
TEST(SparseKernels, WideProductRowsAreTheVisitingOrderSumsBitForBit) {
    std::mt19937 gen(81);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double special[] = {std::numeric_limits<double>::infinity(), -0.0,
                              std::numeric_limits<double>::quiet_NaN(), 0.0, 1e-310};
    struct Shape {
        int width, bRows, maxPerRow;
    };
    for (const Shape shape :
         {Shape{1025, 37, 9}, Shape{1710, 101, 5}, Shape{2047, 23, 1}, Shape{4033, 64, 30},
          Shape{4096, 45, 12}, Shape{4097, 31, 7}, Shape{5000, 40, 1}, Shape{6000, 50, 41},
          Shape{8193, 61, 64}, Shape{16385, 70, 40}, Shape{32768, 45, 25}, Shape{32769, 50, 20}}) {
        const int width = shape.width;
        std::uniform_int_distribution<int> col(0, width - 1);
        std::vector<std::vector<std::pair<int, double>>> br(static_cast<std::size_t>(shape.bRows)), ar(53);
        for (int j = 0; j < shape.bRows; ++j) {
            if (j % 11 == 5) continue;  // empty row of B
            const int count = 1 + j % shape.maxPerRow;
            for (int k = 0; k < count; ++k) {
                const int c = k == 0 ? std::min(width - 1, 64 * (j % 70) + (j % 2 == 0 ? 63 : 0)) : col(gen);
                br[j].push_back({c, (j + k) % 13 == 0 ? special[(j + k) % 5] : u(gen)});
            }
            if (j % 6 == 0 && shape.maxPerRow > 1) br[j].push_back(br[j].front());  // repeated column
        }
        if (shape.maxPerRow > 1) br[0].push_back({width - 1, u(gen)});
        for (int i = 0; i < 53; ++i) {
            if (i % 9 == 2) continue;  // empty row of A
            for (int k = 0; k < 1 + (i * 5) % 17; ++k) {
                const int j = (i * 7 + k * 3) % shape.bRows;
                ar[i].push_back({j, (i + k) % 19 == 0 ? special[(i * k) % 5] : u(gen)});
            }
        }
        const CsrMatrix a = csrFromRows(ar, shape.bRows);
        const CsrMatrix b = csrFromRows(br, width);
        CsrMatrix prod;
        sparseProduct(a, b, width, prod);
        const CsrMatrix ref = visitingOrderProduct(a, b);
        const std::string name = "width " + std::to_string(width);
        EXPECT_EQ(prod.rowPtr, ref.rowPtr) << name;
        EXPECT_EQ(prod.colIdx, ref.colIdx) << name;
        ASSERT_EQ(prod.values.size(), ref.values.size()) << name;
        EXPECT_EQ(std::memcmp(prod.values.data(), ref.values.data(), ref.values.size() * sizeof(double)), 0)
            << name;
    }
}

// Products whose factors are mostly stored zeros (the smoothed prolongator's filtered entries and
// the coarse operators they fill) leave the zero contributions out of the sums but keep every
// column they reach: each kernel (bit masks, dense rows of B, a bit per column, the general one)
// gives the visiting-order sums and pattern bit for bit, also with negative zeros and with a value
// that is not finite (where 0 times it is not 0).
TEST(SparseKernels, ProductsOfMostlyZeroFactorsAreTheVisitingOrderSumsBitForBit) {
    struct Case {
        const char* name;
        int width, bRows, perRow;
        double zerosA, zerosB;  // share of stored zeros
        double special;         // a value put once into A and once into B (0: none)
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"masked, zeros in B", 300, 60, 8, 0.0, 0.9, 0.0},
        {"masked, zeros in A", 300, 60, 8, 0.5, 0.0, 0.0},
        {"masked, zeros in both, infinite value", 700, 60, 8, 0.5, 0.9, inf},
        {"dense rows of B", 40, 30, 20, 0.6, 0.3, 0.0},
        {"dense rows of B, not a number", 40, 30, 20, 0.6, 0.3, nan},
        {"bit per column", 3000, 80, 12, 0.3, 0.8, 0.0},
        {"bit per column, few zeros", 3000, 80, 12, 0.0, 0.5, 0.0},
        {"bit per column, infinite value", 3000, 80, 12, 0.3, 0.8, -inf},
        {"general", 40000, 90, 15, 0.3, 0.85, 0.0},
        {"general, not a number", 40000, 90, 15, 0.3, 0.85, nan},
        {"general, three fifths zeros", 40000, 90, 15, 0.3, 0.6, 0.0},
    };
    for (const Case& c : cases) {
        std::mt19937 gen(91);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::uniform_int_distribution<int> col(0, c.width - 1);
        const auto value = [&](double zeroShare) {
            const double r = 0.5 * (u(gen) + 1.0);
            return r < zeroShare ? (r < 0.5 * zeroShare ? 0.0 : -0.0) : u(gen);
        };
        std::vector<std::vector<std::pair<int, double>>> br(static_cast<std::size_t>(c.bRows)), ar(70);
        for (int j = 0; j < c.bRows; ++j) {
            if (j % 13 == 6) continue;  // empty row of B
            // Distinct columns (the dense rows of B take no repeated ones).
            for (int k = 0; k < c.perRow; ++k)
                br[j].push_back({(j * 7 + k * (c.width / c.perRow)) % c.width, 0.0});
            for (auto& entry : br[j]) entry.second = value(c.zerosB);
        }
        for (int i = 0; i < 70; ++i) {
            if (i % 10 == 3) continue;  // empty row of A
            for (int k = 0; k < 1 + i % 9; ++k)
                ar[i].push_back({(i * 5 + k * 11) % c.bRows, value(c.zerosA)});
        }
        if (c.special != 0.0) {
            ar[7].push_back({static_cast<int>(br.size()) - 1, c.special});
            br[2].push_back({col(gen), c.special});
        }
        const CsrMatrix a = csrFromRows(ar, c.bRows);
        const CsrMatrix b = csrFromRows(br, c.width);
        CsrMatrix prod;
        sparseProduct(a, b, c.width, prod);
        const CsrMatrix ref = visitingOrderProduct(a, b);
        EXPECT_EQ(prod.rowPtr, ref.rowPtr) << c.name;
        EXPECT_EQ(prod.colIdx, ref.colIdx) << c.name;
        ASSERT_EQ(prod.values.size(), ref.values.size()) << c.name;
        EXPECT_EQ(std::memcmp(prod.values.data(), ref.values.data(), ref.values.size() * sizeof(double)), 0)
            << c.name;
    }
}

// The count of exact zeros against a value-by-value count, on every length up to a few vector
// steps and with a value that is not finite at every position.
TEST(SparseKernels, FiniteZerosCountsEveryLengthAndFindsAnyValueNotFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double big = std::numeric_limits<double>::max();
    const double pattern[] = {0.0, 1.5, -0.0, big, -big, 0.0, 1e-310, -2.0, 0.0};
    for (std::size_t n = 0; n <= 13; ++n) {
        std::vector<double> v(n);
        std::int64_t zeros = 0;
        for (std::size_t k = 0; k < n; ++k) {
            v[k] = pattern[(k * 5 + n) % 9];
            zeros += v[k] == 0.0 ? 1 : 0;
        }
        EXPECT_EQ(finiteZeros(v), zeros) << n;
        for (std::size_t k = 0; k < n; ++k)
            for (const double bad : {inf, -inf, nan}) {
                std::vector<double> w = v;
                w[k] = bad;
                EXPECT_EQ(finiteZeros(w), -1) << n << " " << k << " " << bad;
            }
    }
}

TEST(SparseKernels, ZeroCountsAndCopiesWithoutZerosOfLargeMatricesAreAlikeOnEveryTeam) {
    // Over a million values: the team counts contiguous parts and copies the rows without their
    // zeros; counts and copies must be those of one pass, known here by construction.
    const std::int32_t rows = 700000;
    CsrMatrix a;
    a.rows = rows;
    a.rowPtr.assign(1, 0);
    CsrArray<std::int32_t> keptPtr(1, 0);
    CsrArray<std::int32_t> keptCols;
    CsrArray<double> keptValues;
    std::int64_t zeros = 0;
    for (std::int32_t i = 0; i < rows; ++i) {
        const int length = i % 5;  // some rows empty
        for (int k = 0; k < length; ++k) {
            const std::int32_t c = (i * 13 + k * 7919) % rows;
            const double v = (i + k) % 3 == 0 ? (k % 2 == 0 ? 0.0 : -0.0) : std::sin(0.001 * i + k);
            a.colIdx.push_back(c);
            a.values.push_back(v);
            if (v == 0.0) {
                ++zeros;
            } else {
                keptCols.push_back(c);
                keptValues.push_back(v);
            }
        }
        a.rowPtr.push_back(static_cast<std::int32_t>(a.colIdx.size()));
        keptPtr.push_back(static_cast<std::int32_t>(keptCols.size()));
    }
    ASSERT_GT(a.values.size(), std::size_t{1} << 20);
    const int threads = omp_get_max_threads();
    for (const int team : {1, 2, 3, 4}) {
        omp_set_num_threads(team);
        EXPECT_EQ(finiteZeros(a.values), zeros) << team;
        for (const std::size_t at : {std::size_t{0}, a.values.size() / 3, a.values.size() - 1}) {
            CsrArray<double> bad = a.values;
            bad[at] = std::numeric_limits<double>::quiet_NaN();
            EXPECT_EQ(finiteZeros(bad), -1) << team << " " << at;
        }
        for (const std::size_t given : {static_cast<std::size_t>(zeros), std::size_t{0}}) {
            const CsrMatrix nz = withoutStoredZeros(a, given);
            EXPECT_EQ(nz.rows, rows) << team;
            EXPECT_EQ(nz.rowPtr, keptPtr) << team;
            EXPECT_EQ(nz.colIdx, keptCols) << team;
            EXPECT_EQ(nz.values, keptValues) << team;
        }
    }
    omp_set_num_threads(threads);
}

TEST(SparseKernels, ProductsMatchDense) {
    std::vector<ProductCase> cases;
    cases.push_back({"square", randomCsr(8, 8, 0.3, 1), randomCsr(8, 8, 0.3, 2)});
    cases.push_back({"rectangular", randomCsr(7, 5, 0.5, 3), randomCsr(5, 4, 0.6, 4)});
    cases.push_back({"dense-ish", randomCsr(6, 6, 1.5, 5), randomCsr(6, 3, 1.2, 6)});
    for (ProductCase& c : cases) {
        CsrMatrix prod;
        sparseProduct(c.a, c.b, c.b.columns(), prod);
        EXPECT_EQ(prod.rows, c.a.rows) << c.name;
        EXPECT_EQ(prod.cols, 0) << c.name;
        EXPECT_TRUE(rowsAscending(prod)) << c.name;
        prod.cols = c.b.columns();
        EXPECT_LT((dense(prod) - dense(c.a) * dense(c.b)).cwiseAbs().maxCoeff(), 1e-14) << c.name;
    }
}

TEST(SparseKernels, ProductsKeepLittleRoomBeyondTheirEntries) {
    // A product with many more entries than A grows its buffers several times on one thread; the
    // matrix it returns (a multigrid level keeps it for the run) holds at most a quarter more.
    const CsrMatrix a = randomCsr(400, 300, 0.02, 71);
    const CsrMatrix b = randomCsr(300, 900, 0.05, 72);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    CsrMatrix prod;
    sparseProduct(a, b, 900, prod);
    omp_set_num_threads(threads);
    ASSERT_GT(prod.nonZeros(), 4 * a.nonZeros());
    const auto entries = static_cast<std::size_t>(prod.nonZeros());
    EXPECT_LE(prod.colIdx.capacity(), entries + entries / 4);
    EXPECT_LE(prod.values.capacity(), entries + entries / 4);
}

TEST(SparseKernels, ProductSumsDuplicatesAndKeepsCancelledEntries) {
    // Row 0 of A holds column 1 twice; row 1 of A combines rows of B that cancel in column 0.
    const CsrMatrix a = csrFromRows({{{1, 2.0}, {1, 3.0}}, {{0, 1.0}, {1, 1.0}}, {}});
    const CsrMatrix b = csrFromRows({{{0, 4.0}, {2, 1.0}}, {{0, -4.0}, {1, 0.5}}, {{2, 9.0}}});
    CsrMatrix c;
    sparseProduct(a, b, 3, c);
    EXPECT_EQ(c.rowPtr, (CsrArray<std::int32_t>{0, 2, 5, 5}));
    EXPECT_EQ(c.colIdx, (CsrArray<std::int32_t>{0, 1, 0, 1, 2}));
    EXPECT_EQ(c.values, (CsrArray<double>{-20.0, 2.5, 0.0, 0.5, 1.0}));
}

TEST(SparseKernels, TransposeSortsAndRoundTrips) {
    const CsrMatrix p = randomCsr(9, 4, 0.75, 8);  // unsorted rows with duplicates
    const CsrMatrix pt = transpose(p);
    EXPECT_EQ(pt.rows, 4);
    EXPECT_EQ(pt.cols, 9);
    // Duplicate entries of p may repeat a column within a row of the transpose.
    for (int i = 0; i < pt.rows; ++i)
        for (int k = pt.rowPtr[i] + 1; k < pt.rowPtr[i + 1]; ++k) EXPECT_LE(pt.colIdx[k - 1], pt.colIdx[k]);
    EXPECT_EQ(dense(pt), dense(p).transpose());

    const CsrMatrix back = transpose(pt);
    CsrMatrix sorted = p;
    sorted.sortRows();
    EXPECT_EQ(back.rows, p.rows);
    EXPECT_EQ(back.cols, p.cols);
    EXPECT_EQ(back.rowPtr, sorted.rowPtr);
    EXPECT_EQ(back.colIdx, sorted.colIdx);
    EXPECT_EQ(dense(back), dense(p));

    const CsrMatrix sq = randomCsr(5, 5, 0.4, 9);
    const CsrMatrix sqt = transpose(sq);
    EXPECT_EQ(sqt.rows, 5);
    EXPECT_EQ(sqt.cols, 0);
    EXPECT_EQ(dense(sqt), dense(sq).transpose());
}

TEST(SparseKernels, TransposeOnTheTeamIsTheOnePassTranspose) {
    // Past 200000 entries the team scatters blocks of rows: unsorted rows with duplicate columns,
    // empty rows, a rectangular and a square matrix give the same arrays on every team size.
    const int threads = omp_get_max_threads();
    // The third has fewer columns than the largest team: threads without columns of their own.
    for (const CsrMatrix& a : {randomCsr(30011, 7001, 0.002, 21), randomCsr(20003, 20003, 0.0008, 22),
                               randomCsr(240007, 3, 0.34, 23)}) {
        ASSERT_GT(a.nonZeros(), 200000);
        omp_set_num_threads(1);
        const CsrMatrix one = transpose(a);
        for (const int team : {2, 3, 4, 5}) {
            omp_set_num_threads(team);
            const CsrMatrix many = transpose(a);
            EXPECT_EQ(many.rows, one.rows) << team;
            EXPECT_EQ(many.cols, one.cols) << team;
            EXPECT_EQ(many.rowPtr, one.rowPtr) << team;
            EXPECT_EQ(many.colIdx, one.colIdx) << team;
            EXPECT_EQ(many.values, one.values) << team;
        }
        omp_set_num_threads(threads);
        // Every row of the transpose lists A's rows in ascending order (repeats for duplicates).
        for (int c = 0; c < one.rows; ++c)
            for (int k = one.rowPtr[c] + 1; k < one.rowPtr[c + 1]; ++k)
                ASSERT_LE(one.colIdx[k - 1], one.colIdx[k]);
        const CsrMatrix back = transpose(one);
        CsrMatrix sorted = a;
        sorted.sortRows();
        EXPECT_EQ(back.rowPtr, sorted.rowPtr);
        EXPECT_EQ(back.colIdx, sorted.colIdx);
    }
}

TEST(SparseKernels, PatternComparisonFindsAnyChangedRowStartOrColumn) {
    // A pattern of more than 50000 entries is compared by the team in runs: a change in the first,
    // a middle or the last entry of either array, or a size that differs, makes it another pattern.
    const CsrMatrix a = randomCsr(20003, 20003, 0.001, 31);
    ASSERT_GT(a.nonZeros(), 200000);
    const std::vector<std::int32_t> rowPtr(a.rowPtr.begin(), a.rowPtr.end());
    const std::vector<std::int32_t> colIdx(a.colIdx.begin(), a.colIdx.end());
    const int threads = omp_get_max_threads();
    for (const int team : {1, 4}) {
        omp_set_num_threads(team);
        EXPECT_TRUE(hasPattern(a, rowPtr, colIdx)) << team;
        EXPECT_TRUE(hasPattern(a, a.rowPtr, a.colIdx)) << team;
        for (const bool inColumns : {false, true}) {
            const std::size_t size = inColumns ? colIdx.size() : rowPtr.size();
            for (const std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
                std::vector<std::int32_t> r = rowPtr;
                std::vector<std::int32_t> c = colIdx;
                ++(inColumns ? c : r)[at];
                EXPECT_FALSE(hasPattern(a, r, c)) << team << " " << inColumns << " " << at;
            }
            std::vector<std::int32_t> r = rowPtr;
            std::vector<std::int32_t> c = colIdx;
            (inColumns ? c : r).pop_back();
            EXPECT_FALSE(hasPattern(a, r, c)) << team << " " << inColumns << " shorter";
        }
    }
    omp_set_num_threads(threads);
}

TEST(SparseKernels, SortRowsMovesValuesWithColumns) {
    CsrMatrix m = csrFromRows({{{3, 30.0}, {0, 0.5}, {2, 20.0}}, {}, {{1, 1.0}}}, 4);
    const Eigen::MatrixXd before = dense(m);
    m.sortRows();
    EXPECT_EQ(m.rowPtr, (CsrArray<std::int32_t>{0, 3, 3, 4}));
    EXPECT_EQ(m.colIdx, (CsrArray<std::int32_t>{0, 2, 3, 1}));
    EXPECT_EQ(m.values, (CsrArray<double>{0.5, 20.0, 30.0, 1.0}));
    EXPECT_EQ(dense(m), before);
}

TEST(SparseKernels, GalerkinProductMatchesDense) {
    const CsrMatrix a = randomCsr(10, 10, 0.3, 21);
    const CsrMatrix p = randomCsr(10, 4, 0.5, 22);
    const CsrMatrix ac = galerkinProduct(a, p);
    EXPECT_EQ(ac.rows, 4);
    EXPECT_EQ(ac.cols, 0);
    EXPECT_TRUE(rowsAscending(ac));
    const Eigen::MatrixXd ref = dense(p).transpose() * dense(a) * dense(p);
    EXPECT_LT((dense(ac) - ref).cwiseAbs().maxCoeff(), 1e-13);
}

TEST(SparseKernels, EmptyMatrices) {
    CsrMatrix empty;
    empty.rowPtr = {0};
    empty.multiply(nullptr, nullptr);
    empty.residual(nullptr, nullptr, nullptr);
    CsrMatrix c;
    sparseProduct(empty, empty, 0, c);
    EXPECT_EQ(c.rows, 0);
    EXPECT_EQ(c.rowPtr, (CsrArray<std::int32_t>{0}));
    EXPECT_TRUE(c.colIdx.empty());

    CsrMatrix prolongator;  // no rows, three aggregates
    prolongator.cols = 3;
    prolongator.rowPtr = {0};
    const CsrMatrix r = transpose(prolongator);
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.rowPtr, (CsrArray<std::int32_t>(4, 0)));
}

// A 2D five-point Laplacian on an nx x ny grid, rows in natural order.
CsrMatrix laplacian(int nx, int ny) {
    std::vector<std::vector<std::pair<int, double>>> r(static_cast<std::size_t>(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int k = j * nx + i;
            auto& row = r[k];
            if (j > 0) row.push_back({k - nx, -1.0});
            if (i > 0) row.push_back({k - 1, -1.0});
            row.push_back({k, 4.0});
            if (i + 1 < nx) row.push_back({k + 1, -1.0});
            if (j + 1 < ny) row.push_back({k + nx, -1.0});
        }
    return csrFromRows(r);
}

TEST(SparseKernels, ThreadCountDoesNotChangeResults) {
    const int threads = omp_get_max_threads();
    for (const int ny : {100, 101}) {  // 20000 rows (serial) and 20200 rows (parallel)
        CsrMatrix a = laplacian(200, ny);
        for (std::size_t p = 0; p < a.values.size(); ++p) a.values[p] *= 1.0 + 1e-3 * std::sin(double(p));
        std::vector<double> x(a.rows);
        for (int i = 0; i < a.rows; ++i) x[i] = std::cos(0.1 * i);
        CsrMatrix weights = a;  // a rectangular-looking factor for the product
        std::vector<double> yMany(a.rows), yOne(a.rows), rMany(a.rows), rOne(a.rows);
        CsrMatrix cMany, cOne;
        a.multiply(x.data(), yMany.data());
        a.residual(x.data(), yMany.data(), rMany.data());
        sparseProduct(a, weights, a.rows, cMany);
        omp_set_num_threads(1);
        a.multiply(x.data(), yOne.data());
        a.residual(x.data(), yOne.data(), rOne.data());
        sparseProduct(a, weights, a.rows, cOne);
        omp_set_num_threads(threads);
        EXPECT_EQ(yMany, yOne) << ny;
        EXPECT_EQ(rMany, rOne) << ny;
        EXPECT_EQ(cMany.rowPtr, cOne.rowPtr) << ny;
        EXPECT_EQ(cMany.colIdx, cOne.colIdx) << ny;
        EXPECT_EQ(cMany.values, cOne.values) << ny;
        EXPECT_TRUE(rowsAscending(cMany));
    }
}

TEST(SparseKernels, MultiplyAddIsTheProductAddedRowByRow) {
    // Unsorted rows, repeated columns and empty rows; y holds -0, +0 and values that the row sums
    // cancel, so a sum formed on top of y instead of from 0 would show. 300 rows on one thread and
    // 30000 on the team.
    const int threads = omp_get_max_threads();
    for (const int n : {300, 30000}) {
        CsrMatrix a = randomCsr(n, n, 5.0 / n, 11);
        std::vector<double> x(n), y0(n);
        for (int i = 0; i < n; ++i) {
            x[i] = std::cos(0.37 * i);
            y0[i] = i % 3 == 0 ? -0.0 : (i % 3 == 1 ? 0.0 : 1e17 * std::sin(0.1 * i));
        }
        std::vector<double> product(n);
        a.multiply(x.data(), product.data());
        std::vector<double> expected = y0;
        for (int i = 0; i < n; ++i) expected[i] = y0[i] + product[i];
        for (const int team : {1, 3}) {
            omp_set_num_threads(team);
            std::vector<double> y = y0;
            a.multiplyAdd(x.data(), y.data());
            EXPECT_EQ(std::memcmp(y.data(), expected.data(), sizeof(double) * n), 0)
                << n << " rows, team " << team;
        }
    }
    omp_set_num_threads(threads);
}

TEST(SparseKernels, ProductsOfFewRowsShareTheThreadsWithUnchangedResults) {
    // Products that run on several threads although they have far fewer than 20000 rows: 400 rows
    // of 2000 entries times rows of 10 entries (8e6 multiply-adds, a coarse Galerkin product), and
    // a 9000-row Laplacian times its square (about 5e5 multiply-adds, an SPE9-size product).
    std::vector<std::vector<std::pair<int, double>>> ar(400), br(2000);
    for (int i = 0; i < 400; ++i)
        for (int j = 0; j < 2000; ++j) ar[i].push_back({j, std::sin(0.01 * (i * 2000 + j))});
    for (int j = 0; j < 2000; ++j)
        for (int k = 0; k < 10; ++k) br[j].push_back({(j * 7 + k * 31) % 500, std::cos(0.3 * (j + k))});
    CsrMatrix lap = laplacian(90, 100);
    for (std::size_t p = 0; p < lap.values.size(); ++p) lap.values[p] *= 1.0 + 1e-3 * std::sin(double(p));
    CsrMatrix lapSquared;
    sparseProduct(lap, lap, lap.rows, lapSquared);
    struct Case {
        const char* name;
        CsrMatrix a, b;
        std::int32_t width;
    };
    const Case cases[] = {{"long rows", csrFromRows(ar, 2000), csrFromRows(br, 500), 500},
                          {"9000 rows", lap, lapSquared, lap.rows}};
    const int threads = omp_get_max_threads();
    for (const Case& c : cases) {
        CsrMatrix cMany, cOne;
        omp_set_num_threads(4);
        sparseProduct(c.a, c.b, c.width, cMany);
        omp_set_num_threads(1);
        sparseProduct(c.a, c.b, c.width, cOne);
        omp_set_num_threads(threads);
        EXPECT_EQ(cMany.rowPtr, cOne.rowPtr) << c.name;
        EXPECT_EQ(cMany.colIdx, cOne.colIdx) << c.name;
        EXPECT_EQ(cMany.values, cOne.values) << c.name;
        EXPECT_TRUE(rowsAscending(cMany)) << c.name;
    }
}

// The one-thread product A B (width columns), after checking that teams of 2, 3, 4, 7 and 17 threads
// give the same arrays.
CsrMatrix productAlikeOnEveryTeam(const CsrMatrix& a, const CsrMatrix& b, std::int32_t width,
                                  const std::string& name) {
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    CsrMatrix one;
    sparseProduct(a, b, width, one);
    for (const int team : {2, 3, 4, 7, 17}) {
        omp_set_num_threads(team);
        CsrMatrix many;
        sparseProduct(a, b, width, many);
        EXPECT_EQ(many.rowPtr, one.rowPtr) << name << " " << team;
        EXPECT_EQ(many.colIdx, one.colIdx) << name << " " << team;
        EXPECT_EQ(many.values, one.values) << name << " " << team;
    }
    omp_set_num_threads(threads);
    return one;
}

// Row i of the product c of the rows ar and br against sums formed here: every column reached, in
// ascending order, each value to tol.
void expectProductRow(const CsrMatrix& c, const std::vector<std::vector<std::pair<int, double>>>& ar,
                      const std::vector<std::vector<std::pair<int, double>>>& br, int i, double tol) {
    std::map<int, double> expected;
    for (const auto& [j, v] : ar[i])
        for (const auto& [k, w] : br[j]) expected[k] += v * w;
    ASSERT_EQ(c.rowPtr[i + 1] - c.rowPtr[i], static_cast<int>(expected.size())) << i;
    int p = c.rowPtr[i];
    for (const auto& [k, value] : expected) {
        EXPECT_EQ(c.colIdx[p], k) << i;
        EXPECT_NEAR(c.values[p], value, tol) << i;
        ++p;
    }
}

TEST(SparseKernels, ProductsOfSkewedRowsAreAlikeOnEveryTeam) {
    // A restriction-like factor whose first rows are long and whose last are short or empty, times
    // a prolongator-like one, gives the one-thread arrays on every team size.
    const int rows = 30000;
    const int cols = 90000;
    std::vector<std::vector<std::pair<int, double>>> ar(rows), br(cols);
    for (int i = 0; i < rows; ++i) {
        const int len = i < rows / 4 ? 27 : (i % 5 == 0 ? 0 : 2);
        for (int k = 0; k < len; ++k) ar[i].push_back({(i * 3 + k * 97) % cols, std::sin(0.7 * i + k)});
    }
    for (int j = 0; j < cols; ++j)
        for (int k = 0; k < 1 + j % 4; ++k) br[j].push_back({(j / 3 + k * 13) % rows, std::cos(0.1 * j + k)});
    const CsrMatrix one =
        productAlikeOnEveryTeam(csrFromRows(ar, cols), csrFromRows(br, rows), rows, "skewed");
    EXPECT_TRUE(rowsAscending(one));
    // Rows of both kinds against sums formed here: every column reached, each value to rounding.
    for (const int i : {0, 1, rows / 4 - 1, rows / 4, rows / 4 + 1, rows - 1})
        expectProductRow(one, ar, br, i, 1e-12);
}

TEST(SparseKernels, ProductsWithTheWorkInFewRowsAreAlikeOnEveryTeam) {
    // The threads take ranges of about equal work: rows whose work lies almost all in one row (the
    // first, a middle or the last one), so that ranges of several threads are empty or start at
    // the same row, still give the one-thread arrays. The heavy row takes each column four times
    // (2e5 multiply-adds: the product shares the team).
    const int rows = 3000;
    const int cols = 4000;
    std::vector<std::vector<std::pair<int, double>>> br(cols);
    for (int j = 0; j < cols; ++j)
        for (int k = 0; k < 10 + j % 7; ++k)
            br[j].push_back({(j * 7 + k * 11) % rows, std::cos(0.2 * j + k)});
    const CsrMatrix b = csrFromRows(br, rows);
    for (const int heavy : {0, rows / 2, rows - 1}) {
        std::vector<std::vector<std::pair<int, double>>> ar(rows);
        for (int i = 0; i < rows; ++i) {
            const int len = i == heavy ? 4 * cols : (i % 4 == 0 ? 0 : 1);
            for (int k = 0; k < len; ++k) ar[i].push_back({(i + k * 13) % cols, std::sin(0.3 * i + k)});
        }
        const CsrMatrix one =
            productAlikeOnEveryTeam(csrFromRows(ar, cols), b, rows, "heavy row " + std::to_string(heavy));
        expectProductRow(one, ar, br, heavy, 1e-11);
    }
}

}  // namespace
}  // namespace zan

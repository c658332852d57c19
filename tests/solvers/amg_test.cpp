// Smoothed-aggregation multigrid: aggregation, hierarchy structure, smoother data, ILU(0), the
// V-cycle and its use as a preconditioner on Poisson problems.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>
#include <Eigen/Dense>

#include "core/thread_range.hpp"
#include "solvers/amg.hpp"
#include "solvers/amg_coarse_lu.hpp"
#include "solvers/cpr_test_systems.hpp"
#include "solvers/csr_helpers.hpp"

namespace zan {
namespace {

// The sweep schedules of every level of a hierarchy, each from its finer level as the set-up would
// make them for a cycle that took them; the cycle itself sweeps by blocks or on the calling thread,
// so the set-up leaves them out. Returns whether the set-up had left every level without one.
bool scheduleEveryLevel(AmgHierarchy& h) {
    bool none = true;
    for (std::size_t l = 0; l < h.levels.size(); ++l) {
        AmgLevel& level = h.levels[l];
        none = none && level.forwardPlan.empty() && level.backwardPlan.empty() && level.sweepStart.empty();
        buildSweepSchedule(level, l > 0 && h.levels[l - 1].symmetricPattern,
                           l > 0 ? &h.levels[l - 1] : nullptr);
    }
    return none;
}

using Rows = std::vector<std::vector<std::pair<int, double>>>;

using testing::csrFromRows;
using testing::dense;

// Tridiagonal (-1, 2, -1) chain of n cells.
Rows chain(int n) {
    Rows r(n);
    for (int i = 0; i < n; ++i) {
        if (i > 0) r[i].push_back({i - 1, -1.0});
        r[i].push_back({i, 2.0});
        if (i + 1 < n) r[i].push_back({i + 1, -1.0});
    }
    return r;
}

// Five-point (2D) or seven-point (3D) Laplacian with Dirichlet boundaries, natural ordering.
Rows poissonRows(int nx, int ny, int nz = 1) {
    const int n = nx * ny * nz;
    Rows r(n);
    const int dim = nz > 1 ? 3 : 2;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int c = (k * ny + j) * nx + i;
                auto& row = r[c];
                if (k > 0) row.push_back({c - nx * ny, -1.0});
                if (j > 0) row.push_back({c - nx, -1.0});
                if (i > 0) row.push_back({c - 1, -1.0});
                row.push_back({c, 2.0 * dim});
                if (i + 1 < nx) row.push_back({c + 1, -1.0});
                if (j + 1 < ny) row.push_back({c + nx, -1.0});
                if (k + 1 < nz) row.push_back({c + nx * ny, -1.0});
            }
    return r;
}

// The 27-point stencil of an nx x ny x nz box, columns ascending: rows of 8 to 27 entries, longer
// than the finest levels' and as long as the coarse levels' of a multigrid.
Rows boxRows27(int nx, int ny, int nz) {
    Rows r(static_cast<std::size_t>(nx) * ny * nz);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                auto& row = r[static_cast<std::size_t>((k * ny + j) * nx + i)];
                for (int dk = -1; dk <= 1; ++dk)
                    for (int dj = -1; dj <= 1; ++dj)
                        for (int di = -1; di <= 1; ++di) {
                            const int ii = i + di;
                            const int jj = j + dj;
                            const int kk = k + dk;
                            if (ii < 0 || jj < 0 || kk < 0 || ii >= nx || jj >= ny || kk >= nz) continue;
                            // Strong couplings to the faces' cells, weak ones to the others.
                            const int away = std::abs(di) + std::abs(dj) + std::abs(dk);
                            const double v = away == 0   ? 7.5
                                             : away == 1 ? -1.0 - 0.01 * (di + 2 * dj)
                                                         : -0.05;
                            row.push_back({(kk * ny + jj) * nx + ii, v});
                        }
            }
    return r;
}

CsrMatrix poisson(int nx, int ny, int nz = 1) {
    return csrFromRows(poissonRows(nx, ny, nz));
}

double norm2(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x * x;
    return std::sqrt(s);
}

// Conjugate gradients preconditioned by one V-cycle; returns the iterations to reach the relative
// residual tol (-1 when maxIt is reached).
int amgPcg(AmgHierarchy& h, const CsrMatrix& a, const std::vector<double>& b, std::vector<double>& x,
           double tol, int maxIt = 200) {
    const std::size_t n = b.size();
    std::vector<double> r = b, z(n), p(n), q(n);
    x.assign(n, 0.0);
    const double bNorm = norm2(b);
    h.apply(r.data(), z.data());
    p = z;
    double rz = 0.0;
    for (std::size_t i = 0; i < n; ++i) rz += r[i] * z[i];
    for (int it = 1; it <= maxIt; ++it) {
        a.multiply(p.data(), q.data());
        double pq = 0.0;
        for (std::size_t i = 0; i < n; ++i) pq += p[i] * q[i];
        const double alpha = rz / pq;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
        }
        if (norm2(r) <= tol * bNorm) return it;
        h.apply(r.data(), z.data());
        double rzNew = 0.0;
        for (std::size_t i = 0; i < n; ++i) rzNew += r[i] * z[i];
        for (std::size_t i = 0; i < n; ++i) p[i] = z[i] + rzNew / rz * p[i];
        rz = rzNew;
    }
    return -1;
}

std::vector<double> smoothRhs(int n) {
    std::vector<double> b(n);
    for (int i = 0; i < n; ++i) b[i] = 1.0 + std::sin(0.01 * i);
    return b;
}

// A chain of four cells and a fifth coupled weakly to each of them, with diagonal d4.
Rows weaklyCoupledCell(double d4) {
    Rows r = chain(4);
    r.resize(5);
    for (int i = 0; i < 4; ++i) {
        r[i].push_back({4, -0.05});
        r[4].push_back({i, -0.05});
    }
    r[4].push_back({4, d4});
    return r;
}

TEST(AmgAggregate, Passes) {
    struct Case {
        std::string name;
        Rows rows;
        std::vector<std::int32_t> agg;
        std::int32_t count;
    };
    std::vector<Case> cases;
    cases.push_back({"chain: pass 1 aggregates", chain(7), {0, 0, 1, 1, 1, 2, 2}, 3});
    {
        Rows r = chain(3);
        r.push_back({{3, 5.0}});  // a decoupled cell
        cases.push_back({"pass 2 joins, decoupled cell isolated", r, {0, 0, 0, -1}, 1});
    }
    cases.push_back({"weak link splits",
                     {{{0, 2.0}, {1, -1.0}},
                      {{0, -1.0}, {1, 2.0}, {2, -0.01}},
                      {{1, -0.01}, {2, 2.0}, {3, -1.0}},
                      {{2, -1.0}, {3, 2.0}}},
                     {0, 0, 1, 1},
                     2});
    cases.push_back({"zero diagonal couples to every neighbour",
                     {{{0, 1.0}, {1, 1e-12}}, {{0, 1e-12}, {1, 0.0}, {2, 1e-12}}, {{1, 1e-12}, {2, 1.0}}},
                     {0, 0, 0},
                     1});
    cases.push_back({"one-sided strong entry is made symmetric",
                     {{{0, 1.0}, {2, -0.5}}, {{1, 1.0}}, {{2, 1.0}}},
                     {0, -1, 0},
                     1});
    cases.push_back({"one-sided strong entry left of the diagonal is made symmetric",
                     {{{0, 1.0}}, {{1, 1.0}}, {{0, -0.5}, {2, 1.0}}},
                     {0, -1, 0},
                     1});
    cases.push_back({"strong one way, weak the other: the later row links to the earlier one",
                     {{{0, 2.0}, {1, -1.0}}, {{0, -1.0}, {1, 2.0}, {2, -1.0}}, {{1, -1e-6}, {2, 1.0}}},
                     {0, 0, 0},
                     1});
    {
        // Cell 4 couples weakly to cells 0..3; with a dominant diagonal it stays out, otherwise it
        // joins the aggregate of its strongest neighbour (ties: the lowest one).
        for (const double d4 : {1.0, 0.3})
            cases.push_back({"weakly coupled cell, diagonal " + std::to_string(d4),
                             weaklyCoupledCell(d4),
                             {0, 0, 1, 1, d4 == 1.0 ? -1 : 0},
                             2});
    }
    for (const Case& c : cases) {
        // Each case also with every row's entries in reverse order: the aggregates do not depend
        // on the order of a row's entries.
        Rows reversed = c.rows;
        for (auto& row : reversed) std::reverse(row.begin(), row.end());
        for (const bool reverse : {false, true}) {
            const auto [agg, count] = aggregate(csrFromRows(reverse ? reversed : c.rows), 0.08);
            const std::string name = c.name + (reverse ? ", reversed rows" : "");
            EXPECT_EQ(agg, c.agg) << name;
            EXPECT_EQ(count, c.count) << name;
        }
    }
}

TEST(AmgAggregate, PassesOfManyCopiesOnTheTeamAreThoseOfEachCopy) {
    // Thousands of decoupled copies of small fixtures, one after the other: the aggregation passes
    // and the strength graph then run on the team, and each copy must keep its own aggregates,
    // numbered after those of the copies before it. The fixtures take every pass: pass 1 chains,
    // pass 2 joins, a weak link, a decoupled cell, and a weakly coupled cell that the last pass joins or
    // leaves to the smoother, and a pass-2 cell whose lowest neighbour joins in pass 2 too.
    struct Piece {
        Rows rows;
        std::vector<std::int32_t> agg;
        std::int32_t count;
    };
    std::vector<Piece> pieces;
    pieces.push_back({chain(7), {0, 0, 1, 1, 1, 2, 2}, 3});
    {
        Rows r = chain(3);
        r.push_back({{3, 5.0}});
        pieces.push_back({r, {0, 0, 0, -1}, 1});
    }
    pieces.push_back({{{{0, 2.0}, {1, -1.0}},
                       {{0, -1.0}, {1, 2.0}, {2, -0.01}},
                       {{1, -0.01}, {2, 2.0}, {3, -1.0}},
                       {{2, -1.0}, {3, 2.0}}},
                      {0, 0, 1, 1},
                      2});
    for (const double d4 : {1.0, 0.3})
        pieces.push_back({weaklyCoupledCell(d4), {0, 0, 1, 1, d4 == 1.0 ? -1 : 0}, 2});
    {
        // Pass 1 makes {0, 4} and {1, 3}; in pass 2 cell 2 joins the first, and cell 5 the second
        // through cell 3: cell 2, its lower neighbour, had no pass-1 aggregate.
        Rows r(6);
        for (const auto& [i, j] : {std::pair{0, 4}, {1, 3}, {2, 4}, {2, 5}, {3, 5}}) {
            r[i].push_back({j, -1.0});
            r[j].push_back({i, -1.0});
        }
        for (int i = 0; i < 6; ++i) r[i].push_back({i, 3.0});
        pieces.push_back({r, {0, 1, 0, 1, 0, 1}, 2});
    }
    Rows all;
    std::vector<std::int32_t> expected;
    std::int32_t expectedCount = 0;
    for (int copy = 0; copy < 15000; ++copy) {
        const Piece& piece = pieces[static_cast<std::size_t>(copy * 7 % 6)];
        const int offset = static_cast<int>(all.size());
        for (const auto& row : piece.rows) {
            all.emplace_back();
            for (const auto& [c, v] : row) all.back().push_back({c + offset, v});
            if (copy % 3 == 1) std::reverse(all.back().begin(), all.back().end());
        }
        for (const std::int32_t g : piece.agg) expected.push_back(g < 0 ? -1 : g + expectedCount);
        expectedCount += piece.count;
    }
    const CsrMatrix a = csrFromRows(all);
    ASSERT_GT(a.nonZeros(), 200000);
    const int threads = omp_get_max_threads();
    for (const int team : {1, 2, 3, 4}) {
        omp_set_num_threads(team);
        const auto [agg, count] = aggregate(a, 0.08);
        EXPECT_EQ(count, expectedCount) << team;
        EXPECT_EQ(agg, expected) << team;
    }
    omp_set_num_threads(threads);
}

// A heterogeneous grid of nx x ny x nz cells: strong, weak and one-sided couplings, rows in reverse
// order (the sorting merge), weakly coupled cells with and without a dominant diagonal (the last pass) and
// decoupled cells.
Rows heterogeneousRows(int nx, int ny, int nz) {
    Rows r = poissonRows(nx, ny, nz);
    const int n = static_cast<int>(r.size());
    for (int i = 0; i < n; ++i) {
        for (auto& [c, v] : r[i])
            if (c != i) v *= 1.0 + 50.0 * std::abs(std::sin(0.37 * (i + c)));
        if (i % 97 == 0) r[i].push_back({(i * 7919) % n, -1e-4});
        if (i % 13 == 0) std::reverse(r[i].begin(), r[i].end());
        if (i % 211 == 0) {
            for (auto& [c, v] : r[i]) v = c == i ? (i % 2 == 0 ? 100.0 : 1e-3) : -1e-4;
        }
        if (i % 499 == 0) r[i] = {{i, 3.0}};
    }
    for (int i = 0; i < n; ++i)
        std::erase_if(r[i],
                      [i](const std::pair<int, double>& e) { return e.first != i && e.first % 499 == 0; });
    return r;
}

TEST(AmgAggregate, SameAggregatesOnAnyTeam) {
    // Blocks of rows count, scatter and merge the strength graph on the team; the aggregates stay:
    // 36000 rows, an odd 5183-row grid, 257 long rows of one-sided couplings to scattered columns
    // (a coarse level), split unevenly among the teams, and a grid whose first 13000 rows store
    // nothing (blocks without a column of their own, whose rows only the later blocks link to).
    Rows longRows(257);
    for (int i = 0; i < 257; ++i) {
        longRows[i].push_back({i, 40.0 + i % 5});
        for (int k = 1; k <= 90; ++k) {
            const int c = (i * 31 + k * k * 7) % 257;
            if (c != i) longRows[i].push_back({c, -(0.5 + 5.0 * std::abs(std::sin(0.11 * (i * 90 + k))))});
        }
    }
    struct Case {
        const char* name;
        CsrMatrix a;
    };
    Rows emptyFirst = heterogeneousRows(60, 60, 10);
    for (int i = 0; i < 13000; ++i) emptyFirst[i].clear();
    const Case cases[] = {{"36000 rows", csrFromRows(heterogeneousRows(60, 60, 10))},
                          {"5183 rows", csrFromRows(heterogeneousRows(71, 73, 1))},
                          {"257 long rows", csrFromRows(longRows)},
                          {"13000 empty rows", csrFromRows(emptyFirst)}};
    const int threads = omp_get_max_threads();
    for (const Case& c : cases) {
        ASSERT_GT(c.a.nonZeros(), 20000) << c.name;
        omp_set_num_threads(1);
        const auto [one, oneCount] = aggregate(c.a, 0.08);
        for (const int team : {2, 3, 4}) {
            omp_set_num_threads(team);
            const auto [many, manyCount] = aggregate(c.a, 0.08);
            EXPECT_EQ(manyCount, oneCount) << c.name << " " << team;
            EXPECT_EQ(many, one) << c.name << " " << team;
        }
        omp_set_num_threads(threads);
        std::vector<int> size(static_cast<std::size_t>(oneCount), 0);
        for (const std::int32_t g : one)
            if (g >= 0) ++size[static_cast<std::size_t>(g)];
        EXPECT_EQ(std::count(size.begin(), size.end(), 0), 0) << c.name;
        EXPECT_GT(oneCount, 0) << c.name;
    }
}

TEST(AmgSetup, PairedSweepPlansAreThoseOfEachDirection) {
    // The plays of both directions' planes on the team choose the plans one direction at a time
    // chooses: a grid with a well-like column (far couplings) and one without.
    Rows well = poissonRows(40, 40, 20);
    for (int k = 0; k < 20; ++k)
        for (int m = 0; m < 20; ++m)
            if (m != k) well[(k * 40 + 7) * 40 + 5].push_back({(m * 40 + 7) * 40 + 5, -0.01});
    for (const Rows& rows : {poissonRows(40, 40, 20), well, poissonRows(300, 2, 1)}) {
        const CsrMatrix a = csrFromRows(rows);
        for (const int team : {2, 4}) {
            SweepPlan lower, upper, lowerPair, upperPair;
            buildSweepPlan(a.rows, a.rowPtr.data(), a.colIdx.data(), false, team, lower);
            buildSweepPlan(a.rows, a.rowPtr.data(), a.colIdx.data(), true, team, upper);
            buildSweepPlans(a.rows, a.rowPtr.data(), a.colIdx.data(), team, lowerPair, upperPair);
            for (const auto& [single, paired] :
                 {std::pair{&lower, &lowerPair}, std::pair{&upper, &upperPair}}) {
                EXPECT_EQ(paired->rows, single->rows) << a.rows << " " << team;
                EXPECT_EQ(paired->plane, single->plane) << a.rows << " " << team;
                EXPECT_EQ(paired->threads, single->threads) << a.rows << " " << team;
                EXPECT_EQ(paired->upper, single->upper) << a.rows << " " << team;
            }
            EXPECT_FALSE(lower.empty() && a.rows > 10000) << team;
        }
    }
}

TEST(AmgSetup, SmootherData) {
    // Rows: normal, negative diagonal, zero diagonal, no diagonal, empty, duplicate diagonal.
    const CsrMatrix a = csrFromRows({{{0, 4.0}, {1, -2.0}},
                                     {{1, -5.0}, {0, 1.0}, {2, 1.0}},
                                     {{2, 0.0}, {1, 3.0}},
                                     {{0, 2.0}, {1, -2.0}},
                                     {},
                                     {{5, 1.0}, {5, 3.0}, {4, -2.0}}});
    AmgLevel level;
    computeSmootherData(a, level);
    const std::vector<double> invDiag = {0.25, -0.2, 1.0, 1.0, 1.0, 1.0 / 3.0};
    const std::vector<double> l1 = {1.0 / 5.0, -1.0 / 6.0, 1.0 / 1.5, 1.0 / 2.0, 1.0 / 1e-300, 1.0 / 4.5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(level.invDiag[i], invDiag[i]) << i;
        EXPECT_DOUBLE_EQ(level.l1Weights[i], l1[i]) << i;
    }
    EXPECT_EQ(level.l1Weights[4], 9.999999999999999e299);
}

TEST(AmgSetup, Ilu0IsExactOnTridiagonalAndFixesZeroPivots) {
    AmgOptions opts;
    opts.ilu0 = true;
    AmgHierarchy h(opts);
    Rows r = chain(50);
    std::swap(r[10][0], r[10][2]);  // an unsorted row
    const CsrMatrix a = csrFromRows(r);
    h.setup(a);
    ASSERT_EQ(h.levels.size(), 1u);
    const std::vector<double> b = smoothRhs(50);
    std::vector<double> x(50, 0.0), res(50);
    h.smooth(h.levels[0], b.data(), x.data(), 1, SweepDirection::Forward);
    a.residual(b.data(), x.data(), res.data());
    EXPECT_LT(norm2(res), 1e-12 * norm2(b));  // ILU(0) of a tridiagonal matrix is its LU

    AmgLevel swapRows;
    swapRows.A = csrFromRows({{{1, 3.0}, {0, 0.0}}, {{0, 2.0}, {1, 1.0}}});
    factorIlu0(swapRows);
    EXPECT_EQ(swapRows.iluColIdx, (std::vector<std::int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(swapRows.iluDiag, (std::vector<std::int32_t>{0, 3}));
    // The zero pivot of row 0 becomes the row's magnitude sum; row 1 is eliminated with it.
    EXPECT_EQ(swapRows.iluValues, (std::vector<double>{3.0, 3.0, 2.0 / 3.0, 1.0 - 2.0}));
}

// True when a and b hold the same value at every position, summing repeated entries and taking an
// absent entry as 0.
bool sameValues(const CsrMatrix& a, const CsrMatrix& b) {
    std::map<std::pair<int, int>, std::pair<double, double>> entries;
    for (int i = 0; i < a.rows; ++i)
        for (int p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) entries[{i, a.colIdx[p]}].first += a.values[p];
    for (int i = 0; i < b.rows; ++i)
        for (int p = b.rowPtr[i]; p < b.rowPtr[i + 1]; ++p) entries[{i, b.colIdx[p]}].second += b.values[p];
    return a.rows == b.rows && std::all_of(entries.begin(), entries.end(),
                                           [](const auto& e) { return e.second.first == e.second.second; });
}

TEST(AmgSetup, PoissonHierarchyStructure) {
    const CsrMatrix a = poisson(100, 100);
    AmgHierarchy h;
    h.setup(a);
    std::vector<std::int32_t> sizes;
    for (const AmgLevel& level : h.levels) sizes.push_back(level.A.rows);
    EXPECT_EQ(sizes, (std::vector<std::int32_t>{10000, 1700, 221}));
    EXPECT_EQ(h.coarseRows, 221);
    EXPECT_FALSE(h.coarseIterate);
    EXPECT_NEAR(h.operatorComplexity(), 1.35873, 1e-5);
    for (std::size_t l = 0; l + 1 < h.levels.size(); ++l) {
        const AmgLevel& level = h.levels[l];
        const AmgLevel& coarse = h.levels[l + 1];
        EXPECT_GT(level.A.rows, h.options.coarseSize);
        EXPECT_EQ(level.P.rows, level.A.rows);
        EXPECT_EQ(level.P.cols, coarse.A.rows);
        EXPECT_LT(coarse.A.rows, 0.9 * level.A.rows);
        const CsrMatrix pt = transpose(level.P);
        EXPECT_EQ(level.R.rowPtr, pt.rowPtr);
        EXPECT_EQ(level.R.colIdx, pt.colIdx);
        EXPECT_EQ(level.R.values, pt.values);
        EXPECT_EQ(coarse.A.cols, 0);
        // The kept prolongator is the product's without its stored zeros.
        EXPECT_TRUE(sameValues(coarse.A, galerkinProduct(level.A, level.P)));
        EXPECT_EQ(std::count(level.P.values.begin(), level.P.values.end(), 0.0), 0);
        // The filtering keeps row sums, so the smoothed prolongator reproduces constants on every
        // row whose operator row sums to zero (away from the Dirichlet boundary).
        int zeroSumRows = 0;
        for (int i = 0; i < level.A.rows; ++i) {
            double aSum = 0.0, pSum = 0.0;
            for (int q = level.A.rowPtr[i]; q < level.A.rowPtr[i + 1]; ++q) aSum += level.A.values[q];
            for (int q = level.P.rowPtr[i]; q < level.P.rowPtr[i + 1]; ++q) pSum += level.P.values[q];
            if (l > 0 || aSum != 0.0) continue;
            ++zeroSumRows;
            EXPECT_NEAR(pSum, 1.0, 1e-12) << "row " << i;
        }
        if (l == 0) {
            EXPECT_EQ(zeroSumRows, 98 * 98);
        }
        EXPECT_EQ(level.x.size(), static_cast<std::size_t>(level.A.rows));
    }
    EXPECT_TRUE(h.levels.back().P.rowPtr.empty());
}

TEST(AmgSetup, LevelLimitsAndDegenerateMatrices) {
    {
        AmgOptions opts;
        opts.maxLevels = 2;
        AmgHierarchy h(opts);
        h.setup(poisson(60, 60));
        EXPECT_EQ(h.levels.size(), 2u);
    }
    {
        // 300 rows: one level, factorised.
        AmgHierarchy h;
        h.setup(poisson(20, 15));
        EXPECT_EQ(h.levels.size(), 1u);
        EXPECT_FALSE(h.coarseIterate);
        EXPECT_EQ(h.coarseRows, 300);
    }
    {
        // A diagonal matrix has no strong entries: one level, smoothed instead of factorised.
        Rows r(2500);
        for (int i = 0; i < 2500; ++i) r[i].push_back({i, 1.0 + i});
        AmgHierarchy h;
        h.setup(csrFromRows(r));
        EXPECT_EQ(h.levels.size(), 1u);
        EXPECT_TRUE(h.coarseIterate);
        std::vector<double> b(2500, 3.0), x(2500);
        h.apply(b.data(), x.data());
        for (int i = 0; i < 2500; i += 499) EXPECT_DOUBLE_EQ(x[i], 3.0 / (1.0 + i));
    }
    {
        AmgHierarchy h;
        CsrMatrix empty;
        h.setup(empty);
        EXPECT_EQ(h.levels.size(), 1u);
        EXPECT_EQ(h.coarseRows, 0);
        h.apply(nullptr, nullptr);
        EXPECT_DOUBLE_EQ(h.operatorComplexity(), 0.0);  // no entries at all
        EXPECT_DOUBLE_EQ(AmgHierarchy().operatorComplexity(), 0.0);
    }
}

TEST(AmgCycle, SingleLevelIsTheDenseSolve) {
    // An all-zero row gets 1 on its diagonal before the dense factorisation.
    const CsrMatrix a = csrFromRows({{{0, 4.0}, {1, 1.0}}, {{0, 1.0}, {1, 3.0}, {2, 1.0}}, {}, {{3, 2.0}}});
    AmgHierarchy h;
    h.setup(a);
    const std::vector<double> b = {1.0, 2.0, 5.0, 4.0};
    std::vector<double> x(4);
    h.apply(b.data(), x.data());
    Eigen::MatrixXd d = dense(a);
    d(2, 2) = 1.0;
    const Eigen::VectorXd ref = d.lu().solve(Eigen::Map<const Eigen::VectorXd>(b.data(), 4));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], ref[i], 1e-14) << i;
}

// The dense LU's solve of A (an empty row taking 1 on its diagonal) for the test's right-hand side,
// and the hierarchy's one V-cycle on it, which must agree to round-off.
void expectDenseSolve(AmgHierarchy& h, const CsrMatrix& a) {
    const int n = a.rows;
    std::vector<double> b(static_cast<std::size_t>(n)), x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) b[i] = 1.0 + 0.01 * ((i * 37) % 11);
    h.apply(b.data(), x.data());
    Eigen::MatrixXd d = dense(a);
    for (int i = 0; i < n; ++i)
        if (d(i, i) == 0.0) d(i, i) = 1.0;
    const Eigen::VectorXd ref = d.lu().solve(Eigen::Map<const Eigen::VectorXd>(b.data(), n));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], ref[i], 1e-12 * (1.0 + std::abs(ref[i]))) << i;
}

// A 200-row chain whose first two rows are [[1e-12, 1], [1, 1e-12]]: eliminated on their diagonals,
// in either order, the second row grows by 1e12.
Rows needsPivoting() {
    Rows r = chain(200);
    r[0] = {{0, 1e-12}, {1, 1.0}};
    r[1] = {{0, 1.0}, {1, 1e-12}, {2, -1.0}};
    return r;
}

// An uncoarsened finest level of many rows is solved by sparse factors (on diagonal pivots, or by
// the pivoting factors where those grow), a small one or one whose sparse factorisations meet a
// zero pivot by the dense LU; every solve is the dense solve to round-off.
TEST(AmgCycle, SingleLevelOfManyRowsIsTheSparseSolve) {
    struct Case {
        const char* name;
        Rows rows;
        bool sparse;
        bool diagonalPivots;
        bool singular;
    };
    Rows emptyRow = poissonRows(20, 15);
    emptyRow[150].clear();
    for (auto& row : emptyRow)
        row.erase(std::remove_if(row.begin(), row.end(), [](const auto& e) { return e.first == 150; }),
                  row.end());
    // Rows 0 and 1 equal: the sparse elimination meets an exact zero pivot.
    Rows twin = chain(200);
    twin[0] = {{0, 1.0}, {1, 1.0}};
    twin[1] = twin[0];
    std::vector<Case> cases;
    cases.push_back({"300-row Poisson", poissonRows(20, 15), true, true, false});
    cases.push_back({"with an empty row", emptyRow, true, true, false});
    cases.push_back({"small diagonal: pivoting factors", needsPivoting(), true, false, false});
    cases.push_back({"100 rows: dense", poissonRows(10, 10), false, false, false});
    cases.push_back({"singular: dense after the sparse attempt", twin, false, false, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsrMatrix a = csrFromRows(c.rows);
        AmgHierarchy h;
        h.setup(a);
        ASSERT_EQ(h.levels.size(), 1u);
        EXPECT_FALSE(h.coarseIterate);
        EXPECT_EQ(h.coarseLu->sparse, c.sparse);
        EXPECT_EQ(h.coarseLu->sparse && h.coarseLu->diagonalPivots, c.diagonalPivots);
        EXPECT_GT(h.coarseLu->factorValues(), 0);
        if (c.singular) continue;
        expectDenseSolve(h, a);
    }
}

// One hierarchy set up again and again: new values on the analysed pattern, a pattern of the same
// size that needs pivoting, another pattern, then the first again; each set-up solves its own matrix.
TEST(AmgCycle, SparseFactorsFollowNewValuesAndPatterns) {
    const CsrMatrix poisson = csrFromRows(poissonRows(20, 15));
    CsrMatrix scaled = poisson;
    for (std::int32_t i = 0; i < scaled.rows; ++i)
        for (std::int32_t p = scaled.rowPtr[i]; p < scaled.rowPtr[i + 1]; ++p)
            scaled.values[p] *= scaled.colIdx[p] == i ? 3.0 + 0.01 * (i % 7) : 2.0;
    Rows pivoting = needsPivoting();
    pivoting.resize(300);
    for (int i = 200; i < 300; ++i) pivoting[i] = {{i, 2.0 + 0.1 * (i % 3)}};
    Rows emptyRow = poissonRows(20, 15);
    emptyRow[7].clear();
    for (auto& row : emptyRow)
        row.erase(std::remove_if(row.begin(), row.end(), [](const auto& e) { return e.first == 7; }),
                  row.end());
    const struct {
        const char* name;
        CsrMatrix a;
        bool diagonalPivots;
    } steps[] = {
        {"Poisson", poisson, true},
        {"new values", scaled, true},
        {"pivoting needed", csrFromRows(pivoting), false},
        {"an empty row", csrFromRows(emptyRow), true},
        {"Poisson again", poisson, true},
    };
    AmgHierarchy h;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        h.setup(step.a);
        ASSERT_EQ(h.levels.size(), 1u);
        ASSERT_TRUE(h.coarseLu->sparse);
        EXPECT_EQ(h.coarseLu->diagonalPivots, step.diagonalPivots);
        expectDenseSolve(h, step.a);
    }
}

TEST(AmgCycle, PreconditionedPoissonConvergesForEverySmoother) {
    struct Case {
        std::string name;
        bool jacobi, ilu0;
        int maxIterations;
    };
    const std::vector<Case> cases = {
        {"Gauss-Seidel", false, false, 12},
        {"l1-Jacobi", true, false, 25},
        {"ILU(0) over l1-Jacobi", true, true, 12},
    };
    const CsrMatrix a = poisson(150, 150);  // 22500 rows: the fine level runs the parallel kernels
    const std::vector<double> b = smoothRhs(a.rows);
    for (const Case& c : cases) {
        AmgOptions opts;
        opts.jacobi = c.jacobi;
        opts.ilu0 = c.ilu0;
        AmgHierarchy h(opts);
        h.setup(a);
        EXPECT_EQ(h.levels[1].iluDiag.empty(), !c.ilu0) << c.name;
        std::vector<double> x;
        const int its = amgPcg(h, a, b, x, 1e-8);
        EXPECT_GT(its, 0) << c.name;
        EXPECT_LE(its, c.maxIterations) << c.name;
        std::vector<double> r(a.rows);
        a.residual(b.data(), x.data(), r.data());
        EXPECT_LT(norm2(r), 1e-8 * norm2(b)) << c.name;
    }
}

TEST(AmgCycle, IterationsGrowSlowlyWithProblemSize) {
    struct Case {
        std::string name;
        CsrMatrix small, large;  // 10^4 and about 10^5 cells
        int maxGrowth;
    };
    std::vector<Case> cases;
    cases.push_back({"2D", poisson(100, 100), poisson(320, 320), 4});
    cases.push_back({"3D", poisson(22, 22, 22), poisson(46, 46, 46), 6});
    for (Case& c : cases) {
        int its[2];
        const CsrMatrix* mats[2] = {&c.small, &c.large};
        for (int k = 0; k < 2; ++k) {
            AmgHierarchy h;
            h.setup(*mats[k]);
            std::vector<double> x;
            its[k] = amgPcg(h, *mats[k], smoothRhs(mats[k]->rows), x, 1e-8);
            ASSERT_GT(its[k], 0) << c.name;
        }
        EXPECT_LE(its[0], 15) << c.name;
        EXPECT_LE(its[1] - its[0], c.maxGrowth) << c.name << ": " << its[0] << " -> " << its[1];
    }
}

TEST(AmgCycle, StandAloneCyclesContract) {
    struct Case {
        std::string name;
        CsrMatrix a;
        double maxFactor;  // mean residual reduction per V-cycle
    };
    std::vector<Case> cases;
    cases.push_back({"2D", poisson(150, 150), 0.55});
    cases.push_back({"3D", poisson(30, 30, 30), 0.55});
    for (Case& c : cases) {
        const CsrMatrix& a = c.a;
        AmgHierarchy h;
        h.setup(a);
        const std::vector<double> b = smoothRhs(a.rows);
        std::vector<double> x(a.rows, 0.0), r(a.rows), z(a.rows);
        const int cycles = 10;
        for (int it = 0; it < cycles; ++it) {
            a.residual(b.data(), x.data(), r.data());
            h.apply(r.data(), z.data());
            for (int i = 0; i < a.rows; ++i) x[i] += z[i];
        }
        a.residual(b.data(), x.data(), r.data());
        const double factor = std::pow(norm2(r) / norm2(b), 1.0 / cycles);
        EXPECT_LT(factor, c.maxFactor) << c.name;
    }
}

TEST(AmgCycle, DeterministicOnAnyThreadCount) {
    // 25600 rows: every row loop on the team; 4900 rows: only the set-up's row loops and products;
    // 3D, 15625 rows: a second level of few long rows whose set-up loops share the team.
    for (const int side : {160, 70, 25}) {
        const CsrMatrix a = side == 25 ? poisson(side, side, side) : poisson(side, side);
        const std::vector<double> b = smoothRhs(a.rows);
        const int threads = omp_get_max_threads();
        omp_set_num_threads(4);
        AmgHierarchy many;
        many.setup(a);
        std::vector<double> x1(a.rows), x2(a.rows), x3(a.rows);
        many.apply(b.data(), x1.data());
        many.apply(b.data(), x2.data());
        EXPECT_EQ(x1, x2) << side;

        omp_set_num_threads(1);
        AmgHierarchy one;
        one.setup(a);
        one.apply(b.data(), x3.data());
        omp_set_num_threads(threads);
        ASSERT_EQ(one.levels.size(), many.levels.size()) << side;
        if (side == 25) {
            EXPECT_GT(one.levels.at(1).A.nonZeros(), 20000);
        }
        for (std::size_t l = 0; l < one.levels.size(); ++l) {
            EXPECT_EQ(one.levels[l].A.values, many.levels[l].A.values) << side << " level " << l;
            EXPECT_EQ(one.levels[l].A.colIdx, many.levels[l].A.colIdx) << side << " level " << l;
            EXPECT_EQ(one.levels[l].P.values, many.levels[l].P.values) << side << " level " << l;
            EXPECT_EQ(one.levels[l].P.colIdx, many.levels[l].P.colIdx) << side << " level " << l;
            EXPECT_EQ(one.levels[l].R.values, many.levels[l].R.values) << side << " level " << l;
            EXPECT_EQ(one.levels[l].R.rowPtr, many.levels[l].R.rowPtr) << side << " level " << l;
            EXPECT_EQ(one.levels[l].invDiag, many.levels[l].invDiag) << side << " level " << l;
            EXPECT_EQ(one.levels[l].l1Weights, many.levels[l].l1Weights) << side << " level " << l;
        }
        EXPECT_EQ(x1, x3) << side;
    }
}

// Hierarchies of a set up on a team and on one thread, and their cycles for smoothRhs; the
// caller's thread count is kept.
struct TeamAndOneThread {
    AmgHierarchy many, one;
    std::vector<double> xMany, xOne;
};
TeamAndOneThread cycleOnTeamAndOneThread(const CsrMatrix& a, int team) {
    const std::vector<double> b = smoothRhs(a.rows);
    const int threads = omp_get_max_threads();
    TeamAndOneThread c;
    c.xMany.resize(static_cast<std::size_t>(a.rows));
    c.xOne.resize(static_cast<std::size_t>(a.rows));
    omp_set_num_threads(team);
    c.many.setup(a);
    c.many.apply(b.data(), c.xMany.data());
    omp_set_num_threads(1);
    c.one.setup(a);
    c.one.apply(b.data(), c.xOne.data());
    omp_set_num_threads(threads);
    return c;
}

// A level of at most 20000 rows but more than 200000 stored entries is cycled by a spinning team,
// by the sweep schedule the set-up makes for it, and gives one thread's cycle bit for bit; a sleeping
// team, or fewer entries, leave it to the calling thread.
TEST(AmgCycle, LevelsOfManyEntriesOfASpinningTeamCycleOnTheTeamLikeOneThread) {
    // A 27-point operator on a 25^3 grid: 15625 rows, 390000 entries.
    const int side = 25;
    std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(side * side * side));
    for (int k = 0; k < side; ++k)
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                auto& row = rows[static_cast<std::size_t>((k * side + j) * side + i)];
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int z = k + dz, y = j + dy, x = i + dx;
                            if (z < 0 || y < 0 || x < 0 || z >= side || y >= side || x >= side) continue;
                            // Strong couplings along x only, so that the grid coarsens.
                            const bool centre = dz == 0 && dy == 0 && dx == 0;
                            const bool alongX = dz == 0 && dy == 0;
                            const double value = centre ? 44.0 : (alongX ? -10.0 : -1.0);
                            row.emplace_back((z * side + y) * side + x, value);
                        }
            }
    const CsrMatrix a = csrFromRows(rows);
    ASSERT_GT(a.nonZeros(), 200000);
    const TeamAndOneThread c = cycleOnTeamAndOneThread(a, 4);
    ASSERT_GE(c.many.levels.size(), 2u);
    const AmgLevel& fine = c.many.levels.at(0);
    EXPECT_EQ(fine.sweepBlocks, 0);
    EXPECT_EQ(cycledOnCallingThread(fine), !teamSpins());
    EXPECT_EQ(cycleTakesSweepSchedule(fine), teamSpins());
    EXPECT_EQ(c.xMany, c.xOne);
    EXPECT_TRUE(cycledOnCallingThread(20000, 200000));
    EXPECT_FALSE(cycledOnCallingThread(20001, 0));
    EXPECT_EQ(cycledOnCallingThread(5000, 200001), !teamSpins());
}

// A layered grid whose couplings reach one to five layers deeper (planes too long for a plan by
// planes): the finest level's Gauss-Seidel sweeps run by strips on a team of four and cycle exactly
// as one thread does.
TEST(AmgCycle, StripSweepsOfADippingGridCycleLikeOneThread) {
    const std::vector<std::vector<std::int32_t>> nbrs = testsys::dippingGridNeighbours(40, 30, 25);
    std::vector<std::vector<std::pair<int, double>>> rows(nbrs.size());
    for (std::size_t i = 0; i < nbrs.size(); ++i) {
        std::vector<std::int32_t> cols = nbrs[i];
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        double diagonal = 1e-3;
        for (const std::int32_t j : cols) {
            const double t = 1.0 + 0.25 * static_cast<double>((i + static_cast<std::size_t>(j)) % 7);
            rows[i].emplace_back(j, -t);
            diagonal += t;
        }
        rows[i].emplace_back(static_cast<int>(i), diagonal);
        std::sort(rows[i].begin(), rows[i].end());
    }
    const CsrMatrix a = csrFromRows(rows);
    ASSERT_GT(a.nonZeros(), 200000);
    TeamAndOneThread c = cycleOnTeamAndOneThread(a, 4);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    EXPECT_TRUE(scheduleEveryLevel(c.many));
    omp_set_num_threads(threads);
    EXPECT_TRUE(c.many.levels.at(0).forwardPlan.byParts());
    EXPECT_TRUE(c.many.levels.at(0).backwardPlan.byParts());
    EXPECT_EQ(c.xMany, c.xOne);
}

// The finest level's sweep schedule is kept by a set-up on the same pattern and the same team, and
// made anew for another team: every hierarchy cycles like a fresh one.
TEST(AmgSetup, SetupOnTheSamePatternCyclesLikeAFreshHierarchy) {
    const CsrMatrix a = poisson(160, 160);
    CsrMatrix changed = a;
    for (std::size_t p = 0; p < changed.values.size(); ++p)
        changed.values[p] *= 1.0 + 0.001 * static_cast<double>(p % 5);
    const std::vector<double> b = smoothRhs(a.rows);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    AmgHierarchy fresh;
    fresh.setup(changed);
    std::vector<double> expected(a.rows);
    fresh.apply(b.data(), expected.data());
    AmgHierarchy h;
    h.setup(a);
    for (const int team : {4, 3}) {
        omp_set_num_threads(team);
        h.setup(changed);
        EXPECT_EQ(h.levels[0].sweepThreads, team);
        std::vector<double> x(a.rows);
        h.apply(b.data(), x.data());
        EXPECT_EQ(x, expected) << "team " << team;
    }
    omp_set_num_threads(threads);
}

// A set-up that takes the matrix's storage builds the hierarchy of one that copies it: every level's
// arrays and the V-cycle agree bit for bit, also over an earlier hierarchy of the same pattern, and
// an empty matrix (no row starts) or one that names its column count becomes the same finest level.
TEST(AmgSetup, SetupTakingTheMatrixBuildsTheCopiedHierarchy) {
    const CsrMatrix a = poisson(70, 70);
    const std::vector<double> b = smoothRhs(a.rows);
    CsrMatrix named = a;
    named.cols = a.rows;
    for (const CsrMatrix& input : {a, named, CsrMatrix{}}) {
        AmgHierarchy copied;
        copied.setup(input);
        for (const bool earlier : {false, true}) {
            AmgHierarchy taken;
            if (earlier) taken.setup(a);
            CsrMatrix storage = input;
            taken.setup(std::move(storage));
            ASSERT_EQ(taken.levels.size(), copied.levels.size());
            for (std::size_t l = 0; l < copied.levels.size(); ++l) {
                for (const auto member : {&AmgLevel::A, &AmgLevel::P, &AmgLevel::R}) {
                    const CsrMatrix& x = taken.levels[l].*member;
                    const CsrMatrix& y = copied.levels[l].*member;
                    EXPECT_EQ(x.rows, y.rows) << "level " << l;
                    EXPECT_EQ(x.cols, y.cols) << "level " << l;
                    EXPECT_EQ(x.rowPtr, y.rowPtr) << "level " << l;
                    EXPECT_EQ(x.colIdx, y.colIdx) << "level " << l;
                    EXPECT_EQ(x.values, y.values) << "level " << l;
                }
            }
            if (input.rows == 0) continue;
            std::vector<double> x(a.rows), y(a.rows);
            taken.apply(b.data(), x.data());
            copied.apply(b.data(), y.data());
            EXPECT_EQ(x, y) << "over an earlier hierarchy: " << earlier;
        }
    }
}

TEST(AmgCycle, GaussSeidelWavefrontsSweepExactlyLikeRowByRow) {
    // A team of one sweeps row by row: there are no wavefronts to build.
    if (omp_get_max_threads() < 2)
        GTEST_SKIP() << "wavefronts are built only for a team of two or more threads";
    // 64000 rows, enough for wavefronts; one-way couplings far ahead of and behind some rows make
    // the pattern unsymmetric, and one row lists a column twice.
    Rows r = poissonRows(40, 40, 40);
    const int n = static_cast<int>(r.size());
    for (int i = 0; i + 2000 < n; i += 9973) r[i].push_back({i + 2000, -0.3});
    for (int i = 3000; i < n; i += 10007) r[i].push_back({i - 2500, -0.2});
    r[500].push_back({501, -0.1});
    AmgLevel level;
    level.A = csrFromRows(r);
    computeSmootherData(level.A, level);
    buildSweepSchedule(level);
    ASSERT_GT(level.sweepStart.size(), 2u);
    ASSERT_EQ(level.sweepRows.size(), static_cast<std::size_t>(n));

    // No row shares its wavefront with a row it is coupled to.
    std::vector<int> waveOf(n, -1);
    for (std::size_t w = 0; w + 1 < level.sweepStart.size(); ++w)
        for (int q = level.sweepStart[w]; q < level.sweepStart[w + 1]; ++q)
            waveOf[level.sweepRows[q]] = int(w);
    int clashes = 0;
    for (int i = 0; i < n; ++i) {
        ASSERT_GE(waveOf[i], 0);
        for (int p = level.A.rowPtr[i]; p < level.A.rowPtr[i + 1]; ++p) {
            const int j = level.A.colIdx[p];
            if (j != i && waveOf[j] == waveOf[i]) ++clashes;
        }
    }
    EXPECT_EQ(clashes, 0);
    // Rows waiting only on the rows they read would miss the one-way couplings.
    EXPECT_TRUE(level.forwardPlan.empty());
    EXPECT_TRUE(level.backwardPlan.empty());

    AmgLevel serial = level;
    serial.sweepStart.clear();
    serial.sweepRows.clear();
    AmgHierarchy h;
    const std::vector<double> b = smoothRhs(n);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    for (const SweepDirection direction : {SweepDirection::Forward, SweepDirection::Backward}) {
        std::vector<double> x1(n, 0.5), x2(n, 0.5);
        h.smooth(level, b.data(), x1.data(), 2, direction);
        h.smooth(serial, b.data(), x2.data(), 2, direction);
        EXPECT_EQ(x1, x2);
    }
    omp_set_num_threads(threads);

    // A level of at most 20000 rows is swept row by row.
    AmgLevel small;
    small.A = poisson(100, 200);
    buildSweepSchedule(small);
    EXPECT_TRUE(small.sweepStart.empty());
}

// The sweeps of a level on the team sizes given, each against the same level swept row by row.
void expectSweepsLikeRowByRow(AmgLevel& level, std::initializer_list<int> teams) {
    AmgLevel serial = level;
    serial.forwardPlan = SweepPlan{};
    serial.backwardPlan = SweepPlan{};
    serial.sweepStart.clear();
    serial.sweepRows.clear();
    AmgHierarchy h;
    const std::vector<double> b = smoothRhs(level.rows());
    for (const int team : teams) {
        omp_set_num_threads(team);
        for (const SweepDirection direction : {SweepDirection::Forward, SweepDirection::Backward}) {
            std::vector<double> x1(b.size(), 0.5), x2(b.size(), 0.5);
            h.smooth(level, b.data(), x1.data(), 2, direction);
            h.smooth(serial, b.data(), x2.data(), 2, direction);
            EXPECT_EQ(x1, x2) << "team " << team;
        }
    }
}

TEST(AmgCycle, PlannedGaussSeidelOfASymmetricLevelSweepsExactlyLikeRowByRow) {
    // 64000 rows and a well-like column of cells coupled over all layers, both ways.
    Rows r = poissonRows(40, 40, 40);
    for (int k = 0; k < 40; ++k)
        for (int m = 0; m < 40; ++m)
            if (m != k) r[(k * 40 + 7) * 40 + 5].push_back({(m * 40 + 7) * 40 + 5, -0.01});
    AmgLevel level;
    level.A = csrFromRows(r);
    computeSmootherData(level.A, level);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    buildSweepSchedule(level);
    ASSERT_FALSE(level.forwardPlan.empty());
    ASSERT_FALSE(level.backwardPlan.empty());
    EXPECT_EQ(level.forwardPlan.plane, 1600);

    expectSweepsLikeRowByRow(level, {4, 3});
    omp_set_num_threads(threads);
}

TEST(AmgCycle, GaussSeidelPlannedByPartsSweepsExactlyLikeRowByRow) {
    // 64000 rows given to four threads as strips across every layer: the rows a row reads are
    // mostly of its own strip, and the plan is taken. Four contiguous blocks would wait for each
    // other in turn, no faster than one thread, and are refused.
    const int threads = omp_get_max_threads();
    AmgLevel level;
    level.A = csrFromRows(poissonRows(40, 40, 40));
    computeSmootherData(level.A, level);
    const std::int32_t n = level.rows();
    std::vector<int> strips(static_cast<std::size_t>(n)), blocks(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        strips[static_cast<std::size_t>(i)] = (i / 40 % 40) / 10;
        blocks[static_cast<std::size_t>(i)] = i / (n / 4);
    }
    const CsrMatrix& a = level.A;
    SweepPlan refused;
    buildSweepPlanByParts(n, a.rowPtr.data(), a.colIdx.data(), false, 4, blocks, refused);
    EXPECT_TRUE(refused.empty());
    buildSweepPlanByParts(n, a.rowPtr.data(), a.colIdx.data(), false, 4, strips, level.forwardPlan);
    buildSweepPlanByParts(n, a.rowPtr.data(), a.colIdx.data(), true, 4, strips, level.backwardPlan);
    ASSERT_TRUE(level.forwardPlan.byParts());
    ASSERT_TRUE(level.backwardPlan.byParts());
    EXPECT_EQ(sweepPlanParts(level.forwardPlan), strips);
    // A row waits for at most one row of each other strip.
    for (std::int32_t i = 0; i < n; ++i)
        EXPECT_LE(level.forwardPlan.waitStart[i + 1] - level.forwardPlan.waitStart[i], 3);
    expectSweepsLikeRowByRow(level, {4, 3});
    omp_set_num_threads(threads);
}

TEST(AmgSetup, CoarseLevelsTakeTheThreadsOfTheirFinerRows) {
    // On four threads the finest level is planned by planes and the next one inherits its parts;
    // every planned level sweeps like row by row on four threads and on another team size.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    AmgHierarchy h;
    h.setup(csrFromRows(poissonRows(48, 48, 48)));
    ASSERT_GE(h.levels.size(), 3u);
    EXPECT_TRUE(scheduleEveryLevel(h));
    ASSERT_FALSE(h.levels[0].forwardPlan.empty());
    EXPECT_TRUE(h.levels[1].forwardPlan.byParts());
    EXPECT_TRUE(h.levels[1].backwardPlan.byParts());
    for (AmgLevel& level : h.levels)
        if (!level.forwardPlan.empty()) expectSweepsLikeRowByRow(level, {4, 2});
    omp_set_num_threads(threads);
}

TEST(AmgSetup, HierarchyOfAHeterogeneousOperatorIsAlikeOnEveryTeam) {
    // 90000 rows of couplings spread over six decades: the power iterations' sums of the finest
    // level run over many chunks of rows, and any other order of their terms moves the last bits
    // of the spectral radius and so of every prolongator value.
    Rows r = poissonRows(300, 300);
    const int n = static_cast<int>(r.size());
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    // Symmetric couplings: each face's coefficient is drawn once, for its lower row.
    std::vector<std::map<int, double>> faces(n);
    for (int i = 0; i < n; ++i)
        for (const auto& [j, v] : r[i])
            if (j > i) faces[i][j] = -std::pow(10.0, 6.0 * next() - 3.0);
    for (int i = 0; i < n; ++i) {
        double diagonal = 1e-3;
        for (auto& [j, v] : r[i]) {
            if (j == i) continue;
            v = j > i ? faces[i][j] : faces[j][i];
            diagonal -= v;
        }
        for (auto& [j, v] : r[i])
            if (j == i) v = diagonal;
    }
    const CsrMatrix a = csrFromRows(r);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    AmgHierarchy one;
    one.setup(a);
    ASSERT_GE(one.levels.size(), 3u);
    for (const int team : {2, 3, 8}) {
        omp_set_num_threads(team);
        AmgHierarchy many;
        many.setup(a);
        ASSERT_EQ(many.levels.size(), one.levels.size()) << team;
        for (std::size_t l = 0; l < one.levels.size(); ++l) {
            EXPECT_EQ(many.levels[l].P.colIdx, one.levels[l].P.colIdx) << team << " level " << l;
            EXPECT_EQ(many.levels[l].P.values, one.levels[l].P.values) << team << " level " << l;
            EXPECT_EQ(many.levels[l].A.colIdx, one.levels[l].A.colIdx) << team << " level " << l;
            EXPECT_EQ(many.levels[l].A.values, one.levels[l].A.values) << team << " level " << l;
        }
    }
    omp_set_num_threads(threads);
}

// Block Gauss-Seidel by hand: the blocks of the level in order, each swept in the direction given,
// reading its own rows' new values and the other blocks' values from before the sweep.
std::vector<double> blockSweepByHand(const AmgLevel& level, const std::vector<double>& b,
                                     std::vector<double> x, bool forward) {
    const CsrMatrix& a = level.A;
    const int n = a.rows;
    const int blocks = level.sweepBlocks;
    const std::vector<double> old = x;
    for (int k = 0; k < blocks; ++k) {
        int lo = 0;
        int hi = 0;
        threadRange(n, k, blocks, lo, hi);
        for (int q = 0; q < hi - lo; ++q) {
            const int i = forward ? lo + q : hi - 1 - q;
            double t = b[i];
            for (int p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                const int j = a.colIdx[p];
                t -= a.values[p] * (j >= lo && j < hi ? x[j] : old[j]);
            }
            x[i] += t * level.invDiag[i];
        }
    }
    return x;
}

TEST(AmgCycle, BlockGaussSeidelOfALargeLevelSweepsAlikeOnEveryTeam) {
    // 64000 rows (16 blocks of 4000) and 65559 rows (seven blocks of 4098, then 4097: one thread
    // sweeps two side by side over their common rows, then the longer one's last) with a one-way coupling
    // across blocks; the coarse level keeps the exact sweeps. Teams of uneven shares of the blocks,
    // and one of more threads than blocks (threads without blocks of their own take others'), sweep
    // alike. 26970 rows of up to 27 entries (blocks of 1686 and 1685 rows): one thread sweeps their
    // blocks one at a time in one array. One thread sweeps each block from x side by side with the one
    // half the blocks on; far rows (like a well's) couple some rows to that block's, both ways.
    struct Case {
        int nx, ny, nz;
        bool longRows;
        bool farRows;
    };
    const int threads = omp_get_max_threads();
    for (const Case c : {Case{40, 40, 40, false, false}, Case{41, 41, 39, false, false},
                         Case{31, 30, 29, true, false}, Case{40, 40, 40, false, true}}) {
        Rows r = c.longRows ? boxRows27(c.nx, c.ny, c.nz) : poissonRows(c.nx, c.ny, c.nz);
        const int n = static_cast<int>(r.size());
        for (int i = 0; i + 9000 < n; i += 7919) r[i].push_back({i + 9000, -0.3});
        if (c.farRows) {
            for (int i = 5; i + 32003 < n; i += 3001) r[i].push_back({i + 32003, -0.2});
            for (int i = 32003 + 7; i < n; i += 2999) r[i].insert(r[i].begin(), {i - 32003, -0.2});
        }
        AmgHierarchy h;
        h.setup(csrFromRows(r));
        ASSERT_GE(h.levels.size(), 2u);
        AmgLevel& level = h.levels[0];
        ASSERT_EQ(level.sweepBlocks, 16);
        ASSERT_TRUE(level.hasLowerFirst());
        EXPECT_EQ(h.levels[1].sweepBlocks, 0) << h.levels[1].rows();
        const std::vector<double> b = smoothRhs(level.rows());
        std::vector<double> start(b.size());
        for (std::size_t i = 0; i < start.size(); ++i) start[i] = 0.5 + 0.001 * static_cast<double>(i % 37);
        for (const bool forward : {true, false}) {
            const std::vector<double> expected = blockSweepByHand(level, b, start, forward);
            for (const int team : {1, 2, 3, 4, 7, 17}) {
                omp_set_num_threads(team);
                std::vector<double> x = start;
                h.smooth(level, b.data(), x.data(), 1,
                         forward ? SweepDirection::Forward : SweepDirection::Backward);
                EXPECT_EQ(x, expected) << c.nx << " team " << team << (forward ? " forward" : " backward");
            }
        }
        // Whole cycles on every team give the one-thread result.
        std::vector<std::vector<double>> results;
        for (const int team : {1, 2, 3, 4}) {
            omp_set_num_threads(team);
            AmgHierarchy t;
            t.setup(csrFromRows(r));
            results.emplace_back(b.size());
            t.apply(b.data(), results.back().data());
        }
        omp_set_num_threads(threads);
        for (std::size_t k = 1; k < results.size(); ++k)
            EXPECT_EQ(results[k], results[0]) << c.nx << " team " << k + 1;
    }
}

bool sameBits(const std::vector<double>& u, const std::vector<double>& v) {
    return u.size() == v.size() && std::memcmp(u.data(), v.data(), sizeof(double) * u.size()) == 0;
}

// A forward sweep from zeros row by row, every stored entry taken.
std::vector<double> forwardSweepFromZerosByHand(const AmgLevel& level, const std::vector<double>& b) {
    const CsrMatrix& a = level.A;
    std::vector<double> x(b.size(), 0.0);
    for (int i = 0; i < a.rows; ++i) {
        double t = b[i];
        for (int p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) t -= a.values[p] * x[a.colIdx[p]];
        x[i] += t * level.invDiag[i];
    }
    return x;
}

TEST(AmgCycle, ForwardSweepFromZeroIsTheSweepOfEveryEntryBitForBit) {
    // The right-hand sides hold +0 and -0, where a skipped product (-1 times +0 is -0) would leave
    // the sum's zero of the other sign; a diagonal below the smallest normal number makes 1/a_ii
    // infinite. Rows whose columns do not ascend, or a value that is not finite, take every entry.
    struct Case {
        std::string name;
        Rows rows;
        bool skips;  // whether the level finds its entries below the diagonal
        bool blocks;
    };
    std::vector<Case> cases;
    cases.push_back({"rows in order", poissonRows(30, 30), true, false});
    {
        Rows r = poissonRows(30, 30);
        r[17] = {{17, 1e-310}, {18, -1.0}};
        r[40] = {{41, -1.0}, {40, 4.0}, {39, -1.0}};
        cases.push_back({"a row out of order", r, false, false});
    }
    {
        Rows r = poissonRows(30, 30);
        r[17] = {{17, 1e-310}, {18, -1.0}};
        cases.push_back({"a tiny diagonal", r, true, false});
        r[50].push_back({60, std::numeric_limits<double>::infinity()});
        cases.push_back({"an infinite value above the diagonal", r, false, false});
    }
    // 64000 rows: 16 blocks, each reading only its own rows.
    cases.push_back({"blocks", poissonRows(40, 40, 40), true, true});
    // 65559 rows: blocks of 4098 and 4097 rows, swept two at a time on one thread.
    cases.push_back({"uneven blocks", poissonRows(41, 41, 39), true, true});
    // 26970 rows of up to 27 entries: one thread sweeps the blocks one at a time in x itself.
    cases.push_back({"blocks of long rows", boxRows27(31, 30, 29), true, true});
    const int threads = omp_get_max_threads();
    for (const Case& c : cases) {
        AmgLevel level;
        level.A = csrFromRows(c.rows);
        computeSmootherData(level.A, level);
        findLowerFirst(level);
        EXPECT_EQ(level.hasLowerFirst(), c.skips) << c.name;
        level.r.assign(static_cast<std::size_t>(level.rows()), 0.0);
        level.sweepBlocks = c.blocks ? sweepBlocksFor(level.rows()) : 0;
        std::vector<double> b = smoothRhs(level.rows());
        for (std::size_t i = 0; i < b.size(); i += 3) b[i] = i % 2 == 0 ? 0.0 : -0.0;
        // The first rows sweep zeros only: every sum there is a zero of one sign or the other.
        std::fill(b.begin(), b.begin() + 100, -0.0);
        const std::vector<double> expected =
            c.blocks ? blockSweepByHand(level, b, std::vector<double>(b.size(), 0.0), true)
                     : forwardSweepFromZerosByHand(level, b);
        AmgHierarchy h;
        for (const int team : {1, 3}) {
            omp_set_num_threads(team);
            // The values x held before are not read.
            std::vector<double> x(b.size(), std::numeric_limits<double>::quiet_NaN());
            h.smoothFromZero(level, b.data(), x.data(), 1);
            EXPECT_TRUE(sameBits(x, expected)) << c.name << ", team " << team;
            // A second sweep goes on from the first.
            std::vector<double> twice(b.size(), 0.0);
            h.smoothForward(level, b.data(), twice.data(), 2);
            h.smoothFromZero(level, b.data(), x.data(), 2);
            EXPECT_TRUE(sameBits(x, twice)) << c.name << ", team " << team;
        }
    }
    omp_set_num_threads(threads);
}

TEST(AmgCycle, SweepsOfSchedulesFromZeroAreTheRowByRowSweeps) {
    // Plans of a symmetric pattern and wavefronts of an unsymmetric one (64000 rows each, made for
    // four threads), swept from zero against the same level swept row by row from zeros.
    if (omp_get_max_threads() < 2) GTEST_SKIP() << "schedules are built only for a team of two or more";
    Rows planned = poissonRows(40, 40, 40);
    for (int k = 0; k < 40; ++k)
        for (int m = 0; m < 40; ++m)
            if (m != k) planned[(k * 40 + 7) * 40 + 5].push_back({(m * 40 + 7) * 40 + 5, -0.01});
    for (auto& row : planned) std::sort(row.begin(), row.end());
    Rows waves = poissonRows(40, 40, 40);
    const int n = static_cast<int>(waves.size());
    for (int i = 0; i + 2000 < n; i += 9973) waves[i].push_back({i + 2000, -0.3});
    for (int i = 3000; i < n; i += 10007) waves[i].push_back({i - 2500, -0.2});
    for (auto& row : waves) std::sort(row.begin(), row.end());
    const int threads = omp_get_max_threads();
    for (const bool plan : {true, false}) {
        omp_set_num_threads(4);
        AmgLevel level;
        level.A = csrFromRows(plan ? planned : waves);
        computeSmootherData(level.A, level);
        findLowerFirst(level);
        ASSERT_TRUE(level.hasLowerFirst());
        buildSweepSchedule(level);
        ASSERT_EQ(plan, !level.forwardPlan.empty());
        ASSERT_EQ(!plan, level.sweepStart.size() > 2);
        std::vector<double> b = smoothRhs(n);
        for (int i = 0; i < n; i += 5) b[i] = -0.0;
        const std::vector<double> expected = forwardSweepFromZerosByHand(level, b);
        AmgHierarchy h;
        std::vector<double> x(b.size(), std::numeric_limits<double>::quiet_NaN());
        h.smoothFromZero(level, b.data(), x.data(), 1);
        EXPECT_TRUE(sameBits(x, expected)) << (plan ? "plans" : "wavefronts");
    }
    omp_set_num_threads(threads);
}

TEST(AmgCycle, CycleInTheCallersVectorsIsTheCycleInTheLevelsOwn) {
    // The cycle from zero, in place in the caller's vectors, against a hierarchy that takes every
    // entry in its first sweeps, and against b and x in one vector (copied through the level's).
    Rows r = poissonRows(40, 40, 40);
    for (int i = 0; i + 9000 < static_cast<int>(r.size()); i += 7919) r[i].push_back({i + 9000, -0.3});
    for (auto& row : r) std::sort(row.begin(), row.end());
    const int threads = omp_get_max_threads();
    std::vector<double> b = smoothRhs(static_cast<int>(r.size()));
    for (std::size_t i = 0; i < b.size(); i += 7) b[i] = -0.0;
    for (const int team : {1, 3}) {
        omp_set_num_threads(team);
        AmgHierarchy h;
        h.setup(csrFromRows(r));
        AmgHierarchy full;
        full.setup(csrFromRows(r));
        ASSERT_GE(h.levels.size(), 3u);
        for (AmgLevel& level : full.levels) {
            EXPECT_TRUE(level.hasLowerFirst()) << level.rows();
            level.lowerFirst = false;
        }
        std::vector<double> x(b.size()), expected(b.size());
        h.apply(b.data(), x.data());
        full.apply(b.data(), expected.data());
        EXPECT_TRUE(sameBits(x, expected)) << "team " << team;
        std::vector<double> same = b;
        h.apply(same.data(), same.data());
        EXPECT_TRUE(sameBits(same, expected)) << "team " << team;
    }
    omp_set_num_threads(threads);
}

// Whether every stored (i, j) of the matrix has a stored (j, i), by sets of column pairs.
bool patternSymmetric(const CsrMatrix& a) {
    std::set<std::pair<int, int>> entries;
    for (int i = 0; i < a.rows; ++i)
        for (int p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) entries.insert({i, a.colIdx[p]});
    for (const auto& [i, j] : entries)
        if (!entries.count({j, i})) return false;
    return true;
}

TEST(AmgSetup, CoarseLevelsOfASymmetricPatternAreKnownSymmetricWithoutTheCheck) {
    // 64000 rows on four threads: the finest pattern is checked, the coarse ones follow from it. With
    // one-way couplings the finest level is not symmetric and its coarse levels are checked.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    for (const bool oneWay : {false, true}) {
        SCOPED_TRACE(oneWay ? "one-way couplings" : "symmetric");
        Rows r = poissonRows(40, 40, 40);
        const int n = static_cast<int>(r.size());
        if (oneWay)
            for (int i = 0; i + 2000 < n; i += 9973) r[i].push_back({i + 2000, -0.3});
        AmgHierarchy h;
        h.setup(csrFromRows(r));
        ASSERT_GE(h.levels.size(), 3u);
        EXPECT_TRUE(scheduleEveryLevel(h));
        EXPECT_EQ(h.levels[0].symmetricPattern, !oneWay);
        EXPECT_EQ(h.levels[0].forwardPlan.empty(), oneWay);
        for (std::size_t l = 1; l < h.levels.size(); ++l) {
            const bool symmetric = patternSymmetric(h.levels[l].A);
            if (h.levels[l].symmetricPattern) {
                EXPECT_TRUE(symmetric) << "level " << l;
            }
            if (h.levels[l - 1].symmetricPattern) {
                EXPECT_TRUE(h.levels[l].symmetricPattern) << "level " << l;
            }
        }
    }
    omp_set_num_threads(threads);
}

TEST(AmgCycle, IsolatedRowIsLeftToTheSmoother) {
    // Cell 400 is coupled to nothing; its prolongator row holds no non-zero and the cycle solves it
    // through the smoother alone.
    Rows r = chain(400);
    r.push_back({{400, 8.0}});
    const CsrMatrix a = csrFromRows(r);
    AmgHierarchy h;
    h.setup(a);
    ASSERT_GE(h.levels.size(), 2u);
    const CsrMatrix& p = h.levels[0].P;
    for (int q = p.rowPtr[400]; q < p.rowPtr[401]; ++q) EXPECT_EQ(p.values[q], 0.0);
    std::vector<double> b(401, 0.0), x(401);
    b[400] = 2.0;
    h.apply(b.data(), x.data());
    EXPECT_DOUBLE_EQ(x[400], 0.25);
}

TEST(AmgSetup, RefreshKeepsCoarseLevelsOnlyForTheSamePattern) {
    const CsrMatrix a = poisson(40, 40);
    CsrMatrix scaled = a;
    for (double& v : scaled.values) v *= 2.0;

    AmgHierarchy h;
    h.setup(a);
    const CsrArray<double> coarseBefore = h.levels[1].A.values;
    h.refresh(scaled);
    EXPECT_EQ(h.levels[0].A.values, scaled.values);
    EXPECT_DOUBLE_EQ(h.levels[0].invDiag[0], 0.125);
    EXPECT_EQ(h.levels[1].A.values, coarseBefore);  // coarse levels kept

    // Same row and entry counts but one row's columns moved: the values cannot be taken by
    // position, so the hierarchy is rebuilt as by setup.
    CsrMatrix moved = a;
    const int row = 5;
    ASSERT_EQ(moved.colIdx[moved.rowPtr[row]], 4);
    moved.colIdx[moved.rowPtr[row]] = 30;
    AmgHierarchy fresh;
    fresh.setup(moved);
    h.refresh(moved);
    EXPECT_EQ(h.levels[0].A.colIdx, moved.colIdx);
    ASSERT_EQ(h.levels.size(), fresh.levels.size());
    EXPECT_EQ(h.levels[1].A.values, fresh.levels[1].A.values);

    // The finest operator of the hierarchy itself may be passed back in.
    h.setup(h.levels[0].A);
    EXPECT_EQ(h.levels[0].A.colIdx, moved.colIdx);
    EXPECT_EQ(h.levels[1].A.values, fresh.levels[1].A.values);

    // A different size rebuilds too.
    const CsrMatrix bigger = poisson(40, 41);
    h.refresh(bigger);
    EXPECT_EQ(h.levels[0].A.rows, bigger.rows);
    EXPECT_EQ(h.levels[0].P.rows, bigger.rows);
}

// A five-point operator on nx x ny cells whose every seventh coupling (by the sum of its cells) is
// weak, with a little accumulation on the diagonal.
Rows weaklyCoupledRows(int nx, int ny) {
    Rows rows(nx * ny);
    const auto coefficient = [](int c, int o) { return (c + o) % 7 == 0 ? 0.01 : 1.0 + ((c * o) % 5); };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int c = j * nx + i;
            double diag = 1e-3;
            for (const int o : {c - nx, c - 1, c + 1, c + nx}) {
                if (o < 0 || o >= nx * ny || (o == c - 1 && i == 0) || (o == c + 1 && i == nx - 1)) continue;
                rows[c].push_back({o, -coefficient(std::min(c, o), std::max(c, o))});
                diag += coefficient(std::min(c, o), std::max(c, o));
            }
            rows[c].push_back({c, diag});
        }
    return rows;
}

// Stored zeros change no value of the hierarchy: a matrix with extra couplings of value 0 (beside
// weak couplings that the prolongator's filter zeroes) gives the same levels as the matrix without
// them, entry for entry, where the extra entries hold zeros; the multigrid's products and power
// iterations sum only the nonzero terms.
TEST(AmgSetup, StoredZerosChangeNoValueOfTheHierarchy) {
    const int nx = 90;
    const int ny = 90;
    const Rows rows = weaklyCoupledRows(nx, ny);
    Rows withZeros = rows;
    for (int c = 0; c + 2 * nx + 1 < nx * ny; c += 3) {
        withZeros[c].push_back({c + 2 * nx + 1, 0.0});
        withZeros[c + 2 * nx + 1].push_back({c, -0.0});
    }
    AmgHierarchy plain;
    plain.setup(csrFromRows(rows));
    AmgHierarchy zeros;
    zeros.setup(csrFromRows(withZeros));
    ASSERT_GT(plain.levels.size(), 2u);
    ASSERT_EQ(plain.levels.size(), zeros.levels.size());
    for (std::size_t l = 0; l < plain.levels.size(); ++l) {
        const AmgLevel& p = plain.levels[l];
        const AmgLevel& z = zeros.levels[l];
        // The finest operator is the input; the coarse ones are kept without stored zeros.
        if (l == 0) {
            EXPECT_GT(z.A.nonZeros(), p.A.nonZeros());
        } else {
            EXPECT_EQ(std::count(z.A.values.begin(), z.A.values.end(), 0.0), 0) << "level " << l;
        }
        EXPECT_TRUE(sameValues(p.A, z.A)) << "level " << l;
        EXPECT_EQ(p.invDiag, z.invDiag) << "level " << l;
        EXPECT_EQ(p.l1Weights, z.l1Weights) << "level " << l;
        if (l + 1 < plain.levels.size()) {
            ASSERT_EQ(p.P.columns(), z.P.columns()) << "level " << l;
            EXPECT_TRUE(sameValues(p.P, z.P)) << "level " << l;
        }
    }
}

// The set-up coarsens each coarse operator, and forms each Galerkin product, without the stored
// zeros that are inert there. The ILU(0) smoother needs the zeros (its fill follows the pattern), so
// its set-up takes every product in full: both give the same levels, bit for bit, while the
// Gauss-Seidel set-up builds fewer entries. The large case leaves the zeros out of its prolongator
// on a team of four (the full set-up drops them on one thread each).
TEST(AmgSetup, CoarseLevelsBuiltWithoutInertZerosAreThoseOfTheFullProducts) {
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    const struct {
        const char* name;
        CsrMatrix a;
        bool fewerBuilt;  // the full products hold stored zeros the Gauss-Seidel set-up leaves out
    } cases[] = {
        {"weakly coupled", csrFromRows(weaklyCoupledRows(90, 90)), true},
        {"heterogeneous", csrFromRows(heterogeneousRows(30, 30, 6)), true},
        {"poisson", poisson(60, 60), true},
        {"weakly coupled, large", csrFromRows(weaklyCoupledRows(300, 300)), true},
    };
    for (const auto& c : cases) {
        AmgOptions gaussSeidel;
        AmgOptions ilu = gaussSeidel;
        ilu.ilu0 = true;
        AmgHierarchy lean(gaussSeidel);
        lean.setup(c.a);
        AmgHierarchy full(ilu);
        full.setup(c.a);
        ASSERT_GT(lean.levels.size(), 2u) << c.name;
        ASSERT_EQ(lean.levels.size(), full.levels.size()) << c.name;
        double kept = 0.0;
        for (std::size_t l = 0; l < lean.levels.size(); ++l) {
            const AmgLevel& x = lean.levels[l];
            const AmgLevel& y = full.levels[l];
            EXPECT_EQ(x.A.rowPtr, y.A.rowPtr) << c.name << " level " << l;
            EXPECT_EQ(x.A.colIdx, y.A.colIdx) << c.name << " level " << l;
            EXPECT_EQ(x.A.values, y.A.values) << c.name << " level " << l;
            EXPECT_EQ(x.P.rowPtr, y.P.rowPtr) << c.name << " level " << l;
            EXPECT_EQ(x.P.colIdx, y.P.colIdx) << c.name << " level " << l;
            EXPECT_EQ(x.P.values, y.P.values) << c.name << " level " << l;
            EXPECT_EQ(x.R.values, y.R.values) << c.name << " level " << l;
            EXPECT_EQ(x.invDiag, y.invDiag) << c.name << " level " << l;
            EXPECT_EQ(x.l1Weights, y.l1Weights) << c.name << " level " << l;
            kept += x.A.nonZeros();
        }
        const double built = lean.operatorComplexity() * c.a.nonZeros();
        const double builtFull = full.operatorComplexity() * c.a.nonZeros();
        EXPECT_GE(built, kept) << c.name;
        if (c.fewerBuilt) {
            EXPECT_LT(built, builtFull) << c.name;
        }
        const std::vector<double> b = smoothRhs(c.a.rows);
        std::vector<double> x1(static_cast<std::size_t>(c.a.rows)), x2(x1.size());
        lean.apply(b.data(), x1.data());
        // The Gauss-Seidel cycle on the levels of the full set-up.
        full.options = gaussSeidel;
        full.apply(b.data(), x2.data());
        EXPECT_EQ(x1, x2) << c.name;
    }
    omp_set_num_threads(threads);
}

// m with a stored zero (+0 or -0 by turns) before and after the entries of every row, at columns the
// row does not store.
CsrMatrix withPaddingZeros(const CsrMatrix& m) {
    Rows rows(static_cast<std::size_t>(m.rows));
    const int cols = m.columns();
    for (int i = 0; i < m.rows; ++i) {
        std::set<int> stored;
        for (int p = m.rowPtr[i]; p < m.rowPtr[i + 1]; ++p) stored.insert(m.colIdx[p]);
        std::vector<int> free;
        for (int c = (i * 7) % cols; free.size() < 2 && static_cast<int>(stored.size() + free.size()) < cols;
             c = (c + 1) % cols)
            if (!stored.count(c)) free.push_back(c);
        if (!free.empty()) rows[i].push_back({free[0], i % 2 == 0 ? 0.0 : -0.0});
        for (int p = m.rowPtr[i]; p < m.rowPtr[i + 1]; ++p) rows[i].push_back({m.colIdx[p], m.values[p]});
        if (free.size() > 1) rows[i].push_back({free[1], i % 2 == 0 ? -0.0 : 0.0});
    }
    CsrMatrix padded = csrFromRows(rows);
    padded.cols = m.cols;
    return padded;
}

TEST(AmgCycle, ProlongatorsKeptWithoutStoredZerosCycleAsWithThem) {
    // The filtered weak couplings leave stored zeros in the smoothed prolongator and the coarse
    // operators; the hierarchy keeps P, R and the coarse operators without them. Zeros put back into
    // every row of them (+0 and -0) change no bit of the V-cycle.
    const CsrMatrix a = csrFromRows(weaklyCoupledRows(90, 90));
    AmgHierarchy kept;
    kept.setup(a);
    AmgHierarchy padded;
    padded.setup(a);
    ASSERT_GT(kept.levels.size(), 2u);
    for (std::size_t l = 0; l + 1 < kept.levels.size(); ++l) {
        const AmgLevel& level = kept.levels[l];
        EXPECT_EQ(std::count(level.P.values.begin(), level.P.values.end(), 0.0), 0) << "level " << l;
        const CsrMatrix pt = transpose(level.P);
        EXPECT_EQ(level.R.rowPtr, pt.rowPtr) << "level " << l;
        EXPECT_EQ(level.R.colIdx, pt.colIdx) << "level " << l;
        EXPECT_EQ(level.R.values, pt.values) << "level " << l;
        const CsrMatrix& coarse = kept.levels[l + 1].A;
        EXPECT_EQ(std::count(coarse.values.begin(), coarse.values.end(), 0.0), 0) << "level " << l;
        EXPECT_TRUE(sameValues(coarse, galerkinProduct(level.A, level.P))) << "level " << l;
        padded.levels[l].P = withPaddingZeros(level.P);
        padded.levels[l].R = withPaddingZeros(level.R);
        padded.levels[l + 1].A = withPaddingZeros(coarse);
        EXPECT_GT(padded.levels[l].P.nonZeros(), level.P.nonZeros()) << "level " << l;
    }
    // The products of a set-up that takes the zeros (for the ILU(0) smoother) built operators that
    // stored more entries than are kept.
    double keptEntries = 0.0;
    for (const AmgLevel& level : kept.levels) keptEntries += level.A.nonZeros();
    AmgOptions ilu;
    ilu.ilu0 = true;
    AmgHierarchy full(ilu);
    full.setup(a);
    EXPECT_GT(full.operatorComplexity() * a.nonZeros(), keptEntries + 1000.0);
    const std::vector<double> b = smoothRhs(a.rows);
    std::vector<double> x1(static_cast<std::size_t>(a.rows)), x2(static_cast<std::size_t>(a.rows));
    kept.apply(b.data(), x1.data());
    padded.apply(b.data(), x2.data());
    EXPECT_EQ(x1, x2);
}

}  // namespace
}  // namespace zan

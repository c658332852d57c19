// Block ILU(0): exact on chains and block-diagonal systems, the dropped fill on grids, singular pivots
// and the level-parallel schedule.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

#include "solvers/block_ilu.hpp"
#include "solvers/block_ilu_impl.hpp"
#include "solvers/cpr_test_systems.hpp"

namespace zan {
namespace {

template <int N>
double relativeError(const std::vector<double>& x, const Eigen::VectorXd& ref) {
    Eigen::Map<const Eigen::VectorXd> xv(x.data(), static_cast<Eigen::Index>(x.size()));
    return (xv - ref).norm() / ref.norm();
}

template <int N>
void expectChainExact(std::int32_t n, unsigned seed) {
    BlockPattern<N> a = testsys::randomChain<N>(n, seed);
    BlockPattern<N> f;
    factorBlockIlu0<N>(f, a);
    const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(n) * N, seed + 1);
    std::vector<double> x(r.size());
    applyBlockIlu0<N>(f, r.data(), x.data());
    const Eigen::VectorXd ref =
        testsys::toDense<N>(a).partialPivLu().solve(Eigen::Map<const Eigen::VectorXd>(r.data(), r.size()));
    EXPECT_LT(relativeError<N>(x, ref), 1e-12) << "N = " << N << ", n = " << n;
}

// Factors of a factorisation with a schedule laid out as the plain loops store them: the blocks
// right of the diagonal that they do not keep are the matrix's own, and the inverted pivots come from
// the schedule (the factors hold their blocks off the diagonal only, in order). Fails when a kept
// block has no place in the matrix's pattern or the storage sizes do not fit that layout.
template <int N>
std::vector<double> fullFactors(const BlockPattern<N>& f, const IluSchedule& s, const BlockPattern<N>& a) {
    constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    std::vector<double> out(a.values.size());
    EXPECT_EQ(f.rows, a.rows);
    EXPECT_TRUE(f.values.empty());
    EXPECT_EQ(s.factorValues.size(), (f.colIdx.size() - static_cast<std::size_t>(f.rows)) * nn);
    EXPECT_EQ(s.pivotValues.size(), static_cast<std::size_t>(f.rows) * nn);
    if (s.factorValues.size() != (f.colIdx.size() - static_cast<std::size_t>(f.rows)) * nn ||
        s.pivotValues.size() != static_cast<std::size_t>(f.rows) * nn)
        return out;
    std::int32_t offDiagonal = 0;
    for (std::int32_t i = 0; i < a.rows; ++i) {
        std::int32_t c = f.rowPtr[i];
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            const auto to = out.begin() + static_cast<std::ptrdiff_t>(p) * N * N;
            if (c < f.rowPtr[i + 1] && f.colIdx[c] == a.colIdx[p]) {
                const IluValue* from =
                    c == f.diagPos[i] ? s.pivotValues.data() + static_cast<std::size_t>(a.rows - 1 - i) * nn
                                      : s.factorValues.data() + static_cast<std::size_t>(offDiagonal++) * nn;
                std::copy(from, from + N * N, to);
                ++c;
            } else {
                std::copy(a.block(p), a.block(p) + N * N, to);
            }
        }
        EXPECT_EQ(c, f.rowPtr[i + 1]) << "row " << i;
    }
    return out;
}

// The plain loops' factors as factorisations with a schedule store them: each row eliminated in
// double from the stored rows above it, then the blocks the elimination writes (left of and on the
// diagonal, and right of it those an update changes) rounded to IluValue; the others stay the matrix's.
template <int N>
void storedPlainFactors(BlockPattern<N>& f, const BlockPattern<N>& a) {
    constexpr std::size_t nn = static_cast<std::size_t>(N) * N;
    f = a;
    IluSchedule updates;
    findIluUpdates(f.rows, f.rowPtr, f.colIdx, updates);
    const auto blocks = iludetail::plainBlocks<N>(f);
    std::vector<bool> changed(f.colIdx.size(), false);
    for (std::int32_t i = 0; i < f.rows; ++i) {
        iludetail::factorRow<N>(f, blocks, i, updates.updateStart.data(), updates.updatePairs.data());
        for (std::int32_t k = f.rowPtr[i]; k < f.diagPos[i]; ++k)
            for (std::int32_t t = updates.updateStart[k]; t < updates.updateStart[k + 1]; ++t)
                changed[static_cast<std::size_t>(updates.updatePairs[2 * static_cast<std::size_t>(t) + 1])] =
                    true;
        for (std::int32_t p = f.rowPtr[i]; p < f.rowPtr[i + 1]; ++p) {
            if (p > f.diagPos[i] && !changed[static_cast<std::size_t>(p)]) continue;
            for (std::size_t e = 0; e < nn; ++e)
                f.block(p)[e] = static_cast<double>(static_cast<IluValue>(f.block(p)[e]));
        }
    }
}

// x = (LU)^-1 r by the plain loops' sweeps over factors f of storedPlainFactors with every block
// right of the diagonal rounded as the streamed backward blocks store them.
template <int N>
void applyStreamedPlain(const BlockPattern<N>& f, const double* r, double* x) {
    BlockPattern<N> streamed = f;
    for (std::int32_t i = 0; i < f.rows; ++i)
        for (std::int32_t p = f.diagPos[i] + 1; p < f.rowPtr[i + 1]; ++p)
            for (int e = 0; e < N * N; ++e)
                streamed.block(p)[e] = static_cast<double>(static_cast<IluValue>(streamed.block(p)[e]));
    applyBlockIlu0<N>(streamed, r, x);
}

TEST(BlockIlu, BlockTridiagonalChainIsSolvedExactly) {
    expectChainExact<2>(1, 3);
    expectChainExact<2>(40, 5);
    expectChainExact<3>(60, 7);
    expectChainExact<5>(25, 11);
    expectChainExact<14>(8, 13);
}

TEST(BlockIlu, BlockDiagonalFactorsAreTheInvertedDiagonalBlocks) {
    constexpr int N = 3;
    BlockPattern<N> a = testsys::patternFromNeighbours<N>(std::vector<std::vector<std::int32_t>>(4));
    testsys::fillRandom<N>(a, 17);
    BlockPattern<N> f;
    factorBlockIlu0<N>(f, a);
    for (std::int32_t i = 0; i < a.rows; ++i) {
        Eigen::Map<const Eigen::Matrix<double, N, N, Eigen::RowMajor>> d(a.block(i));
        Eigen::Map<const Eigen::Matrix<double, N, N, Eigen::RowMajor>> inv(f.block(i));
        EXPECT_LT((inv - d.inverse()).norm(), 1e-13 * d.inverse().norm());
    }
}

// Scalar-level reference: incomplete LU on the block pattern computed from dense matrices, the
// update restricted to the stored block positions.
template <int N>
Eigen::MatrixXd denseBlockIlu(const BlockPattern<N>& a) {
    using Block = Eigen::Matrix<double, N, N>;
    const std::int32_t n = a.rows;
    std::vector<std::vector<bool>> present(static_cast<std::size_t>(n), std::vector<bool>(n, false));
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) present[i][a.colIdx[p]] = true;
    Eigen::MatrixXd m = testsys::toDense<N>(a);
    auto blk = [&](int i, int j) { return m.block(i * N, j * N, N, N); };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            if (!present[i][j]) continue;
            const Block l = blk(i, j) * Block(blk(j, j)).inverse();
            blk(i, j) = l;
            for (int c = j + 1; c < n; ++c)
                if (present[i][c] && present[j][c]) blk(i, c) -= l * blk(j, c);
        }
    }
    return m;  // L below (unit diagonal implied), U on and above the diagonal
}

TEST(BlockIlu, FivePointGridDropsOnlyTheFill) {
    constexpr int N = 2;
    BlockPattern<N> a = testsys::randomGrid<N>(5, 4, 1, 23, 1.0);
    BlockPattern<N> f;
    factorBlockIlu0<N>(f, a);

    const Eigen::MatrixXd lu = denseBlockIlu<N>(a);
    const Eigen::Index size = lu.rows();
    Eigen::MatrixXd lower = Eigen::MatrixXd::Identity(size, size);
    Eigen::MatrixXd upper = Eigen::MatrixXd::Zero(size, size);
    for (std::int32_t i = 0; i < a.rows; ++i)
        for (std::int32_t j = 0; j < a.rows; ++j) {
            if (j < i)
                lower.block(i * N, j * N, N, N) = lu.block(i * N, j * N, N, N);
            else
                upper.block(i * N, j * N, N, N) = lu.block(i * N, j * N, N, N);
        }
    const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(size), 29);
    const Eigen::Map<const Eigen::VectorXd> rv(r.data(), size);
    const Eigen::VectorXd ref = (lower * upper).partialPivLu().solve(rv);
    std::vector<double> x(r.size());
    applyBlockIlu0<N>(f, r.data(), x.data());
    EXPECT_LT(relativeError<N>(x, ref), 1e-12);

    // The dropped fill makes it inexact for the full matrix.
    const Eigen::VectorXd exact = testsys::toDense<N>(a).partialPivLu().solve(rv);
    EXPECT_GT(relativeError<N>(x, exact), 1e-6);
}

TEST(BlockIlu, SingularPivotBecomesIdentityAndSweepsComplete) {
    constexpr int N = 2;
    BlockPattern<N> a = testsys::randomChain<N>(3, 31);
    double* d = a.block(a.diagPos[0]);
    d[0] = 1.0;
    d[1] = 2.0;
    d[2] = 1.0;
    d[3] = 2.0;  // equal rows: singular
    BlockPattern<N> f;
    factorBlockIlu0<N>(f, a);
    const double* p = f.block(f.diagPos[0]);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_EQ(p[2], 0.0);
    EXPECT_EQ(p[3], 1.0);
    const std::vector<double> r = testsys::randomVector(6, 37);
    std::vector<double> x(6);
    applyBlockIlu0<N>(f, r.data(), x.data());
    for (double v : x) EXPECT_TRUE(std::isfinite(v));
    // Row 0 uses the identity pivot: x_0 = r_0 - U_01 x_1.
    const double* u01 = f.block(1);
    EXPECT_NEAR(x[0], r[0] - (u01[0] * x[2] + u01[1] * x[3]), 1e-14);
}

TEST(BlockIlu, ScheduleLevelsFollowTheWavefronts) {
    const auto nbrs = testsys::gridNeighbours(6, 4, 3);
    BlockPattern<2> a = testsys::patternFromNeighbours<2>(nbrs);
    IluSchedule s;
    buildIluSchedule(a.rows, a.rowPtr.data(), a.colIdx.data(), s);
    EXPECT_EQ(s.lowerLevels(), 6 + 4 + 3 - 2);
    EXPECT_EQ(s.upperLevels(), 6 + 4 + 3 - 2);
    EXPECT_EQ(s.lowerRows.size(), static_cast<std::size_t>(a.rows));
    // Cell (i, j, k) sits on wavefront i + j + k in both directions (counted from the far corner).
    std::vector<int> lowerLevel(static_cast<std::size_t>(a.rows), -1);
    for (std::int32_t l = 0; l < s.lowerLevels(); ++l)
        for (std::int32_t p = s.lowerStart[l]; p < s.lowerStart[l + 1]; ++p) lowerLevel[s.lowerRows[p]] = l;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 6; ++i) EXPECT_EQ(lowerLevel[(k * 4 + j) * 6 + i], i + j + k);
}

TEST(BlockIlu, LevelParallelRunMatchesSerialBitForBit) {
    constexpr int N = 3;
    BlockPattern<N> a = testsys::randomGrid<N>(30, 28, 25, 41, 1.0);  // 21000 rows, above the serial limit
    ASSERT_GT(a.rows, kIluSerialMaxRows);
    BlockPattern<N> serial;
    storedPlainFactors<N>(serial, a);
    BlockPattern<N> parallel;
    IluSchedule schedule;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(std::max(threads, 4));
    factorBlockIlu0<N>(parallel, schedule, a);
    ASSERT_FALSE(schedule.empty());
    EXPECT_EQ(fullFactors<N>(parallel, schedule, a), serial.values);
    // The grid's seven-point pattern changes no block right of the diagonal: the factors keep none.
    EXPECT_TRUE(schedule.keptUpper.empty());
    EXPECT_LT(parallel.values.size(), serial.values.size());

    const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(a.rows) * N, 43);
    std::vector<double> xs(r.size()), xp(r.size());
    applyStreamedPlain<N>(serial, r.data(), xs.data());
    applyBlockIlu0<N>(parallel, schedule, r.data(), xp.data());
    omp_set_num_threads(threads);
    EXPECT_EQ(xp, xs);
}

// A grid in natural order with one column of cells coupled over all its layers (a well), so that
// a few rows reach much farther than the bandwidth of the grid; cells renumbered by perm when given.
template <int N>
BlockPattern<N> gridWithWell(int nx, int ny, int nz, unsigned seed,
                             const std::vector<std::int32_t>& perm = {}) {
    std::vector<std::vector<std::int32_t>> nbrs = testsys::gridNeighbours(nx, ny, nz);
    const auto cell = [&](int i, int j, int k) { return static_cast<std::int32_t>((k * ny + j) * nx + i); };
    for (int k = 0; k < nz; ++k)
        for (int m = 0; m < nz; ++m)
            if (m != k) nbrs[static_cast<std::size_t>(cell(3, 4, k))].push_back(cell(3, 4, m));
    if (!perm.empty()) {
        std::vector<std::vector<std::int32_t>> renumbered(nbrs.size());
        for (std::size_t c = 0; c < nbrs.size(); ++c) {
            auto& row = renumbered[static_cast<std::size_t>(perm[c])];
            for (const std::int32_t j : nbrs[c]) row.push_back(perm[static_cast<std::size_t>(j)]);
        }
        nbrs.swap(renumbered);
    }
    BlockPattern<N> a = testsys::patternFromNeighbours<N>(nbrs);
    testsys::fillRandom<N>(a, seed);
    return a;
}

// The pattern of a dipping, faulted grid (cells meet the next column's cells over several layers)
// without the cells for which dropped(cell) holds, renumbered in their order, as inactive cells are.
template <int N, class Dropped>
BlockPattern<N> dippingGrid(int nx, int ny, int nz, Dropped&& dropped) {
    const std::vector<std::vector<std::int32_t>> all = testsys::dippingGridNeighbours(nx, ny, nz);
    std::vector<std::int32_t> index(all.size(), -1);
    std::int32_t active = 0;
    for (std::size_t c = 0; c < all.size(); ++c)
        if (!dropped(static_cast<std::int32_t>(c))) index[c] = active++;
    std::vector<std::vector<std::int32_t>> nbrs(static_cast<std::size_t>(active));
    for (std::size_t c = 0; c < all.size(); ++c) {
        if (index[c] < 0) continue;
        for (const std::int32_t j : all[c])
            if (index[static_cast<std::size_t>(j)] >= 0)
                nbrs[static_cast<std::size_t>(index[c])].push_back(index[static_cast<std::size_t>(j)]);
    }
    return testsys::patternFromNeighbours<N>(nbrs);
}

// Factorises and sweeps a with the schedule on teams of several sizes (the plans are made for the
// first), twice with new values into the same factors (the schedule kept) and once into new factors
// on another team; every factor and sweep equals the serial one bit for bit. planned: whether both
// directions must have plans (1) or not (0); -1: either.
template <int N>
void expectParallelIluEqualsSerial(BlockPattern<N> a, IluSchedule& schedule, int planned) {
    const int threads = omp_get_max_threads();
    BlockPattern<N> parallel;
    BlockPattern<N> serial;
    for (const unsigned seed : {11u, 12u}) {
        testsys::fillRandom<N>(a, seed);
        storedPlainFactors<N>(serial, a);
        const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(a.rows) * N, seed + 5);
        std::vector<double> xs(r.size());
        applyStreamedPlain<N>(serial, r.data(), xs.data());
        omp_set_num_threads(4);
        factorBlockIlu0<N>(parallel, schedule, a);
        ASSERT_FALSE(schedule.empty());
        if (planned >= 0) {
            EXPECT_EQ(!schedule.lowerPlan.empty() && !schedule.upperPlan.empty(), planned == 1);
        }
        EXPECT_EQ(fullFactors<N>(parallel, schedule, a), serial.values) << "seed " << seed;
        for (const int team : {4, 3, 7}) {
            omp_set_num_threads(team);
            std::vector<double> xp(r.size(), -1.0);
            applyBlockIlu0<N>(parallel, schedule, r.data(), xp.data());
            EXPECT_EQ(xp, xs) << "seed " << seed << ", team " << team;
        }
    }
    omp_set_num_threads(3);
    BlockPattern<N> other;
    factorBlockIlu0<N>(other, schedule, a);
    EXPECT_EQ(fullFactors<N>(other, schedule, a), serial.values) << "team of 3";
    omp_set_num_threads(threads);
}

// Every row of a plan by parts, before it runs, has waited (itself or through an earlier row of its
// part) for every row of another part that it reads, and each wait names the last row of a run of
// its part's order (each row the next index in the sweep direction). A part's order takes the rows of
// its own part that a row couples to in index order. Returns the number of waits.
std::size_t expectWaitsCoverReads(const BlockPattern<3>& a, const SweepPlan& plan) {
    const std::vector<int> part = sweepPlanParts(plan);
    const std::int32_t n = plan.rows;
    const std::int32_t step = plan.upper ? -1 : 1;
    const auto later = [&](std::int32_t x, std::int32_t y) { return plan.upper ? x < y : x > y; };
    const auto size = [&](int t) { return plan.partStart[t + 1] - plan.partStart[t]; };
    const auto rowAt = [&](int t, std::int32_t k) {
        return plan.partRows[static_cast<std::size_t>(plan.upper ? plan.partStart[t + 1] - 1 - k
                                                                 : plan.partStart[t] + k)];
    };
    std::vector<std::int32_t> position(static_cast<std::size_t>(n), -1);
    for (int t = 0; t < plan.threads; ++t)
        for (std::int32_t k = 0; k < size(t); ++k) position[static_cast<std::size_t>(rowAt(t, k))] = k;
    for (const std::int32_t k : position) EXPECT_GE(k, 0);
    for (int t = 0; t < plan.threads; ++t) {
        // covered[p]: the position of the latest row of part p waited for by the rows of part t so far.
        std::vector<std::int32_t> covered(static_cast<std::size_t>(plan.threads), -1);
        for (std::int32_t k = 0; k < size(t); ++k) {
            const std::int32_t i = rowAt(t, k);
            for (std::int32_t w = plan.waitStart[i]; w < plan.waitStart[i + 1]; ++w) {
                const std::int32_t row = plan.waitRows[w];
                const int p = part[static_cast<std::size_t>(row)];
                EXPECT_NE(p, t) << "row " << i;
                EXPECT_TRUE(later(i, row)) << "row " << i << " waits for a later row " << row;
                const std::int32_t next = position[static_cast<std::size_t>(row)] + 1;
                EXPECT_TRUE(next == size(p) || rowAt(p, next) != row + step) << "row " << row;
                std::int32_t& c = covered[static_cast<std::size_t>(p)];
                c = std::max(c, position[static_cast<std::size_t>(row)]);
            }
            for (std::int32_t q = a.rowPtr[i]; q < a.rowPtr[i + 1]; ++q) {
                const std::int32_t j = a.colIdx[q];
                const int p = part[static_cast<std::size_t>(j)];
                if (j == i) continue;
                if (p == t) {
                    EXPECT_EQ(position[static_cast<std::size_t>(j)] < k, later(i, j))
                        << "row " << i << " and its part's row " << j << " out of index order";
                } else if (later(i, j)) {
                    EXPECT_LE(position[static_cast<std::size_t>(j)], covered[static_cast<std::size_t>(p)])
                        << "row " << i << " reads row " << j << " unwaited";
                }
            }
        }
    }
    return plan.waitRows.size();
}

// Whether some part of the plan does not take its rows in ascending order.
// Whether every part sweeps its rows cross-section by cross-section (layers of `period` rows, lines of
// `line`): the line of a row within its layer never goes back along a part. Such plans need no part in
// ascending order for a coupling along a line.
bool byCrossSections(const SweepPlan& plan, std::int32_t period, std::int32_t line) {
    for (int t = 0; t < plan.threads; ++t)
        for (std::int32_t k = plan.partStart[t] + 1; k < plan.partStart[t + 1]; ++k)
            if (plan.partRows[k] % period / line < plan.partRows[k - 1] % period / line) return false;
    return true;
}

bool piecesOfLines(const SweepPlan& plan) {
    for (int t = 0; t < plan.threads; ++t)
        if (!std::is_sorted(plan.partRows.begin() + plan.partStart[t],
                            plan.partRows.begin() + plan.partStart[t + 1]))
            return true;
    return false;
}

// The pieces each line of a layer is cut into by the plans by parts.
constexpr std::size_t kLinePieces = 4;

TEST(BlockIlu, PlannedSweepsOfABandedSystemWithAWellMatchSerialBitForBit) {
    IluSchedule schedule;
    expectParallelIluEqualsSerial<3>(gridWithWell<3>(30, 28, 25, 3), schedule, 1);
    // The planes follow the grid's layers, not the well's reach over all of them.
    EXPECT_EQ(schedule.lowerPlan.plane, 30 * 28);
    EXPECT_EQ(schedule.upperPlan.plane, 30 * 28);
    // Their parts are swept as plans by parts, one partition for both sweeps, which then overlap
    // (the pattern is symmetric); a row waits only for rows of other parts, at most one per part.
    ASSERT_TRUE(schedule.lowerPlan.byParts());
    ASSERT_TRUE(schedule.upperPlan.byParts());
    EXPECT_EQ(schedule.lowerPlan.partRows, schedule.upperPlan.partRows);
    EXPECT_TRUE(schedule.sweepsOverlap);
    const std::vector<int> part = sweepPlanParts(schedule.lowerPlan);
    const SweepPlan& lower = schedule.lowerPlan;
    for (std::int32_t i = 0; i < lower.rows; ++i) {
        EXPECT_LE(lower.waitStart[i + 1] - lower.waitStart[i], lower.threads - 1);
        for (std::int32_t w = lower.waitStart[i]; w < lower.waitStart[i + 1]; ++w)
            ASSERT_NE(part[static_cast<std::size_t>(lower.waitRows[w])], part[static_cast<std::size_t>(i)]);
    }
    EXPECT_LT(lower.waitRows.size(), static_cast<std::size_t>(lower.rows) / 4);
    // A part's rows of a layer wait once per piece of a line for the part before it (after it,
    // backward), not row by row along the first line: one wait per layer, part boundary and piece.
    const BlockPattern<3> a = gridWithWell<3>(30, 28, 25, 3);
    EXPECT_LE(expectWaitsCoverReads(a, schedule.lowerPlan),
              static_cast<std::size_t>(25 * (lower.threads - 1) * kLinePieces));
    EXPECT_LE(expectWaitsCoverReads(a, schedule.upperPlan),
              static_cast<std::size_t>(25 * (lower.threads - 1) * kLinePieces));
}

// Non-neighbour connections over up to five layers make planes of rows too long: the rows are shared
// by strips of every layer, the same for both sweeps, at odd and even block sizes and odd grid sides;
// with inactive cells (the strips no longer exactly periodic) the results stay the serial ones too.
TEST(BlockIlu, StripPlansOfADippingGridMatchSerialBitForBit) {
    const auto none = [](std::int32_t) { return false; };
    IluSchedule schedule;
    expectParallelIluEqualsSerial<3>(dippingGrid<3>(29, 27, 27, none), schedule, 1);
    EXPECT_TRUE(schedule.lowerPlan.byParts());
    EXPECT_TRUE(schedule.upperPlan.byParts());
    EXPECT_EQ(schedule.lowerPlan.partStart, schedule.upperPlan.partStart);
    EXPECT_EQ(schedule.lowerPlan.partRows, schedule.upperPlan.partRows);
    EXPECT_TRUE(schedule.sweepsOverlap);
    const BlockPattern<3> dipping = dippingGrid<3>(29, 27, 27, none);
    EXPECT_GT(expectWaitsCoverReads(dipping, schedule.lowerPlan), 0u);
    EXPECT_GT(expectWaitsCoverReads(dipping, schedule.upperPlan), 0u);
    IluSchedule even;
    expectParallelIluEqualsSerial<2>(dippingGrid<2>(29, 27, 27, none), even, 1);
    EXPECT_TRUE(even.lowerPlan.byParts());
    // A coupling stored on one side only: the backward sweep waits for the whole forward one.
    std::vector<std::vector<std::int32_t>> nbrs = testsys::dippingGridNeighbours(29, 27, 27);
    nbrs[5000].push_back(100);
    IluSchedule oneSided;
    expectParallelIluEqualsSerial<3>(testsys::patternFromNeighbours<3>(nbrs), oneSided, 1);
    EXPECT_TRUE(oneSided.lowerPlan.byParts());
    EXPECT_FALSE(oneSided.sweepsOverlap);
    IluSchedule inactive;
    expectParallelIluEqualsSerial<3>(
        dippingGrid<3>(35, 31, 27, [](std::int32_t c) { return c % 7 == 3 || c % 53 < 5; }), inactive, -1);
}

// Plans by parts of grids of few layers take each part's rows of a layer by pieces of its lines; far
// couplings along a line that the pieces would take out of index order keep that part ascending, and
// couplings across parts, pieces and layers only add waits. Planned on several teams, the factors and
// sweeps equal the serial ones bit for bit on the plan's team and on another one.
TEST(BlockIlu, PlansByPiecesOfLinesMatchSerialBitForBitOnEveryTeam) {
    constexpr int nx = 64, ny = 64, nz = 5;
    const auto cell = [](int i, int j, int k) { return static_cast<std::int32_t>((k * ny + j) * nx + i); };
    const auto coupled = [](std::vector<std::vector<std::int32_t>> nbrs, std::int32_t a, std::int32_t b) {
        nbrs[static_cast<std::size_t>(a)].push_back(b);
        nbrs[static_cast<std::size_t>(b)].push_back(a);
        return nbrs;
    };
    const std::vector<std::vector<std::int32_t>> grid = testsys::gridNeighbours(nx, ny, nz);
    // A line's last cell coupled to the next line's first: the pieces would take them out of order.
    const std::vector<std::vector<std::int32_t>> alongLine =
        coupled(grid, cell(nx - 1, 29, 2), cell(0, 30, 2));
    // Cells coupled across parts, pieces and layers, both ways round.
    std::vector<std::vector<std::int32_t>> across = grid;
    for (int j = 0; j < ny; j += 3) {
        across = coupled(across, cell(2, j, 1), cell(nx - 3, ny - 1 - j, 3));
        across = coupled(across, cell(nx - 2, j, 4), cell(1, ny - 1 - j, 2));
    }
    struct Case {
        const char* name;
        std::vector<std::vector<std::int32_t>> nbrs;
        std::int32_t refused;  // a row whose part must keep ascending order, or -1
        int pieced;            // at least this many of the teams' plans take pieces of lines
    };
    const Case cases[] = {
        {"grid", grid, -1, 2},
        {"coupling along a line", alongLine, cell(nx - 1, 29, 2), 2},
        {"couplings across parts", across, -1, 1},
        {"dipping grid", testsys::dippingGridNeighbours(29, 27, 27), -1, 0},
    };
    const int threads = omp_get_max_threads();
    for (const Case& c : cases) {
        BlockPattern<3> a = testsys::patternFromNeighbours<3>(c.nbrs);
        testsys::fillRandom<3>(a, 21);
        BlockPattern<3> serial;
        storedPlainFactors<3>(serial, a);
        const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(a.rows) * 3, 22);
        std::vector<double> xs(r.size());
        applyStreamedPlain<3>(serial, r.data(), xs.data());
        int pieced = 0;  // teams whose plans take pieces of lines
        for (const int team : {2, 3, 4, 5, 8}) {
            omp_set_num_threads(team);
            IluSchedule schedule;
            BlockPattern<3> parallel;
            factorBlockIlu0<3>(parallel, schedule, a);
            const SweepPlan& lower = schedule.lowerPlan;
            if (lower.byParts() && piecesOfLines(lower)) {
                ++pieced;
                ASSERT_TRUE(schedule.upperPlan.byParts()) << c.name << ", team " << team;
                EXPECT_EQ(lower.partRows, schedule.upperPlan.partRows);
                expectWaitsCoverReads(a, lower);
                expectWaitsCoverReads(a, schedule.upperPlan);
            }
            if (pieced > 0 && c.refused >= 0 && !byCrossSections(lower, nx * ny, nx)) {
                const int t = sweepPlanParts(lower)[static_cast<std::size_t>(c.refused)];
                EXPECT_TRUE(std::is_sorted(lower.partRows.begin() + lower.partStart[t],
                                           lower.partRows.begin() + lower.partStart[t + 1]))
                    << c.name << ", team " << team;
            }
            EXPECT_EQ(fullFactors<3>(parallel, schedule, a), serial.values) << c.name << ", team " << team;
            for (const int applied : {team, team + 1}) {
                omp_set_num_threads(applied);
                std::vector<double> xp(r.size(), -1.0);
                applyBlockIlu0<3>(parallel, schedule, r.data(), xp.data());
                EXPECT_EQ(xp, xs) << c.name << ", planned on " << team << ", applied on " << applied;
            }
        }
        EXPECT_GE(pieced, c.pieced) << c.name;
    }
    omp_set_num_threads(threads);
}

TEST(BlockIlu, ScatteredNumberingFallsBackToLevelsWithUnchangedResults) {
    std::vector<std::int32_t> perm(30 * 28 * 25);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), std::mt19937(5));
    IluSchedule schedule;
    expectParallelIluEqualsSerial<2>(gridWithWell<2>(30, 28, 25, 4, perm), schedule, 0);
    EXPECT_GT(schedule.lowerLevels(), 1);
}

// Without plans the factorisation shares the levels, and the sweeps share them only when they are wide
// enough: narrow ones (the default limit on this scattered numbering) are swept serially, wide ones
// (no limit) on the team; both give the serial sweep bit for bit.
TEST(BlockIlu, NarrowLevelsAreSweptSeriallyWideOnesOnTheTeam) {
    constexpr int N = 3;
    std::vector<std::int32_t> perm(30 * 28 * 25);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), std::mt19937(9));
    const BlockPattern<N> a = gridWithWell<N>(30, 28, 25, 6, perm);
    BlockPattern<N> serial;
    storedPlainFactors<N>(serial, a);
    const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(a.rows) * N, 10);
    std::vector<double> xs(r.size());
    applyStreamedPlain<N>(serial, r.data(), xs.data());
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    for (const std::int32_t limit : {kIluMinLevelRowsPerThread, 0}) {
        IluSchedule schedule;
        schedule.minLevelRowsPerThread = limit;
        BlockPattern<N> parallel;
        factorBlockIlu0<N>(parallel, schedule, a);
        ASSERT_GT(schedule.lowerLevels(), 1);
        ASSERT_LT(a.rows, schedule.lowerLevels() * 4 * kIluMinLevelRowsPerThread);
        EXPECT_EQ(schedule.levelSweeps, limit == 0);
        EXPECT_EQ(fullFactors<N>(parallel, schedule, a), serial.values) << "limit " << limit;
        std::vector<double> xp(r.size(), -1.0);
        applyBlockIlu0<N>(parallel, schedule, r.data(), xp.data());
        EXPECT_EQ(xp, xs) << "limit " << limit;
    }
    omp_set_num_threads(threads);
}

// A schedule taken to factors that already hold another pattern of the same size is made anew for
// that pattern: the levels of a scattered numbering do not order the rows of a natural one.
TEST(BlockIlu, ScheduleFollowsThePatternItIsUsedWith) {
    constexpr int N = 2;
    std::vector<std::int32_t> perm(30 * 28 * 25);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), std::mt19937(7));
    const BlockPattern<N> scattered = gridWithWell<N>(30, 28, 25, 4, perm);
    const BlockPattern<N> natural = gridWithWell<N>(30, 28, 25, 5);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    IluSchedule own;
    IluSchedule shared;
    BlockPattern<N> holdsNatural;
    BlockPattern<N> holdsScattered;
    factorBlockIlu0<N>(holdsNatural, own, natural);
    factorBlockIlu0<N>(holdsScattered, shared, scattered);
    ASSERT_GT(shared.lowerLevels(), 1);
    factorBlockIlu0<N>(holdsNatural, shared, natural);
    BlockPattern<N> serial;
    storedPlainFactors<N>(serial, natural);
    EXPECT_EQ(fullFactors<N>(holdsNatural, shared, natural), serial.values);
    const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(natural.rows) * N, 8);
    std::vector<double> xs(r.size());
    std::vector<double> xp(r.size(), -1.0);
    applyStreamedPlain<N>(serial, r.data(), xs.data());
    applyBlockIlu0<N>(holdsNatural, shared, r.data(), xp.data());
    EXPECT_EQ(xp, xs);
    omp_set_num_threads(threads);
}

// The positions of the elimination's updates are kept with the schedule: factorising other patterns
// (a grid, a grid with a well, a block-diagonal one, the first grid again) into the same factors or
// into new ones must find them anew each time and give the factors computed from scratch.
TEST(BlockIlu, UpdatePositionsFollowEveryChangeOfPattern) {
    constexpr int N = 3;
    std::vector<BlockPattern<N>> patterns;
    patterns.push_back(testsys::randomGrid<N>(5, 4, 3, 51));
    patterns.push_back(gridWithWell<N>(6, 5, 4, 52));
    patterns.push_back(testsys::patternFromNeighbours<N>(std::vector<std::vector<std::int32_t>>(7)));
    testsys::fillRandom<N>(patterns.back(), 53);
    patterns.push_back(patterns.front());
    testsys::fillRandom<N>(patterns.back(), 54);
    IluSchedule schedule;
    BlockPattern<N> f;
    for (std::size_t c = 0; c < patterns.size(); ++c) {
        BlockPattern<N> reference;
        storedPlainFactors<N>(reference, patterns[c]);
        factorBlockIlu0<N>(f, schedule, patterns[c]);
        EXPECT_EQ(fullFactors<N>(f, schedule, patterns[c]), reference.values) << "pattern " << c;
        BlockPattern<N> fresh;  // same schedule, factors of another pattern before
        factorBlockIlu0<N>(fresh, schedule, patterns[c]);
        EXPECT_EQ(fullFactors<N>(fresh, schedule, patterns[c]), reference.values)
            << "pattern " << c << ", new factors";
    }
}

// Set-ups on a team, into the same factors and schedule, of a large pattern, again with new values,
// then of one whose row starts are the same but one column moved far down the list, then of the
// first again, and once more after the factors' own pattern was overwritten: each time the factors'
// pattern and values equal those made with a fresh schedule, and the factors those of the plain loops.
TEST(BlockIlu, RepeatedSetUpsFollowAColumnMovedUnderTheSameRowStarts) {
    constexpr int N = 2;
    const BlockPattern<N> first = gridWithWell<N>(30, 28, 25, 61);
    BlockPattern<N> moved = first;
    // Row i's last block couples it to the cell above; it is moved one column on (rows stay sorted).
    const std::int32_t i = first.rows - 2 * 30 * 28 - 7;
    const std::int32_t last = first.rowPtr[static_cast<std::size_t>(i) + 1] - 1;
    ASSERT_EQ(first.colIdx[static_cast<std::size_t>(last)], i + 30 * 28);
    moved.colIdx[static_cast<std::size_t>(last)] += 1;
    testsys::fillRandom<N>(moved, 62);
    BlockPattern<N> again = first;
    testsys::fillRandom<N>(again, 63);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    IluSchedule schedule;
    BlockPattern<N> f;
    const std::vector<const BlockPattern<N>*> order = {&first, &again, &moved, &first, &first};
    for (std::size_t c = 0; c < order.size(); ++c) {
        const BlockPattern<N>& a = *order[c];
        if (c + 1 == order.size()) std::fill(f.colIdx.begin(), f.colIdx.end(), 0);
        factorBlockIlu0<N>(f, schedule, a);
        IluSchedule freshSchedule;
        BlockPattern<N> fresh;
        factorBlockIlu0<N>(fresh, freshSchedule, a);
        EXPECT_EQ(f.rowPtr, fresh.rowPtr) << "set-up " << c;
        EXPECT_EQ(f.colIdx, fresh.colIdx) << "set-up " << c;
        EXPECT_EQ(f.diagPos, fresh.diagPos) << "set-up " << c;
        EXPECT_EQ(schedule.factorValues, freshSchedule.factorValues) << "set-up " << c;
        EXPECT_EQ(schedule.pivotValues, freshSchedule.pivotValues) << "set-up " << c;
        BlockPattern<N> serial;
        storedPlainFactors<N>(serial, a);
        EXPECT_EQ(fullFactors<N>(f, schedule, a), serial.values) << "set-up " << c;
        const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(a.rows) * N, 64);
        std::vector<double> xs(r.size());
        std::vector<double> xp(r.size(), -1.0);
        applyStreamedPlain<N>(serial, r.data(), xs.data());
        applyBlockIlu0<N>(f, schedule, r.data(), xp.data());
        EXPECT_EQ(xp, xs) << "set-up " << c;
    }
    omp_set_num_threads(threads);
}

// The update positions of a large pattern with far couplings, found on a team of four, against a
// direct search of every row (for each block left of the diagonal, each block right of the diagonal
// of the row it names whose column the row also holds), and the blocks the compact factors keep
// right of the diagonal against the set of blocks those updates change.
TEST(BlockIlu, UpdatesFoundOnATeamAreThoseOfADirectSearch) {
    constexpr int N = 2;
    const BlockPattern<N> a = gridWithWell<N>(30, 28, 25, 71);
    std::vector<std::int32_t> start;
    std::vector<std::int32_t> pairs;
    std::vector<std::int32_t> changed;
    for (std::int32_t i = 0; i < a.rows; ++i) {
        for (std::int32_t k = a.rowPtr[i]; k < a.rowPtr[i + 1]; ++k) {
            start.push_back(static_cast<std::int32_t>(pairs.size() / 2));
            const std::int32_t j = a.colIdx[k];
            if (j >= i) continue;
            for (std::int32_t q = a.rowPtr[j]; q < a.rowPtr[j + 1]; ++q) {
                if (a.colIdx[q] <= j) continue;
                for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                    if (a.colIdx[p] != a.colIdx[q]) continue;
                    pairs.push_back(q);
                    pairs.push_back(p);
                    if (a.colIdx[p] > i) changed.push_back(p);
                }
            }
        }
    }
    start.push_back(static_cast<std::int32_t>(pairs.size() / 2));
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    ASSERT_FALSE(changed.empty());

    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    IluSchedule updates;
    findIluUpdates(a.rows, a.rowPtr, a.colIdx, updates);
    EXPECT_EQ(updates.updateStart, start);
    EXPECT_EQ(updates.updatePairs, pairs);
    IluSchedule compact;
    BlockPattern<N> team;
    factorBlockIlu0<N>(team, compact, a);
    EXPECT_EQ(compact.keptUpper, changed);
    omp_set_num_threads(1);
    IluSchedule alone;
    BlockPattern<N> serial;
    factorBlockIlu0<N>(serial, alone, a);
    omp_set_num_threads(threads);
    EXPECT_EQ(compact.updateStart, alone.updateStart);
    EXPECT_EQ(compact.updatePairs, alone.updatePairs);
    EXPECT_EQ(team.colIdx, serial.colIdx);
    EXPECT_EQ(compact.factorValues, alone.factorValues);
    EXPECT_EQ(compact.pivotValues, alone.pivotValues);
}

TEST(BlockIlu, SmallSystemsClearTheSchedule) {
    constexpr int N = 2;
    BlockPattern<N> a = testsys::randomGrid<N>(4, 4, 1, 47);
    IluSchedule schedule;
    schedule.lowerStart = {0, 1};
    BlockPattern<N> f;
    factorBlockIlu0<N>(f, schedule, a);
    EXPECT_TRUE(schedule.empty());
}

// The elimination in plain scalar loops, in the factorisation's order: each multiplier and each
// update entry summed from 0 over m in ascending order, the updates of a row in ascending order of
// the eliminated block and then of the column.
template <int N>
BlockPattern<N> plainBlockIlu(BlockPattern<N> f) {
    constexpr int nn = N * N;
    std::vector<std::int32_t> where(static_cast<std::size_t>(f.rows), -1);
    for (std::int32_t i = 0; i < f.rows; ++i) {
        for (std::int32_t p = f.rowPtr[i]; p < f.rowPtr[i + 1]; ++p) where[f.colIdx[p]] = p;
        for (std::int32_t k = f.rowPtr[i]; k < f.rowPtr[i + 1] && f.colIdx[k] < i; ++k) {
            const std::int32_t j = f.colIdx[k];
            const double* d = f.block(f.diagPos[j]);
            double l[nn];
            for (int r = 0; r < N; ++r)
                for (int c = 0; c < N; ++c) {
                    double s = 0.0;
                    for (int m = 0; m < N; ++m) s += f.block(k)[r * N + m] * d[m * N + c];
                    l[r * N + c] = s;
                }
            std::copy(l, l + nn, f.block(k));
            for (std::int32_t q = f.rowPtr[j]; q < f.rowPtr[j + 1]; ++q) {
                const std::int32_t p = f.colIdx[q] > j ? where[f.colIdx[q]] : -1;
                if (p < 0) continue;
                for (int r = 0; r < N; ++r)
                    for (int c = 0; c < N; ++c) {
                        double s = 0.0;
                        for (int m = 0; m < N; ++m) s += l[r * N + m] * f.block(q)[m * N + c];
                        f.block(p)[r * N + c] -= s;
                    }
            }
        }
        for (std::int32_t p = f.rowPtr[i]; p < f.rowPtr[i + 1]; ++p) where[f.colIdx[p]] = -1;
        invertBlock<N>(f.block(f.diagPos[i]), f.block(f.diagPos[i]));
    }
    return f;
}

// The factors are those of the plain loops bit for bit (with a schedule: as stored in single
// precision), at even and odd block sizes, also with
// signed zeros, a zero block and values of very different magnitudes.
template <int N>
void expectFactorsOfThePlainLoops() {
    BlockPattern<N> a = gridWithWell<N>(6, 5, 4, 71);
    for (std::size_t e = 0; e < a.values.size(); e += 7) a.values[e] = -0.0;
    for (std::size_t e = 3; e < a.values.size(); e += 11) a.values[e] *= 1e150;
    for (std::size_t e = 5; e < a.values.size(); e += 13) a.values[e] *= 1e-150;
    std::fill(a.block(1), a.block(1) + N * N, 0.0);
    const BlockPattern<N> reference = plainBlockIlu<N>(a);
    BlockPattern<N> f;
    factorBlockIlu0<N>(f, a);
    ASSERT_EQ(f.values.size(), reference.values.size());
    EXPECT_EQ(std::memcmp(f.values.data(), reference.values.data(), f.values.size() * sizeof(double)), 0)
        << "N = " << N;
    // The factors with a schedule keep the blocks the well's fill changes and read the others from a.
    IluSchedule schedule;
    BlockPattern<N> kept;
    factorBlockIlu0<N>(kept, schedule, a);
    EXPECT_FALSE(schedule.keptUpper.empty()) << "N = " << N;
    // They are the plain loops' as stored in single precision, bit for bit.
    BlockPattern<N> stored;
    storedPlainFactors<N>(stored, a);
    const std::vector<double> full = fullFactors<N>(kept, schedule, a);
    ASSERT_EQ(full.size(), stored.values.size());
    EXPECT_EQ(std::memcmp(full.data(), stored.values.data(), full.size() * sizeof(double)), 0) << "N = " << N;
    const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(a.rows) * N, 73);
    std::vector<double> xs(r.size()), xk(r.size(), -1.0);
    applyStreamedPlain<N>(stored, r.data(), xs.data());
    applyBlockIlu0<N>(kept, schedule, r.data(), xk.data());
    EXPECT_EQ(std::memcmp(xs.data(), xk.data(), xs.size() * sizeof(double)), 0) << "N = " << N;
}

TEST(BlockIlu, FactorsAreThoseOfThePlainLoopsBitForBit) {
    expectFactorsOfThePlainLoops<2>();
    expectFactorsOfThePlainLoops<3>();
    expectFactorsOfThePlainLoops<4>();
    expectFactorsOfThePlainLoops<5>();
    expectFactorsOfThePlainLoops<14>();
}

// A grid above the serial limit with awkward backward rows: every 97th row couples to no row after
// it (an empty right part), and the cells of one column couple to one another over all layers and to
// no other cell after them, so that the factors keep the whole right part of those rows (the first
// layer's cell eliminates into every later one).
template <int N>
BlockPattern<N> awkwardBackwardRows(int nx, int ny, int nz, unsigned seed) {
    std::vector<std::vector<std::int32_t>> nbrs = testsys::gridNeighbours(nx, ny, nz);
    const auto well = [&](int k) { return static_cast<std::int32_t>((k * ny + 4) * nx + 3); };
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(nbrs.size()); ++r) {
        auto& row = nbrs[static_cast<std::size_t>(r)];
        const bool inWell = r % (nx * ny) == well(0);
        if (r % 97 == 5 || inWell)
            row.erase(std::remove_if(row.begin(), row.end(), [r](std::int32_t j) { return j > r; }),
                      row.end());
        if (inWell)
            for (int m = 0; m < nz; ++m) row.push_back(well(m));
    }
    BlockPattern<N> a = testsys::patternFromNeighbours<N>(nbrs);
    testsys::fillRandom<N>(a, seed);
    return a;
}

// Rows (other than the last) with nothing right of the diagonal, and rows whose whole non-empty right
// part the factors f keep.
template <int N>
std::pair<int, int> emptyAndWhollyKeptRows(const BlockPattern<N>& f, const BlockPattern<N>& a) {
    int empty = 0;
    int wholly = 0;
    for (std::int32_t i = 0; i + 1 < a.rows; ++i) {
        const std::int32_t right = a.rowPtr[i + 1] - a.diagPos[i] - 1;
        empty += right == 0 ? 1 : 0;
        wholly += right > 0 && f.rowPtr[i + 1] - f.diagPos[i] - 1 == right ? 1 : 0;
    }
    return {empty, wholly};
}

// The backward sweep from the streamed blocks gives the bits of the one that reads the matrix's rows
// (streamBackward off) and of the plain loops' factors, serially and on teams of 2, 3 and 4, over
// set-ups into one schedule of awkward patterns, a change of pattern, the first pattern again with new
// values (its stream's storage kept) and a system of one row.
TEST(BlockIlu, StreamedBackwardSweepMatchesTheMatrixReadingOneBitForBit) {
    constexpr int N = 3;
    const BlockPattern<N> awkward = awkwardBackwardRows<N>(30, 28, 25, 81);
    ASSERT_GT(awkward.rows, kIluSerialMaxRows);
    BlockPattern<N> awkwardAgain = awkward;
    testsys::fillRandom<N>(awkwardAgain, 82);
    const BlockPattern<N> well = gridWithWell<N>(30, 28, 25, 83);
    const BlockPattern<N> oneRow = testsys::randomGrid<N>(1, 1, 1, 84);
    const int threads = omp_get_max_threads();
    for (const int team : {1, 2, 3, 4}) {
        omp_set_num_threads(team);
        IluSchedule schedule;
        BlockPattern<N> f;
        const IluValue* storage = nullptr;
        const std::vector<const BlockPattern<N>*> order = {&awkward, &well, &awkward, &awkwardAgain, &oneRow};
        for (std::size_t c = 0; c < order.size(); ++c) {
            const BlockPattern<N>& a = *order[c];
            const std::string where = "team " + std::to_string(team) + ", set-up " + std::to_string(c);
            factorBlockIlu0<N>(f, schedule, a);
            ASSERT_TRUE(schedule.backwardFilled) << where;
            ASSERT_EQ(schedule.backwardEnd.size(), static_cast<std::size_t>(a.rows) + 1) << where;
            // Row by row from the last, the blocks right of the diagonal from the last (the factors'
            // where they keep it).
            const std::vector<double> full = fullFactors<N>(f, schedule, a);
            std::vector<double> expected;
            for (std::int32_t i = a.rows - 1; i >= 0; --i) {
                for (std::int32_t k = a.rowPtr[i + 1] - 1; k > a.diagPos[i]; --k)
                    expected.insert(expected.end(), full.begin() + static_cast<std::ptrdiff_t>(k) * N * N,
                                    full.begin() + static_cast<std::ptrdiff_t>(k + 1) * N * N);
            }
            // Stored rounded once: the factors' kept blocks as they hold them, the matrix's rounded.
            const std::vector<IluValue> rounded(expected.begin(), expected.end());
            ASSERT_EQ(schedule.backwardValues.size(), rounded.size()) << where;
            EXPECT_EQ(std::memcmp(schedule.backwardValues.data(), rounded.data(),
                                  rounded.size() * sizeof(IluValue)),
                      0)
                << where;
            if (c == 3) {
                EXPECT_EQ(schedule.backwardValues.data(), storage) << where << ": storage kept";
            }
            storage = schedule.backwardValues.data();
            if (&a == &awkward && c == 0) {
                const auto [empty, wholly] = emptyAndWhollyKeptRows<N>(f, a);
                EXPECT_GT(empty, 100) << where;
                EXPECT_GE(wholly, 20) << where;
            }
            IluSchedule matrixReading;
            matrixReading.streamBackward = false;
            BlockPattern<N> g;
            factorBlockIlu0<N>(g, matrixReading, a);
            EXPECT_FALSE(matrixReading.backwardFilled) << where;
            EXPECT_TRUE(matrixReading.backwardValues.empty()) << where;
            BlockPattern<N> plain;
            storedPlainFactors<N>(plain, a);
            const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(a.rows) * N, 85 + c);
            std::vector<double> xs(r.size(), -1.0), xm(r.size(), -2.0), xp(r.size(), -3.0);
            applyBlockIlu0<N>(f, schedule, r.data(), xs.data());
            applyBlockIlu0<N>(g, matrixReading, r.data(), xm.data());
            applyStreamedPlain<N>(plain, r.data(), xp.data());
            std::vector<double> xq(r.size(), -4.0);
            applyBlockIlu0<N>(plain, r.data(), xq.data());
            // The sweep that reads the matrix's rows reads its blocks as they are, the streamed one
            // as stored.
            EXPECT_EQ(std::memcmp(xm.data(), xq.data(), xs.size() * sizeof(double)), 0) << where;
            EXPECT_EQ(std::memcmp(xs.data(), xp.data(), xs.size() * sizeof(double)), 0) << where;
        }
    }
    omp_set_num_threads(threads);
}

// The sweeps that take the forward columns from the matrix's rows (for a start that reads them) give
// the bits of those that read the factors' columns, and finish each row once with its final value:
// serially, on teams by plans of a grid with a well, and on teams by the levels of a scattered one.
TEST(BlockIlu, ForwardSweepOnTheMatrixColumnsMatchesTheFactorsOnesBitForBit) {
    constexpr int N = 3;
    std::vector<std::int32_t> perm(30 * 28 * 25);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), std::mt19937(91));
    const BlockPattern<N> natural = gridWithWell<N>(30, 28, 25, 92);
    const BlockPattern<N> scattered = gridWithWell<N>(30, 28, 25, 93, perm);
    const int threads = omp_get_max_threads();
    for (const BlockPattern<N>* a : {&natural, &scattered}) {
        const std::vector<double> r = testsys::randomVector(static_cast<std::size_t>(a->rows) * N, 94);
        for (const int team : {1, 2, 4}) {
            omp_set_num_threads(team);
            IluSchedule schedule;
            schedule.minLevelRowsPerThread = 0;
            BlockPattern<N> f;
            factorBlockIlu0<N>(f, schedule, *a);
            ASSERT_TRUE(iludetail::compactFactors<N>(f, schedule));
            const std::string where =
                std::string(a == &natural ? "natural" : "scattered") + ", team " + std::to_string(team);
            if (team > 1) {
                EXPECT_EQ(schedule.lowerPlan.empty(), a == &scattered) << where;
                EXPECT_TRUE(iludetail::sweepsOnTeam(schedule)) << where;
            }
            std::vector<std::vector<double>> x(2, std::vector<double>(r.size(), -1.0));
            std::vector<std::vector<double>> finished(2, std::vector<double>(r.size(), -2.0));
            std::vector<std::vector<int>> calls(2, std::vector<int>(static_cast<std::size_t>(a->rows), 0));
            for (int m = 0; m < 2; ++m) {
                const auto start = [&](std::int32_t i, double* y) {
                    std::copy_n(r.data() + static_cast<std::size_t>(i) * N, N, y);
                };
                const auto finish = [&, m](std::int32_t i, const double* xi) {
                    std::copy_n(xi, N, finished[m].data() + static_cast<std::size_t>(i) * N);
                    ++calls[m][static_cast<std::size_t>(i)];
                };
                iludetail::sweepCompact<N>(f, schedule, start, finish, x[m].data(), m == 1);
            }
            EXPECT_EQ(std::memcmp(x[0].data(), x[1].data(), r.size() * sizeof(double)), 0) << where;
            EXPECT_EQ(std::memcmp(finished[1].data(), x[1].data(), r.size() * sizeof(double)), 0) << where;
            EXPECT_EQ(calls[1], std::vector<int>(static_cast<std::size_t>(a->rows), 1)) << where;
        }
    }
    omp_set_num_threads(threads);
}

}  // namespace
}  // namespace zan

// Checks of the reductions and the overlap exchange on the ranks mpirun starts (or alone, on one
// rank without MPI). Every rank runs every test; the run fails when any rank fails.
#include <HYPRE.h>
#include <gtest/gtest.h>
#include <mpi.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "parallel/ghost_exchange.hpp"
#include "parallel/partition.hpp"
#include "parallel/rank_solver.hpp"
#include "parallel/rank_solver_levels.hpp"
#include "parallel/ranks.hpp"

using zan::parallel::GhostExchange;
namespace par = zan::parallel;

namespace {

par::CellGraph planeGraph(int nx, int ny) {
    par::CellGraph g;
    g.cells = nx * ny;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int c = i + nx * j;
            for (int other : {i + 1 < nx ? c + 1 : -1, j + 1 < ny ? c + nx : -1})
                if (other >= 0) {
                    g.cell1.push_back(c);
                    g.cell2.push_back(other);
                    g.trans.push_back(1.0 + 0.1 * (c % 7));
                }
        }
    return g;
}

}  // namespace

TEST(Ranks, CountMatchesTheLauncherAndReductionsAgree) {
    const char* size = std::getenv("OMPI_COMM_WORLD_SIZE");
    const int n = par::rankCount(), r = par::rank();
    EXPECT_EQ(n, size ? std::atoi(size) : 1);
    EXPECT_EQ(par::launchedByMpirun(), size != nullptr);
    EXPECT_DOUBLE_EQ(par::sumOverRanks(double(r + 1)), n * (n + 1) / 2.0);
    EXPECT_EQ(par::sumOverRanks(std::int64_t(1) << 40), std::int64_t(n) << 40);
    EXPECT_DOUBLE_EQ(par::maxOverRanks(double(r)), n - 1.0);
    EXPECT_DOUBLE_EQ(par::minOverRanks(double(r) - 0.5), -0.5);
    EXPECT_EQ(par::allRanks(r != 1), n == 1);
    std::vector<double> v = {1.0, double(r)};
    par::sumOverRanks(v);
    EXPECT_DOUBLE_EQ(v[0], n);
    EXPECT_DOUBLE_EQ(v[1], n * (n - 1) / 2.0);
}

TEST(GhostExchange, CopiesEachGhostFromItsOwner) {
    const par::CellGraph g = planeGraph(12, 10);
    const par::Partition p = par::partitionCells(g, par::rankCount(), {{0, 13, 26}, {119, 107}});
    const par::RankCells mine = par::rankCells(g, p, par::rank());
    std::vector<std::int32_t> owners;
    for (std::int32_t c : mine.ghosts) owners.push_back(p.owner[c]);
    const GhostExchange exchange(mine.owned, mine.ghosts, owners);
    ASSERT_EQ(exchange.ownedCount(), std::int32_t(mine.owned.size()));
    ASSERT_EQ(exchange.ghostCount(), std::int32_t(mine.ghosts.size()));
    if (par::rankCount() > 1) {
        EXPECT_GT(mine.ghosts.size(), 0u);
    }
    for (int block : {1, 3}) {
        SCOPED_TRACE(block);
        std::vector<double> values((mine.owned.size() + mine.ghosts.size()) * block, -1.0);
        for (std::size_t k = 0; k < mine.owned.size(); ++k)
            for (int b = 0; b < block; ++b) values[k * block + b] = 10.0 * mine.owned[k] + b;
        exchange.exchange(values, block);
        exchange.exchange(values, block);  // a second exchange leaves the values as they are
        for (std::size_t k = 0; k < mine.ghosts.size(); ++k)
            for (int b = 0; b < block; ++b)
                EXPECT_EQ(values[(mine.owned.size() + k) * block + b], 10.0 * mine.ghosts[k] + b)
                    << mine.ghosts[k];
        // Every ghost is sent once, by its owner.
        EXPECT_EQ(par::sumOverRanks(exchange.bytesSent(block)),
                  par::sumOverRanks(std::int64_t(mine.ghosts.size()) * block * 8));
    }
}

TEST(GhostExchange, CountsItsTimeAndBytesInTheRanksLine) {
    const par::CellGraph g = planeGraph(12, 10);
    const par::Partition p = par::partitionCells(g, par::rankCount(), {});
    const par::RankCells mine = par::rankCells(g, p, par::rank());
    std::vector<std::int32_t> owners;
    for (std::int32_t c : mine.ghosts) owners.push_back(p.owner[c]);
    const GhostExchange exchange(mine.owned, mine.ghosts, owners);
    std::vector<double> values((mine.owned.size() + mine.ghosts.size()) * 3, 1.0);
    const std::int64_t bytes = par::exchangedBytes();
    const double seconds = par::exchangeSeconds(), reductions = par::reductionSeconds();
    exchange.exchange(values, 3);
    exchange.exchange(values, 3);
    EXPECT_EQ(par::exchangedBytes() - bytes, 2 * exchange.bytesSent(3));
    EXPECT_GE(par::exchangeSeconds(), seconds);
    par::sumOverRanks(1.0);
    EXPECT_GE(par::reductionSeconds(), reductions);
    if (!par::launchedByMpirun()) {
        // A process that mpirun did not start sends nothing and makes no MPI call.
        EXPECT_EQ(par::exchangedBytes(), 0);
        EXPECT_EQ(par::reductionSeconds(), 0.0);
    }
    // The line gives the largest volume of any rank over the Newton iterations.
    const double largest = par::maxOverRanks(double(par::exchangedBytes()));
    const std::string line = par::rankTimesLine(4);
    double exchangeS = -1.0, reductionS = -1.0, perIteration = -1.0;
    ASSERT_EQ(std::sscanf(line.c_str(),
                          "ranks: exchange %lf s, reductions %lf s, exchanged %lf bytes per rank and Newton "
                          "iteration",
                          &exchangeS, &reductionS, &perIteration),
              3)
        << line;
    EXPECT_EQ(line.back(), '\n');
    EXPECT_NEAR(perIteration, largest / 4.0, 0.5);
    EXPECT_GE(exchangeS, 0.0);
    EXPECT_GE(reductionS, 0.0);
}

TEST(GhostExchange, EveryRankRefusesListsThatDoNotMatchTheOwners) {
    if (par::rankCount() < 2) GTEST_SKIP() << "needs two ranks";
    // Rank 0 claims that rank 1 owns cell 0, one of its own; rank 1 finds it is asked for a cell it lacks.
    const std::vector<std::int32_t> owned = {par::rank()}, ghosts = par::rank() == 0
                                                                        ? std::vector<std::int32_t>{0}
                                                                        : std::vector<std::int32_t>{};
    const std::vector<std::int32_t> owners =
        par::rank() == 0 ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{};
    try {
        const GhostExchange exchange(owned, ghosts, owners);
        ADD_FAILURE() << "accepted on rank " << par::rank();
    } catch (const std::invalid_argument& e) {
        if (par::rank() == 1) {
            EXPECT_NE(std::string(e.what()).find("rank 0 reads cell 0 from rank 1"), std::string::npos)
                << e.what();
        }
    }
    // A rank that names itself as a ghost's owner stops every rank too.
    try {
        const GhostExchange exchange({par::rank()}, {99}, {par::rank()});
        ADD_FAILURE() << "accepted on rank " << par::rank();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("has owner"), std::string::npos) << e.what();
    }
}

namespace {

// A pressure-like block system on the plane graph: off-diagonal blocks -T C, diagonal blocks their
// sum plus an accumulation term, the pressure row coupled to the other unknowns. Every rank builds
// the whole of it the same way and keeps its own rows in local numbering.
template <int N>
struct PlaneSystem {
    zan::BlockPattern<N> local;
    std::vector<double> b, exact;  // own rows
};

template <int N>
void coupling(double t, double* blk, double sign) {
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            blk[r * N + c] += sign * t * (r == c ? 1.0 / (r + 1) : (c == 0 ? 0.1 : 0.02));
}

// `variant` 1 scales the couplings unevenly (the same pattern, other values); 2 also drops every
// fifth connection (another pattern).
template <int N>
PlaneSystem<N> planeSystem(const par::CellGraph& g, const par::RankCells& mine, int variant = 0) {
    std::map<int, int> local;
    for (std::size_t k = 0; k < mine.owned.size(); ++k) local[mine.owned[k]] = int(k);
    for (std::size_t k = 0; k < mine.ghosts.size(); ++k) local[mine.ghosts[k]] = int(mine.owned.size() + k);
    std::vector<std::vector<std::pair<int, double>>> neighbours(g.cells);
    for (std::size_t e = 0; e < g.cell1.size(); ++e) {
        if (variant == 2 && e % 5 == 0) continue;
        const double t =
            variant > 0 ? g.trans[e] * (1.0 + 40.0 * double((g.cell1[e] * 7 + 3) % 11)) : g.trans[e];
        neighbours[g.cell1[e]].emplace_back(g.cell2[e], t);
        neighbours[g.cell2[e]].emplace_back(g.cell1[e], t);
    }
    auto exactAt = [](int cell, int r) { return std::sin(0.37 * cell + r) + 2.0 * (r == 0); };
    PlaneSystem<N> out;
    zan::BlockPattern<N>& a = out.local;
    a.rows = int(mine.owned.size());
    a.rowPtr.assign(1, 0);
    for (int cell : mine.owned) {
        std::vector<std::pair<int, std::vector<double>>> row;  // local column, block
        std::vector<double> diagonal(N * N, 0.0);
        for (int r = 0; r < N; ++r) diagonal[r * N + r] = r == 0 ? 1e-3 : 1.0;
        if (N > 1) diagonal[1] = 0.3;
        for (auto [other, t] : neighbours[cell]) {
            std::vector<double> blk(N * N, 0.0);
            coupling<N>(t, blk.data(), -1.0);
            coupling<N>(t, diagonal.data(), 1.0);
            row.emplace_back(local.at(other), blk);
        }
        row.emplace_back(local.at(cell), diagonal);
        std::sort(row.begin(), row.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<double> bi(N, 0.0);
        for (auto& [column, blk] : row) {
            if (column == local.at(cell)) a.diagPos.push_back(a.blocks());
            a.colIdx.push_back(column);
            a.values.insert(a.values.end(), blk.begin(), blk.end());
            const int global = column < a.rows ? mine.owned[column] : mine.ghosts[column - a.rows];
            for (int r = 0; r < N; ++r)
                for (int c = 0; c < N; ++c) bi[r] += blk[r * N + c] * exactAt(global, c);
        }
        a.rowPtr.push_back(a.blocks());
        out.b.insert(out.b.end(), bi.begin(), bi.end());
        for (int r = 0; r < N; ++r) out.exact.push_back(exactAt(cell, r));
    }
    return out;
}

template <int N>
void solveOnRanks() {
    SCOPED_TRACE(N);
    const par::CellGraph g = planeGraph(24, 16);
    const par::Partition p = par::partitionCells(g, par::rankCount(), {{0, 25}});
    const par::RankCells mine = par::rankCells(g, p, par::rank());
    std::vector<std::int32_t> owners;
    for (std::int32_t c : mine.ghosts) owners.push_back(p.owner[c]);
    const GhostExchange exchange(mine.owned, mine.ghosts, owners);
    const PlaneSystem<N> s = planeSystem<N>(g, mine);
    par::RankCpr<N> cpr(exchange);
    cpr.setup(s.local);
    std::vector<double> x(s.b.size(), 0.0);
    const par::RankSolveResult r =
        par::rankFgmres<N>(exchange, s.local, cpr, s.b.data(), x.data(), 1e-10, 300, 40);
    EXPECT_TRUE(r.converged) << r.residual;
    double error = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) error = std::max(error, std::fabs(x[k] - s.exact[k]));
    EXPECT_LT(par::maxOverRanks(error), 1e-6);
    // The same count on every rank; a CPR-preconditioned solve of 384 cells takes a few tens.
    EXPECT_EQ(par::maxOverRanks(double(r.iterations)), double(r.iterations));
    EXPECT_LE(r.iterations, 60);
    if (par::rank() == 0)
        std::printf("block size %d on %d ranks: %d iterations\n", N, par::rankCount(), r.iterations);
}

}  // namespace

TEST(RankSolver, SolvesABlockSystemOfAllRanksToTheExactSolution) {
    if (!par::launchedByMpirun()) GTEST_SKIP() << "needs the ranks mpirun starts";
    solveOnRanks<2>();
    solveOnRanks<3>();
}

namespace {

struct PlaneRanks {
    explicit PlaneRanks(int nx = 24, int ny = 16) : graph(planeGraph(nx, ny)) {}
    par::CellGraph graph;
    par::Partition partition = par::partitionCells(graph, par::rankCount(), {{0, 25}});
    par::RankCells mine = par::rankCells(graph, partition, par::rank());
    std::vector<std::int32_t> owners = [this] {
        std::vector<std::int32_t> out;
        for (std::int32_t c : mine.ghosts) out.push_back(partition.owner[c]);
        return out;
    }();
    GhostExchange exchange{mine.owned, mine.ghosts, owners};
};

struct Solved {
    std::vector<double> x;
    par::RankSolveResult result;
    double residual = 0.0;  // ||b - A x|| / ||b|| over all ranks, from a product of its own
};

template <int N>
Solved solveWith(const PlaneRanks& ranks, par::RankCpr<N>& cpr, const PlaneSystem<N>& s,
                 const zan::BlockPattern<N>& a, bool reuse) {
    cpr.setup(a, reuse);
    Solved out;
    out.x.assign(s.b.size(), 0.0);
    out.result = par::rankFgmres<N>(ranks.exchange, a, cpr, s.b.data(), out.x.data(), 1e-10, 300, 40);
    std::vector<double> ax(s.b.size()), work;
    par::rankMultiply<N>(ranks.exchange, a, out.x.data(), ax.data(), work);
    double rr = 0.0, bb = 0.0;
    for (std::size_t k = 0; k < ax.size(); ++k) {
        rr += (s.b[k] - ax[k]) * (s.b[k] - ax[k]);
        bb += s.b[k] * s.b[k];
    }
    out.residual = std::sqrt(par::sumOverRanks(rr) / par::sumOverRanks(bb));
    return out;
}

// The local system of a run: the own rows, then a row per ghost (the solver must not read them).
template <int N>
zan::BlockPattern<N> withGhostRows(const zan::BlockPattern<N>& own, std::int32_t ghosts) {
    zan::BlockPattern<N> a = own;
    for (std::int32_t k = 0; k < ghosts; ++k) {
        a.diagPos.push_back(a.blocks());
        a.colIdx.push_back(own.rows + k);
        a.values.insert(a.values.end(), N * N, std::nan(""));
        a.rowPtr.push_back(a.blocks());
    }
    a.rows = own.rows + ghosts;
    return a;
}

}  // namespace

// The solver reads the own rows of a local system that holds the ghosts' rows too, without a copy:
// the answer is the one of the own rows alone, bit for bit.
TEST(RankSolver, ReadsOnlyTheOwnRowsOfALocalSystem) {
    if (!par::launchedByMpirun()) GTEST_SKIP() << "needs the ranks mpirun starts";
    const PlaneRanks ranks;
    const PlaneSystem<3> s = planeSystem<3>(ranks.graph, ranks.mine);
    const zan::BlockPattern<3> local = withGhostRows(s.local, ranks.exchange.ghostCount());
    par::RankCpr<3> ownOnly(ranks.exchange), whole(ranks.exchange);
    const Solved a = solveWith<3>(ranks, ownOnly, s, s.local, false);
    const Solved b = solveWith<3>(ranks, whole, s, local, false);
    EXPECT_TRUE(b.result.converged);
    EXPECT_EQ(a.result.iterations, b.result.iterations);
    EXPECT_EQ(a.x, b.x);
}

// From one Newton iteration to the next the pressure matrix takes the new values in place and the
// Krylov vectors stay: a set-up on new values of the same pattern gives the answer of a solver made
// for them, bit for bit; one that keeps the AMG hierarchy still solves them; a new pattern is
// never served by an old hierarchy.
TEST(RankSolver, TakesNewValuesInPlaceAndKeepsTheHierarchyOnlyOverTheSamePattern) {
    if (!par::launchedByMpirun()) GTEST_SKIP() << "needs the ranks mpirun starts";
    const PlaneRanks ranks;
    const PlaneSystem<3> first = planeSystem<3>(ranks.graph, ranks.mine, 0);
    const PlaneSystem<3> changed = planeSystem<3>(ranks.graph, ranks.mine, 1);
    const PlaneSystem<3> other = planeSystem<3>(ranks.graph, ranks.mine, 2);
    par::RankCpr<3> fresh(ranks.exchange), reused(ranks.exchange), kept(ranks.exchange);
    const Solved expected = solveWith<3>(ranks, fresh, changed, changed.local, false);
    EXPECT_TRUE(expected.result.converged);
    EXPECT_LT(expected.residual, 1e-9);

    solveWith<3>(ranks, reused, first, first.local, false);
    const Solved inPlace = solveWith<3>(ranks, reused, changed, changed.local, false);
    EXPECT_FALSE(reused.keptHierarchy());
    EXPECT_EQ(inPlace.result.iterations, expected.result.iterations);
    EXPECT_EQ(inPlace.x, expected.x);

    solveWith<3>(ranks, kept, first, first.local, false);
    const Solved stale = solveWith<3>(ranks, kept, changed, changed.local, true);
    EXPECT_TRUE(kept.keptHierarchy());
    EXPECT_TRUE(stale.result.converged) << stale.result.residual;
    EXPECT_LT(stale.residual, 1e-9);
    const Solved rebuilt = solveWith<3>(ranks, kept, other, other.local, true);
    EXPECT_FALSE(kept.keptHierarchy());
    EXPECT_TRUE(rebuilt.result.converged) << rebuilt.result.residual;
    EXPECT_LT(rebuilt.residual, 1e-9);
}

// A kept hierarchy is judged by the first solve on its fresh set-up: it serves while a solve takes at
// most 1.5 times those iterations, and a new set-up sets the count again.
TEST(RankSolver, KeepsTheHierarchyWhileItsSolvesStayNearItsFreshCount) {
    if (!par::launchedByMpirun()) GTEST_SKIP() << "needs the ranks mpirun starts";
    const PlaneRanks ranks;
    const PlaneSystem<3> s = planeSystem<3>(ranks.graph, ranks.mine, 0);
    par::RankCpr<3> cpr(ranks.exchange);
    EXPECT_FALSE(cpr.hierarchyServes());  // no set-up yet
    struct Case {
        bool keep;
        std::int32_t iterations;
        bool serves;
    };
    for (const Case& c : {Case{false, 10, true}, Case{true, 15, true}, Case{true, 16, false},
                          Case{false, 16, true}, Case{true, 24, true}, Case{true, 25, false}}) {
        cpr.setup(s.local, c.keep);
        EXPECT_EQ(cpr.keptHierarchy(), c.keep);
        cpr.noteIterations(c.iterations);
        EXPECT_EQ(cpr.hierarchyServes(), c.serves) << c.iterations;
    }
}

// On ranks the memory report counts the rank solver's arrays and hypre's coarse levels; the Krylov
// basis holds the vectors a solve used, not the whole restart's.
TEST(RankSolver, CountsItsStorageAndHoldsOnlyTheKrylovVectorsItUsed) {
    if (!par::launchedByMpirun()) GTEST_SKIP() << "needs the ranks mpirun starts";
    const PlaneRanks ranks;
    const PlaneSystem<3> s = planeSystem<3>(ranks.graph, ranks.mine, 0);
    par::RankCpr<3> cpr(ranks.exchange);
    const Solved solved = solveWith<3>(ranks, cpr, s, s.local, false);
    ASSERT_TRUE(solved.result.converged);
    const std::size_t n = s.b.size();
    const std::int32_t restart = 40;
    ASSERT_LT(solved.result.iterations, restart);
    const auto held = [](const std::vector<par::RankFgmresWork::Column>& columns) {
        std::size_t values = 0;
        for (const par::RankFgmresWork::Column& c : columns) values += c.capacity();
        return values;
    };
    EXPECT_LE(held(cpr.krylov.basis), n * static_cast<std::size_t>(solved.result.iterations + 1));
    EXPECT_LE(held(cpr.krylov.directions), n * static_cast<std::size_t>(solved.result.iterations));
    const auto storage = cpr.storage();
    // At least the ILU's blocks and factors, the Krylov vectors and hypre's pressure matrix.
    const std::int64_t blocks = static_cast<std::int64_t>(s.local.values.size() * sizeof(double));
    EXPECT_GE(storage.copies.least,
              blocks + static_cast<std::int64_t>(held(cpr.krylov.basis) * sizeof(double)));
    EXPECT_LE(storage.copies.least, storage.copies.held);
    // 384 cells coarsen to a few levels below the finest on the ranks together.
    EXPECT_GT(par::sumOverRanks(static_cast<double>(storage.hierarchy.held)), 0.0);
}

// The pressure stage's finest level runs on the rank's team: the same team gives the same bits, and
// a team of two solves in about the iterations of one thread.
TEST(RankSolver, GivesTheSameBitsOnTheSameTeamAndAboutTheIterationsOfOneThread) {
    if (!par::launchedByMpirun()) GTEST_SKIP() << "needs the ranks mpirun starts";
    // 56000 cells a rank: one and two ranks hold the run's time at more (the threads share the cores).
    if (par::rankCount() > 2) GTEST_SKIP() << "run at one and two ranks";
    // Enough own rows on every rank for its loops to run on the team.
    const PlaneRanks ranks(280, 200 * par::rankCount());
    const PlaneSystem<2> s = planeSystem<2>(ranks.graph, ranks.mine, 0);
    const int before = omp_get_max_threads();
    std::map<int, std::vector<Solved>> runs;
    for (int threads : {1, 2, 2}) {
        omp_set_num_threads(threads);
        par::RankCpr<2> cpr(ranks.exchange);
        runs[threads].push_back(solveWith<2>(ranks, cpr, s, s.local, false));
    }
    omp_set_num_threads(before);
    const Solved& alone = runs[1][0];
    const Solved &team = runs[2][0], &again = runs[2][1];
    for (const Solved* r : {&alone, &team, &again}) {
        EXPECT_TRUE(r->result.converged) << r->result.residual;
        EXPECT_LT(r->residual, 1e-9);
    }
    EXPECT_EQ(team.result.iterations, again.result.iterations);
    EXPECT_EQ(team.x, again.x);
    EXPECT_LE(team.result.iterations, alone.result.iterations * 13 / 10 + 1);
    if (par::rank() == 0)
        std::printf("%zu rows a rank on %d ranks: %d iterations alone, %d on a team of two\n",
                    ranks.mine.owned.size(), par::rankCount(), alone.result.iterations,
                    team.result.iterations);
}

namespace {

// The five-point Laplacian of an nx x ny plane (plus a small diagonal shift), its rows split over
// the ranks in contiguous ranges, as a hypre IJ matrix with BoomerAMG levels set up on it the way the
// rank solver's pressure stage sets them up.
struct PlaneLaplacian {
    // maxCoarse: the most rows hypre leaves on the coarsest level (hypre's own default 9).
    PlaneLaplacian(int nx, int ny, int maxCoarse = 9) {
        const int n = nx * ny, ranks = par::rankCount(), me = par::rank();
        lower = static_cast<HYPRE_BigInt>(std::int64_t(n) * me / ranks);
        upper = static_cast<HYPRE_BigInt>(std::int64_t(n) * (me + 1) / ranks) - 1;
        HYPRE_IJMatrixCreate(MPI_COMM_WORLD, lower, upper, lower, upper, &matrix);
        HYPRE_IJMatrixSetObjectType(matrix, HYPRE_PARCSR);
        HYPRE_IJMatrixInitialize(matrix);
        for (HYPRE_BigInt row = lower; row <= upper; ++row) {
            const int i = int(row % nx), j = int(row / nx);
            std::vector<HYPRE_BigInt> columns = {row};
            std::vector<double> values = {1e-3};
            for (auto [di, dj] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                if (i + di < 0 || i + di >= nx || j + dj < 0 || j + dj >= ny) continue;
                const double t = 1.0 + 0.5 * ((std::min(i, i + di) * 3 + std::min(j, j + dj) * 5) % 7);
                columns.push_back(row + di + HYPRE_BigInt(dj) * nx);
                values.push_back(-t);
                values[0] += t;
            }
            HYPRE_Int count = HYPRE_Int(columns.size());
            HYPRE_IJMatrixSetValues(matrix, 1, &count, &row, columns.data(), values.data());
        }
        HYPRE_IJMatrixAssemble(matrix);
        HYPRE_IJMatrixGetObject(matrix, reinterpret_cast<void**>(&parMatrix));
        for (HYPRE_IJVector* v : {&rhs, &solution}) {
            HYPRE_IJVectorCreate(MPI_COMM_WORLD, lower, upper, v);
            HYPRE_IJVectorSetObjectType(*v, HYPRE_PARCSR);
            HYPRE_IJVectorInitialize(*v);
            HYPRE_IJVectorAssemble(*v);
        }
        HYPRE_ParVector b = nullptr, x = nullptr;
        HYPRE_IJVectorGetObject(rhs, reinterpret_cast<void**>(&b));
        HYPRE_IJVectorGetObject(solution, reinterpret_cast<void**>(&x));
        HYPRE_BoomerAMGCreate(&amg);
        HYPRE_BoomerAMGSetMaxIter(amg, 1);
        HYPRE_BoomerAMGSetTol(amg, 0.0);
        HYPRE_BoomerAMGSetPrintLevel(amg, 0);
        HYPRE_BoomerAMGSetCoarsenType(amg, 10);
        HYPRE_BoomerAMGSetInterpType(amg, 6);
        HYPRE_BoomerAMGSetPMaxElmts(amg, 4);
        HYPRE_BoomerAMGSetStrongThreshold(amg, 0.5);
        HYPRE_BoomerAMGSetAggNumLevels(amg, 1);
        HYPRE_BoomerAMGSetKeepTranspose(amg, 1);
        HYPRE_BoomerAMGSetMaxCoarseSize(amg, maxCoarse);
        HYPRE_BoomerAMGSetup(amg, parMatrix, b, x);
    }
    ~PlaneLaplacian() {
        HYPRE_BoomerAMGDestroy(amg);
        HYPRE_IJMatrixDestroy(matrix);
        HYPRE_IJVectorDestroy(rhs);
        HYPRE_IJVectorDestroy(solution);
    }
    PlaneLaplacian(const PlaneLaplacian&) = delete;
    PlaneLaplacian& operator=(const PlaneLaplacian&) = delete;
    std::size_t rows() const { return static_cast<std::size_t>(upper - lower + 1); }

    HYPRE_BigInt lower = 0, upper = -1;
    HYPRE_IJMatrix matrix = nullptr;
    HYPRE_ParCSRMatrix parMatrix = nullptr;
    HYPRE_IJVector rhs = nullptr, solution = nullptr;
    HYPRE_Solver amg = nullptr;
};

// The symmetry check of the V-cycle on the plane Laplacian with hypre's coarsest size maxCoarse.
void checkVCycleSymmetry(int maxCoarse) {
    // 52000 rows a rank: enough for the levels' loops to run on the team.
    const PlaneLaplacian a(260, 200 * par::rankCount(), maxCoarse);
    par::AmgTeamCycle cycle(a.amg);
    EXPECT_GT(cycle.levels(), 2);
    EXPECT_TRUE(cycle.solvesCoarsestExactly());
    const std::size_t n = a.rows();
    std::vector<double> u(n), v(n), mu(n), mv(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double g = double(a.lower) + double(k);
        u[k] = std::sin(0.71 * g) + 0.3;
        v[k] = std::cos(1.37 * g) - 0.2 * std::sin(0.05 * g);
    }
    const int before = omp_get_max_threads();
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        omp_set_num_threads(threads);
        cycle.apply(u.data(), mu.data());
        cycle.apply(v.data(), mv.data());
        double vmu = 0.0, umv = 0.0, umu = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            vmu += v[k] * mu[k];
            umv += u[k] * mv[k];
            umu += u[k] * mu[k];
        }
        vmu = par::sumOverRanks(vmu);
        umv = par::sumOverRanks(umv);
        umu = par::sumOverRanks(umu);
        EXPECT_GT(umu, 0.0);  // positive definite as well
        EXPECT_NEAR(vmu, umv, 1e-11 * std::fabs(umu)) << vmu << " " << umv;
        std::vector<double> again(n);
        cycle.apply(u.data(), again.data());
        EXPECT_EQ(again, mu);
    }
    omp_set_num_threads(before);
}

}  // namespace

// The pressure stage's V-cycle is a symmetric operator on a symmetric level matrix (the backward
// sweeps after each coarse correction undo the order of the forward ones before it), over the ranks
// and on a team of threads, and gives the same bits for the same team.
TEST(RankSolver, VCycleIsSymmetricOverTheRanksAndOnTheTeam) {
    if (!par::launchedByMpirun()) GTEST_SKIP() << "needs the ranks mpirun starts";
    // hypre's own coarsest size and the rank solver's, whose coarsest level is solved exactly.
    for (const int maxCoarse : {9, par::AmgTeamCycle::kDirectRowsMax}) {
        SCOPED_TRACE(maxCoarse);
        checkVCycleSymmetry(maxCoarse);
    }
}

// The V-cycle of a hierarchy of one level (a matrix no larger than the coarsest level the cycle
// factors) is the exact solve on every rank, and one of several levels ends in the exact solve of
// its coarsest level: the same bits from the same right-hand side, twice.
TEST(RankSolver, VCycleSolvesASmallCoarsestLevelExactlyOnEveryRank) {
    if (!par::launchedByMpirun()) GTEST_SKIP() << "needs the ranks mpirun starts";
    const int ranks = par::rankCount();
    struct Case {
        int nx, ny, levelsAtLeast;
    };
    for (const Case c : {Case{12, 8 * ranks, 1}, Case{9, 50 / ranks, 1}, Case{120, 60 * ranks, 3}}) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny));
        const PlaneLaplacian a(c.nx, c.ny, par::AmgTeamCycle::kDirectRowsMax);
        par::AmgTeamCycle cycle(a.amg);
        EXPECT_TRUE(cycle.solvesCoarsestExactly());
        EXPECT_GE(cycle.levels(), c.levelsAtLeast);
        const std::size_t n = a.rows();
        std::vector<HYPRE_BigInt> rows(n);
        std::vector<double> u(n), b(n), x(n), again(n);
        for (std::size_t k = 0; k < n; ++k) {
            rows[k] = a.lower + HYPRE_BigInt(k);
            u[k] = std::sin(0.37 * double(rows[k])) + 1.5;
        }
        HYPRE_ParVector pu = nullptr, pb = nullptr;
        HYPRE_IJVectorSetValues(a.solution, HYPRE_Int(n), rows.data(), u.data());
        HYPRE_IJVectorGetObject(a.solution, reinterpret_cast<void**>(&pu));
        HYPRE_IJVectorGetObject(a.rhs, reinterpret_cast<void**>(&pb));
        HYPRE_ParCSRMatrixMatvec(1.0, a.parMatrix, pu, 0.0, pb);
        HYPRE_IJVectorGetValues(a.rhs, HYPRE_Int(n), rows.data(), b.data());
        cycle.apply(b.data(), x.data());
        cycle.apply(b.data(), again.data());
        EXPECT_EQ(again, x);
        if (cycle.levels() == 1) {
            double worst = 0.0;
            for (std::size_t k = 0; k < n; ++k) worst = std::max(worst, std::fabs(x[k] - u[k]));
            EXPECT_LT(par::maxOverRanks(worst), 1e-10) << "the one level is not solved exactly";
        } else {
            // One V-cycle from zero takes off most of the error.
            double error = 0.0, size = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                error += (x[k] - u[k]) * (x[k] - u[k]);
                size += u[k] * u[k];
            }
            EXPECT_LT(par::sumOverRanks(error), 0.25 * par::sumOverRanks(size));
        }
    }
}

// Checks of the reductions and the overlap exchange on the ranks mpirun starts (or alone, on one
// rank without MPI). Every rank runs every test; the run fails when any rank fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "parallel/ghost_exchange.hpp"
#include "parallel/partition.hpp"
#include "parallel/rank_solver.hpp"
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

template <int N>
PlaneSystem<N> planeSystem(const par::CellGraph& g, const par::RankCells& mine) {
    std::map<int, int> local;
    for (std::size_t k = 0; k < mine.owned.size(); ++k) local[mine.owned[k]] = int(k);
    for (std::size_t k = 0; k < mine.ghosts.size(); ++k) local[mine.ghosts[k]] = int(mine.owned.size() + k);
    std::vector<std::vector<std::pair<int, double>>> neighbours(g.cells);
    for (std::size_t e = 0; e < g.cell1.size(); ++e) {
        neighbours[g.cell1[e]].emplace_back(g.cell2[e], g.trans[e]);
        neighbours[g.cell2[e]].emplace_back(g.cell1[e], g.trans[e]);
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

// Checks of the reductions and the overlap exchange on the ranks mpirun starts (or alone, on one
// rank without MPI). Every rank runs every test; the run fails when any rank fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "parallel/ghost_exchange.hpp"
#include "parallel/partition.hpp"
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

int main(int argc, char** argv) {
    par::RunRanks ranks(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (par::rank() != 0)
        delete testing::UnitTest::GetInstance()->listeners().Release(
            testing::UnitTest::GetInstance()->listeners().default_result_printer());
    const int failed = RUN_ALL_TESTS() != 0 ? 1 : 0;
    return par::sumOverRanks(std::int64_t(failed)) > 0 ? 1 : 0;
}

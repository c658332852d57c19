#include "parallel/partition.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using zan::parallel::CellGraph;
using zan::parallel::Partition;
using zan::parallel::partitionCells;
using zan::parallel::partitionLine;
using zan::parallel::rankCells;

namespace partition_test {

// An nx x ny grid of cells, i fastest, with unit transmissibilities; `barrierI` >= 0 makes the
// connections between columns barrierI and barrierI + 1 a million times weaker.
CellGraph planeGraph(int nx, int ny, int barrierI = -1) {
    CellGraph g;
    g.cells = nx * ny;
    auto add = [&g](int a, int b, double t) {
        g.cell1.push_back(a);
        g.cell2.push_back(b);
        g.trans.push_back(t);
    };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int c = i + nx * j;
            if (i + 1 < nx) add(c, c + 1, i == barrierI ? 1e-6 : 1.0);
            if (j + 1 < ny) add(c, c + nx, 1.0);
        }
    return g;
}

std::int64_t recountCut(const CellGraph& g, const Partition& p) {
    std::int64_t cut = 0;
    for (std::size_t e = 0; e < g.cell1.size(); ++e) cut += p.owner[g.cell1[e]] != p.owner[g.cell2[e]];
    return cut;
}

}  // namespace partition_test

TEST(PartitionCells, OneRankOwnsEveryCellAndCutsNothing) {
    const CellGraph g = partition_test::planeGraph(5, 5);
    const Partition p = partitionCells(g, 1, {{0, 6}});
    EXPECT_TRUE(std::all_of(p.owner.begin(), p.owner.end(), [](int r) { return r == 0; }));
    EXPECT_EQ(partitionLine(p), "partition: 1 rank; cells per rank 25; cut connections 0; wells per rank 1");
}

TEST(PartitionCells, SplitsEvenlyAndCountsItsCutOnEveryRankCount) {
    const CellGraph g = partition_test::planeGraph(20, 20);
    for (int ranks : {2, 3, 4, 8}) {
        SCOPED_TRACE(ranks);
        const Partition p = partitionCells(g, ranks, {});
        ASSERT_EQ(p.owner.size(), 400u);
        ASSERT_EQ(p.cellsPerRank.size(), std::size_t(ranks));
        int total = 0;
        for (int n : p.cellsPerRank) {
            total += n;
            EXPECT_LE(std::abs(n - 400.0 / ranks), 0.05 * 400.0 / ranks + 1);
        }
        EXPECT_EQ(total, 400);
        EXPECT_EQ(p.cutConnections, partition_test::recountCut(g, p));
        // A compact split of a 20 x 20 square cuts far fewer than a random one (about 760 (R-1)/R).
        EXPECT_LT(p.cutConnections, 20 * ranks);
        EXPECT_EQ(partitionCells(g, ranks, {}).owner, p.owner);  // the same on every call
    }
}

TEST(PartitionCells, KeepsEachWellAndWellsSharingACellOnOneRank) {
    const CellGraph g = partition_test::planeGraph(20, 20);
    std::vector<int> diagonal, other;
    for (int k = 0; k < 20; ++k) diagonal.push_back(k + 20 * k);  // crosses every part of the plane
    other = {399 - 19, 10 * 21};                                  // shares cell 210 with the diagonal
    const std::vector<int> lone = {19};
    const Partition p = partitionCells(g, 4, {diagonal, other, lone});
    for (int c : diagonal) EXPECT_EQ(p.owner[c], p.owner[0]);
    for (int c : other) EXPECT_EQ(p.owner[c], p.owner[0]);
    int wells = 0;
    for (int w : p.wellsPerRank) wells += w;
    EXPECT_EQ(wells, 3);
    EXPECT_GE(p.wellsPerRank[p.owner[0]], 2);
}

TEST(PartitionCells, CutsAlongTheWeakestConnections) {
    const CellGraph g = partition_test::planeGraph(10, 10, 4);
    const Partition p = partitionCells(g, 2, {});
    EXPECT_EQ(p.cutConnections, 10);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) EXPECT_EQ(p.owner[i + 10 * j], p.owner[i < 5 ? 0 : 9]) << i << "," << j;
    EXPECT_NE(p.owner[0], p.owner[9]);
}

TEST(RankCells, GivesOwnedCellsAndTheOverlapLayer) {
    const CellGraph g = partition_test::planeGraph(6, 1);
    Partition p;
    p.ranks = 2;
    p.owner = {0, 0, 0, 1, 1, 1};
    const auto zero = rankCells(g, p, 0), one = rankCells(g, p, 1);
    EXPECT_EQ(zero.owned, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(zero.ghosts, (std::vector<int>{3}));
    EXPECT_EQ(one.owned, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(one.ghosts, (std::vector<int>{2}));
}

TEST(PartitionCells, RefusesWhatCannotBePartitioned) {
    const CellGraph g = partition_test::planeGraph(3, 1);
    CellGraph broken = g;
    broken.cell2.back() = 3;
    struct Case {
        const char* what;
        const CellGraph& graph;
        int ranks;
        std::vector<std::vector<int>> wells;
        const char* message;
    };
    const Case cases[] = {
        {"no rank", g, 0, {}, "at least 1"},
        {"connection outside the grid", broken, 2, {}, "connection cell 3 is outside the 3 cells"},
        {"well cell outside the grid", g, 2, {{1, 7}}, "well cell 7 is outside"},
        {"more ranks than cells", g, 4, {}, "4 ranks for 3 cells and wells"},
        {"a well joins the cells", g, 2, {{0, 1, 2}}, "2 ranks for 1 cells and wells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            partitionCells(c.graph, c.ranks, c.wells);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

#include "parallel/local_grid.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <utility>

#include "grid/grid_fixtures.hpp"

using zan::Grid;
using zan::parallel::localCells;
using zan::parallel::localGrid;
using zan::parallel::localOrder;
using zan::parallel::Partition;
using zan::parallel::partitionCells;
using zan::parallel::rankCells;

namespace local_grid_test {

// A 5 x 4 x 2 box with one inactive cell, so that active and global indices differ.
Grid wholeGrid() {
    const std::int32_t nx = 5, ny = 4, nz = 2;
    std::vector<std::int32_t> activity(static_cast<std::size_t>(nx * ny * nz), 1);
    activity[7] = 0;
    Grid::BuildInput input;
    const std::size_t n = activity.size();
    input.permI = zan::testing::filled(n, 1e-13);
    input.permJ = zan::testing::filled(n, 1e-13);
    input.permK = zan::testing::filled(n, 1e-14);
    Grid g;
    g.build(nx, ny, nz, zan::testing::boxes(nx, ny, nz, 10.0, 20.0, 5.0), activity, input, 0.0);
    return g;
}

}  // namespace local_grid_test

// On every rank count, each rank's local grid holds its own cells then its ghosts, the connections
// with an own end (no other), the boundary faces of its own cells and a lookup that finds every
// local cell, and no array of the whole grid; over the ranks the own cells, their volumes and the
// boundary faces add up to the whole grid's, and every connection is held by the ranks of its ends.
TEST(LocalGrid, KeepsOwnCellsGhostsAndTheirConnectionsOnEveryRankCount) {
    const Grid whole = local_grid_test::wholeGrid();
    const zan::parallel::CellGraph graph = zan::parallel::cellGraph(whole);
    for (const int ranks : {1, 2, 3, 4}) {
        SCOPED_TRACE(ranks);
        const Partition p = partitionCells(graph, ranks, {});
        std::int32_t owned = 0;
        std::size_t faces = 0;
        double volume = 0.0;
        std::map<std::pair<std::int32_t, std::int32_t>, int> held;  // whole-grid connection, ranks holding it
        for (int r = 0; r < ranks; ++r) {
            const zan::parallel::RankCells cells = rankCells(graph, p, r);
            const std::vector<std::int32_t> local = localOrder(cells);
            const auto own = static_cast<std::int32_t>(cells.owned.size());
            const Grid g = localGrid(whole, local, own);
            ASSERT_EQ(g.activeCount(), static_cast<std::int32_t>(local.size()));
            for (std::int32_t i = 0; i < g.activeCount(); ++i) {
                const auto w = static_cast<std::size_t>(local[static_cast<std::size_t>(i)]);
                EXPECT_EQ(g.activeCells[static_cast<std::size_t>(i)], whole.activeCells[w]);
                EXPECT_EQ(g.activeOf(whole.activeCells[w]), i);
                EXPECT_EQ(g.bulkVolume[static_cast<std::size_t>(i)], whole.bulkVolume[w]);
                if (i < own) volume += g.bulkVolume[static_cast<std::size_t>(i)];
            }
            std::int32_t mapped = 0;
            for (std::int32_t cell = 0; cell < whole.cellCount(); ++cell) mapped += g.activeOf(cell) >= 0;
            EXPECT_EQ(mapped, g.activeCount());
            // No array of the whole grid: the corners and the lookup are those of the local cells.
            EXPECT_TRUE(g.globalToActive.empty());
            EXPECT_EQ(g.localIndex.size(), local.size());
            EXPECT_EQ(g.corners.size(), local.size());
            for (const zan::CellConnection& c : g.connections) {
                EXPECT_TRUE(c.cell1 < own || c.cell2 < own);
                ++held[{local[static_cast<std::size_t>(c.cell1)], local[static_cast<std::size_t>(c.cell2)]}];
            }
            for (const zan::BoundaryFace& f : g.boundaryFaces) EXPECT_LT(f.cell, own);
            ASSERT_EQ(g.cellConnectionStart.size(), local.size() + 1);
            EXPECT_EQ(g.cellConnections.size(), 2 * g.connections.size());
            owned += own;
            faces += g.boundaryFaces.size();
        }
        EXPECT_EQ(owned, whole.activeCount());
        EXPECT_NEAR(volume, 10.0 * 20.0 * 5.0 * whole.activeCount(), 1e-6);
        EXPECT_EQ(faces, whole.boundaryFaces.size());
        ASSERT_EQ(held.size(), whole.connections.size());
        for (const zan::CellConnection& c : whole.connections) {
            const int ends =
                p.owner[static_cast<std::size_t>(c.cell1)] == p.owner[static_cast<std::size_t>(c.cell2)] ? 1
                                                                                                         : 2;
            EXPECT_EQ((held[{c.cell1, c.cell2}]), ends);
        }
    }
}

TEST(LocalGrid, CellRecordsFollowTheLocalOrderAndBadListsAreRefused) {
    const Grid whole = local_grid_test::wholeGrid();
    std::vector<zan::CellStatic> cells(static_cast<std::size_t>(whole.activeCount()));
    for (std::size_t c = 0; c < cells.size(); ++c) cells[c].poreVolume = static_cast<double>(c);
    const std::vector<zan::CellStatic> local = localCells(cells, {5, 2, 9});
    ASSERT_EQ(local.size(), 3u);
    EXPECT_EQ(local[0].poreVolume, 5.0);
    EXPECT_EQ(local[2].poreVolume, 9.0);
    EXPECT_THROW(localCells(cells, {whole.activeCount()}), std::invalid_argument);
    EXPECT_THROW(localGrid(whole, {1, 2, 1}, 2), std::invalid_argument);
    EXPECT_THROW(localGrid(whole, {1, whole.activeCount()}, 1), std::invalid_argument);
    EXPECT_THROW(localGrid(whole, {1, 2}, 3), std::invalid_argument);
}

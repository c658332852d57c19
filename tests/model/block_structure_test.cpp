// The block structure of the Newton matrix: each row holds its own cell, the other cell of each of its
// connections and, for a perforated cell, every cell its wells perforate, in ascending order. Filled
// from the grid's per-cell connection index on the team, or from the connection list when that index
// does not match the connections, the rows must be the same.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/assembly_states.hpp"
#include "solvers/block_system.hpp"

namespace zan {
namespace {

// Thread counts for one build each; restores the team size afterwards.
struct StructureTeam {
    int saved = omp_get_max_threads();
    explicit StructureTeam(int threads) { omp_set_num_threads(threads); }
    ~StructureTeam() { omp_set_num_threads(saved); }
    StructureTeam(const StructureTeam&) = delete;
    StructureTeam& operator=(const StructureTeam&) = delete;
};

// The rows a reservoir engineer writes down from the connections and the perforations.
std::vector<std::set<std::int32_t>> expectedRows(const Grid& grid, const std::vector<Well>& wells) {
    std::vector<std::set<std::int32_t>> rows(static_cast<std::size_t>(grid.activeCount()));
    for (std::size_t c = 0; c < rows.size(); ++c) rows[c].insert(static_cast<std::int32_t>(c));
    for (const CellConnection& cc : grid.connections) {
        rows[static_cast<std::size_t>(cc.cell1)].insert(cc.cell2);
        rows[static_cast<std::size_t>(cc.cell2)].insert(cc.cell1);
    }
    for (const Well& w : wells)
        for (const Perforation& a : w.perforations)
            for (const Perforation& b : w.perforations) rows[static_cast<std::size_t>(a.cell)].insert(b.cell);
    return rows;
}

Well perforatedWell(std::initializer_list<std::int32_t> cells) {
    Well w;
    for (const std::int32_t c : cells) {
        Perforation p;
        p.cell = c;
        w.perforations.push_back(p);
    }
    return w;
}

TEST(BlockStructure, RowsHoldTheirNeighboursAndWellCellsOnEveryTeam) {
    struct Case {
        std::string name;
        int threads;
        bool staleIndex;  // the grid's per-cell index no longer matches its connections
    };
    const std::vector<Case> cases = {
        {"one thread", 1, false},
        {"team of 4", 4, false},
        {"team of 3, stale index", 3, true},
        {"one thread, stale index", 1, true},
    };
    for (const Case& c : cases) {
        // 600 cells: the rows are filled on the team.
        modeltest::BlockModel<3> big(12, 10, 5, 4.0, true);
        Model<3>& m = *big.model;
        m.wells.push_back(perforatedWell({7, 127, 247, 367}));
        m.wells.push_back(perforatedWell({599}));
        if (c.staleIndex) {
            // Cell 0's first entry names a connection of two other cells.
            const std::size_t k = big.grid.connections.size() - 1;
            ASSERT_NE(big.grid.connections[k].cell1, 0);
            ASSERT_NE(big.grid.connections[k].cell2, 0);
            big.grid.cellConnections[static_cast<std::size_t>(big.grid.cellConnectionStart[0])] =
                static_cast<std::int32_t>(k);
        }
        BlockPattern<3> pattern;
        {
            const StructureTeam team(c.threads);
            m.buildPattern(pattern);
        }
        const auto rows = expectedRows(big.grid, m.wells);
        ASSERT_EQ(pattern.rows, static_cast<std::int32_t>(rows.size())) << c.name;
        ASSERT_EQ(pattern.rowPtr.size(), rows.size() + 1) << c.name;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::vector<std::int32_t> got(pattern.colIdx.begin() + pattern.rowPtr[r],
                                                pattern.colIdx.begin() + pattern.rowPtr[r + 1]);
            const std::vector<std::int32_t> want(rows[r].begin(), rows[r].end());
            ASSERT_EQ(got, want) << c.name << ", row " << r;
            ASSERT_EQ(pattern.colIdx[static_cast<std::size_t>(pattern.diagPos[r])],
                      static_cast<std::int32_t>(r))
                << c.name << ", row " << r;
        }
        // A well couples its perforated cells both ways.
        EXPECT_EQ(pattern.rowPtr[368] - pattern.rowPtr[367], static_cast<std::int32_t>(rows[367].size()));
        EXPECT_TRUE(rows[367].count(7) == 1 && rows[7].count(367) == 1);
    }
}

TEST(BlockStructure, PatternWithoutValuesThenWithWells) {
    // The run's start pattern (no wells yet) keeps no values, also where an older pattern had them;
    // the rebuild with the wells takes zero blocks for every row's columns.
    modeltest::BlockModel<3> big(12, 10, 5, 4.0, true);
    Model<3>& m = *big.model;
    BlockPattern<3> pattern;
    m.buildPattern(pattern);
    ASSERT_EQ(pattern.values.size(), pattern.colIdx.size() * 9);
    m.buildPattern(pattern, false);
    EXPECT_TRUE(pattern.values.empty());
    EXPECT_EQ(pattern.values.capacity(), 0u);
    const std::vector<std::int32_t> plainColumns = pattern.colIdx;
    m.wells.push_back(perforatedWell({7, 127, 247, 367}));
    m.buildPattern(pattern);
    const auto rows = expectedRows(big.grid, m.wells);
    std::size_t blocks = 0;
    for (const auto& row : rows) blocks += row.size();
    ASSERT_EQ(pattern.colIdx.size(), blocks);
    EXPECT_GT(blocks, plainColumns.size());
    ASSERT_EQ(pattern.values.size(), blocks * 9);
    EXPECT_TRUE(std::all_of(pattern.values.begin(), pattern.values.end(), [](double v) { return v == 0.0; }));
}

}  // namespace
}  // namespace zan

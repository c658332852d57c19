// The block structure of the Newton matrix: each row holds its own cell, the other cell of each of its
// connections and, for a perforated cell, every cell its wells perforate, in ascending order. Filled
// from the grid's per-cell connection index on the team, or from the connection list when that index
// does not match the connections, the rows must be the same.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/assembly_states.hpp"
#include "model/block_position.hpp"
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
        // Each entry of the per-cell connection index names the block of its connection in its cell's
        // row: (cell, second) when the cell is the connection's first, else (cell, first) complemented.
        const auto& entryBlock = m.faceWork().entryBlock;
        ASSERT_EQ(entryBlock.size(), big.grid.cellConnections.size()) << c.name;
        for (std::int32_t cell = 0; cell < pattern.rows; ++cell) {
            for (std::int32_t e = big.grid.cellConnectionStart[static_cast<std::size_t>(cell)];
                 e < big.grid.cellConnectionStart[static_cast<std::size_t>(cell) + 1]; ++e) {
                const CellConnection& cc = big.grid.connections[static_cast<std::size_t>(
                    big.grid.cellConnections[static_cast<std::size_t>(e)])];
                const std::int32_t v = entryBlock[static_cast<std::size_t>(e)];
                if (cc.cell1 != cell && cc.cell2 != cell) continue;  // the stale entry
                const bool first = cc.cell1 == cell;
                EXPECT_EQ(v >= 0, first) << c.name << ", entry " << e;
                EXPECT_EQ(v >= 0 ? v : ~v, blockPosition(pattern, cell, first ? cc.cell2 : cc.cell1))
                    << c.name << ", entry " << e;
            }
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

// The wells of a case and the change a schedule entry makes to them.
using WellEdit = void (*)(std::vector<Well>&);

TEST(BlockStructure, RebuildAfterAnEntryMatchesAFreshBuild) {
    struct Case {
        std::string name;
        WellEdit edit;
        bool sameStructure;  // whether the edited wells perforate as before
    };
    const std::vector<Case> cases = {
        {"wells kept", [](std::vector<Well>&) {}, true},
        {"wells made anew with the same perforations",
         [](std::vector<Well>& w) {
             w = {perforatedWell({7, 127, 247, 367}), perforatedWell({599})};
         },
         true},
        {"another kind and factor, same cells",
         [](std::vector<Well>& w) {
             w[0].injector = !w[0].injector;
             w[1].perforations[0].wi = 3.0;
         },
         true},
        {"perforation added", [](std::vector<Well>& w) { w[1].perforations.push_back(w[0].perforations[0]); },
         false},
        {"perforation removed", [](std::vector<Well>& w) { w[0].perforations.pop_back(); }, false},
        {"perforation moved", [](std::vector<Well>& w) { w[0].perforations[2].cell = 300; }, false},
        {"well added",
         [](std::vector<Well>& w) {
             w.push_back(perforatedWell({40, 41, 460}));
         },
         false},
        {"well removed", [](std::vector<Well>& w) { w.erase(w.begin()); }, false},
        {"perforation handed to the other well",
         [](std::vector<Well>& w) {
             w[1].perforations.insert(w[1].perforations.begin(), w[0].perforations.back());
             w[0].perforations.pop_back();
         },
         false},
    };
    for (const Case& c : cases) {
        modeltest::BlockModel<3> big(12, 10, 5, 4.0, true);
        Model<3>& m = *big.model;
        m.wells = {perforatedWell({7, 127, 247, 367}), perforatedWell({599})};
        BlockPattern<3> pattern;
        m.buildPattern(pattern);
        const std::vector<std::int32_t> before = pattern.colIdx;
        std::fill(pattern.values.begin(), pattern.values.end(), 1.5);
        c.edit(m.wells);
        m.buildPattern(pattern);

        // The same wells on a model that never built a structure.
        modeltest::BlockModel<3> fresh(12, 10, 5, 4.0, true);
        fresh.model->wells = m.wells;
        BlockPattern<3> want;
        fresh.model->buildPattern(want);
        EXPECT_EQ(pattern.rows, want.rows) << c.name;
        EXPECT_EQ(pattern.rowPtr, want.rowPtr) << c.name;
        EXPECT_EQ(pattern.colIdx, want.colIdx) << c.name;
        EXPECT_EQ(pattern.diagPos, want.diagPos) << c.name;
        EXPECT_EQ(m.faceWork().entryBlock, fresh.model->faceWork().entryBlock) << c.name;
        EXPECT_EQ(m.upwindDirections(), fresh.model->upwindDirections()) << c.name;
        EXPECT_EQ(pattern.colIdx == before, c.sameStructure) << c.name;
        const auto rows = expectedRows(big.grid, m.wells);
        std::size_t blocks = 0;
        for (const auto& row : rows) blocks += row.size();
        EXPECT_EQ(pattern.colIdx.size(), blocks) << c.name;
        // A structure that grew holds no more than its blocks.
        EXPECT_EQ(pattern.colIdx.capacity(), blocks) << c.name;
        ASSERT_EQ(pattern.values.size(), pattern.colIdx.size() * 9) << c.name;
        EXPECT_TRUE(std::all_of(pattern.values.begin(), pattern.values.end(), [](double v) {
            return v == 0.0;
        })) << c.name;

        // Another pattern, and one whose columns were overwritten, take the structure as well.
        BlockPattern<3> other;
        m.buildPattern(other, false);
        EXPECT_EQ(other.colIdx, want.colIdx) << c.name;
        std::fill(pattern.colIdx.begin(), pattern.colIdx.end(), 0);
        m.buildPattern(pattern);
        EXPECT_EQ(pattern.colIdx, want.colIdx) << c.name;
    }
}

// The wells of a schedule entry set on a model that built its structure for the wells before (none
// on the run's start pattern).
using WellSet = std::vector<Well> (*)();

TEST(BlockStructure, WellsAddedToAnEarlierStructureMatchAFreshBuild) {
    struct Case {
        std::string name;
        std::vector<Well> before;  // the wells of the first build
        WellSet wells;             // those of the second
        bool sameStructure;        // whether the wells add no block
    };
    const std::vector<Case> cases = {
        {"start pattern, then two wells",
         {},
         [] {
             return std::vector<Well>{perforatedWell({7, 127, 247, 367}), perforatedWell({599})};
         },
         false},
        {"start pattern, then a well in the first and last rows",
         {},
         [] {
             return std::vector<Well>{perforatedWell({0, 599, 300})};
         },
         false},
        {"start pattern, then wells sharing cells",
         {},
         [] {
             return std::vector<Well>{perforatedWell({5, 6, 245}), perforatedWell({245, 5, 480})};
         },
         false},
        {"start pattern, then wells of neighbouring cells only",
         {},
         [] {
             return std::vector<Well>{perforatedWell({7, 127}), perforatedWell({599})};
         },
         true},
        {"start pattern, then no wells", {}, [] { return std::vector<Well>{}; }, true},
        {"a well, then another added after it",
         {perforatedWell({7, 127, 247, 367})},
         [] {
             return std::vector<Well>{perforatedWell({7, 127, 247, 367}), perforatedWell({40, 41, 460})};
         },
         false},
        {"a well, then another put before it",
         {perforatedWell({7, 127, 247, 367})},
         [] {
             return std::vector<Well>{perforatedWell({40, 41, 460}), perforatedWell({7, 127, 247, 367})};
         },
         false},
    };
    for (const int threads : {1, 3}) {
        for (const Case& c : cases) {
            const std::string name = c.name + ", " + std::to_string(threads) + " thread(s)";
            const StructureTeam team(threads);
            modeltest::BlockModel<3> big(12, 10, 5, 4.0, true);
            Model<3>& m = *big.model;
            m.wells = c.before;
            BlockPattern<3> pattern;
            m.buildPattern(pattern, false);
            const std::vector<std::int32_t> before = pattern.colIdx;
            m.wells = c.wells();
            EXPECT_EQ(m.buildPattern(pattern), c.sameStructure) << name;

            modeltest::BlockModel<3> fresh(12, 10, 5, 4.0, true);
            fresh.model->wells = m.wells;
            BlockPattern<3> want;
            fresh.model->buildPattern(want);
            EXPECT_EQ(pattern.rows, want.rows) << name;
            EXPECT_EQ(pattern.rowPtr, want.rowPtr) << name;
            EXPECT_EQ(pattern.colIdx, want.colIdx) << name;
            EXPECT_EQ(pattern.diagPos, want.diagPos) << name;
            EXPECT_EQ(m.faceWork().entryBlock, fresh.model->faceWork().entryBlock) << name;
            EXPECT_EQ(m.upwindDirections(), fresh.model->upwindDirections()) << name;
            EXPECT_EQ(pattern.colIdx == before, c.sameStructure) << name;
            EXPECT_EQ(pattern.colIdx.capacity(), pattern.colIdx.size()) << name;
            ASSERT_EQ(pattern.values.size(), pattern.colIdx.size() * 9) << name;

            // The next entry with the same wells hands the merged structure out as it is; one that
            // drops a well builds it anew.
            EXPECT_TRUE(m.buildPattern(pattern)) << name;
            EXPECT_EQ(pattern.colIdx, want.colIdx) << name;
            if (!m.wells.empty()) {
                m.wells.pop_back();
                m.buildPattern(pattern);
                modeltest::BlockModel<3> fewer(12, 10, 5, 4.0, true);
                fewer.model->wells = m.wells;
                BlockPattern<3> wantFewer;
                fewer.model->buildPattern(wantFewer);
                EXPECT_EQ(pattern.colIdx, wantFewer.colIdx) << name;
                EXPECT_EQ(m.faceWork().entryBlock, fewer.model->faceWork().entryBlock) << name;
            }
        }
    }
}

TEST(BlockStructure, RebuildFollowsAChangedConnection) {
    // The same wells on a grid whose last connection now joins cell 0 to the last cell (its
    // per-cell index then no longer matches, and the rows come from the connection list).
    modeltest::BlockModel<3> big(12, 10, 5, 4.0, true);
    Model<3>& m = *big.model;
    m.wells = {perforatedWell({7, 127, 247, 367})};
    BlockPattern<3> pattern;
    m.buildPattern(pattern);
    CellConnection& last = big.grid.connections.back();
    ASSERT_NE(last.cell1, 0);
    last.cell1 = 0;
    last.cell2 = 599;
    m.buildPattern(pattern);
    const auto rows = expectedRows(big.grid, m.wells);
    for (std::size_t r : {std::size_t{0}, std::size_t{599}}) {
        const std::vector<std::int32_t> got(pattern.colIdx.begin() + pattern.rowPtr[r],
                                            pattern.colIdx.begin() + pattern.rowPtr[r + 1]);
        EXPECT_EQ(got, std::vector<std::int32_t>(rows[r].begin(), rows[r].end())) << "row " << r;
    }
    EXPECT_GE(blockPosition(pattern, 0, 599), 0);
    EXPECT_GE(blockPosition(pattern, 599, 0), 0);
}

// A change of one block of the caller's pattern, as a pattern built for other connections or wells
// would differ from the model's.
using PatternEdit = void (*)(BlockPattern<3>&);

// Inserts block (row, column) into the pattern's structure at its sorted place.
void insertBlock(BlockPattern<3>& p, std::int32_t row, std::int32_t column) {
    const auto first = p.colIdx.begin() + p.rowPtr[static_cast<std::size_t>(row)];
    const auto last = p.colIdx.begin() + p.rowPtr[static_cast<std::size_t>(row) + 1];
    p.colIdx.insert(std::lower_bound(first, last, column), column);
    for (std::size_t r = static_cast<std::size_t>(row) + 1; r < p.rowPtr.size(); ++r) ++p.rowPtr[r];
    for (std::size_t r = 0; r < p.diagPos.size(); ++r)
        p.diagPos[r] = static_cast<std::int32_t>(
            blockPosition(p, static_cast<std::int32_t>(r), static_cast<std::int32_t>(r)));
}

// The structure stays in the caller's pattern alone: the model keeps only each connection entry's
// block (4 bytes per entry), and hands the pattern out again only when a build would make it.
TEST(BlockStructure, CallersPatternIsTheOnlyCopyAndServesOnlyWhenABuildMakesIt) {
    struct Case {
        std::string name;
        PatternEdit edit;
        bool kept;  // whether the build hands the pattern out as it is
    };
    const std::vector<Case> cases = {
        {"unchanged", [](BlockPattern<3>&) {}, true},
        {"a block no connection or well makes", [](BlockPattern<3>& p) { insertBlock(p, 5, 300); }, false},
        {"a well's block gone, its row shortened",
         [](BlockPattern<3>& p) {
             // Row 7 holds cell 367 only through the well.
             const std::int32_t at = blockPosition(p, 7, 367);
             p.colIdx.erase(p.colIdx.begin() + at);
             for (std::size_t r = 8; r < p.rowPtr.size(); ++r) --p.rowPtr[r];
         },
         false},
        {"two columns of a row swapped",
         [](BlockPattern<3>& p) {
             std::swap(p.colIdx[static_cast<std::size_t>(p.rowPtr[20])],
                       p.colIdx[static_cast<std::size_t>(p.rowPtr[20]) + 1]);
         },
         false},
        {"a diagonal position off its block", [](BlockPattern<3>& p) { ++p.diagPos[40]; }, false},
        {"one row fewer",
         [](BlockPattern<3>& p) {
             p.rowPtr.pop_back();
             p.diagPos.pop_back();
             --p.rows;
         },
         false},
    };
    for (const Case& c : cases) {
        modeltest::BlockModel<3> big(12, 10, 5, 4.0, true);
        Model<3>& m = *big.model;
        m.wells = {perforatedWell({7, 127, 247, 367})};
        BlockPattern<3> want;
        m.buildPattern(want);
        const std::vector<std::int32_t> entries = m.faceWork().entryBlock;
        BlockPattern<3> pattern = want;
        c.edit(pattern);
        EXPECT_EQ(m.buildPattern(pattern), c.kept) << c.name;
        EXPECT_EQ(pattern.rows, want.rows) << c.name;
        EXPECT_EQ(pattern.rowPtr, want.rowPtr) << c.name;
        EXPECT_EQ(pattern.colIdx, want.colIdx) << c.name;
        EXPECT_EQ(pattern.diagPos, want.diagPos) << c.name;
        EXPECT_EQ(m.faceWork().entryBlock, entries) << c.name;
        EXPECT_EQ(pattern.values.size(), want.colIdx.size() * 9) << c.name;
        EXPECT_EQ(m.ownArrayBytes()[2],
                  static_cast<std::int64_t>(m.faceWork().entryBlock.capacity() * sizeof(std::int32_t)))
            << c.name;
        EXPECT_EQ(m.faceWork().entryBlock.size(), big.grid.cellConnections.size()) << c.name;
    }
}

}  // namespace
}  // namespace zan

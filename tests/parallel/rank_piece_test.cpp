/*
 * Packs a hand-built rank piece to bytes, unpacks it again and checks both the round trip and the
 * refusal of bad input. One fixture builder supplies a fresh piece to the tests, so damage done in
 * one place cannot reach another. The first test compares the unpacked piece with the one sent and
 * with the whole grid it was cut from. The other two spoil either the packed bytes or the piece
 * before packing, and expect a std::runtime_error.
 */
#include "parallel/rank_piece.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "grid/grid_fixtures.hpp"
#include "parallel/local_grid.hpp"

using zan::AquiferFace;
using zan::Grid;
using zan::parallel::packRankPiece;
using zan::parallel::RankPiece;
using zan::parallel::unpackRankPiece;

namespace rank_piece_test {

// A 5 x 4 x 2 box with block 7 inactive; the piece holds the first rank of two, with block 7's
// corners for a well's reference depth and a thermal record on one cell.
struct Fixture {
    // The uncut grid stays beside the piece so that a test can compare unpacked corners with their
    // source, by whole-grid block number.
    Grid whole;
    RankPiece piece;
};

// Takes the piece through the real chain of cell graph, partition, rank cells and local grid, so
// its indices fit together as in a run; the cell records, case arrays and aquifer faces are then
// filled in by hand. The later steps depend on the local order, which sets the size of each
// per-cell list.
Fixture fixture() {
    Fixture f;
    const std::int32_t nx = 5, ny = 4, nz = 2;
    std::vector<std::int32_t> activity(static_cast<std::size_t>(nx * ny * nz), 1);
    activity[7] = 0;
    Grid::BuildInput input;
    const std::size_t n = activity.size();
    input.permI = zan::testing::filled(n, 1e-13);
    input.permJ = zan::testing::filled(n, 2e-13);
    input.permK = zan::testing::filled(n, 1e-14);
    f.whole.build(nx, ny, nz, zan::testing::boxes(nx, ny, nz, 10.0, 20.0, 5.0), activity, input, 0.0);
    const zan::parallel::CellGraph graph = zan::parallel::cellGraph(f.whole);
    const zan::parallel::Partition p = zan::parallel::partitionCells(graph, 2, {});
    const zan::parallel::RankCells cells = zan::parallel::rankCells(graph, p, 0);
    RankPiece& piece = f.piece;
    piece.owned = static_cast<std::int32_t>(cells.owned.size());
    // These two differ by the one inactive block: 39 active cells out of 5 * 4 * 2 = 40.
    piece.wholeActiveCount = f.whole.activeCount();
    piece.wholeCellCount = f.whole.cellCount();
    piece.localToWhole = zan::parallel::localOrder(cells);
    // Owners follow the order of the ghosts, one entry for each; a list of another length is
    // refused.
    for (const std::int32_t g : cells.ghosts)
        piece.ghostOwner.push_back(p.owner[static_cast<std::size_t>(g)]);
    piece.ownedPerRank = p.cellsPerRank;
    piece.wells = {"PROD", "INJ"};
    piece.partitionLine = zan::parallel::partitionLine(p);
    piece.grid = zan::parallel::localGrid(f.whole, piece.localToWhole, piece.owned, {7});
    // Pore volume and depth differ from cell to cell, so records that arrive swapped or shifted
    // fail the comparison: local cell 4 gets 104, 2004 and rock type 4 % 3 = 1.
    for (std::size_t c = 0; c < piece.localToWhole.size(); ++c) {
        zan::CellStatic cell;
        cell.poreVolume = 100.0 + static_cast<double>(c);
        cell.depth = 2000.0 + static_cast<double>(c);
        cell.rockType = static_cast<std::int32_t>(c % 3);
        cell.surfactantRegion = -1;
        cell.meanPermeability = 1e-13;
        piece.cells.push_back(cell);
    }
    // Only this cell gets a thermal record, so the round trip covers both a record that is there
    // and one that is not.
    piece.cells[1].thermalToWrite().rockConductivity = 2.5;
    // The case's arrays at the local cells: one given, one not, and a region array.
    const std::size_t local = piece.localToWhole.size();
    piece.caseReals = {zan::testing::filled(local, 0.25), {}};
    piece.caseWholes = {std::vector<std::int32_t>(local, 2)};
    piece.caseValues = {2.5e7};
    // Two aquifers: one with a bottom face and a lateral face of own cells, one without a face here.
    piece.aquiferFaces = {{{0, 2, 1, 10.0, 10.0}, {1, 0, -1, 4.0, 8.0}}, {}};
    return f;
}

}  // namespace rank_piece_test

// What rank 0 sends a rank reads back field for field: the local grid with its lookup and the
// corners of its cells and of the inactive block its wells name, the cell records, the domain's
// pieces; the connection index is rebuilt on the receiving side.
TEST(RankPiece, ReadsBackWhatWasPacked) {
    const rank_piece_test::Fixture f = rank_piece_test::fixture();
    const RankPiece& sent = f.piece;
    const RankPiece got = unpackRankPiece(packRankPiece(sent));
    const Grid& g = got.grid;
    EXPECT_EQ(g.nx, 5);
    EXPECT_EQ(g.nz, 2);
    EXPECT_EQ(g.activeCells, sent.grid.activeCells);
    EXPECT_TRUE(g.globalToActive.empty());
    ASSERT_EQ(g.localIndex.size(), sent.grid.localIndex.size());
    ASSERT_EQ(g.corners.size(), g.localIndex.size());
    EXPECT_EQ(g.localIndex.size(), sent.localToWhole.size() + 1);  // the local cells and block 7
    // Block 7 is in the lookup for its corners alone: it has an entry but no active index, hence
    // the -1.
    EXPECT_EQ(g.activeOf(7), -1);
    // The assertion ends the test on a null pointer, before the next line dereferences it.
    ASSERT_NE(g.cornersOf(7), nullptr);
    EXPECT_EQ(*g.cornersOf(7), f.whole.corners[7]);
    // Goes from local index to whole-grid block and back, which proves that the lookup and the
    // active list agree after unpacking.
    for (std::int32_t i = 0; i < g.activeCount(); ++i) {
        const std::int32_t global = g.activeCells[static_cast<std::size_t>(i)];
        EXPECT_EQ(g.activeOf(global), i);
        EXPECT_EQ(*g.cornersOf(global), f.whole.corners[static_cast<std::size_t>(global)]);
    }
    EXPECT_EQ(g.bulkVolume, sent.grid.bulkVolume);
    EXPECT_EQ(g.centres, sent.grid.centres);
    EXPECT_EQ(g.extents, sent.grid.extents);
    // Sizes are asserted first because the loop indexes both lists by the same k.
    ASSERT_EQ(g.connections.size(), sent.grid.connections.size());
    for (std::size_t k = 0; k < g.connections.size(); ++k) {
        EXPECT_EQ(g.connections[k].cell1, sent.grid.connections[k].cell1);
        EXPECT_EQ(g.connections[k].cell2, sent.grid.connections[k].cell2);
        EXPECT_EQ(g.connections[k].trans, sent.grid.connections[k].trans);
    }
    EXPECT_EQ(g.connectionCentres, sent.grid.connectionCentres);
    EXPECT_EQ(g.boundaryFaces.size(), sent.grid.boundaryFaces.size());
    EXPECT_EQ(g.cellConnectionStart, sent.grid.cellConnectionStart);
    EXPECT_EQ(g.cellConnections, sent.grid.cellConnections);
    ASSERT_EQ(got.cells.size(), sent.cells.size());
    for (std::size_t c = 0; c < got.cells.size(); ++c) {
        EXPECT_EQ(got.cells[c].poreVolume, sent.cells[c].poreVolume);
        EXPECT_EQ(got.cells[c].depth, sent.cells[c].depth);
        EXPECT_EQ(got.cells[c].rockType, sent.cells[c].rockType);
        EXPECT_EQ(got.cells[c].surfactantRegion, -1);
        EXPECT_EQ(got.cells[c].thermalRock.holds(), c == 1);
    }
    EXPECT_EQ(got.cells[1].thermal().rockConductivity, 2.5);
    EXPECT_EQ(got.owned, sent.owned);
    // Written as numbers, not read from the sent piece, so a wrong count in the fixture shows up
    // too.
    EXPECT_EQ(got.wholeActiveCount, 39);
    EXPECT_EQ(got.wholeCellCount, 40);
    EXPECT_EQ(got.localToWhole, sent.localToWhole);
    EXPECT_EQ(got.ghostOwner, sent.ghostOwner);
    EXPECT_EQ(got.ownedPerRank, sent.ownedPerRank);
    EXPECT_EQ(got.wells, sent.wells);
    EXPECT_EQ(got.partitionLine, sent.partitionLine);
    EXPECT_EQ(got.caseReals, sent.caseReals);
    EXPECT_EQ(got.caseWholes, sent.caseWholes);
    EXPECT_EQ(got.caseValues, sent.caseValues);
    ASSERT_EQ(got.aquiferFaces.size(), 2u);
    ASSERT_EQ(got.aquiferFaces[0].size(), 2u);
    EXPECT_TRUE(got.aquiferFaces[1].empty());
    const AquiferFace& face = got.aquiferFaces[0][1];
    EXPECT_EQ(face.cell, 1);
    EXPECT_EQ(face.axis, 0);
    EXPECT_EQ(face.side, -1);
    EXPECT_EQ(face.area, 4.0);
    EXPECT_EQ(face.weight, 8.0);
}

// Bytes cut short anywhere, or with more after the piece, are refused rather than read past.
TEST(RankPiece, RefusesTruncatedAndOverlongBytes) {
    const std::vector<std::uint8_t> bytes = packRankPiece(rank_piece_test::fixture().piece);
    // Tries each length from 0 to 64, then steps by 37 (101, 138 and so on) to keep the run short;
    // the full length is never reached.
    for (std::size_t length = 0; length < bytes.size(); length += length < 64 ? 1 : 37) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> cut(bytes.begin(),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(unpackRankPiece(cut), std::runtime_error);
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_THROW(unpackRankPiece(longer), std::runtime_error);
    std::vector<std::uint8_t> hugeList = bytes;
    // The first list's length (the local cells, after the mark and five counts) made enormous.
    hugeList[8 + 5 * 4 + 7] = 0x7f;
    // Offset 8 + 20 + 7 = 35 is the last byte of an eight-byte length, the highest one in
    // little-endian order. The length must be refused before memory is asked for: std::bad_alloc
    // or std::length_error would fail this check, as neither is a std::runtime_error.
    EXPECT_THROW(unpackRankPiece(hugeList), std::runtime_error);
}

// A piece whose sizes or indices do not fit together is refused by name.
TEST(RankPiece, RefusesIndicesOutsideThePiece) {
    // Each entry pairs a part of the expected message with one change to a good piece. Several
    // changes use the first value out of range: whole-grid index 39 where 0 to 38 are active,
    // owner 2 where the ranks are 0 and 1, cell p.owned where own cells end at p.owned - 1. The
    // changes index lists unchecked, so the fixture must keep at least one connection, boundary
    // face and ghost.
    const std::vector<std::pair<std::string, std::function<void(RankPiece&)>>> cases = {
        {"a connection outside the local cells", [](RankPiece& p) { p.grid.connections[0].cell2 = 1000; }},
        {"a boundary face outside the own cells",
         [](RankPiece& p) { p.grid.boundaryFaces[0].cell = p.owned; }},
        {"ghost owners", [](RankPiece& p) { p.ghostOwner.pop_back(); }},
        {"a ghost owner outside the ranks", [](RankPiece& p) { p.ghostOwner[0] = 2; }},
        {"cell records", [](RankPiece& p) { p.cells.pop_back(); }},
        {"bulk volumes", [](RankPiece& p) { p.grid.bulkVolume.pop_back(); }},
        {"corner points", [](RankPiece& p) { p.grid.corners.pop_back(); }},
        {"increasing order", [](RankPiece& p) { std::swap(p.grid.localIndex[0], p.grid.localIndex[1]); }},
        {"a whole-grid index outside the active cells", [](RankPiece& p) { p.localToWhole[0] = 39; }},
        {"own cells of", [](RankPiece& p) { p.owned = static_cast<std::int32_t>(p.cells.size()) + 1; }},
        {"case arrays", [](RankPiece& p) { p.caseReals[0].pop_back(); }},
        {"case arrays", [](RankPiece& p) { p.caseWholes[0].push_back(1); }},
        {"an aquifer connection outside the own cells",
         [](RankPiece& p) { p.aquiferFaces[0][0].cell = p.owned; }},
        {"an aquifer connection outside the own cells", [](RankPiece& p) { p.aquiferFaces[0][1].side = 0; }},
    };
    for (const auto& [message, damage] : cases) {
        SCOPED_TRACE(message);
        // Built anew for each case, so that one change alone can cause the refusal.
        RankPiece piece = rank_piece_test::fixture().piece;
        damage(piece);
        // A plain try block lets the message be read; the refusal may come from packing or from
        // unpacking.
        try {
            unpackRankPiece(packRankPiece(piece));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

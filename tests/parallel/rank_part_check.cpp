// Checks of each rank's part of a run on the ranks mpirun starts (or alone): rank 0 alone holds the
// whole grid and sends every rank its part; no rank's part holds an array of the whole grid.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/grid_fixtures.hpp"
#include "parallel/ranks.hpp"
#include "sim/rank_setup.hpp"

namespace par = zan::parallel;

namespace {

constexpr std::int32_t kNx = 12, kNy = 10, kNz = 3;
constexpr std::int32_t kInactive = 17;

// The whole grid of the checks: 12 x 10 x 3 boxes of 10 x 20 x 5 m, block 17 inactive; each cell
// record holds the cell's global index as its pore volume.
void wholeGrid(zan::Grid& g, std::vector<zan::CellStatic>& cells) {
    std::vector<std::int32_t> activity(static_cast<std::size_t>(kNx * kNy * kNz), 1);
    activity[kInactive] = 0;
    zan::Grid::BuildInput input;
    input.permI = zan::testing::filled(activity.size(), 1e-13);
    input.permJ = input.permI;
    input.permK = input.permI;
    g.build(kNx, kNy, kNz, zan::testing::boxes(kNx, kNy, kNz, 10.0, 20.0, 5.0), activity, input, 0.0);
    cells.resize(static_cast<std::size_t>(g.activeCount()));
    for (std::size_t c = 0; c < cells.size(); ++c) cells[c].poreVolume = g.activeCells[c];
}

zan::RankPart partOfThisRank(const zan::CaseSpec& spec) {
    zan::Grid whole;
    std::vector<zan::CellStatic> cells;
    if (par::rank() > 0) return zan::rankPart(spec, nullptr, nullptr);
    wholeGrid(whole, cells);
    return zan::rankPart(spec, &whole, &cells);
}

}  // namespace

// Every rank gets its own cells and ghosts with their records, corners and rock, and nothing of
// the whole grid: no whole-grid globalToActive, corners and lookup of the local cells only, and of
// the inactive block its well names. The own cells cover the whole grid once and the ghosts'
// values come from their owners.
TEST(RankPart, EveryRankHoldsItsCellsAndNoWholeGridArray) {
    zan::CaseSpec spec;
    spec.grid.permI.assign(static_cast<std::size_t>(kNx * kNy * kNz), 3e-13);
    // Well P perforated in inactive block 17, (6, 2, 1), and in the active block beside it.
    zan::WellSpec well;
    well.name = "P";
    for (const std::int32_t i : {5, 6}) {
        zan::PerforationSpec p;
        p.i = i;
        p.j = 1;
        well.perforations.push_back(p);
    }
    spec.schedule.emplace_back();
    spec.schedule.back().wells.push_back(well);
    const zan::RankPart part = partOfThisRank(spec);
    const zan::Grid& g = part.grid;
    const par::RankDomain& d = *part.domain;
    const auto local = static_cast<std::size_t>(g.activeCount());
    const bool holdsWell = d.wells == std::vector<std::string>{"P"};
    EXPECT_EQ(par::sumOverRanks(std::int64_t(holdsWell)), 1);
    EXPECT_TRUE(holdsWell || d.wells.empty());
    EXPECT_TRUE(g.globalToActive.empty());
    EXPECT_EQ(g.corners.size(), local + (holdsWell ? 1 : 0));
    EXPECT_EQ(g.localIndex.size(), g.corners.size());
    EXPECT_EQ(g.cornersOf(kInactive) != nullptr, holdsWell);
    if (holdsWell) {
        EXPECT_DOUBLE_EQ((*g.cornersOf(kInactive))[0][2], 0.0);
    }
    ASSERT_EQ(g.localRock.size(), local);
    EXPECT_EQ(g.localRock[0][0], 3e-13);
    EXPECT_EQ(g.localRock[0][1], 0.0);
    EXPECT_EQ(g.localRock[0][3], 1.0);
    ASSERT_EQ(part.cells.size(), local);
    ASSERT_EQ(d.localToWhole.size(), local);
    EXPECT_EQ(d.wholeCellCount, kNx * kNy * kNz);
    EXPECT_EQ(d.wholeActiveCount, kNx * kNy * kNz - 1);
    EXPECT_EQ(g.activeOf(kInactive), -1);
    for (std::size_t i = 0; i < local; ++i) {
        const std::int32_t global = g.activeCells[i];
        EXPECT_EQ(part.cells[i].poreVolume, global);
        EXPECT_EQ(g.activeOf(global), static_cast<std::int32_t>(i));
        EXPECT_DOUBLE_EQ(g.bulkVolume[i], 1000.0);
        const zan::CellCorners* corners = g.cornersOf(global);
        ASSERT_NE(corners, nullptr);
        EXPECT_DOUBLE_EQ((*corners)[0][2], 5.0 * (global / (kNx * kNy)));
    }
    EXPECT_EQ(par::sumOverRanks(std::int64_t(d.owned)), std::int64_t(d.wholeActiveCount));
    EXPECT_EQ(static_cast<int>(d.ownedPerRank.size()), par::rankCount());
    std::vector<double> values(local, -1.0);
    for (std::int32_t i = 0; i < d.owned; ++i)
        values[static_cast<std::size_t>(i)] = g.activeCells[static_cast<std::size_t>(i)];
    d.exchange.exchange(values, 1);
    for (std::size_t i = 0; i < local; ++i) EXPECT_EQ(values[i], g.activeCells[i]);
}

// A fault of rank 0's set-up (here: no whole grid) ends the set-up on every rank with its text.
TEST(RankPart, AFaultOnRankZeroEndsEveryRank) {
    const zan::CaseSpec spec;
    try {
        zan::rankPart(spec, nullptr, nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("rank 0 has no whole grid"), std::string::npos) << e.what();
    }
}

// A rank but 0 takes its cells' values of the case's per-cell arrays (end points, region numbers,
// initial arrays, rock, *PB) and frees the rest of the case's per-block arrays: after it, the case
// holds no whole-grid array, and the mean of *PB over every block comes from rank 0. Rank 0 keeps
// what it read. A case whose array does not give every block its value keeps its whole arrays on
// every rank.
TEST(RankPart, ARankButZeroHoldsItsCellsValuesOfTheCaseArrays) {
    const auto blocks = static_cast<std::size_t>(kNx * kNy * kNz);
    const auto byBlock = [blocks](double scale, double offset) {
        std::vector<double> v(blocks);
        for (std::size_t g = 0; g < blocks; ++g) v[g] = offset + scale * static_cast<double>(g);
        return v;
    };
    zan::CaseSpec spec;
    spec.grid.ni = kNx;
    spec.grid.nj = kNy;
    spec.grid.nk = kNz;
    spec.grid.endPoints[1] = byBlock(1e-4, 0.1);  // SWCR
    spec.grid.porosity = byBlock(1e-4, 0.2);
    spec.grid.permI = byBlock(1e-16, 1e-13);
    spec.grid.dk = byBlock(0.0, 5.0);
    spec.grid.dtop.assign(static_cast<std::size_t>(kNx * kNy), 1000.0);
    spec.grid.active.assign(blocks, 1);
    spec.grid.imbibitionType.resize(blocks);
    for (std::size_t g = 0; g < blocks; ++g) spec.grid.imbibitionType[g] = static_cast<std::int32_t>(g % 3);
    spec.init.pressure = byBlock(10.0, 2e7);
    spec.init.bubblePoint = byBlock(1e3, 1e7);
    double bubbleSum = 0.0;
    for (const double pb : spec.init.bubblePoint) bubbleSum += pb;
    const double bubbleMean = bubbleSum / static_cast<double>(blocks);

    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "every array gives every block" : "*SW gives 5 blocks");
        zan::CaseSpec c = spec;
        if (!fits) c.init.sw.assign(5, 0.2);
        zan::RankPart part = partOfThisRank(c);
        // Rank 0 cuts no arrays for itself.
        if (par::rank() == 0) {
            EXPECT_TRUE(part.caseReals.empty() && part.caseWholes.empty());
        }
        const std::int64_t before = zan::wholeGridArrayBytes(c);
        const bool took = par::rank() > 0 && zan::takeRankCellArrays(c, part);
        EXPECT_EQ(took, fits && par::rank() > 0);
        EXPECT_EQ(c.grid.rankCellArrays, took);
        const auto local = static_cast<std::size_t>(part.grid.activeCount());
        if (!took) {
            EXPECT_EQ(zan::wholeGridArrayBytes(c), before);
            EXPECT_EQ(c.grid.endPoints[1], spec.grid.endPoints[1]);
            EXPECT_EQ(c.init.pressure.size(), blocks);
            continue;
        }
        EXPECT_EQ(zan::wholeGridArrayBytes(c), 0);
        ASSERT_TRUE(c.init.bubblePointMean.has_value());
        EXPECT_EQ(*c.init.bubblePointMean, bubbleMean);
        ASSERT_EQ(c.grid.endPoints[1].size(), local);
        ASSERT_EQ(c.grid.porosity.size(), local);
        ASSERT_EQ(c.grid.imbibitionType.size(), local);
        ASSERT_EQ(c.init.pressure.size(), local);
        EXPECT_TRUE(c.grid.permJ.empty());
        for (std::size_t a = 0; a < local; ++a) {
            const auto g = static_cast<std::size_t>(part.grid.activeCells[a]);
            EXPECT_EQ(c.grid.endPoints[1][a], spec.grid.endPoints[1][g]);
            EXPECT_EQ(c.grid.porosity[a], spec.grid.porosity[g]);
            EXPECT_EQ(c.grid.permI[a], spec.grid.permI[g]);
            EXPECT_EQ(c.grid.imbibitionType[a], spec.grid.imbibitionType[g]);
            EXPECT_EQ(c.init.pressure[a], spec.init.pressure[g]);
            EXPECT_EQ(c.init.bubblePoint[a], spec.init.bubblePoint[g]);
        }
        for (const auto* v : {&c.grid.dk, &c.grid.dtop}) EXPECT_TRUE(v->empty());
        EXPECT_TRUE(c.grid.active.empty());
        EXPECT_EQ(c.init.bubblePoint.size(), local);
        EXPECT_TRUE(part.caseReals.empty());
    }
}

// Rank 0 finds the faces of an aquifer below the grid (the bottom face of every column; inactive
// block 17 lies in the top layer) and of one on the grid's lateral edge on the whole grid and sends each rank
// those of its own cells, by local cell: the ranks together hold each face once, and none needs ACTNUM or DK
// to find them.
TEST(RankPart, EveryRankGetsTheAquiferFacesOfItsOwnCells) {
    zan::CaseSpec spec;
    spec.grid.ni = kNx;
    spec.grid.nj = kNy;
    spec.grid.nk = kNz;
    spec.grid.aquifers.emplace_back();
    spec.grid.aquifers.back().connection = zan::AquiferAttachment::Bottom;
    spec.grid.aquifers.emplace_back();
    spec.grid.aquifers.back().connection = zan::AquiferAttachment::Boundary;
    const zan::RankPart part = partOfThisRank(spec);
    const par::RankDomain& d = *part.domain;
    ASSERT_EQ(part.aquiferFaces.size(), 2u);
    // Below: one face per column; on the lateral edge: the edge columns' faces of every layer.
    const std::int64_t expected[] = {kNx * kNy, 2 * (kNx + kNy) * kNz};
    for (std::size_t a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(par::sumOverRanks(static_cast<std::int64_t>(part.aquiferFaces[a].size())), expected[a]);
        for (const zan::AquiferFace& f : part.aquiferFaces[a]) {
            ASSERT_TRUE(f.cell >= 0 && f.cell < d.owned);
            const std::int32_t global = part.grid.activeCells[static_cast<std::size_t>(f.cell)];
            if (a == 0) {
                EXPECT_EQ(f.axis, 2);
                EXPECT_EQ(f.side, 1);
                EXPECT_EQ(global / (kNx * kNy), kNz - 1);
                EXPECT_DOUBLE_EQ(f.area, 200.0);
            } else {
                EXPECT_LT(f.axis, 2);
            }
            EXPECT_EQ(f.weight, f.area);
        }
    }
}

// A fault rank 0 met building the whole grid ends the set-up on every rank with its text.
TEST(RankPart, AFaultBuildingTheWholeGridEndsEveryRank) {
    const zan::CaseSpec spec;
    zan::Grid whole;
    std::vector<zan::CellStatic> cells;
    try {
        if (par::rank() == 0) {
            wholeGrid(whole, cells);
            zan::rankPart(spec, &whole, &cells, "deck.dat:12: a bad block size");
        } else {
            zan::rankPart(spec, nullptr, nullptr);
        }
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("deck.dat:12: a bad block size"), std::string::npos) << e.what();
    }
}

/*
 * Checks the transmissibilities and face geometry that a grid computes for small cells whose
 * answers can be worked out by hand. The tests fill a build input, build a fresh grid from it
 * once, and read back the connections or boundary faces. A connection joins two half factors in
 * series, so expected values reduce to 1 / (1/a + 1/b). Results are read by position, so the order
 * in which build lists them matters too.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "grid/grid.hpp"
#include "grid/grid_fixtures.hpp"

namespace zan {
namespace {

using testing::filled;

// Two unit cubes side by side along i, permeability 1: each half transmissibility is
// k * A / (dx / 2) = 1 * 1 / 0.5 = 2, and the connection 1 / (1/2 + 1/2) = 1.
TEST(Transmissibility, TwoUnitCubesAlongI) {
    // geom1 and geom2 are the two half factors, area / distance, without permeability, so they
    // stay at 2 when B's permeability is 0.
    struct Case {
        const char* name;
        std::function<void(Grid::BuildInput&)> edit;
        std::size_t connections;
        double trans, area, geom1, geom2;
    };
    // The two zero area factors differ: on B's minus-i face the connection stays with trans 0, on
    // A's plus-i face none is made. A factor of 0.5 on A gives halves 1 and 2, so 1 / (1/1 + 1/2)
    // = 2/3, and the area is the harmonic mean 2 * 0.5 * 1 / 1.5 = 2/3. A transI value counts only
    // in the first cell of the pair. Net-to-gross 0.5 turns both halves into 1, so T = 0.5.
    const std::vector<Case> cases = {
        {"plain", [](Grid::BuildInput&) {}, 1, 1.0, 1.0, 2.0, 2.0},
        {"no permeability in B", [](Grid::BuildInput& in) { in.permI[1] = 0.0; }, 1, 0.0, 1.0, 2.0, 2.0},
        {"B minus-i area factor 0",
         [](Grid::BuildInput& in) {
             in.areaFactors = filled(16, 1.0);
             // Area factors come eight to a cell, so 8 + 3 is entry 3, the minus-i face, of cell
             // B. Entry 0 is the plus-i face.
             in.areaFactors[8 + 3] = 0.0;
         },
         1, 0.0, 0.0, 2.0, 0.0},
        {"A plus-i area factor 0",
         [](Grid::BuildInput& in) {
             in.areaFactors = filled(16, 1.0);
             in.areaFactors[0] = 0.0;
         },
         0, 0, 0, 0, 0},
        {"A plus-i area factor 0.5",
         [](Grid::BuildInput& in) {
             in.areaFactors = filled(16, 1.0);
             in.areaFactors[0] = 0.5;
         },
         1, 2.0 / 3.0, 2.0 / 3.0, 1.0, 2.0},
        {"transI 3 in A",
         [](Grid::BuildInput& in) {
             in.transI = {3.0, 1.0};
         },
         1, 3.0, 1.0, 2.0, 2.0},
        {"transI 3 in B only (not the first cell)",
         [](Grid::BuildInput& in) {
             in.transI = {1.0, 3.0};
         },
         1, 1.0, 1.0, 2.0, 2.0},
        {"net-to-gross 0.5", [](Grid::BuildInput& in) { in.netToGross = filled(2, 0.5); }, 1, 0.5, 1.0, 2.0,
         2.0},
        {"hook 0.25",
         [](Grid::BuildInput& in) { in.connectionMultiplier = [](int, int, int, bool) { return 0.25; }; }, 1,
         0.25, 1.0, 2.0, 2.0},
        {"corner-mean scheme on boxes", [](Grid::BuildInput& in) { in.transScheme = 1; }, 1, 1.0, 1.0, 2.0,
         2.0},
    };
    for (int layerMatched : {0, 1}) {
        for (const Case& tc : cases) {
            SCOPED_TRACE(std::string(tc.name) + (layerMatched ? " (layer matched)" : " (overlap search)"));
            Grid::BuildInput in = testing::isotropic(2, 1.0);
            in.layerMatched = layerMatched;
            // The edit runs last, on top of unit permeability and the chosen way of pairing faces,
            // so a case names only what it changes.
            tc.edit(in);
            Grid grid;
            grid.build(2, 1, 1, testing::boxes(2, 1, 1), {}, in, 1e-12);
            ASSERT_EQ(grid.connections.size(), tc.connections);
            if (tc.connections == 0) continue;
            const PlacedConnection c = grid.placedConnection(0);
            EXPECT_EQ(c.cell1, 0);
            EXPECT_EQ(c.cell2, 1);
            EXPECT_EQ(c.kind, ConnectionKind::AlongI);
            EXPECT_NEAR(c.trans, tc.trans, 1e-14);
            EXPECT_NEAR(c.area, tc.area, 1e-14);
            EXPECT_NEAR(c.geomFactor1, tc.geom1, 1e-14);
            EXPECT_NEAR(c.geomFactor2, tc.geom2, 1e-14);
            EXPECT_NEAR(c.centre[0], 1.0, 1e-15);
            EXPECT_NEAR(c.centre[1], 0.5, 1e-15);
            EXPECT_NEAR(c.centre[2], 0.5, 1e-15);
            EXPECT_EQ(grid.nonNeighbourCount, 0);
        }
    }
}

TEST(Transmissibility, UnequalCellsByHand) {
    // DI 1 and 2, DJ 3, DK 2; kA = 2, kB = 3: halves 2*6/0.5 = 24 and 3*6/1 = 18, T = 1/(1/24 + 1/18).
    Grid::BuildInput in;
    in.permI = {2.0, 3.0};
    const auto corners = blockCentred(2, 1, 1, {1.0, 2.0}, {3.0, 3.0}, {2.0, 2.0}, {0.0, 0.0}, 1);
    Grid grid;
    grid.build(2, 1, 1, corners, {}, in, 1e-12);
    ASSERT_EQ(grid.connections.size(), 1u);
    // This is 72/7, about 10.29. The factors below leave permeability out: 6 / 0.5 = 12 and 6 / 1
    // = 6.
    EXPECT_NEAR(grid.connections[0].trans, 1.0 / (1.0 / 24.0 + 1.0 / 18.0), 1e-12);
    EXPECT_NEAR(grid.connections[0].geomFactor1, 12.0, 1e-12);
    EXPECT_NEAR(grid.connections[0].geomFactor2, 6.0, 1e-12);
}

TEST(Transmissibility, NetToGrossLeavesVerticalUnchanged) {
    Grid::BuildInput in = testing::isotropic(4, 1.0);
    in.netToGross = filled(4, 0.5);
    Grid grid;
    grid.build(2, 1, 2, testing::boxes(2, 1, 2), {}, in, 1e-12);
    for (const CellConnection& c : grid.connections) {
        // Along i both halves shrink from 2 to 1, so T = 0.5; along k they stay at 2 and T = 1.
        EXPECT_NEAR(c.trans, c.kind == ConnectionKind::AlongK ? 1.0 : 0.5, 1e-14)
            << "kind " << static_cast<int>(c.kind);
    }
    // Two i pairs, one per layer, and two k pairs. Without this count an empty list would pass the
    // loop above.
    EXPECT_EQ(grid.connections.size(), 4u);
}

TEST(Transmissibility, HookSeesGlobalCellsAxisAndFlagForEveryCandidate) {
    std::vector<std::tuple<int, int, int, bool>> calls;
    Grid::BuildInput in = testing::isotropic(4, 1.0);
    in.permK = filled(4, 0.0);  // k candidates carry no flow but are still offered to the hook
    in.connectionMultiplier = [&](int a, int b, int axis, bool nnc) {
        calls.emplace_back(a, b, axis, nnc);
        return 2.0;
    };
    Grid grid;
    grid.build(2, 1, 2, testing::boxes(2, 1, 2), {}, in, 1e-12);
    // Cells are numbered along i first, so cell 2 is the second-layer partner of cell 0. The k
    // pairs come first, which makes index 0 below a vertical connection and index 2 a horizontal
    // one.
    const std::vector<std::tuple<int, int, int, bool>> expected = {
        {0, 2, 2, false}, {1, 3, 2, false}, {0, 1, 0, false}, {2, 3, 0, false}};
    EXPECT_EQ(calls, expected);
    EXPECT_NEAR(grid.connections[2].trans, 2.0, 1e-14);
    // With tolerance 0, twice a zero transmissibility must be exactly zero.
    EXPECT_NEAR(grid.connections[0].trans, 0.0, 0.0);
}

// A wedge pair: A spans x 0..1 with its bottom falling from 1 to 2, B mirrors it over x 1..2. The
// centroid scheme uses the volumetric centroid (5/9, 1/2, 7/9) of A: d = (4/9, 0, 2/9), half factor
// (2 * 4/9) / (20/81) = 3.6. The corner-mean scheme uses centre (0.5, 0.5, 0.75) and face centre
// (1, 0.5, 1): d = (0.5, 0, 0.25), factor 1 / 0.3125 = 3.2.
TEST(Transmissibility, SchemesDifferOnNonBoxCells) {
    const std::vector<CellCorners> corners = {testing::wedge(0, 1, 0, 1, 0, 0, 1, 2),
                                              testing::wedge(1, 2, 0, 1, 0, 0, 2, 1)};
    struct Case {
        int scheme;
        double half;
    };
    for (const Case& tc : {Case{0, 3.6}, Case{1, 3.2}}) {
        Grid::BuildInput in = testing::isotropic(2, 1.0);
        in.transScheme = tc.scheme;
        Grid grid;
        grid.build(2, 1, 1, corners, {}, in, 1e-12);
        ASSERT_EQ(grid.connections.size(), 1u);
        EXPECT_NEAR(grid.connections[0].geomFactor1, tc.half, 1e-12) << "scheme " << tc.scheme;
        EXPECT_NEAR(grid.connections[0].geomFactor2, tc.half, 1e-12);
        // Two equal halves h in series give h / 2: 1.8 for scheme 0 and 1.6 for scheme 1.
        EXPECT_NEAR(grid.connections[0].trans, tc.half / 2.0, 1e-12);
        EXPECT_NEAR(grid.connections[0].area, 2.0, 1e-12);
    }
}

// A single 2 x 1 x 1 cell has no neighbour, so all six faces are boundary faces. No permeability
// is set, because the values tested are purely geometric.
TEST(Transmissibility, BoundaryFaceValues) {
    Grid::BuildInput in;
    in.areaFactors = filled(8, 1.0);
    in.areaFactors[3] = 0.5;  // minus-i face
    Grid grid;
    grid.build(1, 1, 1, testing::boxes(1, 1, 1, 2.0, 1.0, 1.0), {}, in, 1e-12);
    ASSERT_EQ(grid.boundaryFaces.size(), 6u);
    const BoundaryFace& minusI = grid.boundaryFaces[2];
    EXPECT_EQ(minusI.axis, 0);
    EXPECT_EQ(minusI.side, -1);
    EXPECT_NEAR(minusI.area, 0.5, 1e-15);
    EXPECT_NEAR(minusI.geomFactor, 0.5 * 1.0 / 1.0, 1e-15);  // |A.d| / |d|^2 = 1 / 1
    const BoundaryFace& bottom = grid.boundaryFaces[0];
    EXPECT_NEAR(bottom.area, 2.0, 1e-15);
    // Here d is half the cell height, so the factor is 4. The bottom centre lies at z = 1 because
    // z grows downwards.
    EXPECT_NEAR(bottom.geomFactor, 2.0 * 0.5 / 0.25, 1e-15);
    EXPECT_NEAR(bottom.centre[2], 1.0, 1e-15);
}

}  // namespace
}  // namespace zan

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid/face_overlaps.hpp"
#include "grid/grid.hpp"
#include "grid/grid_fixtures.hpp"

namespace zan {
namespace {

using testing::filled;

struct Expect {
    std::int32_t cell1, cell2, kind;
    double area;
    double centreZ;
};

void expectConnections(const Grid& grid, const std::vector<Expect>& expected) {
    ASSERT_EQ(grid.connections.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE("connection " + std::to_string(n));
        const PlacedConnection c = grid.placedConnection(n);
        EXPECT_EQ(c.cell1, expected[n].cell1);
        EXPECT_EQ(c.cell2, expected[n].cell2);
        EXPECT_EQ(static_cast<std::int32_t>(c.kind), expected[n].kind);
        EXPECT_NEAR(c.area, expected[n].area, 1e-12);
        EXPECT_NEAR(c.centre[2], expected[n].centreZ, 1e-12);
    }
}

Grid buildShifted(int nk, double throwA, const Grid::BuildInput& in) {
    const auto corners = testing::shiftedColumns(2, 1, nk, [&](int i, int) { return i == 0 ? throwA : 0.0; });
    Grid grid;
    grid.build(2, 1, nk, corners, {}, in, 1e-12);
    return grid;
}

// Only the lateral (i) connections of a 2 x 1 x nk grid: k connections come first, 2 * (nk - 1) of them.
Grid lateralOnly(Grid grid, int nk) {
    grid.connections.erase(grid.connections.begin(), grid.connections.begin() + 2 * (nk - 1));
    grid.connectionCentres.erase(grid.connectionCentres.begin(),
                                 grid.connectionCentres.begin() + 2 * (nk - 1));
    return grid;
}

TEST(FaceOverlap, FaultThrowGivesPartialNeighbourAndNonNeighbour) {
    // Column A (i = 0) lowered by half a layer: A0 = [0.5, 1.5], A1 = [1.5, 2.5]; B0 = [0, 1], B1 = [1, 2].
    // Active index = global index here: A0 0, B0 1, A1 2, B1 3.
    struct Case {
        const char* name;
        double throwA;
        std::vector<Expect> lateral;
        int nonNeighbours;
    };
    const std::vector<Case> cases = {
        {"unfaulted", 0.0, {{0, 1, 0, 1.0, 0.5}, {2, 3, 0, 1.0, 1.5}}, 0},
        {"half a layer down", 0.5, {{0, 1, 0, 0.5, 0.75}, {0, 3, 3, 0.5, 1.25}, {2, 3, 0, 0.5, 1.75}}, 1},
        {"half a layer up", -0.5, {{0, 1, 0, 0.5, 0.25}, {2, 1, 3, 0.5, 0.75}, {2, 3, 0, 0.5, 1.25}}, 1},
        {"one full layer down", 1.0, {{0, 3, 3, 1.0, 1.5}}, 1},
        {"throw larger than the column", 5.0, {}, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const Grid grid = buildShifted(2, tc.throwA, testing::isotropic(4, 1.0));
        expectConnections(lateralOnly(grid, 2), tc.lateral);
        EXPECT_EQ(grid.nonNeighbourCount, tc.nonNeighbours);
        // Lateral boundary faces only on the outer edges of the grid: 2 cells x (i-, i+ of the other
        // column) + 4 cells x 2 j faces.
        int lateralFaces = 0;
        for (const BoundaryFace& f : grid.boundaryFaces) lateralFaces += f.axis != 2;
        EXPECT_EQ(lateralFaces, 4 + 8);
    }
}

TEST(FaceOverlap, HalfFaceTransmissibilityByHand) {
    // A0 (centre depth 1.0) against the piece z 0.5..1.0 of B0 (centre 0.5): d = (+-0.5, 0, -+0.25),
    // |A.d| = 0.5 * 0.5, |d|^2 = 0.3125: each half 0.8, the connection 0.4.
    const Grid grid = lateralOnly(buildShifted(2, 0.5, testing::isotropic(4, 1.0)), 2);
    ASSERT_EQ(grid.connectionCentres.size(), grid.connections.size());
    for (std::size_t k = 0; k < grid.connections.size(); ++k) {
        const PlacedConnection c = grid.placedConnection(k);
        EXPECT_NEAR(c.geomFactor1, 0.8, 1e-12);
        EXPECT_NEAR(c.geomFactor2, 0.8, 1e-12);
        EXPECT_NEAR(c.trans, 0.4, 1e-12);
        EXPECT_NEAR(c.centre[0], 1.0, 1e-12);
        EXPECT_NEAR(c.centre[1], 0.5, 1e-12);
    }
}

TEST(FaceOverlap, MultiplierHookFlagsNonNeighbours) {
    Grid::BuildInput in = testing::isotropic(4, 1.0);
    in.connectionMultiplier = [](int, int, int, bool nnc) { return nnc ? 0.0 : 1.0; };
    const Grid grid = lateralOnly(buildShifted(2, 0.5, in), 2);
    ASSERT_EQ(grid.connections.size(), 3u);
    EXPECT_NEAR(grid.connections[0].trans, 0.4, 1e-12);
    // A sealed non-neighbour keeps its place and geometry, with no flow.
    EXPECT_EQ(grid.connections[1].kind, ConnectionKind::NonNeighbour);
    EXPECT_EQ(grid.connections[1].trans, 0.0);
    EXPECT_NEAR(grid.connections[1].geomFactor1, 0.8, 1e-12);
}

TEST(FaceOverlap, PinchedOnTheFaceGivesNoConnection) {
    // A is a wedge whose plus-i face has zero height; B is a unit cube beside it.
    const std::vector<CellCorners> corners = {testing::wedge(0, 1, 0, 1, 0, 0.5, 1, 0.5),
                                              testing::wedge(1, 2, 0, 1, 0, 0, 1, 1)};
    Grid grid;
    grid.build(2, 1, 1, corners, {}, testing::isotropic(2, 1.0), 1e-12);
    EXPECT_EQ(grid.activeCount(), 2);
    EXPECT_TRUE(grid.connections.empty());
}

TEST(FaceOverlap, DualContinuumNeverMixesContinua) {
    // Matrix layer k = 0 and fracture layer k = 1 share their depths; A is lowered by half a layer.
    auto corners = testing::shiftedColumns(2, 1, 1, [](int i, int) { return i == 0 ? 0.5 : 0.0; });
    const auto copy = corners;
    corners.insert(corners.end(), copy.begin(), copy.end());
    Grid::BuildInput in = testing::isotropic(4, 1.0);
    in.dualHalf = 1;
    in.dualPerm = true;
    in.sigmaK = {0.0, 0.0};
    Grid grid;
    grid.build(2, 1, 2, corners, {}, in, 1e-12);
    expectConnections(grid, {{0, 1, 0, 0.5, 0.75}, {2, 3, 0, 0.5, 0.75}});
    EXPECT_EQ(grid.nonNeighbourCount, 0);
}

TEST(FaceOverlap, LayerMatchedIgnoresThrow) {
    Grid::BuildInput in = testing::isotropic(4, 1.0);
    in.layerMatched = 1;
    const Grid grid = lateralOnly(buildShifted(2, 0.5, in), 2);
    ASSERT_EQ(grid.connections.size(), 2u);
    EXPECT_EQ(grid.connections[0].kind, ConnectionKind::AlongI);
    EXPECT_NEAR(grid.connections[0].area, 1.0, 1e-12);
    EXPECT_EQ(grid.nonNeighbourCount, 0);
}

TEST(FaceOverlap, BentPillarFollowsColumnCorners) {
    // Block-centred columns whose shared face moves with depth: layer 0 (z 0..1) meets at x = 1,
    // layer 1 (z 1.5..2.5) at x = 2. A straight pillar would put both pieces on a slanted line.
    const std::vector<CellCorners> corners = {
        testing::wedge(0, 1, 0, 1, 0, 0, 1, 1), testing::wedge(1, 3, 0, 1, 0, 0, 1, 1),
        testing::wedge(0, 2, 0, 1, 1.5, 1.5, 2.5, 2.5), testing::wedge(2, 3, 0, 1, 1.5, 1.5, 2.5, 2.5)};
    Grid grid;
    grid.build(2, 1, 2, corners, {}, testing::isotropic(4, 1.0), 1e-12);
    const Grid lateral = lateralOnly(grid, 2);
    expectConnections(lateral, {{0, 1, 0, 1.0, 0.5}, {2, 3, 0, 1.0, 2.0}});
    EXPECT_NEAR(lateral.connectionCentres[0][0], 1.0, 1e-12);
    EXPECT_NEAR(lateral.connectionCentres[1][0], 2.0, 1e-12);
}

TEST(FaceOverlap, NaNDepthsLeaveTheirCellInactiveAndTheRestBuilt) {
    // A NaN corner depth in a faulted column with a bent pillar: the cell drops out, the pillar
    // polyline skips the NaN point and the other pairs still connect.
    auto corners = testing::shiftedColumns(2, 1, 3, [](int i, int) { return i == 0 ? 0.5 : 0.0; });
    corners[2 * 1 + 0][5][2] = std::nan("");  // cell A1, bottom corner on the shared face
    corners[0][1][0] += 0.25;                 // bend the pillar at the top of A0
    Grid grid;
    grid.build(2, 1, 3, corners, {}, testing::isotropic(6, 1.0), 1e-12);
    EXPECT_EQ(grid.globalToActive[2], -1);
    EXPECT_EQ(grid.activeCount(), 5);
    int lateral = 0;
    for (const CellConnection& c : grid.connections) lateral += c.kind != ConnectionKind::AlongK;
    EXPECT_GE(lateral, 3);
}

TEST(FaceOverlap, PillarPositionAndRefinement) {
    PillarLine line;
    line.top = {0, 0, 0};
    line.bottom = {1, 2, 10};
    const auto mid = pillarPosition(line, 5);
    EXPECT_DOUBLE_EQ(mid[0], 0.5);
    EXPECT_DOUBLE_EQ(mid[1], 1.0);
    const auto beyond = pillarPosition(line, 20);  // extended line
    EXPECT_DOUBLE_EQ(beyond[0], 2.0);

    // Points on the line leave it straight.
    refinePillar(line, {{0.1, 0.2, 1}, {0.9, 1.8, 9}});
    EXPECT_TRUE(line.polyline.empty());

    // A bent pillar (unsorted, with a near-duplicate and a NaN depth) becomes a sorted polyline.
    const double nan = std::nan("");
    refinePillar(line, {{0, 0, 10}, {0, 0, 0}, {3, 0, 5}, {3.5, 0, 5 + 1e-12}, {7, 7, nan}});
    ASSERT_EQ(line.polyline.size(), 3u);
    EXPECT_EQ(line.polyline[0][2], 0.0);
    EXPECT_EQ(line.polyline[1][0], 3.0);
    EXPECT_EQ(line.polyline[2][2], 10.0);
    EXPECT_DOUBLE_EQ(pillarPosition(line, 2.5)[0], 1.5);
    EXPECT_DOUBLE_EQ(pillarPosition(line, 7.5)[0], 1.5);
    EXPECT_DOUBLE_EQ(pillarPosition(line, -5)[0], -3.0);  // first segment extended
    EXPECT_DOUBLE_EQ(pillarPosition(line, 15)[0], -3.0);  // last segment extended

    // A single remaining point leaves the line as it was.
    PillarLine straight;
    straight.bottom = {0, 0, 10};
    refinePillar(straight, {{5, 0, 3}});
    EXPECT_TRUE(straight.polyline.empty());
}

}  // namespace
}  // namespace zan

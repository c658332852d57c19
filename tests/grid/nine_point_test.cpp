#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid/grid.hpp"
#include "grid/grid_fixtures.hpp"

namespace zan {
namespace nine_point_test {

using testing::filled;

struct Expect {
    std::int32_t cell1, cell2, kind;
    double trans;
};

void expectConnections(const Grid& grid, const std::vector<Expect>& expected) {
    ASSERT_EQ(grid.connections.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE("connection " + std::to_string(n));
        EXPECT_EQ(grid.connections[n].cell1, expected[n].cell1);
        EXPECT_EQ(grid.connections[n].cell2, expected[n].cell2);
        EXPECT_EQ(static_cast<std::int32_t>(grid.connections[n].kind), expected[n].kind);
        EXPECT_NEAR(grid.connections[n].trans, expected[n].trans, 1e-13);
    }
}

// Four unit cubes with K = 1 in the IJ plane: each orthogonal connection is 1 before the scheme. The
// cell values are t = K/2, the block sum 2K and the weight 4/3, so each diagonal takes K/6 and each
// orthogonal half becomes K/2 - K/3 + K/6 = K/3: K/2 + K/3 on the edge of the plane.
TEST(GridNinePoint, FourCubesInTheIJPlane) {
    Grid::BuildInput in = testing::isotropic(4, 1.0);
    in.ninePoint = NinePoint::IJ;
    Grid grid;
    grid.build(2, 2, 1, testing::boxes(2, 2, 1), {}, in, 1e-12);
    const double edge = 5.0 / 6.0, diag = 1.0 / 6.0;
    expectConnections(grid, {{0, 1, 0, edge},
                             {2, 3, 0, edge},
                             {0, 2, 1, edge},
                             {1, 3, 1, edge},
                             {0, 3, 3, diag},
                             {2, 1, 3, diag}});
    EXPECT_EQ(grid.nonNeighbourCount, 2);
    // The area follows the transmissibility; the diagonal spans the cell's thickness times half its diagonal.
    EXPECT_NEAR(grid.connections[0].area, edge, 1e-13);
    EXPECT_NEAR(grid.connections[4].area, std::sqrt(0.5), 1e-13);
    EXPECT_NEAR(grid.connectionCentres[4][0], 1.0, 1e-13);
    EXPECT_NEAR(grid.connectionCentres[4][1], 1.0, 1e-13);
    EXPECT_EQ(grid.connections[4].geomFactor1, 0.0);  // no conduction part without *NINEPTH
    EXPECT_EQ(grid.cellConnectionStart.back(), 12);
}

TEST(GridNinePoint, InteriorConnectionSumsTwoBlocks) {
    // 3 x 2 cells: the j connection between (1,0) and (1,1) belongs to both blocks: 2K/3.
    Grid::BuildInput in = testing::isotropic(6, 1.0);
    in.ninePoint = NinePoint::IJ;
    Grid grid;
    grid.build(3, 2, 1, testing::boxes(3, 2, 1), {}, in, 1e-12);
    const double edge = 5.0 / 6.0, diag = 1.0 / 6.0;
    expectConnections(grid, {{0, 1, 0, edge},
                             {1, 2, 0, edge},
                             {3, 4, 0, edge},
                             {4, 5, 0, edge},
                             {0, 3, 1, edge},
                             {1, 4, 1, 2.0 / 3.0},
                             {2, 5, 1, edge},
                             {0, 4, 3, diag},
                             {3, 1, 3, diag},
                             {1, 5, 3, diag},
                             {4, 2, 3, diag}});
}

TEST(GridNinePoint, WeightCapAndSealedConnection) {
    struct Case {
        const char* name;
        std::vector<double> transI, transJ;
        std::vector<Expect> expected;
    };
    // Orthogonal values K/10: H = K/20 caps the weight at 4/15: diagonals K/30 and each half K/60.
    const double h = 0.05;
    const std::vector<Case> cases = {
        {"multipliers 0.1",
         filled(4, 0.1),
         filled(4, 0.1),
         {{0, 1, 0, h + h / 3},
          {2, 3, 0, h + h / 3},
          {0, 2, 1, h + h / 3},
          {1, 3, 1, h + h / 3},
          {0, 3, 3, 1.0 / 30},
          {2, 1, 3, 1.0 / 30}}},
        // A sealed i connection zeroes the weight: no diagonals and no change.
        {"one sealed connection",
         {0.0, 1.0, 1.0, 1.0},
         {},
         {{0, 1, 0, 0.0}, {2, 3, 0, 1.0}, {0, 2, 1, 1.0}, {1, 3, 1, 1.0}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Grid::BuildInput in = testing::isotropic(4, 1.0);
        in.ninePoint = NinePoint::IJ;
        in.transI = tc.transI;
        in.transJ = tc.transJ;
        Grid grid;
        grid.build(2, 2, 1, testing::boxes(2, 2, 1), {}, in, 1e-12);
        expectConnections(grid, tc.expected);
    }
}

TEST(GridNinePoint, ConductionFactorsAndAreaFactorsAndIKPlane) {
    // *NINEPTH: geometric factors follow the same split (unit cubes: G = 1/2 per half, e = 1/2 per cell).
    Grid::BuildInput in = testing::isotropic(4, 1.0);
    in.ninePoint = NinePoint::IJ;
    in.nineConduction = true;
    in.areaFactors = filled(32, 1.0);
    in.areaFactors[8 * 2 + 7] = 0.5;  // diagonal leaving cell c = (0,1) towards (+i, -j)
    Grid grid;
    grid.build(2, 2, 1, testing::boxes(2, 2, 1), {}, in, 1e-12);
    ASSERT_EQ(grid.connections.size(), 6u);
    EXPECT_NEAR(grid.connections[0].geomFactor1, 2.0 * 5.0 / 6.0, 1e-13);
    EXPECT_NEAR(grid.connections[4].geomFactor1, 2.0 / 6.0, 1e-13);
    EXPECT_NEAR(grid.connections[5].trans, 0.5 / 6.0, 1e-13);
    EXPECT_NEAR(grid.connections[5].geomFactor2, 0.5 * 2.0 / 6.0, 1e-13);

    // *IK on a 2 x 1 x 2 grid: the k connections come first, then i, then the diagonals.
    Grid::BuildInput ik = testing::isotropic(4, 1.0);
    ik.ninePoint = NinePoint::IK;
    Grid vertical;
    vertical.build(2, 1, 2, testing::boxes(2, 1, 2), {}, ik, 1e-12);
    const double edge = 5.0 / 6.0, diag = 1.0 / 6.0;
    expectConnections(vertical, {{0, 2, 2, edge},
                                 {1, 3, 2, edge},
                                 {0, 1, 0, edge},
                                 {2, 3, 0, edge},
                                 {0, 3, 3, diag},
                                 {2, 1, 3, diag}});
}

TEST(GridNinePoint, InactiveCellOrOffLeavesConnections) {
    for (NinePoint ninePoint : {NinePoint::Off, NinePoint::IJ}) {
        Grid::BuildInput in = testing::isotropic(4, 1.0);
        in.ninePoint = ninePoint;
        Grid grid;
        grid.build(
            2, 2, 1, testing::boxes(2, 2, 1),
            ninePoint != NinePoint::Off ? std::vector<std::int32_t>{1, 1, 1, 0} : std::vector<std::int32_t>{},
            in, 1e-12);
        for (const CellConnection& c : grid.connections) EXPECT_NEAR(c.trans, 1.0, 1e-14);
        EXPECT_EQ(grid.nonNeighbourCount, 0);
    }
}

}  // namespace nine_point_test
}  // namespace zan

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/grid.hpp"
#include "grid/grid_fixtures.hpp"

namespace zan {
namespace {

using testing::filled;

struct FaceKey {
    std::int32_t cell, axis, side;
    bool operator==(const FaceKey&) const = default;
};

std::vector<FaceKey> faceKeys(const Grid& grid) {
    std::vector<FaceKey> out;
    for (const BoundaryFace& f : grid.boundaryFaces) out.push_back({f.cell, f.axis, f.side});
    return out;
}

struct ConnKey {
    std::int32_t cell1, cell2, kind;
    bool operator==(const ConnKey&) const = default;
};

std::vector<ConnKey> connKeys(const Grid& grid) {
    std::vector<ConnKey> out;
    for (const CellConnection& c : grid.connections)
        out.push_back({c.cell1, c.cell2, static_cast<std::int32_t>(c.kind)});
    return out;
}

void expectMessage(const std::function<void()>& f, const std::string& message) {
    try {
        f();
        ADD_FAILURE() << "expected: " << message;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(GridBuild, SingleCellHasSixBoundaryFacesInOrder) {
    Grid grid;
    grid.build(1, 1, 1, testing::boxes(1, 1, 1, 2.0, 3.0, 4.0), {}, testing::isotropic(1, 1.0), 1e-12);
    EXPECT_TRUE(grid.connections.empty());
    const std::vector<FaceKey> expected = {{0, 2, 1}, {0, 2, -1}, {0, 0, -1},
                                           {0, 0, 1}, {0, 1, -1}, {0, 1, 1}};
    EXPECT_EQ(faceKeys(grid), expected);
    ASSERT_EQ(grid.activeCells, std::vector<std::int32_t>{0});
    EXPECT_NEAR(grid.bulkVolume[0], 24.0, 1e-12);
    EXPECT_NEAR(grid.centres[0][2], 2.0, 1e-14);
    EXPECT_NEAR(grid.extents[0][0], 2.0, 1e-14);
    EXPECT_NEAR(grid.extents[0][1], 3.0, 1e-14);
    EXPECT_NEAR(grid.extents[0][2], 4.0, 1e-14);
    EXPECT_EQ(grid.cellConnectionStart, (std::vector<std::int32_t>{0, 0}));
}

TEST(GridBuild, ConnectionOrderAndIndexOn2x2x2) {
    Grid grid;
    grid.build(2, 2, 2, testing::boxes(2, 2, 2), {}, testing::isotropic(8, 1.0), 1e-12);
    // k connections in (j, i) column order, then i connections per column pair, then j.
    const std::vector<ConnKey> expected = {{0, 4, 2}, {1, 5, 2}, {2, 6, 2}, {3, 7, 2}, {0, 1, 0}, {4, 5, 0},
                                           {2, 3, 0}, {6, 7, 0}, {0, 2, 1}, {4, 6, 1}, {1, 3, 1}, {5, 7, 1}};
    EXPECT_EQ(connKeys(grid), expected);
    EXPECT_EQ(grid.boundaryFaces.size(), 24u);
    ASSERT_EQ(grid.cellConnectionStart.size(), 9u);
    EXPECT_EQ(grid.cellConnections.size(), 24u);
    for (std::int32_t c = 0; c < 8; ++c) {
        std::vector<std::int32_t> listed(grid.cellConnections.begin() + grid.cellConnectionStart[c],
                                         grid.cellConnections.begin() + grid.cellConnectionStart[c + 1]);
        std::vector<std::int32_t> expect;
        for (std::size_t i = 0; i < grid.connections.size(); ++i)
            if (grid.connections[i].cell1 == c || grid.connections[i].cell2 == c) expect.push_back(int(i));
        EXPECT_EQ(listed, expect) << "cell " << c;
    }
}

TEST(GridBuild, InactiveCells) {
    struct Case {
        const char* name;
        std::int32_t nx, nz;
        std::vector<std::int32_t> activity;
        std::vector<ConnKey> connections;
        std::vector<FaceKey> faces;
    };
    const std::vector<Case> cases = {
        // Column of three with the middle one inactive: bottom/top faces around the gap.
        {"middle of a column",
         1,
         3,
         {1, 0, 1},
         {},
         {{0, 2, 1},
          {0, 2, -1},
          {1, 2, 1},
          {1, 2, -1},
          {0, 0, -1},
          {1, 0, -1},
          {0, 0, 1},
          {1, 0, 1},
          {0, 1, -1},
          {1, 1, -1},
          {0, 1, 1},
          {1, 1, 1}}},
        // Row of three with the middle one inactive: no lateral faces next to it.
        {"middle of a layer",
         3,
         1,
         {1, 0, 1},
         {},
         {{0, 2, 1},
          {0, 2, -1},
          {1, 2, 1},
          {1, 2, -1},
          {0, 0, -1},
          {1, 0, 1},
          {0, 1, -1},
          {0, 1, 1},
          {1, 1, -1},
          {1, 1, 1}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Grid grid;
        const std::size_t n = static_cast<std::size_t>(tc.nx) * tc.nz;
        grid.build(tc.nx, 1, tc.nz, testing::boxes(tc.nx, 1, tc.nz), tc.activity, testing::isotropic(n, 1.0),
                   1e-12);
        EXPECT_EQ(grid.activeCells, (std::vector<std::int32_t>{0, 2}));
        EXPECT_EQ(grid.globalToActive, (std::vector<std::int32_t>{0, -1, 1}));
        EXPECT_EQ(connKeys(grid), tc.connections);
        EXPECT_EQ(faceKeys(grid), tc.faces);
    }
}

TEST(GridBuild, VolumeDecidesActivity) {
    // Cell 1 of a 3-cell column is pinched to zero thickness; cell 2 gets volume multiplier 0.
    struct Case {
        const char* name;
        double minVolume;
        std::vector<double> volumeMultiplier;
        std::vector<std::int32_t> active;
    };
    const std::vector<Case> cases = {
        {"pinched layer, min volume 1e-12", 1e-12, {}, {0, 2, 3}},
        {"pinched layer, min volume 0", 0.0, {}, {0, 2, 3}},
        {"volume multiplier 0", 1e-12, {1, 1, 0, 2}, {0, 3}},
        {"min volume above the cell volume", 1.5, {1, 1, 1, 2}, {3}},
    };
    const auto corners = blockCentred(1, 1, 4, filled(4, 1), filled(4, 1), {1, 0, 1, 1}, filled(4, 0), 1);
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Grid::BuildInput in = testing::isotropic(4, 1.0);
        in.volumeMultiplier = tc.volumeMultiplier;
        Grid grid;
        grid.build(1, 1, 4, corners, {1, 1, 1, 1}, in, tc.minVolume);
        EXPECT_EQ(grid.activeCells, tc.active);
        if (!tc.volumeMultiplier.empty()) {
            EXPECT_NEAR(grid.bulkVolume.back(), 2.0, 1e-14);
        }
    }
    // The pinched layer separates its neighbours: no k connection across it.
    Grid grid;
    grid.build(1, 1, 4, corners, {}, testing::isotropic(4, 1.0), 1e-12);
    EXPECT_EQ(connKeys(grid), (std::vector<ConnKey>{{1, 2, 2}}));
}

TEST(GridBuild, Errors) {
    const Grid::BuildInput plain = testing::isotropic(2, 1.0);
    Grid::BuildInput dual = testing::isotropic(4, 1.0);
    dual.dualHalf = 1;
    Grid::BuildInput badPerm = plain;
    badPerm.permJ = filled(3, 1.0);
    Grid::BuildInput badFactors = plain;
    badFactors.areaFactors = filled(2, 1.0);
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"corner count",
         [&] {
             Grid g;
             g.build(2, 1, 1, testing::boxes(1, 1, 1), {}, plain, 1e-12);
         },
         "Grid::build: corner array size mismatch"},
        {"dual layers",
         [&] {
             Grid g;
             g.build(1, 1, 3, testing::boxes(1, 1, 3), {}, dual, 1e-12);
         },
         "Grid::build: dual continuum needs 2 x dualHalf layers"},
        {"sigmaK missing",
         [&] {
             Grid g;
             g.build(2, 1, 2, testing::boxes(2, 1, 2), {}, dual, 1e-12);
         },
         "Grid::build: dual continuum needs sigma*K per matrix cell"},
        {"per-cell list length",
         [&] {
             Grid g;
             g.build(2, 1, 1, testing::boxes(2, 1, 1), {}, badPerm, 1e-12);
         },
         "Grid::build: permJ must have nx*ny*nz values or none"},
        {"area factor length",
         [&] {
             Grid g;
             g.build(2, 1, 1, testing::boxes(2, 1, 1), {}, badFactors, 1e-12);
         },
         "Grid::build: areaFactors must have 8 x nx*ny*nz values or none"},
        {"activity length",
         [&] {
             Grid g;
             g.build(2, 1, 1, testing::boxes(2, 1, 1), {1}, plain, 1e-12);
         },
         "Grid::build: activity must have nx*ny*nz values or none"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        expectMessage(tc.run, tc.message);
    }
    // The sigma*K check comes after the other connections are built.
    Grid g;
    EXPECT_THROW(g.build(2, 1, 2, testing::boxes(2, 1, 2), {}, dual, 1e-12), std::runtime_error);
    EXPECT_EQ(g.connections.size(), 1u);  // the fracture layer's i connection
}

TEST(GridBuild, CornerListTakenOverOrReused) {
    Grid grid;
    grid.corners = testing::boxes(2, 1, 1);
    grid.build(2, 1, 1, grid.corners, {}, testing::isotropic(2, 1.0), 1e-12);
    EXPECT_EQ(grid.activeCount(), 2);
    auto moved = testing::boxes(3, 1, 1);
    Grid other;
    other.build(3, 1, 1, std::move(moved), {}, testing::isotropic(3, 1.0), 1e-12);
    EXPECT_EQ(other.corners.size(), 3u);
    EXPECT_EQ(other.connections.size(), 2u);
}

// Dual porosity on 2 x 1 x 1 cells: layer 0 matrix, layer 1 fracture (the same geometry).
TEST(GridBuild, DualContinuumPairs) {
    auto corners = testing::boxes(2, 1, 1, 2.0, 1.0, 1.0);
    const auto copy = corners;
    corners.insert(corners.end(), copy.begin(), copy.end());
    struct Case {
        const char* name;
        bool dualPerm;
        std::vector<std::int32_t> activity;
        std::vector<ConnKey> connections;
    };
    const std::vector<Case> cases = {
        {"dual porosity", false, {}, {{2, 3, 0}, {0, 2, 4}, {1, 3, 4}}},
        {"dual permeability", true, {}, {{0, 1, 0}, {2, 3, 0}, {0, 2, 4}, {1, 3, 4}}},
        {"inactive fracture partner", false, {1, 1, 1, 0}, {{0, 2, 4}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Grid::BuildInput in = testing::isotropic(4, 1.0);
        in.dualHalf = 1;
        in.dualPerm = tc.dualPerm;
        in.sigmaK = {0.5, 0.25};
        Grid grid;
        grid.build(2, 1, 2, corners, tc.activity, in, 1e-12);
        EXPECT_EQ(grid.dualHalf, 1);
        EXPECT_EQ(connKeys(grid), tc.connections);
        EXPECT_EQ(grid.nonNeighbourCount, 0);
        const PlacedConnection mf =
            grid.placedConnection(grid.connections.size() - (tc.activity.empty() ? 2 : 1));
        EXPECT_NEAR(mf.trans, 0.5 * 2.0, 1e-14);  // sigma*K times the matrix cell's volume
        EXPECT_EQ(mf.area, 0.0);
        EXPECT_EQ(mf.geomFactor1, 0.0);
        EXPECT_NEAR(mf.centre[0], 1.0, 1e-14);
        // Each continuum has its own top and bottom faces.
        int tops = 0, bottoms = 0;
        for (const BoundaryFace& f : grid.boundaryFaces) {
            if (f.axis == 2) (f.side < 0 ? tops : bottoms)++;
        }
        EXPECT_EQ(tops, grid.activeCount());
        EXPECT_EQ(bottoms, grid.activeCount());
    }
}

TEST(GridBuild, MatrixFractureSkipsNonPositiveTransfer) {
    auto corners = testing::boxes(2, 1, 2);
    Grid::BuildInput in = testing::isotropic(4, 1.0);
    in.dualHalf = 1;
    in.sigmaK = {0.0, 1.0};
    Grid grid;
    grid.build(2, 1, 2, corners, {}, in, 1e-12);
    EXPECT_EQ(connKeys(grid), (std::vector<ConnKey>{{2, 3, 0}, {1, 3, 4}}));
}

// Every connection keeps its face centre beside the list: for unit boxes the midpoint of the two cell
// centres, for the nine-point diagonals too. A connection put into the list directly has none, and
// its centre reads as the origin once later connections are added with theirs.
TEST(GridBuild, EveryConnectionKeepsItsFaceCentreBesideTheList) {
    for (const NinePoint scheme : {NinePoint::Off, NinePoint::IJ}) {
        SCOPED_TRACE(scheme == NinePoint::Off ? "five-point" : "nine-point IJ");
        Grid::BuildInput in = testing::isotropic(12, 1.0);
        in.ninePoint = scheme;
        Grid grid;
        grid.build(3, 2, 2, testing::boxes(3, 2, 2), {}, in, 1e-12);
        ASSERT_EQ(grid.connections.size(), scheme == NinePoint::Off ? 20u : 28u);
        ASSERT_EQ(grid.connectionCentres.size(), grid.connections.size());
        for (std::size_t k = 0; k < grid.connections.size(); ++k) {
            const PlacedConnection c = grid.placedConnection(k);
            const Vec3& a = grid.centres[static_cast<std::size_t>(c.cell1)];
            const Vec3& b = grid.centres[static_cast<std::size_t>(c.cell2)];
            for (int d = 0; d < 3; ++d) EXPECT_NEAR(c.centre[d], 0.5 * (a[d] + b[d]), 1e-12) << k;
            EXPECT_EQ(c.trans, grid.connections[k].trans);
        }
    }

    Grid grid;
    grid.build(3, 1, 1, testing::boxes(3, 1, 1), {}, testing::isotropic(3, 1.0), 1e-12);
    grid.connections.push_back(grid.connections[0]);
    PlacedConnection extra;
    extra.cell1 = 0;
    extra.cell2 = 2;
    extra.kind = ConnectionKind::NonNeighbour;
    extra.centre = {5.0, 6.0, 7.0};
    grid.appendConnections({extra});
    ASSERT_EQ(grid.connections.size(), 4u);
    ASSERT_EQ(grid.connectionCentres.size(), 4u);
    EXPECT_EQ(grid.connectionCentres[2], (Vec3{0.0, 0.0, 0.0}));
    EXPECT_EQ(grid.placedConnection(3).centre, (Vec3{5.0, 6.0, 7.0}));
    EXPECT_EQ(grid.placedConnection(3).cell2, 2);
}

TEST(GridBuild, AppendConnections) {
    Grid grid;
    grid.build(3, 1, 1, testing::boxes(3, 1, 1), {}, testing::isotropic(3, 1.0), 1e-12);
    ASSERT_EQ(grid.connections.size(), 2u);
    auto make = [](int a, int b, int kind) {
        PlacedConnection c;
        c.cell1 = a;
        c.cell2 = b;
        c.kind = static_cast<ConnectionKind>(kind);
        c.trans = 0.5;
        return c;
    };
    grid.appendConnections({make(0, 2, 3), make(1, 1, 3), make(-1, 2, 3), make(0, 7, 3), make(2, 0, 0)});
    EXPECT_EQ(connKeys(grid), (std::vector<ConnKey>{{0, 1, 0}, {1, 2, 0}, {0, 2, 3}, {2, 0, 0}}));
    EXPECT_EQ(grid.nonNeighbourCount, 1);
    EXPECT_EQ(grid.cellConnectionStart, (std::vector<std::int32_t>{0, 3, 5, 8}));
    EXPECT_EQ(grid.cellConnections, (std::vector<std::int32_t>{0, 2, 3, 0, 1, 1, 2, 3}));
}

}  // namespace
}  // namespace zan

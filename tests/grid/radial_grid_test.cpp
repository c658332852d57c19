// Radial grids: ring radii and centre radii, cylindrical volumes and connections, the closing of the
// circle, display corners and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/radial_grid.hpp"

namespace zan {
namespace radial_grid_test {

constexpr double kPi = 3.14159265358979323846;

int countFaces(const Grid& g, int axis) {
    int n = 0;
    for (const auto& f : g.boundaryFaces) n += f.axis == axis;
    return n;
}

int countKind(const Grid& g, int kind) {
    int n = 0;
    for (const auto& c : g.connections) n += static_cast<int>(c.kind) == kind;
    return n;
}

TEST(Radial, CentreRadius) {
    EXPECT_NEAR(radialCentreRadius(0.1, 1.0), 0.620803, 1e-6);
    // Thin rings have their centre half-way.
    EXPECT_NEAR(radialCentreRadius(10.0, 10.001), 10.0005, 1e-7);
}

TEST(Radial, SectorsAndTheCircle) {
    struct Case {
        const char* name;
        std::vector<double> degrees;
        bool full;
        int jFaces;  // j boundary faces left (2 rings, 1 layer)
        int kind1;   // connections between sectors, closing ones included
        bool drawn;  // display corners are map coordinates
    };
    const std::vector<Case> cases = {
        {"four quarters", {90, 90, 90, 90}, true, 0, 8, true},
        {"two halves", {180, 180}, true, 0, 2, false},
        {"one full sector", {360}, true, 2 * 2, 0, false},
        {"three quarters", {90, 90, 90}, false, 2 * 2, 4, true},
    };
    for (const Case& tc : cases) {
        const CaseSpec c = testcase::radial(0.1, {0.9, 1.0}, tc.degrees, {5.0});
        Grid g;
        buildGrid(c, g);
        const int nj = static_cast<int>(tc.degrees.size());
        ASSERT_EQ(g.activeCount(), 2 * nj) << tc.name;
        EXPECT_EQ(countFaces(g, 1), tc.jFaces) << tc.name;
        EXPECT_EQ(countFaces(g, 0), 2 * nj) << tc.name;
        EXPECT_EQ(countFaces(g, 2), 2 * 2 * nj) << tc.name;
        EXPECT_EQ(countKind(g, 1), tc.kind1) << tc.name;
        EXPECT_EQ(countKind(g, 0), nj) << tc.name;
        EXPECT_EQ(g.nonNeighbourCount, 0) << tc.name;
        EXPECT_EQ(g.ringRadii, (std::vector<double>{0.1, 1.0, 2.0})) << tc.name;
        ASSERT_EQ(g.sectorAngles.size(), tc.degrees.size() + 1) << tc.name;

        double volume = 0.0;
        for (double v : g.bulkVolume) volume += v;
        const double total = tc.full ? 2 * kPi : 1.5 * kPi;
        EXPECT_NEAR(volume, 0.5 * total * (4.0 - 0.01) * 5.0, 1e-9) << tc.name;

        // Cell (ring 0, sector 0): corner 1 is the outer radius at the sector's start.
        const CellCorners& cell = g.corners[0];
        if (tc.drawn) {
            EXPECT_NEAR(cell[1][0], 1.0, 1e-12) << tc.name;
            EXPECT_NEAR(cell[3][0], std::cos(kPi / 2), 1e-12) << tc.name;
            EXPECT_NEAR(cell[3][1], 1.0, 1e-12) << tc.name;
        } else {
            EXPECT_EQ(cell[3][1], 1.0) << tc.name << ": logical sector number";
            EXPECT_EQ(cell[3][0], 1.0) << tc.name;
        }
        EXPECT_EQ(cell[0][2], 2000.0) << tc.name;
        EXPECT_EQ(cell[4][2], 2005.0) << tc.name;
    }
}

TEST(Radial, CylindricalGeometryAndTransmissibility) {
    const double k = 2e-13;
    const CaseSpec c = testcase::radial(0.1, {0.9, 1.0}, {90, 90, 90, 90}, {5.0, 3.0}, k);
    Grid g;
    buildGrid(c, g);
    const double dth = kPi / 2;
    const double rc0 = radialCentreRadius(0.1, 1.0), rc1 = radialCentreRadius(1.0, 2.0);
    // Cell (ring 1, sector 1, layer 1) is global 1 + 2 * (1 + 4 * 1) = 11.
    const int a = g.globalToActive[11];
    EXPECT_NEAR(g.bulkVolume[a], 0.5 * dth * (4.0 - 1.0) * 3.0, 1e-12);
    EXPECT_NEAR(g.centres[a][0], rc1 * std::cos(0.75 * kPi), 1e-12);
    EXPECT_NEAR(g.centres[a][1], rc1 * std::sin(0.75 * kPi), 1e-12);
    EXPECT_NEAR(g.centres[a][2], 2006.5, 1e-12);
    EXPECT_NEAR(g.extents[a][0], 1.0, 1e-12);
    EXPECT_NEAR(g.extents[a][1], dth * rc1, 1e-12);
    EXPECT_NEAR(g.extents[a][2], 3.0, 1e-12);

    bool seenRadial = false, seenAngular = false, seenVertical = false, seenClosing = false;
    ASSERT_EQ(g.connectionCentres.size(), g.connections.size());
    for (std::size_t c = 0; c < g.connections.size(); ++c) {
        const zan::PlacedConnection conn = g.placedConnection(c);
        const int g1 = g.activeCells[conn.cell1];
        const int g2 = g.activeCells[conn.cell2];
        if (g1 != 0 && g1 != 6) continue;                // cell (0, 0, 0) and cell (0, 3, 0)
        if (conn.kind == zan::ConnectionKind::AlongI) {  // ring 0 to ring 1 in sector 0, layer 0
            const double f1 = dth * 5.0 / std::log(1.0 / rc0);
            const double f2 = dth * 5.0 / std::fabs(std::log(1.0 / rc1));
            EXPECT_NEAR(conn.geomFactor1, f1, 1e-12);
            EXPECT_NEAR(conn.geomFactor2, f2, 1e-12);
            EXPECT_NEAR(conn.trans, 1.0 / (1.0 / (k * f1) + 1.0 / (k * f2)), 1e-24);
            EXPECT_NEAR(conn.area, dth * 1.0 * 5.0, 1e-12);
            seenRadial = true;
        } else if (conn.kind == zan::ConnectionKind::AlongJ && g2 == 2) {  // sector 0 to sector 1 in ring 0
            const double f = std::log(1.0 / 0.1) * 5.0 / (dth / 2);
            EXPECT_NEAR(conn.trans, k * f / 2, 1e-24);
            EXPECT_NEAR(conn.area, 0.9 * 5.0, 1e-12);
            seenAngular = true;
        } else if (conn.kind == zan::ConnectionKind::AlongJ && g1 == 0 &&
                   g2 == 6) {  // the seam: sector 3 back to sector 0
            const double f = std::log(1.0 / 0.1) * 5.0 / (dth / 2);
            EXPECT_NEAR(conn.trans, k * f / 2, 1e-24);
            EXPECT_NEAR(conn.centre[0], 0.55, 1e-12);
            EXPECT_EQ(conn.centre[1], 0.0);
            EXPECT_NEAR(conn.centre[2], 2002.5, 1e-12);
            seenClosing = true;
        } else if (conn.kind == zan::ConnectionKind::AlongK &&
                   g2 == 8) {  // layer 0 to layer 1, ring 0 sector 0
            const double area = 0.5 * dth * (1.0 - 0.01);
            EXPECT_NEAR(conn.area, area, 1e-12);
            EXPECT_NEAR(conn.trans, 1.0 / (1.0 / (k * area / 2.5) + 1.0 / (k * area / 1.5)), 1e-24);
            seenVertical = true;
        }
    }
    EXPECT_TRUE(seenRadial && seenAngular && seenVertical && seenClosing);

    // Boundary faces: the well-bore face of cell (0, 0, 0) and the top of cell (1, 2, 0).
    for (const auto& f : g.boundaryFaces) {
        const int gl = g.activeCells[f.cell];
        if (gl == 0 && f.axis == 0) {
            EXPECT_EQ(f.side, -1);
            EXPECT_NEAR(f.area, 0.1 * dth * 5.0, 1e-12);
            EXPECT_NEAR(f.geomFactor, dth * 5.0 / std::fabs(std::log(0.1 / rc0)), 1e-12);
        }
        if (gl == 5 && f.axis == 2 && f.side < 0) {
            EXPECT_NEAR(f.area, 0.5 * dth * 3.0, 1e-12);
            EXPECT_NEAR(f.geomFactor, 0.5 * dth * 3.0 / 2.5, 1e-12);
        }
    }
    // Each cell's connection list is rebuilt with the closing connections.
    ASSERT_EQ(g.cellConnectionStart.size(), g.activeCells.size() + 1);
    EXPECT_EQ(g.cellConnections.size(), 2 * g.connections.size());
}

TEST(Radial, OnlyFirstRowAndColumnSetTheFaces) {
    CaseSpec c = testcase::radial(0.1, {0.9, 1.0}, {90, 90, 90, 90}, {5.0});
    c.grid.di[2] = 7.0;   // ring 0 of sector 1
    c.grid.dj[1] = 45.0;  // ring 1 of sector 0
    Grid g;
    buildGrid(c, g);
    EXPECT_EQ(g.ringRadii, (std::vector<double>{0.1, 1.0, 2.0}));
    EXPECT_NEAR(g.sectorAngles[4], 2 * kPi, 1e-15);
}

TEST(Radial, DeckLengthFactorTurnsDjBackIntoDegrees) {
    CaseSpec c = testcase::radial(0.1, {0.9}, {120, 120, 120}, {5.0});
    c.units = unitSystemOfKind(UnitSystem::Field);
    for (double& v : c.grid.dj) v = 120.0 * c.units.length;
    Grid g;
    buildGrid(c, g);
    EXPECT_NEAR(g.sectorAngles[1], 2 * kPi / 3, 1e-14);
    EXPECT_EQ(countKind(g, 1), 3);  // two from the build, one closing the circle
}

TEST(Radial, Refusals) {
    struct Case {
        const char* name;
        std::vector<double> degrees;
        double rw;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"just above 360", {180, 180.000001}, 0.1, "*GRID *RADIAL: sector angles (*DJ) exceed 360 degrees"},
        {"rounding of 360 passes", {180, 180 + 1e-8}, 0.1, ""},
        {"no inner radius", {90, 90}, 0.0, "radial grid: inner radius (*RW) must be > 0"},
    };
    for (const Case& tc : cases) {
        const CaseSpec c = testcase::radial(tc.rw, {1.0}, tc.degrees, {5.0});
        Grid g;
        std::string message;
        try {
            buildGrid(c, g);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, tc.message) << tc.name;
    }

    // Direct calls: the face arrays must match the grid, and a second continuum is refused.
    auto messageOf = [](Grid& grid, const std::vector<double>& radii) {
        try {
            grid.buildRadial(radii, std::vector<double>{0.0, 1.0}, Grid::BuildInput{}, false);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    Grid g;
    g.nx = 1;
    g.ny = 1;
    EXPECT_EQ(messageOf(g, {0.1}), "radial grid: face arrays");
    g.dualHalf = 1;
    EXPECT_EQ(messageOf(g, {0.1, 1.0}), "radial grid: dual porosity not supported");
}

}  // namespace radial_grid_test
}  // namespace zan

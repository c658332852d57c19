// Hybrid refinement around wells: ring geometry, sub-cells, the split and redirected connections and
// faces, the connections inside a block, sub-cell lookup, display cells and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/hybrid_refinement.hpp"

namespace zan {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPerm = 1e-13;

// 3 x 3 x nk cells of 10 m x 10 m x 2 m; the block at (1, 1, layer) is refined with nr rings.
CaseSpec refinedCase(int nk, int layer, int nr, double rw = 0.1) {
    CaseSpec c = testcase::cartesian(3, 3, nk, 10.0, 10.0, 2.0, 1000.0, kPerm);
    c.grid.refinements.push_back({{4 + 9 * layer}, nr, 4, rw, -1.0, -1.0});
    return c;
}

Grid built(const CaseSpec& c) {
    Grid g;
    buildGrid(c, g);
    return g;
}

using testcase::buildError;

const CellConnection* find(const Grid& g, int cell1, int cell2) {
    for (const auto& c : g.connections) {
        if (c.cell1 == cell1 && c.cell2 == cell2) return &c;
    }
    return nullptr;
}

TEST(Hybrid, RingGeometryOfASquareBlock) {
    const Grid g = built(refinedCase(1, 0, 3));
    ASSERT_EQ(g.activeCount(), 8 + 9);
    ASSERT_EQ(g.hybridParents.size(), 1u);
    EXPECT_EQ(g.hybridParents[0].cell, 4);
    EXPECT_EQ(g.hybridParents[0].firstSubCell, 4);
    EXPECT_EQ(g.hybridParents[0].rings, 3);
    EXPECT_EQ(g.globalToActive[4], 4);
    EXPECT_EQ(g.globalToActive[5], 13);

    struct Sub {
        int ring, sector;
        double inner, outer, centre;
    };
    const std::vector<Sub> subs = {
        {0, 0, 0.1, 1.410474, 0.867011},      {1, 0, 1.410474, 2.820948, 2.155714},
        {1, 1, 1.410474, 2.820948, 2.155714}, {1, 2, 1.410474, 2.820948, 2.155714},
        {1, 3, 1.410474, 2.820948, 2.155714}, {2, 0, 2.820948, -1.0, 4.311428},
        {2, 1, 2.820948, -1.0, 4.311428},     {2, 2, 2.820948, -1.0, 4.311428},
        {2, 3, 2.820948, -1.0, 4.311428},
    };
    double volume = 0.0;
    for (std::size_t s = 0; s < subs.size(); ++s) {
        const int a = 4 + static_cast<int>(s);
        EXPECT_EQ(g.activeCells[a], 4);
        EXPECT_EQ(g.hybridRing[a], subs[s].ring) << s;
        EXPECT_EQ(g.hybridSector[a], subs[s].sector) << s;
        EXPECT_NEAR(g.hybridInnerRadius[a], subs[s].inner, 1e-6) << s;
        EXPECT_NEAR(g.hybridOuterRadius[a], subs[s].outer, 1e-6) << s;
        EXPECT_NEAR(g.hybridCentreRadius[a], subs[s].centre, 1e-6) << s;
        EXPECT_EQ(g.hybridWellRadius[a], 0.1);
        // Sub-cell centres lie on the sector's axis, at the block's depth.
        const double phi = subs[s].sector * kPi / 2;
        const double rc = subs[s].ring == 0 ? 0.0 : g.hybridCentreRadius[a];
        EXPECT_NEAR(g.centres[a][0], 15.0 + rc * std::cos(phi), 1e-9) << s;
        EXPECT_NEAR(g.centres[a][1], 15.0 + rc * std::sin(phi), 1e-9) << s;
        EXPECT_NEAR(g.centres[a][2], 1001.0, 1e-12) << s;
        volume += g.bulkVolume[a];
    }
    // The sub-cells leave out the well bore.
    EXPECT_NEAR(volume, 200.0 - kPi * 0.01 * 2.0, 1e-9);
    EXPECT_NEAR(g.extents[5][1], 2.155714 * kPi / 2, 1e-6);
    EXPECT_NEAR(g.extents[9][0], 5.0 - 2.820948, 1e-6);
    EXPECT_EQ(g.hybridRing[0], -1);
    EXPECT_EQ(g.hybridOuterRadius[13], 0.0);
}

TEST(Hybrid, LateralAndInternalConnections) {
    const CaseSpec c = refinedCase(1, 0, 3);
    const Grid plain = built(testcase::cartesian(3, 3, 1, 10.0, 10.0, 2.0, 1000.0, kPerm));
    const Grid g = built(c);
    // 12 connections before; the block's four lateral ones are redirected; 8 radial and 8 angular inside.
    EXPECT_EQ(g.connections.size(), 12u + 16u);
    for (const auto& conn : g.connections) EXPECT_LT(conn.cell1, conn.cell2);
    ASSERT_EQ(g.cellConnectionStart.size(), 18u);

    const double rL = 0.5 * std::sqrt(100.0 / kPi), gPrime = 10.0 * 2.0 / (0.5 * (5.0 - rL));
    struct Lateral {
        int oldCell1, oldCell2;  // active cells of the plain grid
        int cell1, cell2;        // after refinement
        bool refinedFirst;
    };
    const std::vector<Lateral> laterals = {
        {3, 4, 3, 4 + 1 + 4 + 2, false},  // from (0, 1) into sector 2 of the outer ring
        {4, 5, 4 + 1 + 4 + 0, 13, true},  // from sector 0 into (2, 1)
        {1, 4, 1, 4 + 1 + 4 + 3, false},  // from (1, 0) into sector 3
        {4, 7, 4 + 1 + 4 + 1, 15, true},  // from sector 1 into (1, 2)
    };
    for (const Lateral& l : laterals) {
        const CellConnection* before = find(plain, l.oldCell1, l.oldCell2);
        const CellConnection* after = find(g, l.cell1, l.cell2);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr) << l.cell1 << " " << l.cell2;
        const double m =
            before->trans * (1.0 / (kPerm * before->geomFactor1) + 1.0 / (kPerm * before->geomFactor2));
        const double g1 = l.refinedFirst ? gPrime : before->geomFactor1;
        const double g2 = l.refinedFirst ? before->geomFactor2 : gPrime;
        EXPECT_NEAR(after->geomFactor1, g1, 1e-6 * g1);
        EXPECT_NEAR(after->geomFactor2, g2, 1e-6 * g2);
        EXPECT_NEAR(after->trans / (m / (1.0 / (kPerm * g1) + 1.0 / (kPerm * g2))), 1.0, 1e-12);
        EXPECT_EQ(after->area, before->area);
        EXPECT_EQ(after->kind, before->kind);
    }

    // Inside: centre cell to ring 1 in sector 0, and ring 2 from sector 3 round to sector 0.
    const double r1 = 1.410474, rho0 = 0.867011, rho1 = 2.155714;
    const CellConnection* radial = find(g, 4, 5);
    ASSERT_NE(radial, nullptr);
    const double gin = kPi / 2 * 2.0 / std::log(r1 / rho0), gout = kPi / 2 * 2.0 / std::log(rho1 / r1);
    EXPECT_EQ(radial->kind, ConnectionKind::AlongI);
    EXPECT_NEAR(radial->geomFactor1, gin, 1e-5 * gin);
    EXPECT_NEAR(radial->trans, kPerm / (1.0 / gin + 1.0 / gout), 1e-5 * kPerm * gin);
    EXPECT_NEAR(radial->area, kPi / 2 * r1 * 2.0, 1e-5);
    ASSERT_EQ(g.connectionCentres.size(), g.connections.size());
    EXPECT_NEAR(g.connectionCentres[static_cast<std::size_t>(radial - g.connections.data())][0], 15.0 + r1,
                1e-5);

    const CellConnection* seam = find(g, 9, 12);
    ASSERT_NE(seam, nullptr);
    EXPECT_EQ(seam->kind, ConnectionKind::AlongJ);
    const double outer = std::sqrt(100.0 / kPi);
    EXPECT_NEAR(seam->area, (outer - rL) * 2.0, 1e-5);
    const Vec3& seamCentre = g.connectionCentres[static_cast<std::size_t>(seam - g.connections.data())];
    EXPECT_NEAR(seamCentre[0], 15.0 + 0.5 * (rL + outer) * std::cos(-kPi / 4), 1e-5);
    EXPECT_NEAR(seamCentre[1], 15.0 + 0.5 * (rL + outer) * std::sin(-kPi / 4), 1e-5);
}

TEST(Hybrid, OblongBlockAnglesAndReversedSeam) {
    // A 12 m x 10 m block: sector angles follow the diagonals; the ring-2 seam is stored from sector 0.
    CaseSpec c = refinedCase(1, 0, 3);
    for (int j = 0; j < 3; ++j) c.grid.di[j * 3 + 1] = 12.0;
    const Grid g = built(c);
    double volume = 0.0;
    for (int a = 4; a < 13; ++a) volume += g.bulkVolume[a];
    EXPECT_NEAR(volume, (120.0 - kPi * 0.01) * 2.0, 1e-9);
    const double th0 = 2 * std::atan(10.0 / 12.0);
    const double re = std::sqrt(120.0 / kPi), r1 = re / 4, rL = r1 * 2;
    const CellConnection* seam = find(g, 9, 12);
    ASSERT_NE(seam, nullptr);
    const double r0s = std::sqrt(120.0 / (2 * th0));
    EXPECT_NEAR(seam->geomFactor1, 2.0 * std::log(r0s / rL) / (th0 / 2), 1e-12);
    EXPECT_NEAR(g.extents[9][0], 6.0 - rL, 1e-12);
    EXPECT_NEAR(g.extents[10][0], 5.0 - rL, 1e-12);
}

TEST(Hybrid, VerticalConnectionsSplitByArea) {
    const CaseSpec c = refinedCase(2, 1, 3);
    const Grid plain = built(testcase::cartesian(3, 3, 2, 10.0, 10.0, 2.0, 1000.0, kPerm));
    const Grid g = built(c);
    const CellConnection* before = find(plain, 4, 13);
    ASSERT_NE(before, nullptr);
    double trans = 0.0, area = 0.0;
    int count = 0;
    const int first = g.hybridParents.at(0).firstSubCell;
    for (const auto& conn : g.connections) {
        if (conn.kind == zan::ConnectionKind::AlongK && conn.cell1 == 4 && conn.cell2 >= first) {
            trans += conn.trans;
            area += conn.area;
            ++count;
        }
    }
    const double keep = 1.0 - kPi * 0.01 / 100.0;
    EXPECT_EQ(count, 9);
    EXPECT_NEAR(trans / (before->trans * keep), 1.0, 1e-12);
    EXPECT_NEAR(area / (before->area * keep), 1.0, 1e-12);

    // The block's bottom face is split the same way; its top is a connection.
    double faceArea = 0.0;
    int faces = 0;
    for (const auto& f : g.boundaryFaces) {
        if (f.cell >= first && f.cell < first + 9 && f.axis == 2) {
            EXPECT_EQ(f.side, 1);
            faceArea += f.area;
            ++faces;
        }
    }
    EXPECT_EQ(faces, 9);
    EXPECT_NEAR(faceArea, 100.0 * keep, 1e-9);

    // Two refined blocks on top of each other join ring to ring, sector to sector.
    CaseSpec both = refinedCase(2, 1, 3);
    both.grid.refinements[0].cells = {4, 13};
    const Grid gb = built(both);
    int joined = 0;
    for (const auto& conn : gb.connections) {
        if (conn.kind != zan::ConnectionKind::AlongK) continue;
        if (gb.hybridRing[conn.cell1] >= 0) {
            EXPECT_EQ(conn.cell2 - conn.cell1, 9 + 8);
            EXPECT_EQ(gb.hybridSector[conn.cell1], gb.hybridSector[conn.cell2]);
            ++joined;
        }
    }
    EXPECT_EQ(joined, 9);
}

TEST(Hybrid, MissingPermeabilitiesAndInactiveBlocks) {
    CaseSpec c = refinedCase(1, 0, 3);
    c.grid.permI.clear();
    c.grid.permJ.clear();
    const Grid g = built(c);
    EXPECT_EQ(g.connections.size(), 8u + 16u);  // lateral block connections dropped
    for (const auto& conn : g.connections) {
        if (g.hybridRing[conn.cell1] >= 0 && g.hybridRing[conn.cell2] >= 0) {
            EXPECT_EQ(conn.trans, 0.0);
        }
    }

    CaseSpec inactive = refinedCase(1, 0, 3);
    inactive.grid.active[4] = 0;
    const Grid gi = built(inactive);
    EXPECT_EQ(gi.activeCount(), 8);
    EXPECT_TRUE(gi.hybridRing.empty());
    EXPECT_TRUE(gi.hybridParents.empty());
}

TEST(Hybrid, SubCellLookup) {
    const Grid g = built(refinedCase(1, 0, 3));
    struct Case {
        int cell, ring;
        unsigned sector;
        int expected;
    };
    const std::vector<Case> cases = {
        {4, 0, 0, 4},  {4, 0, 3, 4},  {4, 0, 7, 4},   {4, 1, 0, 5},  {4, 1, 3, 8},   {4, 1, 4, -1},
        {4, 2, 2, 11}, {4, 3, 0, -1}, {4, -1, 0, -1}, {3, 0, 0, -1}, {40, 0, 0, -1},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(g.hybridSubCell(tc.cell, tc.ring, tc.sector), tc.expected)
            << tc.cell << " " << tc.ring << " " << tc.sector;
    }
}

TEST(Hybrid, DisplayCellsFollowTheRings) {
    const Grid g = built(refinedCase(1, 0, 3));
    const std::vector<RingCell> cells = hybridRingCells(g, 4);
    ASSERT_EQ(cells.size(), 16u + 8u * 4u);
    int centre = 0;
    for (const RingCell& rc : cells) {
        const int ring = g.hybridRing[rc.cell];
        ASSERT_GE(ring, 0);
        centre += ring == 0;
        for (int p = 0; p < 8; ++p) EXPECT_NEAR(rc.points[p][2], p < 4 ? 1000.0 : 1002.0, 1e-9);
        const double inner = std::hypot(rc.points[0][0] - 15.0, rc.points[0][1] - 15.0);
        EXPECT_NEAR(inner, g.hybridInnerRadius[rc.cell], 1e-9);
        if (ring == 2) {
            for (int p : {1, 3}) {
                const double side =
                    std::max(std::fabs(rc.points[p][0] - 15.0), std::fabs(rc.points[p][1] - 15.0));
                EXPECT_NEAR(side, 5.0, 1e-9);
            }
        }
    }
    EXPECT_EQ(centre, 16);
    EXPECT_EQ(hybridRingCells(g, 0).size(), 4u + 8u);
    EXPECT_TRUE(hybridRingCells(built(testcase::cartesian(2, 2, 1, 10, 10, 2)), 4).empty());
}

TEST(Hybrid, Refusals) {
    struct Case {
        const char* name;
        std::function<void(CaseSpec&)> edit;
        std::string message;
    };
    const std::string pre = "*REFINE *HYBRID";
    const std::vector<Case> cases = {
        {"ntheta", [](CaseSpec& c) { c.grid.refinements[0].sectors = 8; },
         pre + ": only 4 angular divisions are supported (ntheta = 8)"},
        {"nr", [](CaseSpec& c) { c.grid.refinements[0].rings = 1; }, pre + ": nr must be at least 2"},
        {"rw", [](CaseSpec& c) { c.grid.refinements[0].wellRadius = 0.0; }, pre + " needs *RW > 0"},
        {"twice", [](CaseSpec& c) { c.grid.refinements.push_back(c.grid.refinements[0]); },
         pre + ": block 5 refined twice"},
        {"outside", [](CaseSpec& c) { c.grid.refinements[0].cells = {9}; },
         pre + ": block 10 is outside the grid"},
        {"exactly 1.25 passes",
         [](CaseSpec& c) {
             for (int j = 0; j < 3; ++j) c.grid.di[j * 3 + 1] = 12.5;
         },
         ""},
        {"1.26 is not square",
         [](CaseSpec& c) {
             for (int j = 0; j < 3; ++j) c.grid.di[j * 3 + 1] = 12.6;
         },
         pre + ": block 5 is not within a factor 1.25 of square (STARS isotropic case)"},
        {"anisotropic", [](CaseSpec& c) { c.grid.permJ[4] *= 2; },
         pre + ": block 5 has PERMI != PERMJ - the anisotropic (elliptical) hybrid grid is not implemented"},
        {"alphaI", [](CaseSpec& c) { c.grid.refinements[0].alphaI = 1.0; },
         pre + ": *ALPHAI must exceed 1 (R1 > rw)"},
        {"alpha with nr 2",
         [](CaseSpec& c) {
             c.grid.refinements[0].rings = 2;
             c.grid.refinements[0].alpha = 1.0;
         },
         pre + ": ring growth factor (*ALPHA) must exceed 1"},
        {"nr 2 passes", [](CaseSpec& c) { c.grid.refinements[0].rings = 2; }, ""},
        {"reaches the side",
         [](CaseSpec& c) {
             c.grid.refinements[0].alphaI = 20.0;
             c.grid.refinements[0].alpha = 3.0;
         },
         pre +
             ": block 5: ring radius 6.000000 m reaches the block boundary (reduce *ALPHAI / *ALPHA or nr)"},
        {"nine-point", [](CaseSpec& c) { c.grid.ninePoint = NinePoint::IJ; },
         pre + " cannot be combined with *NINEPOINT (STARS rule)"},
        {"dual porosity",
         [](CaseSpec& c) {
             testcase::makeDualPorosity(c.grid);
             c.grid.sigma.assign(9, 0.1);
         },
         pre + ": not available with dual porosity or *GRID *RADIAL"},
    };
    for (const Case& tc : cases) {
        CaseSpec c = refinedCase(1, 0, 3);
        tc.edit(c);
        EXPECT_EQ(buildError(c), tc.message) << tc.name;
    }

    // Blocks on top of each other with different rings.
    CaseSpec stacked = refinedCase(2, 0, 3);
    stacked.grid.refinements.push_back({{13}, 2, 4, 0.1, -1.0, -1.0});
    EXPECT_EQ(buildError(stacked),
              pre +
                  ": vertically adjacent hybrid blocks must have the same rings (nr, *RW, "
                  "*ALPHAI, block size)");

    // A block whose layers are offset against its neighbours' has non-neighbour connections.
    CaseSpec offset = refinedCase(2, 1, 3);
    offset.grid.kind = zan::GridKind::Variable;
    offset.grid.dk[4] = 1.0;
    offset.grid.dk[13] = 3.0;
    EXPECT_EQ(buildError(offset),
              pre + ": a refined block has a non-neighbour / fault connection (not supported)");

    Grid g = built(refinedCase(1, 0, 3));
    std::string message;
    try {
        g.refineHybrid({{{0}, 3, 4, 0.1, -1.0, -1.0}}, Grid::BuildInput{});
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, pre + " applied twice");
}

}  // namespace
}  // namespace zan

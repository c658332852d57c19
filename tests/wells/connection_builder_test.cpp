// Connection factors and cells of well connections: Peaceman's index by direction, given indices,
// radial and hybrid-refined grids, *PERF *TUBE-END, *LAYERXYZ, skipped lines and their warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wells/connection_builder.hpp"
#include "wells/wells_fixture.hpp"

namespace zan {
namespace connection_builder_test {

using namespace wellstest;

// Peaceman's formula written out by hand for a well perpendicular to (ka, La) and (kb, Lb).
double handPeaceman(double ka, double kb, double la, double lb, double h, double rw, double skin) {
    const double r0 = 0.28 * std::sqrt(std::sqrt(kb / ka) * la * la + std::sqrt(ka / kb) * lb * lb) /
                      (std::pow(ka / kb, 0.25) + std::pow(kb / ka, 0.25));
    return kTwoPi * std::sqrt(ka * kb) * h / (std::log(r0 / rw) + skin);
}

CaseSpec oneCell(double dx, double dy, double dz, double kx, double ky, double kz, double ntg) {
    CaseSpec c = cartesianCase(1, 1, 1, dx, dy, dz);
    c.grid.permI = {kx};
    c.grid.permJ = {ky};
    c.grid.permK = {kz};
    if (ntg != 1.0) c.grid.netGross = {ntg};
    return c;
}

TEST(Peaceman, IsotropicSquareCellHasTheClassicEquivalentRadius) {
    // 0.28 sqrt(2) dx / 2 = 0.19799 dx for a square cell and isotropic permeability.
    EXPECT_NEAR(peacemanRadius(1e-13, 1e-13, 100.0, 100.0), 19.79898987, 1e-7);
    EXPECT_EQ(peacemanRadius(0.0, 1e-13, 100.0, 100.0), 0.0);
}

TEST(Peaceman, GeometricIndexMatchesTheHandValueInEveryDirection) {
    const double md = kMilliDarcy;
    struct Case {
        const char* what;
        double dx, dy, dz, kx, ky, kz, ntg;
        std::int32_t direction;
        double rw, skin, wfrac, ff, mult;
        double expected;
    };
    const std::vector<Case> cases = {
        {"vertical, isotropic", 100, 100, 10, 100 * md, 100 * md, 100 * md, 1.0, 2, 0.1, 0.0, 1.0, 1.0, 1.0,
         handPeaceman(100 * md, 100 * md, 100, 100, 10, 0.1, 0.0)},
        {"vertical, anisotropic, NTG, skin", 100, 50, 10, 200 * md, 20 * md, 5 * md, 0.8, 2, 0.1, 2.0, 1.0,
         1.0, 1.0, handPeaceman(200 * md, 20 * md, 100, 50, 0.8 * 10, 0.1, 2.0)},
        {"horizontal along I", 100, 50, 10, 200 * md, 20 * md, 5 * md, 0.8, 0, 0.1, 0.0, 1.0, 1.0, 1.0,
         handPeaceman(20 * md, 5 * md, 50, 10, 100, 0.1, 0.0)},
        {"horizontal along J", 100, 50, 10, 200 * md, 20 * md, 5 * md, 0.8, 1, 0.1, 0.0, 1.0, 1.0, 1.0,
         handPeaceman(200 * md, 5 * md, 100, 10, 50, 0.1, 0.0)},
        {"half well, factor and multiplier", 100, 100, 10, 100 * md, 100 * md, 100 * md, 1.0, 2, 0.1, -1.0,
         0.5, 0.6, 2.0, 0.5 * 0.6 * 2.0 * handPeaceman(100 * md, 100 * md, 100, 100, 10, 0.1, -1.0)},
        // A well radius above r0 counts as r0, leaving only the skin in the denominator.
        {"rw above r0", 1, 1, 10, 100 * md, 100 * md, 100 * md, 1.0, 2, 0.5, 1.0, 1.0, 1.0, 1.0,
         kTwoPi * 100 * md * 10 / 1.0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const CaseSpec c = oneCell(t.dx, t.dy, t.dz, t.kx, t.ky, t.kz, t.ntg);
        const BuiltGrid b = buildFor(c);
        WellSpec w = producer("P1", {perf(0, 0, 0, t.ff)}, kPerfGeometric);
        w.perforations[0].lumpFactor = t.mult;
        w.direction = t.direction;
        w.radius = t.rw;
        w.skin = t.skin;
        w.geometryFraction = t.wfrac;
        std::vector<std::string> warnings;
        const Well well = buildOne(c, b, w, warnings);
        ASSERT_EQ(well.perforations.size(), 1u);
        EXPECT_NEAR(well.perforations[0].wi, t.expected, 1e-12 * std::fabs(t.expected));
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(Peaceman, ZeroPerpendicularPermeabilityKeepsTheConnectionWithZeroIndex) {
    const CaseSpec c = oneCell(100, 100, 10, 0.0, 100 * kMilliDarcy, 100 * kMilliDarcy, 1.0);
    const BuiltGrid b = buildFor(c);
    std::vector<std::string> warnings;
    const Well well = buildOne(c, b, producer("P1", {perf(0, 0, 0)}, kPerfGeometric), warnings);
    ASSERT_EQ(well.perforations.size(), 1u);
    EXPECT_EQ(well.perforations[0].wi, 0.0);
}

TEST(Peaceman, SkinTooNegativeStopsTheBuild) {
    const CaseSpec c = oneCell(100, 100, 10, 100 * kMilliDarcy, 100 * kMilliDarcy, 100 * kMilliDarcy, 1.0);
    const BuiltGrid b = buildFor(c);
    WellSpec w = producer("P1", {perf(0, 0, 0)}, kPerfGeometric);
    w.skin = -6.0;  // ln(19.8 / 0.0762) = 5.56
    EXPECT_EQ(buildError(c, b, w), "well index: ln(r0/rw) + skin <= 0");
}

TEST(ConnectionBuilder, GivenWellIndicesPassThroughWithTheirMultiplier) {
    const CaseSpec c = cartesianCase(3, 1, 2, 50, 50, 5);
    const BuiltGrid b = buildFor(c);
    WellSpec w = producer("P1", {perf(0, 0, 0, 2.5e-12), perf(0, 0, 1, 4e-12)});
    w.perforations[1].lumpFactor = 0.5;
    w.perforations[1].open = false;
    std::vector<std::string> warnings;
    const Well well = buildOne(c, b, w, warnings);
    ASSERT_EQ(well.perforations.size(), 2u);
    EXPECT_EQ(well.perforations[0].wi, 2.5e-12);
    EXPECT_EQ(well.perforations[1].wi, 2e-12);
    EXPECT_TRUE(well.perforations[0].open);
    EXPECT_FALSE(well.perforations[1].open);
    EXPECT_EQ(well.perforations[1].cell, b.grid.globalToActive[3]);
    EXPECT_DOUBLE_EQ(well.perforations[1].depth, 1007.5);
    EXPECT_EQ(well.perforations[1].seg, -1);
    EXPECT_EQ(well.perforations[1].perfDepth, 0.0);
}

TEST(ConnectionBuilder, FlowAreaUsesTheCrossSectionPerpendicularToTheWell) {
    const CaseSpec base = oneCell(40, 20, 10, 100 * kMilliDarcy, 100 * kMilliDarcy, 100 * kMilliDarcy, 0.5);
    const BuiltGrid b = buildFor(base);
    const double pi = kTwoPi / 2.0;
    const double rw = 0.1;
    struct Case {
        std::int32_t direction;
        double area, h;
    };
    for (const Case& t :
         std::vector<Case>{{0, 20.0 * 10.0, 40.0}, {1, 40.0 * 10.0, 20.0}, {2, 40.0 * 20.0, 5.0}}) {
        SCOPED_TRACE(t.direction);
        WellSpec w = producer("P1", {perf(0, 0, 0, 1e-12)});
        w.direction = t.direction;
        w.radius = rw;
        std::vector<std::string> warnings;
        const Well well = buildOne(base, b, w, warnings);
        const double re = std::sqrt(t.area / pi);
        EXPECT_NEAR(well.perforations[0].flowArea, kTwoPi * std::sqrt(rw * re) * t.h, 1e-9);
    }
}

TEST(ConnectionBuilder, ReferenceDepthFollowsBhpDepthThenReflayerThenTheFirstConnection) {
    const CaseSpec c = cartesianCase(1, 1, 3, 10, 10, 4);
    const BuiltGrid b = buildFor(c);
    std::vector<std::string> warnings;
    WellSpec w = producer("P1", {perf(0, 0, 0, 1e-12), perf(0, 0, 1, 1e-12), perf(0, 0, 2, 1e-12)});
    EXPECT_DOUBLE_EQ(buildOne(c, b, w, warnings).refDepth, 1002.0);
    w.perforations[1].refLayer = true;
    EXPECT_DOUBLE_EQ(buildOne(c, b, w, warnings).refDepth, 1006.0);
    w.perforations[2].refLayer = true;  // the last marked line wins
    EXPECT_DOUBLE_EQ(buildOne(c, b, w, warnings).refDepth, 1010.0);
    w.bhpDepth = 990.0;
    EXPECT_DOUBLE_EQ(buildOne(c, b, w, warnings).refDepth, 990.0);
}

TEST(ConnectionBuilder, InactiveBlocksAreSkippedWithAWarningAndAWellWithoutCellsFails) {
    CaseSpec c = cartesianCase(2, 2, 1, 10, 10, 4);
    c.grid.active = {1, 0, 0, 1};
    const BuiltGrid b = buildFor(c);
    std::vector<std::string> warnings;
    const Well well = buildOne(c, b, producer("P1", {perf(1, 0, 0), perf(1, 1, 0, 3e-12)}), warnings);
    ASSERT_EQ(well.perforations.size(), 1u);
    EXPECT_EQ(well.perforations[0].wi, 3e-12);
    EXPECT_EQ(warnings, std::vector<std::string>{"well 'P1': perforation in inactive block (2,1) skipped"});

    warnings.clear();
    EXPECT_THROW(
        {
            try {
                buildOne(c, b, producer("P2", {perf(1, 0, 0), perf(0, 1, 0)}), warnings);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "well 'P2' has no perforation in an active block");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(warnings, (std::vector<std::string>{"well 'P2': perforation in inactive block (2,1) skipped",
                                                  "well 'P2': perforation in inactive block (1,2) skipped"}));
}

TEST(ConnectionBuilder, ABlockOutsideTheGridIsRefused) {
    const CaseSpec c = cartesianCase(2, 2, 1, 10, 10, 4);
    const BuiltGrid b = buildFor(c);
    EXPECT_EQ(buildError(c, b, producer("P1", {perf(2, 0, 0)})),
              "well 'P1': perforation (3,1,1) lies outside the grid");
    EXPECT_EQ(buildError(c, b, producer("P1", {perf(0, 0, -1)})),
              "well 'P1': perforation (1,1,0) lies outside the grid");
}

TEST(ConnectionBuilder, DualPorosityConnectsToTheFractureContinuum) {
    CaseSpec c = cartesianCase(1, 1, 2, 10, 10, 4);
    c.grid.dualMode = zan::DualMode::DualPor;
    for (auto* v : {&c.grid.porosity, &c.grid.permI, &c.grid.permJ, &c.grid.permK}) v->resize(4, v->front());
    c.grid.active.assign(4, 1);
    c.grid.sigma.assign(2, 0.1);
    const BuiltGrid b = buildFor(c);
    std::vector<std::string> warnings;
    const Well well = buildOne(c, b, producer("P1", {perf(0, 0, 0, 1e-12)}), warnings);
    ASSERT_GE(b.grid.globalToActive[2], 0);
    EXPECT_EQ(well.perforations[0].cell, b.grid.globalToActive[2]);  // layer K + nz
    EXPECT_NE(well.perforations[0].cell, b.grid.globalToActive[0]);
}

TEST(ConnectionBuilder, TubeEndPicksTheExteriorDirection) {
    const double k = 100 * kMilliDarcy;
    struct Case {
        const char* what;
        std::int32_t ni, nj, nk;
        std::vector<PerforationSpec> lines;
        std::int32_t geometry;
        double expected;  // of the first line, -1 for the error below
        std::string error;
    };
    // 10 x 20 x 5 m cells: x gives k dy dz / (dx/2), y k dx dz / (dy/2), z k dx dy / (dz/2).
    const double alongX = k * 20 * 5 / 5, alongY = k * 10 * 5 / 10, alongZ = k * 10 * 20 / 2.5;
    const std::string none =
        "well 'T1': *PERF *TUBE-END needs completion blocks on the grid's exterior surface in one direction";
    const std::vector<Case> cases = {
        {"column, all lines in layer 1", 1, 1, 4, {perf(0, 0, 0)}, 2, alongZ, ""},
        {"row, lines at both ends", 4, 1, 1, {perf(0, 0, 0), perf(3, 0, 0)}, 2, alongX, ""},
        {"corner of a cube, *GEOMETRY *J decides", 3, 3, 3, {perf(0, 0, 0)}, 1, alongY, ""},
        {"corner of a cube, *GEOMETRY *K decides", 3, 3, 3, {perf(0, 0, 0)}, 2, alongZ, ""},
        {"interior block", 3, 3, 3, {perf(1, 1, 1)}, 2, -1, none},
        {"corner of a square, *GEOMETRY not a candidate",
         3,
         3,
         1,
         {perf(0, 0, 0)},
         2,
         -1,
         none + " (several candidates: give *GEOMETRY with the direction)"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const CaseSpec c = cartesianCase(t.ni, t.nj, t.nk, 10, 20, 5, k);
        const BuiltGrid b = buildFor(c);
        WellSpec w = producer("T1", t.lines, kPerfTubeEnd);
        w.direction = t.geometry;
        w.perforations[0].lumpFactor = 1.0;
        if (!t.error.empty()) {
            EXPECT_EQ(buildError(c, b, w), t.error);
            continue;
        }
        std::vector<std::string> warnings;
        const Well well = buildOne(c, b, w, warnings);
        EXPECT_NEAR(well.perforations[0].wi, t.expected, 1e-9 * t.expected);
    }
}

TEST(ConnectionBuilder, LayerXyzAlongAnAxisEqualsPeacemanOverTheCompletedLength) {
    const double md = kMilliDarcy;
    const CaseSpec c = oneCell(100, 50, 10, 200 * md, 20 * md, 5 * md, 1.0);
    const BuiltGrid b = buildFor(c);
    struct Case {
        const char* what;
        std::array<double, 3> path;
        double expected;
    };
    const double lp = 8.0;
    const std::vector<Case> cases = {
        {"vertical", {0, 0, 10}, handPeaceman(200 * md, 20 * md, 100, 50, lp, 0.1, 0.5)},
        {"along x, backwards", {-100, 0, 0}, handPeaceman(20 * md, 5 * md, 50, 10, lp, 0.1, 0.5)},
        {"along y", {0, 30, 0}, handPeaceman(200 * md, 5 * md, 100, 10, lp, 0.1, 0.5)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        WellSpec w = producer("D1", {perf(0, 0, 0)}, kPerfGeometric);
        w.radius = 0.1;
        w.skin = 0.5;
        w.perforations[0].hasPath = true;
        w.perforations[0].path = t.path;
        w.perforations[0].pathLength = lp;
        std::vector<std::string> warnings;
        const Well well = buildOne(c, b, w, warnings);
        EXPECT_NEAR(well.perforations[0].wi, t.expected, 1e-10 * t.expected);
    }
}

TEST(ConnectionBuilder, LayerXyzWithoutPermeabilityIsSkippedWithAWarning) {
    CaseSpec c = cartesianCase(1, 1, 2, 100, 100, 10);
    c.grid.permI = {0.0, 1e-13};
    c.grid.permJ = {0.0, 1e-13};
    const BuiltGrid b = buildFor(c);
    WellSpec w = producer("D1", {perf(0, 0, 0), perf(0, 0, 1)}, kPerfGeometric);
    for (PerforationSpec& p : w.perforations) {
        p.hasPath = true;
        p.path = {0, 0, 10};
        p.pathLength = 10;
    }
    std::vector<std::string> warnings;
    const Well well = buildOne(c, b, w, warnings);
    ASSERT_EQ(well.perforations.size(), 1u);
    EXPECT_EQ(well.perforations[0].cell, 1);
    EXPECT_EQ(
        warnings,
        std::vector<std::string>{
            "well 'D1': *LAYERXYZ connection (1,1,1) has zero permeability or re <= rw and is skipped"});
}

TEST(ConnectionBuilder, RadialAxisUsesTheRadialInflowIndex) {
    const double k = 100 * kMilliDarcy;
    const CaseSpec c = radialCase(0.1, {0.9, 4.0}, {90, 270}, {5, 5}, k);
    const BuiltGrid b = buildFor(c);
    const double pi = kTwoPi / 2.0;

    WellSpec w = producer("R1", {perf(0, 0, 0, 0.5), perf(0, 1, 1)}, kPerfGeometric);
    w.radius = 0.05;
    w.skin = 1.0;
    std::vector<std::string> warnings;
    Well well = buildOne(c, b, w, warnings);
    ASSERT_EQ(well.perforations.size(), 2u);
    // dTheta k dz ff / (ln(r1 / rw) + s), r1 = 1 m.
    EXPECT_NEAR(well.perforations[0].wi, (pi / 2) * k * 5 * 0.5 / (std::log(1.0 / 0.05) + 1.0), 1e-24);
    EXPECT_NEAR(well.perforations[1].wi, (3 * pi / 2) * k * 5 / (std::log(1.0 / 0.05) + 1.0), 1e-24);
    EXPECT_TRUE(warnings.empty());

    // A well radius above *RW: *RW is used everywhere, the warning comes once.
    w.radius = 0.2;
    warnings.clear();
    well = buildOne(c, b, w, warnings);
    EXPECT_NEAR(well.perforations[1].wi, (3 * pi / 2) * k * 5 / (std::log(1.0 / 0.1) + 1.0), 1e-24);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"well 'R1': well radius 0.200000 m exceeds the radial grid's inner "
                                       "radius *RW 0.100000 m; *RW used"});

    w.radius = 0.05;
    w.skin = -3.5;  // ln(20) = 3.0
    EXPECT_EQ(buildError(c, b, w), "well 'R1': radial inflow index not positive (skin too negative)");
}

TEST(ConnectionBuilder, RadialOffAxisUsesTheWedgeCellsPeacemanIndex) {
    const double k = 100 * kMilliDarcy;
    const CaseSpec c = radialCase(0.1, {0.9, 4.0}, {360}, {5}, k);
    const BuiltGrid b = buildFor(c);
    std::vector<std::string> warnings;
    const Well well = buildOne(c, b, producer("R1", {perf(1, 0, 0)}, kPerfGeometric), warnings);
    const Vec3& e = b.grid.extents[static_cast<std::size_t>(well.perforations[0].cell)];
    EXPECT_NEAR(well.perforations[0].wi, handPeaceman(k, k, e[0], e[1], e[2], 0.0762, 0.0), 1e-24);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"well 'R1': perforation off the axis of a radial grid uses the "
                                       "Peaceman index of the wedge cell"});
}

TEST(ConnectionBuilder, HybridRefinementAddressesRingsAndUsesTheInnerRingIndex) {
    const double k = 100 * kMilliDarcy;
    CaseSpec c = cartesianCase(3, 3, 1, 10, 10, 2, k);
    c.grid.refinements.push_back({{4}, 3, 4, 0.1, -1.0, -1.0});
    const BuiltGrid b = buildFor(c);
    const Grid& g = b.grid;
    const std::int32_t centre = g.hybridSubCell(4, 0, 0);
    ASSERT_GE(centre, 0);
    const double re = g.hybridOuterRadius[static_cast<std::size_t>(centre)];
    ASSERT_GT(re, 0.1);

    // No refined address: the innermost ring, with a warning, and the radial inflow index.
    WellSpec w = producer("H1", {perf(1, 1, 0)}, kPerfGeometric);
    w.radius = 0.05;
    std::vector<std::string> warnings;
    Well well = buildOne(c, b, w, warnings);
    EXPECT_EQ(well.perforations[0].cell, centre);
    EXPECT_NEAR(well.perforations[0].wi, kTwoPi * k * 2 / std::log(re / 0.05), 1e-24);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"well 'H1': perforation in a *HYBRID refined block without a "
                                       "refined addrress: the innermost ring is used"});

    // A refined address reaches its sub-cell, whose index is Peaceman's of the sub-cell.
    w.perforations[0].ring = 1;
    w.perforations[0].sector = 2;
    warnings.clear();
    well = buildOne(c, b, w, warnings);
    EXPECT_EQ(well.perforations[0].cell, g.hybridSubCell(4, 1, 2));
    EXPECT_TRUE(warnings.empty());

    // The well radius above the refinement's *RW: *RW is used, with the warning.
    w.perforations[0].ring = 0;
    w.perforations[0].sector = 0;
    w.radius = 0.2;
    warnings.clear();
    well = buildOne(c, b, w, warnings);
    EXPECT_NEAR(well.perforations[0].wi, kTwoPi * k * 2 / std::log(re / 0.1), 1e-24);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"well 'H1': well radius exceeds the hybrid grid's *RW; *RW used"});

    w.perforations[0].ring = 5;
    EXPECT_EQ(buildError(c, b, w),
              "well 'H1': refined address / 6 1 1 at (2,2) is not a block of a *HYBRID refinement");
    w = producer("H2", {perf(0, 0, 0)}, kPerfGeometric);
    w.perforations[0].ring = 0;
    EXPECT_EQ(buildError(c, b, w),
              "well 'H2': refined address / 1 0 1 at (1,1) is not a block of a *HYBRID refinement");
    w = producer("H3", {perf(1, 1, 0)}, kPerfGeometric);
    w.radius = 0.05;
    w.skin = -std::log(re / 0.05) - 0.1;
    EXPECT_EQ(buildError(c, b, w), "well 'H3': radial inflow index not positive (skin too negative)");
}

}  // namespace connection_builder_test
}  // namespace zan

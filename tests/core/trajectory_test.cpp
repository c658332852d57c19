#include "core/trajectory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/trajectory_file.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace zan {
namespace {

// Box cells of sizes dx, dy and dz stacked in a column of nk layers from depth top.
std::vector<CellCorners> boxGrid(std::int32_t ni, std::int32_t nj, std::int32_t nk, double dx, double dy,
                                 double dz, double top) {
    std::vector<CellCorners> cells;
    for (std::int32_t k = 0; k < nk; ++k)
        for (std::int32_t j = 0; j < nj; ++j)
            for (std::int32_t i = 0; i < ni; ++i) {
                CellCorners c{};
                for (int m = 0; m < 8; ++m)
                    c[static_cast<std::size_t>(m)] = {(i + (m & 1)) * dx, (j + ((m >> 1) & 1)) * dy,
                                                      top + (k + ((m >> 2) & 1)) * dz};
                cells.push_back(c);
            }
    return cells;
}

Trajectory line(std::vector<TrajectoryPoint> points) {
    return Trajectory(points.begin(), points.end());
}

TEST(TrajectoryIntersection, PiecesOfCells) {
    const auto column = boxGrid(1, 1, 3, 100, 100, 10, 1000);
    const Trajectory vertical = line({{50, 50, 990, 0}, {50, 50, 1040, 50}});
    struct Piece {
        std::int32_t cell;
        double mdIn, mdOut;
        Vec3 lengths;
    };
    struct Case {
        const char* name;
        std::vector<CellCorners> grid;
        std::int32_t ni, nj, nk;
        Trajectory path;
        double from, to;
        std::vector<Piece> pieces;
    };
    const auto row = boxGrid(3, 1, 1, 100, 50, 10, 1000);
    const Case cases[] = {
        {"vertical through a column of three cells",
         column,
         1,
         1,
         3,
         vertical,
         0,
         100,
         {{0, 10, 20, {0, 0, 10}}, {1, 20, 30, {0, 0, 10}}, {2, 30, 40, {0, 0, 10}}}},
        {"window cut inside the middle cell", column, 1, 1, 3, vertical, 22, 25, {{1, 22, 25, {0, 0, 3}}}},
        {"window outside the measured depths", column, 1, 1, 3, vertical, 60, 90, {}},
        {"trajectory of one point", column, 1, 1, 3, line({{50, 50, 1005, 0}}), 0, 100, {}},
        {"leaves a cell below the grid and comes back: two pieces",
         row,
         3,
         1,
         1,
         line({{50, 25, 1005, 0},
               {150, 25, 1005, 100},
               {150, 25, 1020, 115},
               {50, 25, 1020, 215},
               {50, 25, 1005, 230}}),
         0,
         230,
         {{0, 0, 50, {50, 0, 0}}, {1, 50, 105, {50, 0, 5}}, {0, 225, 230, {0, 0, 5}}}},
        {"along the face shared by two cells: both",
         row,
         3,
         1,
         1,
         line({{100, 10, 1005, 0}, {100, 40, 1005, 30}}),
         0,
         30,
         {{0, 0, 30, {0, 30, 0}}, {1, 0, 30, {0, 30, 0}}}},
    };
    for (const Case& c : cases) {
        const auto got = intersectTrajectory(c.ni, c.nj, c.nk, c.grid, c.path, c.from, c.to);
        ASSERT_EQ(got.size(), c.pieces.size()) << c.name;
        for (std::size_t p = 0; p < got.size(); ++p) {
            // Pieces that start together come in either cell order.
            const auto match = std::find_if(c.pieces.begin(), c.pieces.end(), [&](const Piece& e) {
                return e.cell == got[p].cell && std::fabs(e.mdIn - got[p].mdIn) < 1e-6;
            });
            ASSERT_NE(match, c.pieces.end()) << c.name << " piece " << p;
            EXPECT_NEAR(got[p].mdOut, match->mdOut, 1e-6) << c.name;
            for (std::size_t d = 0; d < 3; ++d)
                EXPECT_NEAR(got[p].axisLengths[d], match->lengths[d], 1e-6) << c.name;
            if (p > 0) {
                EXPECT_LE(got[p - 1].mdIn, got[p].mdIn) << c.name;
            }
        }
    }
    EXPECT_EQ(testing::messageOf([&] { intersectTrajectory(2, 1, 3, column, vertical, 0, 100); }),
              "intersectTrajectory: corner array size mismatch");
}

TEST(TrajectoryIntersection, PointsAndCellAxes) {
    const Trajectory t = line({{0, 0, 0, 10}, {10, 0, 0, 20}, {10, 0, 0, 20}, {10, 20, 0, 30}});
    struct Case {
        double md;
        Vec3 at;
    };
    for (const Case& c :
         {Case{5, {0, 0, 0}}, Case{15, {5, 0, 0}}, Case{25, {10, 10, 0}}, Case{40, {10, 20, 0}}}) {
        const Vec3 p = t.pointAtMd(c.md);
        for (std::size_t d = 0; d < 3; ++d) EXPECT_NEAR(p[d], c.at[d], 1e-12) << "md " << c.md;
    }
    EXPECT_EQ(Trajectory{}.pointAtMd(3), (Vec3{0, 0, 0}));

    // A cell rotated by 30 degrees in plan: a displacement along its I edge has only an I length.
    const double a = 30 * 0.017453292519943295;
    const Vec3 ei{std::cos(a) * 100, std::sin(a) * 100, 0}, ej{-std::sin(a) * 50, std::cos(a) * 50, 0};
    CellCorners rotated{};
    for (int m = 0; m < 8; ++m)
        for (std::size_t d = 0; d < 3; ++d)
            rotated[static_cast<std::size_t>(m)][d] =
                (m & 1) * ei[d] + ((m >> 1) & 1) * ej[d] + (d == 2 ? 2000.0 + ((m >> 2) & 1) * 10 : 0.0);
    const Vec3 along = projectOnCellAxes(rotated, vec::scale(ei, 0.4));
    EXPECT_NEAR(along[0], 40, 1e-9);
    EXPECT_NEAR(along[1], 0, 1e-9);
    EXPECT_NEAR(along[2], 0, 1e-9);
    const Vec3 ext = cellExtents(rotated);
    EXPECT_NEAR(ext[0], 100, 1e-9);
    EXPECT_NEAR(ext[1], 50, 1e-9);
    EXPECT_NEAR(ext[2], 10, 1e-9);
}

TEST(TrajectoryIntersection, ConnectionFactors) {
    const CellCorners cell = boxGrid(1, 1, 1, 100, 50, 10, 1000).front();
    const double k = 1e-13, twoPi = 6.283185307179586;
    const Vec3 alongI{80, 0, 0};
    struct Case {
        const char* name;
        ConnectionFactorInput in;
        ConnectionFactor expected;
    };
    const double r0 = 0.28 * std::sqrt(50.0 * 50 + 10 * 10) / 2;  // 7.1386 m
    const double vertical = twoPi * k * 10 / std::log(5.0);
    const double peacemanK = 0.28 * std::sqrt(100.0 * 100 + 50 * 50) / 2;
    const Case cases[] = {
        {"horizontal piece along I: only the I term",
         {k, k, k, 1, 0.1, 0, -1, -1, -1, 2, &alongI},
         {twoPi * k * 80 / std::log(r0 / 0.1), k * 80, r0, true}},
        {"vertical perforation with a given equivalent radius",
         {k, k, k, 1, 0.1, 0, -1, -1, 0.5, 2, nullptr},
         {vertical, k * 10, 0.5, true}},
        {"given connection factor only",
         {k, k, k, 1, 0.1, 0.5, 2e-12, -1, -1, 2, nullptr},
         {2e-12, 2e-12 * (std::log(peacemanK / 0.1) + 0.5) / twoPi, peacemanK, true}},
        {"zero horizontal permeability", {0, 0, k, 1, 0.1, 0, -1, -1, -1, 2, nullptr}, {0, 0, 0, false}},
        {"piece without usable permeability", {0, 0, 0, 1, 0.1, 0, -1, -1, -1, 2, &alongI}, {0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        const ConnectionFactor f = segmentConnectionFactor(cell, c.in);
        EXPECT_EQ(f.valid, c.expected.valid) << c.name;
        EXPECT_NEAR(f.cf, c.expected.cf, 1e-9 * std::fabs(c.expected.cf) + 1e-30) << c.name;
        EXPECT_NEAR(f.kh, c.expected.kh, 1e-9 * std::fabs(c.expected.kh) + 1e-30) << c.name;
        EXPECT_NEAR(f.r0, c.expected.r0, 1e-9 * c.expected.r0 + 1e-30) << c.name;
    }
    EXPECT_NEAR(r0, 7.1386, 5e-5);
}

// Pieces of a 3 x 2 x 2 grid's path that come back to a cell join its completion (lengths summed in
// path order, exit depth moved on) unless the completion refuses them; the others start new ones.
TEST(TrajectoryIntersection, MergedIntoCompletions) {
    struct Completion {
        std::int32_t i, j, k;
        bool refuses;
        Vec3 lengths;
        double mdIn, mdOut;
    };
    auto piece = [](std::int32_t cell, double x, double mdIn, double mdOut) {
        TrajectoryCell p;
        p.cell = cell;
        p.mdIn = mdIn;
        p.mdOut = mdOut;
        p.axisLengths = {x, 2 * x, 3 * x};
        return p;
    };
    // Cell 10 is (1, 1, 1); cell 0 holds a completion that takes no pieces.
    std::vector<Completion> completions = {{0, 0, 0, true, {}, 0, 0}};
    const std::vector<TrajectoryCell> pieces = {piece(10, 1, 5, 6), piece(0, 4, 6, 7), piece(10, 0.5, 7, 9)};
    mergeTrajectoryPieces(
        3, 2, pieces, completions,
        [](const Completion& c, std::int32_t i, std::int32_t j, std::int32_t k) {
            return !c.refuses && c.i == i && c.j == j && c.k == k;
        },
        [](Completion& c, const TrajectoryCell& p) {
            for (int d = 0; d < 3; ++d) c.lengths[d] += p.axisLengths[d];
            c.mdOut = p.mdOut;
        },
        [](std::int32_t i, std::int32_t j, std::int32_t k, const TrajectoryCell& p) {
            return Completion{i, j, k, false, p.axisLengths, p.mdIn, p.mdOut};
        });
    ASSERT_EQ(completions.size(), 3u);
    const Completion& joined = completions[1];
    EXPECT_EQ(std::vector<std::int32_t>({joined.i, joined.j, joined.k}),
              std::vector<std::int32_t>({1, 1, 1}));
    EXPECT_EQ(joined.lengths, (Vec3{1.5, 3.0, 4.5}));
    EXPECT_EQ(joined.mdIn, 5.0);
    EXPECT_EQ(joined.mdOut, 9.0);
    EXPECT_TRUE(completions[0].refuses);
    EXPECT_EQ(completions[0].lengths, (Vec3{0, 0, 0}));
    EXPECT_EQ(completions[2].i, 0);
    EXPECT_EQ(completions[2].lengths, (Vec3{4, 8, 12}));
}

class TrajectoryFile : public testing::ScratchFolderTest {};

TEST_F(TrajectoryFile, Surveys) {
    struct Case {
        const char* name;
        std::string rows;
        Vec3 end;
    };
    const Case cases[] = {
        {"deviated survey from the head", "MD INCL AZIM\n0 0 0\n100 10 45\n", {6.155, 6.155, 1099.493}},
        {"vertical to horizontal eastwards",
         "MD INCL AZIM\n0 0 90\n1000 0 90\n1500 90 90\n",
         {318.310, 0.0, 2318.310}},
    };
    TrajectoryFileOptions head;
    head.headGiven = true;
    head.headDatum = 1000;
    for (const Case& c : cases) {
        const auto t = readTrajectoryFile(file("s.dev", c.rows), "P1", head, nullptr);
        ASSERT_EQ(t.size(), 1u) << c.name;
        EXPECT_EQ(t[0].name, "P1");
        const TrajectoryPoint& p = t[0].points.back();
        EXPECT_NEAR(p.x, c.end[0], 1e-3) << c.name;
        EXPECT_NEAR(p.y, c.end[1], 1e-3) << c.name;
        EXPECT_NEAR(p.z, c.end[2], 1e-3) << c.name;
    }
}

TEST_F(TrajectoryFile, Layouts) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
        TrajectoryPoint first;  // point of smallest md of the first trajectory
    };
    const Case cases[] = {
        {"two blocks ended by -999 and an empty one",
         "WELLNAME: 'A'\n1 2 3 4\n5 6 7 8\n-999\nWELLNAME: B\n1 1 1 0\n2 2 2 1\n-999\nWELLNAME: C\n-999\n",
         {"A", "B"},
         {1, 2, 3, 4}},
        {"block without a name takes the comment's well name",
         "# Well Name: 'X-1'\nwellname:\n1 2 3 4\n1 2 4 5\n",
         {"X-1"},
         {1, 2, 3, 4}},
        {"header in lower case, rows out of order, CRLF and separators",
         "md, x; y tvdss\r\n20,1,2,30\r\n10;\"1\" 2 20\r\n",
         {"W"},
         {1, 2, 20, 10}},
        {"TVD below the datum", "MD X Y TVD\n0 0 0 0\n10 0 0 10\n", {"W"}, {0, 0, 25, 0}},
        {"TVDSS before Z", "MD X Y Z TVDSS\n0 0 0 -5 7\n10 0 0 -15 17\n", {"W"}, {0, 0, 7, 0}},
        {"Z alone is an elevation", "MD X Y Z\n0 0 0 -5\n10 0 0 -15\n", {"W"}, {0, 0, 5, 0}},
        {"no header: X Y TVDSS MD", "1 2 3 0\n1 2 13 10\n", {"W"}, {1, 2, 3, 0}},
        {"non-numeric lines after the first row are skipped",
         "MD X Y TVDSS\n0 0 0 0\nend\n10 0 0 10\n",
         {"W"},
         {0, 0, 0, 0}},
    };
    TrajectoryFileOptions o;
    o.headDatum = 25;
    o.headGiven = true;
    for (const Case& c : cases) {
        const auto t = readTrajectoryFile(file("t.dev", c.text), "W", o, nullptr);
        ASSERT_EQ(t.size(), c.names.size()) << c.name;
        for (std::size_t n = 0; n < t.size(); ++n) EXPECT_EQ(t[n].name, c.names[n]) << c.name;
        const TrajectoryPoint& p = t[0].points.front();
        EXPECT_EQ(p.x, c.first.x) << c.name;
        EXPECT_EQ(p.y, c.first.y) << c.name;
        EXPECT_EQ(p.z, c.first.z) << c.name;
        EXPECT_EQ(p.md, c.first.md) << c.name;
    }

    // Feet convert every length, the head included; map axes rotated by 90 degrees swap x and y.
    TrajectoryFileOptions feet;
    feet.unitFactor = 0.3048;
    feet.headGiven = true;
    feet.headX = 10;
    feet.headDatum = 100;
    MapAxes axes{true, {-1, 0, 0, 0, 0, 1}};
    const auto ft = readTrajectoryFile(file("f.dev", "MD INC AZI\n0 0 0\n100 0 0\n"), "W", feet, &axes);
    EXPECT_NEAR(ft[0].points.back().z, 200 * 0.3048, 1e-12);
    EXPECT_NEAR(ft[0].points.back().x, 0.0, 1e-12);
    EXPECT_NEAR(ft[0].points.back().y, -10 * 0.3048, 1e-12);
}

TEST_F(TrajectoryFile, Failures) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::string message;  // after the path
    };
    const Case cases[] = {
        {"missing file", std::nullopt, ""},
        {"short block row", "WELLNAME: A\n1 2 3 4\n1 2 3\n", ":3: expected X Y TVD MD"},
        {"empty block row", "WELLNAME: A\n1 2 3 4\n,,\n", ":3: expected X Y TVD MD"},
        {"table row too short for its columns", "MD X Y TVDSS\n0 0 0 0\n10 0 0\n",
         ":3: row has 3 values, the columns need 4"},
        {"survey row too short", "MD INCL AZIM\n0 0 0\n100 10\n", ":3: row has 2 values, the columns need 3"},
        {"no data", "# nothing\n", ": no trajectory data"},
        {"unit line replaces the header", "MD X Y TVDSS\nm m m m\n0 0 0 0\n",
         ": cannot identify the columns (need MD + X + Y + Z/TVDSS/TVD, or MD + INCL + AZIM)"},
        {"survey without a head", "MD INCL AZIM\n0 0 0\n10 0 0\n",
         ": a survey (MD INCL AZIM) needs the well head (*HEAD x y datum-depth)"},
        {"one point", "WELLNAME: A\n1 2 3 4\n", ": trajectory 'A' has fewer than 2 points"},
    };
    for (const Case& c : cases) {
        const std::string path = file("bad.dev", c.text);
        const std::string expected = c.text ? path + c.message : "cannot open trajectory file " + path;
        EXPECT_EQ(testing::messageOf([&] { readTrajectoryFile(path, "W", {}, nullptr); }), expected)
            << c.name;
    }
}

}  // namespace
}  // namespace zan

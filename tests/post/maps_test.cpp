#include "post/maps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "post_fixtures.hpp"

namespace maps_test {

using post::MapAggregation;
using post::ResultCase;
using post::testing::errorOf;
using post::testing::Fixture;
using post::testing::ScratchDir;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two columns of 50 x 10 m and three layers of 2 m under z = 0; the second column is inactive in
// layer 1.
std::shared_ptr<ResultCase> twoColumns(ScratchDir& dir, bool withPorv = false) {
    // The file name is fixed, so a test that wants the grid with and without PORV gives each call
    // its own directory.
    Fixture f;
    f.nx = 2;
    f.ny = 1;
    f.nz = 3;
    f.dx = 50.0;
    f.dy = 10.0;
    f.dz = 2.0;
    f.actnum = {1, 0, 1, 1, 1, 1};
    if (withPorv) f.statics = {{"PORV", {1, 1, 3, 1, 0, 1}}};
    f.write(dir.file("two.sres.h5"));
    return ResultCase::open(dir.file("two.sres.h5"));
}

TEST(ArealMap, AggregationsOverTheLayersOfEachColumn) {
    EXPECT_EQ(post::parseMapAggregation("sum_per_area"), MapAggregation::COLUMN);
    EXPECT_EQ(post::parseMapAggregation("Areal_Density"), MapAggregation::COLUMN);
    EXPECT_EQ(post::parseMapAggregation("porv_mean"), MapAggregation::PORV_MEAN);
    EXPECT_EQ(errorOf([] { post::parseMapAggregation("median"); }), "unknown map aggregation 'median'");

    ScratchDir dir;
    const auto rc = twoColumns(dir);
    // Column 0 holds 0, 2, 5 (K = 1..3); column 1 an inactive 9, then NaN and 4.
    const std::vector<double> v = {0, 9, 2, kNaN, 5, 4};
    // COLUMN divides the sum by the column's area, 50 x 10 = 500 m2. The 0 in cell 0 takes part in
    // MEAN, MIN and TOP but not in THICKNESS or COUNT, which see two cells of 2 m. With equal
    // volumes and no PORV stored, both weighted means equal the plain one.
    const struct {
        MapAggregation a;
        double col0, col1;
    } cases[] = {
        {MapAggregation::SUM, 7, 4},
        {MapAggregation::COLUMN, 7.0 / 500, 4.0 / 500},
        {MapAggregation::MEAN, 7.0 / 3, 4},
        {MapAggregation::VOLUME_MEAN, 7.0 / 3, 4},
        {MapAggregation::PORV_MEAN, 7.0 / 3, 4},
        {MapAggregation::MAX, 5, 4},
        {MapAggregation::MIN, 0, 4},
        {MapAggregation::TOP, 0, 4},
        {MapAggregation::BOTTOM, 5, 4},
        {MapAggregation::THICKNESS, 4, 2},
        {MapAggregation::COUNT, 2, 1},
    };
    for (const auto& c : cases) {
        const post::MapGrid m = post::arealMap(*rc, v, c.a, {});
        ASSERT_EQ(m.values.size(), 2u);
        EXPECT_NEAR(m.values[0], c.col0, 1e-12) << static_cast<int>(c.a);
        EXPECT_NEAR(m.values[1], c.col1, 1e-12) << static_cast<int>(c.a);
    }
    // A column without a valid cell stays NaN for every aggregation, COUNT included.
    const post::MapGrid none = post::arealMap(*rc, v, MapAggregation::COUNT, {1, 1, 1, 0, 1, 0});
    // The mask drops cells 3 and 5, and cell 1 is inactive, so nothing is left in column 1.
    EXPECT_TRUE(std::isnan(none.values[1]));
    EXPECT_EQ(none.quads[1].xy[2], 100.0);

    ScratchDir dir2;
    const auto weighted = twoColumns(dir2, true);
    // PORV 1, 3 and 0 weigh the values 0, 2 and 5: (0 + 6 + 0) / (1 + 3 + 0).
    EXPECT_NEAR(post::arealMap(*weighted, v, MapAggregation::PORV_MEAN, {}).values[0], 6.0 / 4, 1e-12);
}

TEST(Sections, GridLineAndPolylineSections) {
    ScratchDir dir;
    const auto rc = twoColumns(dir);
    const std::vector<double> v = {1, 2, 3, 4, 5, 6};
    // Indices count from 1 and the direction letter may be in either case: J = 0 lies below the
    // range, I = 3 beyond nx = 2.
    EXPECT_EQ(errorOf([&] { post::ijSection(*rc, v, 'j', 0, {}); }), "section: J index out of range");
    EXPECT_EQ(errorOf([&] { post::ijSection(*rc, v, 'I', 3, {}); }), "section: I index out of range");
    const post::Section j = post::ijSection(*rc, v, 'J', 1, {});
    EXPECT_EQ(j.axisLabel, "X [m]");
    EXPECT_EQ(j.cells, (std::vector<std::int32_t>{0, 2, 3, 4, 5}));
    EXPECT_EQ(j.extent, 100.0);
    // Cell 0 (K = 1, top layer) cut in its middle: from x 0 to 50, z -2 to 0.
    EXPECT_EQ(j.quads[0][0], (std::array<double, 2>{0, -2}));
    EXPECT_EQ(j.quads[0][2], (std::array<double, 2>{50, 0}));
    const post::Section empty = post::ijSection(*rc, v, 'i', 2, {0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(empty.quads.empty());
    // Without cells the extent is no length, so quads has to be checked before extent is used.
    EXPECT_EQ(empty.extent, -2e300);
    EXPECT_EQ(post::ijSection(*rc, v, 'I', 2, {}).axisLabel, "Y [m]");

    EXPECT_EQ(errorOf([&] {
                  post::polylineSection(*rc, v, {{0, 5}}, 4, {});
              }),
              "section: polyline needs at least 2 points");
    // Samples at 12.5, 37.5, 62.5 and 87.5: the first two in column 0, the last two in column 1.
    const post::Section p = post::polylineSection(*rc, v, {{0, 5}, {100, 5}}, 4, {});
    EXPECT_EQ(p.extent, 100.0);
    EXPECT_EQ(p.axisLabel, "Distance along section [m]");
    // Cells come column by column along the line, not in index order as from ijSection. Each
    // sample stands for 25 m, so the quads of column 0 run from 0 to 50.
    ASSERT_EQ(p.cells, (std::vector<std::int32_t>{0, 2, 4, 3, 5}));
    EXPECT_EQ(p.quads[0][0][0], 0.0);
    EXPECT_EQ(p.quads[0][1][0], 50.0);
    EXPECT_EQ(p.quads[3][0][0], 50.0);
    EXPECT_EQ(p.quads[3][1][0], 100.0);
    EXPECT_TRUE(post::polylineSection(*rc, v, {{10, 5}, {10, 5}}, 4, {}).quads.empty());
}

TEST(WellLogs, VerticalWellGivesTwoPointsPerCell) {
    ScratchDir dir;
    Fixture f;
    f.nx = f.ny = 1;
    f.nz = 3;
    f.dx = f.dy = 10.0;
    f.dz = 2.0;
    f.write(dir.file("w.sres.h5"));
    const auto rc = ResultCase::open(dir.file("w.sres.h5"));
    const std::vector<double> v = {10, 20, 30};
    // Samples lie 1 m apart from z = 1 to -6. The one at z = -2, on the face between cells 0 and
    // 1, counts for cell 0, so cell 1 starts at z = -3, distance 4.
    const post::WellLog log = post::sampleAlongPath(*rc, {{5, 5, 1}, {5, 5, -6}}, v, 1.0);
    ASSERT_EQ(log.md.size(), 6u);
    EXPECT_EQ(log.cells, (std::vector<std::int32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(log.values, (std::vector<double>{10, 10, 20, 20, 30, 30}));
    // The first sample inside the grid is at z = 0 (distance 1); cell 0 closes at the distance of
    // the first sample in cell 1 with the z of the last sample in cell 0.
    EXPECT_NEAR(log.md[0], 1.0, 1e-12);
    EXPECT_NEAR(log.z[0], 0.0, 1e-12);
    EXPECT_NEAR(log.depth[0], 0.0, 1e-12);
    EXPECT_NEAR(log.z[1], -2.0, 1e-12);
    EXPECT_NEAR(log.md[1], 4.0, 1e-12);
    EXPECT_NEAR(log.z[2], -3.0, 1e-12);
    EXPECT_NEAR(log.md[5], 7.0, 1e-12);
    EXPECT_NEAR(log.z[5], -6.0, 1e-12);
    EXPECT_TRUE(post::sampleAlongPath(*rc, {}, v, 1.0).md.empty());
    // A single point inside the grid gives one entry, not two, even with a step of 0; a point
    // outside gives none.
    EXPECT_EQ(post::sampleAlongPath(*rc, {{5, 5, -1}}, v, 0).cells, std::vector<std::int32_t>{0});
    EXPECT_TRUE(post::sampleAlongPath(*rc, {{50, 5, -1}}, v, 0).cells.empty());
}

}  // namespace maps_test

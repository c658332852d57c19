#include "post/analysis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "post_fixtures.hpp"

namespace {

using post::ResultCase;
using post::testing::Fixture;
using post::testing::ScratchDir;
using post::testing::stepArray;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CellStats, PercentilesSpreadAndEmptySelections) {
    const post::Stats s = post::cellStats({4, kNaN, 1, 3, 2}, {});
    EXPECT_EQ(s.count, 4u);
    EXPECT_NEAR(s.p10, 1.3, 1e-12);
    EXPECT_NEAR(s.p50, 2.5, 1e-12);
    EXPECT_NEAR(s.p90, 3.7, 1e-12);
    EXPECT_NEAR(s.stddev, std::sqrt(1.25), 1e-12);
    EXPECT_EQ(s.sum, 10);
    const post::Stats one = post::cellStats({7, 8}, {0, 1});
    EXPECT_EQ(one.p10, 8);
    EXPECT_EQ(one.stddev, 0);
    const post::Stats none = post::cellStats({kNaN, kNaN}, {});
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.sum, 0);
    EXPECT_TRUE(std::isnan(none.mean) && std::isnan(none.p50) && std::isnan(none.weightedMean));
    const post::Stats w = post::cellStats({1, 3}, {}, {1, -1});
    EXPECT_TRUE(std::isnan(w.weightedMean));
    EXPECT_EQ(w.weightedSum, -2);
}

TEST(CellStats, HistogramBinsAndRegions) {
    const post::Histogram h = post::histogram({0, 1, 2, 3, 4}, {}, 4);
    EXPECT_EQ(h.counts, (std::vector<double>{1, 1, 1, 2}));  // the top value falls in the last bin
    const post::Histogram flat = post::histogram({5, 5}, {}, 0);
    EXPECT_EQ(flat.counts.size(), 1u);
    EXPECT_DOUBLE_EQ(flat.hi, 5.000005);
    const post::Histogram zero = post::histogram({0, 0}, {}, 2);
    EXPECT_EQ(zero.hi, 1.0);
    const post::Histogram lg = post::histogram({-1, 0, 1, 10, 100}, {}, 2, kNaN, kNaN, true);
    EXPECT_EQ(lg.edges, (std::vector<double>{1, 10, 100}));
    EXPECT_EQ(lg.counts, (std::vector<double>{1, 2}));
    const post::Histogram lgZero = post::histogram({0.5, 1, 10}, {}, 2, 0.0, 10.0, true);
    double counted = 0;
    for (const double c : lgZero.counts) counted += c;
    // A logarithmic range asked to start at 0 starts four decades below its top instead.
    EXPECT_DOUBLE_EQ(lgZero.lo, 1e-3);
    EXPECT_EQ(counted, 3);
    const auto regions = post::regionStats({1, 2, 3, kNaN}, {1.5, 2.4, -1.5, 7}, {});
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions.at(2).count, 2u);
    EXPECT_EQ(regions.at(-2).count, 1u);
    EXPECT_EQ(regions.at(7).count, 0u);
}

TEST(CellFilter, BoxesRangesAndActiveCells) {
    ScratchDir dir;
    Fixture f;
    f.nx = 3;
    f.ny = 1;
    f.nz = 2;
    f.actnum = {1, 1, 1, 1, 0, 1};
    f.statics = {{"PORO", {0.1, kNaN, 0.3, 0.4, 0.5, 0.6}}};
    f.write(dir.file("f.sres.h5"));
    const auto rc = ResultCase::open(dir.file("f.sres.h5"));
    using Box = post::CellFilter::Box;
    using Range = post::CellFilter::Range;
    const struct {
        std::vector<Box> boxes;
        std::vector<Range> ranges;
        bool activeOnly;
        std::vector<std::int32_t> mask;
    } cases[] = {
        {{}, {}, false, {1, 1, 1, 1, 1, 1}},
        {{}, {}, true, {1, 1, 1, 1, 0, 1}},
        {{{2, 3, 1, 1, 1, 2, true}}, {}, false, {1, 0, 0, 1, 0, 0}},
        {{{1, 2, 1, 1, 1, 1, false}, {2, 2, 1, 1, 1, 1, true}}, {}, false, {1, 0, 0, 0, 0, 0}},
        {{}, {{"PORO", 0.2, 0.45, false}}, false, {0, 0, 1, 1, 0, 0}},
        {{}, {{"poro", 0.2, 0.45, true}}, true, {1, 1, 0, 0, 0, 1}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        post::CellFilter filter;
        filter.boxes = cases[i].boxes;
        filter.ranges = cases[i].ranges;
        filter.activeOnly = cases[i].activeOnly;
        EXPECT_EQ(filter.mask(*rc, 0), cases[i].mask) << "case " << i;
    }
    EXPECT_TRUE(post::CellFilter{}.activeOnly);
    post::CellFilter unknown;
    unknown.ranges = {{"NOPE", 0, 1, false}};
    EXPECT_THROW(unknown.mask(*rc, 0), std::runtime_error);
}

// 10 x 10 x 5 cells of 100 x 100 x 10 m, top at z = -1000; the plume fills the 3 x 3 columns around
// (5, 5) in layers 1-2 and column (5, 5) in layers 3-5.
TEST(PlumeMetrics, SyntheticPlumeAroundAnInjector) {
    ScratchDir dir;
    Fixture f;
    f.nx = f.ny = 10;
    f.nz = 5;
    f.dx = f.dy = 100.0;
    f.dz = 10.0;
    f.top = -1000.0;
    const int n = f.cells();
    std::vector<double> sgas(n, 0.0), co2(n, 0.0), gas(n, 0.0), dis(n, 0.0), trap(n, 0.0);
    f.actnum.assign(n, 1);
    auto cell = [](int i, int j, int k) { return (i - 1) + 10 * ((j - 1) + 10 * (k - 1)); };
    for (int k = 1; k <= 5; ++k)
        for (int j = 4; j <= 6; ++j)
            for (int i = 4; i <= 6; ++i) {
                if (k > 2 && (i != 5 || j != 5)) continue;
                const int c = cell(i, j, k);
                sgas[c] = 0.5;
                co2[c] = 1000;
                gas[c] = 800;
                dis[c] = 200;
                trap[c] = 100;
            }
    sgas[cell(1, 1, 1)] = 0.25;  // at the threshold: not plume
    sgas[cell(9, 9, 1)] = 0.5;   // inactive: counts for nothing
    co2[cell(9, 9, 1)] = 1e6;
    f.actnum[cell(9, 9, 1)] = 0;
    f.wells = {{"INJ", "injector", {450, 450, -900, 450, 450, -1045}, {cell(5, 5, 5)}}};
    const std::vector<double> zeros(n, 0.0);
    f.steps = {{0.0,
                {stepArray("SGAS", zeros), stepArray("CO2", zeros), stepArray("CO2GAS", zeros),
                 stepArray("CO2DIS", zeros), stepArray("CO2TRAP", zeros)}},
               {30.0,
                {stepArray("SGAS", sgas), stepArray("CO2", co2), stepArray("CO2GAS", gas),
                 stepArray("CO2DIS", dis), stepArray("CO2TRAP", trap)}}};
    f.write(dir.file("plume.sres.h5"));
    const auto rc = ResultCase::open(dir.file("plume.sres.h5"));
    const post::PlumeMetrics pm = post::plumeMetrics(*rc, -1, 0.25, 0.01);
    EXPECT_EQ(pm.time, 30.0);
    EXPECT_NEAR(pm.plumeVolume, 2.1e6, 1e-3);
    EXPECT_NEAR(pm.footprint, 9e4, 1e-6);
    EXPECT_NEAR(pm.maxDistance, 141.42, 0.005);
    EXPECT_DOUBLE_EQ(pm.plumeTop, -1000);
    EXPECT_DOUBLE_EQ(pm.plumeBottom, -1050);
    EXPECT_DOUBLE_EQ(pm.co2Total, 21000);
    EXPECT_NEAR(pm.mobileFraction, 0.7, 1e-12);
    EXPECT_NEAR(pm.centroidX, 450, 1e-9);
    const post::PlumeMetrics first = post::plumeMetrics(*rc, 0, 0.01, 0.01);
    EXPECT_TRUE(std::isnan(first.plumeTop) && std::isnan(first.plumeBottom));
    EXPECT_EQ(first.footprint, 0);
    EXPECT_EQ(first.mobileFraction, 0);
}

TEST(CellExports, CsvRowsAndByteExactGrdecl) {
    ScratchDir dir;
    Fixture f;
    f.nx = 3;
    f.ny = 1;
    f.nz = 1;
    f.dx = 2.0;
    f.actnum = {1, 0, 1};
    f.write(dir.file("e.sres.h5"));
    const auto rc = ResultCase::open(dir.file("e.sres.h5"));
    post::exportGrdecl(*rc, dir.file("p.grdecl"), "PORO", {1, 2.5, kNaN});
    EXPECT_EQ(post::testing::readText(dir.file("p.grdecl")),
              "-- PORO exported from case e (3 x 1 x 1)\nPORO\n1 2.5 0 \n/\n");
    post::exportGrdecl(*rc, dir.file("8.grdecl"), "X", std::vector<double>(8, 1.0));
    EXPECT_EQ(post::testing::readText(dir.file("8.grdecl")),
              "-- X exported from case e (3 x 1 x 1)\nX\n1 1 1 1 1 1 1 1\n\n/\n");
    const auto values = std::make_shared<const std::vector<double>>(std::vector<double>{0.1, 0.2, 1.0 / 3});
    post::exportCellsCsv(*rc, dir.file("c.csv"), {{"A", values}}, {});
    EXPECT_EQ(post::testing::readText(dir.file("c.csv")),
              "i,j,k,x,y,z,A\n1,1,1,1.0000,0.5000,-0.5000,0.1\n3,1,1,5.0000,0.5000,-0.5000,0.33333333\n");
    post::exportCellsCsv(*rc, dir.file("m.csv"), {}, {0, 1, 0});
    EXPECT_EQ(post::testing::readText(dir.file("m.csv")), "i,j,k,x,y,z\n");
    const std::string nowhere = dir.file("no/such/folder/x.csv");
    try {
        post::exportCellsCsv(*rc, nowhere, {}, {});
        ADD_FAILURE() << "no error for an unwritable path";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot write " + nowhere, 0), 0u) << e.what();
    }
    EXPECT_THROW(post::exportGrdecl(*rc, nowhere, "PORO", {1}), std::runtime_error);
}

}  // namespace

// The 2-D chart: series labels and colours, staircases, dropped points, axis ranges, figure files.
#include "view/report/chart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "view/color_maps.hpp"
#include "view/report/report_fixtures.hpp"
#include "view/scene_view.hpp"

namespace post {
namespace {

using testing::errorOf;
using testing::readText;
using testing::ScratchDir;

const double nan = std::numeric_limits<double>::quiet_NaN();

Chart::Series line(std::vector<double> x, std::vector<double> y, std::string kind = "line") {
    Chart::Series s;
    s.x = std::move(x);
    s.y = std::move(y);
    s.kind = std::move(kind);
    return s;
}

TEST(Chart, LabelsAndPaletteFollowTheSeriesPosition) {
    Chart chart;
    Chart::Series red = line({0, 1}, {0, 1});
    red.color = {1.0, 0.0, 0.0};
    red.name = "red";
    chart.addSeries(red);
    for (int i = 0; i < 10; ++i) chart.addSeries(line({0, 1}, {0, 1}, i == 3 ? "staircase?" : "line"));
    const auto& drawn = chart.drawn();
    ASSERT_EQ(drawn.size(), 11u);
    EXPECT_EQ(drawn[0].label, "red");
    EXPECT_EQ(drawn[0].color, (Color{1.0, 0.0, 0.0}));
    EXPECT_EQ(drawn[1].label, "series 2");
    EXPECT_EQ(drawn[1].color, categoryColor(1));  // the explicit colour used up palette entry 0
    EXPECT_EQ(drawn[4].kind, "line");             // an unknown kind draws a line
    EXPECT_EQ(drawn[10].label, "series 11");
    EXPECT_EQ(drawn[10].color, categoryColor(0));  // the eleventh series starts the palette again
}

TEST(Chart, StaircasesAndDroppedPoints) {
    PlotStyle logY;
    logY.logY = true;
    Chart chart;
    chart.setStyle(logY);
    chart.addSeries(line({0, 1, 3}, {1, 2, 5}, "step"));
    chart.addSeries(line({0, 1, 2, 3, 4}, {1, 0, -2, nan, 100}));
    EXPECT_EQ(chart.drawn()[0].x, (std::vector<double>{0, 1, 1, 3, 3}));
    EXPECT_EQ(chart.drawn()[0].y, (std::vector<double>{1, 1, 2, 2, 5}));
    EXPECT_EQ(chart.series()[0].kind, "step");
    EXPECT_EQ(chart.series()[0].x.size(), 3u);
    EXPECT_EQ(chart.drawn()[1].x, (std::vector<double>{0, 4}));
    EXPECT_EQ(chart.series()[1].y.size(), 5u);
    EXPECT_EQ(chart.yRange(), (std::array<double, 2>{1.0, 100.0}));

    std::vector<double> sx, sy;
    stepPoints({}, {}, sx, sy);
    EXPECT_TRUE(sx.empty());
    stepPoints({2}, {7}, sx, sy);
    EXPECT_EQ(sx, (std::vector<double>{2}));
}

TEST(Chart, FixedRangesStandAsGiven) {
    struct Case {
        double lo, hi;
        std::array<double, 2> expected;
    };
    for (const Case& c : {Case{5, 5, {5, 5}}, Case{10, 0, {10, 0}}, Case{nan, 10, {0, 40}}}) {
        PlotStyle style;
        style.xMin = c.lo;
        style.xMax = c.hi;
        Chart chart;
        chart.setStyle(style);
        chart.addSeries(line({0.5, 37}, {1, 2}));
        EXPECT_EQ(chart.xRange(), c.expected) << c.lo << " " << c.hi;
    }
    Chart empty;
    EXPECT_EQ(empty.yRange(), (std::array<double, 2>{0.0, 1.0}));
}

TEST(Chart, CsvColumnsOfDifferentLengths) {
    EXPECT_EQ(csvTable({{0, 1.5, 2}, {1e6}, {}}, {"A:time", "A:FOPR", "B:time"}),
              "A:time,A:FOPR,B:time\n0,1.0000e+06,\n1.5,,\n2,,\n");
    EXPECT_EQ(csvTable({{}, {}}, {"a", "b"}), "a,b\n");
}

TEST(Chart, FiguresAreWrittenBeforeTheyAreListed) {
    if (!offscreenDisplayAvailable()) GTEST_SKIP() << "no X display";
    ScratchDir dir;
    JobContext ctx;
    ctx.defaults = Json::parse(R"({"width": 400, "height": 300})");
    ctx.report.output = dir.path().string();
    Chart chart;
    chart.addSeries(line({0, 1, 2}, {3, 1, 2}));
    saveFigure(ctx, chart, Json::parse(R"({"svg": true})"), 4, "plot_a b", "A & B", {{0, 1}}, {"t"});
    EXPECT_EQ(ctx.report.figures, 1);
    EXPECT_GT(std::filesystem::file_size(dir.file("04_plot_a_b.png")), 1000u);
    EXPECT_EQ(readText(dir.file("04_plot_a_b.csv")), "t\n0\n1\n");
    const std::string svg = readText(dir.file("04_plot_a_b.svg"));
    EXPECT_NE(svg.find("width=\"1400\""), std::string::npos);
    EXPECT_NE(svg.find("height=\"850\""), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_NE(ctx.report.body.str().find("<img src='04_plot_a_b.png'"), std::string::npos);

    // A CSV that cannot be written fails the figure, and nothing is listed.
    std::filesystem::create_directories(dir.file("05_x.csv"));
    EXPECT_EQ(errorOf([&] { saveFigure(ctx, chart, Json::object(), 5, "x", "c", {{1}}, {"t"}); }),
              "cannot write " + dir.file("05_x.csv") + ": Is a directory");
    // So does a PNG.
    std::filesystem::create_directories(dir.file("06_x.png"));
    EXPECT_EQ(errorOf([&] { saveFigure(ctx, chart, Json::object(), 6, "x", "c"); }),
              "cannot write " + dir.file("06_x.png"));
    EXPECT_EQ(ctx.report.figures, 1);
}

}  // namespace
}  // namespace post

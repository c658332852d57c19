// Statistics, histogram and cross-plot items: cell selections, regions, bins, groups, thinning.
#include <gtest/gtest.h>

#include <filesystem>

#include "view/report/items.hpp"
#include "view/report/report_fixtures.hpp"
#include "view/scene_view.hpp"

namespace post {
namespace {

using testing::errorOf;
using testing::readText;
using testing::ScratchDir;

// The 2 x 2 x 3 box at day 30: PORO = 0.01 * (cell + 1), PERM = 10 * (cell + 1) (static), FIPNUM 1,
// 2 and 2.6 by layer, and the dynamic PRESSURE = 200 + cell (bar).
std::shared_ptr<ResultCase> statsCase(const ScratchDir& dir, const std::string& name,
                                      const std::vector<double>& times) {
    testing::Fixture f = testing::reportFixture(times, false);
    std::vector<double> poro, perm, fip, p;
    for (int c = 0; c < 12; ++c) {
        poro.push_back(0.01 * (c + 1));
        perm.push_back(10.0 * (c + 1));
        fip.push_back(c < 4 ? 1.0 : c < 8 ? 2.0 : 2.6);
        p.push_back(200.0 + c);
    }
    f.statics = {{"PORO", poro}, {"PERM", perm}, {"FIPNUM", fip}};
    for (auto& s : f.steps) s.arrays.push_back(testing::stepArray("PRESSURE", p, "bar"));
    const std::string path = dir.file("s" + std::to_string(times.size()) + ".sres.h5");
    f.write(path);
    return ResultCase::open(path, name);
}

class StatsItems : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.cases["S"] = statsCase(dir, "S", {30.0});
        ctx.cases["N"] = statsCase(dir, "N", {});
        ctx.defaultCase = "S";
        ctx.report.output = dir.path().string();
    }
    ScratchDir dir;
    JobContext ctx;
    Chart chart;
};

TEST_F(StatsItems, TableRowsPerPropertyAndRegion) {
    statsItem(ctx,
              Json::parse(R"({"properties": ["PORO", "PRESSURE"], "regions": "FIPNUM", "weight": "PERM"})"),
              3);
    const std::string csv = readText(dir.file("03_stats.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "Property,Region,Cells,Min,P10,P50,Mean,P90,Max,Std,Sum,PERM-weighted mean");
    EXPECT_NE(csv.find("\nPORO,all,12,0.01,"), std::string::npos);
    EXPECT_NE(csv.find("\nPORO,FIPNUM 3,4,0.09,"), std::string::npos);
    EXPECT_NE(csv.find("\nPRESSURE [bar],FIPNUM 1,4,200,"), std::string::npos);
    std::size_t lines = 0;
    for (const char c : csv) lines += c == '\n';
    EXPECT_EQ(lines, 9u);  // header, then all + three regions for each property
    const std::string body = ctx.report.body.str();
    EXPECT_NE(body.find("Cell statistics, case S at 30 d. &nbsp;<a href='03_stats.csv'>[CSV]</a>"),
              std::string::npos);

    // A filter that selects nothing: count 0, "-" for the statistics, 0 for the sum.
    statsItem(ctx, Json::parse(R"({"properties": "PORO", "filter": {"property": [["PORO", 5]]}})"), 4);
    EXPECT_EQ(readText(dir.file("04_stats.csv")),
              "Property,Region,Cells,Min,P10,P50,Mean,P90,Max,Std,Sum\nPORO,all,0,-,-,-,-,-,-,-,0\n");
    statsItem(ctx,
              Json::parse(R"({"case": "N", "properties": "PORO", "filter": {"ijk": [[1, 2, 1, 2, 1, 1]]}})"),
              5);
    EXPECT_NE(readText(dir.file("05_stats.csv")).find("PORO,all,4,0.01,"), std::string::npos);
    EXPECT_NE(ctx.report.body.str().find("Cell statistics, case N."), std::string::npos);
}

TEST_F(StatsItems, HistogramBinsAndCaption) {
    const ChartFigure f =
        buildHistogram(ctx, Json::parse(R"({"property": "PORO", "bins": 0, "weight": "PERM"})"), chart);
    ASSERT_EQ(chart.drawn().size(), 1u);
    EXPECT_EQ(chart.drawn()[0].kind, "bar");
    EXPECT_EQ(chart.drawn()[0].x.size(), 1u);
    EXPECT_EQ(chart.drawn()[0].y[0], 780.0);  // the weights summed: 10 + 20 + ... + 120
    EXPECT_EQ(chart.style().yTitle, "Sum of PERM");
    EXPECT_EQ(chart.style().title, "S: PORO");  // static: no time
    EXPECT_FALSE(chart.style().legend);
    EXPECT_EQ(f.header, (std::vector<std::string>{"lower", "upper", "count"}));
    EXPECT_EQ(f.stem, "hist_PORO");
    EXPECT_EQ(f.caption.rfind("Histogram of PORO (12 cells; mean 0.065, P10 ", 0), 0u) << f.caption;

    Chart logChart;
    buildHistogram(ctx, Json::parse(R"({"property": "PRESSURE", "log": true, "bins": 4})"), logChart);
    EXPECT_TRUE(logChart.style().logX);
    EXPECT_EQ(logChart.style().title, "S: PRESSURE at 30 d");
    EXPECT_EQ(logChart.style().yTitle, "Cell count");
    ASSERT_EQ(logChart.drawn()[0].x.size(), 4u);
    EXPECT_LT(logChart.drawn()[0].x[0], 203.0);
    EXPECT_EQ(errorOf([&] { buildHistogram(ctx, Json::parse(R"({"steps": []})"), chart); }),
              "no report steps selected");
}

TEST_F(StatsItems, CrossplotGroupsAndThinning) {
    const ChartFigure f =
        buildCrossplot(ctx, Json::parse(R"({"x": "PORO", "y": "PERM", "group": "FIPNUM"})"), chart);
    std::vector<std::string> names;
    for (const Chart::Drawn& d : chart.drawn()) names.push_back(d.label);
    EXPECT_EQ(names, (std::vector<std::string>{"FIPNUM 1", "FIPNUM 2", "FIPNUM 3"}));
    EXPECT_TRUE(chart.style().legend);
    EXPECT_EQ(chart.style().title, "S: PERM vs PORO");
    EXPECT_EQ(chart.series()[2].markerSize, 4.0f);
    EXPECT_EQ(f.caption, "Cross-plot of PERM vs PORO (12 cells), case S.");
    EXPECT_EQ(f.stem, "xplot_PERM_PORO");
    EXPECT_TRUE(f.header.empty());

    struct Case {
        int maxPoints;
        std::size_t plotted;
    };
    for (const Case& c : {Case{5, 6}, Case{6, 6}, Case{7, 12}, Case{-1, 12}, Case{1, 1}}) {
        Json item = Json::parse(R"({"x": "PORO", "y": "PRESSURE"})");
        item["max_points"] = c.maxPoints;
        Chart thin;
        buildCrossplot(ctx, item, thin);
        EXPECT_EQ(thin.drawn().at(0).x.size(), c.plotted) << c.maxPoints;
        EXPECT_FALSE(thin.style().legend);
        EXPECT_EQ(thin.drawn()[0].label, "PRESSURE");
    }
    EXPECT_EQ(errorOf([&] {
                  buildCrossplot(ctx, Json::parse(R"({"x": "PORO", "y": "PERM", "max_points": 0})"), chart);
              }),
              "crossplot: \"max_points\" must not be 0");
    EXPECT_EQ(errorOf([&] { buildCrossplot(ctx, Json::parse(R"({"x": "PORO"})"), chart); }),
              "[json.exception.out_of_range.403] key 'y' not found");
}

TEST_F(StatsItems, ChartsAreWritten) {
    if (!offscreenDisplayAvailable()) GTEST_SKIP() << "no X display";
    ctx.defaults = Json::parse(R"({"width": 400, "height": 300})");
    histogramItem(ctx, Json::parse(R"({"property": "PORO", "bins": 5})"), 8);
    crossplotItem(ctx, Json::parse(R"({"x": "PORO", "y": "PERM"})"), 9);
    EXPECT_TRUE(std::filesystem::exists(dir.file("08_hist_PORO.png")));
    EXPECT_EQ(readText(dir.file("08_hist_PORO.csv")).substr(0, 18), "lower,upper,count\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("09_xplot_PERM_PORO.png")));
    EXPECT_EQ(ctx.report.figures, 2);
}

}  // namespace
}  // namespace post

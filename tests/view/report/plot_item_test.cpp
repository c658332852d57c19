// The summary plot item: cases and vectors, colours and line styles, time units, axis titles,
// observed data, CSV columns.
#include <gtest/gtest.h>

#include <filesystem>

#include "view/color_maps.hpp"
#include "view/report/items.hpp"
#include "view/report/report_fixtures.hpp"
#include "view/scene_view.hpp"

namespace post {
namespace {

using testing::errorOf;
using testing::readText;
using testing::ScratchDir;
using testing::writeFile;

// A case whose summary runs to `end` days with FOPR, FGPR (sm3/day) and WBHP:P1, WBHP:P2 (bar).
std::shared_ptr<ResultCase> summaryCase(const ScratchDir& dir, const std::string& name, double end) {
    testing::Fixture f = testing::reportFixture({end}, false);
    f.summaryNames = {"FOPR", "FGPR", "WBHP:P1", "WBHP:P2"};
    f.summaryUnits = {"sm3/day", "sm3/day", "bar", "bar"};
    f.summaryRows = {{0.0, {0, 0, 200, 210}}, {end / 2, {100, 1000, 190, 205}}, {end, {80, 1200, 180, 200}}};
    const std::string path = dir.file(name + ".sres.h5");
    f.write(path);
    return ResultCase::open(path, name);
}

class PlotItem : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.cases["A"] = summaryCase(dir, "A", 100.0);
        ctx.cases["B"] = summaryCase(dir, "B", 100.0);
        ctx.defaultCase = "A";
        ctx.report.output = dir.path().string();
    }
    ChartFigure build(const std::string& item) { return buildSummaryPlot(ctx, Json::parse(item), chart); }
    ScratchDir dir;
    JobContext ctx;
    Chart chart;
};

TEST_F(PlotItem, OneCaseUsesThePaletteByVector) {
    const ChartFigure f = build(R"({"vectors": ["F*"]})");
    ASSERT_EQ(chart.drawn().size(), 2u);
    EXPECT_EQ(chart.drawn()[0].label, "FOPR");
    EXPECT_EQ(chart.drawn()[1].label, "FGPR");
    EXPECT_EQ(chart.drawn()[1].color, categoryColor(1));
    EXPECT_EQ(chart.series()[1].lineStyle, 0);
    EXPECT_EQ(f.header, (std::vector<std::string>{"A:time", "A:FOPR", "A:FGPR"}));
    EXPECT_EQ(f.stem, "plot_summary");
    EXPECT_EQ(f.caption, R"(Summary vectors: ["F*"].)");
    EXPECT_EQ(chart.style().yTitle, "FOPR, FGPR [sm3/day]");
    EXPECT_EQ(chart.style().xTitle, "Time [days]");
}

TEST_F(PlotItem, SeveralCasesDifferByColourOrLineStyle) {
    build(R"({"cases": ["A", "B"], "vectors": "FOPR"})");
    EXPECT_EQ(chart.drawn()[0].label, "A: FOPR");
    EXPECT_EQ(chart.drawn()[1].color, categoryColor(1));
    EXPECT_EQ(chart.series()[1].lineStyle, 0);

    for (const char* name : {"C", "D", "E"}) ctx.cases[name] = ctx.cases["A"];
    Chart five;
    const ChartFigure f = buildSummaryPlot(
        ctx, Json::parse(R"({"cases": ["A", "B", "C", "D", "E"], "vectors": ["FOPR", "FGPR"]})"), five);
    ASSERT_EQ(five.series().size(), 10u);
    for (std::size_t c = 0; c < 5; ++c) {
        EXPECT_EQ(five.series()[2 * c].color, categoryColor(0));
        EXPECT_EQ(five.series()[2 * c + 1].color, categoryColor(1));
        EXPECT_EQ(five.series()[2 * c].lineStyle, static_cast<int>(c % 4));
    }
    EXPECT_EQ(f.header.size(), 15u);
}

// A rate is reported as its mean over the interval ending at its time: FOPR (sm3/day) is drawn as a
// step over each report interval; a pressure (bar) joins its points.
TEST_F(PlotItem, RatesAreStepsOverTheirReportInterval) {
    build(R"({"vectors": ["FOPR", "WBHP:P1"]})");
    ASSERT_EQ(chart.drawn().size(), 2u);
    EXPECT_EQ(chart.drawn()[0].x, (std::vector<double>{0, 0, 50, 50, 100}));
    EXPECT_EQ(chart.drawn()[0].y, (std::vector<double>{0, 100, 100, 80, 80}));
    EXPECT_EQ(chart.drawn()[1].x, (std::vector<double>{0, 50, 100}));
    EXPECT_EQ(chart.drawn()[1].y, (std::vector<double>{200, 190, 180}));
}

TEST_F(PlotItem, TimeUnitsFollowTheLastSummaryTime) {
    struct Case {
        double end;
        const char* item;
        const char* title;
        double lastX;
    };
    for (const Case& c : {Case{1095.75, R"({"vectors": "FOPR"})", "Time [days]", 1095.75},
                          Case{1461.0, R"({"vectors": "FOPR"})", "Time [years]", 4.0},
                          Case{1.0, R"({"vectors": "FOPR"})", "Time [days]", 1.0},
                          Case{0.5, R"({"vectors": "FOPR"})", "Time [hours]", 12.0},
                          Case{1461.0, R"({"vectors": "FOPR", "xunit": "d"})", "Time [days]", 1461.0},
                          Case{1461.0, R"({"vectors": "FOPR", "xlabel": "t"})", "t", 4.0}}) {
        ctx.cases["T"] = summaryCase(dir, "T" + std::to_string(c.end), c.end);
        Json item = Json::parse(c.item);
        item["case"] = "T";
        Chart t;
        buildSummaryPlot(ctx, item, t);
        EXPECT_EQ(t.style().xTitle, c.title) << c.end;
        EXPECT_NEAR(t.drawn()[0].x.back(), c.lastX, 1e-9) << c.end;
    }
}

TEST_F(PlotItem, AxisTitlesShowOneUnitOnly) {
    struct Case {
        const char* item;
        const char* title;
        const char* rightTitle;
    };
    for (const Case& c :
         {Case{R"({"vectors": "WBHP:*"})", "WBHP:P1, WBHP:P2 [bar]", ""},
          Case{R"({"vectors": ["FOPR", "WBHP:P1"]})", "FOPR [sm3/day]", "WBHP:P1 [bar]"},
          Case{R"({"vectors": ["FOPR", "FO*"]})", "FOPR [sm3/day]", ""},
          Case{R"({"vectors": ["FOPR", "WBHP:*"], "ylabel": "p"})", "p", "WBHP:P1, WBHP:P2 [bar]"}}) {
        Chart t;
        buildSummaryPlot(ctx, Json::parse(c.item), t);
        EXPECT_EQ(t.style().yTitle, c.title) << c.item;
        EXPECT_EQ(t.style().y2Title, c.rightTitle) << c.item;
        EXPECT_EQ(t.hasRightAxis(), *c.rightTitle != '\0') << c.item;
    }
    Chart twice;
    const ChartFigure f =
        buildSummaryPlot(ctx, Json::parse(R"({"vectors": ["FOPR", "FO*"], "title": "Field rates"})"), twice);
    EXPECT_EQ(twice.series().size(), 2u);
    EXPECT_EQ(f.stem, "plot_Field rates");
}

TEST_F(PlotItem, ObservedColumnsMatchPlottedVectors) {
    const std::string observed = dir.file("observed.csv");
    writeFile(observed,
              "# history\r\nTIME_DAYS,FOPR,BHP_P1,FWPR\r\n\r\n10,90,,5\r\n30,,250,\r\n40,95,240\r\n,,\r\n");
    Json item =
        Json::parse(R"({"vectors": ["FOPR", "WBHP:P1"], "observed_as": {"BHP_P1": "WBHP:P1"}, "scale": 2})");
    item["observed"] = observed;
    const ChartFigure f = buildSummaryPlot(ctx, item, chart);
    ASSERT_EQ(chart.drawn().size(), 4u);  // FWPR is not plotted and is dropped
    const Chart::Drawn& fopr = chart.drawn()[2];
    EXPECT_EQ(fopr.label, "observed: FOPR");
    EXPECT_EQ(fopr.kind, "points");
    EXPECT_EQ(fopr.color, (Color{0.1, 0.1, 0.1}));
    EXPECT_EQ(fopr.x, (std::vector<double>{10, 40}));
    EXPECT_EQ(fopr.y, (std::vector<double>{180, 190}));
    EXPECT_EQ(chart.drawn()[3].label, "observed: WBHP:P1");
    EXPECT_EQ(chart.drawn()[3].x, (std::vector<double>{30, 40}));
    EXPECT_EQ(chart.drawn()[0].y.back(), 160.0);  // scaled like the observations
    EXPECT_EQ(f.columns[1].back(), 160.0);

    // Every number is read whole and finite, or refused with the file and line.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"TIME,FOPR\n10,5\nTIME,FOPR\n", ":3: 'TIME' is not a finite number"},
        {"TIME,FOPR\n54x224603,5\n", ":2: '54x224603' is not a finite number"},
        {"TIME,FOPR\n10,9O\n", ":2: '9O' is not a finite number"},
        {"TIME,FOPR\n10,nan\n", ":2: 'nan' is not a finite number"},
        {"TIME,FOPR\n1e309,1\n", ":2: '1e309' is not a finite number"},
    };
    for (const auto& b : bad) {
        writeFile(observed, b.text);
        EXPECT_EQ(errorOf([&] { buildSummaryPlot(ctx, item, chart); }), "plot: " + observed + b.error)
            << b.text;
    }
    // A header written by `zanview summary` quotes names that hold commas.
    writeFile(observed, "time_d,\"FO,PR\",FOPR\n 10 ,1,2\n");
    Chart quoted;
    buildSummaryPlot(ctx, item, quoted);
    EXPECT_EQ(quoted.drawn().back().label, "observed: FOPR");
    EXPECT_EQ(quoted.drawn().back().y, std::vector<double>{4});
    item["observed"] = "/dev/zero";
    EXPECT_EQ(errorOf([&] { buildSummaryPlot(ctx, item, chart); }),
              "plot: observed file /dev/zero is not a regular file");
    item["observed"] = dir.file("none.csv");
    EXPECT_EQ(errorOf([&] { buildSummaryPlot(ctx, item, chart); }),
              "plot: cannot open observed file " + dir.file("none.csv"));
}

TEST_F(PlotItem, WellCurvesStartWhenTheWellOpens) {
    // The results file's first row holds WBHP = 0 for a well that does not flow yet (INJ), and its
    // rates are zero until then; the field's vector keeps every row.
    testing::Fixture f = testing::reportFixture({20.0}, false);
    f.summaryNames = {"FOPR", "WBHP:INJ", "WWIR:INJ", "WBHP:PROD", "WOPR:OBS"};
    f.summaryUnits = {"sm3/day", "bar", "sm3/day", "bar", "sm3/day"};
    f.summaryRows = {{0.0, {0, 0, 0, 250, 0}}, {10.0, {5, 0, 0, 240, 3}}, {20.0, {6, 310, 50, 235, 4}}};
    f.write(dir.file("W.sres.h5"));
    ctx.cases["W"] = ResultCase::open(dir.file("W.sres.h5"), "W");
    const ChartFigure fig = build(R"({"case": "W", "vectors": ["WBHP:*", "WWIR:INJ", "FOPR", "WOPR:OBS"]})");
    ASSERT_EQ(chart.series().size(), 5u);
    // Rates are steps over the interval before each report: the injector's first rate holds from 10.
    const std::vector<std::vector<double>> x = {
        {20}, {0, 10, 20}, {10, 20}, {0, 0, 10, 10, 20}, {0, 10, 10, 20}};
    for (std::size_t k = 0; k < x.size(); ++k) EXPECT_EQ(chart.series()[k].x, x[k]) << chart.series()[k].name;
    EXPECT_EQ(chart.series()[0].y, std::vector<double>{310});
    // The pressure chart's axis starts near the pressures, not at 0.
    Chart pressures;
    buildSummaryPlot(ctx, Json::parse(R"({"case": "W", "vectors": "WBHP:*"})"), pressures);
    EXPECT_GE(pressures.yRange()[0], 200.0);
    // The table keeps one row per time and shows "-" where the well was not open yet.
    EXPECT_EQ(
        csvTable(fig.columns, fig.header),
        "W:time,W:WBHP:INJ,W:WBHP:PROD,W:WWIR:INJ,W:FOPR,W:WOPR:OBS\n0,-,250,-,0,-\n10,-,240,-,5,3\n20,310,"
        "235,50,6,4\n");
}

TEST_F(PlotItem, FailuresNameTheirCause) {
    struct Case {
        const char* item;
        const char* error;
    };
    for (const Case& c :
         {Case{R"({"vectors": "NOPE"})", "plot: no matching summary vectors"},
          Case{R"({"cases": ["A", "Z"], "vectors": "FOPR"})", "map::at"},
          Case{R"({})", "[json.exception.out_of_range.403] key 'vectors' not found"},
          Case{R"({"vectors": [3]})",
               "[json.exception.type_error.302] (/vectors/0) type must be string, but is number"},
          Case{R"({"vectors": "FOPR", "scale": "x"})",
               "[json.exception.type_error.302] (/scale) type must be number, but is string"}})
        EXPECT_EQ(errorOf([&] { build(c.item); }), c.error) << c.item;
}

TEST_F(PlotItem, WritesPictureAndTable) {
    if (!offscreenDisplayAvailable()) GTEST_SKIP() << "no X display";
    ctx.defaults = Json::parse(R"({"width": 400, "height": 300})");
    plotItem(ctx, Json::parse(R"({"cases": ["A", "B"], "vectors": "FOPR"})"), 4);
    EXPECT_TRUE(std::filesystem::exists(dir.file("04_plot_summary.png")));
    EXPECT_EQ(readText(dir.file("04_plot_summary.csv")).substr(0, 28), "A:time,A:FOPR,B:time,B:FOPR\n");
    EXPECT_NE(ctx.report.body.str().find(R"(<b>Figure 1.</b> Summary vectors: "FOPR".)"), std::string::npos);
}

// FOPR (stb/d) and FGPR (Mscf/d) on one unitless axis made the oil rate a flat line at zero: each
// unit has its own axis, scaled to its own vectors; a third unit is refused with the units named.
TEST(PlotItemUnits, EachUnitHasItsOwnAxis) {
    ScratchDir dir;
    testing::Fixture f = testing::reportFixture({100.0}, false);
    f.summaryNames = {"FOPR", "FWPR", "FGPR", "FPR"};
    f.summaryUnits = {"stb/d", "stb/d", "Mscf/d", "psia"};
    f.summaryRows = {
        {0.0, {0, 0, 0, 4000}}, {50.0, {1500, 20, 40000, 3900}}, {100.0, {1200, 40, 52000, 3800}}};
    f.write(dir.file("field.sres.h5"));
    JobContext ctx;
    ctx.cases["F"] = ResultCase::open(dir.file("field.sres.h5"), "F");
    ctx.defaultCase = "F";
    Chart chart;
    buildSummaryPlot(ctx, Json::parse(R"({"vectors": ["FOPR", "FWPR", "FGPR"]})"), chart);
    ASSERT_EQ(chart.drawn().size(), 3u);
    EXPECT_EQ(chart.drawn()[0].axis, 0);
    EXPECT_EQ(chart.drawn()[1].axis, 0);
    EXPECT_EQ(chart.drawn()[2].axis, 1);
    // The oil rate fills its axis: the left range ends near 1500, not at the gas rate's 52000.
    EXPECT_GE(chart.yRange()[1], 1500.0);
    EXPECT_LE(chart.yRange()[1], 2000.0);
    EXPECT_GE(chart.y2Range()[1], 52000.0);
    EXPECT_EQ(chart.style().yTitle, "FOPR, FWPR [stb/d]");
    EXPECT_EQ(chart.style().y2Title, "FGPR [Mscf/d]");

    Chart three;
    EXPECT_EQ(
        errorOf(
            [&] { buildSummaryPlot(ctx, Json::parse(R"({"vectors": ["FOPR", "FGPR", "FPR"]})"), three); }),
        "plot: vectors in more than two units (stb/d, Mscf/d, psia): one axis per unit, plot them apart");
}

}  // namespace
}  // namespace post

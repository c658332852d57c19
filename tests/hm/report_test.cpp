// The report toolkit: ticks, escaping, numbers, quantiles and the three SVG charts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hm/report.hpp"
#include "support/scratch_folder.hpp"

namespace zan::hm {
namespace report_test {

// Feeds small hand-made inputs to the report helpers and checks the numbers, strings and SVG text
// they return. Charts come back as plain strings, so the tests search for the fragments that
// matter (a tick label, a fill, a cell width) instead of comparing whole drawings. The two
// constants here act as unusable values throughout. Only the last test touches the disk: it writes
// a summary table into a scratch folder and has runResponse turn its columns into time and value
// vectors.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(HmReport, TickStepsNumbersEscapesAndQuantiles) {
    // Steps are 1, 2 or 5 times a power of ten, and these ranges hold 3.5 to 7 of them: 17.5 / 5 =
    // 3.5 and 7 / 1 = 7.
    const std::vector<std::pair<double, double>> steps = {{10, 2}, {7, 1}, {17.5, 5}, {40, 10}, {0.3, 0.05}};
    for (const auto& [range, step] : steps) EXPECT_DOUBLE_EQ(niceTickStep(range), step) << range;
    EXPECT_EQ(htmlEscape("it's plain"), "it's plain");
    EXPECT_EQ(htmlEscape("a<b>&&\"c\""), "a&lt;b&gt;&amp;&amp;&quot;c&quot;");
    // Unlike htmlEscape, this one also replaces the apostrophe, which would otherwise end a
    // single-quoted attribute such as the chart's aria-label.
    EXPECT_EQ(attributeEscape("O'Brien <x>"), "O&#39;Brien &lt;x&gt;");
    EXPECT_EQ(formatShort(kInf), "&ndash;");
    EXPECT_EQ(formatShort(kNan), "&ndash;");
    EXPECT_EQ(formatShort(123456), "1.235e+05");
    // The input need not be sorted, and the median of an even count lies halfway between the
    // middle values 2 and 3. Values that are not finite are dropped first; with none left the
    // result is NaN.
    EXPECT_EQ(quantile({4, 1, 3, 2}, 0.5), 2.5);
    EXPECT_EQ(quantile({7, kNan}, 0.1), 7);
    EXPECT_TRUE(std::isnan(quantile({kNan, kInf}, 0.5)));
}

TEST(HmReport, LineChartsSpanTheirDataAndSayWhenThereIsNone) {
    LineChart c;
    c.title = "Well's rate";
    ChartSeries s;
    s.name = "flat";
    s.x = {1, 2, 3};
    s.y = {5, 5, 5};
    c.series = {s};
    const std::string svg = svgLineChart(c);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(svg.rfind("<svg class=chart viewBox='0 0 600 350' ", 0), 0u) << svg.substr(0, 80);
    EXPECT_NE(svg.find("aria-label='Well&#39;s rate'"), std::string::npos);
    EXPECT_NE(svg.find(">4.6<"), std::string::npos);  // 4.45 .. 5.55: ticks 4.6 to 5.4 by 0.2
    EXPECT_NE(svg.find(">5.4<"), std::string::npos);
    EXPECT_EQ(svg.find(">5.6<"), std::string::npos);

    // Every objective failed: finite x but no usable y.
    LineChart failed;
    failed.title = "Objective";
    failed.logY = true;
    ChartSeries f;
    f.x = {1, 2};
    // Infinity is not finite and 0 has no logarithm, so with logY neither point can be drawn.
    f.y = {kInf, 0};
    failed.series = {f};
    EXPECT_EQ(svgLineChart(failed), "<p class=note>no data for Objective</p>");
    EXPECT_EQ(svgLineChart(LineChart{}), "<p class=note>no data for </p>");

    // A range of a few units at 1e16 cannot move a tick by its step: the walk still ends.
    LineChart huge;
    ChartSeries h;
    // Doubles near 1e16 are 2 apart, so 1e16 + 1 rounds back to 1e16; a loop relying on the tick
    // to advance would hang here.
    h.x = {1e16, 1e16 + 4};
    h.y = {1e16, 1e16 + 4};
    huge.series = {h};
    EXPECT_NE(svgLineChart(huge).find("</svg>"), std::string::npos);

    // On a log axis 0.02 .. 300 spans the decades 1e-2 .. 1e3.
    LineChart log;
    log.logY = true;
    ChartSeries l;
    l.x = {1, 2};
    // The logarithms are about -1.7 and 2.48, widened outwards to the whole decades -2 and 3 and
    // no further.
    l.y = {0.02, 300};
    log.series = {l};
    const std::string logSvg = svgLineChart(log);
    EXPECT_NE(logSvg.find(">1e-2<"), std::string::npos);
    EXPECT_NE(logSvg.find(">1e3<"), std::string::npos);
    EXPECT_EQ(logSvg.find(">1e4<"), std::string::npos);
}

TEST(HmReport, BarChartsAndHeatMaps) {
    const std::string empty = svgBarChart("t", {}, {}, "a", {}, "b", false, 0);
    EXPECT_EQ(empty.rfind("<svg class=chart viewBox='0 0 600 84' ", 0), 0u);
    const std::string tornado = svgBarChart("T", {"p"}, {1}, "low", {kInf}, "high", true, kInf);
    EXPECT_NE(tornado.find("</svg>"), std::string::npos);  // a failed base case draws from 0

    std::vector<std::string> labels(12, "PARAMETER");
    std::vector<double> matrix(144, 0.5);
    // The one negative entry is what makes the second fill colour appear below.
    matrix[1] = -0.5;
    const std::string map = svgHeatMap("C", labels, matrix, 12);
    EXPECT_NE(map.find("viewBox='0 0 510 430'"), std::string::npos);
    EXPECT_NE(map.find("width='29' height='29' fill='rgb(255,173,162)'"), std::string::npos);
    EXPECT_NE(map.find("fill='rgb(160,180,255)'"), std::string::npos);
    EXPECT_NE(map.find("class=tx>PARAMETE</text>"), std::string::npos);
    // Cells shrink as the matrix grows: 47 wide for 5 labels, 29 for 12, 21 for 20. The flat
    // vector holds n * n values.
    const std::vector<std::pair<std::size_t, std::string>> cells = {{20, "width='21'"}, {5, "width='47'"}};
    for (const auto& [n, width] : cells)
        EXPECT_NE(
            svgHeatMap("C", std::vector<std::string>(n, "x"), std::vector<double>(n * n, 0), n).find(width),
            std::string::npos)
            << n;
}

// History-match plots had no units on their axes and started a well's series at 0 on day 0, a
// value the simulator never wrote (its day-0 row leaves the well columns empty).
TEST(HmReport, SummaryColumnsGetTheUnitsTheSimulatorWrites) {
    // The lab deck is in lower case, has no star before its value and follows a comment line; its
    // unit must be found all the same.
    const std::string field = "*INUNIT *FIELD\n", lab = "** lab\n*inunit lab\n";
    const std::vector<std::vector<std::string>> cases = {
        {"WOR:P1", field, "STB/DAY"},
        {"WBHP:I1", field, "psia"},
        {"WGT:P1", field, "SCF"},
        {"WOPR:P1", field, "STB/DAY"},
        {"FPR", "*INUNIT *SI\n", "kPa"},
        {"FWIT", "*INUNIT *METRIC\n", "SM3"},
        {"wgr:p1", lab, "CM3/MIN"},
        {"FOPR", "", ""},
        {"FOIP", field, ""},
        {"QO", field, ""},
        {"WOR:P1", "*INUNIT *JUNK\n", ""},
    };
    for (const std::vector<std::string>& c : cases) EXPECT_EQ(summaryColumnUnit(c[0], c[1]), c[2]) << c[0];
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the test that needs a folder has a
// suite of its own.
class HmReportSeries : public zan::testing::ScratchFolderTest {};

TEST_F(HmReportSeries, AWellSeriesStartsAtItsFirstValue) {
    file("case_summary.csv", "TIME_DAYS,FPR,WOR:P1\n0,3000,\n20,2310,601.3\n40,2277,531.1\n");
    RunRecord run;
    run.dir = folder_.string();
    run.status = RunStatus::Ok;
    run.misfit.ok = true;
    MatchItem rate;
    rate.name = "WOR:P1";
    std::vector<double> t, v;
    runResponse(&run, rate, t, v);
    EXPECT_EQ(t, (std::vector<double>{20, 40}));
    EXPECT_EQ(v, (std::vector<double>{601.3, 531.1}));
    MatchItem pressure;
    pressure.name = "FPR";
    // t and v still hold the two rows of the well series; getting exactly three times shows that
    // they are replaced, not appended to.
    runResponse(&run, pressure, t, v);
    EXPECT_EQ(t, (std::vector<double>{0, 20, 40}));
    MatchItem ratio;
    ratio.name = "R";
    ratio.hasExpr = true;
    ratio.expr = Expression::parse("{WOR:P1} / FPR");
    // An expression has a value only where all its columns do: day 0 has FPR but no WOR:P1, so it
    // is left out.
    runResponse(&run, ratio, t, v);
    EXPECT_EQ(t, (std::vector<double>{20, 40}));
}

}  // namespace report_test
}  // namespace zan::hm

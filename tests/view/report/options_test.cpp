// The option readers the item types share: lookup through "defaults", cases, properties, steps.
#include <gtest/gtest.h>

#include "view/report/job.hpp"
#include "view/report/report_fixtures.hpp"

namespace post {
namespace {

using testing::errorOf;
using testing::reportFixture;
using testing::ScratchDir;

std::shared_ptr<ResultCase> caseWithSteps(const ScratchDir& dir, int n) {
    std::vector<double> times;
    for (int s = 0; s < n; ++s) times.push_back(100.0 * s);
    const std::string path = dir.file("c" + std::to_string(n) + ".sres.h5");
    reportFixture(times).write(path);
    return ResultCase::open(path);
}

TEST(ItemOptions, StepSelections) {
    ScratchDir dir;
    const auto five = caseWithSteps(dir, 5), ten = caseWithSteps(dir, 10), eleven = caseWithSteps(dir, 11);
    const auto none = caseWithSteps(dir, 0);
    struct Case {
        const char* item;
        const ResultCase* rc;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {R"({})", five.get(), {4}},
        {R"({"steps": "every 3"})", ten.get(), {0, 3, 6, 9}},
        {R"({"steps": "every 3"})", eleven.get(), {0, 3, 6, 9, 10}},
        {R"({"steps": "every"})", five.get(), {0, 1, 2, 3, 4}},
        {R"({"steps": "every -2"})", five.get(), {0, 1, 2, 3, 4}},
        {R"({"steps": "every 3"})", none.get(), {-1}},
        {R"({"steps": "all"})", five.get(), {0, 1, 2, 3, 4}},
        {R"({"steps": "last"})", five.get(), {4}},
        {R"({"steps": "first"})", five.get(), {}},
        {R"({"steps": []})", five.get(), {}},
        {R"({"steps": [0, -1]})", five.get(), {0, 4}},
        {R"({"steps": [7]})", five.get(), {7}},
        {R"({"steps": 2})", five.get(), {2}},
        {R"({"step": 2, "time": 100})", five.get(), {2}},
        {R"({"time": 260})", five.get(), {3}},
        {R"({"time": 250})", five.get(), {2}},  // equal distance: the earlier step
        {R"({"times": [101]})", five.get(), {4, 1}},
        {R"({"steps": [0], "times": 199})", five.get(), {0, 2}},
        {R"([1])", five.get(), {4}},
    };
    for (const Case& c : cases) EXPECT_EQ(selectSteps(Json::parse(c.item), *c.rc), c.expected) << c.item;
    EXPECT_EQ(errorOf([&] { firstSelectedStep(Json::parse(R"({"steps": []})"), *five); }),
              "no report steps selected");
    EXPECT_EQ(firstSelectedStep(Json::parse(R"({"steps": [3, 1]})"), *five), 3);
}

TEST(ItemOptions, LookupThroughDefaults) {
    JobContext ctx;
    ctx.defaults = Json::parse(R"({"font": 12, "title": "ignored", "colormap": "viridis", "width": 400,
                                   "height": 300.9, "log": true})");
    const Json item = Json::parse(R"({"levels": 8, "reverse": true, "xrange": [1, 2], "range": [0.2, 0.4],
                                      "isovalues": [0.3, 0.35], "svg": 1})");
    EXPECT_EQ(ctx.optWidth(item, 1400), 400);
    EXPECT_EQ(ctx.optHeight(item, 800), 300);
    EXPECT_EQ(ctx.optInt(Json::parse(R"({"font": true})"), "font", 15), 1);
    EXPECT_EQ(ctx.optDouble(item, "missing", 2.5), 2.5);
    EXPECT_NE(errorOf([&] { ctx.optBool(item, "svg", false); }).find("type must be boolean"),
              std::string::npos);

    const PlotStyle plot = readPlotStyle(ctx, item);
    EXPECT_EQ(plot.fontSize, 12);
    EXPECT_EQ(plot.title, "");
    EXPECT_EQ(plot.xMin, 1.0);
    EXPECT_EQ(plot.xMax, 2.0);
    EXPECT_TRUE(std::isnan(plot.yMin));
    const MapStyle map = readMapStyle(ctx, item);
    EXPECT_EQ(map.fontSize, 12);
    EXPECT_EQ(map.colormap, "viridis");
    EXPECT_TRUE(map.reverse);
    EXPECT_TRUE(map.logScale);
    EXPECT_EQ(map.levels, 8);
    EXPECT_FALSE(map.autoRange);
    EXPECT_EQ(map.rangeMax, 0.4);
    EXPECT_EQ(map.isovalues, (std::vector<double>{0.3, 0.35}));
    EXPECT_EQ(map.background, "white");
    EXPECT_EQ(errorOf([&] { readPlotStyle(ctx, Json::parse(R"({"yrange": [1]})")); }),
              "'yrange' needs two numbers [min, max]");
    EXPECT_EQ(errorOf([&] { readMapStyle(ctx, Json::parse(R"({"range": 3})")); }),
              "'range' needs two numbers [min, max]");
}

TEST(ItemOptions, CasesAndCalculatedProperties) {
    ScratchDir dir;
    JobContext ctx;
    ctx.cases["a"] = caseWithSteps(dir, 2);
    ctx.defaultCase = "a";
    EXPECT_EQ(ctx.findCase(Json::object()).get(), ctx.cases["a"].get());
    EXPECT_EQ(errorOf([&] { ctx.findCaseRef(Json::parse(R"({"case": "A"})")); }), "unknown case 'A'");

    ResultCase& rc = ctx.findCaseRef(Json::parse(R"({"case": "a"})"));
    std::string name;
    EXPECT_NEAR(readPropertyValues(Json::parse(R"({"property": "SWAT"})"), rc, 0, name).at(0), 0.2, 1e-6);
    EXPECT_EQ(name, "SWAT");
    const auto expr = readPropertyValues(Json::parse(R"({"expr": "SWAT * 2"})"), rc, -1, name);
    EXPECT_EQ(name, "EXPR");
    EXPECT_NEAR(expr.at(0), 0.6, 1e-6);
    // The calculated property stays for later items.
    EXPECT_NEAR(readPropertyValues(Json::parse(R"({"property": "EXPR"})"), rc, 0, name).at(11), 0.4, 1e-6);
    EXPECT_EQ(readPropertyValues(Json::object(), rc, 0, name).size(), 12u);
    EXPECT_EQ(name, "SGAS");
    EXPECT_EQ(errorOf([&] { readPropertyValues(Json::parse(R"({"property": "NOPE"})"), rc, 0, name); }),
              "unknown property 'NOPE' in case c2");
}

}  // namespace
}  // namespace post

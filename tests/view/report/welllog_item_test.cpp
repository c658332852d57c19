// The well log item: the well by name, one curve per step named by its time, a gallery figure.
#include <gtest/gtest.h>

#include <filesystem>

#include "view/report/items.hpp"
#include "view/report/report_fixtures.hpp"
#include "view/scene_view.hpp"

namespace post {
namespace {

using testing::errorOf;
using testing::ScratchDir;

// The 2 x 2 x 3 box of 1 m cells (top at z = 0) at days 30 and 1826.25, PRESSURE = 100 * step +
// cell index, static PORO; well P1 runs down through column (1, 2), from above the grid to below.
std::shared_ptr<ResultCase> logCase(const ScratchDir& dir) {
    testing::Fixture f = testing::reportFixture({30.0, 1826.25}, false);
    for (std::size_t s = 0; s < f.steps.size(); ++s) {
        std::vector<double> p;
        for (int c = 0; c < 12; ++c) p.push_back(100.0 * static_cast<double>(s) + c);
        f.steps[s].arrays.push_back(testing::stepArray("PRESSURE", p, "bar"));
    }
    f.statics.push_back({"PORO", std::vector<double>(12, 0.25)});
    f.wells.push_back({"P1", "PRODUCER", {0.5, 1.5, 0.5, 0.5, 1.5, -3.5}, {2}});
    const std::string path = dir.file("log.sres.h5");
    f.write(path);
    return ResultCase::open(path, "L");
}

class WellLogItem : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.cases["L"] = logCase(dir);
        ctx.defaultCase = "L";
        ctx.report.output = dir.path().string();
    }
    void build(const std::string& text, const std::string& property) {
        const Json item = Json::parse(text);
        ResultCase& rc = ctx.findCaseRef(item);
        buildWellLog(ctx, item, rc, findLogWell(rc, item), property, chart);
    }
    ScratchDir dir;
    JobContext ctx;
    Chart chart;
};

TEST_F(WellLogItem, OneStairCurvePerStep) {
    build(R"({"well": "p1", "steps": "all", "title": "ignored", "xrange": [0, 300]})", "PRESSURE");
    EXPECT_EQ(chart.style().title, "P1: PRESSURE");
    EXPECT_EQ(chart.style().xTitle, "PRESSURE [bar]");
    EXPECT_EQ(chart.style().yTitle, "Z [m]");
    EXPECT_EQ(chart.style().xMax, 300.0);
    ASSERT_EQ(chart.drawn().size(), 2u);
    EXPECT_EQ(chart.drawn()[0].label, "30 d");
    EXPECT_EQ(chart.drawn()[1].label, "5 y");
    // Cells (1,2,1), (1,2,2), (1,2,3) are 2, 6 and 10; each gives an entry and an exit sample.
    EXPECT_EQ(chart.drawn()[1].x, (std::vector<double>{102, 102, 106, 106, 110, 110}));
    ASSERT_EQ(chart.drawn()[1].y.size(), 6u);
    EXPECT_NEAR(chart.drawn()[1].y.front(), 0.0, 0.01);
    EXPECT_NEAR(chart.drawn()[1].y.back(), -3.0, 0.01);
}

TEST_F(WellLogItem, StepsAndStaticProperties) {
    struct Case {
        const char* item;
        const char* property;
        std::vector<std::string> labels;
    };
    for (const Case& c : {Case{R"({"well": "P1"})", "PRESSURE", {"5 y"}},
                          Case{R"({"well": "P1", "steps": [9, -2]})", "PRESSURE", {"5 y", "30 d"}},
                          Case{R"({"well": "P1", "steps": "all"})", "PORO", {"PORO", "PORO"}},
                          Case{R"({"well": "P1", "steps": []})", "PORO", {}}}) {
        const Json item = Json::parse(c.item);
        ResultCase& rc = ctx.findCaseRef(item);
        Chart log;
        buildWellLog(ctx, item, rc, findLogWell(rc, item), c.property, log);
        std::vector<std::string> labels;
        for (const Chart::Drawn& d : log.drawn()) labels.push_back(d.label);
        EXPECT_EQ(labels, c.labels) << c.item;
    }
}

TEST_F(WellLogItem, FailuresNameTheirCause) {
    struct Case {
        const char* item;
        const char* error;
    };
    for (const Case& c :
         {Case{R"({"well": "P9", "properties": ["PORO"]})", "well not found"},
          Case{R"({"properties": ["PORO"]})", "[json.exception.out_of_range.403] key 'well' not found"},
          Case{R"({"well": "P1"})", "[json.exception.out_of_range.403] key 'properties' not found"},
          Case{R"({"well": "P1", "properties": ["NOPE"]})", "unknown property 'NOPE' in case L"},
          Case{R"({"well": "P1", "properties": [1]})",
               "[json.exception.type_error.302] (/properties/0) type must be string, but is number"}})
        EXPECT_EQ(errorOf([&] { welllogItem(ctx, Json::parse(c.item), 7); }), c.error) << c.item;
    EXPECT_EQ(ctx.report.figures, 0);
}

TEST_F(WellLogItem, OneGalleryOfPortraitPictures) {
    if (!offscreenDisplayAvailable()) GTEST_SKIP() << "no X display";
    ctx.defaults = Json::parse(R"({"width": 400, "height": 300})");
    welllogItem(ctx, Json::parse(R"({"well": "p1", "properties": ["PORO", "PRESSURE"]})"), 7);
    EXPECT_TRUE(std::filesystem::exists(dir.file("07_welllog_P1_PORO.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("07_welllog_P1_PRESSURE.png")));
    EXPECT_EQ(ctx.report.figures, 1);
    const std::string body = ctx.report.body.str();
    EXPECT_NE(body.find("<span>PORO</span>"), std::string::npos);
    EXPECT_NE(
        body.find(
            "<b>Figure 1.</b> Well log of well P1 (values of the cells penetrated along the trajectory), "
            "case L."),
        std::string::npos);
}

}  // namespace
}  // namespace post

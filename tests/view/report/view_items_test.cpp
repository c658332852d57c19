// The 3-D view and animation items: view options from the item, frame folders, pictures, player.
#include <gtest/gtest.h>

#include <filesystem>

#include "view/report/items.hpp"
#include "view/report/report_fixtures.hpp"
#include "view/scene_view.hpp"

namespace post {
namespace {

using testing::errorOf;
using testing::ScratchDir;

TEST(ViewOptionsFromItems, KeysAndDefaults) {
    ResultCase rc;
    rc.nx = 50;
    rc.ny = 50;
    rc.nz = 20;
    rc.lengthUnit = "ft";
    JobContext ctx;
    ctx.defaults = Json::parse(R"({"font": 11, "title": "not for views", "colormap": "viridis"})");
    const ViewOptions o = readViewOptions(ctx, Json::object(), rc);
    EXPECT_TRUE(o.mesh);
    EXPECT_EQ(o.rangeMode, "all");
    EXPECT_EQ(o.lengthUnit, "ft");
    EXPECT_EQ(o.font, 11);
    EXPECT_EQ(o.colormap, "viridis");
    EXPECT_EQ(o.title, "");
    EXPECT_EQ(o.continuum, 0);
    EXPECT_EQ(o.wellLabels, 1);
    rc.nx = 100;
    rc.ny = 100;
    rc.nz = 30;
    EXPECT_FALSE(readViewOptions(ctx, Json::object(), rc).mesh);

    struct Labels {
        const char* item;
        int expected;
    };
    for (const Labels& c : {Labels{R"({"well_labels": "auto"})", 1}, Labels{R"({"well_labels": "none"})", 0},
                            Labels{R"({"well_labels": false})", 0}, Labels{R"({"well_labels": true})", 2},
                            Labels{R"({"well_labels": "all"})", 2}, Labels{R"({"well_labels": 5})", 1}})
        EXPECT_EQ(readViewOptions(ctx, Json::parse(c.item), rc).wellLabels, c.expected) << c.item;

    const ViewOptions k = readViewOptions(
        ctx, Json::parse(R"({"range": [0, 0.8], "range_mode": "step", "streamlines": {"phase": "Water"},
                             "vectors": {"phase": "water", "max": 10}, "contours": [{"property": "SGAS", "values": 0.1}],
                             "slices": [{"dir": "k", "pos": 3}, {"dir": "Z", "pos": -1500}], "title": "T",
                             "continuum": "Matrix", "filter": {"ijk": [[1, 10, 1, 10, 1, 3], [5, 6, 5, 6, 1, 3, "exclude"]],
                             "property": [["SGAS", 0.2], ["SWAT", null, 0.5, "exclude"]]}})"),
        rc);
    EXPECT_EQ(k.rangeMode, "fixed");
    EXPECT_EQ(k.rangeMax, 0.8);
    EXPECT_TRUE(k.streamlines);
    EXPECT_EQ(k.streamPhase, 'W');
    EXPECT_EQ(k.streamSeeds, 300);
    EXPECT_EQ(k.vectorPhase, 'w');
    EXPECT_EQ(k.vectorMax, 10);
    ASSERT_EQ(k.contours.size(), 1u);
    EXPECT_EQ(k.contours[0].values, (std::vector<double>{0.1}));
    EXPECT_EQ(k.contours[0].opacity, 0.55);
    ASSERT_EQ(k.slices.size(), 2u);
    EXPECT_EQ(k.slices[0].dir, 'k');
    EXPECT_EQ(k.slices[1].pos, -1500.0);
    EXPECT_EQ(k.title, "T");
    EXPECT_EQ(k.continuum, 0);  // "Matrix" is not a continuum word: the case's default
    ASSERT_EQ(k.filter.boxes.size(), 2u);
    EXPECT_FALSE(k.filter.boxes[0].exclude);
    EXPECT_TRUE(k.filter.boxes[1].exclude);
    ASSERT_EQ(k.filter.ranges.size(), 2u);
    EXPECT_EQ(k.filter.ranges[0].lo, 0.2);
    EXPECT_EQ(k.filter.ranges[0].hi, HUGE_VAL);
    EXPECT_FALSE(k.filter.ranges[0].outside);
    EXPECT_EQ(k.filter.ranges[1].lo, -HUGE_VAL);
    EXPECT_TRUE(k.filter.ranges[1].outside);

    struct Bad {
        const char* item;
        const char* error;
    };
    for (const Bad& c :
         {Bad{R"({"streamlines": true})", "\"streamlines\" must be an object"},
          Bad{R"({"slices": [{"dir": "K"}]})",
              "[json.exception.out_of_range.403] (/slices/0) key 'pos' not found"},
          Bad{R"({"contours": [{}]})",
              "[json.exception.out_of_range.403] (/contours/0) key 'values' not found"},
          Bad{R"({"filter": {"ijk": [[1, 2, 1, 2, 1]]}})",
              "[json.exception.out_of_range.401] (/filter/ijk/0) array index 5 is out of range"},
          Bad{R"({"filter": 3})", "\"filter\" must be an object"},
          Bad{R"({"range": [1]})", "'range' needs two numbers [min, max]"}})
        EXPECT_EQ(errorOf([&] { readViewOptions(ctx, Json::parse(c.item), rc); }), c.error) << c.item;
}

class ViewItems : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::Fixture f = testing::reportFixture({0.0, 0.5, 3650.0});
        f.statics.push_back({"PORO", std::vector<double>(12, 0.25)});
        f.write(dir.file("v.sres.h5"));
        ctx.cases["run 1/b"] = ResultCase::open(dir.file("v.sres.h5"), "run 1/b");
        ctx.defaultCase = "run 1/b";
        ctx.defaults = Json::parse(R"({"width": 400, "height": 300})");
        ctx.report.output = dir.path().string();
    }
    ScratchDir dir;
    JobContext ctx;
};

TEST_F(ViewItems, FrameFoldersStayInsideTheOutputFolder) {
    for (const char* bad : {"../escape", "/tmp/abs", "a/../../b", ".", ""})
        EXPECT_EQ(errorOf([&] {
                      movieItem(ctx, Json{{"dir", bad}}, 1);
                  }),
                  "movie: \"dir\" must be a folder inside the output folder")
            << bad;
    for (const char* bad : {"a'b", "a\"b", "a<b"})
        EXPECT_EQ(errorOf([&] {
                      movieItem(ctx, Json{{"dir", bad}}, 1);
                  }),
                  "movie: \"dir\" must not hold quotes, backslashes, '<', '>' or '&'")
            << bad;
    EXPECT_EQ(ctx.report.figures, 0);
}

TEST_F(ViewItems, PicturesPerStepAndOnePlayer) {
    if (!offscreenDisplayAvailable()) GTEST_SKIP() << "no X display";
    view3dItem(ctx, Json::parse(R"({"steps": [0]})"), 3);
    EXPECT_TRUE(std::filesystem::exists(dir.file("03_SGAS_3d_run_1_b_s0.png")));
    view3dItem(ctx, Json::parse(R"({"property": "PORO", "steps": "all", "caption": "a < b"})"), 4);
    view3dItem(ctx, Json::parse(R"({"steps": "none"})"), 5);
    std::string body = ctx.report.body.str();
    EXPECT_NE(body.find("<figure><a href='03_SGAS_3d_run_1_b_s0.png'>"), std::string::npos);
    EXPECT_NE(body.find("<span>PORO</span></div><div><a href='04_PORO_3d_run_1_b_s1.png'>"),
              std::string::npos);
    EXPECT_NE(body.find("<b>Figure 2.</b> a &lt; b"), std::string::npos);
    EXPECT_NE(body.find("<figure><div class='gallery'></div><figcaption><b>Figure 3.</b> 3D view of SGAS"),
              std::string::npos);

    ctx.report.figures = 6;
    movieItem(ctx, Json::parse(R"({"steps": "all", "dir": "anim/run1"})"), 7);
    for (const char* frame : {"frame_0000.png", "frame_0001.png", "frame_0002.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("anim/run1/") + frame))) << frame;
    body = ctx.report.body.str();
    EXPECT_NE(body.find("<div class='player' id='pl7'><img src='anim/run1/frame_0000.png'>"),
              std::string::npos);
    EXPECT_NE(body.find("L=['0 d','12 h','9.993 y']"), std::string::npos);
    EXPECT_NE(body.find("max='2'"), std::string::npos);
    EXPECT_NE(body.find("<b>Figure 7.</b> Animation of SGAS over 3 report steps, case run 1/b."),
              std::string::npos);
    for (const char* item : {R"({"dir": "frames.AVI"})", R"({"steps": []})"})
        EXPECT_EQ(errorOf([&] { movieItem(ctx, Json::parse(item), 8); }),
                  "animation frames could not be written");
    EXPECT_EQ(ctx.report.figures, 7);
}

}  // namespace
}  // namespace post

// The default job of `zanview quick`: items chosen from the case's data, in their fixed order.
#include <gtest/gtest.h>

#include <filesystem>

#include "view/report/items.hpp"
#include "view/report/report_fixtures.hpp"
#include "view/scene_view.hpp"

namespace post {
namespace {

using testing::readText;
using testing::ScratchDir;

// reportFixture's box with four steps, PORO, PERMX and FIPNUM, PRESSURE in bar and a summary.
std::shared_ptr<ResultCase> quickCase(const ScratchDir& dir, const std::vector<std::string>& vectors,
                                      int steps = 4) {
    std::vector<double> times;
    for (int s = 0; s < steps; ++s) times.push_back(10.0 * (s + 1));
    testing::Fixture f = testing::reportFixture(times);
    f.wells[1].path = {1.5, 1.5, 0.5, 1.5, 1.5, -3.5};  // only the second well has a trajectory
    f.statics = {{"PORO", std::vector<double>(12, 0.2)},
                 {"PERMX", std::vector<double>(12, 100.0)},
                 {"FIPNUM", std::vector<double>(12, 1.0)}};
    for (auto& s : f.steps)
        s.arrays.push_back(testing::stepArray("PRESSURE", std::vector<double>(12, 200.0), "bar"));
    f.summaryNames = vectors;
    f.summaryUnits = std::vector<std::string>(vectors.size(), "");
    if (!vectors.empty()) f.summaryRows = {{0.0, std::vector<double>(vectors.size(), 1.0)}};
    const std::string path = dir.file("case.sres.h5");
    f.write(path);
    return ResultCase::open(path, "");
}

TEST(QuickJob, ReviewedJobOfASmallCase) {
    ScratchDir dir;
    const auto rc = quickCase(dir, {"FPR", "WBHP:INJ", "WBHP:PROD", "FWIR", "WOPR:PROD"});
    const Json job = quickJob(*rc, "runs/case.sres.h5", "out");
    // Reviewed against the item table: A2, A3, A10 (opening "Production"), A11, B1-B3, C1, C12,
    // C21-C23, D1 on the first well with a trajectory (PROD).
    EXPECT_EQ(
        job.dump(),
        std::string(R"({"cases":{"case":"runs/case.sres.h5"},)") +
            R"("defaults":{"height":1000,"width":1600,"zscale":)" + Json(rc->autoZScale()).dump() +
            "},"
            R"("items":[{"title":"Field pressure","type":"plot","vectors":["FPR","FPRMAX"]},)"
            R"({"section":"Wells","title":"Well bottom-hole pressure","type":"plot","vectors":["WBHP:*"]},)"
            R"({"section":"Production","title":"Field injection rates","type":"plot","vectors":["FWIR"]},)"
            R"({"title":"Producer oil rates","type":"plot","vectors":["WOPR:*"]},)"
            R"({"colormap":"viridis","log":true,"property":"PERMX","range_mode":"step",)"
            R"("section":"Static properties","type":"view3d"},)"
            R"({"bins":30,"log":true,"property":"PERMX","type":"histogram"},)"
            R"({"properties":["PORO","PERMX"],"regions":"FIPNUM","type":"stats","weight":""},)"
            R"({"caption":"Gas saturation at four report times.","colormap":"turbo",)"
            R"("property":"SGAS","section":"Gas saturation","steps":[1,2,3],"type":"view3d"},)"
            R"({"caption":"Water saturation.","colormap":"turbo","property":"SWAT",)"
            R"("section":"Water saturation","steps":[1,2,3],"type":"view3d"},)"
            R"({"property":"PRESSURE","range_mode":"step","section":"Pressure","step":-1,"type":"view3d"},)"
            R"({"caption":"Pressure change since the initial state (bar).","colormap":"coolwarm",)"
            R"("dir":"J","expr":"PRESSURE-PRESSURE@first","name":"DP","property":"DP","step":-1,)"
            R"("type":"section","unit":"bar"},)"
            R"({"bins":40,"property":"PRESSURE","step":-1,"type":"histogram"},)"
            R"({"properties":["SGAS","SWAT"],"section":"Well logs","steps":[0,-1],"type":"welllog",)"
            R"("well":"PROD"}],"output":"out","title":"Post-processing report: case"})");
}

TEST(QuickJob, SampleAndMovieSteps) {
    struct Case {
        int n;
        Json expected;
    };
    for (const Case& c :
         {Case{0, Json::array()}, Case{1, {0}}, Case{2, {1}}, Case{3, {1, 2}}, Case{4, {1, 2, 3}},
          Case{8, {2, 4, 6, 7}}, Case{10, {2, 5, 7, 9}}, Case{100, {25, 50, 75, 99}}})
        EXPECT_EQ(quickSampleSteps(c.n), c.expected) << c.n;

    ScratchDir dir;
    testing::Fixture f = testing::reportFixture({1.0, 2.0});
    f.statics = {{"PORO", std::vector<double>(12, 0.2)}};
    f.steps.resize(61, f.steps[0]);
    for (std::size_t s = 0; s < f.steps.size(); ++s) f.steps[s].time = 1.0 + s;
    for (auto& s : f.steps) s.arrays.push_back(testing::stepArray("SOIL", std::vector<double>(12, 0.5)));
    f.write(dir.file("m.sres.h5"));
    const Json job = quickJob(*ResultCase::open(dir.file("m.sres.h5")), "m.sres.h5", "o");
    bool movie = false;
    for (const Json& item : job["items"])
        if (item["type"] == "movie") {
            movie = true;
            EXPECT_EQ(item["steps"], "every1");
            EXPECT_EQ(item["height"], 800);
        }
    EXPECT_TRUE(movie);
}

TEST(QuickJob, CaseWithoutSummaryOrSteps) {
    ScratchDir dir;
    const auto rc = quickCase(dir, {}, 0);
    const Json items = quickJob(*rc, "case.sres.h5", "report")["items"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["type"], "view3d");
    EXPECT_EQ(items[2]["type"], "stats");
}

TEST(QuickJob, CommandWritesTheJobBesideTheReport) {
    ScratchDir dir;
    const auto rc = quickCase(dir, {"FPR"});
    std::ostringstream out;
    // Without a display the pictures fail their items; the job and report are written all the same.
    const int code = runQuickCommand(dir.file("case.sres.h5"), dir.file("q/out"), out);
    const bool display = offscreenDisplayAvailable();
    EXPECT_EQ(code, display ? 0 : 1) << out.str();
    const Json written = Json::parse(readText(dir.file("q/out/job.json")));
    EXPECT_EQ(written, quickJob(*rc, dir.file("case.sres.h5"), dir.file("q/out")));
    EXPECT_NE(readText(dir.file("q/out/job.json")).find("\n  \"defaults\": {"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.file("q/out/report.html")));
    EXPECT_NE(out.str().find(display ? " 0 errors)" : " section] ERROR: no X display"), std::string::npos)
        << out.str();
}

// The quick report's rate plots show two units at most, one per axis; the vectors of further
// units get plots of their own.
TEST(QuickJob, PlotsHoldTwoUnitsAtMost) {
    ScratchDir dir;
    testing::Fixture f = testing::reportFixture({10.0});
    f.summaryNames = {"FOPR", "FWPR", "FGPR", "FCIR", "FCPR", "FSIR", "FSPR"};
    f.summaryUnits = {"stb/d", "stb/d", "Mscf/d", "lb/d", "lb/d", "gal/d", "m3/d"};
    f.summaryRows = {{0.0, std::vector<double>(7, 1.0)}};
    f.write(dir.file("case.sres.h5"));
    const auto rc = ResultCase::open(dir.file("case.sres.h5"), "");
    const Json job = quickJob(*rc, "case.sres.h5", "out");
    std::vector<std::string> plots;
    for (const Json& item : job["items"])
        if (item["type"] == "plot")
            plots.push_back(item["title"].get<std::string>() + " " + item["vectors"].dump());
    EXPECT_EQ(plots, (std::vector<std::string>{
                         R"(Field production rates ["FOPR","FWPR","FGPR"])",
                         R"(Chemical injection / production ["FCIR","FCPR","FSIR"])",
                         R"(Chemical injection / production (m3/d) ["FSPR"])",
                     }));
}

}  // namespace
}  // namespace post

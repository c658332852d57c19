// The scene built from a result case and redrawn with view options: cell numbering, shared points,
// colour ranges, isolated groups, texts, camera presets and rejected options.
#include <gtest/gtest.h>
#include <vtkCamera.h>
#include <vtkExplicitStructuredGrid.h>
#include <vtkRenderer.h>
#include <vtkUnstructuredGrid.h>

#include "view/scene_layout.hpp"
#include "view_fixtures.hpp"

namespace {

using post::SceneView;
using post::ViewOptions;
using post::testing::boxWith;
using post::testing::errorOf;
using post::testing::filled;
using post::testing::Fixture;
using post::testing::openFixture;
using post::testing::ScratchDir;
using post::testing::stepArray;

TEST(Scene, LayerOneIsTheHighestVtkLayerAndCornersShareVtkPoints) {
    ScratchDir dir;
    const auto f = boxWith(3, 2, 4, 10, {stepArray("SGAS", filled(24, 0.1))});
    SceneView view(openFixture(f, dir));
    const post::Scene& s = view.scene();
    ASSERT_EQ(s.cellToVtk.size(), 24u);
    EXPECT_EQ(s.cellToVtk[0], 3 * 2 * (4 - 1));  // cell (1, 1, 1)
    EXPECT_EQ(s.cellToVtk[23], 3 * 2 - 1);       // cell (3, 2, 4)
    for (std::size_t c = 0; c < 24; ++c)
        EXPECT_EQ(s.vtkToCell[static_cast<std::size_t>(s.cellToVtk[c])], static_cast<int>(c));
    // Every cell has its own eight corners in the file; neighbours share them in the scene.
    EXPECT_EQ(s.cellGrid->GetNumberOfPoints(), 4 * 3 * 5);
    EXPECT_EQ(s.cellGrid->GetNumberOfCells(), 24);
    EXPECT_EQ(s.activeGrid->GetNumberOfCells(), 24);
}

TEST(Scene, MinusZeroAndPlusZeroCornersBecomeOnePoint) {
    ScratchDir dir;
    Fixture f = boxWith(2, 1, 1, 1, {stepArray("SGAS", {0.1, 0.2})});
    f.top = 1.0;  // the lower face lies at z = 0
    const auto rc = openFixture(f, dir);
    // The second cell's lower corners at -0.0 instead of +0.0.
    for (int k = 0; k < 4; ++k) rc->points[3 * static_cast<std::size_t>(rc->cells[8 + k]) + 2] = -0.0;
    SceneView view(rc);
    EXPECT_EQ(view.scene().cellGrid->GetNumberOfPoints(), 12);
}

TEST(Scene, ConstantPropertiesGetARangeAroundTheirValue) {
    ScratchDir dir;
    const int n = 4 * 3;
    struct Case {
        const char* property;
        double value;
        bool log;
        double lo, hi;
    };
    const Case cases[] = {
        {"PRESSURE", 2e7, false, 1.98e7, 2.02e7},
        {"PRESSURE", 2e7, true, 2.02e6, 2.02e7},
        {"SGAS", 0.0, false, 0, 1},
        {"SGAS", 0.3, false, 0, 1},
        {"SWAT", -0.5, true, 0.1, 1},  // no usable value with the log scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + std::to_string(c.value) + (c.log ? " log" : ""));
        const auto f = boxWith(4, 3, 1, 10, {stepArray(c.property, filled(n, c.value))});
        SceneView view(openFixture(f, dir));
        ViewOptions o;
        o.property = c.property;
        o.log = c.log;
        view.apply(o);
        EXPECT_NEAR(view.rangeMin(), c.lo, 1e-9 * std::max(1.0, c.hi));
        EXPECT_NEAR(view.rangeMax(), c.hi, 1e-9 * std::max(1.0, c.hi));
        EXPECT_TRUE(view.scene().rangeConstant);
    }
}

TEST(Scene, RangeEndsThatTheLegendWouldShowAsMinusZeroAreZero) {
    // A saturation a hair below zero (solver round-off) would label the bar's lower end "-0.000";
    // a pressure change a hair below zero its upper end "-0". Values further off zero stay.
    ScratchDir dir;
    struct Case {
        const char* property;
        std::vector<double> values;
        double lo, hi;
    };
    const Case cases[] = {
        {"SGAS", {-0.0002, 0.55}, 0.0, 0.55},
        {"DP", {-1133.0, -0.02}, -1133.0, 0.0},
        {"SGAS", {-0.02, 0.55}, -0.02, 0.55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        SceneView view(openFixture(boxWith(2, 1, 1, 10, {stepArray(c.property, c.values)}), dir));
        ViewOptions o;
        o.property = c.property;
        view.apply(o);
        EXPECT_NEAR(view.rangeMin(), c.lo, 1e-6);
        EXPECT_NEAR(view.rangeMax(), c.hi, 1e-6);
    }
    EXPECT_TRUE(post::showsNegativeZero(-0.0002, "%.3f"));
    EXPECT_TRUE(post::showsNegativeZero(-0.2, "%.0f"));
    EXPECT_FALSE(post::showsNegativeZero(-0.002, "%.3f"));
    EXPECT_FALSE(post::showsNegativeZero(0.0, "%.3f"));
}

TEST(Scene, RangeModesFixedStepAndAllSteps) {
    ScratchDir dir;
    Fixture f = boxWith(2, 1, 1, 10, {stepArray("SGAS", {0.1, 0.2})});
    f.steps.push_back({20.0, {stepArray("SGAS", {0.05, 0.6})}});
    f.steps.push_back({30.0, {stepArray("SGAS", {1e-12, 0.4})}});
    SceneView view(openFixture(f, dir));
    ViewOptions o;
    o.step = 0;
    view.apply(o);
    EXPECT_NEAR(view.rangeMin(), 0.1, 1e-6);
    EXPECT_NEAR(view.rangeMax(), 0.2, 1e-6);
    o.rangeMode = "all";
    view.apply(o);
    EXPECT_DOUBLE_EQ(view.rangeMin(), 0.0);  // 1e-12 snaps to 0
    EXPECT_NEAR(view.rangeMax(), 0.6, 1e-6);
    o.rangeMode = "fixed";
    o.rangeMin = 0.8;
    o.rangeMax = 0.2;
    view.apply(o);
    EXPECT_EQ(view.rangeMin(), 0.8);
    EXPECT_EQ(view.rangeMax(), 0.2);
    EXPECT_FALSE(view.scene().rangeConstant);
}

// 100 x 102 x 1: a strip of 50 cells (row 1) cut off from a body of 9 950 cells (rows 3 to 102).
Fixture islandAndBody() {
    Fixture f = boxWith(100, 102, 1, 10, {stepArray("SGAS", filled(100 * 102, 0.2))});
    f.actnum.assign(100 * 102, 1);
    for (int i = 50; i < 100; ++i) f.actnum[static_cast<std::size_t>(i)] = 0;
    for (int i = 0; i < 100; ++i) f.actnum[static_cast<std::size_t>(100 + i)] = 0;
    for (int i = 0; i < 50; ++i) f.actnum[static_cast<std::size_t>(101 * 100 + i)] = 0;
    return f;
}

TEST(Scene, SmallGroupsWithoutAWellAreHiddenAndReported) {
    ScratchDir dir;
    {
        SceneView view(openFixture(islandAndBody(), dir, "island"));
        view.apply(ViewOptions{});
        const post::Scene& s = view.scene();
        EXPECT_EQ(s.isolatedGroupCount, 1);
        EXPECT_EQ(s.isolatedCellCount, 50);
        EXPECT_DOUBLE_EQ(s.keptBounds[1], 20.0);  // the body starts at row 3
        EXPECT_NE(s.infoLine.find("9950 cells shown"), std::string::npos) << s.infoLine;
        EXPECT_NE(s.infoLine.find("1 isolated cell group (50 cells, no well) hidden"), std::string::npos)
            << s.infoLine;
    }
    Fixture withWell = islandAndBody();
    withWell.wells = {{"P1", "PRODUCER", {5, 5, -990, 5, 5, -1005}, {0}}};
    SceneView view(openFixture(withWell, dir, "well"));
    view.apply(ViewOptions{});
    EXPECT_EQ(view.scene().isolatedCellCount, 0);
    EXPECT_NE(view.scene().infoLine.find("10000 cells shown"), std::string::npos) << view.scene().infoLine;
}

TEST(Scene, RejectedOptionsLeaveThePreviousOnes) {
    ScratchDir dir;
    const auto f =
        boxWith(3, 3, 1, 10, {stepArray("SGAS", filled(9, 0.2)), stepArray("PRESSURE", filled(9, 1e7))});
    SceneView view(openFixture(f, dir));
    EXPECT_EQ(view.options().property, "SGAS");
    ViewOptions good;
    good.property = "PRESSURE";
    good.colormap = "viridis";
    view.apply(good);
    ViewOptions bad = good;
    bad.property = "NOPE";
    bad.colormap = "jet";
    EXPECT_EQ(errorOf([&] { view.apply(bad); }), "property 'NOPE' not found");
    EXPECT_EQ(view.options().property, "PRESSURE");
    EXPECT_EQ(view.options().colormap, "viridis");
    bad = good;
    bad.filter.ranges.push_back({"MISSING", 0, 1, false});
    EXPECT_NE(errorOf([&] { view.apply(bad); }), "");
    EXPECT_TRUE(view.options().filter.ranges.empty());
    EXPECT_NEAR(view.rangeMin(), 0.99e7, 1);
}

TEST(Scene, TitleLineAndGridSummary) {
    ScratchDir dir;
    Fixture f = boxWith(20, 1, 5, 10, {stepArray("PRESSURE", filled(100, 1e7), "bar")});
    f.steps.push_back({1095.75, {stepArray("PRESSURE", filled(100, 2e7), "bar")}});
    f.statics = {{"PORO", filled(100, 0.2)}};
    SceneView view(openFixture(f, dir, "spe"));
    ViewOptions o;
    o.property = "PRESSURE";
    view.apply(o);
    EXPECT_EQ(view.title(), "spe  |  PRESSURE [bar]  |  t = 3 years");
    EXPECT_EQ(view.scene().infoLine, "20 x 1 x 5 grid, 100 cells shown");
    o.step = 2;  // beyond the last step: its values, no time
    view.apply(o);
    EXPECT_EQ(view.title(), "spe  |  PRESSURE [bar]");
    o.property = "PORO";
    o.step = 0;
    view.apply(o);
    EXPECT_EQ(view.title(), "spe  |  PORO");
    o.title = "Porosity";
    view.apply(o);
    EXPECT_EQ(view.title(), "Porosity");
}

TEST(Scene, CameraPresets) {
    ScratchDir dir;
    struct Case {
        int nx, ny;
        const char* preset;
        bool parallel;
        double dx, dy, dz;  // direction from the focal point to the camera
    };
    const Case cases[] = {
        {20, 1, "auto", true, 0, -1, 0},
        {10, 10, "auto", false, -0.55, -0.85, 0.6},
        {10, 10, "top", true, 0, 0, 1},
        {10, 10, "side", true, 1, 0, 0},
        {10, 10, "typo", true, -0.55, -0.85, 0.6},
        {40, 4, "iso", false, -0.55, -0.85, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " on " + std::to_string(c.nx) + "x" + std::to_string(c.ny));
        const auto f = boxWith(c.nx, c.ny, 1, 10, {stepArray("SGAS", filled(c.nx * c.ny, 0.2))});
        SceneView view(openFixture(f, dir));
        ViewOptions o;
        o.camera = c.preset;
        view.apply(o);
        vtkCamera* cam = view.renderer()->GetActiveCamera();
        EXPECT_EQ(cam->GetParallelProjection() != 0, c.parallel);
        double p[3], fp[3];
        cam->GetPosition(p);
        cam->GetFocalPoint(fp);
        const double want[3] = {c.dx, c.dy, c.dz};
        const double len = std::hypot(want[0], want[1], want[2]);
        const double d = std::hypot(p[0] - fp[0], p[1] - fp[1], p[2] - fp[2]);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR((p[a] - fp[a]) / d, want[a] / len, 1e-9) << "axis " << a;
    }
}

TEST(Scene, AutoCameraLooksAcrossAnElongatedFootprint) {
    ScratchDir dir;
    const auto f = boxWith(40, 4, 1, 10, {stepArray("SGAS", filled(160, 0.2))});
    SceneView view(openFixture(f, dir));
    view.apply(ViewOptions{});
    vtkCamera* cam = view.renderer()->GetActiveCamera();
    double p[3], fp[3];
    cam->GetPosition(p);
    cam->GetFocalPoint(fp);
    const double phi = -M_PI / 2 + 0.35, k = 1.0124228365658294;
    const double want[3] = {k * std::cos(phi), k * std::sin(phi), 0.6};
    const double len = std::hypot(want[0], want[1], want[2]);
    const double d = std::hypot(p[0] - fp[0], p[1] - fp[1], p[2] - fp[2]);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR((p[a] - fp[a]) / d, want[a] / len, 1e-9) << "axis " << a;
    EXPECT_FALSE(cam->GetParallelProjection());
}

TEST(Scene, ContinuumAndCellFilterHideCellsByGhostFlag) {
    ScratchDir dir;
    auto f = boxWith(2, 2, 3, 10, {stepArray("SGAS", filled(12, 0.2))});
    SceneView view(openFixture(f, dir));
    ViewOptions o;
    o.filter.boxes.push_back({1, 1, 1, 2, 2, 3, false});
    view.apply(o);
    EXPECT_EQ(view.scene().infoLine, "2 x 2 x 3 grid, 4 cells shown");
    o.filter.boxes.clear();
    o.filter.ranges.push_back({"SGAS", 0.5, 1.0, false});  // hides everything
    view.apply(o);
    EXPECT_EQ(view.scene().infoLine, "2 x 2 x 3 grid, 0 cells shown");
    EXPECT_FALSE(view.scene().shownBoundsValid);
}

}  // namespace

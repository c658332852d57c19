// Rendering through an X display: picking, PNG snapshots and animation frames.
#include <gtest/gtest.h>
#include <vtkActor.h>
#include <vtkBillboardTextActor3D.h>
#include <vtkCellArray.h>
#include <vtkImageData.h>
#include <vtkPNGReader.h>
#include <vtkPointData.h>
#include <vtkUnsignedCharArray.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "view_fixtures.hpp"

namespace {

using post::SceneView;
using post::ViewOptions;
using post::testing::boxWith;
using post::testing::filled;
using post::testing::Fixture;
using post::testing::openFixture;
using post::testing::ScratchDir;
using post::testing::stepArray;
using post::testing::TestWindow;

struct Picture {
    int width = 0, height = 0;
    std::size_t colours = 0;
    std::size_t dark = 0;  // pixels with every channel below 60 of 255
};

Picture readPng(const std::string& path) {
    vtkNew<vtkPNGReader> reader;
    reader->SetFileName(path.c_str());
    reader->Update();
    Picture p;
    int dims[3];
    reader->GetOutput()->GetDimensions(dims);
    p.width = dims[0];
    p.height = dims[1];
    auto* px = vtkUnsignedCharArray::SafeDownCast(reader->GetOutput()->GetPointData()->GetScalars());
    std::set<std::uint32_t> seen;
    for (vtkIdType i = 0; px && i < px->GetNumberOfTuples(); ++i) {
        const auto r = static_cast<std::uint32_t>(px->GetComponent(i, 0));
        const auto g = static_cast<std::uint32_t>(px->GetComponent(i, 1));
        const auto b = static_cast<std::uint32_t>(px->GetComponent(i, 2));
        seen.insert(r << 16 | g << 8 | b);
        p.dark += r < 60 && g < 60 && b < 60;
    }
    p.colours = seen.size();
    return p;
}

// 4 x 3 x 1 cells of 10 m with SGAS rising cell by cell and one vertical producer in cell 5.
Fixture smallField() {
    std::vector<double> sgas;
    for (int c = 0; c < 12; ++c) sgas.push_back(c / 11.0);
    Fixture f = boxWith(4, 3, 1, 10, {stepArray("SGAS", sgas)});
    f.wells = {{"P1", "PRODUCER", {15, 15, -990, 15, 15, -1005}, {5}}};
    f.steps.push_back({20, {stepArray("SGAS", filled(12, 0.5))}});
    return f;
}

TEST(Render, PickCellAtCellCentresAndBackground) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    SceneView view(openFixture(smallField(), dir));
    ViewOptions o;
    o.camera = "top";
    o.legend = false;
    o.wells = false;
    view.apply(o);
    TestWindow window(view);
    for (int c = 0; c < 12; ++c) {
        const auto& centre = view.resultCase().cellCenters[static_cast<std::size_t>(c)];
        const auto d = view.scene().worldToDisplay(centre[0], centre[1], view.resultCase().cellTopZ(c));
        EXPECT_EQ(view.pickCell(static_cast<int>(std::lround(d[0])), static_cast<int>(std::lround(d[1]))), c);
    }
    EXPECT_EQ(view.pickCell(2, 2), -1);
}

TEST(Render, PickWellWithinTwelvePixels) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    SceneView view(openFixture(smallField(), dir));
    ViewOptions o;
    o.camera = "top";
    view.apply(o);
    TestWindow window(view);
    ASSERT_EQ(view.scene().wellPaths.size(), 1u);
    const auto& head = view.scene().wellPaths[0].points[0];
    const auto d = view.scene().worldToDisplay(head[0], head[1], head[2]);
    // Seen from the top the vertical well is one display point: pixels along a row around it.
    int near = 0, far = 0;
    for (int dx = -16; dx <= 16; ++dx) {
        const int x = static_cast<int>(std::lround(d[0])) + dx, y = static_cast<int>(std::lround(d[1]));
        const double distance = std::hypot(x - d[0], y - d[1]);
        if (std::fabs(distance - 12) < 1e-6) continue;  // on the border: either answer is rounding
        const std::string want = distance < 12 ? "P1" : "";
        EXPECT_EQ(view.pickWell(x, y), want) << "distance " << distance;
        (distance < 12 ? near : far) += 1;
    }
    EXPECT_GT(near, 20);
    EXPECT_GT(far, 4);
}

TEST(Render, CrowdedWellLabelsMoveUpARowThenHide) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    Fixture f = boxWith(10, 10, 1, 100, {stepArray("SGAS", filled(100, 0.3))});
    for (int w = 0; w < 4; ++w)
        f.wells.push_back({"WELL" + std::to_string(w), "PRODUCER", {500.0 + w, 500, -990}, {}});
    SceneView view(openFixture(f, dir));
    ViewOptions o;
    o.camera = "top";
    view.apply(o);
    TestWindow window(view);
    const post::Scene& s = view.scene();
    ASSERT_EQ(s.wellLabelActors.size(), 4u);
    const double a = 11;  // label height at font 16
    for (int w = 0; w < 4; ++w) {
        auto* label =
            static_cast<vtkBillboardTextActor3D*>(s.wellLabelActors[static_cast<std::size_t>(w)].get());
        SCOPED_TRACE(s.wellLabelTexts[static_cast<std::size_t>(w)]);
        EXPECT_EQ(label->GetVisibility() != 0, w < 3);
        if (w < 3) {
            EXPECT_EQ(label->GetDisplayOffset()[1], static_cast<int>(1.35 * a * w) + 6);
        }
    }
    EXPECT_EQ(s.overlayLines->GetNumberOfCells(), 2);  // leader lines of rows 1 and 2
}

TEST(Render, EdgesShowOnlyWhereCellsAreAtLeastSixPixelsWide) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    SceneView view(openFixture(boxWith(100, 100, 1, 10, {stepArray("SGAS", filled(10000, 0.3))}), dir));
    ViewOptions o;
    o.camera = "top";
    view.apply(o);
    TestWindow window(view);
    EXPECT_FALSE(view.scene().edgeActor->GetVisibility());  // about 2.5 pixels per cell
    o.zoom = 8;
    view.apply(o);
    window.render();
    EXPECT_TRUE(view.scene().edgeActor->GetVisibility());
    o.mesh = false;
    view.apply(o);
    window.render();
    EXPECT_FALSE(view.scene().edgeActor->GetVisibility());
}

TEST(Render, HighlightBoxFollowsTheCellAndGoes) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    SceneView view(openFixture(smallField(), dir));
    ViewOptions o;
    o.zscale = 3;
    view.apply(o);
    view.highlightCell(7);
    ASSERT_TRUE(view.scene().highlightActor);
    EXPECT_EQ(view.scene().highlightActor->GetScale()[2], 3.0);
    double b[6];
    view.scene().highlightActor->GetBounds(b);
    EXPECT_DOUBLE_EQ(b[0], 30.0);  // cell 7 is (4, 2, 1)
    EXPECT_DOUBLE_EQ(b[2], 10.0);
    view.highlightCell(-1);
    EXPECT_FALSE(view.scene().highlightActor);
}

TEST(Render, SnapshotWritesAColouredPictureAndGivesTheRenderersBack) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    SceneView view(openFixture(smallField(), dir));
    view.apply(ViewOptions{});
    TestWindow window(view);
    const std::string png = dir.file("shot.png");
    ASSERT_TRUE(view.snapshot(png, 400, 300));
    const Picture p = readPng(png);
    EXPECT_EQ(p.width, 400);
    EXPECT_EQ(p.height, 300);
    EXPECT_GT(p.colours, 50u);  // gradient, coloured cells, well, texts: never black or empty
    // Written like any new file: readable by others as the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(png).permissions()), 0666u & ~mask);
    EXPECT_TRUE(window.window()->HasRenderer(view.renderer()));
    EXPECT_EQ(view.scene().textScale, 1.0);
    window.render();
}

TEST(Render, SnapshotKeepsTheTranslucentCellEdges) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    // One bright colour everywhere and nothing else dark in the picture but the edges.
    SceneView view(openFixture(boxWith(10, 10, 1, 10, {stepArray("SGAS", filled(100, 0.5))}), dir));
    ViewOptions o;
    o.axes = o.legend = o.texts = o.wells = false;
    o.camera = "top";
    view.apply(o);
    const std::string png = dir.file("edges.png");
    ASSERT_TRUE(view.snapshot(png, 400, 300));
    EXPECT_GT(readPng(png).dark, 500u);  // 22 grid lines of about 200 pixels
    o.mesh = false;
    view.apply(o);
    ASSERT_TRUE(view.snapshot(png, 400, 300));
    EXPECT_LT(readPng(png).dark, 50u);
}

// ZAN_DEBUG_AXES reaches a scene only as the switch its program handed down: the axis layout lines
// follow that switch whatever the environment of the process says.
TEST(Render, AxisLayoutLinesFollowTheSwitchHandedToTheScene) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    ::setenv("ZAN_DEBUG_AXES", "1", 1);
    for (const bool on : {false, true, false}) {
        zan::ViewSwitches developer;
        developer.debugAxes = on;
        SceneView view(openFixture(smallField(), dir), developer);
        view.apply(ViewOptions{});
        ::testing::internal::CaptureStderr();
        const bool written = view.snapshot(dir.file("axes.png"), 400, 300);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(written);
        EXPECT_EQ(err.find("axis 0 L=") != std::string::npos, on) << err;
        EXPECT_EQ(err.find("mesh: median top-face edge") != std::string::npos, on) << err;
    }
    ::unsetenv("ZAN_DEBUG_AXES");
}

TEST(Render, SnapshotThatCannotBeWrittenFails) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    SceneView view(openFixture(smallField(), dir));
    view.apply(ViewOptions{});
    // A folder at the path (something exists there, but no picture was written) and a missing folder.
    std::filesystem::create_directory(dir.file("taken.png"));
    EXPECT_FALSE(view.snapshot(dir.file("taken.png"), 400, 300));
    EXPECT_FALSE(view.snapshot(dir.file("missing/shot.png"), 400, 300));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"case.sres.h5", "taken.png"}));
}

TEST(Render, FramesAreEvenSizedAndNumberedByListPosition) {
    ZAN_REQUIRE_DISPLAY();
    ScratchDir dir;
    SceneView view(openFixture(smallField(), dir));
    view.apply(ViewOptions{});
    ASSERT_TRUE(view.writeFrames(dir.file("frames"), {1, 0}, 1001, 721));
    for (const char* name : {"frames/frame_0000.png", "frames/frame_0001.png"}) {
        const Picture p = readPng(dir.file(name));
        EXPECT_EQ(p.width, 1000) << name;
        EXPECT_EQ(p.height, 720) << name;
        EXPECT_GT(p.colours, 50u) << name;
    }
    EXPECT_EQ(view.options().step, 0);  // the last frame's options stay
    EXPECT_FALSE(view.writeFrames(dir.file("movie.avi"), {0}, 400, 300));
    EXPECT_FALSE(std::filesystem::exists(dir.file("movie.avi")));
    EXPECT_FALSE(view.writeFrames(dir.file("none"), {}, 400, 300));
    // A frame that cannot be written fails the whole call.
    std::filesystem::create_directories(dir.file("blocked/frame_0000.png"));
    EXPECT_FALSE(view.writeFrames(dir.file("blocked"), {0}, 400, 300));
}

}  // namespace

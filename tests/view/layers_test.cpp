// The layers rebuilt by every redraw: wells with stems, branches and labels; slices; contours.
#include <gtest/gtest.h>
#include <vtkActor.h>
#include <vtkBillboardTextActor3D.h>
#include <vtkLookupTable.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include "view_fixtures.hpp"

namespace {

using post::SceneView;
using post::ViewOptions;
using post::testing::boxWith;
using post::testing::filled;
using post::testing::Fixture;
using post::testing::FixtureWell;
using post::testing::openFixture;
using post::testing::ScratchDir;
using post::testing::stepArray;

// 10 x 10 x 2 cells of 100 x 100 x 50 m (1000 m wide, 100 m thick), top at z = -1000.
Fixture field(std::vector<FixtureWell> wells) {
    Fixture f = boxWith(10, 10, 2, 100, {stepArray("SGAS", filled(200, 0.3))});
    f.dz = 50;
    f.wells = std::move(wells);
    return f;
}

void expectColour(const post::VtkRef<vtkProp>& prop, const post::Color& want) {
    post::Color c{};
    static_cast<vtkActor*>(prop.get())->GetProperty()->GetColor(c.data());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], want[k], 1e-12) << "channel " << k;
}

TEST(Wells, HeadStandsAFixedHeightAboveTheReservoirTop) {
    ScratchDir dir;
    // A vertical well whose stored head is 100 m above the top; a deviated one keeps its head.
    SceneView view(
        openFixture(field({{"V", "producer", {150, 150, -900, 150, 150, -1025, 150, 150, -1075}, {11, 111}},
                           {"D", "INJ", {400, 400, -950, 450, 450, -1025}, {44}}}),
                    dir));
    ViewOptions o;
    o.zscale = 1;
    view.apply(o);
    const post::Scene& s = view.scene();
    // The case lists its wells by name: D, then V.
    ASSERT_EQ(s.wellPaths.size(), 2u);
    ASSERT_EQ(s.wellPaths[1].name, "V");
    EXPECT_DOUBLE_EQ(s.wellPaths[1].points[0][2], -1000 + 15);  // h = 15 m: 0.015 of the width
    EXPECT_DOUBLE_EQ(s.wellPaths[0].points[0][2], -950);
    // "INJ" is no type the scene knows: grey; a producer is green whatever the letter case.
    ASSERT_EQ(s.wellActors.size(), 4u);  // stem and path of each
    expectColour(s.wellActors[0], post::Color{0.45, 0.45, 0.45});
    expectColour(s.wellActors[2], post::Color{0.12, 0.66, 0.28});
    expectColour(s.wellActors[3], post::Color{0.00, 0.38, 0.12});

    o.zscale = 20;  // h = 60 m, the upper limit
    view.apply(o);
    EXPECT_DOUBLE_EQ(s.wellPaths[1].points[0][2], 20 * -1000.0 + 60);
    EXPECT_DOUBLE_EQ(s.wellPaths[1].points[2][2], 20 * -1075.0);

    o.wells = false;
    view.apply(o);
    EXPECT_TRUE(s.wellActors.empty() && s.wellPaths.empty() && s.wellLabelActors.empty());
}

TEST(Wells, BranchesStartAtTheNearestDrawnPoint) {
    ScratchDir dir;
    // Head, then the centres of cells (1,1,1), (2,1,1) and (4,1,1): a gap after the second.
    SceneView view(openFixture(
        field({{"B", "PRODUCER", {50, 50, -990, 50, 50, -1025, 150, 50, -1025, 350, 50, -1025}, {0, 1, 3}}}),
        dir));
    ViewOptions o;
    o.zscale = 1;
    view.apply(o);
    EXPECT_EQ(view.scene().wellActors.size(), 3u);  // stem, path to the gap, branch
    vtkMapper* branch = static_cast<vtkActor*>(view.scene().wellActors[2].get())->GetMapper();
    branch->Update();
    double b[6];
    branch->GetInput()->GetBounds(b);
    EXPECT_NEAR(b[0], 150, 1.0 + 0.0055 * 1000 * 1.5);  // from the nearest point (150, 50)...
    EXPECT_NEAR(b[1], 350, 1.0 + 0.0055 * 1000 * 1.5);  // ...to (350, 50)
}

TEST(Wells, OnePointWellsAreSpheresAndLabelsShareAHead) {
    ScratchDir dir;
    SceneView view(openFixture(field({{"A", "INJECTOR", {500, 500, -1010}, {}},
                                      {"B", "PRODUCER", {500, 500, -1010}, {}},
                                      {"C", "PRODUCER", {}, {}}}),
                               dir));
    view.apply(ViewOptions{});
    const post::Scene& s = view.scene();
    EXPECT_EQ(s.wellActors.size(), 2u);  // C has no path: nothing drawn
    EXPECT_EQ(s.wellPaths.size(), 2u);
    ASSERT_EQ(s.wellLabelTexts.size(), 1u);
    EXPECT_EQ(s.wellLabelTexts[0], "A / B");
    EXPECT_STREQ(static_cast<vtkBillboardTextActor3D*>(s.wellLabelActors[0].get())->GetInput(), "A / B");
    EXPECT_DOUBLE_EQ(s.wellLabelAnchors[0][2], -1010 + 1.5 * 0.0055 * 1000);
    vtkMapper* sphere = static_cast<vtkActor*>(s.wellActors[0].get())->GetMapper();
    sphere->Update();
    double b[6];
    sphere->GetInput()->GetBounds(b);
    EXPECT_NEAR(b[1] - b[0], 2 * 0.011 * 1000, 0.3);  // a sphere of 24 facets around
}

TEST(Wells, AutomaticLabelsOnlyForTwelveWellsOrFewer) {
    ScratchDir dir;
    for (const int count : {12, 13}) {
        std::vector<FixtureWell> wells;
        for (int w = 0; w < count; ++w)
            wells.push_back({"W" + std::to_string(w),
                             "PRODUCER",
                             w == 12 ? std::vector<double>{} : std::vector<double>{50.0 + 80 * w, 500, -1010},
                             {}});
        SceneView view(openFixture(field(wells), dir));
        ViewOptions o;
        view.apply(o);
        EXPECT_EQ(view.scene().wellLabelActors.size(), count == 12 ? 12u : 0u) << count << " wells";
        o.wellLabels = 2;
        view.apply(o);
        EXPECT_EQ(view.scene().wellLabelActors.size(), 12u) << count << " wells, all labels";
    }
}

TEST(Slices, LayersByRoundedIndexAndPlanesByCoordinate) {
    ScratchDir dir;
    Fixture f = boxWith(3, 2, 4, 10, {stepArray("SGAS", filled(24, 0.3))});
    SceneView view(openFixture(f, dir));
    const auto cellsOf = [&](std::size_t i) {
        vtkMapper* m = static_cast<vtkActor*>(view.scene().sliceActors[i].get())->GetMapper();
        m->Update();
        return m->GetInput()->GetNumberOfCells();
    };
    ViewOptions o;
    o.slices = {{'k', 2.5}, {'K', 2.4}, {'I', 3}, {'J', 9}, {'Q', -1015}, {'X', 15}};
    view.apply(o);
    ASSERT_EQ(view.scene().sliceActors.size(), 5u);  // J = 9 matches no cell
    EXPECT_EQ(cellsOf(0), 22);                       // the outer faces of the 3 x 2 cells of layer 3
    EXPECT_EQ(cellsOf(1), 22);
    EXPECT_EQ(cellsOf(2), 28);     // I = 3: 1 x 2 x 4 cells
    EXPECT_EQ(cellsOf(3), 2 * 6);  // z = -1015 cuts the six cells of layer 2, two triangles each
    EXPECT_EQ(cellsOf(4), 2 * 8);  // x = 15 cuts the 8 cells of I = 2
}

TEST(Contours, SkippedEntriesDoNotCountForTheAutomaticColours) {
    ScratchDir dir;
    std::vector<double> sgas, swat;
    for (int c = 0; c < 27; ++c) {
        sgas.push_back(c / 26.0);
        swat.push_back(1 - c / 26.0);
    }
    sgas[13] = std::nan("");
    SceneView view(
        openFixture(boxWith(3, 3, 3, 10, {stepArray("SGAS", sgas), stepArray("SWAT", swat)}), dir));
    ViewOptions o;
    o.contours = {
        {"NOPE", {0.5}, "", 0.5}, {"", {0.5}, "", 1.5}, {"SWAT", {0.5}, "", -1}, {"SGAS", {}, "", 1}};
    view.apply(o);
    const post::Scene& s = view.scene();
    ASSERT_EQ(s.contourActors.size(), 2u);
    double want[3];
    s.lookupTable->GetColor(0.5, want);
    expectColour(s.contourActors[0], post::Color{want[0], want[1], want[2]});
    expectColour(s.contourActors[1], post::categoryColor(1));
    EXPECT_EQ(static_cast<vtkActor*>(s.contourActors[0].get())->GetProperty()->GetOpacity(), 1.0);
    EXPECT_EQ(static_cast<vtkActor*>(s.contourActors[1].get())->GetProperty()->GetOpacity(), 0.0);
    vtkMapper* m = static_cast<vtkActor*>(s.contourActors[0].get())->GetMapper();
    m->Update();
    EXPECT_GT(m->GetInput()->GetNumberOfCells(), 0);
}

}  // namespace

// Streamlines and flux arrows traced through fixture flux fields.
#include <gtest/gtest.h>
#include <vtkActor.h>
#include <vtkAlgorithm.h>
#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkScalarBarActor.h>

#include "view_fixtures.hpp"

namespace {

using post::SceneView;
using post::ViewOptions;
using post::testing::boxWith;
using post::testing::filled;
using post::testing::openFixture;
using post::testing::ScratchDir;
using post::testing::stepArray;

// Edge of a cubic cell in metres; positions and tolerances below scale with it.
constexpr double kCell = 10.0;

// 20 x 5 x 1 cells of 10 m with a uniform water flux (m/d).
std::shared_ptr<post::ResultCase> uniformFlow(const ScratchDir& dir, double vx, double vy) {
    // One value per cell, so n has to equal the product of the box dimensions passed below.
    const int n = 20 * 5;
    return openFixture(boxWith(20, 5, 1, kCell,
                               {stepArray("SWAT", filled(n, 0.5)), stepArray("VELW_X", filled(n, vx)),
                                stepArray("VELW_Y", filled(n, vy)), stepArray("VELW_Z", filled(n, 0.0))}),
                       dir);
}

// Water streamlines over the uniform flow, at most `seeds` of them.
void showStreamlines(SceneView& view, int seeds) {
    ViewOptions o;
    o.property = "SWAT";
    o.streamlines = true;
    // W selects the VELW_ arrays, and with them the water title of the legend.
    o.streamPhase = 'W';
    o.streamSeeds = seeds;
    view.apply(o);
}

// Update runs the pipeline first, as the mapper's input may be empty or stale until then. The
// result still belongs to the pipeline: callers must not delete it, and should read it while the
// scene is alive.
vtkPolyData* streamlinesOf(const post::Scene& s) {
    vtkMapper* mapper = s.streamlineActor->GetMapper();
    mapper->Update();
    return vtkPolyData::SafeDownCast(mapper->GetInputDataObject(0, 0));
}

// Two parallel arrays: times[k] is the integration time at points[k].
struct Line {
    std::vector<std::array<double, 3>> points;
    std::vector<double> times;
};

// Copies each polyline out of VTK. The ids of a cell index the point coordinates and the point
// data alike, which keeps positions and times paired.
std::vector<Line> linesOf(vtkPolyData* data) {
    std::vector<Line> lines;
    vtkDataArray* time = data->GetPointData()->GetArray("IntegrationTime");
    vtkCellArray* cells = data->GetLines();
    vtkNew<vtkIdList> ids;
    cells->InitTraversal();
    while (cells->GetNextCell(ids)) {
        Line l;
        for (vtkIdType k = 0; k < ids->GetNumberOfIds(); ++k) {
            std::array<double, 3> p{};
            data->GetPoint(ids->GetId(k), p.data());
            l.points.push_back(p);
            l.times.push_back(time->GetTuple1(ids->GetId(k)));
        }
        lines.push_back(l);
    }
    return lines;
}

// The seed of a line: its point at integration time 0.
std::array<double, 3> seedOf(const Line& l) {
    // Exact comparison is intended: a trace starts at time 0, so the seed's value is not the
    // result of a sum.
    for (std::size_t k = 0; k < l.points.size(); ++k)
        if (l.times[k] == 0.0) return l.points[k];
    // ADD_FAILURE records the failure without leaving the function, so a point still has to be
    // returned.
    ADD_FAILURE() << "line without a seed point";
    return l.points.front();
}

// At 2 m/d along x, a point 30 m from its seed must carry a time of 15 days, while y and z stay at
// the seed's values.
TEST(Flow, StreamlinesOfAUniformFlowAreStraightAndTimedBySpeed) {
    ScratchDir dir;
    SceneView view(uniformFlow(dir, 2.0, 0.0));
    showStreamlines(view, 300);
    ASSERT_TRUE(view.scene().streamlineActor);
    const std::vector<Line> lines = linesOf(streamlinesOf(view.scene()));
    ASSERT_FALSE(lines.empty());
    // Keyed by the seed's x and y, which identify a cell because the box has one layer. Lines
    // sharing a seed, such as an upstream and a downstream half, are merged into one reach.
    std::map<std::pair<double, double>, std::pair<double, double>> reach;  // seed -> lowest and highest x
    for (const Line& l : lines) {
        const auto seed = seedOf(l);
        // emplace leaves an existing entry alone and returns it, so r keeps growing over all lines
        // of the same seed.
        auto& r =
            reach.emplace(std::make_pair(seed[0], seed[1]), std::make_pair(seed[0], seed[0])).first->second;
        for (std::size_t k = 0; k < l.points.size(); ++k) {
            const auto& p = l.points[k];
            EXPECT_NEAR(p[1], seed[1], 1e-9 * kCell);
            EXPECT_NEAR(p[2], seed[2], 1e-9 * kCell);
            // Absolute values on both sides let points upstream and downstream of the seed obey
            // the same formula.
            const double want = std::fabs(p[0] - seed[0]) / 2.0;
            // The tolerance is relative, with a floor of 1e-9 days for points at or near the seed,
            // where the expected time approaches zero.
            EXPECT_NEAR(std::fabs(l.times[k]), want, 1e-6 * std::max(want, 1e-3));
            r.first = std::min(r.first, p[0]);
            r.second = std::max(r.second, p[0]);
        }
    }
    EXPECT_EQ(reach.size(), 100u);  // one seed per cell: 100 candidates, at most 300 seeds
    // Every seed's lines must run nearly the full 200 m, from x = 5 or less to x = 195 or more.
    for (const auto& [seed, r] : reach) {
        EXPECT_LE(r.first, 0.5 * kCell) << "seed at x = " << seed.first;
        EXPECT_GE(r.second, 20 * kCell - 0.5 * kCell) << "seed at x = " << seed.first;
    }
    EXPECT_TRUE(view.scene().flowBar->GetVisibility());
    EXPECT_STREQ(view.scene().flowBar->GetTitle(), "Water flux [m/d]");
}

TEST(Flow, StreamlinesOfADiagonalFlowAreDiagonal) {
    ScratchDir dir;
    SceneView view(uniformFlow(dir, 1.0, 1.0));
    showStreamlines(view, 10);
    const std::vector<Line> lines = linesOf(streamlinesOf(view.scene()));
    ASSERT_FALSE(lines.empty());
    // Counts lines whose last point is more than one cell from the seed in x. Without it, lines
    // that never leave their seeds would pass the diagonal check trivially.
    std::size_t longLines = 0;
    for (const Line& l : lines) {
        const auto seed = seedOf(l);
        // The tracer keeps its points in single precision.
        for (const auto& p : l.points) EXPECT_NEAR(p[0] - seed[0], p[1] - seed[1], 2e-6 * kCell);
        longLines += std::fabs(l.points.back()[0] - seed[0]) > kCell;
    }
    EXPECT_GT(longLines, 0u);
}

TEST(Flow, ArrowsThinEvenlyAndShareOneLengthAtEqualSpeed) {
    ScratchDir dir;
    const int n = 10;
    SceneView view(
        openFixture(boxWith(10, 1, 1, kCell,
                            {stepArray("SGAS", filled(n, 0.5)), stepArray("VELG_X", filled(n, 3.0)),
                             stepArray("VELG_Y", filled(n, 0.0)), stepArray("VELG_Z", filled(n, 0.0))}),
                    dir));
    ViewOptions o;
    o.vectors = true;
    o.vectorMax = 4;
    o.zscale = 1;
    view.apply(o);
    ASSERT_TRUE(view.scene().flowGlyphActor);
    vtkMapper* mapper = view.scene().flowGlyphActor->GetMapper();
    mapper->Update();
    vtkAlgorithm* glyphs = mapper->GetInputAlgorithm();
    // The glyph filter's own input holds one point per arrow, whereas the mapper's input, measured
    // further down, holds the finished arrow geometry.
    auto* at = vtkPolyData::SafeDownCast(glyphs->GetInputDataObject(0, 0));
    ASSERT_EQ(at->GetNumberOfPoints(), 4);
    // Candidate k * 10 / 4 rounded down gives 0, 2, 5 and 7; a centre lies at (i + 0.5) * 10, so
    // candidate 7 is at 75.
    const double want[4] = {5, 25, 55, 75};  // centres of candidates 0, 2, 5 and 7
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(at->GetPoint(k)[0], want[k]);
    // Mean cell volume 10 x 10 x 10: F = 15; every arrow is F long.
    double b[6];
    vtkPolyData::SafeDownCast(mapper->GetInputDataObject(0, 0))->GetBounds(b);
    // Arrows start at the cell centres: the first tail is at 5 and the last tip at 90.
    EXPECT_NEAR(b[0], 5.0, 1e-6);
    EXPECT_NEAR(b[1], 75.0 + 15.0, 1e-6);
    EXPECT_STREQ(view.scene().flowBar->GetTitle(), "Gas flux [m/d]");
}

// Both layers are requested but the case holds only SGAS. The layer actors stay empty, while the
// legend object still exists and is merely hidden.
TEST(Flow, NoFluxPropertyDrawsNoLayerAndNoLegend) {
    ScratchDir dir;
    SceneView view(openFixture(boxWith(3, 3, 1, kCell, {stepArray("SGAS", filled(9, 0.5))}), dir));
    ViewOptions o;
    o.vectors = o.streamlines = true;
    view.apply(o);
    EXPECT_FALSE(view.scene().streamlineActor);
    EXPECT_FALSE(view.scene().flowGlyphActor);
    EXPECT_FALSE(view.scene().flowBar->GetVisibility());
}

}  // namespace

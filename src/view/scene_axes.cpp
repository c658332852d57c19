// What the scene lays out for the current camera and window: edge visibility, axis labels, well
// labels, viewports and text styles; and the camera presets.
#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkAxisActor.h>
#include <vtkBillboardTextActor3D.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkCubeAxesActor.h>
#include <vtkDataSetMapper.h>
#include <vtkLookupTable.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>
#include <vtkScalarBarActor.h>
#include <vtkStringArray.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "view/scene.hpp"
#include "view/scene_layout.hpp"

namespace post {

// Projects world positions to window pixels and uses the result to decide what is readable in the
// current view: whether cell edges show, how many labels an axis gets and where well labels fit.
// updateAxes does this work and skips it while its cache key is unchanged; it places the labels
// whose actors, texts and anchors updateWells prepared. setCamera chooses direction and framing
// and calls layoutViewports before the final zoom. Callers of worldToDisplay multiply Z by
// options.zscale themselves. Projection goes through the renderer's single stored world and
// display point, which the next call overwrites.
std::array<double, 2> Scene::worldToDisplay(double x, double y, double z) const {
    renderer->SetWorldPoint(x, y, z, 1.0);
    renderer->WorldToView();
    renderer->ViewToDisplay();
    double d[3];
    renderer->GetDisplayPoint(d);
    return {d[0], d[1]};
}

// Camera, window size and viewports have to be set before this runs, since its decisions are made
// in projected pixels. Without a result case or a render window it returns and leaves the actors
// as they are.
void Scene::updateAxes() {
    if (!resultCase || !renderer->GetRenderWindow()) return;
    const ResultCase& rc = *resultCase;
    vtkRenderWindow* window = renderer->GetRenderWindow();
    const int* size = window->GetSize();
    char key[160];
    // Folding these inputs into one string lets a redraw with an unmoved camera return early; a
    // camera move shows through GetMTime(). The well labels enter only as a count, so updateWells
    // clears the stored key: otherwise a rebuilt set of the same size would stay unplaced.
    std::snprintf(key, sizeof key, "%llu|%d|%d|%g|%zu|%d|%g|%d",
                  static_cast<unsigned long long>(renderer->GetActiveCamera()->GetMTime()), size[0], size[1],
                  options.zscale, wellLabelActors.size(), options.axes ? 1 : 0, textScale,
                  options.mesh ? 1 : 0);
    if (axesCacheKey == key) return;
    axesCacheKey = key;
    const double zs = options.zscale;
    const bool debug = developer.debugAxes;

    // Edges only when a typical top face is at least 6 pixels wide.
    const std::size_t n = static_cast<std::size_t>(rc.nx) * rc.ny;
    // Bounds the projection work. Up to 799 columns each one is sampled; with n = 1199 the stride
    // is 2 and gives 600 samples, with n = 100000 it is 250 and gives 400.
    const std::size_t stride = n > 799 ? n / 400 : 1;
    std::vector<double> samples;
    for (std::size_t c = 0; c < n && c < rc.cellCount(); c += stride) {
        // An index past the end of actnum counts as active, so a case without activity flags is
        // still sampled.
        if (c < rc.actnum.size() && rc.actnum[c] == 0) continue;
        std::array<double, 2> d[3];
        for (int k = 0; k < 3; ++k) {
            const double* p = rc.corner(c, 4 + k);
            d[k] = worldToDisplay(p[0], p[1], p[2] * zs);
        }
        const double a = std::hypot(d[1][0] - d[0][0], d[1][1] - d[0][1]);
        const double b = std::hypot(d[2][0] - d[1][0], d[2][1] - d[1][1]);
        // In a grid one cell wide, a view along the thin direction projects one of the two edges
        // to nearly nothing. The smaller length would then always hide the mesh, so the longer one
        // is used there.
        samples.push_back(rc.nx > 1 && rc.ny > 1 ? std::min(a, b) : std::max(a, b));
    }
    // With nothing to measure, this value passes the 6 pixel test and leaves the decision to the
    // grid and mesh options.
    double median = 1e9;
    if (!samples.empty()) {
        // Only the middle element has to be in its place, so a full sort is not needed. An even
        // count yields the upper middle value: 4 samples give index 2, the third smallest.
        std::nth_element(samples.begin(), samples.begin() + static_cast<long>(samples.size() / 2),
                         samples.end());
        median = samples[samples.size() / 2];
    }
    edgeActor->SetVisibility(options.grid && options.mesh && median >= 6);
    if (debug)
        std::fprintf(stderr, "mesh: median top-face edge %.2f px (%zu samples)\n", median, samples.size());

    if (options.axes) {
        // Label texts and titles are rebuilt only when the label count differs from the one
        // remembered per axis. Code that changes bounds or titles has to reset these counts, or
        // the old texts remain.
        int* cache[3] = {&axesCacheA, &axesCacheB, &axesCacheC};
        for (int j = 0; j < 3; ++j) {
            // axisBounds holds the three minima followed by the three maxima, with Z unscaled. The
            // labels are computed from these true values, while the end points used for measuring
            // on screen get the stretched Z.
            const double lo = axisBounds[j], hi = axisBounds[j + 3];
            double p0[3] = {axisBounds[0], axisBounds[1], axisBounds[2] * zs};
            double p1[3] = {p0[0], p0[1], p0[2]};
            p1[j] = j == 2 ? hi * zs : hi;
            const auto a = worldToDisplay(p0[0], p0[1], p0[2]);
            const auto b = worldToDisplay(p1[0], p1[1], p1[2]);
            const double L = std::hypot(b[0] - a[0], b[1] - a[1]);
            const int labels = axisLabelCount(L, lo, hi, axisSteps[j], options.font, textScale);
            if (debug) std::fprintf(stderr, "axis %d L=%.1f n=%d\n", j, L, labels);
            if (labels == *cache[j]) continue;
            *cache[j] = labels;
            vtkNew<vtkStringArray> texts;
            if (labels >= 1) {
                // A single label would otherwise divide by zero; it shows lo. With lo = 0, hi =
                // 100 and 5 labels, div is 4 and the texts are 0, 25, 50, 75 and 100.
                const int div = std::max(labels - 1, 1);
                const int p = labelPrecision(std::fabs(hi - lo) / div);
                for (int i = 0; i < labels; ++i) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%.*f", p, lo + i * (hi - lo) / div);
                    // The Z axis's lowest label sits on the bottom corner where an X or Y axis ends
                    // with its own label: it is left out, whatever the number of labels.
                    texts->InsertNextValue(j == 2 && labels >= 2 && i == 0 ? " " : buf);
                }
            } else {
                texts->InsertNextValue(" ");
                texts->InsertNextValue(" ");
            }
            cubeAxes->SetAxisLabels(j, texts);
            const std::string& t = j == 0 ? axisTitleX : j == 1 ? axisTitleY : axisTitleZ;
            const char* shownTitle = L >= 30 ? t.c_str() : " ";
            if (j == 0) {
                cubeAxes->SetXAxisLabelVisibility(labels != 0);
                cubeAxes->SetXTitle(shownTitle);
            } else if (j == 1) {
                cubeAxes->SetYAxisLabelVisibility(labels != 0);
                cubeAxes->SetYTitle(shownTitle);
            } else {
                cubeAxes->SetZAxisLabelVisibility(labels != 0);
                cubeAxes->SetZTitle(shownTitle);
            }
        }
    }

    // Well labels: nearest first, each on the lowest free row above its anchor.
    overlayPoints->Reset();
    overlayLines->Reset();
    if (!wellLabelActors.empty()) {
        const double* vp = renderer->GetViewport();
        // Placement limits are viewport sizes compared directly with window pixels. That works
        // because layoutViewports starts the main viewport at 0, 0.
        const double W = (vp[2] - vp[0]) * size[0];
        // Strip at the top that labels must not enter. At font 12 and scale 1 it is 12 * 2.6 =
        // 31.2 pixels with the texts on, and 4 pixels without them.
        const double T = options.texts ? std::max(textScale * options.font, 8.0) * 2.6 : 4.0;
        const double H = (vp[3] - vp[1]) * size[1] - T;
        // Must match the font size updateWells gives the labels, because the box widths and row
        // heights below are estimated from it. Font 20 at scale 1 gives 14; font 12 gives 8 and is
        // raised to 9.
        const double a = std::max(9, static_cast<int>(options.font * 0.72 * textScale));
        struct Projected {
            double x, y, depth;
        };
        // worldToDisplay drops the depth, which the ordering needs, so the projection is repeated
        // here. The anchors already contain the vertical scale.
        std::vector<Projected> proj(wellLabelActors.size());
        for (std::size_t i = 0; i < proj.size(); ++i) {
            const Point3& p = wellLabelAnchors[i];
            renderer->SetWorldPoint(p[0], p[1], p[2], 1.0);
            renderer->WorldToView();
            renderer->ViewToDisplay();
            double d[3];
            renderer->GetDisplayPoint(d);
            proj[i] = {d[0], d[1], d[2]};
        }
        std::vector<std::size_t> order(proj.size());
        std::iota(order.begin(), order.end(), 0);
        // Smaller display depth is nearer, so labels in front claim their space first. Stability
        // keeps wells of equal depth in list order, so they do not trade places between redraws.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t l, std::size_t r) { return proj[l].depth < proj[r].depth; });
        struct Box {
            double l, r, b, t;
        };
        std::vector<Box> placed;
        for (const std::size_t i : order) {
            auto* label = static_cast<vtkBillboardTextActor3D*>(wellLabelActors[i].get());
            // Estimates the width at 0.6 of the font size per character plus 6 pixels. Three
            // characters at size 10 give 24 pixels, so 12 to each side.
            const double halfWidth = (static_cast<double>(wellLabelTexts[i].size()) * 0.6 * a + 6) * 0.5;
            const double x = proj[i].x, y = proj[i].y;
            const double left = x - halfWidth, right = x + halfWidth;
            int row = -1;
            for (int r = 0; r < 3 && row < 0; ++r) {
                // Rows are 1.35 sizes apart and boxes 1.2 high, so rows over one anchor never
                // overlap each other. At size 10 they start 6, 19.5 and 33 pixels above it.
                const double bottom = y + 6 + 1.35 * a * r, top = bottom + 1.2 * a;
                if (left < 2 || right > W - 2 || bottom < 2 || top > H) continue;
                bool overlaps = false;
                for (const Box& o : placed)
                    overlaps = overlaps || (left < o.r && o.l < right && bottom < o.t && o.b < top);
                if (overlaps) continue;
                // Only labels that found a row block later ones; hidden labels take no space.
                placed.push_back({left, right, bottom, top});
                row = r;
            }
            if (row < 0) {
                label->VisibilityOff();
                continue;
            }
            label->VisibilityOn();
            const int lift = static_cast<int>(1.35 * a * row) + 6;
            label->SetDisplayOffset(0, lift);
            // A label in the lowest row sits right above its anchor and needs no line. Raised ones
            // get a leader, stored in display pixels rather than world coordinates.
            if (row > 0) {
                const vtkIdType p0 = overlayPoints->InsertNextPoint(x, y, 0);
                const vtkIdType p1 = overlayPoints->InsertNextPoint(x, y + 6 + 1.35 * a * row, 0);
                const vtkIdType ids[2] = {p0, p1};
                overlayLines->InsertNextCell(2, ids);
            }
        }
    }
    // Inserting points and cells does not raise their modification time, so without these calls
    // the old leaders could stay on screen. They also run with no labels left, when the arrays
    // have just been emptied.
    overlayPoints->Modified();
    overlayLines->Modified();
    overlayPolyData->Modified();
}

void Scene::layoutViewports() {
    if (options.legend)
        renderer->SetViewport(0, 0, 0.84, 1);
    else
        renderer->SetViewport(0, 0, 1, 1);
    legendRenderer->SetViewport(0.84, 0, 1, 1);
    legendRenderer->SetDraw(options.legend);
    vtkRenderWindow* window = renderer->GetRenderWindow();
    // After a change of render window the legend renderer still belongs to the old one, so it is
    // detached there before being added to the new window.
    if (window && !window->HasRenderer(legendRenderer)) {
        if (vtkRenderWindow* old = legendRenderer->GetRenderWindow()) old->RemoveRenderer(legendRenderer);
        window->AddRenderer(legendRenderer);
    }
}

// Expects cell data named "value" on the port, in unscaled model coordinates; the actor scale adds
// the vertical stretch. The caller has to keep the returned actor to be able to remove it later.
VtkRef<vtkActor> Scene::addSliceActor(vtkAlgorithmOutput* port, bool edges) {
    vtkNew<vtkDataSetMapper> mapper;
    mapper->SetInputConnection(port);
    mapper->SetScalarModeToUseCellFieldData();
    mapper->SelectColorArray("value");
    mapper->ScalarVisibilityOn();
    // Uses the range of the shared table, not that of the slice, so one value has the same colour
    // on each slice.
    mapper->UseLookupTableScalarRangeOn();
    mapper->SetLookupTable(lookupTable.get());
    auto actor = VtkRef<vtkActor>::adopt(vtkActor::New());
    actor->SetMapper(mapper);
    actor->GetProperty()->SetEdgeVisibility(edges);
    actor->GetProperty()->SetEdgeColor(0.15, 0.15, 0.15);
    actor->GetProperty()->SetLineWidth(0.6f);
    actor->SetScale(1, 1, options.zscale);
    renderer->AddActor(actor.get());
    return actor;
}

void Scene::updateTextStyle() {
    const bool dark = darkTheme(options.background);
    const double T[3] = {dark ? 0.95 : 0.05, dark ? 0.95 : 0.05, dark ? 0.95 : 0.10};
    const TextSizes s = textSizes(options.font, textScale);
    for (vtkScalarBarActor* bar : {legendBar, flowBar})
        for (vtkTextProperty* p : {bar->GetTitleTextProperty(), bar->GetLabelTextProperty()}) {
            p->SetColor(T[0], T[1], T[2]);
            p->SetFontSize(s.legend);
            p->ShadowOff();
            p->ItalicOff();
        }
    legendBar->GetTitleTextProperty()->BoldOn();
    legendBar->SetVerticalTitleSeparation(s.titleSeparation);
    legendBar->SetTextPad(2);
    titleText->GetTextProperty()->SetFontSize(s.title);
    titleText->GetTextProperty()->SetColor(T[0], T[1], T[2]);
    infoText->GetTextProperty()->SetFontSize(s.info);
    infoText->GetTextProperty()->SetColor(T[0], T[1], T[2]);
    for (int a = 0; a < 3; ++a) {
        cubeAxes->GetTitleTextProperty(a)->SetColor(T[0], T[1], T[2]);
        cubeAxes->GetLabelTextProperty(a)->SetColor(T[0], T[1], T[2]);
    }
    cubeAxes->GetXAxesLinesProperty()->SetColor(T[0], T[1], T[2]);
    cubeAxes->GetYAxesLinesProperty()->SetColor(T[0], T[1], T[2]);
    cubeAxes->GetZAxesLinesProperty()->SetColor(T[0], T[1], T[2]);
    cubeAxes->SetScreenSize(s.axes);
    // Replaces the size updateWells gave the labels when it created them.
    for (const auto& label : wellLabelActors)
        static_cast<vtkBillboardTextActor3D*>(label.get())->GetTextProperty()->SetFontSize(s.wellLabel);
    // Pulls the leader colour towards the middle so it stands out less than the text: 0.95 becomes
    // 0.77 and 0.05 becomes 0.23.
    overlayActor->GetProperty()->SetColor(0.2 + 0.6 * T[0], 0.2 + 0.6 * T[1], 0.2 + 0.6 * T[2]);
}

// Needs a loaded result case. A preset name that matches no branch keeps the default oblique
// direction, but with parallel projection.
void Scene::setCamera(std::string preset) {
    const ResultCase& rc = *resultCase;
    bool resolved = false;
    // A grid with one row in Y is a section and is seen from the front. The flag separates this
    // automatic choice from an explicit "iso", which keeps the fixed direction.
    if (preset.empty() || preset == "auto") {
        preset = rc.ny == 1 ? "front" : "iso";
        resolved = true;
    }
    const Bounds B = sceneBounds();
    double D[3] = {-0.55, -0.85, 0.6}, up[3] = {0, 0, 1};
    if (preset == "front") {
        D[0] = 0, D[1] = -1, D[2] = 0;
    } else if (preset == "back") {
        D[0] = 0, D[1] = 1, D[2] = 0;
    } else if (preset == "side") {
        D[0] = 1, D[1] = 0, D[2] = 0;
    } else if (preset == "left") {
        D[0] = -1, D[1] = 0, D[2] = 0;
    } else if (preset == "top") {
        // Looking straight down makes Z parallel to the view direction, so Y has to serve as up.
        D[0] = 0, D[1] = 0, D[2] = 1;
        up[0] = 0, up[1] = 1, up[2] = 0;
    }
    if (resolved && preset == "iso") {
        // Look across the long side of an elongated footprint.
        double sx = 0, sy = 0;
        std::size_t m = 0;
        const auto use = [&](std::size_t c) {
            return rc.actnum.empty() || (c < rc.actnum.size() && rc.actnum[c] != 0);
        };
        for (std::size_t c = 0; c < rc.cellCenters.size(); ++c)
            if (use(c)) {
                sx += rc.cellCenters[c][0];
                sy += rc.cellCenters[c][1];
                ++m;
            }
        if (m >= 2) {
            const double mx = sx / m, my = sy / m;
            double sxx = 0, syy = 0, sxy = 0;
            for (std::size_t c = 0; c < rc.cellCenters.size(); ++c)
                if (use(c)) {
                    const double dx = rc.cellCenters[c][0] - mx, dy = rc.cellCenters[c][1] - my;
                    sxx += dx * dx;
                    syy += dy * dy;
                    sxy += dx * dy;
                }
            const double T = sxx + syy;
            // The eigenvalues of the 2 x 2 scatter matrix give the spread along and across the
            // footprint. Rounding can push the radicand slightly below zero, hence the lower
            // limit.
            const double Q = std::sqrt(std::max(0.0, T * T / 4 - (sxx * syy - sxy * sxy)));
            const double l1 = T / 2 + Q, l2 = T / 2 - Q;
            // The ratio compares squared lengths: an evenly filled 1000 by 500 footprint gives 4
            // and is turned, 1200 by 1000 gives 1.44 and keeps the default. The 1e-30 covers cells
            // lying on one line.
            if (l1 / std::max(1e-30, l2) > 1.7) {
                // Angle of the long axis. Of its two perpendiculars the one with py not above zero
                // is taken, which keeps the camera on the low Y side like the default direction.
                const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
                double px, py;
                if (std::cos(theta) < 0) {
                    px = -std::sin(theta), py = std::cos(theta);
                } else {
                    px = std::sin(theta), py = -std::cos(theta);
                }
                // Turns about 20 degrees away from square on. For a footprint along X, p is (0,
                // -1) and D becomes about (0.35, -0.95).
                const double phi = std::atan2(py, px) + 0.35;
                // Equals the horizontal length of the default direction, sqrt(0.55 * 0.55 + 0.85 *
                // 0.85), so with D[2] unchanged the camera looks down at the same angle.
                const double k = 1.0124228365658294;
                D[0] = k * std::cos(phi);
                D[1] = k * std::sin(phi);
            }
        }
    }
    const double zs = options.zscale;
    const double F[3] = {(B[0] + B[3]) / 2, (B[1] + B[4]) / 2, zs * (B[2] + B[5]) / 2};
    const double d = 2 * std::sqrt((B[3] - B[0]) * (B[3] - B[0]) + (B[4] - B[1]) * (B[4] - B[1]) +
                                   (zs * (B[5] - B[2])) * (zs * (B[5] - B[2])));
    vtkCamera* cam = renderer->GetActiveCamera();
    cam->SetFocalPoint(F);
    // Mainly fixes the viewing direction; ResetCamera then moves the camera along it until the
    // bounds fit.
    cam->SetPosition(F[0] + d * D[0], F[1] + d * D[1], F[2] + d * D[2]);
    cam->SetViewUp(up);
    cam->SetParallelProjection(preset != "iso");
    if (options.axes)
        renderer->ResetCamera(axisBounds[0], axisBounds[3], axisBounds[1], axisBounds[4], axisBounds[2] * zs,
                              axisBounds[5] * zs);
    else
        renderer->ResetCamera(B[0], B[3], B[1], B[4], B[2] * zs, B[5] * zs);
    // The user's turns come after the reset because they rotate about the focal point it sets.
    // They leave the up vector tilted, so it is made perpendicular again afterwards.
    if (options.azimuth != 0) cam->Azimuth(options.azimuth);
    if (options.elevation != 0) cam->Elevation(options.elevation);
    cam->OrthogonalizeViewUp();
    layoutViewports();
    // Factors below 1 leave a margin for axis labels around the box; without axes the model is
    // enlarged a little.
    const double z = options.axes ? (preset == "iso" ? 0.88 : 0.9) : 1.1;
    cam->Zoom(z * options.zoom);
    // Has to follow the last camera change, or parts of the scene could be cut off by old near and
    // far planes.
    renderer->ResetCameraClippingRange();
}

}  // namespace post

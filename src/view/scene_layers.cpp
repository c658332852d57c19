// The layers rebuilt on every redraw: slices, contour surfaces, flow arrows and streamlines, wells.
#include <vtkActor.h>
#include <vtkArrowSource.h>
#include <vtkBillboardTextActor3D.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellDataToPointData.h>
#include <vtkContourFilter.h>
#include <vtkCutter.h>
#include <vtkDoubleArray.h>
#include <vtkGeometryFilter.h>
#include <vtkGlyph3D.h>
#include <vtkIdList.h>
#include <vtkIntArray.h>
#include <vtkLookupTable.h>
#include <vtkPlane.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyLine.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkScalarBarActor.h>
#include <vtkSphereSource.h>
#include <vtkStaticCellLocator.h>
#include <vtkStreamTracer.h>
#include <vtkTextProperty.h>
#include <vtkTubeFilter.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "view/scene.hpp"
#include "view/scene_layout.hpp"

namespace post {

namespace {

// Rebuilds the layers drawn with the grid: each update method first removes its old actors, then
// creates new ones from resultCase and options, so repeated calls replace and do not pile up.
// Slices, contours and flow work on activeGrid, where cell i is cell activeCells[i] of the case.
// Vertical scale is set on the actor for slices, contours and streamlines, but put into the
// coordinates of arrows and wells, whose shapes would otherwise be stretched. velocityGrid feeds
// both kinds of flow display, which share one legend. updateWells also leaves the label texts and
// anchors that updateAxes later places.
void removeAll(vtkRenderer* renderer, std::vector<VtkRef<vtkProp>>& actors) {
    for (const auto& a : actors) renderer->RemoveViewProp(a.get());
    actors.clear();
}

// Callers pass an object straight from New() and do not call Delete() on it: the reference New()
// created goes to the returned holder.
VtkRef<vtkProp> asProp(vtkProp* fresh) {
    return VtkRef<vtkProp>::adopt(fresh);
}

// A grid sharing the points and cells of the active-cell grid, without its cell arrays.
vtkSmartPointer<vtkUnstructuredGrid> activeCopy(vtkUnstructuredGrid* active) {
    // Arrays added to the result stay off activeGrid, so one contour's values cannot disturb the
    // slices or the next contour.
    auto g = vtkSmartPointer<vtkUnstructuredGrid>::New();
    g->CopyStructure(active);
    return g;
}

// The stream tracer ends a line at its last step inside the cells, up to one step (half a cell
// diagonal) short of the model's edge. A line that left the cells gets one more point where it
// crosses the edge, along the velocity at its end, with the matching integration time.
void extendToEdge(vtkPolyData* lines, vtkDataSet* field) {
    auto* reason = vtkIntArray::SafeDownCast(lines->GetCellData()->GetArray("ReasonForTermination"));
    vtkDataArray* time = lines->GetPointData()->GetArray("IntegrationTime");
    vtkDataArray* vel = lines->GetPointData()->GetArray("vel");
    // Without the termination reasons, times or velocities no extension can be computed, so the
    // lines are left unchanged.
    if (!reason || !time || !vel || field->GetNumberOfCells() == 0) return;
    vtkNew<vtkStaticCellLocator> locator;
    locator->SetDataSet(field);
    locator->BuildLocator();
    // Diagonal of the field's bounding box. No two points of the model are farther apart, so a
    // move of this length is enough to get out of it.
    const double reach = field->GetLength();
    vtkPoints* points = lines->GetPoints();
    vtkPointData* pd = lines->GetPointData();
    vtkNew<vtkCellArray> rebuilt;
    vtkNew<vtkIdList> ids;
    vtkCellArray* cells = lines->GetLines();
    cells->InitTraversal();
    // The counter doubles as the index into the termination reasons, which hold one entry per line
    // in the same order.
    for (vtkIdType cell = 0; cells->GetNextCell(ids); ++cell) {
        const vtkIdType n = ids->GetNumberOfIds();
        // Lines that stopped for another reason, such as low speed or the step limit, ended inside
        // the model and must not be prolonged. Two points are needed to tell the direction of
        // time.
        if (n >= 2 && cell < reason->GetNumberOfTuples() &&
            reason->GetValue(cell) == vtkStreamTracer::OUT_OF_DOMAIN) {
            const vtkIdType last = ids->GetId(n - 1);
            const double t1 = time->GetTuple1(last), t0 = time->GetTuple1(ids->GetId(n - 2));
            // Upstream lines have falling integration times and must be extended against the
            // velocity, so the sign is taken from the last two points.
            const double sign = t1 >= t0 ? 1.0 : -1.0;
            double p[3], v[3];
            points->GetPoint(last, p);
            vel->GetTuple(last, v);
            const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            const auto at = [&](double dt, double* q) {
                for (int a = 0; a < 3; ++a) q[a] = p[a] + sign * dt * v[a];
            };
            double q[3];
            // Time needed to cover reach at the end speed: reach 1000 at speed 2 gives 500. Zero
            // speed gives 0, which skips the extension.
            double lo = 0, hi = speed > 0 ? reach / speed : 0;
            at(hi, q);
            // Bisection needs an outer point that really lies outside the cells; if the far point
            // is still in a cell, the line stays as it is.
            if (hi > 0 && locator->FindCell(q) < 0) {
                // Each pass halves the interval between lo, the last time found inside a cell, and
                // hi, a time found outside. Sixty halvings shrink 500 to about 4e-16, so the
                // result is limited by rounding only.
                for (int it = 0; it < 60; ++it) {
                    const double mid = 0.5 * (lo + hi);
                    at(mid, q);
                    (locator->FindCell(q) >= 0 ? lo : hi) = mid;
                }
                // Still zero if no tested point lay in a cell; then there is nothing to add.
                if (lo > 0) {
                    at(lo, q);
                    const vtkIdType id = points->InsertNextPoint(q);
                    // Every point array needs a tuple for the new point, or array lengths and
                    // point count would no longer agree. The last point's values are copied, and
                    // the time is then corrected.
                    for (int a = 0; a < pd->GetNumberOfArrays(); ++a) {
                        vtkDataArray* arr = pd->GetArray(a);
                        if (!arr) continue;
                        std::vector<double> tuple(static_cast<std::size_t>(arr->GetNumberOfComponents()));
                        arr->GetTuple(last, tuple.data());
                        arr->InsertTuple(id, tuple.data());
                    }
                    // A downstream line ending at 10 with lo = 3 gets 13; an upstream line ending
                    // at -10 gets -13.
                    time->SetTuple1(id, t1 + sign * lo);
                    ids->InsertNextId(id);
                }
            }
        }
        // Unchanged lines are copied as well. Keeping the count and order means the cell data
        // still matches after SetLines.
        rebuilt->InsertNextCell(ids);
    }
    lines->SetLines(rebuilt);
}

}  // namespace

// Handles two kinds of slice: I, J and K show whole cells of one grid layer, while the others cut
// the cells with a plane across X, Y or Z. Needs a loaded result case.
void Scene::updateSlices() {
    removeAll(renderer, sliceActors);
    const ResultCase& rc = *resultCase;
    for (const SliceSpec& s : options.slices) {
        const char kind = sliceKind(s);
        VtkRef<vtkActor> actor;
        if (kind == 'I' || kind == 'J' || kind == 'K') {
            const int axis = kind == 'I' ? 0 : kind == 'J' ? 1 : 2;
            const std::int32_t layer = sliceLayer(s);
            // The active cells of the layer, with their values, as a grid of their own.
            vtkNew<vtkUnstructuredGrid> layerCells;
            // Shares the full point set, so the corner numbers read from activeGrid can be used
            // without renumbering.
            layerCells->SetPoints(activeGrid->GetPoints());
            vtkNew<vtkDoubleArray> layerValues;
            layerValues->SetName("value");
            // Positions in this small grid differ from the case's numbering, so each cell carries
            // its case cell number along.
            vtkNew<vtkIntArray> layerIds;
            layerIds->SetName("cellid");
            vtkNew<vtkIdList> corners;
            for (std::size_t i = 0; i < activeCells.size(); ++i) {
                // ijk stores three indices per cell of the case, so it is read with
                // activeCells[i], whereas activeGrid and activeValues are read with i itself.
                if (rc.ijk[3 * static_cast<std::size_t>(activeCells[i]) + axis] != layer) continue;
                layerIds->InsertNextValue(activeCells[i]);
                activeGrid->GetCellPoints(static_cast<vtkIdType>(i), corners);
                layerCells->InsertNextCell(VTK_HEXAHEDRON, corners);
                layerValues->InsertNextValue(activeValues->GetValue(static_cast<vtkIdType>(i)));
            }
            // A layer with no active cells, or one outside the grid, adds no actor.
            if (layerCells->GetNumberOfCells() == 0) continue;
            layerCells->GetCellData()->AddArray(layerValues);
            layerCells->GetCellData()->AddArray(layerIds);
            // Extracts the outer faces. Neighbouring layers are absent from this grid, so the
            // faces towards them count as outer and are drawn.
            vtkNew<vtkGeometryFilter> surface;
            surface->SetInputData(layerCells);
            actor = addSliceActor(surface->GetOutputPort(), options.mesh);
        } else {
            // Only the coordinate along the normal matters for the plane; the centre fills the
            // other two. The position is in unscaled model units because the stretch is applied to
            // the actor afterwards.
            double origin[3] = {(rc.xmin + rc.xmax) / 2, (rc.ymin + rc.ymax) / 2, (rc.zmin + rc.zmax) / 2};
            double normal[3] = {0, 0, 0};
            const int axis = kind == 'X' ? 0 : kind == 'Y' ? 1 : 2;
            origin[axis] = s.pos;
            normal[axis] = 1;
            vtkNew<vtkPlane> plane;
            plane->SetOrigin(origin);
            plane->SetNormal(normal);
            vtkNew<vtkCutter> cut;
            cut->SetInputData(activeGrid);
            cut->SetCutFunction(plane);
            // Edges stay off whatever the mesh option says, since they would outline the pieces
            // made by the cut and not cell faces.
            actor = addSliceActor(cut->GetOutputPort(), false);
        }
        VtkRef<vtkProp> prop;
        prop.reset(actor.get());
        sliceActors.push_back(prop);
    }
}

void Scene::updateContours() {
    removeAll(renderer, contourActors);
    if (options.contours.empty()) return;
    ResultCase& rc = *resultCase;
    int drawn = 0;
    for (const ContourSpec& spec : options.contours) {
        const std::string property = spec.property.empty() ? options.property : spec.property;
        // An unknown property or an empty value list skips this entry without affecting the
        // others.
        if (!rc.hasProperty(property) || spec.values.empty()) continue;
        const Values values = rc.values(property, options.step);
        // A cell beyond the end of the value array is treated like one with no value.
        const auto valueOf = [&](std::int32_t c) {
            return static_cast<std::size_t>(c) < values->size() ? (*values)[static_cast<std::size_t>(c)]
                                                                : std::nan("");
        };
        // Averaging to points would spread a NaN to the neighbours of its cell. Such cells get the
        // smallest valid value instead: 3, NaN, 5 becomes 3, 3, 5.
        double fill = 1e300;
        for (const std::int32_t c : activeCells)
            if (!std::isnan(valueOf(c))) fill = std::min(fill, valueOf(c));
        auto grid = activeCopy(activeGrid);
        vtkNew<vtkDoubleArray> cval;
        cval->SetName("cval");
        cval->SetNumberOfTuples(static_cast<vtkIdType>(activeCells.size()));
        for (std::size_t i = 0; i < activeCells.size(); ++i) {
            const double x = valueOf(activeCells[i]);
            cval->SetValue(static_cast<vtkIdType>(i), std::isnan(x) ? fill : x);
        }
        grid->GetCellData()->AddArray(cval);
        // The contour filter works on point values, while the case has one value per cell, so each
        // point first gets the mean of the cells around it.
        vtkNew<vtkCellDataToPointData> toPoints;
        toPoints->SetInputData(grid);
        vtkNew<vtkContourFilter> contour;
        contour->SetInputConnection(toPoints->GetOutputPort());
        contour->SetInputArrayToProcess(0, 0, 0, vtkDataObject::FIELD_ASSOCIATION_POINTS, "cval");
        for (std::size_t k = 0; k < spec.values.size(); ++k)
            contour->SetValue(static_cast<int>(k), spec.values[k]);
        // All surfaces of one entry share a single flat colour, so the filter need not produce
        // scalars.
        contour->ComputeScalarsOff();
        vtkNew<vtkPolyDataMapper> mapper;
        mapper->SetInputConnection(contour->GetOutputPort());
        mapper->ScalarVisibilityOff();
        vtkActor* actor = vtkActor::New();
        actor->SetMapper(mapper);
        // A named colour wins. Otherwise a contour of the displayed property takes the table
        // colour of its first value, so 0.2 and 0.5 in one entry both get the colour of 0.2. Other
        // properties take a category colour by drawing order.
        Color colour;
        if (!spec.color.empty()) {
            colour = namedColor(spec.color);
        } else if (property == options.property && lookupTable) {
            lookupTable->GetColor(spec.values.front(), colour.data());
        } else {
            colour = categoryColor(drawn);
        }
        actor->GetProperty()->SetColor(colour.data());
        actor->GetProperty()->SetOpacity(std::clamp(spec.opacity, 0.0, 1.0));
        actor->SetScale(1, 1, options.zscale);
        renderer->AddActor(actor);
        contourActors.push_back(asProp(actor));
        // Counts only entries that were drawn, so a skipped entry does not use up a category
        // colour.
        ++drawn;
    }
}

// Returns an empty holder with maxSpeed 0 when the phase has no X component, so callers test both
// before using the result. Any phase other than 'W' is read as gas. speeds runs parallel to
// activeCells, not to the case's cell numbers.
VtkRef<vtkUnstructuredGrid> Scene::velocityGrid(char phase, double& maxSpeed, std::vector<double>& speeds) {
    maxSpeed = 0;
    speeds.clear();
    ResultCase& rc = *resultCase;
    const std::string prefix = phase == 'W' ? "VELW_" : "VELG_";
    if (!rc.hasProperty(prefix + "X")) return {};
    const Values vx = rc.values(prefix + "X", options.step);
    const Values vy = rc.values(prefix + "Y", options.step);
    const Values vz = rc.values(prefix + "Z", options.step);
    auto grid = VtkRef<vtkUnstructuredGrid>::adopt(vtkUnstructuredGrid::New());
    grid->CopyStructure(activeGrid);
    vtkNew<vtkDoubleArray> vel;
    vel->SetName("vel");
    vel->SetNumberOfComponents(3);
    vel->SetNumberOfTuples(static_cast<vtkIdType>(activeCells.size()));
    speeds.resize(activeCells.size());
    const auto at = [](const Values& v, std::size_t c) { return c < v->size() ? (*v)[c] : std::nan(""); };
    for (std::size_t i = 0; i < activeCells.size(); ++i) {
        const auto c = static_cast<std::size_t>(activeCells[i]);
        const double t[3] = {at(vx, c), at(vy, c), at(vz, c)};
        vel->SetTuple(static_cast<vtkIdType>(i), t);
        speeds[i] = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        // A comparison with NaN is false, so a cell with a missing component never sets the
        // maximum. The speed thresholds in updateFlow leave it out in the same way.
        if (speeds[i] > maxSpeed) maxSpeed = speeds[i];
    }
    grid->GetCellData()->AddArray(vel);
    grid->GetCellData()->SetActiveVectors("vel");
    return grid;
}

// There is a single bar, so the last caller decides which table and title it shows.
void Scene::showFlowLegend(vtkLookupTable* table, const std::string& legendTitle) {
    flowBar->SetLookupTable(table);
    flowBar->SetTitle(legendTitle.c_str());
    flowBar->SetLabelFormat("%.2g");
    flowBar->VisibilityOn();
}

void Scene::updateFlow() {
    if (streamlineActor) renderer->RemoveActor(streamlineActor.get());
    if (flowGlyphActor) renderer->RemoveActor(flowGlyphActor.get());
    streamlineActor.reset();
    flowGlyphActor.reset();
    // Hidden first and shown again only by a display that is really drawn, so no legend remains
    // when the flow options are off or the velocities are zero.
    flowBar->VisibilityOff();
    const ResultCase& rc = *resultCase;
    const double zs = options.zscale;
    const auto phaseTitle = [](char phase) {
        return std::string(phase == 'W' ? "Water" : "Gas") + " flux [m/d]";
    };

    if (options.streamlines) {
        double vmax = 0;
        std::vector<double> speeds;
        const auto grid = velocityGrid(options.streamPhase, vmax, speeds);
        if (grid && vmax > 0) {
            vtkNew<vtkCellDataToPointData> toPoints;
            toPoints->SetInputData(grid.get());
            toPoints->Update();
            // The lower limit relative to the maximum drops numerically still cells even when the
            // user's minimum is zero.
            const double threshold = std::max(1e-6 * vmax, options.streamMinSpeed);
            std::vector<std::size_t> candidates;
            for (std::size_t i = 0; i < speeds.size(); ++i)
                if (speeds[i] > threshold) candidates.push_back(i);
            // Sorting by speed makes the sample below run through the whole range from fast to
            // slow cells and not follow cell order.
            std::sort(candidates.begin(), candidates.end(),
                      [&](std::size_t a, std::size_t b) { return speeds[a] > speeds[b]; });
            vtkNew<vtkPoints> seedPoints;
            // A sampled number is a position in candidates. It leads through candidates[k] to the
            // active index and through activeCells to the case's cell, whose centre becomes the
            // seed.
            if (!candidates.empty())
                for (const std::size_t k : evenSample(candidates.size(), options.streamSeeds)) {
                    const auto c = static_cast<std::size_t>(activeCells[candidates[k]]);
                    seedPoints->InsertNextPoint(rc.cellCenters[c].data());
                }
            vtkNew<vtkPolyData> seeds;
            seeds->SetPoints(seedPoints);
            const Bounds b = sceneBounds();
            const double diagonal = std::sqrt((b[3] - b[0]) * (b[3] - b[0]) + (b[4] - b[1]) * (b[4] - b[1]) +
                                              (zs * (b[5] - b[2])) * (zs * (b[5] - b[2])));
            vtkNew<vtkStreamTracer> tracer;
            tracer->SetInputConnection(toPoints->GetOutputPort());
            tracer->SetSourceData(seeds);
            tracer->SetInputArrayToProcess(0, 0, 0, vtkDataObject::FIELD_ASSOCIATION_POINTS, "vel");
            tracer->SetIntegratorTypeToRungeKutta45();
            // Each seed is followed upstream and downstream. The two halves are separate lines,
            // which is why extendToEdge checks the direction of time for each one.
            tracer->SetIntegrationDirectionToBoth();
            // Step sizes are fractions of a cell, from 0.01 to 0.5, so they adapt to grids of
            // different size.
            tracer->SetIntegrationStepUnit(vtkStreamTracer::CELL_LENGTH_UNIT);
            tracer->SetInitialIntegrationStep(0.2);
            tracer->SetMinimumIntegrationStep(0.01);
            tracer->SetMaximumIntegrationStep(0.5);
            tracer->SetMaximumPropagation(2 * diagonal);
            tracer->SetMaximumNumberOfSteps(5000);
            // Set relative to the fastest cell, so the stop does not depend on the magnitude of
            // the data.
            tracer->SetTerminalSpeed(1e-9 * vmax);
            tracer->SetComputeVorticity(false);
            tracer->Update();
            vtkNew<vtkPolyData> traced;
            // extendToEdge changes points, arrays and lines in place, so it works on a copy and
            // leaves the tracer's own output alone.
            traced->DeepCopy(tracer->GetOutput());
            extendToEdge(traced, toPoints->GetOutput());
            // The lower end stays above zero and not below the seeding threshold: a vmax of 10
            // with threshold 1e-5 starts the table at 1e-3.
            const auto table = makeLookupTable(options.streamColormap, std::max(1e-4 * vmax, threshold), vmax,
                                               true, 0, false);
            // "vel" has three components; this makes the table colour by their combined length,
            // the speed.
            table->SetVectorModeToMagnitude();
            vtkNew<vtkPolyDataMapper> mapper;
            vtkNew<vtkTubeFilter> tube;
            // The radius is in model units. At zero or less the lines are drawn directly, 2 pixels
            // wide at any zoom.
            if (options.streamTube > 0) {
                tube->SetInputData(traced);
                tube->SetRadius(options.streamTube);
                tube->SetNumberOfSides(8);
                mapper->SetInputConnection(tube->GetOutputPort());
            } else {
                mapper->SetInputData(traced);
            }
            mapper->SetScalarModeToUsePointFieldData();
            mapper->SelectColorArray("vel");
            mapper->SetLookupTable(table.get());
            mapper->UseLookupTableScalarRangeOn();
            mapper->ScalarVisibilityOn();
            streamlineActor = VtkRef<vtkActor>::adopt(vtkActor::New());
            streamlineActor->SetMapper(mapper);
            streamlineActor->GetProperty()->SetLineWidth(2);
            streamlineActor->SetScale(1, 1, zs);
            renderer->AddActor(streamlineActor.get());
            showFlowLegend(table.get(), phaseTitle(options.streamPhase));
        }
    }

    if (options.vectors) {
        double vmax = 0;
        std::vector<double> speeds;
        const auto grid = velocityGrid(options.vectorPhase, vmax, speeds);
        if (grid && vmax > 0) {
            std::vector<std::size_t> candidates;
            for (std::size_t i = 0; i < speeds.size(); ++i)
                if (speeds[i] > 1e-6 * vmax) candidates.push_back(i);
            vtkNew<vtkPoints> points;
            vtkNew<vtkDoubleArray> vectors;
            vectors->SetName("vel");
            vectors->SetNumberOfComponents(3);
            std::vector<double> taken;
            vtkDataArray* vel = grid->GetCellData()->GetArray("vel");
            if (!candidates.empty())
                for (const std::size_t k : evenSample(candidates.size(), options.vectorMax)) {
                    const std::size_t i = candidates[k];
                    const auto c = static_cast<std::size_t>(activeCells[i]);
                    points->InsertNextPoint(rc.cellCenters[c][0], rc.cellCenters[c][1],
                                            rc.cellCenters[c][2] * zs);
                    double v[3];
                    vel->GetTuple(static_cast<vtkIdType>(i), v);
                    // Direction is stretched like the positions, so the arrows run along the
                    // stretched model. The speeds collected for the length limit remain unscaled.
                    v[2] *= zs;
                    vectors->InsertNextTuple(v);
                    taken.push_back(speeds[i]);
                }
            std::sort(taken.begin(), taken.end());
            // Takes a high value near the 90th percentile, so a few very fast cells do not shrink
            // all other arrows. With 11 speeds the index is 9, the second largest; with 5 it is 3.
            const double m =
                taken.empty() ? vmax
                              : taken[static_cast<std::size_t>(0.9 * static_cast<double>(taken.size() - 1))];
            double F = options.vectorScale;
            // Written this way, zero, negative and NaN scales all lead to the automatic length.
            if (!(F > 0)) {
                const double volume = std::max(1e-9, rc.ymax - rc.ymin) * (rc.xmax - rc.xmin) *
                                      (rc.zmax - rc.zmin) / std::max(1, rc.activeCellCount());
                // One and a half times the edge of a cube with the mean volume per active cell.
                // 100 by 100 by 10 gives 100000, an edge of 46.4 and a length of about 69.6.
                F = 1.5 * std::cbrt(std::max(1e-30, volume));
            }
            vtkNew<vtkPolyData> arrowsAt;
            arrowsAt->SetPoints(points);
            arrowsAt->GetPointData()->SetVectors(vectors);
            vtkNew<vtkArrowSource> arrow;
            vtkNew<vtkGlyph3D> glyphs;
            glyphs->SetInputData(arrowsAt);
            glyphs->SetSourceConnection(arrow->GetOutputPort());
            glyphs->SetVectorModeToUseVector();
            glyphs->OrientOn();
            glyphs->SetScaleModeToScaleByVector();
            // Clamping maps lengths from 0 to m onto 0 to 1 before the factor F applies, so half
            // of m gives an arrow of F / 2 and anything above m stays at F.
            glyphs->ClampingOn();
            glyphs->SetRange(0, m);
            glyphs->SetScaleFactor(F);
            glyphs->SetColorModeToColorByVector();
            const auto table = makeLookupTable("plasma", 0, vmax, false, 0, false);
            vtkNew<vtkPolyDataMapper> mapper;
            mapper->SetInputConnection(glyphs->GetOutputPort());
            mapper->SetLookupTable(table.get());
            mapper->SetScalarRange(0, vmax);
            flowGlyphActor = VtkRef<vtkActor>::adopt(vtkActor::New());
            flowGlyphActor->SetMapper(mapper);
            // No actor scale here: positions and vectors already contain it, and a second stretch
            // would distort the arrow heads.
            renderer->AddActor(flowGlyphActor.get());
            // When both displays are requested, the bar stays reserved for the streamlines.
            if (!options.streamlines) showFlowLegend(table.get(), phaseTitle(options.vectorPhase));
        }
    }
}

// Points must already contain the vertical scale, which keeps tubes round. A single point has no
// direction for a tube and becomes a sphere of twice the radius. The list must not be empty.
void Scene::addWellTube(const std::vector<Point3>& points, double radius, const Color& colour) {
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->ScalarVisibilityOff();
    if (points.size() == 1) {
        vtkNew<vtkSphereSource> sphere;
        sphere->SetCenter(points[0][0], points[0][1], points[0][2]);
        sphere->SetRadius(2 * radius);
        sphere->SetThetaResolution(24);
        sphere->SetPhiResolution(16);
        mapper->SetInputConnection(sphere->GetOutputPort());
    } else {
        vtkNew<vtkPoints> pts;
        vtkNew<vtkCellArray> line;
        line->InsertNextCell(static_cast<vtkIdType>(points.size()));
        for (const Point3& p : points) line->InsertCellPoint(pts->InsertNextPoint(p[0], p[1], p[2]));
        vtkNew<vtkPolyData> data;
        data->SetPoints(pts);
        data->SetLines(line);
        vtkNew<vtkTubeFilter> tube;
        tube->SetInputData(data);
        tube->SetRadius(radius);
        tube->SetNumberOfSides(20);
        tube->CappingOn();
        mapper->SetInputConnection(tube->GetOutputPort());
    }
    vtkActor* actor = vtkActor::New();
    actor->SetMapper(mapper);
    vtkProperty* p = actor->GetProperty();
    p->SetColor(colour[0], colour[1], colour[2]);
    p->SetAmbient(0.2);
    p->SetDiffuse(0.75);
    p->SetSpecular(0.5);
    p->SetSpecularPower(30);
    // Picks pass through the wells to what lies behind them.
    actor->PickableOff();
    renderer->AddActor(actor);
    wellActors.push_back(asProp(actor));
}

void Scene::updateWells() {
    removeAll(renderer, wellActors);
    removeAll(renderer, wellLabelActors);
    wellLabelTexts.clear();
    wellLabelAnchors.clear();
    wellPaths.clear();
    // The new labels may equal the old ones in number, which the key cannot tell apart. Clearing
    // it makes the next updateAxes place them, and it happens before the early return so that
    // switching wells off also clears their leaders.
    axesCacheKey.clear();
    if (!options.wells) return;
    const ResultCase& rc = *resultCase;
    const double zs = options.zscale;
    // The larger horizontal extent sets all well sizes, with a floor against a zero extent. For D
    // = 2000 the stem radius r is 11 and the path radius 16.5.
    const double D = std::max(1e-9, std::max(rc.xmax - rc.xmin, rc.ymax - rc.ymin));
    const double r = 0.0055 * D;
    // Height of the stem above the top of the model. With D = 2000, scale 5 and thickness 100, the
    // 5 percent share is 25 and is raised to the minimum of 30.
    const double h = std::clamp(0.05 * zs * (rc.zmax - rc.zmin), 0.015 * D, 0.06 * D);
    // Setting 2 labels the wells in any case, 1 only up to 12 wells, and other values not at all.
    const bool labels = options.wellLabels == 2 || (options.wellLabels == 1 && rc.wells.size() <= 12);
    const bool dark = darkTheme(options.background);
    const std::int64_t count = static_cast<std::int64_t>(rc.cellCount());
    const auto ijkOf = [&](std::int32_t c) {
        const auto i = static_cast<std::size_t>(c);
        return std::array<std::int32_t, 3>{rc.ijk[3 * i], rc.ijk[3 * i + 1], rc.ijk[3 * i + 2]};
    };
    for (const Well& w : rc.wells) {
        if (w.path.empty()) continue;
        // Works on a copy, so the stretch does not accumulate in the case from one redraw to the
        // next.
        std::vector<Point3> P = w.path;
        for (Point3& p : P) p[2] *= zs;
        const std::size_t n = P.size();
        // Elevation where the stem ends and the path begins. This starting value is kept when the
        // column search below finds no active cell.
        double g = n >= 2 ? P[1][2] : P[0][2];
        if (!w.cells.empty() && w.cells[0] >= 0 && w.cells[0] < count) {
            const auto first = ijkOf(w.cells[0]);
            // With layersPerContinuum set, only the first that many layers are searched, otherwise
            // all of them.
            const int L = rc.layersPerContinuum >= 1 ? rc.layersPerContinuum : rc.nz;
            for (int K = 1; K <= L; ++K) {
                // ijk counts from 1. For I = 3, J = 2 in a 10 by 5 grid, K = 1 gives 2 + 10 = 12
                // and K = 2 gives 62. The 64-bit casts keep the products from overflowing.
                const std::int64_t c = (first[0] - 1) + static_cast<std::int64_t>(rc.nx) * (first[1] - 1) +
                                       static_cast<std::int64_t>(rc.nx) * rc.ny * (K - 1);
                if (c < 0 || c >= count || rc.actnum[static_cast<std::size_t>(c)] == 0) continue;
                // Taking the larger of the two elevations finds the upper side whichever way the
                // cell's layers run.
                g = zs * std::max(rc.cellTopZ(static_cast<int>(c)), rc.cellBottomZ(static_cast<int>(c)));
                break;
            }
        }
        // Only a first segment running straight down is adjusted: its top moves to a fixed height
        // above the model, whatever height the path gave. An inclined start keeps its own point.
        if (n >= 2 && P[0][0] == P[1][0] && P[0][1] == P[1][1] && P[0][2] > P[1][2]) P[0][2] = g + h;
        const std::string type = toUpper(w.type);
        Color stem{0.45, 0.45, 0.45}, path{0.30, 0.30, 0.30};
        if (type == "INJECTOR") {
            stem = {0.15, 0.42, 0.95};
            path = {0.04, 0.20, 0.62};
        } else if (type == "PRODUCER") {
            stem = {0.12, 0.66, 0.28};
            path = {0.00, 0.38, 0.12};
        }
        if (n == 1) {
            addWellTube({P[0]}, r, stem);
        } else {
            // The stem ends at the model's top or at the second path point, whichever is higher;
            // from there the thicker, darker path takes over.
            const Point3 E{P[1][0], P[1][1], std::max(P[1][2], g)};
            addWellTube({P[0], E}, r, stem);
            std::vector<Point3> Q{E};
            Q.insert(Q.end(), P.begin() + 1, P.end());
            // With only two points, E may coincide with P[1] and leave a tube of no length. A tiny
            // step down gives it a direction.
            if (n == 2) Q.push_back({P[1][0], P[1][1], P[1][2] - 1e-6 * D});
            // True if the path has one head point and then one point per cell. Q[j] then belongs
            // to cells[j - 1], which is what makes the neighbour test below meaningful.
            const bool fromCells = w.cells.size() + 1 == n;
            const auto neighbours = [&](std::int32_t a, std::int32_t b) {
                if (a < 0 || b < 0 || a >= count || b >= count) return false;
                const auto p = ijkOf(a), q = ijkOf(b);
                // Diagonal contact counts as adjacent: (3, 4, 2) and (4, 5, 2) continue one line,
                // while (3, 4, 2) and (5, 4, 2) start a branch.
                return std::abs(p[0] - q[0]) <= 1 && std::abs(p[1] - q[1]) <= 1 && std::abs(p[2] - q[2]) <= 1;
            };
            std::vector<std::vector<Point3>> lines{{Q[0]}};
            for (std::size_t j = 1; j < Q.size(); ++j) {
                if (j >= 2 && fromCells && j - 1 < w.cells.size() &&
                    !neighbours(w.cells[j - 2], w.cells[j - 1])) {
                    // A branch starts at the drawn point nearest to its first point.
                    Point3 nearest = lines[0][0];
                    double best = 1e300;
                    for (const auto& l : lines)
                        for (const Point3& p : l) {
                            const double d = std::hypot(p[0] - Q[j][0], p[1] - Q[j][1], p[2] - Q[j][2]);
                            if (d < best) {
                                best = d;
                                nearest = p;
                            }
                        }
                    lines.push_back({nearest, Q[j]});
                } else {
                    lines.back().push_back(Q[j]);
                }
            }
            for (const auto& l : lines) addWellTube(l, 1.5 * r, path);
        }
        // Stored before the label test, so paths are available without labels. They contain the
        // scaled Z and the adjusted top.
        wellPaths.push_back({w.name, P});
        if (!labels) continue;
        const Point3 A{P[0][0], P[0][1], P[0][2] + 1.5 * r};
        bool merged = false;
        // Wells with practically the same head position share one label, such as "A / B", since
        // separate ones would cover each other. Only X and Y are compared, so different heights
        // still merge.
        for (std::size_t i = 0; i < wellLabelAnchors.size() && !merged; ++i) {
            if (std::fabs(wellLabelAnchors[i][0] - A[0]) < 1e-6 * D &&
                std::fabs(wellLabelAnchors[i][1] - A[1]) < 1e-6 * D) {
                wellLabelTexts[i] += " / " + w.name;
                static_cast<vtkBillboardTextActor3D*>(wellLabelActors[i].get())
                    ->SetInput(wellLabelTexts[i].c_str());
                merged = true;
            }
        }
        if (merged) continue;
        vtkBillboardTextActor3D* label = vtkBillboardTextActor3D::New();
        label->SetInput(w.name.c_str());
        label->SetPosition(A[0], A[1], A[2]);
        vtkTextProperty* tp = label->GetTextProperty();
        tp->SetFontSize(std::max(9, static_cast<int>(options.font * 0.72 * textScale)));
        tp->BoldOff();
        if (dark) {
            tp->SetColor(0.95, 0.95, 0.95);
            tp->SetBackgroundColor(0.10, 0.10, 0.12);
        } else {
            tp->SetColor(0.05, 0.05, 0.10);
            tp->SetBackgroundColor(1, 1, 1);
        }
        tp->SetBackgroundOpacity(0.7);
        tp->SetJustificationToCentered();
        // Offset of the lowest row; updateAxes raises the label when that row is taken.
        label->SetDisplayOffset(0, 6);
        label->PickableOff();
        renderer->AddActor(label);
        // Actors, texts and anchors are filled together, because updateAxes and the merge above
        // use one index for all three.
        wellLabelActors.push_back(asProp(label));
        wellLabelTexts.push_back(w.name);
        wellLabelAnchors.push_back(A);
    }
}

}  // namespace post

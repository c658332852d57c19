// The scene redraw: values, masks, isolated groups, colour range, lookup table, ghost flags,
// refined cells, layers, outline, annotations and camera.
#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCubeAxesActor.h>
#include <vtkDoubleArray.h>
#include <vtkExplicitStructuredGrid.h>
#include <vtkGeometryFilter.h>
#include <vtkLookupTable.h>
#include <vtkOutlineSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkScalarBarActor.h>
#include <vtkStringArray.h>
#include <vtkTextActor.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/report_catalog.hpp"
#include "view/scene.hpp"
#include "view/scene_layout.hpp"

namespace post {

namespace {

// VTK's ghost-array bit for a hidden cell. The cell keeps its place in the structured grid but
// yields no faces, so a filter change only rewrites flags and need not rebuild the grid.
constexpr unsigned char kHidden = 32;

// Grows a box of three minima followed by three maxima by one point. While `first` is set the
// point replaces the box, so whatever an earlier pass left in `b` does not matter. A caller that
// finds `first` still set has folded no point and must not use the box.
void fold(Bounds& b, const double* p, bool& first) {
    if (first) {
        b = {p[0], p[1], p[2], p[0], p[1], p[2]};
        first = false;
        return;
    }
    for (int a = 0; a < 3; ++a) {
        b[a] = std::min(b[a], p[a]);
        b[a + 3] = std::max(b[a + 3], p[a]);
    }
}

// A name without a catalogue entry counts as no saturation, so computeRange gives it the general
// treatment.
bool isSaturation(const std::string& p) {
    const zan::ReportArraySpec* spec = zan::report::findByName(p);
    return spec != nullptr && spec->dimension == zan::UnitDimension::Saturation;
}

}  // namespace

// The fit box wins over the kept box, and that over the whole case. The z values are not
// exaggerated here: apply() scales the outline actor and annotate() multiplies the axis box by the
// z scale. A caller that scales the result must do so only once.
Bounds Scene::sceneBounds() const {
    if (options.fit && shownBoundsValid) return shownBounds;
    if (options.hideIsolated && isolatedCellCount > 0) return keptBounds;
    const ResultCase& rc = *resultCase;
    return {rc.xmin, rc.ymin, rc.zmin, rc.xmax, rc.ymax, rc.zmax};
}

// The order of the steps matters. The masks come first because the fit box, the colour range and
// the ghost flags read them; the range comes before the lookup table, and the table before the
// mappers and the legend that receive it. Layers, annotations and camera follow once the bounds
// are settled. The helpers take their input from the members set here, not from arguments alone.
void Scene::apply(const ViewOptions& next) {
    // A rejected record leaves the scene as it was: the previous options, redrawn when some
    // layer had already changed.
    const ViewOptions previous = options;
    // The lookup table is first made once values, masks and range have worked out. Without one
    // nothing has been drawn yet, and a failure has no picture to bring back.
    const bool hadPicture = static_cast<bool>(lookupTable);
    try {
        ResultCase& rc = *resultCase;
        // Must be read before `options` is overwritten; the camera test at the end compares it
        // with the new scale.
        const double oldZscale = options.zscale;
        options = next;
        if (!rc.hasProperty(options.property))
            throw std::runtime_error("property '" + options.property + "' not found");
        const std::size_t count = rc.cellCount();
        const bool hasLgr = !rc.lgrParent.empty();
        // Values and masks go into locals first. If one of these calls throws, lgrValues and
        // lgrMask still hold the data of the previous picture.
        const Values values = rc.values(options.property, options.step);
        std::vector<double> lgrNext =
            hasLgr ? rc.lgrValues(options.property, options.step) : std::vector<double>{};
        std::vector<std::int32_t> mask = options.filter.mask(rc, options.step);
        std::vector<std::int32_t> lgrMaskNext =
            hasLgr ? options.filter.lgrMask(rc, options.step) : std::vector<std::int32_t>{};
        // Cells that the filter's mask does not reach are hidden, and the loops below can index
        // every cell.
        if (mask.size() < count) mask.resize(count, 0);
        lgrValues = std::move(lgrNext);
        lgrMask = std::move(lgrMaskNext);
        const std::vector<double>& v = *values;

        // Needed before isolatedCells and isolatedCellCount are read. Only the first call does the
        // analysis.
        findIsolatedGroups();
        if (options.hideIsolated && isolatedCellCount > 0 && count > 0)
            for (std::size_t c = 0; c < count; ++c)
                if (isolatedCells[c]) mask[c] = 0;

        continuumMask.clear();
        // In a dual-porosity case the first L layers are the matrix and the deeper ones the
        // fracture. With L = 5, k = 5 is matrix and k = 6 is fracture. Below 1, the continuum
        // option selects both: continuumMask stays empty, which computeRange reads as no
        // restriction.
        const int L = rc.layersPerContinuum;
        if (L >= 1 && options.continuum >= 1) {
            continuumMask.assign(count, 0);
            for (std::size_t c = 0; c < count; ++c) {
                const bool fracture = rc.ijk[3 * c + 2] > L;
                continuumMask[c] = (options.continuum == 2) == fracture ? 1 : 0;
                mask[c] = (mask[c] != 0 && continuumMask[c] != 0) ? 1 : 0;
            }
        }
        // The code below tests for exactly 1 as well as for nonzero, so every other nonzero value
        // is brought to 1 first.
        for (auto& m : mask) m = m != 0 ? 1 : 0;

        shownBoundsValid = false;
        if (options.fit) {
            bool first = true;
            for (std::size_t c = 0; c < count; ++c)
                if (mask[c] == 1)
                    for (int k = 0; k < 8; ++k) fold(shownBounds, rc.corner(c, k), first);
            for (std::size_t r = 0; r < lgrMask.size() && r < rc.lgrParent.size(); ++r)
                if (lgrMask[r] != 0)
                    for (int k = 0; k < 8; ++k) {
                        const std::int32_t p = rc.lgrCells[8 * r + k];
                        // Checks the point's last coordinate. With 30 stored numbers point 9 ends
                        // at index 29 and is used, while point 10 would end at 32 and is skipped.
                        if (p >= 0 && 3 * static_cast<std::size_t>(p) + 2 < rc.lgrPoints.size())
                            fold(shownBounds, &rc.lgrPoints[3 * static_cast<std::size_t>(p)], first);
                    }
            // When the filter leaves nothing to show there is no box to fit, and sceneBounds()
            // falls back to the kept or case box.
            shownBoundsValid = !first;
        }

        // Uses lgrValues, lgrMask and continuumMask besides its arguments, so all of them must
        // belong to the new options by now. The result arrives in rangeMin, rangeMax and
        // rangeConstant.
        computeRange(v, mask);
        // An end of the colour range that the legend would print as "-0.000" lies within half a
        // shown digit of zero: it is zero.
        if (!rangeConstant && options.rangeMode != "fixed") {
            const int labels = legendLabelCount(false, rangeMin, rangeMax, options.levels);
            const std::string format = legendLabelFormat(rangeMin, rangeMax, labels, options.log);
            if (showsNegativeZero(rangeMin, format)) rangeMin = 0.0;
            if (showsNegativeZero(rangeMax, format)) rangeMax = 0.0;
        }
        // A new table is made on each pass, so the cell mappers and the legend have to be pointed
        // at it again further down.
        lookupTable = makeLookupTable(options.colormap, rangeMin, rangeMax, options.log, options.levels,
                                      options.reverse);

        const double nan = std::nan("");
        // The two arrays have different orders: gridValues is addressed through cellToVtk,
        // activeValues by position in activeCells. Cells beyond the end of the values get NaN
        // rather than a number left from the last property.
        for (std::size_t c = 0; c < count; ++c) gridValues->SetValue(cellToVtk[c], c < v.size() ? v[c] : nan);
        for (std::size_t j = 0; j < activeCells.size(); ++j) {
            const auto c = static_cast<std::size_t>(activeCells[j]);
            activeValues->SetValue(static_cast<vtkIdType>(j), c < v.size() ? v[c] : nan);
        }
        // SetValue does not change the array's modification time; without these calls the pipeline
        // would keep showing the old colours.
        gridValues->Modified();
        activeValues->Modified();

        vtkUnsignedCharArray* ghosts = cellGrid->GetCellGhostArray();
        for (std::size_t c = 0; c < count; ++c) {
            unsigned char g = mask[c] == 1 ? 0 : kHidden;
            // A refined parent is hidden whatever the filter says, because its refined cells are
            // drawn in the same space and the two would overlap.
            if (hasLgr && c < rc.isLgrParent.size() && rc.isLgrParent[c]) g = kHidden;
            ghosts->SetValue(cellToVtk[c], g);
        }

        const double opacity = std::clamp(options.opacity, 0.0, 1.0);
        const bool hideIsolated = options.hideIsolated && isolatedCellCount > 0;
        std::size_t lgrShown = 0;
        if (hasLgr) {
            // The refined grid is built anew from the visible cells only, unlike the main grid,
            // which hides cells by flag. The points are shared and stay as they are.
            lgrGrid->Reset();
            lgrGrid->SetPoints(lgrVtkPoints);
            lgrGrid->AllocateExact(static_cast<vtkIdType>(rc.lgrParent.size()),
                                   static_cast<vtkIdType>(8 * rc.lgrParent.size()));
            vtkNew<vtkDoubleArray> lv;
            lv->SetName("value");
            const vtkIdType lgrPointCount = lgrVtkPoints->GetNumberOfPoints();
            for (std::size_t r = 0; r < rc.lgrParent.size(); ++r) {
                // A refined cell without a mask entry counts as shown, whereas a main cell without
                // one is hidden.
                if (r < lgrMask.size() && lgrMask[r] == 0) continue;
                const auto parent = static_cast<std::size_t>(rc.lgrParent[r]);
                if (hideIsolated && parent < isolatedCells.size() && isolatedCells[parent]) continue;
                vtkIdType ids[8];
                // A cell with missing corners or a corner index outside the point list is left
                // out, since VTK would read past the points when drawing it.
                bool valid = 8 * r + 7 < rc.lgrCells.size();
                for (int k = 0; valid && k < 8; ++k) {
                    ids[k] = rc.lgrCells[8 * r + k];
                    valid = ids[k] >= 0 && ids[k] < lgrPointCount;
                }
                if (!valid) continue;
                lgrGrid->InsertNextCell(VTK_HEXAHEDRON, 8, ids);
                // Appended only together with a cell, so value i belongs to cell i even though
                // skipped cells leave gaps in r.
                lv->InsertNextValue(r < lgrValues.size() ? lgrValues[r] : nan);
                ++lgrShown;
            }
            // The array carries the same name on each pass, so it replaces the one from the pass
            // before.
            lgrGrid->GetCellData()->AddArray(lv);
            lgrGrid->Modified();
            lgrMapper->SetLookupTable(lookupTable.get());
            lgrActor->SetVisibility(options.grid);
            lgrActor->GetProperty()->SetOpacity(opacity);
            // The exaggeration sits in the actors' scale. The points keep their true depth and a
            // new z scale does not touch the geometry.
            lgrActor->SetScale(1, 1, options.zscale);
        }

        ghosts->Modified();
        cellGrid->Modified();
        surfaceMapper->SetLookupTable(lookupTable.get());
        cellActor->SetVisibility(options.grid);
        cellActor->GetProperty()->EdgeVisibilityOff();
        cellActor->GetProperty()->SetOpacity(opacity);
        cellActor->SetScale(1, 1, options.zscale);
        edgeActor->SetVisibility(options.grid && options.mesh);
        edgeActor->GetProperty()->SetOpacity(options.opacity);
        edgeActor->SetScale(1, 1, options.zscale);

        updateSlices();
        updateContours();
        updateFlow();
        updateWells();

        const Bounds bounds = sceneBounds();
        // The renderer holds its own reference, so dropping ours alone would leave the old outline
        // in the picture.
        if (outlineActor) renderer->RemoveActor(outlineActor.get());
        outlineActor.reset();
        if (options.outline) {
            vtkNew<vtkOutlineSource> box;
            // VTK wants the minimum and maximum of each axis side by side, while Bounds lists all
            // minima first.
            box->SetBounds(bounds[0], bounds[3], bounds[1], bounds[4], bounds[2], bounds[5]);
            vtkNew<vtkPolyDataMapper> mapper;
            mapper->SetInputConnection(box->GetOutputPort());
            outlineActor = VtkRef<vtkActor>::adopt(vtkActor::New());
            outlineActor->SetMapper(mapper);
            if (darkTheme(options.background))
                outlineActor->GetProperty()->SetColor(0.95, 0.95, 0.95);
            else
                outlineActor->GetProperty()->SetColor(0.05, 0.05, 0.1);
            outlineActor->GetProperty()->SetOpacity(0.35);
            outlineActor->SetScale(1, 1, options.zscale);
            renderer->AddActor(outlineActor.get());
        }
        if (highlightActor) highlightActor->SetScale(1, 1, options.zscale);
        cubeAxes->SetVisibility(options.axes);

        std::size_t shown = 0;
        // Counts what the main grid really draws: parents replaced by refined cells are left out,
        // and the refined cells themselves are not added.
        for (std::size_t c = 0; c < count; ++c)
            if (mask[c] == 1 && !(hasLgr && c < rc.isLgrParent.size() && rc.isLgrParent[c])) ++shown;
        annotate(bounds, shown);
        (void)lgrShown;

        // Edges get fainter and thinner as cells crowd the view, on a logarithmic scale from 2000
        // cells (t = 0) to 50000 (t = 1). At 10000 cells t is 0.5, which gives opacity 0.55 times
        // that of the cells and line width 0.575. The lower limit of one cell avoids the logarithm
        // of zero.
        const double n = static_cast<double>(std::max<std::size_t>(1, shown));
        const double t = std::clamp(std::log10(n / 2000.0) / std::log10(25.0), 0.0, 1.0);
        edgeActor->GetProperty()->SetOpacity(std::clamp((0.8 - 0.5 * t) * opacity, 0.0, 1.0));
        edgeActor->GetProperty()->SetLineWidth(static_cast<float>(0.7 - 0.25 * t));

        layoutViewports();
        updateTextStyle();

        // The camera is set again only when one of its own options, the axes switch or the z scale
        // changes, or when cameraPending asks for it. A new property, step or filter does not
        // reach setCamera here, so the current view stays.
        char key[256];
        std::snprintf(key, sizeof key, "%s|%s|%f|%f|%f", options.camera.c_str(), options.axes ? "A" : "-",
                      options.azimuth, options.elevation, options.zoom);
        if (cameraPending || lastCameraKey != key || oldZscale != options.zscale) {
            setCamera(options.camera);
            lastCameraKey = key;
        }
        cameraPending = false;
    } catch (...) {
        options = previous;
        if (hadPicture) {
            try {
                apply(previous);
            } catch (...) {
                options = previous;
            }
        }
        // The inner handler has ended by now, so the caller receives the error of the rejected
        // options, not one from the redraw.
        throw;
    }
}

// Sets the colour range from the fixed limits, from all steps, or from the cells shown now. It
// also sets rangeConstant, which makes the legend say so and stops apply() from tidying the ends.
// A constant field is widened so that the table has a span to map.
double Scene::computeRange(const std::vector<double>& values, const std::vector<std::int32_t>& mask) {
    ResultCase& rc = *resultCase;
    const bool log = options.log;
    const auto usable = [log](double x) { return !std::isnan(x) && (!log || x > 0); };
    if (options.rangeMode == "fixed") {
        rangeMin = options.rangeMin;
        rangeMax = options.rangeMax;
        rangeConstant = false;
        return rangeMin;
    }
    // Inverted start values: `lo > hi` afterwards means that no usable value was seen.
    double lo = 1e300, hi = -1e300;
    const auto widen = [&](double x) {
        if (!usable(x)) return;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    };
    const std::size_t count = rc.cellCount();
    const auto active = [&](std::size_t c) { return c < rc.actnum.size() && rc.actnum[c] != 0; };
    bool constantAtStart = false;
    if (options.rangeMode == "all" && !rc.isStaticProperty(options.property)) {
        // The range over all steps depends on the property, the logarithm and the continuum, hence
        // keys such as "NAME#log#c2". The filter is left out of the loop below on purpose of the
        // key: changing it neither alters this range nor costs another pass through all steps.
        std::string key = options.property;
        if (log) key += "#log";
        key += "#c" + std::to_string(options.continuum);
        auto it = rangeCache.find(key);
        if (it == rangeCache.end()) {
            for (int s = 0; s < rc.stepCount(); ++s) {
                const Values vs = rc.values(options.property, s);
                for (std::size_t c = 0; c < count && c < vs->size(); ++c)
                    if (active(c) && (continuumMask.empty() || continuumMask[c] != 0)) widen((*vs)[c]);
                if (!rc.lgrParent.empty()) {
                    const std::vector<double> lv = rc.lgrValues(options.property, s);
                    for (std::size_t r = 0; r < lv.size() && r < rc.lgrParent.size(); ++r) widen(lv[r]);
                }
            }
            // A search without usable values is cached too, as the inverted pair, and recognised
            // below by `lo > hi`.
            it = rangeCache.emplace(key, std::make_pair(lo, hi)).first;
        }
        lo = it->second.first;
        hi = it->second.second;
        if (lo > hi) {
            lo = hi = 0;
            constantAtStart = true;
        }
    } else {
        for (std::size_t c = 0; c < count && c < values.size(); ++c)
            if (active(c) && c < mask.size() && mask[c] != 0) widen(values[c]);
        if (!rc.lgrParent.empty() && !lgrValues.empty())
            for (std::size_t r = 0; r < rc.lgrParent.size() && r < lgrValues.size(); ++r)
                if (r >= lgrMask.size() || lgrMask[r] != 0) widen(lgrValues[r]);
        // When the filter hides every usable value, the range comes from all active cells, so the
        // legend still shows meaningful numbers.
        if (lo > hi && !values.empty())
            for (std::size_t c = 0; c < count && c < values.size(); ++c)
                if (active(c)) widen(values[c]);
        if (lo > hi || (values.empty() && lgrValues.empty())) {
            lo = hi = 0;
            constantAtStart = true;
        }
    }
    if (!constantAtStart) {
        const double spread = hi - lo;
        // An end that is negligible beside the spread becomes exactly zero. For 1e-12 to 1 the
        // limit is 1e-9, so the range starts at 0. With equal ends the spread is 0 and neither
        // test holds.
        if (std::fabs(lo) < 1e-9 * spread) {
            lo = 0;
        } else if (std::fabs(hi) < 1e-9 * spread) {
            rangeMin = lo;
            rangeMax = 0;
            rangeConstant = false;
            return rangeMin;
        }
        // The test is relative to the size of the values: 200 and 200 + 1e-10 differ by less than
        // the allowed 2e-10 and count as constant.
        rangeConstant = hi - lo <= 1e-12 * std::max(std::fabs(lo), std::fabs(hi));
        if (!rangeConstant) {
            rangeMin = lo;
            rangeMax = hi;
            return rangeMin;
        }
    }
    rangeConstant = true;
    const double mid = (lo + hi) / 2;
    // A constant saturation between 0 and 1 is shown on the full scale from 0 to 1, so its colour
    // tells how high it is. A constant 1.5 gets 1.485 to 1.515. With a logarithmic scale 0.2 gets
    // 0.0202 to 0.202, as the lower end must stay above zero.
    if (isSaturation(options.property)) {
        if (log) {
            hi = mid == 0 ? 1 : mid + 0.01 * std::fabs(mid);
            lo = hi / 10;
        } else if (lo < 0) {
            if (mid == 0) {
                lo = -1;
                hi = 1;
            } else {
                lo = mid - 0.01 * std::fabs(mid);
                hi = mid + 0.01 * std::fabs(mid);
            }
        } else if (hi <= 1) {
            lo = 0;
            hi = 1;
        } else {
            lo = mid - 0.01 * std::fabs(mid);
            hi = mid + 0.01 * std::fabs(mid);
        }
    } else {
        // One percent to either side: 250 becomes 247.5 to 252.5, and 0 becomes -1 to 1. On a
        // logarithmic scale the range is one decade instead, 25.25 to 252.5 for the same 250.
        const double m = mid == 0 ? 1 : 0.01 * std::fabs(mid);
        hi = mid + m;
        lo = log ? hi / 10 : mid - m;
    }
    rangeMin = lo;
    rangeMax = hi;
    return rangeMin;
}

// Finds small groups of active cells that are cut off from the rest and hold no well. A flood fill
// joins cells that are neighbours by index, not by geometry, so a fault offset does not separate
// them. The result is kept for the life of the scene, as later calls return at once.
void Scene::findIsolatedGroups() {
    if (isolatedAnalysed) return;
    isolatedAnalysed = true;
    const ResultCase& rc = *resultCase;
    const std::size_t n = rc.cellCount();
    isolatedCells.assign(n, 0);
    keptBounds = {rc.xmin, rc.ymin, rc.zmin, rc.xmax, rc.ymax, rc.zmax};
    // With dual porosity or an activity array of another length nothing counts as isolated, and
    // keptBounds remains the case box.
    if (rc.layersPerContinuum > 0 || rc.actnum.size() != n) return;
    std::vector<char> wellCell(n, 0);
    for (const Well& w : rc.wells)
        for (const std::int32_t c : w.cells)
            if (c >= 0 && static_cast<std::size_t>(c) < n) wellCell[static_cast<std::size_t>(c)] = 1;
    std::size_t activeCount = 0;
    for (std::size_t c = 0; c < n; ++c) activeCount += rc.actnum[c] > 0;
    std::vector<std::int32_t> group(n, -1);
    std::vector<std::vector<std::int32_t>> groups;
    std::vector<std::int32_t> stack;
    const int nx = rc.nx, ny = rc.ny, nz = rc.nz;
    for (std::size_t start = 0; start < n; ++start) {
        if (rc.actnum[start] <= 0 || group[start] >= 0) continue;
        const auto g = static_cast<std::int32_t>(groups.size());
        groups.emplace_back();
        group[start] = g;
        stack.push_back(static_cast<std::int32_t>(start));
        while (!stack.empty()) {
            const std::int32_t c = stack.back();
            stack.pop_back();
            groups[static_cast<std::size_t>(g)].push_back(c);
            // Splits the cell number into indices, i fastest and k slowest. With nx = 10 and ny =
            // 5, cell 73 is i = 3, j = 2, k = 1, and 3 + 10 * (2 + 5 * 1) leads back to 73.
            const int i = c % nx, j = (c / nx) % ny, k = c / (nx * ny);
            const int nb[6][3] = {{i - 1, j, k}, {i + 1, j, k}, {i, j - 1, k},
                                  {i, j + 1, k}, {i, j, k - 1}, {i, j, k + 1}};
            for (const auto& q : nb) {
                if (q[0] < 0 || q[0] >= nx || q[1] < 0 || q[1] >= ny || q[2] < 0 || q[2] >= nz) continue;
                const auto d = static_cast<std::size_t>(q[0] + nx * (q[1] + ny * q[2]));
                if (rc.actnum[d] <= 0 || group[d] >= 0) continue;
                // Marked when pushed, not when popped; otherwise a cell reached from two
                // neighbours would enter the group twice and spoil its size.
                group[d] = g;
                stack.push_back(static_cast<std::int32_t>(d));
            }
        }
    }
    if (groups.size() <= 1) return;
    // A group must be smaller than one percent of the active cells, and than 2000. With 50000
    // active cells a group of 499 may be hidden and one of 500 stays. Below 100 active cells the
    // limit is 0 and nothing is hidden.
    const std::size_t limit =
        std::min<std::size_t>(2000, static_cast<std::size_t>(0.01 * static_cast<double>(activeCount)));
    for (const auto& cellsOfGroup : groups) {
        if (cellsOfGroup.size() >= limit) continue;
        bool hasWell = false;
        for (const std::int32_t c : cellsOfGroup) hasWell = hasWell || wellCell[static_cast<std::size_t>(c)];
        if (hasWell) continue;
        for (const std::int32_t c : cellsOfGroup) isolatedCells[static_cast<std::size_t>(c)] = 1;
        ++isolatedGroupCount;
        isolatedCellCount += static_cast<int>(cellsOfGroup.size());
    }
    if (isolatedCellCount > 0) {
        bool first = true;
        Bounds b{};
        for (std::size_t c = 0; c < n; ++c)
            if (rc.actnum[c] > 0 && !isolatedCells[c])
                for (int k = 0; k < 8; ++k) fold(b, rc.corner(c, k), first);
        // If every active cell was isolated there is no kept box, and the case box set above
        // stays.
        if (!first) keptBounds = b;
    }
}

// Brings axes, legend, title, summary line and background in line with the options. Range, lookup
// table and lgrMask must be up to date, and `bounds` must come without the z scale, which is
// applied here.
void Scene::annotate(const Bounds& bounds, std::size_t shown) {
    const ResultCase& rc = *resultCase;
    // Axis ranges rounded to nice steps; the box follows the exaggerated z, the labels do not.
    for (int a = 0; a < 3; ++a) {
        const double lo = bounds[a], hi = bounds[a + 3];
        // A flat box still needs a span to choose a step from: at a depth of 2500 it is 2.5, at 0
        // it is 0.001.
        const double span = hi - lo > 0 ? hi - lo : std::max(1.0, std::fabs(lo)) * 0.001;
        const double s = niceStep(a < 2 ? span / 5 : span * 0.25);
        axisSteps[a] = s;
        // The small tolerance keeps an end that is already a multiple of the step in place when
        // rounding error puts it just beside it. With a step of 100, bounds of 130 and 870 become
        // 100 and 900.
        double l = std::floor(lo / s + 1e-9) * s, h = std::ceil(hi / s - 1e-9) * s;
        if (l >= h) h = l + s;
        axisBounds[a] = l;
        axisBounds[a + 3] = h;
    }
    const double zs = options.zscale;
    cubeAxes->SetBounds(axisBounds[0], axisBounds[3], axisBounds[1], axisBounds[4], axisBounds[2] * zs,
                        axisBounds[5] * zs);
    cubeAxes->SetXAxisRange(axisBounds[0], axisBounds[3]);
    cubeAxes->SetYAxisRange(axisBounds[1], axisBounds[4]);
    cubeAxes->SetZAxisRange(axisBounds[2], axisBounds[5]);
    cubeAxes->SetLabelScaling(false, 0, 0, 0);
    axesCacheA = axesCacheB = axesCacheC = -1;
    axesCacheKey.clear();
    cubeAxes->SetYAxisVisibility(rc.ny > 1);

    const std::string u = options.lengthUnit.empty() ? "m" : options.lengthUnit;
    axisTitleX = "X [" + u + "]";
    axisTitleY = "Y [" + u + "]";
    char z[64];
    if (zs != 1)
        std::snprintf(z, sizeof z, "Z [%s] (x%.3g)", u.c_str(), zs);
    else
        std::snprintf(z, sizeof z, "Z [%s]", u.c_str());
    axisTitleZ = z;
    cubeAxes->SetXTitle(axisTitleX.c_str());
    cubeAxes->SetYTitle(axisTitleY.c_str());
    cubeAxes->SetZTitle(axisTitleZ.c_str());
    // Each axis is labelled at its two ends only, both with the precision chosen from the length
    // of the axis.
    for (int a = 0; a < 3; ++a) {
        const double lo = axisBounds[a], hi = axisBounds[a + 3];
        const int p = labelPrecision(hi - lo);
        vtkNew<vtkStringArray> labels;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", p, lo);
        labels->InsertNextValue(buf);
        std::snprintf(buf, sizeof buf, "%.*f", p, hi);
        labels->InsertNextValue(buf);
        if (a == 0) cubeAxes->SetAxisLabels(0, labels);
        if (a == 1) cubeAxes->SetAxisLabels(1, labels);
        if (a == 2) cubeAxes->SetAxisLabels(2, labels);
    }

    // Legend.
    std::string legendTitle = options.property;
    const std::string unit = rc.propertyUnit(options.property);
    if (!unit.empty() && unit != "-") legendTitle += " [" + unit + "]";
    if (rc.layersPerContinuum >= 1)
        legendTitle += options.continuum == 1   ? " (matrix)"
                       : options.continuum == 2 ? " (fracture)"
                                                : " (both continua)";
    std::string barTitle = breakLegendTitle(legendTitle);
    if (rangeConstant) barTitle += "\n(constant)";
    legendBar->SetLookupTable(lookupTable.get());
    legendBar->SetTitle(barTitle.c_str());
    // Takes the same inputs as the check for a negative zero in apply(), so that check has to use
    // the same helpers to judge the text printed here.
    const int labels = legendLabelCount(rangeConstant, rangeMin, rangeMax, options.levels);
    legendBar->SetNumberOfLabels(labels);
    legendBar->SetLabelFormat(legendLabelFormat(rangeMin, rangeMax, labels, options.log).c_str());
    legendBar->SetVisibility(options.legend);

    // Title line.
    if (!options.title.empty()) {
        title = options.title;
    } else {
        title = rc.name + "  |  " + legendTitle;
        if (!rc.isStaticProperty(options.property)) {
            int i = options.step;
            const int steps = rc.stepCount();
            // A negative step counts from the end: -1 of 12 steps is index 11. A step still out of
            // range leaves the time out of the title.
            if (i < 0) i += steps;
            if (i >= 0 && i < steps)
                title += "  |  t = " + timeLabel(rc.stepTimes[static_cast<std::size_t>(i)]);
        }
    }
    titleText->SetInput(title.c_str());
    titleText->SetVisibility(options.texts);

    // Grid summary.
    char info[256];
    if (rc.layersPerContinuum >= 1)
        std::snprintf(info, sizeof info,
                      "%d x %d x %d grid, dual porosity (%d layers per continuum), %zu cells shown", rc.nx,
                      rc.ny, rc.nz, rc.layersPerContinuum, shown);
    else
        std::snprintf(info, sizeof info, "%d x %d x %d grid, %zu cells shown", rc.nx, rc.ny, rc.nz, shown);
    infoLine = info;
    if (!rc.lgrParent.empty()) {
        bool any = false;
        for (const std::int32_t m : lgrMask) any = any || m != 0;
        infoLine += any ? " + refined well blocks" : " (refined well blocks hidden by the filter)";
    }
    if (options.hideIsolated && isolatedCellCount > 0) {
        char iso[160];
        std::snprintf(iso, sizeof iso, "  |  %d isolated cell group%s (%d cells, no well) hidden",
                      isolatedGroupCount, isolatedGroupCount == 1 ? "" : "s", isolatedCellCount);
        infoLine += iso;
    }
    infoText->SetInput(infoLine.c_str());
    infoText->SetVisibility(options.texts);

    // Background of both renderers.
    for (vtkRenderer* r : {renderer, legendRenderer}) {
        const std::string& b = options.background;
        if (b == "white") {
            r->GradientBackgroundOff();
            r->SetBackground(1, 1, 1);
        } else if (b == "dark") {
            r->GradientBackgroundOff();
            r->SetBackground(0.11, 0.12, 0.14);
        } else if (b == "presentation") {
            r->GradientBackgroundOn();
            r->SetBackground(0.035, 0.07, 0.14);
            r->SetBackground2(0.12, 0.25, 0.44);
        } else {
            r->GradientBackgroundOn();
            r->SetBackground(1, 1, 1);
            r->SetBackground2(0.72, 0.8, 0.9);
        }
    }
}

}  // namespace post

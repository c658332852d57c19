// Construction of the scene: the VTK objects, the cell grids of the case and the pipeline.
#include "view/scene.hpp"

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCommand.h>
#include <vtkCoordinate.h>
#include <vtkCubeAxesActor.h>
#include <vtkDoubleArray.h>
#include <vtkExplicitStructuredGrid.h>
#include <vtkExplicitStructuredGridSurfaceFilter.h>
#include <vtkFeatureEdges.h>
#include <vtkGeometryFilter.h>
#include <vtkIntArray.h>
#include <vtkLight.h>
#include <vtkLookupTable.h>
#include <vtkMapper.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkScalarBarActor.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>

#include <cstring>
#include <unordered_map>

namespace post {

namespace {

// A corner point as the bit patterns of its three coordinates. Equality is exact, without a
// tolerance: points that differ in the last bit stay separate.
struct PointKey {
    std::uint64_t x, y, z;
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// The running hash is shifted and mixed between the coordinates, so their order matters and (1, 2,
// 3) does not simply collide with (2, 1, 3). Points that do share a hash are still told apart by
// operator==.
struct PointKeyHash {
    std::size_t operator()(const PointKey& k) const {
        std::uint64_t h = k.x * 0x9E3779B97F4A7C15ULL;
        h ^= k.y + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h ^= k.z + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

// Bit pattern of a coordinate, with -0 keyed as +0 so that both meet in one point.
std::uint64_t bits(double v) {
    // The comparison treats -0 and +0 as equal although their sign bits differ, so the assignment
    // is what removes the sign.
    if (v == 0.0) v = 0.0;
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A cell-data int array "cellid" with the given case cell indices.
void addCellIds(vtkDataSet* data, const std::vector<std::int32_t>& ids) {
    // ids[n] must belong to cell n of `data`, so the caller passes the list in the order in which
    // the cells were inserted. The block copy relies on VTK's int being 32 bits wide, like the
    // source. The data set takes its own reference to the array, which therefore outlives this
    // function.
    vtkNew<vtkIntArray> arr;
    arr->SetName("cellid");
    arr->SetNumberOfTuples(static_cast<vtkIdType>(ids.size()));
    if (!ids.empty()) std::memcpy(arr->GetPointer(0), ids.data(), ids.size() * sizeof(std::int32_t));
    data->GetCellData()->AddArray(arr);
}

}  // namespace

// Only creates the objects; build() connects them. New() returns an object with one reference,
// which the Scene owns through a raw pointer, so each New() here needs its Delete() in the
// destructor.
Scene::Scene() {
    renderer = vtkRenderer::New();
    cellGrid = vtkExplicitStructuredGrid::New();
    activeGrid = vtkUnstructuredGrid::New();
    gridValues = vtkDoubleArray::New();
    activeValues = vtkDoubleArray::New();
    surfaceFilter = vtkExplicitStructuredGridSurfaceFilter::New();
    surfaceMapper = vtkPolyDataMapper::New();
    cellActor = vtkActor::New();
    edgeFilter = vtkFeatureEdges::New();
    edgeMapper = vtkPolyDataMapper::New();
    edgeActor = vtkActor::New();
    lgrVtkPoints = vtkPoints::New();
    lgrGrid = vtkUnstructuredGrid::New();
    lgrGeometry = vtkGeometryFilter::New();
    lgrMapper = vtkPolyDataMapper::New();
    lgrActor = vtkActor::New();
    cubeAxes = vtkCubeAxesActor::New();
    legendBar = vtkScalarBarActor::New();
    flowBar = vtkScalarBarActor::New();
    legendRenderer = vtkRenderer::New();
    titleText = vtkTextActor::New();
    infoText = vtkTextActor::New();
    renderCallback = vtkCallbackCommand::New();
    overlayPoints = vtkPoints::New();
    overlayLines = vtkCellArray::New();
    overlayPolyData = vtkPolyData::New();
    overlayMapper = vtkPolyDataMapper2D::New();
    overlayActor = vtkActor2D::New();
}

// Undoes the links to the outside first, then drops the references in the reverse order of their
// creation.
Scene::~Scene() {
    // The callback holds a plain pointer to this Scene, so it must be gone before the members are.
    // A zero tag means that build() never got as far as adding it.
    if (renderObserver != 0) renderer->RemoveObserver(renderObserver);
    // A render window can outlive the Scene and would go on drawing these renderers, so they are
    // taken out of it first.
    if (vtkRenderWindow* w = legendRenderer->GetRenderWindow()) w->RemoveRenderer(legendRenderer);
    if (vtkRenderWindow* w = renderer->GetRenderWindow()) w->RemoveRenderer(renderer);
    // The layers hold their own references; release them before the renderers.
    sliceActors.clear();
    contourActors.clear();
    wellActors.clear();
    wellLabelActors.clear();
    streamlineActor.reset();
    flowGlyphActor.reset();
    outlineActor.reset();
    highlightActor.reset();
    lookupTable.reset();
    // Delete() gives up the Scene's own reference; an object that another VTK object still uses
    // lives on until that one lets go.
    overlayActor->Delete();
    overlayMapper->Delete();
    overlayPolyData->Delete();
    overlayLines->Delete();
    overlayPoints->Delete();
    renderCallback->Delete();
    infoText->Delete();
    titleText->Delete();
    legendRenderer->Delete();
    flowBar->Delete();
    legendBar->Delete();
    cubeAxes->Delete();
    lgrActor->Delete();
    lgrMapper->Delete();
    lgrGeometry->Delete();
    lgrGrid->Delete();
    lgrVtkPoints->Delete();
    edgeActor->Delete();
    edgeMapper->Delete();
    edgeFilter->Delete();
    cellActor->Delete();
    surfaceMapper->Delete();
    surfaceFilter->Delete();
    activeValues->Delete();
    gridValues->Delete();
    activeGrid->Delete();
    cellGrid->Delete();
    renderer->Delete();
}

// Needs resultCase to be set, and throws when the lists of the case do not fit together. It is
// meant to run once per Scene: each run adds new lights and an observer, and only the last
// observer tag is kept for removal.
void Scene::build() {
    const ResultCase& rc = *resultCase;
    // Depth peeling blends translucent surfaces in the right order from any view direction. The
    // ratio 0.0 asks for an exact result, with at most 8 peels as the limit on the cost.
    renderer->SetUseDepthPeeling(1);
    renderer->SetMaximumNumberOfPeels(8);
    renderer->SetOcclusionRatio(0.0);

    // Points, de-duplicated by their exact coordinates.
    const std::size_t cornerCount = rc.points.size() / 3;
    vtkNew<vtkPoints> points;
    // Map coordinates are large: near 5000000 a float moves in steps of 0.5, so 5000000.25 could
    // not be stored and neighbouring corners would shift.
    points->SetDataTypeToDouble();
    // Maps each corner of the case to its merged VTK point. Cells that touch thus share point ids,
    // which is how VTK recognises a common face or edge.
    pointIds.assign(cornerCount, 0);
    {
        std::unordered_map<PointKey, vtkIdType, PointKeyHash> seen;
        seen.max_load_factor(1.0f);
        seen.reserve(cornerCount);
        for (std::size_t p = 0; p < cornerCount; ++p) {
            const double* xyz = &rc.points[3 * p];
            const PointKey key{bits(xyz[0]), bits(xyz[1]), bits(xyz[2])};
            // Offers the next free id; if the coordinates were seen before, the map keeps the
            // earlier one. Corners A, B, A get the ids 0, 1, 0, and only two points are stored.
            auto [it, inserted] = seen.emplace(key, points->GetNumberOfPoints());
            if (inserted) points->InsertNextPoint(xyz);
            pointIds[p] = it->second;
        }
    }

    // Layer K = 1 becomes the highest VTK layer: VTK's k index grows with z.
    const std::size_t count = rc.cellCount();
    // The loops below index both lists without further size checks, so short lists have to be
    // caught here.
    if (rc.ijk.size() < 3 * count || rc.cells.size() < 8 * count)
        throw std::runtime_error("scene: the case has fewer (I, J, K) or corner lists than cells");
    cellToVtk.assign(count, 0);
    vtkToCell.assign(count, 0);
    for (std::size_t c = 0; c < count; ++c) {
        const std::int32_t i = rc.ijk[3 * c] - 1, j = rc.ijk[3 * c + 1] - 1, k = rc.ijk[3 * c + 2];
        // I, J and K count from 1. With nx = 10, ny = 5 and nz = 3, the cell (2, 3, 1) has i = 1,
        // j = 2 and nz - k = 2, which gives 1 + 10 * (2 + 5 * 2) = 121. The 64-bit arithmetic
        // keeps the product from overflowing before the range check.
        const std::int64_t v =
            i + static_cast<std::int64_t>(rc.nx) * (j + static_cast<std::int64_t>(rc.ny) * (rc.nz - k));
        if (v < 0 || v >= static_cast<std::int64_t>(count))
            throw std::runtime_error("scene: cell " + std::to_string(c) +
                                     " has an (I, J, K) outside the grid");
        // The two tables are the inverse of each other as long as no two cells share an (I, J, K).
        // cellToVtk goes from the case to the grid, vtkToCell back.
        cellToVtk[c] = static_cast<std::int32_t>(v);
        vtkToCell[static_cast<std::size_t>(v)] = static_cast<std::int32_t>(c);
    }

    // Fills ids with the eight merged point ids of case cell c. Both grids below use it, so they
    // agree on the points. A corner index out of range throws before it is used as an index.
    const auto hexIds = [&](std::size_t c, vtkIdType* ids) {
        for (int k = 0; k < 8; ++k) {
            const std::int32_t corner = rc.cells[8 * c + k];
            if (corner < 0 || static_cast<std::size_t>(corner) >= cornerCount)
                throw std::runtime_error("scene: cell " + std::to_string(c) +
                                         " names a corner point outside the grid");
            ids[k] = pointIds[static_cast<std::size_t>(corner)];
        }
    };
    vtkNew<vtkCellArray> hexes;
    hexes->AllocateExact(static_cast<vtkIdType>(count), static_cast<vtkIdType>(8 * count));
    // A structured grid knows a cell's (i, j, k) only from its position, so the cells go in by VTK
    // index and not in the order of the case.
    for (std::size_t v = 0; v < count; ++v) {
        vtkIdType ids[8];
        hexIds(static_cast<std::size_t>(vtkToCell[v]), ids);
        hexes->InsertNextCell(8, ids);
    }
    // The dimensions count points, one more than cells in each direction.
    cellGrid->SetDimensions(rc.nx + 1, rc.ny + 1, rc.nz + 1);
    cellGrid->SetPoints(points);
    cellGrid->SetCells(hexes);
    // Records which faces of a cell have a neighbour, so that the surface filter can leave out
    // inner faces. It compares the cells, so it has to follow SetCells; an empty grid has nothing
    // to compare.
    if (count > 0) cellGrid->ComputeFacesConnectivityFlagsArray();
    gridValues->SetName("value");
    // Only the size is set here; the numbers are still undefined when build() returns.
    gridValues->SetNumberOfTuples(static_cast<vtkIdType>(count));
    cellGrid->GetCellData()->AddArray(gridValues);
    addCellIds(cellGrid, vtkToCell);
    // The ghost array holds the per-cell marks by which VTK hides single cells.
    cellGrid->AllocateCellGhostArray();

    // Position n in activeCells is cell n of activeGrid, and the entry is the case's cell index.
    // If cells 0 and 2 are active, the list is {0, 2} and case cell 2 is cell 1 of that grid.
    activeCells.clear();
    for (std::size_t c = 0; c < count && c < rc.actnum.size(); ++c)
        if (rc.actnum[c] != 0) activeCells.push_back(static_cast<std::int32_t>(c));
    // Both grids share one point object, so the ids from hexIds hold for either, and moving a
    // point would move it in both.
    activeGrid->SetPoints(points);
    activeGrid->AllocateExact(static_cast<vtkIdType>(activeCells.size()),
                              static_cast<vtkIdType>(8 * activeCells.size()));
    for (const std::int32_t c : activeCells) {
        vtkIdType ids[8];
        hexIds(static_cast<std::size_t>(c), ids);
        activeGrid->InsertNextCell(VTK_HEXAHEDRON, 8, ids);
    }
    activeValues->SetName("value");
    activeValues->SetNumberOfTuples(static_cast<vtkIdType>(activeCells.size()));
    activeGrid->GetCellData()->AddArray(activeValues);
    addCellIds(activeGrid, activeCells);

    // Coloured cell surface.
    surfaceFilter->SetInputData(cellGrid);
    surfaceMapper->SetInputConnection(surfaceFilter->GetOutputPort());
    // The mapper picks the cell array by its name, which must stay the "value" set on gridValues.
    // The colour range is taken from the lookup table, so it does not have to be set on the mapper
    // as well.
    surfaceMapper->SetScalarModeToUseCellFieldData();
    surfaceMapper->SelectColorArray("value");
    surfaceMapper->ScalarVisibilityOn();
    surfaceMapper->UseLookupTableScalarRangeOn();
    // This is a static setting that applies to the mappers of the whole program, not just to this
    // one.
    vtkMapper::SetResolveCoincidentTopologyToPolygonOffset();
    cellActor->SetMapper(surfaceMapper);
    vtkProperty* cp = cellActor->GetProperty();
    cp->SetEdgeColor(0.15, 0.15, 0.15);
    cp->SetLineWidth(0.6f);
    cp->SetAmbient(0.25);
    cp->SetDiffuse(0.78);
    cp->SetSpecular(0.18);
    cp->SetSpecularPower(24);
    cp->SetSpecularColor(1, 1, 1);
    renderer->AddActor(cellActor);

    // The lighting is set up in full here, so VTK must not create a light of its own. The
    // headlight follows the camera; the two scene lights keep their direction as the view turns.
    renderer->AutomaticLightCreationOff();
    vtkNew<vtkLight> head;
    head->SetLightTypeToHeadlight();
    head->SetIntensity(0.5);
    renderer->AddLight(head);
    // Each row is x, y, z and intensity. The lights are not positional and aim at the origin, so
    // only the direction of (x, y, z) matters and not its length.
    const double lights[2][4] = {{0.2, 0.3, 1, 0.75}, {-0.8, -0.5, 0.7, 0.35}};
    for (const auto& l : lights) {
        vtkNew<vtkLight> light;
        light->SetLightTypeToSceneLight();
        light->PositionalOff();
        light->SetPosition(l[0], l[1], l[2]);
        light->SetFocalPoint(0, 0, 0);
        light->SetIntensity(l[3]);
        renderer->AddLight(light);
    }

    // Edges drawn just in front of the faces they lie on.
    // Every edge of the surface: those of one face (boundary), two faces (manifold) or more.
    edgeFilter->SetInputConnection(surfaceFilter->GetOutputPort());
    edgeFilter->BoundaryEdgesOn();
    edgeFilter->ManifoldEdgesOn();
    edgeFilter->NonManifoldEdgesOn();
    // Feature edges are picked by the angle between faces; the three kinds above already cover the
    // lines wanted here.
    edgeFilter->FeatureEdgesOff();
    edgeFilter->ColoringOff();
    edgeMapper->SetInputConnection(edgeFilter->GetOutputPort());
    edgeMapper->ScalarVisibilityOff();
    // The negative offset draws lines nearer to the camera, and the positive one on the surface
    // pushes faces back. Without the gap, lines and faces at the same depth would flicker through
    // each other.
    edgeMapper->SetRelativeCoincidentTopologyLineOffsetParameters(-1, -4);
    surfaceMapper->SetRelativeCoincidentTopologyPolygonOffsetParameters(1, 1);
    edgeActor->SetMapper(edgeMapper);
    edgeActor->GetProperty()->SetColor(0.06, 0.07, 0.1);
    edgeActor->GetProperty()->SetLineWidth(0.6f);
    edgeActor->GetProperty()->LightingOff();
    // A pick on a line should reach the cell under it, because the edge actor carries no cell to
    // report.
    edgeActor->PickableOff();
    renderer->AddActor(edgeActor);

    // This part of the pipeline exists only when lgrParent has entries. lgrGrid receives its
    // points here but no cells.
    if (!rc.lgrParent.empty()) {
        lgrVtkPoints->SetDataTypeToDouble();
        // Points are taken over one by one without merging, so point n is the triple starting at
        // lgrPoints[3 * n]. The test on p + 2 skips an incomplete triple at the end.
        for (std::size_t p = 0; p + 2 < rc.lgrPoints.size(); p += 3)
            lgrVtkPoints->InsertNextPoint(&rc.lgrPoints[p]);
        lgrGrid->SetPoints(lgrVtkPoints);
        lgrGeometry->SetInputData(lgrGrid);
        lgrMapper->SetInputConnection(lgrGeometry->GetOutputPort());
        lgrMapper->SetScalarModeToUseCellFieldData();
        lgrMapper->SelectColorArray("value");
        lgrMapper->ScalarVisibilityOn();
        lgrMapper->UseLookupTableScalarRangeOn();
        lgrMapper->SetRelativeCoincidentTopologyPolygonOffsetParameters(1, 1);
        lgrActor->SetMapper(lgrMapper);
        // Copies the look of the main surface as it is now, so this must come after the settings
        // above. Later changes to cellActor's property do not carry over.
        lgrActor->GetProperty()->DeepCopy(cellActor->GetProperty());
        lgrActor->PickableOff();
        renderer->AddActor(lgrActor);
    }

    // The axes need the camera to work out which edges of the box are the outer ones from the
    // current view.
    cubeAxes->SetCamera(renderer->GetActiveCamera());
    cubeAxes->SetFlyModeToOuterEdges();
    cubeAxes->SetXTitle("X [m]");
    cubeAxes->SetYTitle("Y [m]");
    cubeAxes->SetZTitle("Z [m]");
    cubeAxes->XAxisMinorTickVisibilityOff();
    cubeAxes->YAxisMinorTickVisibilityOff();
    cubeAxes->ZAxisMinorTickVisibilityOff();
    cubeAxes->SetGridLineLocation(vtkCubeAxesActor::VTK_GRID_LINES_FURTHEST);
    renderer->AddActor(cubeAxes);

    legendBar->SetNumberOfLabels(6);
    legendBar->UnconstrainedFontSizeOn();
    legendBar->SetPosition(0.06, 0.1);
    legendBar->SetWidth(0.88);
    legendBar->SetHeight(0.76);
    legendBar->SetBarRatio(0.3);
    legendBar->SetMaximumWidthInPixels(180);
    // This bar has a renderer of its own, so its relative position and size refer to that
    // viewport. legendRenderer is not attached to a window here.
    legendRenderer->AddActor2D(legendBar);
    legendRenderer->InteractiveOff();

    flowBar->SetNumberOfLabels(4);
    flowBar->UnconstrainedFontSizeOn();
    flowBar->SetPosition(0.025, 0.08);
    flowBar->SetWidth(0.08);
    flowBar->SetHeight(0.4);
    flowBar->SetBarRatio(0.3);
    flowBar->SetMaximumWidthInPixels(150);
    // Unlike the legend, this bar lies in the main renderer, over the picture, and starts hidden.
    flowBar->VisibilityOff();
    renderer->AddActor2D(flowBar);

    // Positions are fractions of the viewport, so the texts keep their corners when the window is
    // resized. The title hangs from its top edge at 0.975, so further lines grow downwards into
    // the picture.
    titleText->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
    titleText->SetPosition(0.012, 0.975);
    titleText->GetTextProperty()->SetVerticalJustificationToTop();
    titleText->GetTextProperty()->BoldOn();
    infoText->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
    infoText->SetPosition(0.012, 0.015);
    renderer->AddActor2D(titleText);
    renderer->AddActor2D(infoText);

    overlayPolyData->SetPoints(overlayPoints);
    overlayPolyData->SetLines(overlayLines);
    overlayMapper->SetInputData(overlayPolyData);
    // The overlay's points are read as window pixels and not as world coordinates, so the lines do
    // not move with the camera. The point and line lists are still empty here.
    vtkNew<vtkCoordinate> pixels;
    pixels->SetCoordinateSystemToDisplay();
    overlayMapper->SetTransformCoordinate(pixels);
    overlayActor->SetMapper(overlayMapper);
    overlayActor->GetProperty()->SetColor(0.3, 0.3, 0.3);
    overlayActor->GetProperty()->SetLineWidth(1);
    renderer->AddActor2D(overlayActor);

    renderCallback->SetClientData(this);
    renderCallback->SetCallback(&Scene::onRenderStart);
    // StartEvent fires at the beginning of each render of this renderer, so updateAxes runs before
    // the picture is drawn. The tag is kept because the destructor needs it to remove the
    // observer.
    renderObserver = renderer->AddObserver(vtkCommand::StartEvent, renderCallback);
}

// VTK calls back through a plain function pointer, so this function is static and gets its Scene
// from the client data. The cast is valid because build() stores `this` there.
void Scene::onRenderStart(vtkObject*, unsigned long, void* clientData, void*) {
    static_cast<Scene*>(clientData)->updateAxes();
}

}  // namespace post

#pragma once
// The VTK scene of one result case: the cell grid with its edges and refined cells, outline, cube
// axes, legends, title and information lines, a 2-D overlay for label leader lines, and the layers
// of wells, flow arrows, streamlines, slices and contours. Built once by SceneView; every change of
// the view goes through apply(). VTK classes are only declared here; the units include them.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/developer_options.hpp"
#include "post/result_case.hpp"
#include "view/color_maps.hpp"
#include "view/view_options.hpp"
#include "view/vtk_ref.hpp"

class vtkActor;
class vtkActor2D;
class vtkAlgorithmOutput;
class vtkCallbackCommand;
class vtkCellArray;
class vtkCubeAxesActor;
class vtkDoubleArray;
class vtkExplicitStructuredGrid;
class vtkExplicitStructuredGridSurfaceFilter;
class vtkFeatureEdges;
class vtkGeometryFilter;
class vtkLookupTable;
class vtkObject;
class vtkPoints;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkPolyDataMapper2D;
class vtkProp;
class vtkRenderer;
class vtkRenderWindow;
class vtkScalarBarActor;
class vtkTextActor;
class vtkUnstructuredGrid;

namespace post {

using Bounds = std::array<double, 6>;  // x min, y min, z min, x max, y max, z max
using Point3 = std::array<double, 3>;

// A new lookup table of a colour map over low..high (widened when degenerate; made positive when
// logarithmic) with `colours` entries (256 below 1).
VtkRef<vtkLookupTable> makeLookupTable(const std::string& map, double low, double high, bool logarithmic,
                                       int colours, bool reversed);

// Writes the window's back buffer (RGB) as a PNG file; true only when the writer wrote the file
// without an error and it is there afterwards (a file left at the path by someone else does not
// count). `magnification` scales the image in both directions.
bool writePng(vtkRenderWindow* window, const std::string& path, int magnification);

struct WellPath {
    std::string name;
    std::vector<Point3> points;  // scene coordinates (z multiplied by the z scale)
};

class Scene {
  public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void build();
    void apply(const ViewOptions& options);
    void setCamera(std::string preset);
    void updateAxes();
    std::array<double, 2> worldToDisplay(double x, double y, double z) const;
    void layoutViewports();
    VtkRef<vtkActor> addSliceActor(vtkAlgorithmOutput* port, bool edges);
    void updateTextStyle();
    double computeRange(const std::vector<double>& values, const std::vector<std::int32_t>& mask);
    void findIsolatedGroups();
    void updateWells();
    void updateFlow();
    void updateSlices();
    void updateContours();
    VtkRef<vtkUnstructuredGrid> velocityGrid(char phase, double& maxSpeed, std::vector<double>& speeds);
    void showFlowLegend(vtkLookupTable* table, const std::string& title);
    // The box the camera, outline, axes and flow layers frame: the shown cells with `fit`, the
    // kept cells when isolated groups are hidden, else the case box.
    Bounds sceneBounds() const;

    std::shared_ptr<ResultCase> resultCase;
    vtkRenderer* renderer = nullptr;
    ViewOptions options;
    zan::ViewSwitches developer;  // the program's developer switches, read once at its start
    bool cameraPending = true;
    double rangeMin = 0.0, rangeMax = 1.0;
    bool rangeConstant = false;
    std::vector<std::int32_t> continuumMask;
    std::map<std::string, std::pair<double, double>> rangeCache;
    std::vector<std::int32_t> cellToVtk;
    std::vector<std::int32_t> vtkToCell;
    std::vector<std::int32_t> activeCells;
    std::vector<std::int64_t> pointIds;
    vtkExplicitStructuredGrid* cellGrid = nullptr;
    vtkUnstructuredGrid* activeGrid = nullptr;
    vtkDoubleArray* gridValues = nullptr;
    vtkDoubleArray* activeValues = nullptr;
    vtkExplicitStructuredGridSurfaceFilter* surfaceFilter = nullptr;
    vtkPolyDataMapper* surfaceMapper = nullptr;
    vtkActor* cellActor = nullptr;
    vtkFeatureEdges* edgeFilter = nullptr;  // every edge of the cell surface
    vtkPolyDataMapper* edgeMapper = nullptr;
    vtkActor* edgeActor = nullptr;
    VtkRef<vtkLookupTable> lookupTable;
    vtkPoints* lgrVtkPoints = nullptr;
    vtkUnstructuredGrid* lgrGrid = nullptr;
    vtkGeometryFilter* lgrGeometry = nullptr;
    vtkPolyDataMapper* lgrMapper = nullptr;
    vtkActor* lgrActor = nullptr;
    std::vector<double> lgrValues;
    std::vector<std::int32_t> lgrMask;
    std::vector<VtkRef<vtkProp>> sliceActors, contourActors, wellActors, wellLabelActors;
    VtkRef<vtkActor> streamlineActor, flowGlyphActor, outlineActor, highlightActor;
    vtkCubeAxesActor* cubeAxes = nullptr;
    vtkScalarBarActor* legendBar = nullptr;
    vtkScalarBarActor* flowBar = nullptr;
    vtkRenderer* legendRenderer = nullptr;
    vtkTextActor* titleText = nullptr;
    vtkTextActor* infoText = nullptr;
    std::string title;
    double textScale = 1.0;
    std::string lastCameraKey;
    vtkCallbackCommand* renderCallback = nullptr;
    unsigned long renderObserver = 0;
    int axesCacheA = -1, axesCacheB = -1, axesCacheC = -1;
    Bounds axisBounds{0, 0, 0, 1, 1, 1};
    std::array<double, 3> axisSteps{1, 1, 1};
    std::string axisTitleX, axisTitleY, axisTitleZ;
    std::vector<std::string> wellLabelTexts;
    std::vector<Point3> wellLabelAnchors;
    std::vector<WellPath> wellPaths;
    vtkPoints* overlayPoints = nullptr;
    vtkCellArray* overlayLines = nullptr;
    vtkPolyData* overlayPolyData = nullptr;
    vtkPolyDataMapper2D* overlayMapper = nullptr;
    vtkActor2D* overlayActor = nullptr;
    std::string axesCacheKey;
    std::vector<char> isolatedCells;
    int isolatedGroupCount = 0, isolatedCellCount = 0;
    Bounds keptBounds{0, 0, 0, 0, 0, 0};
    bool isolatedAnalysed = false;
    Bounds shownBounds{0, 0, 0, 0, 0, 0};
    bool shownBoundsValid = false;
    // The grid summary line of the last apply.
    std::string infoLine;

    static void onRenderStart(vtkObject* caller, unsigned long event, void* clientData, void* callData);

  private:
    void addWellTube(const std::vector<Point3>& points, double radius, const Color& colour);
    void annotate(const Bounds& bounds, std::size_t shown);
};

}  // namespace post

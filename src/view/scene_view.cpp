// The scene view: the handle over one scene, with picking, a highlight box, PNG snapshots and
// animation frames rendered off screen.
#include "view/scene_view.hpp"

#include <X11/Xlib.h>
#include <unistd.h>
#include <vtkActor.h>
#include <vtkCellData.h>
#include <vtkCellPicker.h>
#include <vtkDataSet.h>
#include <vtkDataSetMapper.h>
#include <vtkHexahedron.h>
#include <vtkImageData.h>
#include <vtkIntArray.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkOpenGLState.h>
#include <vtkPNGWriter.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkWindowToImageFilter.h>
#include <vtk_glew.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/replacement_file.hpp"
#include "view/scene.hpp"
#include "view/scene_layout.hpp"

namespace post {

namespace {

// Multisamples the offscreen window uses: 8, or fewer when the OpenGL driver offers fewer. Mesa's
// software renderers get none: with multisampling their depth peeling drops every translucent
// layer (cell edges, well labels) from the picture.
int multisamples(vtkRenderWindow* window) {
    auto* gl = vtkOpenGLRenderWindow::SafeDownCast(window);
    if (!gl) return 8;
    gl->Initialize();
    gl->MakeCurrent();
    const char* caps = gl->ReportCapabilities();
    const std::string capabilities = caps ? caps : "";
    for (const char* software : {"llvmpipe", "softpipe", "swrast"})
        if (capabilities.find(software) != std::string::npos) return 0;
    GLint most = 0;
    gl->GetState()->vtkglGetIntegerv(GL_MAX_SAMPLES, &most);
    return std::max(0, std::min(8, static_cast<int>(most)));
}

vtkRenderWindow* newOffscreenWindow(int width, int height) {
    vtkRenderWindow* window = vtkRenderWindow::New();
    window->SetShowWindow(false);
    window->SetOffScreenRendering(1);
    window->SetSize(width, height);
    window->SetMultiSamples(multisamples(window));
    return window;
}

// True when every pixel of the window's image has one colour: what a failed multisample buffer
// gives (a correct scene always has a background gradient or cells on it).
bool uniformImage(vtkWindowToImageFilter* filter) {
    vtkImageData* image = filter->GetOutput();
    auto* px = vtkUnsignedCharArray::SafeDownCast(image->GetPointData()->GetScalars());
    if (!px || px->GetNumberOfTuples() == 0) return true;
    const int comps = px->GetNumberOfComponents();
    const unsigned char* p = px->GetPointer(0);
    const vtkIdType n = px->GetNumberOfTuples() * comps;
    for (vtkIdType i = comps; i < n; ++i)
        if (p[i] != p[i % comps]) return false;
    return true;
}

// Renders the window and reads it back; falls back to no multisampling when the picture came out
// empty.
void renderInto(vtkRenderWindow* window, vtkWindowToImageFilter* filter) {
    window->Render();
    filter->Modified();
    filter->Update();
    if (window->GetMultiSamples() > 0 && uniformImage(filter)) {
        window->SetMultiSamples(0);
        window->Render();
        filter->Modified();
        filter->Update();
    }
}

vtkSmartPointer<vtkWindowToImageFilter> imageFilter(vtkRenderWindow* window, int magnification) {
    auto filter = vtkSmartPointer<vtkWindowToImageFilter>::New();
    filter->SetInput(window);
    filter->SetScale(magnification, magnification);
    filter->SetInputBufferTypeToRGB();
    filter->ReadFrontBufferOff();
    return filter;
}

// Writes the filter's image to a temporary file beside `path` and moves it over `path` only when
// the PNG writer finished without an error; an existing file at `path` is not taken as success.
bool writeImage(vtkWindowToImageFilter* filter, const std::string& path) {
    // The PNG writer opens the file by name: the temporary file is closed empty and written again.
    zan::ReplacementFile file(path);
    if (!file.isOpen() || !file.finish(false)) return false;
    vtkNew<vtkPNGWriter> writer;
    writer->SetFileName(file.tempPath().c_str());
    writer->SetInputConnection(filter->GetOutputPort());
    writer->Write();
    std::error_code ec;
    const bool written =
        writer->GetErrorCode() == 0 && std::filesystem::file_size(file.tempPath(), ec) > 0 && !ec;
    if (!written || file.replaceTarget() != 0) return false;
    return std::filesystem::exists(path, ec);
}

// Moves the scene's renderers into an offscreen window for one picture and back afterwards.
class OffscreenFrame {
  public:
    OffscreenFrame(Scene& scene, int width, int height) : scene_(scene) {
        mainWindow_ = scene.renderer->GetRenderWindow();
        legendWindow_ = scene.legendRenderer->GetRenderWindow();
        if (mainWindow_) mainWindow_->Register(nullptr);
        if (legendWindow_) legendWindow_->Register(nullptr);
        window_ = newOffscreenWindow(width, height);
        if (mainWindow_) mainWindow_->RemoveRenderer(scene.renderer);
        window_->AddRenderer(scene.renderer);
        if (legendWindow_) legendWindow_->RemoveRenderer(scene.legendRenderer);
        scene.layoutViewports();
        scene.textScale = height / 900.0;
        scene.updateTextStyle();
    }
    ~OffscreenFrame() {
        window_->RemoveRenderer(scene_.renderer);
        window_->RemoveRenderer(scene_.legendRenderer);
        scene_.textScale = 1.0;
        scene_.updateTextStyle();
        if (mainWindow_) {
            mainWindow_->AddRenderer(scene_.renderer);
            mainWindow_->UnRegister(nullptr);
        }
        if (legendWindow_) {
            legendWindow_->AddRenderer(scene_.legendRenderer);
            legendWindow_->UnRegister(nullptr);
        }
        window_->Finalize();
        window_->Delete();
    }
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;
    vtkRenderWindow* window() const { return window_; }

  private:
    Scene& scene_;
    vtkRenderWindow* mainWindow_ = nullptr;
    vtkRenderWindow* legendWindow_ = nullptr;
    vtkRenderWindow* window_ = nullptr;
};

}  // namespace

bool writePng(vtkRenderWindow* window, const std::string& path, int magnification) {
    const auto filter = imageFilter(window, magnification);
    filter->Update();
    return writeImage(filter, path);
}

bool offscreenDisplayAvailable() {
    // One connection stays open for the rest of the program. An X server resets itself when its
    // last client leaves, and a connection made during that reset (VTK's, right after this check
    // closed its own) fails: VTK then aborts. A connection that fails is tried again a few times,
    // for the same reason when other programs leave the server.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    static Display* held = nullptr;
    if (held) return true;
    for (int attempt = 0; attempt < 10 && !held; ++attempt) {
        if (attempt > 0) ::usleep(50000);
        held = XOpenDisplay(nullptr);
    }
    return held != nullptr;
}

SceneView::SceneView(std::shared_ptr<ResultCase> rc, const zan::ViewSwitches& developer)
    : scene_(std::make_unique<Scene>()) {
    scene_->resultCase = std::move(rc);
    scene_->developer = developer;
    scene_->build();
}

SceneView::~SceneView() = default;

const ResultCase& SceneView::resultCase() const {
    return *scene_->resultCase;
}
std::shared_ptr<ResultCase> SceneView::sharedResultCase() const {
    return scene_->resultCase;
}
vtkRenderer* SceneView::renderer() const {
    return scene_->renderer;
}
const ViewOptions& SceneView::options() const {
    return scene_->options;
}
void SceneView::apply(const ViewOptions& options) {
    scene_->apply(options);
}
void SceneView::setCamera(std::string preset) {
    scene_->setCamera(std::move(preset));
}
double SceneView::rangeMin() const {
    return scene_->rangeMin;
}
double SceneView::rangeMax() const {
    return scene_->rangeMax;
}
std::string SceneView::title() const {
    return scene_->title;
}

std::string SceneView::pickWell(std::int32_t x, std::int32_t y) const {
    double best = 12.0;
    std::string result;
    for (const WellPath& w : scene_->wellPaths) {
        for (std::size_t i = 0; i < w.points.size(); ++i) {
            const auto a = scene_->worldToDisplay(w.points[i][0], w.points[i][1], w.points[i][2]);
            double d = std::hypot(a[0] - x, a[1] - y);
            if (i + 1 < w.points.size()) {
                const auto b =
                    scene_->worldToDisplay(w.points[i + 1][0], w.points[i + 1][1], w.points[i + 1][2]);
                const double sx = b[0] - a[0], sy = b[1] - a[1], ux = x - a[0], uy = y - a[1];
                const double ss = sx * sx + sy * sy;
                const double t = ss > 0 ? std::clamp((ux * sx + uy * sy) / ss, 0.0, 1.0) : 0.0;
                d = std::min(d, std::hypot(ux - t * sx, uy - t * sy));
            }
            if (d < best) {
                best = d;
                result = w.name;
            }
        }
    }
    return result;
}

std::int32_t SceneView::pickCell(std::int32_t x, std::int32_t y) const {
    vtkNew<vtkCellPicker> picker;
    picker->SetTolerance(0.0005);
    if (!picker->Pick(x, y, 0, scene_->renderer)) return -1;
    vtkDataSet* data = picker->GetDataSet();
    const vtkIdType id = picker->GetCellId();
    if (!data || id < 0) return -1;
    auto* ids = vtkIntArray::SafeDownCast(data->GetCellData()->GetArray("cellid"));
    if (!ids || id >= ids->GetNumberOfTuples()) return -1;
    return ids->GetValue(id);
}

void SceneView::highlightCell(std::int32_t cell) {
    Scene& s = *scene_;
    if (s.highlightActor) {
        s.renderer->RemoveActor(s.highlightActor.get());
        s.highlightActor.reset();
    }
    if (cell < 0 || static_cast<std::size_t>(cell) >= s.resultCase->cellCount()) return;
    vtkNew<vtkPoints> points;
    for (int k = 0; k < 8; ++k)
        points->InsertNextPoint(s.resultCase->corner(static_cast<std::size_t>(cell), k));
    vtkNew<vtkUnstructuredGrid> box;
    box->SetPoints(points);
    const vtkIdType ids[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    box->InsertNextCell(VTK_HEXAHEDRON, 8, ids);
    vtkNew<vtkDataSetMapper> mapper;
    mapper->SetInputData(box);
    s.highlightActor = VtkRef<vtkActor>::adopt(vtkActor::New());
    s.highlightActor->SetMapper(mapper);
    vtkProperty* p = s.highlightActor->GetProperty();
    p->SetRepresentationToWireframe();
    p->SetColor(1, 0, 1);
    p->SetLineWidth(4);
    p->LightingOff();
    s.highlightActor->SetScale(1, 1, s.options.zscale);
    s.renderer->AddActor(s.highlightActor.get());
}

bool SceneView::snapshot(const std::string& path, std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1 || !offscreenDisplayAvailable()) return false;
    OffscreenFrame frame(*scene_, width, height);
    const auto filter = imageFilter(frame.window(), 1);
    renderInto(frame.window(), filter);
    return writeImage(filter, path);
}

bool SceneView::writeFrames(const std::string& folder, const std::vector<std::int32_t>& steps,
                            std::int32_t width, std::int32_t height) {
    const int w = evenSize(width), h = evenSize(height);
    if (w < 2 || h < 2) return false;
    const bool refused = upperExtension(folder) == ".AVI";
    if (!refused) std::filesystem::create_directories(folder);
    if (refused || steps.empty() || !offscreenDisplayAvailable()) return false;
    OffscreenFrame frame(*scene_, w, h);
    ViewOptions options = scene_->options;
    const auto filter = imageFilter(frame.window(), 1);
    bool ok = true;
    for (std::size_t n = 0; n < steps.size(); ++n) {
        options.step = steps[n];
        scene_->apply(options);
        scene_->updateTextStyle();
        renderInto(frame.window(), filter);
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%04zu.png", n);
        ok = writeImage(filter, folder + name) && ok;
    }
    return ok;
}

}  // namespace post

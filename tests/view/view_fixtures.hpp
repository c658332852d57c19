#pragma once
// Result cases and offscreen windows for the scene tests.
#include <vtkNew.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>

#include <memory>
#include <string>
#include <vector>

#include "post/post_fixtures.hpp"
#include "view/scene.hpp"
#include "view/scene_view.hpp"

namespace post::testing {

// Writes the fixture into the folder and opens it.
inline std::shared_ptr<ResultCase> openFixture(const Fixture& f, const ScratchDir& dir,
                                               const std::string& name = "case") {
    const std::string path = dir.file(name + ".sres.h5");
    f.write(path);
    return ResultCase::open(path);
}

// One report step at day 10 with the given arrays.
inline Fixture boxWith(int nx, int ny, int nz, double d, std::vector<zan::StepArray> arrays) {
    Fixture f;
    f.nx = nx;
    f.ny = ny;
    f.nz = nz;
    f.dx = f.dy = f.dz = d;
    f.top = -1000.0;
    f.steps.push_back({10.0, std::move(arrays)});
    return f;
}

inline std::vector<double> filled(int n, double v) {
    return std::vector<double>(static_cast<std::size_t>(n), v);
}

// A hidden window of 400 x 300 pixels showing a scene view, rendered once.
class TestWindow {
  public:
    explicit TestWindow(SceneView& view, int width = 400, int height = 300) {
        window_->SetShowWindow(false);
        window_->SetOffScreenRendering(1);
        window_->SetSize(width, height);
        window_->AddRenderer(view.renderer());
        view.scene().layoutViewports();
        window_->Render();
    }
    ~TestWindow() {
        vtkRendererCollection* renderers = window_->GetRenderers();
        while (renderers->GetNumberOfItems() > 0)
            window_->RemoveRenderer(static_cast<vtkRenderer*>(renderers->GetItemAsObject(0)));
        window_->Finalize();
    }
    vtkRenderWindow* window() const { return window_; }
    void render() { window_->Render(); }

  private:
    vtkNew<vtkRenderWindow> window_;
};

}  // namespace post::testing

// Rendering needs an X display (scripts/test.sh runs the tests under xvfb-run without one).
#define ZAN_REQUIRE_DISPLAY()                                                   \
    do {                                                                        \
        if (!post::offscreenDisplayAvailable()) GTEST_SKIP() << "no X display"; \
    } while (0)

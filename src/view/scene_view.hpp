#pragma once
// The handle through which the suite drives one 3-D result scene: options, camera, picking, a
// highlight box, offscreen snapshots and animation frames. It owns the scene; the case is shared.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/developer_options.hpp"
#include "post/result_case.hpp"
#include "view/view_options.hpp"

class vtkRenderer;

namespace post {

class Scene;

class SceneView {
  public:
    // `developer`: the switches the program read at its start (ZAN_DEBUG_AXES prints the axis layout).
    explicit SceneView(std::shared_ptr<ResultCase> rc, const zan::ViewSwitches& developer = {});
    ~SceneView();
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    const ResultCase& resultCase() const;
    std::shared_ptr<ResultCase> sharedResultCase() const;
    // The main renderer, for an interactive window to show.
    vtkRenderer* renderer() const;
    const ViewOptions& options() const;
    // Redraws with these options. When they are rejected (unknown property, unreadable values,
    // bad filter) the error passes on and the scene keeps its previous options and picture.
    void apply(const ViewOptions& options);
    void setCamera(std::string preset);
    double rangeMin() const;
    double rangeMax() const;
    std::string title() const;

    // The well drawn within 12 pixels of a display point (nearest first), or "".
    std::string pickWell(std::int32_t x, std::int32_t y) const;
    // The case cell under a display point, or -1.
    std::int32_t pickCell(std::int32_t x, std::int32_t y) const;
    // A magenta box around a case cell; a negative index removes it.
    void highlightCell(std::int32_t cell);
    // Renders the scene off screen at width x height and writes a PNG; true when it was written.
    bool snapshot(const std::string& path, std::int32_t width, std::int32_t height);
    // Renders one PNG frame per listed step ("frame_%04d.png" in `folder`, numbered by list
    // position) at the size made even; false for an empty list or an ".avi" folder, and when a
    // frame could not be written.
    bool writeFrames(const std::string& folder, const std::vector<std::int32_t>& steps, std::int32_t width,
                     std::int32_t height);

    // The scene itself, for tests and tools that look at its VTK objects.
    Scene& scene() const { return *scene_; }

  private:
    std::unique_ptr<Scene> scene_;
};

// Whether an X display can be opened for offscreen rendering (VTK's render window needs one here
// and aborts the program without it). Keeps a connection open from the first success on, so the
// X server does not reset itself between the program's windows.
bool offscreenDisplayAvailable();

}  // namespace post

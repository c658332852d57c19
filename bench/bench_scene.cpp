// The 3-D scene on a results file (SPE9 by default, see bench/view-timing.sh): building the scene,
// redrawing it with new options, and an offscreen 1600 x 1000 snapshot.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "view/scene_view.hpp"

namespace {

std::shared_ptr<post::ResultCase> openCase(benchmark::State& state) {
    const char* path = std::getenv("ZAN_SCENE_RESULTS");
    if (!path || !std::filesystem::exists(path)) {
        state.SkipWithError("set ZAN_SCENE_RESULTS to a results file (bench/view-timing.sh does)");
        return nullptr;
    }
    return post::ResultCase::open(path);
}

post::ViewOptions pressureView(int step) {
    post::ViewOptions o;
    o.property = "PRESSURE";
    o.step = step;
    o.zscale = 5;
    return o;
}

void SceneBuild(benchmark::State& state) {
    const auto rc = openCase(state);
    if (!rc) return;
    for (auto _ : state) {
        post::SceneView view(rc);
        benchmark::DoNotOptimize(view.renderer());
    }
}
BENCHMARK(SceneBuild)->Unit(benchmark::kMillisecond);

// One redraw per iteration, alternating between two report steps and colour maps.
void SceneApply(benchmark::State& state) {
    const auto rc = openCase(state);
    if (!rc) return;
    post::SceneView view(rc);
    view.apply(pressureView(-1));
    int i = 0;
    for (auto _ : state) {
        post::ViewOptions o = pressureView(i % 2 == 0 ? 0 : -1);
        o.colormap = i % 2 == 0 ? "viridis" : "turbo";
        view.apply(o);
        ++i;
    }
}
BENCHMARK(SceneApply)->Unit(benchmark::kMillisecond);

void Snapshot(benchmark::State& state) {
    const auto rc = openCase(state);
    if (!rc) return;
    if (!post::offscreenDisplayAvailable()) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    post::SceneView view(rc);
    view.apply(pressureView(-1));
    const std::string png = (std::filesystem::temp_directory_path() / "zan_bench_scene.png").string();
    for (auto _ : state)
        if (!view.snapshot(png, 1600, 1000)) state.SkipWithError("snapshot not written");
    std::filesystem::remove(png);
}
BENCHMARK(Snapshot)->Unit(benchmark::kMillisecond);

}  // namespace

// Set-up (mesh, assembly, factorisation) and one displacement solve of the linear-elastic rock on a
// 45 x 45 x 30 grid with three graded layers of over-, under- and side-burden: 52 x 52 x 37 =
// 100 048 nodes, on the conjugate-gradient path. A uniform pressure rise of 1 MPa loads it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/geomech_spec.hpp"
#include "geomech/geomech_solver.hpp"
#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/grid.hpp"

namespace {

constexpr int kNx = 45;
constexpr int kNy = 45;
constexpr int kNz = 30;
constexpr double kCell = 50.0;
constexpr double kThickness = 5.0;
constexpr double kTop = 2000.0;

zan::Grid boxGrid() {
    zan::Grid g;
    zan::buildGrid(zan::testcase::cartesian(kNx, kNy, kNz, kCell, kCell, kThickness, kTop), g);
    return g;
}

zan::geomech::GeomechSpec rockWithBurden() {
    zan::geomech::GeomechSpec s;
    s.enabled = true;
    s.elasticModulus = 1e9;
    s.poissonRatio = 0.25;
    s.overburden = {3, 2000.0, 2e9, 0.25, 1.5};
    s.underburden = {3, 500.0, 5e9, 0.25, 1.5};
    s.sideburden = {3, 1000.0, 2e9, 0.25, 1.5};
    return s;
}

void setupAndOneSolve(benchmark::State& state) {
    const zan::Grid grid = boxGrid();
    const zan::geomech::GeomechSpec spec = rockWithBurden();
    const std::size_t n = grid.activeCells.size();
    // Cell-centre depths of the uniform layers, cells numbered layer by layer.
    std::vector<double> depth(n);
    for (std::size_t c = 0; c < n; ++c)
        depth[c] = kTop + (static_cast<double>(c / (kNx * kNy)) + 0.5) * kThickness;
    const std::vector<double> bulkToPore(n, 5.0);
    const std::vector<double> pressure(n, 20e6);
    const std::vector<double> rise(n, 1e6);
    for (auto _ : state) {
        zan::geomech::GeomechSolver solver;
        solver.setup(spec, grid, bulkToPore, depth, pressure);
        solver.solve(rise);
        benchmark::DoNotOptimize(solver.displacement.data());
        state.counters["nodes"] = static_cast<double>(solver.nodes.size());
        state.counters["cg"] = solver.iterative ? 1.0 : 0.0;
    }
}

}  // namespace

BENCHMARK(setupAndOneSolve)->Unit(benchmark::kSecond)->Iterations(1);

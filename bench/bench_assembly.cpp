// One assembly of the residual and Jacobian of the cell model at N = 3 (black oil with gas) on a
// 100 x 100 x 10 grid (beyond the caches) and on a 30 x 30 x 10 grid (the size of SPE9, within them):
// connection fluxes and the cell pass into the block system, with the cell evaluations kept (the
// unknowns unchanged) or made again (the pressures moved, as after a Newton update). Half the cells
// hold free gas, the other half undersaturated oil. The counter "per_cell" is the time of one
// assembly divided by the cell count.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "grid/build_grid.hpp"
#include "model/model_fixture.hpp"
#include "solvers/block_system.hpp"

namespace {

constexpr int kN = 3;

struct AssemblyCase {
    zan::CaseSpec spec;
    zan::Grid grid;
    std::unique_ptr<zan::Model<kN>> model;
    zan::BlockPattern<kN> pattern;
    std::vector<double> residual;

    AssemblyCase(int nx, int ny, int nz) {
        zan::modeltest::CaseOptions o;
        o.gas = true;
        o.chemicals = 0;
        const zan::CaseSpec base = zan::modeltest::smallCase(o);
        spec = base;
        spec.grid = zan::testcase::cartesian(nx, ny, nz, 20.0, 20.0, 2.0, 2000.0).grid;
        for (std::size_t g = 0; g < spec.grid.porosity.size(); ++g)
            spec.grid.porosity[g] = 0.18 + 0.01 * static_cast<double>(g % 9);
        spec.grid.rockCompressibility = base.grid.rockCompressibility;
        spec.grid.referencePressure = base.grid.referencePressure;
        zan::buildGrid(spec, grid);
        model = std::make_unique<zan::Model<kN>>(grid, zan::modeltest::blackOilFluid<kN>(spec, true, 0),
                                                 spec.satTables, zan::buildCellStatic(spec, grid),
                                                 zan::modeltest::driverOptions(spec));
        const int n = grid.activeCount();
        std::vector<double> xs(static_cast<std::size_t>(n) * kN, 0.0);
        std::vector<std::uint8_t> states(static_cast<std::size_t>(n), 0);
        for (int c = 0; c < n; ++c) {
            double* x = &xs[static_cast<std::size_t>(c) * kN];
            x[0] = 25e6 + 1e3 * (c % 17);
            x[1] = 0.3 + 0.01 * (c % 11);
            if (c < n / 2) {
                x[2] = 0.1 + 0.01 * (c % 7);
                states[static_cast<std::size_t>(c)] = zan::kThreePhase;
            } else {
                x[2] = 110.0 + c % 13;
                states[static_cast<std::size_t>(c)] = zan::kUndersaturatedOil;
            }
        }
        model->setCellState(std::move(xs), std::move(states));
        model->saveTimeLevel();
        shiftPressures(5e3);
        model->buildPattern(pattern);
    }

    void shiftPressures(double dp) {
        for (std::size_t c = 0; c < static_cast<std::size_t>(grid.activeCount()); ++c)
            model->setUnknown(c * kN, model->primaryVariables()[c * kN] + dp);
    }
};

AssemblyCase& assemblyCase(int nx, int ny, int nz) {
    static std::map<int, std::unique_ptr<AssemblyCase>> cases;
    std::unique_ptr<AssemblyCase>& c = cases[nx * 1000000 + ny * 1000 + nz];
    if (!c) c = std::make_unique<AssemblyCase>(nx, ny, nz);
    return *c;
}

// Arguments: nx, ny, nz, and 1 when every assembly follows a change of the pressures (the cells are
// evaluated again), 0 when the unknowns stay (the evaluation is kept).
void BM_AssembleResidualAndJacobian(benchmark::State& state) {
    AssemblyCase& c = assemblyCase(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                   static_cast<int>(state.range(2)));
    const bool moved = state.range(3) != 0;
    double dp = 1.0;
    for (auto _ : state) {
        if (moved) {
            state.PauseTiming();
            c.shiftPressures(dp);
            dp = -dp;
            state.ResumeTiming();
        }
        c.model->assemble(86400.0, c.pattern, c.residual);
        benchmark::DoNotOptimize(c.residual.data());
        benchmark::DoNotOptimize(c.pattern.values.data());
        benchmark::ClobberMemory();
    }
    const double cells = static_cast<double>(c.grid.activeCount());
    state.counters["cells"] = cells;
    state.counters["connections"] = static_cast<double>(c.grid.connections.size());
    state.counters["per_cell"] =
        benchmark::Counter(cells * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AssembleResidualAndJacobian)
    ->ArgNames({"nx", "ny", "nz", "evaluated"})
    ->Args({100, 100, 10, 0})
    ->Args({100, 100, 10, 1})
    ->Args({30, 30, 10, 0})
    ->Args({30, 30, 10, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

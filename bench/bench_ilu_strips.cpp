// Block ILU(0) (N = 3) on the team by strips of the grid's layers against one thread, on the pattern
// of a dipping, faulted grid of SPE9's size (24 x 25 x 15 cells, non-neighbour connections over up
// to five layers, where plans by planes do not pay) and on a larger one: the sweeps (forward and
// backward) and the factorisation. Second argument 0: serially; 1: the schedule the factorisation
// makes for the team. Every form must give the serial bits; the case fails otherwise.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "solvers/block_ilu.hpp"
#include "solvers/block_ilu_impl.hpp"
#include "solvers/cpr_test_systems.hpp"

namespace {

constexpr int N = 3;

zan::BlockPattern<N> dippingSystem(std::int64_t size) {
    const int nx = size == 0 ? 24 : 60;
    const int ny = size == 0 ? 25 : 60;
    const int nz = size == 0 ? 15 : 20;
    zan::BlockPattern<N> a =
        zan::testsys::patternFromNeighbours<N>(zan::testsys::dippingGridNeighbours(nx, ny, nz));
    zan::testsys::fillRandom<N>(a, 71);
    return a;
}

// First argument: 0 SPE9's size, 1 the larger grid.
void bmIluStripSweeps(benchmark::State& state) {
    const zan::BlockPattern<N> a = dippingSystem(state.range(0));
    zan::BlockPattern<N> ilu;
    zan::IluSchedule schedule;
    zan::factorBlockIlu0<N>(ilu, schedule, a);
    if (state.range(1) == 0) schedule.clearOrder();
    const std::vector<double> r = zan::testsys::randomVector(static_cast<std::size_t>(a.rows) * N, 73);
    std::vector<double> x(r.size());
    for (auto _ : state) {
        zan::applyBlockIlu0<N>(ilu, schedule, r.data(), x.data());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["rows"] = a.rows;
    state.counters["strips"] = schedule.lowerPlan.byParts() ? 1 : 0;
    const std::vector<double> scheduled = x;
    schedule.clearOrder();
    zan::applyBlockIlu0<N>(ilu, schedule, r.data(), x.data());
    if (std::memcmp(scheduled.data(), x.data(), x.size() * sizeof(double)) != 0)
        state.SkipWithError("the scheduled sweeps differ from the serial ones");
}

void bmIluStripFactorisation(benchmark::State& state) {
    const zan::BlockPattern<N> a = dippingSystem(state.range(0));
    zan::BlockPattern<N> ilu;
    zan::IluSchedule schedule;
    zan::planBlockIlu0<N>(ilu, schedule, a);
    if (state.range(1) == 0) schedule.clearOrder();
    for (auto _ : state) {
        zan::factorPlannedBlockIlu0<N>(ilu, schedule, a);
        benchmark::DoNotOptimize(schedule.factorValues.data());
    }
    state.counters["rows"] = a.rows;
    state.counters["strips"] = schedule.lowerPlan.byParts() ? 1 : 0;
    const std::vector<zan::IluValue> scheduled(schedule.factorValues.begin(), schedule.factorValues.end());
    const std::vector<zan::IluValue> pivots(schedule.pivotValues.begin(), schedule.pivotValues.end());
    schedule.clearOrder();
    zan::factorPlannedBlockIlu0<N>(ilu, schedule, a);
    if (!std::equal(scheduled.begin(), scheduled.end(), schedule.factorValues.begin(),
                    schedule.factorValues.end()) ||
        !std::equal(pivots.begin(), pivots.end(), schedule.pivotValues.begin(), schedule.pivotValues.end()))
        state.SkipWithError("the scheduled factors differ from the serial ones");
}

}  // namespace

BENCHMARK(bmIluStripSweeps)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"size", "team"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(bmIluStripFactorisation)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"size", "team"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

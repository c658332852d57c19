// Stage two of the CPR preconditioner, z = z1 + (LU)^-1 (v - A z1) with z1 the pressure correction
// in variable 0, on reservoir-like Newton systems (N = 3) of 1e4 and 1e5 cells: formed inside the ILU
// sweeps (each row's residual where the forward sweep reaches it, its z where the backward sweep
// finishes it), as CprPreconditioner<N>::apply does, against the three passes of their own (the
// residual, the sweeps, the sum). Both give the same bits; the set-up checks that once.
//
// The ILU factorisation of the same systems (block inversions and updates, with the copy of the
// rows) is timed too, and the factorisation and the sweeps of grids by their dependency levels on the
// team against serially.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "solvers/block_ilu.hpp"
#include "solvers/block_ilu_impl.hpp"
#include "solvers/cpr.hpp"
#include "solvers/cpr_test_systems.hpp"
#include "solvers/parallel_rows.hpp"

namespace {

constexpr int N = 3;

struct StageTwo {
    std::int32_t cells = 0;
    zan::BlockPattern<N> a;
    std::vector<double> v, z, work, iluWork;
    zan::CprPreconditioner<N>* cpr = nullptr;
};

void residualRow(const StageTwo& s, std::int32_t i, double* y) {
    const zan::BlockPattern<N>& a = s.a;
    const double* dp = s.cpr->pressureCorrection.data();
    double acc[N] = {};
    for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
        const double* blk = a.block(p);
        const double x0 = dp[a.colIdx[p]];
        for (int r = 0; r < N; ++r) acc[r] += blk[r * N] * x0;
    }
    const std::size_t o = static_cast<std::size_t>(i) * N;
    for (int r = 0; r < N; ++r) y[r] = s.v[o + r] - acc[r];
}

void sumRow(StageTwo& s, std::int32_t i, const double* x) {
    const std::size_t o = static_cast<std::size_t>(i) * N;
    s.z[o] = s.cpr->pressureCorrection[static_cast<std::size_t>(i)] + x[0];
    for (int e = 1; e < N; ++e) s.z[o + e] = 0.0 + x[e];
}

void separatePasses(StageTwo& s) {
    const std::int32_t n = s.a.rows;
    zan::parallelRows(n, zan::blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i)
            residualRow(s, i, s.work.data() + static_cast<std::size_t>(i) * N);
    });
    zan::applyBlockIlu0<N>(s.cpr->ilu, s.cpr->iluSchedule, s.work.data(), s.iluWork.data());
    zan::parallelRows(n, zan::blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i)
            sumRow(s, i, s.iluWork.data() + static_cast<std::size_t>(i) * N);
    });
}

void inSweeps(StageTwo& s) {
    zan::iludetail::sweepCompact<N>(
        s.cpr->ilu, s.cpr->iluSchedule, [&](std::int32_t i, double* y) { residualRow(s, i, y); },
        [&](std::int32_t i, const double* x) { sumRow(s, i, x); }, s.iluWork.data(), true);
}

// The system of about this many cells, set up once per size (and thread count) and kept.
StageTwo& stageTwo(std::int32_t cells) {
    static StageTwo s;
    static int threads = 0;
    if (s.cells == cells && threads == omp_get_max_threads()) return s;
    delete s.cpr;
    s = StageTwo{};
    threads = omp_get_max_threads();
    s.cells = cells;
    const int nz = cells >= 100000 ? 40 : 10;
    const int side = cells >= 100000 ? 50 : 32;
    s.a = zan::testsys::reservoirSystem<N>(side, side, nz, 61).matrix;
    const std::size_t nn = static_cast<std::size_t>(s.a.rows) * N;
    s.v = zan::testsys::randomVector(nn, 67);
    s.cpr = new zan::CprPreconditioner<N>(zan::AmgOptions{}, zan::CprWeights::TotalMass, N);
    s.cpr->setup(s.a, false);
    s.z.assign(nn, 0.0);
    s.work.assign(nn, 0.0);
    s.iluWork.assign(nn, 0.0);
    s.cpr->apply(s.v.data(), s.z.data());  // the pressure correction of v, and z by either form
    const std::vector<double> applied = s.z;
    separatePasses(s);
    const std::vector<double> separate = s.z;
    inSweeps(s);
    if (std::memcmp(separate.data(), s.z.data(), nn * sizeof(double)) != 0 ||
        std::memcmp(applied.data(), s.z.data(), nn * sizeof(double)) != 0) {
        std::fprintf(stderr, "bench_cpr_stage_two: the two stage-two forms differ\n");
        std::exit(1);
    }
    return s;
}

// Second argument 0: the three passes of their own; 1: inside the ILU sweeps.
void bmStageTwo(benchmark::State& state) {
    StageTwo& s = stageTwo(static_cast<std::int32_t>(state.range(0)));
    const bool fused = state.range(1) != 0;
    for (auto _ : state) {
        if (fused) {
            inSweeps(s);
        } else {
            separatePasses(s);
        }
        benchmark::DoNotOptimize(s.z.data());
    }
    state.counters["rows"] = s.a.rows;
}

void bmIluFactorisation(benchmark::State& state) {
    StageTwo& s = stageTwo(static_cast<std::int32_t>(state.range(0)));
    zan::BlockPattern<N> ilu;
    zan::IluSchedule schedule;
    for (auto _ : state) {
        zan::factorBlockIlu0<N>(ilu, schedule, s.a);
        benchmark::DoNotOptimize(ilu.values.data());
    }
    state.counters["rows"] = s.a.rows;
}

// The ILU sweeps of a grid of side x side x layers cells by the dependency levels (each row waiting
// for the rows it reads) on the whole team (third argument 1), serially (0), or by the schedule the
// factorisation makes (2: plans by planes of rows on large systems, else serially): where the levels
// and the plans pay. Every form must give the serial sweeps' bits; the case fails otherwise.
void bmIluLevelSweeps(benchmark::State& state) {
    const auto side = static_cast<int>(state.range(0));
    const auto layers = static_cast<int>(state.range(1));
    const zan::BlockPattern<N> a = zan::testsys::reservoirSystem<N>(side, side, layers, 61).matrix;
    zan::BlockPattern<N> ilu;
    zan::IluSchedule schedule;
    zan::factorBlockIlu0<N>(ilu, schedule, a);
    if (state.range(2) != 2) schedule.clearOrder();
    if (state.range(2) == 1) {
        zan::buildIluSchedule(a.rows, a.rowPtr.data(), a.colIdx.data(), schedule);
        schedule.levelSweeps = true;
    }
    const std::vector<double> r = zan::testsys::randomVector(static_cast<std::size_t>(a.rows) * N, 67);
    std::vector<double> x(r.size());
    for (auto _ : state) {
        zan::applyBlockIlu0<N>(ilu, schedule, r.data(), x.data());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["rows"] = a.rows;
    state.counters["rows_per_level"] =
        static_cast<double>(a.rows) / std::max<std::int32_t>(1, schedule.lowerLevels());
    state.counters["planned"] = schedule.lowerPlan.empty() ? 0 : 1;
    const std::vector<double> scheduled = x;
    schedule.clearOrder();
    zan::applyBlockIlu0<N>(ilu, schedule, r.data(), x.data());
    if (std::memcmp(scheduled.data(), x.data(), x.size() * sizeof(double)) != 0)
        state.SkipWithError("the scheduled sweeps differ from the serial ones");
}

// The factorisation of the same grids by the levels on the whole team (third argument 1) or serially.
void bmIluLevelFactorisation(benchmark::State& state) {
    const auto side = static_cast<int>(state.range(0));
    const auto layers = static_cast<int>(state.range(1));
    const zan::BlockPattern<N> a = zan::testsys::reservoirSystem<N>(side, side, layers, 61).matrix;
    zan::BlockPattern<N> ilu;
    zan::IluSchedule schedule;
    zan::planBlockIlu0<N>(ilu, schedule, a);
    schedule.clearOrder();
    if (state.range(2) != 0) zan::buildIluSchedule(a.rows, a.rowPtr.data(), a.colIdx.data(), schedule);
    for (auto _ : state) {
        zan::factorPlannedBlockIlu0<N>(ilu, schedule, a);
        benchmark::DoNotOptimize(ilu.values.data());
    }
    state.counters["rows"] = a.rows;
}

}  // namespace

BENCHMARK(bmIluLevelFactorisation)
    ->ArgsProduct({{30}, {10}, {0, 1}})
    ->ArgsProduct({{100}, {40}, {0, 1}})
    ->ArgNames({"side", "layers", "levels"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(bmIluLevelSweeps)
    ->ArgsProduct({{30}, {10}, {0, 1}})
    ->ArgsProduct({{50, 70}, {20}, {0, 1, 2}})
    ->ArgsProduct({{100}, {40}, {0, 1, 2}})
    ->ArgNames({"side", "layers", "levels"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(bmStageTwo)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"cells", "in_sweeps"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bmIluFactorisation)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

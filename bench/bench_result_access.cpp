// Result access on the SPE9 example's results file: opening the case, reading a cell array from the
// file (cache miss) and from the cache (hit), and finding the cell under a point. The results file
// is ZAN_SPE9_RESULTS, else build/bench/spe9/spe9.sres.h5, made by
//   build/bin/zansim examples/spe9/spe9.dat --out build/bench/spe9/spe9

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "post/result_case.hpp"

namespace {

std::string resultsPath() {
    const char* env = std::getenv("ZAN_SPE9_RESULTS");
    return env ? env : "build/bench/spe9/spe9.sres.h5";
}

bool haveResults(benchmark::State& state) {
    if (std::filesystem::exists(resultsPath())) return true;
    state.SkipWithError(
        ("no results file " + resultsPath() + "; run zansim on examples/spe9/spe9.dat").c_str());
    return false;
}

void BM_Open(benchmark::State& state) {
    if (!haveResults(state)) return;
    for (auto _ : state) {
        const auto rc = post::ResultCase::open(resultsPath());
        benchmark::DoNotOptimize(rc->cellVolumes.data());
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// Every iteration asks for an array the cache does not hold: the last step's pressure after the
// cache was emptied.
void BM_ValuesMiss(benchmark::State& state) {
    if (!haveResults(state)) return;
    const auto rc = post::ResultCase::open(resultsPath());
    for (auto _ : state) {
        rc->clearCache();
        benchmark::DoNotOptimize(rc->values("PRESSURE", -1)->data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rc->cellCount()));
}
BENCHMARK(BM_ValuesMiss)->Unit(benchmark::kMicrosecond);

void BM_ValuesHit(benchmark::State& state) {
    if (!haveResults(state)) return;
    const auto rc = post::ResultCase::open(resultsPath());
    rc->values("PRESSURE", -1);
    for (auto _ : state) benchmark::DoNotOptimize(rc->values("PRESSURE", -1)->data());
}
BENCHMARK(BM_ValuesHit)->Unit(benchmark::kNanosecond);

// Points on a regular lattice through the model's bounding box, about one per cell.
void BM_FindCell(benchmark::State& state) {
    if (!haveResults(state)) return;
    const auto rc = post::ResultCase::open(resultsPath());
    rc->columnIndex();
    const int n = 24;
    std::int64_t found = 0;
    for (auto _ : state) {
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                for (int c = 0; c < n; ++c) {
                    const double x = rc->xmin + (a + 0.5) / n * (rc->xmax - rc->xmin);
                    const double y = rc->ymin + (b + 0.5) / n * (rc->ymax - rc->ymin);
                    const double z = rc->zmin + (c + 0.5) / n * (rc->zmax - rc->zmin);
                    found += rc->findCell(x, y, z) >= 0;
                }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * n * n * n);
}
BENCHMARK(BM_FindCell)->Unit(benchmark::kMillisecond);

}  // namespace

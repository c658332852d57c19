// The first image of the HDF5 results file (the grid's geometry and nine static arrays of doubles,
// shuffled and deflated at level 4 on the thread team, then stored) and one report step: 20 cell arrays of
// float values (shuffled and deflated at level 4, chunk by chunk on the thread team) written into a file of n
// cells, for SPE9's 9000 cells and the 1e5 and 1e6 boxes. The file is made afresh for each case in a private
// folder and removed afterwards; the counter "per_value" is the time of one step divided by the values it
// stores.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/sres_writer.hpp"

namespace {

constexpr int kArrays = 20;

// Smooth fields with some noise, as pressures and saturations are.
std::vector<zan::StepArray> stepArrays(std::int64_t n) {
    std::vector<zan::StepArray> arrays(kArrays);
    std::uint32_t state = 99u;
    for (int a = 0; a < kArrays; ++a) {
        arrays[static_cast<std::size_t>(a)].name = "ARRAY" + std::to_string(a);
        arrays[static_cast<std::size_t>(a)].unit.assign(1, '-');
        std::vector<float>& v = arrays[static_cast<std::size_t>(a)].values;
        v.resize(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            state = state * 1664525u + 1013904223u;
            v[static_cast<std::size_t>(i)] =
                static_cast<float>(100.0 * a + std::sin(1e-3 * static_cast<double>(i)) +
                                   1e-4 * static_cast<double>(state >> 20));
        }
    }
    return arrays;
}

// The geometry of c unit cells in rows of 250, layers of 100000 cells.
struct GridArrays {
    std::vector<double> points;
    std::vector<std::int32_t> cells, ijk, actnum;
};

GridArrays gridArrays(std::size_t c) {
    GridArrays g{std::vector<double>(24 * c), std::vector<std::int32_t>(8 * c),
                 std::vector<std::int32_t>(3 * c), std::vector<std::int32_t>(c, 1)};
    for (std::size_t i = 0; i < c; ++i) {
        for (std::size_t p = 0; p < 8; ++p) {
            g.points[(8 * i + p) * 3] = static_cast<double>(i % 250) + static_cast<double>(p & 1);
            g.points[(8 * i + p) * 3 + 1] =
                static_cast<double>(i / 250 % 400) + static_cast<double>((p >> 1) & 1);
            g.points[(8 * i + p) * 3 + 2] = 1000.0 + static_cast<double>(i / 100000 + ((p >> 2) & 1));
            g.cells[8 * i + p] = static_cast<std::int32_t>(8 * i + p);
        }
        g.ijk[3 * i] = static_cast<std::int32_t>(i % 250 + 1);
        g.ijk[3 * i + 1] = static_cast<std::int32_t>(i / 250 % 400 + 1);
        g.ijk[3 * i + 2] = static_cast<std::int32_t>(i / 100000 + 1);
    }
    return g;
}

void BM_SresReportStep(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    char folder[] = "/tmp/zan_bench_sres_XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
    {
        const GridArrays g = gridArrays(static_cast<std::size_t>(n));
        const std::vector<zan::StepArray> arrays = stepArrays(n);
        zan::SresWriter writer;
        writer.create(std::string(folder) + "/bench.sres.h5", "bench", "zansim", static_cast<std::int32_t>(n),
                      1, 1, g.points, g.cells, g.ijk, g.actnum);
        double t = 0.0;
        for (auto _ : state) writer.writeStepArrays(t += 1.0, arrays, {});
        state.counters["per_value"] =
            benchmark::Counter(static_cast<double>(n) * kArrays,
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    std::filesystem::remove_all(folder);
}

// The grid and nine static arrays of n cells, stored into a new file's image one array at a time
// (mode 0) or all arrays packed in one pass (mode 1), then the image written out.
void BM_SresStaticImage(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const bool together = state.range(1) != 0;
    char folder[] = "/tmp/zan_bench_sres_XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
    {
        const std::size_t c = static_cast<std::size_t>(n);
        const GridArrays g = gridArrays(c);
        // Depth-like, region-like and noisy arrays, as the run's static arrays are.
        std::vector<zan::StaticArray> statics(9);
        std::uint32_t seed = 7u;
        for (std::size_t a = 0; a < statics.size(); ++a) {
            statics[a].name = "STATIC" + std::to_string(a);
            statics[a].unit.assign(1, '-');
            statics[a].values.resize(c);
            for (std::size_t i = 0; i < c; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const double noise = static_cast<double>(seed >> 8) * 1e-7;
                statics[a].values[i] = a % 3 == 0   ? 9000.0 + static_cast<double>(i / 100000)
                                       : a % 3 == 1 ? 1.0
                                                    : noise;
            }
        }
        int k = 0;
        for (auto _ : state) {
            zan::SresWriter writer;
            writer.setRunFile(true);
            writer.create(std::string(folder) + "/static" + std::to_string(k++) + ".sres.h5", "bench",
                          "zansim", static_cast<std::int32_t>(n), 1, 1, g.points, g.cells, g.ijk, g.actnum);
            if (together) {
                writer.writeStatics(statics);
            } else {
                for (const zan::StaticArray& a : statics) writer.writeStatic(a.name, a.unit, a.values);
            }
            writer.finishImage();
        }
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_SresStaticImage)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The file grows by every step: few iterations keep it small.
BENCHMARK(BM_SresReportStep)->Arg(9000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SresReportStep)->Arg(100000)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SresReportStep)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

// The scan for unknowns no equation uses, done before every linear solve (pinUnusedUnknowns), on
// seven-point block systems (N = 3) of 1e4, 1e5 and 1e6 cells: without any such unknown (the usual
// case: one pass over the diagonal blocks) and with the pressure of one cell in a hundred unused (the
// candidates followed through every block).
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "sim/simulator.hpp"

namespace {

constexpr int N = 3;

struct Blocks {
    std::int32_t rows = 0;
    std::vector<std::int32_t> rowPtr, colIdx, diagPos;
    std::vector<double> values;
};

// An nx x ny x nz grid with its six neighbours per cell, every block filled with nonzero values.
Blocks grid(int nx, int ny, int nz) {
    Blocks b;
    b.rows = nx * ny * nz;
    b.rowPtr.push_back(0);
    const auto id = [&](int i, int j, int k) { return (k * ny + j) * nx + i; };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int c = id(i, j, k);
                const int around[7] = {k > 0 ? id(i, j, k - 1) : -1,      j > 0 ? id(i, j - 1, k) : -1,
                                       i > 0 ? id(i - 1, j, k) : -1,      c,
                                       i + 1 < nx ? id(i + 1, j, k) : -1, j + 1 < ny ? id(i, j + 1, k) : -1,
                                       k + 1 < nz ? id(i, j, k + 1) : -1};
                for (const int n : around) {
                    if (n < 0) continue;
                    if (n == c) b.diagPos.push_back(static_cast<std::int32_t>(b.colIdx.size()));
                    b.colIdx.push_back(n);
                }
                b.rowPtr.push_back(static_cast<std::int32_t>(b.colIdx.size()));
            }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(0.5, 2.0);
    b.values.resize(b.colIdx.size() * N * N);
    for (double& v : b.values) v = value(rng);
    return b;
}

Blocks gridFor(std::int64_t cells) {
    if (cells <= 10000) return grid(25, 40, 10);
    if (cells <= 100000) return grid(100, 100, 10);
    return grid(250, 400, 10);
}

void bmPinScan(benchmark::State& state) {
    Blocks b = gridFor(state.range(0));
    if (state.range(1) != 0) {
        // The pressure of every hundredth cell drops out of all equations.
        for (std::int32_t r = 0; r < b.rows; ++r)
            for (std::int32_t q = b.rowPtr[r]; q < b.rowPtr[r + 1]; ++q)
                if (b.colIdx[q] % 100 == 0)
                    for (int e = 0; e < N; ++e) b.values[static_cast<std::size_t>(q) * N * N + e * N] = 0.0;
    }
    const std::vector<double> unpinned = b.values;
    std::int32_t pinned = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.values = unpinned;
        state.ResumeTiming();
        pinned = zan::pinUnusedUnknowns(b.rows, N, b.rowPtr.data(), b.colIdx.data(), b.diagPos.data(),
                                        b.values.data());
        benchmark::DoNotOptimize(pinned);
    }
    state.counters["pinned"] = pinned;
    state.counters["cells"] = b.rows;
}

BENCHMARK(bmPinScan)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

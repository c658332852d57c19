// Grid build of a one-million-cell corner-point grid (100 x 100 x 100) with gently dipping layers and a
// fault across the middle of the i direction, so that the overlap search meets both matched and
// offset columns.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "grid/corner_arrays.hpp"
#include "grid/grid.hpp"

namespace {

constexpr std::int32_t kNi = 100, kNj = 100, kNk = 100;

std::vector<zan::CellCorners> faultedCornerPoint() {
    const double dx = 50.0, dy = 50.0, dz = 2.0, fault = 3.3;
    std::vector<double> coord;
    coord.reserve(6 * (kNi + 1) * (kNj + 1));
    for (int j = 0; j <= kNj; ++j) {
        for (int i = 0; i <= kNi; ++i) {
            const double x = i * dx, y = j * dy;
            coord.insert(coord.end(), {x, y, 1000.0, x + 0.02 * dx, y + 0.01 * dy, 1300.0});
        }
    }
    std::vector<double> zcorn(8 * static_cast<std::size_t>(kNi) * kNj * kNk);
    for (int k = 0; k < kNk; ++k)
        for (int lz = 0; lz < 2; ++lz)
            for (int j = 0; j < kNj; ++j)
                for (int ly = 0; ly < 2; ++ly)
                    for (int i = 0; i < kNi; ++i)
                        for (int lx = 0; lx < 2; ++lx) {
                            const double px = (i + lx) * dx, py = (j + ly) * dy;
                            const double top = 1000.0 + 0.01 * px + 0.005 * py + (i >= kNi / 2 ? fault : 0.0);
                            const std::size_t idx = static_cast<std::size_t>(2 * k + lz) * 4 * kNi * kNj +
                                                    static_cast<std::size_t>(2 * j + ly) * 2 * kNi +
                                                    (2 * i + lx);
                            zcorn[idx] = top + (k + lz) * dz;
                        }
    return zan::cornerPoint(kNi, kNj, kNk, coord, zcorn);
}

void BM_GridBuildCornerPoint1M(benchmark::State& state) {
    const std::vector<zan::CellCorners> corners = faultedCornerPoint();
    const std::size_t n = corners.size();
    zan::Grid::BuildInput input;
    input.permI.assign(n, 1e-13);
    input.permJ.assign(n, 1e-13);
    input.permK.assign(n, 1e-14);
    for (auto _ : state) {
        zan::Grid grid;
        grid.build(kNi, kNj, kNk, corners, {}, input, 1e-12);
        benchmark::DoNotOptimize(grid.connections.data());
        state.counters["connections"] = static_cast<double>(grid.connections.size());
        state.counters["nnc"] = grid.nonNeighbourCount;
    }
}
BENCHMARK(BM_GridBuildCornerPoint1M)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

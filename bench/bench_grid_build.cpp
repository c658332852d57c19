// Grid build of a one-million-cell corner-point grid (100 x 100 x 100) with gently dipping layers and a
// fault across the middle of the i direction, so that the overlap search meets both matched and
// offset columns. The geological route (MULTREGT and PINCH on a 100 x 100 x 50 model with thin
// layers) is timed against the native build of the same corners and reported as their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/case_spec.hpp"
#include "geo/connectivity.hpp"
#include "grid/cell_static.hpp"
#include "grid/corner_arrays.hpp"
#include "grid/geo_grid_input.hpp"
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

// The static cell records of the faulted grid with the default pore-volume floor (no cell is raised):
// the records and the floor's search for a cell to raise over every cell's neighbours.
void BM_CellStaticWithFloor1M(benchmark::State& state) {
    const std::vector<zan::CellCorners> corners = faultedCornerPoint();
    const std::size_t n = corners.size();
    zan::CaseSpec c;
    c.grid.ni = kNi;
    c.grid.nj = kNj;
    c.grid.nk = kNk;
    c.grid.porosity.resize(n);
    for (std::size_t g = 0; g < n; ++g) c.grid.porosity[g] = 0.1 + 0.1 * static_cast<double>(g % 17) / 17.0;
    c.grid.permI.assign(n, 1e-13);
    c.grid.permJ.assign(n, 1e-13);
    c.grid.permK.assign(n, 1e-14);
    c.satTables.resize(1);
    c.fluid.pvtRegions.resize(1);
    zan::Grid::BuildInput input;
    input.permI = c.grid.permI;
    input.permJ = c.grid.permJ;
    input.permK = c.grid.permK;
    zan::Grid grid;
    grid.build(kNi, kNj, kNk, corners, {}, input, 1e-12);
    for (auto _ : state) {
        const std::vector<zan::CellStatic> cells = zan::buildCellStatic(c, grid);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_CellStaticWithFloor1M)->Unit(benchmark::kMillisecond)->Iterations(10);

// 100 x 100 x 50 layers of 2 m, every fifth layer 0.0005 m thick (pinched out), two MULTNUM regions.
zan::geo::EclGridInput geologicalModel(zan::geo::Connectivity& conn) {
    constexpr std::int32_t ni = 100, nj = 100, nk = 50;
    const std::size_t n = std::size_t(ni) * nj * nk;
    std::vector<double> dx(n, 50.0), dy(n, 50.0), dz(n), tops(n, 1000.0);
    for (std::size_t c = 0; c < n; ++c) dz[c] = (c / (std::size_t(ni) * nj)) % 5 == 4 ? 0.0005 : 2.0;
    zan::geo::EclGridInput in;
    in.nx = ni;
    in.ny = nj;
    in.nz = nk;
    in.corners = zan::blockCentred(ni, nj, nk, dx, dy, dz, tops, 1);
    in.poro.assign(n, 0.2);
    in.buildInput.permI.assign(n, 1e-13);
    in.buildInput.permJ.assign(n, 1e-13);
    in.buildInput.permK.assign(n, 1e-14);
    std::vector<std::int32_t>& regions = conn.regionArrays["MULTNUM"];
    regions.resize(n);
    for (std::size_t c = 0; c < n; ++c) regions[c] = c % ni < ni / 2 ? 1 : 2;
    conn.multregt = {{1, 2, 0.5, 7, 0, "MULTNUM"}};
    conn.pinchOn = true;
    in.connectivity = &conn;
    return in;
}

void BM_GeologicalBuildRatio100x100x50(benchmark::State& state) {
    zan::geo::Connectivity conn;
    const zan::geo::EclGridInput in = geologicalModel(conn);
    using Clock = std::chrono::steady_clock;
    double native = 0.0, geological = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        zan::Grid plain;
        plain.build(in.nx, in.ny, in.nz, in.corners, {}, in.buildInput, 0.0);
        const auto t1 = Clock::now();
        zan::Grid grid;
        const zan::geo::GridImportStats stats = zan::geo::buildEclipseGrid(in, grid);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(grid.connections.data());
        native += std::chrono::duration<double>(t1 - t0).count();
        geological += std::chrono::duration<double>(t2 - t1).count();
        state.counters["pinchNnc"] = stats.nncPinch;
    }
    state.counters["ratio"] = geological / native;
}
BENCHMARK(BM_GeologicalBuildRatio100x100x50)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

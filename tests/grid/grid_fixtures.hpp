#pragma once
// Small corner arrays shared by the grid tests.

#include <cstdint>
#include <functional>
#include <vector>

#include "grid/corner_arrays.hpp"
#include "grid/grid.hpp"

namespace zan::testing {

inline std::vector<double> filled(std::size_t n, double v) {
    return std::vector<double>(n, v);
}

// nx x ny x nz boxes of the given sizes, stacked from depth 0.
inline std::vector<CellCorners> boxes(std::int32_t nx, std::int32_t ny, std::int32_t nz, double dx = 1.0,
                                      double dy = 1.0, double dz = 1.0) {
    const std::size_t n = static_cast<std::size_t>(nx) * ny * nz;
    return blockCentred(nx, ny, nz, filled(n, dx), filled(n, dy), filled(n, dz), filled(n, 0.0), 1);
}

// One cell spanning [x0, x1] x [y0, y1] whose top and bottom depths vary linearly with x.
inline CellCorners wedge(double x0, double x1, double y0, double y1, double top0, double top1, double bot0,
                         double bot1) {
    CellCorners c{};
    for (int m = 0; m < 8; ++m) {
        const bool hiX = (m & 1) != 0;
        const double z = (m & 4) ? (hiX ? bot1 : bot0) : (hiX ? top1 : top0);
        c[m] = {hiX ? x1 : x0, (m & 2) ? y1 : y0, z};
    }
    return c;
}

// Corner-point grid of unit cells on vertical pillars; column (i, j) starts at depth shift(i, j).
inline std::vector<CellCorners> shiftedColumns(std::int32_t ni, std::int32_t nj, std::int32_t nk,
                                               const std::function<double(int, int)>& shift) {
    std::vector<double> coord;
    for (int j = 0; j <= nj; ++j)
        for (int i = 0; i <= ni; ++i)
            coord.insert(coord.end(), {double(i), double(j), 0.0, double(i), double(j), 100.0});
    std::vector<double> zcorn(8 * static_cast<std::size_t>(ni) * nj * nk);
    for (int k = 0; k < nk; ++k)
        for (int lz = 0; lz < 2; ++lz)
            for (int j = 0; j < nj; ++j)
                for (int ly = 0; ly < 2; ++ly)
                    for (int i = 0; i < ni; ++i)
                        for (int lx = 0; lx < 2; ++lx) {
                            const std::size_t idx = static_cast<std::size_t>(2 * k + lz) * 4 * ni * nj +
                                                    static_cast<std::size_t>(2 * j + ly) * 2 * ni +
                                                    (2 * i + lx);
                            zcorn[idx] = shift(i, j) + k + lz;
                        }
    return cornerPoint(ni, nj, nk, coord, zcorn);
}

// Isotropic permeability for every cell.
inline Grid::BuildInput isotropic(std::size_t n, double k) {
    Grid::BuildInput in;
    in.permI = filled(n, k);
    in.permJ = filled(n, k);
    in.permK = filled(n, k);
    return in;
}

}  // namespace zan::testing

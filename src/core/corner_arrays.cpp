#include "core/corner_arrays.hpp"

#include <algorithm>
#include <stdexcept>

#include <omp.h>

#include "core/team_pages.hpp"
#include "core/thread_range.hpp"

namespace zan {

namespace {

// Grids of at most this many cells are laid out on the calling thread: the team's wake-up would cost
// more than the corners.
constexpr std::int64_t kTeamCellsMin = 20000;

// Products of dimensions in 64 bits; a negative dimension gives -1, which no array size matches.
std::int64_t product(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (a < 0 || b < 0 || c < 0) return -1;
    return a * b * c;
}

bool sizeIs(const std::vector<double>& v, std::int64_t n) {
    return n >= 0 && static_cast<std::int64_t>(v.size()) == n;
}

}  // namespace

std::vector<CellCorners> blockCentred(std::int32_t ni, std::int32_t nj, std::int32_t nk,
                                      const std::vector<double>& di, const std::vector<double>& dj,
                                      const std::vector<double>& dk, const std::vector<double>& tops,
                                      int accumulate) {
    const std::int64_t n = product(ni, nj, nk);
    if (!sizeIs(di, n) || !sizeIs(dj, n) || !sizeIs(dk, n) || !sizeIs(tops, n))
        throw std::runtime_error("blockCentred: array sizes must equal nx*ny*nz");
    std::vector<CellCorners> out;
    reserveOnTeam(out, static_cast<std::size_t>(n));
    out.resize(static_cast<std::size_t>(n));
    if (n == 0) return out;

    const std::size_t layer = static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj);
    // Running sums from 0 in index order: x along the row, y along the column of the layer, and the
    // thickness above each cell of a column (added to the first layer's top when accumulating). The
    // team splits the rows j; a part starts its y sums by adding the rows before it in order, so every
    // sum is the one-thread sum.
    const int parts = n > kTeamCellsMin && !omp_in_parallel() ? omp_get_max_threads() : 1;
#pragma omp parallel for schedule(static, 1) num_threads(parts) if (parts > 1)
    for (int part = 0; part < parts; ++part) {
        std::int32_t jBegin = 0, jEnd = 0;
        threadRange(nj, part, parts, jBegin, jEnd);
        const std::size_t firstCol = static_cast<std::size_t>(jBegin) * ni;
        std::vector<double> yRun(static_cast<std::size_t>(ni));
        std::vector<double> dkAbove(static_cast<std::size_t>(jEnd - jBegin) * ni, 0.0);
        for (std::int32_t k = 0; k < nk; ++k) {
            std::fill(yRun.begin(), yRun.end(), 0.0);
            for (std::int32_t j = 0; j < jBegin; ++j)
                for (std::int32_t i = 0; i < ni; ++i)
                    yRun[i] += dj[static_cast<std::size_t>(k) * layer + static_cast<std::size_t>(j) * ni + i];
            for (std::int32_t j = jBegin; j < jEnd; ++j) {
                double x0 = 0.0;
                for (std::int32_t i = 0; i < ni; ++i) {
                    const std::size_t col = static_cast<std::size_t>(j) * ni + i;
                    const std::size_t g = static_cast<std::size_t>(k) * layer + col;
                    const double x1 = x0 + di[g];
                    const double y0 = yRun[i];
                    const double y1 = y0 + dj[g];
                    double& above = dkAbove[col - firstCol];
                    const double z0 = (accumulate != 0 && k > 0) ? tops[col] + above : tops[g];
                    const double z1 = z0 + dk[g];
                    above += dk[g];
                    CellCorners& c = out[g];
                    for (int m = 0; m < 8; ++m)
                        c[m] = {(m & 1) ? x1 : x0, (m & 2) ? y1 : y0, (m & 4) ? z1 : z0};
                    x0 = x1;
                    yRun[i] = y1;
                }
            }
        }
    }
    return out;
}

std::vector<CellCorners> cornerPoint(std::int32_t ni, std::int32_t nj, std::int32_t nk,
                                     const std::vector<double>& coord, const std::vector<double>& zcorn,
                                     const std::vector<double>& cornerXY) {
    if (ni < 0 || nj < 0 || nk < 0)
        throw std::runtime_error("cornerPoint: grid dimensions must not be negative");
    const std::int64_t pillars = (static_cast<std::int64_t>(ni) + 1) * (static_cast<std::int64_t>(nj) + 1);
    const std::int64_t n = product(ni, nj, nk);
    if (!sizeIs(coord, 6 * pillars)) throw std::runtime_error("COORD must have 6*(NI+1)*(NJ+1) values");
    if (!sizeIs(zcorn, 8 * n)) throw std::runtime_error("ZCORN must have 8*NI*NJ*NK values");
    const bool explicitXY = !cornerXY.empty();
    if (explicitXY && !sizeIs(cornerXY, 16 * n))
        throw std::runtime_error("explicit corner x,y must have 2 values per ZCORN value");
    std::vector<CellCorners> out(static_cast<std::size_t>(n));
    if (n == 0) return out;

    const std::size_t sheet = 4 * static_cast<std::size_t>(ni) * nj;  // corner depths of one k-side
    const std::size_t row = 2 * static_cast<std::size_t>(ni);
    for (std::int32_t k = 0; k < nk; ++k) {
        for (std::int32_t j = 0; j < nj; ++j) {
            for (std::int32_t i = 0; i < ni; ++i) {
                CellCorners& c = out[(static_cast<std::size_t>(k) * nj + j) * ni + i];
                for (int m = 0; m < 8; ++m) {
                    const int lx = m & 1, ly = (m >> 1) & 1, lz = (m >> 2) & 1;
                    const std::size_t zi = (2 * static_cast<std::size_t>(k) + lz) * sheet +
                                           (2 * static_cast<std::size_t>(j) + ly) * row + (2 * i + lx);
                    const double z = zcorn[zi];
                    if (explicitXY) {
                        c[m] = {cornerXY[2 * zi], cornerXY[2 * zi + 1], z};
                        continue;
                    }
                    const std::size_t p = 6 * ((static_cast<std::size_t>(j) + ly) * (ni + 1) + (i + lx));
                    const double xt = coord[p], yt = coord[p + 1], zt = coord[p + 2];
                    const double xb = coord[p + 3], yb = coord[p + 4], zb = coord[p + 5];
                    // Not clamped: corners beyond the pillar's ends lie on its extension.
                    const double t = (zt != zb) ? (z - zt) / (zb - zt) : 0.0;
                    c[m] = {xt + t * (xb - xt), yt + t * (yb - yt), z};
                }
            }
        }
    }
    return out;
}

bool gridSpecCorners(const GridSpec& g, std::vector<CellCorners>& corners) {
    if (g.kind == GridKind::Corner) {
        corners = cornerPoint(g.ni, g.nj, g.nk, g.coord, g.zcorn, g.cornerXY);
        return true;
    }
    if ((g.kind != GridKind::Cartesian && g.kind != GridKind::Variable) || g.dtop.empty() ||
        g.dualMode != DualMode::Single)
        return false;
    std::vector<double> tops(static_cast<std::size_t>(g.cellCount()), 0.0);
    for (std::size_t c = 0; c < g.dtop.size() && c < tops.size(); ++c) tops[c] = g.dtop[c];
    corners = blockCentred(g.ni, g.nj, g.nk, g.di, g.dj, g.dk, tops, 1);
    return true;
}

}  // namespace zan

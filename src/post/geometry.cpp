// Cell centres and volumes, the bounding box, dual-porosity layering and the areal column index.
#include <algorithm>
#include <cmath>

#include "post/result_case.hpp"

namespace post {

namespace {

double det3(const double* a, const double* b, const double* c) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                              {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

double faceMeanZ(const ResultCase& rc, std::size_t cell, int first) {
    double z = 0.0;
    for (int k = first; k < first + 4; ++k) z += rc.corner(cell, k)[2];
    return 0.25 * z;
}

}  // namespace

void ResultCase::computeGeometry() {
    const std::size_t n = cellCount();
    cellCenters.assign(n, {0.0, 0.0, 0.0});
    cellVolumes.assign(n, 0.0);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    auto extend = [&](const double* p) {
        for (int d = 0; d < 3; ++d) {
            lo[d] = std::min(lo[d], p[d]);
            hi[d] = std::max(hi[d], p[d]);
        }
    };
    bool any = false;
    for (std::size_t c = 0; c < n; ++c) {
        if (!actnum.empty() && actnum[c] == 0) continue;
        for (int k = 0; k < 8; ++k) extend(corner(c, k));
        any = true;
    }
    if (!any)
        for (std::size_t p = 0; p + 2 < points.size(); p += 3) extend(&points[p]);
    xmin = lo[0], ymin = lo[1], zmin = lo[2], xmax = hi[0], ymax = hi[1], zmax = hi[2];

    for (std::size_t c = 0; c < n; ++c) {
        double centre[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 8; ++k)
            for (int d = 0; d < 3; ++d) centre[d] += 0.125 * corner(c, k)[d];
        double six = 0.0;
        for (const auto& face : kFaces) {
            double m[3] = {0.0, 0.0, 0.0};
            for (int e = 0; e < 4; ++e)
                for (int d = 0; d < 3; ++d) m[d] += 0.25 * corner(c, face[e])[d];
            for (int e = 0; e < 4; ++e) {
                const double* p = corner(c, face[e]);
                const double* q = corner(c, face[(e + 1) % 4]);
                double a[3], b[3], mm[3];
                for (int d = 0; d < 3; ++d) {
                    a[d] = p[d] - centre[d];
                    b[d] = q[d] - centre[d];
                    mm[d] = m[d] - centre[d];
                }
                six += det3(a, b, mm);
            }
        }
        cellCenters[c] = {centre[0], centre[1], centre[2]};
        cellVolumes[c] = std::abs(six / 6.0);
    }

    layersPerContinuum = 0;
    if (nz > 1 && nz % 2 == 0 && ijk.size() == 3 * n) {
        const int h = nz / 2;
        const std::size_t g = static_cast<std::size_t>(nx) * ny * h;
        if (g < 1) {
            layersPerContinuum = h;
        } else {
            const double t = 1e-9 * std::max({zmax - zmin, ymax - ymin, xmax - xmin, 1.0});
            bool same = true;
            for (std::size_t q = 0; q < g && same; ++q)
                for (int k = 0; k < 8 && same; ++k)
                    for (int d = 0; d < 3 && same; ++d)
                        same = std::abs(corner(q, k)[d] - corner(q + g, k)[d]) <= t;
            if (same) layersPerContinuum = h;
        }
    }
}

double ResultCase::cellTopZ(int cell) const {
    return faceMeanZ(*this, static_cast<std::size_t>(cell), 4);
}
double ResultCase::cellBottomZ(int cell) const {
    return faceMeanZ(*this, static_cast<std::size_t>(cell), 0);
}

double ResultCase::meanColumnThickness() const {
    const std::size_t n = cellCount();
    if (n < 1) return zmax - zmin;
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t c = 0; c < n; ++c) {
        if (!actnum.empty() && actnum[c] == 0) continue;
        sum += std::abs(faceMeanZ(*this, c, 4) - faceMeanZ(*this, c, 0));
        ++count;
    }
    if (count == 0) return zmax - zmin;
    return sum / static_cast<double>(count) * (layersPerContinuum > 0 ? layersPerContinuum : nz);
}

double ResultCase::autoZScale() const {
    const double hv = std::max(xmax - xmin, ymax - ymin);
    const double a = 0.3 * hv / std::max(1e-9, zmax - zmin);
    const double b = 0.25 * hv / std::max(1e-9, meanColumnThickness());
    return std::clamp(std::round(std::min(a, b)), 1.0, 20.0);
}

bool ColumnQuad::invertBilinear(double x, double y, double& u, double& v) const {
    double uu = 0.5, vv = 0.5;
    const auto& q = xy;
    for (int it = 0; it < 20; ++it) {
        const double w0 = (1 - uu) * (1 - vv), w1 = uu * (1 - vv), w2 = uu * vv, w3 = (1 - uu) * vv;
        const double px = w0 * q[0] + w1 * q[2] + w2 * q[4] + w3 * q[6] - x;
        const double py = w0 * q[1] + w1 * q[3] + w2 * q[5] + w3 * q[7] - y;
        const double dxu = -(1 - vv) * q[0] + (1 - vv) * q[2] + vv * q[4] - vv * q[6];
        const double dyu = -(1 - vv) * q[1] + (1 - vv) * q[3] + vv * q[5] - vv * q[7];
        const double dxv = -(1 - uu) * q[0] - uu * q[2] + uu * q[4] + (1 - uu) * q[6];
        const double dyv = -(1 - uu) * q[1] - uu * q[3] + uu * q[5] + (1 - uu) * q[7];
        const double det = dxu * dyv - dxv * dyu;
        if (std::abs(det) < 1e-300) return false;
        const double du = (px * dyv - py * dxv) / det;
        const double dv = (dxu * py - dyu * px) / det;
        uu -= du;
        vv -= dv;
        u = uu;
        v = vv;
        if (std::abs(du) + std::abs(dv) < 1e-12) break;
    }
    return uu >= -1e-9 && uu <= 1.000000001 && vv >= -1e-9 && vv <= 1.000000001;
}

ColumnQuad ResultCase::topFaceQuad(std::size_t column) const {
    ColumnQuad q;
    for (int k = 0; k < 4; ++k) {
        q.xy[2 * k] = corner(column, 4 + k)[0];
        q.xy[2 * k + 1] = corner(column, 4 + k)[1];
    }
    return q;
}

void ResultCase::buildColumnIndex() {
    const std::size_t m = static_cast<std::size_t>(nx) * ny;
    columnQuads.assign(m, ColumnQuad{});
    double qx0 = 1e300, qx1 = -1e300, qy0 = 1e300, qy1 = -1e300;
    for (std::size_t c = 0; c < m; ++c) {
        columnQuads[c] = topFaceQuad(c);
        for (int k = 0; k < 4; ++k) {
            qx0 = std::min(qx0, columnQuads[c].xy[2 * k]);
            qx1 = std::max(qx1, columnQuads[c].xy[2 * k]);
            qy0 = std::min(qy0, columnQuads[c].xy[2 * k + 1]);
            qy1 = std::max(qy1, columnQuads[c].xy[2 * k + 1]);
        }
    }
    binNx = std::min(nx, 512);
    binNy = std::min(ny, 512);
    binX0 = qx0;
    binY0 = qy0;
    binDx = std::max(1e-12, (qx1 - qx0) / binNx);
    binDy = std::max(1e-12, (qy1 - qy0) / binNy);
    columnBins.assign(static_cast<std::size_t>(binNx) * binNy, {});
    auto binOf = [](double x, double x0, double dx, int count) {
        return std::clamp(static_cast<int>((x - x0) / dx), 0, count - 1);
    };
    for (std::size_t c = 0; c < m; ++c) {
        const auto& q = columnQuads[c].xy;
        const double cx0 = std::min({q[0], q[2], q[4], q[6]}), cx1 = std::max({q[0], q[2], q[4], q[6]});
        const double cy0 = std::min({q[1], q[3], q[5], q[7]}), cy1 = std::max({q[1], q[3], q[5], q[7]});
        const int bx0 = binOf(cx0, binX0, binDx, binNx), bx1 = binOf(cx1, binX0, binDx, binNx);
        const int by0 = binOf(cy0, binY0, binDy, binNy), by1 = binOf(cy1, binY0, binDy, binNy);
        for (int by = by0; by <= by1; ++by)
            for (int bx = bx0; bx <= bx1; ++bx)
                columnBins[static_cast<std::size_t>(bx + by * binNx)].push_back(static_cast<std::int32_t>(c));
    }
}

void ResultCase::columnIndex() {
    std::call_once(indexOnce_, [this] {
        if (columnQuads.empty() && nx > 0 && ny > 0 && nz > 0) buildColumnIndex();
    });
}

int ResultCase::findColumn(double x, double y) {
    columnIndex();
    if (columnQuads.empty() || binNx <= 0 || binNy <= 0) return -1;
    const double fx = std::floor((x - binX0) / binDx), fy = std::floor((y - binY0) / binDy);
    if (!(fx >= -1 && fy >= -1 && fx <= binNx && fy <= binNy)) return -1;
    const int bx = std::clamp(static_cast<int>(fx), 0, binNx - 1);
    const int by = std::clamp(static_cast<int>(fy), 0, binNy - 1);
    double u = 0, v = 0;
    for (const std::int32_t c : columnBins[static_cast<std::size_t>(bx + by * binNx)])
        if (columnQuads[static_cast<std::size_t>(c)].invertBilinear(x, y, u, v)) return c;
    return -1;
}

int ResultCase::findCell(double x, double y, double z) {
    const int col = findColumn(x, y);
    if (col < 0 || nz <= 0) return -1;
    double u = 0, v = 0;
    columnQuads[static_cast<std::size_t>(col)].invertBilinear(x, y, u, v);
    const double w[4] = {(1 - u) * (1 - v), u * (1 - v), u * v, (1 - u) * v};
    for (int k = 0; k < nz; ++k) {
        const std::size_t cell = static_cast<std::size_t>(col) + static_cast<std::size_t>(nx) * ny * k;
        double top = 0, bottom = 0;
        for (int q = 0; q < 4; ++q) {
            top += w[q] * corner(cell, 4 + q)[2];
            bottom += w[q] * corner(cell, q)[2];
        }
        if (bottom - 1e-9 <= z && z <= top + 1e-9) return static_cast<int>(cell);
    }
    return -1;
}

void ResultCase::fillWellPathsFromCells() {
    double lo = 1e300, hi = -1e300;
    for (std::size_t p = 2; p < points.size(); p += 3) {
        lo = std::min(lo, points[p]);
        hi = std::max(hi, points[p]);
    }
    for (Well& w : wells) {
        if (!w.path.empty() || w.cells.empty()) continue;
        const auto& head = cellCenters[static_cast<std::size_t>(w.cells.front())];
        w.path.push_back({head[0], head[1], hi + 0.08 * (hi - lo)});
        for (const std::int32_t c : w.cells) w.path.push_back(cellCenters[static_cast<std::size_t>(c)]);
    }
}

}  // namespace post

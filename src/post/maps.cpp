#include "post/maps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "post/analysis.hpp"

namespace post {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool included(const ResultCase& rc, const std::vector<std::int32_t>& mask, std::size_t cell) {
    return rc.actnum[cell] != 0 && (mask.empty() || mask[cell] != 0);
}

}  // namespace

MapAggregation parseMapAggregation(const std::string& word) {
    const std::string w = toUpper(word);
    const std::pair<const char*, MapAggregation> words[] = {
        {"SUM", MapAggregation::SUM},
        {"COLUMN", MapAggregation::COLUMN},
        {"SUM_PER_AREA", MapAggregation::COLUMN},
        {"AREAL_DENSITY", MapAggregation::COLUMN},
        {"MEAN", MapAggregation::MEAN},
        {"VOLUME_MEAN", MapAggregation::VOLUME_MEAN},
        {"PORV_MEAN", MapAggregation::PORV_MEAN},
        {"MAX", MapAggregation::MAX},
        {"MIN", MapAggregation::MIN},
        {"TOP", MapAggregation::TOP},
        {"BOTTOM", MapAggregation::BOTTOM},
        {"THICKNESS", MapAggregation::THICKNESS},
        {"COUNT", MapAggregation::COUNT},
    };
    for (const auto& [name, a] : words)
        if (w == name) return a;
    throw std::runtime_error("unknown map aggregation '" + word + "'");
}

MapGrid arealMap(ResultCase& rc, const std::vector<double>& values, MapAggregation aggregation,
                 const std::vector<std::int32_t>& mask) {
    MapGrid map;
    map.nx = rc.nx;
    map.ny = rc.ny;
    const std::size_t columns = static_cast<std::size_t>(rc.nx) * rc.ny;
    map.values.assign(columns, kNaN);
    map.quads.resize(columns);
    for (std::size_t c = 0; c < columns && rc.nz > 0; ++c) map.quads[c] = rc.topFaceQuad(c);
    Values porv;
    const std::vector<double>* weights = &rc.cellVolumes;
    if (aggregation == MapAggregation::PORV_MEAN && rc.hasProperty("PORV")) {
        porv = rc.values("PORV", 0);
        weights = porv.get();
    }
    for (std::size_t c = 0; c < columns; ++c) {
        std::size_t n = 0, nonZero = 0;
        double sum = 0, wsum = 0, wvsum = 0, lo = 1e300, hi = -1e300, first = kNaN, last = kNaN, thick = 0;
        for (int k = 0; k < rc.nz; ++k) {
            const std::size_t cell = c + columns * static_cast<std::size_t>(k);
            const double v = values[cell];
            if (!included(rc, mask, cell) || std::isnan(v)) continue;
            if (n++ == 0) first = v;
            last = v;
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            wsum += (*weights)[cell];
            wvsum += v * (*weights)[cell];
            if (v != 0.0) {
                ++nonZero;
                thick += rc.cellTopZ(static_cast<int>(cell)) - rc.cellBottomZ(static_cast<int>(cell));
            }
        }
        if (n == 0) continue;
        double r = kNaN;
        switch (aggregation) {
            case MapAggregation::SUM:
                r = sum;
                break;
            case MapAggregation::COLUMN: {
                const double area = quadArea(map.quads[c].xy.data());
                r = area > 0.0 ? sum / area : kNaN;
                break;
            }
            case MapAggregation::MEAN:
                r = sum / static_cast<double>(n);
                break;
            case MapAggregation::VOLUME_MEAN:
            case MapAggregation::PORV_MEAN:
                r = wsum > 0.0 ? wvsum / wsum : kNaN;
                break;
            case MapAggregation::MAX:
                r = hi;
                break;
            case MapAggregation::MIN:
                r = lo;
                break;
            case MapAggregation::TOP:
                r = first;
                break;
            case MapAggregation::BOTTOM:
                r = last;
                break;
            case MapAggregation::THICKNESS:
                r = thick;
                break;
            case MapAggregation::COUNT:
                r = static_cast<double>(nonZero);
                break;
        }
        map.values[c] = r;
    }
    return map;
}

Section ijSection(ResultCase& rc, const std::vector<double>& values, char axis, int index,
                  const std::vector<std::int32_t>& mask) {
    const bool alongI = axis == 'J' || axis == 'j';
    if (alongI && (index < 1 || index > rc.ny)) throw std::runtime_error("section: J index out of range");
    if (!alongI && (index < 1 || index > rc.nx)) throw std::runtime_error("section: I index out of range");
    Section s;
    s.axisLabel = std::string(alongI ? "X [" : "Y [") + rc.lengthUnit + "]";
    // Corner pairs whose midpoints cut the cell in its middle plane.
    static constexpr int kAlongI[4][2] = {{0, 3}, {1, 2}, {5, 6}, {4, 7}};
    static constexpr int kAlongJ[4][2] = {{0, 1}, {3, 2}, {7, 6}, {4, 5}};
    const auto& pairs = alongI ? kAlongI : kAlongJ;
    const int h = alongI ? 0 : 1;
    double lo = 1e300, hi = -1e300;
    const int run = alongI ? rc.nx : rc.ny;
    for (int k = 0; k < rc.nz; ++k)
        for (int t = 0; t < run; ++t) {
            const int i = alongI ? t : index - 1, j = alongI ? index - 1 : t;
            const std::size_t cell = static_cast<std::size_t>(i + rc.nx * (j + rc.ny * k));
            if (!included(rc, mask, cell)) continue;
            std::array<std::array<double, 2>, 4> q{};
            for (int p = 0; p < 4; ++p) {
                const double* a = rc.corner(cell, pairs[p][0]);
                const double* b = rc.corner(cell, pairs[p][1]);
                q[p] = {0.5 * (a[h] + b[h]), 0.5 * (a[2] + b[2])};
                lo = std::min(lo, q[p][0]);
                hi = std::max(hi, q[p][0]);
            }
            s.quads.push_back(q);
            s.values.push_back(values[cell]);
            s.cells.push_back(static_cast<std::int32_t>(cell));
        }
    s.extent = hi - lo;
    return s;
}

Section polylineSection(ResultCase& rc, const std::vector<double>& values,
                        const std::vector<std::array<double, 2>>& polyline, int samples,
                        const std::vector<std::int32_t>& mask) {
    if (polyline.size() < 2) throw std::runtime_error("section: polyline needs at least 2 points");
    std::vector<double> d(polyline.size(), 0.0);
    for (std::size_t i = 1; i < polyline.size(); ++i)
        d[i] =
            d[i - 1] + std::hypot(polyline[i][0] - polyline[i - 1][0], polyline[i][1] - polyline[i - 1][1]);
    const double total = d.back();
    Section s;
    s.extent = total;
    s.axisLabel = "Distance along section [" + rc.lengthUnit + "]";
    const int count = std::max(2, samples);
    std::vector<int> column(static_cast<std::size_t>(count));
    for (int t = 0; t < count; ++t) {
        const double at = (t + 0.5) * total / count;
        std::size_t seg = 0;
        while (seg + 2 < polyline.size() && d[seg + 1] < at) ++seg;
        const double len = d[seg + 1] - d[seg];
        const double f = len > 0.0 ? (at - d[seg]) / len : 0.0;
        const double x = polyline[seg][0] + f * (polyline[seg + 1][0] - polyline[seg][0]);
        const double y = polyline[seg][1] + f * (polyline[seg + 1][1] - polyline[seg][1]);
        column[static_cast<std::size_t>(t)] = rc.findColumn(x, y);
    }
    const std::size_t layerCells = static_cast<std::size_t>(rc.nx) * rc.ny;
    for (int a = 0; a < count;) {
        int b = a + 1;
        while (b < count && column[static_cast<std::size_t>(b)] == column[static_cast<std::size_t>(a)]) ++b;
        const int c = column[static_cast<std::size_t>(a)];
        const double from = a * total / count, to = b < count ? b * total / count : total;
        if (c >= 0 && from < to) {
            for (int k = 0; k < rc.nz; ++k) {
                const std::size_t cell =
                    static_cast<std::size_t>(c) + layerCells * static_cast<std::size_t>(k);
                if (!included(rc, mask, cell)) continue;
                const double zb = rc.cellBottomZ(static_cast<int>(cell)),
                             zt = rc.cellTopZ(static_cast<int>(cell));
                s.quads.push_back({{{from, zb}, {to, zb}, {to, zt}, {from, zt}}});
                s.values.push_back(values[cell]);
                s.cells.push_back(static_cast<std::int32_t>(cell));
            }
        }
        a = b;
    }
    return s;
}

WellLog sampleAlongPath(ResultCase& rc, const std::vector<std::array<double, 3>>& path,
                        const std::vector<double>& values, double spacing) {
    WellLog log;
    auto add = [&](double md, double z, int cell) {
        log.md.push_back(md);
        log.depth.push_back(-z);
        log.z.push_back(z);
        log.values.push_back(values[static_cast<std::size_t>(cell)]);
        log.cells.push_back(cell);
    };
    if (path.empty()) return log;
    if (path.size() == 1) {
        const int cell = rc.findCell(path[0][0], path[0][1], path[0][2]);
        if (cell >= 0) add(0.0, path[0][2], cell);
        return log;
    }
    const double h =
        spacing > 0.0 ? spacing : std::max(0.001, (rc.zmax - rc.zmin) / std::max(rc.nz, 1) * 0.125);
    int current = -1;
    double lastZ = 0.0, done = 0.0;
    for (std::size_t s = 0; s + 1 < path.size(); ++s) {
        const auto& p = path[s];
        const auto& q = path[s + 1];
        const double l = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                   (q[2] - p[2]) * (q[2] - p[2]));
        const int m = std::max(1, static_cast<int>(std::ceil(l / h)));
        for (int i = s == 0 ? 0 : 1; i <= m; ++i) {
            const double f = static_cast<double>(i) / m;
            const double x = p[0] + f * (q[0] - p[0]), y = p[1] + f * (q[1] - p[1]),
                         z = p[2] + f * (q[2] - p[2]);
            const double md = done + f * l;
            const int cell = rc.findCell(x, y, z);
            if (cell != current) {
                if (current >= 0) add(md, lastZ, current);
                current = cell >= 0 && rc.actnum[static_cast<std::size_t>(cell)] != 0 ? cell : -1;
                if (current >= 0) add(md, z, current);
            }
            lastZ = z;
        }
        done += l;
    }
    if (current >= 0) add(done, lastZ, current);
    return log;
}

}  // namespace post

#include "post/analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "post/format.hpp"
#include "post/output_file.hpp"

namespace post {

namespace {

bool selected(const std::vector<std::int32_t>& mask, std::size_t i) {
    return mask.empty() || mask[i] != 0;
}

bool inBox(const CellFilter::Box& b, const std::int32_t* ijk) {
    return b.i1 <= ijk[0] && ijk[0] <= b.i2 && b.j1 <= ijk[1] && ijk[1] <= b.j2 && b.k1 <= ijk[2] &&
           ijk[2] <= b.k2;
}

// Box and ACTNUM selection of the cell `cell` of the grid.
std::int32_t boxSelection(const CellFilter& f, const ResultCase& rc, std::size_t cell, bool hasInclude) {
    const std::int32_t* ijk = &rc.ijk[3 * cell];
    bool keep = !hasInclude;
    for (const auto& b : f.boxes)
        if (!b.exclude && inBox(b, ijk)) keep = true;
    for (const auto& b : f.boxes)
        if (b.exclude && inBox(b, ijk)) keep = false;
    if (f.activeOnly && !rc.actnum.empty() && rc.actnum[cell] == 0) keep = false;
    return keep ? 1 : 0;
}

void applyRange(const CellFilter::Range& r, const std::vector<double>& v, std::vector<std::int32_t>& mask) {
    const std::size_t m = std::min(mask.size(), v.size());
    for (std::size_t i = 0; i < m; ++i) {
        const bool inside = r.lo <= v[i] && v[i] <= r.hi;
        if (inside == r.outside) mask[i] = 0;
    }
}

bool hasIncludeBox(const CellFilter& f) {
    return std::any_of(f.boxes.begin(), f.boxes.end(), [](const CellFilter::Box& b) { return !b.exclude; });
}

}  // namespace

std::vector<std::int32_t> CellFilter::mask(ResultCase& rc, int step) const {
    const std::size_t n = rc.cellCount();
    std::vector<std::int32_t> m(n, 1);
    const bool include = hasIncludeBox(*this);
    for (std::size_t c = 0; c < n; ++c) m[c] = boxSelection(*this, rc, c, include);
    for (const Range& r : ranges) applyRange(r, *rc.values(r.property, step), m);
    return m;
}

std::vector<std::int32_t> CellFilter::lgrMask(ResultCase& rc, int step) const {
    const std::size_t n = rc.lgrParent.size();
    std::vector<std::int32_t> m(n, 1);
    const bool include = hasIncludeBox(*this);
    for (std::size_t c = 0; c < n; ++c)
        m[c] = boxSelection(*this, rc, static_cast<std::size_t>(rc.lgrParent[c]), include);
    for (const Range& r : ranges) applyRange(r, rc.lgrValues(r.property, step), m);
    return m;
}

Stats cellStats(const std::vector<double>& values, const std::vector<std::int32_t>& mask,
                const std::vector<double>& weights) {
    Stats s;
    std::vector<double> v;
    double weightTotal = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!selected(mask, i) || std::isnan(values[i])) continue;
        const double w = weights.empty() ? 1.0 : weights[i];
        v.push_back(values[i]);
        s.weightedSum += w * values[i];
        weightTotal += w;
    }
    if (v.empty()) {
        s.weightedSum = 0.0;
        return s;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    s.count = n;
    s.min = v.front();
    s.max = v.back();
    for (const double x : v) s.sum += x;
    s.mean = s.sum / static_cast<double>(n);
    double sq = 0.0;
    for (const double x : v) sq += (x - s.mean) * (x - s.mean);
    s.stddev = std::sqrt(sq / static_cast<double>(n));
    s.weightedMean = weightTotal > 0.0 ? s.weightedSum / weightTotal : Stats::kNaN;
    auto percentile = [&](double q) {
        const double pos = static_cast<double>(n - 1) * q;
        const std::size_t i = static_cast<std::size_t>(std::floor(pos));
        const double f = pos - static_cast<double>(i);
        return i + 1 >= n ? v[i] : v[i] * (1.0 - f) + v[i + 1] * f;
    };
    s.p10 = percentile(0.1);
    s.p50 = percentile(0.5);
    s.p90 = percentile(0.9);
    return s;
}

Histogram histogram(const std::vector<double>& values, const std::vector<std::int32_t>& mask, int bins,
                    double lo, double hi, bool logScale, const std::vector<double>& weights) {
    const int n = std::max(1, bins);
    auto usable = [&](std::size_t i) {
        return selected(mask, i) && !std::isnan(values[i]) && (!logScale || values[i] > 0.0);
    };
    double dmin = 1e300, dmax = -1e300;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!usable(i)) continue;
        dmin = std::min(dmin, values[i]);
        dmax = std::max(dmax, values[i]);
    }
    if (std::isnan(lo)) lo = dmin;
    if (std::isnan(hi)) hi = dmax;
    if (lo > hi) {
        lo = 0.0;
        hi = 1.0;
    } else if (lo == hi) {
        hi = lo == 0.0 ? 1.0 : lo + std::fabs(lo) * 1e-6;
    }
    // A logarithmic range cannot start at or below 0: it starts four decades below its top.
    if (logScale && lo <= 0.0) {
        if (hi <= 0.0) hi = 1.0;
        lo = hi * 1e-4;
    }
    Histogram h;
    h.lo = lo;
    h.hi = hi;
    h.logScale = logScale;
    const double L = logScale ? std::log10(lo) : lo;
    const double H = logScale ? std::log10(hi) : hi;
    const double W = H - L;
    h.edges.resize(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double e = (i * W) / n + L;
        h.edges[static_cast<std::size_t>(i)] = logScale ? std::pow(10.0, e) : e;
    }
    h.counts.assign(static_cast<std::size_t>(n), 0.0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!usable(i)) continue;
        const double t = logScale ? std::log10(values[i]) : values[i];
        if (t < L || t > H) continue;
        const int b = std::min(n - 1, static_cast<int>(((t - L) / W) * n));
        h.counts[static_cast<std::size_t>(b)] += weights.empty() ? 1.0 : weights[i];
    }
    return h;
}

std::map<int, Stats> regionStats(const std::vector<double>& values, const std::vector<double>& regions,
                                 const std::vector<std::int32_t>& mask, const std::vector<double>& weights) {
    std::set<int> numbers;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (selected(mask, i) && !std::isnan(regions[i]))
            numbers.insert(static_cast<int>(std::round(regions[i])));
    std::map<int, Stats> out;
    for (const int g : numbers) {
        std::vector<std::int32_t> m(values.size(), 0);
        for (std::size_t i = 0; i < values.size(); ++i)
            m[i] = selected(mask, i) && !std::isnan(regions[i]) && std::round(regions[i]) == g ? 1 : 0;
        out[g] = cellStats(values, m, weights);
    }
    return out;
}

double quadArea(const double* q) {
    double s = 0.0;
    for (int k = 0; k < 4; ++k) {
        const int l = (k + 1) % 4;
        s += q[2 * k] * q[2 * l + 1] - q[2 * l] * q[2 * k + 1];
    }
    return 0.5 * std::fabs(s);
}

PlumeMetrics plumeMetrics(ResultCase& rc, int step, double sgMin, double xMin) {
    PlumeMetrics pm;
    const int n = rc.stepCount();
    if (n > 0) pm.time = rc.stepTimes[static_cast<std::size_t>(rc.clampStep(step))];
    auto fetch = [&](const char* name) -> Values {
        return rc.hasProperty(name) ? rc.values(name, step) : nullptr;
    };
    const Values sgas = fetch("SGAS"), xco2 = fetch("XCO2"), co2 = fetch("CO2"), gas = fetch("CO2GAS"),
                 dis = fetch("CO2DIS"), trap = fetch("CO2TRAP");
    std::vector<std::array<double, 2>> injectors;
    for (const Well& w : rc.wells)
        if (toUpper(w.type) == "INJECTOR" && !w.path.empty())
            injectors.push_back({w.path.back()[0], w.path.back()[1]});

    const std::size_t cells = rc.cellCount();
    const std::size_t columns = static_cast<std::size_t>(rc.nx) * rc.ny;
    std::vector<std::uint8_t> marked(columns, 0);
    double top = -1e300, bottom = 1e300, wx = 0, wy = 0, wz = 0, wsum = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        if (rc.actnum[c] == 0) continue;
        if (co2) pm.co2Total += (*co2)[c];
        if (gas) pm.co2Gas += (*gas)[c];
        if (dis) pm.co2Dissolved += (*dis)[c];
        if (trap) pm.co2Trapped += (*trap)[c];
        const bool plume = (sgas && (*sgas)[c] > sgMin) || (xco2 && (*xco2)[c] > xMin);
        if (!plume) continue;
        pm.plumeVolume += rc.cellVolumes[c];
        marked[c % columns] = 1;
        const double w = co2 ? (*co2)[c] : rc.cellVolumes[c];
        const auto& p = rc.cellCenters[c];
        wx += w * p[0];
        wy += w * p[1];
        wz += w * p[2];
        wsum += w;
        top = std::max(top, rc.cellTopZ(static_cast<int>(c)));
        bottom = std::min(bottom, rc.cellBottomZ(static_cast<int>(c)));
        if (!injectors.empty()) {
            double nearest = 1e300;
            for (const auto& q : injectors) nearest = std::min(nearest, std::hypot(p[0] - q[0], p[1] - q[1]));
            pm.maxDistance = std::max(pm.maxDistance, nearest);
        }
    }
    if (wsum > 0.0) {
        pm.centroidX = wx / wsum;
        pm.centroidY = wy / wsum;
        pm.centroidZ = wz / wsum;
    }
    pm.plumeTop = top;
    pm.plumeBottom = bottom;
    if (bottom > top) pm.plumeTop = pm.plumeBottom = Stats::kNaN;
    for (std::size_t col = 0; col < columns; ++col) {
        if (!marked[col]) continue;
        pm.footprint += quadArea(rc.topFaceQuad(col).xy.data());
    }
    pm.mobileFraction = pm.co2Total > 0.0 ? (pm.co2Gas - pm.co2Trapped) / pm.co2Total : 0.0;
    return pm;
}

void exportCellsCsv(const ResultCase& rc, const std::string& path, const std::vector<CsvColumn>& columns,
                    const std::vector<std::int32_t>& mask) {
    for (const auto& [name, v] : columns)
        if (!v || v->size() != rc.cellCount())
            throw std::runtime_error("export: column " + name + " does not hold one value per cell");
    OutputFile out(path);
    std::vector<std::string> header = {"i", "j", "k", "x", "y", "z"};
    for (const auto& column : columns) header.push_back(column.first);
    out.write(csvLine(header));
    for (std::size_t c = 0; c < rc.cellCount(); ++c) {
        if (rc.actnum[c] == 0 || !selected(mask, c)) continue;
        const auto& p = rc.cellCenters[c];
        out.print("%d,%d,%d,%.4f,%.4f,%.4f", rc.ijk[3 * c], rc.ijk[3 * c + 1], rc.ijk[3 * c + 2], p[0], p[1],
                  p[2]);
        for (const auto& [name, v] : columns) out.print(",%.8g", (*v)[c]);
        out.write("\n");
    }
    out.commit();
}

void exportGrdecl(const ResultCase& rc, const std::string& path, const std::string& keyword,
                  const std::vector<double>& values) {
    OutputFile out(path);
    out.print("-- %s exported from case %s (%d x %d x %d)\n%s\n", keyword.c_str(), rc.name.c_str(), rc.nx,
              rc.ny, rc.nz, keyword.c_str());
    for (std::size_t i = 0; i < values.size(); ++i) {
        out.print("%.7g", std::isnan(values[i]) ? 0.0 : values[i]);
        out.write((i + 1) % 8 == 0 ? "\n" : " ");
    }
    out.write("\n/\n");
    out.commit();
}

}  // namespace post

#include "model/msw_segments.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "wells/well.hpp"

namespace zan {

namespace {

constexpr double kLaminarLimit = 2000.0;
constexpr double kTurbulentLimit = 4000.0;
constexpr double kLaminarFactor = 0.008;  // Fanning factor where the blend starts

// Haaland's Fanning friction factor for relative roughness term r = (e / D) / 3.7.
double haaland(double r, double term) {
    const double x = -3.6 * std::log10(term + std::pow(r, 1.1111111111111112));
    return 1.0 / (x * x);
}

bool onPath(const std::vector<std::int32_t>& path, std::int32_t seg) {
    return std::find(path.begin(), path.end(), seg) != path.end();
}

}  // namespace

double frictionPressureDrop(double L, double D, double A, double e, double rho, double w, double mu) {
    const double re = std::fabs(D * w / (A * mu));
    if (re < kLaminarLimit) return 32.0 * mu * L * std::fabs(w) / (A * D * D * rho);
    const double r = (e / D) / 3.7;
    double f = 0.0;
    if (re > kTurbulentLimit) {
        f = haaland(r, 6.9 / re);
    } else {
        const double fT = haaland(r, 6.9 / kTurbulentLimit);
        f = kLaminarFactor + (fT - kLaminarFactor) * (re - kLaminarLimit) / (kTurbulentLimit - kLaminarLimit);
    }
    return 2.0 * f * L * w * w / (A * A * D * rho);
}

std::vector<std::int32_t> segmentPath(const Well& well, std::int32_t seg) {
    std::vector<std::int32_t> path;
    const auto n = static_cast<std::int32_t>(well.segments.size());
    // The outlet chain of a valid tree ends at the top segment within n steps.
    while (seg > 0 && seg < n && static_cast<std::int32_t>(path.size()) < n) {
        path.push_back(seg);
        seg = well.segments[static_cast<std::size_t>(seg)].outlet;
    }
    return path;
}

double segmentPathCoupling(const Well& well, const std::vector<std::int32_t>& a,
                           const std::vector<std::int32_t>& b) {
    double c = 0.0;
    for (std::int32_t s : a) {
        if (!onPath(b, s)) continue;
        const WellSegment& seg = well.segments[static_cast<std::size_t>(s)];
        c -= seg.dpDw;
        const std::size_t n = std::min(seg.inlets.size(), seg.dpDwInlets.size());
        for (std::size_t i = 0; i < n; ++i)
            if (onPath(b, seg.inlets[i])) c += seg.dpDwInlets[i];
    }
    return c;
}

}  // namespace zan

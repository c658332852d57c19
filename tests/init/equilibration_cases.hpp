#pragma once
// Hand-filled cases for the equilibration tests: a PVT region whose densities have closed forms, the
// rock-fluid tables of the end-point tests, column and box grids, and an independent integration of
// the hydrostatic columns (Heun steps of 1 cm) to check the simulator's tables against.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/case_spec.hpp"
#include "init/end_point_cases.hpp"

namespace zan::equiltest {

constexpr double kG = 9.80665;

// The analytic PVT region: live oil with two saturated rows (Rs 0 and 150 at 1 and 401 bar) whose
// 1/Bo rise by kOilSlope per Pa along straight undersaturated branches, dry gas with 1/Bg = kGasFactor
// p, and water about 200 bar.
constexpr double kRhoOil = 800.0, kRhoWater = 1000.0, kRhoGas = 1.0;
constexpr double kPsat0 = 1e5, kPsat1 = 401e5, kRsTop = 150.0;
constexpr double kInvBo0 = 1.0, kInvBo1 = 0.7, kOilSlope = 1e-11;
constexpr double kGasFactor = 1e-5;
constexpr double kWaterRef = 200e5, kBw = 1.02, kCw = 4.5e-10;

inline PvtRegion analyticRegion(double waterDensity = kRhoWater) {
    PvtRegion r;
    r.oilDensity = kRhoOil;
    r.waterDensity = waterDensity;
    r.gasDensity = kRhoGas;
    const double span = 400e5;
    r.oil.setLive({0.0, kRsTop}, {kPsat0, kPsat1}, {1.0 / kInvBo0, 1.0 / kInvBo1}, {1e-3, 1e-3},
                  {{kPsat0 + span, 1.0 / (kInvBo0 + kOilSlope * span), 1e-3},
                   {kPsat1 + span, 1.0 / (kInvBo1 + kOilSlope * span), 1e-3}});
    r.gas.set({1e5, 501e5}, {1.0 / (kGasFactor * 1e5), 1.0 / (kGasFactor * 501e5)}, {1e-5, 1e-5});
    r.water = WaterPvt{kWaterRef, kBw, kCw, 1e-3, 0.0};
    return r;
}

// Closed forms of the analytic region.
inline double rsSat(double p) {
    return kRsTop * (p - kPsat0) / (kPsat1 - kPsat0);
}
inline double invBo(double rs, double p) {
    const double a = rs / kRsTop;
    return (1 - a) * kInvBo0 + a * kInvBo1 + kOilSlope * (p - kPsat0 - a * (kPsat1 - kPsat0));
}
inline double rhoWater(double p, double rhoSc = kRhoWater) {
    const double x = kCw * (p - kWaterRef);
    return rhoSc * (1 + x + x * x / 2) / kBw;
}
inline double rhoGas(double p) {
    return kRhoGas * kGasFactor * p;
}
inline double rhoOil(double rs, double p) {
    return (kRhoOil + rs * kRhoGas) * invBo(rs, p);
}

// Pressure at z1 of a column with density rho(z, p) that has p0 at z0.
inline double integrateColumn(const std::function<double(double, double)>& rho, double z0, double p0,
                              double z1) {
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(z1 - z0) / 0.01)));
    const double h = (z1 - z0) / steps;
    double z = z0, p = p0;
    for (int i = 0; i < steps; ++i) {
        const double k1 = kG * rho(z, p);
        const double k2 = kG * rho(z + h, p + h * k1);
        p += h * (k1 + k2) / 2;
        z += h;
    }
    return p;
}

// The three columns of one region by hand, linked at the contacts in the order of the datum phase
// (0 oil, 1 water, 2 gas). `oilRs` gives the Rs of the oil column at (z, p).
struct HandColumns {
    int datum = 0;
    double refDepth = 0.0, refPressure = 0.0, woc = 0.0, goc = 0.0;
    std::function<double(double, double)> oilRs = [](double, double p) { return rsSat(p); };
    double waterDensity = kRhoWater;

    double oilRho(double z, double p) const { return rhoOil(oilRs(z, p), p); }
    double po(double z) const {
        const auto rho = [this](double zz, double pp) { return oilRho(zz, pp); };
        if (datum == 1) return integrateColumn(rho, woc, pw(woc), z);
        if (datum == 2) return integrateColumn(rho, goc, pg(goc), z);
        return integrateColumn(rho, refDepth, refPressure, z);
    }
    double pw(double z) const {
        const auto rho = [this](double, double pp) { return rhoWater(pp, waterDensity); };
        if (datum == 1) return integrateColumn(rho, refDepth, refPressure, z);
        return integrateColumn(rho, woc, po(woc), z);
    }
    double pg(double z) const {
        const auto rho = [](double, double pp) { return rhoGas(pp); };
        if (datum == 2) return integrateColumn(rho, refDepth, refPressure, z);
        return integrateColumn(rho, goc, po(goc), z);
    }
};

// Piecewise-linear inverse of a monotone curve (x increasing, y monotone), ends held.
inline double invertCurve(const std::vector<double>& x, const std::vector<double>& y, double v) {
    const bool falling = y.front() > y.back();
    if (falling ? v >= y.front() : v <= y.front()) return x.front();
    if (falling ? v <= y.back() : v >= y.back()) return x.back();
    for (std::size_t k = 1; k < x.size(); ++k) {
        const double lo = std::min(y[k - 1], y[k]), hi = std::max(y[k - 1], y[k]);
        if (v >= lo && v <= hi && y[k] != y[k - 1])
            return x[k - 1] + (v - y[k - 1]) * (x[k] - x[k - 1]) / (y[k] - y[k - 1]);
    }
    return x.front();
}

// A 1 x 1 x nk column of 5 m cells from 1000 m with the analytic region and one table set.
inline CaseSpec columnCase(std::int32_t nk, SatTable table, double dz = 5.0) {
    CaseSpec c = testcase::cartesian(1, 1, nk, 10.0, 10.0, dz);
    c.satTables = {std::move(table)};
    c.fluid.pvtRegions = {analyticRegion()};
    c.init.refDepth = 1050.0;
    c.init.refPressure = 200e5;
    return c;
}

// Overall mass fractions of oil and gas for a cell of the analytic region (dry gas).
inline std::array<double, 2> handMassFractions(double p, double sw, double so, double sg, double rs,
                                               double waterDensity = kRhoWater) {
    const double bo = invBo(rs, p);
    const double mw = sw * rhoWater(p, waterDensity);
    const double mo = kRhoOil * so * bo;
    const double mdg = kRhoGas * rs * so * bo;
    const double mfg = kRhoGas * sg * kGasFactor * p;
    const double total = mw + mo + mdg + mfg;
    return {mo / total, (mdg + mfg) / total};
}

}  // namespace zan::equiltest

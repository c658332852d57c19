#pragma once
// The CO2-brine phase property correlations on AD values.
#include <algorithm>
#include <cmath>

#include "core/unit_factors.hpp"
#include "fluids/co2_brine_properties.hpp"
#include "fluids/co2_solubility.hpp"
#include "fluids/co2_table.hpp"

namespace zan::thermo {

template <int N>
AD<N> pureWaterDensity(const AD<N>& t, const AD<N>& p) {
    const AD<N> pm = 1e-6 * p;
    const AD<N> t2 = t * t, t3 = t2 * t;
    const AD<N> v0 = 1e-3 * (-41.692 + 0.232594 * t - 4.2095e-4 * t2 + 3.27225e-7 * t3 + 5712.92 / t);
    const AD<N> v1 = 1e-2 * (0.035986 - 1.49662e-4 * t + 2.91138e-7 * t2 - 2.32306e-10 * t3 - 3.55071 / t);
    const AD<N> v2 = 1e-1 * (5.42707e-7 - 1.24336e-11 * t2 + 2.57241e-14 * t3);
    const AD<N> v3 = -8.11491e-11 + 2.10007e-15 * t2 - 4.42028e-18 * t3;
    const AD<N> v = v0 + pm * (v1 + pm * (v2 + pm * v3));
    return 18.0 / v;
}

template <int N>
AD<N> brineDensity(const AD<N>& t, const AD<N>& p, double w, const AD<N>& rhoW) {
    const AD<N> pm = 1e-6 * p;
    const AD<N> tc = t - kKelvinAtZeroCelsius;
    return rhoW + 1000.0 * w *
                      (0.668 + 0.44 * w +
                       1e-6 * (300.0 * pm - 2400.0 * pm * w +
                               tc * (80.0 + 3.0 * tc - 3300.0 * w - 13.0 * pm + 47.0 * pm * w)));
}

template <int N>
AD<N> aqueousDensity(double w, const AD<N>& t, const AD<N>& p, const AD<N>& x) {
    const AD<N> rhoW = pureWaterDensity(t, p);
    const AD<N> rhoB = brineDensity(t, p, w, rhoW);
    const AD<N> tc = t - kKelvinAtZeroCelsius;
    const AD<N> vPhi = 1e-6 * (37.51 + tc * (-9.585e-2 + tc * (8.74e-4 - 5.044e-7 * tc)));
    // rho_1 - rho_w with rho_1 = (0.044 x + 0.018 (1 - x)) / (0.018 (1 - x) / rho_w + x V_phi), written
    // without the cancellation, so that x = 0 adds exactly nothing.
    const AD<N> co2Effect =
        x * (kCo2MolarMass - rhoW * vPhi) / (kWaterMolarMass * (1.0 - x) / rhoW + x * vPhi);
    return rhoB + co2Effect;
}

template <int N>
AD<N> brineEnthalpy(const Co2BrineRegion& region, const AD<N>& t, const AD<N>& p, const AD<N>& co2Fraction) {
    const AD<N> dt = t - kStandardTemperature;
    const AD<N> hw = dt * (4180.60737 + 0.0864644981 * dt);  // J/kg
    const int mixing = static_cast<int>(region.liquidMixing);
    if (!region.saltEnthalpy && mixing == 0) return hw;
    const AD<N> hwk = 1e-3 * hw;  // kJ/kg
    AD<N> hb = hwk;
    if (region.saltEnthalpy) {
        const AD<N> tc = t - kKelvinAtZeroCelsius;
        // Salinity limited by the halite solubility.
        const AD<N> halite = 0.2635 + tc * (7.48368e-6 + tc * (1.44611e-6 - 3.8086e-10 * tc));
        const AD<N> s = region.salinity < halite.value ? AD<N>(region.salinity) : halite;
        const AD<N> ms = s / ((1.0 - s) * kNaClMolarMass);
        static constexpr double a[4][3] = {{9633.6, -4080.0, 286.49},
                                           {166.58, 68.577, -4.6856},
                                           {-0.90963, -0.36524, 0.0249667},
                                           {0.0017965, 7.1924e-4, -4.9e-5}};
        AD<N> sum(0.0), ti(1.0);
        for (int i = 0; i < 4; ++i) {
            sum += ti * (a[i][0] + ms * (a[i][1] + ms * a[i][2]));
            ti *= tc;
        }
        const AD<N> dh = 4.184 / (1000.0 + 58.44 * ms) * sum;
        const AD<N> t2 = t * t;
        const AD<N> hs =
            (36710.0 * t + 31.385 * t2 - 0.02222333333333333 * t2 * t + 7e-6 * t2 * t2) / 58440.0 - 204.5698;
        hb = (1.0 - s) * hwk + s * (hs + dh);
    }
    if (mixing == 0) return 1e3 * hb;
    const Co2Table& table = *region.table;
    const AD<N> hCo2 = table.interpolate(table.enthalpy, t, p);
    const AD<N> q = mixing == 2 ? (0.1325 * t - 57.4375) / kCo2MolarMass : AD<N>(0.0);
    const AD<N> haq = hb - co2Fraction * hwk + co2Fraction * (1e-3 * (hCo2 - region.co2EnthalpySc) + q);
    return 1e3 * haq;
}

template <int N>
AD<N> co2Viscosity(const Co2Table& table, const AD<N>& t, const AD<N>& p) {
    const AD<N> tf = t.value < 275.0 ? AD<N>(275.0) : t;
    const AD<N> rho = table.interpolate(table.density, tf, p);
    const AD<N> ts = tf / 251.196;
    const AD<N> s = log(ts);
    const AD<N> lnOmega =
        0.235156 + s * (-0.491266 + s * (5.211155e-2 + s * (5.347906e-2 - 1.537102e-2 * s)));
    const AD<N> eta0 = 1.00697 * sqrt(tf) / exp(lnOmega);
    const AD<N> rho2 = rho * rho, rho6 = rho2 * rho2 * rho2, rho8 = rho6 * rho2;
    const AD<N> etaX = 4.071119e-3 * rho + 7.198037e-5 * rho2 + 2.411697e-17 * rho6 / (ts * ts * ts) +
                       2.971072e-23 * rho8 - 1.627888e-23 * rho8 / ts;
    return 1e-6 * (eta0 + etaX);
}

template <int N>
AD<N> co2PhaseEnergy(const Co2BrineRegion& region, const AD<N>& t, const AD<N>& p,
                     const AD<N>& brineFraction) {
    const Co2Table& table = *region.table;
    const AD<N> u = (table.interpolate(table.enthalpy, t, p) - region.co2EnthalpySc) -
                    p / table.interpolate(table.density, t, p);
    if (!region.gasMixing) return u;
    return (1.0 - brineFraction) * u +
           brineFraction * (2258333.3333333335 + 1976.0 * t - 461.9151111111112 * t);
}

template <int N>
void brineProperties(bool thermal, const Co2BrineRegion& region, const AD<N>& t, const AD<N>& p,
                     const AD<N>& co2Fraction, PhaseProps<N>& props) {
    const double w = region.salinity;
    const double mb = brineMolarMass(w);
    const AD<N> x = mb * co2Fraction / (mb * co2Fraction + kCo2MolarMass * (1.0 - co2Fraction));
    props.rho[0] = aqueousDensity(w, t, p, x);
    // Batzle-Wang brine viscosity, mPa s; below 275 K the value at 275 K.
    const AD<N> tc = (t.value < 275.0 ? AD<N>(275.0) : t) - kKelvinAtZeroCelsius;
    const double shape = 0.42 * std::pow(std::pow(w, 0.8) - 0.17, 2.0) + 0.045;
    props.mu[0] = 1e-3 * (0.1 + 0.333 * w + (1.65 + 91.9 * w * w * w) * exp(-shape * pow(tc, 0.8)));
    if (thermal) props.hToWrite()[0] = brineEnthalpy(region, t, p, co2Fraction) - p / props.rho[0];
    props.x[0][0] = 1.0 - co2Fraction;
    props.x[0][1] = co2Fraction;
}

}  // namespace zan::thermo

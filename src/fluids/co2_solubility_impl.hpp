#pragma once
// The CO2-brine mutual-solubility model on AD values; the double forms call the one-slot instance.
#include <cmath>

#include "core/if97.hpp"
#include "core/unit_factors.hpp"
#include "fluids/co2_solubility.hpp"
#include "fluids/co2_table.hpp"

namespace zan::thermo {

namespace co2sol {

inline constexpr double kR = 83.14472;  // bar cm3/(mol K)

template <int N>
AD<N> constantOf(const AD<N>& a) {
    return AD<N>(a.value);
}

template <int N>
AD<N> clampUnit(const AD<N>& a) {
    if (a.value < 0.0) return AD<N>(0.0);
    if (a.value > 1.0) return AD<N>(1.0);
    return a;
}

template <int N>
AD<N> pow10(const AD<N>& a) {
    return exp(a * std::log(10.0));
}

// Redlich-Kwong parameters of one set at T and the CO2-rich phase's water fraction y.
template <int N>
struct RkParameters {
    AD<N> aCo2, aH2o, aMix, aCross, bMix;
    double bCo2 = 0.0, bH2o = 0.0;
};

template <int N>
RkParameters<N> rkParameters(const AD<N>& t, const AD<N>& y, bool highTemperature) {
    RkParameters<N> r;
    if (!highTemperature) {
        r.aCo2 = 7.54e7 - 4.13e4 * t;
        r.aH2o = AD<N>(0.0);
        r.bCo2 = 27.8;
        r.bH2o = 18.18;
        r.aCross = AD<N>(7.89e7);
        r.aMix = r.aCo2;
        r.bMix = AD<N>(27.8);
        return r;
    }
    r.aCo2 = 8.008e7 - 4.984e4 * t;
    r.aH2o = 1.337e8 - 1.4e4 * t;
    r.bCo2 = 28.25;
    r.bH2o = 15.7;
    const AD<N> k = (1.0 - y) * (0.4228 - 7.422e-4 * t) + y * (0.01427 - 4.037e-4 * t);
    r.aCross = sqrt(r.aH2o * r.aCo2) * (1.0 - k);
    r.bMix = (1.0 - y) * 28.25 + y * 15.7;
    r.aMix = (1.0 - y) * (1.0 - y) * r.aCo2 + 2.0 * y * (1.0 - y) * r.aCross + y * y * r.aH2o;
    return r;
}

// ln phi of CO2 and water in the CO2-rich phase; v the CO2 molar volume (cm3/mol), pb in bar.
template <int N>
void fugacityCoefficients(const AD<N>& t, const AD<N>& pb, const AD<N>& v, const AD<N>& y,
                          bool highTemperature, bool dilute, AD<N>& lnPhiCo2, AD<N>& lnPhiH2o) {
    const RkParameters<N> r = rkParameters(t, y, highTemperature);
    const AD<N> rt = kR * t;
    const AD<N> rt15 = kR * t * sqrt(t);
    const AD<N> z = pb * v / rt;
    const AD<N>& b = r.bMix;
    if (dilute) {
        const AD<N> lnVb = log((v + b) / v);
        const AD<N> tail = lnVb - b / (v + b);
        const AD<N> lnZ = log(z);
        lnPhiCo2 = log(v / (v - b)) + b / (v - b) - 2.0 * r.aCo2 / (rt15 * b) * lnVb +
                   r.aCo2 / (rt15 * b) * tail - lnZ;
        lnPhiH2o = log(v / (v - b)) + r.bH2o / (v - b) - 2.0 * r.aCross / (rt15 * b) * lnVb +
                   r.aMix * r.bH2o / (rt15 * b * b) * tail - lnZ;
        return;
    }
    const AD<N> sCo2 = (1.0 - y) * r.aCo2 + y * r.aCross;
    const AD<N> sH2o = (1.0 - y) * r.aCross + y * r.aH2o;
    const AD<N> common = -log(pb * (v - b) / rt);
    const AD<N> lnV = log(v / (v + b));
    const AD<N> factor = r.aMix / (b * rt15);
    lnPhiCo2 = r.bCo2 / b * (z - 1.0) + common + factor * (2.0 * sCo2 / r.aMix - r.bCo2 / b) * lnV;
    lnPhiH2o = r.bH2o / b * (z - 1.0) + common + factor * (2.0 * sH2o / r.aMix - r.bH2o / b) * lnV;
}

template <int N>
AD<N> waterConstantLog(const AD<N>& tc, bool highTemperature) {
    if (highTemperature)
        return -2.1077 + tc * (2.8127e-2 + tc * (-8.4298e-5 + tc * (1.4969e-7 - 1.1812e-10 * tc)));
    return -2.209 + tc * (3.097e-2 + tc * (-1.098e-4 + 2.048e-7 * tc));
}

// The terms A and B of the solubility equations, with the set-L blend between 372.15 and 382.15 K.
template <int N>
struct Terms {
    AD<N> a, b;
};

template <int N>
Terms<N> solubilityTerms(const Co2BrineRegion& region, const AD<N>& t, const AD<N>& p, const AD<N>& x,
                         const AD<N>& y, bool highTemperature, bool dilute) {
    const AD<N> pb = p / kPascalsPerBar;
    const AD<N> tc = t - kKelvinAtZeroCelsius;
    const AD<N> v = 1e6 / (region.table->interpolate(region.table->density, t, p) / kCo2MolarMass);
    AD<N> lnPhiCo2, lnPhiH2o;
    fugacityCoefficients(t, pb, v, y, highTemperature, dilute, lnPhiCo2, lnPhiH2o);
    AD<N> kH2o = pow10(waterConstantLog(tc, highTemperature));
    AD<N> kCo2 = pow10(co2EquilibriumConstant(t, p, highTemperature, dilute));
    AD<N> phiCo2 = exp(lnPhiCo2), phiH2o = exp(lnPhiH2o);
    if (!dilute && t.value > 372.15 && t.value < 382.15) {
        const AD<N> g = (382.15 - t) / 10.0;
        AD<N> lowCo2, lowH2o;
        fugacityCoefficients(t, pb, v, AD<N>(0.0), false, false, lowCo2, lowH2o);
        kH2o = g * pow10(waterConstantLog(tc, false)) + (1.0 - g) * kH2o;
        kCo2 = g * pow10(co2EquilibriumConstant(t, p, false, true)) + (1.0 - g) * kCo2;
        phiH2o = g * exp(lowH2o) + (1.0 - g) * phiH2o;
        phiCo2 = g * exp(lowCo2) + (1.0 - g) * phiCo2;
    }
    // Reference pressure and partial molar volumes.
    AD<N> p0(1.0), vH2o(18.1), vCo2(32.6);
    if (highTemperature && t.value > 373.15) {
        p0 = -0.19906 + tc * (2.0471e-3 + tc * (1.0152e-4 + tc * (-1.4234e-6 + 1.4168e-8 * tc)));
        vH2o = 18.1 + 0.03137 * (t - 373.15);
        vCo2 = 32.6 + 0.03413 * (t - 373.15);
    }
    // Margules non-ideality of the high-temperature set.
    AD<N> gammaH2o(1.0), gammaCo2(1.0);
    if (highTemperature && t.value > 373.15) {
        const AD<N> am = (t - 373.15) * (-0.03084 + 1.927e-5 * (t - 373.15));
        const AD<N> xw = 1.0 - x;
        gammaH2o = exp(am * (1.0 - 2.0 * xw) * x * x);
        gammaCo2 = exp(2.0 * am * x * xw * xw);
    }
    const AD<N> rt = kR * t;
    Terms<N> r;
    r.a = kH2o * gammaH2o / (phiH2o * pb) * exp((pb - p0) * vH2o / rt);
    r.b = phiCo2 * pb / (kWaterMolality * gammaCo2 * kCo2) * exp(-(pb - p0) * vCo2 / rt);
    return r;
}

}  // namespace co2sol

template <int N>
AD<N> waterVapourPressure(const AD<N>& t) {
    if (t.value < 273.16) return AD<N>(0.0);
    if (t.value > 647.096) return AD<N>(22.064e6);
    return saturationPressure(t);
}

template <int N>
AD<N> co2ActivityCoefficient(const AD<N>& t, const AD<N>& p, double m, const AD<N>& x, int model) {
    if (model == 1) {
        const AD<N> lambda = 0.254 - 76.82 / t - 10656.0 / (t * t) + 6.312e6 / (t * t * t);
        const double xi = -0.0084;
        const AD<N> mCo2 = (kWaterMolality + 2.0 * m) * x / (1.0 - x);
        return (1.0 + (2.0 * m + mCo2) / kWaterMolality) / (1.0 + mCo2 / kWaterMolality) *
               exp(2.0 * lambda * m + xi * m * m);
    }
    if (model == 2) {
        const AD<N> lambda = 2.217e-4 * t + 1.074 / t + 2648.0 / (t * t);
        const AD<N> xi = 1.3e-5 * t - 20.12 / t + 5259.0 / (t * t);
        return (1.0 + 2.0 * m / kWaterMolality) * exp(2.0 * lambda * m + xi * m * m);
    }
    const AD<N> pb = p / kPascalsPerBar;
    const AD<N> lambda = -0.411370585 + 6.07632013e-4 * t + 97.5347708 / t - 0.0237622469 * pb / t +
                         0.0170656236 * pb / (630.0 - t) + 1.41335834e-5 * t * log(pb);
    const AD<N> xi =
        3.36389723e-4 - 1.9829898e-5 * t + 0.0021222083 * pb / t - 0.00524873303 * pb / (630.0 - t);
    return exp(2.0 * lambda * m + xi * m * m);
}

template <int N>
AD<N> co2EquilibriumConstant(const AD<N>& t, const AD<N>& p, bool highTemperature, bool dilute) {
    const AD<N> tc = t - kKelvinAtZeroCelsius;
    if (highTemperature) return 1.668 + tc * (3.992e-3 + tc * (-1.156e-5 + 1.593e-9 * tc));
    if (!dilute && t.value < 304.1) {
        const double q = 1.0 - t.value / 304.1;
        const double pv = 7.38e6 * std::exp((-7.0602087 * q + 1.9391218 * std::pow(q, 1.5) -
                                             1.6463597 * q * q - 3.2995634 * q * q * q * q) /
                                            (t.value / 304.1));
        if (p.value > pv) return 1.169 + tc * (1.368e-2 - 5.38e-5 * tc);
    }
    return 1.189 + tc * (1.304e-2 - 5.446e-5 * tc);
}

template <int N>
void co2Equilibrium(const Co2BrineRegion& region, const AD<N>& t, const AD<N>& p, AD<N>& x, AD<N>& y) {
    const double m = naclMolality(region.salinity);
    const int model = region.activityModel;
    const AD<N> zero(0.0);
    if (model == 3) {
        const co2sol::Terms<N> s = co2sol::solubilityTerms(region, t, p, zero, zero, false, true);
        y = (1.0 - s.b) / (1.0 / s.a - s.b);
        x = s.b * (1.0 - y);
        if (m > 0.0) {
            const AD<N> mCo2 = kWaterMolality * x / (1.0 - x);
            const AD<N> mSalted = mCo2 / co2ActivityCoefficient(t, p, m, x, 3);
            x = mSalted / (kWaterMolality + m + mSalted);
            y = s.a * (1.0 - x - m / (kWaterMolality + m));
        }
    } else {
        const bool iterate = (model == 1 && m > 0.0) || (model == 2 && t.value > 372.15);
        const bool highTemperature = model == 2 && t.value > 372.15;
        const AD<N> fixedGamma =
            model == 2 && m > 0.0 ? co2ActivityCoefficient(t, p, m, zero, 2) : AD<N>(1.0);
        const auto update = [&](const AD<N>& xIn, const AD<N>& yIn, bool high, AD<N>& xNew, AD<N>& yNew) {
            const co2sol::Terms<N> s = co2sol::solubilityTerms(region, t, p, xIn, yIn, high, false);
            const AD<N> gamma = model == 1 ? co2ActivityCoefficient(t, p, m, xIn, 1) : fixedGamma;
            const AD<N> bs = s.b / gamma;
            yNew =
                (1.0 - bs) * kWaterMolality / ((1.0 / s.a - bs) * (kWaterMolality + 2.0 * m) + 2.0 * m * bs);
            return bs;
        };
        if (iterate) {
            y = waterVapourPressure(t) / p;
            x = AD<N>(0.009);
            for (int pass = 0; pass < 100; ++pass) {
                AD<N> xNew, yNew;
                const AD<N> bs = update(x, y, highTemperature, xNew, yNew);
                xNew = bs * (1.0 - y);
                const bool done =
                    std::fabs(xNew.value - x.value) < 1e-8 && std::fabs(yNew.value - y.value) < 1e-8;
                x = xNew;
                y = yNew;
                if (done) break;
            }
        } else {
            AD<N> unused;
            const AD<N> bs = update(zero, zero, false, unused, y);
            x = bs * (1.0 - y);
        }
    }
    x = co2sol::clampUnit(x);
    y = co2sol::clampUnit(y);
}

template <int N>
void saturatedCo2Fractions(const Co2BrineRegion& region, const AD<N>& t, const AD<N>& p, AD<N>& co2InBrine,
                           AD<N>& brineInCo2) {
    co2InBrine = AD<N>(0.0);
    brineInCo2 = AD<N>(0.0);
    if (!region.dissolution && !region.vaporisation) return;
    AD<N> x, y;
    co2Equilibrium(region, t, p, x, y);
    const double mb = brineMolarMass(region.salinity);
    if (region.dissolution) co2InBrine = kCo2MolarMass * x / (kCo2MolarMass * x + mb * (1.0 - x));
    if (region.vaporisation) {
        double vapourMass = mb;
        if (region.saltFreeVapour) {
            Co2BrineRegion fresh = region;
            fresh.salinity = 0.0;
            fresh.saltFreeVapour = false;
            AD<N> xFresh;
            co2Equilibrium(fresh, t, p, xFresh, y);
            vapourMass = kWaterMolarMass;
        }
        brineInCo2 = vapourMass * y / (vapourMass * y + kCo2MolarMass * (1.0 - y));
    }
}

}  // namespace zan::thermo

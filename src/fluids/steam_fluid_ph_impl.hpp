#pragma once
// Member bodies of SteamFluidPH<N>: the enthalpy balance behind every evaluation and the limiter.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "fluids/steam_fluid_impl.hpp"
#include "fluids/steam_fluid_ph.hpp"

namespace zan {

namespace steam {

inline constexpr double kLowestTemperature = 273.16;   // K, lower end of the liquid search
inline constexpr double kHighestTemperature = 1073.0;  // K, upper end of the steam search

// The phase boundaries of a mixture at one pressure, values only.
struct MixtureBoundaries {
    double bubble = 0.0;  // e = z_o h_o(T_sat) + z_w h_l
    double dew = 0.0;     // o = z_o h_o(T_sat) + z_w h_v
    double span() const { return dew - bubble; }
    // 0 liquid, 1 two-phase, 2 steam.
    std::uint8_t stateOf(double h) const { return h <= bubble ? 0 : (h < dew ? 1 : 2); }
};

}  // namespace steam

template <int N>
SteamFluidPH<N>::SteamFluidPH(std::vector<PvtRegion>&& pvtRegions, const SteamLimiterSettings& limiter)
    : fluid(std::move(pvtRegions)), settings(limiter) {}

template <int N>
void SteamFluidPH<N>::evaluateState(int region, const double x[N], Props& out, Value sat[3], Value& t) const {
    const PvtRegion& r = fluid.pvtRegions().at(static_cast<std::size_t>(region));
    const Value p(x[0], 0);
    const Value zo(x[1], 1);
    const Value h(x[2], 2);
    const Value zw = 1.0 - zo;

    const Value tSat = thermo::saturationTemperature(p);
    const Value hl = steam::if97Enthalpy(thermo::if97Region1(tSat.value, p.value), p, tSat);
    const Value hv = steam::if97Enthalpy(thermo::if97Region2(tSat.value, p.value), p, tSat);
    Value rhoO, muO, uO;
    SteamFluid<N>::oilProperties(r, p, tSat, rhoO, muO, uO);
    const Value hoSat = uO + p / rhoO;

    // 0 liquid, 1 two-phase, 2 steam; X is the steam quality of the water.
    std::uint8_t phase = 0;
    Value quality(0.0);
    if (zw.value > kNoWater) {
        const Value bubble = zw * hl + zo * hoSat;
        const Value dew = zw * hv + zo * hoSat;
        if (h.value > bubble.value && h.value < dew.value) {
            phase = 1;
            quality = (h - bubble) / (zw * (hv - hl));
        } else if (h.value >= dew.value) {
            phase = 2;
            quality = Value(1.0);
        }
    }

    if (phase == 1) {
        t = tSat;
    } else {
        const bool vapour = phase == 2;
        const double lo = vapour ? tSat.value : steam::kLowestTemperature;
        const double hi = vapour ? steam::kHighestTemperature : tSat.value;
        double tv = vapour ? std::min(hi, tSat.value + 1.0)
                           : std::min(hi, std::max(lo, std::min(400.0, tSat.value - 1.0)));
        const auto waterState = [&](double temp) {
            return vapour ? thermo::if97Region2(temp, p.value) : thermo::if97Region1(temp, p.value);
        };
        // H(T) and dH/dT at the pressure value.
        const auto balance = [&](double temp, double& slope) {
            const thermo::If97Properties w = waterState(temp);
            Value rho, mu, u;
            SteamFluid<N>::oilProperties(r, Value(p.value), Value(temp, 0), rho, mu, u);
            slope = zw.value * w.cp + zo.value * (u.d[0] - p.value / (rho.value * rho.value) * rho.d[0]);
            slope = std::max(slope, 1e-6);
            return zw.value * w.h + zo.value * (u.value + p.value / rho.value) - h.value;
        };
        for (int it = 0; it < 60; ++it) {
            double slope = 0.0;
            const double residual = balance(tv, slope);
            double next = tv - residual / slope;
            if (next < lo) next = 0.5 * (tv + lo);
            if (next > hi) next = 0.5 * (tv + hi);
            const double step = next - tv;
            tv = next;
            if (std::fabs(step) < 1e-9) break;
        }
        // Derivatives by implicit differentiation of H(T; p, z_o, h) = 0.
        double slope = 0.0;
        balance(tv, slope);
        const Value tConst(tv);
        const Value hw = steam::if97Enthalpy(waterState(tv), p, tConst);
        Value rho, mu, u;
        SteamFluid<N>::oilProperties(r, p, tConst, rho, mu, u);
        const Value partial = zw * hw + zo * (u + p / rho) - h;
        t = Value(tv);
        for (int k = 0; k < N; ++k) t.d[k] = -partial.d[k] / slope;
    }

    for (int j = 0; j < 3; ++j) {
        out.beta[j] = Value(0.0);
        for (auto& xc : out.x[j]) xc = Value(0.0);
    }
    out.rs = 0.0;
    out.rv = 0.0;
    SteamFluid<N>::waterProperties(r, p, t, phase != 2, out);
    SteamFluid<N>::steamProperties(r, p, t, phase != 0, out);
    SteamFluid<N>::oilProperties(r, p, t, out.rho[kOilPhase], out.mu[kOilPhase], out.hToWrite()[kOilPhase]);
    out.present[kOilPhase] = true;
    out.x[kOilPhase][1] = Value(1.0);
    out.beta[kWaterPhase] = (1.0 - quality) * zw;
    out.beta[kGasPhase] = quality * zw;
    out.beta[kOilPhase] = zo;
    saturationsFromPhaseMasses(out, sat);
}

template <int N>
void SteamFluidPH<N>::evaluate(int region, const double x[N], std::uint8_t, const Value&, Props& out,
                               Value sat[3]) const {
    Value t;
    evaluateState(region, x, out, sat, t);
}

template <int N>
AD<N> SteamFluidPH<N>::temperature(int region, const double x[N], std::uint8_t) const {
    Props scratch;
    Value sat[3];
    Value t;
    evaluateState(region, x, scratch, sat, t);
    return t;
}

template <int N>
void SteamFluidPH<N>::resizeCache(int cells) {
    fluid.resizeCache(cells);
    switchCount.resize(cells);
}

template <int N>
void SteamFluidPH<N>::resetCache() {
    fluid.resetCache();
    switchCount.clear();
}

template <int N>
std::uint8_t SteamFluidPH<N>::variableKind(std::uint8_t, int index) const {
    if (index == 0) return kVariablePressure;
    return index == 1 ? kVariableMassFraction : kVariableEnergy;
}

template <int N>
bool SteamFluidPH<N>::updatePhaseState(int, double x[N], std::uint8_t&, double) const {
    x[1] = steam::clamp01(x[1]);
    return false;
}

template <int N>
bool SteamFluidPH<N>::updateCellPhaseState(int cell, int region, double x[N], std::uint8_t& state,
                                           double) const {
    x[1] = steam::clamp01(x[1]);
    if (settings.noChop) return false;
    const PvtRegion& r = fluid.pvtRegions().at(static_cast<std::size_t>(region));
    const double p = x[0];
    const double zo = x[1];
    const double zw = 1.0 - zo;
    if (zw <= kNoWater) return false;
    const double tSat = thermo::saturationTemperature(p);
    const thermo::If97Properties liquid = thermo::if97Region1(tSat, p);
    const thermo::If97Properties vapour = thermo::if97Region2(tSat, p);
    AD<N> rhoO, muO, uO;
    SteamFluid<N>::oilProperties(r, AD<N>(p), AD<N>(tSat), rhoO, muO, uO);
    const double ho = uO.value + p / rhoO.value;
    const steam::MixtureBoundaries b{zo * ho + zw * liquid.h, zo * ho + zw * vapour.h};
    const double span = b.span();
    const double step = kBoundaryStep * span;
    double& h = x[2];
    const std::uint8_t proposed = b.stateOf(h);
    std::uint8_t m = state;
    if (m > 2) {
        if (proposed == 0) return false;
        m = 0;
    }
    if (proposed == m) return false;

    if (switchCount.has(cell) && switchCount.of(cell) >= settings.stickyCount) {
        const double boundary = std::min(m, proposed) == 0 ? b.bubble : b.dew;
        h = m < proposed ? boundary - 1e-6 * span : boundary + 1e-6 * span;
        state = m;
        return true;
    }
    if (m < proposed) {
        double boundary = b.dew;
        double excess = step;
        if (m == 0) {
            boundary = b.bubble;
            if (settings.chopSg > 0.0) {
                // Enthalpy above the bubble point at which the steam saturation reaches chopSg.
                const double s = settings.chopSg;
                const double dhS =
                    s * (zo / (zw * rhoO.value) + liquid.v) / ((1.0 - s) * vapour.v + s * liquid.v) * span;
                excess = std::min(step, dhS);
            }
        }
        h = std::min(h, boundary + excess);
    } else {
        const double boundary = proposed == 0 ? b.bubble : b.dew;
        h = std::max(h, boundary - step);
    }
    state = b.stateOf(h);
    switchCount.add(cell);
    return true;
}

template <int N>
void SteamFluidPH<N>::initialState(int region, double x[N], std::uint8_t& state) const {
    state = 0;
    const double p = x[0];
    const double sw = x[1];
    const double t = x[2];
    if (t >= thermo::saturationTemperature(p)) throw std::runtime_error(steam::initialSteamMessage());
    const thermo::If97Properties w = thermo::if97Region1(t, p);
    const double rhoW = 1.0 / w.v;
    const PvtRegion& r = fluid.pvtRegions().at(static_cast<std::size_t>(region));
    AD<N> rhoO, muO, uO;
    SteamFluid<N>::oilProperties(r, AD<N>(p), AD<N>(t), rhoO, muO, uO);
    const double zo = (1.0 - sw) * rhoO.value / (sw * rhoW + (1.0 - sw) * rhoO.value);
    x[1] = zo;
    x[2] = zo * (uO.value + p / rhoO.value) + (1.0 - zo) * w.h;
}

}  // namespace zan

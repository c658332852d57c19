#pragma once
// Member bodies of SteamFluid<N>. Decisions (phase presence, state switches) use values only; the
// branch taken carries the derivatives of its formula.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/if97.hpp"
#include "core/if97_impl.hpp"
#include "core/table.hpp"
#include "core/unit_factors.hpp"
#include "fluids/black_oil_fluid_impl.hpp"
#include "fluids/steam_fluid.hpp"
#include "fluids/thermal_terms_impl.hpp"

namespace zan {

namespace steam {

inline constexpr double kWaterMolarMass = 0.018015268;  // kg/mol

inline const char* initialSteamMessage() {
    return "*MODEL *STEAM: initial temperature at or above T_sat(p) (initial steam not supported)";
}

// Density and internal energy of an IF97 state at AD values of p and T; without derivatives when
// `withDerivatives` is false.
template <int N>
void if97Phase(const thermo::If97Properties& s, const AD<N>& p, const AD<N>& t, bool withDerivatives,
               AD<N>& rho, AD<N>& u) noexcept {
    rho = AD<N>(1.0 / s.v);
    u = AD<N>(s.h - p.value * s.v);
    if (!withDerivatives) return;
    const double r2 = rho.value * rho.value;
    const double uT = s.cp - p.value * s.dvdT;
    const double up = s.dhdp - s.v - p.value * s.dvdp;
    for (int k = 0; k < N; ++k) {
        rho.d[k] = -r2 * (s.dvdT * t.d[k] + s.dvdp * p.d[k]);
        u.d[k] = uT * t.d[k] + up * p.d[k];
    }
}

// Specific enthalpy of an IF97 state with derivatives cp dT + dhdp dp.
template <int N>
AD<N> if97Enthalpy(const thermo::If97Properties& s, const AD<N>& p, const AD<N>& t) noexcept {
    AD<N> h(s.h);
    for (int k = 0; k < N; ++k) h.d[k] = s.cp * t.d[k] + s.dhdp * p.d[k];
    return h;
}

inline double clamp01(double v) noexcept {
    return std::min(std::max(v, 0.0), 1.0);
}

// The phase's temperature: T itself when present, T_sat(p) as a value when absent.
template <int N>
AD<N> phaseTemperature(const AD<N>& p, const AD<N>& t, bool present) noexcept {
    return present ? t : AD<N>(thermo::saturationTemperature(p.value));
}

}  // namespace steam

template <int N>
SteamFluid<N>::SteamFluid(std::vector<PvtRegion>&& pvtRegions) : regions(std::move(pvtRegions)) {
    for (const PvtRegion& r : regions) {
        if (!r.thermal || r.oilEnthalpy.x.empty())
            throw std::runtime_error("*MODEL *STEAM: *THERMAL with *SPECHEAT (oil column) required");
    }
    componentList = {{"WATER", steam::kWaterMolarMass}, {"OIL", 0.0}};
}

template <int N>
AD<N> SteamFluid<N>::waterDensity(const PvtRegion& region, const Value& p, const Value& t) {
    const auto& c = region.waterDensityCorr;
    if (region.waterDensityModel == 2) {
        const Value dp = p - c[1];
        const Value dT = t - c[2];
        return c[0] * exp(c[3] * dp - c[4] * dT - (0.5 * c[5]) * (t * t - c[2] * c[2]) + c[6] * dp * dT);
    }
    const Value tau = 1.0 - t / region.criticalTemperature;
    Value factor(1.0);
    if (tau.value > 0.0) {
        factor = 1.0 + 1.99206 * pow(tau, 1.0 / 3.0) + 1.10123 * pow(tau, 2.0 / 3.0) -
                 0.512506 * pow(tau, 5.0 / 3.0) - 1.75263 * pow(tau, 16.0 / 3.0) -
                 45.4485 * pow(tau, 43.0 / 3.0) - 675615.0 * pow(tau, 110.0 / 3.0);
    }
    return region.criticalDensityTerm * factor * exp(c[3] * (p - thermo::saturationPressure(t)));
}

template <int N>
void SteamFluid<N>::waterProperties(const PvtRegion& region, const Value& p, const Value& t, bool present,
                                    Props& out) {
    const Value tw = steam::phaseTemperature(p, t, present);
    const thermo::If97Properties s = thermo::if97Region1(tw.value, p.value);
    Value rho, u;
    steam::if97Phase(s, p, tw, present, rho, u);
    const Value pw = present ? p : Value(p.value);
    out.mu[kWaterPhase] = thermo::waterViscosity(rho, tw);
    if (region.waterDensityModel == 1 || region.waterDensityModel == 2) rho = waterDensity(region, pw, tw);
    out.rho[kWaterPhase] = rho;
    out.hToWrite()[kWaterPhase] = u;
    out.present[kWaterPhase] = present;
    out.x[kWaterPhase][0] = Value(1.0);
}

template <int N>
void SteamFluid<N>::steamProperties(const PvtRegion& region, const Value& p, const Value& t, bool present,
                                    Props& out) {
    const Value tg = steam::phaseTemperature(p, t, present);
    const thermo::If97Properties s = thermo::if97Region2(tg.value, p.value);
    Value rho, u;
    steam::if97Phase(s, p, tg, present, rho, u);
    if (region.steamViscosityModel == 1) {
        out.mu[kGasPhase] = 8.64e-6 * (1.574 + 0.0044 * (tg - kKelvinAtZeroCelsius));
    } else if (region.steamViscosityModel == 2) {
        out.mu[kGasPhase] = region.steamViscosityA * pow(tg, region.steamViscosityB);
    } else {
        out.mu[kGasPhase] = thermo::waterViscosity(rho, tg);
    }
    out.rho[kGasPhase] = rho;
    out.hToWrite()[kGasPhase] = u;
    out.present[kGasPhase] = present;
    out.x[kGasPhase][0] = Value(1.0);
}

template <int N>
void SteamFluid<N>::oilProperties(const PvtRegion& region, const Value& p, const Value& t, Value& rho,
                                  Value& mu, Value& u) {
    Value invB, invBMu;
    blackoil::oilColumns(region.oil, Value(0.0), p, invB, invBMu);
    rho = region.oilDensity * invB;
    mu = invB / invBMu;
    if (!region.oilViscosityT.x.empty())
        mu *= Table::evalExtrapScan(region.oilViscosityT, t) / region.oilReferenceViscosity;
    if (region.oilDensityT) rho /= thermalterms::expansion(region.oilExpansion, t);
    u = Table::evalExtrapScan(region.oilEnthalpy, t);
}

template <int N>
void SteamFluid<N>::flash(int region, const Value& p, const Value z[N], const Value& t, Props& out) const {
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    for (int j = 0; j < 3; ++j) {
        out.beta[j] = Value(0.0);
        for (auto& xc : out.x[j]) xc = Value(0.0);
    }
    const bool steamPresent = t.value > thermo::saturationTemperature(p.value);
    waterProperties(r, p, t, !steamPresent, out);
    steamProperties(r, p, t, steamPresent, out);
    out.beta[steamPresent ? kGasPhase : kWaterPhase] = z[0];
    if (z[0].value <= 0.0) {
        out.present[kWaterPhase] = false;
        out.present[kGasPhase] = false;
    }
    oilProperties(r, p, t, out.rho[kOilPhase], out.mu[kOilPhase], out.hToWrite()[kOilPhase]);
    out.x[kOilPhase][1] = Value(1.0);
    out.beta[kOilPhase] = z[1];
    out.present[kOilPhase] = z[1].value > 0.0;
}

template <int N>
void SteamFluid<N>::evaluate(int region, const double x[N], std::uint8_t state, const Value& t, Props& out,
                             Value sat[3]) const {
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    const Value p(x[0], 0);
    if (state == kSteamLiquid) {
        sat[kWaterPhase] = Value(x[1], 1);
        sat[kGasPhase] = Value(0.0);
        sat[kOilPhase] = 1.0 - sat[kWaterPhase];
    } else if (state == kSteamTwoPhase) {
        sat[kWaterPhase] = Value(x[1], 1);
        sat[kGasPhase] = Value(x[2], 2);
        sat[kOilPhase] = 1.0 - sat[kWaterPhase] - sat[kGasPhase];
    } else {
        sat[kWaterPhase] = Value(0.0);
        sat[kGasPhase] = Value(x[1], 1);
        sat[kOilPhase] = 1.0 - sat[kGasPhase];
    }
    out.rs = 0.0;
    out.rv = 0.0;
    for (int j = 0; j < 3; ++j) {
        out.beta[j] = Value(0.0);
        for (auto& xc : out.x[j]) xc = Value(0.0);
    }
    waterProperties(r, p, t, state != kSteamNoWater, out);
    steamProperties(r, p, t, state != kSteamLiquid, out);
    oilProperties(r, p, t, out.rho[kOilPhase], out.mu[kOilPhase], out.hToWrite()[kOilPhase]);
    out.present[kOilPhase] = true;
    out.x[kOilPhase][1] = Value(1.0);
}

template <int N>
std::uint8_t SteamFluid<N>::variableKind(std::uint8_t state, int index) const {
    if (index == 0) return kVariablePressure;
    if (index == 1) return kVariableSaturation;
    return state == kSteamTwoPhase ? kVariableSaturation : kVariableEnergy;
}

template <int N>
bool SteamFluid<N>::updatePhaseState(int region, double x[N], std::uint8_t& state, double eps) const {
    return updateCellPhaseState(-1, region, x, state, eps);
}

template <int N>
bool SteamFluid<N>::updateCellPhaseState(int cell, int, double x[N], std::uint8_t& state, double eps) const {
    const bool margins = eps > 0.0 || switchCount.of(cell) > 1;
    const double dT = margins ? kSwitchTemperatureMargin : 0.0;
    const double dS = margins ? kSwitchSaturationMargin : 0.0;
    const double tSat = thermo::saturationTemperature(x[0]);
    const std::uint8_t before = state;
    if (state == kSteamLiquid) {
        if (x[2] > tSat + dT) {
            state = kSteamTwoPhase;
            x[2] = 0.0;
        }
        x[1] = steam::clamp01(x[1]);
    } else if (state == kSteamTwoPhase) {
        if (x[2] < -dS) {
            state = kSteamLiquid;
            x[2] = tSat;
            x[1] = steam::clamp01(x[1]);
        } else if (x[1] < -dS) {
            state = kSteamNoWater;
            x[1] = steam::clamp01(x[1] + x[2]);
            x[2] = tSat;
        } else {
            x[1] = std::min(steam::clamp01(x[1]), std::max(1.0 - x[2], 0.0));
        }
    } else {
        if (x[2] < tSat - dT) {
            state = kSteamTwoPhase;
            x[2] = x[1];
            x[1] = 0.0;
        } else {
            x[1] = steam::clamp01(x[1]);
        }
    }
    if (state == before) return false;
    switchCount.add(cell);
    return true;
}

template <int N>
AD<N> SteamFluid<N>::temperature(int, const double x[N], std::uint8_t) const {
    return thermo::saturationTemperature(Value(x[0], 0));
}

template <int N>
void SteamFluid<N>::initialState(int, double x[N], std::uint8_t& state) const {
    state = kSteamLiquid;
    if (x[2] >= thermo::saturationTemperature(x[0])) throw std::runtime_error(steam::initialSteamMessage());
}

template <int N>
double SteamFluid<N>::injectionEnthalpy(int, double temperature, double quality) const {
    const double pSat = thermo::saturationPressure(temperature);
    const double hl = thermo::if97Region1(temperature, pSat).h;
    const double hv = thermo::if97Region2(temperature, pSat).h;
    return (1.0 - quality) * hl + quality * hv;
}

template <int N>
void SteamFluid<N>::injectionProperties(int region, const Value& p, double enthalpy, Props& out) const {
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    const Value tSat = thermo::saturationTemperature(p);
    const Value hl = steam::if97Enthalpy(thermo::if97Region1(tSat.value, p.value), p, tSat);
    const Value hv = steam::if97Enthalpy(thermo::if97Region2(tSat.value, p.value), p, tSat);
    const Value quality = (enthalpy - hl) / (hv - hl);
    if (quality.value > 0.0 && quality.value < 1.0) {
        const Value z[N] = {Value(1.0), Value(0.0)};
        flash(region, p, z, tSat, out);
        steamProperties(r, p, tSat, true, out);
        waterProperties(r, p, tSat, true, out);
        out.beta[kWaterPhase] = 1.0 - quality;
        out.beta[kGasPhase] = quality;
        return;
    }
    // Single-phase stream: the temperature where the phase's enthalpy equals the stream's.
    const bool vapour = quality.value >= 1.0;
    const auto state = [&](double t) {
        return vapour ? thermo::if97Region2(t, p.value) : thermo::if97Region1(t, p.value);
    };
    double t = vapour ? tSat.value + 1.0 : tSat.value - 1.0;
    for (int it = 0; it < 50; ++it) {
        const thermo::If97Properties s = state(t);
        const double step = (s.h - enthalpy) / s.cp;
        t -= step;
        if (std::fabs(step) < 1e-10) break;
    }
    const thermo::If97Properties s = state(t);
    Value tv(t);
    for (int k = 0; k < N; ++k) tv.d[k] = -(s.dhdp / s.cp) * p.d[k];
    for (int j = 0; j < 3; ++j) {
        out.beta[j] = Value(0.0);
        for (auto& xc : out.x[j]) xc = Value(0.0);
    }
    const bool steamPresent = t > tSat.value;
    waterProperties(r, p, tv, !steamPresent, out);
    steamProperties(r, p, tv, steamPresent, out);
    out.beta[steamPresent ? kGasPhase : kWaterPhase] = Value(1.0);
    oilProperties(r, p, tv, out.rho[kOilPhase], out.mu[kOilPhase], out.hToWrite()[kOilPhase]);
    out.present[kOilPhase] = false;
    out.x[kOilPhase][1] = Value(1.0);
}

template <int N>
std::vector<typename SteamFluid<N>::SurfaceFactors> SteamFluid<N>::surfaceVolumeFactors(int region,
                                                                                        const double*) const {
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    return {{1.0 / r.waterDensity, 0.0, 0.0}, {0.0, 1.0 / r.oilDensity, 0.0}};
}

template <int N>
void SteamFluid<N>::surfaceDensities(int region, double& oil, double& water, double& gas) const {
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    oil = r.oilDensity;
    water = r.waterDensity;
    gas = r.gasDensity;
}

}  // namespace zan

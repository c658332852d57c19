#pragma once
// Member bodies of BlackOilNatural<N>: the natural-variable evaluation and the phase switching.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "fluids/black_oil_fluid_impl.hpp"
#include "fluids/black_oil_natural.hpp"

namespace zan {

template <int N>
BlackOilNatural<N>::BlackOilNatural(std::vector<FluidComponent> components, std::vector<PvtRegion> pvtRegions,
                                    bool hasGas, int phaseFormingComponents)
    : fluid(std::move(components), std::move(pvtRegions), hasGas, phaseFormingComponents),
      regions(fluid.regions),
      gas(fluid.gas),
      vaporisedOil(fluid.vaporisedOil) {}

template <int N>
double BlackOilNatural<N>::limitOf(const std::vector<double>& limits, int cell) noexcept {
    if (cell < 0 || static_cast<std::size_t>(cell) >= limits.size()) {
        return std::numeric_limits<double>::infinity();
    }
    return limits[static_cast<std::size_t>(cell)];
}

template <int N>
void BlackOilNatural<N>::evaluate(int region, const double x[N], std::uint8_t state, const Value& t,
                                  Props& out, Value sat[3]) const noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    evaluateLimited(region, x, state, t, out, sat, inf, inf);
}

template <int N>
void BlackOilNatural<N>::evaluateCell(int cell, int region, const double x[N], std::uint8_t state,
                                      const Value& t, Props& out, Value sat[3]) const noexcept {
    evaluateLimited(region, x, state, t, out, sat, limitOf(rsMax, cell), limitOf(rvMax, cell));
}

template <int N>
void BlackOilNatural<N>::evaluateLimited(int region, const double x[N], std::uint8_t state, const Value& t,
                                         Props& out, Value sat[3], double rsLimit,
                                         double rvLimit) const noexcept {
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    const int nc = fluid.numComponents();
    const int nf = fluid.phaseComponents;
    const double rhoO = r.oilDensity, rhoG = r.gasDensity;

    const Value p(x[0], 0);
    const Value sw(x[1], 1);

    // Dissolution ratios and saturations by phase state. A saturated ratio above its cap becomes
    // the constant cap.
    Value rs(0.0), rv(0.0);
    double rvSatValue = 0.0;
    sat[0] = sw;
    if (!gas) {
        sat[1] = 1.0 - sw;
        sat[2] = Value(0.0);
    } else {
        const Value xs(x[2], 2);
        // The saturated curves' searches start from the places of the last cell this thread
        // evaluated (checked guesses on increasing pressure columns: the results do not depend on them).
        thread_local std::ptrdiff_t lastRsPlace = -2;
        thread_local std::ptrdiff_t lastRvPlace = -2;
        auto limitedRs = [&]() {
            const Value v = Table::evalExtrapNear(r.oil.rsSat, p, lastRsPlace);
            return rsLimit < v.value ? Value(rsLimit) : v;
        };
        auto limitedRv = [&]() {
            const Value v = Table::evalExtrapNear(r.wetGas.rvSatTable, p, lastRvPlace);
            rvSatValue = v.value;
            return rvLimit < v.value ? Value(rvLimit) : v;
        };
        if (state == kUndersaturatedOil) {
            sat[1] = 1.0 - sw;
            sat[2] = Value(0.0);
            rs = xs;
            if (vaporisedOil) rv = limitedRv();
        } else if (state == kUndersaturatedGas) {
            sat[1] = Value(0.0);
            sat[2] = 1.0 - sw;
            rv = xs;
            rs = limitedRs();
        } else {
            sat[1] = 1.0 - sw - xs;
            sat[2] = xs;
            rs = limitedRs();
            if (vaporisedOil) rv = limitedRv();
        }
    }

    blackoil::clearPhases(nc, out);

    // Water with the chemical components dissolved in it.
    blackoil::waterProperties(r, p, out.rho[0], out.mu[0]);
    out.present[0] = true;
    out.x[0][BlackOilFluid<N>::kWater] = Value(1.0);
    const double invRhoW = 1.0 / r.waterDensity;
    for (int c = nf; c < nc; ++c) {
        Value& xc = out.x[0][static_cast<std::size_t>(c)];
        xc.value = x[c] * invRhoW;
        xc.d[static_cast<std::size_t>(c)] = invRhoW;
    }

    // Oil, with its properties also for an absent oil phase.
    blackoil::oilProperties(r, rs, p, out.rho[1], out.mu[1]);
    if (gas) {
        out.present[1] = state != kUndersaturatedGas;
        blackoil::oilComposition(rs * (rhoG / rhoO), out);
    } else {
        out.present[1] = true;
        out.x[1][BlackOilFluid<N>::kOil] = Value(1.0);
    }

    // Gas.
    if (!gas) {
        blackoil::noGasProperties(out);
    } else {
        const bool saturatedCurves =
            vaporisedOil && sat[1].value > 0.0 && rv.value >= blackoil::kSaturatedGasFraction * rvSatValue;
        blackoil::gasProperties(r, vaporisedOil, saturatedCurves, p, rv, out.rho[2], out.mu[2]);
        out.present[2] = state != kUndersaturatedOil;
        if (vaporisedOil) {
            blackoil::gasComposition(rv * (rhoO / rhoG), out);
        } else {
            out.x[2][BlackOilFluid<N>::kGas] = Value(1.0);
        }
    }

    out.rs = rs.value;
    out.rv = rv.value;
    blackOilThermalTerms<N>(gas, r, p, rs, t, out);
}

template <int N>
std::uint8_t BlackOilNatural<N>::variableKind(std::uint8_t state, int index) const {
    if (index == 0) return kVariablePressure;
    if (index == 1) return kVariableSaturation;
    if (index == 2 && gas) {
        return state == kUndersaturatedOil || state == kUndersaturatedGas ? kVariableDissolutionRatio
                                                                          : kVariableSaturation;
    }
    return kVariableConcentration;
}

template <int N>
bool BlackOilNatural<N>::updatePhaseState(int region, double x[N], std::uint8_t& state,
                                          double eps) const noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return switchPhaseState(region, x, state, eps, inf, inf);
}

template <int N>
bool BlackOilNatural<N>::updateCellPhaseState(int cell, int region, double x[N], std::uint8_t& state,
                                              double eps) const noexcept {
    return switchPhaseState(region, x, state, eps, limitOf(rsMax, cell), limitOf(rvMax, cell));
}

template <int N>
bool BlackOilNatural<N>::switchPhaseState(int region, double x[N], std::uint8_t& state, double eps,
                                          double rsLimit, double rvLimit) const noexcept {
    if (!gas) return false;
    const PvtRegion& r = regions[static_cast<std::size_t>(region)];
    const double sw = x[1];
    double& xs = x[2];
    const double so = 1.0 - sw;

    if (state == kUndersaturatedOil) {
        if (xs < 0.0) xs = 0.0;
        const double rsSat = blackoil::curveAt(r.oil.rsSat, x[0]);
        if (so <= kMinOilSaturation || xs > std::min((1.0 + eps) * rsSat, rsLimit)) {
            // Free gas forms at zero saturation.
            state = kThreePhase;
            xs = 0.0;
            return true;
        }
        return false;
    }
    if (state == kUndersaturatedGas) {
        if (xs < 0.0) xs = 0.0;
        const double rvSat = vaporisedOil ? blackoil::curveAt(r.wetGas.rvSatTable, x[0]) : 0.0;
        if (xs > std::min((1.0 + eps) * rvSat, rvLimit)) {
            // Oil forms at zero saturation: all hydrocarbon pore space is gas.
            state = kThreePhase;
            xs = so;
            return true;
        }
        return false;
    }

    const double sg = xs;
    if (sg < -eps && so > kMinOilSaturation) {
        // The free gas vanishes: the oil carries the saturated (or capped) Rs.
        state = kUndersaturatedOil;
        xs = std::min(blackoil::curveAt(r.oil.rsSat, x[0]), rsLimit);
        return true;
    }
    if (vaporisedOil && so - sg < eps && sg > 0.0) {
        // The oil vanishes: the gas carries the saturated (or capped) Rv.
        state = kUndersaturatedGas;
        xs = std::min(blackoil::curveAt(r.wetGas.rvSatTable, x[0]), rvLimit);
        return true;
    }
    return false;
}

template <int N>
void BlackOilNatural<N>::setDissolutionLimits(std::vector<double>&& rsLimits,
                                              std::vector<double>&& rvLimits) {
    rsMax = std::move(rsLimits);
    rvMax = std::move(rvLimits);
}

}  // namespace zan

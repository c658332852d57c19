#pragma once
// The CO2-brine fluid on AD values.
#include <utility>

#include "fluids/co2_brine_fluid.hpp"
#include "fluids/co2_brine_properties_impl.hpp"
#include "fluids/co2_solubility_impl.hpp"
#include "fluids/co2_table.hpp"

namespace zan {

template <int N>
Co2BrineFluid<N>::Co2BrineFluid(std::vector<Co2BrineRegion> regionList,
                                std::shared_ptr<thermo::Co2Table> tablePtr, bool isThermal)
    : regions(std::move(regionList)), table(std::move(tablePtr)), thermal(isThermal) {
    for (Co2BrineRegion& r : regions) r.table = table;
    const double w = regions.empty() ? 0.0 : regions.front().salinity;
    componentList = {{"H2O", 1.0 / ((1.0 - w) / 0.018 + w / 0.05844)}, {"CO2", thermo::kCo2MolarMass}};
}

template <int N>
void Co2BrineFluid<N>::gasProperties(const Co2BrineRegion& r, const Value& t, const Value& p, const Value& y,
                                     Props& out) const {
    out.rho[2] = table->interpolate(table->density, t, p);
    out.mu[2] = thermo::co2Viscosity(*table, t, p);
    if (thermal) out.hToWrite()[2] = thermo::co2PhaseEnergy(r, t, p, y);
    out.x[2][0] = y;
    out.x[2][1] = 1.0 - y;
}

template <int N>
void Co2BrineFluid<N>::evaluate(int region, const double x[N], std::uint8_t state, const Value& t, Props& out,
                                Value sat[3]) const {
    const Co2BrineRegion& r = regions[static_cast<std::size_t>(region)];
    const Value p(x[0], 0);
    const Value temperature = thermal ? t : Value(t.value);
    Value xEq, yEq;
    thermo::saturatedCo2Fractions(r, temperature, p, xEq, yEq);
    Value sw, sg, co2InBrine, brineInCo2;
    if (state == 0) {
        sg = Value(x[1], 1);
        sw = 1.0 - sg;
        co2InBrine = xEq;
        brineInCo2 = yEq;
    } else if (state == 1) {
        sw = Value(1.0);
        sg = Value(0.0);
        co2InBrine = Value(x[1], 1);
        brineInCo2 = Value(0.0);
    } else {
        sw = Value(0.0);
        sg = Value(1.0);
        co2InBrine = Value(0.0);
        brineInCo2 = Value(x[1], 1);
    }
    sat[0] = sw;
    sat[1] = Value(0.0);
    sat[2] = sg;
    out = Props{};
    out.present = {state != 2, false, state != 1};
    thermo::brineProperties(thermal, r, temperature, p, co2InBrine, out);
    out.rho[1] = Value(1.0);
    out.mu[1] = Value(0.001);
    gasProperties(r, temperature, p, brineInCo2, out);
    out.rs = (r.brineDensitySc / r.co2DensitySc * co2InBrine / (1.0 - co2InBrine)).value;
    out.rv = (r.co2DensitySc / r.brineDensitySc * brineInCo2 / (1.0 - brineInCo2)).value;
}

template <int N>
void Co2BrineFluid<N>::flash(int region, const Value& p, const Value z[N], const Value& t, Props& out) const {
    const Co2BrineRegion& r = regions[static_cast<std::size_t>(region)];
    const double rs = out.rs, rv = out.rv;
    out = Props{};
    out.rs = rs;
    out.rv = rv;
    for (std::size_t j = 0; j < 3; ++j) {
        out.rho[j] = Value(1.0);
        out.mu[j] = Value(0.001);
    }
    const Value temperature = thermal ? t : Value(t.value);
    Value xEq, yEq;
    thermo::saturatedCo2Fractions(r, temperature, p, xEq, yEq);
    const auto aqueousOnly = [&] {
        thermo::brineProperties(thermal, r, temperature, p, z[1], out);
        out.present[0] = true;
        out.beta[0] = Value(1.0);
    };
    const auto gasOnly = [&] {
        gasProperties(r, temperature, p, z[0], out);
        out.present[2] = true;
        out.beta[2] = Value(1.0);
    };
    if (r.dissolution && xEq.value >= z[1].value) {
        aqueousOnly();
        return;
    }
    if (r.vaporisation && yEq.value >= z[0].value) {
        gasOnly();
        return;
    }
    const Value betaW = (1.0 - yEq - z[1]) / (1.0 - yEq - xEq);
    if (betaW.value >= 1.0) {
        aqueousOnly();
        return;
    }
    if (betaW.value <= 0.0) {
        gasOnly();
        return;
    }
    thermo::brineProperties(thermal, r, temperature, p, xEq, out);
    gasProperties(r, temperature, p, yEq, out);
    out.present[0] = true;
    out.present[2] = true;
    out.beta[0] = betaW;
    out.beta[2] = 1.0 - betaW;
}

template <int N>
std::uint8_t Co2BrineFluid<N>::variableKind(std::uint8_t state, int index) const {
    if (index == 0) return kVariablePressure;
    if (index == 1) return state == 0 ? kVariableSaturation : kVariableDissolutionRatio;
    return kVariableConcentration;
}

template <int N>
bool Co2BrineFluid<N>::updateCellPhaseState(int cell, int region, double x[N], std::uint8_t& state,
                                            double eps) const {
    const Co2BrineRegion& r = regions[static_cast<std::size_t>(region)];
    double t = 0.0;
    if constexpr (N > 2) {
        t = thermal ? x[2] : cellTemperatures.at(static_cast<std::size_t>(cell));
    } else {
        t = cellTemperatures.at(static_cast<std::size_t>(cell));
    }
    const auto saturated = [&] { return thermo::saturatedCo2Fractions(r, t, x[0]); };
    if (state == 0) {
        if (x[1] < -eps) {
            if (r.dissolution) {
                x[1] = saturated().co2InBrine;
                state = 1;
                return true;
            }
            x[1] = 0.0;
            return false;
        }
        if (x[1] > 1.0 + eps) {
            if (r.vaporisation) {
                x[1] = saturated().brineInCo2;
                state = 2;
                return true;
            }
            x[1] = 1.0;
            return false;
        }
        return false;
    }
    if (x[1] < 0.0) x[1] = 0.0;
    const thermo::SaturatedFractions s = saturated();
    const double limit = state == 1 ? s.co2InBrine : s.brineInCo2;
    if (x[1] > (1.0 + eps) * limit) {
        x[1] = state == 1 ? 0.0 : 1.0;
        state = 0;
        return true;
    }
    return false;
}

template <int N>
std::vector<typename Co2BrineFluid<N>::SurfaceFactors> Co2BrineFluid<N>::surfaceVolumeFactors(
    int region, const double* /*weights*/) const {
    const Co2BrineRegion& r = regions[static_cast<std::size_t>(region)];
    return {{1.0 / r.brineDensitySc, 0.0, 0.0}, {0.0, 0.0, 1.0 / r.co2DensitySc}};
}

template <int N>
void Co2BrineFluid<N>::surfaceDensities(int region, double& oil, double& water, double& gas) const {
    const Co2BrineRegion& r = regions.at(static_cast<std::size_t>(region));
    oil = 0.0;
    water = r.brineDensitySc;
    gas = r.co2DensitySc;
}

}  // namespace zan

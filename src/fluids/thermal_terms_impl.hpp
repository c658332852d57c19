#pragma once
// Template body of the black-oil thermal terms; include where it should be inlined.
#include "core/fluid_spec.hpp"
#include "core/table.hpp"
#include "fluids/phase_props.hpp"
#include "fluids/thermal_terms.hpp"

namespace zan {

namespace thermalterms {

// 1 + dT (c1 + c2 dT), dT = T - Tref.
template <int N>
inline AD<N> expansion(const DensityTemperatureCoefficients& e, const AD<N>& t) noexcept {
    const AD<N> dT = t - e.referenceTemperature;
    return 1.0 + dT * (e.c1 + e.c2 * dT);
}

}  // namespace thermalterms

template <int N>
void blackOilThermalTerms(bool hasGas, const PvtRegion& region, const AD<N>& p, const AD<N>& rs,
                          const AD<N>& t, PhaseProps<N>& props) noexcept {
    constexpr int W = 0, O = 1, G = 2;
    props.clearH();
    if (!region.thermal) return;

    // Water.
    if (!region.waterViscosityT.x.empty()) {
        props.mu[W] *= Table::evalExtrapScan(region.waterViscosityT, t) / region.waterReferenceViscosity;
    }
    if (region.waterDensityT) {
        const WaterPvt& w = region.water;
        const AD<N> compression = 1.0 - w.compressibility * (p - w.refPressure);
        props.rho[W] =
            region.waterDensity / (w.bwRef * compression * thermalterms::expansion(region.waterExpansion, t));
    }
    props.hToWrite()[W] = Table::evalExtrapScan(region.waterEnthalpy, t);

    // Oil.
    if (!region.oilViscosityT.x.empty()) {
        props.mu[O] *= Table::evalExtrapScan(region.oilViscosityT, t) / region.oilReferenceViscosity;
    }
    if (region.oilDensityT) props.rho[O] /= thermalterms::expansion(region.oilExpansion, t);
    const AD<N> hOil = Table::evalExtrapScan(region.oilEnthalpy, t);
    if (!hasGas) {
        props.hToWrite()[O] = hOil;
        return;
    }

    // Gas, and the oil enthalpy as the mass-weighted mixture of oil and dissolved gas.
    const AD<N> hGas = Table::evalExtrapScan(region.gasEnthalpy, t);
    const AD<N> f = rs * (region.gasDensity / region.oilDensity);
    props.hToWrite()[O] = (hOil + f * hGas) / (1.0 + f);
    if (!region.gasViscosityT.x.empty()) {
        props.mu[G] *= Table::evalExtrapScan(region.gasViscosityT, t) / region.gasReferenceViscosity;
    }
    if (region.gasDensityT) props.rho[G] /= thermalterms::expansion(region.gasExpansion, t);
    props.hToWrite()[G] = hGas;
}

}  // namespace zan

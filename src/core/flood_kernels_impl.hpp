#pragma once
// Template bodies of the chemical-flood kernels; include where the kernels should be inlined.
#include "core/flood_kernels.hpp"
#include "core/fluid_spec.hpp"

namespace zan {

template <int M>
AD<M> polymerViscosityFactorAD(const MeorParams& params, const AD<M>& c, const AD<M>& salinity) noexcept {
    const AD<M> cc = c.value < 0.0 ? AD<M>(0.0) : c;
    AD<M> poly = cc * (params.biopolymerA1 + cc * (params.biopolymerA2 + cc * params.biopolymerA3));
    const double cRef = params.biopolymerSalinityRef;
    const double e = params.biopolymerSalinityExponent;
    if (cRef > 0.0 && e != 0.0) {
        const double floor = 1e-6 * cRef;
        const AD<M> s = salinity.value < floor ? AD<M>(floor) : salinity;
        poly *= pow(s / cRef, e);
    }
    return 1.0 + poly;
}

}  // namespace zan

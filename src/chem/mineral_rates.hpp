#pragma once
// Dissolution rate of a kinetic mineral (Palandri-Kharaka form): acid, neutral and base mechanisms
// with Arrhenius factors, a reactive surface that scales with the remaining amount, and 1 - Omega.
#include <vector>

#include "core/ad.hpp"

namespace zan::chem {

struct GeochemRuntime;

// Rate of mineral k in mol per m3 of pore volume per second, positive while it dissolves. m: its
// amount (mol/m3 PV); lnActivity: ln a of the components, then of water; T in K; lnOmegaShift is
// added to ln(IAP/K). A used-up mineral (m <= 1e-12 m0), one without surface or one without reference
// amount (m0 = 0, followed for its saturation index only) gives exactly 0.
template <int N>
AD<N> mineralRates(const GeochemRuntime& runtime, int k, const AD<N>& m, const std::vector<AD<N>>& lnActivity,
                   const AD<N>& T, double lnOmegaShift) noexcept;
// The same with a shift that carries derivatives (the pressure term of the reaction volume).
template <int N>
AD<N> mineralRates(const GeochemRuntime& runtime, int k, const AD<N>& m, const std::vector<AD<N>>& lnActivity,
                   const AD<N>& T, const AD<N>& lnOmegaShift) noexcept;

}  // namespace zan::chem

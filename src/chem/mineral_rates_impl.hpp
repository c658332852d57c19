#pragma once
#include <cmath>
#include <cstddef>

#include "chem/geochem_runtime.hpp"
#include "chem/mineral_rates.hpp"
#include "chem/thermo.hpp"

namespace zan::chem {

namespace rate_detail {
inline constexpr double kGasConstant = 0.008314462618;     // kJ/(mol K)
inline constexpr double kInvTref = 0.0033540164346805303;  // 1 / 298.15 K
inline constexpr double kLn10 = 2.302585092994046;
}  // namespace rate_detail

template <int N>
AD<N> mineralRates(const GeochemRuntime& runtime, int k, const AD<N>& m, const std::vector<AD<N>>& lnActivity,
                   const AD<N>& T, double lnOmegaShift) noexcept {
    return mineralRates<N>(runtime, k, m, lnActivity, T, AD<N>(lnOmegaShift));
}

template <int N>
AD<N> mineralRates(const GeochemRuntime& runtime, int k, const AD<N>& m, const std::vector<AD<N>>& lnActivity,
                   const AD<N>& T, const AD<N>& lnOmegaShift) noexcept {
    using namespace rate_detail;
    const KineticMineralSpec& mineral = runtime.kineticMinerals[static_cast<std::size_t>(k)];
    if (m.value <= mineral.m0 * 1e-12 || mineral.A0 <= 0.0 || mineral.m0 <= 0.0) return AD<N>(0.0);
    const EquilibriumPhase& phase =
        runtime.system
            .phases[static_cast<std::size_t>(runtime.kineticPhaseIndex[static_cast<std::size_t>(k)])];
    const std::size_t R = static_cast<std::size_t>(runtime.numComponents);

    AD<N> lnIap = phase.waterCoefficient * lnActivity[R];
    for (std::size_t j = 0; j < R; ++j)
        if (phase.stoichiometry[j] != 0.0) lnIap = lnIap + phase.stoichiometry[j] * lnActivity[j];
    AD<N> logKSum(0.0);
    for (const LogKTerm& term : phase.logK) logKSum = logKSum + term.coefficient * logK<N>(term.data, T);
    const AD<N> lnOmega = lnIap - kLn10 * logKSum + lnOmegaShift;

    const AD<N> surface = mineral.A0 * exp(mineral.p * log(m * (1.0 / mineral.m0)));
    AD<N> mechanisms(0.0);
    for (const KineticRateMechanism& mech : mineral.mechanisms) {
        AD<N> term = std::pow(10.0, mech.log10Rate) *
                     exp((-mech.activationEnergy / kGasConstant) * (1.0 / T - kInvTref));
        if (mech.hydrogenExponent != 0.0) term = term * exp(mech.hydrogenExponent * lnActivity[0]);
        mechanisms = mechanisms + term;
    }
    const AD<N> omega = exp(lnOmega);
    return (surface * mechanisms) * (1.0 - omega);
}

}  // namespace zan::chem

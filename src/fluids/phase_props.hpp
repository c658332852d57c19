#pragma once
// The result of a flash or evaluation of one cell: phase presence, amounts, densities, viscosities,
// phase compositions, dissolution ratios and phase energies, each with N derivatives.
// Phase order everywhere: 0 water (aqueous), 1 oil, 2 gas. Units SI.
#include <array>
#include <cstddef>

#include "core/ad.hpp"

namespace zan {

template <int N>
struct PhaseProps {
    using Value = AD<N>;
    static constexpr std::size_t kPhases = 3;

    // Phase present, [water, oil, gas].
    std::array<bool, kPhases> present{};
    // Phase mass fraction: mass of phase j per unit total fluid mass of the cell; 0 in
    // natural-variable fluids, which work from the saturations instead.
    std::array<Value, kPhases> beta{};
    // Phase mass density, kg/m3.
    std::array<Value, kPhases> rho{};
    // Phase viscosity, Pa s.
    std::array<Value, kPhases> mu{};
    // Mass fraction of component c in phase j, x[j][c]; only the first nc entries of a row are used.
    std::array<std::array<Value, static_cast<std::size_t>(N)>, kPhases> x{};
    // Dissolved-gas ratio of the oil phase (surface gas volume per surface oil volume).
    Value rs{};
    // Vaporised-oil ratio of the gas phase (surface oil volume per surface gas volume).
    Value rv{};
    // Phase specific internal energy, J/kg, [water, oil, gas]; all 0 for an isothermal fluid.
    std::array<Value, kPhases> h{};
};

}  // namespace zan

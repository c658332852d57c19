#pragma once
// The result of a flash or evaluation of one cell: phase presence, amounts, densities, viscosities,
// phase compositions and phase energies, each with N derivatives, and the dissolution ratios.
// Phase order everywhere: 0 water (aqueous), 1 oil, 2 gas. Units SI.
#include <array>
#include <cstddef>

#include "core/ad.hpp"
#include "core/lazy_record.hpp"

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
    // Dissolved-gas ratio of the oil phase (surface gas volume per surface oil volume). Read for
    // output and well targets only, so held without derivatives.
    double rs = 0.0;
    // Vaporised-oil ratio of the gas phase (surface oil volume per surface gas volume).
    double rv = 0.0;

    // Phase specific internal energy, J/kg, [water, oil, gas]. Held apart, so that an isothermal
    // fluid, which writes none, keeps one pointer per cell instead of three values: all 0 until written.
    const std::array<Value, kPhases>& h() const noexcept { return energySlot.get(); }
    // The energies to write, created as zeros at the first call.
    std::array<Value, kPhases>& hToWrite() { return energySlot.getToWrite(); }
    // Sets the energies to 0 without creating them.
    void clearH() {
        if (energySlot.holds()) energySlot.getToWrite() = std::array<Value, kPhases>{};
    }

    LazyRecord<std::array<Value, kPhases>> energySlot;
};

}  // namespace zan

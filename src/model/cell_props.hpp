#pragma once
// The evaluated properties of one active cell: the fluid's phase split, phase pressures, saturations,
// mobilities, the amount of every equation's quantity per unit reference pore volume, and the terms
// of the process models, each with its N derivatives with respect to the cell's primary variables.
// A default record is all zero except the multiplicative factors, which are 1.
#include <array>

#include "core/ad.hpp"
#include "core/lazy_record.hpp"
#include "fluids/phase_props.hpp"

namespace zan {

// The terms only some processes set (sources, low salinity, MEOR, thermal, polymer, surfactant,
// alkali, STARS-type adsorption). A record holds them apart, so that a run without those processes
// keeps one pointer per cell instead of about 0.75 KB.
template <int N>
struct CellProcessTerms {
    using Value = AD<N>;

    std::array<Value, N> source{};  // source rate per unit reference pore volume
    Value wettabilityWeight{};      // low-salinity wettability-alteration weight
    Value permeabilityFactor{1.0};  // biofilm permeability multiplier
    Value meorWeight{};             // MEOR relative-permeability weight
    double meorIft = 0.0;
    double meorCapillaryNumber = 0.0;
    double meorProduct = 0.0;
    std::array<Value, 3> flowingEnthalpy{};
    Value thermalConductivity{};
    double energyScale = 0.0;
    Value polymerFluxFactor{1.0};       // effective water over effective polymer viscosity
    Value waterMobilityFactor{1.0};     // water viscosity over effective water viscosity with polymer
    Value polymerViscosityFactor{1.0};  // polymer mixture viscosity over water viscosity
    Value permeabilityReduction{1.0};   // polymer permeability reduction
    double adsorbedPolymer = 0.0;
    Value krInterpolationWeight{};  // immiscible / miscible or low-tension kr blending weight
    double capillaryNumber = 0.0;
    double interfacialTension = 0.0;
    double adsorbedSurfactant = 0.0;
    std::array<double, 3> krVelocitySensitivity{};        // d kr_j / d (squared-velocity measure)
    std::array<double, 3> mobilityVelocitySensitivity{};  // the same divided by mu_j
    Value alkaliIftFactor{1.0};                           // *ALSURFST factor
    Value alkaliSurfactantAdsorptionFactor{1.0};          // *ALSURFAD factor
    Value alkaliPolymerAdsorptionFactor{1.0};             // *ALPOLADS factor
    double adsorbedAlkali = 0.0;
    std::array<double, 8> adsorbed{};  // adsorbed amount of each STARS-type adsorbing component
};

template <int N>
struct CellProps {
    using Value = AD<N>;

    PhaseProps<N> phaseProps;              // the fluid's result for the cell
    std::array<Value, 3> phasePressure{};  // water, oil, gas pressure, Pa
    std::array<Value, 3> saturation{};     // Sw, So, Sg
    std::array<Value, 3> mobility{};       // kr_j / mu_j, 0 for an absent phase
    std::array<Value, N> accumulation{};   // amount per unit reference pore volume (kg/m3; J/m3 energy)
    Value fluidDensity{};                  // sum over present phases of S_j rho_j
    Value poreVolumeFactor{};              // current over reference pore volume
    Value temperature{};                   // K
    LazyRecord<CellProcessTerms<N>> processSlot;

    // The process terms: the defaults while none was written.
    const CellProcessTerms<N>& process() const noexcept { return processSlot.get(); }
    // The process terms to write, created with their defaults at the first call.
    CellProcessTerms<N>& processToWrite() { return processSlot.getToWrite(); }
    // Whether the record holds process terms of its own (some process wrote them).
    bool holdsProcessTerms() const noexcept { return processSlot.holds(); }

    // Phase-presence code: water 1 + oil 2 + gas 4.
    int phaseCode() const noexcept {
        return (phaseProps.present[0] ? 1 : 0) + (phaseProps.present[1] ? 2 : 0) +
               (phaseProps.present[2] ? 4 : 0);
    }
};

}  // namespace zan

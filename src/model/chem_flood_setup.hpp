#pragma once
// The process record of the cell model: polymer, surfactant, alkaline and MEOR parameters, the shared
// geochemistry runtime and STARS-type mechanisms, and where each process's transport equations sit in
// the model's component order. A default-constructed record has every process off.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/ad.hpp"
#include "core/flood_kernels.hpp"
#include "core/fluid_spec.hpp"

namespace zan {

struct CaseSpec;
struct CellStatic;

namespace chem {
struct GeochemRuntime;  // the chemical system of a geochemistry run
}

struct ChemFloodSetup {
    // Polymer (*POLYMER): parameters and the index of its transport equation (-1 when off).
    PolymerSpec polymer;
    std::int32_t polymerIndex = -1;
    // Stock-tank water density of the first PVT region; turns water-phase mass fractions into
    // concentrations (kg/m3).
    double waterDensity = 1000.0;
    // Surfactant: parameters, the residual scale of its equation (largest injected concentration)
    // and the index of its transport equation.
    SurfactantSpec surfactant;
    double surfactantScale = 1.0;
    std::int32_t surfactantIndex = -1;
    // Alkaline: parameters, residual scale and equation index.
    AlkalineSpec alkaline;
    double alkalineScale = 1.0;
    std::int32_t alkalineIndex = -1;
    // Geochemistry runtime; empty without *GEOCHEM. Its block starts at geochemIndex: the aqueous
    // component totals (geochemAqueous of them), then the kinetic-mineral amounts (geochemCount in all).
    std::shared_ptr<chem::GeochemRuntime> geochem;
    std::int32_t geochemIndex = -1;
    std::int32_t geochemAqueous = 0;
    std::int32_t geochemCount = 0;
    // *PLYSALT with *GEOCHEM: the weight of each aqueous component's molality in the separated
    // salinity C_sep (eq/kg): -z for anions, (betaP - 1) z for divalent and higher cations, 0 for
    // the others and for H+ (component 0). Empty without *PLYSALT.
    std::vector<double> salinityWeights;
    // MEOR: parameters, the first of its six equations and their residual scales.
    MeorParams meor;
    std::int32_t meorIndex = -1;
    std::array<double, 6> meorScales{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    // STARS-type reactions and adsorption; set only in STARS-type runs.
    std::shared_ptr<chem::StarsMechanisms> stars;
    // Whether the surfactant's flow-measure derivatives enter the Jacobian (true) or lag a Newton
    // iteration (false).
    bool implicitFlowMeasure = true;

    ChemFloodSetup() = default;
    // Builds the record from the case; firstComponent is the first component index after the
    // fluid's own components. Each enabled process takes the next free index.
    ChemFloodSetup(const CaseSpec& spec, int firstComponent, std::shared_ptr<chem::GeochemRuntime> runtime);

    // Throws std::runtime_error on the first polymer parameter that cannot be used.
    void checkPolymer() const;

    // Polymer viscosity terms of a cell with water viscosity muW, polymer concentration c and
    // salinity factor s (1 without *PLYSALT): mu_w / mu_w,eff, mu_w,eff / mu_p,eff and the viscosity
    // multiplier of the mixed solution.
    template <int M>
    void evaluateCell(const AD<M>& muW, const AD<M>& c, AD<M>& waterMobilityFactor, AD<M>& polymerFluxFactor,
                      AD<M>& viscosityFactor, const AD<M>& s) const noexcept {
        polymerMixingAD(polymer, muW, c, s, waterMobilityFactor, polymerFluxFactor, viscosityFactor);
    }

    // Salinity factor (C_sep / CsepRef)^Sp of the polymer viscosity from a cell's water-phase
    // molalities xWater[geochemIndex + k] (1 without *PLYSALT); C_sep below 1e-12 is held there.
    template <int M>
    AD<M> polymerSalinityFactor(const AD<M>* xWater) const noexcept {
        if (salinityWeights.empty()) return AD<M>(1.0);
        AD<M> csep(0.0);
        for (std::size_t k = 1; k < salinityWeights.size(); ++k)
            if (salinityWeights[k] != 0.0)
                csep += salinityWeights[k] * xWater[static_cast<std::size_t>(geochemIndex) + k];
        if (salinityWeights.size() <= 1 || csep.value < 1e-12) csep = AD<M>(1e-12);
        return pow(csep / polymer.csepRef, polymer.sp);
    }

    bool polymerOn() const noexcept { return polymer.enabled; }
    bool surfactantOn() const noexcept { return surfactant.enabled; }
    bool alkalineOn() const noexcept { return alkaline.enabled; }
    bool meorOn() const noexcept { return meor.enabled; }
    // Whether component c belongs to the geochemistry block.
    bool geochemComponent(int c) const noexcept {
        return geochemIndex >= 0 && c >= geochemIndex && c < geochemIndex + geochemCount;
    }
};

// Count rule shared by the surfactant and alkaline table lists: 0 tables is "missing", one table
// serves every region, otherwise at least `required` tables. Messages name the keyword.
void checkSurfactantTables(std::size_t count, std::size_t required, std::string_view keyword);

// Checks of an enabled surfactant description against the rock-type tables and the PVT regions in
// use; does nothing when the surfactant model is off.
void validateSurfactant(const SurfactantSpec& spec, std::size_t rockTables, std::size_t pvtRegions);

// Checks of an enabled alkaline description; needs the surfactant or the polymer model.
void validateAlkaline(const AlkalineSpec& spec, std::size_t rockTables, bool surfactantOn, bool polymerOn);

// Installation checks of a record against a model, shared by every instance of the cell model: nc is
// the model's component count, n its equations per cell, gasPhase whether the fluid has a gas phase,
// rockTables the number of rock-type table sets. Throws std::runtime_error with the user message.
void checkChemFloodInstall(const ChemFloodSetup& chem, int nc, int n, bool gasPhase, std::size_t rockTables,
                           const std::vector<CellStatic>& cells);

}  // namespace zan

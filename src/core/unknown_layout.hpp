#pragma once
// The unknowns of a cell and the traits of the model family, worked out once from the case: the
// family, the number of equations per cell N, the component names in equation order, how many of them
// form phases and which of them is the water, where each chemical process's equations sit and where
// the energy equation sits. The
// dispatcher builds it to choose the run driver; the driver, the cell model, the outputs and the deck's
// range checks read it instead of working the layout out again.
#include <cstdint>
#include <string>
#include <vector>

#include "core/model_family.hpp"

namespace zan {

struct CaseSpec;

// Supported component counts of the families whose count the deck gives.
inline constexpr int kCompositionalMinEquations = familySizes(ModelFamily::Compositional).least;
inline constexpr int kCompositionalMaxEquations = familySizes(ModelFamily::Compositional).most;
inline constexpr int kKvThermalMinComponents = familySizes(ModelFamily::KvThermal).least - 1;
inline constexpr int kKvThermalMaxComponents = familySizes(ModelFamily::KvThermal).most - 1;
inline constexpr int kStarsChemMinComponents = familySizes(ModelFamily::StarsChem).least;
inline constexpr int kStarsChemMaxComponents = familySizes(ModelFamily::StarsChem).most;

// Number of MEOR equations, and their component names in unknown order.
inline constexpr int kMeorEquations = 6;
extern const char* const kMeorComponentNames[kMeorEquations];

struct UnknownLayout {
    ModelFamily family = ModelFamily::BlackOil;
    int n = 0;                            // equations (and unknowns) per cell
    std::vector<std::string> components;  // component names in equation order; empty when unnamed
    int phaseComponents = 0;              // the leading components that form phases
    int water = -1;                       // the water component (one of those); -1 without
    int polymer = -1;                     // equation of the polymer concentration; -1 without
    int surfactant = -1;
    int alkaline = -1;
    int firstGeochem = -1;  // first geochemistry equation; -1 without
    int geochemCount = 0;
    int firstMeor = -1;         // first of the kMeorEquations MEOR equations; -1 without
    int energy = -1;            // the energy equation (after the components); -1 without
    bool gas = false;           // a gas phase is present
    bool vaporisedOil = false;  // the gas phase carries oil (wet-gas tables)
    bool thermal = false;       // an energy equation is solved

    // Components with a transport equation: N without the energy equation.
    int componentCount() const noexcept { return thermal ? n - 1 : n; }
    // Whether some chemical process (polymer, surfactant, alkaline, geochemistry, MEOR) is on.
    bool chemical() const noexcept {
        return polymer >= 0 || surfactant >= 0 || alkaline >= 0 || firstGeochem >= 0 || firstMeor >= 0;
    }
};

// The layout of a case. `geochemUnknowns` is the number of geochemistry equations (transported
// components plus kinetic minerals) its chemical system adds. Throws std::runtime_error with the
// user message when the family's component count is outside the supported range.
UnknownLayout buildUnknownLayout(const CaseSpec& caseSpec, int geochemUnknowns = 0);

// The layout of a case on the black-oil driver (black oil, oil-water), whatever its model kind says;
// no range checks.
UnknownLayout blackOilUnknownLayout(const CaseSpec& caseSpec, int geochemUnknowns = 0);

// The layout of a black-oil-family model from its component names (the phase-forming ones first)
// and whether an energy equation follows them; the chemical indices are found by name.
UnknownLayout blackOilLayout(std::vector<std::string> components, int phaseComponents, bool thermal);

}  // namespace zan

#include "wells/well_streams.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/case_spec.hpp"
#include "core/model_family.hpp"
#include "core/unknown_layout.hpp"
#include "core/well_spec.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

[[noreturn]] void fail(const Well& well, const std::string& text) {
    throw std::runtime_error("well '" + well.name + "'" + text);
}

// Stock-tank water density of the first PVT region, which converts injected concentrations (kg/m3)
// into mass fractions.
double injectionWaterDensity(const Well& well, const CaseSpec& c) {
    if (c.fluid.pvtRegions.empty())
        fail(well, ": injected concentrations need the water density of a PVT region (*DENSITY *WATER)");
    const double rho = c.fluid.pvtRegions.front().waterDensity;
    if (!(rho > 0.0)) fail(well, ": injected concentrations need a positive water density (*DENSITY *WATER)");
    return rho;
}

// *INCOMP of a K-value thermal or STARS-type injector holds mole fractions; the end of the deck
// turns them into the component mass fractions the well injects (injectedPhases).
void componentStream(Well& well, const WellSpec& spec, std::size_t count, const char* keyword) {
    if (spec.injectedComposition.size() != count)
        fail(well, std::string(": ") + keyword + " injectors need *INCOMP");
    if (spec.injectedPhases.size() != count)
        fail(well, std::string(": ") + keyword + " injector without the mass fractions of its *INCOMP");
    well.injection = spec.injectedPhases;
}

// Refuses a water, oil or gas stream of a phase the family does not have: its component would be
// whatever the layout holds at that place.
void requireStreamPhase(const Well& well, const WellSpec& spec, ModelFamily family) {
    Phase phase = Phase::Water;
    if (!phaseOfWord(spec.injectedFluid, phase)) return;
    const std::string refusal = phaseRefusal(modelTraits(family), phase, "*INCOMP *" + spec.injectedFluid);
    if (!refusal.empty()) fail(well, ": " + refusal);
}

void co2Stream(Well& well, const WellSpec& spec) {
    if (spec.injectedFluid == "WATER") {
        well.injection[0] = 1.0;
    } else if (spec.injectedFluid == "GAS") {
        well.injection[1] = 1.0;
    } else {
        fail(well, ": *CO2STORE injectors need *INCOMP *WATER or *GAS (CO2)");
    }
}

void compositionalStream(Well& well, const WellSpec& spec, const EosSpec& eos) {
    const std::string& word = spec.injectedFluid;
    const std::size_t offset = eos.waterPresent ? 1 : 0;
    if (word == "WATER") {
        if (!eos.waterPresent) fail(well, ": water injection in a *NOWATER model");
        well.injection[0] = 1.0;
        return;
    }
    if (word != "SOLVENT" && word != "CYCLING")
        fail(well, ": compositional injectors need *INCOMP *WATER or *SOLVENT");
    const std::vector<double>& z = spec.injectedComposition;
    if (z.size() != eos.components.size()) fail(well, ": *INCOMP *SOLVENT size");
    double total = 0.0;
    for (std::size_t i = 0; i < z.size(); ++i) total += z[i] * eos.components[i].molarMass;
    // A stream of zero mass would turn into NaN fractions.
    if (!(total > 0.0) || !std::isfinite(total)) fail(well, ": *INCOMP *SOLVENT fractions carry no mass");
    for (std::size_t i = 0; i < z.size(); ++i)
        well.injection[offset + i] = z[i] * eos.components[i].molarMass / total;
}

void floodStream(Well& well, const WellSpec& spec, const CaseSpec& c, const UnknownLayout& layout,
                 const GeochemStreamSource* geochem) {
    const std::string& word = spec.injectedFluid;
    const bool water = word == "WATER";
    if (water) {
        well.injection[0] = 1.0;
    } else if (word == "OIL") {
        well.injection[1] = 1.0;
    } else if (word == "GAS" && modelTraits(layout.family).gasComponent && layout.gas) {
        well.injection[2] = 1.0;
    } else {
        fail(well, ": injected fluid " + word + " not available in this model");
    }

    const auto put = [&](int index, double concentration) {
        if (index >= 0)
            well.injection[static_cast<std::size_t>(index)] = concentration / injectionWaterDensity(well, c);
    };
    put(layout.polymer, spec.polymerConcentration);
    put(layout.surfactant, spec.surfactantConcentration);
    put(layout.alkaline, spec.alkaliConcentration);
    if (!water) return;

    if (layout.firstMeor >= 0) {
        const double rho = injectionWaterDensity(well, c);
        const std::size_t given = std::min<std::size_t>(spec.meorConcentrations.size(), 5);
        const auto meor = static_cast<std::size_t>(layout.firstMeor);
        for (std::size_t i = 0; i < given; ++i) well.injection[meor + i] = spec.meorConcentrations[i] / rho;
    }
    if (geochem) {
        if (spec.injectedSolution.empty()) fail(well, ": water injector without *GCINJSOL (geochemistry)");
        if (!geochem->solutionTotals) fail(well, ": no geochemistry solutions to look up (*GCINJSOL)");
        const std::vector<double> totals = geochem->solutionTotals(spec.injectedSolution);
        const auto first = static_cast<std::size_t>(std::max(0, geochem->firstTransported));
        const auto count = static_cast<std::size_t>(std::max(0, geochem->transportedCount));
        if (totals.size() < count || first + count > well.injection.size())
            fail(well, ": solution '" + spec.injectedSolution +
                           "' does not fit the model's components (*GCINJSOL)");
        std::copy(totals.begin(), totals.begin() + static_cast<std::ptrdiff_t>(count),
                  well.injection.begin() + static_cast<std::ptrdiff_t>(first));
    }
}

}  // namespace

void buildInjectionStream(Well& well, const WellSpec& spec, const CaseSpec& c, const UnknownLayout& layout,
                          const GeochemStreamSource* geochem) {
    well.injection.assign(static_cast<std::size_t>(layout.componentCount()), 0.0);
    if (!well.injector) return;
    const ModelTraits& traits = modelTraits(layout.family);
    switch (traits.injection) {
        case InjectionStream::Components:
            componentStream(well, spec, well.injection.size(), (std::string("*") + traits.words[0]).c_str());
            break;
        case InjectionStream::Co2Brine:
            requireStreamPhase(well, spec, layout.family);
            co2Stream(well, spec);
            break;
        case InjectionStream::EquationOfState:
            compositionalStream(well, spec, c.fluid.eos);
            break;
        case InjectionStream::Phases:
            requireStreamPhase(well, spec, layout.family);
            floodStream(well, spec, c, layout, geochem);
            break;
    }
}

void bindVfpTable(Well& well, const WellSpec& spec, const CaseSpec& c) {
    if (spec.vfpTable >= 1) {
        std::int32_t found = -1;
        for (std::size_t t = 0; t < c.vfpTables.size(); ++t) {
            const VfpTable& table = c.vfpTables[t];
            if (table.tableNumber == spec.vfpTable && table.injector == well.injector)
                found = static_cast<std::int32_t>(t);
        }
        if (found < 0)
            fail(well, std::string(": ") + (well.injector ? "VFPINJ" : "VFPPROD") + " table " +
                           std::to_string(spec.vfpTable) + " not defined");
        well.vfpTable = found;
        return;
    }
    for (const WellConstraint& constraint : spec.constraints)
        if (constraint.kind == WellControlType::Thp) fail(well, ": a THP constraint needs a VFP table");
}

}  // namespace zan

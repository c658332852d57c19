#include "wells/well_streams.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/case_spec.hpp"
#include "core/well_spec.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

[[noreturn]] void fail(const Well& well, const std::string& text) {
    throw std::runtime_error("well '" + well.name + "'" + text);
}

// Where the entries of a black-oil-family stream sit (kinds 0, 1, 4 and the chemical floods).
struct FloodLayout {
    std::size_t base = 0;     // 3 with gas, 2 without
    std::size_t polymer = 0;  // position of each optional entry; meaningful only when present
    std::size_t surfactant = 0;
    std::size_t alkaline = 0;
    std::size_t geochem = 0;
    std::size_t meor = 0;
    std::size_t length = 0;
};

FloodLayout floodLayout(const CaseSpec& c, const GeochemStreamSource* geochem) {
    const FluidSpec& f = c.fluid;
    FloodLayout l;
    l.base = f.modelKind == kModelBlackOil ? 3 : 2;
    std::size_t n = l.base;
    l.polymer = n;
    if (f.polymer.enabled) ++n;
    l.surfactant = n;
    if (f.surfactant.enabled) ++n;
    l.alkaline = n;
    if (f.alkaline.enabled) ++n;
    l.geochem = n;
    if (geochem)
        n += static_cast<std::size_t>(std::max(0, geochem->transportedCount)) +
             static_cast<std::size_t>(std::max(0, geochem->kineticMinerals));
    l.meor = n;
    if (f.meor.enabled) n += 6;
    l.length = n;
    return l;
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

void componentStream(Well& well, const WellSpec& spec, std::size_t count, const char* keyword) {
    if (spec.injectedComposition.size() != count)
        fail(well, std::string(": ") + keyword + " injectors need *INCOMP");
    well.injection = spec.injectedComposition;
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

void floodStream(Well& well, const WellSpec& spec, const CaseSpec& c, const GeochemStreamSource* geochem) {
    const FluidSpec& f = c.fluid;
    const FloodLayout l = floodLayout(c, geochem);
    const std::string& word = spec.injectedFluid;
    const bool water = word == "WATER";
    if (water) {
        well.injection[0] = 1.0;
    } else if (word == "OIL") {
        well.injection[1] = 1.0;
    } else if (word == "GAS" && f.modelKind == kModelBlackOil) {
        well.injection[2] = 1.0;
    } else {
        fail(well, ": injected fluid " + word + " not available in this model");
    }

    if (f.polymer.enabled)
        well.injection[l.polymer] = spec.polymerConcentration / injectionWaterDensity(well, c);
    if (f.surfactant.enabled)
        well.injection[l.surfactant] = spec.surfactantConcentration / injectionWaterDensity(well, c);
    if (f.alkaline.enabled)
        well.injection[l.alkaline] = spec.alkaliConcentration / injectionWaterDensity(well, c);
    if (!water) return;

    if (f.meor.enabled) {
        const double rho = injectionWaterDensity(well, c);
        const std::size_t given = std::min<std::size_t>(spec.meorConcentrations.size(), 5);
        for (std::size_t i = 0; i < given; ++i) well.injection[l.meor + i] = spec.meorConcentrations[i] / rho;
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

std::size_t injectionStreamLength(const CaseSpec& c, const GeochemStreamSource* geochem) {
    const FluidSpec& f = c.fluid;
    switch (f.modelKind) {
        case kModelKvThermal:
            return f.kvThermal.components.size();
        case kModelStarsChem:
            return f.starsChem.components.size();
        case kModelCo2Store:
            return 2;
        case kModelCompositional:
            return f.eos.components.size() + (f.eos.waterPresent ? 1 : 0);
        default:
            return floodLayout(c, geochem).length;
    }
}

void buildInjectionStream(Well& well, const WellSpec& spec, const CaseSpec& c,
                          const GeochemStreamSource* geochem) {
    well.injection.assign(injectionStreamLength(c, geochem), 0.0);
    if (!well.injector) return;
    switch (c.fluid.modelKind) {
        case kModelKvThermal:
            componentStream(well, spec, well.injection.size(), "*KVTHERMAL");
            break;
        case kModelStarsChem:
            componentStream(well, spec, well.injection.size(), "*STARSCHEM");
            break;
        case kModelCo2Store:
            co2Stream(well, spec);
            break;
        case kModelCompositional:
            compositionalStream(well, spec, c.fluid.eos);
            break;
        default:
            floodStream(well, spec, c, geochem);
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
        if (constraint.kind == kConstraintThp) fail(well, ": a THP constraint needs a VFP table");
}

}  // namespace zan

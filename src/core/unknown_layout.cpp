#include "core/unknown_layout.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include "core/case_spec.hpp"

namespace zan {

const char* const kMeorComponentNames[kMeorEquations] = {"MEOR_X",  "MEOR_S",    "MEOR_P",
                                                         "MEOR_BP", "MEOR_SALT", "MEOR_SIG"};

namespace {

template <class List>
std::vector<std::string> namesOf(const List& list) {
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const auto& component : list) names.push_back(component.name);
    return names;
}

void requireCount(std::size_t count, int low, int high, const char* message) {
    if (count < static_cast<std::size_t>(low) || count > static_cast<std::size_t>(high))
        throw std::runtime_error(message);
}

}  // namespace

UnknownLayout blackOilLayout(std::vector<std::string> components, int phaseComponents, bool thermal) {
    UnknownLayout layout;
    layout.family = ModelFamily::BlackOil;
    layout.phaseComponents = phaseComponents;
    layout.water = phaseComponents > 0 ? 0 : -1;
    layout.gas = phaseComponents >= 3;
    layout.thermal = thermal;
    for (std::size_t i = static_cast<std::size_t>(phaseComponents); i < components.size(); ++i) {
        const std::string& name = components[i];
        const int index = static_cast<int>(i);
        if (name == "POLYMER") layout.polymer = index;
        if (name == "SURFACTANT") layout.surfactant = index;
        if (name == "ALKALINE") layout.alkaline = index;
        if (name == kMeorComponentNames[0] && layout.firstMeor < 0) layout.firstMeor = index;
    }
    const int nc = static_cast<int>(components.size());
    layout.energy = thermal ? nc : -1;
    layout.n = nc + (thermal ? 1 : 0);
    layout.components = std::move(components);
    return layout;
}

UnknownLayout buildUnknownLayout(const CaseSpec& caseSpec, int geochemUnknowns) {
    const FluidSpec& fluid = caseSpec.fluid;
    UnknownLayout layout;
    layout.family = fluid.modelKind;
    switch (modelTraits(layout.family).driver) {
        case ModelFamily::Compositional: {
            const std::size_t count = fluid.eos.components.size() + (fluid.eos.waterPresent ? 1 : 0);
            requireCount(count, kCompositionalMinEquations, kCompositionalMaxEquations,
                         "compositional: 2..10 equations per cell supported in this build");
            layout.n = static_cast<int>(count);
            // The water, when present, is the first unknown, as the compositional fluid orders them.
            if (fluid.eos.waterPresent) layout.components.emplace_back("WATER");
            for (const std::string& name : namesOf(fluid.eos.components)) layout.components.push_back(name);
            layout.phaseComponents = layout.n;
            if (fluid.eos.waterPresent) layout.water = 0;
            layout.gas = true;
            return layout;
        }
        case ModelFamily::Co2Storage:
            layout.thermal = caseSpec.energyEquation;
            layout.n = layout.thermal ? 3 : 2;
            layout.phaseComponents = 2;
            layout.water = 0;  // H2O (brine), then CO2
            layout.energy = layout.thermal ? 2 : -1;
            layout.gas = true;
            return layout;
        case ModelFamily::Steam:
            layout.n = 3;
            layout.phaseComponents = 2;
            layout.water = 0;  // water, then oil
            layout.energy = 2;
            layout.thermal = true;
            layout.gas = true;
            return layout;
        case ModelFamily::KvThermal: {
            const std::size_t count = fluid.kvThermal.components.size();
            requireCount(count, kKvThermalMinComponents, kKvThermalMaxComponents,
                         "*KVTHERMAL: 2..6 components");
            layout.n = static_cast<int>(count) + 1;
            layout.components = namesOf(fluid.kvThermal.components);
            layout.phaseComponents = static_cast<int>(count);
            layout.water = 0;  // the fluid takes component 1 as its only aqueous one, the water
            layout.energy = static_cast<int>(count);
            layout.thermal = true;
            layout.gas = true;
            return layout;
        }
        case ModelFamily::StarsChem: {
            const std::size_t count = fluid.starsChem.components.size();
            requireCount(count, kStarsChemMinComponents, kStarsChemMaxComponents,
                         "*MODEL *STARSCHEM: 2..7 components");
            layout.n = static_cast<int>(count);
            layout.components = namesOf(fluid.starsChem.components);
            layout.phaseComponents = static_cast<int>(count);
            layout.water = 0;  // the first aqueous component, whose properties the fluid takes as water's
            layout.gas = true;
            return layout;
        }
        case ModelFamily::BlackOil:
        case ModelFamily::OilWater:
            break;
    }
    return blackOilUnknownLayout(caseSpec, geochemUnknowns);
}

UnknownLayout blackOilUnknownLayout(const CaseSpec& caseSpec, int geochemUnknowns) {
    const FluidSpec& fluid = caseSpec.fluid;
    // Black oil: water, oil, gas (with a gas component), the chemical components, the geochemistry
    // block, the six MEOR components, then the energy equation.
    const ModelTraits& traits = modelTraits(fluid.modelKind);
    const bool gas = traits.gasComponent;
    std::vector<std::string> names{"WATER", "OIL"};
    if (gas) names.emplace_back("GAS");
    const int phaseComponents = static_cast<int>(names.size());
    if (fluid.polymer.enabled) names.emplace_back("POLYMER");
    if (fluid.surfactant.enabled) names.emplace_back("SURFACTANT");
    if (fluid.alkaline.enabled) names.emplace_back("ALKALINE");
    const int firstGeochem = static_cast<int>(names.size());
    for (int k = 0; k < geochemUnknowns; ++k) names.push_back("GEOCHEM_" + std::to_string(k + 1));
    if (fluid.meor.enabled)
        names.insert(names.end(), kMeorComponentNames, kMeorComponentNames + kMeorEquations);
    UnknownLayout layout = blackOilLayout(std::move(names), phaseComponents, caseSpec.energyEquation);
    if (traits.driver == ModelFamily::BlackOil) layout.family = traits.family;
    if (geochemUnknowns > 0) {
        layout.firstGeochem = firstGeochem;
        layout.geochemCount = geochemUnknowns;
    }
    bool wetGas = false;
    for (const PvtRegion& region : fluid.pvtRegions) wetGas = wetGas || !region.wetGas.pressure.empty();
    layout.vaporisedOil = gas && wetGas;
    return layout;
}

}  // namespace zan

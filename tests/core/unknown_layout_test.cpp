// The layout of a cell's unknowns: component order, chemical and energy equation indices and traits
// of every family, and the range checks of the families whose component count the deck gives.
#include "core/unknown_layout.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"

namespace zan {
namespace {

using Names = std::vector<std::string>;

TEST(UnknownLayout, BlackOilOrderAndIndices) {
    struct Case {
        const char* what;
        ModelFamily kind;
        bool polymer, surfactant, alkaline, meor, thermal;
        Names components;
        int n, polymerAt, surfactantAt, alkalineAt, meorAt, energyAt;
    };
    const Names meor{"MEOR_X", "MEOR_S", "MEOR_P", "MEOR_BP", "MEOR_SALT", "MEOR_SIG"};
    Names all{"WATER", "OIL", "GAS", "POLYMER", "SURFACTANT", "ALKALINE"};
    all.insert(all.end(), meor.begin(), meor.end());
    const std::vector<Case> cases = {
        {"dead oil-water",
         ModelFamily::OilWater,
         false,
         false,
         false,
         false,
         false,
         {"WATER", "OIL"},
         2,
         -1,
         -1,
         -1,
         -1,
         -1},
        {"black oil",
         ModelFamily::BlackOil,
         false,
         false,
         false,
         false,
         false,
         {"WATER", "OIL", "GAS"},
         3,
         -1,
         -1,
         -1,
         -1,
         -1},
        {"thermal oil-water polymer",
         ModelFamily::OilWater,
         true,
         false,
         false,
         false,
         true,
         {"WATER", "OIL", "POLYMER"},
         4,
         2,
         -1,
         -1,
         -1,
         3},
        {"oil-water surfactant alkaline",
         ModelFamily::OilWater,
         false,
         true,
         true,
         false,
         false,
         {"WATER", "OIL", "SURFACTANT", "ALKALINE"},
         4,
         -1,
         2,
         3,
         -1,
         -1},
        {"everything", ModelFamily::BlackOil, true, true, true, true, true, all, 13, 3, 4, 5, 6, 12},
    };
    for (const Case& c : cases) {
        CaseSpec spec;
        spec.fluid.modelKind = c.kind;
        spec.fluid.polymer.enabled = c.polymer;
        spec.fluid.surfactant.enabled = c.surfactant;
        spec.fluid.alkaline.enabled = c.alkaline;
        spec.fluid.meor.enabled = c.meor;
        spec.energyEquation = c.thermal;
        const UnknownLayout layout = buildUnknownLayout(spec);
        EXPECT_EQ(layout.family, c.kind) << c.what;
        EXPECT_EQ(layout.components, c.components) << c.what;
        EXPECT_EQ(layout.n, c.n) << c.what;
        EXPECT_EQ(layout.componentCount(), static_cast<int>(c.components.size())) << c.what;
        EXPECT_EQ(layout.phaseComponents, c.kind == ModelFamily::BlackOil ? 3 : 2) << c.what;
        EXPECT_EQ(layout.water, 0) << c.what;
        EXPECT_EQ(layout.gas, c.kind == ModelFamily::BlackOil) << c.what;
        EXPECT_EQ(layout.polymer, c.polymerAt) << c.what;
        EXPECT_EQ(layout.surfactant, c.surfactantAt) << c.what;
        EXPECT_EQ(layout.alkaline, c.alkalineAt) << c.what;
        EXPECT_EQ(layout.firstMeor, c.meorAt) << c.what;
        EXPECT_EQ(layout.energy, c.energyAt) << c.what;
        EXPECT_EQ(layout.thermal, c.thermal) << c.what;
        EXPECT_EQ(layout.chemical(), c.polymer || c.surfactant || c.alkaline || c.meor) << c.what;
        // The same layout from the names alone.
        const UnknownLayout named = blackOilLayout(c.components, layout.phaseComponents, c.thermal);
        EXPECT_EQ(named.n, layout.n) << c.what;
        EXPECT_EQ(named.polymer, layout.polymer) << c.what;
        EXPECT_EQ(named.surfactant, layout.surfactant) << c.what;
        EXPECT_EQ(named.alkaline, layout.alkaline) << c.what;
        EXPECT_EQ(named.firstMeor, layout.firstMeor) << c.what;
        EXPECT_EQ(named.energy, layout.energy) << c.what;
        EXPECT_EQ(named.water, layout.water) << c.what;
    }
}

TEST(UnknownLayout, GeochemistryBlockSitsBeforeMeor) {
    CaseSpec spec;
    spec.fluid.modelKind = ModelFamily::OilWater;
    spec.fluid.polymer.enabled = true;
    spec.fluid.meor.enabled = true;
    const UnknownLayout layout = buildUnknownLayout(spec, 2);
    EXPECT_EQ(layout.n, 2 + 1 + 2 + 6);
    EXPECT_EQ(layout.firstGeochem, 3);
    EXPECT_EQ(layout.geochemCount, 2);
    EXPECT_EQ(layout.firstMeor, 5);
}

TEST(UnknownLayout, VaporisedOilNeedsGasAndWetGasTables) {
    PvtRegion wet;
    wet.wetGas.pressure = {1e5, 2e5};
    for (const ModelFamily kind : {ModelFamily::BlackOil, ModelFamily::OilWater}) {
        CaseSpec spec;
        spec.fluid.modelKind = kind;
        spec.fluid.pvtRegions = {PvtRegion{}};
        EXPECT_FALSE(buildUnknownLayout(spec).vaporisedOil);
        spec.fluid.pvtRegions.push_back(wet);
        EXPECT_EQ(buildUnknownLayout(spec).vaporisedOil, kind == ModelFamily::BlackOil);
    }
}

TEST(UnknownLayout, OtherFamiliesAndTheirRanges) {
    struct Case {
        const char* what;
        ModelFamily kind;
        std::size_t components;
        bool water, thermal;
        ModelFamily family;
        int n, energyAt;  // n 0: refused with `error`
        const char* error;
        int waterAt;
    };
    const std::vector<Case> cases = {
        {"PR 3 + water", ModelFamily::Compositional, 3, true, false, ModelFamily::Compositional, 4, -1, "",
         0},
        {"PR 3, no water", ModelFamily::Compositional, 3, false, false, ModelFamily::Compositional, 3, -1, "",
         -1},
        {"PR 1", ModelFamily::Compositional, 1, false, false, ModelFamily::Compositional, 0, -1,
         "compositional: 2..10 equations per cell supported in this build", -1},
        {"PR 10 + water", ModelFamily::Compositional, 10, true, false, ModelFamily::Compositional, 0, -1,
         "compositional: 2..10 equations per cell supported in this build", -1},
        {"CO2 isothermal", ModelFamily::Co2Storage, 0, false, false, ModelFamily::Co2Storage, 2, -1, "", 0},
        {"CO2 thermal", ModelFamily::Co2Storage, 0, false, true, ModelFamily::Co2Storage, 3, 2, "", 0},
        {"steam", ModelFamily::Steam, 0, false, true, ModelFamily::Steam, 3, 2, "", 0},
        {"KV 6", ModelFamily::KvThermal, 6, false, true, ModelFamily::KvThermal, 7, 6, "", 0},
        {"KV 7", ModelFamily::KvThermal, 7, false, true, ModelFamily::KvThermal, 0, -1,
         "*KVTHERMAL: 2..6 components", -1},
        {"STARS 2", ModelFamily::StarsChem, 2, false, false, ModelFamily::StarsChem, 2, -1, "", 0},
        {"STARS 1", ModelFamily::StarsChem, 1, false, false, ModelFamily::StarsChem, 0, -1,
         "*MODEL *STARSCHEM: 2..7 components", -1},
    };
    for (const Case& c : cases) {
        CaseSpec spec;
        spec.fluid.modelKind = c.kind;
        spec.fluid.eos.components.resize(c.kind == ModelFamily::Compositional ? c.components : 0);
        spec.fluid.eos.waterPresent = c.water;
        spec.fluid.kvThermal.components.resize(c.kind == ModelFamily::KvThermal ? c.components : 0);
        spec.fluid.starsChem.components.resize(c.kind == ModelFamily::StarsChem ? c.components : 0);
        spec.energyEquation = c.thermal;
        if (c.n == 0) {
            try {
                buildUnknownLayout(spec);
                ADD_FAILURE() << c.what << ": not refused";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), c.error) << c.what;
            }
            continue;
        }
        const UnknownLayout layout = buildUnknownLayout(spec);
        EXPECT_EQ(layout.family, c.family) << c.what;
        EXPECT_EQ(layout.n, c.n) << c.what;
        EXPECT_EQ(layout.energy, c.energyAt) << c.what;
        EXPECT_EQ(layout.thermal, c.energyAt >= 0) << c.what;
        EXPECT_EQ(layout.water, c.waterAt) << c.what;
        EXPECT_FALSE(layout.chemical()) << c.what;
    }
    // A code outside the list runs on the black-oil driver without a gas component.
    for (const int code : {-1, 7, 99}) {
        EXPECT_EQ(modelTraits(static_cast<ModelFamily>(code)).driver, ModelFamily::BlackOil) << code;
        EXPECT_FALSE(modelTraits(static_cast<ModelFamily>(code)).gasComponent) << code;
    }
}

}  // namespace
}  // namespace zan

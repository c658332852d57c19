#include "core/model_family.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unknown_layout.hpp"

namespace zan::model_family_test {

// The codes are stored (restart digests, results files): each family keeps its number.
TEST(ModelFamilyRecord, StoredCodes) {
    const std::vector<std::pair<ModelFamily, std::int32_t>> codes = {
        {ModelFamily::BlackOil, 0},   {ModelFamily::OilWater, 1}, {ModelFamily::Compositional, 2},
        {ModelFamily::Co2Storage, 3}, {ModelFamily::Steam, 4},    {ModelFamily::KvThermal, 5},
        {ModelFamily::StarsChem, 6},
    };
    for (const auto& [family, code] : codes) {
        EXPECT_EQ(static_cast<std::int32_t>(family), code);
        EXPECT_EQ(modelTraits(family).family, family) << code;
    }
}

// Each *MODEL word of the record chooses its own family, no two families share a word, the word
// list names every word once in the record's order, and words that are not in it choose nothing.
TEST(ModelFamilyRecord, ModelWordsChooseTheirFamily) {
    std::set<std::string> seen;
    std::string list;
    for (const ModelTraits& t : kModelTraits) {
        for (const char* word : t.words) {
            if (word == nullptr) continue;
            SCOPED_TRACE(word);
            EXPECT_TRUE(seen.insert(word).second) << "listed twice";
            ModelFamily family = t.family == ModelFamily::Steam ? ModelFamily::BlackOil : ModelFamily::Steam;
            EXPECT_TRUE(familyOfModelWord(word, family));
            EXPECT_EQ(family, t.family);
            EXPECT_EQ(modelTraitsOfWord(word), &t);
            list += (list.empty() ? "" : ", ") + std::string(word);
            // The words are matched whole and as written (the deck reader upper-cases them).
            std::string lower = word;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string shorter = std::string(word).substr(0, std::string(word).size() - 1);
            for (const std::string& other : {lower, shorter, std::string(word) + "X"}) {
                if (seen.count(other) != 0 || modelTraitsOfWord(other) != nullptr) continue;
                ModelFamily left = ModelFamily::Steam;
                EXPECT_FALSE(familyOfModelWord(other, left)) << other;
                EXPECT_EQ(left, ModelFamily::Steam) << other;  // left as it was
            }
        }
    }
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(modelWordList(), list);
    for (const char* word : {"", "THERMAL", "IMEX"}) {
        ModelFamily family = ModelFamily::Steam;
        EXPECT_FALSE(familyOfModelWord(word, family)) << word;
        EXPECT_EQ(family, ModelFamily::Steam) << word;
    }
}

// The traits shared code asks of the existing families: a wrong answer here changes what the deck
// accepts, which wells switch and which stream an injector gets. A new family adds its row.
TEST(ModelFamilyRecord, TraitsOfEachFamily) {
    struct Case {
        ModelFamily family;
        ModelFamily driver;
        bool gasComponent, deadOil, switchesNewWells, thermalNewton, hysteresis, endPointScaling,
            geochemistry;
        InjectionStream injection;
        ThermalInput thermal;
        PhaseSet phases;
    };
    using F = ModelFamily;
    using I = InjectionStream;
    using T = ThermalInput;
    const PhaseSet all = kWaterOilGas, waterOil{true, true, false}, waterGas{true, false, true};
    const std::vector<Case> cases = {
        {F::BlackOil, F::BlackOil, true, false, false, false, true, true, true, I::Phases, T::PvtTables, all},
        {F::OilWater, F::BlackOil, false, true, false, false, true, true, true, I::Phases, T::PvtTables,
         waterOil},
        {F::Compositional, F::Compositional, false, false, false, false, false, false, false,
         I::EquationOfState, T::None, all},
        {F::Co2Storage, F::Co2Storage, false, false, false, false, false, false, false, I::Co2Brine,
         T::OwnModel, waterGas},
        {F::Steam, F::Steam, false, true, true, true, false, true, false, I::Phases, T::PvtTables, all},
        {F::KvThermal, F::KvThermal, false, false, true, true, false, false, false, I::Components,
         T::OwnModel, all},
        {F::StarsChem, F::StarsChem, false, false, true, false, false, true, false, I::Components, T::None,
         all},
    };
    for (const Case& c : cases) {
        const ModelTraits& t = modelTraits(c.family);
        const std::string what = t.words[0];
        EXPECT_EQ(t.driver, c.driver) << what;
        EXPECT_EQ(t.gasComponent, c.gasComponent) << what;
        EXPECT_EQ(t.deadOil, c.deadOil) << what;
        EXPECT_EQ(t.switchesNewWells, c.switchesNewWells) << what;
        EXPECT_EQ(t.thermalNewton, c.thermalNewton) << what;
        EXPECT_EQ(t.hysteresis, c.hysteresis) << what;
        EXPECT_EQ(t.endPointScaling, c.endPointScaling) << what;
        EXPECT_EQ(t.geochemistry, c.geochemistry) << what;
        EXPECT_EQ(t.injection, c.injection) << what;
        EXPECT_EQ(t.thermal, c.thermal) << what;
        for (const Phase p : {Phase::Water, Phase::Oil, Phase::Gas})
            EXPECT_EQ(t.phases.has(p), c.phases.has(p)) << what << " " << phaseName(p);
    }
}

// The phase set agrees with the unknowns the family's layout gives a case: a gas phase exactly
// when the set has gas, and on the black-oil driver (whose components are named by phase) the
// phase-forming components are the set's phases in order. A case with three components of every
// kind of input fits each family's range.
TEST(ModelFamilyRecord, PhasesAgreeWithTheUnknownLayout) {
    CaseSpec c;
    c.fluid.eos.components.resize(3);
    c.fluid.kvThermal.components.resize(3);
    c.fluid.starsChem.components.resize(3);
    for (const ModelTraits& t : kModelTraits) {
        const std::string what = t.words[0];
        c.fluid.modelKind = t.family;
        const UnknownLayout layout = buildUnknownLayout(c);
        EXPECT_EQ(layout.family, t.family) << what;
        EXPECT_EQ(layout.gas, t.phases.gas) << what;
        EXPECT_TRUE(t.phases.water || t.phases.oil || t.phases.gas) << what;
        if (t.driver != ModelFamily::BlackOil) continue;
        std::vector<std::string> phases;
        for (const Phase p : {Phase::Water, Phase::Oil, Phase::Gas}) {
            if (!t.phases.has(p)) continue;
            std::string name = phaseName(p);
            for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            phases.push_back(name);
        }
        ASSERT_GE(layout.components.size(), static_cast<std::size_t>(layout.phaseComponents)) << what;
        EXPECT_EQ(std::vector<std::string>(layout.components.begin(),
                                           layout.components.begin() + layout.phaseComponents),
                  phases)
            << what;
    }
}

// A stream, rate or table of a phase the family lacks is refused by one message; a phase word
// names its phase.
TEST(ModelFamilyRecord, PhaseWordsAndRefusals) {
    for (const Phase p : {Phase::Water, Phase::Oil, Phase::Gas}) {
        std::string word = phaseName(p);
        for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        Phase found = p == Phase::Water ? Phase::Gas : Phase::Water;
        EXPECT_TRUE(phaseOfWord(word, found)) << word;
        EXPECT_EQ(found, p) << word;
        for (const ModelTraits& t : kModelTraits) {
            const std::string refusal = phaseRefusal(t, p, "*INCOMP *" + word);
            EXPECT_EQ(refusal.empty(), t.phases.has(p)) << t.words[0] << " " << word;
        }
    }
    Phase left = Phase::Oil;
    for (const char* word : {"SOLVENT", "water", "STEAM", ""}) {
        EXPECT_FALSE(phaseOfWord(word, left)) << word;
        EXPECT_EQ(left, Phase::Oil) << word;
    }
    EXPECT_EQ(phaseRefusal(modelTraits(ModelFamily::Co2Storage), Phase::Oil, "*INCOMP *OIL"),
              "*INCOMP *OIL: *MODEL *CO2STORE has no oil phase");
    EXPECT_EQ(phaseRefusal(modelTraits(ModelFamily::OilWater), Phase::Gas, "*SGT"),
              "*SGT: *MODEL *OILWATER has no gas phase");
}

// What a record must hold together, so that a new family's record cannot half-answer.
TEST(ModelFamilyRecord, EveryRecordIsConsistent) {
    for (const ModelTraits& t : kModelTraits) {
        const std::string what = t.words[0] != nullptr ? t.words[0] : "?";
        ASSERT_NE(t.words[0], nullptr);
        EXPECT_NE(std::string(t.description), "") << what;
        EXPECT_GE(t.sizes.least, 2) << what;
        EXPECT_LE(t.sizes.least, t.sizes.most) << what;
        // Its driver is a family that runs on its own driver.
        EXPECT_EQ(modelTraits(t.driver).driver, t.driver) << what;
        // A family with its own thermal model names it in the thermal messages.
        EXPECT_EQ(t.thermal == ThermalInput::OwnModel, std::string(t.thermalLabel) != "") << what;
        // A family that needs *THERMAL must be able to take it.
        if (t.needsThermal) {
            EXPECT_NE(t.thermal, ThermalInput::None) << what;
        }
        // Steam quality and the thermal Newton defaults go with an energy equation.
        if (t.steamQuality || t.thermalNewton) {
            EXPECT_NE(t.thermal, ThermalInput::None) << what;
        }
        // Component injection streams belong to the component inputs read after the *MODEL counts.
        EXPECT_EQ(t.injection == InjectionStream::Components,
                  t.components == ComponentInput::KValueThermal || t.components == ComponentInput::StarsType)
            << what;
        EXPECT_EQ(t.injection == InjectionStream::EquationOfState,
                  t.components == ComponentInput::EquationOfState)
            << what;
        // A gas component and dead oil exclude each other.
        EXPECT_FALSE(t.gasComponent && t.deadOil) << what;
        // The black-oil gas component and dead oil need their phases.
        EXPECT_TRUE(!t.gasComponent || t.phases.gas) << what;
        EXPECT_TRUE(!t.deadOil || t.phases.oil) << what;
    }
}

}  // namespace zan::model_family_test

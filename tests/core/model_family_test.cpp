#include "core/model_family.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zan::model_family_test {

// The codes are stored (restart digests, results files): each family keeps its number, and each
// *MODEL word chooses its family.
TEST(ModelFamilyRecord, StoredCodesAndModelWords) {
    struct Case {
        const char* word;
        ModelFamily family;
        std::int32_t code;
    };
    const std::vector<Case> cases = {
        {"BLACKOIL", ModelFamily::BlackOil, 0},   {"OILWATER", ModelFamily::OilWater, 1},
        {"PR", ModelFamily::Compositional, 2},    {"PR78", ModelFamily::Compositional, 2},
        {"SRK", ModelFamily::Compositional, 2},   {"CO2STORE", ModelFamily::Co2Storage, 3},
        {"STEAM", ModelFamily::Steam, 4},         {"KVTHERMAL", ModelFamily::KvThermal, 5},
        {"STARSCHEM", ModelFamily::StarsChem, 6},
    };
    for (const Case& c : cases) {
        ModelFamily family = ModelFamily::StarsChem;
        EXPECT_TRUE(familyOfModelWord(c.word, family)) << c.word;
        EXPECT_EQ(family, c.family) << c.word;
        EXPECT_EQ(static_cast<std::int32_t>(family), c.code) << c.word;
        EXPECT_EQ(modelTraits(family).family, family) << c.word;
    }
    for (const char* word : {"", "blackoil", "PR7", "THERMAL", "IMEX"}) {
        ModelFamily family = ModelFamily::Steam;
        EXPECT_FALSE(familyOfModelWord(word, family)) << word;
        EXPECT_EQ(family, ModelFamily::Steam) << word;  // left as it was
    }
    EXPECT_EQ(modelWordList(), "BLACKOIL, OILWATER, PR, PR78, SRK, CO2STORE, STEAM, KVTHERMAL, STARSCHEM");
}

// The traits shared code asks, family by family: a wrong answer here changes what the deck
// accepts, which wells switch and which stream an injector gets.
TEST(ModelFamilyRecord, TraitsOfEachFamily) {
    struct Case {
        ModelFamily family;
        ModelFamily driver;
        bool gasComponent, deadOil, switchesNewWells, thermalNewton, hysteresis, endPointScaling,
            geochemistry;
        InjectionStream injection;
        ThermalInput thermal;
    };
    using F = ModelFamily;
    using I = InjectionStream;
    using T = ThermalInput;
    const std::vector<Case> cases = {
        {F::BlackOil, F::BlackOil, true, false, false, false, true, true, true, I::Phases, T::PvtTables},
        {F::OilWater, F::BlackOil, false, true, false, false, true, true, true, I::Phases, T::PvtTables},
        {F::Compositional, F::Compositional, false, false, false, false, false, false, false,
         I::EquationOfState, T::None},
        {F::Co2Storage, F::Co2Storage, false, false, false, false, false, false, false, I::Co2Brine,
         T::OwnModel},
        {F::Steam, F::Steam, false, true, true, true, false, true, false, I::Phases, T::PvtTables},
        {F::KvThermal, F::KvThermal, false, false, true, true, false, false, false, I::Components,
         T::OwnModel},
        {F::StarsChem, F::StarsChem, false, false, true, false, false, true, false, I::Components, T::None},
    };
    ASSERT_EQ(cases.size(), kModelTraits.size());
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
    }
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
    }
}

}  // namespace zan::model_family_test

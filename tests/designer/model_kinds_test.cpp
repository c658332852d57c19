#include <gtest/gtest.h>

#include <cstddef>

#include "core/model_family.hpp"
#include "designer/builder_model.hpp"

namespace designer_model_kinds {

using studio::ModelKind;
using zan::ModelFamily;

// Every fluid model of the designer's forms belongs to the family that the deck reader gives its
// *MODEL word, and the designer's questions of the family answer as the forms, the importer and the
// writer need: which statements a family takes and which rows its forms show.
TEST(DesignerModelKinds, EachRowIsTheFamilyOfItsWord) {
    const struct {
        ModelKind kind;
        ModelFamily family;
        bool blackOil, cubic, co2, kv, steam, gas, phaseTables, constantWater, oilAndGas, oilSaturation,
            temper;
    } rows[] = {
        // kind, family, bo, eos, co2, kv, steam, gas, *PVT, *REFPW, *KROIL, *SO, *TEMPER
        {ModelKind::OilWater, ModelFamily::OilWater, true, false, false, false, false, false, true, true,
         false, false, true},
        {ModelKind::BlackOil, ModelFamily::BlackOil, true, false, false, false, false, true, true, true, true,
         true, true},
        {ModelKind::Pr, ModelFamily::Compositional, false, true, false, false, false, false, false, true,
         true, false, false},
        {ModelKind::Pr78, ModelFamily::Compositional, false, true, false, false, false, false, false, true,
         true, false, false},
        {ModelKind::Srk, ModelFamily::Compositional, false, true, false, false, false, false, false, true,
         true, false, false},
        {ModelKind::Co2Store, ModelFamily::Co2Storage, false, false, true, false, false, false, false, false,
         false, false, false},
        {ModelKind::Steam, ModelFamily::Steam, false, false, false, false, true, false, true, false, false,
         false, true},
        {ModelKind::KvThermal, ModelFamily::KvThermal, false, false, false, true, false, false, false, false,
         false, true, true},
    };
    ASSERT_EQ(std::size(rows), studio::kModelKinds.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        const char* word = studio::word(r.kind);
        SCOPED_TRACE(word);
        EXPECT_EQ(studio::kModelKinds[i].kind, r.kind);
        // The deck reader's own lookup of the word, and the designer's record is that family's.
        ModelFamily read = ModelFamily::StarsChem;
        ASSERT_TRUE(zan::familyOfModelWord(word, read));
        EXPECT_EQ(read, r.family);
        EXPECT_EQ(&studio::familyTraits(r.kind), &zan::modelTraits(r.family));
        EXPECT_EQ(studio::isBlackOilKind(r.kind), r.blackOil);
        EXPECT_EQ(studio::isCubicEosKind(r.kind), r.cubic);
        EXPECT_EQ(studio::isCo2BrineKind(r.kind), r.co2);
        EXPECT_EQ(studio::isKValueThermalKind(r.kind), r.kv);
        EXPECT_EQ(studio::isSteamKind(r.kind), r.steam);
        EXPECT_EQ(studio::hasGasComponent(r.kind), r.gas);
        EXPECT_EQ(studio::hasPhaseTables(r.kind), r.phaseTables);
        EXPECT_EQ(studio::hasConstantWater(r.kind), r.constantWater);
        EXPECT_EQ(studio::hasOilAndGas(r.kind), r.oilAndGas);
        EXPECT_EQ(studio::takesOilSaturation(r.kind), r.oilSaturation);
        EXPECT_EQ(studio::takesInitialTemperature(r.kind), r.temper);
    }
}

// A word no family has is no family record: the designer reads no fluid model from it.
TEST(DesignerModelKinds, UnknownWordsHaveNoFamily) {
    for (const char* word : {"", "BLACK", "blackoil", "PR79", "STARSCHEMX"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(zan::modelTraitsOfWord(word), nullptr);
        EXPECT_FALSE(studio::parseChoice<ModelKind>(word).has_value());
    }
    // The one family the designer does not offer still has its record.
    EXPECT_EQ(zan::modelTraitsOfWord("STARSCHEM"), &zan::modelTraits(ModelFamily::StarsChem));
}

}  // namespace designer_model_kinds

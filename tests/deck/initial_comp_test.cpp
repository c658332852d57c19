// Compositional keywords of the initial-conditions section: *ZOIL, *ZGAS, *ZGLOBALC, *SEPARATOR, and the
// component mass fractions *MFRAC_OIL, *MFRAC_GAS (*MFRAC_WAT in STARS-type cases).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"
#include "deck/section_tables.hpp"

namespace {

using zan::testing::deckErrorOf;
using zan::testing::readerFor;

// A reader of `deck` on a 2x1x1 grid whose case has the EOS components C1 and C3, at the first keyword.
std::unique_ptr<zan::deckread::Reader> compositionalReader(const std::string& deck,
                                                           bool withComponents = true) {
    auto r = readerFor(deck, 2, 1, 1);
    if (withComponents) {
        r->caseSpec.fluid.eos.components.resize(2);
        r->caseSpec.fluid.eos.components[0].name = "C1";
        r->caseSpec.fluid.eos.components[1].name = "C3";
    }
    return r;
}

void readAll(zan::deckread::Reader& r) {
    while (!r.atEnd()) {
        const std::string keyword = zan::deckread::keywordOf(r.next());
        r.readSectionKeyword(zan::deckread::kInitialSection, keyword);
    }
}

TEST(InitialCompositional, CompositionsAndSeparator) {
    auto r = compositionalReader(
        "*ZOIL 0.6 0.4\n*ZGAS 2*0.5\n*ZGLOBALC 'C3' *CON 0.25\n*ZGLOBALC 'C1' *IVAR 0.7 0.8\n"
        "*SEPARATOR\n300 80\n14.7 60 9\n");
    readAll(*r);
    const zan::InitSpec& init = r->caseSpec.init;
    EXPECT_EQ(init.oilComposition, (std::vector<double>{0.6, 0.4}));
    EXPECT_EQ(init.gasComposition, (std::vector<double>{0.5, 0.5}));
    ASSERT_EQ(init.globalComposition.size(), 2u);
    EXPECT_EQ(init.globalComposition[0], (std::vector<double>{0.7, 0.8}));
    EXPECT_EQ(init.globalComposition[1], (std::vector<double>{0.25, 0.25}));
    const std::vector<zan::SeparatorStage>& stages = r->caseSpec.fluid.eos.separatorStages;
    ASSERT_EQ(stages.size(), 2u);  // FIELD units: psia and degrees Fahrenheit
    EXPECT_DOUBLE_EQ(stages[0].pressure, 300 * 6894.757293168361);
    EXPECT_DOUBLE_EQ(stages[0].temperature, (80 - 32) * 5.0 / 9.0 + 273.15);
    EXPECT_DOUBLE_EQ(stages[1].pressure, 14.7 * 6894.757293168361);
    EXPECT_DOUBLE_EQ(stages[1].temperature, 288.70555555555552);
}

TEST(InitialCompositional, BadInputs) {
    struct Case {
        std::string deck;
        bool components;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"*ZOIL 1", false, "case.dat:1: *ZOIL needs the EOS components (*NC)"},
        {"*ZGAS 1 0", false, "case.dat:1: *ZGAS needs the EOS components (*NC)"},
        {"*ZGLOBALC 'C7' *CON 1", true, "case.dat:1: *ZGLOBALC: unknown component 'C7'"},
        {"*SEPARATOR\n300\n", true, "case.dat:2: *SEPARATOR rows: pressure temperature"},
        {"*SEPARATOR\n*ZOIL 1 0", true, "case.dat:1: *SEPARATOR needs at least one stage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto r = compositionalReader(c.deck, c.components);
        EXPECT_EQ(deckErrorOf([&] { readAll(*r); }), c.error);
    }
}

// The mass fractions go to the phase maps of the case's family: the STARS-type maps (water, oil, gas)
// or the oil and gas maps of the other cases; a later value of a name replaces the earlier one.
TEST(InitialCompositional, MassFractionsByFamily) {
    auto kv = compositionalReader(
        "*MFRAC_OIL 'HEAVY' *CON 0.7\n*MFRAC_GAS LIGHT *CON 0.2\n*MFRAC_OIL 'HEAVY' *IVAR 0.6 0.6\n");
    kv->caseSpec.fluid.modelKind = zan::ModelFamily::KvThermal;
    readAll(*kv);
    const zan::deckread::InitialScratch& k = kv->initialScratch;
    EXPECT_EQ(k.kvOilMassFractionInput, (std::map<std::string, double>{{"HEAVY", 0.6}}));
    EXPECT_EQ(k.kvGasMassFractionInput, (std::map<std::string, double>{{"LIGHT", 0.2}}));
    for (const auto& phase : k.starsMassFractionInput) EXPECT_TRUE(phase.empty());

    auto stars = compositionalReader(
        "*MFRAC_WAT 'H2O' *CON 1\n*MFRAC_OIL 'Dead_Oil' *CON 0.9\n"
        "*MFRAC_GAS 'CH4' *CON 0.5\n");
    stars->caseSpec.fluid.modelKind = zan::ModelFamily::StarsChem;
    readAll(*stars);
    const zan::deckread::InitialScratch& s = stars->initialScratch;
    EXPECT_EQ(s.starsMassFractionInput[0], (std::map<std::string, double>{{"H2O", 1.0}}));
    EXPECT_EQ(s.starsMassFractionInput[1], (std::map<std::string, double>{{"Dead_Oil", 0.9}}));
    EXPECT_EQ(s.starsMassFractionInput[2], (std::map<std::string, double>{{"CH4", 0.5}}));
    EXPECT_TRUE(s.kvOilMassFractionInput.empty());
    EXPECT_TRUE(s.kvGasMassFractionInput.empty());
}

TEST(InitialCompositional, MassFractionRefusals) {
    struct Case {
        std::string deck;
        zan::ModelFamily modelKind;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"*MFRAC_OIL 'HEAVY' *IVAR 0.5 0.6", zan::ModelFamily::KvThermal,
         "case.dat:1: *MFRAC_OIL: only uniform values (*CON) are supported"},
        {"*MFRAC_GAS 'C1' *IVAR 0.5 0.5000001", zan::ModelFamily::StarsChem,
         "case.dat:1: *MFRAC_GAS: only uniform values (*CON) are supported"},
        {"*MFRAC_WAT 'H2O' *CON 1", zan::ModelFamily::KvThermal,
         "case.dat:1: keyword *MFRAC_WAT is not read in the *INITIAL section: move it to its own section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto r = compositionalReader(c.deck);
        r->caseSpec.fluid.modelKind = c.modelKind;
        EXPECT_EQ(deckErrorOf([&] { readAll(*r); }), c.error);
    }
}

}  // namespace

// Equation-of-state component input and CO2-storage options of the component section: what each
// keyword stores in SI, and the deck errors of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/units.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"
#include "deck/rockfluid_initial_fixture.hpp"
#include "support/units.hpp"

namespace model_eos_co2_test {

using zan::FluidSpec;
using zan::UnitSystem;
using zan::deckread::Reader;
using zan::testing::deckErrorOf;
using zan::testing::kPsi;
using zan::testing::readerFor;
using zan::testing::tokenAtCursor;

std::unique_ptr<Reader> readModel(const std::string& text, std::int32_t unitKind = UnitSystem::Field) {
    auto r = readerFor(text, 1, 1, 1);
    r->units = zan::unitSystemOfKind(unitKind);
    zan::testing::feedSection(*r, zan::deckread::kModelSection);
    return r;
}

std::vector<double> column(const FluidSpec& f, double zan::EosComponent::*member) {
    std::vector<double> values;
    for (const zan::EosComponent& c : f.eos.components) values.push_back(c.*member);
    return values;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-12 * std::fabs(expected[i]) + 1e-300) << "value " << i;
}

TEST(ModelEosCo2, KeywordsStoreTheirValuesInSi) {
    using zan::EosComponent;
    struct Case {
        const char* deck;
        std::int32_t unitKind;
        std::function<void(const Reader&)> check;
    };
    const std::vector<Case> cases = {
        {"*MODEL *PR\n*NC 3\n*TCRIT 100 200 300\n*NC 2", UnitSystem::Field,
         [](const Reader& r) {
             expectNear(column(r.caseSpec.fluid, &EosComponent::tc), {100, 200});
             EXPECT_EQ(r.caseSpec.fluid.eos.kind, zan::EosKind::PengRobinson);
         }},
        {"*MODEL *PR78\n*NC 3\n*TCRIT 3*300", UnitSystem::Field,
         [](const Reader& r) {
             expectNear(column(r.caseSpec.fluid, &EosComponent::tc), {300, 300, 300});
             EXPECT_EQ(r.caseSpec.fluid.eos.kind, zan::EosKind::PengRobinson78);
         }},
        {"*MODEL *SRK\n*NC 3\n*BIN 0.1 0.2\n0.3", UnitSystem::Field,
         [](const Reader& r) {
             expectNear(r.caseSpec.fluid.eos.bic, {0, 0.1, 0.2, 0.1, 0, 0.3, 0.2, 0.3, 0});
             EXPECT_EQ(r.caseSpec.fluid.eos.kind, zan::EosKind::SoaveRedlichKwong);
         }},
        // The second integer of *NC is read and not used; unquoted names are upper-cased.
        {"*NC 2 7\n*COMPNAME 'c1' co2\n*PCRIT 45.4 72.8\n*VCRIT 0.099 0.094\n*MW 16.04 44.01\n"
         "*AC 0.011 0.225\n*VSHIFT -0.15 0.1\n*OMEGA 0.45 0.46\n*OMEGB 0.07 0.08",
         UnitSystem::Field,
         [](const Reader& r) {
             const FluidSpec& f = r.caseSpec.fluid;
             ASSERT_EQ(f.eos.components.size(), 2u);
             EXPECT_EQ(f.eos.components[0].name, "c1");
             EXPECT_EQ(f.eos.components[1].name, "CO2");
             expectNear(column(f, &EosComponent::pc), {4600155, 72.8 * 101325});
             expectNear(column(f, &EosComponent::vc), {9.9e-5, 9.4e-5});
             expectNear(column(f, &EosComponent::molarMass), {0.01604, 0.04401});
             expectNear(column(f, &EosComponent::acentric), {0.011, 0.225});
             expectNear(column(f, &EosComponent::volumeShift), {-0.15, 0.1});
             expectNear(column(f, &EosComponent::omegaA), {0.45, 0.46});
             expectNear(column(f, &EosComponent::omegaB), {0.07, 0.08});
         }},
        {"*NC 2\n*VISCOR *HZYT\n*VISCOEFF 1 2 3 4 5\n*MIXVC 2.5\n*VISVC 0.1 0.2\n*PCHOR 1*77 150",
         UnitSystem::Field,
         [](const Reader& r) {
             const zan::EosSpec& e = r.caseSpec.fluid.eos;
             EXPECT_TRUE(e.hzytViscosity);
             EXPECT_EQ(e.lbcCoefficients, (std::array<double, 5>{1, 2, 3, 4, 5}));
             EXPECT_EQ(e.mixVc, 2.5);
             expectNear(e.viscosityVc, {1e-4, 2e-4});
             expectNear(e.parachors, {77, 150});
         }},
        {"*NC 2\n*VISCOR *HZYT\n*VISCOR LBC", UnitSystem::Field,
         [](const Reader& r) { EXPECT_FALSE(r.caseSpec.fluid.eos.hzytViscosity); }},
        // Read and not used: the cursor ends behind their values.
        {"*MODEL *PR\n*NC 2\n*TB 1 2\n*HCFLAG 0 0\n*HEATING_VALUES 1 2\n*SG 0.3 0.8\n*ENTHCOEF 12*0",
         UnitSystem::Field, [](const Reader& r) { EXPECT_EQ(tokenAtCursor(r), "<end>"); }},
        {"*PSURF 14.7\n*TSURF 60", UnitSystem::Field,
         [](const Reader& r) {
             const zan::EosSpec& e = r.caseSpec.fluid.eos;
             EXPECT_NEAR(e.surfacePressure, 14.7 * kPsi, 1e-9);
             EXPECT_NEAR(e.surfaceTemperature, 288.7055555555556, 1e-9);
             EXPECT_NEAR(r.runControls.surfaceTemperature, 288.7055555555556, 1e-9);
         }},
        {"*PSURF 101.325\n*TSURF 20", UnitSystem::SI,
         [](const Reader& r) {
             EXPECT_NEAR(r.caseSpec.fluid.eos.surfacePressure, 101325, 1e-6);
             EXPECT_NEAR(r.caseSpec.fluid.eos.surfaceTemperature, 293.15, 1e-12);
         }},
        {"*MODEL *CO2STORE\n*SALINITY 1\n*CO2SOL *OFF\n*H2OVAP *ON\n*ACTCO2S 1\n*THCO2MIX *NONE *IDEAL "
         "*IDEAL",
         UnitSystem::SI,
         [](const Reader& r) {
             const FluidSpec& f = r.caseSpec.fluid;
             EXPECT_NEAR(f.salinity, 0.05844 / 1.05844, 1e-15);
             EXPECT_FALSE(f.co2Sol);
             EXPECT_TRUE(f.h2oVap);
             EXPECT_EQ(f.actCo2s, 1);
             EXPECT_EQ(f.thco2Salt, 0);
             EXPECT_EQ(f.thco2Liquid, zan::Co2LiquidMixing::Ideal);
             EXPECT_EQ(f.thco2Gas, 1);
         }},
        {"*MODEL *CO2STORE\n*SALINITY 1\n*SALINITY 0\n*THCO2MIX *MICHAELIDES *DUANSUN *NONE", UnitSystem::SI,
         [](const Reader& r) {
             const FluidSpec& f = r.caseSpec.fluid;
             EXPECT_EQ(f.salinity, 0.0);
             EXPECT_EQ(f.thco2Salt, 1);
             EXPECT_EQ(f.thco2Liquid, zan::Co2LiquidMixing::DuanSun);
             EXPECT_EQ(f.thco2Gas, 0);
         }},
        {"*DIFFUSION *WATER 2e-5 *GAS 0.1\n*CO2SOL *ON", UnitSystem::SI,
         [](const Reader& r) {
             const FluidSpec& f = r.caseSpec.fluid;
             EXPECT_NEAR(f.diffusionWater, 2e-9, 1e-24);
             EXPECT_NEAR(f.diffusionGas, 1e-5, 1e-20);
             EXPECT_EQ(f.diffusionOil, 0.0);
             EXPECT_TRUE(f.co2Sol);
         }},
        {"*AQUEOUS-DENSITY *LINEAR", UnitSystem::SI,
         [](const Reader& r) { EXPECT_TRUE(r.caseSpec.warnings.empty()); }},
        {"*AQUEOUS-DENSITY *ROWE", UnitSystem::SI,
         [](const Reader& r) {
             EXPECT_EQ(
                 r.caseSpec.warnings,
                 std::vector<std::string>{
                     "case.dat:1: *AQUEOUS-DENSITY *ROWE: constant-compressibility water density used"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto r = readModel(c.deck, c.unitKind);
        c.check(*r);
    }
}

TEST(ModelEosCo2, BadInputIsALocatedDeckError) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"*BIN 0.1", "case.dat:1: *BIN before *NC"},
        {"*TCRIT 300", "case.dat:1: *TCRIT before *NC"},
        {"*NC 0\n*VISVC 0.1", "case.dat:2: *VISVC before *NC"},
        {"*PCHOR 70", "case.dat:1: *PCHOR before *NC"},
        {"*ENTHCOEF 1 2 3 4 5 6", "case.dat:1: *ENTHCOEF before *NC"},
        {"*MODEL *PR\n*SG 0.7", "case.dat:2: *SG before *NC"},
        {"*NC 3\n*TCRIT 300 400\n*PCRIT 1 1 1", "case.dat:3: *TCRIT: expected 3 values, found 2"},
        {"*NC -1", "case.dat:1: *NC must be 0..64 components"},
        {"*NC 100000000", "case.dat:1: *NC must be 0..64 components"},
        {"*NC 2\n*PCHOR 70\n0", "case.dat:2: *PCHOR: parachors must be > 0"},
        {"*MIXVC 0", "case.dat:1: *MIXVC must be > 0"},
        {"*VISCOR *XYZ", "case.dat:1: *VISCOR XYZ not supported (LBC / HZYT only)"},
        {"*SALINITY -0.5", "case.dat:1: *SALINITY must be >= 0"},
        {"*CO2SOL *YES", "case.dat:1: *CO2SOL expects *ON or *OFF"},
        {"*H2OVAP\n1", "case.dat:2: *H2OVAP expects *ON or *OFF"},
        {"*THCO2MIX *PITZER *IDEAL *NONE", "case.dat:1: *THCO2MIX salt: NONE | MICHAELIDES"},
        {"*THCO2MIX *NONE *SRK *NONE", "case.dat:1: *THCO2MIX liquid: NONE | IDEAL | DUANSUN"},
        {"*THCO2MIX *NONE *IDEAL *SRK", "case.dat:1: *THCO2MIX gas: NONE | IDEAL"},
        {"*ACTCO2S 4", "case.dat:1: *ACTCO2S must be 1, 2 or 3"},
        {"*ACTCO2S 0", "case.dat:1: *ACTCO2S must be 1, 2 or 3"},
        {"*DIFFUSION *WATER -1e-5", "case.dat:1: *DIFFUSION coefficients must be >= 0"},
        {"*DIFFUSION\n*ROCKFLUID",
         "case.dat:1: *DIFFUSION expects *WATER, *OIL or *GAS followed by a coefficient [cm2/s]"},
    };
    for (const auto& [deck, message] : cases) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(deckErrorOf([&, &deck = deck] { readModel(deck); }), message);
    }
}

// The terms before the failing one stay stored in the (discarded) record.
TEST(ModelEosCo2, Thco2MixStoresEachTermBeforeTestingTheNext) {
    auto r = readerFor("*THCO2MIX *NONE *IDEAL *SRK", 1, 1, 1);
    EXPECT_NE(deckErrorOf([&] { zan::testing::feedSection(*r, zan::deckread::kModelSection); }), "no error");
    EXPECT_EQ(r->caseSpec.fluid.thco2Salt, 0);
    EXPECT_EQ(r->caseSpec.fluid.thco2Liquid, zan::Co2LiquidMixing::Ideal);
    EXPECT_EQ(r->caseSpec.fluid.thco2Gas, 0);
}

// *SG belongs to the component data of equation-of-state decks only; elsewhere it is an initial
// saturation array left for its own section.
TEST(ModelEosCo2, SpecificGravityOutsideAnEosDeckIsNotTaken) {
    for (const char* model : {"*MODEL *BLACKOIL", "*MODEL *CO2STORE"}) {
        SCOPED_TRACE(model);
        auto r = readerFor(std::string(model) + "\n*NC 1\n*SG 0.7", 1, 1, 1);
        const std::string error =
            deckErrorOf([&] { zan::testing::feedSection(*r, zan::deckread::kModelSection); });
        EXPECT_EQ(
            error,
            "case.dat:3: keyword *SG is not read in the component properties (*MODEL) section: move it to "
            "its own section");
        EXPECT_TRUE(r->keywordNotRead);
    }
}

// The CO2 options reach the one brine record the deck builds when it ends.
TEST(ModelEosCo2, Co2OptionsReachTheBrineRecord) {
    const std::string deck = zan::testing::gridDeck({1, 1, false, false}) + R"(*MODEL *CO2STORE
*SALINITY 2
*CO2SOL *OFF
*H2OVAP *ON
*ACTCO2S 2
*THCO2MIX *NONE *IDEAL *IDEAL
*ROCKFLUID
*SWT
0.2 0 1
0.8 1 0
*SGT
0 0 1
0.8 1 0
*INITIAL
*REFPRES 3000
*RUN
*TIME 1
)";
    const zan::CaseSpec spec = readerFor(deck)->read("case.dat");
    ASSERT_EQ(spec.fluid.co2Regions.size(), 1u);
    const zan::Co2BrineRegion& g = spec.fluid.co2Regions[0];
    EXPECT_NEAR(g.salinity, 2 * 0.05844 / (1 + 2 * 0.05844), 1e-15);
    EXPECT_FALSE(g.dissolution);
    EXPECT_TRUE(g.vaporisation);
    EXPECT_EQ(g.activityModel, 2);
    EXPECT_FALSE(g.saltEnthalpy);
    EXPECT_EQ(g.liquidMixing, zan::Co2LiquidMixing::Ideal);
    EXPECT_TRUE(g.gasMixing);
}

}  // namespace model_eos_co2_test

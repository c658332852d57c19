#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/units.hpp"
#include "core/well_spec.hpp"
#include "deck/reader.hpp"
#include "deck/run_controls_fixture.hpp"

namespace {

using zan::UnitSystem;
using zan::WellSpec;
using zan::testing::RunGrid;
using zan::testing::runReaderFor;

// The fluid model a fragment is read for: model kind, K-value / STARS-type component count and
// equation-of-state component count.
struct Model {
    zan::ModelFamily kind = zan::ModelFamily::BlackOil;
    std::int32_t components = 0;
    std::size_t eosComponents = 0;
};

std::unique_ptr<zan::deckread::Reader> readStreams(const std::string& text, const Model& model,
                                                   std::int32_t units = UnitSystem::Field) {
    auto r = runReaderFor(text, RunGrid{units});
    r->caseSpec.fluid.modelKind = model.kind;
    r->modelScratch.kvComponentCount = model.components;
    r->caseSpec.fluid.eos.components.resize(model.eosComponents);
    zan::testing::feedSection(*r, zan::deckread::kRunSection);
    return r;
}

std::string streamError(const std::string& text, const Model& model) {
    return zan::testing::deckErrorOf([&] { readStreams(text, model); });
}

TEST(RunStreams, InjectedStreamByModelKind) {
    const Model blackOil{};
    const Model stars3{zan::ModelFamily::StarsChem, 3, 0};
    const Model kv2{zan::ModelFamily::KvThermal, 2, 0};
    const Model eos4{zan::ModelFamily::Compositional, 0, 4};
    const Model steam{zan::ModelFamily::Steam, 0, 0};
    struct Case {
        const char* name;
        Model model;
        const char* incomp;
        std::vector<double> phases;
        std::vector<double> composition;
        std::string fluid;
    };
    const std::vector<Case> cases = {
        {"black-oil water", blackOil, "*INCOMP *WATER", {1, 0, 0}, {}, "WATER"},
        {"black-oil oil", blackOil, "*INCOMP *OIL", {0, 1, 0}, {}, "OIL"},
        {"black-oil gas", blackOil, "*INCOMP *GAS", {0, 0, 1}, {}, "GAS"},
        {"steam water", steam, "*INCOMP *WATER", {1, 0, 0}, {}, "WATER"},
        {"STARS-type water alone", stars3, "*INCOMP *WATER", {0}, {1, 0, 0}, "WATER"},
        {"STARS-type water with fractions", stars3, "*INCOMP *WATER 0 1 0", {0}, {0, 1, 0}, "WATER"},
        {"STARS-type named stream", stars3, "*INCOMP 'GASMIX' 0.2 0 0.8", {0}, {0.2, 0, 0.8}, "GASMIX"},
        {"K-value thermal with a repeat", kv2, "*INCOMP *SOLVENT 2*0.5", {0}, {0.5, 0.5}, "SOLVENT"},
        {"compositional solvent",
         eos4,
         "*INCOMP *SOLVENT 0.1 0.2 0.3 0.4",
         {0},
         {0.1, 0.2, 0.3, 0.4},
         "SOLVENT"},
        {"compositional cycling skips its line", eos4, "*INCOMP *CYCLING 'G1' 0.5", {0}, {}, "CYCLING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck =
            std::string("*WELL 'I1'\n*WELL 'I2'\n*INJECTOR 'I1' 'I2'\n") + c.incomp + "\n*TINJW 60\n";
        auto r = readStreams(deck, c.model);
        for (const char* name : {"I1", "I2"}) {
            const WellSpec& w = r->runScratch.wells.at(name);
            EXPECT_EQ(w.injectedPhases, c.phases);
            EXPECT_EQ(w.injectedComposition, c.composition);
            EXPECT_EQ(w.injectedFluid, c.fluid);
            EXPECT_DOUBLE_EQ(w.injectionTemperature, (60 - 32) * 5.0 / 9.0 + 273.15);
        }
    }
    // A phase stream leaves an earlier composition alone; cycling clears it.
    auto r = readStreams("*WELL 'I'\n*INJECTOR 'I'\n*INCOMP *SOLVENT 1 0 0 0\n*INCOMP *GAS\n", eos4);
    EXPECT_EQ(r->runScratch.wells.at("I").injectedComposition, (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(r->runScratch.wells.at("I").injectedPhases, (std::vector<double>{0, 0, 1}));
}

TEST(RunStreams, TemperaturesQualitiesAndConcentrationsInSi) {
    struct Case {
        std::int32_t units;
        double temperature;    // *TINJW 450 in K
        double concentration;  // kg/m3 per deck concentration unit
    };
    const std::vector<Case> cases = {
        {UnitSystem::Field, 505.37222222222226, 2.8530101742118243},
        {UnitSystem::SI, 723.15, 1.0},
        {UnitSystem::Metric, 723.15, 1.0},
        {UnitSystem::Lab, 723.15, 1.0},
    };
    const char* const deck = R"(*WELL 'I1'
*WELL 'I2'
*INJECTOR 'I1' 'I2'
*TINJW 450
*QUAL 0.7
*INJMOB *FLUID
*WPOLYMER 'I1' 0.5
*WSURFACT 'I*' 2.5
*WALKALIN 'I2' 1.5
*WMEOR 'I1' 0.1 0.2 0.3 0.4 0.5
*GCINJSOL 'I1' 'I2' 'SEA'
*GCINJSOL 'I2' BRINE
)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        auto r = readStreams(deck, Model{}, c.units);
        const WellSpec& i1 = r->runScratch.wells.at("I1");
        const WellSpec& i2 = r->runScratch.wells.at("I2");
        for (const WellSpec* w : {&i1, &i2}) {
            EXPECT_NEAR(w->injectionTemperature, c.temperature, 1e-10);
            EXPECT_DOUBLE_EQ(w->steamQuality, 0.7);
            EXPECT_TRUE(w->fluidMobility);
            EXPECT_DOUBLE_EQ(w->surfactantConcentration, 2.5 * c.concentration);
        }
        EXPECT_DOUBLE_EQ(i1.polymerConcentration, 0.5 * c.concentration);
        EXPECT_DOUBLE_EQ(i2.polymerConcentration, 0.0);
        EXPECT_DOUBLE_EQ(i2.alkaliConcentration, 1.5 * c.concentration);
        EXPECT_EQ(i1.meorConcentrations, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5}));
        EXPECT_TRUE(i2.meorConcentrations.empty());
        EXPECT_EQ(i1.injectedSolution, "SEA");
        EXPECT_EQ(i2.injectedSolution, "BRINE");
    }
    // *QUAL accepts both ends; *INJMOB *TOTAL clears the flag again.
    auto r =
        readStreams("*WELL 'I'\n*INJECTOR 'I'\n*QUAL 0\n*QUAL 1\n*INJMOB *FLUID\n*INJMOB *TOTAL\n", Model{});
    EXPECT_DOUBLE_EQ(r->runScratch.wells.at("I").steamQuality, 1.0);
    EXPECT_FALSE(r->runScratch.wells.at("I").fluidMobility);
}

TEST(RunStreams, DeckErrors) {
    const Model blackOil{};
    const Model oilWater{zan::ModelFamily::OilWater, 0, 0};
    const Model steam{zan::ModelFamily::Steam, 0, 0};
    const Model stars3{zan::ModelFamily::StarsChem, 3, 0};
    struct Case {
        Model model;
        const char* deck;
        const char* message;
    };
    const std::vector<Case> cases = {
        {stars3, "*WELL 'I'\n*INCOMP 'GASMIX' 0 0 0", "case.dat:2: *INCOMP: mole fractions must sum to > 0"},
        {stars3, "*WELL 'I'\n*INCOMP *SOLVENT 0.5 0.5", "case.dat:2: *INCOMP: expected 3 values, found 2"},
        {oilWater, "*WELL 'I'\n*INCOMP *GAS",
         "case.dat:2: *INCOMP *GAS in an *OILWATER / *STEAM model (steam: *INCOMP *WATER with *TINJW / "
         "*QUAL)"},
        {steam, "*WELL 'I'\n*INCOMP *GAS",
         "case.dat:2: *INCOMP *GAS in an *OILWATER / *STEAM model (steam: *INCOMP *WATER with *TINJW / "
         "*QUAL)"},
        {blackOil, "*WELL 'I'\n*INCOMP *CYCLING",
         "case.dat:2: *INCOMP *CYCLING needs an EOS (*MODEL *PR/*SRK)"},
        {blackOil, "*WELL 'I'\n*INCOMP *SOLVENT 1",
         "case.dat:2: *INCOMP *SOLVENT needs an EOS (*MODEL *PR/*SRK)"},
        {blackOil, "*WELL 'I'\n*INCOMP *POLYMER", "case.dat:2: *INCOMP POLYMER not supported for this model"},
        {blackOil, "*INCOMP *WATER", "case.dat:1: *INCOMP without a current well"},
        {blackOil, "*TINJW 100", "case.dat:1: *TINJW without a current well"},
        {blackOil, "*WELL 'I'\n*QUAL 1.01", "case.dat:2: *QUAL must be in [0, 1]"},
        {blackOil, "*WELL 'I'\n*QUAL -0.1", "case.dat:2: *QUAL must be in [0, 1]"},
        {blackOil, "*WELL 'I'\n*INJECTOR 'I'\n*INJMOB *MIXED",
         "case.dat:3: *INJMOB expects *FLUID (injected stream 1/mu) or *TOTAL (cell total mobility)"},
        {blackOil,
         "*WELL 'I'\n*WELL 'P'\n*INJECTOR 'I'\n*PRODUCER 'P'\n*PRODUCER 'I' 'P'\n*INJECTOR 'I'\n"
         "*OPERATE *MAX *STW 1\n*PERF 'P'\n1 1 1 1\n*INJMOB *FLUID",
         "case.dat:10: *INJMOB applies to injectors"},
        {blackOil, "*WELL 'I'\n*WPOLYMER 'J' 0.5", "case.dat:2: *WPOLYMER: unknown well 'J'"},
        {blackOil, "*WELL 'I'\n*WMEOR 'I' 0.1 0.2 0.3 0.4", "case.dat:2: *WMEOR: expected 5 values, found 4"},
        {blackOil, "*WELL 'I'\n*GCINJSOL 'SEA'\n*TIME 1",
         "case.dat:3: *GCINJSOL expects well name(s) and a solution name"},
        {blackOil, "*WELL 'I'\n*GCINJSOL 'I' 'J' 'SEA'", "case.dat:2: *GCINJSOL: unknown well 'J'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(streamError(c.deck, c.model), c.message);
    }
}

}  // namespace

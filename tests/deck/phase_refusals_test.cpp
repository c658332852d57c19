// Streams, rate targets, tables and PVT keywords of a phase the deck's model does not have are
// refused at their line; the same input is read in a model with the phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model_family.hpp"
#include "deck/reader_fixture.hpp"
#include "deck/run_controls_fixture.hpp"

namespace phase_refusals_test {

using zan::ModelFamily;
using zan::deckread::Section;

std::string errorOf(ModelFamily family, Section section, const std::string& text) {
    auto r = zan::testing::runReaderFor(text);
    r->caseSpec.fluid.modelKind = family;
    return zan::testing::deckErrorOf([&] { zan::testing::feedSection(*r, section); });
}

TEST(PhaseRefusals, InputOfAMissingPhaseIsRefusedAtItsLine) {
    struct Case {
        const char* what;
        ModelFamily without;  // a model without the phase
        ModelFamily with;     // a model that reads the same input
        Section section;
        const char* deck;
        const char* error;
    };
    using F = ModelFamily;
    const Section run = zan::deckread::kRunSection, rockFluid = zan::deckread::kRockFluidSection,
                  model = zan::deckread::kModelSection;
    const char* const liveOil = "*PVTO\n1 100 1.1 1.0 /\n100 2000 1.3 0.8\n 3000 1.28 0.85 /\n/\n";
    const char* const wetGas =
        "*PVTG\n1000 0.01 5 0.02\n 0 5.1 0.021 /\n2000 0.02 3 0.025\n 0 3.1 0.024 /\n/\n";
    const std::vector<Case> cases = {
        // The fault: an oil stream in a model without oil injected whatever component 1 is.
        {"oil stream", F::Co2Storage, F::BlackOil, run, "*WELL 'I'\n*INJECTOR 'I'\n*INCOMP *OIL\n",
         "case.dat:3: *INCOMP *OIL: *MODEL *CO2STORE has no oil phase"},
        // The first constraint of a well is its target.
        {"oil rate target", F::Co2Storage, F::BlackOil, run,
         "*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MAX *STO 500\n*OPERATE *MIN *BHP 100\n",
         "case.dat:3: *OPERATE *STO: *MODEL *CO2STORE has no oil phase"},
        {"oil *TARGET", F::Co2Storage, F::BlackOil, run, "*WELL 'P'\n*PRODUCER 'P'\n*TARGET *STO 'P'\n500\n",
         "case.dat:3: *TARGET *STO: *MODEL *CO2STORE has no oil phase"},
        {"gas rate target", F::OilWater, F::BlackOil, run,
         "*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MAX *STG 1e6\n",
         "case.dat:3: *OPERATE *STG: *MODEL *OILWATER has no gas phase"},
        {"gas-oil table", F::OilWater, F::BlackOil, rockFluid, "*RPT 1\n*SGT\n0 0 1\n0.8 1 0\n",
         "case.dat:2: *SGT: *MODEL *OILWATER has no gas phase"},
        {"liquid-gas table", F::OilWater, F::Co2Storage, rockFluid, "*SLT\n0.2 1 0\n1 0 1\n",
         "case.dat:1: *SLT: *MODEL *OILWATER has no gas phase"},
        {"dry-gas table", F::OilWater, F::BlackOil, model, "*PVDG\n100 90 0.011\n300 250 0.013\n",
         "case.dat:1: *PVDG: *MODEL *OILWATER has no gas phase"},
        {"wet-gas table", F::OilWater, F::BlackOil, model, wetGas,
         "case.dat:1: *PVTG: *MODEL *OILWATER has no gas phase"},
        {"oil table", F::Co2Storage, F::BlackOil, model, "*PVT\n100 0 1.0 1 1 0.01\n200 0 1.0 2 1 0.01\n",
         "case.dat:1: *PVT: *MODEL *CO2STORE has no oil phase"},
        {"live-oil table", F::Co2Storage, F::BlackOil, model, liveOil,
         "case.dat:1: *PVTO: *MODEL *CO2STORE has no oil phase"},
        {"oil density", F::Co2Storage, F::BlackOil, model, "*DENSITY *WATER 1000\n*DENSITY *OIL 800\n",
         "case.dat:2: *DENSITY *OIL: *MODEL *CO2STORE has no oil phase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(c.without, c.section, c.deck), c.error);
        EXPECT_EQ(errorOf(c.with, c.section, c.deck), "no error");
    }
}

// What a model has a use for stays accepted: brine and CO2 rates and streams, liquid and mass
// rates, limits that never bind, the water table, and the gas density that ECLIPSE decks give
// beside the oil and water ones.
TEST(PhaseRefusals, InputOfThePhasesAModelHasIsRead) {
    struct Case {
        ModelFamily family;
        Section section;
        const char* deck;
    };
    using F = ModelFamily;
    const Section run = zan::deckread::kRunSection;
    const std::vector<Case> cases = {
        {F::Co2Storage, run, "*WELL 'I'\n*INJECTOR 'I'\n*INCOMP *GAS\n*OPERATE *MAX *STG 2e4\n"},
        {F::Co2Storage, run, "*WELL 'I'\n*INJECTOR 'I'\n*INCOMP *WATER\n*OPERATE *MAX *STW 100\n"},
        {F::Co2Storage, run, "*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MAX *STL 100\n*OPERATE *MAX *MASS 10\n"},
        {F::OilWater, run, "*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MAX *STO 100\n*TARGET *STW 'P'\n50\n"},
        // A limit on the rate of a missing phase never binds; only a target is refused.
        {F::Co2Storage, run, "*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MIN *BHP 100\n*OPERATE *MAX *STO 500\n"},
        {F::Co2Storage, zan::deckread::kRockFluidSection, "*SWT\n0.2 0 1\n1 1 0\n*SGT\n0 0 1\n0.8 1 0\n"},
        {F::OilWater, zan::deckread::kModelSection,
         "*DENSITY *GAS 0.06\n*PVT\n100 0 1.0 1 1 0.01\n"
         "200 0 1.0 2 1 0.01\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(errorOf(c.family, c.section, c.deck), "no error");
    }
}

}  // namespace phase_refusals_test

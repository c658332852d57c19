// Injected streams of every model kind, their fluid checks, geochemistry solutions and VFP binding.
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "wells/well_streams.hpp"
#include "wells/wells_fixture.hpp"

namespace zan {
namespace well_streams_test {

using namespace wellstest;

// One-cell case of the given model kind; the case-wide settings are adjusted per test.
CaseSpec kindCase(ModelFamily kind) {
    CaseSpec c = cartesianCase(1, 1, 1, 10, 10, 10);
    c.fluid.modelKind = kind;
    c.fluid.pvtRegions.front().waterDensity = 1000.0;
    return c;
}

WellSpec injector(const std::string& word, std::vector<double> composition = {}) {
    WellSpec w = waterInjector("I1", {perf(0, 0, 0, 1e-12)});
    w.injectedFluid = word;
    w.injectedComposition = std::move(composition);
    return w;
}

// A component-model injector as the end of the deck leaves it: *INCOMP mole fractions and the mass
// fractions made from them.
WellSpec componentInjector(std::vector<double> moles, std::vector<double> masses) {
    WellSpec w = injector("WATER", std::move(moles));
    w.injectedPhases = std::move(masses);
    return w;
}

struct StreamCase {
    const char* what;
    CaseSpec caseSpec;
    WellSpec well;
    std::vector<double> expected;  // empty when `error` is expected
    std::string error;
};

void runStreamCases(const std::vector<StreamCase>& cases, const GeochemStreamSource* geochem = nullptr) {
    for (const StreamCase& t : cases) {
        SCOPED_TRACE(t.what);
        Well well;
        well.name = t.well.name;
        well.injector = t.well.injector;
        if (!t.error.empty()) {
            try {
                buildInjectionStream(well, t.well, t.caseSpec, layoutOf(t.caseSpec, geochem), geochem);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), t.error);
            }
            continue;
        }
        buildInjectionStream(well, t.well, t.caseSpec, layoutOf(t.caseSpec, geochem), geochem);
        ASSERT_EQ(well.injection.size(), t.expected.size());
        for (std::size_t i = 0; i < t.expected.size(); ++i)
            EXPECT_NEAR(well.injection[i], t.expected[i], 1e-15) << i;
    }
}

TEST(WellStreams, BlackOilFamilyStreams) {
    CaseSpec blackOil = kindCase(ModelFamily::BlackOil);
    CaseSpec oilWater = kindCase(ModelFamily::OilWater);
    CaseSpec steam = kindCase(ModelFamily::Steam);
    CaseSpec chemical = kindCase(ModelFamily::BlackOil);
    chemical.fluid.polymer.enabled = true;
    chemical.fluid.surfactant.enabled = true;
    chemical.fluid.alkaline.enabled = true;
    chemical.fluid.meor.enabled = true;
    chemical.fluid.pvtRegions.front().waterDensity = 1025.0;
    WellSpec flood = injector("WATER");
    flood.polymerConcentration = 2.05;
    flood.surfactantConcentration = 10.25;
    flood.alkaliConcentration = 1.025;
    flood.meorConcentrations = {1.025, 2.05};
    WellSpec gasFlood = flood;
    gasFlood.injectedFluid = "GAS";
    CaseSpec noPvt = chemical;
    noPvt.fluid.pvtRegions.clear();
    WellSpec producerWell = producer("P1", {perf(0, 0, 0)});

    const std::vector<StreamCase> cases = {
        {"black-oil water", blackOil, injector("WATER"), {1, 0, 0}, ""},
        {"black-oil oil", blackOil, injector("OIL"), {0, 1, 0}, ""},
        {"black-oil gas", blackOil, injector("GAS"), {0, 0, 1}, ""},
        {"producer", chemical, producerWell, std::vector<double>(3 + 3 + 6, 0.0), ""},
        // The phase check of the family record refuses a stream of a phase the family lacks.
        {"oil-water gas",
         oilWater,
         injector("GAS"),
         {},
         "well 'I1': *INCOMP *GAS: *MODEL *OILWATER has no gas phase"},
        {"steam gas",
         steam,
         injector("GAS"),
         {},
         "well 'I1': injected fluid GAS not available in this model"},
        {"steam water", steam, injector("WATER"), {1, 0}, ""},
        {"black-oil solvent",
         blackOil,
         injector("SOLVENT"),
         {},
         "well 'I1': injected fluid SOLVENT not available in this model"},
        // Concentrations over the water density; MEOR fills as many entries as *WMEOR gives.
        {"chemical water flood",
         chemical,
         flood,
         {1, 0, 0, 0.002, 0.01, 0.001, 0.001, 0.002, 0, 0, 0, 0},
         ""},
        {"chemical gas injector carries the chemicals but no MEOR",
         chemical,
         gasFlood,
         {0, 0, 1, 0.002, 0.01, 0.001, 0, 0, 0, 0, 0, 0},
         ""},
        {"chemicals without a PVT region",
         noPvt,
         flood,
         {},
         "well 'I1': injected concentrations need the water density of a PVT region (*DENSITY *WATER)"},
    };
    runStreamCases(cases);
}

TEST(WellStreams, CompositionalCo2AndComponentStreams) {
    CaseSpec comp = kindCase(ModelFamily::Compositional);
    comp.fluid.eos.components.resize(3);
    comp.fluid.eos.components[0].molarMass = 0.016;
    comp.fluid.eos.components[1].molarMass = 0.044;
    comp.fluid.eos.components[2].molarMass = 0.1;
    CaseSpec dry = comp;
    dry.fluid.eos.waterPresent = false;
    // z = (0.5, 0.3, 0.1) sums to 0.9; the masses 0.008, 0.0132, 0.01 still give fractions summing to 1.
    const double total = 0.008 + 0.0132 + 0.01;
    CaseSpec co2 = kindCase(ModelFamily::Co2Storage);
    CaseSpec kv = kindCase(ModelFamily::KvThermal);
    kv.fluid.kvThermal.components.resize(3);
    CaseSpec stars = kindCase(ModelFamily::StarsChem);
    stars.fluid.starsChem.components.resize(2);

    const std::vector<StreamCase> cases = {
        {"compositional water", comp, injector("WATER"), {1, 0, 0, 0}, ""},
        {"compositional solvent",
         comp,
         injector("SOLVENT", {0.5, 0.3, 0.1}),
         {0, 0.008 / total, 0.0132 / total, 0.01 / total},
         ""},
        {"cycling without water",
         dry,
         injector("CYCLING", {0.5, 0.3, 0.1}),
         {0.008 / total, 0.0132 / total, 0.01 / total},
         ""},
        {"water in a *NOWATER model",
         dry,
         injector("WATER"),
         {},
         "well 'I1': water injection in a *NOWATER model"},
        {"solvent size", comp, injector("SOLVENT", {0.5, 0.5}), {}, "well 'I1': *INCOMP *SOLVENT size"},
        {"solvent without mass",
         comp,
         injector("SOLVENT", {0, 0, 0}),
         {},
         "well 'I1': *INCOMP *SOLVENT fractions carry no mass"},
        {"compositional oil",
         comp,
         injector("OIL"),
         {},
         "well 'I1': compositional injectors need *INCOMP *WATER or *SOLVENT"},
        {"CO2 water", co2, injector("WATER"), {1, 0}, ""},
        {"CO2 gas", co2, injector("GAS"), {0, 1}, ""},
        {"CO2 oil", co2, injector("OIL"), {}, "well 'I1': *INCOMP *OIL: *MODEL *CO2STORE has no oil phase"},
        {"K-value thermal injects mass fractions",
         kv,
         componentInjector({0.7, 0.2, 0.1}, {0.5, 0.3, 0.2}),
         {0.5, 0.3, 0.2},
         ""},
        {"K-value thermal without mass fractions",
         kv,
         injector("WATER", {0.7, 0.2, 0.1}),
         {},
         "well 'I1': *KVTHERMAL injector without the mass fractions of its *INCOMP"},
        {"K-value thermal size",
         kv,
         injector("WATER", {1.0}),
         {},
         "well 'I1': *KVTHERMAL injectors need *INCOMP"},
        {"STARS-type injects mass fractions",
         stars,
         componentInjector({0.5, 0.5}, {0.018 / 0.118, 0.1 / 0.118}),
         {0.018 / 0.118, 0.1 / 0.118},
         ""},
        {"STARS-type size", stars, injector("WATER"), {}, "well 'I1': *STARSCHEM injectors need *INCOMP"},
    };
    runStreamCases(cases);
}

TEST(WellStreams, GeochemistrySolutionsFillTheTransportedComponents) {
    CaseSpec c = kindCase(ModelFamily::BlackOil);
    c.fluid.polymer.enabled = true;
    GeochemStreamSource geochem;
    geochem.firstTransported = 4;
    geochem.transportedCount = 2;
    geochem.kineticMinerals = 1;
    geochem.solutionTotals = [](const std::string& name) -> std::vector<double> {
        if (name == "SEA") return {0.25, 0.5};
        throw std::runtime_error("geochemistry: solution '" + name + "' not defined (*GCSOLUTION)");
    };
    WellSpec sea = injector("WATER");
    sea.injectedSolution = "SEA";
    WellSpec missing = injector("WATER");
    missing.injectedSolution = "LOW";
    const std::vector<StreamCase> cases = {
        {"water injector", c, sea, {1, 0, 0, 0, 0.25, 0.5, 0}, ""},
        {"water injector without a solution",
         c,
         injector("WATER"),
         {},
         "well 'I1': water injector without *GCINJSOL (geochemistry)"},
        {"unknown solution", c, missing, {}, "geochemistry: solution 'LOW' not defined (*GCSOLUTION)"},
        {"gas injector needs none", c, injector("GAS"), {0, 0, 1, 0, 0, 0, 0}, ""},
    };
    runStreamCases(cases, &geochem);
    // A producer's stream has one zero per component, with and without the geochemistry block.
    for (const GeochemStreamSource* source : {static_cast<const GeochemStreamSource*>(&geochem),
                                              static_cast<const GeochemStreamSource*>(nullptr)}) {
        Well producer;
        buildInjectionStream(producer, WellSpec{}, c, layoutOf(c, source), source);
        EXPECT_EQ(producer.injection, std::vector<double>(source ? 7 : 4, 0.0));
    }
}

TEST(WellStreams, VfpTablesBindByNumberAndKind) {
    CaseSpec c = kindCase(ModelFamily::BlackOil);
    const auto table = [](std::int32_t number, bool injectorTable) {
        VfpTable t;
        t.tableNumber = number;
        t.injector = injectorTable;
        return t;
    };
    c.vfpTables = {table(2, false), table(2, true), table(3, false), table(3, false)};
    WellSpec thp = producer("P1", {perf(0, 0, 0)});
    WellConstraint limit;
    limit.kind = WellControlType::Thp;
    limit.isMax = false;
    limit.value = 2e6;
    thp.constraints.push_back(limit);

    struct Case {
        const char* what;
        bool injector;
        std::int32_t number;
        bool withThp;
        std::int32_t expected;  // -2 for an error
        std::string error;
    };
    const std::vector<Case> cases = {
        {"producer binds the producer table", false, 2, true, 0, ""},
        {"injector binds the injector table", true, 2, false, 1, ""},
        {"the later of two tables wins", false, 3, false, 3, ""},
        {"no table, BHP and rate constraints only", false, 0, false, -1, ""},
        {"injector table missing", true, 3, false, -2, "well 'P1': VFPINJ table 3 not defined"},
        {"producer table missing", false, 7, false, -2, "well 'P1': VFPPROD table 7 not defined"},
        {"THP without a table", false, 0, true, -2, "well 'P1': a THP constraint needs a VFP table"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        WellSpec spec = t.withThp ? thp : producer("P1", {perf(0, 0, 0)});
        spec.injector = t.injector;
        spec.vfpTable = t.number;
        Well well;
        well.name = spec.name;
        well.injector = spec.injector;
        if (!t.error.empty()) {
            try {
                bindVfpTable(well, spec, c);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), t.error);
            }
            continue;
        }
        bindVfpTable(well, spec, c);
        EXPECT_EQ(well.vfpTable, t.expected);
    }
}

}  // namespace well_streams_test
}  // namespace zan

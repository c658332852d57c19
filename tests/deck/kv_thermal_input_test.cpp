// Component input of *MODEL *KVTHERMAL decks: the keyword values as read and the records built when
// the deck ends (units, defaults, enthalpy basis, initial and injected compositions).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace {

using zan::testing::deckErrorOf;
using zan::testing::readerFor;

// A whole two-cell deck whose component section is `model` (after the *MODEL line `counts`), with
// `initial` and `run` appended to those sections; `rockfluid` replaces the default table.
std::string kvDeck(const std::string& units, const std::string& counts, const std::string& model,
                   const std::string& rockfluid = "*ROCKFLUID\n*RPT 1\n*SWT\n0.2 0 1\n1 1 0\n",
                   const std::string& initial = "", const std::string& run = "") {
    return "*INUNIT " + units +
           "\n*GRID *CART 2 1 1\n*DI *CON 10\n*DJ *CON 10\n*DK *CON 10\n*DTOP 2*1000\n*POR *CON 0.3\n"
           "*PERMI *CON 100\n*PERMJ *CON 100\n*PERMK *CON 100\n*THCONR *CON 2\n"
           "*MODEL *KVTHERMAL " +
           counts + "\n" + model + "\n*SPECROCK\n0 0\n1000 2e9\n" + rockfluid + "*INITIAL\n*USER_INPUT\n" +
           "*PRES *CON 1e6\n*SW *CON 1\n" + initial + "\n*RUN\n*TIME 0\n" + run +
           "*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MIN *BHP 1e5\n*PERF 'P'\n1 1 1 1\n*TIME 1\n";
}

const char* const kWaterOil =
    "*COMPNAME 'Water' 'HeavyOil'\n*CMM 0.018 0.4\n*MOLDEN 0 2500\n*AVISC 0 1e-3\n*TCRIT 374 500\n";

zan::CaseSpec readKv(const std::string& deck) {
    return readerFor(deck)->read("case.dat");
}

TEST(KvThermalInput, ValueListsKeepWhatTheDeckGives) {
    struct Case {
        const char* row;
        std::vector<double> stored;  // empty: the read fails
        const char* error;
    };
    const std::vector<Case> cases = {
        {"*KV1 3*1.5e5", {1.5e5, 1.5e5, 1.5e5}, ""},
        {"*KV1 1.5e5", {1.5e5}, ""},
        {"*KV1 4*1.5e5", {}, "case.dat:2: *KV1: 1..3 values expected"},
        {"*KV1 1 2 3 4", {1, 2, 3}, ""},  // the fourth value stays for the section loop
        {"*CPG5", {}, "case.dat:2: *CPG5: 1..3 values expected"},
        {"*PVTO 1 2", {}, "case.dat:2: keyword *PVTO is not supported with *MODEL *KVTHERMAL"},
        {"*PRSR 'x'", {}, "case.dat:2: *PRSR: expected a number, found 'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto r = readerFor("*MODEL *KVTHERMAL 3 3 2 1\n" + std::string(c.row));
        const std::string error =
            deckErrorOf([&] { zan::testing::feedSection(*r, zan::deckread::kModelSection); });
        if (c.stored.empty()) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_EQ(r->modelScratch.kvTable.at("KV1"), c.stored);
    }
}

TEST(KvThermalInput, ComponentNamesAreTakenAsWritten) {
    auto r = readerFor("*MODEL *KVTHERMAL 3 3 2 1\n*COMPNAME 'Water' 'HeavyOil' *CMM\n*CMM 0.018");
    zan::testing::feedSection(*r, zan::deckread::kModelSection);
    EXPECT_EQ(r->modelScratch.kvNames, (std::vector<std::string>{"Water", "HeavyOil", "CMM"}));
    EXPECT_EQ(r->modelScratch.kvTable.at("CMM"), (std::vector<double>{0.018}));

    auto short_ = readerFor("*MODEL *KVTHERMAL 3 3 2 1\n*COMPNAME 'Water' 'Oil'");
    EXPECT_EQ(deckErrorOf([&] { zan::testing::feedSection(*short_, zan::deckread::kModelSection); }),
              "case.dat:2: *COMPNAME: unexpected end of deck");
}

TEST(KvThermalInput, FieldUnitsConvertToSi) {
    const zan::CaseSpec c =
        readKv(kvDeck("*FIELD", "2 2 2 1",
                      "*COMPNAME 'W' 'OIL'\n*CMM 18.015 400\n*MOLDEN 3.4 0.1\n*AVISC 0 1\n*TCRIT 705.1 800\n"
                      "*KV1 0 1e4\n*KV4 0 -3000\n*CPL1 0 0.5\n*CT1 0 1e-4\n*PRSR 14.7\n*TEMR 60\n"));
    const std::vector<zan::KvComponent>& k = c.fluid.kvThermal.components;
    ASSERT_EQ(k.size(), 2u);
    EXPECT_DOUBLE_EQ(k[0].molarMass, 0.018015);
    EXPECT_NEAR(k[0].molarDensity, 54462.8, 0.05);
    EXPECT_NEAR(k[0].criticalTemperature, 647.094, 5e-4);
    EXPECT_EQ(k[0].phaseKind, 0);
    EXPECT_EQ(k[1].phaseKind, 1);
    EXPECT_DOUBLE_EQ(k[1].kv1, 1e4 * 6894.757293168361);
    EXPECT_DOUBLE_EQ(k[1].kv4, -3000 / 1.8);
    EXPECT_NEAR(k[1].kv5, 255.372, 5e-4);  // *KV5 not given: 0 degrees F
    EXPECT_DOUBLE_EQ(k[1].liquidHeatCapacity[0], 0.5 * 2.326 * 1.8);
    EXPECT_DOUBLE_EQ(k[1].expansion1, 1e-4 * 1.8);
    EXPECT_DOUBLE_EQ(k[1].liquidViscosityA, 0.001);
    EXPECT_DOUBLE_EQ(c.fluid.kvThermal.referencePressure, 14.7 * 6894.757293168361);
    EXPECT_NEAR(c.fluid.kvThermal.referenceTemperature, 288.706, 1e-3);
    EXPECT_TRUE(c.energyEquation);
    bool warned = false;
    for (const std::string& w : c.warnings)
        warned = warned ||
                 w.find("*KV5 is 0 (or not given) for component 'OIL': 0 deck degrees") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST(KvThermalInput, EnthalpyBasisAndDefaults) {
    // Water without heat data takes the water gas heat capacity and HVR 4820, EV 0.38. 'OIL' has
    // K = 10 at the producer's pressure, so the deck has a gas-liquid table.
    const zan::CaseSpec si =
        readKv(kvDeck("*SI", "3 3 3 1",
                      "*COMPNAME 'W' 'OIL' 'LITE'\n*CMM 0.018 0.4 0.1\n*MOLDEN 0 2500 5000\n"
                      "*AVISC 0 1e-3 1e-4\n*TCRIT 374 500 300\n*KV1 0 1e6\n"
                      "*CPL1 0 0 100\n*CPG1 0 0 50\n*HVAPR 0 0 2e4\n",
                      "*ROCKFLUID\n*RPT 1\n*SWT\n0.2 0 1\n1 1 0\n*SLT\n0.2 0.8 0\n1 0 1\n"));
    const std::vector<zan::KvComponent>& k = si.fluid.kvThermal.components;
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[0].enthalpyBasis, 0);
    EXPECT_DOUBLE_EQ(k[0].gasHeatCapacity[0], 34.49885);
    EXPECT_DOUBLE_EQ(k[0].vaporisationCoefficient, 4820.0);
    EXPECT_DOUBLE_EQ(k[0].vaporisationExponent, 0.38);
    EXPECT_EQ(k[1].enthalpyBasis, 1);  // oleic with K-values and no heat data
    EXPECT_NEAR(k[1].liquidHeatCapacity[0], 837.36, 1e-9);
    EXPECT_NEAR(k[1].vaporisationCoefficient, 418.68, 1e-9);
    EXPECT_DOUBLE_EQ(k[1].vaporisationExponent, 1.0);
    EXPECT_EQ(k[2].enthalpyBasis, 2);  // *HVAPR with both heat capacities
    EXPECT_DOUBLE_EQ(k[2].referenceVaporisation, 2e4);
    EXPECT_EQ(si.fluid.kvThermal.referencePressure, 101325.0);
}

TEST(KvThermalInput, EndOfDeckFailures) {
    struct Case {
        std::string deck;
        const char* error;
    };
    const std::vector<Case> cases = {
        {kvDeck("*SI", "2 2 2 1", "*COMPNAME 'W' 'O'\n*CMM 0.018 0.4\n*CPL1 0 1\n*CPG1 0 1\n*TCRIT 374"),
         "case.dat: component 'O': *CPL and *CPG both given without *HVAPR"},
        // A *TCRIT row that leaves the value at 0 is named by its line; without the row, the deck.
        {kvDeck("*SI", "2 2 2 1", "*COMPNAME 'W' 'O'\n*CMM 0.018 0.4\n*TCRIT 0 500"),
         "case.dat:15: component 'W' needs *TCRIT (heat of vaporisation)"},
        {kvDeck("*SI", "2 2 2 1", "*COMPNAME 'W' 'O'\n*CMM 0.018 0.4\n*KV1 0 1e6\n*TCRIT 374"),
         "case.dat:16: component 'O' needs *TCRIT (heat of vaporisation)"},
        {kvDeck("*SI", "2 2 2 1", "*COMPNAME 'W' 'O'\n*CMM 0.018 0.4\n*KV1 0 1e6"),
         "case.dat: component 'W' needs *TCRIT (heat of vaporisation)"},
        {kvDeck("*SI", "2 2 1 1", "*COMPNAME 'W' 'G'\n*CMM 0.018 0.03\n*KV1 0 1e6\n*TCRIT 374"),
         "case.dat: *KV1..*KV3 given for gaseous-only component 'G' (it would need to be oleic)"},
        {kvDeck("*SI", "2 2 2 1", "*CMM 0.018 0.4\n*TCRIT 374"),
         "case.dat: *MODEL *KVTHERMAL needs *COMPNAME with ncomp names"},
        {kvDeck("*LAB", "2 2 2 1", kWaterOil), "case.dat: *MODEL *KVTHERMAL: *INUNIT *LAB not supported"},
        {kvDeck("*SI", "2 2 2 1", kWaterOil, "*ROCKFLUID\n*RPT 1\n*SWT\n0.2 0 1\n1 1 0\n",
                "*MFRAC_OIL 'Oil' *CON 1\n"),
         "case.dat: *MFRAC_OIL/*MFRAC_GAS: unknown component 'Oil'"},
        // An injected stream whose molar masses sum to 0 cannot become mass fractions.
        {kvDeck("*SI", "2 2 2 1",
                "*COMPNAME 'Water' 'HeavyOil'\n*CMM 0.018 0\n*MOLDEN 0 2500\n*AVISC 0 1e-3\n*TCRIT 374 500\n",
                "*ROCKFLUID\n*RPT 1\n*SWT\n0.2 0 1\n1 1 0\n", "",
                "*WELL 'I'\n*INJECTOR 'I'\n*INCOMP *WATER 0 1\n*OPERATE *MAX *BHP 2e6\n*PERF 'I'\n2 1 1 1\n"),
         "case.dat: injector 'I': *INCOMP mole fractions weighted by the molar masses sum to 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(deckErrorOf([&] { readKv(c.deck); }), c.error);
    }
}

TEST(KvThermalInput, CaseCompletion) {
    // Without *ROCKFLUID the case gets one default table; *PSURF 0 is kept, *PRSR 0 is not.
    const std::string model = std::string(kWaterOil) + "*PRSR 0\n*PSURF 0\n*TSURF 20\n";
    const zan::CaseSpec c =
        readKv(kvDeck("*SI", "2 2 2 1", model, "", "*MFRAC_OIL 'HeavyOil' *CON 1\n",
                      "*WELL 'I'\n*INJECTOR 'I'\n*INCOMP *WATER 0.5 0.5\n*OPERATE *MAX *BHP 2e6\n*PERF 'I'\n"
                      "2 1 1 1\n"));
    EXPECT_EQ(c.satTables.size(), 1u);
    EXPECT_EQ(c.fluid.kvThermal.referencePressure, 101325.0);
    EXPECT_EQ(c.fluid.kvThermal.surfacePressure, 0.0);
    EXPECT_DOUBLE_EQ(c.fluid.kvThermal.surfaceTemperature, 293.15);
    EXPECT_EQ(c.fluid.kvThermal.oilMassFractions, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(c.fluid.kvThermal.gasMassFractions, (std::vector<double>{0.0, 0.0}));
    const zan::WellSpec* injector = nullptr;
    for (const zan::WellSpec& w : c.schedule.back().wells)
        if (w.name == "I") injector = &w;
    ASSERT_NE(injector, nullptr);
    ASSERT_EQ(injector->injectedPhases.size(), 2u);
    EXPECT_DOUBLE_EQ(injector->injectedPhases[0], 0.018 / 0.418);
    EXPECT_DOUBLE_EQ(injector->injectedPhases[1], 0.4 / 0.418);
}

// Water or light oil that can boil, a gaseous-only component or injected steam need a gas-liquid
// table; a case that stays below the boiling point at its lowest pressure runs without one.
TEST(KvThermalInput, GasPhaseNeedsAGasTable) {
    const std::string refusal =
        "case.dat: *MODEL *KVTHERMAL: *RPT 1 needs *SLT or *SGT (the gas phase's relative permeabilities): a "
        "gas phase can form, ";
    const std::string liquidOnly = "*ROCKFLUID\n*RPT 1\n*SWT\n0.2 0 1\n1 1 0\n";
    const std::string withGas = liquidOnly + "*SLT\n0.2 0.8 0\n1 0 1\n";
    // SI deck: pressures in kPa. The producer of kvDeck holds 1e5 kPa; these wells go lower.
    const auto injector = [](const std::string& temperature, const std::string& extra = "") {
        return "*WELL 'I'\n*INJECTOR 'I'\n*INCOMP *WATER 1 0\n*TINJW " + temperature + "\n" + extra +
               "*OPERATE *MAX *BHP 2000\n*PERF 'I'\n2 1 1 1\n*WELL 'Q'\n*PRODUCER 'Q'\n*OPERATE *MIN *BHP "
               "200\n*PERF 'Q'\n1 1 1 1\n";
    };
    const std::string gaseous =
        "*COMPNAME 'Water' 'HeavyOil' 'N2'\n*CMM 0.018 0.4 0.028\n*MOLDEN 0 2500 0\n"
        "*AVISC 0 1e-3 0\n*TCRIT 374 500 -147\n";
    struct Case {
        const char* name;
        std::string deck;
        std::string error;  // the start of the message; empty: accepted
    };
    const std::vector<Case> cases = {
        {"gaseous-only component", kvDeck("*SI", "3 3 2 1", gaseous, liquidOnly),
         refusal + "component 'N2' is gaseous only"},
        {"gaseous-only component with *SLT", kvDeck("*SI", "3 3 2 1", gaseous, withGas), ""},
        // 150 C water at 200 kPa: above its boiling point (120 C there).
        {"hot water at a low producer pressure",
         kvDeck("*SI", "2 2 2 1", kWaterOil, liquidOnly, "", injector("150")),
         refusal +
             "the liquids boil at 423.15 K (the injection temperature of well 'I') and 200000 Pa (the BHP "
             "limit of well 'Q')"},
        {"hot water with *SLT", kvDeck("*SI", "2 2 2 1", kWaterOil, withGas, "", injector("150")), ""},
        // 110 C stays below 120 C.
        {"warm water below the boiling point",
         kvDeck("*SI", "2 2 2 1", kWaterOil, liquidOnly, "", injector("110")), ""},
        {"steam injection",
         kvDeck("*SI", "2 2 2 1", kWaterOil, liquidOnly, "", injector("110", "*QUAL 0.7\n")),
         refusal + "well 'I' injects steam (*QUAL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = deckErrorOf([&] { readKv(c.deck); });
        if (c.error.empty()) {
            EXPECT_EQ(error, "no error");
            continue;
        }
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    }
}

}  // namespace

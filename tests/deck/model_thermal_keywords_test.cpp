/*
 * Checks how the model section of a deck reads thermal keywords, by feeding short deck texts to a
 * Reader and comparing either the stored SI values or the exact error text. The value and error
 * tables both go through readModel, which fixes the unit system before the section is read; the
 * mixing-rule table uses a separate grid-section helper. Each table row builds its own reader, so
 * no state passes from one deck to the next. The integration routine behind the enthalpy tables is
 * also tested directly, without a deck.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/fluid_spec.hpp"
#include "core/thermal_tables.hpp"
#include "core/units.hpp"
#include "deck/grid_section_fixture.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace model_thermal_keywords_test {

using zan::UnitSystem;
using zan::deckread::Reader;
using zan::testing::deckErrorOf;
using zan::testing::readerFor;

// The units are set before the section is fed because the same number is stored differently under
// each unit system. The caller owns the reader and must keep it alive while looking at its
// caseSpec.
std::unique_ptr<Reader> readModel(const std::string& text, std::int32_t unitKind) {
    auto r = readerFor(text, 1, 1, 1);
    r->units = zan::unitSystemOfKind(unitKind);
    zan::testing::feedSection(*r, zan::deckread::kModelSection);
    return r;
}

// The tolerance is relative, 1e-12 of the expected value, since the checked quantities run from
// about 1e-10 to 1e9. The tiny added term keeps the tolerance above zero when the expected value
// is 0.
void expectRel(double got, double expected, const std::string& what) {
    EXPECT_NEAR(got, expected, 1e-12 * std::fabs(expected) + 1e-300) << what;
}

// The first enthalpy is T0 times the first capacity, 300 * 2000 = 600000. Each later entry adds
// the temperature step times the mean capacity: 100 * 2100 gives 810000, then 100 * 2400 gives
// 1050000.
TEST(ThermalInput, IntegrateHeatCapacityUsesTheTrapezoidalRule) {
    const zan::XYTable h = zan::integrateHeatCapacity({300.0, 400.0, 500.0}, {2000.0, 2200.0, 2600.0});
    EXPECT_EQ(h.x, (std::vector<double>{300.0, 400.0, 500.0}));
    EXPECT_EQ(h.y, (std::vector<double>{600000.0, 810000.0, 1050000.0}));
    // Two size errors are tried: empty tables, and one temperature against two capacities.
    for (const auto& [t, c] :
         std::vector<std::pair<std::vector<double>, std::vector<double>>>{{{}, {}}, {{300.0}, {1.0, 2.0}}}) {
        try {
            zan::integrateHeatCapacity(t, c);
            // ADD_FAILURE records the failure without throwing, so the handler below does not
            // swallow it and the next pair still runs.
            ADD_FAILURE() << "bad sizes accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "heat capacity table: bad size");
        }
    }
}

// The stored values of the thermal keywords, one deck per row.
TEST(ThermalInput, KeywordsStoreSiValues) {
    struct Case {
        const char* deck;
        std::int32_t units;
        // A plain function pointer suffices because the lambdas capture nothing. An ASSERT that
        // fails inside one returns from that lambda only, so the remaining rows still run.
        void (*check)(const Reader& r);
    };
    const Case cases[] = {
        {"*THERMAL\n*SPECHEAT\n26.85 2.0 4.18 1.0\n126.85 2.2 4.2 1.1", UnitSystem::SI,
         [](const Reader& r) {
             EXPECT_TRUE(r.caseSpec.energyEquation);
             const zan::PvtRegion& p = r.caseSpec.fluid.pvtRegions.at(0);
             // 26.85 C + 273.15 = 300 K, and 2.0 becomes 2000 in SI, so the oil numbers match the
             // direct integration test above.
             expectRel(p.oilEnthalpy.x[0], 300.0, "T0 in K");
             expectRel(p.oilEnthalpy.y[0], 600000.0, "oil H0");
             expectRel(p.oilEnthalpy.y[1], 810000.0, "oil H1");
             expectRel(p.waterEnthalpy.y[1], 4180.0 * 300.0 + 100.0 * 4190.0, "water H1");
             expectRel(p.gasEnthalpy.y[0], 300000.0, "gas H0");
         }},
        {"*SPECROCK 3\n20 2000\n120 2500", UnitSystem::SI,
         [](const Reader& r) {
             // The deck names region 3, so the list grows to three entries and the two before it
             // stay empty. The size is asserted first because the lines below index without a
             // bounds check.
             ASSERT_EQ(r.caseSpec.rockEnthalpy.size(), 3u);
             EXPECT_TRUE(r.caseSpec.rockEnthalpy[0].x.empty());
             EXPECT_TRUE(r.caseSpec.rockEnthalpy[1].x.empty());
             // 20 C is 293.15 K, and the mean of 2000 and 2500 is 2250, or 2.25e6 in SI, over the
             // 100 K step.
             expectRel(r.caseSpec.rockEnthalpy[2].y[1], 2e6 * 293.15 + 100.0 * 2.25e6, "rock energy");
         }},
        {"*WATDENT 527.67 1.8e-4 0", UnitSystem::Field,
         [](const Reader& r) {
             const zan::PvtRegion& p = r.caseSpec.fluid.pvtRegions.at(0);
             EXPECT_TRUE(p.waterDensityT);
             // The field temperature here is absolute: 527.67 / 1.8 = 293.15 K. A coefficient per
             // degree scales the other way, 1.8e-4 * 1.8 = 3.24e-4.
             expectRel(p.waterExpansion.referenceTemperature, 293.15, "T_ref");
             expectRel(p.waterExpansion.c1, 3.24e-4, "c1");
             EXPECT_TRUE(r.modelScratch.regionTemplate.waterDensityT) << "later regions inherit it";
         }},
        {"*HLOSSPROP *OVERBUR 35 24", UnitSystem::Field,
         [](const Reader& r) {
             expectRel(r.caseSpec.overburdenHeatCapacity, 35 * 67066.10245409631, "capacity");
             expectRel(r.caseSpec.overburdenConductivity, 24 * 0.0721139444321413, "conductivity");
             // The side that the deck does not name keeps exactly 0.
             EXPECT_EQ(r.caseSpec.underburdenHeatCapacity, 0.0);
             EXPECT_EQ(r.caseSpec.underburdenConductivity, 0.0);
         }},
        {"*HLOSSPROP *UNDERBUR 2000 150 *OVERBUR 1000 100\n*HLOSST 50\n*HLOSSTDIFF 0", UnitSystem::SI,
         [](const Reader& r) {
             expectRel(r.caseSpec.underburdenHeatCapacity, 2e6, "under capacity");
             expectRel(r.caseSpec.overburdenConductivity, 100 * 0.011574074074074073, "over conductivity");
             expectRel(r.caseSpec.heatLossTemperature, 323.15, "HLOSST");
             EXPECT_EQ(r.caseSpec.heatLossTempDiff, 0.0);
         }},
        {"*HLOSSTDIFF 9\n*TRES 212", UnitSystem::Field,
         [](const Reader& r) {
             // A temperature difference is only scaled, 9 / 1.8 = 5 K, whereas the temperature 212
             // F also needs the 32 degree offset and gives 373.15 K.
             expectRel(r.caseSpec.heatLossTempDiff, 5.0, "difference in K");
             expectRel(r.caseSpec.init.temperature, 373.15, "TRES");
         }},
        {"*STEAMVISC 2 *POWER 0.2 0.5", UnitSystem::Field,
         [](const Reader& r) {
             ASSERT_EQ(r.caseSpec.fluid.pvtRegions.size(), 2u);
             const zan::PvtRegion& p = r.caseSpec.fluid.pvtRegions[1];
             EXPECT_EQ(p.steamViscosityModel, 2);
             // The coefficient depends on the exponent: a * T^b with T in Rankine equals a * 1.8^b
             // * T^b in kelvin, so b = 0.5 brings in sqrt(1.8). The factor 0.001 turns 0.2 cP into
             // Pa s.
             expectRel(p.steamViscosityA, 0.0002 * std::sqrt(1.8), "a");
             EXPECT_EQ(p.steamViscosityB, 0.5);
             EXPECT_EQ(r.caseSpec.fluid.pvtRegions[0].steamViscosityModel, 0);
         }},
        {"*DENSITY *WATER 62\n*STEAMVISC 2 *STARSDEF", UnitSystem::Field,
         [](const Reader& r) {
             // A new region takes the built-in defaults, not the values given for all regions.
             expectRel(r.caseSpec.fluid.pvtRegions[0].waterDensity, 62 * 16.018463373960138, "region 1");
             EXPECT_EQ(r.caseSpec.fluid.pvtRegions[1].waterDensity, 1000.0);
             EXPECT_EQ(r.caseSpec.fluid.pvtRegions[1].steamViscosityModel, 1);
         }},
        {"*WATDENS *STARSINT 18.015 705 14.7", UnitSystem::Field,
         [](const Reader& r) {
             const zan::PvtRegion& p = r.caseSpec.fluid.pvtRegions.at(0);
             EXPECT_EQ(p.waterDensityModel, 1);
             expectRel(p.criticalDensityTerm, 17888.88 * 0.018015, "molar-mass term");
             expectRel(p.criticalTemperature, (705.0 - 32.0) * 5.0 / 9.0 + 273.15, "Tcrit");
             expectRel(p.waterDensityCorr[3], 3.15e-6 / 6894.757293168361, "compressibility");
             EXPECT_EQ(r.modelScratch.regionTemplate.waterDensityModel, 1);
         }},
        {"*WATDENS *CORR 1000 101.325 20 4.5e-7 2e-4 1e-6 1e-9", UnitSystem::SI,
         [](const Reader& r) {
             const zan::PvtRegion& p = r.caseSpec.fluid.pvtRegions.at(0);
             EXPECT_EQ(p.waterDensityModel, 2);
             expectRel(p.waterDensityCorr[0], 1000.0, "rho0");
             expectRel(p.waterDensityCorr[1], 101325.0, "p0");
             expectRel(p.waterDensityCorr[2], 293.15, "T0");
             // Compressibility is per pressure unit, so going from 1/kPa to 1/Pa divides by 1000.
             expectRel(p.waterDensityCorr[3], 4.5e-10, "cp per Pa");
         }},
        {"*OILVISCT 2\n50 10\n150 2", UnitSystem::SI,
         [](const Reader& r) {
             const zan::PvtRegion& p = r.caseSpec.fluid.pvtRegions.at(1);
             EXPECT_EQ(p.oilViscosityT.x, (std::vector<double>{323.15, 423.15}));
             expectRel(p.oilViscosityT.y[1], 0.002, "viscosity in Pa s");
             EXPECT_TRUE(r.caseSpec.fluid.pvtRegions[0].oilViscosityT.x.empty());
         }},
        {"*TEMPVD\n1000 50\n1100 55\n*TEMPVD\n1200 60", UnitSystem::SI,
         [](const Reader& r) {
             // A second *TEMPVD block appends to the first rather than replacing it.
             EXPECT_EQ(r.caseSpec.init.tempvdDepths, (std::vector<double>{1000.0, 1100.0, 1200.0}));
             expectRel(r.caseSpec.init.tempvdTemperatures[2], 333.15, "T");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        const auto r = readModel(c.deck, c.units);
        c.check(*r);
    }
}

TEST(ThermalInput, BadInputIsRefusedWithItsLocation) {
    const std::pair<const char*, const char*> cases[] = {
        {"*SPECHEAT\n20 1 2 3\n20 1 2 3", "case.dat:3: *SPECHEAT: temperatures must increase"},
        {"*SPECHEAT\n20 1 2", "case.dat:2: *SPECHEAT rows: T cv_oil cv_water cv_gas"},
        {"*SPECHEAT\n*TRES 20", "case.dat:1: *SPECHEAT: heat capacity table: bad size"},
        {"*SPECROCK\n*THERMAL", "case.dat:1: *SPECROCK: heat capacity table: bad size"},
        {"*SPECROCK\n20 1 2", "case.dat:2: *SPECROCK rows: T cv_rock"},
        {"*GASVISCT\n20 1\n10 2", "case.dat:3: *GASVISCT: temperatures must increase"},
        {"*WATVISCT\n20", "case.dat:2: *WATVISCT rows: temperature viscosity"},
        {"*HLOSSPROP *UNDERBUR 35 0", "case.dat:1: *HLOSSPROP: heat capacity and conductivity must be > 0"},
        {"*HLOSSPROP\n*TRES 20",
         "case.dat:2: *HLOSSPROP expects *OVERBUR and/or *UNDERBUR followed by volumetric heat capacity and "
         "conductivity"},
        {"*HLOSSTDIFF -1", "case.dat:1: *HLOSSTDIFF must be >= 0"},
        {"*TEMPVD\n1000 50\n*TEMPVD\n1000 60", "case.dat:4: *TEMPVD depths must increase"},
        {"*TEMPVD\n1000", "case.dat:2: *TEMPVD rows: depth temperature"},
        {"*TEMPVD\n*TRES 20", "case.dat:2: *TEMPVD needs at least one row"},
        {"*WATDENS *CORR 0 1 20 0 0 0 0", "case.dat:1: *WATDENS *CORR: rho0 must be > 0"},
        {"*WATDENS *STARSINT 18 20 14.7", "case.dat:1: *WATDENS *STARSINT: cmm > 0 and Tcrit expected"},
        {"*WATDENS *IDEAL", "case.dat:1: *WATDENS expects *STARSINT or *CORR"},
        {"*STEAMVISC *POWER 0 1", "case.dat:1: *STEAMVISC *POWER: a > 0, b >= 0"},
        {"*STEAMVISC *TABLE", "case.dat:1: *STEAMVISC expects *STARSDEF or *POWER"},
    };
    for (const auto& [deck, message] : cases) {
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding by name.
        EXPECT_EQ(deckErrorOf([&, &deck = deck] { readModel(deck, UnitSystem::SI); }), message) << deck;
    }
}

// The logarithmic mixing rule needs every phase conductivity above 0, in either keyword order.
TEST(ThermalInput, LogMixingRuleRefusesZeroPhaseConductivity) {
    const std::pair<const char*, const char*> cases[] = {
        {"*THCONPHASE 86.4 0 172.8\n*THCONMIXRULE *LOG",
         "case.dat:2: *THCONMIXRULE *LOG needs every *THCONPHASE conductivity > 0"},
        {"*THCONMIXRULE *LOG\n*THCONPHASE 86.4 43.2\n0",
         "case.dat:3: *THCONMIXRULE *LOG needs every *THCONPHASE conductivity > 0"},
        {"*THCONMIXRULE *LOG\n*THCONPHASE 86.4 43.2 8.64", "no error"},
        {"*THCONPHASE 86.4 0 172.8\n*THCONMIXRULE *COMPLEX", "no error"},
    };
    for (const auto& [deck, message] : cases) EXPECT_EQ(zan::testing::gridErrorOf(deck), message) << deck;
}

}  // namespace model_thermal_keywords_test

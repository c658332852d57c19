// Model families turned on by a deck that gives only what each family requires: the values the deck
// leaves open come out as the usual engineering values, and a value the deck gives replaces its own
// default only.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/fluid_spec.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"
#include "deck/rockfluid_initial_fixture.hpp"
#include "support/units.hpp"

namespace {

using zan::CaseSpec;
using zan::EosComponent;
using zan::FluidSpec;
using zan::testing::kCp;
using zan::testing::kLbPerFt3;
using zan::testing::kPerPsi;
using zan::testing::kPsi;

constexpr double kAtmosphere = 101325.0;          // Pa
constexpr double kStandardTemperature = 288.15;   // K, 15 degC
constexpr double kReferenceTemperature = 298.15;  // K, 25 degC

// A pressure and a temperature, as a pair so that tables can list them.
using Conditions = std::pair<double, double>;

// Reads `model` (the component section) in FIELD units through the section loop, on a one-block
// grid with water-oil and gas-oil tables, *REFPRES and one report step. The case gets beforehand
// the hydrocarbon components that *NC and its property keywords would give.
CaseSpec readDeckWithModel(const std::string& model, const std::vector<EosComponent>& components = {}) {
    const std::string deck = zan::testing::gridDeck({1, 1, false, false}) + model + R"(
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
    auto r = zan::testing::readerFor(deck);
    r->caseSpec.fluid.eos.components = components;
    return r->read("case.dat");
}

// *MODEL alone: the thermal component models keep their reference state at one atmosphere and
// 25 degC and every family its surface (stock-tank) state at one atmosphere and 15 degC.
TEST(ModelOpenValues, ReferenceAndSurfaceConditionsOfEachFamily) {
    struct Case {
        const char* deck;
        zan::ModelFamily modelKind;
        std::vector<Conditions> (*conditions)(const FluidSpec&);  // reference (if any), surface
        std::vector<Conditions> expected;
    };
    const Conditions reference{kAtmosphere, kReferenceTemperature};
    const Conditions surface{kAtmosphere, kStandardTemperature};
    const auto eos = [](const FluidSpec& f) {
        return std::vector<Conditions>{{f.eos.surfacePressure, f.eos.surfaceTemperature}};
    };
    const std::vector<Case> cases = {
        {"*MODEL *PR", zan::ModelFamily::Compositional, eos, {surface}},
        {"*MODEL *SRK", zan::ModelFamily::Compositional, eos, {surface}},
        {"*MODEL *KVTHERMAL 3 3 2 1",
         zan::ModelFamily::KvThermal,
         [](const FluidSpec& f) {
             const zan::KvComponentTable& kv = f.kvThermal;
             return std::vector<Conditions>{{kv.referencePressure, kv.referenceTemperature},
                                            {kv.surfacePressure, kv.surfaceTemperature}};
         },
         {reference, surface}},
        {"*MODEL *STARSCHEM 3 3 2 1",
         zan::ModelFamily::StarsChem,
         [](const FluidSpec& f) {
             const zan::StarsChemSpec& s = f.starsChem;
             return std::vector<Conditions>{{s.referencePressure, s.referenceTemperature},
                                            {s.surfacePressure, s.surfaceTemperature}};
         },
         {reference, surface}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto r = zan::testing::readerFor(c.deck, 1, 1, 1);
        zan::testing::feedSection(*r, zan::deckread::kModelSection);
        const FluidSpec& f = r->caseSpec.fluid;
        EXPECT_EQ(f.modelKind, c.modelKind);
        EXPECT_EQ(c.conditions(f), c.expected);
        EXPECT_EQ(f.kvThermal.enabled, c.modelKind == zan::ModelFamily::KvThermal);
    }
}

// A compositional deck takes its water from the black-oil water keywords when the deck ends: fresh
// water at one atmosphere (Bw 1, 1 cP, incompressible, 1000 kg/m3) unless a keyword says otherwise,
// and a keyword changes its own value only. The equation of state keeps its open settings: the
// Lohrenz-Bray-Clark viscosity with its published coefficients and no interfacial-tension correction.
TEST(ModelOpenValues, CompositionalWaterFromTheWaterKeywords) {
    struct Water {
        bool present = true;
        double refPressure = kAtmosphere;
        double fvf = 1.0;
        double compressibility = 0.0;
        double viscosity = 0.001;
        double viscosibility = 0.0;
        double density = 1000.0;
    };
    struct Case {
        const char* keywords;
        Water expected;
    };
    const auto with = [](auto change) {
        Water w;
        change(w);
        return w;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"*REFPW 4000", with([](Water& w) { w.refPressure = 4000 * kPsi; })},
        {"*BWI 1.02", with([](Water& w) { w.fvf = 1.02; })},
        {"*CW 3e-6", with([](Water& w) { w.compressibility = 3e-6 * kPerPsi; })},
        {"*VWI 0.5", with([](Water& w) { w.viscosity = 0.5 * kCp; })},
        {"*CVW 1e-5", with([](Water& w) { w.viscosibility = 1e-5 * kPerPsi; })},
        {"*DENSITY *WATER 64", with([](Water& w) { w.density = 64 * kLbPerFt3; })},
        // The reservoir density gives Bw as the ratio of the two densities.
        {"*DENSITY *WATER 64\n*DENW 65", with([](Water& w) {
             w.density = 64 * kLbPerFt3;
             w.fvf = 64.0 / 65.0;
         })},
        {"*NOWATER", with([](Water& w) { w.present = false; })},
    };
    const std::vector<EosComponent> components = {
        {.name = "C1", .tc = 190.6, .pc = 4.6e6, .molarMass = 0.016, .vc = 9.9e-5},
        {.name = "C10", .tc = 617.7, .pc = 2.1e6, .molarMass = 0.142, .vc = 6.0e-4}};
    const std::array<double, 5> lbc{0.1023, 0.023364, 0.058533, -0.040758, 0.0093324};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keywords);
        const CaseSpec spec = readDeckWithModel(std::string("*MODEL *PR\n") + c.keywords, components);
        const zan::EosSpec& eos = spec.fluid.eos;
        const Water& w = c.expected;
        EXPECT_EQ(eos.hasWater, w.present);
        EXPECT_DOUBLE_EQ(eos.waterRefPressure, w.refPressure);
        EXPECT_DOUBLE_EQ(eos.waterFvf, w.fvf);
        EXPECT_DOUBLE_EQ(eos.waterCompressibility, w.compressibility);
        EXPECT_DOUBLE_EQ(eos.waterViscosity, w.viscosity);
        EXPECT_DOUBLE_EQ(eos.waterViscosibility, w.viscosibility);
        EXPECT_DOUBLE_EQ(eos.waterDensity, w.density);

        EXPECT_EQ(eos.kind, zan::EosKind::PengRobinson);
        EXPECT_EQ(eos.components.size(), 2u);
        EXPECT_FALSE(eos.hzytViscosity);
        EXPECT_EQ(eos.lbcCoefficients, lbc);
        EXPECT_EQ(eos.mixVc, 1.0);
        EXPECT_EQ(eos.eksig, -1.0);  // no *SIGMA: relative permeabilities are not corrected
        EXPECT_EQ(Conditions(eos.surfacePressure, eos.surfaceTemperature),
                  Conditions(kAtmosphere, kStandardTemperature));
        EXPECT_FALSE(spec.fluid.pvtRegions.at(0).blackOil);
    }
}

// A CO2 storage deck that leaves the solubility options open: CO2 dissolves in fresh brine, water
// does not vaporise, the Duan-Sun activity, salt enthalpy and liquid mixing apply and the gas mixes
// ideally only when asked. The case has one parameter record and no table until the run builds it.
TEST(ModelOpenValues, Co2StorageWithTheOptionsLeftOpen) {
    const CaseSpec spec = readDeckWithModel("*MODEL *CO2STORE");
    EXPECT_EQ(spec.fluid.modelKind, zan::ModelFamily::Co2Storage);
    ASSERT_EQ(spec.fluid.co2Regions.size(), 1u);
    const zan::Co2BrineRegion& g = spec.fluid.co2Regions[0];
    EXPECT_EQ(g.table, nullptr);
    EXPECT_DOUBLE_EQ(g.salinity, 0.0);
    EXPECT_TRUE(g.dissolution);
    EXPECT_FALSE(g.vaporisation);
    EXPECT_EQ(g.activityModel, 3);
    EXPECT_TRUE(g.saltEnthalpy);
    EXPECT_EQ(g.liquidMixing, zan::Co2LiquidMixing::DuanSun);
    EXPECT_FALSE(g.gasMixing);
    ASSERT_EQ(spec.fluid.pvtRegions.size(), 1u);
    EXPECT_FALSE(spec.fluid.pvtRegions[0].blackOil);
}

}  // namespace

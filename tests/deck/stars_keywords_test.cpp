// STARS-type component and rock-fluid keywords and their end-of-deck build.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/stars_mechanisms.hpp"
#include "core/units.hpp"
#include "deck/family_steps.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace {

using zan::UnitSystem;
using zan::deckread::Reader;
using zan::testing::deckErrorOf;
using zan::testing::readerFor;
using Values = std::vector<double>;
using Table = std::vector<Values>;

// Two components: water and a non-volatile oil, SI units.
const std::string kTwoComponents =
    "*MODEL *STARSCHEM 2 2 2 1\n*COMPNAME 'W' 'OIL'\n*CMM 0.018 0.1\n*MOLDEN 0 5000\n";
const std::string kSwt = "*RPT 1\n*SWT\n0.2 0 1\n0.8 1 0\n";

// A reader that has read `model` in the component section and `rockFluid` in the rock-fluid
// section, in the unit system `kind`.
std::unique_ptr<Reader> starsReader(const std::string& model, const std::string& rockFluid = "",
                                    std::int32_t kind = UnitSystem::SI) {
    auto r = readerFor(model + (model.ends_with('\n') ? "" : "\n") + "*ROCKFLUID\n" + rockFluid, 2, 1, 1);
    r->units = zan::unitSystemOfKind(kind);
    zan::testing::feedSection(*r, zan::deckread::kModelSection, "ROCKFLUID");
    zan::testing::feedSection(*r, zan::deckread::kRockFluidSection);
    return r;
}

// The reader after the end-of-deck build.
std::unique_ptr<Reader> built(const std::string& model, const std::string& rockFluid = kSwt,
                              std::int32_t kind = UnitSystem::SI) {
    auto r = starsReader(model, rockFluid, kind);
    zan::deckread::completeStarsComponents(*r, "case.dat");
    return r;
}

std::string readError(const std::string& model, const std::string& rockFluid = "") {
    return deckErrorOf([&] { starsReader(model, rockFluid); });
}

std::string buildError(const std::string& model, const std::string& rockFluid = kSwt,
                       std::int32_t kind = UnitSystem::SI) {
    return deckErrorOf([&] { built(model, rockFluid, kind); });
}

TEST(StarsKeywords, KValueTablesAreStoredOneRowPerTemperature) {
    const std::string liquid =
        "*MODEL *STARSCHEM 3 3 2 1\n*COMPNAME 'W' 'A' 'B'\n*LIQLIQKV\n*KVTABLIM 1 2 10 20\n";
    // *P_ROW: each deck row is one pressure; 2 rows of 3 values become 3 rows of 2.
    auto r = starsReader(liquid + "*KVTABLE 'A' *P_ROW\n1 2 3\n4 5 6\n");
    const auto& rowTables = r->modelScratch.stars.kvTableInputs.at(0).tables;
    EXPECT_EQ(rowTables, (std::vector<Table>{{{1, 4}, {2, 5}, {3, 6}}}));
    // Three keyed tables spread the key values evenly; the extra *KVKEYCOMP number is dropped.
    r = starsReader(liquid +
                    "*KVKEYCOMP 'B' W 0.1 0.5 0.9\n*KVTABLE 'A'\n*KEYCOMP\n1 1\n1 1\n*KEYCOMP\n2 2\n2 2\n"
                    "*KEYCOMP\n3 3\n3 3\n*CMM 0 1 1\n*MOLDEN 0 1 1\n");
    zan::deckread::completeStarsComponents(*r, "case.dat");
    const zan::StarsKvTable& kv = r->caseSpec.fluid.starsChem.kvTables.at(0);
    EXPECT_EQ(kv.keyComponent, 2);
    ASSERT_EQ(kv.keyValues.size(), 3u);
    EXPECT_DOUBLE_EQ(kv.keyValues[0], 0.1);
    EXPECT_DOUBLE_EQ(kv.keyValues[1], 0.3);
    EXPECT_DOUBLE_EQ(kv.keyValues[2], 0.5);
    EXPECT_EQ(kv.tables.at(2), (Table{{3, 3}, {3, 3}}));
    EXPECT_DOUBLE_EQ(kv.pressureLow, 1000.0);  // kPa
    EXPECT_DOUBLE_EQ(kv.temperatureHigh, 293.15);
}

TEST(StarsKeywords, ReadingErrorsAreLocated) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"*MODEL *STARSCHEM 3 3 2 1\n*CMM\n*MOLDEN 1 2 3", "case.dat:3: *CMM: 1..3 values expected"},
        {"*MODEL *STARSCHEM 3 3 2 1\n*STOREAC 2*1 2*0", "case.dat:3: *STOREAC: too many values"},
        {"*MODEL *STARSCHEM 2 2 1 1\n*STOPROD 1 0", "case.dat:2: *STOPROD before *STOREAC"},
        {"*MODEL *STARSCHEM 2 2 1 1\n*FREQFAC 1", "case.dat:2: *FREQFAC before *STOREAC"},
        {kTwoComponents + "*KVTABLE 'OIL'\n1 2\n",
         "case.dat:5: *KVTABLE for gas-liquid K-values: use *KV1..*KV5 "
         "in *MODEL *STARSCHEM"},
        {kTwoComponents + "*VSMIXCOMP 'GAS'", "case.dat:5: *VSMIXCOMP: unknown component 'GAS'"},
        {kTwoComponents + "*VSMIXENDP 0 1", "case.dat:5: *VSMIXENDP without *VSMIXCOMP"},
        {kTwoComponents + "*VSMIXCOMP 'OIL'\n*VSMIXFUNC 0 .1 .2 .3 .4 .5 .6 .7 .8 .9\n*AVISC 1 1",
         "case.dat:7: *VSMIXFUNC: 11 values"},
        {kTwoComponents + "*VISCTABLE\n10 1 2\n20 1\n",
         "case.dat:6: *VISCTABLE rows: T and one viscosity per "
         "component"},
        {kTwoComponents + "*VISCTYPE 2 *COPY 3",
         "case.dat:5: *VISCTYPE *COPY 3: viscosity type 3 is not defined yet"},
        // A *P_ROW row longer than the first has no stored row to go to.
        {kTwoComponents + "*LIQLIQKV\n*KVTABLE 'OIL' *P_ROW\n1 2\n3 4 5\n",
         "case.dat:7: *KVTABLE *P_ROW: every row needs 2 values, as the first"},
    };
    for (const auto& [deck, message] : cases) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(readError(deck), message);
    }
}

TEST(StarsKeywords, ViscosityTypesCopyAndMixingRecordsFollowTheModes) {
    auto r = starsReader(kTwoComponents +
                         "*AVISC 1 2\n*VISCTYPE 2 *COPY 1\n*AVISC 3 4\n*LIQPHASE\n*VSMIXCOMP 'OIL'\n"
                         "*VSMIXENDP 0.1 0.9\n*VSMIXFUNC 0 .1 .2 .3 .4 .5 .6 .7 .8 .9 1\n");
    EXPECT_EQ(zan::testing::tokenAtCursor(*r), "<end>");
    const auto& inputs = r->modelScratch.stars.viscosityInputs;
    EXPECT_EQ(inputs.at(1).avisc, (Values{1, 2}));
    EXPECT_EQ(inputs.at(2).avisc, (Values{3, 4}));
    ASSERT_EQ(inputs.at(2).mixing.size(), 1u);
    EXPECT_EQ(inputs.at(2).mixing[0].phase, 2);
    EXPECT_EQ(inputs.at(2).mixing[0].xHigh, 0.9);
}

TEST(StarsKeywords, ReadingStopsBeforeANumberBeyondTheRow) {
    // The twelfth *VSMIXFUNC number stays at the cursor and is refused as stray data.
    const std::string error =
        readError(kTwoComponents + "*VSMIXCOMP 'OIL'\n*VSMIXFUNC 0 .1 .2 .3 .4 .5 .6 .7 .8 .9 1 7\n");
    EXPECT_EQ(error, "case.dat:6: unexpected token '7'");
}

TEST(StarsBuild, ComponentsInSi) {
    // FIELD: *MOLDEN 1 lbmol/ft3, *CMM in lb/lbmol, *TEMR in F, *AVG and *BVG.
    auto r = built(
        "*MODEL *STARSCHEM 2 2 2 1\n*COMPNAME 'W' 'OIL'\n*CMM 0 100\n*MOLDEN 0 1.0\n*TEMR 77\n"
        "*AVG 0 0.01\n*BVG 0 0.5\n*BVISC 0 1800\n*KV1 1 0\n",
        kSwt, UnitSystem::Field);
    const zan::StarsChemSpec& s = r->caseSpec.fluid.starsChem;
    ASSERT_TRUE(s.enabled);
    ASSERT_EQ(s.components.size(), 2u);
    EXPECT_EQ(s.components[0].molarMass, 0.01802);
    EXPECT_DOUBLE_EQ(s.components[1].molarMass, 0.1);
    EXPECT_EQ(s.components[1].molarDensity, 16018.463373960138);
    EXPECT_DOUBLE_EQ(s.referenceTemperature, 298.15);
    EXPECT_DOUBLE_EQ(s.viscosityTypes.at(0).avg[1], 0.01 * 0.001 * std::sqrt(1.8));
    EXPECT_DOUBLE_EQ(s.viscosityTypes.at(0).bvisc[1], 1000.0);
    // *KV1 without *KV5: the absent 0 reads as 0 degrees F.
    EXPECT_DOUBLE_EQ(s.components[0].kv5, (0.0 - 32.0) * 5.0 / 9.0 + 273.15);
    EXPECT_EQ(s.components[1].kv1, 0.0);
    EXPECT_EQ(r->caseSpec.fluid.pvtRegions.size(), 1u);
    ASSERT_TRUE(r->caseSpec.fluid.starsMechanisms);
    EXPECT_EQ(r->caseSpec.fluid.starsMechanisms->molarMasses, (Values{0.01802, 0.1}));
}

TEST(StarsBuild, ReactionsInSi) {
    // SI: a first-order reaction with *FREQFAC 86400 per day runs at 1 per second.
    auto r = built(kTwoComponents + "*STOREAC 0 1\n*STOPROD 0 1\n*FREQFAC 86400\n*EACT 5000\n");
    const auto& reactions = r->caseSpec.fluid.starsMechanisms->reactions;
    ASSERT_EQ(reactions.size(), 1u);
    EXPECT_DOUBLE_EQ(reactions[0].rateConstant, 1.0);
    EXPECT_EQ(reactions[0].phases, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(reactions[0].orders, (Values{0, 1}));
    EXPECT_EQ(reactions[0].activationEnergy, 5000.0);
    EXPECT_TRUE(r->caseSpec.warnings.empty());
    // Without *STOPROD the products are zeros: the mass-balance warning reports them.
    r = built(kTwoComponents + "*STOREAC 0 1\n*FREQFAC 1\n");
    ASSERT_EQ(r->caseSpec.warnings.size(), 1u);
    EXPECT_NE(r->caseSpec.warnings[0].find(
                  "reaction is not mass-balanced: reactants 100.000000, products 0.000000 g "
                  "per reaction mole"),
              std::string::npos);
}

TEST(StarsBuild, InjectedMoleFractionsBecomeMassFractions) {
    auto r = starsReader(kTwoComponents, kSwt);
    zan::WellSpec w;
    w.name = "INJ";
    w.injector = true;
    w.injectedComposition = {0.5, 0.5};
    r->caseSpec.schedule.resize(1);
    r->caseSpec.schedule[0].wells.push_back(w);
    zan::deckread::completeStarsComponents(*r, "case.dat");
    const Values& fractions = r->caseSpec.schedule[0].wells[0].injectedPhases;
    ASSERT_EQ(fractions.size(), 2u);
    EXPECT_DOUBLE_EQ(fractions[0], 0.018 / 0.118);
    EXPECT_DOUBLE_EQ(fractions[1], 0.1 / 0.118);

    for (const Values& bad : {Values{1.0}, Values{0.0, 0.0}}) {
        auto again = starsReader(kTwoComponents, kSwt);
        w.injectedComposition = bad;
        again->caseSpec.schedule.resize(1);
        again->caseSpec.schedule[0].wells.push_back(w);
        const std::string error =
            deckErrorOf([&] { zan::deckread::completeStarsComponents(*again, "case.dat"); });
        EXPECT_EQ(error.rfind("case.dat: *MODEL *STARSCHEM: well 'INJ': *INCOMP", 0), 0u) << error;
    }
}

TEST(StarsBuild, InterpolationSetsAndAdsorption) {
    const std::string rock =
        "*RPT 1\n*INTCOMP 'OIL' OIL\n*KRINTRP 1\n*DTRAPW 0.1\n*SWT\n0.2 0 1\n0.8 1 0\n"
        "*KRINTRP 2\n*DTRAPW 0.5\n*SWT\n0.1 0 1\n0.9 1 0\n"
        "*ADSCOMP 'OIL' WATER\n*ADSLANG 0.2 0 100\n*ADSROCK 2\n*ADMAXT 0.5\n*PORFT 0\n";
    auto r = built(kTwoComponents, rock);
    const auto& m = *r->caseSpec.fluid.starsMechanisms;
    ASSERT_EQ(m.interpolation.size(), 1u);
    EXPECT_TRUE(m.interpolation[0].active);
    ASSERT_EQ(m.interpolation[0].sets.size(), 2u);
    EXPECT_EQ(m.interpolation[0].sets[1].dtrapn, 0.5);  // the one given value serves both
    ASSERT_EQ(m.adsorption.size(), 1u);
    const zan::chem::StarsAdsorption& a = m.adsorption[0];
    EXPECT_TRUE(a.langmuir);
    EXPECT_EQ(a.phaseBlock, 0);
    ASSERT_EQ(a.rocks.size(), 2u);
    EXPECT_EQ(a.rocks[0].admaxt, 0.0);
    EXPECT_EQ(a.rocks[1].admaxt, 0.5);
    EXPECT_EQ(a.rocks[1].porft, 1.0);
}

TEST(StarsBuild, RockFluidErrors) {
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += "*ADSCOMP 'OIL' OIL\n*ADSLANG 1 0 1\n*ADMAXT 1\n";
    const std::vector<std::pair<std::string, std::string>> reading = {
        {"*ADMAXT 0.5", "case.dat:6: *ADMAXT before *ADSCOMP"},
        {"*ADSCOMP 'OIL' OIL\n*ADSROCK 0\n", "case.dat:7: *ADSROCK: rock type number must be >= 1, found 0"},
        {"*KRINTRP 0\n", "case.dat:6: *KRINTRP: set number must be >= 1, found 0"},
        {kSwt + "*KRINTRP 2 *COPY 1 3\n", "case.dat:10: *KRINTRP *COPY: rock type 1 set 3 is not defined"},
        {"*ADSCOMP 'OIL' WET\n", "case.dat:6: *ADSCOMP: phase WATER, OIL, GAS, GLOBAL or MAX expected"},
        {"*IFTTABLE *TEMP 20\n",
         "case.dat:6: *IFTTABLE *TEMP (temperature-dependent tension) is not translated yet"},
    };
    for (const auto& [deck, message] : reading) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(readError(kTwoComponents, deck), message);
    }
    const std::string prefix = "case.dat: *MODEL *STARSCHEM: ";
    const std::vector<std::pair<std::string, std::string>> building = {
        {kSwt + nine, "at most 8 adsorbing components"},
        {kSwt + "*ADSCOMP 'OIL' OIL\n*ADSLANG 1 0 1\n", "*ADSCOMP 'OIL' needs *ADMAXT"},
        {kSwt + "*ADSCOMP 'OIL' OIL\n*ADMAXT 1\n", "*ADSCOMP 'OIL' needs *ADSTABLE or *ADSLANG"},
        {kSwt + "*ADSCOMP 'OIL' OIL\n*ADSTABLE\n0.2 1\n0.1 2\n*ADMAXT 1\n",
         "*ADSTABLE: compositions must increase"},
        {kSwt + "*KRINTRP 2\n*DTRAPW 0.1\n", "rock type 1 *KRINTRP 2: no *SWT / *SLT (and no *COPY)"},
        {"*RPT 1\n*INTCOMP 'OIL' OIL\n*KRINTRP 1\n*DTRAPW 0.5\n" + kSwt.substr(7) +
             "*KRINTRP 2\n*DTRAPW 0.1\n" + kSwt.substr(7),
         "*DTRAPW / *DTRAPN must not decrease with the set number (rock type 1)"},
        {"*RPT 1\n*KRINTRP 1\n*DTRAPW 0.1\n" + kSwt.substr(7) + "*KRINTRP 2\n*DTRAPW 0.5\n" + kSwt.substr(7),
         "*KRINTRP interpolation needs *INTCOMP"},
    };
    for (const auto& [deck, message] : building) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(buildError(kTwoComponents, deck), prefix + message);
    }
}

TEST(StarsBuild, ComponentErrors) {
    const std::string prefix = "case.dat: *MODEL *STARSCHEM: ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"*MODEL *STARSCHEM 2 2 1 1\n*COMPNAME 'W'\n", prefix + "*COMPNAME with ncomp names is required"},
        {"*MODEL *STARSCHEM 2 2 2 1\n*COMPNAME 'W' 'OIL'\n*CMM 0 0\n*MOLDEN 0 1\n",
         prefix + "*CMM must be positive for component 'OIL'"},
        {"*MODEL *STARSCHEM 2 2 2 1\n*COMPNAME 'W' 'OIL'\n*CMM 0 1\n",
         prefix + "oleic component 'OIL' needs *MOLDEN or "
                  "*MASSDEN"},
        {"*MODEL *STARSCHEM 2 1 1 1\n*COMPNAME 'W' 'OIL'\n",
         "*MODEL *STARSCHEM: solid components (ncomp > numy) need the thermal chemistry stage"},
        {kTwoComponents + "*VISCTYPE 1\n*VISCTYPE 3\n",
         prefix + "*VISCTYPE 2 is missing (types must be 1..n)"},
        {kTwoComponents + "*VISCTABLE\n10 1 1\n", prefix + "*VISCTABLE needs at least two temperatures"},
        {kTwoComponents + "*STOREAC 1 0\n*RPHASE 4 0\n", prefix +
                                                             "*RPHASE: 1 water, 2 oil, 3 gas (solid phase 4 "
                                                             "needs the thermal chemistry stage)"},
        {kTwoComponents + "*LIQLIQKV\n*KVTABLE 'OIL'\n1 2\n",
         prefix + "*KVTABLIM limits are missing or not increasing"},
    };
    for (const auto& [deck, message] : cases) {
        SCOPED_TRACE(deck);
        const std::string error = deckErrorOf([&, &deck = deck] { built(deck); });
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

}  // namespace

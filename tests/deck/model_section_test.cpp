#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "core/fluid_spec.hpp"
#include "core/model_family.hpp"
#include "core/units.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"
#include "support/units.hpp"

namespace model_section_test {

using zan::DeckError;
using zan::PvtRegion;
using zan::UnitSystem;
using zan::deckread::Reader;
using zan::testing::deckErrorOf;
using zan::testing::readerFor;
using zan::testing::tokenAtCursor;

using zan::testing::kLbPerFt3;
using zan::testing::kPerPsi;
using zan::testing::kPsi;
using zan::testing::kRbPerMscf;
using zan::testing::kScfPerStb;

// A reader over `text` on a one-block grid, reading in the given unit system.
std::unique_ptr<Reader> modelReader(const std::string& text, std::int32_t unitKind = UnitSystem::Field) {
    auto r = readerFor(text, 1, 1, 1);
    r->units = zan::unitSystemOfKind(unitKind);
    return r;
}

// Hands every keyword of `text` to the component section as the section loop does.
std::unique_ptr<Reader> readModel(const std::string& text, std::int32_t unitKind = UnitSystem::Field) {
    auto r = modelReader(text, unitKind);
    zan::testing::feedSection(*r, zan::deckread::kModelSection);
    return r;
}

void expectRel(double got, double expected, const std::string& what) {
    EXPECT_NEAR(got, expected, 1e-12 * std::fabs(expected) + 1e-300) << what;
}

// ---- *MODEL ---------------------------------------------------------------------------------------

TEST(ModelSection, ModelKindsAndComponentCounts) {
    struct Case {
        const char* deck;
        std::int32_t modelKind;  // the stored code
        zan::EosKind eosKind;
        std::vector<std::int32_t> counts;  // ncomp numy numx numw
        bool kvThermal;
    };
    using E = zan::EosKind;
    const std::vector<Case> cases = {
        {"", 0, E::PengRobinson, {0, 0, 0, 0}, false},  // a deck without *MODEL is black oil
        {"*MODEL *BLACKOIL", 0, E::PengRobinson, {0, 0, 0, 0}, false},
        {"*MODEL OILWATER", 1, E::PengRobinson, {0, 0, 0, 0}, false},
        {"*MODEL *PR", 2, E::PengRobinson, {0, 0, 0, 0}, false},
        {"*MODEL *PR78", 2, E::PengRobinson78, {0, 0, 0, 0}, false},
        {"*MODEL *SRK", 2, E::SoaveRedlichKwong, {0, 0, 0, 0}, false},
        {"*MODEL *CO2STORE", 3, E::PengRobinson, {0, 0, 0, 0}, false},
        {"*MODEL *STEAM", 4, E::PengRobinson, {0, 0, 0, 0}, false},
        {"*MODEL *KVTHERMAL 3 3 2 1", 5, E::PengRobinson, {3, 3, 2, 1}, true},
        {"*MODEL *STARSCHEM 7 7 3 1", 6, E::PengRobinson, {7, 7, 3, 1}, false},
        // A later *MODEL overwrites the kind and the counts.
        {"*MODEL *STARSCHEM 4 4 3 1\n*MODEL *KVTHERMAL 2 2 1 1", 5, E::PengRobinson, {2, 2, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto r = readModel(c.deck);
        EXPECT_EQ(tokenAtCursor(*r), "<end>");
        EXPECT_EQ(static_cast<std::int32_t>(r->caseSpec.fluid.modelKind), c.modelKind);
        EXPECT_EQ(r->caseSpec.fluid.eos.kind, c.eosKind);
        EXPECT_EQ((std::vector<std::int32_t>{r->modelScratch.kvComponentCount, r->modelScratch.kvFluidLimit,
                                             r->modelScratch.kvOleicLimit, r->modelScratch.kvAqueousLimit}),
                  c.counts);
        EXPECT_EQ(r->caseSpec.fluid.kvThermal.enabled, c.kvThermal);
    }
}

// Every *MODEL word of the family record is read and sets its family; the component inputs read
// after the *MODEL word get counts in their range.
TEST(ModelSection, EveryModelWordOfTheRecordSetsItsFamily) {
    for (const zan::ModelTraits& t : zan::kModelTraits) {
        const std::string counts = t.components == zan::ComponentInput::KValueThermal ? " 2 2 1 1"
                                   : t.components == zan::ComponentInput::StarsType   ? " 3 3 2 1"
                                                                                      : "";
        for (const char* word : t.words) {
            if (word == nullptr) continue;
            const std::string deck = std::string("*MODEL *") + word + counts;
            SCOPED_TRACE(deck);
            auto r = readModel(deck);
            EXPECT_EQ(tokenAtCursor(*r), "<end>");
            EXPECT_EQ(r->caseSpec.fluid.modelKind, t.family);
        }
    }
}

TEST(ModelSection, KeywordsOutsideTheBlackOilFamiliesAreRefusedUnread) {
    struct Case {
        const char* deck;
        const char* error;
    };
    const std::string moveIt =
        " is not read in the component properties (*MODEL) section: move it to its own section";
    const std::vector<Case> cases = {
        {"*FOO 1", "case.dat:1: keyword *FOO is not supported in this section"},
        {"*DTMAX 10", "case.dat:1: keyword *DTMAX"},
        // The low-salinity wettability table is rock-fluid input.
        {"*GCWETTAB *DLE 2", "case.dat:1: keyword *GCWETTAB"},
        // The K-value thermal and STARS-type component readers own every other keyword of their decks.
        {"*MODEL *STARSCHEM 2 2 1 1\n*DENSITY *OIL 50", "case.dat:2: keyword *DENSITY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto r = modelReader(c.deck);
        const std::string error =
            deckErrorOf([&] { zan::testing::feedSection(*r, zan::deckread::kModelSection); });
        const std::string expected = c.error;
        EXPECT_EQ(error, expected.find("supported") == std::string::npos ? expected + moveIt : expected);
        EXPECT_TRUE(r->keywordNotRead);
        EXPECT_TRUE(r->caseSpec.fluid.pvtRegions.empty());
    }
}

// Keywords of families whose readers this build lacks are refused at the keyword, not dropped.
TEST(ModelSection, KeywordsOfFamiliesNotBuiltAreRefused) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"*ZGLOBALC 0.5 0.5", "case.dat:1: keyword *ZGLOBALC is not supported yet"},
        {"*MODEL *KVTHERMAL 2 2 1 1\n*HLOSSPROP",
         "case.dat:2: *HLOSSPROP expects *OVERBUR and/or *UNDERBUR followed by volumetric heat capacity and "
         "conductivity"},
    };
    for (const auto& [deck, message] : cases) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(deckErrorOf([&, &deck = deck] { readModel(deck); }), message);
    }
}

// Component keywords of the K-value thermal and STARS-type models need those models' counts.
TEST(ModelSection, ComponentKeywordsOutsideTheirModelsAreRefused) {
    for (const char* deck : {"*KV1 1.5e5", "*CMM 0.018", "*VISCTYPE 1", "*STOREAC 1 0",
                             "*MFRAC_WAT 'H2O' *CON 1", "*ISOTHERMAL"}) {
        SCOPED_TRACE(deck);
        const std::string name = std::string(deck).substr(1, std::string(deck).find(' ') - 1);
        EXPECT_EQ(
            deckErrorOf([&] { readModel(std::string("*MODEL *BLACKOIL\n") + deck); }),
            "case.dat:2: keyword *" + name + " is read only after *MODEL *KVTHERMAL or *MODEL *STARSCHEM");
    }
}

// ---- SPE1 black-oil data, FIELD units -------------------------------------------------------------

// The PVTO, PVDG, PVTW and DENSITY data of the SPE1 comparison case as native keywords: Rs in
// scf/stb, Eg in scf/rb (1000 / Bg in rb/Mscf).
const char* const kSpe1Fluid = R"(*MODEL *BLACKOIL
*PVTO
0.0010e3  14.7  1.0620 1.0400 /
0.0905e3  264.7 1.1500 0.9750 /
0.1800e3  514.7 1.2070 0.9100 /
0.3710e3 1014.7 1.2950 0.8300 /
0.6360e3 2014.7 1.4350 0.6950 /
0.7750e3 2514.7 1.5000 0.6410 /
0.9300e3 3014.7 1.5650 0.5940 /
1.2700e3 4014.7 1.6950 0.5100
         9014.7 1.5790 0.7400 /
1.6180e3 5014.7 1.8270 0.4490
         9014.7 1.7370 0.6310 /
/
*PVDG
  14.7 6.0000240001 0.0080
 264.7 82.6924667163 0.0096
 514.7 159.387950271 0.0112
1014.7 312.793243666 0.0140
2014.7 619.578686493 0.0189
2514.7 772.797527048 0.0208
3014.7 925.925925926 0.0228
4014.7 1233.04562269 0.0268
5014.7 1540.83204931 0.0309
9014.7 2590.67357513 0.0470
*DENSITY *OIL 53.66
*DENSITY *WATER 64.49
*DENSITY *GAS 0.0533
*REFPW 4017.55
*BWI 1.038
*CW 3.22E-6
*VWI 0.318
*CVW 0.0
)";

TEST(ModelSection, Spe1FieldFluidLandsInSi) {
    auto r = readModel(kSpe1Fluid);
    ASSERT_EQ(tokenAtCursor(*r), "<end>");
    ASSERT_EQ(r->caseSpec.fluid.pvtRegions.size(), 1u);
    const PvtRegion& region = r->caseSpec.fluid.pvtRegions[0];

    const std::vector<double> rsMscf = {0.0010, 0.0905, 0.18, 0.371, 0.636, 0.775, 0.93, 1.27, 1.618};
    const std::vector<double> pSat = {14.7, 264.7, 514.7, 1014.7, 2014.7, 2514.7, 3014.7, 4014.7, 5014.7};
    const std::vector<double> bo = {1.062, 1.15, 1.207, 1.295, 1.435, 1.5, 1.565, 1.695, 1.827};
    const std::vector<double> muo = {1.04, 0.975, 0.91, 0.83, 0.695, 0.641, 0.594, 0.51, 0.449};
    const zan::OilPvtTable& oil = region.oil;
    EXPECT_FALSE(oil.dead);
    ASSERT_EQ(oil.rs.size(), rsMscf.size());
    for (std::size_t j = 0; j < rsMscf.size(); ++j) {
        SCOPED_TRACE(j);
        expectRel(oil.rs[j], rsMscf[j] * 1000.0 * kScfPerStb, "Rs");
        expectRel(oil.pressure[j][0], pSat[j] * kPsi, "saturation pressure");
        expectRel(oil.invB[j][0], 1.0 / bo[j], "1/Bo");
        expectRel(oil.invBMu[j][0], 1.0 / (bo[j] * muo[j] * 0.001), "1/(Bo mu)");
    }
    // The two given undersaturated branches.
    ASSERT_EQ(oil.pressure[7].size(), 2u);
    expectRel(oil.pressure[7][1], 9014.7 * kPsi, "branch pressure");
    expectRel(oil.invB[7][1], 1.0 / 1.579, "branch 1/Bo");
    expectRel(oil.invBMu[8][1], 1.0 / (1.737 * 0.631e-3), "branch 1/(Bo mu)");
    EXPECT_EQ(r->modelScratch.pvtoRegions, (std::set<std::int32_t>{0}));

    const std::vector<double> pGas = {14.7,   264.7,  514.7,  1014.7, 2014.7,
                                      2514.7, 3014.7, 4014.7, 5014.7, 9014.7};
    const std::vector<double> bgRbPerMscf = {166.666, 12.093, 6.274, 3.197, 1.614,
                                             1.294,   1.08,   0.811, 0.649, 0.386};
    const std::vector<double> mug = {0.008,  0.0096, 0.0112, 0.014,  0.0189,
                                     0.0208, 0.0228, 0.0268, 0.0309, 0.047};
    ASSERT_EQ(region.gas.invB.x.size(), pGas.size());
    for (std::size_t i = 0; i < pGas.size(); ++i) {
        SCOPED_TRACE(i);
        const double bg = bgRbPerMscf[i] * 1e-3 / kScfPerStb;  // reservoir m3 per surface m3
        expectRel(region.gas.invB.x[i], pGas[i] * kPsi, "gas pressure");
        EXPECT_NEAR(region.gas.invB.y[i], 1.0 / bg, 1e-9 / bg);
        EXPECT_NEAR(region.gas.invBMu.y[i], 1.0 / (bg * mug[i] * 1e-3), 1e-9 / (bg * mug[i] * 1e-3));
    }
    EXPECT_EQ(r->modelScratch.pvdgRegions, (std::set<std::int32_t>{0}));

    expectRel(region.oilDensity, 53.66 * kLbPerFt3, "oil density");
    expectRel(region.waterDensity, 64.49 * kLbPerFt3, "water density");
    expectRel(region.gasDensity, 0.0533 * kLbPerFt3, "gas density");
    expectRel(region.water.refPressure, 4017.55 * kPsi, "water reference pressure");
    EXPECT_DOUBLE_EQ(region.water.bwRef, 1.038);
    expectRel(region.water.compressibility, 3.22e-6 * kPerPsi, "water compressibility");
    expectRel(region.water.viscosityRef, 0.318e-3, "water viscosity");
    EXPECT_EQ(region.water.viscosibility, 0.0);
    // Values given for all regions are kept for regions created later.
    expectRel(r->modelScratch.regionTemplate.oilDensity, 53.66 * kLbPerFt3, "template oil density");
    expectRel(r->modelScratch.regionTemplate.water.compressibility, 3.22e-6 * kPerPsi,
              "template compressibility");
}

// ---- METRIC units, *PVT, regions ------------------------------------------------------------------

TEST(ModelSection, MetricPvtTableAndRegionKeywords) {
    auto r = readModel(R"(*MODEL *BLACKOIL
*PVT *EG 2
  10   5 1.05   8.0 2.0 0.012
 100  50 1.20  90.0 1.5 0.018
 200 100 1.35 180.0 1.0 0.022
*DENSITY *WATER 1030 *REGION 2
*REFPW 250 *REGION 2
*CW 4.5e-5
*VISW 0.5
*DENWS 1010
*DENW 1050
*VISCREF 150 60
*NOWATER
)",
                       UnitSystem::Metric);
    ASSERT_EQ(tokenAtCursor(*r), "<end>");
    const std::vector<PvtRegion>& regions = r->caseSpec.fluid.pvtRegions;
    ASSERT_EQ(regions.size(), 2u);
    const PvtRegion& second = regions[1];
    EXPECT_FALSE(second.oil.dead);
    ASSERT_EQ(second.oil.rs.size(), 3u);
    EXPECT_DOUBLE_EQ(second.oil.rs[2], 100.0);
    EXPECT_DOUBLE_EQ(second.oil.pressure[1][0], 100e5);
    EXPECT_DOUBLE_EQ(second.oil.invBMu[1][0], 1.0 / (1.2 * 1.5e-3));
    EXPECT_DOUBLE_EQ(second.gas.invB.x[2], 200e5);
    EXPECT_DOUBLE_EQ(second.gas.invB.y[1], 90.0);  // 1/Bg = Eg
    EXPECT_DOUBLE_EQ(second.gas.invBMu.y[0], 8.0 / 0.012e-3);
    EXPECT_TRUE(regions[0].oil.rs.empty());  // region 1 was only created

    EXPECT_DOUBLE_EQ(second.water.refPressure, 250e5);
    EXPECT_DOUBLE_EQ(regions[0].water.refPressure, 101325.0);
    for (const PvtRegion* region :
         std::vector<const PvtRegion*>{&regions[0], &regions[1], &r->modelScratch.regionTemplate}) {
        EXPECT_DOUBLE_EQ(region->water.compressibility, 4.5e-10);
        EXPECT_DOUBLE_EQ(region->water.viscosityRef, 0.5e-3);
        EXPECT_DOUBLE_EQ(region->waterDensity, 1010.0);  // *DENWS after *DENSITY *WATER
        EXPECT_TRUE(region->viscRef);
        EXPECT_DOUBLE_EQ(region->viscRefPressure, 150e5);
        EXPECT_DOUBLE_EQ(region->viscRefGasOilRatio, 60.0);
    }
    EXPECT_DOUBLE_EQ(r->modelScratch.reservoirWaterDensity, 1050.0);
    EXPECT_FALSE(r->caseSpec.fluid.eos.waterPresent);
}

TEST(ModelSection, RegionTemplateRules) {
    // A value for all regions creates region 1 and reaches regions created afterwards.
    auto r = readModel("*DENSITY *GAS 0.9\n*PVTO 3\n1 100 1.1 1 /\n50 200 1.2 0.9 300 1.15 1 /\n/");
    ASSERT_EQ(r->caseSpec.fluid.pvtRegions.size(), 3u);
    for (const PvtRegion& region : r->caseSpec.fluid.pvtRegions)
        EXPECT_DOUBLE_EQ(region.gasDensity, 0.9 * kLbPerFt3);
    EXPECT_TRUE(r->caseSpec.fluid.pvtRegions[1].oil.rs.empty());
    EXPECT_EQ(r->caseSpec.fluid.pvtRegions[2].oil.rs.size(), 2u);
    EXPECT_EQ(r->modelScratch.pvtoRegions, (std::set<std::int32_t>{2}));

    // *REGION n changes region n only; the template keeps its default.
    r = readModel("*DENSITY *OIL 50 *REGION 2\n*BWI 1.02 *REGION 1\n*VWI 0.4 REGION 2");
    ASSERT_EQ(tokenAtCursor(*r), "<end>");
    const std::vector<PvtRegion>& regions = r->caseSpec.fluid.pvtRegions;
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_DOUBLE_EQ(regions[0].oilDensity, 800.0);
    EXPECT_DOUBLE_EQ(regions[1].oilDensity, 50 * kLbPerFt3);
    EXPECT_DOUBLE_EQ(r->modelScratch.regionTemplate.oilDensity, 800.0);
    EXPECT_DOUBLE_EQ(regions[0].water.bwRef, 1.02);
    EXPECT_DOUBLE_EQ(regions[1].water.bwRef, 1.0);
    EXPECT_DOUBLE_EQ(regions[1].water.viscosityRef, 0.4e-3);

    // A bare REGION on the next line is no option of the value before it.
    r = modelReader("*DENSITY *OIL 50\nREGION 2");
    EXPECT_EQ(deckErrorOf([&] { zan::testing::feedSection(*r, zan::deckread::kModelSection); }),
              "case.dat:2: unexpected token 'REGION'");
    EXPECT_DOUBLE_EQ(r->modelScratch.regionTemplate.oilDensity, 50 * kLbPerFt3);
}

// ---- *PVT against *PVTO and *PVDG -----------------------------------------------------------------

const char* const kDeadRows = "\n100 0 1.02 100 2.0 0.01\n200 0 1.01 200 2.1 0.02\n";
const char* const kLiveRows = "\n100 0 1.02 100 2.0 0.01\n200 50 1.05 200 1.8 0.02\n";
const char* const kPvto = "*PVTO\n10 100 1.1 1.0 /\n80 200 1.2 0.9 300 1.18 1.0 /\n/\n";
const char* const kPvdg = "*PVDG\n100 90 0.011\n300 250 0.021\n";

TEST(ModelSection, PvtTablesFollowModelKindAndEarlierTables) {
    struct Case {
        const char* label;
        std::string deck;
        bool dead;
        std::size_t oilNodes;
        double gasFirstInvB;  // 1/Bg of the first gas row, m3/m3
    };
    const double egPvt = 100.0 * kScfPerStb, egPvdg = 90.0 * kScfPerStb;
    const std::vector<Case> cases = {
        {"all Rs zero: dead oil", std::string("*PVT") + kDeadRows, true, 1, egPvt},
        {"one Rs set: live oil", std::string("*PVT") + kLiveRows, false, 2, egPvt},
        {"*PVTO oil stays, *PVT gas replaces", std::string(kPvto) + "*PVT" + kDeadRows, false, 2, egPvt},
        {"*PVDG gas stays", std::string(kPvdg) + "*PVT" + kDeadRows, true, 1, egPvdg},
        {"*PVT marks nothing", std::string("*PVT") + kDeadRows + kPvto + kPvdg, false, 2, egPvdg},
        {"oil-water: always dead", std::string("*MODEL *OILWATER\n") + kPvto + "*PVT" + kLiveRows, true, 1,
         egPvt},
        {"steam: always dead", std::string("*MODEL *STEAM\n*PVT") + kLiveRows, true, 1, egPvt},
        {"*BG column", "*PVT *BG\n100 0 1.02 0.004 2.0 0.01\n200 0 1.01 0.002 2.1 0.02\n", true, 1,
         kScfPerStb / 0.004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = readModel(c.deck);
        ASSERT_EQ(tokenAtCursor(*r), "<end>");
        ASSERT_EQ(r->caseSpec.fluid.pvtRegions.size(), 1u);
        const PvtRegion& region = r->caseSpec.fluid.pvtRegions[0];
        EXPECT_EQ(region.oil.dead, c.dead);
        EXPECT_EQ(region.oil.rs.size(), c.oilNodes);
        ASSERT_FALSE(region.gas.invB.y.empty());
        EXPECT_NEAR(region.gas.invB.y[0], c.gasFirstInvB, 1e-12 * c.gasFirstInvB);
    }
}

TEST(ModelSection, PvtgRecordsInFieldAndMetricUnits) {
    const char* deck = "*PVTG\n1000 0.01 5 0.02 /\n2000 0.02 3 0.025\n     0.0  3.1 0.024 /\n/\n*DENW 62";
    struct Case {
        std::int32_t units;
        double pressure;  // Pa per deck unit
        double factor;    // Rv and Bg deck units to m3/m3
    };
    const std::vector<Case> cases = {
        {UnitSystem::Field, kPsi, kRbPerMscf},
        {UnitSystem::Metric, 1e5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        auto r = readModel(deck, c.units);
        ASSERT_EQ(tokenAtCursor(*r), "<end>");
        const zan::WetGasPvtTable& wet = r->caseSpec.fluid.pvtRegions.at(0).wetGas;
        ASSERT_EQ(wet.pressure.size(), 2u);
        expectRel(wet.pressure[1], 2000 * c.pressure, "node pressure");
        expectRel(wet.rvSat[0], 0.01 * c.factor, "saturated Rv");
        expectRel(wet.invBSat.y[0], 1.0 / (5 * c.factor), "saturated 1/Bg");
        ASSERT_EQ(wet.rv[1].size(), 2u);  // stored with Rv increasing
        EXPECT_EQ(wet.rv[1][0], 0.0);
        expectRel(wet.invBMu[1][0], 1.0 / (3.1 * c.factor * 0.024e-3), "undersaturated 1/(Bg mu)");
    }
}

// ---- Errors -----------------------------------------------------------------------------------

TEST(ModelSection, BadInputGivesLocatedDeckErrors) {
    struct Case {
        const char* deck;
        const char* error;
    };
    // The refusal lists the words of every family in the record.
    const std::string unknownModel =
        "case.dat:1: *MODEL GEM not supported yet (" + zan::modelWordList() + ")";
    const std::vector<Case> cases = {
        {"*MODEL *GEM", unknownModel.c_str()},
        {"*MODEL *KVTHERMAL 4 4 3 2", "case.dat:1: *MODEL *KVTHERMAL: numw must be 1 (water)"},
        {"*MODEL *KVTHERMAL 3 3 0 1",
         "case.dat:1: *MODEL *KVTHERMAL: need ncomp = numy >= numx >= numw (no solids)"},
        {"*MODEL *KVTHERMAL 4 3 2 1",
         "case.dat:1: *MODEL *KVTHERMAL: need ncomp = numy >= numx >= numw (no solids)"},
        {"*MODEL *KVTHERMAL\n7 7 3 1",
         "case.dat:1: *MODEL *KVTHERMAL: 2..6 components supported in this build"},
        {"*MODEL *KVTHERMAL 3 3 2", "case.dat:1: *MODEL: unexpected end of deck"},
        {"*MODEL *STARSCHEM 5 4 3 1",
         "case.dat:1: *MODEL *STARSCHEM: solid components (ncomp > numy) need the thermal chemistry stage"},
        {"*MODEL *STARSCHEM 3 3 3 0",
         "case.dat:1: *MODEL *STARSCHEM: need ncomp >= numy >= numx >= numw >= 1"},
        {"*MODEL *STARSCHEM 8 8 3 1",
         "case.dat:1: *MODEL *STARSCHEM: 2..7 components supported in this build"},
        {"*PVT *ZG\n100 0 1 1 1 0.01\n200 0 1 1 1 0.01", "case.dat:1: *PVT *ZG not supported"},
        {"*PVT\n100 0 1.0 1 1 0.01\n*DENSITY *OIL 50", "case.dat:1: *PVT needs at least two rows"},
        {"*PVT\n100 0 1 1 1 0.01\n200 0 1 1 1\n",
         "case.dat:3: *PVT rows must have 6 columns: p rs bo eg|bg viso visg"},
        {"*PVDG 2\n100 90 0.011\n\n300 250", "case.dat:4: *PVDG rows: p eg visg"},
        {"*PVTO\n10 100 1.1 /", "case.dat:2: *PVTO record: Rs p Bo mu [p Bo mu ...] /"},
        {"*PVTO\n10 100 1.1 1 /\n80 200 1.2 0.9\n 300 1.15 /",
         "case.dat:3: *PVTO record: Rs p Bo mu [p Bo mu ...] /"},
        {"*PVTO\n10 100 x 1 /", "case.dat:2: *PVTO: expected a number, found 'x'"},
        {"*PVTG\n1000 0.01 5 /", "case.dat:2: *PVTG record: p Rv Bg mu [Rv Bg mu ...] /"},
        {"*PVTG\n1000 0.01 5 0.02 /\n900 0.02 3 0.025 0 3.1 0.024 /\n/",
         "case.dat:1: *PVTG: pressures must increase"},
        {"*PVTG\n1000 0.01 5 0.02 /\n2000 0.02 3 0.025 /\n",
         "case.dat:1: *PVTG: the last pressure node must have undersaturated rows (no node to extend node 1 "
         "from)"},
        {"*PVTO 0\n10 100 1.1 1 /", "case.dat:1: *PVTO: table (region) number must be >= 1, found 0"},
        {"*PVTO 10001\n10 100 1.1 1 /",
         "case.dat:1: *PVTO: PVT region number 10001 is above the limit of 10000"},
        {"*BWI 1.0 *REGION 20000", "case.dat:1: *BWI: PVT region number 20000 is above the limit of 10000"},
        {"*DENSITY *BRINE 60", "case.dat:1: *DENSITY expects *OIL, *GAS or *WATER"},
        {"*DENSITY *OIL abc", "case.dat:1: *DENSITY: expected a number, found 'abc'"},
        {"*DENSITY *OIL 50 *REGION 0", "case.dat:1: *DENSITY: table (region) number must be >= 1, found 0"},
        {"*CO 1e-5", "case.dat:1: *CO is not supported; give undersaturated oil with *PVTO"},
        {"*CVO\n*PVTO", "case.dat:1: *CVO is not supported; give undersaturated oil with *PVTO"},
        {"*GRAVITY *GAS 0.7",
         "case.dat:1: *GRAVITY *GAS 0.700000: give *DENSITY *GAS instead (standard-air density convention "
         "unconfirmed)"},
        {"*GRAVITY *OIL 30", "case.dat:1: *GRAVITY supports *GAS only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(deckErrorOf([&] { readModel(c.deck); }), c.error);
    }
}

// The table builders' own checks are located at the keyword that gave the table.
TEST(ModelSection, TableBuilderErrorsAreLocatedAtTheirKeyword) {
    struct Case {
        const char* deck;
        const char* error;
        const char* keyword;
    };
    const std::vector<Case> cases = {
        {"*PVDG\n100 90 0.011", "case.dat:1: *PVDG: gas PVT: needs at least two rows", "PVDG"},
        {"*PVT\n200 0 1 1 1 0.01\n100 0 1 1 1 0.01",
         "case.dat:1: *PVT: dead-oil table: pressures must increase", "PVT"},
        {"*PVTO\n10 100 1.1 1 /\n/", "case.dat:1: *PVTO: live-oil table: at least two saturated rows needed",
         "PVTO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        try {
            readModel(c.deck);
            ADD_FAILURE() << "no error";
        } catch (const DeckError& e) {
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_EQ(e.keyword(), c.keyword);
        }
    }
}

// ---- Through the section loop ---------------------------------------------------------------------

TEST(ModelSection, WholeDeckKeepsFluidInTheCaseRecord) {
    auto r = readerFor(std::string("*INUNIT *METRIC\n") + "*MODEL *BLACKOIL\n" +
                           "*PVTO\n10 100 1.1 1.0 /\n80 200 1.2 0.9 300 1.18 1.0 /\n/\n" +
                           "*DENSITY *OIL 850\n*PVDG\n100 90 0.011\n300 250 0.021\n*RUN\n",
                       1, 1, 1);
    r->gridScratch.finished = true;  // the reservoir description is not part of these decks
    const std::string error = deckErrorOf([&] { r->read("case.dat"); });
    // The run section has no report time, so the end of the deck refuses the case; everything before
    // it has been read.
    EXPECT_EQ(error, "case.dat: no *TIME or *DATE after *RUN \xE2\x80\x94 nothing to simulate");
    const std::vector<PvtRegion>& regions = r->caseSpec.fluid.pvtRegions;
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_DOUBLE_EQ(regions[0].oilDensity, 850.0);
    EXPECT_DOUBLE_EQ(regions[0].oil.pressure[1][1], 300e5);
    EXPECT_DOUBLE_EQ(regions[0].gas.invB.y[1], 250.0);

    r = readerFor("*MODEL *BLACKOIL\n*DENSITY *OIL 50\n*DTMAX 30\n", 1, 1, 1);
    r->gridScratch.finished = true;
    EXPECT_EQ(
        deckErrorOf([&] { r->read("case.dat"); }),
        "case.dat:3: keyword *DTMAX is not read in the component properties (*MODEL) section: move it to "
        "its own section");
}

}  // namespace model_section_test

namespace {

// Hands every keyword of `text` to the component section as the section loop does; the message of
// the first failure, or "no error".
std::string modelMessage(const std::string& text) {
    return zan::testing::deckErrorOf([&] {
        auto r = zan::testing::readerFor(text, 1, 1, 1);
        zan::testing::feedSection(*r, zan::deckread::kModelSection);
    });
}

std::string notRead(const std::string& name) {
    return "case.dat:2: keyword *" + name +
           " is not read in the component properties (*MODEL) section: move it to its own section";
}

}  // namespace

// A keyword of the component section goes to the family that serves the deck's model: the K-value
// thermal deck keeps the energy-balance and temperature keywords, the STARS-type deck only the
// temperature ones, *SG is component data of equation-of-state decks only, and every *MEOR... name
// belongs to the microbial family.
TEST(ModelFamilies, EachModelReadsThroughTheFamiliesThatServeIt) {
    const std::string kv = "*MODEL *KVTHERMAL 2 2 1 1\n", stars = "*MODEL *STARSCHEM 3 3 2 1\n";
    const struct {
        std::string deck, message;
    } cases[] = {
        {kv + "*THERMAL", "no error"},
        {kv + "*SPECROCK\n 60.0 35.0", "no error"},
        {kv + "*HLOSST 100.0", "no error"},
        {kv + "*TRES 150.0", "no error"},
        {kv + "*SPECHEAT", "case.dat:2: keyword *SPECHEAT is not supported with *MODEL *KVTHERMAL"},
        {kv + "*PVTO", "case.dat:2: keyword *PVTO is not supported with *MODEL *KVTHERMAL"},
        {kv + "*KVTHERMAL", "case.dat:2: keyword *KVTHERMAL is not supported with *MODEL *KVTHERMAL"},
        {kv + "*MEORX 1", "case.dat:2: keyword *MEORX is not supported with *MODEL *KVTHERMAL"},
        {stars + "*TRES 150.0", "no error"},
        {stars + "*HLOSST 100.0", notRead("HLOSST")},
        {stars + "*THERMAL", notRead("THERMAL")},
        {stars + "*MEORX 1", "case.dat:2: keyword *MEORX is not supported in this section"},
        {stars + "*PVTO", notRead("PVTO")},
        {"*MODEL *BLACKOIL\n*SG 0.7", notRead("SG")},
        {"*MODEL *PR\n*NC 1\n*SG 0.7", "no error"},
        {"*MODEL *BLACKOIL\n*MEORX 1", "case.dat:2: keyword *MEORX is not supported"},
        {"*MODEL *BLACKOIL\n*GCFOO 1", "case.dat:2: keyword *GCFOO is not supported in this section"},
        {"*MODEL *BLACKOIL\n*TRES 150.0\n*HLOSST 100.0", "no error"},
        {"*MODEL *BLACKOIL\n*KVTHERMAL",
         "case.dat:2: keyword *KVTHERMAL is read only after *MODEL *KVTHERMAL or *MODEL *STARSCHEM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(modelMessage(c.deck), c.message);
    }
}

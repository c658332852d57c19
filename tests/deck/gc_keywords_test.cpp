// The geochemistry keywords of the component and initial-conditions sections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/geochem_spec.hpp"
#include "core/units.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace gc_keywords_test {

using zan::UnitSystem;
using zan::chem::GeochemSpec;
using zan::deckread::Reader;
using zan::testing::deckErrorOf;
using zan::testing::readerFor;
using zan::testing::tokenAtCursor;

std::unique_ptr<Reader> readIn(const std::string& text, zan::deckread::Section section,
                               std::int32_t unitKind = UnitSystem::SI,
                               const std::string& deckPath = "case.dat") {
    auto r = readerFor(text, 1, 1, 1);
    r->units = zan::unitSystemOfKind(unitKind);
    r->caseSpec.deckPath = deckPath;
    zan::testing::feedSection(*r, section);
    return r;
}

std::unique_ptr<Reader> readModel(const std::string& text, std::int32_t unitKind = UnitSystem::SI) {
    return readIn(text, zan::deckread::kModelSection, unitKind);
}

std::unique_ptr<Reader> readInitial(const std::string& text) {
    return readIn(text, zan::deckread::kInitialSection);
}

TEST(GeochemKeywords, ComponentSectionInput) {
    auto r = readModel(R"(*GEOCHEM
*GCELEMENTS Na Cl
*GCELEMENTS 'Ca'
*GCELEMENTS
*GCEQPHASES Calcite
*GCKINETIC Calcite 1.5 0.1
*GCKINETIC Dolomite 2 3
*GCKINRATE calcite ACID -0.3 14.4 1.0 NEUTRAL -5.81 23.5
*GCKINRATE Dolomite BASE -5 10 -0.5
*GCSOLVENT *WATER
*GCSURFACE Hfo_w 0.005 Hfo_s 1e-4
*GCSURFAREA Hfo 600
*GCEXCHANGE X
*GCPOROPERM *KC
*GCMOLVOL Calcite 36.9
*GCMOLVOL Calcite 37
*GCDIFFC 1e-9
*GCPCHEM 2.5e5
)");
    const GeochemSpec& g = r->caseSpec.fluid.geochem;
    EXPECT_TRUE(g.enabled);
    EXPECT_EQ(g.elements, (std::vector<std::string>{"NA", "CL", "Ca"}));
    EXPECT_EQ(g.equilibriumPhases, (std::vector<std::string>{"CALCITE"}));
    ASSERT_EQ(g.kineticMinerals.size(), 2u);
    EXPECT_DOUBLE_EQ(g.kineticMinerals[0].p, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(g.kineticMinerals[1].p, 2.0 / 3.0);
    ASSERT_EQ(g.kineticMinerals[0].mechanisms.size(), 2u);
    EXPECT_EQ(g.kineticMinerals[0].mechanisms[0].log10Rate, -0.3);
    EXPECT_EQ(g.kineticMinerals[0].mechanisms[0].activationEnergy, 14.4);
    EXPECT_EQ(g.kineticMinerals[0].mechanisms[0].hydrogenExponent, 1.0);
    EXPECT_EQ(g.kineticMinerals[0].mechanisms[1].log10Rate, -5.81);
    EXPECT_EQ(g.kineticMinerals[0].mechanisms[1].hydrogenExponent, 0.0);
    ASSERT_EQ(g.kineticMinerals[1].mechanisms.size(), 1u);
    EXPECT_EQ(g.kineticMinerals[1].mechanisms[0].hydrogenExponent, -0.5);
    EXPECT_TRUE(g.solventWater);
    EXPECT_EQ(g.surfaceSites,
              (std::vector<std::pair<std::string, double>>{{"HFO_W", 0.005}, {"HFO_S", 1e-4}}));
    EXPECT_EQ(g.surfaceAreas, (std::vector<std::pair<std::string, double>>{{"HFO", 600.0}}));
    EXPECT_EQ(g.exchanger, "X");
    EXPECT_TRUE(g.poroPerm);
    EXPECT_EQ(g.molarVolumes.at("CALCITE"), 37.0);
    EXPECT_EQ(g.diffusionCoefficient, 1e-9);
    EXPECT_NEAR(g.pchem, 2.5e5 * zan::unitSystemOfKind(UnitSystem::SI).pressure / 101325.0, 1e-9);
}

TEST(GeochemKeywords, TheExponentOnTheNextLineIsNotRead) {
    auto r = readerFor("*GCKINETIC Calcite 1.5 0.1\n1", 1, 1, 1);
    r->cursor = 1;
    r->readModelKeyword("GCKINETIC");
    EXPECT_EQ(tokenAtCursor(*r), "1");
    EXPECT_DOUBLE_EQ(r->caseSpec.fluid.geochem.kineticMinerals.at(0).p, 2.0 / 3.0);
}

// A solution's temperature and PRES follow the deck's units; PRES is not an element.
TEST(GeochemKeywords, SolutionUnits) {
    const char* deck = "*GCSOLUTION inj 25 7.5 Na 0.1 Cl 0.1 PRES 14.7";
    struct Case {
        std::int32_t units;
        double kelvin;
        double atm;
    };
    for (const Case& c :
         {Case{UnitSystem::Field, 269.261, 1.00027},
          Case{UnitSystem::SI, 298.15, 14.7 * zan::unitSystemOfKind(UnitSystem::SI).pressure / 101325.0}}) {
        auto r = readModel(deck, c.units);
        const auto& s = r->caseSpec.fluid.geochem.solutions.at(0);
        EXPECT_EQ(s.name, "INJ");
        EXPECT_NEAR(s.temperature, c.kelvin, 1e-3);
        EXPECT_NEAR(s.pressure, c.atm, 1e-5 * c.atm);
        EXPECT_EQ(s.pH, 7.5);
        EXPECT_EQ(s.composition, (std::vector<std::pair<std::string, double>>{{"NA", 0.1}, {"CL", 0.1}}));
    }
    auto r = readModel("*GCSOLUTION inj 25 7.5 Na 0.1 Cl 0.1 PRES 14.7", UnitSystem::Field);
    EXPECT_NEAR(r->caseSpec.fluid.geochem.solutions[0].pressure, 14.7 * 6894.757293168361 / 101325, 1e-12);
}

// Two solutions whose names differ only in case: both are kept (the later one counts at run
// time) and the reader warns naming both.
TEST(GeochemKeywords, ASolutionOfTheSameNameWarns) {
    auto r = readModel("*GCSOLUTION fw 25 7\n*GCSOLUTION 'FW' 30 6.5 Na 1");
    const auto& g = r->caseSpec.fluid.geochem;
    ASSERT_EQ(g.solutions.size(), 2u);
    EXPECT_TRUE(g.solutions[0].composition.empty());
    EXPECT_EQ(r->caseSpec.warnings,
              (std::vector<std::string>{"case.dat:2: *GCSOLUTION 'FW' replaces 'FW' of the same name"}));
}

TEST(GeochemKeywords, ComponentSectionErrors) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"*GCELEMENTS\n*GEOCHEM", "case.dat:2: *GCELEMENTS expects a list of names"},
        {"*GCEQPHASES", "case.dat:1: *GCEQPHASES expects a list of names"},
        {"*GCPCHEM 0", "case.dat:1: *GCPCHEM must be > 0"},
        {"*GCKINETIC Calcite 1.5", "case.dat:1: *GCKINETIC: unexpected end of deck"},
        {"*GCKINETIC Calcite x 1", "case.dat:1: *GCKINETIC: expected a number, found 'x'"},
        {"*GCKINRATE Dolomite NEUTRAL -5 20", "case.dat:1: *GCKINRATE 'DOLOMITE' before its *GCKINETIC"},
        {"*GCKINETIC C 1 1\n*GCKINRATE C ACID -1 2 0.5 Slow",
         "case.dat:2: *GCKINRATE: mechanism ACID, NEUTRAL or BASE expected, found 'Slow'"},
        {"*GCKINETIC C 1 1\n*GCKINRATE C ACID -1 2", "case.dat:2: *GCKINRATE: number expected"},
        {"*GCKINETIC C 1 1\n*GCKINRATE C NEUTRAL -1 'a'", "case.dat:2: *GCKINRATE: number expected"},
        {"*GCSOLVENT *OIL", "case.dat:1: *GCSOLVENT expects *WATER or *PHASE"},
        {"*GCSURFACE Hfo_w 0.005 Hfo_s", "case.dat:1: *GCSURFACE: name / value pairs expected"},
        {"*GCSURFACE", "case.dat:1: *GCSURFACE: name / value pairs expected"},
        {"*GCSURFACE Hfo_w abc", "case.dat:1: *GCSURFACE: number expected after 'Hfo_w'"},
        {"*GCSURFAREA Hfo 5x", "case.dat:1: *GCSURFAREA: number expected after 'Hfo'"},
        {"*GCMOLVOL Calcite 0", "case.dat:1: *GCMOLVOL: molar volume must be > 0 cm3/mol"},
        {"*GCDIFFC -1e-9", "case.dat:1: *GCDIFFC must be >= 0"},
        {"*GCSOLUTION s 25 7 Na", "case.dat:1: *GCSOLUTION: element / concentration pairs expected"},
        {"*GCSOLUTION s 25 7 Na 1x", "case.dat:1: *GCSOLUTION: bad concentration '1x'"},
        {"*GCFOO 1", "case.dat:1: keyword *GCFOO is not supported in this section"},
        {"*GCWETTAB DLE 1",
         "case.dat:1: keyword *GCWETTAB is not read in the component properties (*MODEL) section: move it to "
         "its own section"},
    };
    for (const auto& [deck, message] : cases) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(deckErrorOf([&, &deck = deck] { readModel(deck); }), message);
    }
}

// A rock-fluid fragment of a *GEOCHEM case.
std::unique_ptr<Reader> readWettability(const std::string& text, bool geochem = true) {
    auto r = readerFor(text, 1, 1, 1);
    r->caseSpec.deckPath = "case.dat";
    r->caseSpec.fluid.geochem.enabled = geochem;
    zan::testing::feedSection(*r, zan::deckread::kRockFluidSection);
    return r;
}

// The low-salinity wettability table of the rock-fluid section: drivers, region, IRREV and rows, which
// a second table appends to.
TEST(GeochemKeywords, WettabilityTable) {
    auto r = readWettability("*GCWETTAB MIE CaX2 2\n 0.20 1.0\n 0.39 0.0\n");
    const GeochemSpec& g = r->caseSpec.fluid.geochem;
    EXPECT_TRUE(g.wettabilityTable);
    EXPECT_FALSE(g.wettabilityDle);
    EXPECT_EQ(g.wettabilitySpecies, "CAX2");
    EXPECT_EQ(g.wettabilityRegion, 1);
    EXPECT_FALSE(g.wettabilityIrreversible);
    EXPECT_EQ(g.wettabilitySigma, (std::vector<double>{0.20, 0.39}));
    EXPECT_EQ(g.wettabilityOmega, (std::vector<double>{1.0, 0.0}));

    r = readWettability(
        "*GCWETTAB MIE 'CaX2' 2\n 0.1 1\n*GCWETTAB *DLE 3.7 *IRREV\n 0.5 0.25\n*GCWETTAB MIE NaX 1");
    const GeochemSpec& h = r->caseSpec.fluid.geochem;
    EXPECT_EQ(h.wettabilitySpecies, "NAX");
    EXPECT_TRUE(h.wettabilityDle);  // MIE does not clear an earlier DLE
    EXPECT_EQ(h.wettabilityRegion, 0);
    EXPECT_TRUE(h.wettabilityIrreversible);
    EXPECT_EQ(h.wettabilitySigma, (std::vector<double>{0.1, 0.5}));
    EXPECT_EQ(h.wettabilityOmega, (std::vector<double>{1.0, 0.25}));

    const std::vector<std::pair<const char*, const char*>> cases = {
        {"*GCWETTAB", "case.dat:1: *GCWETTAB: driver MIE or DLE expected"},
        {"*GCWETTAB SALT 1", "case.dat:1: *GCWETTAB: driver MIE or DLE expected"},
        {"*GCWETTAB MIE", "case.dat:1: *GCWETTAB MIE: exchange species expected"},
        {"*GCWETTAB MIE CaX2", "case.dat:1: *GCWETTAB: low-salinity relperm region number expected"},
        {"*GCWETTAB DLE 2x", "case.dat:1: *GCWETTAB: low-salinity relperm region number expected"},
        {"*GCWETTAB DLE 1 IRREV EXTRA", "case.dat:1: *GCWETTAB: unexpected 'EXTRA'"},
        {"*GCWETTAB DLE 1 SOON", "case.dat:1: *GCWETTAB: unexpected 'SOON'"},
        {"*GCWETTAB DLE 1\n 0.1 0.2 0.3", "case.dat:2: *GCWETTAB rows: sigma omega"},
    };
    for (const auto& [deck, message] : cases) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(deckErrorOf([&, &deck = deck] { readWettability(deck); }), message);
    }
    // Without the cell chemistry the table would have no weight to give.
    EXPECT_EQ(deckErrorOf([] { readWettability("*GCWETTAB DLE 1\n 0 1", false); }),
              "case.dat:1: *GCWETTAB without *GEOCHEM is not supported yet");
}

// An absolute name is taken as written; a relative one is searched in the deck folder, the
// working folder and the reader's data folders in order, by file name only there.
TEST(GeochemKeywords, DatabaseSearch) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("zan_gcdb_" + std::to_string(::getpid()));
    fs::create_directories(root / "deck");
    fs::create_directories(root / "data");
    std::ofstream(root / "data" / "mine.dat") << "x\n";
    std::ofstream(root / "data" / "x.dat") << "x\n";
    const std::string deckPath = (root / "deck" / "case.dat").string();
    const auto pathOf = [&](const std::string& text) {
        auto r = zan::testing::readerFor(text, 1, 1, 1);
        r->units = zan::unitSystemOfKind(UnitSystem::SI);
        r->caseSpec.deckPath = deckPath;
        r->dataFolders = {(root / "none").string(), (root / "data").string()};
        zan::testing::feedSection(*r, zan::deckread::kModelSection);
        return r->caseSpec.fluid.geochem.databasePath;
    };
    EXPECT_EQ(pathOf("*GCDATABASE 'mine.dat'"), (root / "data" / "mine.dat").string());
    EXPECT_EQ(pathOf("*GCDATABASE 'sub/x.dat'"), (root / "data" / "x.dat").string());
    EXPECT_EQ(pathOf("*GCDATABASE 'none.dat'"), (root / "deck" / "none.dat").string());
    // An absolute path that does not exist is never swapped for a data-folder file of that name.
    const std::string absolute = (root / "elsewhere" / "mine.dat").string();
    EXPECT_EQ(pathOf("*GCDATABASE '" + absolute + "'"), absolute);
    // The environment is not the reader's: without data folders of its caller, ZAN_SUITE_DATA is
    // not searched.
    ::setenv("ZAN_SUITE_DATA", (root / "data").c_str(), 1);
    auto plain = zan::testing::readerFor("*GCDATABASE 'mine.dat'", 1, 1, 1);
    plain->caseSpec.deckPath = deckPath;
    zan::testing::feedSection(*plain, zan::deckread::kModelSection);
    ::unsetenv("ZAN_SUITE_DATA");
    EXPECT_EQ(plain->caseSpec.fluid.geochem.databasePath, (root / "deck" / "mine.dat").string());
    fs::remove_all(root);
}

TEST(GeochemKeywords, InitialSectionInput) {
    auto r = readInitial(R"(*GCINITSOL fw
*GCMINERAL Calcite 0.1 'Dolomite' 2
Calcite 3
*GCCEC 0.5
*GCUNITS *KGW
)");
    const GeochemSpec& g = r->caseSpec.fluid.geochem;
    EXPECT_EQ(g.initialSolution, "FW");
    EXPECT_EQ(g.initialMinerals, (std::vector<std::pair<std::string, double>>{
                                     {"CALCITE", 0.1}, {"Dolomite", 2.0}, {"CALCITE", 3.0}}));
    EXPECT_EQ(g.cationExchangeCapacity, 0.5);
    EXPECT_TRUE(g.amountsPerKgWater);
    EXPECT_FALSE(readInitial("*GCUNITS *KGW\n*GCUNITS PV")->caseSpec.fluid.geochem.amountsPerKgWater);
}

TEST(GeochemKeywords, InitialSectionErrors) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"*GCMINERAL Calcite 0.1 Dolomite",
         "case.dat:1: *GCMINERAL: mineral / amount pairs expected (mol per m3 pore volume)"},
        {"*GCMINERAL\n*GCCEC 1",
         "case.dat:2: *GCMINERAL: mineral / amount pairs expected (mol per m3 pore volume)"},
        {"*GCMINERAL Calcite -1", "case.dat:1: *GCMINERAL: bad amount '-1'"},
        {"*GCMINERAL Calcite 'x'", "case.dat:1: *GCMINERAL: bad amount 'x'"},
        {"*GCUNITS *MOL", "case.dat:1: *GCUNITS expects *KGW or *PV"},
        {"*GCCEC a", "case.dat:1: *GCCEC: expected a number, found 'a'"},
        {"*GCDATABASE 'x.dat'",
         "case.dat:1: keyword *GCDATABASE is not read in the *INITIAL section: move it "
         "to its own section"},
    };
    for (const auto& [deck, message] : cases) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(deckErrorOf([&, &deck = deck] { readInitial(deck); }), message);
    }
}

// A geochemistry deck must name its database; the error points at *GEOCHEM.
TEST(GeochemKeywords, GeochemNeedsADatabase) {
    const std::string deck = R"(*INUNIT *SI
*GRID *CART 2 1 1
*DI *CON 10
*DJ *CON 10
*DK *CON 10
*DTOP 2*1000
*POR *CON 0.3
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 100
*MODEL *OILWATER
*GEOCHEM
*GCELEMENTS Na Cl
*PVT
    10000   0    1.0100   10    1.00   0.01
    20000   0    1.0080   10    1.00   0.01
*DENSITY *OIL 850
*DENSITY *WATER 1000
*ROCKFLUID
*RPT 1
*SWT
    0.0  0.0  1.0  0
    1.0  1.0  0.0  0
*INITIAL
*USER_INPUT
*PRES *CON 10000
*SW *CON 1.0
*RUN
*DATE 2024 1 1
*TIME 1
*STOP
)";
    EXPECT_EQ(deckErrorOf([&] { readerFor(deck)->read("case.dat"); }),
              "case.dat:12: *GEOCHEM needs *GCDATABASE (the thermodynamic database file)");
    auto withDatabase =
        readerFor(std::string(deck).replace(deck.find("*GCELEMENTS"), 0, "*GCDATABASE '/none.dat'\n"));
    EXPECT_EQ(withDatabase->read("case.dat").fluid.geochem.databasePath, "/none.dat");
}

}  // namespace gc_keywords_test

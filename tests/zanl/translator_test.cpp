#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"
#include "zanl/deck_records.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"

namespace translator_test {

using zan::zanl::Strings;
using zan::zanl::StudyTranslation;
using zan::zanl::Translator;

StudyTranslation translate(const std::string& study) {
    return zan::zanl::translateStudy("study.zanl", &study, "study_template.dat");
}

// The state of one normal pass over the study.
Translator readStudy(const std::string& study) {
    Translator tr("study.zanl", false, &study);
    tr.run();
    return tr;
}

std::string errorOf(const std::string& study) {
    try {
        translate(study);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

using zan::testing::readText;

// The deck lines that begin with the keyword.
Strings linesOf(const std::string& deck, const std::string& keyword) {
    Strings found;
    for (const std::string& line : zan::zanl::splitLines(deck))
        if (line.rfind(keyword, 0) == 0) found.push_back(line);
    return found;
}

// The smallest complete designer study: every essential part once.
const std::string kMinimal = R"(units metric
grid 2 x 1 x 1
cells 100 x 100 x 10
top 2000
fluid oil-water
oil viscosity 3 formation volume factor 1.2
water viscosity 0.5
relative permeability corey points 3
initial equilibrium pressure 200 bar at 2000 m, water-oil contact 2100 m
well P1 produces oil 100 at 2,1,1
run 30 days, report every 10 days
)";

TEST(StudyTranslation, MinimalDesignerStudyGivesTheMinimalDeckAndItsDefaults) {
    const StudyTranslation result = translate(kMinimal);
    EXPECT_EQ(result.deck, R"(*TITLE1 'ZANL study'
*INUNIT *METRIC
*GRID *CART 2 1 1
*KDIR *DOWN
*DI *CON 100
*DJ *CON 100
*DK *CON 10
*DEPTH *TOP 1 1 1 2000
*MODEL *OILWATER
*PVT
  1 0 1.2 1 3 0.01
  500 0 1.2 1 3 0.01
*BWI 1
*CW 0
*VWI 0.5
*CVW 0
*ROCKFLUID
*RPT 1
*SWT
  0.2 0 1 0
  0.5 0.125 0.25 0
  0.8 0.5 0 0
  1 0.5 0 0
*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 200
*REFDEPTH 2000
*DWOC 2100
*TEMPER 80
*NUMERICAL
*DTMAX 30
*NEWTONCYC 12
*SOLVER *DIRECT
*RUN
*DATE 2025 1 1
*DTWELL 0.1
*WELL 'P1'
*PRODUCER 'P1'
*OPERATE *MAX *STO 100
*GEOMETRY *K 0.25 0.249 1 0
*PERF *GEO 'P1'
  2 1 1 1
*TIME 10
*TIME 20
*TIME 30
*STOP
)");
    EXPECT_EQ(
        result.defaultsApplied,
        (Strings{"Corey swc (region 1) = 0.2", "Corey sorw (region 1) = 0.2", "Corey nw (region 1) = 2.0",
                 "Corey now (region 1) = 2.0", "Corey krw (region 1) = 0.5", "Corey krow (region 1) = 1.0",
                 "study = 'ZANL study'", "water formation volume factor = 1", "water compressibility = 0",
                 "water viscosibility = 0", "initial temperature = 80 C", "max time step = 30 days",
                 "newton iterations = 12", "linear solver = direct", "first step after changes = 0.1 day"}));
    EXPECT_TRUE(result.templateDeck.empty());
    EXPECT_TRUE(result.hmc.empty());
    EXPECT_EQ(result.uncertainCount, 0);
}

TEST(StudyTranslation, StudyFilesTranslateToTheirGoldenDecks) {
    // The polymer and geomechanics studies also run (tests/zanl/CMakeLists.txt).
    for (const char* name : {"ow", "polymer", "geomech"}) {
        const std::string base = std::string(ZAN_SOURCE_DIR) + "/tests/zanl/" + name;
        const std::string deck = zan::zanl::translateStudy(base + ".zanl", nullptr, "").deck;
        std::string golden = readText(base + ".dat");
        if (golden.rfind("**", 0) == 0) golden = golden.substr(golden.find('\n') + 1);
        EXPECT_EQ(deck, golden) << name;
    }
}

TEST(StudyTranslation, NumbersAndUnitsConvertIntoTheStudyUnits) {
    {
        const Translator tr = readStudy("units metric\ncell size i 3*10 20 ft\n");
        ASSERT_TRUE(tr.di);
        std::vector<double> sizes;
        for (const zan::zanl::Value& v : *tr.di) sizes.push_back(v.number);
        EXPECT_EQ(sizes, (std::vector<double>{3.048, 3.048, 3.048, 6.096}));
    }
    struct Case {
        const char* label;
        std::string study;
        double expected;
        double tolerance;  // relative; 0 for bit for bit
    };
    const double barInPsi = 100000.0 / 6894.757293168361;
    const std::vector<Case> cases = {
        {"25 c in a field study", "units field\ninitial temperature 25 c\n", 77.0, 0},
        {"77 f in a metric study", "units metric\ninitial temperature 77 f\n", 25.0, 0},
        {"300 k in a metric study", "units metric\ninitial temperature 300 k\n", 26.850000000000023, 0},
        {"1 mmscf/day in a metric study", "units metric\nwell I injects gas 1 mmscf/day at 1,1,1\n",
         28316.846592, 0},
        {"bar to psi stays unrounded", "units field\nwell P produces oil at 1,1,1 min bhp 1 bar\n", barInPsi,
         0},
        {"0.72 m3/day in a lab study", "units lab\nwell I injects water 0.72 m3/day at 1,1,1\n", 500.0,
         1e-12},
        {"metres to feet divide by 0.3048", "units field\ntop 2537.46 m\n", 8325.0, 0},
    };
    for (const Case& c : cases) {
        const Translator tr = readStudy(c.study);
        double got = 0.0;
        if (tr.initialTemperature) {
            got = tr.initialTemperature->number;
        } else if (!tr.wells.empty()) {
            got = tr.wells.begin()->second.constraints.back().value.number;
        } else if (tr.top) {
            got = tr.top->number;
        }
        if (c.tolerance == 0) {
            EXPECT_EQ(got, c.expected) << c.label;
        } else {
            EXPECT_NEAR(got, c.expected, c.expected * c.tolerance) << c.label;
        }
    }
    // Permeability is in millidarcy in every study: it needs no unit system.
    EXPECT_EQ(readStudy("permeability 0.1 darcy\n").gridLines.front(), "*PERMI *CON 100");
    EXPECT_EQ(errorOf("well P produces oil at 1,1,1 min bhp 2000 psi\n"),
              "line 1: a value with a unit needs the unit system first ('units field | metric | si | lab')\n"
              "    well P produces oil at 1,1,1 min bhp 2000 psi");
}

TEST(StudyTranslation, ReportTimesComeFromTheRunLengthAndInterval) {
    struct Case {
        const char* run;
        Strings times;
    };
    const std::vector<Case> cases = {
        // The run ends at its length: the last interval is the shorter one.
        {"run 100 days, report every 30 days", {"*TIME 30", "*TIME 60", "*TIME 90", "*TIME 100"}},
        {"run 45 days, report every 30 days", {"*TIME 30", "*TIME 45"}},
        {"run 75 days, report every 30 days", {"*TIME 30", "*TIME 60", "*TIME 75"}},
        {"run 10 days, report every 30 days", {"*TIME 10"}},
    };
    for (const Case& c : cases) {
        const std::string deck =
            translate("defaults simulator\nunits metric\n" + std::string(c.run) + "\n").deck;
        EXPECT_EQ(linesOf(deck, "*TIME"), c.times) << c.run;
    }
    // An event between report days gets a time of its own, its lines after it.
    const std::string deck = translate(
                                 "defaults simulator\nwell P1 produces oil at 1,1,1 radius 0.1\nreport at 10 "
                                 "20\non day 15: P1 rate 5\n"
                                 "on day 20: shut well P1\n")
                                 .deck;
    const std::string run = deck.substr(deck.find("*TIME 10"));
    EXPECT_EQ(run, "*TIME 10\n*TIME 15\n*ALTER 'P1'\n  5\n*TIME 20\n*SHUTIN 'P1'\n*STOP\n");
}

struct ErrorCase {
    const char* label;
    std::string study;
    std::string expected;
};

TEST(StudyTranslation, LineErrorsNameTheLineAndShowTheStatement) {
    const std::string unknown =
        "' (see KEYWORD_MAP.md; any native keyword can be written 'set *KEYWORD ...')\n    ";
    const std::vector<ErrorCase> cases = {
        {"unknown statement after blank and comment lines",
         "units metric\n\n# note\n\n\n\nporosty 0.2  # typo\n",
         "line 7: unknown statement 'porosty" + unknown + "porosty 0.2"},
        {"psi for a length", "units field\ncell size i 10 20 psi\n",
         "line 2: 'psi' is a pressure unit, a length is expected here\n    cell size i 10 20 psi"},
        {"Corey kr", "relative permeability corey kr 0.5\n",
         "line 1: unknown Corey parameter 'kr' (swc sorw nw now krw krow pc points sgc sorg ng nog krg "
         "region)\n"
         "    relative permeability corey kr 0.5"},
        {"a rate without its fluid", "well P1 produces 800\n",
         "line 1: say which fluid the rate is for: injects water|gas Q, produces oil|water|gas|liquid Q\n"
         "    well P1 produces 800"},
        {"start without its day", "start 2024-01\n", "line 1: start: expected 3 numbers\n    start 2024-01"},
        {"start with a word", "start 2024-x-15\n", "line 1: start YYYY-MM-DD\n    start 2024-x-15"},
        {"a missing word", "units\n",
         "line 1: a value is missing (expected field, metric, si or lab after 'units')\n    units"},
        {"a word that is no number", "cells 10 x ten x 5\n",
         "line 1: could not convert string to float: 'ten'\n    cells 10 x ten x 5"},
        {"a repeat count beyond 64 bits", "cell size i 99999999999999999999*1\n",
         "line 1: stoll\n    cell size i 99999999999999999999*1"},
        {"a repeat count over the bound", "cell size i 200000000*1\n",
         "line 1: the repeat count 200000000 is over the bound 100000000\n    cell size i 200000000*1"},
        {"a layer range over the bound", "well P1 at 1,1 layers 1 .. 200000\n",
         "line 1: the layer range 1 .. 200000 is over 100000 layers\n    well P1 at 1,1 layers 1 .. 200000"},
        {"a native block without its section", "native\n*POR *CON 0.2\nend native\n",
         "line 1: native io | grid | model | rockfluid | initial | numerical | wells | plan | run\n    "
         "native"},
        {"a native block never closed", "native grid\n*POR *CON 0.2\n",
         "line 1: native block without 'end native'\n    native grid"},
        {"report every 0", "units metric\nrun 100 days, report every 0 days\n",
         "line 2: the report interval must be more than 0\n    run 100 days, report every 0 days"},
        {"a separate report every 0", "report every 0\n",
         "line 1: the report interval must be more than 0\n    report every 0"},
        {"an uncertain run length", "run 100 uncertain T 50 .. 150\n",
         "line 1: the run length cannot be uncertain (the deck needs it as a number)\n"
         "    run 100 uncertain T 50 .. 150"},
        {"uncertain report times", "report at 10 20 uncertain T 1 .. 2\n",
         "line 1: report times cannot be uncertain (the deck needs them as numbers)\n"
         "    report at 10 20 uncertain T 1 .. 2"},
        {"an uncertain event day",
         "well P1 produces oil at 1,1,1\non day 10 uncertain D 5 .. 20: shut well P1\n",
         "line 2: an event day cannot be uncertain (the deck needs it as a number)\n"
         "    on day 10 uncertain D 5 .. 20: shut well P1"},
        {"a single quote in the title", "study \"Bob's field\"\n",
         "line 1: a study title cannot hold a single quote (the deck writes it between single quotes)\n"
         "    study \"Bob's field\""},
        {"a single quote in a well name", "well P'1 produces oil at 1,1,1\n",
         "line 1: a well name cannot hold a single quote (the deck writes it between single quotes)\n"
         "    well P'1 produces oil at 1,1,1"},
        {"a table row with a word", "table water-oil\n0.2 0 1 x\nend\n",
         "line 2: a table row holds numbers only\n    0.2 0 1 x"},
        {"a cell location in a table row", "table pvt\n1,2 3\nend\n",
         "line 2: a table row holds numbers only\n    1,2 3"},
        {"a table never closed", "\ntable pvt\n1 2\n", "line 2: table without 'end'\n    table pvt"},
        {"an event for an unknown well", "on day 10:\n", "line 1: unknown well ''\n    on day 10:"},
        {"match without a measurement error", "history\nmatch oil rate of P1 weight 2\n",
         "line 2: give the measurement error: 'error X' (absolute) or 'error X %' (relative)\n"
         "    match oil rate of P1 weight 2"},
        {"a weight that is not positive", "history\nmatch bhp of P1 error 50 weight 0\n",
         "line 2: the weight must be a number above 0\n    match bhp of P1 error 50 weight 0"},
        {"no simulation in parallel", "history\nrun 0 simulations in parallel\n",
         "line 2: run at least 1 simulation in parallel\n    run 0 simulations in parallel"},
        {"an uncertain number of points",
         "defaults simulator\nrelative permeability corey points 11 uncertain N 5 .. 20\n",
         "line 2: the number of points cannot be uncertain\n    relative permeability corey points 11 "
         "uncertain N 5 .. 20"},
        {"an uncertain connate water in the template pass",
         "defaults simulator\nrelative permeability corey swc 0.2 uncertain SWC 0.1 .. 0.3\n",
         "line 2: end-point saturations cannot be uncertain in this version (the table rows would move)\n"
         "    relative permeability corey swc 0.2 uncertain SWC 0.1 .. 0.3"},
        {"an uncertain iteration count",
         "geomechanics\ncoupling iterative, tolerance 0.001, iterations 20 uncertain IT 5 .. 30\n",
         "line 2: the iteration count cannot be uncertain (the deck needs it as a number)\n"
         "    coupling iterative, tolerance 0.001, iterations 20 uncertain IT 5 .. 30"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(errorOf(c.study), c.expected) << c.label;
}

TEST(StudyTranslation, HandlersRefuseWhatTheyCannotRead) {
    // Each study is one statement (after a heading where the statement needs one); the error is
    // that of its last line.
    struct Case {
        std::string study;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"defaults designer simulator", "defaults designer | defaults simulator"},
        {"let h = 30 feet", "unknown unit 'feet'"},
        {"let h=30", "let NAME = value [unit]"},
        {"initial", "a value is missing (expected 'equilibrium ...' or 'temperature T' after 'initial')"},
        {"zanl 2.0", "this translator reads ZANL 1.0"},
        {"units imperial", "units must be field, metric, si or lab"},
        {"grid 10 by 10 by 3", "grid NI x NJ x NK (cartesian); other grids: 'native grid' in this version"},
        {"fluid compositional",
         "fluid oil-water | black-oil (other fluid models: 'set' / 'native model' in this version)"},
        {"three-phase oil stone3", "three-phase oil stone1 | stone2 | eclipse-default"},
        {"gas viscosity 0.02 cp",
         "gas: only 'gas density' here; gas properties are given by 'table dry gas'"},
        {"water salinity 3",
         "unexpected 'salinity'; expected one of: formation volume factor, viscosity, density, "
         "compressibility, "
         "viscosibility"},
        {"polymer concentration 2000",
         "polymer rock ... | polymer max concentration C | polymer mixing parameter W"},
        {"polymer rock dead pore volume 0.1", "say 'adsorption reversible' or 'adsorption irreversible'"},
        {"polymer rock adsorption reversible dead pore volume 0.1",
         "polymer rock needs dead pore volume, resistance factor, rock density and max adsorption"},
        {"relative permeability table",
         "relative permeability corey ... (tables: 'table water-oil' / 'table gas-oil')"},
        {"hysteresis hard",
         "hysteresis carlson|killough|none [wetting drainage|imbibition|killough] [pc killough|none] "
         "[curvature E] "
         "[trapping A] [pc-scaling] [wetting-fix]"},
        {"j-function both 0.5",
         "j-function water S | gas S | both S S [alpha A] [beta B] [permeability xy|x|y|z]"},
        {"j-function gas 0.2 permeability xz",
         "j-function water S | gas S | both S S [alpha A] [beta B] [permeability xy|x|y|z]"},
        {"initial equilibrium pressure 250 at 2000",
         "initial equilibrium needs 'pressure P at Z' and 'water-oil contact Z'"},
        {"well P1 at 5,5 layers 3 .. 1", "a location 'I,J,K' or 'I,J layers K1..K2' is expected after 'at'"},
        {"well P1 at 5,5 3", "give the layer: 'I,J,K' or 'I,J layers K1..K2'"},
        {"well P1 produces oil at 1,1,1 choke 5",
         "unexpected 'choke' in a well statement (injects/produces ... | at I,J,K | max|min bhp P | max|min "
         "oil|water|gas|liquid rate Q | radius R | geometry factor G | well fraction F | skin S | polymer "
         "C)"},
        {"well P1 produces oil at 1,1,1\non day 100: shut well P2", "unknown well 'P2'"},
        {"well P1 produces oil at 1,1,1\non day 100: P1 choke 5",
         "events: on day T: shut well W | open well W | W polymer C | W rate Q | set *KEYWORD ..."},
        {"porosity 0.2 uncertain", "'uncertain' needs a parameter name"},
        {"porosity 0.2 uncertain phi 0.1 0.3",
         "'uncertain NAME' needs a range 'LO .. HI' (with 'x' for a multiplier of the written value)"},
        {"porosity 0.2 uncertain phi 0.1 .. 0.3 prior beta 1",
         "prior must be normal, lognormal, triangular or uniform"},
        {"porosity", "a value is missing (expected a value, 'by layer V ...' or 'from FILE')"},
        {"porosity high", "'high' is not a number (expected a number)"},
        {"geomechanics\nyoung 1000000",
         "unknown geomechanics statement 'young' (young modulus, poisson ratio, biot coefficient, "
         "overburden, "
         "underburden, sideburden, top load, coupling, vertical stress gradient, failure friction angle)"},
        {"geomechanics\noverburden five layers",
         "overburden N layers, thickness T, young modulus E, poisson ratio NU[, growth G]"},
        {"geomechanics\ncoupling iterative iterations 20",
         "coupling iterative: 'iterations' needs 'tolerance' first (*GMCOUPLING *ITERATIVE tol maxit)"},
        {"geomechanics\ncoupling loose now",
         "coupling iterative[, tolerance X[, iterations N]] | coupling loose | coupling one-way"},
        {"geomechanics\nfailure friction angle 30 deg 500",
         "failure friction angle A deg[, cohesion C unit]"},
        {"history\nsteps lhs 4x", "unknown step '4x'"},
        {"history\nsteps base 5", "the step 'base' takes no count"},
        {"history\nmatch field pressure of P1 error 1", "unexpected 'of' (error X [%] | weight W)"},
        {"history\nmatch bhp P1 error 1", "'of WELL' expected"},
        {"history\nmatch oil",
         "match oil rate | water rate | gas rate | bhp | water cut of WELL | field pressure | field oil "
         "rate"},
    };
    for (const Case& c : cases) {
        const Strings lines = zan::zanl::splitLines(c.study);
        const std::string expected =
            "line " + std::to_string(lines.size()) + ": " + c.message + "\n    " + lines.back();
        EXPECT_EQ(errorOf(c.study), expected) << c.study;
    }
}

TEST(StudyTranslation, WriterErrorsNameTheStudyPart) {
    const std::vector<ErrorCase> cases = {
        {"designer study without units", "", "'units field | metric | si | lab' is required"},
        {"a size list of the wrong length", "defaults simulator\ngrid 1 x 1 x 3\ncell size k 5 5\n",
         "cell size k needs 1 or 3 values"},
        {"a region with only a gas-oil table", "defaults simulator\ntable gas-oil region 2\n0 0 1 0\nend\n",
         "saturation region 2: no water-oil table"},
        {"a simulator-mode well without geometry", "defaults simulator\nwell P1 produces oil at 1,1,1\n",
         "well P1: its perforations need the well geometry: give 'radius R' (or a native *GEOMETRY line "
         "before "
         "the well)"},
        {"a well that does nothing", "defaults simulator\nwell P1 at 1,1,1\n",
         "well P1: say what it does (injects/produces) and where (at I,J,K)"},
        {"polymer without its tables", "defaults simulator\npolymer max concentration 1\n",
         "polymer needs: table polymer viscosity, table polymer adsorption, polymer rock, polymer mixing "
         "parameter"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(errorOf(c.study), c.expected) << c.label;
    // A native *GEOMETRY before the well serves its perforations.
    const std::string deck = translate(
                                 "defaults simulator\nnative wells\n*GEOMETRY *K 0.3 0.249 1 0\nend "
                                 "native\nwell P1 produces oil at 1,1,1\n")
                                 .deck;
    EXPECT_EQ(linesOf(deck, "*GEOMETRY"), Strings{"*GEOMETRY *K 0.3 0.249 1 0"});
    // Simulator mode with nothing in it writes nothing.
    EXPECT_EQ(translate("defaults simulator\n").deck, "\n");
}

TEST(StudyTranslation, StudyReadingGroupsBlocksAndTables) {
    EXPECT_EQ(zan::zanl::studyTokens("well P1 at 3,4,2"), (Strings{"well", "P1", "at", "3,4,2"}));
    EXPECT_EQ(zan::zanl::studyTokens("1,2,3,4"), (Strings{"1,2,3", "4"}));
    EXPECT_EQ(zan::zanl::studyTokens("uncertain kx 0.5..2"), (Strings{"uncertain", "kx", "0.5", "..", "2"}));
    EXPECT_EQ(zan::zanl::studyTokens("start 2024-01-15; 1e-3:10days"),
              (Strings{"start", "2024-01-15", "1e-3", "10days"}));

    const Translator tr = readStudy(R"(study "A # in a title"
geology
set *KDIR *DOWN
native grid
    *NULL *CON 1   # kept

  *PINCHOUTARRAY *CON 1
end native extra words
table water-oil region 2
sw krw krow pc
0.2 0 1 0
1 1 0 0
end
rock-fluid
set *SOMETHING 1
table pvt
  1 0 1 1 1 0.01
end
history
set *KEEP 2
on day 30: native
*SHUTIN 'P1'
end native
)");
    EXPECT_EQ(*tr.title, "A # in a title");
    EXPECT_EQ(tr.gridLines, (Strings{"*KDIR *DOWN", "    *NULL *CON 1   # kept", "  *PINCHOUTARRAY *CON 1"}));
    ASSERT_TRUE(tr.regions.count(2));
    EXPECT_EQ(tr.regions.at(2).waterOil->size(), 2u);
    EXPECT_EQ(tr.regions.at(2).nativeLines, Strings{"*SOMETHING 1"});
    EXPECT_EQ(tr.pvtTable->front().size(), 6u);
    EXPECT_EQ(tr.matchLines, Strings{"*KEEP 2"});
    ASSERT_EQ(tr.events.size(), 1u);
    EXPECT_EQ(tr.events[0].day, 30.0);
    EXPECT_EQ(tr.events[0].lines, Strings{"*SHUTIN 'P1'"});
}

class StudyFiles : public zan::testing::ScratchFolderTest {};

TEST_F(StudyFiles, TableFilesAreReadBesideTheStudyAndTheirErrorsNameFileAndLine) {
    file("pvt.txt", "# p rs bo\n* heading\n1 0 1.1 1 2 0.01\n\n500 0 1.1 1 2 0.01\n");
    file("bad.txt", "1 0 1.1\n0.1,0.2 3\n");
    const std::string study = file("s.zanl", "table pvt from \"pvt.txt\"\ntable dry gas from bad.txt\n");
    try {
        zan::zanl::translateStudy(study, nullptr, "");
        FAIL() << "no error";
    } catch (const zan::zanl::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "line 2: bad.txt:2: could not convert string to float: '0.1,0.2'\n    table dry gas from "
                  "bad.txt");
    }
    const std::string text = "table pvt from pvt.txt\n";
    Translator fromText(study, false, &text);
    fromText.run();
    EXPECT_EQ(fromText.pvtTable->size(), 2u);
    // Line ends of any kind read the same.
    const std::string crlf = file("crlf.zanl", "units metric\r\ntop 10\rlayers\r\n");
    Translator lines(crlf, false, nullptr);
    lines.run();
    EXPECT_EQ(lines.top->number, 10.0);
    EXPECT_EQ(lines.layerDirection, "UP");
    EXPECT_THROW(zan::zanl::translateStudy(file("gone.zanl", std::nullopt), nullptr, ""), std::runtime_error);
    // The file routines report the path they could not use.
    const std::string written = file("out.txt", std::nullopt);
    zan::zanl::writeTextFile(written, "a\r\nb\n");
    EXPECT_EQ(zan::zanl::readTextFile(written), "a\nb\n");
    const std::string nowhere = file("no/such/folder.txt", std::nullopt);
    try {
        zan::zanl::writeTextFile(nowhere, "x");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + nowhere);
    }
}

TEST(StudyTranslation, CoreyParametersExpandIntoTables) {
    zan::zanl::CoreySpec params;
    const zan::zanl::ValueTable wo = zan::zanl::coreyWaterOilTable(params);
    ASSERT_EQ(wo.size(), 12u);
    const auto row = [](const std::vector<zan::zanl::Value>& r) { return zan::zanl::valuesText(r); };
    EXPECT_EQ(row(wo[1]), "  0.26 0.005 0.81 0");
    EXPECT_EQ(row(wo[5]), "  0.5 0.125 0.25 0");
    EXPECT_EQ(row(wo[11]), "  1 0.5 0 0");
    const zan::zanl::ValueTable go = zan::zanl::coreyGasOilTable(params, 0.2);
    ASSERT_EQ(go.size(), 12u);
    EXPECT_EQ(row(go[1]), "  0.05 0 0.862244897959 0");
    EXPECT_EQ(row(go[2]), "  0.115 0.008 0.698418367347 0");
    EXPECT_EQ(row(go[11]), "  0.7 0.8 0 0");

    params.npts = 5;
    params.pcmax = {5.0, {}};
    std::vector<double> pc;
    for (const auto& r : zan::zanl::coreyWaterOilTable(params)) pc.push_back(r[3].number);
    EXPECT_EQ(pc, (std::vector<double>{5, 2.8125, 1.25, 0.3125, 0, 0}));
    params.nw = {0.0, "NW"};
    const zan::zanl::ValueTable refs = zan::zanl::coreyWaterOilTable(params);
    EXPECT_EQ(refs[1][1].text, "0.5*0.25^(NW)");
    EXPECT_EQ(zan::zanl::valueText(refs[5][1]), "0.5");

    const Translator tr =
        readStudy("units field\nrelative permeability corey krw 0.3 pc 2 bar points 10.9 region 3\n");
    const zan::zanl::CoreySpec& c = *tr.regions.at(3).corey;
    EXPECT_EQ(c.npts, 10);
    EXPECT_EQ(c.krwmax.number, 0.3);
    EXPECT_EQ(c.pcmax.number, 200000.0 / 6894.757293168361);
    EXPECT_EQ(tr.defaultsApplied.size(), 5u);
    EXPECT_EQ(tr.defaultsApplied.front(), "Corey swc (region 3) = 0.2");
}

TEST(StudyTranslation, UncertainValuesGiveTheTemplateDeckAndTheControlFile) {
    const std::string study = R"(study "Two unknowns"
units metric
grid 1 x 1 x 1
cells 10 x 10 x 10 top 1000
porosity 0.22 uncertain phi 0.15 .. 0.3
permeability 150 md uncertain kmult x 0.5 .. 2 log
fluid oil-water
oil viscosity 2
water viscosity 0.5
relative permeability corey
initial equilibrium pressure 100 bar at 1000 m, water-oil contact 1100 m
well P1 produces oil 10 at 1,1,1
run 20 days, report every 10 days
history
observed "obs data.csv"
match oil rate of P1 error 10 %
match water cut of P1 error 0.05
match bhp of P1 error 5 bar weight 2
forecast field oil rate
steps base sensitivity morris 20 lhs 40 proxy optimise cmaes 200
run 4 simulations in parallel
seed 42
)";
    const StudyTranslation result = translate(study);
    EXPECT_EQ(result.uncertainCount, 2);
    EXPECT_EQ(linesOf(result.deck, "*POR"), Strings{"*POR *CON 0.22"});
    EXPECT_EQ(linesOf(result.templateDeck, "*POR"), Strings{"*POR *CON <<PHI|%.10g>>"});
    EXPECT_EQ(linesOf(result.templateDeck, "*PERMI"), Strings{"*PERMI *CON <<KMULT*150|%.10g>>"});
    EXPECT_EQ(result.hmc, R"(** Zan Match study written by zanl from study.zanl
*TITLE 'Two unknowns'
*TEMPLATE 'study_template.dat'
*OBSERVED 'obs data.csv'
*PARALLEL 4
*SEED 42

*PARAM PHI *RANGE 0.15 0.3 *INIT 0.22
*PARAM KMULT *RANGE 0.5 2 *LOG *INIT 1

*MATCH 'WOR:P1' *RELATIVE 0.1
*MATCH 'WWCT:P1' *EXPR 'WWR:P1/(WOR:P1+WWR:P1)' *SIGMA 0.05
*MATCH 'WBHP:P1' *SIGMA 5 *WEIGHT 2
*FORECAST 'FOPR'

*STAGE *MORRIS *TRAJ 20
*STAGE *LHS *RUNS 40
*STAGE *PROXY
*STAGE *CMAES *RUNS 200
)");
    // An uncertain Corey exponent makes the table values expressions of the parameter; a study
    // without a title names none in the control file.
    const StudyTranslation corey = translate(
        "defaults simulator\nrelative permeability corey points 3 nw 2 uncertain NW 1.5 .. 3 init 2.50\n");
    EXPECT_EQ(linesOf(corey.deck, "  0.5"), Strings{"  0.5 0.125 0.25 0"});
    EXPECT_EQ(linesOf(corey.templateDeck, "  0.5"), Strings{"  0.5 <<0.5*0.5^(NW)|%.10g>> 0.25 0"});
    EXPECT_EQ(linesOf(corey.hmc, "*"),
              (Strings{"** Zan Match study written by zanl from study.zanl", "*TITLE 'None'",
                       "*TEMPLATE 'study_template.dat'", "*PARAM NW *RANGE 1.5 3 *INIT 2.50"}));
    // Filling each placeholder with the parameter's *INIT gives back the normal deck, but for the
    // template's step control (steps that depend on the report times only: a quarter of the 10-day
    // report interval at most, no change targets).
    std::string filled = result.templateDeck;
    const std::string norm = "*NORM *PRESS 0 *SATUR 0\n";
    ASSERT_NE(filled.find(norm), std::string::npos);
    filled.erase(filled.find(norm), norm.size());
    ASSERT_NE(filled.find("*DTMAX 2.5\n"), std::string::npos);
    filled.replace(filled.find("*DTMAX 2.5\n"), 11, "*DTMAX 30\n");
    for (const auto& [placeholder, number] : std::vector<std::pair<std::string, std::string>>{
             {"<<PHI|%.10g>>", "0.22"}, {"<<KMULT*150|%.10g>>", "150"}})
        for (std::size_t at = filled.find(placeholder); at != std::string::npos;
             at = filled.find(placeholder))
            filled.replace(at, placeholder.size(), number);
    EXPECT_EQ(zan::zanl::recordItems(zan::zanl::splitKeywordRecords(filled)),
              zan::zanl::recordItems(zan::zanl::splitKeywordRecords(result.deck)));
}

TEST(StudyTranslation, StatementsWriteTheirNativeLines) {
    struct Case {
        const char* label;
        std::string study;  // after 'defaults simulator' and 'units field'
        const char* keyword;
        Strings lines;
    };
    const std::vector<Case> cases = {
        {"porosity by layer", "porosity by layer 0.2 0.25 0.3", "*POR", {"*POR *KVAR 0.2 0.25 0.3"}},
        {"porosity from a quoted file",
         "porosity from \"poro file.inc\"",
         "*",
         {"*POR *ALL", "*INCLUDE 'poro file.inc'"}},
        {"net to gross", "net to gross 0.8", "*NETGROSS", {"*NETGROSS *CON 0.8"}},
        {"permeability k same as i times",
         "permeability i 100\npermeability k same as i times 0.1",
         "*PERMK",
         {"*PERMK *EQUALSI * 0.1"}},
        {"permeability with vertical", "permeability 100 md vertical 10 md", "*PERMK", {"*PERMK *CON 10"}},
        {"layers numbered from top", "layers numbered from top\ngrid 1 x 1 x 1", "*KDIR", {"*KDIR *DOWN"}},
        {"layers alone", "layers\ngrid 1 x 1 x 1", "*KDIR", {"*KDIR *UP"}},
        {"cells with top in another unit",
         "grid 1 x 1 x 1\ncells 10 x 10 x 10 m top 1000 m",
         "*D",
         {"*DI *CON 32.808398950131235", "*DJ *CON 32.808398950131235", "*DK *CON 32.808398950131235",
          "*DEPTH *TOP 1 1 1 3280.839895013123"}},
        {"cell size k with repeats", "grid 1 x 1 x 5\ncell size k 4*5 10", "  5", {"  5 5 5 5 10"}},
        {"pore volume model", "pore volume model linear", "*POR", {"*PORMODEL *LINEAR"}},
        {"three-phase oil stone2", "three-phase oil stone2", "*KROIL", {"*KROIL *STONE2"}},
        {"end-point scaling of pcw", "end-point scaling pcw 5 bar", "*PCW", {"*PCW *CON 72.51886886510461"}},
        {"hysteresis",
         "hysteresis killough wetting imbibition pc killough curvature 0.1 pc-scaling",
         "*HYST",
         {"*HYSTERESIS *KR *KILLOUGH *WETTING *IMBIBITION *PC *KILLOUGH *PCCURV 0.1 *PCSCALING"}},
        {"j-function",
         "j-function both 0.5 0.8 alpha 0.5 permeability xy",
         "*JFUNC",
         {"*JFUNC *BOTH 0.5 0.8 *ALPHA 0.5 *PERMDIR *XY"}},
        {"mineral molar volume",
         "mineral molar volume \"Calcite\" 36.9 cm3/mol",
         "*GC",
         {"*GCMOLVOL 'Calcite' 36.9"}},
        {"mineral porosity feedback", "mineral porosity feedback kozeny-carman", "*GC", {"*GCPOROPERM *KC"}},
        {"numerical settings in order",
         "threads 4\nmax time step 5 days\nnewton iterations 8\nlinear solver direct",
         "*",
         {"*NUMERICAL", "*THREADS 4", "*DTMAX 5", "*NEWTONCYC 8", "*SOLVER *DIRECT"}},
        {"equilibrium with bubble point",
         "initial equilibrium pressure 250 bar at depth 2000 m, water-oil contact 2100 m, bubble point 150 "
         "bar",
         "*PB",
         {"*PB *CON 2175.5660659531386"}},
        {"injector of gas in mmscf/day",
         "well I2 injects gas 1 mmscf/day at 1,1,1 radius 0.5",
         "*OPERATE",
         {"*OPERATE *MAX *STG 1000000"}},
        {"well with several cells and limits",
         "well P1 produces liquid 1000 at 5,5 layers 1 .. 2 6,6,1 min bhp 1000 max water rate 50, skin 2",
         "*",
         {"*OPERATE *MAX *STL 1000", "*OPERATE *MIN *BHP 1000", "*OPERATE *MAX *STW 50",
          "*GEOMETRY *K 0.25 0.249 1 2", "*PERF *GEO 'P1'"}},
        {"well radius in metres",
         "well P1 produces oil at 1,1,1 radius 0.1 m",
         "*GEOMETRY",
         {"*GEOMETRY *K 0.32808398950131235 0.249 1 0"}},
        {"polymer event",
         "well I1 injects water at 1,1,1 radius 0.3\non day 50: I1 polymer 1000",
         "*WPOLYMER",
         {"*WPOLYMER 'I1' 1000.0"}},
        {"set event keeps its text", "on day 10: set *DTMAX  5", "*DTMAX", {"*DTMAX  5"}},
        {"description", "description \"A: quarter; five-spot\"", "**", {"** A: quarter; five-spot"}},
    };
    for (const Case& c : cases) {
        const std::string deck = translate("defaults simulator\nunits field\n" + c.study + "\n").deck;
        Strings lines = linesOf(deck, c.keyword);
        if (std::string(c.keyword) == "*") {
            // Only the lines the case names, in deck order.
            Strings kept;
            for (const std::string& l : lines)
                for (const std::string& e : c.lines)
                    if (l == e) kept.push_back(l);
            lines = kept;
        }
        EXPECT_EQ(lines, c.lines) << c.label << "\n" << deck;
    }
}

TEST(StudyTranslation, ModelSectionFollowsDesignerOrderOrStudyOrder) {
    const std::string statements = "water viscosity 0.5\nfluid oil-water\noil viscosity 2\n";
    // Designer mode writes the model groups in one order whatever the order of the statements.
    std::string reordered = kMinimal;
    const std::string fluid = "fluid oil-water\n";
    reordered.erase(reordered.find(fluid), fluid.size());
    reordered.insert(reordered.find("relative permeability"), fluid);
    const std::string water = "water viscosity 0.5\n";
    reordered.erase(reordered.find(water), water.size());
    reordered.insert(reordered.find("oil viscosity"), water);
    EXPECT_EQ(translate(reordered).deck, translate(kMinimal).deck);
    // Simulator mode keeps the study's order.
    const std::string sim = translate("defaults simulator\nunits metric\n" + statements).deck;
    EXPECT_EQ(sim,
              "*INUNIT *METRIC\n*VWI 0.5\n*MODEL *OILWATER\n*PVT\n  1 0 1 1 2 0.01\n  500 0 1 1 2 0.01\n");

    // Live oil rows of 4, 3, 3 and 4 values make two records.
    const std::string live =
        translate(
            "defaults simulator\nfluid black-oil\ntable live oil\n1 2 3 4\n5 6 7\n8 9 10\n11 12 13 14\nend\n")
            .deck;
    EXPECT_EQ(live, "*MODEL *BLACKOIL\n*PVTO\n  1 2 3 4 5 6 7 8 9 10 /\n  11 12 13 14 /\n  /\n");
}

}  // namespace translator_test

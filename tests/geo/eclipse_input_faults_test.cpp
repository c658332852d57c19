// Damaged and hostile ECLIPSE-format input, each with the input that once crashed, exhausted memory
// or was accepted: the program refuses it with the file and line and exit code 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "geo/data_deck_reader.hpp"
#include "geo/schedule_model.hpp"
#include "support/error_of.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::testing::errorOf;
using zan::testing::runProgram;

// A two-cell METRIC oil-water deck with one producer; the lines the cases edit are marked.
const std::string kDeck = R"(RUNSPEC
DIMENS
 2 1 1 /
OIL
WATER
METRIC
START
 1 JAN 2020 /
GRID
DX
 2*10 /
DY
 2*10 /
DZ
 2*5 /
TOPS
 2*1000 /
PORO
 2*0.2 /
PERMX
 2*100 /
PERMY
 2*100 /
PERMZ
 2*10 /
PROPS
SWOF
 0.2 0 1 0
 0.8 1 0 0 /
PVTW
 250 1.0 4e-5 0.5 0 /
PVDO
 100 1.1 1.0
 300 1.05 1.1 /
DENSITY
 800 1000 1 /
ROCK
 250 4e-5 /
SOLUTION
EQUIL
 1000 250 1100 0 /
SCHEDULE
VFPPROD
 1 1000 LIQ WCT GOR THP '' METRIC BHP /
 10 100 /
 20 /
 0 /
 0 /
 0 /
 1 1 1 1 150 160 /
WELSPECS
 'P1' 'G' 1 1 1000 OIL /
/
COMPDAT
 'P1' 2* 1 1 OPEN 2* 0.2 /
/
WCONPROD
 'P1' OPEN ORAT 10 4* 100 /
/
TSTEP
 2*10 /
END
)";

std::string edited(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture line not found: " + from);
    return text.replace(at, from.size(), to);
}

class EclipseInputFaults : public zan::testing::ScratchFolderTest {};

// Each fault's deck through the program that read it when the fault was found: zanimport for the
// translation, zangeo for the static model and the schedule.
TEST_F(EclipseInputFaults, ProgramsRefuseWithFileAndLine) {
    struct Case {
        const char* name;
        const char* program;  // ZAN_IMPORT_PROGRAM or ZAN_GEO_PROGRAM
        std::vector<std::string> command;
        std::string from, to;  // the edit of kDeck
        std::string error;     // standard error after "<deck path>:"; a table value's line is its own
    };
    const std::string import = ZAN_IMPORT_PROGRAM, geo = ZAN_GEO_PROGRAM;
    const std::vector<Case> cases = {
        {"TSTEP repeat count",
         "zanimport",
         {},
         " 2*10 /\nEND",
         " 2147483647*1 /\nEND",
         "61: repeat count '2147483647' is too large"},
        {"WELSPECS repeat count",
         "zanimport",
         {},
         " 'P1' 'G' 1 1 1000 OIL /",
         " 'P1' 'G' 1 1 1000 OIL 2147483647* /",
         "52: repeat count '2147483647' is too large"},
        {"COMPDAT repeat count",
         "zanimport",
         {},
         " 'P1' 2* 1 1 OPEN 2* 0.2 /",
         " 'P1' 2147483647*1 /",
         "55: repeat count '2147483647' is too large"},
        {"WELSPECS repeat count in the schedule",
         "zangeo",
         {"wells"},
         " 'P1' 'G' 1 1 1000 OIL /",
         " 'P1' 'G' 1 1 1000 OIL 2147483647* /",
         "52: WELSPECS: repeat count '2147483647*' makes more than 1000000 items in one record"},
        {"COMPDAT repeat count in the schedule",
         "zangeo",
         {"wells"},
         " 'P1' 2* 1 1 OPEN 2* 0.2 /",
         " 'P1' 2147483647*1 /",
         "55: COMPDAT: repeat count '2147483647*1' makes more than 1000000 items in one record"},
        {"VFPPROD repeat count",
         "zangeo",
         {"wells"},
         " 10 100 /",
         " 2147483647*1 /",
         "45: FLO: repeat count '2147483647*1' makes more than 1000000 items in one record"},
        {"DIMENS repeat count",
         "zangeo",
         {"info"},
         " 2 1 1 /",
         " 2147483647*1 /",
         "3: DIMENS: repeat count '2147483647*1' makes more than 1000000 items in one record"},
        {"INCLUDE /dev/zero in GRID",
         "zangeo",
         {"info"},
         "PORO\n",
         "INCLUDE\n '/dev/zero' /\nPORO\n",
         "19: cannot open /dev/zero (not a regular file)"},
        {"INCLUDE /dev/zero in SCHEDULE",
         "zanimport",
         {},
         "SCHEDULE\n",
         "SCHEDULE\nINCLUDE\n '/dev/zero' /\n",
         "44: cannot open /dev/zero (not a regular file)"},
        {"INCLUDE /proc/self/mem",
         "zanimport",
         {},
         "SCHEDULE\n",
         "SCHEDULE\nINCLUDE\n '/proc/self/mem' /\n",
         "44: cannot open /proc/self/mem"},
        {"INCLUDE of a folder",
         "zangeo",
         {"wells"},
         "SCHEDULE\n",
         "SCHEDULE\nINCLUDE\n '/' /\n",
         "44: cannot open / (a directory)"},
        {"SWOF nan", "zanimport", {}, " 0.8 1 0 0 /", " 0.8 nan 0 0 /", "29: expected a number, found 'nan'"},
        {"SWOF inf", "zanimport", {}, " 0.8 1 0 0 /", " 0.8 inf 0 0 /", "29: expected a number, found 'inf'"},
        {"SWOF 1e309",
         "zanimport",
         {},
         " 0.2 0 1 0\n",
         " 0.2 0 1e309 0\n",
         "28: expected a number, found '1e309'"},  // the value's line, not the record's end
        {"PORO nan", "zangeo", {"info"}, " 2*0.2 /", " 0.2 nan /", "19: PORO: 'nan' is not finite"},
        {"PORO 1D309", "zangeo", {"info"}, " 2*0.2 /", " 2*1D309 /", "19: PORO: '2*1D309' is not finite"},
        {"VFPPROD -inf",
         "zangeo",
         {"wells"},
         " 1 1 1 1 150 160 /",
         " 1 1 1 1 150 -inf /",
         "50: item 6 '-inf' is not a number"},
        {"VFPPROD 1e309",
         "zangeo",
         {"wells"},
         " 10 100 /",
         " 10 1e309 /",
         "45: item 2 '1e309' is not a number"},
        // Report steps are counted before they are made: three 1000000*1 steps once took 5.3 GB.
        {"TSTEP of three 1000000*1",
         "zangeo",
         {"wells"},
         " 2*10 /\nEND",
         " 1000000*1 1000000*1 1000000*1 /\nEND",
         "61: TSTEP: the schedule would hold more than 100000 report steps"},
        {"DATES past the report-step limit",
         "zangeo",
         {"wells"},
         " 2*10 /\nEND",
         " 100000*1 /\nDATES\n 1 JAN 2400 /\n/\nEND",
         "63: DATES: the schedule would hold more than 100000 report steps"},
        {"WCONPROD long word rate",
         "zangeo",
         {"wells"},
         " 'P1' OPEN ORAT 10 4* 100 /",
         " 'P1' OPEN ORAT " + std::string(5000, 'x') + " 4* 100 /",
         "58: item 4 '" + std::string(40, 'x') + "...' is not a number"},
        {"WCONPROD nan rate",
         "zangeo",
         {"wells"},
         " 'P1' OPEN ORAT 10 4* 100 /",
         " 'P1' OPEN ORAT nan 4* 100 /",
         "58: item 4 'nan' is not a number"},
    };
    for (const Case& c : cases) {
        const std::string deck = file("CASE.DATA", edited(kDeck, c.from, c.to));
        std::vector<std::string> args = c.command;
        args.push_back(deck);
        if (std::string(c.program) == "zanimport") args.insert(args.end(), {"-o", "case.dat", "--no-zanl"});
        const zan::testing::ProgramRun run =
            runProgram(std::string(c.program) == "zanimport" ? import : geo, args, folder_);
        const std::string prefix = std::string(c.program) == "zanimport" ? "ERROR: " : "zangeo: ";
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.err, prefix + deck + ":" + c.error + "\n") << c.name;
    }
}

// A deck cut inside a record names the file, the line of its last word and the keyword; an include
// that cannot be read says why (it used to be "end of input: ..." and "not found").
TEST_F(EclipseInputFaults, CutDecksAndUnreadableIncludesSayWhereAndWhy) {
    std::filesystem::create_symlink("loop.inc", folder_ / "loop.inc");
    std::filesystem::create_symlink("gone.inc", folder_ / "dangling.inc");
    const std::string import = ZAN_IMPORT_PROGRAM, geo = ZAN_GEO_PROGRAM;
    const auto lineOf = [](const std::string& text, const std::string& what) {
        return std::to_string(1 + std::count(text.begin(), text.begin() + long(text.find(what)), '\n'));
    };
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> command;
        std::string deck;
        std::string where;  // "CASE.DATA:<line>"
        std::string why;    // the rest of the message, or its end
    };
    const std::string cutGrid = kDeck.substr(0, kDeck.find("PERMZ\n 2*10 /") + 11);
    const std::string cutSchedule = kDeck.substr(0, kDeck.find(" 'P1' 2* 1 1 OPEN") + 13);
    const auto include = [](const std::string& name) {
        return edited(kDeck, "PORO\n", "INCLUDE\n '" + name + "' /\nPORO\n");
    };
    // The include's error is located at its record, the line after INCLUDE.
    const std::string at =
        "CASE.DATA:" + std::to_string(std::stoi(lineOf(include("x"), "INCLUDE")) + 1) + ":";
    const std::string cut = ": unexpected end of input (missing '/')";
    const std::vector<Case> cases = {
        {"GRID array cut",
         "zangeo",
         {"info"},
         cutGrid,
         "CASE.DATA:" + std::to_string(std::stoi(lineOf(cutGrid, "PERMZ")) + 1) + ":",
         " PERMZ" + cut},
        {"COMPDAT record cut",
         "zangeo",
         {"wells"},
         cutSchedule,
         "CASE.DATA:" + lineOf(cutSchedule, " 'P1' 2* 1 1") + ":",
         " COMPDAT" + cut},
        {"include loop",
         "zangeo",
         {"info"},
         include("loop.inc"),
         at,
         " cannot open loop.inc (a loop of symbolic links)"},
        {"include loop, translated",
         "zanimport",
         {},
         include("loop.inc"),
         at,
         "loop.inc (a loop of symbolic links)"},
        {"dangling link",
         "zangeo",
         {"info"},
         include("dangling.inc"),
         at,
         " cannot open dangling.inc (a symbolic link to nothing)"},
    };
    for (const Case& c : cases) {
        file("CASE.DATA", c.deck);
        std::vector<std::string> args = c.command;
        args.push_back("CASE.DATA");
        if (std::string(c.program) == "zanimport") args.insert(args.end(), {"-o", "case.dat", "--no-zanl"});
        const zan::testing::ProgramRun run =
            runProgram(std::string(c.program) == "zanimport" ? import : geo, args, folder_);
        const std::string prefix = std::string(c.program) == "zanimport" ? "ERROR: " : "zangeo: ";
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_NE(run.err.find(c.where), std::string::npos) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << c.name << "\n" << run.err;
        EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << c.name;
    }
}

// The readers themselves: repeat counts, includes and numbers are refused with their location
// before memory is taken.
TEST_F(EclipseInputFaults, ReadersRefuseBeforeAllocating) {
    const std::string grid =
        file("g.grdecl", "SPECGRID\n 2 1 1 1 F /\nEQUALS\n PORO 0.2 2147483647*1 /\n/\n");
    zan::geo::GeoModel model;
    EXPECT_EQ(errorOf([&] { zan::geo::readDataDeck(grid, model); }),
              grid + ":4: EQUALS: repeat count '2147483647*1' makes more than 1000000 items in one record");

    // A grid this machine cannot hold is refused at its dimensions, before a 2000000000*0.2 array
    // is sized from them (it used to take all memory).
    if (zan::geo::maxGridCells() < 2000000000u) {
        const std::string big = file("big.grdecl", "DIMENS\n 1000 1000 2000 /\nPORO\n 2000000000*0.2 /\n");
        zan::geo::GeoModel fresh;
        EXPECT_EQ(
            errorOf([&] { zan::geo::readDataDeck(big, fresh); }),
            big + ":2: grid dimensions 1000 x 1000 x 2000 need more memory than this machine has (at most " +
                std::to_string(zan::geo::maxGridCells()) + " cells)");
    }

    // Edits that overflow or divide by zero leave no value that is not finite in a cell array.
    const std::string edits = file(
        "e.grdecl", "SPECGRID\n 2 1 1 1 F /\nPORO\n 0.2 0 /\nMULTIPLY\n PORO 1e300 /\n PORO 1e300 /\n/\n");
    EXPECT_EQ(errorOf([&] { zan::geo::readDataDeck(edits, model); }),
              edits + ":7: MULTIPLY PORO: the result is not finite in cell 1 1 1");
    const std::string inverse =
        file("i.grdecl", "SPECGRID\n 2 1 1 1 F /\nPORO\n 0.2 0 /\nOPERATE\n PERMX 6* INV PORO /\n/\n");
    EXPECT_EQ(errorOf([&] { zan::geo::readDataDeck(inverse, model); }),
              inverse + ":6: OPERATE PERMX: INV gives a value that is not finite in cell 2 1 1");

    const std::string vfp =
        file("t.vfp", "VFPINJ\n 1 1000 WAT THP METRIC BHP /\n 10 100 /\n 20 /\n 1 150 1e308 /\n");
    EXPECT_EQ(errorOf([&] { zan::geo::readVfpTables(vfp, "FIELD"); }),
              vfp + ":5: VFPINJ 1: value '1e308' is out of range");
    const std::string vfpNan =
        file("n.vfp", "VFPINJ\n 1 1000 WAT THP METRIC BHP /\n 10 100 /\n 20 /\n 1 nan 160 /\n");
    EXPECT_EQ(errorOf([&] { zan::geo::readVfpTables(vfpNan, "METRIC"); }),
              vfpNan + ":5: item 2 'nan' is not a number");

    // Includes that fan out stay within the nesting limit, yet could open files without end.
    const std::string leaf = file("leaf.inc", "");
    std::string many;
    for (int n = 0; n < 10000; ++n) many += "INCLUDE\n 'leaf.inc' /\n";
    const std::string fan = file("fan.grdecl", many);
    EXPECT_EQ(errorOf([&] { zan::geo::readDataDeck(fan, model); }),
              fan + ":20000: more than 10000 files opened (at " + leaf + ")");
}

}  // namespace

// zanimport run as a program: usage and option errors, refused sources, output names, complete and
// incomplete translations, and outputs that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "support/paths.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"
#include "tools/eclipse_decks.hpp"
#include "tools/output_refusals.hpp"
#include "translate/ecl_test_decks.hpp"

namespace zanimport_test {

namespace fs = std::filesystem;
using zan::testing::ProgramRun;

const std::string kUsage =
    "Zan Suite deck import\n"
    "usage: zanimport SOURCE.DATA [-o CASE.dat] [--report REPORT.md] [--zanl STUDY.zanl | --no-zanl]\n";

class Zanimport : public zan::testing::ScratchFolderTest {
  protected:
    ProgramRun zanimport(const std::vector<std::string>& args) const {
        return zan::testing::runProgram(ZAN_IMPORT_PROGRAM, args, folder_);
    }
    // The files of the scratch folder, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Zanimport, CommandLineTable) {
    file("native.dat", "** Zan Suite deck translated from X.DATA\n*TITLE 'x'\n");
    file("plain.dat", "*TITLE 'a native deck'\n");
    file("S0.zanl", "units field\n");
    fs::create_directories(folder_ / "folder.DATA");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;  // standard output, whole
        std::string err;  // standard error, whole
    };
    const std::vector<Case> cases = {
        {{}, 2, kUsage, ""},
        {{"--help"}, 0, kUsage, ""},
        {{"-h"}, 0, kUsage, ""},
        {{"CASE.DATA", "--no-zanl", "--help"}, 0, kUsage, ""},
        {{"CASE.DATA", "-o"}, 2, "", "ERROR: unknown or incomplete option '-o'\n"},
        {{"CASE.DATA", "--report"}, 2, "", "ERROR: unknown or incomplete option '--report'\n"},
        {{"CASE.DATA", "--bogus", "x"}, 2, "", "ERROR: unknown or incomplete option '--bogus'\n"},
        {{"native.dat"}, 2, "", "ERROR: native.dat is already a Zan Suite deck / ZANL study\n"},
        {{"plain.dat", "-o", "out.dat"},
         2,
         "",
         "ERROR: plain.dat is already a Zan Suite deck / ZANL study\n"},
        {{"S0.zanl"}, 2, "", "ERROR: S0.zanl is already a Zan Suite deck / ZANL study\n"},
        {{"x.data"}, 2, "", "ERROR: x.data does not exist\n"},
        {{"nofile.dat"}, 2, "", "ERROR: nofile.dat does not exist\n"},
        {{"folder.DATA"}, 2, "", "ERROR: folder.DATA is not a regular file\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = zanimport(c.args);
        const std::string what = c.args.empty() ? "(no arguments)" : c.args[0] + " ...";
        EXPECT_EQ(r.exitCode, c.code) << what;
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << what;
    }
    // Refusals and option errors write nothing.
    EXPECT_EQ(files(), (std::vector<std::string>{"S0.zanl", "folder.DATA", "native.dat", "plain.dat"}));
}

TEST_F(Zanimport, StudyPathWithNoZanlInEitherOrder) {
    file("CASE.DATA", zan::testing::kSmallHistoryDeck);
    const std::vector<std::vector<std::string>> orders = {{"CASE.DATA", "--zanl", "S.zanl", "--no-zanl"},
                                                          {"CASE.DATA", "--no-zanl", "--zanl", "S.zanl"}};
    for (const auto& args : orders) {
        fs::remove(folder_ / "S.zanl");
        const ProgramRun r = zanimport(args);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("  ZANL study S.zanl\n"), std::string::npos) << r.out;
        EXPECT_TRUE(fs::exists(folder_ / "S.zanl")) << args[1];
        EXPECT_FALSE(fs::exists(folder_ / "CASE.zanl"));
    }
    // --no-zanl alone: deck and report, no study and no study line.
    const ProgramRun r = zanimport({"CASE.DATA", "--no-zanl", "-o", "n.dat", "--report", "n.md"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("ZANL study"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(folder_ / "n.dat") && fs::exists(folder_ / "n.md"));
    EXPECT_FALSE(fs::exists(folder_ / "CASE.zanl"));
}

TEST_F(Zanimport, IncompleteTranslationWritesDeckAndReportButNoStudy) {
    file("ACT.DATA", zan::testing::edited(zan::testing::kSmallHistoryDeck, "TSTEP\n 10 /\nWCONHIST",
                                          "PYACTION\n 'A' /\n/\nTSTEP\n 10 /\nWCONHIST"));
    const ProgramRun r = zanimport({"ACT.DATA"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out.substr(0, 35), "source format: ECLIPSE / OPM Flow\nA");
    EXPECT_NE(r.out.find("ACT.DATA -> ACT_zan.dat (report ACT_import.md)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  UNSUPPORTED SCHEDULE PYACTION: "), std::string::npos) << r.out;
    const std::size_t tail =
        r.out.size() - std::string("  ZANL study not written (translation incomplete)\n").size();
    EXPECT_EQ(r.out.substr(tail), "  ZANL study not written (translation incomplete)\n");
    EXPECT_TRUE(fs::exists(folder_ / "ACT_zan.dat"));
    EXPECT_NE(zan::testing::readText(folder_ / "ACT_import.md").find("# Translation report: ACT.DATA"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "ACT.zanl"));
}

// With -o elsewhere, the report and the study go beside the written deck, named after the source;
// nothing is written into the source's folder (a shared deck folder may be read-only).
TEST_F(Zanimport, DefaultReportAndStudyGoBesideTheWrittenDeck) {
    fs::create_directories(folder_ / "shared");
    file("shared/CASE.DATA", zan::testing::kSmallHistoryDeck);
    const std::map<std::string, std::string> before = zan::testing::folderContents(folder_ / "shared");
    const ProgramRun r = zanimport({"shared/CASE.DATA", "-o", "out/native.dat"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("shared/CASE.DATA -> out/native.dat (report out/CASE_import.md)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  ZANL study out/CASE.zanl\n"), std::string::npos) << r.out;
    for (const char* written : {"out/native.dat", "out/CASE_import.md", "out/CASE.zanl"})
        EXPECT_TRUE(fs::is_regular_file(folder_ / written)) << written;
    EXPECT_EQ(zan::testing::folderContents(folder_ / "shared"), before);
}

// The report's title names the source as the user typed it, folders included.
TEST_F(Zanimport, ReportTitleShowsThePathAsTyped) {
    fs::create_directories(folder_ / "decks" / "field");
    file("decks/field/CASE.DATA", zan::testing::kSmallHistoryDeck);
    const ProgramRun r = zanimport({"decks/field/../field/CASE.DATA", "--no-zanl"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string report = zan::testing::readText(folder_ / "decks/field/CASE_import.md");
    EXPECT_EQ(report.substr(0, report.find('\n')), "# Translation report: decks/field/../field/CASE.DATA");
}

TEST_F(Zanimport, OutputsThatCannotBeWrittenAreErrors) {
    file("CASE.DATA", zan::testing::kSmallHistoryDeck);
    fs::create_directories(folder_ / "dir.md");  // a folder where the report should go
    struct Case {
        std::vector<std::string> args;
        std::string err;
        bool deckWritten;
    };
    const std::vector<Case> cases = {
        {{"CASE.DATA", "-o", "CASE.DATA.d/c.dat", "--report", "CASE.DATA/r.md"},
         "ERROR: cannot write CASE.DATA/r.md: cannot create the folder CASE.DATA (Not a directory)\n",
         true},
        {{"CASE.DATA", "-o", "c.dat", "--report", "dir.md"}, "ERROR: cannot write dir.md\n", true},
        {{"CASE.DATA", "-o", "c.dat", "--zanl", "CASE.DATA/s.zanl"},
         "ERROR: cannot write CASE.DATA/s.zanl: cannot create the folder CASE.DATA (Not a directory)\n",
         true},
    };
    for (const Case& c : cases) {
        fs::remove(folder_ / "c.dat");
        fs::remove_all(folder_ / "CASE.DATA.d");
        const ProgramRun r = zanimport(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(fs::exists(folder_ / "c.dat") || fs::exists(folder_ / "CASE.DATA.d/c.dat"), c.deckWritten)
            << c.err;
    }
}

// An IMEX deck is written as it stands: written into another folder, its *INCLUDE would read the file
// of that name there (another porosity) or none. Such a deck is refused before anything is written.
TEST_F(Zanimport, ImexDeckWrittenWhereItsIncludesDifferIsRefused) {
    fs::create_directories(folder_ / "out");
    file("imex.dat", "RESULTS SIMULATOR IMEX\n*GRID *CART 2 1 1\n*INCLUDE 'por.inc'\n");
    file("por.inc", "*POR *CON 0.2\n");
    file("out/por.inc", "*POR *CON 0.1\n");
    const std::map<std::string, std::string> before = zan::testing::folderContents(folder_);
    const std::vector<std::pair<std::string, std::string>> cases = {{"out/por.inc", "out/por.inc"},
                                                                    {"", "nothing"}};
    for (const auto& [otherInclude, found] : cases) {
        if (otherInclude.empty()) fs::remove(folder_ / "out/por.inc");
        const ProgramRun r = zanimport({"imex.dat", "-o", "out/imex_zan.dat", "--no-zanl"});
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        EXPECT_EQ(r.err,
                  "ERROR: out/imex_zan.dat: the deck is written as it stands, and there it would read " +
                      found + " where imex.dat reads por.inc; write it in the folder of imex.dat\n");
        EXPECT_FALSE(fs::exists(folder_ / "out/imex_zan.dat"));
        EXPECT_FALSE(fs::exists(folder_ / "imex_import.md"));
    }
    // Beside the source it reads the source's include: no refusal of that kind.
    const ProgramRun beside = zanimport({"imex.dat", "--no-zanl"});
    EXPECT_EQ(beside.err.find("written as it stands"), std::string::npos) << beside.err;
    EXPECT_EQ(zan::testing::readText(folder_ / "imex_zan.dat"), before.at((folder_ / "imex.dat").string()));
}

// Outputs into folders that do not exist yet: the folders are made and the import runs.
TEST_F(Zanimport, MissingOutputFoldersAreMade) {
    file("CASE.DATA", zan::testing::kSmallHistoryDeck);
    const ProgramRun r = zanimport(
        {"CASE.DATA", "-o", "out/deck/c.dat", "--report", "reports/c.md", "--zanl", "studies/2026/c.zanl"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* written : {"out/deck/c.dat", "reports/c.md", "studies/2026/c.zanl"})
        EXPECT_TRUE(fs::is_regular_file(folder_ / written)) << written;
}

// No output is written over a file the import reads: the deck, an include (through a PATHS alias,
// nested, or named another way), an IMEX deck's include or the grid file it imports; nor may two
// outputs share a file. The refusal comes before the run and leaves every file as it was.
TEST_F(Zanimport, OutputsOverInputsAreRefusedBeforeAnythingIsWritten) {
    using zan::testing::edited;
    std::string deck =
        edited(zan::testing::kSmallHistoryDeck, "FIELD\n", "FIELD\nPATHS\n 'INC' 'grid' /\n/\n");
    deck = edited(deck, "PORO\n 4*0.3 /\n", "INCLUDE\n '$INC/poro.inc' /\n");
    fs::create_directories(folder_ / "grid");
    file("D.DATA", deck);
    file("grid/poro.inc", "PORO\n 4*0.3 /\nINCLUDE\n 'perm.inc' /\n");
    file("grid/perm.inc", "-- permeability in its own file\n");
    file("imex.dat", "RESULTS SIMULATOR IMEX\n*INCLUDE 'part.inc'\n*GRID *IMPORT 'model.GRDECL'\n");
    file("part.inc", "*TITLE1 'part'\n");
    file("model.GRDECL", "SPECGRID\n 1 1 1 1 F /\n");
    // The import runs at all: the include is read where the refusals say it is.
    ASSERT_EQ(zanimport({"D.DATA", "-o", "ok.dat", "--report", "ok.md", "--zanl", "ok.zanl"}).exitCode, 0);
    const std::map<std::string, std::string> before = zan::testing::folderContents(folder_);
    struct Case {
        std::vector<std::string> args;
        std::string output;
        std::string input;  // the end of the input's path in the message; empty: two outputs
    };
    const std::string absolutePoro = (folder_ / "grid" / "poro.inc").string();
    const std::vector<Case> cases = {
        {{"D.DATA", "--report", "D.DATA"}, "D.DATA", "D.DATA"},
        {{"D.DATA", "--zanl", "D.DATA"}, "D.DATA", "D.DATA"},
        {{"D.DATA", "-o", "D.DATA"}, "D.DATA", "D.DATA"},
        {{"D.DATA", "-o", "grid/poro.inc"}, "grid/poro.inc", "poro.inc"},
        {{"D.DATA", "--report", "./grid/../grid/perm.inc"}, "./grid/../grid/perm.inc", "perm.inc"},
        {{"D.DATA", "--zanl", absolutePoro}, absolutePoro, "poro.inc"},
        {{"imex.dat", "-o", "part.inc"}, "part.inc", "part.inc"},
        {{"imex.dat", "--report", "model.GRDECL"}, "model.GRDECL", "model.GRDECL"},
        {{"D.DATA", "-o", "x.dat", "--report", "x.dat"}, "x.dat", ""},
    };
    for (const Case& c : cases) {
        const ProgramRun r = zanimport(c.args);
        const std::string what = c.args[1] + " " + c.args[2];
        zan::testing::expectOutputRefused(r, "ERROR: ", c.output, c.input, what);
        EXPECT_EQ(zan::testing::folderContents(folder_), before) << what;
    }
}

// A STARS deck goes through the CMG translator: the deck written is the translator's native deck.
TEST_F(Zanimport, CmgStarsDeck) {
    const std::string fixture = zan::testing::sourcePath("tests/translate/cmg_stars_isothermal.dat");
    fs::copy_file(fixture, folder_ / "cmg_stars_isothermal.dat");
    const ProgramRun r = zanimport({"cmg_stars_isothermal.dat", "--no-zanl", "-o", "stars.dat"});
    // The deck has solid components, which zansim refuses: no complete translation.
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "source format: CMG STARS\n");
    EXPECT_EQ(r.err,
              "ERROR: cmg_stars_isothermal.dat: *MODEL *STARSCHEM: solid components (ncomp > numy) need the "
              "thermal "
              "chemistry stage (translated deck stars.dat:13)\n");
    EXPECT_EQ(
        zan::testing::readText(folder_ / "stars.dat"),
        zan::testing::readText(zan::testing::sourcePath("tests/translate/cmg_stars_isothermal.native")));
}

// A translation whose deck zansim would refuse is no complete one: the error names the source deck
// (with its line where the import knows it) before the translated deck, and no report or study is
// written.
TEST_F(Zanimport, DecksTheRunRefusesAreErrors) {
    using zan::testing::edited;
    const std::string deck = zan::testing::kSmallHistoryDeck;
    const std::string compdat = "COMPDAT\n 'P1' 1 1 1 1 'OPEN' 1* 1* 0.5 /\n/\n";
    const auto lineOf = [](const std::string& text, const std::string& what) {
        const std::size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    };
    struct Case {
        const char* name;
        std::string deck;
        std::string err;  // standard error, whole
    };
    const std::string times = "TSTEP\n 10 /\nWCONHIST\n 'P1' 'OPEN' 'ORAT' 90 12 210 /\n/\nTSTEP\n 10 /\n";
    const std::string backwards = edited(deck, times, "DATES\n 1 'MAR' 2015 /\n 1 'FEB' 2015 /\n/\n");
    const std::string shortPoro = edited(deck, "PORO\n 4*0.3 /", "PORO\n 3*0.3 /");
    const std::string noActive = edited(deck, "PORO\n 4*0.3 /", "ACTNUM\n 4*0 /\nPORO\n 4*0.3 /");
    const std::vector<Case> cases = {
        {"NOCONN", edited(deck, compdat, ""),
         "ERROR: NOCONN.DATA: well 'P1' has no *PERF (translated deck NOCONN_zan.dat)\n"},
        {"NOTIME", edited(edited(deck, "TSTEP\n 10 /\n", ""), "TSTEP\n 10 /\n", ""),
         "ERROR: NOTIME.DATA: no *TIME or *DATE after *RUN \xE2\x80\x94 nothing to simulate (translated deck "
         "NOTIME_zan.dat)\n"},
        {"BACKDATES", backwards,
         "ERROR: BACKDATES.DATA:" + lineOf(backwards, " 1 'FEB' 2015 /\n/") +
             ": DATES / TSTEP go backwards (translated deck BACKDATES_zan.dat:"},
        {"SHORTPORO", shortPoro,
         "ERROR: SHORTPORO.DATA:" + lineOf(shortPoro, " 3*0.3 /") +
             ": PORO: 3 values given, 4 expected (translated deck SHORTPORO_zan.dat:4: *GRID *IMPORT)\n"},
        // The grid is built as zansim builds it (this deck was called complete).
        {"NOACTIVE", noActive,
         "ERROR: NOACTIVE.DATA: grid has no active cells (of 4: *NULL 4, thin / pinched 0, zero pore volume "
         "0, "
         "below *PVCUTOFF 0) (translated deck NOACTIVE_zan.dat)\n"},
    };
    for (const Case& c : cases) {
        file(std::string(c.name) + ".DATA", c.deck);
        const ProgramRun r = zanimport({std::string(c.name) + ".DATA"});
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
        EXPECT_TRUE(fs::exists(folder_ / (std::string(c.name) + "_zan.dat"))) << c.name;
        EXPECT_FALSE(fs::exists(folder_ / (std::string(c.name) + "_import.md"))) << c.name;
        EXPECT_FALSE(fs::exists(folder_ / (std::string(c.name) + ".zanl"))) << c.name;
    }
}

// The deck a translation writes is checked as the run reads it, up to its first step (`zansim DECK
// --check`): a refusal after the grid (the rock-fluid tables, the initial state) is no complete
// translation either. These two decks were called complete, with a study written, and zansim
// refused them.
TEST_F(Zanimport, DecksZansimRefusesBeforeItsFirstStepAreErrors) {
    using zan::testing::edited;
    fs::copy_file(zan::testing::sourcePath("tests/translate/cmg_stars_hot_water_field.dat"),
                  folder_ / "HOT.dat");
    // JFUNC WATER scales a water-oil capillary pressure that is zero at the table's first row.
    file("JFUNC.DATA", edited(edited(zan::testing::kSmallHistoryDeck, "FIELD\n", "FIELD\nENDSCALE\n/\n"),
                              "PERMZ\n 4*20 /\n", "PERMZ\n 4*20 /\nJFUNC\n WATER 22.0 /\n"));
    struct Case {
        const char* name;
        const char* source;
        std::string err;  // standard error, whole
    };
    const std::vector<Case> cases = {
        {"HOT", "HOT.dat",
         "ERROR: HOT.dat: *MODEL *STEAM: *RPT 1 needs *SLT or *SGT (the steam phase's relative "
         "permeabilities) (translated deck HOT_zan.dat)\n"},
        {"JFUNC", "JFUNC.DATA",
         "ERROR: JFUNC.DATA: *JFUNC *WATER: the water-oil table needs J != 0 at its first row (translated "
         "deck JFUNC_zan.dat)\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = zanimport({c.source});
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, c.err) << c.name;
        const std::string name = c.name;
        EXPECT_TRUE(fs::exists(folder_ / (name + "_zan.dat"))) << c.name;
        for (const std::string& kept : {name + "_import.md", name + ".zanl"})
            EXPECT_FALSE(fs::exists(folder_ / kept)) << kept;
    }
}

// A deck cut inside a record, in PROPS or in SCHEDULE: both programs name the file, the line of the
// record's last token and the keyword (they said "end of input: unexpected end of file in a record").
TEST_F(Zanimport, DecksCutInARecordNameFileLineAndKeyword) {
    const std::string deck = zan::testing::kSmallHistoryDeck;
    struct Case {
        const char* name;
        std::string cutAfter;  // the deck ends after the first occurrence of this text
        std::string keyword;
    };
    const std::vector<Case> cases = {
        {"PROPSCUT", "PVTW\n 4017.55 1.038 3.22E-6", "PVTW"},
        {"SCHEDCUT", "WCONHIST\n 'P1' 'OPEN' 'ORAT' 100 10", "WCONHIST"},
    };
    for (const Case& c : cases) {
        const std::size_t end = deck.find(c.cutAfter);
        ASSERT_NE(end, std::string::npos) << c.name;
        const std::string cut = deck.substr(0, end + c.cutAfter.size()) + "\n";
        const std::string path = file(std::string(c.name) + ".DATA", cut);
        const std::string line = std::to_string(std::count(cut.begin(), cut.end(), '\n'));
        const std::string expected =
            "ERROR: " + path + ":" + line + ": " + c.keyword + ": unexpected end of input (missing '/')\n";
        const ProgramRun imported = zanimport({path});
        EXPECT_EQ(imported.exitCode, 2) << c.name;
        EXPECT_EQ(imported.err, expected) << c.name;
        const ProgramRun run = zan::testing::runProgram(ZAN_SIM_PROGRAM, {path, "--check"}, folder_);
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.err, expected) << c.name;
    }
}

// Without zansim beside it zanimport cannot check a deck as the run reads it: it says so and calls
// nothing complete.
TEST_F(Zanimport, WithoutZansimNoDeckIsComplete) {
    fs::create_directories(folder_ / "bin");
    const fs::path program = folder_ / "bin" / "zanimport";
    std::error_code linked;
    fs::create_hard_link(ZAN_IMPORT_PROGRAM, program, linked);
    if (linked) fs::copy_file(ZAN_IMPORT_PROGRAM, program);
    file("CASE.DATA", zan::testing::kSmallHistoryDeck);
    const ProgramRun r = zan::testing::runProgram(program.string(), {"CASE.DATA"}, folder_);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.err, "ERROR: zansim was not found beside zanimport (" +
                         (folder_ / "bin" / "zansim").string() +
                         "): the translated deck CASE_zan.dat could not be checked as the run reads it\n");
    EXPECT_FALSE(fs::exists(folder_ / "CASE_import.md"));
    EXPECT_FALSE(fs::exists(folder_ / "CASE.zanl"));
}

// zansim --check makes every check of the run up to its first step and writes nothing: exit 0 for a
// deck that would run, the refusal and exit 2 for one that would not.
TEST_F(Zanimport, ZansimCheckWritesNothing) {
    fs::copy_file(zan::testing::sourcePath("tests/translate/cmg_stars_hot_water_field.native"),
                  folder_ / "hot.dat");
    file("CASE.DATA", zan::testing::kSmallHistoryDeck);
    ASSERT_EQ(zanimport({"CASE.DATA", "--no-zanl"}).exitCode, 0);
    struct Case {
        const char* deck;
        int code;
        std::string out;  // the last line of standard output
        std::string err;  // standard error, whole
    };
    const std::vector<Case> cases = {
        {"CASE_zan.dat", 0, "check: the deck would run (nothing written)\n", ""},
        {"hot.dat", 2, "",
         "ERROR: *MODEL *STEAM: *RPT 1 needs *SLT or *SGT (the steam phase's relative permeabilities)\n"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = files();
        const ProgramRun r = zan::testing::runProgram(ZAN_SIM_PROGRAM, {c.deck, "--check"}, folder_);
        EXPECT_EQ(r.exitCode, c.code) << c.deck << "\n" << r.out << r.err;
        EXPECT_GE(r.out.size(), c.out.size()) << c.deck;
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.out.size())), c.out) << c.deck;
        EXPECT_EQ(r.err, c.err) << c.deck;
        EXPECT_EQ(files(), before) << c.deck;
    }
    // The same deck run writes its results: the check is what left them out.
    const ProgramRun run = zan::testing::runProgram(ZAN_SIM_PROGRAM, {"CASE_zan.dat"}, folder_);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(folder_ / "CASE_zan_summary.csv"));
}

// Region edits change the translated run's static model, in either spelling: halving the porosity of
// FLUXNUM region 1 (two of the four cells, all at one depth) leaves three quarters of the oil in place.
// They used to be dropped ("approximated") or, with unquoted names, refused at the array name.
TEST_F(Zanimport, RegionEditsChangeTheRunsPoreVolume) {
    const auto oilAtStart = [&](const std::string& name, const std::string& deck) {
        file(name + ".DATA", deck);
        const ProgramRun r = zanimport({name + ".DATA", "--no-zanl"});
        EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.out << r.err;
        const std::string report = zan::testing::readText(folder_ / (name + "_import.md"));
        EXPECT_EQ(report.find("REG | approximated"), std::string::npos) << report;
        const ProgramRun run = zan::testing::runProgram(ZAN_SIM_PROGRAM, {name + "_zan.dat"}, folder_);
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.err;
        const std::string masses = zan::testing::readText(folder_ / (name + "_zan_masses.csv"));
        const std::size_t row = masses.find('\n') + 1;  // day 0: TIME_DAYS,M_WATER,M_OIL
        const std::size_t oil = masses.find(',', masses.find(',', row) + 1) + 1;
        return std::stod(masses.substr(oil));
    };
    const std::string base = zan::testing::kSmallHistoryDeck;
    const double whole = oilAtStart("BASE", base);
    const std::string regions = "PERMZ\n 4*20 /\nFLUXNUM\n 1 2 1 2 /\n";
    for (const std::string& edit :
         {std::string("MULTIREG\n PORO 0.5 1 /\n/\nEQUALREG\n PERMX 50 2 F /\n/\n"),
          std::string("MULTIREG\n 'PORO' 0.5 1 /\n/\nEQUALREG\n 'PERMX' 50 2 'F' /\n/\n")}) {
        const std::string name = edit.find('\'') == std::string::npos ? "PLAIN" : "QUOTED";
        const double edited =
            oilAtStart(name, zan::testing::edited(base, "PERMZ\n 4*20 /\n", regions + edit));
        EXPECT_NEAR(edited / whole, 0.75, 1e-9) << name;
    }
}

// An unknown STARS keyword is listed with a note that points at nothing the user cannot find.
TEST_F(Zanimport, UnknownStarsKeywordIsListed) {
    file("stars.dat", "RESULTS SIMULATOR STARS\n*INUNIT *SI\n*FOOBAR 1\n");
    const ProgramRun r = zanimport({"stars.dat", "--no-zanl"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("\n  UNSUPPORTED ? FOOBAR: STARS keyword not translated yet\n"), std::string::npos)
        << r.out;
    const std::string report = zan::testing::readText(folder_ / "stars_import.md");
    EXPECT_NE(report.find("| ? | FOOBAR | unsupported | STARS keyword not translated yet |\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("docs/"), std::string::npos) << report;
}

// The SPE1 deck of the shared data: translated beside its copy, and the deck runs to its end.
TEST_F(Zanimport, Spe1CaseOneTranslatesAndRuns) {
    const std::string source = zan::testing::sharedDeckPath("spe1/SPE1CASE1.DATA");
    if (!fs::exists(source)) GTEST_SKIP() << source << " is not on this machine";
    fs::copy_file(source, folder_ / "SPE1CASE1.DATA");
    const ProgramRun r = zanimport({"SPE1CASE1.DATA"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(0, 35), "source format: ECLIPSE / OPM Flow\nS");
    for (const char* name : {"SPE1CASE1_zan.dat", "SPE1CASE1_import.md", "SPE1CASE1.zanl"})
        EXPECT_TRUE(fs::exists(folder_ / name)) << name;

    const ProgramRun run = zan::testing::runProgram(ZAN_SIM_PROGRAM, {"SPE1CASE1_zan.dat"}, folder_);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string summary = zan::testing::readText(folder_ / "SPE1CASE1_zan_summary.csv");
    const std::size_t lastLine = summary.rfind('\n', summary.size() - 2);
    ASSERT_NE(lastLine, std::string::npos);
    EXPECT_EQ(std::stod(summary.substr(lastLine + 1)), 3650.0);
}

}  // namespace zanimport_test

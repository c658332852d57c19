// Damaged CMG STARS decks, each with the input that was once accepted, read a prefix or echoed a
// huge word: zanimport refuses it with the deck's file and line, a short excerpt and exit code 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace {

class CmgInputFaults : public zan::testing::ScratchFolderTest {};

TEST_F(CmgInputFaults, ZanimportRefusesWithFileAndLine) {
    const std::string deck =
        zan::testing::readText(std::string(ZAN_SOURCE_DIR) + "/tests/translate/cmg_stars_isothermal.dat");
    const std::string grid = "RESULTS SIMULATOR STARS\n*GRID *CART 2 1 1\n*RPT 1\n";
    struct Case {
        const char* name;
        std::string text;   // the deck
        std::string error;  // standard error after "ERROR: stars.dat:"
    };
    const std::string steam =
        zan::testing::readText(std::string(ZAN_SOURCE_DIR) + "/tests/translate/cmg_stars_hot_water_si.dat");
    const auto edited = [&](const std::string& from, const std::string& to, const std::string& base = "") {
        std::string text = base.empty() ? deck : base;
        return text.replace(text.find(from), from.size(), to);
    };
    const std::vector<Case> cases = {
        {"nan", edited("*AVISC 1 10 1 5", "*AVISC 1 nan 1 5"), "18: AVISC: number expected, found 'nan'"},
        {"inf", edited("*AVISC 1 10 1 5", "*AVISC 1 -inf 1 5"), "18: AVISC: number expected, found '-inf'"},
        {"overflow", edited("*CMM 0.018 8", "*CMM 1e309 8"), "16: CMM: number expected, found '1e309'"},
        {"hexadecimal", edited("*MASSDEN 1000", "*MASSDEN 0x10"),
         "17: MASSDEN: number expected, found '0x10'"},
        {"table entry", edited(" 0.8 0.5 0.0", " 0.8 1.#QNAN 0.0"), "21: SWT: bad table entry '1.#QNAN'"},
        {"repeat count", edited("*MODEL 4 3 3 1", "*MODEL 2147483647*1"),
         "14: MODEL: repeat count '2147483647*1' is too large"},
        {"repeat count that is not whole", edited("*MODEL 4 3 3 1", "*MODEL 1e3*1"),
         "14: MODEL: bad repeat count '1e3*1'"},
        {"integer with a tail", edited("*MODEL 4 3 3 1", "*MODEL 4.5 3 3 1"),
         "14: MODEL: integer expected, found 4.5"},
        {"rock type word", edited("*RPT 1", "*RPT 1e3"), "20: RPT: integer expected, found '1e3'"},
        {"huge word", edited("*AVISC 1 10 1 5", "*AVISC 1 " + std::string(500000, 'x') + " 1 5"),
         "18: AVISC: number expected, found '" + std::string(40, 'x') + "...'"},
        // The steam model's viscosity rows run a degree apart from the surface temperature: 1e300
        // took 41 s and 16 GB before std::bad_alloc.
        {"surface temperature of 1e300", edited("*TSURF 15.56", "*TSURF 1e300", steam),
         "44: TSURF: a temperature of 1e+300 degrees lies outside the physical range (-10000 to 10000)"},
        {"reference temperature of -9.2e18", edited("*TEMR 15.56", "*TEMR -9.2e18", steam),
         "42: TEMR: a temperature of -9.2e+18 degrees lies outside the physical range (-10000 to 10000)"},
        {"array option of 200 000 characters", grid + "*BSWCON *" + std::string(200000, 'Q') + " 0.2\n",
         "4: BSWCON: array option " + std::string(40, 'Q') + "... not handled"},
        {"block range outside the grid", grid + "*BSWCON *IJK 1:2000000000 1 1 0.2\n",
         "4: BSWCON: block range 1:2000000000 1 1 is outside the grid"},
        {"block range of 200 000 characters",
         grid + "*BSWCON *IJK 1:" + std::string(200000, '0') + "3 1 1 0.2\n",
         "4: BSWCON: block range 1:" + std::string(38, '0') + "... 1 1 is outside the grid"},
        {"block array of a huge grid",
         "RESULTS SIMULATOR STARS\n*GRID *CART 2000 1000 1000\n*RPT 1\n*BSWCON *CON 0.2\n",
         "4: BSWCON: per-block values for a grid of 2000000000 blocks are not supported yet (at most "
         "10000000)"},
    };
    for (const Case& c : cases) {
        file("stars.dat", c.text);
        const zan::testing::ProgramRun run = zan::testing::runProgram(
            ZAN_IMPORT_PROGRAM, {"stars.dat", "-o", "case.dat", "--no-zanl"}, folder_);
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.err, "ERROR: stars.dat:" + c.error + "\n") << c.name;
    }
}

// A line of 200 000 characters that is one unknown keyword: it is listed, cut to 40 characters, on
// standard output and in the report.
TEST_F(CmgInputFaults, HugeUnknownKeywordIsListedCut) {
    file("stars.dat", "RESULTS SIMULATOR STARS\n*INUNIT *SI\n*" + std::string(200000, 'K') + "\n");
    const zan::testing::ProgramRun run =
        zan::testing::runProgram(ZAN_IMPORT_PROGRAM, {"stars.dat", "-o", "case.dat", "--no-zanl"}, folder_);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string shown = std::string(40, 'K') + "...";
    EXPECT_NE(run.out.find("\n  UNSUPPORTED ? " + shown + ": STARS keyword not translated yet\n"),
              std::string::npos)
        << run.out.substr(0, 400);
    EXPECT_LT(run.out.size(), 1000u);
    const std::string report = zan::testing::readText(folder_ / "stars_import.md");
    EXPECT_NE(report.find("| ? | " + shown + " | unsupported |"), std::string::npos) << report.substr(0, 400);
    EXPECT_LT(report.size(), 2000u);
}

}  // namespace

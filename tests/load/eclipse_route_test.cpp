// ECLIPSE / OPM Flow decks through the case loader: translation errors and refusals name the case,
// the translated text is read as a native deck, and the shared SPE decks run through zansim.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "deck/reader_fixture.hpp"
#include "deck/tokenizer.hpp"
#include "load/case_loader.hpp"
#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"
#include "tools/eclipse_decks.hpp"
#include "translate/ecl_test_decks.hpp"
#include "translate/ecl_translate.hpp"

namespace {

namespace fs = std::filesystem;
using zan::deckread::readDeck;
using zan::testing::deckErrorOf;
using zan::testing::edited;

// A complete FIELD black-oil deck on a 2 x 2 x 1 grid with one producer.
const std::string kDeck = R"(RUNSPEC
TITLE
Bob's field
DIMENS
 2 2 1 /
OIL
WATER
GAS
DISGAS
FIELD
START
 1 'JAN' 2015 /
GRID
DX
 4*1000 /
DY
 4*1000 /
DZ
 4*20 /
TOPS
 4*8325 /
PORO
 4*0.3 /
PERMX
 4*100 /
PERMY
 4*100 /
PERMZ
 4*10 /
)" + zan::testing::kEclBlackOilFluid +
                          R"(SCHEDULE
WELSPECS
 'PROD' 'G1' 2 2 8330 'OIL' /
/
COMPDAT
 'PROD' 2 2 1 1 'OPEN' 1* 1* 0.5 /
/
WCONPROD
 'PROD' 'OPEN' 'ORAT' 100 4* 1000 /
/
TSTEP
 10 /
END
)";

// The message a loader refusal of *SCHEDULE *IMPORT holds while that import is not built.
bool scheduleImportRefused(const std::string& message) {
    return message.find("*SCHEDULE *IMPORT: the import of ECLIPSE-format schedules is not available yet") !=
           std::string::npos;
}

class EclTranslateRoute : public zan::testing::ScratchFolderTest {};

TEST_F(EclTranslateRoute, TranslationErrorsNameTheCase) {
    const std::string gone = (folder_ / "gone.DATA").string();
    EXPECT_EQ(deckErrorOf([&] { readDeck(gone); }), gone + ": cannot open " + gone);
    const std::string bad = file("bad.DATA", edited(kDeck, "0.318 0.0 /", "0.318 ABC /"));
    EXPECT_EQ(deckErrorOf([&] { readDeck(bad); }), bad + ":32: expected a number, found 'ABC'");
}

// An error the native reader finds in the translated deck is the source deck's: its file and line
// come first, the translated deck's line after it, as zanimport reports them; zansim exits 2.
TEST_F(EclTranslateRoute, ErrorsOfTheTranslatedDeckNameTheSourceLineFirst) {
    const std::string deck = zan::testing::kSmallHistoryDeck;
    const auto lineOf = [](const std::string& text, const std::string& what) {
        const std::size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    };
    const std::string times = "TSTEP\n 10 /\nWCONHIST\n 'P1' 'OPEN' 'ORAT' 90 12 210 /\n/\nTSTEP\n 10 /\n";
    struct Case {
        const char* name;
        std::string deck;
        std::string source;   // the source deck's location and text, after the case path
        std::string written;  // the translated deck's import keyword ("" for none)
        int after;            // lines after that keyword's where the reader stands when it fails
    };
    const std::vector<Case> cases = {
        {"NOCONN", edited(deck, "COMPDAT\n 'P1' 1 1 1 1 'OPEN' 1* 1* 0.5 /\n/\n", ""),
         ": well 'P1' has no *PERF", "", 0},
        {"BACKDATES", edited(deck, times, "DATES\n 1 'MAR' 2015 /\n 1 'FEB' 2015 /\n/\n"),
         ":@ 1 'FEB' 2015 /\n/@: DATES / TSTEP go backwards", "*SCHEDULE *IMPORT", 1},
        {"SHORTPORO", edited(deck, "PORO\n 4*0.3 /", "PORO\n 3*0.3 /"),
         ":@ 3*0.3 /@: PORO: 3 values given, 4 expected", "*GRID *IMPORT", 0},
        {"STEPS", edited(deck, "TSTEP\n 10 /\nWCONHIST", "TSTEP\n 200000*1 /\nWCONHIST"),
         ":@ 200000*1 /@: TSTEP: the schedule would hold more than 100000 report steps", "*SCHEDULE *IMPORT",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(std::string(c.name) + ".DATA", c.deck);
        std::string source = c.source;
        if (const std::size_t at = source.find('@'); at != std::string::npos) {
            const std::size_t end = source.find('@', at + 1);
            source.replace(at, end + 1 - at, lineOf(c.deck, source.substr(at + 1, end - at - 1)));
        }
        std::string written = "translated deck";
        if (!c.written.empty()) {
            const std::string translated = zan::deckimport::translateEclipseDeck(path).deck;
            written +=
                ":" + std::to_string(std::stoi(lineOf(translated, c.written)) + c.after) + ": " + c.written;
        }
        const std::string expected = path + source + " (" + written + ")";
        EXPECT_EQ(deckErrorOf([&] { readDeck(path); }), expected);
        const auto run =
            zan::testing::runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / c.name).string()}, {});
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    }
}

TEST_F(EclTranslateRoute, UnsupportedKeywordsAreListedInReportOrder) {
    const std::string deck =
        edited(edited(kDeck, "FIELD\n", "PVT-M\n"), "TSTEP\n", "PYACTION\n 'A' 1 /\n/\nTSTEP\n");
    const std::string path = file("CASE.DATA", deck);
    // Each refusal names the keyword's line in the source deck and what to do about it.
    const auto at = [&](const std::string& keyword) {
        const std::size_t where = deck.find("\n" + keyword + "\n");
        EXPECT_NE(where, std::string::npos) << keyword;
        return fs::absolute(path).string() + ":" +
               std::to_string(2 + std::count(deck.begin(), deck.begin() + static_cast<long>(where), '\n')) +
               ": ";
    };
    const std::string expected =
        path +
        ": the ECLIPSE deck uses features that are not translated yet:\n  RUNSPEC PVT-M: " + at("PVT-M") +
        "the PVT-M unit system is not supported yet; write the deck in FIELD or METRIC units\n  SCHEDULE "
        "PYACTION: " +
        at("PYACTION") +
        "the SCHEDULE keyword PYACTION is not supported yet; remove it from the deck to run without it";
    EXPECT_EQ(deckErrorOf([&] { readDeck(path); }), expected);

    const auto run =
        zan::testing::runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "run").string()}, {});
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(expected), std::string::npos) << run.out << run.err;
}

TEST_F(EclTranslateRoute, TheTranslatedDeckReadsBackQuotedTitleAndPaths) {
    fs::create_directories(folder_ / "O'Neil");
    const std::string path = file("O'Neil/CASE.DATA", kDeck);
    const zan::deckimport::TranslationResult r = zan::deckimport::translateEclipseDeck(path);
    std::vector<zan::deckread::Token> tokens;
    zan::deckread::Tokenizer::tokenize(tokens, "translated", &r.deck);
    std::vector<std::string> strings;
    for (const zan::deckread::Token& t : tokens)
        if (t.quoted) strings.push_back(t.raw);
    EXPECT_EQ(strings, (std::vector<std::string>{"Bob's field", path, path}));
}

TEST_F(EclTranslateRoute, ApproximationsBecomeCaseWarnings) {
    const std::string deck = edited(kDeck, "DENSITY\n 53.66 64.49 0.0533 /\n", "GRAVITY\n 30 1 0.7 /\n");
    const std::string path = file("GRAVITY.DATA", deck);
    const std::string message = deckErrorOf([&] { readDeck(path); });
    if (scheduleImportRefused(message)) GTEST_SKIP() << "*SCHEDULE *IMPORT is not built on this branch yet";
    const zan::CaseSpec c = readDeck(path);
    ASSERT_FALSE(c.warnings.empty());
    EXPECT_EQ(c.warnings.back().rfind("import PROPS GRAVITY: *DENSITY from API / specific gravities", 0), 0u)
        << c.warnings.back();
}

TEST_F(EclTranslateRoute, SharedSpeDecksRunThroughZansim) {
    struct Case {
        const char* deck;
        const char* endLine;  // the progress line at the end of the schedule
        const char* schedule;
        const char* grid;
    };
    const char* spe9Grid = "*GRID *IMPORT: 24 x 25 x 15 cells, 0 faults, computed transmissibilities";
    const std::vector<Case> cases = {
        {"spe1/SPE1CASE1.DATA", "t =   3650.000 d", "*SCHEDULE *IMPORT: 2 wells, 120 report steps from ",
         "*GRID *IMPORT: 10 x 10 x 3 cells, 0 faults, computed transmissibilities"},
        {"spe9/SPE9.DATA", "t =    900.000 d", "*SCHEDULE *IMPORT: 26 wells, 90 report steps from ",
         spe9Grid},
        {"spe9/SPE9_CP.DATA", "t =    900.000 d", "*SCHEDULE *IMPORT: 26 wells, 90 report steps from ",
         spe9Grid},
    };
    for (const Case& c : cases) {
        const std::string deck = zan::testing::sharedDeckPath(c.deck);
        if (!fs::exists(deck)) GTEST_SKIP() << "shared deck " << deck << " not present";
        const auto run =
            zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", (folder_ / "run").string()}, {});
        if (scheduleImportRefused(run.out + run.err))
            GTEST_SKIP() << "*SCHEDULE *IMPORT is not built on this branch yet";
        EXPECT_EQ(run.exitCode, 0) << c.deck << "\n" << run.out << run.err;
        const std::string output = run.out + run.err;
        EXPECT_NE(output.find(c.schedule), std::string::npos) << c.deck << "\n" << output;
        EXPECT_NE(output.find(c.grid), std::string::npos) << c.deck << "\n" << output;
        EXPECT_NE(output.find(c.endLine), std::string::npos) << c.deck << "\n" << output;
    }
}

}  // namespace

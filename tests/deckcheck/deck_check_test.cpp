// The in-process deck check against zansim itself: the same located errors on small bad decks, the
// summary of SPE1, the preview results file and two previews written at once.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/case_spec.hpp"
#include "deckcheck/deck_check.hpp"
#include "grid/build_grid.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "load/case_loader.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using zan::testing::ScratchFolderTest;

// A small valid black-oil deck; the bad decks below change one thing in it.
const std::string kDeck = R"(*TITLE1 'small'
*INUNIT *FIELD
*GRID *CART 3 3 1
*DI *CON 100
*DJ *CON 100
*DK *CON 10
*DTOP 9*8000
*POR *CON 0.2
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 10
*MODEL *BLACKOIL
*PVTO
  1 14.7 1.062 1.04 /
  1270 4014.7 1.695 0.51
       9014.7 1.579 0.74 /
/
*PVDG
  14.7 6.0 0.008
  9014.7 2590.7 0.047
*DENSITY *OIL 53.66
*DENSITY *WATER 64.49
*DENSITY *GAS 0.0533
*REFPW 4017.55
*BWI 1.038
*CW 3.22E-6
*VWI 0.318
*CVW 0.0
*ROCKFLUID
*RPT 1
*SWT
  0.12 0 1 0
  1.0 1 0 0
*SGT
  0 0 1 0
  0.88 1 0 0
*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS
*REFPRES 4800
*REFDEPTH 8000
*DWOC 8450
*DGOC 7900
*RSVD
  7900 1270
  8450 1270
*NUMERICAL
*DTMAX 10
*RUN
*DATE 2015 1 1
*GEOMETRY *K 0.25 0.37 1.0 0.0
*WELL 'P1'
*PRODUCER 'P1'
*OPERATE *MAX *STO 100
*OPERATE *MIN *BHP 1000
*PERF *GEO 'P1'
  3 3 1 1.0
*TIME 10
*STOP
)";

// Swaps only the first occurrence of from, so a fixture text must be long enough to name one place
// in the deck. Everything after it stays as it was, which keeps the line numbers before the change
// valid for the expected error lines.
std::string replaced(const std::string& deck, const std::string& from, const std::string& to) {
    const std::size_t at = deck.find(from);
    // Stops a test whose fixture text has gone stale. Without this, npos + from.size() would wrap
    // round to from.size() - 1 and the result would be the whole deck, the new text and most of
    // the deck again.
    if (at == std::string::npos) throw std::runtime_error("fixture text not found: " + from);
    return deck.substr(0, at) + to + deck.substr(at + from.size());
}

int lineOf(const std::string& text, const std::string& marker) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return -1;
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

std::string zansim() {
    return ZANSIM_PROGRAM;
}

// Tests each prefix of an absolute path in turn: "/grid/points" is looked up as "/grid" and then
// as "/grid/points". The path must begin with a slash, because the search for the next one starts
// at index 1.
bool hasLink(hid_t file, const std::string& path) {
    // Every level must exist before H5Lexists may look at the next one.
    std::size_t from = 1;
    while (true) {
        const std::size_t slash = path.find('/', from);
        const std::string part = path.substr(0, slash);
        // H5Lexists returns a negative value on failure and zero for no link, and both count as
        // absent here.
        if (H5Lexists(file, part.c_str(), H5P_DEFAULT) <= 0) return false;
        // With no further slash, substr has returned the full path, so the last lookup was for the
        // object itself.
        if (slash == std::string::npos) return true;
        from = slash + 1;
    }
}

class DeckCheckTest : public ScratchFolderTest {};

TEST_F(DeckCheckTest, SmallDeckIsValid) {
    const std::string deck = file("small.dat", kDeck);
    const studio::DeckCheck check = studio::checkDeck(deck, "", "");
    ASSERT_TRUE(check.ok) << check.error;
    EXPECT_TRUE(check.error.empty());
    // Fatal, since the lines below index into the summary. The size is eight for one well; each
    // further well adds a line before the schedule, as the SPE1 test shows with PROD at index 7.
    ASSERT_EQ(check.summary.size(), 8u);
    EXPECT_EQ(check.summary[0], "Title: small  (FIELD units)");
    EXPECT_EQ(check.summary[1], "Fluid model: black-oil (water, oil, gas)");
    EXPECT_EQ(check.summary[2], "Grid: 3 x 3 x 1 cells, 9 active");
    EXPECT_EQ(check.summary[4], "Porosity 0.2 - 0.2, PERMI 100 - 100 mD");
    EXPECT_EQ(check.summary[6], "Well P1 (producer): 1 perforation(s), 2 constraint(s)");
    EXPECT_EQ(check.summary[7], "Schedule: 1 stage(s), end at 10 days");
}

// Each bad deck: zansim exits 2 with "ERROR: bad.dat:N: text"; the check gives the same text as
// "bad.dat, line N: text" with errorLine N, N being the line of the marker.
TEST_F(DeckCheckTest, SameLocatedErrorsAsZansim) {
    struct Case {
        const char* what;
        std::string deck;
        const char* marker;
    };
    const Case cases[] = {
        {"unknown keyword", replaced(kDeck, "*POR *CON 0.2\n", "*POR *CON 0.2\n*NOSUCHKEYWORD 3\n"),
         "*NOSUCHKEYWORD"},
        // The count is known when the next keyword ends the values.
        {"wrong array count", replaced(kDeck, "*POR *CON 0.2", "*POR *ALL 0.2 0.2 0.2"), "*PERMI"},
        {"perforation outside the grid", replaced(kDeck, "  3 3 1 1.0", "  4 3 1 1.0"), "  4 3 1"},
        {"bad number", replaced(kDeck, "*DTMAX 10", "*DTMAX 1o"), "*DTMAX"},
        {"missing *RUN", replaced(kDeck, "*RUN\n", ""), "*DATE"},
    };
    // Every round writes the same bad.dat again, so the program and the in-process check both read
    // the deck of the current case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file("bad.dat", c.deck);
        // The deck is passed by its bare name, and the pattern below needs that name straight
        // after "ERROR: ", with no folder before it.
        const zan::testing::ProgramRun run = zan::testing::runProgram(zansim(), {"bad.dat"}, folder_);
        EXPECT_EQ(run.exitCode, 2);
        std::smatch m;
        const std::regex located(R"(ERROR: bad\.dat:(\d+): ([^\n]*))");
        ASSERT_TRUE(std::regex_search(run.err, m, located)) << run.err;
        const int line = std::stoi(m[1]);
        // Ties the program's own line to the deck text. Without this the two sides could agree on
        // a wrong line and the test would still pass.
        EXPECT_EQ(line, lineOf(c.deck, c.marker)) << run.err;

        // Here the deck is given by its full path and the third argument supplies the name shown
        // in the message, so the expected text holds "bad.dat" and not the scratch folder.
        const studio::DeckCheck check = studio::checkDeck((folder_ / "bad.dat").string(), "", "bad.dat");
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.errorLine, line);
        EXPECT_EQ(check.error, "bad.dat, line " + std::to_string(line) + ": " + m[2].str());
    }
}

TEST_F(DeckCheckTest, ErrorInsideAnIncludeKeepsItsFile) {
    file("part.inc", "** porosity\n*POR *CON abc\n");
    file("bad.dat", replaced(kDeck, "*POR *CON 0.2", "*INCLUDE 'part.inc'"));
    const zan::testing::ProgramRun run = zan::testing::runProgram(zansim(), {"bad.dat"}, folder_);
    EXPECT_EQ(run.exitCode, 2);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.err, m, std::regex(R"(ERROR: [^\n]*part\.inc:2: ([^\n]*))")))
        << run.err;

    const studio::DeckCheck check = studio::checkDeck((folder_ / "bad.dat").string(), "", "bad.dat");
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.errorLine, 0);
    EXPECT_NE(check.error.find("part.inc:2: " + m[1].str()), std::string::npos) << check.error;
    EXPECT_EQ(check.error.find("bad.dat, line"), std::string::npos);
}

// Without one PERMI value per grid cell the summary says n/a rather than an empty range.
TEST_F(DeckCheckTest, NoPerCellPermiShowsNotAvailable) {
    zan::CaseSpec c = zan::deckread::readDeck(file("small.dat", kDeck));
    zan::Grid grid{};
    zan::buildGrid(c, grid);
    // The grid and the cells are built while the spec is still whole; only then is permI resized,
    // so the loop changes nothing but what the summary sees.
    const std::vector<zan::CellStatic> cells = zan::buildCellStatic(c, grid);
    EXPECT_EQ(studio::deckSummary(c, grid, cells)[4], "Porosity 0.2 - 0.2, PERMI 100 - 100 mD");
    // The grid has 9 cells. Size 0 covers a missing array and 18 one that is too long, so a test
    // for "at least one value per cell" would not be enough.
    for (const std::size_t size : {std::size_t(0), std::size_t(18)}) {
        c.grid.permI.assign(size, 1e-13);
        EXPECT_EQ(studio::deckSummary(c, grid, cells)[4], "Porosity 0.2 - 0.2, PERMI n/a") << size;
    }
}

TEST(RewriteDeckMessage, OnlyTheDeckItselfIsLocated) {
    struct Case {
        const char* message;
        const char* result;
        int line;
    };
    // A location is the deck's exact path, a colon, digits and a second colon; blanks after it are
    // dropped. So ":45" without the second colon stays as it is, as does another file or a path
    // with text added. A number too large for int is still rewritten in the text, but the line is
    // reported as 0.
    const Case cases[] = {
        {"/d/x.dat:12:   unknown keyword", "T, line 12: unknown keyword", 12},
        {"/d/x.dat:3:", "T, line 3: ", 3},
        {"/d/x.dat: no *RUN section", "/d/x.dat: no *RUN section", 0},
        {"/d/x.dat:45", "/d/x.dat:45", 0},
        {"/d/part.inc:4: bad number", "/d/part.inc:4: bad number", 0},
        {"/d/x.dat (translated deck):4: text", "/d/x.dat (translated deck):4: text", 0},
        {"/d/x.dat:99999999999: huge", "T, line 99999999999: huge", 0},
        {"grid has no active cells", "grid has no active cells", 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the function must set the line even when there is
        // no location to report.
        int line = -1;
        EXPECT_EQ(studio::rewriteDeckMessage(c.message, "/d/x.dat", "T", line), c.result) << c.message;
        EXPECT_EQ(line, c.line) << c.message;
    }
    // The backslash must split the name on every platform, which std::filesystem::path does not do
    // on Linux.
    EXPECT_EQ(studio::displayName("C:\\decks\\a.dat"), "a.dat");
    EXPECT_EQ(studio::displayName("/decks/b.dat"), "b.dat");
    EXPECT_EQ(studio::displayName("c.dat"), "c.dat");
}

fs::path spe1() {
    return fs::path(ZAN_SOURCE_DIR) / "examples/spe1/spe1.dat";
}

TEST_F(DeckCheckTest, Spe1SummaryAndPreview) {
    const std::string preview = (folder_ / "spe1.sres.h5").string();
    const studio::DeckCheck check = studio::checkDeck(spe1().string(), preview, "");
    ASSERT_TRUE(check.ok) << check.error;
    ASSERT_GE(check.summary.size(), 8u);
    EXPECT_EQ(check.summary[0], "Title: SPE1 - CASE 1  (FIELD units)");
    EXPECT_EQ(check.summary[2], "Grid: 10 x 10 x 3 cells, 300 active");
    EXPECT_EQ(check.summary[3], "Depth range 8335 - 8400 ft, pore volume 5.3432e+08 rb");
    EXPECT_EQ(check.summary[4], "Porosity 0.3 - 0.3, PERMI 50 - 500 mD");
    EXPECT_EQ(check.summary[5], "Relative-permeability regions: 1");
    EXPECT_EQ(check.summary[6], "Well INJ (injector, GAS): 1 perforation(s), 2 constraint(s)");
    EXPECT_EQ(check.summary[7], "Well PROD (producer): 1 perforation(s), 2 constraint(s)");

    // Opens the file only after checkDeck has returned, so the preview must be complete and
    // readable by then.
    const hid_t file = H5Fopen(preview.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    for (const char* path :
         {"/grid/points", "/grid/cells", "/grid/actnum", "/static/PORO", "/static/PERMX", "/static/PERMY",
          "/static/PERMZ", "/static/PORV", "/static/DEPTH", "/static/SATNUM", "/static/PVTNUM",
          "/static/ACTNUM", "/wells/PROD/path", "/wells/INJ/path"})
        EXPECT_TRUE(hasLink(file, path)) << path;
    EXPECT_FALSE(hasLink(file, "/lgr"));
    H5Fclose(file);
}

TEST_F(DeckCheckTest, EmptyPreviewPathWritesNothing) {
    const studio::DeckCheck check = studio::checkDeck(spe1().string(), "", "");
    ASSERT_TRUE(check.ok) << check.error;
    // Holds only because the deck is read from the source tree; a deck written with file() would
    // leave the folder non-empty.
    EXPECT_TRUE(fs::is_empty(folder_));
}

// HDF5 keeps global state and is not thread-safe in its default build, so concurrent previews
// depend on checkDeck keeping its library calls apart.
TEST_F(DeckCheckTest, TwoThreadsWritePreviewsAtOnce) {
    studio::DeckCheck results[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only its own element of results and its own file, so the test
            // needs no lock. The index is captured by value because the loop goes on changing i
            // while the threads run.
            results[i] = studio::checkDeck(spe1().string(),
                                           (folder_ / ("p" + std::to_string(i) + ".sres.h5")).string(), "");
        });
    // The results may be read only after both joins; a std::thread destroyed while still joinable
    // would end the program.
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(results[i].ok) << results[i].error;
        EXPECT_TRUE(fs::exists(folder_ / ("p" + std::to_string(i) + ".sres.h5")));
    }
}

TEST_F(DeckCheckTest, UnreadableDeckAndBadPreviewFolderFail) {
    const studio::DeckCheck missing = studio::checkDeck((folder_ / "none.dat").string(), "", "");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
    // A file that cannot be opened has no line to point at, so the line is 0 while the message is
    // still filled.
    EXPECT_EQ(missing.errorLine, 0);
    // A failed preview keeps the summary gathered before it.
    const studio::DeckCheck noFolder =
        studio::checkDeck(spe1().string(), (folder_ / "no" / "such" / "p.sres.h5").string(), "");
    EXPECT_FALSE(noFolder.ok);
    EXPECT_FALSE(noFolder.error.empty());
    EXPECT_GE(noFolder.summary.size(), 8u);
}

}  // namespace

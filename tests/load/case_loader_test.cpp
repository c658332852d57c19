#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "deck/reader_fixture.hpp"
#include "load/case_loader.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using zan::deckread::readDeck;
using zan::testing::deckErrorOf;

class CaseLoader : public zan::testing::ScratchFolderTest {};

struct RouteCase {
    const char* label;
    std::string name;
    std::optional<std::string> content;  // nullopt: the file does not exist
    std::string expected;                // the message after the case path
};

TEST_F(CaseLoader, EachFileKindTakesItsRoute) {
    const std::string nothing = ": no *TIME or *DATE after *RUN \xE2\x80\x94 nothing to simulate";
    const std::vector<RouteCase> cases = {
        // Studies and ECLIPSE decks are told by their extension alone. A study's line errors point
        // at the study's line, its other errors name the study; its deck is read in place of it.
        {"upper-case study", "CASE.ZANL", "defaults simulator\n\nporosty 0.2  # typo\n",
         ":3: unknown statement 'porosty' (see KEYWORD_MAP.md; any native keyword can be written 'set "
         "*KEYWORD ...')\n    porosty 0.2"},
        {"mixed-case study holding a native deck", "case.Zanl", "*INITIAL\n",
         ":1: unknown statement '*INITIAL' (see KEYWORD_MAP.md; any native keyword can be written 'set "
         "*KEYWORD ...')\n    *INITIAL"},
        {"designer study without units", "study.zanl", "grid 1 x 1 x 1\n",
         ": 'units field | metric | si | lab' is required"},
        {"study whose deck reads to its end", "end.zanl", "defaults simulator\nset *INITIAL\n", nothing},
        {"study that writes no deck", "nothing.zanl", "defaults simulator\n", ": empty deck"},
        // Translator errors are located in the source deck.
        {"ECLIPSE deck goes to its translator", "case.DATA", "START\n 1 'XYZ' 2000 /\n",
         ":2: START: unknown month 'XYZ'"},
        {"mixed-case .Data holding a STARS keyword", "case.Data", "VISCTYPE\nSTART\n 1 'XYZ' 2000 /\n",
         ":3: START: unknown month 'XYZ'"},
        {"a long month word is quoted by an excerpt", "long.DATA",
         "START\n 1 '" + std::string(5000, 'M') + "' 2000 /\n",
         ":2: START: unknown month '" + std::string(40, 'M') + "...'"},
        // Other files by content.
        {"CMG STARS deck goes to its translator", "stars.dat", "RESULTS SIMULATOR STARS\n*INUNIT *SI\n",
         ": the CMG STARS deck uses features that are not translated:\n  MODEL MODEL: no MODEL nc ny nx nw\n"
         "  ROCKFLUID SWT: rock type 1 without *SWT"},
        {"STARS-only keyword", "visc.dat", "*INUNIT *SI\n*VISCTYPE 1\n",
         ": the CMG STARS deck uses features that are not translated:\n  MODEL MODEL: no MODEL nc ny nx nw\n"
         "  ROCKFLUID SWT: rock type 1 without *SWT"},
        {"CMG IMEX deck read natively under its own path", "imex.dat",
         "RESULTS SIMULATOR IMEX\n*INUNIT *FIELD\n*POR *CON 0.2\n", ":3: keyword *POR before *GRID"},
        {"CMG GEM deck read natively", "gem.dat", "*TITLE1 'gem'\n*ZGAS 1.0\n",
         ":2: keyword *ZGAS before *GRID"},
        {"a .bak after .data is a native deck", "case.data.bak", "*POR *CON 0.2\n",
         ":1: keyword *POR before *GRID"},
        {"native deck that reads to its end", "native.dat", "*TITLE1 'x'\n*INITIAL\n", nothing},
        // Decks without tokens.
        {"empty file", "empty.dat", "", ": empty deck"},
        {"comments only", "comments.dat", "** a comment\n\n   ** another\n", ": empty deck"},
    };
    for (const RouteCase& c : cases) {
        const std::string path = file(c.name, c.content);
        EXPECT_EQ(deckErrorOf([&] { readDeck(path); }), path + c.expected) << c.label;
    }
}

// The two-cell fixture deck with the column tops that place its grid.
std::string twoCellDeckWithTops() {
    std::ifstream in(zan::testing::fixturePath("deck/loader/two_cells.dat"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string dk = "*DK *CON 10\n";
    const std::size_t at = text.find(dk);
    if (at != std::string::npos) text.insert(at + dk.size(), "*DTOP 2*1000\n");
    return text;
}

TEST_F(CaseLoader, ReadsACompleteNativeDeck) {
    const std::string path = file("two_cells.dat", twoCellDeckWithTops());
    const zan::CaseSpec c = readDeck(path);
    EXPECT_EQ(c.title, "Two cells");
    EXPECT_EQ(c.deckPath, path);
    EXPECT_EQ(c.grid.ni, 2);
    EXPECT_EQ(c.startYear, 2020);
    EXPECT_EQ(c.startDay, 1);
    ASSERT_EQ(c.schedule.size(), 2u);
    EXPECT_DOUBLE_EQ(c.schedule[0].time, 0.75 * 86400.0);  // from 1 January 12:00
    EXPECT_DOUBLE_EQ(c.schedule[1].time, 10.0 * 86400.0);
    ASSERT_EQ(c.schedule[1].wells.size(), 1u);
    EXPECT_TRUE(c.schedule[1].wells[0].open);
    EXPECT_TRUE(c.fluid.pvtRegions.at(0).blackOil);
    EXPECT_TRUE(c.warnings.empty());
}

// A block-centred grid that nothing places fails at its *GRID keyword, not later when the grid is
// built.
TEST_F(CaseLoader, AGridWithoutDepthFailsAtItsGridKeyword) {
    const std::string tops = twoCellDeckWithTops();
    struct Case {
        const char* label;
        std::string deck;
        std::string expected;  // after the deck path
    };
    const std::string dtop = "*DTOP 2*1000\n";
    std::string noDepth = tops;
    noDepth.erase(noDepth.find(dtop), dtop.size());
    std::string vari = noDepth;
    vari.replace(vari.find("*GRID *CART"), 11, "*GRID *VARI");
    std::string depth = noDepth;
    depth.replace(depth.find("*POR"), 0, "*DEPTH 1 1 1 1005\n");
    const std::vector<Case> cases = {
        {"*CART", noDepth, ":4: *GRID *CART needs *DTOP or *DEPTH"},
        {"*VARI", vari, ":4: *GRID *VARI needs *DTOP or *DEPTH"},
        {"*DEPTH places the grid", depth, "no error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = file("grid.dat", c.deck);
        std::string keyword;
        const std::string message = deckErrorOf([&] {
            try {
                readDeck(path);
            } catch (const zan::DeckError& e) {
                keyword = e.keyword();
                throw;
            }
        });
        EXPECT_EQ(message, c.expected == "no error" ? c.expected : path + c.expected);
        EXPECT_EQ(keyword, c.expected == "no error" ? "" : "GRID");
    }
}

TEST_F(CaseLoader, AMissingNativeDeckIsReportedByTheTokenizer) {
    const std::string path = file("missing.dat", std::nullopt);
    EXPECT_EQ(deckErrorOf([&] { readDeck(path); }), "cannot open deck file: " + path);
}

}  // namespace

namespace {

TEST_F(CaseLoader, AStudyIsReadAsTheDeckItTranslatesTo) {
    const std::string folder = std::string(ZAN_SOURCE_DIR) + "/tests/zanl/";
    const zan::CaseSpec study = readDeck(folder + "ow.zanl");
    const zan::CaseSpec deck = readDeck(folder + "ow.dat");
    EXPECT_EQ(study.deckPath, folder + "ow.zanl");
    EXPECT_EQ(study.title, deck.title);
    EXPECT_EQ(study.grid.ni, deck.grid.ni);
    EXPECT_EQ(study.grid.nk, deck.grid.nk);
    EXPECT_EQ(study.startYear, deck.startYear);

    // A deck error inside the translated deck points at the translated line.
    const std::string path = file("bad_set.zanl", "defaults simulator\nset *POR *CON 0.2\n");
    EXPECT_EQ(deckErrorOf([&] { readDeck(path); }), path + " (translated deck):1: keyword *POR before *GRID");
}

}  // namespace

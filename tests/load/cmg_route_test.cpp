// CMG STARS decks through the case loader: the translation is read as a native deck into the model
// it chose, untranslated features are listed, and errors in the written text name the translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "deck/keyword_sets.hpp"
#include "deck/reader_fixture.hpp"
#include "load/case_loader.hpp"
#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"
#include "translate/cmg_translate.hpp"

namespace {

using zan::deckread::readDeck;
using zan::testing::deckErrorOf;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CmgRoute : public zan::testing::ScratchFolderTest {};

TEST_F(CmgRoute, HandWrittenStarsDecksReadIntoTheirModels) {
    struct Case {
        const char* deck;
        zan::ModelFamily model;
    };
    for (const Case& c : std::vector<Case>{{"cmg_stars_hot_water_si.dat", zan::ModelFamily::Steam},
                                           {"cmg_stars_hot_water_field.dat", zan::ModelFamily::Steam}}) {
        const std::string path = zan::testing::sourcePath(std::string("tests/translate/") + c.deck);
        const std::string error = deckErrorOf([&] {
            const zan::CaseSpec spec = readDeck(path);
            EXPECT_EQ(spec.fluid.modelKind, c.model) << c.deck;
        });
        EXPECT_EQ(error, "no error") << c.deck;
    }
    const zan::CaseSpec spec =
        readDeck(zan::testing::sourcePath("tests/translate/cmg_stars_hot_water_si.dat"));
    EXPECT_EQ(spec.title, "Hot water, SPE 4 style: it's a small test");
}

TEST_F(CmgRoute, UntranslatedFeaturesAndErrorsInTheTranslation) {
    const std::string head = "RESULTS SIMULATOR STARS\n*INUNIT *SI\n";
    const std::string path = file("stars.dat", head + "*FOOBAR 1\n*INUNIT *LAB\n");
    const std::string listed = path +
                               ": the CMG STARS deck uses features that are not translated:\n"
                               "  ? FOOBAR: STARS keyword not translated yet\n"
                               "  I/O INUNIT LAB: unit system not translated (SI and FIELD are)\n"
                               "  MODEL MODEL: no MODEL nc ny nx nw\n"
                               "  ROCKFLUID SWT: rock type 1 without *SWT";
    EXPECT_EQ(deckErrorOf([&] { readDeck(path); }), listed);
    const auto run =
        zan::testing::runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "run").string()}, {});
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(listed), std::string::npos) << run.out << run.err;

    // A malformed value stops the translation at its source line.
    const std::string bad = file("bad.dat", head + "*GRID *CART 2 1 1\n*BSWCON *CON x\n");
    EXPECT_EQ(deckErrorOf([&] { readDeck(bad); }), bad + ":4: BSWCON: number expected, found 'x'");

    // An error of the native reader in the written text is located in the translation.
    std::string deck = readText(zan::testing::sourcePath("tests/translate/cmg_stars_hot_water_field.dat"));
    deck.erase(deck.find("*GEOMETRY"), deck.find("*WELL") - deck.find("*GEOMETRY"));
    const std::string noGeometry = file("nogeo.dat", deck);
    const std::string native = zan::deckimport::translateCmgDeck(noGeometry, zan::deckimport::CmgStars,
                                                                 zan::deckread::knownKeywords())
                                   .deck;
    // The reader places the error at the perforation row, the line after *PERF.
    const int line =
        2 + static_cast<int>(std::count(native.begin(), native.begin() + native.find("*PERF"), '\n'));
    EXPECT_EQ(deckErrorOf([&] { readDeck(noGeometry); }),
              noGeometry + " (translated STARS deck):" + std::to_string(line) +
                  ": *PERF *GEO needs a preceding *GEOMETRY");
}

}  // namespace

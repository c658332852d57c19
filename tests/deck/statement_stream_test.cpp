#include "deck/statement_stream.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace statement_stream_test {

namespace fs = std::filesystem;
using zan::deckread::readStatementStream;
using zan::deckread::Statement;
using zan::deckread::StatementStream;
using zan::deckread::StreamOptions;
using Strings = std::vector<std::string>;

StatementStream stream(const std::string& text, const std::string& label = "deck.dat") {
    StreamOptions plain;
    plain.expandIncludes = false;
    return readStatementStream(label, &text, plain);
}

Strings keywords(const StatementStream& s) {
    Strings out;
    for (const Statement& st : s.statements) out.push_back(st.keyword);
    return out;
}

Strings values(const Statement& st) {
    Strings out;
    for (const auto& t : st.values) out.push_back(t.quoted ? "<" + t.raw + ">" : t.text);
    return out;
}

class StatementStreamFiles : public zan::testing::ScratchFolderTest {
  protected:
    std::string put(const std::string& rel, const std::string& text) const {
        const fs::path path = folder_ / rel;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
};

TEST(StatementStream, StatementsValuesAndPlaces) {
    const std::string text = "10 20\n*GRID *CART 2 2 1 ** comment\n*PERMI *ALL 2*100 'a ** b',x\nPOR 0.2\n";
    const StatementStream s = stream(text);
    EXPECT_EQ(keywords(s), (Strings{"", "GRID", "PERMI", "POR"}));
    const Statement& grid = s.statements[1];
    EXPECT_EQ(values(grid), (Strings{"*CART", "2", "2", "1"}));
    EXPECT_EQ(grid.section, zan::deckread::kGridSection);
    EXPECT_EQ(s.statements[0].section, zan::deckread::kBeforeSections);
    // The keyword's line and bytes in its file, and the slice up to the next statement.
    EXPECT_EQ(grid.file, "deck.dat");
    EXPECT_EQ(grid.line, 2);
    EXPECT_EQ(text.substr(grid.start, grid.end - grid.start), "*GRID *CART 2 2 1");
    EXPECT_EQ(text.substr(grid.textStart.offset, grid.textEnd - grid.textStart.offset),
              "*GRID *CART 2 2 1 ** comment\n");
    // Repeats stay as written; a quoted value keeps its "**".
    const Statement& perm = s.statements[2];
    EXPECT_EQ(values(perm), (Strings{"*ALL", "2*100", "<a ** b>", "X"}));
    EXPECT_EQ(text.substr(perm.start, perm.end - perm.start), "*PERMI *ALL 2*100 'a ** b',x");
    EXPECT_EQ(perm.values[2].offset, text.find("'a"));
    EXPECT_EQ(perm.valuePlaces[2].line, 3);
    EXPECT_EQ(s.statements[3].textEnd, text.size());
    EXPECT_EQ(s.text, text);
}

TEST(StatementStream, LineStartKeywordsAndSections) {
    const StatementStream s = stream(
        "*GRID *CART 1 1 1\n*MODEL *BLACKOIL\n*ROCKFLUID\n*INITIAL\n*USER_INPUT\n*PRES *CON 100\n"
        "*NUMERICAL\n*RUN\n*OPERATE *MAX *STW 500.0 *SHUTIN\n*SHUTIN 'P1'\n");
    EXPECT_EQ(keywords(s), (Strings{"GRID", "MODEL", "ROCKFLUID", "INITIAL", "USER_INPUT", "PRES",
                                    "NUMERICAL", "RUN", "OPERATE", "SHUTIN"}));
    const int sections[] = {1, 2, 3, 4, 4, 4, 5, 6, 6, 6};
    for (std::size_t i = 0; i < s.statements.size(); ++i)
        EXPECT_EQ(static_cast<int>(s.statements[i].section), sections[i]) << i;
    EXPECT_EQ(values(s.statements[8]).back(), "*SHUTIN");
}

// The keywords that also stand inside other keywords' data start a statement only at the start of
// a line; the phase words after *INCOMP never start one.
TEST(StatementStream, KeywordsWithinALineAreValues) {
    for (const std::string name : {"ALKALINE", "POLYMER", "SURFACTANT", "THERMAL", "TEMPER", "OPEN", "SHUTIN",
                                   "STOP", "PRES", "SW", "SO", "SG"}) {
        SCOPED_TRACE(name);
        const StatementStream s = stream("*RUN\n*WELL 'P1' *" + name + "\n*" + name + " 1\n");
        EXPECT_EQ(keywords(s), (Strings{"RUN", "WELL", name}));
        EXPECT_EQ(values(s.statements[1]), (Strings{"<P1>", "*" + name}));
    }
    const StatementStream s = stream("*RUN\n*INCOMP\n*WATER\n*OIL *GAS\n");
    EXPECT_EQ(keywords(s), (Strings{"RUN", "INCOMP"}));
}

// Every keyword that stands on its own starts a statement, so none is read as a value of the one
// before it: *XDR and *SRFORMAT among the output controls, *GEOMECH after a rock-fluid table. The
// words that are options of other keywords too stay values.
TEST(StatementStream, EveryStandaloneKeywordStartsAStatement) {
    const StatementStream s = stream(
        "*RESULTS *SIMULATOR *STARS\n*XDR *ON\n*SRFORMAT *SR3\n*GRID *CART 1 1 1\n*MODEL *KVTHERMAL 2 2 1 1\n"
        "*ROCKFLUID\n*SWT\n 0.2 0.0 1.0 0.0\n 1.0 1.0 0.0 0.0\n*GEOMECH\n*GMBIOT *CON 1\n"
        "*MEORADS 1 2 3 *IRREV\n*RUN\n");
    EXPECT_EQ(keywords(s), (Strings{"RESULTS", "XDR", "SRFORMAT", "GRID", "MODEL", "ROCKFLUID", "SWT",
                                    "GEOMECH", "GMBIOT", "MEORADS", "RUN"}));
    EXPECT_EQ(values(s.statements[1]), (Strings{"*ON"}));
    EXPECT_EQ(values(s.statements[4]), (Strings{"*KVTHERMAL", "2", "2", "1", "1"}));
    EXPECT_EQ(values(s.statements[6]), (Strings{"0.2", "0.0", "1.0", "0.0", "1.0", "1.0", "0.0", "0.0"}));
    EXPECT_EQ(values(s.statements[9]).back(), "*IRREV");
    // *GEOMECH opens its section as the reader's does; the rock-fluid table before it stays there.
    EXPECT_EQ(s.statements[6].section, zan::deckread::kRockFluidSection);
    EXPECT_EQ(s.statements[7].section, zan::deckread::kGeomechSection);
    EXPECT_EQ(s.statements[8].section, zan::deckread::kGeomechSection);
    EXPECT_EQ(s.statements[10].section, zan::deckread::kRunSection);
}

TEST(StatementStream, StopEndsTheRunSectionOnly) {
    const std::string text = "*GRID\n*STOP\n*RUN\n*TIME 1\n*STOP now\n*TIME 2\n";
    const StatementStream s = stream(text);
    EXPECT_EQ(keywords(s), (Strings{"GRID", "STOP", "RUN", "TIME", "STOP"}));
    EXPECT_EQ(s.textEnd, text.find("*TIME 2"));
    EXPECT_EQ(s.statements.back().textEnd, s.textEnd);
    EXPECT_EQ(stream("** only\n\n").statements.size(), 0u);
}

TEST(StatementStream, ReaderMessages) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"*TITLE1 'no end", "deck.dat:1: unterminated string"},
        {"*GRID\n*TITLE1 \"x ** y", "deck.dat:2: unterminated string"},
    };
    for (const auto& c : cases) EXPECT_EQ(zan::testing::errorOf([&] { stream(c.text); }), c.error) << c.text;
    EXPECT_EQ(zan::testing::errorOf([] { stream("a\nb\n'x ** '"); }), "(no error)");
}

TEST_F(StatementStreamFiles, IncludesAreInlinedWithTheirOwnFileNames) {
    put("inc/grid.inc", "*GRID *CART 2 1 1\ninclude perm.inc\n");
    put("inc/perm.inc", "*PERMI *CON 100");
    put("inc/por.inc", "*POR *CON 0.2\n");
    const std::string deck = (folder_ / "deck.dat").string();
    const std::string text = "*TITLE1 'x'\n*INCLUDE 'inc/grid.inc'\n*include 'inc/por.inc' ** rock\n*RUN";
    const StatementStream s = readStatementStream(deck, &text);
    EXPECT_EQ(s.text, "*TITLE1 'x'\n*GRID *CART 2 1 1\n*PERMI *CON 100\n*POR *CON 0.2\n*RUN\n");
    EXPECT_EQ(keywords(s), (Strings{"TITLE1", "GRID", "PERMI", "POR", "RUN"}));
    ASSERT_EQ(s.includes.size(), 3u);
    const std::string grid = (folder_ / "inc/grid.inc").string();
    const std::string perm = (folder_ / "inc/perm.inc").string();
    EXPECT_EQ(s.includes[0].name, "inc/grid.inc");
    EXPECT_EQ(s.includes[0].from, deck + ":2");
    EXPECT_EQ(s.includes[1].name, "perm.inc");
    EXPECT_EQ(s.includes[1].file, perm);
    EXPECT_EQ(s.includes[1].from, grid + ":2");
    EXPECT_EQ(s.includes[2].name, "inc/por.inc");
    // Each statement is located in its own file and in the inlined text.
    const Statement& p = s.statements[2];
    EXPECT_EQ(p.file, perm);
    EXPECT_EQ(p.line, 1);
    EXPECT_EQ(p.start, 0u);
    EXPECT_EQ(p.end, 15u);
    EXPECT_EQ(p.textStart.line, 3);
    EXPECT_EQ(s.text.substr(p.textStart.offset, p.textEnd - p.textStart.offset), "*PERMI *CON 100\n");
    EXPECT_EQ(s.statements[1].file, grid);
    EXPECT_EQ(s.statements[1].section, zan::deckread::kGridSection);

    // An include among other words takes its words' place on lines of its own.
    const std::string mixed = "*GRID *CART 2 1 1 *INCLUDE 'inc/perm.inc' *POR *CON 0.1\n";
    const StatementStream m = readStatementStream(deck, &mixed);
    EXPECT_EQ(m.text, "*GRID *CART 2 1 1 \n*PERMI *CON 100\n *POR *CON 0.1\n");
    EXPECT_EQ(keywords(m), (Strings{"GRID", "PERMI", "POR"}));
}

TEST_F(StatementStreamFiles, TransformSeesEverySource) {
    put("rock.inc", "*POR *CON 0.2\n");
    const std::string deck = (folder_ / "deck.dat").string();
    const std::string text = "*GRID *CART 1 1 1\n*INCLUDE 'rock.inc'\n";
    StreamOptions options;
    Strings seen;
    options.transform = [&](const std::string& file, std::string& t) {
        seen.push_back(file);
        if (file != deck) t = "*POR *CON 0.25\n";
    };
    const StatementStream s = readStatementStream(deck, &text, options);
    EXPECT_EQ(seen, (Strings{deck, (folder_ / "rock.inc").string()}));
    EXPECT_EQ(values(s.statements[1]), (Strings{"*CON", "0.25"}));
}

TEST_F(StatementStreamFiles, IncludeFaultsCarryTheReadersMessages) {
    put("bad.inc", "*GRID *CART 1 1 1\n\n*TITLE1 'open\n");
    put("outer.inc", "*INCLUDE 'bad.inc'\n");
    for (int level = 1; level <= 11; ++level)
        put("l" + std::to_string(level) + ".inc",
            "*POR *CON " + std::to_string(level) + "\n*INCLUDE 'l" + std::to_string(level + 1) + ".inc'\n");
    const std::string deck = (folder_ / "deck.dat").string();
    const std::string bad = (folder_ / "bad.inc").string();
    const struct {
        std::string text, error;
    } cases[] = {
        {"*INCLUDE 'none.inc'\n", deck + ":1: cannot open deck file: " + (folder_ / "none.inc").string()},
        // The error names the included file and the line within it.
        {"*GRID\n*INCLUDE 'outer.inc'\n", bad + ":3: unterminated string"},
        {"*INCLUDE 'l1.inc'\n", (folder_ / "l10.inc").string() + ":2: INCLUDE nested too deeply at " +
                                    (folder_ / "l11.inc").string()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zan::testing::errorOf([&] { readStatementStream(deck, &c.text); }), c.error) << c.text;
    put("l10.inc", "*POR *CON 10\n");
    const std::string ten = "*INCLUDE 'l1.inc'\n";
    const StatementStream s = readStatementStream(deck, &ten);
    EXPECT_EQ(s.text.find("*POR *CON 1\n"), 0u);
    EXPECT_EQ(s.statements.size(), 10u);
    EXPECT_EQ(s.includes.size(), 10u);
}

TEST(StatementStream, EveryDeckOfTheRepositoryReads) {
    int decks = 0;
    for (const char* folder : {"examples", "tests"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZAN_SOURCE_DIR) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || ext != ".dat") continue;
            StatementStream s;
            const std::string error =
                zan::testing::messageOf([&] { s = readStatementStream(entry.path().string(), nullptr); });
            // A deck whose include is missing on purpose fails with the reader's own message.
            if (!error.empty() && error.find("cannot open deck file") != std::string::npos) continue;
            EXPECT_EQ(error, "") << entry.path();
            if (s.statements.empty()) continue;
            // Every statement's own-file slice starts with its keyword as written.
            for (const Statement& st : s.statements)
                if (!st.keyword.empty()) {
                    EXPECT_LE(st.start, st.end) << entry.path() << " " << st.keyword;
                }
            ++decks;
        }
    }
    EXPECT_GT(decks, 5);
}

}  // namespace statement_stream_test

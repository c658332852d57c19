/*
 * Checks the reader that cuts deck text into statements and the helpers that take values out of
 * them. splitStatements gives each statement a keyword, its values, a section number and its span
 * in the text; ValueCursor, readWellList and leadingNumber then work on those values. Number
 * parsing and writing are tested separately, and the last test reads every deck below the examples
 * and tests folders. That one depends on ZAN_SOURCE_DIR pointing at the source tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designer/statements.hpp"

using studio::ImportStatement;
using studio::ImportToken;

namespace {

// For tests that do not look at where reading stopped; those that do call splitStatements
// themselves.
std::vector<ImportStatement> split(const std::string& text) {
    std::size_t end = 0;
    return studio::splitStatements(text, end);
}

std::vector<std::string> texts(const std::vector<ImportToken>& tokens) {
    std::vector<std::string> out;
    for (const ImportToken& t : tokens) out.push_back(t.text);
    return out;
}

// Copies the statement's own token container into a vector so both kinds are compared alike.
std::vector<std::string> texts(const studio::ImportTokens& tokens) {
    return texts(tokens.toVector());
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(DeckStatements, StartsRepeatsAndSections) {
    // Values before any keyword form a statement with an empty keyword, and POR starts one without
    // its star.
    const auto s = split("10 20\n*GRID *CART 2 2 1\n*PERMI *ALL 2*100 2*50.5\nPOR 0.2\n");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].keyword, "");
    EXPECT_EQ(texts(s[0].values), (Strings{"10", "20"}));
    EXPECT_EQ(s[1].keyword, "GRID");
    EXPECT_EQ(s[1].section, 1);
    // The raw form keeps the star, and keywordName removes it.
    EXPECT_EQ(s[1].values[0].raw, "*CART");
    EXPECT_EQ(studio::keywordName(s[1].values[0]), "CART");
    // A repeat count is expanded into separate values: 2*100 becomes 100 and 100.
    EXPECT_EQ(texts(s[2].values), (Strings{"*ALL", "100", "100", "50.5", "50.5"}));
    EXPECT_EQ(s[3].keyword, "POR");
    // The spans of neighbouring statements touch, so no text falls between them.
    EXPECT_EQ(s[0].end, s[1].start);

    const auto r = split("*POR *ALL 2*0.1 0*5 2*ABC 3* '2*5' -2*1 1.5*2 2000000000*0");
    ASSERT_EQ(r.size(), 1u);
    // *ALL, two values from 2*0.1, six that are not expanded and the oversized count make ten.
    ASSERT_EQ(r[0].values.size(), 10u);
    EXPECT_EQ(r[0].values[1].text, "0.10000000000000001");
    EXPECT_EQ(r[0].values[2].text, "0.10000000000000001");
    // A repeat needs a positive whole count and a number after the star. A zero, negative or
    // fractional count, a word, an empty value or quotes leave the token as one value.
    EXPECT_EQ(texts({r[0].values.begin() + 3, r[0].values.begin() + 9}),
              (Strings{"0*5", "2*ABC", "3*", "2*5", "-2*1", "1.5*2"}));
    // A count above 10^8 stays one value, so the statement is kept as it was written.
    EXPECT_EQ(r[0].values[9].text, "2000000000*0");

    // *SHUTIN further along a line is a value of *OPERATE; at the start of a line it begins its
    // own statement.
    const auto o = split("*OPERATE *MAX *STW 500.0 *SHUTIN\n*SHUTIN 'P1'\n");
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].values.back().text, "*SHUTIN");
    EXPECT_EQ(o[1].keyword, "SHUTIN");
}

TEST(DeckStatements, StopEndsTheRunSectionOnly) {
    const std::string text = "*GRID\n*STOP\n*RUN\n*TIME 1\n*STOP now\n*TIME 2\n";
    std::size_t end = 0;
    const auto s = studio::splitStatements(text, end);
    // *GRID, *STOP, *RUN, *TIME 1 and the second *STOP. The *TIME 2 after it is not read.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[1].keyword, "STOP");
    EXPECT_EQ(s[1].section, 1);
    EXPECT_EQ(s[4].keyword, "STOP");
    EXPECT_EQ(s[4].section, 6);
    // Reading ends after the whole *STOP line, including the word that follows the keyword.
    EXPECT_EQ(end, text.find("*TIME 2"));
    EXPECT_EQ(s[4].end, end);

    // Starts at 1 so the check shows that the position is set even when there are no statements: 7
    // characters and two line ends make 9.
    std::size_t none = 1;
    EXPECT_TRUE(studio::splitStatements("** only\n\n", none).empty());
    EXPECT_EQ(none, 9u);
}

// The designer has no geomechanics section: *GEOMECH and its statements count for the section
// before them wherever it stands, and the sections after it are their own again.
TEST(DeckStatements, GeomechStatementsStayInTheSectionBefore) {
    const struct {
        const char* text;
        std::vector<int> sections;
    } cases[] = {
        {"*GRID *CART 1 1 1\n*ROCKFLUID\n*SWT\n0.2 0 1 0\n*GEOMECH\n*GMBIOT *CON 1\n*RUN\n",
         {1, 3, 3, 3, 3, 6}},
        {"*GRID *CART 1 1 1\n*GEOMECH\n*GMBIOT *CON 1\n*NUMERICAL\n*DTMAX 1\n*RUN\n", {1, 1, 1, 5, 5, 6}},
        {"*GEOMECH\n*GMBIOT *CON 1\n*GRID *CART 1 1 1\n", {0, 0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<int> sections;
        // One number per statement in deck order, so a single comparison covers both where a
        // section begins and how far it reaches.
        for (const ImportStatement& st : split(c.text)) sections.push_back(st.section);
        EXPECT_EQ(sections, c.sections) << c.text;
    }
}

// The section keywords as the designer maps them: its six sections, *GEOMECH none of them; the
// ones without values are written by the deck writer itself.
TEST(DeckStatements, SectionKeywordsOfTheDesigner) {
    const struct {
        const char* keyword;
        int section;
        bool bare;
    } cases[] = {
        {"GRID", 1, false},     {"MODEL", 2, false},  {"ROCKFLUID", 3, true}, {"INITIAL", 4, true},
        {"NUMERICAL", 5, true}, {"RUN", 6, true},     {"GEOMECH", 0, false},  {"STOP", 0, false},
        {"POR", 0, false},      {"TITLE1", 0, false}, {"grid", 0, false},     {"", 0, false},
    };
    // Keywords are passed without their star and in upper case; "grid" opens nothing. Section 0
    // means that the keyword opens none.
    for (const auto& c : cases) {
        EXPECT_EQ(studio::designerSectionOpenedBy(c.keyword), c.section) << c.keyword;
        EXPECT_EQ(studio::bareSectionKeyword(c.keyword), c.bare) << c.keyword;
    }
}

TEST(DeckNumbers, ParseAndWrite) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"1", true, 1},       {"-2.5", true, -2.5}, {"+.5", true, 0.5}, {"5.", true, 5},
                 {"1E-3", true, 1e-3}, {"0x10", true, 16},   {"", false, 0},     {".", false, 0},
                 {"+", false, 0},      {"+-1", false, 0},    {"1d3", false, 0},  {"abc", false, 0},
                 {"2*3", false, 0}};
    for (const auto& c : cases) {
        // A value that none of the rows expects, so an accepted number that was not stored shows
        // up.
        double v = -99;
        EXPECT_EQ(studio::parseNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double inf = 0;
    // A number too large for a double is accepted and becomes infinity, so a caller that needs a
    // finite value has to check for it.
    EXPECT_TRUE(studio::parseNumber("1e999", inf));
    EXPECT_TRUE(std::isinf(inf));

    // fullNumberText writes up to 17 significant digits, and shortestNumberText only as many as
    // are needed to read the same value back. The first is the form that expanded repeats get.
    EXPECT_EQ(studio::fullNumberText(0.1), "0.10000000000000001");
    EXPECT_EQ(studio::fullNumberText(100), "100");
    EXPECT_EQ(studio::fullNumberText(1e21), "1e+21");
    EXPECT_EQ(studio::shortestNumberText(0.1), "0.1");
    EXPECT_EQ(studio::shortestNumberText(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(studio::shortestNumberText(2.5e-7), "2.5e-07");
    // A negative zero is zero; "-0" would read as a negative value rounded away.
    EXPECT_EQ(studio::shortestNumberText(-0.0), "0");
    EXPECT_EQ(studio::shortestNumberText(-0.1), "-0.1");
}

// The reads share one cursor and depend on their order. A number that does not fit an int is
// passed over when it throws, while a token of the wrong kind stays for the next read.
TEST(DeckValues, CursorReaders) {
    const auto s = split("*DTWELL 3 3.0 3.5 '3' *WATER '*WATER' 3000000000\n1 2\n3\n");
    ASSERT_EQ(s.size(), 1u);
    studio::ValueCursor c(s[0]);
    EXPECT_EQ(c.readInt(), 3);
    EXPECT_EQ(c.readInt(), 3);
    EXPECT_THROW(c.readInt(), studio::Unsupported);  // 3.5
    EXPECT_THROW(c.readInt(), studio::Unsupported);  // a quoted 3, which stays at the cursor
    EXPECT_EQ(c.readString(), "3");
    EXPECT_THROW(c.readString(), studio::Unsupported);  // *WATER is a keyword
    // Succeeds because the failed readString left *WATER at the cursor. The quoted '*WATER' after
    // it is a string in spite of its star.
    EXPECT_TRUE(c.acceptKeyword("WATER"));
    EXPECT_EQ(c.readString(), "*WATER");
    try {
        c.readInt();  // beyond 32 bits
        ADD_FAILURE();
    } catch (const studio::Unsupported& e) {
        // The message is just the keyword of the statement.
        EXPECT_STREQ(e.what(), "*DTWELL");
    }
    // The line breaks of the deck decide the rows: 1 2 is one row and 3 the next. Reading starts
    // after 3000000000, which the failed readInt passed over.
    const studio::Table rows = c.readRows();
    EXPECT_EQ(rows, (studio::Table{{1, 2}, {3}}));
    EXPECT_TRUE(c.atEnd());
    EXPECT_THROW(c.readNumber(), studio::Unsupported);

    const auto t = split("*TITLE1 a 'b c' *K");
    studio::ValueCursor r(t[0]);
    // Quotes and stars are put back, so the text reads as it was typed. The second call finds
    // nothing and gives an empty string.
    EXPECT_EQ(r.restText(), "a 'b c' *K");
    EXPECT_EQ(r.restText(), "");

    // Text without a leading number counts as 0, and 12abc gives 12; only an empty value list
    // throws.
    EXPECT_EQ(studio::leadingNumber(t[0].values, "TITLE1"), 0.0);
    EXPECT_EQ(studio::leadingNumber(split("*DTWELL 12abc")[0].values, "DTWELL"), 12.0);
    EXPECT_THROW(studio::leadingNumber({}, "Z"), studio::Unsupported);
}

TEST(DeckValues, WellListsAndRegions) {
    const auto s = split("*SHUTIN 'A' 1 7 *X\n'B'");
    std::size_t stop = 0;
    const std::map<int, std::string> numbers{{1, "W1"}};
    // 1 is looked up in the map and becomes W1. 7 is not in it, so the list ends there and stop is
    // the index of that value, 2.
    EXPECT_EQ(studio::readWellList(s[0], 0, numbers, stop), (Strings{"A", "W1"}));
    EXPECT_EQ(stop, 2u);
    const auto big = split("*SHUTIN 99999999999");
    // A number too large for an int throws instead of ending the list as 7 does.
    EXPECT_THROW(studio::readWellList(big[0], 0, numbers, stop), studio::Unsupported);

    studio::BuilderModel m;
    // The index counts from 0, so asking for 2 needs three regions. The one in between is a Corey
    // region, while the requested one is set up for tables.
    studio::satRegionAt(m, 2);
    ASSERT_EQ(m.rockFluid.sat.size(), 3u);
    EXPECT_TRUE(m.rockFluid.sat[1].corey);
    EXPECT_FALSE(m.rockFluid.sat[2].corey);
    EXPECT_EQ(m.rockFluid.sat[2].npts, 11);
}

TEST(DeckStatements, EveryDeckOfTheRepositoryReads) {
    namespace fs = std::filesystem;
    int decks = 0;
    for (const char* folder : {"examples", "tests"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZAN_SOURCE_DIR) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".dat" && ext != ".inc")) continue;
            // Binary mode leaves the line ends as they are in the file, so the splitter sees the
            // same bytes.
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::size_t end = 0;
            std::vector<ImportStatement> statements;
            // Stops at the first deck that throws and names it.
            ASSERT_NO_THROW(statements = studio::splitStatements(text.str(), end)) << entry.path();
            EXPECT_FALSE(statements.empty()) << entry.path();
            ++decks;
        }
    }
    // Without this the test would also pass if the search found no decks at all.
    EXPECT_GT(decks, 5);
}

// The ECLIPSE-format input stack: tokens, nesting, free-text lines, numbers, record items, unit
// sets and INCLUDE lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "geo/deck_input.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace zan::geo {
namespace {

using zan::testing::errorOf;

class EclInputTokenizer : public zan::testing::ScratchFolderTest {
  protected:
    // Every token of `text` as "text|flags" with q quoted, s slash and l line start.
    std::vector<std::string> tokensOf(const std::string& text) {
        DeckInput in;
        in.open(file("deck.inc", text));
        std::vector<std::string> out;
        for (DeckToken t = in.nextToken(); !t.endOfInput; t = in.nextToken())
            out.push_back(t.text + "|" + (t.quoted ? "q" : "") + (t.slash ? "s" : "") +
                          (t.lineStart ? "l" : ""));
        return out;
    }
};

TEST_F(EclInputTokenizer, SplitsTextByTheEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> tokens;
    };
    const std::vector<Case> cases = {
        {"keyword with comment, then next line",
         "PORO -- porosity\n0.2 0.3 /\n",
         {"PORO|l", "0.2|l", "0.3|", "/|s"}},
        {"quoted, repeat, comma, number, slash", "'F A' 3*,0.5 /", {"F A|ql", "3*|", "0.5|", "/|s"}},
        {"two dashes inside a word", "A--B C --D\nE", {"A--B|l", "C|", "E|l"}},
        {"count, star and value in one token", "2*1D2/", {"2*1D2|l", "/|s"}},
        {"text after a slash is dropped", "1 / 2 3\n4", {"1|l", "/|s", "4|l"}},
        {"quoted string over two lines", "'two\nlines' X", {"two\nlines|ql", "X|"}},
        {"two quotes in a row are no escape", "'a''b'", {"a|ql", "b|q"}},
        {"quotes of the other kind inside", "'say \"hi\"' \"it's\"", {"say \"hi\"|ql", "it's|q"}},
        {"CRLF line ends", "A\r\nB C\r\n/\r\n", {"A|l", "B|l", "C|", "/|sl"}},
        {"last line without a line feed", "X Y", {"X|l", "Y|"}},
        {"empty file", "", {}},
        {"comment to the end of the file", "A -- no line feed", {"A|l"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokensOf(c.text), c.tokens) << c.name;
}

TEST_F(EclInputTokenizer, CountsLinesAndReportsWhereItIs) {
    DeckInput in;
    const std::string path = file("deck.inc", "A\n'x\ny' B\nC\n");
    in.open(path);
    EXPECT_EQ(in.nextToken().text, "A");
    EXPECT_EQ(in.where(), path + ":1");
    EXPECT_EQ(in.nextToken().text, "x\ny");  // the line feed inside the string is not counted
    EXPECT_EQ(in.where(), path + ":2");
    EXPECT_EQ(in.nextToken().text, "B");
    EXPECT_EQ(in.nextToken().text, "C");
    EXPECT_EQ(in.where(), path + ":3");
    EXPECT_TRUE(in.nextToken().endOfInput);
    EXPECT_EQ(in.where(), "end of input");
    EXPECT_TRUE(in.empty());
}

TEST_F(EclInputTokenizer, UnterminatedStringIsLocated) {
    DeckInput in;
    const std::string path = file("deck.inc", "A\n\n 'open\n");
    in.open(path);
    in.nextToken();
    EXPECT_EQ(errorOf([&] { in.nextToken(); }), path + ":3: unterminated string");
}

TEST_F(EclInputTokenizer, IncludedFilesNestAndPopInPlace) {
    DeckInput in;
    in.open(file("outer.inc", "A B\nC"));
    EXPECT_EQ(in.nextToken().text, "A");
    in.open(file("inner.inc", "X\n"));
    const DeckToken x = in.nextToken();
    EXPECT_EQ(x.text, "X");
    EXPECT_TRUE(x.lineStart);
    EXPECT_EQ(in.currentFile(), (folder_ / "inner.inc").string());
    const DeckToken b = in.nextToken();  // back in the outer file, right after A
    EXPECT_EQ(b.text, "B");
    EXPECT_FALSE(b.lineStart);
    EXPECT_EQ(in.nextToken().text, "C");
}

TEST_F(EclInputTokenizer, TheTwentyFirstNestedFileIsTooDeep) {
    DeckInput in;
    const std::string path = file("level.inc", "A\n");
    for (int n = 0; n < 21; ++n) in.open(path);
    EXPECT_EQ(errorOf([&] { in.open(path); }), "INCLUDE nested too deeply at " + path);
    EXPECT_EQ(errorOf([&] { DeckInput().open(path + ".missing"); }), "cannot open " + path + ".missing");
    EXPECT_EQ(in.nextToken().text, "A");  // the stack is unchanged by the refused open
}

TEST_F(EclInputTokenizer, ReadsAFreeTextLineWithAnApostrophe) {
    DeckInput in;
    in.open(file("deck.data", "TITLE -- the title\r\nBob's field\r\nDIMENS\n"));
    EXPECT_EQ(in.nextToken().text, "TITLE");
    EXPECT_EQ(in.readLine(), std::optional<std::string>(" -- the title"));
    EXPECT_EQ(in.readLine(), std::optional<std::string>("Bob's field"));
    const DeckToken t = in.nextToken();
    EXPECT_EQ(t.text, "DIMENS");
    EXPECT_TRUE(t.lineStart);
    EXPECT_EQ(in.readLine(), std::optional<std::string>(""));
    EXPECT_EQ(in.readLine(), std::nullopt);
}

TEST(EclInputUpper, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(upper("pvt-m"), "PVT-M");
    EXPECT_EQ(upper("\xc3\xa9t\xc3\xa9"), "\xc3\xa9T\xc3\xa9");
}

TEST(EclInputNumbers, ReadsFortranNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1.5D+03", true, 1500.0}, {"1.5d3", true, 1500.0}, {"1.5E3", true, 1500.0}, {"+2", true, 2.0},
        {"-.5", true, -0.5},       {"2.", true, 2.0},       {"1D", false, 1.0},      {"++2", false, -7.0},
        {" 1", false, -7.0},       {"", false, -7.0},       {"0x10", false, 0.0},    {"3*", false, 3.0},
        {"abc", false, -7.0},
    };
    for (const Case& c : cases) {
        double v = -7.0;
        EXPECT_EQ(parseFortranNumber(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // Values that are not finite are refused with their reason; a finite prefix is still delivered.
    const Case notFinite[] = {{"inf", false, -7.0},   {"nan", false, -7.0},    {"-INF", false, -7.0},
                              {"1e309", false, -7.0}, {"1D309", false, -7.0},  {"+nan", false, -7.0},
                              {"2x", false, 2.0},     {"1.#QNAN", false, 1.0}, {"1e-400", true, 0.0}};
    for (const Case& c : notFinite) {
        double v = -7.0;
        EXPECT_EQ(parseFortranNumber(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double v = 0.0;
    EXPECT_EQ(readFortranNumber("1D309", v), zan::NumberText::notFinite);
    EXPECT_EQ(readFortranNumber("-inf", v), zan::NumberText::notFinite);
    EXPECT_EQ(readFortranNumber("0x10", v), zan::NumberText::notNumber);
}

TEST_F(EclInputTokenizer, RecordTokensBecomeItems) {
    struct Case {
        const char* record;
        std::vector<std::string> items;  // "*" for a defaulted item, 'q' prefix for a quoted one
    };
    const std::vector<Case> cases = {
        {"3* 7 /", {"*", "*", "*", "7"}},
        {"2.7*1 /", {"1", "1"}},
        {"0*1 /", {"0*1"}},
        {"2*0.25 /", {"0.25", "0.25"}},
        {"* /", {"*"}},
        {"A* *A '3*2' /", {"A*", "*A", "q3*2"}},
        {"'Bob field' /", {"qBob field"}},
        {"/", {}},
    };
    for (const Case& c : cases) {
        DeckInput in;
        in.open(file("rec.inc", c.record));
        std::vector<RecordItem> items;
        for (DeckToken t = in.nextToken(); !t.slash; t = in.nextToken()) appendRecordItems(t, items);
        std::vector<std::string> got;
        for (const RecordItem& i : items) got.push_back(i.defaulted ? "*" : (i.quoted ? "q" : "") + i.text);
        EXPECT_EQ(got, c.items) << c.record;
    }
}

TEST(EclInputItems, TextFallsBackForMissingAndDefaultedItems) {
    const std::vector<RecordItem> items = {{false, "a", false}, {true, "", false}};
    EXPECT_EQ(itemText(items, 0, "x"), "a");
    EXPECT_EQ(itemText(items, 1, "x"), "x");
    EXPECT_EQ(itemText(items, 5, "x"), "x");
}

TEST(EclInputUnits, UnitSetsAreTheDeckFactors) {
    struct Case {
        const char* name;
        std::vector<double> factors;
    };
    const double m = 1.0 / 86400.0;
    const std::vector<Case> cases = {
        {"FIELD",
         {0.3048, 1.8401307283333336e-06, 0.00032774128, 1.8401307283333336e-06, 6894.757293168, 86400,
          2.8530101742118243, 2.6688839796532287e-13}},
        {"LAB",
         {0.01, 2.7777777777777777e-10, 2.7777777777777777e-10, 2.7777777777777777e-10, 101325, 3600, 1000,
          2.7414535186555913e-18}},
        {"PVT-M", {1, m, m, m, 101325, 86400, 1, 1.1422722994398296e-13}},
        {"METRIC", {1, m, m, m, 100000, 86400, 1, 1.1574074074074073e-13}},
        {"field", {1, m, m, m, 100000, 86400, 1, 1.1574074074074073e-13}},
    };
    for (const Case& c : cases) {
        const ScheduleUnits u = scheduleUnits(c.name);
        const std::vector<double> got = {u.length,   u.liquidRate, u.gasRate,       u.reservoirRate,
                                         u.pressure, u.time,       u.concentration, u.connectionFactor};
        EXPECT_EQ(got, c.factors) << c.name;
    }
}

TEST(EclInputMonths, NamesThreeLetterMonths) {
    const std::pair<const char*, int> cases[] = {{"jan", 1},  {"JLY", 7},  {"Jul", 7}, {"dec", 12},
                                                 {"JULY", 0}, {"SEPT", 0}, {"", 0}};
    for (const auto& [text, month] : cases) EXPECT_EQ(monthNumber(text), month) << text;
}

TEST_F(EclInputTokenizer, IncludeLookupPrefersTheIncludingFolder) {
    std::filesystem::create_directories(folder_ / "sub");
    std::filesystem::create_directories(folder_ / "lib");
    const std::string deck = file("main.data", "");
    file("props.inc", "");
    file("sub/props.inc", "");
    file("only_main.inc", "");
    file("lib/grid.inc", "");
    const std::string including = (folder_ / "sub" / "grid.inc").string();
    const std::map<std::string, std::string> aliases = {{"LIB", (folder_ / "lib").string()}};

    IncludeLookup r = lookupInclude("props.inc", aliases, including, deck);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.path, (folder_ / "sub" / "props.inc").string());

    r = lookupInclude("only_main.inc", aliases, including, deck);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.path, (folder_ / "only_main.inc").string());

    r = lookupInclude("$lib\\grid.inc", aliases, including, deck);  // a backslash separates folders
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.name, (folder_ / "lib").string() + "\\grid.inc");

    r = lookupInclude("$NOPE/x.inc", aliases, including, deck);
    EXPECT_TRUE(r.unknownAlias);
    EXPECT_EQ(r.alias, "NOPE");
    EXPECT_EQ(r.name, "$NOPE/x.inc");

    r = lookupInclude("x.inc", aliases, including, deck);
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(r.unknownAlias);
}

}  // namespace
}  // namespace zan::geo

#include <gtest/gtest.h>

#include <omp.h>

#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace {

using zan::DeckError;
using zan::deckread::Token;
using zan::testing::readerFor;
using zan::testing::tokenAtCursor;

TEST(ReaderValues, ValueListsWithRepeats) {
    struct Case {
        const char* label;
        std::string deck;
        std::size_t count;
        std::vector<double> values;  // expected when error is empty
        std::string error;
        std::string cursorAfter;
    };
    const std::vector<Case> cases = {
        {"repeat inside list", "1 2*0.5 *POR", 3, {1, 0.5, 0.5}, "", "*POR"},
        {"values over lines", "1,\n2\n3", 3, {1, 2, 3}, "", "<end>"},
        {"quoted number is a value", "1 '2'", 2, {1, 2}, "", "<end>"},
        {"repeat fills the list", "2*7 1E-3", 3, {7, 7, 0.001}, "", "<end>"},
        {"stops at count", "1 2 3 4", 2, {1, 2}, "", "3"},
        {"zero count at end", "", 0, {}, "", ""},
        {"overflowing repeat",
         "4*1\n*POR",
         3,
         {},
         "case.dat:2: repeat count overflows the expected 3 values",
         "*POR"},
        {"overflow at end of deck",
         "1 3*1",
         3,
         {},
         "case.dat:1: repeat count overflows the expected 3 values",
         "<end>"},
        {"huge repeat count",
         "2000000000*1",
         3,
         {},
         "case.dat:1: repeat count overflows the expected 3 values",
         ""},
        {"keyword ends list", "1 2\n*POR", 3, {}, "case.dat:2: expected 3 values, found 2", "*POR"},
        {"end of deck ends list", "1\n2", 3, {}, "case.dat:2: expected 3 values, found 2", "<end>"},
        {"bare keyword ends list", "ON", 1, {}, "case.dat:1: expected 1 values, found 0", "ON"},
        {"word is a bad value", "1 abc", 2, {}, "case.dat:1: bad numeric value 'abc'", "ABC"},
        {"empty quoted is a bad value", "1 ''", 2, {}, "case.dat:1: bad numeric value ''", ""},
        {"half repeat is a bad value", "2*", 2, {}, "case.dat:1: bad numeric value '2*'", "2*"},
        {"zero repeat is a bad value", "0*5", 2, {}, "case.dat:1: bad numeric value '0*5'", "0*5"},
        {"star number is a bad value", "*5", 1, {}, "case.dat:1: bad numeric value '*5'", "*5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = c.deck.empty() ? readerFor("X") : readerFor(c.deck);
        if (c.deck.empty()) r->cursor = r->tokens.size();
        std::vector<double> got;
        std::string error;
        try {
            got = r->readValues(c.count);
        } catch (const DeckError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(got, c.values);
        }
        if (!c.cursorAfter.empty()) {
            EXPECT_EQ(tokenAtCursor(*r), c.cursorAfter);
        }
    }
}

// Lists long enough to be read on the team: the values, the cursor after them and the located
// errors are those of the word-by-word reading, whatever word of the list is wrong.
TEST(ReaderValues, LongListsReadOnTheTeamAsWordByWord) {
    constexpr std::size_t kCount = 30000;
    // Ten values a line, the fifth of each line a repeat 3*v; `tail` replaces the last line.
    auto deckOf = [](const std::string& tail, std::vector<double>& values) {
        std::string text;
        values.clear();
        int line = 0;
        while (values.size() + 12 < kCount) {
            for (int w = 0; w < 10; ++w) {
                const double v = 0.001 * static_cast<double>(line) + 0.1 * w;
                if (w == 4) {
                    text += "3*" + std::to_string(v) + " ";
                    values.insert(values.end(), 3, std::stod(std::to_string(v)));
                } else {
                    text += std::to_string(v) + " ";
                    values.push_back(std::stod(std::to_string(v)));
                }
            }
            text += "\n";
            ++line;
        }
        return text + tail;
    };
    std::vector<double> head;
    deckOf("", head);
    const std::size_t missing = kCount - head.size();  // values the last line must give
    const std::string lastLine = std::to_string(head.size() / 12 + 1);
    struct Case {
        const char* label;
        std::string tail;
        std::vector<double> tailValues;  // expected after the head's values when error is empty
        std::string error;
        std::string cursorAfter;
    };
    std::string fill;
    std::vector<double> fillValues;
    for (std::size_t k = 0; k + 1 < missing; ++k) {
        fill += "7 ";
        fillValues.push_back(7);
    }
    std::vector<double> full = fillValues;
    full.push_back(2.5);
    const std::vector<Case> cases = {
        {"list filled, keyword after", fill + "2.5\n*POR", full, "", "*POR"},
        {"repeat fills the list", fill + "1*2.5 9", full, "", "9"},
        {"keyword ends the list",
         fill + "\n*POR",
         {},
         "case.dat:" + std::to_string(head.size() / 12 + 2) + ": expected 30000 values, found 29999",
         "*POR"},
        {"bad word near the end",
         fill + "abc",
         {},
         "case.dat:" + lastLine + ": bad numeric value 'abc'",
         "ABC"},
        {"overflowing repeat",
         fill + "2*1",
         {},
         "case.dat:" + lastLine + ": repeat count overflows the expected 30000 values",
         ""},
        {"end of deck ends the list",
         fill,
         {},
         "case.dat:" + lastLine + ": expected 30000 values, found 29999",
         "<end>"},
    };
    const int threadsBefore = omp_get_max_threads();
    omp_set_num_threads(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<double> expected;
        auto r = readerFor(deckOf(c.tail, expected));
        expected.insert(expected.end(), c.tailValues.begin(), c.tailValues.end());
        std::vector<double> got;
        std::string error;
        try {
            got = r->readValues(kCount);
        } catch (const DeckError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            ASSERT_EQ(got.size(), kCount);
            EXPECT_EQ(got, expected);
        }
        if (!c.cursorAfter.empty()) {
            EXPECT_EQ(tokenAtCursor(*r), c.cursorAfter);
        }
    }
    omp_set_num_threads(threadsBefore);
}

// Component rows stop before the first token that is not a value, or once the count is held; a
// repeat may overshoot the count, by at most one value however large it is.
TEST(ReaderValues, ComponentRowsStopAtTheCount) {
    struct Case {
        const char* label;
        std::string deck;
        std::size_t count;
        std::vector<double> values;
        std::string cursorAfter;
    };
    const std::vector<Case> cases = {
        {"fewer than the count", "1.5 2 *KV2", 3, {1.5, 2}, "*KV2"},
        {"count reached", "1 2 3 4", 3, {1, 2, 3}, "4"},
        {"repeat overshoots", "2*1 2*0", 3, {1, 1, 0, 0}, "<end>"},
        {"huge repeat is cut", "2000000000*1", 3, {1, 1, 1, 1}, "<end>"},
        {"quoted token ends the row", "1 'W'", 3, {1}, "W"},
        {"word ends the row", "abc", 3, {}, "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = readerFor(c.deck);
        EXPECT_EQ(r->readValueRow(c.count), c.values);
        EXPECT_EQ(tokenAtCursor(*r), c.cursorAfter);
    }
}

TEST(ReaderValues, RowsSplitByDeckLines) {
    struct Case {
        const char* label;
        std::string deck;
        std::vector<std::vector<double>> rows;
        std::string cursorAfter;
    };
    const std::vector<Case> cases = {
        {"two rows with repeat", "1 2 3\n4 3*0\n*SWT", {{1, 2, 3}, {4, 0, 0, 0}}, "*SWT"},
        {"stops at quoted", "1 2\n'name' 3", {{1, 2}}, "name"},
        {"stops at word", "0.1,0.2\n0.3 abc", {{0.1, 0.2}, {0.3}}, "ABC"},
        {"stops at bare keyword", "1\nGAS 2", {{1}}, "GAS"},
        {"empty before keyword", "*PVT 1", {}, "*PVT"},
        {"blank lines keep rows apart", "1\n\n** note\n2 2*5", {{1}, {2, 5, 5}}, "<end>"},
        {"rows of any length", "1\n2 3 4\n5 6", {{1}, {2, 3, 4}, {5, 6}}, "<end>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = readerFor(c.deck);
        EXPECT_EQ(r->readRows(), c.rows);
        EXPECT_EQ(tokenAtCursor(*r), c.cursorAfter);
    }
}

TEST(ReaderValues, RowsRefuseHugeRepeats) {
    auto r = readerFor("0.1 2000000000*0.5");
    std::string error;
    try {
        r->readRows();
    } catch (const DeckError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "case.dat:1: repeat count 2000000000 is too large for a table row (at most 1000000)");
}

TEST(ReaderValues, NamesUpToTheNextKeyword) {
    struct Case {
        const char* label;
        std::string deck;  // the first token is the keyword whose line is passed
        std::vector<std::string> raws;
        std::vector<bool> quoted;
        std::string cursorAfter;
    };
    const std::vector<Case> cases = {
        {"names on the keyword line",
         "*COMPNAME 'C1' C2 GAS\n*TCRIT 1",
         {"C1", "C2", "GAS"},
         {true, false, false},
         "*TCRIT"},
        {"bare keyword on next line ends", "*COMPNAME 'C1' C2\nGAS", {"C1", "C2"}, {true, false}, "GAS"},
        {"plain names on next lines",
         "*COMPNAME\n'Well-1' prod_2\nInj",
         {"Well-1", "prod_2", "Inj"},
         {true, false, false},
         "<end>"},
        {"star number ends", "*COMPNAME A *5", {"A"}, {false}, "*5"},
        {"lone star ends", "*COMPNAME A * B", {"A"}, {false}, "*"},
        {"quoted star text is a name", "*COMPNAME '*W' B", {"*W", "B"}, {true, false}, "<end>"},
        {"quoted keyword on next line is a name", "*COMPNAME A\n'GAS'", {"A", "GAS"}, {false, true}, "<end>"},
        {"nothing before keyword", "*COMPNAME\n*TCRIT", {}, {}, "*TCRIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = readerFor(c.deck);
        const Token keyword = r->next();
        const std::vector<Token> names = r->readNames(keyword.line);
        ASSERT_EQ(names.size(), c.raws.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].raw, c.raws[i]);
            EXPECT_EQ(names[i].quoted, c.quoted[i]);
        }
        EXPECT_EQ(tokenAtCursor(*r), c.cursorAfter);
    }
    // The upper-cased text travels with the copy, so callers can pick either spelling.
    auto r = readerFor("*COMPNAME co2 'co2'");
    const std::vector<Token> names = r->readNames(r->next().line);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].text, "CO2");
    EXPECT_EQ(names[1].text, "co2");
}

}  // namespace

// Impossible input refused with a located error naming the keyword: numbers that are not finite,
// grids whose cell count overflows, PVT tables that fail their checks, and negative permeability,
// porosity, cell sizes or pressures at the end of the deck.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace deck_faults_test {

using zan::DeckError;
using zan::deckread::Reader;
using zan::testing::readerFor;
using zan::testing::tokenAtCursor;

std::string fmt(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// The message and keyword of the deck error `f` raises, or "no error".
struct Failure {
    std::string message = "no error";
    std::string keyword;
};

template <typename F>
Failure failureOf(F&& f) {
    Failure out;
    try {
        f();
    } catch (const DeckError& e) {
        out.message = e.what();
        out.keyword = e.keyword();
    }
    return out;
}

// A complete one-cell grid on one line.
const std::string kGrid =
    "*GRID *CART 1 1 1 *DI *CON 1 *DJ *CON 1 *DK *CON 1 *DTOP 1000 *POR *CON 0.2 *PERMI *CON 1 *PERMJ *CON 1 "
    "*PERMK *CON 1";

const std::string k400Digits = "1" + std::string(400, '0');

TEST(DeckFaults, NumbersMustBeFinite) {
    struct Case {
        const char* label;
        std::string deck;
        std::function<std::string(Reader&)> op;
        std::string expected;  // the result, or the located message
        std::string cursorAfter;
    };
    const auto number = [](Reader& r) { return fmt(r.readNumber()); };
    const auto three = [](Reader& r) {
        std::string out;
        for (double v : r.readValues(3)) out += fmt(v) + " ";
        return out;
    };
    const auto rows = [](Reader& r) { return std::to_string(r.readRows().size()) + " rows"; };
    const std::vector<Case> cases = {
        {"the largest double is read", "1e308 X", number, "1e+308", "X"},
        {"an exponent beyond the double range", "1e309 X", number,
         "case.dat:1: expected a finite number, found '1e309'", "1E309"},
        {"a 400-digit integer", k400Digits, [](Reader& r) { return std::to_string(r.readInt()); },
         "case.dat:1: expected a finite number, found '" + k400Digits.substr(0, 40) + "...'", k400Digits},
        {"a signed infinity", "-INF", number, "case.dat:1: expected a finite number, found '-INF'", "-INF"},
        {"a signed NaN, as written", "+nan", number, "case.dat:1: expected a finite number, found '+nan'",
         "+NAN"},
        {"the literal inf is no number", "inf", number, "case.dat:1: expected a number, found 'inf'", "INF"},
        {"a value list", "1 -1e999 2", three, "case.dat:1: expected a finite number, found '-1e999'",
         "-1E999"},
        {"a repeated value", "1 2*1e309", three, "case.dat:1: expected a finite number, found '2*1e309'",
         "2*1E309"},
        {"a table row", "1 2\n3 1e309", rows, "case.dat:2: expected a finite number, found '1e309'", "1E309"},
        {"finite rows", "1 2\n3 4", rows, "2 rows", "<end>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = readerFor(c.deck);
        std::string result;
        const Failure f = failureOf([&] { result = c.op(*r); });
        EXPECT_EQ(f.message == "no error" ? result : f.message, c.expected);
        EXPECT_EQ(tokenAtCursor(*r), c.cursorAfter);
    }
}

// Whole decks through Reader::read: each fails at the keyword that gave the impossible value,
// before any other end-of-deck check.
TEST(DeckFaults, ImpossibleValuesFailAtTheirKeyword) {
    struct Case {
        const char* label;
        std::string deck;
        std::string message;
        std::string keyword;
    };
    const std::vector<Case> cases = {
        {"a cell count beyond 64 bits", "*GRID *CART 2147483647 2147483647 3",
         "case.dat:1: *GRID: grid of 2147483647 x 2147483647 x 3 cells is too large (at most 2147483647)",
         "GRID"},
        {"a cell count beyond 32 bits", "*GRID *CART 65536 65536 1",
         "case.dat:1: *GRID: grid of 4294967296 cells is too large (at most 2147483647)", "GRID"},
        {"a non-finite value inside a cell array", "*GRID *CART 2 1 1\n*DI *IVAR 10 1e400",
         "case.dat:2: *DI: expected a finite number, found '1e400'", "DI"},
        {"negative permeability in deck units", "*GRID *CART 2 1 1\n*PERMI *CON -5",
         "case.dat:2: *PERMI must not be negative: -5 in cell (1, 1, 1)", "PERMI"},
        {"negative permeability copied by *EQUALSI", "*GRID *CART 2 1 1\n*PERMI *CON 5\n*PERMJ *EQUALSI * -1",
         "case.dat:3: *PERMJ must not be negative: -5 in cell (1, 1, 1)", "PERMJ"},
        {"negative porosity in the second cell", "*GRID *CART 2 1 1\n*POR *IVAR 0.2 -0.1",
         "case.dat:2: *POR must not be negative: -0.1 in cell (2, 1, 1)", "POR"},
        {"negative thickness in the second layer", "*GRID *CART 1 1 2\n*DK *KVAR 10 -10",
         "case.dat:2: *DK must not be negative: -10 in cell (1, 1, 2)", "DK"},
        {"the last array of a name is checked", "*GRID *CART 1 1 1\n*POR *CON -0.1\n*POR *CON 0.2",
         "case.dat: no *TIME or *DATE after *RUN \xE2\x80\x94 nothing to simulate", ""},
        {"a negative reference pressure", "*GRID *CART 1 1 1\n*INITIAL\n*REFPRES -4815",
         "case.dat:3: *REFPRES must not be negative, found -4815", "REFPRES"},
        {"a negative reference pressure of one region",
         "*GRID *CART 1 1 1\n*INITIAL\n*EQUILREG 1\n*REFPRES -1\n*EQUILREG 0\n*REFPRES 100",
         "case.dat:4: *REFPRES must not be negative, found -1", "REFPRES"},
        {"negative initial pressure, layers numbered upwards",
         "*GRID *CART 1 1 2\n*KDIR *UP\n*INITIAL\n*USER_INPUT\n*PRES *KVAR 100 -1",
         "case.dat:5: *PRES must not be negative: -1 in cell (1, 1, 2)", "PRES"},
        {"negative initial pressure, layers numbered downwards",
         "*GRID *CART 1 1 2\n*KDIR *DOWN\n*INITIAL\n*USER_INPUT\n*PRES *KVAR -1 100",
         "case.dat:5: *PRES must not be negative: -1 in cell (1, 1, 1)", "PRES"},
        {"a dry-gas table with falling pressures",
         kGrid + "\n*MODEL *BLACKOIL\n*PVDG\n2000 1 0.01\n1000 2 0.02",
         "case.dat:3: *PVDG: gas PVT: pressure/Rs column must increase", "PVDG"},
        {"a dead-oil table with falling pressures",
         kGrid + "\n*MODEL *OILWATER\n*PVT\n2000 0 1.01 80 2 0.02\n1000 0 1.02 90 2 0.02",
         "case.dat:3: *PVT: dead-oil table: pressures must increase", "PVT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = readerFor(c.deck);
        const Failure f = failureOf([&] { r->read("case.dat"); });
        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(f.keyword, c.keyword);
    }
}

TEST(DeckFaults, DeckErrorsKeepTheirKeyword) {
    const DeckError plain("case.dat: empty deck");
    EXPECT_EQ(plain.keyword(), "");
    const DeckError named("case.dat:3: *POR: expected an integer", "POR");
    EXPECT_STREQ(named.what(), "case.dat:3: *POR: expected an integer");
    EXPECT_EQ(named.keyword(), "POR");
}

}  // namespace deck_faults_test

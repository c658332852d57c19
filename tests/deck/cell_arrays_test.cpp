#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "core/units.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace {

using zan::DeckError;
using zan::testing::readerFor;
using zan::testing::tokenAtCursor;
using Arrays = std::map<std::string, std::vector<double>>;
using Values = std::vector<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 3x2x2 grid array (i fastest, then j, then k) from a function of the 1-based indices.
template <typename F>
Values grid322(F&& f) {
    Values v;
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) v.push_back(f(i, j, k));
    return v;
}

Values filled(double v) {
    return Values(12, v);
}

// `base` with the cells at the given positions replaced.
Values with(Values base, const std::map<std::size_t, double>& changes) {
    for (const auto& [cell, value] : changes) base[cell] = value;
    return base;
}

// NaN-aware comparison of arrays.
void expectArray(const Values& got, const Values& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t c = 0; c < got.size(); ++c) {
        if (std::isnan(expected[c]))
            EXPECT_TRUE(std::isnan(got[c])) << "cell " << c;
        else
            EXPECT_DOUBLE_EQ(got[c], expected[c]) << "cell " << c;
    }
}

// One readArray call on the 3x2x2 grid: the cursor stands on the specifier.
struct ArrayCase {
    const char* label;
    std::string name;
    std::string deck;
    Values expected;    // when error is empty
    std::string error;  // the located deck error
    std::string cursorAfter = "<end>";
    Arrays stored = {};  // named arrays present before the call
    double factor = 1.0;
    std::string suffix = "";
};

void runArrayCases(const std::vector<ArrayCase>& cases) {
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = readerFor(c.deck, 3, 2, 2);
        r->cellArrays = c.stored;
        Values got;
        std::string error;
        try {
            got = r->readArray(c.name, c.factor, c.suffix);
        } catch (const DeckError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) expectArray(got, c.expected);
        EXPECT_EQ(tokenAtCursor(*r), c.cursorAfter);
        // Reading never stores.
        ASSERT_EQ(r->cellArrays.size(), c.stored.size());
        for (const auto& [key, values] : c.stored) expectArray(r->cellArrays.at(key), values);
    }
}

const Values kCount = grid322([](int i, int j, int k) { return i + 3 * (j - 1) + 6 * (k - 1); });  // 1..12

TEST(CellArrays, Specifiers) {
    runArrayCases({
        {"con", "POR", "*CON 0.25", filled(0.25), ""},
        {"con bare word", "POR", "CON 0.25 *PERMI", filled(0.25), "", "*PERMI"},
        {"con with factor", "PERMI", "*CON 100", filled(200), "", "<end>", {}, 2.0},
        {"ivar", "POR", "*IVAR 1 2 3", grid322([](int i, int, int) { return i; }), ""},
        {"jvar", "POR", "*JVAR 1 2", grid322([](int, int j, int) { return j; }), ""},
        {"kvar", "POR", "*KVAR 0.1\n0.2", grid322([](int, int, int k) { return 0.1 * k; }), ""},
        {"all with repeat", "POR", "*ALL 12*0.1", filled(0.1), ""},
        {"all with factor",
         "DI",
         "*ALL 1 2 3 4 5 6 7 8 9 10 11 12",
         grid322([](int i, int j, int k) { return 10.0 * (i + 3 * (j - 1) + 6 * (k - 1)); }),
         "",
         "<end>",
         {},
         10.0},
        {"ijk from zeros", "POR", "*IJK\n1:2 1 1 0.3\n3 2 2 0.5\n*PERMI",
         with(filled(0), {{0, 0.3}, {1, 0.3}, {11, 0.5}}), "", "*PERMI"},
        {"ijk later lines overwrite", "POR", "*IJK 1:3 1:2 1 1\n2 1 1 5",
         with(with(filled(0), {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}), {{1, 5}}), ""},
        {"ijk from stored array of the name",
         "POR",
         "*IJK 1 1 1:2 0.4",
         with(filled(0.2), {{0, 0.4}, {6, 0.4}}),
         "",
         "<end>",
         {{"POR", filled(0.2)}, {"POR#F", filled(0.9)}},
         1.0,
         "#F"},
        {"ijk with factor", "PERMI", "*IJK 3 2 1 5", with(filled(0), {{5, 50}}), "", "<end>", {}, 10.0},
        {"ijk stored array of another size is not used",
         "POR",
         "*IJK 1 1 1 1",
         with(filled(0), {{0, 1}}),
         "",
         "<end>",
         {{"POR", Values(4, 0.2)}}},
        {"ijk ignores null",
         "POR",
         "*IJK 1 1 1 0.3",
         with(filled(0), {{0, 0.3}}),
         "",
         "<end>",
         {{"NULL", filled(0)}}},
    });
}

TEST(CellArrays, SpecifierErrors) {
    runArrayCases({
        {"ijk i range beyond grid",
         "POR",
         "*IJK 1:4 1 1 0.3",
         {},
         "case.dat:1: index range out of bounds",
         "1"},
        {"ijk k beyond grid", "POR", "*IJK\n1 1 3 0.3", {}, "case.dat:2: index range out of bounds", "0.3"},
        {"ijk bad index",
         "POR",
         "*IJK 1 x 1 0.3",
         {},
         "case.dat:1: expected an index or range i1:i2, found 'x'",
         "X"},
        {"ijk missing value",
         "POR",
         "*IJK 1 1 1\n*PERMI",
         {},
         "case.dat:2: expected a number, found '*PERMI'",
         "*PERMI"},
        {"ivar too short",
         "POR",
         "*IVAR 1 2\n*PERMJ",
         {},
         "case.dat:2: expected 3 values, found 2",
         "*PERMJ"},
        {"all overflow", "POR", "*ALL 13*1", {}, "case.dat:1: repeat count overflows the expected 12 values"},
        {"con without number", "POR", "*CON abc", {}, "case.dat:1: expected a number, found 'abc'", "ABC"},
        {"no specifier",
         "POR",
         "0.2 0.3",
         {},
         "case.dat:1: POR: expected an array specifier (*CON, *IVAR, *JVAR, *KVAR, *ALL, *IJK, *EQUALSI)",
         "0.2"},
        {"unknown specifier",
         "PERMI",
         "\n*VALUES 1",
         {},
         "case.dat:2: PERMI: expected an array specifier (*CON, *IVAR, *JVAR, *KVAR, *ALL, *IJK, *EQUALSI)",
         "*VALUES"},
    });

    // Without grid dimensions the array cannot be sized.
    auto r = readerFor("*CON 0.2");
    EXPECT_EQ(zan::testing::deckErrorOf([&] { r->readArray("POR", 1.0, ""); }),
              "case.dat:1: POR before *GRID");
    EXPECT_EQ(tokenAtCursor(*r), "*CON");
}

TEST(CellArrays, EqualsI) {
    const Arrays permi = {{"PERMI", kCount}};
    const Values times = grid322([](int i, int j, int k) { return 0.1 * (i + 3 * (j - 1) + 6 * (k - 1)); });
    const Values zeroFirst = with(kCount, {{0, 0.0}});
    runArrayCases({
        {"copy", "PERMJ", "*EQUALSI", kCount, "", "<end>", permi},
        {"times", "PERMJ", "*EQUALSI * 0.1", times, "", "<end>", permi},
        {"plus in deck units", "PERMK", "*EQUALSI + 2",
         grid322([](int i, int j, int k) { return i + 3 * (j - 1) + 6 * (k - 1) + 6.0; }), "", "<end>", permi,
         3.0},
        {"minus", "PERMK", "*EQUALSI - 1",
         grid322([](int i, int j, int k) { return i + 3 * (j - 1) + 6 * (k - 1) - 1.0; }), "", "<end>",
         permi},
        {"divide", "PERMK", "*EQUALSI / 4",
         grid322([](int i, int j, int k) { return (i + 3 * (j - 1) + 6 * (k - 1)) / 4.0; }), "", "<end>",
         permi},
        {"equals sign is no operator", "PERMK", "*EQUALSI = 3", kCount, "", "=", permi},
        {"fracture continuum",
         "PERMJ",
         "*EQUALSI",
         filled(5),
         "",
         "<end>",
         {{"PERMI", filled(1)}, {"PERMI#F", filled(5)}},
         1.0,
         "#F"},
        {"falls back to single-continuum PERMI",
         "PERMJ",
         "*EQUALSI",
         filled(1),
         "",
         "<end>",
         {{"PERMI", filled(1)}, {"PERMI#F", filled(5)}},
         1.0,
         "#M"},
        {"followed by mod", "PERMJ", "*EQUALSI * 0.1 *MOD 1 1 1 = 7", with(times, {{0, 7}}), "", "<end>",
         permi},
        {"only for PERMJ and PERMK",
         "PERMI",
         "*EQUALSI * 2",
         {},
         "case.dat:1: *PERMI *EQUALSI: *EQUALSI applies to *PERMJ and *PERMK only",
         "*",
         permi},
        {"before PERMI", "PERMK", "*EQUALSI\n*POR", {}, "case.dat:2: PERMK *EQUALSI before *PERMI", "*POR"},
        {"PERMI of another grid size",
         "PERMK",
         "*EQUALSI",
         {},
         "case.dat:1: PERMK *EQUALSI before *PERMI",
         "<end>",
         {{"PERMI", Values(4, 1.0)}}},
        // A zero divisor would turn every permeability into infinity or NaN.
        {"divide by zero refused",
         "PERMK",
         "*EQUALSI / 0\n*POR",
         {},
         "case.dat:2: *PERMK *EQUALSI: division by zero",
         "*POR",
         {{"PERMI", zeroFirst}}},
        {"divide by zero at end of deck",
         "PERMJ",
         "*EQUALSI / 0.0",
         {},
         "case.dat:1: *PERMJ *EQUALSI: division by zero",
         "<end>",
         permi},
    });
}

TEST(CellArrays, ModEdits) {
    const Values ones = filled(1.0);
    const Arrays nullFirst = {{"NULL", with(ones, {{0, 0.0}})}};
    const Arrays nullMiddle = {{"NULL", with(ones, {{4, 0.0}})}};
    runArrayCases({
        {"whole array plus skips null cells", "POR", "*CON 1 *MOD + 0.1", with(filled(1.1), {{0, 1.0}}), "",
         "<end>", nullFirst},
        {"NaN in NULL is not null",
         "POR",
         "*CON 1 *MOD + 1",
         filled(2.0),
         "",
         "<end>",
         {{"NULL", with(ones, {{0, kNaN}})}}},
        {"NULL of another size is no mask",
         "POR",
         "*CON 1 *MOD * 3",
         filled(3.0),
         "",
         "<end>",
         {{"NULL", Values(4, 0.0)}}},
        {"whole array takes one operation", "POR", "*CON 1 *MOD + 0.1\n1 1 1 = 5", filled(1.1), "", "1"},
        {"whole array times and equals", "POR", "*CON 2 *MOD = 0.5", filled(0.5), ""},
        {"array ignores null", "POR", "*CON 1 *MOD 1 1 1 *ARRAY 9", with(ones, {{0, 9}}), "", "<end>",
         nullFirst},
        {"array over a box with repeat", "POR", "*CON 1 *MOD 1:2 2 1:2 *ARRAY 4*3",
         with(ones, {{3, 3}, {4, 3}, {9, 3}, {10, 3}}), ""},
        {"array order i fastest", "POR", "*CON 0 *MOD 2:3 1:2 2 *ARRAY 1 2 3 4",
         with(filled(0), {{7, 1}, {8, 2}, {10, 3}, {11, 4}}), ""},
        {"box equals", "POR", "*CON 1 *MOD 2:3 2 1:2 = 7", with(ones, {{4, 7}, {5, 7}, {10, 7}, {11, 7}}),
         ""},
        {"box lines in sequence", "POR", "*CON 1 *MOD\n1 1 1 + 1\n3 2 2 * 4\n*PERMI",
         with(ones, {{0, 2}, {11, 4}}), "", "*PERMI"},
        {"box skips null cells", "POR", "*CON 1 *MOD 1:3 2 1 * 2", with(ones, {{3, 2}, {5, 2}}), "", "<end>",
         nullMiddle},
        {"box minus and divide", "POR", "*CON 1 *MOD 1 1 1 - 0.25 2 1 1 / 4",
         with(ones, {{0, 0.75}, {1, 0.25}}), ""},
        {"NULL masks itself", "NULL", "*ALL 1 0 10*1 *MOD + 1", with(filled(2.0), {{1, 0.0}}), ""},
        {"box ends at quoted token", "POR", "*CON 1 *MOD 1 1 1 = 3 'next'", with(ones, {{0, 3}}), "", "next"},
    });
}

TEST(CellArrays, ModErrors) {
    runArrayCases({
        {"whole array divide by zero",
         "POR",
         "*CON 1 *MOD / 0\n*PERMI",
         {},
         "case.dat:2: *POR *MOD: division by zero",
         "*PERMI"},
        {"box divide by zero",
         "POR",
         "*CON 1 *MOD 1:2 1 1 / 0",
         {},
         "case.dat:1: *POR *MOD: division by zero"},
        {"box without operator",
         "POR",
         "*CON 1 *MOD 1 1 1 5",
         {},
         "case.dat:1: *POR *MOD: expected an operator (+ - * / =) or *ARRAY after the index range",
         "5"},
        {"box without operator at end",
         "POR",
         "*CON 1 *MOD\n1 1 1",
         {},
         "case.dat:2: *POR *MOD: expected an operator (+ - * / =) or *ARRAY after the index range"},
        {"quoted operator is none",
         "POR",
         "*CON 1 *MOD 1 1 1 '+' 1",
         {},
         "case.dat:1: *POR *MOD: expected an operator (+ - * / =) or *ARRAY after the index range",
         "+"},
        {"empty block before keyword",
         "POR",
         "*CON 1 *MOD\n*PERMI",
         {},
         "case.dat:2: *POR *MOD: expected 'operator value' or index-range lines",
         "*PERMI"},
        {"empty block at end",
         "POR",
         "*CON 1\n*MOD",
         {},
         "case.dat:2: *POR *MOD: expected 'operator value' or index-range lines"},
        {"empty block before quoted",
         "POR",
         "*CON 1 *MOD 'x'",
         {},
         "case.dat:1: *POR *MOD: expected 'operator value' or index-range lines",
         "x"},
        {"box beyond grid", "POR", "*CON 1 *MOD 1 3 1 = 5", {}, "case.dat:1: index range out of bounds", "1"},
        {"array too short",
         "POR",
         "*CON 1 *MOD 1:2 1 1 *ARRAY 9\n*PERMI",
         {},
         "case.dat:2: expected 2 values, found 1",
         "*PERMI"},
        {"operator without value",
         "POR",
         "*CON 1 *MOD + x",
         {},
         "case.dat:1: expected a number, found 'x'",
         "X"},
    });
}

TEST(CellArrays, UnitFactorAppliesToDeckQuantitiesOnly) {
    const double mD = zan::UnitSystem{}.permeability;
    runArrayCases({
        {"con and plus in mD", "PERMI", "*CON 100 *MOD + 50", filled(150 * mD), "", "<end>", {}, mD},
        {"times is a plain number", "PERMI", "*CON 100 *MOD * 2", filled(200 * mD), "", "<end>", {}, mD},
        {"divide is a plain number",
         "PERMI",
         "*CON 100 *MOD 1 1 1 / 4",
         with(filled(100 * mD), {{0, 25 * mD}}),
         "",
         "<end>",
         {},
         mD},
        {"equals and array in mD",
         "PERMI",
         "*CON 100 *MOD 1 1 1 = 5 2 1 1 *ARRAY 7",
         with(filled(100 * mD), {{0, 5 * mD}, {1, 7 * mD}}),
         "",
         "<end>",
         {},
         mD},
    });
}

TEST(CellArrays, ContinuumSuffixSelectsTheFracturePermeability) {
    auto r = readerFor("*FRACTURE *EQUALSI * 0.5\n*PERMK *MATRIX *EQUALSI", 3, 2, 2);
    r->caseSpec.grid.dualMode = zan::DualMode::DualPor;
    r->cellArrays["PERMI#M"] = filled(10);
    r->cellArrays["PERMI#F"] = filled(1000);
    const std::string fracture = r->readContinuum("PERMJ");
    EXPECT_EQ(fracture, "#F");
    expectArray(r->readArray("PERMJ", 1.0, fracture), filled(500));
    ASSERT_TRUE(r->peekIs("PERMK"));
    r->next();
    const std::string matrix = r->readContinuum("PERMK");
    EXPECT_EQ(matrix, "#M");
    expectArray(r->readArray("PERMK", 1.0, matrix), filled(10));
    EXPECT_TRUE(r->atEnd());
}

TEST(CellArrays, KdirOrderedReversesLayersOfUpwardDecks) {
    struct Case {
        std::int32_t ni, nj, nk;
        bool kdirUp;
        Values input, expected;
    };
    const std::vector<Case> cases = {
        {1, 1, 3, true, {1, 2, 3}, {3, 2, 1}},
        {1, 1, 3, false, {1, 2, 3}, {1, 2, 3}},
        {2, 1, 2, true, {1, 2, 3, 4}, {3, 4, 1, 2}},
        {3, 2, 1, true, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        auto r = readerFor("X", c.ni, c.nj, c.nk);
        r->caseSpec.grid.kdirUp = c.kdirUp;
        EXPECT_EQ(r->kdirOrdered(c.input), c.expected);
    }
    auto r = readerFor("X", 3, 2, 2);
    r->caseSpec.grid.kdirUp = true;
    const Values reversed = r->kdirOrdered(kCount);
    EXPECT_EQ(reversed, with(kCount, {{0, 7},
                                      {1, 8},
                                      {2, 9},
                                      {3, 10},
                                      {4, 11},
                                      {5, 12},
                                      {6, 1},
                                      {7, 2},
                                      {8, 3},
                                      {9, 4},
                                      {10, 5},
                                      {11, 6}}));
    EXPECT_THROW(r->kdirOrdered(Values(5, 0.0)), std::invalid_argument);
}

TEST(CellArrays, ModBoxesRefuseAnArrayOfAnotherGrid) {
    auto r = readerFor("1 1 1 = 2", 3, 2, 2);
    Values shortArray(4, 1.0);
    EXPECT_THROW(r->readMod("POR", shortArray, 1.0), std::invalid_argument);
}

}  // namespace

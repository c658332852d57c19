#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "core/report_step.hpp"
#include "core/units.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace reader_cursor_test {

using zan::DeckError;
using zan::deckread::endPointArrayIndex;
using zan::deckread::Reader;
using zan::deckread::Token;
using zan::testing::deckErrorOf;
using zan::testing::readerFor;
using zan::testing::tokenAtCursor;

std::string fmt(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

std::string range(std::int32_t lo, std::int32_t hi) {
    return std::to_string(lo) + ".." + std::to_string(hi);
}

// One scalar read: the operation's result as text, or the located deck error; and the token that
// the cursor stands on afterwards ("" = not checked).
struct ScalarCase {
    const char* label;
    std::string deck;
    std::function<std::string(Reader&)> op;
    std::string expected;
    std::string cursorAfter;
};

const auto number = [](Reader& r) { return fmt(r.readNumber()); };
const auto integer = [](Reader& r) { return std::to_string(r.readInt()); };
const auto table = [](Reader& r) { return std::to_string(r.readTableNumber()); };
const auto word = [](Reader& r) { return r.readWord(); };
const auto index10 = [](Reader& r) {
    std::int32_t lo = -1, hi = -1;
    r.readIndexRange(lo, hi, 10);
    return range(lo, hi);
};
// Reads the keyword first, then the optional table number after it.
const auto optionalTable = [](Reader& r) {
    r.next();
    return std::to_string(r.readOptionalTableNumber());
};
const auto nextText = [](Reader& r) { return r.next().raw; };

TEST(ReaderCursor, ScalarReadersAndTheirLocatedErrors) {
    const std::vector<ScalarCase> cases = {
        {"number with exponent", "-.5E2 X", number, "-50", "X"},
        {"number +INF", "+INF", number, "case.dat:1: expected a finite number, found '+INF'", "+INF"},
        {"quoted number", "'5'\nX", number, "case.dat:1: expected a number, found '5'", "5"},
        {"repeat is no number", "2*0.5", number, "case.dat:1: expected a number, found '2*0.5'", "2*0.5"},
        {"word is no number", "x\nabc", number, "case.dat:1: expected a number, found 'x'", "X"},
        {"int 3.0", "3.0 X", integer, "3", "X"},
        {"int 2.5 located after", "2.5\nX", integer, "case.dat:2: expected an integer", "X"},
        {"int 2.5 at end", "A\n2.5",
         [](Reader& r) {
             r.next();
             return std::to_string(r.readInt());
         },
         "case.dat:2: expected an integer", "<end>"},
        {"int beyond 32 bits", "1E12\nX", integer, "case.dat:2: expected an integer", "X"},
        {"int -7", "-7", integer, "-7", "<end>"},
        {"table 1", "1 X", table, "0", "X"},
        {"table 3", "3.0", table, "2", "<end>"},
        {"table 0 located at it", "0\nX", table, "case.dat:1: table (region) number must be >= 1, found 0",
         "0"},
        {"table -2", "-2", table, "case.dat:1: table (region) number must be >= 1, found -2", "-2"},
        {"table 1.5", "1.5\nX", table, "case.dat:2: expected an integer", "X"},
        {"index 3", "3", index10, "3..3", "<end>"},
        {"range 2:5", "2:5 X", index10, "2..5", "X"},
        {"range 1:10", "1:10", index10, "1..10", ""},
        {"index 3abc", "3abc", index10, "3..3", ""},
        {"range 5:2", "5:2\nX", index10, "case.dat:2: index range out of bounds", "X"},
        {"index 0", "0\nX", index10, "case.dat:2: index range out of bounds", "X"},
        {"index 11", "x\n11",
         [](Reader& r) {
             r.next();
             return index10(r);
         },
         "case.dat:2: index range out of bounds", "<end>"},
        {"index abc", "abc\nX", index10, "case.dat:1: expected an index or range i1:i2, found 'abc'", "ABC"},
        {"range :3", ":3", index10, "case.dat:1: expected an index or range i1:i2, found ':3'", ":3"},
        {"range 2:x", "2:x", index10, "case.dat:1: expected an index or range i1:i2, found '2:x'", "2:X"},
        {"index past 32 bits", "99999999999", index10,
         "case.dat:1: expected an index or range i1:i2, found '99999999999'", ""},
        {"word unquoted", "Well-1", word, "WELL-1", "<end>"},
        {"word quoted", "'Well-1'", word, "Well-1", ""},
        {"word keyword", "*GRID", word, "GRID", ""},
        {"word at end", "A",
         [](Reader& r) {
             r.next();
             return r.readWord();
         },
         "case.dat:1: unexpected end of deck", ""},
        {"optional table same line", "*PVT 2\n*X", optionalTable, "1", "*X"},
        {"optional table next line", "*PVT\n2", optionalTable, "0", "2"},
        {"optional table quoted", "*PVT '2'", optionalTable, "0", "2"},
        {"optional table repeat", "*PVT 2*1", optionalTable, "case.dat:1: expected a number, found '2*1'",
         "2*1"},
        {"optional table zero", "*PVT 0", optionalTable,
         "case.dat:1: table (region) number must be >= 1, found 0", "0"},
        {"next at end located at last token", "A\nB C",
         [](Reader& r) {
             r.next();
             r.next();
             r.next();
             return r.next().raw;
         },
         "case.dat:2: unexpected end of deck", "<end>"},
        {"next copies raw", "Abc", nextText, "Abc", "<end>"},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto reader = readerFor(c.deck);
        std::string result;
        try {
            result = c.op(*reader);
        } catch (const DeckError& e) {
            result = e.what();
        }
        EXPECT_EQ(result, c.expected);
        if (!c.cursorAfter.empty()) {
            EXPECT_EQ(tokenAtCursor(*reader), c.cursorAfter);
        }
    }
}

TEST(ReaderCursor, PeekTestsLookWithoutMoving) {
    struct Case {
        std::string deck;
        bool keyword, number, index;
        std::string keywordName;  // tested with peekIs
    };
    const std::vector<Case> cases = {
        {"*GRID", true, false, false, "GRID"},
        {"grid", true, false, false, "GRID"},
        {"xyz", false, false, false, "XYZ"},
        {"*XYZ", true, false, false, "XYZ"},
        {"'GRID'", false, false, false, "GRID"},
        {"*5", false, false, false, "5"},
        {"*", false, false, false, ""},
        {"3*0.2", false, true, false, ""},
        {"-INF", false, true, false, ""},
        {"'5'", false, false, false, ""},
        {"4", false, true, true, ""},
        {"4:7", false, false, true, ""},
        {"-4", false, true, false, ""},
        {"4:", false, false, false, ""},
        {"1:2:3", false, false, false, ""},
        {"'4'", false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto r = readerFor(c.deck);
        EXPECT_EQ(r->atKeyword(), c.keyword);
        EXPECT_EQ(r->atNumber(), c.number);
        EXPECT_EQ(r->isNumberAt(0), c.number);
        EXPECT_EQ(r->atIndex(), c.index);
        if (!c.keywordName.empty()) {
            EXPECT_EQ(r->peekIs(c.keywordName), c.keyword);
        }
        EXPECT_EQ(r->cursor, 0u);
    }

    // At the end of the deck every test is false.
    auto r = readerFor("*GRID 4");
    r->cursor = 2;
    EXPECT_FALSE(r->peekIs("GRID"));
    EXPECT_FALSE(r->atKeyword());
    EXPECT_FALSE(r->atNumber());
    EXPECT_FALSE(r->atIndex());
    EXPECT_FALSE(r->isNumberAt(2));
    EXPECT_FALSE(r->isNumberAt(99));
    EXPECT_TRUE(r->isNumberAt(1));
}

TEST(ReaderCursor, FailAndWarnNameTheTokenSource) {
    // Tokens of an included file carry that file's label.
    std::vector<Token> tokens = {{"A", "a", 3, "case.dat", false}, {"B", "b", 7, "sub/part.inc", false}};
    Reader r(std::move(tokens));
    EXPECT_TRUE(tokens.empty());

    EXPECT_EQ(deckErrorOf([&] { r.fail("bad thing"); }), "case.dat:3: bad thing");
    r.warn("first note");
    r.cursor = 1;
    EXPECT_EQ(deckErrorOf([&] { r.fail("bad thing"); }), "sub/part.inc:7: bad thing");
    r.warn("second note");
    r.cursor = 2;  // end of deck: the last token locates
    r.warn("third note");
    EXPECT_EQ(deckErrorOf([&] { r.fail("late"); }), "sub/part.inc:7: late");
    EXPECT_EQ(r.cursor, 2u);

    // Without any token (the loader never builds such a reader) the message stands alone.
    Reader empty(zan::deckread::TokenList{});
    EXPECT_EQ(deckErrorOf([&] { empty.next(); }), "unexpected end of deck");

    const std::vector<std::string> expected = {"case.dat:3: first note", "sub/part.inc:7: second note",
                                               "sub/part.inc:7: third note"};
    EXPECT_EQ(r.caseSpec.warnings, expected);
}

TEST(ReaderCursor, TranslatedDeckLabelsLocateErrors) {
    auto r = readerFor("*GRID\n\n  x", 0, 0, 0, "model.DATA (translated deck)");
    r->next();
    EXPECT_EQ(deckErrorOf([&] { r->readNumber(); }),
              "model.DATA (translated deck):3: expected a number, found 'x'");
}

TEST(ReaderCursor, ContinuumQualifiers) {
    struct Case {
        std::string deck;
        zan::DualMode dualMode;
        std::string expected;  // suffix or error
        std::string cursorAfter;
    };
    const std::vector<Case> cases = {
        {"*MATRIX *CON 1", zan::DualMode::DualPor, "#M", "*CON"},
        {"*FRACTURE *CON 1", zan::DualMode::DualPerm, "#F", "*CON"},
        {"matrix *CON 1", zan::DualMode::DualPor, "#M", "*CON"},
        {"*CON 1", zan::DualMode::DualPor, "", "*CON"},
        {"*CON 1", zan::DualMode::Single, "", "*CON"},
        {"*MATRIX\n*CON 1", zan::DualMode::Single, "case.dat:2: *POR *MATRIX needs *DUALPOR or *DUALPERM",
         "*CON"},
        {"*FRACTURE", zan::DualMode::Single, "case.dat:1: *POR *FRACTURE needs *DUALPOR or *DUALPERM",
         "<end>"},
        {"'MATRIX'", zan::DualMode::DualPor, "", "MATRIX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        auto r = readerFor(c.deck);
        r->caseSpec.grid.dualMode = c.dualMode;
        std::string result;
        try {
            result = r->readContinuum("POR");
        } catch (const DeckError& e) {
            result = e.what();
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(tokenAtCursor(*r), c.cursorAfter);
    }
}

TEST(ReaderCursor, CurrentInitFollowsTheEquilibrationRegion) {
    auto r = readerFor("X");
    r->caseSpec.init.regions.resize(2);
    EXPECT_EQ(&r->currentInit(), &r->caseSpec.init);
    r->initialScratch.currentEquilRegion = 1;
    EXPECT_EQ(&r->currentInit(), &r->caseSpec.init.regions[0]);
    r->initialScratch.currentEquilRegion = 2;
    EXPECT_EQ(&r->currentInit(), &r->caseSpec.init.regions[1]);
    r->initialScratch.currentEquilRegion = 3;
    EXPECT_THROW(r->currentInit(), std::out_of_range);
    r->initialScratch.currentEquilRegion = -1;
    EXPECT_THROW(r->currentInit(), std::out_of_range);
}

TEST(ReaderCursor, EndPointArraySlots) {
    const std::vector<std::string> names = {"SWL",   "SWCR", "SWU", "SOWCR", "SGL", "SGCR", "SGU",
                                            "SOGCR", "KRW",  "KRO", "KRG",   "PCW", "PCG"};
    for (std::size_t slot = 0; slot < names.size(); ++slot)
        EXPECT_EQ(endPointArrayIndex(names[slot]), static_cast<std::int32_t>(slot)) << names[slot];
    for (const char* other : {"ISWL", "swl", "SW", "", "PCGX", "*SWL"})
        EXPECT_EQ(endPointArrayIndex(other), -1) << other;
}

TEST(ReaderRecord, ConstructionTakesTheTokens) {
    std::vector<Token> tokens = {{"*GRID", "*GRID", 1, "case.dat", false}};
    Reader r(std::move(tokens));
    EXPECT_TRUE(tokens.empty());
    ASSERT_EQ(r.tokens.size(), 1u);
    EXPECT_EQ(r.cursor, 0u);
    EXPECT_EQ(r.units.kind, zan::UnitSystem::Field);
    EXPECT_TRUE(r.units.fahrenheit);
    EXPECT_FALSE(r.keywordNotRead);

    r.modelScratch.starsInput.tables["STOREAC"] = {1.0, 2.0};
    r.modelScratch.starsInput.records.push_back({3.0});
    r.clearSectionState();
    EXPECT_TRUE(r.modelScratch.starsInput.tables.empty());
    EXPECT_TRUE(r.modelScratch.starsInput.records.empty());
}

// A region that a single value keyword creates takes every other value from the black-oil start.
TEST(ReaderRecord, NewPvtRegionsStartFromTheBlackOilDefaults) {
    auto r = readerFor("*BWI 1.02 *REGION 2", 1, 1, 1);
    r->units = zan::unitSystemOfKind(zan::UnitSystem::SI);
    zan::testing::feedSection(*r, zan::deckread::kModelSection);
    ASSERT_EQ(r->caseSpec.fluid.pvtRegions.size(), 2u);
    for (const zan::PvtRegion& p : r->caseSpec.fluid.pvtRegions) {
        EXPECT_EQ(p.oilDensity, 800.0);
        EXPECT_EQ(p.waterDensity, 1000.0);
        EXPECT_EQ(p.gasDensity, 1.0);
        EXPECT_EQ(p.water.refPressure, 101325.0);
        EXPECT_EQ(p.water.compressibility, 0.0);
        EXPECT_EQ(p.water.viscosityRef, 0.001);
        EXPECT_EQ(p.water.viscosibility, 0.0);
        EXPECT_TRUE(p.blackOil);
        EXPECT_FALSE(p.thermal);
        EXPECT_TRUE(p.oil.rs.empty() && p.gas.invB.x.empty() && p.wetGas.pressure.empty());
    }
    EXPECT_EQ(r->caseSpec.fluid.pvtRegions[0].water.bwRef, 1.0);
    EXPECT_EQ(r->caseSpec.fluid.pvtRegions[1].water.bwRef, 1.02);
}

// A schedule without *DRSDT, *DRVDT or *DTWELL has unlimited dissolution and no step hint.
TEST(ReaderRecord, ReportStepsStartWithoutLimitsOrHints) {
    auto r = readerFor("*TIME 1\n*TIME 2", 1, 1, 1);
    zan::testing::feedSection(*r, zan::deckread::kRunSection);
    ASSERT_FALSE(r->caseSpec.schedule.empty());
    for (const zan::ReportStep& step : r->caseSpec.schedule) {
        EXPECT_TRUE(std::isinf(step.maxDrsdt) && step.maxDrsdt > 0);
        EXPECT_TRUE(std::isinf(step.maxDrvdt) && step.maxDrvdt > 0);
        EXPECT_FALSE(step.drsdtFreeGasOnly);
        EXPECT_EQ(step.stepHint, -1.0);
    }
}

}  // namespace reader_cursor_test

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geo/ecl_keywords.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"
#include "translate/ecl_context.hpp"
#include "translate/ecl_test_decks.hpp"
#include "translate/ecl_translate.hpp"

namespace ecl_translate_test {

namespace fs = std::filesystem;
using zan::deckimport::ReportEntry;
using zan::deckimport::translateEclipseDeck;
using zan::deckimport::TranslationResult;
using zan::testing::edited;
using zan::testing::tableAfter;
namespace ecl = zan::deckimport::ecl;

// A complete FIELD black-oil deck; cases insert keywords before a section line or replace lines.
const std::string kBaseDeck = "RUNSPEC\nOIL\nWATER\nGAS\nDISGAS\nFIELD\nSTART\n 1 'JAN' 2015 /\n" +
                              zan::testing::kEclBlackOilFluid + "SCHEDULE\n";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : linesOf(text))
        if (l == line) return true;
    return false;
}

const ReportEntry* entryOf(const TranslationResult& r, const std::string& keyword) {
    for (const ReportEntry& e : r.entries)
        if (e.keyword == keyword) return &e;
    return nullptr;
}

class EclTranslate : public zan::testing::ScratchFolderTest {
  protected:
    TranslationResult translate(const std::string& deck, const std::string& name = "CASE.DATA") {
        return translateEclipseDeck(file(name, deck));
    }
};

TEST_F(EclTranslate, TheBaseDeckIsComplete) {
    const TranslationResult r = translate(kBaseDeck);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "base");
    EXPECT_EQ(r.unitSystem, "FIELD");
}

// ---------------------------------------------------------------------------------------------
// Record reader

class EclTranslateRecords : public zan::testing::ScratchFolderTest {
  protected:
    // A context reading `text` from a file of the scratch folder.
    void open(const std::string& text) {
        ctx_ = std::make_unique<ecl::EclipseContext>();
        ctx_->sourcePath = file("RECORDS.DATA", text);
        ctx_->input.open(ctx_->sourcePath.string());
    }
    std::unique_ptr<ecl::EclipseContext> ctx_;
};

TEST_F(EclTranslateRecords, RepeatCountsDefaultsAndWellPatterns) {
    struct Case {
        const char* record;
        std::vector<ecl::RecordItem> items;
    };
    const std::vector<Case> cases = {
        {"3*0.25 /", {{false, "0.25", false}, {false, "0.25", false}, {false, "0.25", false}}},
        {"2* /", {{true, "", false}, {true, "", false}}},
        {"0*5 /", {}},
        {"* /", {{true, "", false}}},
        {"1*SAND /", {{false, "SAND", false}}},
        // A well pattern is an item, not a repeat count.
        {"PROD* 'OPEN' /", {{false, "PROD*", false}, {false, "OPEN", true}}},
        {"'A*B' /", {{false, "A*B", true}}},
        {"'P*' 2* 7 /", {{false, "P*", true}, {true, "", false}, {true, "", false}, {false, "7", false}}},
    };
    for (const Case& c : cases) {
        open(std::string(c.record) + "\n");
        const ecl::Record got = ecl::readRecord(*ctx_);
        ASSERT_EQ(got.size(), c.items.size()) << c.record;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].defaulted, c.items[i].defaulted) << c.record << " item " << i;
            EXPECT_EQ(got[i].text, c.items[i].text) << c.record << " item " << i;
            EXPECT_EQ(got[i].quoted, c.items[i].quoted) << c.record << " item " << i;
        }
    }
}

TEST_F(EclTranslateRecords, NumbersReadFortranExponentsSignsAndDefaults) {
    open("1.0D-3 +5 1* '2' /\n'INF' /\n");
    const std::vector<double> v = ecl::readNumbers(*ctx_);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_DOUBLE_EQ(v[0], 0.001);
    EXPECT_DOUBLE_EQ(v[1], 5);
    EXPECT_TRUE(std::isnan(v[2]));
    EXPECT_DOUBLE_EQ(v[3], 2);
    // A value that is not finite is refused: it used to reach the native deck as 0.
    EXPECT_EQ(zan::testing::messageOf([&] { ecl::readNumbers(*ctx_); }),
              ctx_->sourcePath.string() + ":2: expected a number, found 'INF'");
}

TEST_F(EclTranslateRecords, EmptyRecordsRepeatTheTableAbove) {
    open("0.1 0 1 0 0.9 1 0 0 /\n/\n/\n");
    const ecl::Tables t = ecl::readTables(*ctx_, 3, "SWOF");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1], t[0]);
    EXPECT_EQ(t[2], t[0]);
}

TEST_F(EclTranslateRecords, BadRecordsFailAtTheirLocation) {
    struct Case {
        const char* label;
        std::string text;
        std::string expected;  // after "<file>"
    };
    // A record cut by the end of the input is located at its last token.
    const std::vector<Case> cases = {
        {"word in a numeric record", "1 ABC /\n", ":1: expected a number, found 'ABC'"},
        {"record without slash", "1 2\n", ":1: unexpected end of input (missing '/')"},
        {"record without slash, later line", "1\n\n2\n\n", ":3: unexpected end of input (missing '/')"},
        {"empty first table", "/\n", ":1: SWOF table 1 is empty"},
        {"INCLUDE without a name", "/\n", ":1: INCLUDE without a file name"},
        {"unknown alias", "'$NOPE/x.inc' /\n", ":1: unknown PATHS alias $NOPE"},
        {"alias upper-cased", "'$nope/x.inc' /\n", ":1: unknown PATHS alias $NOPE"},
        {"missing include", "'gone.inc' /\n", ":1: INCLUDE file not found: gone.inc"},
        {"huge repeat count", "3000000000*1 /\n", ":1: repeat count '3000000000' is too large"},
    };
    for (const Case& c : cases) {
        open(c.text);
        const std::string label = c.label;
        const std::string message = zan::testing::errorOf([&] {
            if (label == "empty first table")
                ecl::readTables(*ctx_, 1, "SWOF");
            else if (label.find("INCLUDE") != std::string::npos || label.find("alias") != std::string::npos ||
                     label.find("include") != std::string::npos)
                ecl::includeFile(*ctx_);
            else
                ecl::readNumbers(*ctx_);
        });
        EXPECT_EQ(message, ctx_->sourcePath.string() + c.expected) << c.label;
    }
}

TEST_F(EclTranslate, IncludeLooksNextToTheIncludingFileThenNextToTheDeck) {
    fs::create_directories(folder_ / "sub");
    file("sub/props.inc", "DENSITY\n 50 60 0.05 /\n");
    file("props.inc", "DENSITY\n 40 60 0.05 /\n");
    file("sub/grid.inc", "INCLUDE\n 'props.inc' /\n");
    file("other.inc", "PVTW\n 4000 1.01 3E-6 0.3 0 /\n");
    file("sub/second.inc", "INCLUDE\n 'other.inc' /\n");
    std::string deck = edited(kBaseDeck, "DENSITY\n 53.66 64.49 0.0533 /\n",
                              "PATHS\n 'inc' 'sub' /\n/\nINCLUDE\n '$INC/grid.inc' /\n");
    deck = edited(deck, "PVTW\n 4017.55 1.038 3.22E-6 0.318 0.0 /\n", "INCLUDE\n 'sub/second.inc' /\n");
    const TranslationResult r = translate(deck);
    EXPECT_TRUE(hasLine(r.deck, "*DENSITY *OIL 50")) << r.deck;
    EXPECT_TRUE(hasLine(r.deck, "*REFPW 4000")) << r.deck;
}

// ---------------------------------------------------------------------------------------------
// Native deck text

TEST_F(EclTranslate, NumbersAreWrittenWithTenSignificantDigits) {
    const std::vector<std::pair<double, std::string>> cases = {{1000, "1000"},
                                                               {0.1, "0.1"},
                                                               {1.0 / 3, "0.3333333333"},
                                                               {0.00001, "1e-05"},
                                                               {25000000000.0, "2.5e+10"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(ecl::formatNumber(value), text) << text;
}

TEST_F(EclTranslate, PvcdoIsTabulatedOnFortyOnePressures) {
    std::string deck = edited(kBaseDeck, "GAS\nDISGAS\nFIELD\n", "METRIC\n");
    deck = edited(deck, "SGOF\n0    0 1 0\n0.88 1 0 0 /\n", "");
    deck = edited(deck, deck.substr(deck.find("PVDG"), deck.find("SOLUTION") - deck.find("PVDG")),
                  "PVCDO\n 1000 1.1 1e-5 2 0 /\n");
    deck = edited(deck, "RSVD\n8300 1.27\n8450 1.27 /\n", "");
    const TranslationResult r = translate(deck);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "pvcdo");
    const std::vector<std::string> rows = tableAfter(r.deck, "*PVT");
    ASSERT_EQ(rows.size(), 41u) << r.deck;
    double previousBo = 1e9;
    for (const std::string& row : rows) {
        std::istringstream in(row);
        double p, rs, bo, eg, mu, mug;
        in >> p >> rs >> bo >> eg >> mu >> mug;
        EXPECT_LT(bo, previousBo) << row;  // oil shrinks as pressure rises
        EXPECT_EQ(bo > 1.1, p < 1000) << row;
        previousBo = bo;
    }
    EXPECT_EQ(rows.front().substr(0, 10), "  1.01325 ");
    EXPECT_EQ(rows.back().substr(0, 8), "  10000 ");
}

TEST_F(EclTranslate, PvcdoViscosityFollowsTheViscosibility) {
    // Bo = Bref / (1 + X + X^2/2) with X = c (P - Pref), and Bo * viscosity changes as
    // exp((cv - c)(P - Pref)): with cv = 0 the viscosity keeps its reference value at every
    // pressure, with cv = c it varies as 1 / Bo.
    struct Case {
        const char* record;
        double c, cv;
    };
    const std::vector<Case> cases = {
        {" 14.7 1.0 1E-5 5.0 0 /", 1e-5, 0.0},  // the 10-cell waterflood's oil
        {" 14.7 1.0 1E-5 5.0 1E-5 /", 1e-5, 1e-5},
        {" 3000 1.2 1E-5 5.0 4E-5 /", 1e-5, 4e-5},
    };
    for (const Case& k : cases) {
        std::string deck = edited(kBaseDeck, "GAS\nDISGAS\n", "");
        deck = edited(deck, "SGOF\n0    0 1 0\n0.88 1 0 0 /\n", "");
        deck = edited(deck, deck.substr(deck.find("PVDG"), deck.find("SOLUTION") - deck.find("PVDG")),
                      std::string("PVCDO\n") + k.record + "\n");
        deck = edited(deck, "RSVD\n8300 1.27\n8450 1.27 /\n", "");
        const TranslationResult r = translate(deck);
        EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "pvcdo");
        std::istringstream record(k.record);
        double pref = 0, bref = 0, c = 0, mref = 0;
        record >> pref >> bref >> c >> mref;
        const std::vector<std::string> rows = tableAfter(r.deck, "*PVT");
        ASSERT_EQ(rows.size(), 41u) << r.deck;
        for (const std::string& row : rows) {
            std::istringstream in(row);
            double p, rs, bo, eg, mu, mug;
            in >> p >> rs >> bo >> eg >> mu >> mug;
            const double x = k.c * (p - pref), y = (k.c - k.cv) * (p - pref);
            EXPECT_NEAR(bo, bref / (1 + x + x * x / 2), 1e-9 * bref) << k.record << ": " << row;
            EXPECT_NEAR(mu * bo, mref * bref / (1 + y + y * y / 2), 1e-8 * mref) << k.record << ": " << row;
            if (k.cv == 0) {
                EXPECT_NEAR(mu, mref, 1e-8) << row;
            }
        }
        if (pref == 14.7) {
            EXPECT_EQ(rows.back().substr(0, 10), "  10014.7 ") << k.record;
        }
    }
}

TEST_F(EclTranslate, FamilyTwoTablesAreMergedOnTheUnionOfTheirSaturations) {
    const std::string swfn = "SWFN\n0.2 0 0\n0.5 0.3 0\n1 1 0 /\n";
    const std::string sof3 = "SOF3\n0 0 0\n0.4 0.2 0.1\n0.8 1 1 /\n";
    const std::string sgfn = "SGFN\n0 0 0\n0.8 1 0 /\n";
    std::string deck = edited(kBaseDeck, "SWOF\n0.12 0 1 0\n1    1 0 0 /\n", swfn + sof3);
    deck = edited(deck, "SGOF\n0    0 1 0\n0.88 1 0 0 /\n", sgfn);
    const TranslationResult r = translate(deck);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "family II");
    EXPECT_EQ(tableAfter(r.deck, "*SWT"),
              (std::vector<std::string>{"  0.2 0 1 0", "  0.5 0.3 0.4 0", "  0.6 0.44 0.2 0", "  1 1 0 0"}));
    // Gas points: SGFN 0 and 0.8, and 1 - 0.2 - So for So 0, 0.4 (0.8 - So 0.8 is 0 again).
    EXPECT_EQ(tableAfter(r.deck, "*SGT"),
              (std::vector<std::string>{"  0 0 1 0", "  0.4 0.5 0.1 0", "  0.8 1 0 0"}));
}

// A defaulted saturation-table value is interpolated in the saturation, as ECLIPSE does, never
// written as 0; before the first or after the last given value it takes that value, as Flow's INIT
// tables show (model1's SWOF ends on "1.0 1* 0 0"). A column with no value is refused at the table.
TEST_F(EclTranslate, DefaultedSaturationTableValuesAreInterpolated) {
    const std::string swof = "SWOF\n0.12 0 1 0\n1    1 0 0 /\n";
    const TranslationResult r =
        translate(edited(kBaseDeck, swof, "SWOF\n0.12 0 1 0\n0.56 1* 0.5 1*\n1 1 0 0 /\n"));
    EXPECT_EQ(tableAfter(r.deck, "*SWT"),
              (std::vector<std::string>{"  0.12 0 1 0", "  0.56 0.5 0.5 0", "  1 1 0 0"}));
    EXPECT_TRUE(r.complete);
    const TranslationResult ends =
        translate(edited(kBaseDeck, swof, "SWOF\n0.12 0 1* 0\n0.3 0.1 0.8 0\n0.56 0.5 0.5 1\n1 1* 0 1* /\n"));
    EXPECT_EQ(tableAfter(ends.deck, "*SWT"), (std::vector<std::string>{"  0.12 0 0.8 0", "  0.3 0.1 0.8 0",
                                                                       "  0.56 0.5 0.5 1", "  1 0.5 0 1"}));
    EXPECT_TRUE(ends.complete);
    struct Case {
        std::string table;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"SWOF\n1* 0 1 0\n1 1 0 0 /\n", "SWOF table 1 row 1: the saturation is defaulted"},
        {"SWOF\n0.12 1* 1 0\n1 1* 0 0 /\n",
         "SWOF table 1 row 1: defaulted item 2 has no given value in its column to take"},
    };
    for (const Case& c : cases) {
        const std::string deck = edited(kBaseDeck, swof, c.table);
        const std::string path = file("T.DATA", deck);
        const std::size_t end = deck.find(c.table) + c.table.size() - 1;
        const long line = 1 + std::count(deck.begin(), deck.begin() + static_cast<long>(end), '\n');
        EXPECT_EQ(zan::testing::errorOf([&] { translateEclipseDeck(path); }),
                  path + ":" + std::to_string(line) + ": " + c.message);
    }
}

// A dimensions keyword's table count is refused at its record when no deck could fill it: each
// region it counts is written and reported (a count of 144444441 regions took gigabytes).
TEST_F(EclTranslate, TableCountsNoDeckCanFillAreRefused) {
    struct Case {
        std::string record;  // after "FIELD\n"
        std::string message;
    };
    const std::vector<Case> cases = {
        {"TABDIMS\n 144444441 1 /\n", "TABDIMS: NTSFUN 144444441 is more than 100000 tables"},
        {"TABDIMS\n 1 100001 /\n", "TABDIMS: NTPVT 100001 is more than 100000 tables"},
        {"EQLDIMS\n 2000000 /\n", "EQLDIMS: NTEQUL 2000000 is more than 100000 tables"},
    };
    for (const Case& c : cases) {
        const std::string deck = edited(kBaseDeck, "FIELD\n", "FIELD\n" + c.record);
        const std::string path = file("D.DATA", deck);
        const std::size_t end = deck.find(c.record) + c.record.size() - 1;
        const long line = 1 + std::count(deck.begin(), deck.begin() + static_cast<long>(end), '\n');
        EXPECT_EQ(zan::testing::errorOf([&] { translateEclipseDeck(path); }),
                  path + ":" + std::to_string(line) + ": " + c.message);
    }
}

// THPRES (with EQLOPTS THPRES) becomes one *THPRES line per record, a defaulted item 3 left to the
// run's initial state; the EQLOPTS items that would change the answer are refused naming the item,
// and THPRES without the option or with a region beyond NTEQUL fails at its record.
TEST_F(EclTranslate, ThresholdPressuresBetweenEquilibrationRegions) {
    const std::string equil = " 8400 4800 8450 0 8300 0 1 0 0 /";
    std::string regions = edited(kBaseDeck, "FIELD\n", "FIELD\nEQLDIMS\n 2 /\n");
    regions = edited(regions, "8450 1.27 /\n", "8450 1.27 /\n/\n");
    regions = edited(regions, equil, equil + "\n 8400 4500 8400 0 8300 0 1 0 0 /");
    regions = edited(regions, "SOLUTION\n", "REGIONS\nEQLNUM\n 1 /\nSOLUTION\n");
    const auto with = [&](const std::string& options, const std::string& records) {
        std::string deck =
            options.empty() ? regions : edited(regions, "FIELD\n", "FIELD\nEQLOPTS\n" + options + "\n");
        return edited(deck, "SCHEDULE\n", "THPRES\n" + records + "/\nSCHEDULE\n");
    };
    const TranslationResult r = translate(with(" 'THPRES' /", " 1 2 /\n 2 1 35.5 /\n"));
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "thpres");
    EXPECT_TRUE(hasLine(r.deck, "*THPRES 1 2")) << r.deck;
    EXPECT_TRUE(hasLine(r.deck, "*THPRES 2 1 35.5")) << r.deck;

    for (const char* item : {"IRREVERS", "MOBILE", "QUIESC"}) {
        const TranslationResult refused = translate(with(std::string(" THPRES ") + item + " /", " 1 2 /\n"));
        const ReportEntry* e = entryOf(refused, "EQLOPTS");
        ASSERT_NE(e, nullptr) << item;
        EXPECT_EQ(e->status, "unsupported") << item;
        EXPECT_NE(e->note.find(std::string("EQLOPTS item 2 (") + item), std::string::npos) << e->note;
        EXPECT_FALSE(refused.complete) << item;
    }
    struct Case {
        std::string deck, record, message;
    };
    const std::vector<Case> cases = {
        {with("", " 1 2 /\n"), "THPRES\n", "THPRES: threshold pressures need EQLOPTS item THPRES in RUNSPEC"},
        {with(" 'THPRES' /", " 1 3 /\n"), " 1 3 /",
         "THPRES item 2: an equilibration region from 1 to NTEQUL 2 expected"},
        {with(" 'THPRES' /", " 1 2 -1 /\n"), " 1 2 -1 /",
         "THPRES item 3: the threshold pressure must not be negative"},
    };
    for (const Case& c : cases) {
        const std::string path = file("T.DATA", c.deck);
        const std::size_t end = c.deck.find(c.record) + c.record.size() - 1;
        const long line = 1 + std::count(c.deck.begin(), c.deck.begin() + static_cast<long>(end), '\n');
        EXPECT_EQ(zan::testing::errorOf([&] { translateEclipseDeck(path); }),
                  path + ":" + std::to_string(line) + ": " + c.message);
    }
}

// A defaulted PVTW, DENSITY or ROCK item is written as its ECLIPSE default in the deck's units;
// the PVTW reference pressure has none.
TEST_F(EclTranslate, DefaultedPropsItemsTakeTheirEclipseDefaults) {
    struct Case {
        std::string from, to;
        std::string line;  // a line of the written deck; empty: refused with `error`
        std::string error;
    };
    const std::vector<Case> cases = {
        {"4017.55 1.038 3.22E-6 0.318 0.0 /", "4017.55 1.038 1* 0.318 0.0 /", "*CW 2.757902917e-06", ""},
        {"4017.55 1.038 3.22E-6 0.318 0.0 /", "4017.55 1.038 3.22E-6 /", "*VWI 0.5", ""},
        {"53.66 64.49 0.0533 /", "1* 64.49 0.0533 /", "*DENSITY *OIL 37.45677635", ""},
        {"53.66 64.49 0.0533 /", "53.66 64.49 1* /", "*DENSITY *GAS 0.06242796058", ""},  // 1 kg/m3
        {"14.7 3E-6 /", "1* 3E-6 /", "*PRPOR 14.69522359", ""},
        {"4017.55 1.038 3.22E-6 0.318 0.0 /", "1* 1.038 3.22E-6 0.318 0.0 /", "",
         "PVTW row 1: item 1 (the reference pressure) is defaulted or missing and has no default"},
    };
    for (const Case& c : cases) {
        const std::string deck = edited(kBaseDeck, c.from, c.to);
        const std::string path = file("P.DATA", deck);
        if (c.line.empty()) {
            const std::size_t at = deck.find(c.to);
            const long line = 1 + std::count(deck.begin(), deck.begin() + static_cast<long>(at), '\n');
            EXPECT_EQ(zan::testing::errorOf([&] { translateEclipseDeck(path); }),
                      path + ":" + std::to_string(line) + ": " + c.error);
            continue;
        }
        const TranslationResult r = translateEclipseDeck(path);
        EXPECT_TRUE(hasLine(r.deck, c.line)) << c.to << "\n" << r.deck;
        EXPECT_TRUE(r.complete) << c.to;
    }
}

// SWATINIT is taken by the geology import (its row says so); PPCWMAX becomes *PCWMAX under the
// region's *RPT, a defaulted limit none, and an item it cannot honour an "unsupported" row.
TEST_F(EclTranslate, SwatinitAndItsCapillaryPressureLimit) {
    struct Case {
        std::string ppcwmax;
        std::string line;         // the *PCWMAX line after the water-oil table; empty: none
        std::string unsupported;  // the report row's keyword when refused
    };
    const std::vector<Case> cases = {
        {"", "", ""},
        {"PPCWMAX\n 5.5 YES /\n", "*PCWMAX 5.5 *MOVESWL", ""},
        {"PPCWMAX\n 7 /\n", "*PCWMAX 7", ""},
        {"PPCWMAX\n 1* YES /\n", "", ""},
        {"PPCWMAX\n 7 MAYBE /\n", "*PCWMAX 7", "PPCWMAX item 2"},
        {"PPCWMAX\n -1 NO /\n", "", "PPCWMAX item 1"},
    };
    for (const Case& c : cases) {
        const std::string deck =
            edited(kBaseDeck, "SOLUTION\n", "SWATINIT\n 300*0.2 /\n" + c.ppcwmax + "SOLUTION\n");
        const TranslationResult r = translate(deck);
        const ReportEntry* swatinit = entryOf(r, "SWATINIT");
        ASSERT_NE(swatinit, nullptr) << c.ppcwmax;
        EXPECT_EQ(swatinit->status, "translated");
        const std::vector<std::string> rows = tableAfter(r.deck, "*SWT");
        EXPECT_EQ(hasLine(r.deck, c.line), !c.line.empty()) << c.ppcwmax << r.deck;
        if (!c.line.empty()) {
            // Right after the region's water-oil rows.
            std::string expected = "*SWT\n";
            for (const std::string& row : rows) expected += row + "\n";
            EXPECT_NE(r.deck.find(expected + c.line + "\n"), std::string::npos) << r.deck;
        } else {
            EXPECT_EQ(r.deck.find("*PCWMAX"), std::string::npos) << c.ppcwmax;
        }
        EXPECT_EQ(r.complete, c.unsupported.empty()) << c.ppcwmax;
        if (!c.unsupported.empty()) {
            const ReportEntry* e = entryOf(r, c.unsupported);
            ASSERT_NE(e, nullptr) << c.ppcwmax;
            EXPECT_EQ(e->status, "unsupported");
        }
    }
}

// SCALECRS YES (or Y) asks for three-point scaling; NO and an empty record keep two points.
TEST_F(EclTranslate, ScalecrsChoosesTwoOrThreePointScaling) {
    for (const auto& [record, threePoint] : std::vector<std::pair<std::string, bool>>{
             {" YES /", true}, {" Y /", true}, {" NO /", false}, {" /", false}}) {
        const TranslationResult r =
            translate(edited(kBaseDeck, "SOLUTION\n", "SCALECRS\n" + record + "\nSOLUTION\n"));
        EXPECT_TRUE(r.complete) << record;
        EXPECT_EQ(hasLine(r.deck, "*EPSCALE *THREEPOINT"), threePoint) << record << r.deck;
        const ReportEntry* e = entryOf(r, "SCALECRS");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->status, "translated");
    }
}

// WCONHIST RESV holds the voidage of the observed rates in a black-oil deck: one "translated" row that
// says at which conditions, and the translation stays complete.
TEST_F(EclTranslate, ResvHistoryControlIsListedOnce) {
    const std::string schedule =
        "WELSPECS\n 'P1' 'G1' 1 1 8400 'OIL' /\n 'P2' 'G1' 1 1 8400 'OIL' /\n/\n"
        "WCONHIST\n 'P1' 'OPEN' 'ORAT' 100 /\n 'P2' 'OPEN' 'RESV' 100 /\n/\n"
        "TSTEP\n 1 /\nWCONHIST\n 'P1' 'OPEN' 'resv' 90 /\n/\nTSTEP\n 1 /\n";
    const TranslationResult r = translate(kBaseDeck + schedule);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "resv");
    const auto rows = std::count_if(r.entries.begin(), r.entries.end(),
                                    [](const ReportEntry& e) { return e.keyword == "WCONHIST RESV"; });
    EXPECT_EQ(rows, 1);
    const ReportEntry* e = entryOf(r, "WCONHIST RESV");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, "translated");
    EXPECT_EQ(
        e->note,
        "history producers under RESV hold the reservoir voidage of their observed rates at the field's "
        "average pressure, Rs and Rv, renewed every time step");
    EXPECT_EQ(
        entryOf(translate(kBaseDeck + edited(schedule, "'RESV'", "'LRAT'")), "WCONHIST RESV") != nullptr,
        true);  // the lower-case resv of the second WCONHIST
    EXPECT_EQ(entryOf(translate(kBaseDeck + edited(edited(schedule, "'RESV'", "'LRAT'"), "'resv'", "'LRAT'")),
                      "WCONHIST RESV"),
              nullptr);
}

TEST_F(EclTranslate, GravityGivesDensitiesFromTheReferenceDensities) {
    const TranslationResult r =
        translate(edited(kBaseDeck, "DENSITY\n 53.66 64.49 0.0533 /\n", "GRAVITY\n 30 1 0.7 /\n"));
    EXPECT_TRUE(r.complete);
    for (const char* line :
         {"*DENSITY *OIL 54.64353251", "*DENSITY *WATER 62.367", "*DENSITY *GAS 0.0534534"})
        EXPECT_TRUE(hasLine(r.deck, line)) << line << "\n" << r.deck;
    const ReportEntry* e = entryOf(r, "GRAVITY");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, "approximated");
    // A defaulted item makes the row unequal to itself: the lines carry their region.
    const TranslationResult d =
        translate(edited(kBaseDeck, "DENSITY\n 53.66 64.49 0.0533 /\n", "GRAVITY\n 30 1* 0.7 /\n"));
    EXPECT_TRUE(hasLine(d.deck, "*DENSITY *WATER 62.367 *REGION 1")) << d.deck;
}

TEST_F(EclTranslate, EquilibrationBlocks) {
    // A defaulted EQUIL item takes its ECLIPSE default: one row is the case's own record, as when
    // the item is spelled out.
    const std::string spelled = " 8400 4800 8450 0 8300 0 1 0 0 /";
    const TranslationResult full = translate(kBaseDeck);
    for (const char* equil : {" 8400 4800 8450 0 8300 0 1 1* 0 /", " 8400 4800 8450 0 8300 0 1 0 1* /",
                              " 8400 4800 8450 0 8300 0 1 1* 1* /"}) {
        const TranslationResult r = translate(edited(kBaseDeck, spelled, equil));
        const std::vector<std::string> lines = linesOf(r.deck);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("*EQUILREG", 0) == 0; }),
                  0)
            << equil << "\n"
            << r.deck;
        EXPECT_TRUE(hasLine(r.deck, "*REFPRES 4800")) << equil << "\n" << r.deck;
        EXPECT_TRUE(r.complete) << equil;
        const bool item9Defaulted = std::string(equil).find("1 1* 1*") != std::string::npos ||
                                    std::string(equil).find("0 1* /") != std::string::npos;
        EXPECT_EQ(hasLine(r.deck, "*VERTICAL *DEPTH_AVE *WATER_OIL_GAS"), item9Defaulted) << equil;
        EXPECT_EQ(entryOf(r, "EQUIL item 9"), nullptr) << equil;
        if (!item9Defaulted) {
            EXPECT_EQ(r.deck, full.deck) << equil;
        }
    }
    // Item 9 chooses between the cell centre (0) and the average over the cell's thickness (any
    // other value: 2|N| slices, the default -5 ten, as the native *DEPTH_AVE takes by default).
    {
        struct Case {
            const char* label;
            std::string rows;      // EQUIL rows (two rows need EQLNUM)
            std::string vertical;  // the *VERTICAL line
            std::string note;      // the start of the "EQUIL item 9" note; empty: no entry
        };
        const std::string averaged = "*VERTICAL *DEPTH_AVE *WATER_OIL_GAS";
        const std::string centred = "*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS";
        const std::vector<Case> cases = {
            {"short row: default -5", " 8400 4800 8450 0 8300 0 1 /", averaged, ""},
            {"-5 spelled", " 8400 4800 8450 0 8300 0 1 0 -5 /", averaged, ""},
            {"0", " 8400 4800 8450 0 8300 0 1 0 0 /", centred, ""},
            {"-10", " 8400 4800 8450 0 8300 0 1 0 -10 /", "*VERTICAL *DEPTH_AVE 20 *WATER_OIL_GAS", ""},
            {"-20", " 8400 4800 8450 0 8300 0 1 0 -20 /", "*VERTICAL *DEPTH_AVE 40 *WATER_OIL_GAS", ""},
            {"-1", " 8400 4800 8450 0 8300 0 1 0 -1 /", "*VERTICAL *DEPTH_AVE 2 *WATER_OIL_GAS", ""},
            {"tilted 3", " 8400 4800 8450 0 8300 0 1 0 3 /", "*VERTICAL *DEPTH_AVE 6 *WATER_OIL_GAS",
             "saturations averaged over 6 horizontal slices of each cell instead of slices of the tilted "
             "cell "
             "(item 9 = 3)"},
            {"second region centred", " 8400 4800 8450 0 8300 0 1 /\n 8400 4500 8400 0 8300 0 1 0 0 /",
             averaged,
             "saturations averaged over 10 slices of each cell instead of taken at its centre (item 9 = 0)"},
            {"second region finer", " 8400 4800 8450 0 8300 0 1 0 -10 /\n 8400 4500 8400 0 8300 0 1 0 -20 /",
             "*VERTICAL *DEPTH_AVE 20 *WATER_OIL_GAS",
             "saturations averaged over 20 slices of each cell instead of 40 (item 9 = -20)"},
            {"second region averaged", " 8400 4800 8450 0 8300 0 1 0 0 /\n 8400 4500 8400 0 8300 0 1 /",
             centred,
             "saturations taken at each cell's centre instead of averaged over its thickness (item 9 = -5)"},
        };
        const std::string two = edited(edited(edited(kBaseDeck, "FIELD\n", "FIELD\nEQLDIMS\n 2 /\n"),
                                              "8450 1.27 /\n", "8450 1.27 /\n/\n"),
                                       "SOLUTION\n", "REGIONS\nEQLNUM\n 1 /\nSOLUTION\n");
        for (const Case& c : cases) {
            const bool regions = c.rows.find('\n') != std::string::npos;
            const TranslationResult r = translate(edited(regions ? two : kBaseDeck, spelled, c.rows));
            EXPECT_TRUE(r.complete) << c.label << "\n" << zan::deckimport::reportMarkdown(r, c.label);
            EXPECT_TRUE(hasLine(r.deck, c.vertical)) << c.label << "\n" << r.deck;
            const ReportEntry* item9 = entryOf(r, "EQUIL item 9");
            ASSERT_EQ(item9 != nullptr, !c.note.empty()) << c.label;
            if (item9 == nullptr) continue;
            EXPECT_EQ(item9->status, "approximated") << c.label;
            EXPECT_EQ(item9->note.rfind(c.note, 0), 0u) << c.label << ": " << item9->note;
        }
    }

    // Rows the run cannot start from are refused where the EQUIL record ends; two regions with
    // EQLNUM keep one block per region.
    {
        const std::string two = edited(edited(kBaseDeck, "FIELD\n", "FIELD\nEQLDIMS\n 2 /\n"),
                                       "8450 1.27 /\n", "8450 1.27 /\n/\n");
        const std::string rows = spelled + "\n 8400 4500 8400 0 8300 0 1 1* 0 /";
        const std::string eqlnum = "REGIONS\nEQLNUM\n 1 /\nSOLUTION\n";
        struct Refusal {
            const char* label;
            std::string deck;
            std::string end;      // the text that ends the refused record
            std::string message;  // after "<path>:<line of the record's end>: "
        };
        const std::string noDefault =
            "EQUIL row 1: item 2 (the datum pressure) is defaulted or missing and has no default";
        const std::string noEqlnum =
            " different equilibration regions (EQLDIMS) but no EQLNUM in REGIONS says which cells belong to "
            "which";
        const std::vector<Refusal> refusals = {
            {"datum pressure defaulted", edited(kBaseDeck, spelled, " 8400 1* 8450 0 8300 0 1 0 0 /"),
             " 8400 1* 8450 0 8300 0 1 0 0 /", noDefault},
            {"datum pressure missing", edited(kBaseDeck, spelled, " 8400 /"), " 8400 /", noDefault},
            {"two regions without EQLNUM", edited(two, spelled, rows), " 8400 4500 8400 0 8300 0 1 1* 0 /",
             "EQUIL: 2" + noEqlnum},
            {"two RSVD tables without EQLNUM",
             edited(edited(two, spelled, spelled + "\n/"), "8450 1.27 /\n/\n",
                    "8450 1.27 /\n8300 1 8450 1 /\n"),
             "8300 1 8450 1 /", "RSVD: 2" + noEqlnum},
        };
        for (const Refusal& c : refusals) {
            const std::string path = file("R.DATA", c.deck);
            const std::string message = zan::testing::errorOf([&] { translateEclipseDeck(path); });
            const std::size_t end = c.deck.rfind(c.end);
            ASSERT_NE(end, std::string::npos) << c.label;
            const long line = 1 + std::count(c.deck.begin(), c.deck.begin() + static_cast<long>(end), '\n');
            EXPECT_EQ(message, path + ":" + std::to_string(line) + ": " + c.message) << c.label;
        }
        const TranslationResult regions = translate(edited(edited(two, spelled, rows), "SOLUTION\n", eqlnum));
        EXPECT_TRUE(regions.complete) << zan::deckimport::reportMarkdown(regions, "regions");
        const std::vector<std::string> lines = linesOf(regions.deck);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "*EQUILREG 2"), 1) << regions.deck;
        EXPECT_TRUE(hasLine(regions.deck, "*REFPRES 4500")) << regions.deck;
    }
    // EQLNUM reaches the grid as *EQLTYPE: one EQUIL row with it still gets its *EQUILREG block, which the
    // cells of region 1 refer to (without it the run found no data for them).
    {
        const TranslationResult one =
            translate(edited(kBaseDeck, "SOLUTION\n", "REGIONS\nEQLNUM\n 1 /\nSOLUTION\n"));
        EXPECT_TRUE(one.complete) << zan::deckimport::reportMarkdown(one, "EQLNUM");
        const std::vector<std::string> lines = linesOf(one.deck);
        const auto block = std::find(lines.begin(), lines.end(), "*EQUILREG 1");
        ASSERT_NE(block, lines.end()) << one.deck;
        EXPECT_TRUE(std::find(block, lines.end(), "*REFPRES 4800") != lines.end()) << one.deck;
    }

    struct Case {
        const char* label;
        std::string equil;
        std::string rsLine;  // empty: no Rs line, the "EQUIL item 7" entry
    };
    const std::vector<Case> cases = {
        {"datum at the contact", " 8300 4800 8450 0 8300 0 0 0 0 /", "*RSINIT *CONTACT"},
        {"datum below the contact", " 8400 4800 8450 0 8300 0 0 0 0 /", ""},
        {"RSVD in FIELD", " 8400 4800 8450 0 8300 0 1 0 0 /", "*RSVD"},
    };
    for (const Case& c : cases) {
        const TranslationResult t = translate(edited(kBaseDeck, " 8400 4800 8450 0 8300 0 1 0 0 /", c.equil));
        if (c.rsLine.empty()) {
            const ReportEntry* item7 = entryOf(t, "EQUIL item 7");
            ASSERT_NE(item7, nullptr) << c.label;
            EXPECT_EQ(item7->status, "unsupported") << c.label;
            EXPECT_FALSE(t.complete) << c.label;
        } else {
            EXPECT_TRUE(hasLine(t.deck, c.rsLine)) << c.label << "\n" << t.deck;
            EXPECT_TRUE(t.complete) << c.label;
        }
    }
    EXPECT_EQ(tableAfter(translate(kBaseDeck).deck, "*RSVD"),
              (std::vector<std::string>{"  8300 1270", "  8450 1270"}));
}

TEST_F(EclTranslate, TitlesAndPathsKeepTheirApostrophes) {
    const std::string longTitle(80, 'x');
    struct Case {
        const char* label;
        std::string titleLine;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"plain", "  SPE1 - CASE 1", "*TITLE1 'SPE1 - CASE 1'"},
        {"apostrophe", "Bob's field", "*TITLE1 \"Bob's field\""},
        {"slash and comment", "My model / a comment", "*TITLE1 'My model'"},
        {"cut at 70 bytes", longTitle, "*TITLE1 '" + longTitle.substr(0, 70) + "'"},
        {"both quotes", "Bob's \"big\" field", "*TITLE1 \"Bob's big field\""},
    };
    for (const Case& c : cases) {
        const TranslationResult r = translate("TITLE\n" + c.titleLine + "\nDIMENS\n 1 1 1 /\n" + kBaseDeck);
        EXPECT_TRUE(hasLine(r.deck, c.written)) << c.label << "\n" << r.deck;
        const ReportEntry* dimens = entryOf(r, "DIMENS");
        EXPECT_NE(dimens, nullptr) << c.label << ": the line after the title is read as a keyword";
    }

    fs::create_directories(folder_ / "O'Neil");
    const TranslationResult r = translate(kBaseDeck, "O'Neil/CASE.DATA");
    const std::string path = (folder_ / "O'Neil" / "CASE.DATA").string();
    EXPECT_TRUE(hasLine(r.deck, "*GRID *IMPORT \"" + path + "\"")) << r.deck;
    EXPECT_TRUE(hasLine(r.deck, "*SCHEDULE *IMPORT \"" + path + "\"")) << r.deck;

    fs::create_directories(folder_ / "O'Neil \"two\"");
    const std::string both = file("O'Neil \"two\"/CASE.DATA", kBaseDeck);
    EXPECT_EQ(zan::testing::errorOf([&] { translateEclipseDeck(both); }),
              both + ": the deck path holds both ' and \", which a native deck cannot name");
}

TEST_F(EclTranslate, TheEmptyReportHasSixLines) {
    TranslationResult empty;
    EXPECT_EQ(zan::deckimport::reportMarkdown(empty, "x.DATA"),
              "# Translation report: x.DATA\n\n"
              "Result: **complete** - every keyword that affects the solution was translated.\n\n"
              "| Section | Keyword | Status | Note |\n|---|---|---|---|\n");
    empty.complete = false;
    empty.entries.push_back({"PROPS", "X", "unsupported", ""});
    const std::vector<std::string> lines = linesOf(zan::deckimport::reportMarkdown(empty, "x.DATA"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2],
              "Result: **incomplete** - the keywords marked unsupported change the solution and are not "
              "translated yet.");
    EXPECT_EQ(lines[6], "| PROPS | X | unsupported |  |");
}

// ---------------------------------------------------------------------------------------------
// Keyword accounting

TEST_F(EclTranslate, AForeignKeywordInEverySectionIsReported) {
    std::string deck = edited(kBaseDeck, "FIELD\n", "FIELD\nFOORUN\n 1 /\n");
    deck = edited(deck, "PROPS\n",
                  "GRID\nPERMX\n 1 /\nFOOGRID\n 2 /\nTRANX\n 1 /\nEDIT\nMULTIPLY\n 'PORV' 2 /\n"
                  " 'TRANX' 2 /\n/\nFOOEDIT\nPROPS\n");
    deck = edited(deck, "PVTW\n", "FOOPROPS\n 1 2 3\n 4 5 /\nPVTW\n");
    deck = edited(deck, "SOLUTION\n", "REGIONS\nFIPNUM\n 1 /\nMULTNUM\n 1 /\nSOLUTION\nFOOSOL\n");
    deck = edited(deck, "SCHEDULE\n",
                  "SUMMARY\nFOPR\nWBHP\n /\nSCHEDULE\nRPTSCHED\n /\nTUNING\n 1 30 /\n /\n 12 /\nDRSDT\n 0 /\n"
                  "TSTEP\n 1 /\nDRSDT\n 0 /\nPYACTION\n 'A' /\n/\nFOOSCHED\n");
    const TranslationResult r = translate(deck);
    EXPECT_FALSE(r.complete);
    struct Row {
        const char* section;
        const char* keyword;
        const char* status;
    };
    const std::vector<Row> expected = {
        {"RUNSPEC", "FOORUN", "unsupported"},      {"GRID", "GRID/EDIT", "translated"},
        {"GRID", "FOOGRID", "approximated"},       {"GRID", "TRANX", "unsupported"},
        {"EDIT", "MULTIPLY TRANX", "unsupported"}, {"EDIT", "FOOEDIT", "unsupported"},
        {"PROPS", "FOOPROPS", "unsupported"},      {"REGIONS", "FIPNUM", "ignored"},
        {"REGIONS", "MULTNUM", "unsupported"},     {"SOLUTION", "FOOSOL", "unsupported"},
        {"SUMMARY", "SUMMARY", "ignored"},         {"SCHEDULE", "RPTSCHED", "ignored"},
        {"SCHEDULE", "TUNING", "translated"},      {"SCHEDULE", "DRSDT", "translated"},
        {"SCHEDULE", "TSTEP", "translated"},       {"SCHEDULE", "PYACTION", "unsupported"},
        {"SCHEDULE", "FOOSCHED", "unsupported"},
    };
    std::vector<std::string> got, want;
    for (const ReportEntry& e : r.entries)
        if (e.keyword.rfind("FOO", 0) == 0 || e.keyword == "GRID/EDIT" || e.keyword == "TRANX" ||
            e.keyword.rfind("MULTIPLY", 0) == 0 || e.section == "REGIONS" || e.section == "SUMMARY" ||
            (e.section == "SCHEDULE" && e.keyword != "SCHEDULE"))
            got.push_back(e.section + " " + e.keyword + " " + e.status);
    for (const Row& w : expected) want.push_back(std::string(w.section) + " " + w.keyword + " " + w.status);
    EXPECT_EQ(got, want) << zan::deckimport::reportMarkdown(r, "foreign");
    EXPECT_EQ(entryOf(r, "FOOGRID")->note,
              "not applied by the geology import: the grid, its cell arrays and connections are built as if "
              "the keyword were absent");
    // TUNING's step and Newton controls reach the run through the schedule import.
    const std::string tuning = entryOf(r, "TUNING")->note;
    for (const char* part : {"TSMAXZ", "*DTMAX", "NEWTMX", "*NEWTONCYC", "*SCHEDULE *IMPORT"})
        EXPECT_NE(tuning.find(part), std::string::npos) << part << ": " << tuning;
}

// Every SCHEDULE keyword of the deck has one report row, as the keyword table says: the keywords the
// schedule import reads are "translated" (imported), structural ones have none, and a keyword the
// import passes over but the run would miss is refused.
TEST_F(EclTranslate, ScheduleKeywordsGetTheirTableRowOnce) {
    const std::string imported = "imported into the native schedule (*SCHEDULE *IMPORT)";
    const std::string deck = edited(
        kBaseDeck, "SCHEDULE\n",
        "SCHEDULE\nWELSPECS\n P1 G1 1 1 1* OIL /\n/\nCOMPDAT\n P1 1 1 1 1 OPEN /\n/\n"
        "WCONPROD\n P1 OPEN BHP 5* 1000 /\n/\nTSTEP\n 1 /\nWPIMULT\n P1 0.5 /\n/\nPATHS\n 'A' 'b' /\n/\n"
        "TSTEP\n 1 /\nCOMPDAT\n P1 1 1 2 2 OPEN /\n/\nNOECHO\nTSTEP\n 1 /\n");
    const TranslationResult r = translate(deck);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "schedule");
    std::vector<std::string> got;
    for (const ReportEntry& e : r.entries)
        if (e.section == "SCHEDULE" && e.keyword != "SCHEDULE")
            got.push_back(e.keyword + " " + e.status + " " + e.note);
    const std::string option = "report / time-step tuning option (Zan Suite uses its own time-step control)";
    EXPECT_EQ(got,
              (std::vector<std::string>{"WELSPECS translated " + imported, "COMPDAT translated " + imported,
                                        "WCONPROD translated " + imported, "TSTEP translated " + imported,
                                        "WPIMULT translated " + imported, "NOECHO ignored " + option}));
    const TranslationResult next = translate(edited(deck, "NOECHO\n", "NEXT\n 5 /\n"));
    EXPECT_FALSE(next.complete);
    ASSERT_NE(entryOf(next, "NEXT"), nullptr);
    EXPECT_EQ(entryOf(next, "NEXT")->status, "unsupported");
}

// The translator's EQUIL default of item 9 is the keyword table's.
TEST(EclKeywordDefaults, EquilItemsFromTheTable) {
    const zan::geo::EclKeywordRow* equil = zan::geo::findEclKeyword("EQUIL", zan::geo::kEclSolution);
    ASSERT_NE(equil, nullptr);
    ASSERT_EQ(equil->items.size(), 9u);
    EXPECT_EQ(equil->items[8].defaultValue, ecl::kEquilIntegrationDefault);
    EXPECT_TRUE(std::isnan(equil->items[1].defaultValue));
}

// The translator's RUNSPEC and PROPS handlers and the table agree: each handler has its row, and each
// row of those sections that the translator reports "translated" or "approximated" has a handler (the
// others are reported as the table says).
TEST(EclKeywordDefaults, SectionHandlersMatchTheRows) {
    const std::vector<std::pair<std::uint8_t, const std::map<std::string, ecl::KeywordHandler, std::less<>>*>>
        sections = {{zan::geo::kEclRunspec, &ecl::runspecHandlers()},
                    {zan::geo::kEclProps, &ecl::propsHandlers()}};
    for (const auto& [section, handlers] : sections) {
        for (const auto& [name, handler] : *handlers)
            EXPECT_NE(zan::geo::findEclKeyword(name, section), nullptr) << name;
        for (const zan::geo::EclKeywordRow& row : zan::geo::eclKeywords())
            if (row.sections == section && (row.status == zan::geo::EclStatus::Translated ||
                                            row.status == zan::geo::EclStatus::Approximated)) {
                EXPECT_EQ(handlers->count(row.name), 1u) << row.name;
            }
    }
}

// The GRID rows of the keyword table decide the translator's GRID report: every row the geology
// import applies or passes over gets no row of its own (the one "GRID/EDIT" row covers it), every
// refused row is refused with its row's words and remedy, and a keyword without a row is approximated.
TEST_F(EclTranslate, GridKeywordsReportedAsTheirRowsSay) {
    using zan::geo::EclShape;
    std::string grid = "GRID\n";
    std::vector<const zan::geo::EclKeywordRow*> rows;
    for (const zan::geo::EclKeywordRow& row : zan::geo::eclKeywords()) {
        if ((row.sections & zan::geo::kEclGrid) == 0 || row.status == zan::geo::EclStatus::Structural)
            continue;
        rows.push_back(&row);
        grid += std::string(row.name) + "\n";
        if (row.shape == EclShape::RecordList)
            grid += "/\n";
        else if (row.shape == EclShape::OneRecord || row.shape == EclShape::ReportRecord)
            grid += " /\n";
        else if (row.shape == EclShape::Numbers || row.shape == EclShape::CellArray)
            grid += " 1 /\n";
    }
    const TranslationResult r = translate(edited(kBaseDeck, "PROPS\n", grid + "NOSUCHGR\n 1 /\nPROPS\n"));
    const std::string report = zan::deckimport::reportMarkdown(r, "grid rows");
    ASSERT_GT(rows.size(), 100u);
    for (const zan::geo::EclKeywordRow* row : rows) {
        const std::string name(row->name);
        const ReportEntry* e = nullptr;
        for (const ReportEntry& entry : r.entries)
            if (entry.section == "GRID" && entry.keyword == name) e = &entry;
        if (row->status != zan::geo::EclStatus::Refused) {
            EXPECT_EQ(e, nullptr) << name << "\n" << report;
            continue;
        }
        ASSERT_NE(e, nullptr) << name << "\n" << report;
        EXPECT_EQ(e->status, "unsupported") << name;
        EXPECT_NE(e->note.find(std::string(row->note) + " is not supported yet"), std::string::npos)
            << e->note;
        EXPECT_NE(e->note.find(row->remedy.empty() ? "remove it from the deck" : std::string(row->remedy)),
                  std::string::npos)
            << e->note;
    }
    ASSERT_NE(entryOf(r, "NOSUCHGR"), nullptr) << report;
    EXPECT_EQ(entryOf(r, "NOSUCHGR")->status, "approximated");
}

// zanimport --keyword-table prints the table's rows for the peer corpus's coverage.
TEST_F(EclTranslate, ZanimportPrintsTheKeywordTable) {
    const zan::testing::ProgramRun run =
        zan::testing::runProgram(ZAN_IMPORT_PROGRAM, {"--keyword-table"}, folder_);
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), zan::geo::eclKeywords().size() + 1);
    EXPECT_EQ(lines[0], "keyword\tsections\tshape\tstatus\tschedule import\titems\tnote");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "WPIMULT\tSCHEDULE\trecord list\timported\thandler\twell name or pattern=none; "
                        "multiplier of the connection factors=1; I=0; J=0; K=0; first completion number=0; "
                        "last completion number=0\timported into the native schedule (*SCHEDULE *IMPORT)"),
              lines.end())
        << run.out;
}

// Region edits, with quoted or unquoted array names, pass where the geology import applies them:
// GRID and REGIONS (any array), EDIT (PORV, MULTPV), PROPS (the end-point arrays). Their records are
// read whole, so that an array name at the start of a line is not taken for a keyword.
TEST_F(EclTranslate, RegionEditsPassWhereTheGeologyImportAppliesThem) {
    struct Case {
        const char* label;
        std::string from, to;              // the edit of the base deck
        std::vector<std::string> entries;  // rows "SECTION KEYWORD status" other than GRID/EDIT's
    };
    const std::string grid = "GRID\nPERMX\n 1 /\nFLUXNUM\n 1 /\n";
    const std::vector<Case> cases = {
        {"GRID, unquoted",
         "PROPS\n",
         grid + "MULTIREG\n MULTPV 2 1 /\n PERMX 2 1 F /\n/\nEQUALREG\n PORO 0.2 1 /\n/\n"
                "ADDREG\n PERMX 5 1 /\n/\nCOPYREG\n PERMX PERMY 1 /\n/\nPROPS\n",
         {}},
        {"GRID, quoted", "PROPS\n", grid + "MULTIREG\n 'PERMX' 2 1 'F' /\n/\nPROPS\n", {}},
        {"EDIT",
         "PROPS\n",
         grid + "EDIT\nMULTIREG\n PORV 0.5 1 /\n PERMX 2 1 /\n/\nCOPYREG\n PORV MULTPV 1 /\n/\nPROPS\n",
         {"EDIT MULTIREG PERMX unsupported"}},
        {"PROPS",
         "PVTW\n",
         "EQUALREG\n SWL 0.15 1 F /\n/\nMULTIREG\n SWCR 2 1 /\n/\nPVTW\n",
         {"PROPS EQUALREG translated", "PROPS MULTIREG translated"}},
        {"REGIONS",
         "SOLUTION\n",
         "REGIONS\nSATNUM\n 1 /\nEQUALREG\n SATNUM 1 1 F /\n/\nEQUALS\n PVTNUM 1 /\n/\nSOLUTION\n",
         {"REGIONS SATNUM translated", "REGIONS EQUALREG translated", "REGIONS EQUALS translated"}},
    };
    for (const Case& c : cases) {
        const TranslationResult r = translate(edited(kBaseDeck, c.from, c.to));
        const std::string report = zan::deckimport::reportMarkdown(r, c.label);
        std::vector<std::string> got;
        for (const ReportEntry& e : r.entries)
            if (e.section != "RUNSPEC" && e.section != "SOLUTION" && e.section != "SCHEDULE" &&
                e.keyword != "GRID/EDIT" &&
                (e.section != "PROPS" || e.keyword.find("REG") != std::string::npos))
                got.push_back(e.section + " " + e.keyword + " " + e.status);
        EXPECT_EQ(got, c.entries) << c.label << "\n" << report;
        EXPECT_EQ(r.complete, c.entries.empty() || c.entries.back().find("unsupported") == std::string::npos)
            << c.label << "\n"
            << report;
    }
}

// A report request's record is a list of mnemonics, some of them keyword names (SWAT, EQUIL, SWOF,
// PORO, EQLNUM): it is read whole up to its slash, in every section, and the keyword after the slash
// is read as before.
TEST_F(EclTranslate, ReportRecordsKeepTheirMnemonicsAsData) {
    struct Case {
        const char* label;
        std::string from, to;         // the edit of the base deck
        std::string section, report;  // the report keyword's row, "ignored"
        std::string next;             // a keyword after the record that must still be translated
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"RPTSOL of the issue",
         "EQUIL\n",
         "RPTSOL\nSWAT FIP=3 THPRES EQUIL RECOV FIPRESV /\nEQUIL\n",
         "SOLUTION",
         "RPTSOL",
         "EQUIL",
         {"SWAT"}},
        {"RPTRST and OUTSOL",
         "RSVD\n",
         "RPTRST\n BASIC=2\nPRESSURE SWAT SGAS /\nOUTSOL\nRS PRESSURE /\nRSVD\n",
         "SOLUTION",
         "OUTSOL",
         "RSVD",
         {"PRESSURE", "SWAT", "SGAS", "RS"}},
        {"RPTPROPS", "PVTW\n", "RPTPROPS\nSWOF PVTO /\nPVTW\n", "PROPS", "RPTPROPS", "PVTW", {}},
        {"RPTGRID", "PROPS\n", "GRID\nRPTGRID\nTRANX PORO /\nPERMX\n 1 /\nPROPS\n", "", "", "", {"TRANX"}},
        {"RPTREGS",
         "SOLUTION\n",
         "REGIONS\nRPTREGS\nEQLNUM MULTNUM /\nSATNUM\n 1 /\nSOLUTION\n",
         "REGIONS",
         "RPTREGS",
         "SATNUM",
         {"EQLNUM", "MULTNUM"}},
        {"RPTRUNSP has no record",
         "FIELD\n",
         "FIELD\nRPTRUNSP\nTABDIMS\n 1 1 /\n",
         "RUNSPEC",
         "RPTRUNSP",
         "TABDIMS",
         {}},
        {"RPTSCHED in SCHEDULE",
         "SCHEDULE\n",
         "SCHEDULE\nRPTSCHED\nWELSPECS FIP=2 /\nDRSDT\n 0 /\n",
         "SCHEDULE",
         "RPTSCHED",
         "DRSDT",
         {"WELSPECS"}},
    };
    for (const Case& c : cases) {
        const TranslationResult r = translate(edited(kBaseDeck, c.from, c.to));
        const std::string report = zan::deckimport::reportMarkdown(r, c.label);
        EXPECT_TRUE(r.complete) << c.label << "\n" << report;
        if (!c.report.empty()) {
            const ReportEntry* e = entryOf(r, c.report);
            ASSERT_NE(e, nullptr) << c.label << "\n" << report;
            EXPECT_EQ(e->section + " " + e->status, c.section + " ignored") << c.label;
            const ReportEntry* next = entryOf(r, c.next);
            ASSERT_NE(next, nullptr) << c.label << "\n" << report;
            EXPECT_EQ(next->status, "translated") << c.label;
        }
        for (const std::string& k : c.absent) EXPECT_EQ(entryOf(r, k), nullptr) << c.label << ": " << k;
    }
    // The EQUIL after the RPTSOL record is the one the deck writes.
    const TranslationResult r =
        translate(edited(kBaseDeck, "EQUIL\n", "RPTSOL\nSWAT FIP=3 EQUIL /\nEQUIL\n"));
    EXPECT_EQ(r.deck, translate(kBaseDeck).deck);
    // A section keyword inside the record shows its missing slash at its line.
    const std::string path =
        file("CUT.DATA", edited(kBaseDeck, "SCHEDULE\n", "RPTRST\n BASIC=2\nSCHEDULE\n"));
    const std::vector<std::string> lines =
        linesOf(edited(kBaseDeck, "SCHEDULE\n", "RPTRST\n BASIC=2\nSCHEDULE\n"));
    const long line = 1 + std::find(lines.begin(), lines.end(), "SCHEDULE") - lines.begin();
    EXPECT_EQ(
        zan::testing::errorOf([&] { translateEclipseDeck(path); }),
        fs::absolute(path).string() + ":" + std::to_string(line) + ": RPTRST: missing '/' before SCHEDULE");
}

// ROCKOPTS items that restate zansim's rock (ROCK by PVTNUM, reference pressure from ROCK, no
// overburden, no compaction hysteresis) pass; any other is refused at the keyword's line.
TEST_F(EclTranslate, RockOptionsThatRestateTheRockPass) {
    for (const std::string record :
         {"/", "PRESSURE NOSTORE PVTNUM DEFLATION /", "1* 1* PVTNUM /", "2* SATNUM /", "3* NOHYST /"}) {
        const TranslationResult r =
            translate(edited(kBaseDeck, "ROCK\n", "ROCKOPTS\n " + record + "\nROCK\n"));
        EXPECT_TRUE(r.complete) << record << "\n" << zan::deckimport::reportMarkdown(r, record);
        ASSERT_NE(entryOf(r, "ROCKOPTS"), nullptr) << record;
        EXPECT_EQ(entryOf(r, "ROCKOPTS")->status, "ignored") << record;
        EXPECT_NE(entryOf(r, "ROCK"), nullptr) << record;
    }
    // With two saturation tables and one PVT table, SATNUM would select other ROCK tables.
    std::string deck = edited(kBaseDeck, "FIELD\n", "FIELD\nTABDIMS\n 2 1 /\n");
    deck = edited(deck, "1    1 0 0 /\n", "1    1 0 0 /\n/\n");
    deck = edited(deck, "0.88 1 0 0 /\n", "0.88 1 0 0 /\n/\n");
    const TranslationResult two = translate(edited(deck, "ROCK\n", "ROCKOPTS\n 2* SATNUM /\nROCK\n"));
    EXPECT_FALSE(two.complete);
    ASSERT_NE(entryOf(two, "ROCKOPTS"), nullptr);
    EXPECT_NE(entryOf(two, "ROCKOPTS")
                  ->note.find("ROCKOPTS item 3 'SATNUM' (ROCK tables by another region array "
                              "than PVTNUM) is not supported yet"),
              std::string::npos)
        << entryOf(two, "ROCKOPTS")->note;
}

TEST_F(EclTranslate, RefusalsNameTheSourceLineAndWhatToDo) {
    struct Case {
        const char* label;
        std::string from, to;             // the edit of the base deck
        std::string keyword;              // the refused row
        std::string line;                 // the text on the refused keyword's line
        std::string note;                 // after "<path>:<line>: "
        std::vector<std::string> absent;  // keywords that must have no row
    };
    const std::string remove = " is not supported yet; remove it from the deck to run without it";
    const std::vector<Case> cases = {
        {"schedule option",
         "SCHEDULE\n",
         "SCHEDULE\nTSTEP\n 1 /\nWECONINJ\n 'P' 1* /\n/\nTSTEP\n 1 /\n",
         "WECONINJ",
         "WECONINJ",
         "the SCHEDULE keyword WECONINJ" + remove,
         {}},
        {"well names that look like keywords",
         "SCHEDULE\n",
         "SCHEDULE\nWELPI\nHPROD 2.0 /\n/\nWTEST\nHPROD 10 P /\n/\nWECONINJ\nINJ 1.5 /\n/\nTSTEP\n 1 /\n",
         "WECONINJ",
         "WECONINJ",
         "the SCHEDULE keyword WECONINJ" + remove,
         {"HPROD", "INJ"}},
        {"unit system",
         "FIELD\n",
         "PVT-M\n",
         "PVT-M",
         "PVT-M",
         "the PVT-M unit system is not supported yet; write the deck in FIELD or METRIC units",
         {}},
        {"runspec option",
         "FIELD\n",
         "FIELD\nFOORUN\n 1 /\n",
         "FOORUN",
         "FOORUN",
         "the RUNSPEC option FOORUN" + remove,
         {}},
        {"props keyword",
         "PVTW\n",
         "FOOPROPS\n 1 /\nPVTW\n",
         "FOOPROPS",
         "FOOPROPS",
         "the PROPS keyword FOOPROPS" + remove,
         {}},
        {"region array",
         "SOLUTION\n",
         "REGIONS\nMULTNUM\n 1 /\nSOLUTION\n",
         "MULTNUM",
         "MULTNUM",
         "the region array MULTNUM" + remove,
         {}},
        {"region operation",
         "PROPS\n",
         "GRID\nOPERATER\n PERMZ 2 MULTX PERMX 0.25 /\n/\nPROPS\n",
         "OPERATER",
         "OPERATER",
         "OPERATER (OPERATE over a region) is not supported yet; write it as OPERATE records with boxes",
         {"PERMZ"}},
        {"props edit of a grid array",
         "PVTW\n",
         "EQUALREG\n PORO 0.2 1 /\n/\nPVTW\n",
         "EQUALREG PORO",
         "EQUALREG",
         "EQUALREG PORO is not supported yet in PROPS (only the end-point arrays are edited there); move the "
         "edit to the GRID section",
         {"PORO"}},
        {"props edit of an array named by 200 000 characters",
         "PVTW\n",
         "EQUALREG\n " + std::string(200000, 'P') + " 0.2 1 /\n/\nPVTW\n",
         "EQUALREG " + std::string(31, 'P') + "...",
         "EQUALREG",
         "EQUALREG " + std::string(40, 'P') +
             "... is not supported yet in PROPS (only the end-point arrays are edited there); move the edit "
             "to "
             "the GRID section",
         {}},
        {"grid keyword the geology import applies elsewhere",
         "PROPS\n",
         "GRID\nEDITNNC\n 1 1 1 1 1 2 0.5 /\n/\nPROPS\n",
         "EDITNNC",
         "EDITNNC",
         "EDITNNC in the GRID section is not supported yet; move it to the EDIT section, where the geology "
         "import applies it",
         {}},
        {"a model the suite lacks (RUNSPEC)",
         "FIELD\n",
         "FIELD\nSOLVENT\n",
         "SOLVENT",
         "SOLVENT",
         "SOLVENT (the four-component solvent model, which Zan Suite lacks) is not supported yet; remove "
         "SOLVENT with MISCIBLE, SSFN, MSFN, PVDS, SDENSITY, MISC, PMISC, TLMIXPAR and WSOLVENT to run "
         "without "
         "solvent",
         {}},
        {"a table of a model the suite lacks (PROPS), read whole",
         "PVTW\n",
         "PVDS\n 1000 1.0 0.02\n 2000 0.5 0.03 /\nPVTW\n",
         "PVDS",
         "PVDS",
         "PVDS (solvent PVT: the solvent model, which Zan Suite lacks) is not supported yet; remove SOLVENT "
         "with MISCIBLE, SSFN, MSFN, PVDS, SDENSITY, MISC, PMISC, TLMIXPAR and WSOLVENT to run without "
         "solvent",
         {}},
        {"a restart of a deck whose SWATINIT moved the connate water",
         "SOLUTION\n",
         "SWATINIT\n 300*0.2 /\nPPCWMAX\n 5 YES /\nSOLUTION\nRESTART\n 'BASE' 1 /\n",
         "RESTART",
         "RESTART",
         "RESTART of a SWATINIT deck with PPCWMAX item 2 YES (the moved connate water of its cells is not in "
         "the restart file) is not supported yet; remove it from the deck to run without it",
         {}},
        {"tracer injection (SCHEDULE)",
         "SCHEDULE\n",
         "SCHEDULE\nWTRACER\n 'P' 'T1' 1.0 /\n/\nTSTEP\n 1 /\n",
         "WTRACER",
         "WTRACER",
         "WTRACER (tracer injection: passive tracers, which Zan Suite lacks) is not supported yet; remove "
         "TRACERS with TRACER, TRACITVD, the TBLK initial concentrations and WTRACER to run without tracers",
         {"T1"}},
        {"OPTIONS switch zansim does not reproduce",
         "FIELD\n",
         "FIELD\nOPTIONS\n 4* 1 72* 1 /\n",
         "OPTIONS",
         "OPTIONS",
         "OPTIONS item 5 (an ECLIPSE 100 switch that zansim does not reproduce) '1' is not supported yet; "
         "default item 5 (0) to run without the switch",
         {}},
        {"SCHEDULE OPTIONS beyond the accepted switch",
         "SCHEDULE\n",
         "SCHEDULE\nOPTIONS\n 136* 2 2 /\nTSTEP\n 1 /\n",
         "OPTIONS",
         "OPTIONS",
         "OPTIONS item 138 (an ECLIPSE 100 switch that zansim does not reproduce) '2' is not supported yet; "
         "default item 138 (0) to run without the switch",
         {}},
        {"transmissibilities per cell",
         "PROPS\n",
         "GRID\nPERMX\n 1 /\nTRANZ\n 1 /\nPROPS\n",
         "TRANZ",
         "TRANZ",
         "TRANZ (transmissibilities given per cell) is not supported yet; scale the computed "
         "transmissibilities with MULTX / MULTY / MULTZ instead, or remove it to run with the "
         "transmissibilities computed from the geometry",
         {}},
        {"grid keyword without a remedy of its own",
         "PROPS\n",
         "GRID\nTHPRESFT\n 'F1' 10 /\n/\nPROPS\n",
         "THPRESFT",
         "THPRESFT",
         "THPRESFT (threshold pressures across faults)" + remove,
         {}},
        {"MULTPV in GRID",
         "PROPS\n",
         "GRID\nMULTPV\n 2 /\nPROPS\n",
         "MULTPV",
         "MULTPV",
         "MULTPV in the GRID section is not supported yet; move it to the EDIT section, where the geology "
         "import applies it",
         {}},
        {"numerical aquifer connections (analytic ones are translated)",
         "PROPS\n",
         "GRID\nAQUCON\n 1 1 1 1 1 1 1 'I-' /\n/\nPROPS\n",
         "AQUCON",
         "AQUCON",
         "AQUCON (numerical aquifer connections) is not supported yet; remove AQUNUM and AQUCON to run "
         "without "
         "the aquifers",
         {}},
        {"rock reference pressure stored",
         "ROCK\n",
         "ROCKOPTS\n 1* STORE /\nROCK\n",
         "ROCKOPTS",
         "ROCKOPTS",
         "ROCKOPTS item 2 'STORE' (initial pressures as the rock reference pressures) is not supported yet; "
         "default item 2 (NOSTORE) to take the reference pressure from ROCK",
         {}},
        {"rock compaction hysteresis",
         "ROCK\n",
         "ROCKOPTS\n 3* ELASTIC /\nROCK\n",
         "ROCKOPTS",
         "ROCKOPTS",
         "ROCKOPTS item 4 'ELASTIC' (rock compaction hysteresis) is not supported yet; default item 4: "
         "zansim's rock has no compaction hysteresis",
         {}},
        {"solution keyword",
         "RSVD\n",
         "FOOSOL\nRSVD\n",
         "FOOSOL",
         "FOOSOL",
         "the SOLUTION keyword FOOSOL" + remove,
         {}},
    };
    for (const Case& c : cases) {
        const std::string deck = edited(kBaseDeck, c.from, c.to);
        const std::string path = file("CASE.DATA", deck);
        const TranslationResult r = translateEclipseDeck(path);
        EXPECT_FALSE(r.complete) << c.label;
        const ReportEntry* e = entryOf(r, c.keyword);
        ASSERT_NE(e, nullptr) << c.label << "\n" << zan::deckimport::reportMarkdown(r, c.label);
        EXPECT_EQ(e->status, "unsupported") << c.label;
        const std::vector<std::string> lines = linesOf(deck);
        const long line = 1 + std::find(lines.begin(), lines.end(), c.line) - lines.begin();
        EXPECT_EQ(e->note, fs::absolute(path).string() + ":" + std::to_string(line) + ": " + c.note)
            << c.label;
        for (const std::string& k : c.absent)
            EXPECT_EQ(entryOf(r, k), nullptr) << c.label << ": " << k << "\n"
                                              << zan::deckimport::reportMarkdown(r, c.label);
    }
}

// Solver and output switches change nothing and pass in every section they stand in: OPTIONS with
// its accepted switches (or items left at 0), CPR, NONNC, DEBUG, ECHO / NOECHO, EXTRAPMS, FILLEPS;
// EDITNNC in EDIT goes to the geology import, and a GRID record's word alone on a line stays data.
TEST_F(EclTranslate, SwitchesPassInEverySection) {
    std::string deck = edited(kBaseDeck, "FIELD\n",
                              "FIELD\nOPTIONS\n 77* 1 /\nCPR\n/\nNONNC\nDEBUG\n 1 /\nEXTRAPMS\n 4 /\nECHO\n");
    deck = edited(deck, "PROPS\n",
                  "GRID\nNOECHO\nPERMX\n 1 /\nDEBUG\n 2 /\nGRIDUNIT\nMETRES /\nEDIT\nNOECHO\nDEBUG\n 1 /\n"
                  "EDITNNC\n 1 1 1 1 1 3 0.5 /\n/\nEXTRAPMS\nECHO\nPROPS\nFILLEPS\nDEBUG\n 3 /\n");
    deck = edited(deck, "SOLUTION\n",
                  "REGIONS\nNOECHO\nDEBUG\n 1 /\nECHO\nSOLUTION\nNOECHO\nDEBUG\n 12 /\nEXTRAPMS\nECHO\n");
    deck = edited(deck, "SCHEDULE\n",
                  "SUMMARY\nNOECHO\nSCHEDULE\nOPTIONS\n 136* 2 /\nDEBUG\n 1 /\nEXTRAPMS\nTSTEP\n 1 /\n"
                  "OPTIONS\n 3* 0 /\n");
    const TranslationResult r = translate(deck);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "switches");
    std::vector<std::string> got;
    for (const ReportEntry& e : r.entries)
        if (e.keyword == "OPTIONS" || e.keyword == "CPR" || e.keyword == "NONNC" || e.keyword == "DEBUG" ||
            e.keyword == "EXTRAPMS" || e.keyword == "FILLEPS" || e.section == "EDIT" || e.keyword == "METRES")
            got.push_back(e.section + " " + e.keyword + " " + e.status);
    EXPECT_EQ(got, (std::vector<std::string>{
                       "RUNSPEC OPTIONS ignored", "RUNSPEC CPR ignored", "RUNSPEC NONNC translated",
                       "RUNSPEC DEBUG ignored", "RUNSPEC EXTRAPMS ignored", "PROPS FILLEPS ignored",
                       "PROPS DEBUG ignored", "REGIONS DEBUG ignored", "SOLUTION DEBUG ignored",
                       "SOLUTION EXTRAPMS ignored", "SCHEDULE OPTIONS ignored", "SCHEDULE DEBUG ignored",
                       "SCHEDULE EXTRAPMS ignored"}))
        << zan::deckimport::reportMarkdown(r, "switches");
}

// A LAB deck's table pressures (atm) become the native LAB deck's kPa and its compressibilities 1/kPa;
// the other values keep their units (cm, scc/scc, g/cc, cP).
TEST_F(EclTranslate, LabDecksWriteTheirPressuresInKilopascals) {
    const std::string deck = edited(edited(kBaseDeck, "FIELD\n", "LAB\n"), "0.12 0 1 0\n", "0.12 0 1 2\n");
    const TranslationResult r = translate(deck);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "LAB");
    for (const char* line : {"*INUNIT *LAB", "*PRPOR 1489.4775", "*CPOR 2.9607698e-08", "*REFPW 407078.2538",
                             "*CW 3.177892919e-08", "  0.12 0 1 202.65", "*REFPRES 486360", "*DWOC 8450",
                             "  1489.4775 0.006000024 0.008", "  0.001 1489.4775 1.062 1.04 /"})
        EXPECT_TRUE(hasLine(r.deck, line)) << line << "\n" << r.deck;
    // A defaulted PVTW compressibility is ECLIPSE's 4e-5 1/bar, in 1/kPa.
    const TranslationResult defaulted =
        translate(edited(deck, " 4017.55 1.038 3.22E-6", " 4017.55 1.038 1*"));
    EXPECT_TRUE(hasLine(defaulted.deck, "*CW 4e-07")) << defaulted.deck;
    // GRAVITY's densities in g/cc: 141.5 / (30 + 131.5) x 0.999014 for the oil, 0.7 x 0.0012232 for
    // the gas. PVTG's gas pressures in kPa (14.7 and 9014.7 atm), its Rv, Bg and viscosity as given.
    const TranslationResult gravity =
        translate(edited(deck, "DENSITY\n 53.66 64.49 0.0533 /", "GRAVITY\n 30 1 0.7 /"));
    EXPECT_TRUE(gravity.complete) << zan::deckimport::reportMarkdown(gravity, "gravity");
    for (const char* line :
         {"*DENSITY *OIL 0.875297096", "*DENSITY *WATER 0.999014", "*DENSITY *GAS 0.00085624"})
        EXPECT_TRUE(hasLine(gravity.deck, line)) << line << "\n" << gravity.deck;
    const TranslationResult pvtg =
        translate(edited(deck, "PVDG\n14.7   166.666 0.008\n9014.7 0.386   0.047 /",
                         "PVTG\n14.7 0 166.666 0.008 /\n9014.7 0.0001 0.386 0.047\n"
                         " 0 0.39 0.046 /\n/"));
    EXPECT_TRUE(pvtg.complete) << zan::deckimport::reportMarkdown(pvtg, "PVTG");
    EXPECT_EQ(tableAfter(pvtg.deck, "*PVTG"),
              (std::vector<std::string>{"  1489.4775 0 166.666 0.008 /",
                                        "  913414.4775 0.0001 0.386 0.047 0 0.39 0.046 /", "  /"}))
        << pvtg.deck;
}

// The pressures the writers take as a LAB deck gives them are written in the native kPa (hand
// conversions: 1 atm = 101.325 kPa); a LAB RESTART goes on to read its restart file (ecl_restart_test
// checks its units).
TEST_F(EclTranslate, LabDeckPressuresOutsideTheTablesAreWrittenInKilopascals) {
    std::string lab = edited(kBaseDeck, "FIELD\n", "LAB\nEQLDIMS\n 2 /\nEQLOPTS\n 'THPRES' /\n");
    lab = edited(lab, "8450 1.27 /\n", "8450 1.27 /\n/\n");
    const std::string equil = " 8400 4800 8450 0 8300 0 1 0 0 /";
    lab = edited(lab, equil, equil + "\n 8400 4500 8400 0 8300 0 1 0 0 /");
    lab = edited(lab, "SOLUTION\n", "REGIONS\nEQLNUM\n 1 /\nSOLUTION\n");
    struct Case {
        std::string before, inserted, line;
    };
    const std::vector<Case> cases = {
        {"SCHEDULE\n", "THPRES\n 2 1 35.5 /\n/\n", "*THPRES 2 1 3597.0375"},
        {"REGIONS\n", "PPCWMAX\n 5.5 YES /\n", "*PCWMAX 557.2875 *MOVESWL"},
    };
    for (const Case& c : cases) {
        const TranslationResult r = translate(edited(lab, c.before, c.inserted + c.before));
        EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, c.inserted);
        EXPECT_TRUE(hasLine(r.deck, c.line)) << c.line << "\n" << r.deck;
    }
    const std::string restart = zan::testing::errorOf(
        [&] { translate(edited(lab, "SCHEDULE\n", "RESTART\n 'BASE' 3 /\nSCHEDULE\n")); });
    EXPECT_NE(restart.find(": RESTART: no restart file "), std::string::npos) << restart;
}

TEST_F(EclTranslate, AWaterGasDeckIsToldItsPhasesAreNotSupported) {
    std::string deck = edited(kBaseDeck, "OIL\n", "");
    deck = edited(deck, "DISGAS\n", "");
    deck = edited(deck, "SWOF\n0.12 0 1 0\n1    1 0 0 /\nSGOF\n0    0 1 0\n0.88 1 0 0 /\n",
                  "SWFN\n0.12 0 0\n1 1 0 /\nSGFN\n0 0 0\n0.88 1 0 /\n");
    const TranslationResult r = translate(deck);
    EXPECT_FALSE(r.complete);
    const ReportEntry* phases = entryOf(r, "phases");
    ASSERT_NE(phases, nullptr) << zan::deckimport::reportMarkdown(r, "water gas");
    EXPECT_EQ(phases->status, "unsupported");
    EXPECT_EQ(
        phases->note,
        "a deck with the phases WATER GAS is not supported yet (OIL WATER and OIL WATER GAS decks are)");
    EXPECT_EQ(entryOf(r, "SWOF/SWFN"), nullptr) << zan::deckimport::reportMarkdown(r, "water gas");
}

// An OIL GAS deck runs as three-phase black oil without water: a water-oil table with the water
// immobile at no saturation replaces the deck's own, whatever it holds.
TEST_F(EclTranslate, AnOilGasDeckHasNoWaterInPlace) {
    const TranslationResult r = translate(edited(kBaseDeck, "WATER\n", ""));
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "oil gas");
    EXPECT_TRUE(hasLine(r.deck, "*MODEL *BLACKOIL")) << r.deck;
    const std::size_t table = r.deck.find("*SWT\n");
    ASSERT_NE(table, std::string::npos) << r.deck;
    EXPECT_EQ(r.deck.substr(table, 25), "*SWT\n  0 0 1 0\n  1 1 0 0\n") << r.deck;
    EXPECT_EQ(r.deck.find("0.12 0 1 0"), std::string::npos) << r.deck;
}

TEST_F(EclTranslate, RunspecOptionsDecideTheModel) {
    struct Case {
        const char* label;
        std::string from, to;
        std::string line;     // a line the deck holds
        std::string keyword;  // an entry it records
        std::string status;
    };
    const std::vector<Case> cases = {
        {"LAB units", "FIELD\n", "LAB\n", "*INUNIT *LAB", "LAB", "translated"},
        {"PVT-M units", "FIELD\n", "PVT-M\n", "*INUNIT *METRIC", "PVT-M", "unsupported"},
        {"no START", "START\n 1 'JAN' 2015 /\n", "", "*DATE 0 1 1", "START", "unsupported"},
        {"START in July", "1 'JAN' 2015", "1 'jly' 2001", "*DATE 2001 7 1", "START", "translated"},
        {"oil and gas only", "WATER\n", "", "*MODEL *BLACKOIL", "OIL GAS", "translated"},
        {"hysteresis", "FIELD\n", "FIELD\nSATOPTS\n HYSTER /\n",
         "*HYSTERESIS *KR *CARLSON *WETTING *DRAINAGE *PC *KILLOUGH *PCCURV 0.1 *TRAPMOD 0.1",
         "SATOPTS HYSTER", "translated"},
        {"Stone II", "PVTW\n", "STONE\nPVTW\n", "*KROIL *STONE2", "STONE", "translated"},
    };
    for (const Case& c : cases) {
        const TranslationResult r = translate(edited(kBaseDeck, c.from, c.to));
        EXPECT_TRUE(hasLine(r.deck, c.line)) << c.label << "\n" << r.deck;
        const ReportEntry* e = entryOf(r, c.keyword);
        ASSERT_NE(e, nullptr) << c.label;
        EXPECT_EQ(e->status, c.status) << c.label;
        EXPECT_EQ(r.complete, c.status != "unsupported") << c.label;
    }
    // An oil-water deck writes no gas tables it holds: the native oil-water model refuses them.
    const TranslationResult oilWater = translate(edited(kBaseDeck, "GAS\nDISGAS\n", ""));
    EXPECT_TRUE(hasLine(oilWater.deck, "*MODEL *OILWATER")) << oilWater.deck;
    EXPECT_EQ(oilWater.deck.find("*PVDG"), std::string::npos) << oilWater.deck;
    const ReportEntry* gasTables = entryOf(oilWater, "PVDG");
    ASSERT_NE(gasTables, nullptr);
    EXPECT_EQ(gasTables->status, "ignored");
    // A CO2STORE deck gets the CO2-storage model, never a black-oil one.
    const std::string co2 = translate(edited(kBaseDeck, "FIELD\n", "FIELD\nCO2STORE\n")).deck;
    EXPECT_TRUE(hasLine(co2, "*MODEL *CO2STORE")) << co2;
    EXPECT_EQ(co2.find("*MODEL *BLACKOIL"), std::string::npos) << co2;
}

// ---------------------------------------------------------------------------------------------
// The shared SPE decks

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EclTranslateSpe, Spe1EqualsTheReviewedNativeDeck) {
    const std::string deck = zan::testing::sharedDeckPath("spe1/SPE1CASE1.DATA");
    if (!fs::exists(deck)) GTEST_SKIP() << "shared deck " << deck << " not present";
    const TranslationResult r = translateEclipseDeck(deck);
    std::string golden = readFile(zan::testing::sourcePath("tests/translate/spe1case1_translated.txt"));
    const std::string placeholder = "@SOURCE@";
    const std::string source = fs::absolute(deck).string();
    for (std::size_t at = golden.find(placeholder); at != std::string::npos; at = golden.find(placeholder))
        golden.replace(at, placeholder.size(), source);
    EXPECT_EQ(r.deck, golden);
    for (const char* line : {"*MODEL *BLACKOIL", "  1 14.7 1.062 1.04 /", "  14.7 6.000024 0.008",
                             "*KROIL *ECLDEFAULT", "  8300 1270", "*DATE 2015 1 1"})
        EXPECT_TRUE(hasLine(r.deck, line)) << line;
    EXPECT_NE(zan::deckimport::reportMarkdown(r, deck).find("Result: **complete**"), std::string::npos);
}

TEST(EclTranslateSpe, Spe9DecksTranslateCompletely) {
    for (const char* name : {"spe9/SPE9.DATA", "spe9/SPE9_CP.DATA"}) {
        const std::string deck = zan::testing::sharedDeckPath(name);
        if (!fs::exists(deck)) GTEST_SKIP() << "shared deck " << deck << " not present";
        const TranslationResult r = translateEclipseDeck(deck);
        EXPECT_NE(zan::deckimport::reportMarkdown(r, deck).find("Result: **complete**"), std::string::npos)
            << zan::deckimport::reportMarkdown(r, deck);
    }
}

}  // namespace ecl_translate_test

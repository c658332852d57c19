#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/error_of.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"
#include "translate/cmg_context.hpp"
#include "translate/cmg_translate.hpp"

namespace cmg_translate_test {

using namespace zan::deckimport;
using namespace zan::deckimport::cmg;
using zan::testing::messageOf;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The native keywords a pass-through report is checked against in these tests.
const std::set<std::string>& someNativeKeywords() {
    static const std::set<std::string> names = {"GRID", "INUNIT", "POR",  "PERMI",
                                                "RUN",  "TIME",   "WELL", "MODEL"};
    return names;
}

class CmgTranslate : public zan::testing::ScratchFolderTest {
  protected:
    std::vector<Keyword> keywordsOf(const std::string& deck) {
        return groupKeywords(tokenizeDeck(file("k.dat", deck)));
    }

    // A context after reading `deck`'s keywords (no writer).
    StarsContext read(const std::string& deck) {
        const std::string path = file("stars.dat", deck);
        StarsContext c(path);
        for (const Keyword& k : groupKeywords(tokenizeDeck(path))) readStarsKeyword(c, k);
        return c;
    }
    TranslationResult translate(const std::string& deck) {
        return translateCmgDeck(file("stars.dat", deck), CmgStars, someNativeKeywords());
    }
    // One keyword of a one-line deck, read on a context with a 2 x 2 x 1 grid.
    Keyword single(const std::string& line) {
        const std::vector<Keyword> k = keywordsOf(line + "\n");
        return k.at(0);
    }
};

const ReportEntry* entryOf(const TranslationResult& r, const std::string& keyword,
                           const std::string& status) {
    for (const ReportEntry& e : r.entries)
        if (e.keyword == keyword && e.status == status) return &e;
    return nullptr;
}

// The native deck holds every text of `present` and none of `absent`.
void expectText(const std::string& deck, const std::string& label, const std::vector<std::string>& present,
                const std::vector<std::string>& absent) {
    for (const std::string& p : present) EXPECT_NE(deck.find(p), std::string::npos) << label << "\n" << deck;
    for (const std::string& a : absent) EXPECT_EQ(deck.find(a), std::string::npos) << label << "\n" << deck;
}

TEST_F(CmgTranslate, WordTablesHaveTheirCounts) {
    EXPECT_EQ(outputVariableNames().size(), 248u);
    EXPECT_EQ(continuationWords().size(), 11u);
    EXPECT_EQ(wellboreWords().size(), 32u);
    EXPECT_EQ(cmgKeywords().size(), 2085u);
    EXPECT_TRUE(cmgKeywords().count("PHWELLBORE"));
    EXPECT_TRUE(wellboreWords().count("NUMBER-OF-DIVISIONS"));
}

TEST_F(CmgTranslate, TokenizerKeepsQuotesAndDropsComments) {
    const std::vector<Token> t =
        tokenizeDeck(file("t.dat", "*TITLE1 'a ** b' x**c\r\n\n  \"q\" *\n** all comment\n'open"));
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[1].text, "a ** b");
    EXPECT_TRUE(t[1].quoted);
    EXPECT_EQ(t[2].text, "x");
    EXPECT_FALSE(t[2].lineStart);
    EXPECT_EQ(t[3].text, "q");
    EXPECT_TRUE(t[3].lineStart);
    EXPECT_EQ(t[3].line, 3);
    EXPECT_EQ(t[4].text, "*");
    EXPECT_EQ(t[5].text, "open");
    EXPECT_EQ(messageOf([&] { tokenizeDeck(file("missing.dat", std::nullopt)); }),
              "cannot open " + file("missing.dat", std::nullopt));
}

TEST_F(CmgTranslate, LinesAreGroupedIntoKeywords) {
    struct Case {
        const char* label;
        std::string deck;
        std::vector<std::pair<std::string, std::size_t>> keywords;  // name, token count
    };
    const std::vector<Case> cases = {
        {"repeat and number rows join", "*POR *ALL\n3*0.25\n0.25\n", {{"POR", 3}}},
        {"TEMP row after ADSTABLE joins", "*ADSTABLE\n*TEMP 50\n0.1 0.2\n", {{"ADSTABLE", 4}}},
        {"TEMP row elsewhere opens a keyword", "*SWT\n*TEMP *CON 50\n", {{"SWT", 0}, {"TEMP", 2}}},
        {"OUTSRF continuation",
         "*OUTSRF *GRID PRES SW\nSO SG TEMP\n*WPRN *GRID 10\n",
         {{"OUTSRF", 6}, {"WPRN", 2}}},
        {"unknown row label joins", "*WELL 'P1'\nROWLABEL 1 2\n", {{"WELL", 4}}},
        {"lines before the first keyword are dropped", "0.5 0.5\nlabel\n*GRID *CART 1 1 1\n", {{"GRID", 4}}},
        {"quoted ** is a word", "*WELL 'P**1' ** comment\n", {{"WELL", 1}}},
        {"known CMG keyword without a star", "GRID CART 1 1 1\nPOR CON 0.2\n", {{"GRID", 4}, {"POR", 2}}},
        {"continuation word", "*HLOSSPROP\nOVERBUR 1 2\n", {{"HLOSSPROP", 3}}},
        {"ATPRES after VISCTABLE", "*VISCTABLE\n*ATPRES 100\n10 1 2\n", {{"VISCTABLE", 5}}},
        {"wellbore words", "*PHWELLBORE *SAMODEL\n*DEPTH 100\n*RTUBIN 0.05\n", {{"PHWELLBORE", 5}}},
        {"RESULTS opens", "RESULTS SIMULATOR STARS\n", {{"RESULTS", 2}}},
    };
    for (const Case& c : cases) {
        const std::vector<Keyword> k = keywordsOf(c.deck);
        ASSERT_EQ(k.size(), c.keywords.size()) << c.label;
        for (std::size_t i = 0; i < k.size(); ++i) {
            EXPECT_EQ(k[i].name, c.keywords[i].first) << c.label;
            EXPECT_EQ(k[i].tokens.size(), c.keywords[i].second) << c.label;
        }
    }
}

TEST_F(CmgTranslate, WordFunctions) {
    struct Case {
        std::string text;
        bool number;
    };
    for (const Case& c : std::vector<Case>{{"", true},
                                           {"1.5e3", true},
                                           {" 2", true},
                                           {"2*0.3", false},
                                           {"2 ", false},
                                           {"W1", false},
                                           {"-0.5", true}})
        EXPECT_EQ(isNumber(c.text), c.number) << "'" << c.text << "'";
    EXPECT_EQ(stripStar("**A"), "*A");
    EXPECT_EQ(stripStar(""), "");
    EXPECT_EQ(upper("ab-c1"), "AB-C1");
    EXPECT_EQ(formatNumber(24), "24");
    EXPECT_EQ(formatNumber(149.6), "149.6");
    EXPECT_EQ(formatNumber(0.00001), "1e-05");
    EXPECT_EQ(formatNumber(1.0 / 3.0), "0.3333333333");
}

TEST_F(CmgTranslate, ReportKeepsTheFirstNotePerStatus) {
    StarsContext c("x.dat");
    c.report("GRID", "POR", "translated", "first");
    c.report("GRID", "POR", "translated", "second");
    EXPECT_TRUE(c.result.complete);
    c.report("GRID", "POR", "unsupported", "third");
    ASSERT_EQ(c.result.entries.size(), 2u);
    EXPECT_EQ(c.result.entries[0].note, "first");
    EXPECT_FALSE(c.result.complete);
}

TEST_F(CmgTranslate, NumbersAndGridArrays) {
    StarsContext c(file("g.dat", ""));
    struct Case {
        std::string line;
        std::vector<double> values;  // empty: an error is expected
        std::string error;           // after "path:1: "
    };
    const std::vector<Case> numbers = {
        {"*CMM 3*0.5 2", {0.5, 0.5, 0.5, 2}, ""},
        {"*CMM 0*7", {}, ""},
        {"*CMM *2", {}, "CMM: number expected, found '*2'"},
        {"*CMM 3*", {}, "CMM: number expected, found '3*'"},
    };
    for (const Case& n : numbers) {
        const Keyword k = single(n.line);
        if (n.error.empty())
            EXPECT_EQ(c.readNumbers(k, 0), n.values) << n.line;
        else
            EXPECT_EQ(messageOf([&] { c.readNumbers(k, 0); }), c.sourcePath + ":1: " + n.error) << n.line;
    }
    EXPECT_EQ(messageOf([&] { c.readGridArray(single("*POR *CON 1")); }),
              c.sourcePath + ":1: POR before GRID");
    c.ni = 2;
    c.nj = 2;
    c.nk = 1;
    const std::vector<Case> arrays = {
        {"*POR *IVAR 1 2", {1, 2, 1, 2}, ""},
        {"*POR *JVAR 1 2", {1, 1, 2, 2}, ""},
        {"*POR KVAR 5", {5, 5, 5, 5}, ""},
        {"*POR *CON 7 9", {7, 7, 7, 7}, ""},
        {"*POR *ALL 1 2 3", {}, "POR: 3 values, need 4"},
        {"*POR *IJK 1:2 1 1 5", {5, 5, 0, 0}, ""},
        {"*POR *IJK 1:2 1:2 1 1\n 1 1 1 * 10", {10, 1, 1, 1}, ""},
        {"*POR *IJK 2:1 1 1 5 1 1 1 3", {3, 0, 0, 0}, ""},
        {"*POR *IJK 1 1 1 x", {}, "POR: value expected"},
        {"*POR *RG 1", {}, "POR: array option RG not handled"},
        {"*POR", {}, "POR: array option expected"},
    };
    for (const Case& a : arrays) {
        const Keyword k = keywordsOf(a.line + "\n").at(0);
        if (a.error.empty())
            EXPECT_EQ(c.readGridArray(k), a.values) << a.line;
        else
            EXPECT_EQ(messageOf([&] { c.readGridArray(k); }), c.sourcePath + ":1: " + a.error) << a.line;
    }
    // MOD records always carry their operator; "/" divides.
    std::vector<double> array = {2, 2, 2, 2};
    c.applyModRanges(single("*MOD 1 1:2 1 / 2 2 2 1 = 9"), 0, array, "");
    EXPECT_EQ(array, (std::vector<double>{1, 2, 1, 9}));
}

TEST_F(CmgTranslate, TablesInterpolateIntEntries) {
    StarsContext c(file("t.dat", ""));
    const Table table =
        c.readTable(keywordsOf("*SWT *SMOOTHEND\n0.2 0.0 1.0\n0.5 INT 0.5\n0.8 0.6 0.0\n").at(0));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_NEAR(table[1][1], 0.3, 1e-15);
    struct Case {
        std::string deck;
        std::string error;
    };
    for (const Case& f :
         std::vector<Case>{{"*SWT\n0.2 INT 1\n0.8 0.6 0\n", "SWT: INT entry without values on both sides"},
                           {"*SWT\n0.2 0 1\n0.8 0.6 int\n", "SWT: INT entry without values on both sides"},
                           {"*SWT\n0.2 0\n0.8 0.6 0\n", "SWT: rows of different length"},
                           {"*SWT\n0.2 0 x\n", "SWT: bad table entry 'x'"}})
        EXPECT_EQ(messageOf([&] { c.readTable(keywordsOf(f.deck).at(0)); }), c.sourcePath + ":1: " + f.error)
            << f.deck;
}

TEST_F(CmgTranslate, NativeWords) {
    const Keyword k = keywordsOf("*X CON 3*0.5 'W-1'\n1:5\n").at(0);
    EXPECT_EQ(joinTokens(k.tokens, std::nullopt), " *CON 3*0.5 'W-1' 1:5");
    EXPECT_EQ(joinTokens(k.tokens, k.line), " *CON 3*0.5 'W-1'\n  1:5");
    EXPECT_EQ(tokensText(k.tokens), " CON 3*0.5 'W-1' 1:5");
    std::vector<double> twelve(12, 1.0);
    EXPECT_EQ(allArrayText(twelve), " *ALL\n 1 1 1 1 1 1 1 1 1 1\n 1 1");
}

TEST_F(CmgTranslate, GridAndThermalKeywords) {
    struct Case {
        const char* label;
        std::string deck;
        std::string inDeck;     // a text the native deck holds ("" when none)
        std::string notInDeck;  // a text it must not hold ("" when none)
        std::string keyword, status;
    };
    const std::string grid = "*GRID *CART 2 2 1\n";
    const std::string radial = "*GRID *RADIAL 2 1 1\n";
    const std::vector<Case> cases = {
        {"INUNIT lower case with a star", "*INUNIT *si\n", "*INUNIT *SI\n", "", "INUNIT", "translated"},
        {"INUNIT LAB", "*INUNIT LAB\n", "*INUNIT *LAB\n", "", "INUNIT LAB", "unsupported"},
        {"radial uniform DTOP", radial + "*DTOP 1000 1000\n", "*DEPTH *TOP 1 1 1 1000\n", "*DTOP", "DTOP",
         "translated"},
        {"radial varying DTOP", radial + "*DTOP 1000 1001\n", "", "*DTOP", "DTOP", "unsupported"},
        {"Cartesian DTOP passes", grid + "*DTOP 4*1000\n", "*DTOP 4*1000\n", "", "DTOP", "translated"},
        {"MOD after PERMI", grid + "*PERMI *CON 100\n*MOD 1 1 1 * 2\n", "*PERMI *CON 100\n*MOD 1 1 1 * 2\n",
         "", "MOD", "translated"},
        {"MOD after VAMOD", grid + "*VAMOD 1 0.5\n*MOD 1 1 1 * 2\n", "", "*MOD", "MOD", "unsupported"},
        {"MOD after GRID", grid + "*MOD 1 1 1 * 2\n", "", "*MOD", "MOD", "unsupported"},
        {"PINCHOUTARRAY CON 1", grid + "*PINCHOUTARRAY *CON 1\n", "", "PINCHOUT", "PINCHOUTARRAY", "ignored"},
        {"PINCHOUTARRAY CON 0", grid + "*PINCHOUTARRAY *CON 0\n", "*PINCHOUTARRAY *CON 0\n", "",
         "PINCHOUTARRAY", "translated"},
        {"SI HLOSSPROP", "*HLOSSPROP OVERBUR 35 24\n", "*HLOSSPROP *OVERBUR 0.035 0.024\n", "", "HLOSSPROP",
         "translated"},
        {"THCONMIX TEMPER", "*THCONMIX *TEMPER\n", "", "*THCONMIXRULE", "THCONMIX TEMPER", "unsupported"},
        {"THCONMIX LOG", "*THCONMIX LOG\n", "*THCONMIXRULE *LOG\n", "", "THCONMIX", "translated"},
        {"FIELD default conductivity", "*INUNIT *FIELD\n", "*THCONR *CON 24\n*THCONPHASE 24 24 24\n", "",
         "THCONR", "translated"},
        {"SI default conductivity", "", "*THCONR *CON 149.6\n", "", "THCONR", "translated"},
        {"SI THCONR", "*THCONR 200000\n", "*THCONR *CON 200\n", "", "THCONR", "translated"},
        {"title cut to 70", "*TITLE1 '" + std::string(90, 'x') + "'\n",
         "*TITLE1 '" + std::string(70, 'x') + "'\n", std::string(71, 'x'), "", ""},
        {"title with an apostrophe", "*TITLE1 \"it's hot\"\n", "*TITLE1 \"it's hot\"\n", "", "", ""},
        {"run with STOP", "*RUN\n*TIME 1\n*STOP\n", "*STOP\n", "*STOP\n*STOP", "STOP", "translated"},
        {"unknown keyword", "*FOOBAR 1\n", "", "FOOBAR", "FOOBAR", "unsupported"},
        {"OUTDIARY in RUN", "*RUN\n*OUTDIARY *BRIEF\n", "", "OUTDIARY", "OUTDIARY", "ignored"},
        {"SPECROCK FIELD default", "*INUNIT *FIELD\n*MODEL 2 2 2 1\n*COMPNAME 'W' 'O'\n*KV1 0 1\n",
         "*SPECROCK\n  -50 35\n", "", "MODEL", "translated"},
    };
    for (const Case& c : cases) {
        const TranslationResult r = translate(c.deck);
        if (!c.inDeck.empty()) {
            EXPECT_NE(r.deck.find(c.inDeck), std::string::npos) << c.label << "\n" << r.deck;
        }
        if (!c.notInDeck.empty()) {
            EXPECT_EQ(r.deck.find(c.notInDeck), std::string::npos) << c.label << "\n" << r.deck;
        }
        if (!c.keyword.empty()) {
            EXPECT_TRUE(entryOf(r, c.keyword, c.status)) << c.label;
        }
    }
    // The OUTDIARY row stays in I/O, WPRN in the run is a RUN row.
    const TranslationResult r = translate("*RUN\n*OUTDIARY *BRIEF\n*WPRN *GRID 10\n");
    EXPECT_EQ(entryOf(r, "OUTDIARY", "ignored")->section, "I/O");
    EXPECT_EQ(entryOf(r, "WPRN", "ignored")->section, "RUN");
}

TEST_F(CmgTranslate, ContextFlags) {
    StarsContext c = read("*INUNIT *si\n*GRID *CART 2 'x' 1\n*COMPNAME 'A'\n*COMPNAME 'B'\n*KV2 0 0\n");
    EXPECT_EQ(c.unitSystem, "SI");
    EXPECT_TRUE(c.siUnits);
    EXPECT_EQ(c.ni, 0);
    EXPECT_EQ(c.componentNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(c.kValuesGiven);
    EXPECT_TRUE(std::isnan(c.initialTemperature));
    EXPECT_LT(c.thconRock, 0);
    StarsContext t = read("*GRID *CART 2 1 1\n*TEMP *ALL 50 60\n*KV2 0 1\n*KV3 0 0\n");
    EXPECT_EQ(t.initialTemperature, -1e30);
    EXPECT_TRUE(t.kValuesGiven);
}

TEST_F(CmgTranslate, ComponentRockFluidAndInitialKeywords) {
    StarsContext v = read("*COMPNAME 'W' 'O'\n*AVISC 0 2\n*VISCTYPE 2 COPY 1\n*AVISC 0 3\n");
    EXPECT_EQ(v.viscTypes.at(1).avisc, (std::vector<double>{0, 2}));
    EXPECT_EQ(v.viscTypes.at(2).avisc, (std::vector<double>{0, 3}));
    EXPECT_EQ(messageOf([&] { read("*VISCTABLE\n 10 1 2\n"); }),
              file("stars.dat", std::nullopt) +
                  ":1: VISCTABLE needs one column per component plus temperature (COMPNAME first)");
    StarsContext k = read("*RPT 1\n*KRTEMTAB SWR SORW\n 20 0.2 0.3\n 200 0.25 0.28\n 100\n");
    EXPECT_EQ(k.krTempText.at(1), "*KRTEMP SWR SORW\n  20 0.2 0.3\n  200 0.25 0.28\n");
    const TranslationResult rpt = translate("*RPT 2 COPY 1 3\n*RPT 1 STONE2\n");
    EXPECT_TRUE(entryOf(rpt, "RPT COPY", "translated"));
    EXPECT_TRUE(entryOf(rpt, "RPT COPY set", "unsupported"));
    EXPECT_TRUE(entryOf(rpt, "RPT STONE2", "unsupported"));
    const TranslationResult init = translate("*VERTICAL *BLOCK_CENTER\n*PRES *CON 100\n");
    EXPECT_TRUE(entryOf(init, "PRES", "ignored"));
    EXPECT_NE(init.deck.find("*VERTICAL *BLOCK_CENTER *WATER_OIL\n"), std::string::npos);
    const TranslationResult heater = translate("*RUN\n*HEATR *IJK\n 1 1 1 100000\n*INCOMP *WATER 1.0 0.0\n");
    EXPECT_NE(heater.deck.find("*HEATR *IJK\n 1 1 1 100\n*INCOMP *WATER\n"), std::string::npos)
        << heater.deck;
    EXPECT_EQ(entryOf(translate("*PHWELLBORE *SAMODEL\n"), "PHWELLBORE", "unsupported")->section, "?");
    const std::string path = file("stars.dat", std::nullopt);
    EXPECT_EQ(messageOf([&] { translate("*RPT X\n"); }), path + ":1: RPT: integer expected, found 'X'");
}

TEST_F(CmgTranslate, BlockEndPoints) {
    const std::string grid = "*GRID *CART 2 1 1\n*RPT 1\n*SWT\n";
    struct Case {
        const char* label;
        std::string deck;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {"BSOIRW gives SWU", "*GRID *CART 2 1 1\n*BSOIRW *CON 0.2\n", {"*SWU *ALL\n 0.8 0.8\n"}, {}},
        {"Swc = Swcr: SWL and SWCR",
         grid + " 0.2 0 1\n 0.5 0.1 0.5\n 0.8 0.4 0\n*BSWCON *CON 0.15\n",
         {"*SWL *ALL\n 0.15 0.15\n", "*SWCR *ALL\n 0.15 0.15\n"},
         {}},
        {"Swc < Swcr: SWL only",
         grid + " 0.2 0 1\n 0.25 0 0.8\n 0.8 0.4 0\n*BSWCON *CON 0.15\n",
         {"*SWL *ALL"},
         {"*SWCR"}},
        {"Sorw = Soirw copies BSOIRW to BSORW",
         grid + " 0.2 0 1\n 0.8 0.4 0\n*BSOIRW *CON 0.2\n",
         {"*SOWCR *ALL\n 0.2 0.2\n", "*SWU *ALL\n 0.8 0.8\n"},
         {}},
        {"BSOIRG without BSWCON",
         grid + " 0.15 0 1\n 0.8 0.4 0\n*BSOIRG *CON 0.1\n",
         {"*SGU *ALL\n 0.75 0.75\n"},
         {}},
        {"MOD of a stored array",
         "*GRID *CART 2 1 1\n*BSWR *CON 0.1\n*MOD + 0.05\n",
         {"*SWL *ALL\n 0.15 0.15\n"},
         {}},
        {"no arrays", grid + " 0.2 0 1\n 0.8 0.4 0\n", {}, {"*SWL", "*SWU"}},
    };
    for (const Case& c : cases) {
        const TranslationResult r = translate(c.deck);
        expectText(r.deck, c.label, c.present, c.absent);
    }
}

TEST_F(CmgTranslate, SteamModelBlock) {
    const std::string head = "*MODEL 2 2 2 1\n*COMPNAME 'WATER' 'OIL'\n*MASSDEN 0 900\n";
    const TranslationResult si = translate(head + "*TSURF 15.56\n*PSURF 101.325\n");
    EXPECT_NE(si.deck.find("*DENSITY *WATER 999.0148731\n"), std::string::npos) << si.deck;
    EXPECT_NE(si.deck.find("*WATDENS *STARSINT 0.01802 374.15 101.325\n"), std::string::npos);
    const TranslationResult field =
        translate("*INUNIT *FIELD\n" + head + "*TSURF 60\n*PSURF 14.696\n*CP 1e-6 0\n");
    EXPECT_NE(field.deck.find("*DENSITY *WATER 62.36650475\n"), std::string::npos) << field.deck;
    EXPECT_NE(field.deck.find("*WATDENS *CORR 0 14.696 60 1e-06 0 0 0\n"), std::string::npos);
    const TranslationResult table = translate(head + "*VISCTABLE\n 50 0 10\n 52.4 0 5\n*AVG 0 0\n*BVG 0 0\n");
    EXPECT_NE(table.deck.find("*OILVISCT 1\n  50 10\n  51.2 "), std::string::npos) << table.deck;
    EXPECT_NE(table.deck.find("\n  52.4 5\n"), std::string::npos);
    EXPECT_NE(table.deck.find("*STEAMVISC 1 *POWER 2.3518e-05 1.075\n"), std::string::npos);
    const TranslationResult noOil = translate("*MODEL 2 2 2 1\n*COMPNAME 'WATER' 'OIL'\n");
    EXPECT_TRUE(entryOf(noOil, "MASSDEN", "unsupported"));
    EXPECT_FALSE(noOil.complete);
    const TranslationResult two = translate(head + "*VISCTYPE 1\n*AVISC 0 1\n*BVISC 0 100\n*VISCTYPE 2\n");
    for (const char* line : {"*PVT 1\n", "*PVT 2\n", "*STEAMVISC 2 ", "*SPECHEAT 2\n", "*OILVISCT 2\n"})
        EXPECT_NE(two.deck.find(line), std::string::npos) << line;
    const TranslationResult three = translate("*MODEL 2 2 2\n*RPT 1\n*SWT\n 0.2 0 1\n 0.8 1 0\n*RPT 3\n");
    EXPECT_TRUE(entryOf(three, "MODEL", "unsupported"));
    EXPECT_NE(three.deck.find("*ROCKFLUID\n*RPT 1\n*SWT\n"), std::string::npos);
    EXPECT_EQ(entryOf(three, "SWT", "unsupported")->note, "rock type 3 without *SWT");
}

// The K-value model gives water the STARS internal critical temperature when the deck gives it none,
// and names a single oleic component as the initial oil.
TEST_F(CmgTranslate, KValueModelWaterCriticalTemperatureAndInitialOil) {
    const std::string two = "*MODEL 2 2 2 1\n*COMPNAME 'WATER' 'OIL'\n*KV1 0 1e5\n";
    const std::string three = "*MODEL 3 3 2 1\n*COMPNAME 'WATER' 'OIL' 'GAS'\n*KV1 0 1e5 0\n";
    struct Case {
        const char* label;
        std::string deck;
        std::vector<std::string> present, absent;
        bool tcritRow, oilRow;
    };
    const std::vector<Case> cases = {
        {"FIELD, no TCRIT: line added",
         "*INUNIT *FIELD\n" + two,
         {"*KV1 0 1e5\n*TCRIT 705.47 0\n", "*INITIAL\n*MFRAC_OIL 'OIL' *CON 1\n"},
         {},
         true,
         true},
        {"SI, water entry 0 replaced",
         two + "*TCRIT 2*0\n",
         {"*TCRIT 374.15 0\n"},
         {"*TCRIT 2*0"},
         true,
         true},
        {"water value kept", two + "*TCRIT 300 800\n", {"*TCRIT 300 800\n"}, {"374.15"}, false, true},
        {"deck's MFRAC_OIL kept",
         two + "*INITIAL\n*MFRAC_OIL 'OIL' *CON 1.0\n",
         {"*MFRAC_OIL 'OIL' *CON 1.0\n"},
         {"*CON 1\n"},
         true,
         false},
        {"gaseous-only component is not oil",
         three,
         {"*TCRIT 374.15 0 0\n", "*MFRAC_OIL 'OIL' *CON 1\n"},
         {},
         true,
         true},
        {"two oleic components: no default oil",
         "*MODEL 3 3 3 1\n*COMPNAME 'WATER' 'HEAVY' 'LIGHT'\n*KV1 0 1e5 1e6\n",
         {},
         {"*MFRAC_OIL"},
         true,
         false},
        {"steam model untouched",
         "*MODEL 2 2 2 1\n*COMPNAME 'WATER' 'OIL'\n*MASSDEN 0 900\n",
         {},
         {"*TCRIT", "*MFRAC_OIL"},
         false,
         false},
    };
    for (const Case& c : cases) {
        const TranslationResult r = translate(c.deck);
        expectText(r.deck, c.label, c.present, c.absent);
        EXPECT_EQ(entryOf(r, "TCRIT", "translated") != nullptr, c.tcritRow) << c.label;
        const ReportEntry* oil = entryOf(r, "MFRAC_OIL", "translated");
        EXPECT_EQ(oil != nullptr && oil->note.rfind("initial oil:", 0) == 0, c.oilRow) << c.label;
    }
    EXPECT_EQ(entryOf(translate(two), "TCRIT", "translated")->note,
              "water: STARS internal critical temperature 374.15 C");
    EXPECT_EQ(entryOf(translate(two), "MFRAC_OIL", "translated")->note,
              "initial oil: the single oleic component 'OIL'");
}

// The hand-written STARS decks give reviewed native decks.
TEST_F(CmgTranslate, StarsFixturesGiveTheirNativeDecks) {
    struct Case {
        const char* deck;
        const char* golden;
        const char* model;
    };
    for (const Case& c : std::vector<Case>{
             {"cmg_stars_hot_water_si.dat", "cmg_stars_hot_water_si.native", "*MODEL *STEAM\n"},
             {"cmg_stars_hot_water_field.dat", "cmg_stars_hot_water_field.native", "*MODEL *STEAM\n"},
             {"cmg_stars_kvalue_field.dat", "cmg_stars_kvalue_field.native", "*MODEL *KVTHERMAL 2 2 2 1\n"},
             {"cmg_stars_isothermal.dat", "cmg_stars_isothermal.native", "*MODEL *STARSCHEM 4 3 3 1\n"}}) {
        const std::string source = zan::testing::sourcePath(std::string("tests/translate/") + c.deck);
        const TranslationResult r = translateCmgDeck(source, CmgStars, someNativeKeywords());
        EXPECT_NE(r.deck.find(c.model), std::string::npos) << c.deck;
        const std::string golden =
            readFile(zan::testing::sourcePath(std::string("tests/translate/") + c.golden));
        if (r.deck != golden) {
            std::ofstream(std::string(c.golden) + ".actual", std::ios::binary) << r.deck;
            ADD_FAILURE() << c.deck << ": native deck differs from " << c.golden << " (written to "
                          << c.golden << ".actual)";
        }
    }
    const TranslationResult field =
        translateCmgDeck(zan::testing::sourcePath("tests/translate/cmg_stars_hot_water_field.dat"), CmgStars,
                         someNativeKeywords());
    EXPECT_NE(field.deck.find("*OILVISCT 1\n  24 "), std::string::npos);
    EXPECT_NE(field.deck.find("\n  750 "), std::string::npos);
    EXPECT_EQ(field.deck.find("\n  751 "), std::string::npos);
    // *SPECROCK: 16 rows from -50 to 1450 degrees, then *VISCREF.
    const std::size_t rock = field.deck.find("*SPECROCK\n");
    const std::size_t next = field.deck.find("*VISCREF", rock);
    ASSERT_NE(rock, std::string::npos);
    EXPECT_EQ(std::count(field.deck.begin() + static_cast<std::ptrdiff_t>(rock),
                         field.deck.begin() + static_cast<std::ptrdiff_t>(next), '\n'),
              17);
}

// IMEX decks are passed through with one row per first-of-line keyword.
TEST_F(CmgTranslate, ImexDeckIsPassedThrough) {
    std::string deck =
        "RESULTS SIMULATOR IMEX\n*INUNIT *FIELD\nGRID CART 2 1 1\n*GRID *CART 2 1 1\n"
        "POR CON 0.2 PERMI\n'QUOTED-WELL'\nPROD-1 1 1 1\n1000\n";
    for (int i = 0; i < 20; ++i) deck += "*PVTG 1 2\n";
    const std::string path = file("imex.dat", deck);
    const TranslationResult r = translateCmgDeck(path, CmgImex, someNativeKeywords());
    EXPECT_EQ(r.deck, deck);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.unitSystem.empty());
    const std::string golden = readFile(zan::testing::sourcePath("tests/translate/cmg_imex_report.md"));
    const std::string markdown = reportMarkdown(r, "imex.dat");
    if (markdown != golden) {
        std::ofstream("cmg_imex_report.md.actual", std::ios::binary) << markdown;
        ADD_FAILURE()
            << "the IMEX report differs from cmg_imex_report.md (written to cmg_imex_report.md.actual)";
    }
}

}  // namespace cmg_translate_test

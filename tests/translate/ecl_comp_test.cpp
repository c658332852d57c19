// ECLIPSE compositional decks (COMPS): the native equation-of-state deck they translate to, its unit
// conversions, and the report entries of missing or inconsistent data.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"
#include "translate/ecl_test_decks.hpp"
#include "translate/ecl_translate.hpp"

namespace ecl_comp_test {

using zan::deckimport::ReportEntry;
using zan::deckimport::translateEclipseDeck;
using zan::deckimport::TranslationResult;
using zan::testing::edited;
using zan::testing::linesOf;

// A FIELD six-component PR deck on a 2 x 2 x 1 grid, equilibrated with a composition constant in depth.
const std::string kCompDeck = R"(RUNSPEC
TITLE
 six components
DIMENS
 2 2 1 /
OIL
WATER
GAS
FIELD
COMPS
 6 /
START
 1 'JAN' 2020 /
PROPS
EOS
 PR /
CNAMES
 C1 C3 C6 C10 C15 C20 /
TCRIT
 343.0 665.7 913.4 1111.8 1270.0 1380.0 /
PCRIT
 667.8 616.3 436.9 304.0 200.0 162.0 /
VCRIT
 1.599 3.211 5.923 10.087 16.696 21.484 /
ACF
 0.013 0.1524 0.3007 0.4885 0.65 0.85 /
MW
 16.04 44.1 86.18 149.29 206.0 282.0 /
BIC
 0 0 0 0.05 0.005 0 0.05 0.005 0 0 0.05 0.005 0 0 0 /
PVTW
 4000 1.0 3e-6 0.7 0 /
DENSITY
 1* 62.4 1* /
RTEMP
 160 /
STCOND
 60 14.7 /
SWOF
 0.2 0 1 0
 1.0 1 0 0 /
SGOF
 0   0 1 0
 0.8 1 0 0 /
ROCK
 4000 4e-6 /
SOLUTION
EQUIL
 8400 4000 9000 0 7000 0 /
ZMFVD
 1000  0.5 0.03 0.07 0.2 0.15 0.05
 10000 0.5 0.03 0.07 0.2 0.15 0.05 /
SCHEDULE
)";

// The first line starting with `prefix`, empty when none.
std::string lineStarting(const std::string& text, const std::string& prefix) {
    for (const std::string& l : linesOf(text))
        if (l.rfind(prefix, 0) == 0) return l;
    return {};
}

const ReportEntry* entryOf(const TranslationResult& r, const std::string& keyword, const std::string& note) {
    for (const ReportEntry& e : r.entries)
        if (e.keyword == keyword && e.note == note) return &e;
    return nullptr;
}

class EclCompositional : public zan::testing::ScratchFolderTest {
  protected:
    TranslationResult translate(const std::string& deck) {
        return translateEclipseDeck(file("COMP.DATA", deck));
    }
};

TEST_F(EclCompositional, TheSixComponentDeckTranslatesInEosUnits) {
    const TranslationResult r = translate(kCompDeck);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "comp") << r.deck;
    const std::vector<std::string> expected = {
        "*MODEL *PR",
        "*NC 6 6",
        "*COMPNAME 'C1' 'C3' 'C6' 'C10' 'C15' 'C20'",
        // Rankine to kelvin, psia to atm, ft3/lb-mole to m3/kg-mole.
        "*TCRIT 190.5555556 369.8333333 507.4444444 617.6666667 705.5555556 766.6666667",
        "*PCRIT 45.4410947 41.93672756 29.72928163 20.68597303 13.60919278 11.02344615",
        "*VCRIT 0.09982230896 0.2004561814 0.3697608105 0.6297108383 1.04229723 1.341202305",
        "*AC 0.013 0.1524 0.3007 0.4885 0.65 0.85",
        "*MW 16.04 44.1 86.18 149.29 206 282",
        "*BIN",
        " 0 0 0 0.05 0.005 0 0.05 0.005 0 0 0.05 0.005 0 0 0",
        "*TSURF 60",
        "*PSURF 14.7",
        "*REFPW 4000",
        "*DENSITY *WATER 62.4",
        "*TRES 160",
        "*KROIL *ECLDEFAULT",
        "*INITIAL",
        "*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS",
        "*REFDEPTH 8400",
        "*REFPRES 4000",
        "*DWOC 9000",
        "*DGOC 7000",
        "*ZOIL 0.5 0.03 0.07 0.2 0.15 0.05",
        "*DATE 2020 1 1",
    };
    const std::vector<std::string> lines = linesOf(r.deck);
    std::size_t at = 0;
    for (const std::string& want : expected) {
        while (at < lines.size() && lines[at] != want) ++at;
        EXPECT_LT(at, lines.size()) << "missing or out of order: " << want << "\n" << r.deck;
        if (at == lines.size()) at = 0;
    }
    EXPECT_EQ(lineStarting(r.deck, "*VSHIFT"), "");
    EXPECT_EQ(lineStarting(r.deck, "*PVT"), "");
}

// Every row: one or two edits of the base deck, the start of a line the translated deck holds (or,
// after "!", a start no line has), and the report entry it records (keyword empty: none expected).
TEST_F(EclCompositional, EdgeCases) {
    struct Case {
        const char* label;
        std::string from, to, from2, to2;
        std::string line;
        std::string keyword, note, status;
    };
    const std::string tcrit = " 343.0 665.7 913.4 1111.8 1270.0 1380.0 /";
    const std::string bic = " 0 0 0 0.05 0.005 0 0.05 0.005 0 0 0.05 0.005 0 0 0 /";
    const std::string mw = "MW\n 16.04 44.1 86.18 149.29 206.0 282.0 /\n";
    const std::string zcrit = "ZCRIT\n 0.288 0.276 0.264 0.25 0.24 0.23 /\n";
    const std::string visvc =
        "critical volumes for viscosity need ZCRIT, TCRIT and PCRIT for every component";
    const std::vector<Case> cases = {
        {"METRIC PCRIT in bar", "FIELD\n", "METRIC\n", " 667.8 616.3", " 46 616.3", "*PCRIT 45.39847027 ", "",
         "", ""},
        {"METRIC TCRIT in kelvin", "FIELD\n", "METRIC\n", "", "", "*TCRIT 343 665.7 ", "", "", ""},
        {"two EOS regions", tcrit, " 343.0 665.7 913.4 1111.8 1270.0 1380.0 1 2 3 4 5 6 /", "", "",
         "*TCRIT 190.5555556 369.8333333 507.4444444 617.6666667 705.5555556 766.6666667", "TCRIT",
         "several EOS regions: region 1 used", "approximated"},
        {"TCRIT short", tcrit, " 343.0 665.7 /", "", "", "!*TCRIT", "TCRIT", "fewer values than components",
         "unsupported"},
        {"ACF absent", "ACF\n 0.013 0.1524 0.3007 0.4885 0.65 0.85 /\n", "", "", "", "!*AC ", "ACF",
         "component property missing", "unsupported"},
        {"SSHIFT given", mw, mw + "SSHIFT\n -0.15 -0.1 0 0.05 0.1 0.12 /\n", "", "",
         "*VSHIFT -0.15 -0.1 0 0.05 0.1 0.12", "", "", ""},
        {"OMEGAA given", mw, mw + "OMEGAA\n 6*0.457236 /\n", "", "", "*OMEGA 0.457236 0.457236 ", "", "", ""},
        {"BIC incomplete", bic, " 0 0.1 /", "", "", "!*BIN", "BIC", "incomplete binary interaction table",
         "unsupported"},
        {"BIC longer", bic, " 0 0 0 0.05 0.005 0 0.05 0.005 0 0 0.05 0.005 0 0 0 0.7 /", "", "",
         " 0 0 0 0.05 0.005 0 0.05 0.005 0 0 0.05 0.005 0 0 0\n", "", "", ""},
        {"ZCRIT gives VISVC", mw, mw + zcrit, "", "",
         "*VISVC 0.09910210747 0.1997276391 0.3697648176 0.6125418866 1.021004518 1.312606664", "", "", ""},
        // ZCRIT with too few critical temperatures or its own values short: an entry and no line.
        {"ZCRIT with short TCRIT", tcrit, " 343.0 665.7 /", mw, mw + zcrit, "!*VISVC", "ZCRIT", visvc,
         "unsupported"},
        {"ZCRIT short", mw, mw + "ZCRIT\n 0.288 /\n", "", "", "!*VISVC", "ZCRIT", visvc, "unsupported"},
        {"LBCCOEF", mw, mw + "LBCCOEF\n 0.1023 0.023364 0.058533 -0.040758 0.0093324 /\n", "", "",
         "*VISCOEFF 0.1023 0.023364 0.058533 -0.040758 0.0093324", "", "", ""},
        {"STCOND one number", "STCOND\n 60 14.7 /", "STCOND\n 60 /", "", "", "*PSURF 14.6959", "", "", ""},
        {"STCOND one number METRIC", "STCOND\n 60 14.7 /", "STCOND\n 15.56 /", "FIELD\n", "METRIC\n",
         "*PSURF 1.01325", "", "", ""},
        {"no WATER", "WATER\n", "", "", "", "*NOWATER", "", "", ""},
        {"no WATER, no water data", "WATER\n", "", "", "", "!*REFPW", "", "", ""},
        {"TEMPI uniform", "EQUIL\n", "TEMPI\n 4*150 /\nEQUIL\n", "", "", "*TRES 150", "", "", ""},
        {"TEMPI varying", "EQUIL\n", "TEMPI\n 150 150.000001 2*150 /\nEQUIL\n", "", "", "*TRES 150", "TEMPI",
         "non-uniform initial temperature (isothermal compositional model)", "unsupported"},
        {"no RTEMP", "RTEMP\n 160 /\n", "", "", "", "!*TRES", "RTEMP", "no reservoir temperature",
         "unsupported"},
        {"no SWOF", "SWOF\n 0.2 0 1 0\n 1.0 1 0 0 /\n", "", "", "", "*SWT\n  0 0 1 0\n  1 1 0 0\n", "", "",
         ""},
        {"no SGOF", "SGOF\n 0   0 1 0\n 0.8 1 0 0 /\n", "", "", "", "!*SGT", "SGOF", "no gas-oil table",
         "unsupported"},
        {"STONE1", "PROPS\n", "PROPS\nSTONE1\n", "", "", "*KROIL *STONE1", "", "", ""},
        {"ZMFVD varying", "10000 0.5 0.03", "10000 0.4 0.13", "", "", "*ZOIL 0.5 0.03 0.07 0.2 0.15 0.05",
         "ZMFVD", "composition varying with depth", "unsupported"},
        {"EQUIL without ZMFVD",
         "ZMFVD\n 1000  0.5 0.03 0.07 0.2 0.15 0.05\n 10000 0.5 0.03 0.07 0.2 0.15 0.05 /\n", "", "", "",
         "!*ZOIL", "ZMFVD", "EQUIL without ZMFVD", "unsupported"},
        {"no initial state", "EQUIL\n 8400 4000 9000 0 7000 0 /\n", "", "", "", "!*VERTICAL", "initial state",
         "neither PRESSURE/ZMF nor EQUIL given", "unsupported"},
        {"CNAMES short", " C1 C3 C6 C10 C15 C20 /", " C1 C3 /", "", "", "*COMPNAME 'C1' 'C3'\n", "CNAMES",
         "CNAMES must name every component", "unsupported"},
        // A name holding an apostrophe is written in double quotes, so the deck still reads.
        {"apostrophe in a name", " C1 C3 C6 C10 C15 C20 /", " C1 \"C3'a\" C6 C10 C15 C20 /", "", "",
         "*COMPNAME 'C1' \"C3'a\" 'C6' 'C10' 'C15' 'C20'\n", "", "", ""},
        {"SRK", " PR /", " SRK /", "", "", "*MODEL *SRK\n", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string deck = edited(kCompDeck, c.from, c.to);
        if (!c.from2.empty()) deck = edited(deck, c.from2, c.to2);
        const TranslationResult r = translate(deck);
        if (c.line[0] == '!') {
            EXPECT_EQ(lineStarting(r.deck, c.line.substr(1)), "") << r.deck;
        } else if (c.line.find('\n') != std::string::npos) {
            EXPECT_NE(r.deck.find(c.line), std::string::npos) << r.deck;
        } else {
            EXPECT_NE(lineStarting(r.deck, c.line), "") << r.deck;
        }
        EXPECT_EQ(lineStarting(r.deck, "*STOP"), "*STOP") << r.deck;
        if (!c.keyword.empty()) {
            const ReportEntry* e = entryOf(r, c.keyword, c.note);
            ASSERT_NE(e, nullptr) << zan::deckimport::reportMarkdown(r, c.label);
            EXPECT_EQ(e->status, c.status);
        }
        EXPECT_EQ(r.complete, c.status != "unsupported") << zan::deckimport::reportMarkdown(r, c.label);
    }
}

// Initial arrays: ten numbers to a line, *SW zeros without SWAT, one *ZGLOBALC per component, and the
// ZMF size and CNAMES checks as entries.
TEST_F(EclCompositional, InitialArrays) {
    const std::string twoComponents =
        edited(edited(edited(edited(edited(edited(edited(kCompDeck, " 6 /", " 2 /"),
                                                  " C1 C3 C6 C10 C15 C20 /", " C1 C3 /"),
                                           " 343.0 665.7 913.4 1111.8 1270.0 1380.0 /", " 343.0 665.7 /"),
                                    " 667.8 616.3 436.9 304.0 200.0 162.0 /", " 667.8 616.3 /"),
                             " 1.599 3.211 5.923 10.087 16.696 21.484 /", " 1.599 3.211 /"),
                      " 0.013 0.1524 0.3007 0.4885 0.65 0.85 /", " 0.013 0.1524 /"),
               " 16.04 44.1 86.18 149.29 206.0 282.0 /", " 16.04 44.1 /");
    const std::string base = edited(
        edited(twoComponents, " 0 0 0 0.05 0.005 0 0.05 0.005 0 0 0.05 0.005 0 0 0 /", " 0.01 /"), "EQUIL\n",
        "PRESSURE\n 4000 4010 4020 4030 /\nZMF\n 0.6 0.6 0.7 0.7 0.4 0.4 0.3 0.3 /\nEQUIL\n");
    const TranslationResult r = translate(base);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "arrays") << r.deck;
    const std::string expected =
        "*USER_INPUT\n*PRES *ALL\n  4000 4010 4020 4030\n*SW *ALL\n  0 0 0 0\n"
        "*ZGLOBALC 'C1' *ALL\n  0.6 0.6 0.7 0.7\n*ZGLOBALC 'C3' *ALL\n  0.4 0.4 0.3 0.3\n"
        "*NUMERICAL\n";
    EXPECT_NE(r.deck.find(expected), std::string::npos) << r.deck;

    const TranslationResult wide = translate(edited(edited(base, "DIMENS\n 2 2 1 /", "DIMENS\n 25 1 1 /"),
                                                    " 4000 4010 4020 4030 /", " 25*4000 /"));
    EXPECT_NE(wide.deck.find(
                  "*PRES *ALL\n  4000 4000 4000 4000 4000 4000 4000 4000 4000 4000\n"
                  "  4000 4000 4000 4000 4000 4000 4000 4000 4000 4000\n  4000 4000 4000 4000 4000\n*SW"),
              std::string::npos)
        << wide.deck;

    struct Case {
        const char* label;
        std::string from, to, keyword, note;
    };
    const std::vector<Case> cases = {
        {"ZMF short", " 0.6 0.6 0.7 0.7 0.4 0.4 0.3 0.3 /", " 0.6 0.6 0.7 0.7 0.4 0.4 /", "ZMF",
         "ZMF needs one value per component and cell"},
        // Too few names for the arrays: entries, no range error.
        {"CNAMES short with arrays", " C1 C3 /", " C1 /", "ZMF",
         "ZMF needs a CNAMES name for every component"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TranslationResult bad = translate(edited(base, c.from, c.to));
        EXPECT_NE(entryOf(bad, c.keyword, c.note), nullptr) << zan::deckimport::reportMarkdown(bad, c.label);
        EXPECT_EQ(bad.deck.find("*ZGLOBALC"), std::string::npos) << bad.deck;
        EXPECT_FALSE(bad.complete);
    }
}

}  // namespace ecl_comp_test

// ECLIPSE decks through zanimport and zansim: a defaulted EQUIL item starts the run from the
// pressures of the deck that spells the default out, a deck that cannot be equilibrated as written
// is refused at its EQUIL line, and a shut well reports what OPM Flow reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/paths.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"
#include "translate/ecl_test_decks.hpp"

namespace {

namespace fs = std::filesystem;
using zan::testing::edited;
using zan::testing::ProgramRun;

const std::string kSpelledRow = " 8400 4800 8450 0 8300 0 1 0 0 /";

// A deck of the shared data; ZAN_SHARED_DECKS in the environment names another copy of its folder.
std::string sharedDeck(const std::string& relative) {
    if (const char* folder = std::getenv("ZAN_SHARED_DECKS"); folder != nullptr && *folder != '\0')
        return std::string(folder) + "/" + relative;
    return zan::testing::sharedDeckPath(relative);
}

// 2 x 2 x 3 cells from 8325 ft, the water-oil contact in the bottom layer; `equil` replaces the
// EQUIL row of the shared fluid, `regions` goes before SOLUTION, `runspec` after FIELD.
std::string equilDeck(const std::string& equil, const std::string& regions, const std::string& runspec) {
    std::string fluid = edited(zan::testing::kEclBlackOilFluid, kSpelledRow, equil);
    if (!regions.empty()) fluid = edited(fluid, "SOLUTION\n", regions + "SOLUTION\n");
    return "RUNSPEC\nDIMENS\n 2 2 3 /\nOIL\nWATER\nGAS\nDISGAS\nFIELD\n" + runspec +
           "START\n 1 'JAN' 2015 /\n"
           "GRID\nDX\n 12*100 /\nDY\n 12*100 /\nDZ\n 4*20 4*30 4*50 /\nTOPS\n 4*8325 /\nPORO\n 12*0.3 /\n"
           "PERMX\n 12*200 /\nPERMY\n 12*200 /\nPERMZ\n 12*20 /\n" +
           fluid +
           "SCHEDULE\nWELSPECS\n 'P1' 'G1' 1 1 8400 'OIL' /\n/\n"
           "COMPDAT\n 'P1' 1 1 1 2 'OPEN' 1* 1* 0.5 /\n/\n"
           "WCONPROD\n 'P1' 'OPEN' 'ORAT' 5 4* 1000 /\n/\nTSTEP\n 1 /\n";
}

// Data row `index` (0: t = 0) of a summary table, by column name.
std::map<std::string, double> rowOf(const std::string& summary, int index) {
    std::istringstream in(summary);
    std::string head, row;
    std::getline(in, head);
    for (int n = 0; n <= index; ++n) std::getline(in, row);
    std::map<std::string, double> values;
    std::istringstream h(head), v(row);
    for (std::string name, value; std::getline(h, name, ',') && std::getline(v, value, ',');)
        values[name] = value.empty() ? 0.0 : std::stod(value);
    return values;
}

std::map<std::string, double> firstRow(const std::string& summary) {
    return rowOf(summary, 0);
}

class EclImportRun : public zan::testing::ScratchFolderTest {
  protected:
    // zanimport of `deck` as NAME.DATA; on success the translated deck runs and its summary is
    // returned in `summary`.
    ProgramRun importAndRun(const std::string& name, const std::string& deck, std::string& summary) const {
        file(name + ".DATA", deck);
        const ProgramRun r =
            zan::testing::runProgram(ZAN_IMPORT_PROGRAM, {name + ".DATA", "--no-zanl"}, folder_);
        summary.clear();
        if (r.exitCode != 0) return r;
        const ProgramRun run = zan::testing::runProgram(ZAN_SIM_PROGRAM, {name + "_zan.dat"}, folder_);
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.out << run.err;
        summary = zan::testing::readText(folder_ / (name + "_zan_summary.csv"));
        return r;
    }
};

TEST_F(EclImportRun, DefaultedItemsStartFromTheSpelledDecksPressures) {
    const std::string eqlnum = "REGIONS\nEQLNUM\n 1 2 1 2 1 2 1 2 1 2 1 2 /\n";
    const std::string twoRegions = "EQLDIMS\n 2 /\n";
    const std::string rsvdTwice = "8450 1.27 /\n/\n";
    struct Case {
        std::string label;
        std::string equil;    // the deck's rows
        std::string spelled;  // the same rows with every default written out; empty: refused
        std::string regions, runspec;
        std::string error;  // for a refusal: the message after "<deck>:<line>: "
    };
    std::vector<Case> cases = {
        {"full row", kSpelledRow, kSpelledRow, "", "", ""},
        {"items 7-8 defaulted", " 8300 4800 8450 0 8300 0 2* 0 /", " 8300 4800 8450 0 8300 0 0 0 0 /", "", "",
         ""},
        {"trailing items missing", " 8400 4800 8450 0 8300 0 1 /", " 8400 4800 8450 0 8300 0 1 0 -5 /", "",
         "", ""},
        {"two equal rows without EQLNUM", kSpelledRow + "\n 8400 4800 8450 0 8300 0 1 1* 0 /", kSpelledRow,
         "", twoRegions, ""},
        {"two regions with EQLNUM", kSpelledRow + "\n 8400 4500 8400 0 8300 1* 1 0 0 /",
         kSpelledRow + "\n 8400 4500 8400 0 8300 0 1 0 0 /", eqlnum, twoRegions, ""},
        {"two regions without EQLNUM", kSpelledRow + "\n 8400 4500 8400 0 8300 0 1 0 0 /", "", "", twoRegions,
         "EQUIL: 2 different equilibration regions (EQLDIMS) but no EQLNUM in REGIONS says which cells "
         "belong to which"},
    };
    // One `1*` in each single item (datum at the gas-oil contact, so that a defaulted item 7 keeps
    // the deck complete); the spelled row writes ECLIPSE's default (-5 for item 9).
    const std::vector<std::string> items = {"8300", "4800", "8450", "0", "8300", "0", "1", "0", "0"};
    const std::vector<std::string> defaults = {"0", "", "0", "0", "0", "0", "0", "0", "-5"};
    for (std::size_t k = 0; k < items.size(); ++k) {
        std::string row, spelled;
        for (std::size_t i = 0; i < items.size(); ++i) {
            row += " " + (i == k ? std::string("1*") : items[i]);
            spelled += " " + (i == k ? defaults[i] : items[i]);
        }
        Case c{"1* in item " + std::to_string(k + 1),
               row + " /",
               k == 1 ? std::string() : spelled + " /",
               "",
               "",
               ""};
        if (k == 1)
            c.error = "EQUIL row 1: item 2 (the datum pressure) is defaulted or missing and has no default";
        cases.push_back(c);
    }
    std::map<std::string, std::string> spelledSummaries;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        const std::string& label = c.label;
        const bool two = !c.runspec.empty();
        const auto deckOf = [&](const std::string& rows) {
            const std::string deck = equilDeck(rows, c.regions, c.runspec);
            return two ? edited(deck, "8450 1.27 /\n", rsvdTwice) : deck;
        };
        std::string summary;
        const std::string name = "C" + std::to_string(n);
        const ProgramRun r = importAndRun(name, deckOf(c.equil), summary);
        if (c.spelled.empty()) {
            // Refused where the EQUIL rows end, with nothing written.
            EXPECT_EQ(r.exitCode, 2) << label << "\n" << r.out << r.err;
            const std::string located = ".DATA:";
            const std::size_t at = r.err.find(located);
            ASSERT_NE(at, std::string::npos) << label << "\n" << r.err;
            const std::size_t colon = r.err.find(": ", at + located.size());
            ASSERT_NE(colon, std::string::npos) << label << "\n" << r.err;
            EXPECT_GT(std::stoi(r.err.substr(at + located.size())), 40) << label << "\n" << r.err;
            EXPECT_EQ(r.err.substr(colon + 2), c.error + "\n") << label;
            EXPECT_FALSE(fs::exists(folder_ / (name + "_zan.dat"))) << label;
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << label << "\n" << r.out << r.err;
        std::string& reference = spelledSummaries[c.spelled + c.regions];
        if (reference.empty()) {
            const ProgramRun s = importAndRun("S" + std::to_string(n), deckOf(c.spelled), reference);
            EXPECT_EQ(s.exitCode, 0) << label << " (spelled)\n" << s.out << s.err;
        }
        ASSERT_FALSE(summary.empty()) << label;
        const std::map<std::string, double> first = firstRow(summary);
        ASSERT_EQ(first.count("FPR"), 1u) << summary;
        // A datum pressure of 0 (the fault this guards against) starts far below the deck's 4500 psia.
        EXPECT_GT(first.at("FPR"), 4400.0) << label;
        EXPECT_EQ(firstRow(reference).at("FPR"), first.at("FPR")) << label;
        EXPECT_EQ(summary, reference) << label;
    }
    // The second region's own datum pressure is applied: its start differs from one region's.
    EXPECT_NE(firstRow(spelledSummaries.at(cases[4].spelled + eqlnum)).at("FPR"),
              firstRow(spelledSummaries.at(kSpelledRow)).at("FPR"));
}

// A shut injector reports a BHP of 0 from the report at which it is shut, as OPM Flow does, not the
// last pressure it injected at.
TEST_F(EclImportRun, AShutWellReportsABhpOfZero) {
    const std::string deck = edited(equilDeck(kSpelledRow, "", ""), "TSTEP\n 1 /\n",
                                    "WELSPECS\n 'I1' 'G1' 2 2 8400 'WATER' /\n/\n"
                                    "COMPDAT\n 'I1' 2 2 3 3 'OPEN' 1* 1* 0.5 /\n/\n"
                                    "WCONINJE\n 'I1' 'WATER' 'OPEN' 'RATE' 20 1* 9000 /\n/\nTSTEP\n 1 /\n"
                                    "WCONINJE\n 'I1' 'WATER' 'SHUT' 'RATE' 20 1* 9000 /\n/\nTSTEP\n 1 /\n");
    std::string summary;
    ASSERT_EQ(importAndRun("SHUT", deck, summary).exitCode, 0);
    ASSERT_FALSE(summary.empty());
    EXPECT_GT(rowOf(summary, 1).at("WBHP:I1"), 4000.0) << summary;
    EXPECT_GT(rowOf(summary, 1).at("WBHP:P1"), 0.0) << summary;
    EXPECT_EQ(rowOf(summary, 2).at("WBHP:I1"), 0.0) << summary;
    EXPECT_GT(rowOf(summary, 2).at("WBHP:P1"), 0.0) << summary;
}

// SPE1 with its EQUIL item 8 written as a default gives the summary of the deck as published.
TEST_F(EclImportRun, Spe1WithDefaultedItem8GivesThePublishedSummary) {
    const std::string source = sharedDeck("spe1/SPE1CASE1.DATA");
    if (!fs::exists(source)) GTEST_SKIP() << source << " is not on this machine";
    const std::string deck = zan::testing::readText(source);
    const std::string row = "8400 4800 8450 0 8300 0 1 0 0 /";
    ASSERT_NE(deck.find(row), std::string::npos);
    std::string published, defaulted;
    EXPECT_EQ(importAndRun("SPE1", deck, published).exitCode, 0);
    EXPECT_EQ(
        importAndRun("SPE1D", edited(deck, row, "8400 4800 8450 0 8300 0 1 1* 0 /"), defaulted).exitCode, 0);
    ASSERT_FALSE(published.empty());
    EXPECT_NEAR(firstRow(defaulted).at("FPR"), 4800.0, 100.0);
    EXPECT_EQ(defaulted, published);
}

}  // namespace

// ECLIPSE CO2STORE decks through the translator: the whole deck of a gas-water case, and the
// phase switches, defaults, temperature, saturation-table and initial-state rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"
#include "translate/ecl_test_decks.hpp"
#include "translate/ecl_translate.hpp"

namespace ecl_co2_writer_test {

using zan::deckimport::ReportEntry;
using zan::deckimport::translateEclipseDeck;
using zan::deckimport::TranslationResult;
using zan::testing::edited;
using zan::testing::linesOf;

// A METRIC CO2STORE deck with brine as WATER and CO2 as GAS; cases edit it.
const std::string kCo2Deck = R"(RUNSPEC
TITLE
Bob's aquifer
WATER
GAS
CO2STORE
DISGASW
METRIC
START
 1 'JAN' 2025 /
PROPS
ROCK
 100 4.5E-5 /
SWFN
0.2 0   0
0.6 0.2 0
1.0 1   0 /
SGFN
0   0   0
0.4 0.2 0
0.8 1   0 /
SALINITY
 0.5 /
RTEMP
 50 /
SOLUTION
EQUIL
 1000 100 2000 0 500 0 1 0 0 /
SCHEDULE
)";

std::vector<const ReportEntry*> entriesOf(const TranslationResult& r, const std::string& keyword) {
    std::vector<const ReportEntry*> found;
    for (const ReportEntry& e : r.entries)
        if (e.keyword == keyword) found.push_back(&e);
    return found;
}

class EclCo2Store : public zan::testing::ScratchFolderTest {
  protected:
    TranslationResult translate(const std::string& deck) {
        return translateEclipseDeck(file("CO2.DATA", deck));
    }
};

TEST_F(EclCo2Store, AGasWaterDeckIsWrittenWhole) {
    const std::string path = (folder_ / "CO2.DATA").string();
    const TranslationResult r = translate(kCo2Deck);
    EXPECT_TRUE(r.complete) << zan::deckimport::reportMarkdown(r, "co2");
    EXPECT_EQ(r.unitSystem, "METRIC");
    EXPECT_EQ(r.deck,
              "** Zan Suite deck translated from CO2.DATA by the deck import engine\n"
              "*TITLE1 \"Bob's aquifer\"\n"
              "*INUNIT *METRIC\n"
              "*GRID *IMPORT '" +
                  path +
                  "'\n"
                  "*PRPOR 100\n*CPOR 4.5e-05\n*PORMODEL *QUADRATIC\n"
                  "*MODEL *CO2STORE\n*SALINITY 0.5\n*CO2SOL *ON\n*H2OVAP *OFF\n*ACTCO2S 3\n"
                  "*TEMPVD\n  -1e5 50\n  1e5 50\n"
                  "*ROCKFLUID\n*RPT 1\n"
                  "*SWT\n  0.2 0 1 0\n  0.6 0.2 0.2 0\n  1 1 0 0\n"
                  "*SGT\n  0 0 1 0\n  0.4 0.2 0.2 0\n  0.8 1 0 0\n"
                  "*INITIAL\n*VERTICAL *BLOCK_CENTER\n*REFDEPTH 1000\n*REFPRES 100\n"
                  "*NUMERICAL\n*RUN\n*DATE 2025 1 1\n*SCHEDULE *IMPORT '" +
                  path + "'\n*STOP\n");
    const auto equil = entriesOf(r, "EQUIL");
    ASSERT_EQ(equil.size(), 2u);
    EXPECT_EQ(equil[1]->note, "brine-filled column at the datum pressure (CO2STORE initial state)");
    EXPECT_TRUE(entriesOf(r, "SWFN/SGFN Pc").empty());
}

TEST_F(EclCo2Store, DeckOptionsGiveTheModelLinesAndEntries) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> edits;
        std::vector<std::string> lines;  // lines the deck holds, in this order
        std::string keyword;             // an entry the report holds (empty: none expected)
        std::string status;
        bool complete;
    };
    const std::string kSwfn = "SWFN\n0.2 0   0\n0.6 0.2 0\n1.0 1   0 /\n";
    const std::string sgof = "SGOF\n0 0 1 0\n0.5 0.3 0.4 0\n0.8 0.9 0 0 /\n";
    const std::vector<Case> cases = {
        {"water, gas, DISGASW without VAPWAT", {}, {"*CO2SOL *ON", "*H2OVAP *OFF"}, "", "", true},
        {"brine as oil with DISGAS and VAPOIL",
         {{"WATER\n", "OIL\nDISGAS\nVAPOIL\n"}, {"DISGASW\n", ""}},
         {"*CO2SOL *ON", "*H2OVAP *ON"},
         "",
         "",
         true},
        {"gas alone",
         {{"WATER\n", ""}, {"DISGASW\n", "VAPWAT\n"}},
         {"*CO2SOL *OFF", "*H2OVAP *ON"},
         "CO2STORE phases",
         "unsupported",
         false},
        {"no SALINITY", {{"SALINITY\n 0.5 /\n", ""}}, {"*SALINITY 0", "*ACTCO2S 3"}, "", "", true},
        {"SALINITY and ACTCO2S given",
         {{"SALINITY\n 0.5 /\n", "SALINITY\n 1.25 /\nACTCO2S\n 2 /\n"}},
         {"*SALINITY 1.25", "*ACTCO2S 2"},
         "ACTCO2S",
         "translated",
         true},
        {"RTEMP 80", {{" 50 /\n", " 80 /\n"}}, {"*TEMPVD", "  -1e5 80", "  1e5 80"}, "", "", true},
        {"RTEMPVD",
         {{"SCHEDULE\n", "RTEMPVD\n 900 40\n 1100 60 /\nSCHEDULE\n"}},
         {"*TEMPVD", "  900 40", "  1100 60", "*ROCKFLUID"},
         "RTEMPVD",
         "translated",
         true},
        {"no temperature",
         {{"RTEMP\n 50 /\n", ""}},
         {"*ACTCO2S 3", "*ROCKFLUID"},
         "RTEMP",
         "unsupported",
         false},
        {"one capillary pressure",
         {{"0.6 0.2 0\n", "0.6 0.2 0.05\n"}},
         {"  0.6 0.2 0.2 0.05"},
         "SWFN/SGFN Pc",
         "approximated",
         true},
        {"krg 0 at Sg = 1 - Swc",
         {{"0.8 1   0 /", "0.8 0   0\n0.9 1   0 /"}},
         {"*SWT", "  0.2 0 1e-12 0"},
         "",
         "",
         true},
        {"brine as oil: SGOF rows sorted by Sw",
         {{"WATER\n", "OIL\nDISGAS\n"}, {kSwfn, ""}, {"SGFN\n", sgof + "SGFN\n"}},
         {"*SWT", "  0.2 0 0.9 0", "  0.5 0.4 0.3 0", "  1 1 0 0", "*SGT", "  0 0 1 0", "  0.5 0.3 0.4 0",
          "  0.8 0.9 0 0"},
         "SGOF",
         "translated",
         true},
        {"no gas-water tables", {{kSwfn, ""}}, {"*RPT 1", "*INITIAL"}, "SWFN/SGFN", "unsupported", false},
        {"two ROCK rows differ",
         {{"METRIC\n", "METRIC\nTABDIMS\n 1 2 /\n"}, {" 100 4.5E-5 /\n", " 100 4.5E-5 /\n 200 1E-5 /\n"}},
         {"*PRPOR 100", "*CPOR 4.5e-05", "*PORMODEL *QUADRATIC", "*MODEL *CO2STORE"},
         "ROCK",
         "unsupported",
         false},
        {"several EQUIL rows",
         {{"METRIC\n", "METRIC\nEQLDIMS\n 2 /\n"},
          {" 1000 100 2000 0 500 0 1 0 0 /\n", " 1000 100 2000 0 500 0 1 0 0 /\n 1200 130 2000 /\n"}},
         {"*REFDEPTH 1000", "*REFPRES 100", "*NUMERICAL"},
         "",
         "",
         true},
        {"no EQUIL",
         {{"EQUIL\n 1000 100 2000 0 500 0 1 0 0 /\n", ""}},
         {"*INITIAL", "*NUMERICAL"},
         "EQUIL",
         "unsupported",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string deck = kCo2Deck;
        for (const auto& [from, to] : c.edits) deck = edited(deck, from, to);
        const TranslationResult r = translate(deck);
        const std::vector<std::string> lines = linesOf(r.deck);
        auto at = lines.begin();
        for (const std::string& line : c.lines) {
            at = std::find(at, lines.end(), line);
            ASSERT_NE(at, lines.end()) << line << "\n" << r.deck;
            ++at;
        }
        if (!c.keyword.empty()) {
            const auto found = entriesOf(r, c.keyword);
            ASSERT_FALSE(found.empty()) << zan::deckimport::reportMarkdown(r, "co2");
            EXPECT_EQ(found.back()->status, c.status);
            // The writer's own notes come once, not once per row or region.
            if (c.status != "translated") {
                EXPECT_EQ(std::count_if(found.begin(), found.end(),
                                        [&](const ReportEntry* e) { return e->status == c.status; }),
                          1);
            }
        }
        EXPECT_EQ(r.complete, c.complete) << zan::deckimport::reportMarkdown(r, "co2");
    }
}

}  // namespace ecl_co2_writer_test

// RESTART from an ECLIPSE-format restart file written byte by byte: the SWATINIT scaling carried on as
// *PCW, the LAB units of the state and of *START_TIME, kr hysteresis, and a SCHEDULE without SKIPREST.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geo/ecl_writer.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"
#include "translate/ecl_test_decks.hpp"
#include "translate/ecl_translate.hpp"

namespace ecl_restart_test {

using zan::deckimport::ReportEntry;
using zan::deckimport::translateEclipseDeck;
using zan::deckimport::TranslationResult;
using zan::testing::EclWriter;
using zan::testing::edited;
using zan::testing::linesOf;
using zan::testing::tableAfter;

// A 2 x 1 x 1 live-oil deck restarted at report step 1 (day 10) of 'BASE'; UNITS and the SWATINIT
// line are replaced by the cases.
const std::string kRestartDeck =
    "RUNSPEC\nOIL\nWATER\nGAS\nDISGAS\nUNITS\nDIMENS\n 2 1 1 /\nSTART\n 1 'JAN' "
    "2015 /\nGRID\nDX\n 2*100 /\nDY\n 2*100 /\nDZ\n 2*10 /\nTOPS\n 2*8400 /\n"
    "PORO\n 2*0.2 /\nPERMX\n 2*100 /\nPERMY\n 2*100 /\nPERMZ\n 2*10 /\nSWATLINE\n" +
    zan::testing::kEclBlackOilFluid + "RESTART\n 'BASE' 1 /\nSCHEDULE\nSKIPREST\nTSTEP\n 2*10 /\n";

struct FileState {
    int unit = 2;  // INTEHEAD item 3: 1 METRIC, 2 FIELD, 3 LAB
    double day = 10.0;
    bool ppcwInStep = true, ppcwInInit = false;
    bool somax = false, sgmax = false;  // SOMAX 0.625 and 0.5, SGMAX 0.25 and 0 in the step
};

// BASE.UNRST with report step 1 of two active cells: pressure 3000 and 3100, PPCW 5 and 7 (the
// file's units).
std::string unrstOf(const FileState& f) {
    std::vector<double> intehead(95, 0.0);
    intehead[2] = f.unit;
    intehead[8] = 2;
    intehead[9] = 1;
    intehead[10] = 1;
    intehead[11] = 2;
    EclWriter w;
    w.numbers("SEQNUM", "INTE", {1}).numbers("INTEHEAD", "INTE", intehead);
    w.numbers("DOUBHEAD", "DOUB", {f.day}).numbers("PRESSURE", "REAL", {3000, 3100});
    w.numbers("SWAT", "REAL", {0.25, 0.5}).numbers("SGAS", "REAL", {0.125, 0}).numbers("RS", "REAL", {1, 1});
    if (f.ppcwInStep) w.numbers("PPCW", "REAL", {5, 7});
    if (f.somax) w.numbers("SOMAX", "REAL", {0.625, 0.5});
    if (f.sgmax) w.numbers("SGMAX", "REAL", {0.25, 0});
    return w.bytes;
}

class EclRestartTranslate : public zan::testing::ScratchFolderTest {
  protected:
    TranslationResult translate(const std::string& units, const std::string& swatinit, const FileState& f) {
        file("BASE.UNRST", unrstOf(f));
        std::filesystem::remove(folder_ / "BASE.INIT");
        if (f.ppcwInInit) {
            EclWriter init;
            init.numbers("PORV", "REAL", {1, 1}).numbers("PPCW", "REAL", {5, 7});
            file("BASE.INIT", init.bytes);
        }
        std::string deck = edited(kRestartDeck, "UNITS\n", units);
        deck = edited(deck, "SWATLINE\n", swatinit);
        return translateEclipseDeck(file("CASE.DATA", deck));
    }
};

std::string entryNote(const TranslationResult& r, const std::string& keyword) {
    for (const ReportEntry& e : r.entries)
        if (e.keyword == keyword) return e.status + ": " + e.note;
    return "";
}

// The capillary pressure SWATINIT scaled in the base run reaches the restarted deck as *PCW, in the
// deck's pressure unit (hand conversions: 1 bar = 14.5037738 psi), from the step or the INIT file;
// a file without it is refused at the RESTART line instead of restarting with the table's Pc.
TEST_F(EclRestartTranslate, TheSwatinitScalingCarriesOnAsPcw) {
    struct Case {
        const char* what;
        std::string units;
        FileState file;
        std::vector<std::string> pcw;  // the *PCW *ALL rows; empty: refused
    };
    const std::vector<Case> cases = {
        {"FIELD file, FIELD deck", "FIELD\n", {}, {"  5 7"}},
        {"METRIC file, FIELD deck", "FIELD\n", {1, 10.0, true, false}, {"  72.51886887 101.5264164"}},
        {"PPCW in the INIT file", "FIELD\n", {2, 10.0, false, true}, {"  5 7"}},
        {"no PPCW anywhere", "FIELD\n", {2, 10.0, false, false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pcw.empty()) {
            const std::string error =
                zan::testing::errorOf([&] { translate(c.units, "SWATINIT\n 2*0.3 /\n", c.file); });
            EXPECT_NE(error.find("CASE.DATA:"), std::string::npos) << error;
            EXPECT_NE(error.find("holds no PPCW (the capillary pressure SWATINIT scaled)"), std::string::npos)
                << error;
            continue;
        }
        const TranslationResult r = translate(c.units, "SWATINIT\n 2*0.3 /\n", c.file);
        EXPECT_TRUE(r.complete) << entryNote(r, "RESTART");
        EXPECT_EQ(tableAfter(r.deck, "*PCW *ALL"), c.pcw) << r.deck;
        EXPECT_NE(r.deck.find("*SW *ALL"), std::string::npos) << r.deck;
    }
    // Without SWATINIT the table's capillary pressure holds: no *PCW.
    const TranslationResult plain = translate("FIELD\n", "", {});
    EXPECT_TRUE(plain.complete) << entryNote(plain, "RESTART");
    EXPECT_EQ(plain.deck.find("*PCW"), std::string::npos) << plain.deck;
}

// A LAB restart: the state in kPa (1 atm = 101.325 kPa), the restart time in the native LAB minutes
// (report step 1 after TSTEP 10 hours: 600 minutes; the file's day 10/24).
TEST_F(EclRestartTranslate, LabStateAndStartTimeAreWrittenInNativeLabUnits) {
    const TranslationResult r = translate("LAB\n", "", {3, 10.0 / 24.0, false, false});
    EXPECT_TRUE(r.complete) << entryNote(r, "RESTART");
    EXPECT_EQ(tableAfter(r.deck, "*PRES *ALL"), std::vector<std::string>{"  303975 314107.5"}) << r.deck;
    bool start = false;
    for (const std::string& l : linesOf(r.deck)) start = start || l == "*START_TIME 600";
    EXPECT_TRUE(start) << r.deck;
}

// Without SKIPREST the SCHEDULE begins at the restart: its TSTEP counts from the restart (day 10 of the
// file, whose step holds no wells), the run starts there, and DATES before the restart is an error.
TEST_F(EclRestartTranslate, ScheduleWithoutSkiprestStartsAtTheRestart) {
    file("BASE.UNRST", unrstOf(FileState{}));
    const std::string deck = edited(edited(kRestartDeck, "UNITS\n", "FIELD\n"), "SWATLINE\n", "");
    const TranslationResult r = translateEclipseDeck(file("CASE.DATA", edited(deck, "SKIPREST\n", "")));
    EXPECT_TRUE(r.complete) << entryNote(r, "RESTART without SKIPREST");
    EXPECT_EQ(entryNote(r, "RESTART wells").rfind("translated: 0 wells of report step 1", 0), 0u)
        << entryNote(r, "RESTART wells");
    bool start = false;
    for (const std::string& l : linesOf(r.deck)) start = start || l == "*START_TIME 10";
    EXPECT_TRUE(start) << r.deck;
    const std::string early =
        edited(deck, "SKIPREST\nTSTEP\n 2*10 /\n", "DATES\n 5 JAN 2015 /\n/\nTSTEP\n 10 /\n");
    EXPECT_NE(zan::testing::errorOf([&] { translateEclipseDeck(file("CASE.DATA", early)); })
                  .find("DATES before the restart (day 10): without SKIPREST the SCHEDULE of a RESTART deck "
                        "starts at the restart"),
              std::string::npos);
    const std::string late = edited(deck, "SKIPREST\nTSTEP\n 2*10 /\n", "TSTEP\n 10 /\nSKIPREST\n");
    EXPECT_NE(zan::testing::errorOf([&] {
                  translateEclipseDeck(file("CASE.DATA", late));
              }).find("SKIPREST must come first in the SCHEDULE of a RESTART deck"),
              std::string::npos);
}

// A well of the restart file under group control has no SCHEDULE form: the translation lists RESTART
// without SKIPREST as unsupported, naming the IWEL item, and is not complete.
TEST_F(EclRestartTranslate, RestartWellsThatDoNotMapAreListedAsUnsupported) {
    // One producer P1 without connections in the field's group, on group control (IWEL item 8 -1).
    std::vector<double> intehead(95, 0.0);
    intehead[2] = 2, intehead[8] = 2, intehead[9] = 1, intehead[10] = 1, intehead[11] = 2;
    intehead[16] = 1, intehead[17] = 1, intehead[20] = 1;                       // wells, connections, groups
    intehead[24] = 11, intehead[25] = 10, intehead[26] = 25, intehead[27] = 3;  // IWEL SWEL XWEL ZWEL
    intehead[32] = 14, intehead[33] = 3, intehead[36] = 98, intehead[37] = 93;  // ICON SCON IGRP SGRP
    intehead[38] = 17, intehead[39] = 5;                                        // XGRP ZGRP
    std::vector<double> iwel(11, 0.0), sgrp(93, 1e20);
    iwel[5] = 1, iwel[6] = 1, iwel[7] = -1, iwel[10] = 1;
    sgrp[92] = 1;
    EclWriter w;
    w.numbers("SEQNUM", "INTE", {1}).numbers("INTEHEAD", "INTE", intehead).numbers("DOUBHEAD", "DOUB", {10});
    w.numbers("PRESSURE", "REAL", {3000, 3100}).numbers("SWAT", "REAL", {0.25, 0.5});
    w.numbers("SGAS", "REAL", {0.125, 0}).numbers("RS", "REAL", {1, 1});
    w.strings("ZWEL", {"P1", "", ""}).numbers("XWEL", "DOUB", std::vector<double>(25, 0.0));
    w.strings("ZGRP", {"FIELD", "", "", "", ""}).numbers("XGRP", "DOUB", std::vector<double>(17, 0.0));
    w.numbers("IWEL", "INTE", iwel).numbers("SWEL", "REAL", std::vector<double>(10, 1e20));
    w.numbers("ICON", "INTE", std::vector<double>(14, 0.0)).numbers("SCON", "REAL", {0, 0, 0});
    w.numbers("IGRP", "INTE", std::vector<double>(98, 0.0)).numbers("SGRP", "REAL", sgrp);
    file("BASE.UNRST", w.bytes);
    const std::string deck = edited(edited(kRestartDeck, "UNITS\n", "FIELD\n"), "SWATLINE\n", "");
    const TranslationResult r = translateEclipseDeck(file("CASE.DATA", edited(deck, "SKIPREST\n", "")));
    EXPECT_FALSE(r.complete);
    EXPECT_NE(
        entryNote(r, "RESTART without SKIPREST")
            .find("RESTART: IWEL item 8 (control mode) -1 (group control) of well 'P1' is not supported yet"),
        std::string::npos)
        << entryNote(r, "RESTART without SKIPREST");
}

// kr hysteresis restarts from each cell's largest oil and gas saturation (SOMAX, SGMAX) as *SOMAX and
// *SGMAX; a file without them is refused at the RESTART line, and capillary-pressure hysteresis (its
// turning points need the lowest water saturation, which no file holds) is listed as unsupported.
TEST_F(EclRestartTranslate, KrHysteresisRestartsFromTheSaturationHistory) {
    struct Case {
        const char* what;
        const char* item5;
        FileState file;
        std::string outcome;  // "" translated; else a text of the error or of the RESTART entry
    };
    const std::vector<Case> cases = {
        {"kr hysteresis", "KR", {2, 10.0, true, false, true, true}, ""},
        {"no SGMAX in the file",
         "KR",
         {2, 10.0, true, false, true, false},
         "holds no SGMAX in report step 1, which the hysteresis of this deck restarts from"},
        {"no SOMAX in the file",
         "KR",
         {2, 10.0, true, false, false, true},
         "holds no SOMAX in report step 1"},
        {"kr and pc hysteresis",
         "BOTH",
         {2, 10.0, true, false, true, true},
         "RESTART with capillary-pressure hysteresis (EHYSTR item 5 'BOTH': the lowest water saturation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file("BASE.UNRST", unrstOf(c.file));
        std::string deck = edited(kRestartDeck, "UNITS\n", "FIELD\nSATOPTS\n HYSTER /\n");
        deck = edited(deck, "SWATLINE\n", "");
        deck = edited(deck, "PVTW\n", std::string("EHYSTR\n 0.1 2 1* 1* ") + c.item5 + " /\nPVTW\n");
        const std::string path = file("CASE.DATA", deck);
        if (std::string(c.what).starts_with("no ")) {
            const std::string error = zan::testing::errorOf([&] { translateEclipseDeck(path); });
            EXPECT_NE(error.find("CASE.DATA:"), std::string::npos) << error;
            EXPECT_NE(error.find(c.outcome), std::string::npos) << error;
            continue;
        }
        const TranslationResult r = translateEclipseDeck(path);
        if (!c.outcome.empty()) {
            EXPECT_FALSE(r.complete);
            EXPECT_NE(entryNote(r, "RESTART").find(c.outcome), std::string::npos) << entryNote(r, "RESTART");
            continue;
        }
        EXPECT_TRUE(r.complete) << entryNote(r, "RESTART");
        EXPECT_EQ(tableAfter(r.deck, "*SOMAX *ALL"), std::vector<std::string>{"  0.625 0.5"}) << r.deck;
        EXPECT_EQ(tableAfter(r.deck, "*SGMAX *ALL"), std::vector<std::string>{"  0.25 0"}) << r.deck;
    }
}

}  // namespace ecl_restart_test

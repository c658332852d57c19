// zansim on small ECLIPSE decks whose wells run into their BHP limits. A water injector reaches its
// limit inside a time step: a producer takes 600 bw/d out of the aquifer layer while the injector is
// asked for 2500 bw/d, so the pressure climbs until the injector's 6000 psia limit holds it; every
// report must keep the injector within that limit and injecting, and the field pressure below it.
// Wells that cannot flow at their BHP limit are shut with a warning that names the well and the
// day, stay shut while their settings are unchanged and open again when the schedule gives them a
// limit they can flow at; a well that can flow keeps flowing, also when the schedule raises its limit
// above the pressure its cells had under the former one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/oil_water_deck.hpp"
#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace well_limit_run_test {

using zan::testing::readText;
using zan::testing::runProgram;
using zan::testing::tableRows;

// A 10 x 10 x 3 FIELD dead-oil deck: the water contact at 8020 ft leaves the bottom layer in water,
// where P1 produces on a water-rate target; I1 injects into all three layers. The first report step
// of 0.01 day sets the step sequence on which the injector's controls went back and forth until its
// switches ran out.
const std::string kDeck =
    zan::testing::oilWaterDeckTop() +
    "SOLUTION\nEQUIL\n8000 4000 8020 0 7000 0 1* 1* 0 /\nSUMMARY\nALL\nSCHEDULE\n"
    "WELSPECS\nP1 G1 10 10 1* OIL /\nI1 G1 1 1 1* WATER /\n/\n"
    "COMPDAT\nP1 10 10 3 3 OPEN 2* 0.5 /\nI1 1 1 1 3 OPEN 2* 0.5 /\n/\n"
    "WCONPROD\nP1 OPEN WRAT 1* 600 3* 1000 /\n/\nWCONINJE\nI1 WATER OPEN RATE 2500 1* 6000 /\n/\n"
    "TSTEP\n0.01 12*5 /\nEND\n";

class WellLimitRun : public zan::testing::ScratchFolderTest {};

// Before the limit the injector takes its 2500 bw/d. Once it holds, OPM Flow injects 1408 bw/d at the
// end of its 5-day step to day 25 and then approaches the producer's 600 bw/d with the field pressure
// near 5926 psia; a run that kept the rate target through the step left the reservoir above the
// limit (6005 psia) and the injector at 6000 psia unable to inject at all.
TEST_F(WellLimitRun, AnInjectorAtItsBhpLimitKeepsInjectingBelowIt) {
    const std::string path = file("CASE.DATA", kDeck);
    const auto r = runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "run").string()}, {});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto rows = tableRows(readText(folder_ / "run_summary.csv"));
    ASSERT_EQ(rows.size(), 14u);
    bool limited = false;
    for (const auto& row : rows) {
        const double day = row.at("TIME_DAYS");
        if (day <= 0.0) continue;
        const double rate = row.at("WWR:I1");
        const double bhp = row.at("WBHP:I1");
        EXPECT_LE(bhp, 6000.0 + 1e-6) << "day " << day;
        EXPECT_LT(row.at("FPR"), 6000.0) << "day " << day;
        if (rate < 2500.0 - 0.5) {
            limited = true;
            EXPECT_NEAR(bhp, 6000.0, 1e-6) << "day " << day;
            // Near the 600 bw/d that the producer takes out, from above while the pressure still rises.
            EXPECT_GT(rate, 590.0) << "day " << day;
        } else {
            EXPECT_FALSE(limited) << "day " << day << ": back on the rate target after the limit held";
        }
    }
    EXPECT_TRUE(limited);
    EXPECT_NEAR(rows.back().at("FPR"), 5926.0, 5.0);
}

// A 5 x 5 x 3 FIELD dead-oil reservoir at 4000 psia, up to its SCHEDULE section.
const std::string kReservoir =
    "RUNSPEC\nDIMENS\n5 5 3 /\nOIL\nWATER\nFIELD\nTABDIMS\n1 1 /\nWELLDIMS\n6 20 3 6 /\n"
    "START\n1 'JAN' 2020 /\nGRID\nDX\n75*100 /\nDY\n75*100 /\nDZ\n25*20 25*30 25*25 /\n"
    "TOPS\n25*8000 /\nPORO\n25*0.2 25*0.25 25*0.18 /\nPERMX\n25*100 25*200 25*50 /\n"
    "PERMY\n25*100 25*200 25*50 /\nPERMZ\n25*10 25*20 25*5 /\nPROPS\n"
    "PVDO\n1000 1.20 1.2\n3000 1.18 1.3\n5000 1.16 1.4 /\nPVTW\n4000 1.01 3E-6 0.5 0 /\n"
    "DENSITY\n50 63 0.06 /\nROCK\n4000 4E-6 /\n"
    "SWOF\n0.2 0.0 1.0 0\n0.4 0.1 0.5 0\n0.6 0.3 0.15 0\n0.8 0.6 0.0 0\n1.0 1.0 0.0 0 /\n"
    "SOLUTION\nEQUIL\n8000 4000 9000 0 7000 0 1* 1* 0 /\nSUMMARY\nALL\nSCHEDULE\n";

// The reservoir without support: PA produces 800 stb/d above its 1000 psia limit; PB's 4500 psia
// limit lies above the reservoir pressure and IA's 3000 psia injection limit below it; PC produces
// 100 stb/d onto its 3900 psia limit, which the depletion passes within a day. From day 6.01 PB has
// a 1500 psia limit.
const std::string kShutDeck =
    kReservoir +
    "WELSPECS\nPA G1 5 5 1* OIL /\nPB G1 1 5 1* OIL /\nPC G1 5 1 1* OIL /\nIA G1 1 1 1* WATER /\n/\n"
    "COMPDAT\nPA 5 5 1 3 OPEN 2* 0.5 /\nPB 1 5 1 3 OPEN 2* 0.5 /\nPC 5 1 1 3 OPEN 2* 0.5 /\n"
    "IA 1 1 1 3 OPEN 2* 0.5 /\n/\n"
    "WCONPROD\nPA OPEN ORAT 800 4* 1000 /\nPB OPEN BHP 5* 4500 /\nPC OPEN ORAT 100 4* 3900 /\n/\n"
    "WCONINJE\nIA WATER OPEN RATE 500 1* 3000 /\n/\n"
    "TSTEP\n0.01 6*1 /\nWCONPROD\nPB OPEN BHP 5* 1500 /\n/\nTSTEP\n4*1 /\nEND\n";

std::string shutLine(const char* well, const char* limit, const char* day) {
    return std::string("  warning: well '") + well + "' cannot flow at its BHP limit " + limit +
           " under the current reservoir conditions and is shut at day " + day + "\n";
}

// OPM Flow 2022.10 on the same deck (1-day step limit) shuts PB and IA in its first step and PC in the
// step from day 0.01 to 1.01 ("can not operate under current reservoir conditions"), and reopens PB
// at its new limit; its field pressure at day 6.01 is 3314.4 psia.
TEST_F(WellLimitRun, WellsThatCannotFlowAtTheirBhpLimitAreShutAndOthersKeepFlowing) {
    const std::string path = file("SHUT.DATA", kShutDeck);
    const auto r = runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "run").string()}, {});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const std::string& line :
         {shutLine("PB", "4500", "0"), shutLine("IA", "3000", "0"), shutLine("PC", "3900", "1.01")})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_EQ(r.out.find("well 'PA' cannot flow"), std::string::npos) << r.out;

    const auto rows = tableRows(readText(folder_ / "run_summary.csv"));
    ASSERT_EQ(rows.size(), 12u);
    double pcTotal = -1.0;
    for (const auto& row : rows) {
        const double day = row.at("TIME_DAYS");
        if (day <= 0.0) continue;
        EXPECT_NEAR(row.at("WOR:PA"), 800.0, 0.01) << "day " << day;
        EXPECT_EQ(row.at("WWR:IA"), 0.0) << "day " << day;
        if (day < 6.5) {
            EXPECT_EQ(row.at("WOR:PB"), 0.0) << "day " << day;
        } else {
            EXPECT_GT(row.at("WOR:PB"), 1.0) << "day " << day << ": PB did not open at its new limit";
        }
        if (day < 0.5) {
            EXPECT_NEAR(row.at("WOR:PC"), 100.0, 0.01);
        }
        if (day > 1.5) {
            // Shut: no more production and no pressure reported.
            if (pcTotal < 0.0) pcTotal = row.at("WOT:PC");
            EXPECT_EQ(row.at("WOT:PC"), pcTotal) << "day " << day;
            EXPECT_EQ(row.at("WBHP:PC"), 0.0) << "day " << day;
        }
        if (day > 6.0 && day < 6.5) {
            EXPECT_NEAR(row.at("FPR"), 3314.4, 0.005 * 3314.4);
        }
    }
    EXPECT_GT(pcTotal, 0.0);
}

// The same reservoir with PA producing onto its 3900 psia limit while IA injects 1500 bw/d; from day
// 5.01 PA's limit is 4100 psia, above the pressure of its cells then (the field's is 4233 psia) but
// below the one they reach within the next step, as the injection goes on.
const std::string kRaisedLimitDeck =
    kReservoir +
    "WELSPECS\nPA G1 5 5 1* OIL /\nIA G1 1 1 1* WATER /\n/\n"
    "COMPDAT\nPA 5 5 1 3 OPEN 2* 0.5 /\nIA 1 1 1 3 OPEN 2* 0.5 /\n/\n"
    "WCONPROD\nPA OPEN BHP 5* 3900 /\n/\nWCONINJE\nIA WATER OPEN RATE 1500 1* 8000 /\n/\n"
    "TSTEP\n0.01 5*1 /\nWCONPROD\nPA OPEN BHP 5* 4100 /\n/\nTSTEP\n4*1 /\nEND\n";

// A well that flowed up to the entry that raised its limit is judged after a step at the new limit,
// not on the state its former limit left: OPM Flow 2022.10 (1-day step limit) keeps PA flowing, at
// 697.5 stb/d and a field pressure of 4317.3 psia at day 6.01 and 1157.7 stb/d at day 9.01.
TEST_F(WellLimitRun, AProducerWhoseLimitIsRaisedIsJudgedAfterAStepAtIt) {
    const std::string path = file("RAISED.DATA", kRaisedLimitDeck);
    const auto r = runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "run").string()}, {});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("cannot flow"), std::string::npos) << r.out;
    const auto rows = tableRows(readText(folder_ / "run_summary.csv"));
    ASSERT_EQ(rows.size(), 11u);
    const struct { double day, oil, pressure; } flow[] = {{6.01, 697.5, 4317.3}, {9.01, 1157.7, 4420.6}};
    for (const auto& f : flow) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& x) {
            return std::fabs(x.at("TIME_DAYS") - f.day) < 1e-6;
        });
        ASSERT_NE(row, rows.end()) << f.day;
        EXPECT_NEAR(row->at("WBHP:PA"), 4100.0, 1e-6) << f.day;
        EXPECT_NEAR(row->at("WOR:PA"), f.oil, 0.02 * f.oil) << f.day;
        EXPECT_NEAR(row->at("FPR"), f.pressure, 0.005 * f.pressure) << f.day;
    }
}

}  // namespace well_limit_run_test

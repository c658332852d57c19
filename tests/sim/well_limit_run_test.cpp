// zansim on a small ECLIPSE deck whose water injector runs into its BHP limit inside a time step: a
// producer takes 600 bw/d out of the aquifer layer while the injector is asked for 2500 bw/d, so the
// pressure climbs until the injector's 6000 psia limit holds it. Every report must keep the injector
// within that limit and injecting, and the field pressure below it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace well_limit_run_test {

using zan::testing::readText;
using zan::testing::runProgram;

// A 10 x 10 x 3 FIELD dead-oil deck: the water contact at 8020 ft leaves the bottom layer in water,
// where P1 produces on a water-rate target; I1 injects into all three layers. The first report step
// of 0.01 day sets the step sequence on which the injector's controls went back and forth until its
// switches ran out.
const char* const kDeck =
    "RUNSPEC\nDIMENS\n10 10 3 /\nOIL\nWATER\nFIELD\nTABDIMS\n1 1 /\nWELLDIMS\n6 20 3 6 /\n"
    "START\n1 'JAN' 2020 /\nGRID\nDX\n300*100 /\nDY\n300*100 /\nDZ\n100*20 100*30 100*25 /\n"
    "TOPS\n100*8000 /\nPORO\n100*0.2 100*0.25 100*0.18 /\nPERMX\n100*100 100*200 100*50 /\n"
    "PERMY\n100*100 100*200 100*50 /\nPERMZ\n100*10 100*20 100*5 /\nPROPS\n"
    "PVDO\n1000 1.20 1.2\n3000 1.18 1.3\n5000 1.16 1.4 /\nPVTW\n4000 1.01 3E-6 0.5 0 /\n"
    "DENSITY\n50 63 0.06 /\nROCK\n4000 4E-6 /\n"
    "SWOF\n0.2 0.0 1.0 0\n0.4 0.1 0.5 0\n0.6 0.3 0.15 0\n0.8 0.6 0.0 0\n1.0 1.0 0.0 0 /\n"
    "SOLUTION\nEQUIL\n8000 4000 8020 0 7000 0 1* 1* 0 /\nSUMMARY\nALL\nSCHEDULE\n"
    "WELSPECS\nP1 G1 10 10 1* OIL /\nI1 G1 1 1 1* WATER /\n/\n"
    "COMPDAT\nP1 10 10 3 3 OPEN 2* 0.5 /\nI1 1 1 1 3 OPEN 2* 0.5 /\n/\n"
    "WCONPROD\nP1 OPEN WRAT 1* 600 3* 1000 /\n/\nWCONINJE\nI1 WATER OPEN RATE 2500 1* 6000 /\n/\n"
    "TSTEP\n0.01 12*5 /\nEND\n";

// The summary's rows by column name.
std::vector<std::map<std::string, double>> summaryRows(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, ',');) names.push_back(name);
    std::vector<std::map<std::string, double>> rows;
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::map<std::string, double>& row = rows.emplace_back();
        std::size_t i = 0;
        for (std::string cell; std::getline(cells, cell, ',') && i < names.size(); ++i)
            row[names[i]] = cell.empty() ? 0.0 : std::stod(cell);
    }
    return rows;
}

class WellLimitRun : public zan::testing::ScratchFolderTest {};

// Before the limit the injector takes its 2500 bw/d. Once it holds, OPM Flow injects 1408 bw/d at the
// end of its 5-day step to day 25 and then approaches the producer's 600 bw/d with the field pressure
// near 5926 psia; a run that kept the rate target through the step left the reservoir above the
// limit (6005 psia) and the injector at 6000 psia unable to inject at all.
TEST_F(WellLimitRun, AnInjectorAtItsBhpLimitKeepsInjectingBelowIt) {
    const std::string path = file("CASE.DATA", kDeck);
    const auto r = runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "run").string()}, {});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto rows = summaryRows(readText(folder_ / "run_summary.csv"));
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

}  // namespace well_limit_run_test

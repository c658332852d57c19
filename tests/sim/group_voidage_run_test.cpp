// zansim on small ECLIPSE decks whose water injection follows what the producers take out: voidage
// replacement of the whole field, of subgroups with their own voidage groups, and reinjection of the
// produced water. Four producers share a field oil target; the injection rate is checked at every
// report against the rates the run reports, converted by the deck's own formation volume factors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace group_voidage_run_test {

using zan::testing::readText;
using zan::testing::runProgram;

// A 10 x 10 x 3 dead-oil deck in FIELD units: P1 ... P4 in the corners under a field oil target of
// 2000 stb/d, the water injectors in the middle; `woc` below the bottom keeps the producers dry.
std::string deck(const std::string& tree, const std::string& wells, const std::string& gconinje, double woc) {
    std::ostringstream s;
    s << "RUNSPEC\nDIMENS\n10 10 3 /\nOIL\nWATER\nFIELD\nSTART\n1 'JAN' 2020 /\nWELLDIMS\n6 3 8 6 /\n"
         "TABDIMS\n1 1 20 20 /\nGRID\nDX\n300*200 /\nDY\n300*200 /\nDZ\n300*20 /\nTOPS\n100*8000 /\n"
         "PORO\n300*0.2 /\nPERMX\n100*100 100*50 100*200 /\nPERMY\n100*100 100*50 100*200 /\n"
         "PERMZ\n300*20 /\nPROPS\n"
         "PVDO\n14.7 1.10 1.0\n1000 1.08 1.05\n3000 1.05 1.15\n5000 1.02 1.25\n8000 0.99 1.40 /\n"
         "PVTW\n4000 1.02 3.0E-6 0.5 0 /\nROCK\n4000 4.0E-6 /\nDENSITY\n50 63 0.06 /\n"
         "SWOF\n0.2 0.0 1.0 0\n0.3 0.02 0.7 0\n0.4 0.06 0.45 0\n0.5 0.13 0.26 0\n0.6 0.23 0.12 0\n"
         "0.7 0.36 0.04 0\n0.8 0.5 0.0 0\n1.0 1.0 0.0 0 /\n"
         "SOLUTION\nEQUIL\n8030 4000 "
      << woc << " 0 8000 0 1* 1* 0 /\nSCHEDULE\nGRUPTREE\n"
      << tree << "/\nWELSPECS\n"
      << wells
      << "/\nCOMPDAT\n'P*' 2* 1 3 'OPEN' 2* 0.5 /\n'I*' 2* 1 3 'OPEN' 2* 0.5 /\n/\n"
         "WCONPROD\n'P*' 'OPEN' 'GRUP' 5000 4* 1000 /\n/\nWCONINJE\n'I*' 'WATER' 'OPEN' 'GRUP' 20000 1* 7000 "
         "/\n/\n"
         "GCONPROD\n'FIELD' 'ORAT' 2000 /\n/\nGCONINJE\n"
      << gconinje << "/\nTSTEP\n12*30 /\nEND\n";
    return s.str();
}

const std::string kProducers =
    "'P1' 'PA' 1 1 8000 'OIL' /\n'P2' 'PA' 10 1 8000 'OIL' /\n'P3' 'PB' 1 10 8000 'OIL' /\n"
    "'P4' 'PB' 10 10 8000 'OIL' /\n";
// PA holds P1 and P2, PB P3 and P4, both below PROD; the injector I1 sits in INJ.
const std::string kTree = "'PROD' 'FIELD' /\n'PA' 'PROD' /\n'PB' 'PROD' /\n'INJ' 'FIELD' /\n";
const std::string kOneInjector = kProducers + "'I1' 'INJ' 5 5 8000 'WATER' /\n";

// The deck's formation volume factors, rb/stb: 1/Bo linear in pressure between the PVDO rows, and
// the PVTW water factor.
double oilFactor(double p) {
    const double pt[] = {14.7, 1000, 3000, 5000, 8000};
    const double bt[] = {1.10, 1.08, 1.05, 1.02, 0.99};
    std::size_t i = 0;
    while (i + 2 < std::size(pt) && p > pt[i + 1]) ++i;
    const double t = (p - pt[i]) / (pt[i + 1] - pt[i]);
    return 1.0 / ((1 - t) / bt[i] + t / bt[i + 1]);
}

double waterFactor(double p) {
    const double x = 3.0e-6 * (p - 4000);
    return 1.02 / (1 + x + x * x / 2);
}

// The summary rows after day 0, by column name.
std::vector<std::map<std::string, double>> reports(const std::string& csv) {
    std::vector<std::map<std::string, double>> rows;
    std::istringstream lines(csv);
    std::string line;
    std::vector<std::string> header;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) fields.push_back(cell);
        if (header.empty()) {
            header = fields;
            continue;
        }
        std::map<std::string, double> row;
        for (std::size_t i = 0; i < fields.size() && i < header.size(); ++i)
            row[header[i]] = std::atof(fields[i].c_str());
        if (row["TIME_DAYS"] > 0.0) rows.push_back(row);
    }
    return rows;
}

class GroupVoidageRun : public zan::testing::ScratchFolderTest {
  protected:
    std::vector<std::map<std::string, double>> run(const std::string& text) {
        const std::string path = file("CASE.DATA", text);
        const auto r = runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "run").string()}, {});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // No step of these runs needs cutting.
        EXPECT_NE(r.out.find(" steps, 0 failures"), std::string::npos) << r.out;
        const auto rows = reports(readText(folder_ / "run_summary.csv"));
        EXPECT_EQ(rows.size(), 12u);
        return rows;
    }
};

// OPM Flow injects a steady 2029 stb/d on this deck and holds the average pressure within 3 psi
// of 4000 psia for the year.
TEST_F(GroupVoidageRun, FieldVoidageReplacementHoldsThePressure) {
    const auto rows = run(deck(kTree, kOneInjector, "'FIELD' 'WATER' 'VREP' 3* 1.0 /\n", 9000));
    for (const auto& r : rows) {
        const double p = r.at("FPR");
        const double day = r.at("TIME_DAYS");
        EXPECT_NEAR(r.at("FOPR"), 2000.0, 0.1) << "day " << day;
        EXPECT_NEAR(r.at("FWIR"), r.at("FOPR") * oilFactor(p) / waterFactor(p), 0.005 * r.at("FWIR"))
            << "day " << day;
        EXPECT_NEAR(p, 4000.0, 10.0) << "day " << day;
    }
}

// INJA replaces all of PA's voidage, INJB half of PB's; neither counts the other's producers, and
// FIELD, with no injection target of its own, leaves them alone (Flow: 1523 to 1546 stb/d together).
TEST_F(GroupVoidageRun, SubgroupsReplaceTheVoidageOfTheirOwnVoidageGroups) {
    const std::string wells = kProducers + "'I1' 'INJA' 5 5 8000 'WATER' /\n'I2' 'INJB' 6 6 8000 'WATER' /\n";
    const auto rows =
        run(deck(kTree + "'INJA' 'INJ' /\n'INJB' 'INJ' /\n", wells,
                 "'INJA' 'WATER' 'VREP' 3* 1.0 4* 'PA' /\n'INJB' 'WATER' 'VREP' 3* 0.5 4* 'PB' /\n", 9000));
    for (const auto& r : rows) {
        const double f = oilFactor(r.at("FPR")) / waterFactor(r.at("FPR"));
        const double day = r.at("TIME_DAYS");
        const double a = (r.at("WOR:P1") + r.at("WOR:P2")) * f;
        const double b = 0.5 * (r.at("WOR:P3") + r.at("WOR:P4")) * f;
        EXPECT_NEAR(r.at("WWR:I1"), a, 0.005 * a) << "day " << day;
        EXPECT_NEAR(r.at("WWR:I2"), b, 0.005 * b) << "day " << day;
    }
    // A quarter of the voidage goes unreplaced: about 1400 psi of depletion over the year (Flow 2593).
    EXPECT_NEAR(rows.back().at("FPR"), 2593.0, 100.0);
}

// With the water contact in the bottom layer the producers make about three times their oil in
// water, and the field injects 1.35 times the water it produces: Flow ends every step with that ratio
// (to 1e-4) while the water cut rises; a target kept from an early iterate of the step lags it.
TEST_F(GroupVoidageRun, ReinjectionFollowsTheWaterTheStepProduced) {
    const auto rows = run(deck(kTree, kOneInjector, "'FIELD' 'WATER' 'REIN' 2* 1.35 /\n", 8045));
    for (const auto& r : rows) {
        const double day = r.at("TIME_DAYS");
        EXPECT_NEAR(r.at("FWIR"), 1.35 * r.at("FWPR"), 0.002 * r.at("FWIR")) << "day " << day;
        EXPECT_GT(r.at("FWPR"), 6000.0) << "day " << day;
    }
    // Flow: 5008 psia after the year.
    EXPECT_NEAR(rows.back().at("FPR"), 5008.0, 50.0);
}

}  // namespace group_voidage_run_test

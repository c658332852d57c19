// A low-salinity water flood of a 1-D oil-water column with geochemistry: fresh water displaces the
// saline formation water, the ionic strength falls, and the *GCWETTAB weight moves the cells onto the
// low-salinity curves, which leave less residual oil. The run balances, recovers more oil than the
// same flood without the table, and its Jacobian matches finite differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sim/gc_run_fixture.hpp"
#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::testing::cellColumn;

// Twenty cells of 0.5 m, 2.5 m3 of pore volume, flooded at 0.1 m3/d for 40 days (1.6 pore volumes).
// Rock type 1 holds the high-salinity curves (residual oil 0.4), table set 2 the low-salinity ones
// (0.2). The weight is 1 below an ionic strength of 0.05 mol/kgw and 0 above 0.5.
std::string floodDeck(const std::string& wettability, const std::string& schedule = "*TIME 20\n*TIME 40\n") {
    return R"(*TITLE1 'Low-salinity flood'
*INUNIT *SI
*GRID *CART 20 1 1
*DI *CON 0.5
*DJ *CON 1
*DK *CON 1
*DTOP 20*1000
*POR *CON 0.25
*PERMI *CON 500
*PERMJ *EQUALSI
*PERMK *CON 500
*MODEL *OILWATER
*TRES 25
*PVT
    5000    0    1.0100   10    2.00   0.01
   20000    0    1.0080   10    2.00   0.01
*DENSITY *OIL 850
*DENSITY *WATER 1000
*REFPW 10000
*BWI 1.0
*CW 0.0
*VWI 0.5
*CVW 0.0
*GEOCHEM
*GCDATABASE 'phreeqc.dat'
*GCELEMENTS Na Cl
*GCSOLVENT *WATER
*GCSOLUTION brine 25 7 Na 1.0 Cl 1.0
*GCSOLUTION fresh 25 7 Na 0.01 Cl 0.01
*ROCKFLUID
*RPT 1
*SWT
    0.20  0.0   1.0   0
    0.40  0.05  0.35  0
    0.60  0.3   0.0   0
    1.00  1.0   0.0   0
*RPT 2
*SWT
    0.20  0.0   1.0   0
    0.50  0.1   0.3   0
    0.80  0.3   0.0   0
    1.00  1.0   0.0   0
)" + wettability +
           R"(*INITIAL
*USER_INPUT
*PRES *CON 10000
*SW *CON 0.2
*GCINITSOL brine
*NUMERICAL
*DTMAX 0.25
*RUN
*DATE 2024 1 1
*GEOMETRY *K 0.05 0.249 1.0 0.0
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *WATER
*OPERATE *MAX *STW 0.1
*OPERATE *MAX *BHP 50000
*PERF *GEO 'INJ'
  1 1 1 1.0
*GCINJSOL 'INJ' fresh
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 10000
*PERF *GEO 'PROD'
  20 1 1 1.0
*TIME 10
)" + schedule +
           "*STOP\n";
}

const char* const kTable = "*GCWETTAB *DLE 2\n    0.05  1.0\n    0.5   0.0\n";

class LowSalinityFlood : public zan::testing::GeochemRunTest {
  protected:
    // Oil saturation summed over the cells (all hold the same pore volume).
    double oilLeft(const std::string& name) const {
        double sum = 0.0;
        for (const double so : cellColumn(cells(3, name), "so")) sum += so;
        return sum;
    }
};

TEST_F(LowSalinityFlood, FreshWaterMovesCellsToTheLowSalinityCurves) {
    const auto flood = run(floodDeck(kTable), "ls");
    ASSERT_EQ(flood.exitCode, 0) << flood.out << flood.err;
    const auto balance = zan::testing::massBalanceErrors(flood.out);
    ASSERT_FALSE(balance.empty()) << flood.out;
    for (const auto& [name, error] : balance) EXPECT_LT(std::fabs(error), 1e-6) << name;

    // The swept inlet cell holds fresh water and the full weight; every cell the table's weight.
    const std::vector<double> omega = cellColumn(cells(3, "ls"), "gc_omega");
    const std::vector<double> ionic = cellColumn(cells(3, "ls"), "gc_I");
    EXPECT_EQ(omega.front(), 1.0);
    EXPECT_LT(ionic.front(), 0.05);
    for (std::size_t c = 0; c < omega.size(); ++c) {
        SCOPED_TRACE(c);
        const double table = std::clamp(1.0 - (ionic[c] - 0.05) / 0.45, 0.0, 1.0);
        EXPECT_NEAR(omega[c], table, 1e-9);
    }
    // The inlet cell is flooded down to the low-salinity residual oil, below the brine's 0.4.
    const double soInlet = cellColumn(cells(3, "ls"), "so").front();
    EXPECT_LT(soInlet, 0.35);
    EXPECT_GT(soInlet, 0.2 - 1e-6);

    const auto brine = run(floodDeck(""), "hs");
    ASSERT_EQ(brine.exitCode, 0) << brine.out << brine.err;
    EXPECT_GT(cellColumn(cells(3, "hs"), "so").front(), 0.4 - 1e-3);
    EXPECT_LT(oilLeft("ls"), oilLeft("hs") - 0.5);
}

// The assembled Jacobian against central differences of the residual, at the inlet while the weight
// is being driven and in the transition zone.
TEST_F(LowSalinityFlood, JacobianMatchesFiniteDifferences) {
    for (const char* at : {"0,1,20", "5,3,20", "9,2,20"}) {
        SCOPED_TRACE(at);
        const auto r = run(floodDeck(kTable), "fd", {"--tend", "15"}, {std::string("ZAN_FDJAC=") + at});
        const std::string verdict = fdJacobianVerdict(r);
        ASSERT_FALSE(verdict.empty()) << r.out << r.err;
        EXPECT_EQ(verdict.substr(verdict.size() - 8), " -> PASS") << r.out;
    }
}

// With *IRREV the weight never falls back when brine returns after 20 days, and a run resumed from its
// restart file of 30 days, when the history holds the weight above its table value, writes the
// continuous run's summary and cells.
TEST_F(LowSalinityFlood, IrreversibleWeightSurvivesARestart) {
    const std::string table = "    0.05  1.0\n    0.5   0.0\n";
    const std::string brineAgain = "*TIME 20\n*GCINJSOL 'INJ' brine\n*TIME 30\n*TIME 40\n";
    const std::string deck = floodDeck("*GCWETTAB *DLE 2 *IRREV\n" + table, brineAgain);
    const auto full = run(deck, "full", {"--write-restart", "3", "--keep-restarts"});
    ASSERT_EQ(full.exitCode, 0) << full.out << full.err;
    const auto reversible = run(floodDeck(kTable, brineAgain), "rev");
    ASSERT_EQ(reversible.exitCode, 0) << reversible.out << reversible.err;
    // The inlet holds brine again: its weight stays 1 with IRREV and falls to 0 without.
    EXPECT_GT(cellColumn(cells(4, "full"), "gc_I").front(), 0.5);
    EXPECT_EQ(cellColumn(cells(4, "full"), "gc_omega").front(), 1.0);
    EXPECT_EQ(cellColumn(cells(4, "rev"), "gc_omega").front(), 0.0);

    const auto resumed = run(deck, "resumed", {"--restart", prefix("full") + "_0003.rst"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_EQ(zan::testing::slurp(prefix("resumed") + "_summary.csv"),
              zan::testing::slurp(prefix("full") + "_summary.csv"));
    EXPECT_EQ(zan::testing::slurp(cells(4, "resumed")), zan::testing::slurp(cells(4, "full")));
}

}  // namespace

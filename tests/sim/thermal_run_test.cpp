// Thermal black-oil runs of zansim: heat conduction along a closed row against the erf solution, and a
// hot-water flood with its derivative check and energy balance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/scratch_folder.hpp"
#include "support/thermal_oil_water.hpp"

namespace thermal_run_test {

using zan::testing::balanceFigure;
using zan::testing::cellColumn;
using zan::testing::runProgram;

// A horizontal row of 0.5 m cells filled with water (SI units); the rest of the deck follows.
std::string rowDeck(int cells, const std::string& temperatures, const std::string& run) {
    std::ostringstream d;
    d << "*TITLE1 'Thermal row'\n*INUNIT *SI\n*GRID *CART " << cells << " 1 1\n*KDIR *DOWN\n";
    d << R"(*DI *CON 0.5
*DJ *CON 10
*DK *CON 10
*DTOP )"
      << cells << R"(*1000
*POR *CON 0.25
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *EQUALSI
*CPOR 1.0E-7
*PRPOR 10000
** 2 W/(m K) and 2.35 MJ/(m3 K).
*THCONR *CON 172.8
*HEATCR *CON 2350
)" << zan::testing::kThermalOilWaterFluids
      << R"(*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 10000
*REFDEPTH 1005
)" << temperatures
      << "\n*NUMERICAL\n*DTMAX 1\n*RUN\n*DATE 2024 1 1\n"
      << run << "*STOP\n";
    return d.str();
}

class ThermalRun : public zan::testing::ScratchFolderTest {
  protected:
    zan::testing::ProgramResult run(const std::string& name, const std::string& deck,
                                    std::vector<std::string> args = {}, std::vector<std::string> env = {}) {
        std::vector<std::string> all{file(name + ".dat", deck), "--out", prefix(name)};
        all.insert(all.end(), args.begin(), args.end());
        env.push_back("OMP_NUM_THREADS=1");
        return runProgram(ZANSIM_PROGRAM, all, env);
    }
    std::string prefix(const std::string& name) const { return (folder_ / name).string(); }
};

// Water at 20 C in the left half and 80 C in the right half of a closed 50 m row: with no thermal
// expansion nothing flows, and the temperature follows the erf solution of conduction in an infinite
// medium, kappa = k / (phi rho_w c_w + (1 - phi) c_r).
TEST_F(ThermalRun, ConductionAlongAClosedRowFollowsTheErfSolution) {
    const int n = 100;
    const std::string temper = "*DWOC 900\n*TEMPER *IVAR 50*20 50*80";
    const auto r = run("row", rowDeck(n, temper, "*TIME 50\n*TIME 100\n"), {"--cells", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    const double kappa = 2.0 / (0.25 * 1000.0 * 4180.0 + 0.75 * 2.35e6);
    for (const auto& [report, days] :
         std::vector<std::pair<const char*, double>>{{"0001", 50.0}, {"0002", 100.0}}) {
        SCOPED_TRACE(days);
        const std::vector<double> t = cellColumn(prefix("row") + "_cells_" + report + ".csv", "temperature");
        ASSERT_EQ(t.size(), static_cast<std::size_t>(n)) << r.out;
        const double spread = 2.0 * std::sqrt(kappa * days * 86400.0);
        double largest = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = (i + 0.5) * 0.5 - 25.0;
            const double exact = 50.0 + 30.0 * std::erf(x / spread);
            largest = std::max(largest, std::fabs(t[static_cast<std::size_t>(i)] - exact));
        }
        EXPECT_LT(largest, 0.01 * 60.0) << "largest deviation " << largest << " C";
    }
    const std::vector<double> sw = cellColumn(prefix("row") + "_cells_0002.csv", "sw");
    ASSERT_FALSE(sw.empty());
    for (const double s : sw) EXPECT_NEAR(s, sw[0], 1e-9) << "nothing flows";
}

// A hot-water flood of a 10-cell row of viscous oil at 50 C: water at 150 C injected at 20 m3/d into
// the first cell, fluids produced from the last at a fixed bottom-hole pressure. `wellbore` is given
// after the injector's definition.
std::string floodDeck(const std::string& wellbore, const std::string& conduction = "") {
    std::string d = rowDeck(10, "*TEMPER 50", "");
    d.replace(d.find("*HEATCR *CON 2350"), 17, "*HEATCR *CON 2350\n" + conduction);
    d = d.substr(0, d.find("*STOP"));
    d.replace(d.find("*DI *CON 0.5"), 12, "*DI *CON 10");
    d.replace(d.find("*SPECHEAT"), 9, "*VISCREF 10000 0\n*OILVISCT\n    20  50\n    200  2\n*SPECHEAT");
    d.replace(d.find("*REFDEPTH 1005"), 14, "*REFDEPTH 1005\n*DWOC 1100");
    return d +
           "*WELL 'INJ'\n*INJECTOR 'INJ'\n*INCOMP *WATER\n*TINJW 150\n*OPERATE *MAX *STW 20\n"
           "*OPERATE *MAX *BHP 30000\n" +
           wellbore +
           "*GEOMETRY *K 0.1 0.249 1.0 0.0\n*PERF *GEO 'INJ'\n  1 1 1 1.0\n"
           "*WELL 'PROD'\n*PRODUCER 'PROD'\n*OPERATE *MIN *BHP 9000\n*PERF *GEO 'PROD'\n  10 1 1 1.0\n"
           "*TIME 10\n*TIME 20\n*TIME 40\n*STOP\n";
}

// Heat loss through the top and bottom of every column (2.35 MJ/(m3 K), 2 W/(m K)).
const char* const kHeatLoss = "*HLOSSPROP *OVERBUR 2350 172.8 *UNDERBUR 2350 172.8\n";

TEST_F(ThermalRun, HotWaterFloodRunsWithExactDerivativesAndBalances) {
    const std::string deck = floodDeck("");
    // The conductivity rules with phase conductivities (W/(m K) 0.6, 0.13, 0.03) carry derivatives
    // through the porosity and the saturations.
    const std::pair<const char*, const char*> checks[] = {
        {"0,1,300", ""},
        {"3,2,300", ""},
        {"3,2,300", "*THCONPHASE 51.84 11.232 2.592\n*THCONMIXRULE *LOG\n"},
        {"3,2,300", "*THCONPHASE 51.84 11.232 2.592\n*THCONMIXRULE *COMPLEX\n"},
        {"3,2,300", "*THCONPHASE 51.84 11.232 2.592\n*THCONMIXRULE *LINEAR\n"},
        {"3,2,300", kHeatLoss},
    };
    for (const auto& [at, conduction] : checks) {
        SCOPED_TRACE(std::string(at) + " " + conduction);
        const auto r = run("fd", floodDeck("", conduction), {}, {std::string("ZAN_FDJAC=") + at});
        const std::size_t line = r.out.find("FDJAC ");
        ASSERT_NE(line, std::string::npos) << r.out << r.err;
        const std::string verdict = r.out.substr(line, r.out.find('\n', line) - line);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(verdict.substr(verdict.size() - 8), " -> PASS") << verdict;
    }

    const auto r = run("flood", deck, {"--cells", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* name : {"WATER", "OIL", "ENERGY"}) {
        const double b = balanceFigure(r.out, name);
        EXPECT_LT(std::fabs(b), 1e-6) << name << "\n" << r.out;
    }
    const std::vector<double> t = cellColumn(prefix("flood") + "_cells_0003.csv", "temperature");
    ASSERT_EQ(t.size(), 10u);
    EXPECT_GT(t[0], 80.0) << "the injected heat reaches the first cell";
    EXPECT_LT(t[9], t[0]);

    // With heat loss to the bounding rock the heated cells end colder, and the energy still balances.
    const auto lossy = run("lossy", floodDeck("", kHeatLoss), {"--cells", "csv"});
    ASSERT_EQ(lossy.exitCode, 0) << lossy.out << lossy.err;
    EXPECT_LT(std::fabs(balanceFigure(lossy.out, "ENERGY")), 1e-6) << lossy.out;
    const std::vector<double> tl = cellColumn(prefix("lossy") + "_cells_0003.csv", "temperature");
    ASSERT_EQ(tl.size(), 10u);
    EXPECT_LT(tl[0], t[0] - 0.1);
}

TEST_F(ThermalRun, SemiAnalyticWellboreInjectorArrivesColder) {
    const auto plain = run("plain", floodDeck(""), {"--cells", "csv"});
    ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    const auto tubing =
        run("tubing", floodDeck("*PHWELLBORE *SAMODEL *RTUBIN 0.0762 *DEPTH 1000\n"), {"--cells", "csv"});
    ASSERT_EQ(tubing.exitCode, 0) << tubing.out << tubing.err;
    const auto first = [&](const std::string& name) {
        return cellColumn(prefix(name) + "_cells_0003.csv", "temperature").at(0);
    };
    EXPECT_LT(first("tubing"), first("plain") - 1.0) << "heat lost in the tubing";
    EXPECT_LT(std::fabs(balanceFigure(tubing.out, "ENERGY")), 1e-6) << tubing.out;
}

}  // namespace thermal_run_test

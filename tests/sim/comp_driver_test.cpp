// Compositional runs of the simulator program: a small C1/C3/nC10 case with water at rest and with a
// producer, the masses in place, the mass balance and the warnings of ignored input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace comp_driver_test {

// Three 50 m cells of a 10 m layer at 2000 m, SI units; C1/C3/nC10 with PR and water.
const char* const kCompositional1D = R"(*TITLE1 'Compositional 1D'
*INUNIT *SI
*GRID *CART 3 1 1
*KDIR *DOWN
*DI *CON 50
*DJ *CON 50
*DK *CON 10
*DTOP 3*2000
*POR *CON 0.2
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 10
*CPOR 5.0E-7
*PRPOR 20000
*MODEL *PR
*NC 3 3
*COMPNAME 'C1' 'C3' 'NC10'
*TCRIT 190.56 369.83 617.7
*PCRIT 45.39 41.92 20.82
*VCRIT 0.0986 0.2 0.6
*AC 0.0115 0.152 0.4923
*MW 16.043 44.097 142.29
*DENSITY *WATER 1000
*REFPW 20000
*BWI 1.01
*CW 4.5E-7
*VWI 0.5
*CVW 0.0
*ROCKFLUID
*RPT 1
*SWT
    0.20  0.0   1.0
    0.60  0.2   0.2
    1.00  1.0   0.0
*SGT
    0.00  0.0   1.0
    0.40  0.3   0.2
    0.80  1.0   0.0
*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS
*REFPRES 20000
*REFDEPTH 2005
*DWOC 2100
*ZOIL 0.4 0.3 0.3
*TEMPER 80
)";

// A producer on the last cell, drawing the pressure below the bubble point.
const char* const kProducerSchedule = R"(*RUN
*DATE 2024 1 1
*WELL 'P1'
*PRODUCER 'P1'
*OPERATE *MAX *STO 20
*OPERATE *MIN *BHP 5000
*PERF *WI 'P1'
  3 1 1 50.0
*TIME 10
*TIME 20
*TIME 30
*TIME 40
*STOP
)";

class CompositionalRun : public zan::testing::ScratchFolderTest {
  protected:
    zan::testing::ProgramResult runDeck(const std::string& rest, const std::string& out = "case",
                                        const std::vector<std::string>& extra = {},
                                        const std::vector<std::string>& env = {},
                                        const std::string& initial = "") {
        const std::string deck =
            file("case.dat", std::string(kCompositional1D) + initial + "*NUMERICAL\n*DTMAX 10\n" + rest);
        std::vector<std::string> args = {deck, "--out", (folder_ / out).string(), "--threads", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return zan::testing::runProgram(ZANSIM_PROGRAM, args, env);
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
};

double numberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

TEST_F(CompositionalRun, AtRestKeepsItsMassesAndBalances) {
    const auto r = runDeck("*RUN\n*DATE 2024 1 1\n*TIME 1\n*TIME 5\n*STOP\n");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Connate water (0.2) in 3 x 25000 m3 x 0.2 of pore volume; the hydrocarbon mass is positive.
    const double water = numberAfter(r.out, " kg, water ");
    const double hydrocarbon = numberAfter(r.out, "initial hydrocarbon mass in place ");
    EXPECT_NEAR(water, 3 * 5000.0 * 0.2 * 1000.0 / 1.01, 0.02 * 3000.0 * 1000.0) << r.out;
    EXPECT_GT(hydrocarbon, 0.0) << r.out;
    const std::size_t balance = r.out.find("mass balance (end - start - net inflow) / scale: WATER ");
    ASSERT_NE(balance, std::string::npos) << r.out;
    for (const char* name : {"scale: WATER ", " C1 ", " C3 ", " NC10 "})
        EXPECT_LT(std::fabs(numberAfter(r.out.substr(balance), name)), 1e-6) << name << "\n" << r.out;
    EXPECT_NE(r.out.find(" steps, 0 failures, "), std::string::npos) << r.out;
}

// The cell file's composition columns are the EOS components, renormalised without the water,
// which the fluid puts first among the unknowns.
TEST_F(CompositionalRun, CellFileComposesTheHydrocarbonsWithoutTheWater) {
    const auto r = runDeck("*RUN\n*DATE 2024 1 1\n*TIME 1\n*STOP\n", "case", {"--cells", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string text = zan::testing::slurp(path("case_cells_0001.csv"));
    const std::size_t header = text.find("\ncell,");
    ASSERT_NE(header, std::string::npos) << text.substr(0, 200);
    const std::string columns = text.substr(header + 1, text.find('\n', header + 1) - header - 1);
    EXPECT_NE(columns.find(",z_C1,z_C3,z_NC10,rho_o,"), std::string::npos) << columns;
    EXPECT_EQ(columns.find("z_WATER"), std::string::npos) << columns;
    const std::vector<std::map<std::string, double>> rows = zan::testing::tableRows(text.substr(header + 1));
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_NEAR(row.at("z_C1") + row.at("z_C3") + row.at("z_NC10"), 1.0, 1e-9);
        EXPECT_NEAR(row.at("z_C1"), 0.4, 1e-6);  // *ZOIL in mole fractions, the cells at rest
    }
}

TEST_F(CompositionalRun, ProducerBalancesAndResumesFromARestart) {
    const auto r = runDeck(kProducerSchedule, "base", {"--write-restart", "2", "--keep-restarts"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::size_t balance = r.out.find("mass balance (end - start - net inflow) / scale: WATER ");
    ASSERT_NE(balance, std::string::npos) << r.out;
    for (const char* name : {"scale: WATER ", " C1 ", " C3 ", " NC10 "})
        EXPECT_LT(std::fabs(numberAfter(r.out.substr(balance), name)), 1e-6) << name << "\n" << r.out;

    // The run resumed after report 2 (with the cells' flash memory) gives the same summary rows.
    const auto resumed = runDeck(kProducerSchedule, "resumed", {"--restart", path("base_0002.rst")});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_EQ(zan::testing::slurp(path("resumed_summary.csv")),
              zan::testing::slurp(path("base_summary.csv")));
}

TEST_F(CompositionalRun, AnalyticJacobianMatchesFiniteDifferencesWithTwoPhaseCells) {
    // Step 12 of the depletion: free gas in the cells (the producing GOR has risen).
    const auto r = runDeck(kProducerSchedule, "fd", {}, {"ZAN_FDJAC=12,1,3"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("FDJAC 3 cells x 4 variables"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-> PASS"), std::string::npos) << r.out;
}

// Gas cycling: the injector takes the gas of a two-stage separator (3000 kPa and 50 C, then the
// stock tank) as its stream.
TEST_F(CompositionalRun, GasCyclingInjectsSeparatorGas) {
    const auto r = runDeck(R"(*RUN
*DATE 2024 1 1
*WELL 'P1'
*PRODUCER 'P1'
*OPERATE *MAX *STO 20
*OPERATE *MIN *BHP 5000
*PERF *WI 'P1'
  3 1 1 50.0
*WELL 'I1'
*INJECTOR 'I1'
*INCOMP *CYCLING
*OPERATE *MAX *STG 3000
*OPERATE *MAX *BHP 30000
*PERF *WI 'I1'
  1 1 1 50.0
*TIME 10
*TIME 20
*STOP
)",
                           "cyc", {}, {}, "*SEPARATOR\n3000 50\n101.325 15\n");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("I1 bhp "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("qg 3000.0"), std::string::npos) << r.out;
    const std::size_t balance = r.out.find("mass balance (end - start - net inflow) / scale: WATER ");
    ASSERT_NE(balance, std::string::npos) << r.out;
    for (const char* name : {"scale: WATER ", " C1 ", " C3 ", " NC10 "})
        EXPECT_LT(std::fabs(numberAfter(r.out.substr(balance), name)), 1e-6) << name << "\n" << r.out;
    // The injected stream is a separator gas: methane and propane, next to no decane.
    const std::string table = zan::testing::slurp(path("cyc_wellcomp.csv"));
    const std::size_t row = table.find("\n10,");
    ASSERT_NE(row, std::string::npos) << table;
    std::vector<double> v;
    const char* at = table.c_str() + row + 4;
    for (int k = 0; k < 8; ++k) {
        char* end = nullptr;
        v.push_back(std::strtod(at, &end));
        at = end + 1;
    }
    const double c1 = v[5] / 0.016043, c3 = v[6] / 0.044097, c10 = v[7] / 0.14229;
    EXPECT_GT(c1, 0.0);
    EXPECT_GT(c3, 0.0);
    EXPECT_LT(c10, 0.01 * (c1 + c3 + c10));
}

// The ECLIPSE version of the 1D case (METRIC: bar, PCRIT in bar, the well index in cP rm3/d/bar)
// runs through the translator and gives the native deck's production within 0.1 %.
const char* const kCompositional1DEclipse = R"(RUNSPEC
TITLE
Compositional 1D
DIMENS
 3 1 1 /
OIL
WATER
GAS
METRIC
COMPS
 3 /
START
 1 'JAN' 2024 /
GRID
DX
 3*50 /
DY
 3*50 /
DZ
 3*10 /
TOPS
 3*2000 /
PORO
 3*0.2 /
PERMX
 3*100 /
PERMY
 3*100 /
PERMZ
 3*10 /
PROPS
EOS
 PR /
CNAMES
 C1 C3 NC10 /
TCRIT
 190.56 369.83 617.7 /
PCRIT
 45.9914175 42.47544 21.095865 /
VCRIT
 0.0986 0.2 0.6 /
ACF
 0.0115 0.152 0.4923 /
MW
 16.043 44.097 142.29 /
PVTW
 200 1.01 4.5E-5 0.5 0 /
DENSITY
 1* 1000 1* /
ROCK
 200 5.0E-5 /
RTEMP
 80 /
SWOF
 0.20 0.0 1.0 0
 0.60 0.2 0.2 0
 1.00 1.0 0.0 0 /
SGOF
 0.00 0.0 1.0 0
 0.40 0.3 0.2 0
 0.80 1.0 0.0 0 /
SOLUTION
EQUIL
 2005 200 2100 0 1000 0 /
ZMFVD
 1000 0.4 0.3 0.3
 3000 0.4 0.3 0.3 /
SCHEDULE
WELSPECS
 'P1' 'G1' 3 1 1* 'OIL' /
/
COMPDAT
 'P1' 3 1 1 1 'OPEN' 1* 5000 /
/
WCONPROD
 'P1' 'OPEN' 'ORAT' 20 4* 50 /
/
TSTEP
 4*10 /
END
)";

TEST_F(CompositionalRun, EclipseVersionMatchesTheNativeDeck) {
    const auto native = runDeck(kProducerSchedule, "native", {}, {}, "*DGOC 1000\n");
    ASSERT_EQ(native.exitCode, 0) << native.out << native.err;
    const std::string deck = file("CASE.DATA", kCompositional1DEclipse);
    const auto translated =
        zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", path("ecl"), "--threads", "1"}, {});
    ASSERT_EQ(translated.exitCode, 0) << translated.out << translated.err;
    const std::map<std::string, double> a =
        zan::testing::lastTableRow(zan::testing::slurp(path("native_summary.csv")));
    const std::map<std::string, double> b =
        zan::testing::lastTableRow(zan::testing::slurp(path("ecl_summary.csv")));
    // Volumes in m3 both; pressures in kPa (SI) against bar (METRIC).
    const std::vector<std::pair<const char*, double>> columns = {
        {"FOPT", 1.0}, {"FGPT", 1.0}, {"FPR", 100.0}, {"WBHP:P1", 100.0}};
    for (const auto& [column, factor] : columns) {
        ASSERT_TRUE(a.count(column) != 0 && b.count(column) != 0) << column;
        EXPECT_NEAR(b.at(column) * factor, a.at(column), 1e-3 * std::fabs(a.at(column))) << column;
    }
    EXPECT_GT(a.at("FGPT"), 1e5);
}

// The cycling injector's stream follows the separator gas of the *CYCLPROD producers' output since
// the previous report; without a *CYCLPROD producer it keeps the separator gas of the initial oil.
TEST_F(CompositionalRun, CyclingGasFollowsTheCyclingProducers) {
    const std::string schedule = R"(*RUN
*DATE 2024 1 1
*WELL 'P1'
*PRODUCER 'P1'
@CYCLPROD*OPERATE *MAX *STO 20
*OPERATE *MIN *BHP 5000
*PERF *WI 'P1'
  3 1 1 50.0
*WELL 'I1'
*INJECTOR 'I1'
*INCOMP *CYCLING
*OPERATE *MAX *STG 3000
*OPERATE *MAX *BHP 30000
*PERF *WI 'I1'
  1 1 1 50.0
*TIME 10
*TIME 20
*TIME 30
*TIME 40
*STOP
)";
    struct Case {
        const char* label;
        std::string cyclprod;
        bool follows;
    };
    for (const Case& c :
         {Case{"cycling producer", "*CYCLPROD 'P1'\n", true}, Case{"no cycling producer", "", false}}) {
        SCOPED_TRACE(c.label);
        const std::string deck = schedule.substr(0, schedule.find('@')) + c.cyclprod +
                                 schedule.substr(schedule.find('@') + std::string("@CYCLPROD").size());
        const auto r = runDeck(deck, "cyc", {}, {}, "*SEPARATOR\n3000 50\n101.325 15\n");
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        // Mole ratio C1 / C3 of the injected stream in the rows of days 10 and 40 (I1 columns 6 and 7).
        const std::string table = zan::testing::slurp(path("cyc_wellcomp.csv"));
        const auto ratioAt = [&](const std::string& day) {
            const std::size_t row = table.find("\n" + day + ",");
            EXPECT_NE(row, std::string::npos) << table;
            if (row == std::string::npos) return 0.0;
            const char* at = table.c_str() + row + day.size() + 2;
            std::vector<double> v;
            for (int k = 0; k < 8; ++k) {
                char* end = nullptr;
                v.push_back(std::strtod(at, &end));
                at = end + 1;
            }
            return (v[5] / 0.016043) / (v[6] / 0.044097);
        };
        const double first = ratioAt("10"), last = ratioAt("40");
        EXPECT_GT(first, 0.0);
        if (c.follows) {
            EXPECT_GT(std::fabs(last / first - 1.0), 1e-3) << table;
        } else {
            EXPECT_NEAR(last / first, 1.0, 1e-8) << table;
        }
    }
}

// The SPE5-style WAG case of examples/spe5: twenty years of alternating water and gas injection
// with six components run to the end of the schedule, every component balanced.
TEST_F(CompositionalRun, Spe5StyleWagRunsToItsEnd) {
    const std::string deck = std::string(ZAN_SOURCE_DIR) + "/examples/spe5/spe5.dat";
    const auto r = zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", path("spe5")}, {});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("t =   7300.000 d"), std::string::npos) << r.out;
    const std::size_t balance = r.out.find("mass balance (end - start - net inflow) / scale: WATER ");
    ASSERT_NE(balance, std::string::npos) << r.out;
    for (const char* name : {"scale: WATER ", " C1 ", " C3 ", " C6 ", " C10 ", " C15 ", " C20 "})
        EXPECT_LT(std::fabs(numberAfter(r.out.substr(balance), name)), 1e-6) << name << "\n" << r.out;
}

}  // namespace comp_driver_test

// CO2 storage runs through zansim: the fluid line of a deck with and without CO2 options, a brine
// column without wells that stays at rest for a year, and a vertical section as a native deck and
// as a translated ECLIPSE CO2STORE deck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::testing::cellColumn;
using zan::testing::runProgram;

// A vertical column of five 10 m cells from 1000 m, brine at 50 degC and 10 MPa at the top, with
// `options` in the component section and no wells: reports right after the start and after a year.
std::string columnDeck(const std::string& options) {
    return R"(*INUNIT *SI
*GRID *CART 1 1 5
*KDIR *DOWN
*DI *CON 100
*DJ *CON 100
*DK *CON 10
*DTOP 1*1000
*POR *CON 0.2
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 10
*CPOR 4.5e-7
*PRPOR 10000
*MODEL *CO2STORE
)" + options +
           R"(
*ROCKFLUID
*SWT
0.2 0 1 0
1.0 1 0 0
*SGT
0 0 1 0
0.8 1 0 0
*INITIAL
*REFPRES 10000
*REFDEPTH 1005
*TEMPER 50
*RUN
*DATE 2025 1 1
*TIME 0.0001
*TIME 365
*STOP
)";
}

class Co2StorageRun : public zan::testing::ScratchFolderTest {};

TEST_F(Co2StorageRun, FluidLineOfTheDeckOptions) {
    struct Case {
        const char* options;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"",
         "CO2 storage: salinity 0 (NaCl mass fraction), dissolution on, vaporisation off, activity model 3; "
         "stock-tank densities brine 998.107723 CO2 1.868433 kg/m3\n"},
        {"*SALINITY 1",
         "CO2 storage: salinity 0.0552133 (NaCl mass fraction), dissolution on, vaporisation off, "
         "activity model 3; stock-tank densities brine 1036.283905 CO2 1.868433 kg/m3\n"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string name = "line" + std::to_string(k++);
        const std::string path = file(name + ".dat", columnDeck(c.options));
        const auto r =
            runProgram(ZANSIM_PROGRAM,
                       {path, "--out", (folder_ / name).string(), "--threads", "2", "--verbose", "0"}, {});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
}

// Brine at 130 degC lies above the CO2 property table: the run is refused before its first step,
// naming the first cell, its state and the table's range.
TEST_F(Co2StorageRun, StartAboveTheCo2TableIsRefused) {
    std::string deck = columnDeck("");
    deck.replace(deck.find("*TEMPER 50"), 10, "*TEMPER 130");
    const std::string path = file("hot.dat", deck);
    const auto r =
        runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "hot").string(), "--verbose", "0"}, {});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    const std::string start = "ERROR: cell 1 (1,1,1) at the start: T = 403.15 K, p = ";
    const std::string range = " Pa is outside the CO2 property table (280-400 K, 100000-1e+08 Pa)\n";
    EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
    EXPECT_NE(r.err.find(range), std::string::npos) << r.err;
}

// Brine pumped into the closed column raises its pressure past the table's 100 MPa: the run stops
// at the first accepted step that leaves the table, naming the cell and the state.
TEST_F(Co2StorageRun, PressureLeavingTheCo2TableStopsTheRun) {
    std::string deck = columnDeck("");
    deck.replace(deck.find("*TIME 0.0001\n"), 13,
                 "*WELL 'INJ'\n*INJECTOR 'INJ'\n*INCOMP *WATER\n*OPERATE *MAX *STW 2000\n*OPERATE *MAX *BHP "
                 "150000\n*GEOMETRY *K 0.1 0.249 1.0 0.0\n*PERF *GEO 'INJ'\n1 1 5 1.0\n*TIME 10\n");
    const std::string path = file("pumped.dat", deck);
    const auto r =
        runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "pumped").string(), "--verbose", "0"}, {});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    const std::string start = "ERROR: cell 5 (1,1,5) at t = ";
    const std::string state = " d: T = 323.15 K, p = 1.00";
    const std::string range = " Pa is outside the CO2 property table (280-400 K, 100000-1e+08 Pa)\n";
    EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
    EXPECT_NE(r.err.find(state), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(range), std::string::npos) << r.err;
}

// CO2 injected at 0 degC: the injector's stream (flashed at its injection temperature for the rate
// conversion) lies below the CO2 property table, and the run stops naming the well, its state and
// the range; at 20 degC the same deck runs.
TEST_F(Co2StorageRun, InjectionBelowTheCo2TableStopsTheRun) {
    for (const char* temperature : {"20", "0"}) {
        SCOPED_TRACE(temperature);
        std::string deck = columnDeck("");
        deck.replace(deck.find("*TIME 0.0001\n"), 13,
                     std::string("*WELL 'INJ'\n*INJECTOR 'INJ'\n*INCOMP *GAS\n*TINJW ") + temperature +
                         "\n*OPERATE *MAX *STG 20000\n*OPERATE *MAX *BHP 25000\n*GEOMETRY *K 0.1 0.249 1.0 "
                         "0.0\n*PERF *GEO 'INJ'\n1 1 5 1.0\n*TIME 1\n");
        const std::string label = std::string("cold") + temperature;
        const std::string path = file(label + ".dat", deck);
        const auto r =
            runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / label).string(), "--verbose", "0"}, {});
        if (std::string(temperature) == "20") {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        const std::string start = "ERROR: well 'INJ' at ";
        const std::string state = ": T = 273.15 K, p = ";
        const std::string range = " Pa is outside the CO2 property table (280-400 K, 100000-1e+08 Pa)\n";
        EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
        EXPECT_NE(r.err.find(state), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(range), std::string::npos) << r.err;
    }
}

TEST_F(Co2StorageRun, BrineColumnWithoutWellsStaysAtRest) {
    const std::string path = file("rest.dat", columnDeck("*SALINITY 0.5"));
    const auto r = runProgram(
        ZANSIM_PROGRAM,
        {path, "--out", (folder_ / "rest").string(), "--cells", "csv", "--threads", "2", "--verbose", "0"},
        {});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<double> start = cellColumn((folder_ / "rest_cells_0001.csv").string(), "pressure");
    const std::vector<double> end = cellColumn((folder_ / "rest_cells_0002.csv").string(), "pressure");
    ASSERT_EQ(start.size(), 5u);
    ASSERT_EQ(end.size(), 5u);
    double largest = 0.0;
    for (std::size_t c = 0; c < start.size(); ++c) largest = std::max(largest, std::abs(end[c] - start[c]));
    // The cell files hold pressures in the deck's units (kPa).
    EXPECT_LT(largest * 1e3, 1.0) << "largest pressure change over the year, Pa";
}

// The mass-balance entry of component `name` in the end-of-run report.
double massBalanceEntry(const std::string& out, const std::string& name) {
    const std::size_t line = out.find("mass balance");
    if (line == std::string::npos) return 1.0;
    const std::size_t at = out.find(" " + name + " ", line);
    return at == std::string::npos ? 1.0 : std::stod(out.substr(at + name.size() + 2));
}

// The cell rows of a cell file (its first line is the time comment).
std::vector<std::map<std::string, double>> cellRows(const std::string& path) {
    std::ifstream in(path);
    std::string line, header;
    std::getline(in, line);
    std::getline(in, header);
    std::vector<std::string> names;
    std::stringstream h(header);
    for (std::string n; std::getline(h, n, ',');) names.push_back(n);
    std::vector<std::map<std::string, double>> rows;
    while (std::getline(in, line)) {
        std::stringstream v(line);
        std::map<std::string, double> row;
        std::size_t k = 0;
        for (std::string value; std::getline(v, value, ',') && k < names.size(); ++k)
            row[names[k]] = std::stod(value);
        rows.push_back(row);
    }
    return rows;
}

// A vertical section of 30 x 15 cells (600 m x 60 m from 1000 m depth), brine at 50 degC and about
// 10 MPa, CO2 injected into the lowest layer at one end for a year and brine produced at the top of
// the other end.
const char* const kSection = R"(*TITLE1 'CO2 injection into a brine section'
*INUNIT *SI
*GRID *CART 30 1 15
*KDIR *DOWN
*DI *CON 20
*DJ *CON 100
*DK *CON 4
*DTOP 30*1000
*POR *CON 0.2
*PERMI *CON 200
*PERMJ *EQUALSI
*PERMK *CON 50
*CPOR 4.5e-7
*PRPOR 10000
*MODEL *CO2STORE
*SALINITY 0.5
*ROCKFLUID
*SWT
0.2 0 1 0
0.4 0.05 0 0
0.6 0.2 0 0
0.8 0.5 0 0
1.0 1 0 0
*SGT
0 0 1 0
0.2 0.05 0 0
0.4 0.2 0 0
0.6 0.5 0 0
0.8 1 0 0
*INITIAL
*REFPRES 10000
*REFDEPTH 1000
*TEMPER 50
*NUMERICAL
*DTMAX 10
*MBTOL 1e-8
*CNVTOL 1e-5
*RUN
*DATE 2025 1 1
*GEOMETRY *K 0.1 0.249 1.0 0.0
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *GAS
*OPERATE *MAX *STG 20000
*OPERATE *MAX *BHP 25000
*PERF *GEO 'INJ'
  1 1 15 1.0
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 10000
*PERF *GEO 'PROD'
  30 1 1 1.0
*TIME 30 *TIME 90 *TIME 180 *TIME 270 *TIME 365
*STOP
)";

// The same section as an ECLIPSE CO2STORE deck (brine as the oil phase, CO2 as gas), which
// zansim translates.
const char* const kEclipseSection = R"(RUNSPEC
TITLE
CO2 injection into a brine section
DIMENS
30 1 15 /
OIL
GAS
DISGAS
CO2STORE
METRIC
TABDIMS
1 1 20 20 /
WELLDIMS
2 15 2 2 /
START
1 'JAN' 2025 /
GRID
DX
450*20 /
DY
450*100 /
DZ
450*4 /
TOPS
30*1000 /
PORO
450*0.2 /
PERMX
450*200 /
PERMY
450*200 /
PERMZ
450*50 /
PROPS
ROCK
100 4.5E-5 /
SGOF
0.0 0.0  1.0  0
0.2 0.05 0.5  0
0.4 0.2  0.2  0
0.6 0.5  0.05 0
0.8 1.0  0.0  0
/
SALINITY
0.5 /
RTEMP
50 /
SOLUTION
EQUIL
1000 100 2000 0 500 0 1 0 0 /
SUMMARY
FGIT
SCHEDULE
WELSPECS
'INJ' 'G' 1 1 1* 'GAS' /
'PROD' 'G' 30 1 1* 'OIL' /
/
COMPDAT
'INJ' 1 1 15 15 'OPEN' 1* 1* 0.2 /
'PROD' 30 1 1 1 'OPEN' 1* 1* 0.2 /
/
WCONINJE
'INJ' 'GAS' 'OPEN' 'RATE' 20000 1* 250 /
/
WCONPROD
'PROD' 'OPEN' 'BHP' 5* 100 /
/
TSTEP
30 60 90 90 95 /
END
)";

TEST_F(Co2StorageRun, InjectionIntoAVerticalSection) {
    struct Case {
        const char* label;
        const char* file;
        const char* deck;
        double balance;    // largest mass-balance entry
        double kPaPerBhp;  // the summary's pressure unit (kPa in SI decks, bar in METRIC ones)
    };
    // The ECLIPSE deck runs with the default convergence targets (its TUNING is not translated),
    // so its balance is looser than that of the native deck's *MBTOL 1e-8.
    const std::vector<Case> cases = {
        {"native deck", "section.dat", kSection, 1e-6, 1.0},
        {"translated ECLIPSE deck", "SECTION.DATA", kEclipseSection, 1e-5, 100.0}};
    struct Result {
        double co2, bhp, brine;
    };
    std::vector<Result> results;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = file(c.file, c.deck);
        const std::string out = (folder_ / c.file).string() + "_run";
        const auto r = runProgram(
            ZANSIM_PROGRAM, {path, "--out", out, "--cells", "csv", "--threads", "2", "--verbose", "0"}, {});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_LT(std::fabs(massBalanceEntry(r.out, "H2O")), c.balance) << r.out;
        EXPECT_LT(std::fabs(massBalanceEntry(r.out, "CO2")), c.balance) << r.out;

        // CO2 in place is what went in, at the stock-tank CO2 density of the fluid line.
        const std::map<std::string, double> masses =
            zan::testing::lastTableRow(zan::testing::slurp(out + "_masses.csv"));
        const std::map<std::string, double> summary =
            zan::testing::lastTableRow(zan::testing::slurp(out + "_summary.csv"));
        ASSERT_EQ(masses.at("TIME_DAYS"), 365.0);
        const double injected = (summary.at("FGIT") - summary.at("FGPT")) * 1.868433;
        EXPECT_GT(injected, 1e7);
        EXPECT_NEAR(masses.at("M_CO2"), injected, c.balance * injected);
        results.push_back({masses.at("M_CO2"), summary.at("WBHP:INJ") * c.kPaPerBhp, summary.at("FWPT")});

        // The plume rises to the top layer and spreads further there than in the injection layer.
        const auto rows = cellRows(out + "_cells_0005.csv");
        ASSERT_EQ(rows.size(), 450u);
        double reachTop = 0.0, reachBottom = 0.0;
        for (const auto& cell : rows) {
            if (cell.at("sg") <= 1e-3) continue;
            if (cell.at("k") == 1.0) reachTop = std::max(reachTop, cell.at("i"));
            if (cell.at("k") == 15.0) reachBottom = std::max(reachBottom, cell.at("i"));
        }
        EXPECT_GT(reachBottom, 0.0);
        EXPECT_GT(reachTop, reachBottom + 3.0);
    }
    // Both decks describe one case: the translation keeps the CO2 in place, the injector pressure
    // and the brine produced (the well indices and time steps differ in detail).
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NEAR(results[1].co2, results[0].co2, 1e-4 * results[0].co2);
    EXPECT_NEAR(results[1].bhp, results[0].bhp, 5e-3 * results[0].bhp);
    EXPECT_NEAR(results[1].brine, results[0].brine, 1e-2 * results[0].brine);
}

// Runs `deck` with the finite-difference check of all twelve cells at `step` and expects its verdict
// line to name `columns` and to pass.
void expectFdJacobianPasses(const std::string& deck, const std::string& out, const std::string& step,
                            const std::string& columns) {
    const auto r = runProgram(ZANSIM_PROGRAM, {deck, "--out", out, "--threads", "1"},
                              {"ZAN_FDJAC=" + step + ",1,12", "OMP_NUM_THREADS=1"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::size_t at = r.out.find("FDJAC ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string verdict = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_NE(verdict.find(columns), std::string::npos) << verdict;
    EXPECT_NE(verdict.find(", 0 columns > 1e-5,"), std::string::npos) << verdict;
    EXPECT_EQ(verdict.substr(verdict.size() - 8), " -> PASS") << verdict;
}

// A horizontal line of twelve cells growing from 0.5 m with CO2 injected at the small end.
const char* const kDryOutLine = R"(*INUNIT *SI
*GRID *CART 12 1 1
*KDIR *DOWN
*DI *IVAR 0.5 1 2 4 8 16 32 64 128 256 512 1024
*DJ *CON 1
*DK *CON 1
*DTOP 12*1000
*POR *CON 0.2
*PERMI *CON 500
*PERMJ *EQUALSI
*PERMK *CON 500
*CPOR 4.5e-7
*PRPOR 10000
*MODEL *CO2STORE
*SALINITY 0.5
*H2OVAP *ON
*ROCKFLUID
*SWT
0.2 0 1 0
0.6 0.2 0 0
1.0 1 0 0
*SGT
0 0 1 0
0.4 0.2 0 0
0.8 1 0 0
*INITIAL
*REFPRES 10000
*REFDEPTH 1000
*TEMPER 50
*NUMERICAL
*DTMAX 0.5
*RUN
*DATE 2025 1 1
*GEOMETRY *K 0.05 0.249 1.0 0.0
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *GAS
*OPERATE *MAX *STG 2000
*OPERATE *MAX *BHP 40000
*PERF *GEO 'INJ'
  1 1 1 1.0
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 10000
*PERF *GEO 'PROD'
  12 1 1 1.0
*TIME 0.5 *TIME 2 *TIME 5 *TIME 10
*STOP
)";

// Dry CO2 evaporates the brine around the injector of the line, so that at step 40 cells are dry (state 2),
// two-phase (0) and still brine (1). The assembled Jacobian matches finite differences there.
TEST_F(Co2StorageRun, JacobianMatchesFiniteDifferencesInEveryPhaseState) {
    const std::string deck = kDryOutLine;
    const std::string path = file("dry.dat", deck);
    const auto states = runProgram(
        ZANSIM_PROGRAM,
        {path, "--out", (folder_ / "dry").string(), "--cells", "csv", "--threads", "1", "--verbose", "0"},
        {});
    ASSERT_EQ(states.exitCode, 0) << states.out << states.err;
    const auto rows = cellRows((folder_ / "dry_cells_0004.csv").string());
    std::vector<int> counts(3, 0);
    for (const auto& cell : rows) ++counts.at(static_cast<std::size_t>(cell.at("state")));
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);

    // At the run's last step (of 25), with every phase state in the line.
    expectFdJacobianPasses(path, (folder_ / "fd").string(), "24",
                           "FDJAC 12 cells x 2 variables (24 columns)");
}

// The thermal twin of the line (rock heat, conduction, *THERMAL): the cold injected CO2 cools the
// cells near the injector, the energy balances and the Jacobian with its temperature column
// matches finite differences in the two-phase and the brine cells.
TEST_F(Co2StorageRun, ThermalLineBalancesEnergyAndMatchesFiniteDifferences) {
    std::string deck = kDryOutLine;
    deck.replace(deck.find("*MODEL *CO2STORE\n"), 17,
                 "*THCONR *CON 172.8\n*HEATCR *CON 2350\n*MODEL *CO2STORE\n*THERMAL\n");
    const std::string path = file("thermal.dat", deck);
    const auto run = runProgram(
        ZANSIM_PROGRAM,
        {path, "--out", (folder_ / "th").string(), "--cells", "csv", "--threads", "1", "--verbose", "0"},
        {"OMP_NUM_THREADS=1"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("; thermal (fluid energies from the CO2-brine property model)\n"),
              std::string::npos)
        << run.out;
    for (const char* name : {"H2O", "CO2", "ENERGY"})
        EXPECT_LT(std::fabs(massBalanceEntry(run.out, name)), 1e-6) << name << "\n" << run.out;
    const auto rows = cellRows((folder_ / "th_cells_0004.csv").string());
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_LT(rows.front().at("temperature"), 40.0);
    EXPECT_NEAR(rows.back().at("temperature"), 50.0, 1.0);

    std::vector<int> counts(3, 0);
    for (const auto& cell : rows) ++counts.at(static_cast<std::size_t>(cell.at("state")));
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);

    for (const std::string step : {"10", "30"}) {
        SCOPED_TRACE(step);
        expectFdJacobianPasses(path, (folder_ / "thfd").string(), step,
                               "FDJAC 12 cells x 3 variables (36 columns)");
    }
}

}  // namespace

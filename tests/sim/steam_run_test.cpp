// *MODEL *STEAM runs of zansim: the initial water of the IF97 liquid, the refusal of initial steam, and
// steam injection into a row of cold oil with both formulations (derivative check, balances).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/if97.hpp"
#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/scratch_folder.hpp"

namespace steam_run_test {

using zan::testing::balanceFigure;
using zan::testing::cellColumn;
using zan::testing::runProgram;

// A row of `cells` cells of 10 x 10 x 5 m (SI units: kPa, C) with a dead oil and water-oil and
// liquid-gas tables; the initial section and the schedule follow.
std::string steamDeck(int cells, const std::string& initial, const std::string& schedule) {
    std::ostringstream d;
    d << "*TITLE1 'Steam row'\n*INUNIT *SI\n*GRID *CART " << cells << " 1 1\n*KDIR *DOWN\n";
    d << "*DI *CON 10\n*DJ *CON 10\n*DK *CON 5\n*DTOP " << cells << "*1000\n";
    d << R"(*POR *CON 0.25
*PERMI *CON 2000
*PERMJ *EQUALSI
*PERMK *EQUALSI
*CPOR 1.0E-7
*PRPOR 2000
*THCONR *CON 172.8
*HEATCR *CON 2350
*MODEL *STEAM
*THERMAL
*PVT
    500    0    1.0100   80    2.0   0.015
    20000  0    1.0000   230   2.0   0.021
*DENSITY *OIL 950
*DENSITY *WATER 1000
*REFPW 2000
*BWI 1.0
*CW 4.5E-7
*VWI 0.5
*CVW 0.0
*SPECHEAT
**  T    oil  water  gas
    0    2.0  4.18   1.0
    400  2.0  4.18   1.0
*ROCKFLUID
*RPT 1
*SWT
    0.20  0.0   1.0  0
    0.50  0.09  0.18 0
    1.00  0.60  0.0  0
*SLT
    0.20  0.80  0.0
    0.50  0.20  0.15
    1.00  0.0   1.0
*INITIAL
)" << initial
      << "\n*NUMERICAL\n*DTMAX 1\n*RUN\n*DATE 2024 1 1\n"
      << schedule << "*STOP\n";
    return d.str();
}

// Steam of quality 0.9 at 250 C into the first cell, oil produced from the last; by 10 days the steam
// has swept the oil from the first cells.
const char* kInjection = R"(*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *WATER
*TINJW 250
*QUAL 0.9
*OPERATE *MAX *STW 40
*OPERATE *MAX *BHP 3500
*GEOMETRY *K 0.1 0.249 1.0 0.0
*PERF *GEO 'INJ'
  1 1 1 1.0
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 1500
*PERF *GEO 'PROD'
  8 1 1 1.0
*TIME 2
*TIME 5
*TIME 10
)";

const char* kEquilibrium = "*VERTICAL *BLOCK_CENTER *WATER_OIL\n*REFPRES 2000\n*REFDEPTH 1002.5\n*TEMPER 80";

// The number after `label` in `out`, NaN when missing.
double numberAfter(const std::string& out, const std::string& label) {
    const std::size_t at = out.find(label);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(out.c_str() + at + label.size(), nullptr);
}

class SteamRun : public zan::testing::ScratchFolderTest {
  protected:
    // The environment that selects a formulation: "" the pressure-enthalpy one, else the entry.
    static std::vector<std::string> formulation(const char* natural) {
        if (*natural == 0) return {};
        return {natural};
    }
    zan::testing::ProgramResult run(const std::string& name, const std::string& deck,
                                    std::vector<std::string> env = {}) {
        env.push_back("OMP_NUM_THREADS=1");
        return runProgram(ZANSIM_PROGRAM,
                          {file(name + ".dat", deck), "--out", (folder_ / name).string(), "--cells", "csv"},
                          env);
    }
    // Summary column `column`, one value per row; empty when there is no such column.
    std::vector<double> summaryColumn(const std::string& name, const std::string& column) const {
        std::istringstream in(zan::testing::readText(folder_ / (name + "_summary.csv")));
        std::string line;
        std::getline(in, line);
        std::size_t at = std::string::npos;
        {
            std::istringstream h(line);
            std::string cell;
            for (std::size_t j = 0; std::getline(h, cell, ','); ++j)
                if (cell == column) at = j;
        }
        std::vector<double> values;
        if (at == std::string::npos) return values;
        while (std::getline(in, line)) {
            std::istringstream row(line);
            std::string cell;
            for (std::size_t j = 0; std::getline(row, cell, ','); ++j)
                if (j == at) values.push_back(std::strtod(cell.c_str(), nullptr));
        }
        return values;
    }
    // The last value of summary column `column`, NaN when missing.
    double lastSummaryValue(const std::string& name, const std::string& column) const {
        const std::vector<double> values = summaryColumn(name, column);
        return values.empty() ? std::nan("") : values.back();
    }
    // The steam saturations of the cell file of report `report` ("0002"), one per cell.
    std::vector<double> steamSaturations(const std::string& name, const std::string& report) const {
        return cellColumn((folder_ / (name + "_cells_" + report + ".csv")).string(), "sg");
    }
};

TEST_F(SteamRun, InitialWaterIsThePoreVolumeOverTheIf97Volume) {
    const double sw[] = {0.3, 0.45, 0.6, 0.9};
    const double tC[] = {40.0, 90.0, 150.0, 205.0};
    const auto r = run("contents", steamDeck(4,
                                             "*USER_INPUT\n*PRES *CON 2000\n*SW *IVAR 0.3 0.45 0.6 0.9\n"
                                             "*TEMPER *IVAR 40 90 150 205",
                                             "*TIME 1\n"));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Pore volume 125 m3 at the rock's reference pressure, which is the cells' pressure.
    double water = 0.0;
    for (int k = 0; k < 4; ++k) water += 125.0 * sw[k] / zan::thermo::if97Region1(tC[k] + 273.15, 2e6).v;
    const double printed =
        numberAfter(r.out, "steam model (IAPWS-IF97 water/steam + dead oil): initial water ");
    // The line prints 9 significant digits.
    EXPECT_NEAR(printed, water, 5e-9 * water) << r.out;
}

// Decks refused before the run, by both formulations: a cell at T_sat (initial steam), and a rock
// type without a liquid-gas table, with which the steam could not flow and the oil would stay mobile
// at zero oil saturation.
TEST_F(SteamRun, RefusedDecks) {
    const double tSat = zan::thermo::saturationTemperature(2e6) - 273.15;
    std::ostringstream hot;
    hot.precision(12);
    hot << "*USER_INPUT\n*PRES *CON 2000\n*SW *CON 0.4\n*TEMPER *IVAR 80 " << tSat + 0.01;
    std::string noGasTable =
        steamDeck(2, "*USER_INPUT\n*PRES *CON 2000\n*SW *CON 0.4\n*TEMPER *CON 80", "*TIME 1\n");
    noGasTable.erase(noGasTable.find("*SLT"), noGasTable.find("*INITIAL") - noGasTable.find("*SLT"));
    const std::pair<std::string, const char*> cases[] = {
        {steamDeck(2, hot.str(), "*TIME 1\n"),
         "*MODEL *STEAM: initial temperature at or above T_sat(p) (initial steam not supported)"},
        {noGasTable, "*MODEL *STEAM: *RPT 1 needs *SLT or *SGT (the steam phase's relative permeabilities)"},
    };
    for (const auto& [deck, message] : cases) {
        for (const char* natural : {"", "ZAN_STEAM_NATURAL=1"}) {
            SCOPED_TRACE(std::string(message) + (*natural != 0 ? ", natural variables" : ""));
            const auto r = run("refused", deck, formulation(natural));
            EXPECT_NE(r.exitCode, 0);
            EXPECT_NE((r.out + r.err).find(message), std::string::npos) << r.out << r.err;
        }
    }
}

TEST_F(SteamRun, SteamInjectionWithBothFormulations) {
    const std::string deck = steamDeck(8, kEquilibrium, kInjection);
    std::vector<double> oil;
    for (const char* natural : {"", "ZAN_STEAM_NATURAL=1"}) {
        SCOPED_TRACE(*natural != 0 ? "natural variables" : "pressure-enthalpy");
        const std::vector<std::string> env = formulation(natural);
        for (const char* at : {"1,1,300", "4,1,300"}) {
            std::vector<std::string> fdEnv = env;
            fdEnv.push_back(std::string("ZAN_FDJAC=") + at);
            const auto fd = run("fd", deck, fdEnv);
            const std::size_t line = fd.out.find("FDJAC ");
            ASSERT_NE(line, std::string::npos) << fd.out << fd.err;
            const std::string verdict = fd.out.substr(line, fd.out.find('\n', line) - line);
            EXPECT_EQ(verdict.substr(verdict.size() - 8), " -> PASS") << verdict;
        }
        const auto r = run("steam", deck, env);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        for (const char* name : {"WATER", "OIL", "ENERGY"})
            EXPECT_LT(std::fabs(balanceFigure(r.out, name)), 1e-6) << name << "\n" << r.out;
        // Steam next to the injector, cold liquid towards the producer.
        const std::vector<double> sg = steamSaturations("steam", "0002");
        ASSERT_EQ(sg.size(), 8u) << r.out;
        EXPECT_GT(sg.front(), 0.01);
        EXPECT_EQ(sg.back(), 0.0);
        oil.push_back(lastSummaryValue("steam", "FOPT"));
        EXPECT_GT(oil.back(), 0.0);
    }
    // The two formulations produce the same oil.
    ASSERT_EQ(oil.size(), 2u);
    EXPECT_NEAR(oil[1], oil[0], 0.03 * oil[0]);
}

// Four cells of oil with little water, the first two near the saturation temperature, produced from
// the first cell: the falling pressure boils their water, and the first cell dries out.
const char* kFlashing = R"(*WELL 'PROD'
*PRODUCER 'PROD'
*GEOMETRY *K 0.1 0.249 1.0 0.0
*OPERATE *MIN *BHP 500
*OPERATE *MAX *STL 20
*PERF *GEO 'PROD'
  1 1 1 1.0
*TIME 1
*TIME 3
*TIME 4
)";

TEST_F(SteamRun, DerivativesWithCellsInAllThreePhaseStates) {
    const std::string deck =
        steamDeck(4, "*USER_INPUT\n*PRES *CON 2000\n*SW *IVAR 0.05 0.1 0.5 0.5\n*TEMPER *IVAR 205 200 120 80",
                  kFlashing);
    for (const char* natural : {"", "ZAN_STEAM_NATURAL=1"}) {
        SCOPED_TRACE(*natural != 0 ? "natural variables" : "pressure-enthalpy");
        const std::vector<std::string> env = formulation(natural);
        const auto r = run("flash", deck, env);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        // At 3 days: the first cell without liquid water, the second boiling, the others liquid.
        const std::vector<double> states = cellColumn((folder_ / "flash_cells_0002.csv").string(), "state");
        ASSERT_EQ(states, (std::vector<double>{2, 1, 0, 0})) << r.out;
        // The check runs in the first Newton iteration after that report.
        const std::string report = "t =      3.000 d  steps ";
        ASSERT_NE(r.out.find(report), std::string::npos) << r.out;
        const int steps = static_cast<int>(numberAfter(r.out, report));
        std::vector<std::string> fdEnv = env;
        fdEnv.push_back("ZAN_FDJAC=" + std::to_string(steps) + ",1,300");
        const auto fd = run("flashfd", deck, fdEnv);
        const std::size_t line = fd.out.find("FDJAC ");
        ASSERT_NE(line, std::string::npos) << fd.out << fd.err;
        const std::string verdict = fd.out.substr(line, fd.out.find('\n', line) - line);
        EXPECT_EQ(verdict.substr(verdict.size() - 8), " -> PASS") << verdict;
    }
}

// Marx-Langenheim: of the heat injected above the initial temperature into a layer of thickness h
// that loses heat through its top and bottom, the fraction lost by time t is 1 - G(tD)/tD with
// G = exp(tD) erfc(sqrt(tD)) + 2 sqrt(tD/pi) - 1 and tD = 4 lambda^2 t / (M_R^2 h^2 alpha).
double marxLangenheimLoss(double tD) {
    const double g = std::exp(tD) * std::erfc(std::sqrt(tD)) + 2.0 * std::sqrt(tD / std::numbers::pi) - 1.0;
    return 1.0 - g / tD;
}

TEST_F(SteamRun, HeatLossToTheBoundingRockFollowsMarxLangenheim) {
    // 40 cells of 10 m, steam at 10 m3/d: the heated zone stays far from the producer at the end.
    const int cells = 40;
    const double tInitial = 80.0 + 273.15;
    std::string deck = steamDeck(cells, "*USER_INPUT\n*PRES *CON 2000\n*SW *CON 0.2\n*TEMPER *CON 80",
                                 std::string(kInjection).substr(0, std::string(kInjection).find("*TIME")) +
                                     "*TIME 10\n*TIME 20\n*TIME 40\n");
    deck.replace(deck.find("*OPERATE *MAX *STW 40"), 21, "*OPERATE *MAX *STW 10");
    deck.replace(deck.find("  8 1 1 1.0"), 11, "  40 1 1 1.0");
    deck.replace(deck.find("*HEATCR *CON 2350"), 17,
                 "*HEATCR *CON 2350\n*HLOSSPROP *OVERBUR 2350 172.8 *UNDERBUR 2350 172.8\n*HLOSST 80");

    // Bounding rock: 2 W/(m K), 2.35 MJ/(m3 K). Reservoir: rock 2.35 MJ/(m3 K) at porosity 0.25,
    // 20 % water and 80 % oil (950 kg/m3, 2 kJ/(kg K)) in the pores, water taken at the mean of the
    // initial and the steam temperature.
    const double lambda = 2.0;
    const double alpha = lambda / 2.35e6;
    const double tSteam = zan::thermo::saturationTemperature(2e6);
    const zan::thermo::If97Properties hotWater = zan::thermo::if97Region1(0.5 * (tInitial + tSteam), 2e6);
    const double mR = 0.75 * 2.35e6 + 0.25 * (0.2 * hotWater.cp / hotWater.v + 0.8 * 950.0 * 2000.0);
    const double thickness = 5.0;
    // Injected enthalpy: quality 0.9 at 250 C; the reference is the initial water.
    const double pSat = zan::thermo::saturationPressure(523.15);
    const double hInjected =
        0.1 * zan::thermo::if97Region1(523.15, pSat).h + 0.9 * zan::thermo::if97Region2(523.15, pSat).h;
    const double hInitial = zan::thermo::if97Region1(tInitial, 2e6).h;

    std::vector<double> oil;
    for (const char* natural : {"", "ZAN_STEAM_NATURAL=1"}) {
        SCOPED_TRACE(*natural != 0 ? "natural variables" : "pressure-enthalpy");
        const std::vector<std::string> env = formulation(natural);
        const auto r = run("ml", deck, env);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        for (const char* name : {"WATER", "OIL", "ENERGY"})
            EXPECT_LT(std::fabs(balanceFigure(r.out, name)), 1e-6) << name << "\n" << r.out;
        const std::vector<double> days = summaryColumn("ml", "TIME_DAYS");
        const std::vector<double> injected = summaryColumn("ml", "FWIT");
        const std::vector<double> lost = summaryColumn("ml", "FHLT");
        ASSERT_EQ(injected.size(), days.size());
        ASSERT_EQ(lost.size(), days.size());
        int checked = 0;
        for (std::size_t k = 0; k < days.size(); ++k) {
            if (days[k] != 10.0 && days[k] != 20.0 && days[k] != 40.0) continue;
            ++checked;
            // FWIT is cold-water equivalent: 1000 kg per m3 (*DENSITY *WATER).
            const double heat = injected[k] * 1000.0 * (hInjected - hInitial);
            const double tD =
                4.0 * lambda * lambda * days[k] * 86400.0 / (mR * mR * thickness * thickness * alpha);
            EXPECT_NEAR(lost[k] / heat, marxLangenheimLoss(tD), 0.05 * marxLangenheimLoss(tD))
                << "day " << days[k] << ", tD " << tD;
        }
        EXPECT_EQ(checked, 3);
        // The heated zone has not reached the producer.
        const std::vector<double> t = cellColumn((folder_ / "ml_cells_0003.csv").string(), "temperature");
        ASSERT_EQ(t.size(), static_cast<std::size_t>(cells));
        EXPECT_LT(t.back(), 80.5);
        oil.push_back(lastSummaryValue("ml", "FOPT"));
    }
    ASSERT_EQ(oil.size(), 2u);
    EXPECT_GT(oil[0], 0.0);
    EXPECT_NEAR(oil[1], oil[0], 0.03 * oil[0]);
}

}  // namespace steam_run_test

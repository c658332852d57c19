// Discretisation errors that fall at their order under refinement: zansim runs of one case on grids
// and time steps refined together, each measured against its analytic solution. The error of the
// finest level is bounded, and the order observed between the last two levels,
// log(e_coarse / e_fine) / log(h_coarse / h_fine), must lie in a band around the scheme's order:
// two-point fluxes are second order in space on smooth solutions, backward Euler first order in
// time, and single-point upstream weighting of a Buckley-Leverett front between one half and one.
// Every run takes uniform steps: *DTWELL and *DTMAX give the step, *NORM targets of 0 keep the
// step control from shortening it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "sim/run_program.hpp"
#include "support/analytic_solutions.hpp"
#include "support/cell_file.hpp"
#include "support/scratch_folder.hpp"
#include "support/thermal_oil_water.hpp"

namespace convergence_order_test {

using zan::testing::cellColumn;
using zan::testing::runProgram;

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMilliDarcy = 9.869233e-16;  // m2
constexpr double kCentipoise = 1e-3;          // Pa s

// One level of a refinement study: cells (or rings) along the line, uniform time steps to the one
// report, and the error measured there.
struct Level {
    int cells;
    int steps;
    double error = 0.0;
};

// A refinement study: what its error measures, its levels from coarse to fine, the bound on the
// error of the finest level and the band the order between the last two levels must lie in.
struct Study {
    std::string measure;
    std::vector<Level> levels;
    double finestBound;
    std::pair<double, double> orderBand;

    // The order between two levels, the cell size falling as 1 / cells.
    double order(std::size_t coarse, std::size_t fine) const {
        return std::log(levels[coarse].error / levels[fine].error) /
               std::log(static_cast<double>(levels[fine].cells) / levels[coarse].cells);
    }
    double lastOrder() const { return order(levels.size() - 2, levels.size() - 1); }

    // One line per level: cells, steps, error and the order from the level before.
    std::string table() const {
        std::string text = measure + "\n   cells   steps        error   order\n";
        for (std::size_t n = 0; n < levels.size(); ++n) {
            char line[96];
            std::snprintf(line, sizeof line, "%8d%8d%13.4e", levels[n].cells, levels[n].steps,
                          levels[n].error);
            text += line;
            if (n > 0) {
                std::snprintf(line, sizeof line, "%8.3f", order(n - 1, n));
                text += line;
            }
            text += "\n";
        }
        return text;
    }
};

// Formats a deck number with enough digits that refined cell sizes and steps add up exactly.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// The deck text with every "{name}" replaced by its value.
std::string filled(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) {
        const std::string key = "{" + name + "}";
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

class ConvergenceOrder : public zan::testing::ScratchFolderTest {
  protected:
    // Runs the deck of every level, measures its error from the cells file of its one report, and
    // checks the finest error against the study's bound and the last order against its band.
    void expectConvergence(Study study, const std::function<std::string(const Level&)>& deck,
                           const std::function<double(const std::string& cellsFile)>& error) {
        for (Level& level : study.levels) {
            const std::string name = "level_" + std::to_string(level.cells);
            const std::string prefix = (folder_ / name).string();
            const auto r = runProgram(ZANSIM_PROGRAM,
                                      {file(name + ".dat", deck(level)), "--out", prefix, "--cells", "csv",
                                       "--threads", "1", "--verbose", "0"},
                                      {"OMP_NUM_THREADS=1"});
            ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.out << r.err;
            const std::string cellsFile = prefix + "_cells_0001.csv";
            ASSERT_EQ(cellColumn(cellsFile, "cell").size(), static_cast<std::size_t>(level.cells)) << name;
            level.error = error(cellsFile);
        }
        const std::string table = study.table();
        std::cout << table;
        EXPECT_LT(study.levels.back().error, study.finestBound) << table;
        EXPECT_GE(study.lastOrder(), study.orderBand.first) << table;
        EXPECT_LE(study.lastOrder(), study.orderBand.second) << table;
    }
};

TEST_F(ConvergenceOrder, ExponentialIntegralMatchesTabulatedValues) {
    // Abramowitz and Stegun, table 5.1, and E1(x) ~ exp(-x) / x (1 - 1/x + 2/x^2 - 6/x^3) for large x.
    struct Case {
        double x, e1;
    };
    const std::vector<Case> cases = {{1e-4, 8.63322470}, {0.01, 4.03792958}, {0.5, 0.55977359},
                                     {1.0, 0.21938393},  {2.0, 0.04890051},  {5.0, 0.00114830}};
    for (const Case& c : cases)
        EXPECT_NEAR(zan::testing::exponentialIntegralE1(c.x), c.e1, 1e-8 * std::fmax(1.0, c.e1)) << c.x;
    const double x = 60.0;
    const double asymptotic = std::exp(-x) / x * (1.0 - 1.0 / x + 2.0 / (x * x) - 6.0 / (x * x * x));
    EXPECT_NEAR(zan::testing::exponentialIntegralE1(x) / asymptotic, 1.0, 1e-5);
}

// --- Buckley-Leverett -------------------------------------------------------------------------
// A 1000 m line of 100 m2 section at porosity 0.2 (20000 m3 of pore volume), oil at zero water
// saturation, 20 m3/d of water injected into the first cell and fluids produced from the last at a
// fixed pressure: one pore volume in 1000 days. Corey exponents 2 and equal viscosities give the
// front at Sw = 1/sqrt(2), travelling 1.207 line lengths per pore volume. Rock and fluids are
// nearly incompressible (1e-9 per kPa).
constexpr double kLineLength = 1000.0;      // m
constexpr double kFloodReportDays = 500.0;  // half a pore volume: the front at 0.60 of the line

std::string floodDeck(const Level& level) {
    std::string swt;
    for (int n = 0; n <= 50; ++n) {
        const double s = n / 50.0;
        swt += "    " + number(s) + "  " + number(s * s) + "  " + number((1.0 - s) * (1.0 - s)) + "  0\n";
    }
    return filled(R"(*TITLE1 'Buckley-Leverett line'
*INUNIT *SI
*GRID *CART {cells} 1 1
*KDIR *DOWN
*DI *CON {dx}
*DJ *CON 10
*DK *CON 10
*DTOP {cells}*2000
*POR *CON 0.2
*PERMI *CON 1000
*PERMJ *EQUALSI
*PERMK *EQUALSI
*CPOR 1.0E-9
*PRPOR 20000
*MODEL *OILWATER
*PVT
    10000   0    1.000010   80     1.0    0.015
    30000   0    1.000000   230    1.0    0.021
    60000   0    0.999985   400    1.0    0.030
*DENSITY *OIL 1000
*DENSITY *WATER 1000
*REFPW 20000
*BWI 1.0
*CW 1.0E-9
*VWI 1.0
*CVW 0.0
*ROCKFLUID
*RPT 1
** krw = Sw^2, krow = (1 - Sw)^2, no capillary pressure.
*SWT
{swt}*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 20000
*REFDEPTH 2005
*DWOC 2100
*NUMERICAL
*NORM *PRESS 0 *SATUR 0
*DTMAX {dt}
*RUN
*DATE 2024 1 1
*DTWELL {dt}
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *WATER
*OPERATE *MAX *STW 20
*OPERATE *MAX *BHP 60000
*GEOMETRY *K 0.1 0.249 1.0 0.0
*PERF *GEO 'INJ'
  1 1 1 1.0
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 19000
*PERF *GEO 'PROD'
  {cells} 1 1 1.0
*TIME {end}
*STOP
)",
                  {{"cells", std::to_string(level.cells)},
                   {"dx", number(kLineLength / level.cells)},
                   {"dt", number(kFloodReportDays / level.steps)},
                   {"end", number(kFloodReportDays)},
                   {"swt", swt}});
}

// The L1 error of the water saturation over the line against the cell means of the analytic
// profile, as a fraction of the line: sum |Sw - mean S| dx / L.
double floodError(const std::string& cellsFile) {
    const std::vector<double> sw = cellColumn(cellsFile, "sw");
    const zan::testing::CoreyBuckleyLeverett flood;
    const double injected = kFloodReportDays / 1000.0;  // pore volumes
    const double n = static_cast<double>(sw.size());
    double error = 0.0;
    for (std::size_t i = 0; i < sw.size(); ++i) {
        const double mean = flood.meanSaturation(i / n / injected, (i + 1) / n / injected);
        error += std::fabs(sw[i] - mean) / n;
    }
    return error;
}

// Steps of one cell's width at the fastest characteristic speed (f' = 2 at Sw = 1/2): a Courant
// number of 1 on every grid. The front is a shock whose trailing side moves at the shock speed
// (the Welge tangent), so upstream weighting smears it like a contact on that side, which alone
// would give L1 ~ h^1/2, and keeps it sharp on the leading side, which would give h^1: the runs
// show 0.75 to 0.79, and the plain scheme (implicit upstream fractional flow, cell by cell from
// the inlet) gives the same errors within 1 % at every level, with 0.82 from 400 to 800 cells.
TEST_F(ConvergenceOrder, BuckleyLeverettProfileConvergesToWelge) {
    expectConvergence({"Buckley-Leverett at 0.5 pore volumes: L1 error of Sw (fraction of the line)",
                       {{50, 50}, {100, 100}, {200, 200}, {400, 400}},
                       0.011,
                       {0.6, 1.0}},
                      floodDeck, floodError);
}

// --- Line-source drawdown ---------------------------------------------------------------------
// Water at 20000 kPa in a 10 m thick ring reservoir from the 0.1 m well to 3000 m, rings in
// geometric progression, produced at 10 m3/d: k = 100 mD, porosity 0.2, 1 cP, total
// compressibility 2e-6 per kPa (rock and water). After one day the disturbance has reached about
// 600 m, so the outer boundary is not felt and the ring pressures follow the line source
//   p(r, t) = p_i - q mu / (4 pi k h) E1(phi mu c_t r^2 / (4 k t))
// at each ring's centre radius, the one the simulator reports.
constexpr double kDrawdownReportDays = 1.0;

std::string drawdownDeck(const Level& level) {
    const double innerRadius = 0.1, outerRadius = 3000.0;
    const double ratio = std::pow(outerRadius / innerRadius, 1.0 / level.cells);
    std::string widths;
    for (int i = 0; i < level.cells; ++i) {
        const double r0 = innerRadius * std::pow(ratio, i);
        widths += (i % 8 == 0 ? "\n  " : " ") + number(r0 * ratio - r0);
    }
    return filled(R"(*TITLE1 'Line-source drawdown'
*INUNIT *SI
*GRID *RADIAL {rings} 1 1 *RW {rw}
*KDIR *DOWN
*DI *IVAR{widths}
*DJ *CON 360
*DK *CON 10
*DEPTH 1 1 1 2000
*POR *CON 0.2
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *EQUALSI
*CPOR 1.0E-6
*PRPOR 20000
*MODEL *OILWATER
*PVT
    10000   0    1.000010   80     1.0    0.015
    30000   0    1.000000   230    1.0    0.021
*DENSITY *OIL 800
*DENSITY *WATER 1000
*REFPW 20000
*BWI 1.0
*CW 1.0E-6
*VWI 1.0
*CVW 0.0
*ROCKFLUID
*RPT 1
*SWT
    0.0  0.0  1.0  0
    1.0  1.0  0.0  0
*INITIAL
*USER_INPUT
*PRES *CON 20000
*SW *CON 1.0
*NUMERICAL
*NORM *PRESS 0 *SATUR 0
*DTMAX {dt}
*RUN
*DATE 2024 1 1
*DTWELL {dt}
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MAX *STW 10
*OPERATE *MIN *BHP 1000
*GEOMETRY *K 0.1 0.249 1.0 0.0
*PERF *GEO 'PROD'
  1 1 1 1.0
*TIME {end}
*STOP
)",
                  {{"rings", std::to_string(level.cells)},
                   {"rw", number(innerRadius)},
                   {"widths", widths},
                   {"dt", number(kDrawdownReportDays / level.steps)},
                   {"end", number(kDrawdownReportDays)}});
}

// The largest pressure error, kPa, over the rings from 1 m to 300 m: inside, the well's own ring and
// its neighbours see how the rate is drawn from the ring rather than from a line; outside, the
// drawdown is below a kilopascal.
double drawdownError(const std::string& cellsFile) {
    const std::vector<double> x = cellColumn(cellsFile, "x"), y = cellColumn(cellsFile, "y");
    const std::vector<double> p = cellColumn(cellsFile, "pressure");
    const double k = 100.0 * kMilliDarcy, mu = kCentipoise, ct = 2e-6 / 1000.0, phi = 0.2, h = 10.0;
    const double q = 10.0 / kSecondsPerDay, t = kDrawdownReportDays * kSecondsPerDay;
    const double diffusivity = k / (phi * mu * ct);
    double largest = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const double r = std::hypot(x[i], y[i]);
        if (r < 1.0 || r > 300.0) continue;
        const double exact =
            20000e3 - q * mu / (4.0 * std::numbers::pi * k * h) *
                          zan::testing::exponentialIntegralE1(r * r / (4.0 * diffusivity * t));
        largest = std::fmax(largest, std::fabs(p[i] * 1000.0 - exact) / 1000.0);
    }
    return largest;
}

// Steps falling as the square of the ring spacing in ln r show the spatial error, at order 2; steps
// falling as the spacing itself let the backward Euler error dominate, at order 1.
TEST_F(ConvergenceOrder, LineSourceDrawdownConvergesToTheExponentialIntegral) {
    const std::vector<Study> studies = {
        {"line source after 1 day, dt ~ (d ln r)^2: largest ring-pressure error (kPa)",
         {{25, 4}, {50, 16}, {100, 64}, {200, 256}},
         0.013,
         {1.85, 2.2}},
        {"line source after 1 day, dt ~ d ln r: largest ring-pressure error (kPa)",
         {{50, 8}, {100, 16}, {200, 32}, {400, 64}},
         0.075,
         {0.9, 1.1}}};
    for (const Study& study : studies) expectConvergence(study, drawdownDeck, drawdownError);
}

// --- Heat conduction --------------------------------------------------------------------------
// A 20 m rod of 1 m2 section at 50 C, its first cell held at 60 C from the start by a heater of
// 1e8 W/K towards *TMPSET (its temperature stays within 1e-7 K of 60 C). The permeability
// (0.001 mD) and fluids without thermal expansion (no *WATDENT, *OILDENT) keep the fluids in
// place, so heat only conducts:
//   T(x, t) = 50 + 10 erfc(x / (2 sqrt(alpha t)))
// with x from the centre of the first cell, alpha = lambda / C, lambda = 2 W/(m K) (172.8 kJ/(m d K))
// and C the heat capacity of the bulk: (1 - phi) 2350 kJ/(m3 K) of rock and, at porosity 0.01, the
// shared thermal test fluids: water (Sw 0.2, 1000 kg/m3, 4.18 kJ/(kg K)) and oil (850 kg/m3 / Bo,
// Bo = 1.00667 at 10000 kPa, 2 kJ/(kg K)). After 100 days sqrt(alpha t) = 2.7 m: the far end stays at 50 C.
constexpr double kRodLength = 20.0;
constexpr double kConductionReportDays = 100.0;

std::string conductionDeck(const Level& level) {
    return filled(R"(*TITLE1 'Heat conduction along a rod'
*INUNIT *SI
*GRID *CART {cells} 1 1
*KDIR *DOWN
*DI *CON {dx}
*DJ *CON 1
*DK *CON 1
*DTOP {cells}*1000
*POR *CON 0.01
*PERMI *CON 0.001
*PERMJ *EQUALSI
*PERMK *EQUALSI
*CPOR 1.0E-7
*PRPOR 10000
*THCONR *CON 172.8
*HEATCR *CON 2350
{fluids}*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 10000
*REFDEPTH 1000.5
*DWOC 1100
*TEMPER 50
*NUMERICAL
*NORM *PRESS 0 *SATUR 0 *TEMP 0
*DTMAX {dt}
*RUN
*DATE 2024 1 1
*DTWELL {dt}
*UHTR *IJK 1 1 1 8.64E12
*TMPSET *CON 60
*TIME {end}
*STOP
)",
                  {{"cells", std::to_string(level.cells)},
                   {"dx", number(kRodLength / level.cells)},
                   {"dt", number(kConductionReportDays / level.steps)},
                   {"end", number(kConductionReportDays)},
                   {"fluids", zan::testing::kThermalOilWaterFluids}});
}

// The largest temperature error, K, over the rod.
double conductionError(const std::string& cellsFile) {
    const std::vector<double> x = cellColumn(cellsFile, "x"),
                              temperature = cellColumn(cellsFile, "temperature");
    const double phi = 0.01, oilDensity = 850.0 / (1.01 - 0.01 * 5000.0 / 15000.0);
    const double heatCapacity =
        (1.0 - phi) * 2350e3 + phi * (0.2 * 1000.0 * 4180.0 + 0.8 * oilDensity * 2000.0);
    const double alpha = 2.0 / heatCapacity, t = kConductionReportDays * kSecondsPerDay;
    double largest = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double exact = 50.0 + 10.0 * std::erfc((x[i] - x[0]) / (2.0 * std::sqrt(alpha * t)));
        largest = std::fmax(largest, std::fabs(temperature[i] - exact));
    }
    return largest;
}

// Steps falling as the square of the cell size show the spatial error, at order 2; steps falling as
// the cell size let the backward Euler error dominate, at order 1.
TEST_F(ConvergenceOrder, HeatConductionConvergesToErfc) {
    const std::vector<Study> studies = {
        {"conduction after 100 days, dt ~ h^2: largest temperature error (K of a 10 K step)",
         {{20, 10}, {40, 40}, {80, 160}, {160, 640}},
         0.0025,
         {1.9, 2.1}},
        {"conduction after 100 days, dt ~ h: largest temperature error (K of a 10 K step)",
         {{40, 20}, {80, 40}, {160, 80}, {320, 160}},
         0.0095,
         {0.9, 1.1}}};
    for (const Study& study : studies) expectConvergence(study, conductionDeck, conductionError);
}

}  // namespace convergence_order_test

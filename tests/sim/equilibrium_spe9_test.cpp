// Reservoirs initialised by vertical equilibrium with capillary transition zones, gas caps, Rs by
// depth and dual porosity stay at rest when run without wells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/paths.hpp"
#include "support/rest_deck.hpp"
#include "support/scratch_folder.hpp"

namespace equilibrium_spe9_test {

using zan::testing::cellColumn;
using zan::testing::restDeck;
using zan::testing::runProgram;

const std::string kSpe9Folder = zan::testing::spe9ExampleFolder();

// Every text `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// How far a run without wells moved from its first report (8.64 s after the start) to its last.
struct RestChange {
    std::size_t cells = 0;
    double pressure = 0.0;  // largest pressure change, psi
    double sw = 0.0;        // largest water saturation change
    double newGas = 0.0;    // largest gas saturation at the end in a cell that had none at the start
};

class EquilibriumSpe9 : public zan::testing::ScratchFolderTest {
  protected:
    // Runs `deck` (field units) on one thread and compares its two reports.
    RestChange runAtRest(const std::string& deck) {
        const std::string path = file("rest.dat", deck);
        const auto r = runProgram(ZANSIM_PROGRAM, {path, "--out", (folder_ / "rest").string(), "--cells",
                                                   "csv", "--threads", "1", "--verbose", "0"});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        RestChange change;
        if (r.exitCode != 0) return change;
        const std::string first = (folder_ / "rest_cells_0001.csv").string();
        const std::string last = (folder_ / "rest_cells_0002.csv").string();
        const std::vector<double> p0 = cellColumn(first, "pressure"), p1 = cellColumn(last, "pressure");
        const std::vector<double> w0 = cellColumn(first, "sw"), w1 = cellColumn(last, "sw");
        const std::vector<double> g0 = cellColumn(first, "sg"), g1 = cellColumn(last, "sg");
        EXPECT_EQ(p1.size(), p0.size());
        change.cells = std::min(p0.size(), p1.size());
        for (std::size_t c = 0; c < change.cells; ++c) {
            change.pressure = std::max(change.pressure, std::abs(p1[c] - p0[c]));
            change.sw = std::max(change.sw, std::abs(w1[c] - w0[c]));
            if (g0[c] == 0.0) change.newGas = std::max(change.newGas, g1[c]);
        }
        return change;
    }
};

TEST_F(EquilibriumSpe9, Spe9WithoutWellsKeepsItsPressuresAndHasNoFreeGasAfterAYear) {
    // The SPE9 example (transition zone above the water-oil contact, a water zone below it, Rs by
    // depth at the bubble point) with its wells taken out and steps as long as the year.
    std::ifstream in(kSpe9Folder + "spe9.dat");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_NE(text.str().find("*DTMAX 5\n"), std::string::npos);
    std::string deck = replaced(text.str(), "*INCLUDE 'spe9_", "*INCLUDE '" + kSpe9Folder + "spe9_");
    deck = replaced(deck, "*DTMAX 5\n", "*DTMAX 365\n");

    const RestChange change = runAtRest(restDeck(deck));
    EXPECT_EQ(change.cells, 9000u);
    EXPECT_LT(change.pressure, 0.5) << "largest pressure change over the year, psi";
    EXPECT_EQ(change.newGas, 0.0) << "largest free-gas saturation after the year";
    EXPECT_LT(change.sw, 1e-3) << "largest water saturation change over the year";
}

// A column of 2 x 1 x 12 blocks, 10 ft thick, from 9000 ft; `grid` adds to the grid section.
std::string columnDeck(const std::string& grid, const std::string& rockFluid, const std::string& initial) {
    return std::string(R"(*TITLE1 'column at rest'
*INUNIT *FIELD
*GRID *CART 2 1 12
)") + grid +
           R"(
*KDIR *DOWN
*DI *CON 200
*DJ *CON 200
*DK *CON 10
*DTOP 9000 9000
*CPOR 4.0E-6
*PRPOR 3600
*MODEL *BLACKOIL
*PVTO
       0    14.7   1.0000   1.20 /
     500    1200   1.0380   1.11 /
     985    2400   1.0750   1.03 /
    1270    3200   1.0985   0.98 /
    1390    3600   1.1100   0.95 /
    1500    4000   1.1200   0.94
            5000   1.1189   0.94 /
/
*PVDG
    14.7      5.215279  0.0125
    1200    510.360314  0.0140
    2400   1020.824826  0.0155
    3200   1351.716680  0.0165
    3600   1538.935057  0.0170
    4000   1709.693965  0.0175
*DENSITY *OIL 44.9856
*DENSITY *WATER 63.0210
*DENSITY *GAS 0.07039
*REFPW 3600
*BWI 1.0034
*CW 3.0E-6
*VWI 0.96
*CVW 0.0
*ROCKFLUID
*RPT 1
)" + rockFluid +
           R"(
*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS
)" + initial +
           R"(
*NUMERICAL
*DTMAX 100
*RUN
)";
}

// Single porosity, 100 mD across and 10 mD down.
const char* const kSinglePorosity = R"(*POR *CON 0.2
*PERMI *CON 100
*PERMJ *CON 100
*PERMK *CON 10)";

// Water-oil curves with a transition zone of about 200 ft and oil immobile at the largest Sw.
const char* const kTransitionWater = R"(*SWT
**  Sw     krw    krow   pcow
    0.15   0.0    1.0    30.0
    0.25   0.01   0.7    8.0
    0.40   0.05   0.35   3.0
    0.60   0.15   0.10   1.0
    0.80   0.35   0.0    0.0
    0.85   0.45   0.0   -1.0
)";

// Gas-oil curves up to Sg = 1 - Swc with a gas-oil capillary pressure of up to 3 psi.
const char* const kGasWithCapillarity = R"(*SGT
**  Sg     krg    krog   pcog
    0.0    0.0    1.0    0.0
    0.1    0.02   0.6    0.5
    0.3    0.15   0.2    1.2
    0.5    0.35   0.05   2.0
    0.7    0.6    0.0    2.6
    0.85   0.8    0.0    3.0
)";

TEST_F(EquilibriumSpe9, SmallEquilibratedColumnsStayAtRestForAYear) {
    struct Case {
        const char* name;
        std::string deck;
        std::size_t cells;
    };
    const std::string transition = std::string(kTransitionWater) + kGasWithCapillarity;
    const std::vector<Case> cases = {
        // Undersaturated oil over a water-oil transition zone and a water zone at the largest Sw.
        {"capillary transition zone",
         columnDeck(
             kSinglePorosity, transition,
             "*REFPRES 3600\n*REFDEPTH 9050\n*DWOC 9080\n*DGOC 8000\n*RSVD\n  8000 1000\n  10000 1000"),
         24},
        // A gas cap with its own capillary transition over saturated oil and a water zone below.
        {"gas cap",
         columnDeck(kSinglePorosity, transition, "*REFPRES 3600\n*REFDEPTH 9060\n*DWOC 9095\n*DGOC 9030"),
         24},
        // Rs by depth above the saturated value in the upper blocks (capped there) and undersaturated
        // oil below, with no gas-oil contact in the column.
        {"Rs by depth above the bubble point",
         columnDeck(kSinglePorosity, transition,
                    "*REFPRES 3600\n*REFDEPTH 9060\n*DWOC 9150\n*DGOC 8000\n*RSVD\n  9000 1500\n  9120 1200"),
         24},
        // Matrix and fracture continua over one transition zone and water zone.
        {"dual porosity",
         columnDeck(
             "*DUALPOR\n*POR *MATRIX *CON 0.2\n*POR *FRACTURE *CON 0.01\n*PERMI *MATRIX *CON 1\n"
             "*PERMI *FRACTURE *CON 500\n*PERMJ *MATRIX *EQUALSI\n*PERMJ *FRACTURE *EQUALSI\n"
             "*PERMK *MATRIX *CON 1\n*PERMK *FRACTURE *CON 100\n*DIFRAC *CON 10\n*DJFRAC *CON 10\n"
             "*DKFRAC *CON 10",
             transition,
             "*REFPRES 3600\n*REFDEPTH 9050\n*DWOC 9080\n*DGOC 8000\n*RSVD\n  8000 1000\n  10000 1000"),
         48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RestChange change = runAtRest(restDeck(c.deck));
        EXPECT_EQ(change.cells, c.cells);
        EXPECT_LT(change.pressure, 0.5) << "largest pressure change over the year, psi";
        EXPECT_LT(change.newGas, 1e-6) << "largest gas saturation where there was none";
        EXPECT_LT(change.sw, 1e-3) << "largest water saturation change over the year";
    }
}

}  // namespace equilibrium_spe9_test

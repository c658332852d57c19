// Block heaters in the run's energy balance: a closed, heated block of oil and water gains the heat
// its heater gave, and the balance line counts that heat as inflow.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/scratch_folder.hpp"
#include "support/thermal_oil_water.hpp"

namespace heater_energy_balance_test {

using zan::testing::balanceFigure;
using zan::testing::runProgram;
using zan::testing::tableRows;

// One closed 10 m block of oil at connate water, 10 MPa and 50 C (SI units); `heaters` opens the
// schedule, which reports at 10 and 20 days.
std::string heatedBlockDeck(const std::string& heaters) {
    return R"(*TITLE1 'Heated block'
*INUNIT *SI
*GRID *CART 1 1 1
*KDIR *DOWN
*DI *CON 10
*DJ *CON 10
*DK *CON 10
*DTOP 1000
*POR *CON 0.25
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *EQUALSI
*CPOR 1.0E-7
*PRPOR 10000
*THCONR *CON 172.8
*HEATCR *CON 2350
)" + std::string(zan::testing::kThermalOilWaterFluids) +
           R"(*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 10000
*REFDEPTH 1005
*DWOC 1100
*TEMPER 50
*NUMERICAL
*DTMAX 1
*RUN
*DATE 2024 1 1
)" + heaters +
           "*TIME 10\n*TIME 20\n*STOP\n";
}

class HeaterEnergyBalance : public zan::testing::ScratchFolderTest {
  protected:
    zan::testing::ProgramResult run(const std::string& name, const std::string& deck) {
        return runProgram(ZANSIM_PROGRAM,
                          {file(name + ".dat", deck), "--out", prefix(name), "--cells", "csv"},
                          {"OMP_NUM_THREADS=1"});
    }
    std::string prefix(const std::string& name) const { return (folder_ / name).string(); }
};

// Without the heaters in the net inflow the balance line shows the heat gained over the energy in
// place (0.1 to 0.2 here) while the energy is conserved.
TEST_F(HeaterEnergyBalance, HeatedBlockGainsTheHeaterEnergyAndBalances) {
    const double seconds = 20.0 * 86400.0;
    struct Case {
        const char* name;
        std::string heaters;
        double watts;  // constant heater rate; NaN for a heater towards a set point
    };
    // *HEATR and *UHTR in J/day and J/(day K): 1e4 W heating, 5e3 W cooling, 1e3 W/K towards 80 C.
    const std::vector<Case> cases = {
        {"heater", "*HEATR *CON 8.64E8\n", 1e4},
        {"cooler", "*HEATR *CON -4.32E8\n", -5e3},
        {"set_point", "*UHTR *CON 8.64E7\n*TMPSET *CON 80\n", std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const auto r = run(name, heatedBlockDeck(c.heaters));
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_LT(std::fabs(balanceFigure(r.out, "ENERGY")), 1e-6) << r.out;
        EXPECT_LT(std::fabs(balanceFigure(r.out, "OIL")), 1e-6) << r.out;

        const auto rows = tableRows(zan::testing::readText(prefix(name) + "_masses.csv"));
        ASSERT_EQ(rows.size(), 3u);
        const double gained = rows.back().at("M_ENERGY") - rows.front().at("M_ENERGY");
        const double t = zan::testing::cellColumn(prefix(name) + "_cells_0002.csv", "temperature").at(0);
        if (std::isnan(c.watts)) {
            // Heat flows towards the set point and slows as the block warms: less than the first
            // rate for the whole time, and the block stays below 80 C.
            EXPECT_GT(gained, 0.0);
            EXPECT_LT(gained, 1e3 * 30.0 * seconds);
            EXPECT_GT(t, 50.5);
            EXPECT_LT(t, 80.0);
        } else {
            const double heat = c.watts * seconds;
            EXPECT_NEAR(gained, heat, 1e-6 * std::fabs(heat)) << r.out;
            EXPECT_EQ(t > 50.0, c.watts > 0.0) << t;
        }
    }
}

}  // namespace heater_energy_balance_test

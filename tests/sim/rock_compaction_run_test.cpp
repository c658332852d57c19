// A closed box of one oil cell on rock compaction tables (*ROCKTAB): the producer takes a fixed
// volume of an oil of constant formation volume factor, so the pore-volume multiplier falls by that
// volume over the reference pore volume, and the pressure is where the table gives that multiplier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/scratch_folder.hpp"

namespace rockcompaction_run_test {

using zan::testing::cellColumn;
using zan::testing::runProgram;

// 100 x 100 x 10 m at porosity 0.25: 25000 m3 of reference pore volume at 20000 kPa, water at its
// connate 0.2 (immobile up to 0.3, incompressible), oil of Bo = 1 at every pressure; the rock has no
// compressibility besides its table. 5 m3/d of oil for 100 days: 500 m3.
std::string closedBox(const std::string& rocktab) {
    return R"(*INUNIT *SI
*GRID *CART 1 1 1
*KDIR *DOWN
*DI *CON 100
*DJ *CON 100
*DK *CON 10
*DTOP 1*2000
*POR *CON 0.25
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 100
*CPOR 0
*PRPOR 20000
)" + rocktab +
           R"(
*MODEL *OILWATER
*PVT
    10000   0    1.0   80    2.00   0.015
    30000   0    1.0  230    2.00   0.015
*DENSITY *OIL 850
*DENSITY *WATER 1000
*REFPW 20000
*BWI 1.0
*CW 0
*VWI 0.5
*CVW 0.0
*ROCKFLUID
*RPT 1
*SWT
    0.20  0.0     1.0     0
    0.30  0.0     0.8     0
    1.00  0.60    0.0     0.0
*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 20000
*REFDEPTH 2005
*DWOC 2100
*NUMERICAL
*DTMAX 5
*RUN
*DATE 2024 1 1
*WELL 'P1'
*PRODUCER 'P1'
*OPERATE *MAX *STO 5
*OPERATE *MIN *BHP 1000
*PERF *WI 'P1'
  1 1 1 50.0
*TIME 100
*STOP
)";
}

class RockCompactionRun : public zan::testing::ScratchFolderTest {};

// The table's multiplier m(p) = 0.95 + 0.05 (p - 10000) / 20000: m(20000) = 0.975; oil out
// 500 m3 = 25000 (m(p0) - m(p)) with the water's volume fixed, so m(p) = 0.955 and p = 12000 kPa.
// Irreversible tables give the same along a falling pressure; a steeper table (0.9 at 10000 kPa)
// gives m = 0.93, p = 10000 + 0.03 / 0.1 * 20000 = 16000 kPa.
TEST_F(RockCompactionRun, ClosedBoxPressureFollowsThePoreVolumeTable) {
    struct Case {
        std::string name, rocktab;
        double pressure;  // kPa after 100 days
        const char* dtmax = "*DTMAX 5";
    };
    // Every step of the irreversible box starts at its lowest pressure, where the pore volume must
    // follow the table's slope: with the flat side's zero slope the 3-day steps ran into *MAXSTEPS.
    const std::vector<Case> cases = {
        {"reversible", "*ROCKTAB\n10000 0.95 1.0\n30000 1.0 1.0", 12000.0},
        {"irreversible", "*ROCKTAB *IRREVERS\n10000 0.95 1.0\n30000 1.0 1.0", 12000.0},
        {"irreversible, 3-day steps", "*ROCKTAB *IRREVERS\n10000 0.95 1.0\n30000 1.0 1.0", 12000.0,
         "*DTMAX 3"},
        {"steeper", "*ROCKTAB\n10000 0.90 0.5\n30000 1.0 1.0", 16000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string deck = closedBox(c.rocktab);
        deck.replace(deck.find("*DTMAX 5"), 8, c.dtmax);
        const std::string path = file(std::to_string(&c - cases.data()) + ".dat", deck);
        const std::string out = (folder_ / std::to_string(&c - cases.data())).string();
        const auto r = runProgram(ZANSIM_PROGRAM,
                                  {path, "--out", out, "--cells", "csv", "--threads", "1", "--verbose", "0"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::vector<double> end = cellColumn(out + "_cells_0001.csv", "pressure");
        ASSERT_EQ(end.size(), 1u);
        EXPECT_NEAR(end[0], c.pressure, 1.0);
    }
}

// The box produced down to its lowest pressure by day 100, then filled again by water (compressible
// here, so that the pressure can rise against the irreversible pore volume): a run resumed from its
// restart file of day 150 must end as the unbroken run does. The rock remembers the day-100 lowest
// pressure only through the restart file; from the day-150 pressure instead it would rebound less
// and end 137 kPa lower.
TEST_F(RockCompactionRun, RestartKeepsTheLowestPressureOfIrreversibleCompaction) {
    std::string deck = closedBox("*ROCKTAB *IRREVERS\n10000 0.95 1.0\n30000 1.0 1.0");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = deck.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        deck.replace(at, from.size(), to);
    };
    replace("*CW 0\n", "*CW 5e-6\n");
    replace("*TIME 100\n", R"(*WELL 'I1'
*INJECTOR 'I1'
*INCOMP *WATER
*OPERATE *MAX *STW 5
*OPERATE *MAX *BHP 40000
*PERF *WI 'I1'
  1 1 1 50.0
*SHUTIN 'I1'
*TIME 100
*SHUTIN 'P1'
*OPEN 'I1'
*TIME 150
*TIME 200
)");
    const std::string path = file("rebound.dat", deck);
    const std::string full = (folder_ / "full").string(), resumed = (folder_ / "resumed").string();
    const auto a = runProgram(ZANSIM_PROGRAM, {path, "--out", full, "--write-restart", "2", "--keep-restarts",
                                               "--threads", "1", "--verbose", "0"});
    ASSERT_EQ(a.exitCode, 0) << a.out << a.err;
    const auto b = runProgram(ZANSIM_PROGRAM, {path, "--out", resumed, "--restart", full + "_0002.rst",
                                               "--threads", "1", "--verbose", "0"});
    ASSERT_EQ(b.exitCode, 0) << b.out << b.err;
    const std::string unbroken = zan::testing::readText(full + "_summary.csv");
    EXPECT_NE(unbroken.find("\n150,24270.8"), std::string::npos) << unbroken;  // the pressure rose
    EXPECT_EQ(zan::testing::readText(resumed + "_summary.csv"), unbroken);
}

}  // namespace rockcompaction_run_test

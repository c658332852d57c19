// The case's set-up input is freed once a run has started: wells built at the first and at later
// schedule entries still take their connection factors from the case's permeabilities and
// net-to-gross, so a well given again unchanged at a later entry runs exactly as the one given once.
#include <gtest/gtest.h>

#include <string>

#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace memory_release_run_test {

// Three columns of different permeability and net-to-gross; one producer at BHP control in the
// middle one, given at the start and, when `again`, once more unchanged at the first report.
std::string lateWellDeck(bool again) {
    const std::string well = R"(*WELL 'P'
*PRODUCER 'P'
*OPERATE *MIN *BHP 3000
*PERF *GEO 'P'
  2 1 1 1.0
)";
    return std::string(R"(*TITLE1 'LATE'
*INUNIT *FIELD
*GRID *CART 3 1 1
*KDIR *DOWN
*DI *CON 100
*DJ *CON 100
*DK *CON 10
*DTOP 3*9000
*POR *ALL 0.2 0.25 0.3
*PERMI *ALL 100 300 50
*PERMJ *EQUALSI
*PERMK *EQUALSI * 0.1
*NETGROSS *ALL 1 0.5 1
)"
                       R"(*CPOR 4.0E-6
*PRPOR 3600
*MODEL *BLACKOIL
*PVTO
  0 14.7 1.0 1.2 /
  165 400 1.012 1.17 /
  335 800 1.0255 1.14 /
  500 1200 1.038 1.11 /
  665 1600 1.051 1.08 /
  828 2000 1.063 1.06 /
  985 2400 1.075 1.03 /
  1130 2800 1.087 1.0 /
  1270 3200 1.0985 0.98 /
  1390 3600 1.11 0.95 /
  1500 4000 1.12 0.94
        5000 1.1189 0.94 /
/
*PVDG
  14.7 5.215279 0.0125
  400 169.551874 0.013
  800 339.063507 0.0135
  1200 510.360314 0.014
  1600 680.503573 0.0145
  2000 847.673137 0.015
  2400 1020.824826 0.0155
  2800 1190.901512 0.016
  3200 1351.716680 0.0165
  3600 1538.935057 0.017
  4000 1709.693965 0.0175
*DENSITY *OIL 44.9856
*DENSITY *WATER 63.0210
*DENSITY *GAS 0.07039
*REFPW 3600
*BWI 1.0034
*CW 3.0E-6
*VWI 0.96
*CVW 0.0
*ROCKFLUID
*KROIL *ECLDEFAULT
*RPT 1
*SWT
  0.200000 0.000000 1.000000 0
  0.260000 0.004000 0.810000 0
  0.320000 0.016000 0.640000 0
  0.380000 0.036000 0.490000 0
  0.440000 0.064000 0.360000 0
  0.500000 0.100000 0.250000 0
  0.560000 0.144000 0.160000 0
  0.620000 0.196000 0.090000 0
  0.680000 0.256000 0.040000 0
  0.740000 0.324000 0.010000 0
  0.800000 0.400000 0.000000 0
  1.000000 1.000000 0.000000 0
*SGT
  0.000000 0.000000 1.000000 0
  0.050000 0.000000 1.000000 0
  0.115000 0.008000 0.810000 0
  0.180000 0.032000 0.640000 0
  0.245000 0.072000 0.490000 0
  0.310000 0.128000 0.360000 0
  0.375000 0.200000 0.250000 0
  0.440000 0.288000 0.160000 0
  0.505000 0.392000 0.090000 0
  0.570000 0.512000 0.040000 0
  0.635000 0.648000 0.010000 0
  0.700000 0.800000 0.000000 0
  0.800000 1.000000 0.000000 0
*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS
*REFPRES 3700
*REFDEPTH 9000
*DWOC 9200
*DGOC 8800
*RSVD
  8800 1390
  9200 1390
*NUMERICAL
*DTMAX 30
*RUN)"
                       R"(
*DATE 2015 1 1
*GEOMETRY *K 0.25 0.249 1.0 0.0
)") + well +
           "*TIME 1\n" + (again ? well : "") + "*TIME 2\n*TIME 3\n*STOP\n";
}

class MemoryReleaseRun : public zan::testing::ScratchFolderTest {};

TEST_F(MemoryReleaseRun, WellsOfLaterEntriesKeepTheirConnectionFactors) {
    std::string tables[2][2];
    for (const bool again : {false, true}) {
        const std::string name = again ? "again" : "once";
        const std::string deck = file(name + ".dat", lateWellDeck(again));
        const auto r = zan::testing::runProgram(
            ZANSIM_PROGRAM, {deck, "--out", (folder_ / name).string(), "--threads", "1", "--verbose", "0"},
            {});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        tables[again][0] = zan::testing::readText(folder_ / (name + "_summary.csv"));
        tables[again][1] = zan::testing::readText(folder_ / (name + "_wellcomp.csv"));
        ASSERT_FALSE(tables[again][1].empty());
    }
    // The well produces oil at every report (a factor from freed permeabilities would be zero).
    const std::string& wells = tables[0][1];
    EXPECT_EQ(wells.rfind("TIME_DAYS,WATER:P,OIL:P,GAS:P\n", 0), 0u) << wells;
    std::size_t rows = 0;
    for (std::size_t at = wells.find('\n'); at != std::string::npos && at + 1 < wells.size();
         at = wells.find('\n', at + 1)) {
        const std::string row = wells.substr(at + 1, wells.find('\n', at + 1) - at - 1);
        if (row.rfind("0,", 0) == 0) continue;
        ++rows;
        const std::size_t oil = row.find(',', row.find(',') + 1) + 1;
        EXPECT_LT(std::stod(row.substr(oil)), 0.0) << row;
    }
    EXPECT_EQ(rows, 3u) << wells;
    EXPECT_EQ(tables[1][0], tables[0][0]);
    EXPECT_EQ(tables[1][1], tables[0][1]);
}

}  // namespace memory_release_run_test

// Runs across a connection between PVT regions of different stock-tank densities: the oil that
// crosses keeps its surface volume, and the run's mass balance counts the mass that this adds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace pvt_region_crossing_runs {

// 5 x 5 x 1 METRIC oil-water deck: columns I 1-2 in PVT region 1 (oil 850, water 1020 kg/m3) with
// the injector, I 3-5 in region 2 (800, 1030) with the producer on its oil target.
const char* const kCrossingDeck = R"(RUNSPEC
DIMENS
5 5 1 /
METRIC
OIL
WATER
TABDIMS
2 2 /
START
1 JAN 2020 /
GRID
DX
25*30 /
DY
25*30 /
DZ
25*5 /
TOPS
25*1997.5 /
PORO
25*0.2 /
PERMX
25*100 /
PERMY
25*100 /
PERMZ
25*10 /
PROPS
ROCK
200 0 /
200 0 /
PVDO
100 1.10 2.0
200 1.08 2.1
300 1.06 2.2 /
100 1.20 1.5
200 1.17 1.6
300 1.14 1.7 /
PVTW
200 1.02 4E-5 0.5 0 /
200 1.04 4.5E-5 0.4 0 /
DENSITY
850 1020 0.9 /
800 1030 0.9 /
SWOF
0.2 0.0 1.0 0
0.5 0.12 0.25 0
0.8 0.4 0.0 0
1.0 1.0 0.0 0 /
0.2 0.0 1.0 0
0.5 0.12 0.25 0
0.8 0.4 0.0 0
1.0 1.0 0.0 0 /
REGIONS
PVTNUM
2*1 3*2
2*1 3*2
2*1 3*2
2*1 3*2
2*1 3*2
/
SOLUTION
EQUIL
2000 200 2100 0 1000 0 1* 1* 0 /
SCHEDULE
WELSPECS
INJ G1 1 1 1* WATER /
PROD G1 5 5 1* OIL /
/
COMPDAT
INJ 1 1 1 1 OPEN 1* 1* 0.2 /
PROD 5 5 1 1 OPEN 1* 1* 0.2 /
/
WCONINJE
INJ WATER OPEN RATE 60 1* 400 /
/
WCONPROD
PROD OPEN ORAT 50 4* 50 /
/
TSTEP
10*3 /
END
)";

// The entries of the run's "mass balance ... / scale:" line.
std::vector<double> massBalanceEntries(const std::string& out) {
    std::vector<double> entries;
    const std::string label = "mass balance (end - start - net inflow) / scale:";
    const std::size_t at = out.find(label);
    if (at == std::string::npos) return entries;
    const std::string line = out.substr(at + label.size(), out.find('\n', at) - at - label.size());
    for (std::size_t p = 0; (p = line.find(' ', p)) != std::string::npos;) {
        const std::size_t value = line.find(' ', p + 1);
        if (value == std::string::npos) break;
        entries.push_back(std::strtod(line.c_str() + value + 1, nullptr));
        p = line.find(' ', value + 1);
    }
    return entries;
}

// The first data row of a comma-separated table text, by column name.
std::map<std::string, double> firstDataRow(const std::string& text) {
    return zan::testing::lastTableRow(text.substr(0, text.find('\n', text.find('\n') + 1)));
}

class PvtRegionCrossingRun : public zan::testing::ScratchFolderTest {};

TEST_F(PvtRegionCrossingRun, OilLosesMassAsItCrossesAndTheBalanceCountsIt) {
    const std::string deck = file("CROSS.DATA", kCrossingDeck);
    const std::string prefix = (folder_ / "run").string();
    const auto r = zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", prefix});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    const std::vector<double> balance = massBalanceEntries(r.out);
    ASSERT_EQ(balance.size(), 2U) << r.out;
    for (const double b : balance) EXPECT_LT(std::fabs(b), 1e-5) << r.out;

    // The producer's cells are in region 2: the oil mass that left through it is FOPT x 800 kg. What
    // crossed from region 1 lost 50 of every 850 kg on the way, so the model holds less than that.
    const std::string masses = zan::testing::readText(prefix + "_masses.csv");
    const double start = firstDataRow(masses).at("M_OIL");
    const auto end = zan::testing::lastTableRow(masses);
    const auto summary = zan::testing::lastTableRow(zan::testing::readText(prefix + "_summary.csv"));
    const double produced = summary.at("FOPT") * 800.0;
    const double lost = start - end.at("M_OIL") - produced;
    EXPECT_GT(lost, 1e-3 * produced) << "oil mass start " << start << ", end " << end.at("M_OIL");
    // At most all of it came from region 1.
    EXPECT_LT(lost, produced * 50.0 / 800.0);
}

}  // namespace pvt_region_crossing_runs

// The steam-sweep row of tests/cases in both thermal formulations: water injected above its boiling
// point at the injector's pressure flashes to steam, and the cells next to the injector end up with
// no oil, at saturation. Both runs must reach the end of the schedule with few failed steps and
// closed mass and energy balances.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/cell_file.hpp"
#include "support/scratch_folder.hpp"

namespace {

using zan::testing::balanceFigure;
using zan::testing::cellColumn;
using zan::testing::lastTableRow;
using zan::testing::readText;
using zan::testing::runProgram;

// The number before `label` on the "done:" line ("done: 206 steps, 4 failures, ..."), -1 when missing.
long doneFigure(const std::string& out, const std::string& label) {
    const std::size_t line = out.find("done: ");
    if (line == std::string::npos) return -1;
    const std::size_t end = out.find('\n', line);
    const std::size_t at = out.find(label, line);
    if (at == std::string::npos || at > end) return -1;
    std::size_t start = at;
    while (start > line && out[start - 1] == ' ') --start;
    while (start > line && std::isdigit(static_cast<unsigned char>(out[start - 1]))) --start;
    return std::strtol(out.c_str() + start, nullptr, 10);
}

// Runs `deck` single-threaded into `out` (with `extra` arguments) and checks that it reaches 100 d with
// closed water, oil and energy balances; `steps` and `failures` get the figures of the "done:" line.
void runSweep(const std::string& deck, const std::string& out, const std::vector<std::string>& extra,
              const char* oil, long& steps, long& failures) {
    std::vector<std::string> args = {deck, "--out", out, "--threads", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = runProgram(ZANSIM_PROGRAM, args, {"OMP_NUM_THREADS=1"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_DOUBLE_EQ(lastTableRow(readText(out + "_summary.csv"))["TIME_DAYS"], 100.0) << r.out;
    steps = doneFigure(r.out, " steps,");
    failures = doneFigure(r.out, " failures,");
    ASSERT_GT(steps, 0) << r.out;
    ASSERT_GE(failures, 0) << r.out;
    for (const char* name : {"WATER", oil, "ENERGY"})
        EXPECT_LT(std::fabs(balanceFigure(r.out, name)), 1e-6) << name << "\n" << r.out;
}

struct SweepCase {
    const char* name;
    const char* deck;  // under tests/cases
    const char* oil;   // the oil component's name on the balance line
    int sweptCells;    // cells next to the injector that must hold no oil at the end
};

class SteamSweepRun : public zan::testing::ScratchFolderTest,
                      public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SteamSweepRun, ReachesTheEndWithTheSweptCellsFreeOfOil) {
    const SweepCase& c = GetParam();
    const std::string out = (folder_ / "run").string();
    long steps = 0, failures = 0;
    runSweep(std::string(ZAN_CASES_DIR) + "/" + c.deck, out, {"--cells", "csv"}, c.oil, steps, failures);
    if (HasFatalFailure()) return;
    EXPECT_LT(static_cast<double>(failures), 0.05 * static_cast<double>(steps + failures));

    // At the last report the swept cells hold steam and no oil.
    const std::string cells = out + "_cells_0010.csv";
    const std::vector<double> so = cellColumn(cells, "so");
    const std::vector<double> sg = cellColumn(cells, "sg");
    ASSERT_EQ(so.size(), 20u);
    for (int k = 0; k < c.sweptCells; ++k) {
        EXPECT_LT(so[static_cast<std::size_t>(k)], 1e-12) << "cell " << k;
        EXPECT_GT(sg[static_cast<std::size_t>(k)], 0.5) << "cell " << k;
    }
    // Further on the oil is still in place.
    EXPECT_GT(so.back(), 0.3);
}

// The K-value row without its step limit: the step grows to several days while the injector cell
// starts to boil and the steam front distils the oil. Boiling cells carry their gas saturation and the
// update limits keep the swept cells' oil from flickering, so Newton keeps the step: at most 2 failed
// steps (12 of 68 when every cell carried its enthalpy, 4 of 51 with the limits 0.1 and 10 K).
class KvSteamSweepFreeSteps : public zan::testing::ScratchFolderTest {};

TEST_F(KvSteamSweepFreeSteps, FailedStepsStayWithinTheirLimit) {
    const std::string deck = readText(std::string(ZAN_CASES_DIR) + "/kvthermal/steam_sweep/case.dat");
    const std::string limit = "*DTMAX 0.5\n";
    const std::size_t at = deck.find(limit);
    ASSERT_NE(at, std::string::npos);
    const std::string free = file("free.dat", deck.substr(0, at) + deck.substr(at + limit.size()));
    long steps = 0, failures = 0;
    runSweep(free, (folder_ / "run").string(), {}, "OIL", steps, failures);
    if (HasFatalFailure()) return;
    EXPECT_LE(failures, 2);
    EXPECT_LE(steps, 55);
}

INSTANTIATE_TEST_SUITE_P(Formulations, SteamSweepRun,
                         ::testing::Values(SweepCase{"KValue", "kvthermal/steam_sweep/case.dat", "OIL", 5},
                                           SweepCase{"SteamPressureEnthalpy", "steam/steam_sweep/case.dat",
                                                     "OIL", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

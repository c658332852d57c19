// The K-value steam-sweep row of tests/cases without its step limit, across the update limits of the
// K-value runs and three changes of its wells. The swept cells' oil used to leave a cell in one Newton
// update (its mass fraction clipped at zero) and come back in the next, and the update limits scaled
// the pressure correction of single cells of a liquid-filled row, which made the failed-step count
// jump with every limit (2 to 14 failed steps); the figures here stay within a few failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/run_output.hpp"
#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace kvsweep {

// The step and failure counts of the "done:" line ("done: 50 steps, 1 failures, ..."); false without it.
bool doneCounts(const std::string& out, long& steps, long& failures) {
    const std::size_t line = out.find("done: ");
    return line != std::string::npos &&
           std::sscanf(out.c_str() + line, "done: %ld steps, %ld failures", &steps, &failures) == 2;
}

// `text` with `from` replaced by `to` (which must be there).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Variant {
    const char* name;
    const char* from;  // deck line replaced ("" for none)
    const char* to;
    const char* dsPredicted;
    const char* dTPredicted;
};

class KvSteamSweepVariants : public zan::testing::ScratchFolderTest,
                             public ::testing::WithParamInterface<Variant> {};

TEST_P(KvSteamSweepVariants, FailFewStepsWithClosedBalances) {
    const Variant& v = GetParam();
    const std::string deck =
        zan::testing::readText(std::string(ZAN_CASES_DIR) + "/kvthermal/steam_sweep/case.dat");
    std::string free = replaced(deck, "*DTMAX 0.5\n", "");
    if (*v.from != '\0') free = replaced(free, v.from, v.to);
    const std::string out = (folder_ / "run").string();
    const auto r =
        zan::testing::runProgram(ZANSIM_PROGRAM, {file("free.dat", free), "--out", out, "--threads", "1"},
                                 {"OMP_NUM_THREADS=1", std::string("ZAN_KV_DSPRED=") + v.dsPredicted,
                                  std::string("ZAN_KV_DTPRED=") + v.dTPredicted});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_DOUBLE_EQ(zan::testing::lastTableRow(zan::testing::readText(out + "_summary.csv"))["TIME_DAYS"],
                     100.0);
    long steps = 0, failures = 0;
    ASSERT_TRUE(doneCounts(r.out, steps, failures)) << r.out;
    ASSERT_GT(steps, 0) << r.out;
    // These failed 2 to 14 steps while the oil could vanish in one update and the limits scaled the
    // pressure correction of single cells; 2 or 3 now, all at the boiling onset.
    EXPECT_LE(failures, 3) << r.out;
    for (const char* name : {"WATER", "OIL", "ENERGY"})
        EXPECT_LT(std::fabs(zan::testing::balanceFigure(r.out, name)), 1e-6) << name << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    LimitsAndWells, KvSteamSweepVariants,
    ::testing::Values(
        Variant{"Defaults", "", "", "0.05", "20"}, Variant{"Saturation004", "", "", "0.04", "20"},
        Variant{"Saturation006", "", "", "0.06", "20"}, Variant{"Temperature12", "", "", "0.05", "12"},
        Variant{"Temperature16", "", "", "0.05", "16"}, Variant{"Corner004K12", "", "", "0.04", "12"},
        Variant{"Corner006K12", "", "", "0.06", "12"},
        Variant{"ProducerAt60Psia", "*OPERATE *MIN *BHP 100", "*OPERATE *MIN *BHP 60", "0.05", "20"},
        Variant{"InjectionAt450F", "*TINJW 420", "*TINJW 450", "0.05", "20"},
        Variant{"InjectorCap300Psia", "*OPERATE *MAX *BHP 240", "*OPERATE *MAX *BHP 300", "0.05", "20"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace kvsweep

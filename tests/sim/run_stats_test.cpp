#include "sim/run_stats.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/profile.hpp"

namespace {

const std::vector<std::string> kBlackOil = {"WATER", "OIL", "GAS"};

zan::RunStats filledStats() {
    zan::RunStats s;
    s.steps = 57;
    s.failures = 3;
    s.newtonIterations = 214;
    s.linearIterations = 1893;
    s.directSolves = 2;
    s.linearRetries = 4;
    s.inexactUpdates = 1;
    s.newtonIterationsTotal = 231;
    s.elapsedSeconds = 12.345;
    // Thermal black-oil: three components, then the energy.
    s.massBalance = {1.5e-9, -2.25e-7, 0.0, 3.0e-5};
    return s;
}

TEST(RunStats, ReportTextOfAFilledRun) {
    EXPECT_EQ(zan::formatRunReport(filledStats(), kBlackOil, false),
              "mass balance (end - start - net inflow) / scale: WATER 1.50e-09 OIL -2.25e-07 GAS 0.00e+00"
              " ENERGY 3.00e-05\n"
              "done: 57 steps, 3 failures, 214 Newton, 1893 linear its, 2 direct solves, 12.35 s\n"
              "linear solver: 4 retries, 1 inexact updates accepted\n"
              "nonlinear: 231 Newton iterations including failed steps\n");
}

TEST(RunStats, LinearSolverLineOnlyWithRetries) {
    struct Case {
        std::int32_t retries;
        std::int32_t inexact;
        bool printed;
    };
    for (const Case& c : std::vector<Case>{{0, 0, false}, {0, 5, false}, {1, 0, true}}) {
        zan::RunStats s;
        s.linearRetries = c.retries;
        s.inexactUpdates = c.inexact;
        const std::string text = zan::formatRunReport(s, kBlackOil, false);
        EXPECT_EQ(text.find("linear solver:") != std::string::npos, c.printed)
            << c.retries << " " << c.inexact;
    }
    // An empty run still prints every fixed line; the balance line has no entries.
    EXPECT_EQ(zan::formatRunReport(zan::RunStats{}, kBlackOil, false),
              "mass balance (end - start - net inflow) / scale:\n"
              "done: 0 steps, 0 failures, 0 Newton, 0 linear its, 0 direct solves, 0.00 s\n"
              "nonlinear: 0 Newton iterations including failed steps\n");
}

TEST(RunStats, ProfileComesFirstOnlyWhenAsked) {
    zan::addProfileTime("runstats.report", 0.5);
    const zan::RunStats s = filledStats();
    const std::string plain = zan::formatRunReport(s, kBlackOil, false);
    EXPECT_EQ(plain.find("---- profile ----"), std::string::npos);

    const std::string withProfile = zan::formatRunReport(s, kBlackOil, true);
    EXPECT_EQ(withProfile, zan::profileReport() + plain);
    const std::string line =
        "  runstats.report                   0.500 s         1 calls   500.000 ms/call\n";
    EXPECT_NE(withProfile.find(line), std::string::npos);

    zan::RunOptions options;
    options.profile = true;
    ::testing::internal::CaptureStdout();
    zan::printRunReport(s, kBlackOil, options);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), zan::profileReport() + plain);
}

TEST(RunStats, MassBalanceIsScaledByTheLargestMagnitude) {
    struct Case {
        const char* what;
        double start, end, netIn, in, out;
        double balance;
    };
    const std::vector<Case> cases = {
        // Below 1 kg everywhere: the scale is 1, so the entry is the plain difference.
        {"small masses", 0.25, 0.5, 0.125, 0.125, 0.0, 0.125},
        {"end mass", 1000.0, 990.0, -5.0, 0.0, 5.0, -5.0 / 1000.0},
        {"start mass", -2000.0, 100.0, 0.0, 0.0, 0.0, 2100.0 / 2000.0},
        {"outflow", 10.0, 10.0, -4.0, 0.0, 4000.0, 4.0 / 4000.0},
        {"inflow", 10.0, 10.0, 4.0, 8000.0, 0.0, -4.0 / 8000.0},
        {"net inflow magnitude", 0.0, 0.0, -300.0, 0.0, 0.0, 300.0 / 300.0},
    };
    for (const Case& c : cases) {
        zan::RunStats s;
        s.massStart = {c.start};
        s.massEnd = {c.end};
        s.massNetIn = {c.netIn};
        s.massIn = {c.in};
        s.massOut = {c.out};
        zan::computeMassBalance(s);
        ASSERT_EQ(s.massBalance.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(s.massBalance[0], c.balance) << c.what;
    }
}

TEST(RunStats, MassBalanceFollowsTheEndMasses) {
    // The energy entry of a thermal run has no flow totals yet: missing entries count as 0.
    zan::RunStats s;
    s.massStart = {100.0, 50.0, 7.0e9};
    s.massEnd = {100.0, 40.0, 7.1e9, 3.0};
    s.massNetIn = {0.0, -10.0};
    s.massIn = {0.0};
    s.massOut = {0.0, 10.0};
    zan::computeMassBalance(s);
    ASSERT_EQ(s.massBalance.size(), 4u);
    EXPECT_DOUBLE_EQ(s.massBalance[0], 0.0);
    EXPECT_DOUBLE_EQ(s.massBalance[1], 0.0);
    EXPECT_DOUBLE_EQ(s.massBalance[2], 1.0e8 / 7.1e9);
    EXPECT_DOUBLE_EQ(s.massBalance[3], 3.0 / 3.0);
}

}  // namespace

/*
 * Checks how teamSpins judges a wait policy and a spin count given as strings, and how
 * parallelRows drops from one call per team thread to a single call while a CallingThreadScope
 * lives.
 */
#include "solvers/parallel_rows.hpp"

#include <atomic>

#include <gtest/gtest.h>
#include <omp.h>

namespace zan {
namespace {

TEST(TeamSpins, ReadsTheRuntimesWaitSetting) {
    struct Case {
        const char* policy;
        const char* count;
        bool spins;
    };
    // The count cases bracket the limit: 9999 does not spin and 10000 does, so 5k falls below it
    // and 30k above.
    const Case cases[] = {
        {nullptr, nullptr, true},                                  // the runtime's default spins
        {"passive", nullptr, false}, {"PASSIVE", "30000", false},  // the policy wins over a spin count
        {"active", nullptr, true},   {"Active", "0", true},
        {nullptr, "30000", true},    {nullptr, "10000", true},
        {nullptr, "9999", false},    {nullptr, "0", false},
        {nullptr, "30k", true},      {nullptr, "5k", false},
        {nullptr, "1M", true},       {nullptr, "INFINITE", true},
        {nullptr, "infinity", true}, {"", "1000", false},   // an empty policy leaves the count to decide
        {"other", nullptr, true},    {nullptr, "x", true},  // unreadable: the runtime keeps its default
    };
    for (const Case& c : cases) {
        // A null string must not be streamed as text, so the message names it.
        EXPECT_EQ(teamSpins(c.policy, c.count), c.spins)
            << (c.policy ? c.policy : "(unset)") << " / " << (c.count ? c.count : "(unset)");
    }
}

TEST(ParallelRows, CallingThreadScopeKeepsLoopsOnItsThreadAndLeavesTheTeam) {
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    // Counts the ranges the rows are split into; atomic because the team's threads run the body
    // concurrently.
    auto calls = [] {
        std::atomic<int> n{0};
        parallelRows(100000, 0, [&](std::int32_t, std::int32_t) { ++n; });
        return n.load();
    };
    EXPECT_EQ(calls(), 4);
    {
        const CallingThreadScope outer;
        {
            const CallingThreadScope inner;
            EXPECT_FALSE(teamAvailable());
        }
        // The inner scope has ended, yet the outer one still holds the loop to one call.
        EXPECT_EQ(calls(), 1);
        EXPECT_EQ(omp_get_max_threads(), 4);
    }
    EXPECT_TRUE(teamAvailable());
    EXPECT_EQ(calls(), 4);
    omp_set_num_threads(threads);
}

}  // namespace
}  // namespace zan

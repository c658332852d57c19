#include "core/thread_range.hpp"

#include <atomic>
#include <cstdint>

#include <gtest/gtest.h>
#include <omp.h>

namespace zan {
namespace {

// Restores the team size a test changed.
struct TeamSize {
    int saved = omp_get_max_threads();
    explicit TeamSize(int threads) { omp_set_num_threads(threads); }
    ~TeamSize() { omp_set_num_threads(saved); }
};

TEST(TeamFor, TakesTheWholeTeamOrOneThread) {
    const TeamSize size(4);
    struct Case {
        std::int64_t work;
        std::int64_t serialMax;
        int team;
    };
    const Case cases[] = {
        {0, 0, 1},        {1, 0, 4},       {300, 511, 1},       {511, 511, 1},
        {512, 511, 4},    {9000, 2000, 4}, {100000, 200000, 1}, {200001, 200000, 4},
        {1000000, -1, 4}, {-5, -10, 4},    {-5, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(teamFor(c.work, c.serialMax), c.team) << c.work << " / " << c.serialMax;
}

TEST(TeamFor, RunsOnTheCallingThreadInsideARegionAScopeOrATeamOfOne) {
    const TeamSize size(4);
    std::atomic<int> inside{0};
#pragma omp parallel num_threads(2)
    if (teamFor(1000000, 0) == 1) ++inside;
    EXPECT_EQ(inside.load(), 2);
    {
        const CallingThreadScope scope;
        EXPECT_EQ(teamFor(1000000, 0), 1);
    }
    EXPECT_EQ(teamFor(1000000, 0), 4);
    omp_set_num_threads(1);
    EXPECT_EQ(teamFor(1000000, 0), 1);
}

TEST(TeamThreadsForCells, GivesSmallModelsFewerThreads) {
    struct Case {
        std::int64_t cells;
        int threads;
        int team;
    };
    const Case cases[] = {
        {0, 8, 1},     {300, 8, 1},     {3999, 8, 1},  // SPE1 and the small examples: one thread
        {4000, 8, 2},  {9000, 8, 4},    {9000, 2, 2},  // SPE9: four of eight, all of two
        {16000, 8, 8}, {1000000, 8, 8}, {1000000, 1, 1}, {1000000, 0, 1}, {1000000, 64, 64}, {-1, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(teamThreadsForCells(c.cells, c.threads), c.team) << c.cells << " cells, " << c.threads;
}

}  // namespace
}  // namespace zan

#include "solvers/balanced_rows.hpp"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

namespace zan {
namespace {

// Every row once, for sizes around the chunk lengths, on teams of 1 to 8.
TEST(BalancedRows, CoversEveryRowOnce) {
    const int saved = omp_get_max_threads();
    const std::int32_t sizes[] = {1, 7, 511, 512, 2047, 2048, 2049, 10000, 100003};
    for (int team : {1, 2, 3, 8}) {
        omp_set_num_threads(team);
        for (std::int32_t n : sizes) {
            std::vector<std::atomic<int>> seen(static_cast<std::size_t>(n));
            std::atomic<int> badRange{0};
            balancedRows(n, 0, [&](std::int32_t begin, std::int32_t end) {
                if (begin < 0 || end > n || begin >= end) ++badRange;
                for (std::int32_t i = begin; i < end; ++i) ++seen[static_cast<std::size_t>(i)];
            });
            EXPECT_EQ(badRange.load(), 0) << "team " << team << ", n " << n;
            int wrong = 0;
            for (const auto& s : seen) wrong += s.load() != 1;
            EXPECT_EQ(wrong, 0) << "team " << team << ", n " << n;
        }
    }
    omp_set_num_threads(saved);
}

// A thread that is held up leaves the tail of its range to the others, and the rows are still all
// handled once; a loop at or below serialMax is one call on the calling thread.
TEST(BalancedRows, SlowThreadsRangeMovesToTheOthers) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(4);
    const std::int32_t n = 64 * balanced::kOwnChunkRows;
    std::vector<int> by(static_cast<std::size_t>(n), -1);
    balancedRows(n, 0, [&](std::int32_t begin, std::int32_t end) {
        const int t = omp_get_thread_num();
        if (t == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (std::int32_t i = begin; i < end; ++i) by[static_cast<std::size_t>(i)] = t;
    });
    if (omp_get_max_threads() == 4) {
        std::int32_t ownBegin = 0;
        std::int32_t ownEnd = 0;
        staticRowRange(n, 0, 4, ownBegin, ownEnd);
        int movedAway = 0;
        for (std::int32_t i = ownBegin; i < ownEnd; ++i) movedAway += by[static_cast<std::size_t>(i)] != 0;
        EXPECT_GT(movedAway, 0);
    }
    for (int t : by) ASSERT_GE(t, 0);

    int calls = 0;
    balancedRows(1000, 1000, [&](std::int32_t begin, std::int32_t end) {
        ++calls;
        EXPECT_EQ(begin, 0);
        EXPECT_EQ(end, 1000);
        EXPECT_FALSE(omp_in_parallel());
    });
    EXPECT_EQ(calls, 1);
    omp_set_num_threads(saved);
}

}  // namespace
}  // namespace zan

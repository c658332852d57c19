// Parallel loops of the cell model: the item loop runs every item once and rethrows a failed item's
// message; the cell pass splits the cells into contiguous ranges of about equal work when some cells
// hold far more connections than others, and its balanced loop covers every cell once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <omp.h>

#include "model/cell_loop.hpp"

namespace zan {
namespace {

// Offsets of the connections of every cell (n + 1 entries) from each cell's connection count.
std::vector<std::int32_t> offsets(const std::vector<int>& counts) {
    std::vector<std::int32_t> start(1, 0);
    for (const int c : counts) start.push_back(start.back() + c);
    return start;
}

TEST(CellLoop, ItemLoopsRunOnceEachAndRethrowTheFailedItem) {
    const int n = 5000;
    using Loop = void (*)(int, const std::function<void(int)>&);
    const std::vector<std::pair<const char*, Loop>> loops = {
        {"items", [](int count, const std::function<void(int)>& body) { parallelForItems(count, body); }}};
    for (const auto& [name, loop] : loops) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(n));
        loop(n, [&](int i) { runs[static_cast<std::size_t>(i)] += 1; });
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << name << ", item " << i;

        std::atomic<int> done{0};
        try {
            loop(n, [&](int i) {
                if (i == 1234) throw std::runtime_error("cell 1234: no fluid in place");
                done += 1;
            });
            ADD_FAILURE() << name << ": the failed item was not reported";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cell 1234: no fluid in place") << name;
        }
        EXPECT_EQ(done.load(), n - 1) << name;  // the other items still ran
    }
}

// The balanced cell pass covers every cell once for any team, starting from the ranges it is given
// (here cellPassRange's over a clustered fault), also when one thread is far slower than the others.
TEST(CellLoop, BalancedRangesCoverEveryCellOnce) {
    std::vector<int> counts(20000, 6);
    std::fill(counts.begin() + 18000, counts.end(), 40);
    const std::vector<std::int32_t> start = offsets(counts);
    const int n = static_cast<int>(counts.size());
    const auto rangeOf = [&](int t, int threads, int& begin, int& end) {
        cellPassRange(start, n, t, threads, begin, end);
    };
    const int saved = omp_get_max_threads();
    for (const int team : {1, 2, 3, 8}) {
        omp_set_num_threads(team);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(n));
        std::atomic<int> calls{0};
        balancedRanges(
            n, 511, rangeOf,
            [&](std::int32_t begin, std::int32_t end) {
                ASSERT_LT(begin, end);
                calls += 1;
                // The first thread's chunks are slow: the others take over its cells.
                if (omp_get_thread_num() == 0 && team > 1)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                for (std::int32_t i = begin; i < end; ++i) runs[static_cast<std::size_t>(i)] += 1;
            },
            BalanceChunks{256, 64});
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << "team " << team << ", cell " << i;
        EXPECT_GE(calls.load(), team > 1 ? team : 1) << "team " << team;
    }
    omp_set_num_threads(saved);
    // Below the serial bound: one call over all cells on the calling thread.
    int calls = 0;
    balancedRanges(100, 511, rangeOf, [&](std::int32_t begin, std::int32_t end) {
        EXPECT_EQ(begin, 0);
        EXPECT_EQ(end, 100);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
}

TEST(CellLoop, CellPassRangesAreContiguousWithEvenWork) {
    struct Case {
        const char* name;
        std::vector<int> counts;
    };
    std::vector<int> uniform(9000, 7);
    // The last tenth of the cells holds the non-neighbour connections of a fault.
    std::vector<int> clustered(9000, 6);
    std::fill(clustered.begin() + 8100, clustered.end(), 40);
    std::vector<int> few = {3, 0, 90, 1};
    const std::vector<Case> cases = {{"uniform", uniform}, {"clustered", clustered}, {"few cells", few}};
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.counts.size());
        const std::vector<std::int32_t> start = offsets(c.counts);
        const double total = n * kCellPassCellWeight + start.back();
        const double largest = kCellPassCellWeight + *std::max_element(c.counts.begin(), c.counts.end());
        for (int threads = 1; threads <= 8; ++threads) {
            int expectedBegin = 0;
            for (int t = 0; t < threads; ++t) {
                int begin = -1;
                int end = -1;
                cellPassRange(start, n, t, threads, begin, end);
                ASSERT_EQ(begin, expectedBegin) << c.name << ", thread " << t << " of " << threads;
                ASSERT_LE(begin, end) << c.name << ", thread " << t << " of " << threads;
                const double work = (end - begin) * kCellPassCellWeight + (start[end] - start[begin]);
                EXPECT_LE(work, total / threads + largest) << c.name << ", thread " << t << " of " << threads;
                expectedBegin = end;
            }
            EXPECT_EQ(expectedBegin, n) << c.name << ", " << threads << " threads";
        }
    }
    // With a clustered fault the even split of the cells would give the last of four threads twice
    // the work of the first; the ranges differ from it.
    const std::vector<std::int32_t> start = offsets(clustered);
    int begin = 0;
    int end = 0;
    cellPassRange(start, 9000, 3, 4, begin, end);
    EXPECT_GT(begin, 6750);
}

}  // namespace
}  // namespace zan

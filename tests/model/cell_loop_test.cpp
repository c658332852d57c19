// Parallel loops of the cell model: the loop over items of uneven cost runs every item once and
// rethrows a failed item's message; the cell pass splits the cells into contiguous ranges of about
// equal work when some cells hold far more connections than others.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/cell_loop.hpp"

namespace zan {
namespace {

TEST(CellLoop, UnevenItemsRunOnceEachAndRethrowTheFailedItem) {
    const int n = 5000;
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(n));
    parallelForUnevenItems(n, [&](int i) { runs[static_cast<std::size_t>(i)] += 1; });
    for (int i = 0; i < n; ++i) ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << "item " << i;

    std::atomic<int> done{0};
    try {
        parallelForUnevenItems(n, [&](int i) {
            if (i == 1234) throw std::runtime_error("cell 1234: no fluid in place");
            done += 1;
        });
        FAIL() << "the failed item was not reported";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cell 1234: no fluid in place");
    }
    EXPECT_EQ(done.load(), n - 1);  // the other items still ran
}

// Offsets of the connections of every cell (n + 1 entries) from each cell's connection count.
std::vector<std::int32_t> offsets(const std::vector<int>& counts) {
    std::vector<std::int32_t> start(1, 0);
    for (const int c : counts) start.push_back(start.back() + c);
    return start;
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

#pragma once
// Parallel loops of the cell model over cells or connections.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>

#include "solvers/balanced_rows.hpp"

namespace zan {

// Below this many items a model loop runs on the calling thread: opening a team costs more than the
// work (and oversubscribed machines make it far worse).
inline constexpr int kModelParallelMinItems = 512;

// Keeps the failure of one item of a parallel loop, called from a catch-all handler: the message of
// the exception in flight (what() of a standard one, `unknown` otherwise) and the failed flag, under
// one lock, so that no exception leaves the region and an empty message still fails the loop.
inline void keepLoopFailure(std::string& error, bool& failed, const char* unknown) noexcept {
    std::string message;
    try {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = unknown;
    }
#pragma omp critical(zan_loop_failure)
    {
        error = std::move(message);
        failed = true;
    }
}

// body(i), its failure kept by keepLoopFailure.
template <class Body>
inline void runLoopItem(Body& body, int i, std::string& error, bool& failed) noexcept {
    try {
        body(i);
    } catch (...) {
        keepLoopFailure(error, failed, "cell model: unknown error in a cell loop");
    }
}

// Runs body(i) for i in [0, n) on the OpenMP team (on the calling thread below
// kModelParallelMinItems items): balancedRows' ranges, so that threads that run faster take over
// the tail of the slower ones' items (also items of uneven cost, such as cells of one, two or three
// phases). An exception thrown for one item is caught inside the loop
// (the other items still run); the message kept last is rethrown as std::runtime_error once the loop
// has finished.
template <class Body>
void parallelForItems(int n, Body&& body) {
    std::string error;
    bool failed = false;
    balancedRows(n, kModelParallelMinItems - 1, [&](std::int32_t begin, std::int32_t end) {
        for (int i = begin; i < end; ++i) runLoopItem(body, i, error, failed);
    });
    if (failed) throw std::runtime_error(error);
}

// Runs total(t) for t in [0, totals) on the team, each on one thread (on the calling thread when
// fewer than kModelParallelMinItems items are summed): every total adds its items over the cells in
// cell order, so it has the same bits on any team, while the team works on several totals at once.
// Failures are kept and rethrown as in parallelForItems.
template <class Total>
void parallelForTotals(int totals, std::size_t items, Total&& total) {
    std::string error;
    bool failed = false;
    const int team = teamFor(static_cast<std::int64_t>(items), kModelParallelMinItems - 1);
#pragma omp parallel for schedule(dynamic, 1) if (team > 1)
    for (int t = 0; t < totals; ++t) runLoopItem(total, t, error, failed);
    if (failed) throw std::runtime_error(error);
}

// Work of a cell in the cell pass, counted in connections: the accumulation terms and the clearing
// of its row cost about as much as two of its connection terms.
inline constexpr double kCellPassCellWeight = 2.0;

// The cells [begin, end) of thread t of T in the cell pass: contiguous ranges of about equal work, so
// that the threads whose cells hold many non-neighbour connections do not keep the others waiting.
// start: the offsets of each cell's connections (n + 1 entries).
inline void cellPassRange(const std::vector<std::int32_t>& start, int n, int t, int threads, int& begin,
                          int& end) {
    const double total = static_cast<double>(n) * kCellPassCellWeight +
                         static_cast<double>(start[static_cast<std::size_t>(n)]);
    // The first cell whose work before it reaches the share of k threads.
    const auto bound = [&](int k) {
        if (k <= 0) return 0;
        if (k >= threads) return n;
        const double target = total * static_cast<double>(k) / static_cast<double>(threads);
        int lo = 0;
        int hi = n;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            const double before = static_cast<double>(mid) * kCellPassCellWeight +
                                  static_cast<double>(start[static_cast<std::size_t>(mid)]);
            if (before < target)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    begin = bound(t);
    end = bound(t + 1);
}

}  // namespace zan

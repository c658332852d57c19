// Plans of the sweeps whose rows wait for the rows they read.
#include "solvers/level_sweep.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zan {

namespace {

// Fewer rows than this per part of a plane are not worth a thread.
constexpr std::int64_t kMinRowsPerPart = 32;
// Counted cost of a row that waits for a row of another thread: the transfer of the value and of
// the mark between cores, in units of one stored entry.
constexpr double kWaitCost = 64.0;

// The part of a plane of `length` rows that holds position `within` (the split of threadRange).
int partOf(std::int64_t within, std::int64_t length, int threads) {
    const std::int64_t q = length / threads;
    const std::int64_t r = length % threads;
    const std::int64_t wide = r * (q + 1);
    if (within < wide) return static_cast<int>(within / (q + 1));
    return static_cast<int>(r + (within - wide) / q);
}

}  // namespace

void buildSweepPlan(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, bool upper,
                    int threads, SweepPlan& plan) {
    plan = SweepPlan{};
    const std::int64_t n = rows;
    if (threads < 2 || n < 2 * kMinRowsPerPart * threads) return;
    const auto reads = [upper](std::int32_t i, std::int32_t j) { return upper ? j > i : j < i; };
    std::int64_t bandwidth = 0;
    for (std::int32_t i = 0; i < rows; ++i)
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p)
            if (reads(i, colIdx[p])) bandwidth = std::max<std::int64_t>(bandwidth, std::abs(colIdx[p] - i));
    const std::int64_t plane = std::max<std::int64_t>(bandwidth, kMinRowsPerPart * threads);

    // The sweep played through with a cost of one per row and stored entry: each row starts when its
    // thread has done its previous row and every row it reads is done.
    std::vector<double> finish(static_cast<std::size_t>(n), 0.0);
    std::vector<int> owner(static_cast<std::size_t>(n), 0);
    std::vector<double> clock(static_cast<std::size_t>(threads), 0.0);
    double total = 0.0;
    double span = 0.0;
    for (std::int64_t q = 0; q < n; ++q) {
        const auto i = static_cast<std::int32_t>(upper ? n - 1 - q : q);
        const std::int64_t base = q / plane * plane;
        const int t = partOf(q - base, std::min(plane, n - base), threads);
        double start = clock[static_cast<std::size_t>(t)];
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
            const std::int32_t j = colIdx[p];
            if (!reads(i, j)) continue;
            const double ready = finish[static_cast<std::size_t>(j)] +
                                 (owner[static_cast<std::size_t>(j)] == t ? 0.0 : kWaitCost);
            start = std::max(start, ready);
        }
        const double cost = 1.0 + (rowPtr[i + 1] - rowPtr[i]);
        finish[static_cast<std::size_t>(i)] = start + cost;
        owner[static_cast<std::size_t>(i)] = t;
        clock[static_cast<std::size_t>(t)] = start + cost;
        total += cost;
        span = std::max(span, start + cost);
    }
    if (2.0 * total < static_cast<double>(threads) * span) return;
    plan.rows = rows;
    plan.plane = static_cast<std::int32_t>(plane);
    plan.threads = threads;
    plan.upper = upper;
}

}  // namespace zan

// Plans of the sweeps whose rows wait for the rows they read.
#include "solvers/level_sweep.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zan {

namespace {

// Fewer rows than this per part of a plane are not worth a thread.
constexpr std::int64_t kMinRowsPerPart = 32;
// Counted costs, in units of one stored entry, of a row reading a row of another thread: the
// delay until the mark and the value reach this core, and the time of the read itself (the line
// comes from another core's cache instead of being streamed).
constexpr double kWaitCost = 64.0;
constexpr double kRemoteReadCost = 24.0;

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

    // The reach of every row (its farthest coupling on the read side): the plane of the bandwidth
    // suits a banded matrix, but a few far couplings (wells over many layers) would make it
    // needlessly long, so planes of a few quantiles of the reaches are tried as well.
    std::vector<std::int64_t> reach;
    reach.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < rows; ++i) {
        std::int64_t d = 0;
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p)
            if (reads(i, colIdx[p])) d = std::max<std::int64_t>(d, std::abs(colIdx[p] - i));
        if (d > 0) reach.push_back(d);
    }
    std::vector<std::int64_t> planes;
    const std::int64_t minPlane = kMinRowsPerPart * threads;
    if (reach.empty()) {
        planes.push_back(std::max<std::int64_t>(minPlane, (n + threads - 1) / threads * threads));
    } else {
        std::sort(reach.begin(), reach.end());
        for (const double f : {0.5, 0.75, 0.9, 0.99, 1.0}) {
            const auto k = static_cast<std::size_t>(f * static_cast<double>(reach.size() - 1));
            const std::int64_t candidate = std::max(reach[k], minPlane);
            if (std::find(planes.begin(), planes.end(), candidate) == planes.end())
                planes.push_back(candidate);
        }
    }

    // Each plane played through with a cost of one per row and stored entry: a row starts when its
    // thread has done its previous row and every row it reads is done.
    std::vector<double> finish(static_cast<std::size_t>(n), 0.0);
    std::vector<int> owner(static_cast<std::size_t>(n), 0);
    std::vector<double> clock(static_cast<std::size_t>(threads), 0.0);
    double total = 0.0;
    for (std::int32_t i = 0; i < rows; ++i) total += 1.0 + (rowPtr[i + 1] - rowPtr[i]);
    // A plane whose sweep gets longer than this is not taken, and its play stops there.
    double bestSpan = 2.0 * total / static_cast<double>(threads);
    std::int64_t bestPlane = 0;
    for (const std::int64_t plane : planes) {
        std::fill(clock.begin(), clock.end(), 0.0);
        double span = 0.0;
        for (std::int64_t q = 0; q < n && span <= bestSpan; ++q) {
            const auto i = static_cast<std::int32_t>(upper ? n - 1 - q : q);
            const std::int64_t base = q / plane * plane;
            const int t = partOf(q - base, std::min(plane, n - base), threads);
            double start = clock[static_cast<std::size_t>(t)];
            double cost = 1.0 + (rowPtr[i + 1] - rowPtr[i]);
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const std::int32_t j = colIdx[p];
                if (!reads(i, j)) continue;
                if (owner[static_cast<std::size_t>(j)] == t) {
                    start = std::max(start, finish[static_cast<std::size_t>(j)]);
                } else {
                    start = std::max(start, finish[static_cast<std::size_t>(j)] + kWaitCost);
                    cost += kRemoteReadCost;
                }
            }
            const double end = start + cost;
            finish[static_cast<std::size_t>(i)] = end;
            owner[static_cast<std::size_t>(i)] = t;
            clock[static_cast<std::size_t>(t)] = end;
            span = std::max(span, end);
        }
        if (span <= bestSpan && (bestPlane == 0 || span < bestSpan)) {
            bestSpan = span;
            bestPlane = plane;
        }
    }
    if (bestPlane == 0) return;
    plan.rows = rows;
    plan.plane = static_cast<std::int32_t>(bestPlane);
    plan.threads = threads;
    plan.upper = upper;
}

}  // namespace zan

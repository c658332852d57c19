#pragma once
// Parallel loops of the time-stepping driver and the rules they share with the loops of the cell
// model and the solvers: n items over T threads in contiguous ranges (thread t starts at
// t q + min(t, r) with q = n / T, r = n % T, and takes one item more while t < r), no exception ever
// leaves a region (a failing item's message is kept under a critical section and rethrown after the
// region), per-thread maxima merged once under the global lock, sums added with a compare-and-swap.
//
// The bodies here need no equation count: the scan for non-finite entries and the weighted residual
// norm of the Newton iteration and the linear solve; those over typed models and matrices are in
// loop_bodies_impl.hpp.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>

#include "core/thread_range.hpp"
#include "model/cell_loop.hpp"

namespace zan::simloop {

using zan::threadRange;

// Below this many items a driver loop runs on the calling thread, as the loops of the cell model do:
// waking the team costs more than the work.
inline constexpr std::int64_t kSimParallelMinItems = kModelParallelMinItems;
// Scans of flat value vectors (a few operations per entry) go parallel only from this many entries,
// like the Krylov vector kernels.
inline constexpr std::int64_t kSimParallelMinValues = 50000;

// Calls body(begin, end, thread) once per thread of the team with its contiguous range; threads with
// an empty range call it with begin == end, so that they still take part in the merges of the body.
// Below minItems items one call on the calling thread covers all of them.
template <class Body>
void forEachRange(std::int64_t n, Body&& body, std::int64_t minItems = kSimParallelMinItems) {
    if (teamFor(n, minItems - 1) == 1) {
        body(std::int64_t{0}, n > 0 ? n : 0, 0);
        return;
    }
#pragma omp parallel
    {
        std::int64_t begin = 0;
        std::int64_t end = 0;
        threadRange(n, omp_get_thread_num(), omp_get_num_threads(), begin, end);
        body(begin, end, omp_get_thread_num());
    }
}

// Calls item(i) for every i in [0, n), each inside its own handler. An exception of one item is kept
// (a later one replaces an earlier one) and the other items still run; after the region the kept
// message is thrown as std::runtime_error.
template <class Item>
void forEachItem(std::int64_t n, Item&& item) {
    std::string message;
    bool failed = false;
    forEachRange(n, [&](std::int64_t begin, std::int64_t end, int) {
        for (std::int64_t i = begin; i < end; ++i) {
            try {
                item(i);
            } catch (...) {
                keepLoopFailure(message, failed, "unknown error in a parallel loop");
            }
        }
    });
    if (failed) throw std::runtime_error(message);
}

// Lock-free floating-point add: a compare-and-swap loop on the target.
inline void casAdd(double& target, double value) {
    std::atomic_ref<double> ref(target);
    double expected = ref.load(std::memory_order_relaxed);
    while (!ref.compare_exchange_weak(expected, expected + value, std::memory_order_relaxed)) {
    }
}

// Index of the first entry that is an infinity or a NaN; -1 when all are finite.
inline std::int64_t firstNonFinite(const std::vector<double>& v) {
    const std::int64_t n = static_cast<std::int64_t>(v.size());
    std::int64_t first = n;
    forEachRange(
        n,
        [&](std::int64_t begin, std::int64_t end, int) {
            std::int64_t local = n;
            for (std::int64_t i = begin; i < end; ++i) {
                if (!(std::fabs(v[static_cast<std::size_t>(i)]) <= std::numeric_limits<double>::max())) {
                    local = i;
                    break;
                }
            }
#pragma omp critical
            if (local < first) first = local;
        },
        kSimParallelMinValues);
    return first < n ? first : -1;
}

inline bool allFinite(const std::vector<double>& v) {
    return firstNonFinite(v) < 0;
}

// sqrt(sum (w_i v_i)^2).
inline double weightedNorm(const std::vector<double>& v, const std::vector<double>& w) {
    const std::int64_t n = static_cast<std::int64_t>(std::min(v.size(), w.size()));
    // Sums of fixed chunks added in chunk order: the norm does not depend on the team or on timing.
    constexpr std::int64_t kChunk = 4096;
    const std::int64_t chunks = (n + kChunk - 1) / kChunk;
    std::vector<double> partial(static_cast<std::size_t>(chunks), 0.0);
    forEachRange(
        chunks,
        [&](std::int64_t first, std::int64_t last, int) {
            for (std::int64_t c = first; c < last; ++c) {
                double local = 0.0;
                for (std::int64_t i = c * kChunk; i < std::min(n, (c + 1) * kChunk); ++i) {
                    const double s = w[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(i)];
                    local += s * s;
                }
                partial[static_cast<std::size_t>(c)] = local;
            }
        },
        std::max<std::int64_t>(1, kSimParallelMinValues / kChunk));
    double sum = 0.0;
    for (const double p : partial) sum += p;
    return std::sqrt(sum);
}

// The value exceeded in at most `fraction` of the total weight, over the (value, weight) pairs of
// every rank: the largest value t whose pairs of value >= t weigh more than the fraction (the pairs
// of no weight never decide; without weight the largest value, 0 without pairs). Values are >= 0.
// Each weight is counted in whole units of 2^-30 of the largest weight of any rank, so the sums over
// the ranks are exact and any split of the same pairs over any number of ranks gives the same
// value. The value is found by bisection on the bits of a double (which order as the non-negative
// doubles do), one sum over the ranks per halving; each rank orders only its largest values, as
// many as the allowed weight needs (doubled until they suffice). The pairs are left reordered.
// `sumOverRanks` sums an std::int64_t over the ranks, `maxOverRanks` takes the largest double.
template <class SumOverRanks, class MaxOverRanks>
double valueExceededInFraction(std::vector<std::pair<double, double>>& values, double fraction,
                               SumOverRanks&& sumOverRanks, MaxOverRanks&& maxOverRanks) {
    double largestValue = 0.0;
    double largestWeight = 0.0;
    for (const auto& v : values) {
        largestValue = std::max(largestValue, v.first);
        largestWeight = std::max(largestWeight, v.second);
    }
    largestValue = maxOverRanks(largestValue);
    largestWeight = maxOverRanks(largestWeight);
    if (!(largestWeight > 0.0)) return largestValue;
    constexpr double kUnits = 1073741824.0;  // 2^30 units to the largest weight
    std::vector<std::pair<double, std::int64_t>> units(values.size());
    std::int64_t localTotal = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double w = std::max(0.0, values[i].second);
        units[i] = {values[i].first, static_cast<std::int64_t>(std::llround(w / largestWeight * kUnits))};
        localTotal += units[i].second;
    }
    const std::int64_t total = sumOverRanks(localTotal);
    if (total <= 0) return largestValue;
    const double allowed = fraction * static_cast<double>(total);
    if (!(static_cast<double>(total) > allowed)) return 0.0;

    // This rank's largest values in decreasing order with their running weights, until the weight
    // passes the allowed one or every pair is in.
    const auto larger = [](const auto& a, const auto& b) { return a.first > b.first; };
    const std::size_t n = units.size();
    std::size_t k = std::min(n, std::max<std::size_t>(64, 2 * static_cast<std::size_t>(fraction * n) + 1));
    std::vector<std::int64_t> running;
    for (;;) {
        const auto head = units.begin() + static_cast<std::ptrdiff_t>(k);
        std::nth_element(units.begin(), head == units.begin() ? head : head - 1, units.end(), larger);
        std::sort(units.begin(), head, larger);
        running.assign(k, 0);
        std::int64_t held = 0;
        for (std::size_t i = 0; i < k; ++i) running[i] = held += units[i].second;
        if (k == n || static_cast<double>(held) > allowed) break;
        k = std::min(n, 2 * k);
    }
    // The weight of this rank's values >= t: exact above the head's last value, the head's whole
    // weight (already more than the allowed) at or below it.
    const auto weightAtLeast = [&](double t) -> std::int64_t {
        if (k == 0) return 0;
        if (k < n && t <= units[k - 1].first) return running[k - 1];
        const auto end = std::partition_point(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(k),
                                              [t](const auto& v) { return v.first >= t; });
        const std::size_t count = static_cast<std::size_t>(end - units.begin());
        return count == 0 ? 0 : running[count - 1];
    };
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    std::uint64_t lo = 0;                       // 0.0: the whole weight, more than the allowed
    std::uint64_t hi = bits(largestValue) + 1;  // above every value: no weight
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (static_cast<double>(sumOverRanks(weightAtLeast(std::bit_cast<double>(mid)))) > allowed)
            lo = mid;
        else
            hi = mid;
    }
    return std::bit_cast<double>(lo);
}

// The same over this process's pairs alone.
inline double valueExceededInFraction(std::vector<std::pair<double, double>>& values, double fraction) {
    return valueExceededInFraction(
        values, fraction, [](std::int64_t v) { return v; }, [](double v) { return v; });
}

// Largest changes of one time step.
struct StepChanges {
    double pressure = 0.0;
    double saturation = 0.0;
    double temperature = 0.0;
};

}  // namespace zan::simloop

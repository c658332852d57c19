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

// The value exceeded in at most `fraction` of the total weight: with the (value, weight) pairs in
// decreasing order of value, the value of the pair at which the weights so far pass `fraction` of
// the total. Pairs of no weight never decide; without weight the largest value, 0 without pairs.
// Only the largest values are ordered (twice the fraction's share of the pairs, doubled until it
// suffices); the pairs are left reordered.
inline double valueExceededInFraction(std::vector<std::pair<double, double>>& values, double fraction) {
    if (values.empty()) return 0.0;
    double total = 0.0;
    for (const auto& v : values) total += v.second;
    const auto larger = [](const auto& a, const auto& b) { return a.first > b.first; };
    if (!(total > 0.0)) return std::max_element(values.begin(), values.end())->first;
    const double allowed = fraction * total;
    const std::size_t n = values.size();
    std::size_t k = std::min(n, std::max<std::size_t>(64, 2 * static_cast<std::size_t>(fraction * n) + 1));
    for (;;) {
        const auto head = values.begin() + static_cast<std::ptrdiff_t>(k);
        std::nth_element(values.begin(), head - 1, values.end(), larger);
        std::sort(values.begin(), head, larger);
        double held = 0.0;
        for (auto v = values.begin(); v != head; ++v) {
            held += v->second;
            if (held > allowed) return v->first;
        }
        if (k == n) return values.back().first;
        k = std::min(n, 2 * k);
    }
}

// Largest changes of one time step.
struct StepChanges {
    double pressure = 0.0;
    double saturation = 0.0;
    double temperature = 0.0;
};

}  // namespace zan::simloop

#pragma once
// Parallel loops of the time-stepping driver and the rules they share with the loops of the cell
// model and the solvers: n items over T threads in contiguous ranges (thread t starts at
// t q + min(t, r) with q = n / T, r = n % T, and takes one item more while t < r), no exception ever
// leaves a region (a failing item's message is kept under a critical section and rethrown after the
// region), per-thread maxima merged once under the global lock, sums added with a compare-and-swap.
//
// The bodies here serve the Newton iteration and the linear solve: the changes over a time step,
// the scan for non-finite entries, row scaling of the Newton system, the true-IMPES weights and the
// weighted residual norm.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <omp.h>

#include "model/cell_loop.hpp"
#include "model/model.hpp"
#include "core/thread_range.hpp"
#include "solvers/block_system.hpp"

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
void forEachRange(std::int64_t n, Body&& body, std::int64_t minItems = kSimParallelMinItems)
{
    if (n < minItems || omp_in_parallel() || omp_get_max_threads() == 1) {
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
void forEachItem(std::int64_t n, Item&& item)
{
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
inline void casAdd(double& target, double value)
{
    std::atomic_ref<double> ref(target);
    double expected = ref.load(std::memory_order_relaxed);
    while (!ref.compare_exchange_weak(expected, expected + value, std::memory_order_relaxed)) {
    }
}

// Index of the first entry that is an infinity or a NaN; -1 when all are finite.
inline std::int64_t firstNonFinite(const std::vector<double>& v)
{
    const std::int64_t n = static_cast<std::int64_t>(v.size());
    std::int64_t first = n;
    forEachRange(n, [&](std::int64_t begin, std::int64_t end, int) {
        std::int64_t local = n;
        for (std::int64_t i = begin; i < end; ++i) {
            if (!(std::fabs(v[static_cast<std::size_t>(i)]) <= std::numeric_limits<double>::max())) {
                local = i;
                break;
            }
        }
#pragma omp critical
        if (local < first) first = local;
    }, kSimParallelMinValues);
    return first < n ? first : -1;
}

inline bool allFinite(const std::vector<double>& v) { return firstNonFinite(v) < 0; }

// sqrt(sum (w_i v_i)^2).
inline double weightedNorm(const std::vector<double>& v, const std::vector<double>& w)
{
    const std::int64_t n = static_cast<std::int64_t>(std::min(v.size(), w.size()));
    double sum = 0.0;
    forEachRange(n, [&](std::int64_t begin, std::int64_t end, int) {
        double local = 0.0;
        for (std::int64_t i = begin; i < end; ++i) {
            const double s = w[static_cast<std::size_t>(i)] * v[static_cast<std::size_t>(i)];
            local += s * s;
        }
        casAdd(sum, local);
    }, kSimParallelMinValues);
    return std::sqrt(sum);
}

// Largest changes of one time step.
struct StepChanges {
    double pressure = 0.0;
    double saturation = 0.0;
    double temperature = 0.0;
};

// Largest |p - p0|, |S - S0| over the three phases and, with an energy equation, |T - T0| over the
// cells, against the step-start copies (one, three and one value per cell).
template <int N>
StepChanges stepChanges(const Model<N>& model, const std::vector<double>& p0, const std::vector<double>& s0,
                        const std::vector<double>& t0)
{
    const std::int64_t n = static_cast<std::int64_t>(
        std::min({model.props.size(), model.x.size() / N, p0.size(), s0.size() / 3, t0.size()}));
    const bool thermal = model.energyEquation >= 0;
    StepChanges shared;
    shared.pressure = shared.saturation = shared.temperature = -std::numeric_limits<double>::infinity();
    forEachRange(n, [&](std::int64_t begin, std::int64_t end, int) {
        StepChanges local;
        local.pressure = local.saturation = local.temperature = -std::numeric_limits<double>::infinity();
        for (std::int64_t i = begin; i < end; ++i) {
            const std::size_t c = static_cast<std::size_t>(i);
            local.pressure = std::max(local.pressure, std::fabs(model.x[c * N] - p0[c]));
            for (std::size_t j = 0; j < 3; ++j)
                local.saturation = std::max(local.saturation, std::fabs(model.props[c].saturation[j].value - s0[c * 3 + j]));
            if (thermal)
                local.temperature = std::max(local.temperature, std::fabs(model.props[c].temperature.value - t0[c]));
        }
#pragma omp critical
        {
            shared.pressure = std::max(shared.pressure, local.pressure);
            shared.saturation = std::max(shared.saturation, local.saturation);
            shared.temperature = std::max(shared.temperature, local.temperature);
        }
    });
    shared.pressure = std::max(0.0, shared.pressure);
    shared.saturation = std::max(0.0, shared.saturation);
    shared.temperature = thermal ? std::max(0.0, shared.temperature) : 0.0;
    return shared;
}

// Multiplies every row of every block and every residual entry by the scale of its row.
template <int N>
void scaleRows(BlockPattern<N>& a, std::vector<double>& residual, const std::vector<double>& scales)
{
    forEachRange(a.rows, [&](std::int64_t begin, std::int64_t end, int) {
        for (std::int64_t i = begin; i < end; ++i) {
            const double* s = scales.data() + static_cast<std::size_t>(i) * N;
            for (std::int32_t p = a.rowPtr[static_cast<std::size_t>(i)]; p < a.rowPtr[static_cast<std::size_t>(i) + 1]; ++p) {
                double* b = a.block(p);
                for (int r = 0; r < N; ++r)
                    for (int c = 0; c < N; ++c) b[r * N + c] *= s[r];
            }
            for (int r = 0; r < N; ++r) residual[static_cast<std::size_t>(i) * N + static_cast<std::size_t>(r)] *= s[r];
        }
    });
}

// The accumulation block of a cell from its property record: row = equation, column = unknown.
template <int N>
void accumulationBlock(const CellProps<N>& props, double* block)
{
    for (int e = 0; e < N; ++e)
        for (int v = 0; v < N; ++v)
            block[e * N + v] = props.accumulation[static_cast<std::size_t>(e)].d[static_cast<std::size_t>(v)];
}

// True-IMPES weights: per cell the first row of the inverse of its accumulation block, divided by the
// row scales when the rows are scaled; (1, 0, ..., 0) when the inverse is not finite or the cell has
// no property record.
template <int N>
void trueImpesWeights(const Model<N>& model, std::int32_t cells, const std::vector<double>* scales,
                      std::vector<double>& weights)
{
    weights.assign(static_cast<std::size_t>(cells) * N, 0.0);
    forEachRange(cells, [&](std::int64_t begin, std::int64_t end, int) {
        double a[N * N];
        double inv[N * N];
        for (std::int64_t i = begin; i < end; ++i) {
            const std::size_t c = static_cast<std::size_t>(i);
            double* w = weights.data() + c * N;
            bool finite = c < model.props.size();
            if (finite) {
                accumulationBlock<N>(model.props[c], a);
                invertBlock<N>(a, inv);
                for (int q = 0; q < N * N && finite; ++q) finite = std::isfinite(inv[q]);
            }
            if (!finite) {
                w[0] = 1.0;
                continue;
            }
            for (int e = 0; e < N; ++e) w[e] = inv[e];
            if (scales) {
                for (int e = 0; e < N; ++e) w[e] /= (*scales)[c * N + static_cast<std::size_t>(e)];
            }
        }
    });
}

}  // namespace zan::simloop

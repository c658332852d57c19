#pragma once
// The parallel loop bodies over typed models and matrices: the changes over a time step, row
// scaling of the Newton system and the true-IMPES weights (the shared loop rules and the N-free
// bodies are in loop_bodies.hpp).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <omp.h>

#include "model/model.hpp"
#include "sim/loop_bodies.hpp"
#include "solvers/block_system.hpp"

namespace zan::simloop {

// Step-start copies of the evaluated cells: the pressure, the three saturations and the temperature
// (one, three and one value per cell); copies beyond the evaluated cells keep their values.
template <int N>
void recordStepStart(const Model<N>& model, std::vector<double>& p0, std::vector<double>& s0,
                     std::vector<double>& t0) {
    const std::int64_t n = static_cast<std::int64_t>(std::min(
        {model.props.size(), model.primaryVariables().size() / N, p0.size(), s0.size() / 3, t0.size()}));
    forEachRange(n, [&](std::int64_t begin, std::int64_t end, int) {
        for (std::int64_t i = begin; i < end; ++i) {
            const std::size_t c = static_cast<std::size_t>(i);
            const CellProps<N>& p = model.props[c];
            p0[c] = model.primaryVariables()[c * N];
            t0[c] = p.temperature.value;
            for (std::size_t j = 0; j < 3; ++j) s0[c * 3 + j] = p.saturation[j].value;
        }
    });
}

// The changes of a cell over the step: |p - p0|, the largest |S - S0| of the three phases, |T - T0|.
template <int N>
StepChanges cellChanges(const Model<N>& model, const std::vector<double>& p0, const std::vector<double>& s0,
                        const std::vector<double>& t0, std::size_t c, bool thermal) {
    StepChanges d;
    d.pressure = std::fabs(model.primaryVariables()[c * N] - p0[c]);
    d.saturation = 0.0;
    for (std::size_t j = 0; j < 3; ++j)
        d.saturation = std::max(d.saturation, std::fabs(model.props[c].saturation[j].value - s0[c * 3 + j]));
    d.temperature = thermal ? std::fabs(model.props[c].temperature.value - t0[c]) : 0.0;
    return d;
}

// The pressure change exceeded in at most `pvFraction` of the field's pore volume, over the own
// cells (below ownedCells()) of every rank, the same for any number of ranks
// (valueExceededInFraction with the given reductions over the ranks).
template <int N, class SumOverRanks, class MaxOverRanks>
double pressureChangeExceededInFraction(const Model<N>& model, const std::vector<double>& p0,
                                        double pvFraction, SumOverRanks&& sumOverRanks,
                                        MaxOverRanks&& maxOverRanks) {
    const std::size_t owned =
        std::min({model.ownedCells(), model.primaryVariables().size() / N, p0.size(), model.cells.size()});
    std::vector<std::pair<double, double>> dp(owned);
    forEachRange(static_cast<std::int64_t>(owned), [&](std::int64_t begin, std::int64_t end, int) {
        for (std::int64_t i = begin; i < end; ++i) {
            const std::size_t c = static_cast<std::size_t>(i);
            dp[c] = {std::fabs(model.primaryVariables()[c * N] - p0[c]), model.cells[c].poreVolume};
        }
    });
    return valueExceededInFraction(dp, pvFraction, sumOverRanks, maxOverRanks);
}

// Largest |p - p0|, |S - S0| over the three phases and, with an energy equation, |T - T0| over the
// cells, against the step-start copies (one, three and one value per cell).
template <int N>
StepChanges stepChanges(const Model<N>& model, const std::vector<double>& p0, const std::vector<double>& s0,
                        const std::vector<double>& t0) {
    const std::int64_t n = static_cast<std::int64_t>(std::min(
        {model.props.size(), model.primaryVariables().size() / N, p0.size(), s0.size() / 3, t0.size()}));
    const bool thermal = model.layout().energy >= 0;
    StepChanges shared;
    shared.pressure = shared.saturation = shared.temperature = -std::numeric_limits<double>::infinity();
    forEachRange(n, [&](std::int64_t begin, std::int64_t end, int) {
        StepChanges local;
        local.pressure = local.saturation = local.temperature = -std::numeric_limits<double>::infinity();
        for (std::int64_t i = begin; i < end; ++i) {
            const StepChanges d = cellChanges<N>(model, p0, s0, t0, static_cast<std::size_t>(i), thermal);
            local.pressure = std::max(local.pressure, d.pressure);
            local.saturation = std::max(local.saturation, d.saturation);
            local.temperature = std::max(local.temperature, d.temperature);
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
void scaleRows(BlockPattern<N>& a, std::vector<double>& residual, const std::vector<double>& scales) {
    forEachRange(a.rows, [&](std::int64_t begin, std::int64_t end, int) {
        for (std::int64_t i = begin; i < end; ++i) {
            const double* s = scales.data() + static_cast<std::size_t>(i) * N;
            for (std::int32_t p = a.rowPtr[static_cast<std::size_t>(i)];
                 p < a.rowPtr[static_cast<std::size_t>(i) + 1]; ++p) {
                double* b = a.block(p);
                for (int r = 0; r < N; ++r)
                    for (int c = 0; c < N; ++c) b[r * N + c] *= s[r];
            }
            for (int r = 0; r < N; ++r)
                residual[static_cast<std::size_t>(i) * N + static_cast<std::size_t>(r)] *= s[r];
        }
    });
}

// The accumulation block of a cell from its property record: row = equation, column = unknown.
template <int N>
void accumulationBlock(const CellProps<N>& props, double* block) {
    for (int e = 0; e < N; ++e)
        for (int v = 0; v < N; ++v)
            block[e * N + v] = props.accumulation[static_cast<std::size_t>(e)].d[static_cast<std::size_t>(v)];
}

// True-IMPES weights: per cell the first row of the inverse of its accumulation block, divided by the
// row scales when the rows are scaled; (1, 0, ..., 0) when the inverse is not finite or the cell has
// no property record.
template <int N>
void trueImpesWeights(const Model<N>& model, std::int32_t cells, const std::vector<double>* scales,
                      std::vector<double>& weights) {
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

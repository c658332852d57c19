#pragma once
// The block-sparse layout of the Newton system: the pattern over the block structure that
// ModelBase::buildBlockStructure builds from the grid's connections and the wells' perforations, and
// the coupling of flow-measure derivatives into the pressure columns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/grid.hpp"
#include "model/block_position.hpp"
#include "model/cell_loop.hpp"
#include "model/model.hpp"
#include "solvers/block_system.hpp"

namespace zan {

template <int N>
void Model<N>::buildPattern(BlockPattern<N>& pattern) {
    buildBlockStructure(pattern.rows, pattern.rowPtr, pattern.colIdx, pattern.diagPos);
    faceFluxesGeneration = 0;  // the connections may have changed
    // A pattern of the same size (a schedule entry that kept the connections) is cleared on the team.
    const std::size_t values = pattern.colIdx.size() * static_cast<std::size_t>(N * N);
    if (pattern.values.size() != values) {
        pattern.values.assign(values, 0.0);
    } else {
        parallelForItems(pattern.rows, [&](int r) {
            const std::size_t b = static_cast<std::size_t>(N * N);
            std::fill(pattern.values.begin() + static_cast<std::ptrdiff_t>(pattern.rowPtr[r] * b),
                      pattern.values.begin() + static_cast<std::ptrdiff_t>(pattern.rowPtr[r + 1] * b), 0.0);
        });
    }

    const std::vector<double> weights(static_cast<std::size_t>(nComponents), 1.0 / nComponents);
    const auto factors = fluid->surfaceVolumeFactors(0, weights.data());
    surfaceFactors_.resize(factors.size());
    for (std::size_t c = 0; c < factors.size(); ++c)
        surfaceFactors_[c] = {factors[c][0], factors[c][1], factors[c][2]};
}

template <int N>
void Model<N>::addVelocityCoupling(BlockPattern<N>& pattern, int row, int cell, const double* dR) const {
    const std::int32_t self = blockPosition(pattern, row, cell);
    if (self >= 0) {
        double* b = pattern.block(self);
        const double dv = dVelocitySelf_[static_cast<std::size_t>(cell)];
        for (int i = 0; i < N; ++i) b[i * N] += dR[i] * dv;
    }
    const auto& start = grid.cellConnectionStart;
    for (std::int32_t e = start[static_cast<std::size_t>(cell)];
         e < start[static_cast<std::size_t>(cell) + 1]; ++e) {
        const CellConnection& cc =
            grid.connections[static_cast<std::size_t>(grid.cellConnections[static_cast<std::size_t>(e)])];
        const std::int32_t other = cc.cell1 == cell ? cc.cell2 : cc.cell1;
        const std::int32_t p = blockPosition(pattern, row, other);
        if (p < 0) continue;
        double* b = pattern.block(p);
        const double dv = dVelocityNeighbour_[static_cast<std::size_t>(e)];
        for (int i = 0; i < N; ++i) b[i * N] += dR[i] * dv;
    }
}

}  // namespace zan

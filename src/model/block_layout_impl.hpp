#pragma once
// The block-sparse layout of the Newton system: the pattern over the block structure that
// ModelBase::buildBlockStructure builds from the grid's connections and the wells' perforations, and
// the coupling of flow-measure derivatives into the pressure columns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/team_pages.hpp"
#include "grid/grid.hpp"
#include "model/block_position.hpp"
#include "model/cell_loop.hpp"
#include "model/model.hpp"
#include "solvers/block_system.hpp"

namespace zan {

namespace detail {

// True when two factor lists convert every component to the same surface volumes.
inline bool sameSurfaceFactors(const std::vector<SurfaceFactors>& a, const std::vector<SurfaceFactors>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t c = 0; c < a.size(); ++c)
        if (a[c].water != b[c].water || a[c].oil != b[c].oil || a[c].gas != b[c].gas) return false;
    return true;
}

}  // namespace detail

template <int N>
bool Model<N>::buildPattern(BlockPattern<N>& pattern, bool withValues) {
    const bool sameStructure =
        buildBlockStructure(pattern.rows, pattern.rowPtr, pattern.colIdx, pattern.diagPos);
    faceFluxesGeneration = 0;  // the connections may have changed
    // A pattern of the same size (a schedule entry that kept the connections) is cleared on the team;
    // a new one takes its storage faulted in by the team.
    const std::size_t values = pattern.colIdx.size() * static_cast<std::size_t>(N * N);
    if (!withValues) {
        std::vector<double>().swap(pattern.values);
    } else if (pattern.values.size() != values) {
        pattern.values.clear();
        reserveOnTeam(pattern.values, values);
        pattern.values.resize(values, 0.0);
    } else {
        parallelForItems(pattern.rows, [&](int r) {
            const std::size_t b = static_cast<std::size_t>(N * N);
            std::fill(pattern.values.begin() + static_cast<std::ptrdiff_t>(pattern.rowPtr[r] * b),
                      pattern.values.begin() + static_cast<std::ptrdiff_t>(pattern.rowPtr[r + 1] * b), 0.0);
        });
    }

    const std::vector<double> weights(static_cast<std::size_t>(nComponents), 1.0 / nComponents);
    auto regionFactors = [&](int region) {
        const auto factors = fluid->surfaceVolumeFactors(region, weights.data());
        std::vector<SurfaceFactors> out(factors.size());
        for (std::size_t c = 0; c < factors.size(); ++c)
            out[c] = {factors[c][0], factors[c][1], factors[c][2]};
        return out;
    };
    surfaceFactors_ = regionFactors(0);

    // PVT regions with surface densities of their own convert their cells' masses by their own factors.
    regionSurfaceFactors_.clear();
    // The largest region over chunks of the records on the team (a maximum in any order).
    int lastRegion = 0;
    balancedRows(static_cast<std::int32_t>(cells.size()), kModelParallelMinItems - 1,
                 [&](std::int32_t first, std::int32_t end) {
                     int largest = 0;
                     for (std::int32_t i = first; i < end; ++i)
                         largest = std::max(largest, cells[static_cast<std::size_t>(i)].pvtRegion);
#pragma omp critical(zan_model_region_reduce)
                     lastRegion = std::max(lastRegion, largest);
                 });
    bool differ = false;
    std::vector<std::vector<SurfaceFactors>> table(static_cast<std::size_t>(lastRegion) + 1);
    table[0] = surfaceFactors_;
    for (int r = 1; r <= lastRegion; ++r) {
        table[static_cast<std::size_t>(r)] = regionFactors(r);
        differ = differ || !detail::sameSurfaceFactors(table[static_cast<std::size_t>(r)], surfaceFactors_);
    }
    if (differ) regionSurfaceFactors_ = std::move(table);
    listCrossingConnections();
    return sameStructure;
}

template <int N>
void Model<N>::rebuildPatternForWells(BlockPattern<N>& pattern) {
    const std::uint64_t records = faceFluxesGeneration;
    if (buildPattern(pattern) && crossingConnections_.empty()) faceFluxesGeneration = records;
}

template <int N>
void Model<N>::listCrossingConnections() {
    crossingConnections_.clear();
    crossings_.clear();
    crossingOf_.clear();
    regionCrossingGain_.clear();
    if (regionSurfaceFactors_.empty()) return;
    // Surface volume per unit mass of a component in a cell's region (0 when it has none).
    const auto volumePerMass = [&](std::size_t cell, std::size_t c) {
        const std::vector<SurfaceFactors>& f = cellSurfaceFactors(cell);
        return c < f.size() ? f[c].water + f[c].oil + f[c].gas : 0.0;
    };
    const std::size_t nConnections = grid.connections.size();
    for (std::size_t k = 0; k < nConnections; ++k) {
        const CellConnection& connection = grid.connections[k];
        const std::size_t a = static_cast<std::size_t>(connection.cell1);
        const std::size_t b = static_cast<std::size_t>(connection.cell2);
        if (detail::sameSurfaceFactors(cellSurfaceFactors(a), cellSurfaceFactors(b))) continue;
        CrossingTerms<N> t;
        for (std::size_t c = 0; c < static_cast<std::size_t>(N); ++c) {
            const double va = volumePerMass(a, c);
            const double vb = volumePerMass(b, c);
            // rho_s(b) / rho_s(a) = va / vb for what crosses from a into b.
            if (va > 0.0 && vb > 0.0) {
                t.intoSecond[c] = va / vb - 1.0;
                t.intoFirst[c] = vb / va - 1.0;
            }
        }
        if (crossingOf_.empty()) crossingOf_.assign(nConnections, -1);
        crossingOf_[k] = static_cast<std::int32_t>(crossingConnections_.size());
        crossingConnections_.push_back(static_cast<std::int32_t>(k));
        crossings_.push_back(t);
    }
    if (!crossingConnections_.empty()) regionCrossingGain_.assign(static_cast<std::size_t>(nComponents), 0.0);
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

#pragma once
// The block-sparse layout of the Newton system: the pattern built from the grid's connections and the
// wells' perforations, the per-connection block positions, the flow-measure weights of the cell faces
// and the coupling of flow-measure derivatives into the pressure columns.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "grid/grid.hpp"
#include "model/block_position.hpp"
#include "model/model.hpp"
#include "solvers/block_system.hpp"

namespace zan {

template <int N>
void Model<N>::buildPattern(BlockPattern<N>& pattern) {
    const int n = grid.activeCount();
    const auto& conns = grid.connections;
    std::vector<std::vector<std::int32_t>> adj(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) adj[static_cast<std::size_t>(c)].push_back(c);
    for (const CellConnection& cc : conns) {
        adj.at(static_cast<std::size_t>(cc.cell1)).push_back(cc.cell2);
        adj.at(static_cast<std::size_t>(cc.cell2)).push_back(cc.cell1);
    }
    // The eliminated bottom-hole pressure couples all perforated cells of a well with each other.
    for (const Well& well : wells)
        for (const Perforation& a : well.perforations)
            for (const Perforation& b : well.perforations)
                adj.at(static_cast<std::size_t>(a.cell)).push_back(b.cell);

    if (chem.surfactantOn() && implicitVelocity_) {
        // Capillary-number terms depend on the neighbours' flow measures: couple two rings.
        std::vector<std::vector<std::int32_t>> nb(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) nb[static_cast<std::size_t>(c)].push_back(c);
        for (const CellConnection& cc : conns) {
            nb[static_cast<std::size_t>(cc.cell1)].push_back(cc.cell2);
            nb[static_cast<std::size_t>(cc.cell2)].push_back(cc.cell1);
        }
        for (int c = 0; c < n; ++c) {
            auto& row = adj[static_cast<std::size_t>(c)];
            for (std::int32_t k : nb[static_cast<std::size_t>(c)]) {
                const auto& ring = nb[static_cast<std::size_t>(k)];
                row.insert(row.end(), ring.begin(), ring.end());
            }
        }
        for (const Well& well : wells)
            for (const Perforation& a : well.perforations)
                for (const Perforation& b : well.perforations) {
                    const auto& ring = nb.at(static_cast<std::size_t>(b.cell));
                    auto& row = adj[static_cast<std::size_t>(a.cell)];
                    row.insert(row.end(), ring.begin(), ring.end());
                }
    }

    pattern.rows = n;
    pattern.rowPtr.assign(static_cast<std::size_t>(n) + 1, 0);
    pattern.colIdx.clear();
    for (int c = 0; c < n; ++c) {
        auto& row = adj[static_cast<std::size_t>(c)];
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
        pattern.colIdx.insert(pattern.colIdx.end(), row.begin(), row.end());
        pattern.rowPtr[static_cast<std::size_t>(c) + 1] = static_cast<std::int32_t>(pattern.colIdx.size());
    }
    pattern.diagPos.resize(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) pattern.diagPos[static_cast<std::size_t>(c)] = blockPosition(pattern, c, c);
    pattern.values.assign(pattern.colIdx.size() * static_cast<std::size_t>(N * N), 0.0);

    const std::size_t nConn = conns.size();
    faces_.blockFirstSecond.resize(nConn);
    faces_.blockSecondFirst.resize(nConn);
    for (std::size_t k = 0; k < nConn; ++k) {
        faces_.blockFirstSecond[k] = blockPosition(pattern, conns[k].cell1, conns[k].cell2);
        faces_.blockSecondFirst[k] = blockPosition(pattern, conns[k].cell2, conns[k].cell1);
    }
    upwind.assign(3 * nConn, 0);

    const std::vector<double> weights(static_cast<std::size_t>(nComponents), 1.0 / nComponents);
    const auto factors = fluid->surfaceVolumeFactors(0, weights.data());
    surfaceFactors_.resize(factors.size());
    for (std::size_t c = 0; c < factors.size(); ++c)
        surfaceFactors_[c] = {factors[c][0], factors[c][1], factors[c][2]};
}

template <int N>
void Model<N>::computeVelocityWeights() {
    const int n = grid.activeCount();
    const auto& start = grid.cellConnectionStart;
    const std::size_t entries = grid.cellConnections.size();
    faceVelocityWeights_.assign(entries, 0.0);
    if (n == 0 || start.size() != static_cast<std::size_t>(n) + 1) return;

    // Per-axis sums of the distances from each cell centre to its face centres, boundary faces included.
    std::vector<Vec3> sums(static_cast<std::size_t>(n), Vec3{0.0, 0.0, 0.0});
    auto addFace = [&](int cell, const Vec3& face) {
        const Vec3& c = grid.centres[static_cast<std::size_t>(cell)];
        Vec3& s = sums[static_cast<std::size_t>(cell)];
        for (int a = 0; a < 3; ++a) s[a] += std::fabs(face[a] - c[a]);
    };
    for (int i = 0; i < n; ++i)
        for (std::int32_t e = start[static_cast<std::size_t>(i)]; e < start[static_cast<std::size_t>(i) + 1];
             ++e)
            addFace(
                i,
                grid.connections[static_cast<std::size_t>(grid.cellConnections[static_cast<std::size_t>(e)])]
                    .centre);
    for (const BoundaryFace& f : grid.boundaryFaces)
        if (f.cell >= 0 && f.cell < n) addFace(f.cell, f.centre);

    for (int i = 0; i < n; ++i) {
        const Vec3& c = grid.centres[static_cast<std::size_t>(i)];
        const Vec3& s = sums[static_cast<std::size_t>(i)];
        for (std::int32_t e = start[static_cast<std::size_t>(i)]; e < start[static_cast<std::size_t>(i) + 1];
             ++e) {
            const CellConnection& cc =
                grid.connections[static_cast<std::size_t>(grid.cellConnections[static_cast<std::size_t>(e)])];
            if (!(cc.area > 0.0)) continue;
            double d = 0.0;
            for (int a = 0; a < 3; ++a)
                if (s[a] > 0.0) d += std::fabs(cc.centre[a] - c[a]) / s[a];
            faceVelocityWeights_[static_cast<std::size_t>(e)] = d / (cc.area * cc.area);
        }
    }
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

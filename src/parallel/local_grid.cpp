#include "parallel/local_grid.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zan::parallel {

namespace {

template <class T>
std::vector<T> pick(const std::vector<T>& whole, const std::vector<std::int32_t>& local) {
    std::vector<T> out;
    if (whole.empty()) return out;
    out.reserve(local.size());
    for (const std::int32_t c : local) out.push_back(whole[static_cast<std::size_t>(c)]);
    return out;
}

}  // namespace

std::vector<std::int32_t> localOrder(const RankCells& cells) {
    std::vector<std::int32_t> local = cells.owned;
    local.insert(local.end(), cells.ghosts.begin(), cells.ghosts.end());
    return local;
}

Grid localGrid(const Grid& whole, const std::vector<std::int32_t>& local, std::int32_t owned,
               const std::vector<std::int32_t>& inactiveBlocks) {
    if (!whole.hybridParents.empty() || !whole.hybridRing.empty())
        throw std::invalid_argument("local grid: a grid with hybrid refinement cannot be split over ranks");
    if (owned < 0 || static_cast<std::size_t>(owned) > local.size())
        throw std::invalid_argument("local grid: " + std::to_string(owned) + " own cells of " +
                                    std::to_string(local.size()));
    const std::int32_t activeCount = whole.activeCount();
    // Local index of every whole-grid active cell, -1 off the rank.
    std::vector<std::int32_t> toLocal(static_cast<std::size_t>(activeCount), -1);
    for (std::size_t i = 0; i < local.size(); ++i) {
        const std::int32_t c = local[i];
        if (c < 0 || c >= activeCount)
            throw std::invalid_argument("local grid: cell " + std::to_string(c) + " is outside the " +
                                        std::to_string(activeCount) + " active cells");
        if (toLocal[static_cast<std::size_t>(c)] >= 0)
            throw std::invalid_argument("local grid: cell " + std::to_string(c) + " is listed twice");
        toLocal[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(i);
    }

    Grid g;
    g.nx = whole.nx;
    g.ny = whole.ny;
    g.nz = whole.nz;
    g.dualHalf = whole.dualHalf;
    g.activeCells.reserve(local.size());
    for (const std::int32_t c : local)
        g.activeCells.push_back(whole.activeCells[static_cast<std::size_t>(c)]);
    // The lookup by global index, and the corners of the listed cells in its order.
    g.localIndex.reserve(local.size() + inactiveBlocks.size());
    for (std::size_t i = 0; i < local.size(); ++i)
        g.localIndex.push_back({g.activeCells[i], static_cast<std::int32_t>(i)});
    for (const std::int32_t b : inactiveBlocks) {
        if (b < 0 || b >= whole.cellCount())
            throw std::invalid_argument("local grid: block " + std::to_string(b) + " is outside the " +
                                        std::to_string(whole.cellCount()) + " cells");
        if (whole.activeOf(b) < 0) g.localIndex.push_back({b, -1});
    }
    std::sort(g.localIndex.begin(), g.localIndex.end(),
              [](const Grid::LocalIndex& a, const Grid::LocalIndex& b) { return a.global < b.global; });
    g.localIndex.erase(std::unique(g.localIndex.begin(), g.localIndex.end(),
                                   [](const Grid::LocalIndex& a, const Grid::LocalIndex& b) {
                                       return a.global == b.global;
                                   }),
                       g.localIndex.end());
    if (!whole.corners.empty()) {
        g.corners.reserve(g.localIndex.size());
        for (const Grid::LocalIndex& e : g.localIndex) {
            const CellCorners* c = whole.cornersOf(e.global);
            if (c == nullptr) throw std::invalid_argument("local grid: the whole grid lacks corners");
            g.corners.push_back(*c);
        }
    }
    g.bulkVolume = pick(whole.bulkVolume, local);
    g.centres = pick(whole.centres, local);
    g.extents = pick(whole.extents, local);
    g.ringCentreRadius = whole.ringCentreRadius;
    g.ringRadii = whole.ringRadii;
    g.sectorAngles = whole.sectorAngles;

    const bool centres = whole.connectionCentres.size() == whole.connections.size();
    // The connections with an own end, counted first: the lists then take their room once.
    const auto kept = [&](const CellConnection& c, std::int32_t& a, std::int32_t& b) {
        a = toLocal[static_cast<std::size_t>(c.cell1)];
        b = toLocal[static_cast<std::size_t>(c.cell2)];
        return a >= 0 && b >= 0 && (a < owned || b < owned);
    };
    std::size_t count = 0;
    for (const CellConnection& c : whole.connections) {
        std::int32_t a = 0, b = 0;
        if (kept(c, a, b)) ++count;
    }
    g.connections.reserve(count);
    if (centres) g.connectionCentres.reserve(count);
    for (std::size_t k = 0; k < whole.connections.size(); ++k) {
        CellConnection c = whole.connections[k];
        std::int32_t a = 0, b = 0;
        if (!kept(c, a, b)) continue;
        c.cell1 = a;
        c.cell2 = b;
        g.connections.push_back(c);
        if (centres) g.connectionCentres.push_back(whole.connectionCentres[k]);
        if (c.kind == ConnectionKind::NonNeighbour) ++g.nonNeighbourCount;
    }
    for (BoundaryFace f : whole.boundaryFaces) {
        const std::int32_t a = toLocal[static_cast<std::size_t>(f.cell)];
        if (a < 0 || a >= owned) continue;
        f.cell = a;
        g.boundaryFaces.push_back(f);
    }
    g.indexConnections();
    return g;
}

std::vector<CellStatic> localCells(const std::vector<CellStatic>& whole,
                                   const std::vector<std::int32_t>& local) {
    std::vector<CellStatic> out;
    out.reserve(local.size());
    for (const std::int32_t c : local) {
        if (c < 0 || static_cast<std::size_t>(c) >= whole.size())
            throw std::invalid_argument("local cells: cell " + std::to_string(c) + " is outside the " +
                                        std::to_string(whole.size()) + " cell records");
        out.push_back(whole[static_cast<std::size_t>(c)]);
    }
    return out;
}

}  // namespace zan::parallel

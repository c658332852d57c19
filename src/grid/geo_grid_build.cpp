// The grid build for geological models: activity rules and pore volumes, face and MULTREGT
// multipliers, pinch-out connections, the NNC keyword merge, EDITNNC multipliers, the NONNC check and
// source transmissibilities.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "grid/cell_geometry.hpp"
#include "grid/geo_grid_input.hpp"
#include "grid/grid_threads.hpp"

namespace zan::geo {

namespace {

const Connectivity& defaultConnectivity() {
    static const Connectivity record;
    return record;
}

double at(const std::vector<double>& v, std::size_t c, double fallback) {
    return v.empty() ? fallback : v[c];
}

// Per-cell inputs hold nothing or one value per cell; any other length would be read out of bounds.
template <class V>
void requireCells(const V& v, std::size_t n, const char* name) {
    if (!v.empty() && v.size() != n)
        throw std::runtime_error(std::string("geology import: ") + name + " has " + std::to_string(v.size()) +
                                 " values for " + std::to_string(n) + " cells");
}

bool applies(const MultregtRecord& r, std::int32_t direction, bool nonNeighbour) {
    return (r.directions & (1 << direction)) != 0 && (r.nncMode == 0 || r.nncMode != (nonNeighbour ? 2 : 1));
}

std::uint64_t pairKey(std::int32_t a, std::int32_t b) {
    const auto lo = static_cast<std::uint32_t>(std::min(a, b)),
               hi = static_cast<std::uint32_t>(std::max(a, b));
    return (std::uint64_t(lo) << 32) | hi;
}

// Pair index over the grid's connections (global cells); the first connection of a pair keeps it.
std::unordered_map<std::uint64_t, std::size_t> pairIndex(const Grid& grid, std::size_t buckets) {
    std::unordered_map<std::uint64_t, std::size_t> index;
    index.reserve(buckets);
    for (std::size_t i = 0; i < grid.connections.size(); ++i) {
        const CellConnection& c = grid.connections[i];
        index.emplace(pairKey(grid.activeCells[c.cell1], grid.activeCells[c.cell2]), i);
    }
    return index;
}

PlacedConnection newConnection(const Grid& grid, const EclCellState& state, std::int32_t a, std::int32_t b,
                               ConnectionKind kind, double trans) {
    PlacedConnection c;
    c.cell1 = grid.globalToActive[a];
    c.cell2 = grid.globalToActive[b];
    c.kind = kind;
    c.trans = trans;
    for (int d = 0; d < 3; ++d) c.centre[d] = 0.5 * (state.centres[a][d] + state.centres[b][d]);
    return c;
}

}  // namespace

MultregtIndex indexMultregt(const Connectivity& c, std::size_t cells) {
    MultregtIndex index;
    for (const MultregtRecord& r : c.multregt) {
        const auto it = c.regionArrays.find(r.regionSet);
        if (it == c.regionArrays.end() || it->second.size() != cells)
            throw std::runtime_error("MULTREGT: region set " + r.regionSet + " missing");
        MultregtSet& set = index[r.regionSet];
        set.regions = &it->second;
        const auto list = [&](std::int32_t region) {
            if (region >= 0) return std::set<std::int32_t>{region};
            return std::set<std::int32_t>(it->second.begin(), it->second.end());
        };
        const std::set<std::int32_t> first = list(r.region1), second = list(r.region2);
        if (first.size() == 1 && second.size() == 1 && *first.begin() == *second.begin()) {
            set.sameRegion[*first.begin()] = &r;
            continue;
        }
        for (const std::int32_t a : first)
            for (const std::int32_t b : second)
                if (a != b) set.pairs[{std::min(a, b), std::max(a, b)}] = &r;
    }
    return index;
}

double regionMultiplier(const MultregtIndex& index, std::int32_t a, std::int32_t b, std::int32_t direction,
                        bool nonNeighbour) {
    double factor = 1.0;
    for (const auto& [name, set] : index) {
        const std::int32_t ra = (*set.regions)[a], rb = (*set.regions)[b];
        const std::int32_t lo = std::min(ra, rb), hi = std::max(ra, rb);
        const auto take = [&](const MultregtRecord* r) {
            if (applies(*r, direction, nonNeighbour)) factor *= r->multiplier;
        };
        if (lo != hi) {
            const auto p = set.pairs.find({lo, hi});
            if (p != set.pairs.end()) take(p->second);
        }
        const auto s = set.sameRegion.find(lo);
        if (s != set.sameRegion.end()) take(s->second);
        if (hi != lo) {
            const auto t = set.sameRegion.find(hi);
            if (t != set.sameRegion.end()) take(t->second);
        }
    }
    return factor;
}

std::function<double(std::int32_t, std::int32_t, std::int32_t, bool)> multiplierHook(
    const Connectivity& c, const MultregtIndex& index) {
    const auto* faces = &c.faceMultipliers;
    const auto* regions = &index;
    const bool hasFaces = std::any_of(faces->begin(), faces->end(), [](const auto& v) { return !v.empty(); });
    return [faces, regions, hasFaces](std::int32_t a, std::int32_t b, std::int32_t direction, bool nnc) {
        double face = 1.0;
        if (hasFaces) {
            const std::vector<double>& plus = (*faces)[2 * direction];
            const std::vector<double>& minus = (*faces)[2 * direction + 1];
            if (!plus.empty()) face *= plus[a];
            if (!minus.empty()) face *= minus[b];
        }
        return face * regionMultiplier(*regions, a, b, direction, nnc);
    };
}

double verticalHalfTransmissibility(const EclGridInput& input, const Grid::BuildInput& build,
                                    const std::vector<Vec3>& centres, std::int32_t cell, int side,
                                    double& geomFactor) {
    const FacePoints points = faceCorners(input.corners[cell], 2, side);
    const FaceGeometry face = faceAreaVector(points);
    Vec3 f = face.centroid;
    if (build.transScheme == 1) {
        f = {0.0, 0.0, 0.0};
        for (const Vec3& p : points)
            for (int d = 0; d < 3; ++d) f[d] += 0.25 * p[d];
    }
    Vec3 d{}, a = face.areaVector;
    for (int k = 0; k < 3; ++k) d[k] = f[k] - centres[cell][k];
    const double ad = a[0] * d[0] + a[1] * d[1] + a[2] * d[2];
    if (ad < 0.0)
        for (double& v : a) v = -v;
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    geomFactor = dd > 0.0 ? std::abs(ad) / dd : 0.0;
    if (build.transScheme == 1) return geomFactor * at(build.permK, cell, 0.0);
    if (!(dd > 0.0)) return 0.0;
    const double ntg = at(build.netToGross, cell, 1.0);
    return (a[0] * d[0] * at(build.permI, cell, 0.0) * ntg + a[1] * d[1] * at(build.permJ, cell, 0.0) * ntg +
            a[2] * d[2] * at(build.permK, cell, 0.0)) /
           dd;
}

std::int32_t addPinchOutConnections(const EclGridInput& input, const Grid::BuildInput& build,
                                    const Connectivity& c, const EclCellState& state,
                                    const MultregtIndex& index, Grid& grid, std::int32_t* acrossActnum) {
    if (acrossActnum) *acrossActnum = 0;
    if (!c.pinchOn || c.sourceTransmissibilities) return 0;
    const std::int32_t nx = input.nx, ny = input.ny, nz = input.nz;
    const std::int32_t layer = nx * ny;
    const std::vector<double>& zPlus = c.faceMultipliers[4];
    const std::vector<double>& zMinus = c.faceMultipliers[5];
    const auto active = [&](std::int32_t g) { return grid.globalToActive[g] >= 0; };
    const auto bridgeable = [&](std::int32_t g) {
        switch (state.status[g]) {
            case kCellActnum:
                if (!c.pinchedOutCells.empty()) return false;
                [[fallthrough]];
            case kCellZeroPoreVolume:
                return c.pinchGap || c.pinchThreshold > state.thickness[g];
            case kCellMinPoreVolume:
                return !c.noPinchAcrossMinPv;
            case kCellPinched:
                return true;
            default:
                return false;
        }
    };
    std::vector<PlacedConnection> made;
    for (std::int32_t j = 0; j < ny; ++j) {
        for (std::int32_t i = 0; i < nx; ++i) {
            const std::int32_t column = i + nx * j;
            std::int32_t k = 0;
            while (k < nz && !active(column + layer * k)) ++k;
            while (k < nz) {
                std::int32_t m = k + 1;
                while (m < nz && !active(column + layer * m)) ++m;
                if (m >= nz) break;
                const std::int32_t u = column + layer * k, l = column + layer * m;
                bool ok = m > k + 1, gapOnly = false;
                double gap = 0.0;
                for (std::int32_t g = k + 1; ok && g < m; ++g) {
                    const std::int32_t cell = column + layer * g;
                    gap += std::max(state.thickness[cell], 0.0);
                    ok = bridgeable(cell);
                    gapOnly = gapOnly || (state.status[cell] == kCellActnum &&
                                          !(c.pinchThreshold > state.thickness[cell]));
                }
                if (ok && !(gap > c.pinchMaxGap)) {
                    if (gapOnly && acrossActnum) ++*acrossActnum;
                    double gu = 0.0, gl = 0.0, gt = 0.0;
                    const double tu = verticalHalfTransmissibility(input, build, state.centres, u, 1, gu);
                    const double tl = verticalHalfTransmissibility(input, build, state.centres, l, 0, gl);
                    double r = -1.0;
                    if (tu > 0.0 && tl > 0.0) {
                        r = 1.0 / tu + 1.0 / tl;
                        for (std::int32_t g = k + 1; c.pinchAll && g < m; ++g) {
                            const std::int32_t cell = column + layer * g;
                            const double top =
                                verticalHalfTransmissibility(input, build, state.centres, cell, 0, gt);
                            const double bottom =
                                verticalHalfTransmissibility(input, build, state.centres, cell, 1, gt);
                            if (!(top > 0.0 && bottom > 0.0)) {
                                r = -1.0;
                                break;
                            }
                            r += 1.0 / top + 1.0 / bottom;
                        }
                    }
                    const auto faceFactor = [&](std::int32_t upper, std::int32_t lower) {
                        return at(build.transK, upper, 1.0) * at(zPlus, upper, 1.0) * at(zMinus, lower, 1.0);
                    };
                    double mult = faceFactor(u, l);
                    if (c.pinchMultzAll) {
                        mult = std::numeric_limits<double>::infinity();
                        for (std::int32_t g = k; g < m; ++g)
                            mult = std::min(mult, faceFactor(column + layer * g, column + layer * (g + 1)));
                    }
                    mult *= regionMultiplier(index, u, l, 2, true);
                    PlacedConnection conn;
                    conn.cell1 = grid.globalToActive[u];
                    conn.cell2 = grid.globalToActive[l];
                    conn.kind = ConnectionKind::NonNeighbour;
                    conn.trans = r > 0.0 ? mult / r : 0.0;
                    const FaceGeometry bottom = cellFace(input.corners[u], 2, 1);
                    const FaceGeometry top = cellFace(input.corners[l], 2, 0);
                    conn.area = 0.5 * (bottom.area + top.area);
                    for (int d = 0; d < 3; ++d) conn.centre[d] = 0.5 * (bottom.centroid[d] + top.centroid[d]);
                    conn.geomFactor1 = gu;
                    conn.geomFactor2 = gl;
                    made.push_back(conn);
                }
                k = m;
            }
        }
    }
    grid.appendConnections(made);
    return static_cast<std::int32_t>(made.size());
}

std::int32_t removeNonNeighbourConnections(Grid& grid) {
    std::vector<PlacedConnection> kept;
    kept.reserve(grid.connections.size());
    for (std::size_t k = 0; k < grid.connections.size(); ++k)
        if (grid.connections[k].kind != ConnectionKind::NonNeighbour)
            kept.push_back(grid.placedConnection(k));
    const auto removed = static_cast<std::int32_t>(grid.connections.size() - kept.size());
    grid.setConnections(kept);
    grid.indexConnections();
    grid.nonNeighbourCount = 0;
    return removed;
}

std::int32_t mergeKeywordNncs(const EclGridInput& input, const Connectivity& c, const EclCellState& state,
                              Grid& grid) {
    if (c.keywordNncs.empty() || c.sourceTransmissibilities) return 0;
    const std::int64_t n = std::int64_t(input.nx) * input.ny * input.nz;
    const auto index = pairIndex(grid, grid.connections.size());
    std::vector<PlacedConnection> made;
    std::int32_t applied = 0;
    for (const Nnc& e : c.keywordNncs) {
        if (e.cell1 < 0 || e.cell2 < 0 || e.cell1 >= n || e.cell2 >= n) continue;
        if (grid.globalToActive[e.cell1] < 0 || grid.globalToActive[e.cell2] < 0) continue;
        const auto it = index.find(pairKey(e.cell1, e.cell2));
        if (it != index.end())
            grid.connections[it->second].trans += e.trans;
        else
            made.push_back(
                newConnection(grid, state, e.cell1, e.cell2, ConnectionKind::NonNeighbour, e.trans));
        ++applied;
    }
    grid.appendConnections(made);
    return applied;
}

std::int32_t applyNncMultipliers(const EclGridInput& input, const Connectivity& c, Grid& grid,
                                 std::int32_t* ignored) {
    *ignored = 0;
    if (c.nncMultipliers.empty() || c.sourceTransmissibilities) return 0;
    // Entries of one pair multiply together; a pair of cells next to each other in I, J or K is no
    // non-neighbour connection, whatever the grid makes of it.
    const std::int64_t nx = input.nx, layer = std::int64_t(input.nx) * input.ny;
    const auto neighbours = [&](std::int64_t a, std::int64_t b) {
        const std::int64_t di = std::abs(a % nx - b % nx),
                           dj = std::abs((a / nx) % input.ny - (b / nx) % input.ny),
                           dk = std::abs(a / layer - b / layer);
        return di + dj + dk == 1;
    };
    std::unordered_map<std::uint64_t, double> factors;
    for (const NncMultiplier& e : c.nncMultipliers) {
        if (neighbours(e.cell1, e.cell2)) continue;
        const auto [it, added] = factors.emplace(pairKey(e.cell1, e.cell2), e.multiplier);
        if (!added) it->second *= e.multiplier;
    }
    std::unordered_map<std::uint64_t, bool> found;
    for (CellConnection& conn : grid.connections) {
        if (conn.kind == ConnectionKind::MatrixFracture) continue;
        const std::uint64_t key = pairKey(grid.activeCells[conn.cell1], grid.activeCells[conn.cell2]);
        if (const auto it = factors.find(key); it != factors.end()) {
            conn.trans *= it->second;
            found[key] = true;
        }
    }
    std::int32_t applied = 0;
    for (const NncMultiplier& e : c.nncMultipliers)
        (!neighbours(e.cell1, e.cell2) && found.count(pairKey(e.cell1, e.cell2)) != 0 ? applied : *ignored) +=
            1;
    return applied;
}

SourceCounts applySourceTransmissibilities(const EclGridInput& input, const Connectivity& c,
                                           const EclCellState& state, Grid& grid) {
    SourceCounts counts;
    if (!c.sourceTransmissibilities) return counts;
    const std::int32_t nx = input.nx, ny = input.ny, nz = input.nz;
    const std::int64_t n = std::int64_t(nx) * ny * nz, layer = std::int64_t(nx) * ny;
    const std::size_t existing = grid.connections.size();
    const auto index = pairIndex(grid, 2 * existing);
    std::vector<char> used(existing, 0);
    std::vector<PlacedConnection> made;
    const auto apply = [&](std::int64_t a, std::int64_t b, double value, ConnectionKind kind) {
        if (grid.globalToActive[a] < 0 || grid.globalToActive[b] < 0) return;
        if (c.noNonNeighbours && kind == ConnectionKind::NonNeighbour) return;
        const auto it = index.find(pairKey(std::int32_t(a), std::int32_t(b)));
        if (it != index.end()) {
            CellConnection& conn = grid.connections[it->second];
            conn.trans = used[it->second] ? conn.trans + value : value;
            used[it->second] = 1;
            ++counts.used;
        } else if (value > 0.0) {
            made.push_back(newConnection(grid, state, std::int32_t(a), std::int32_t(b), kind, value));
            ++counts.added;
        }
    };
    for (std::int64_t g = 0; g < n; ++g) {
        if (grid.globalToActive[g] < 0) continue;
        const std::int64_t i = g % nx, j = (g / nx) % ny, k = g / layer;
        if (i + 1 < nx && !c.tranX.empty()) apply(g, g + 1, c.tranX[g], ConnectionKind::AlongI);
        if (j + 1 < ny && !c.tranY.empty()) apply(g, g + nx, c.tranY[g], ConnectionKind::AlongJ);
        if (k + 1 < nz && !c.tranZ.empty()) {
            std::int64_t below = g + layer;
            while (below < n && grid.globalToActive[below] < 0) below += layer;
            if (below < n)
                apply(g, below, c.tranZ[g],
                      below == g + layer ? ConnectionKind::AlongK : ConnectionKind::NonNeighbour);
        }
    }
    for (const Nnc& e : c.sourceNncs) {
        if (e.cell1 >= 0 && e.cell2 >= 0 && e.cell1 < n && e.cell2 < n)
            apply(e.cell1, e.cell2, e.trans, ConnectionKind::NonNeighbour);
    }
    for (std::size_t i = 0; i < existing; ++i) {
        if (used[i] || grid.connections[i].kind == ConnectionKind::MatrixFracture) continue;
        grid.connections[i].trans = 0.0;
        ++counts.missing;
    }
    grid.appendConnections(made);
    return counts;
}

GridImportStats buildEclipseGrid(const EclGridInput& input, Grid& grid, std::vector<double>* poreVolumes) {
    const Connectivity& c = input.connectivity ? *input.connectivity : defaultConnectivity();
    const std::int64_t n64 = std::int64_t(input.nx) * input.ny * input.nz;
    if (input.nx < 0 || input.ny < 0 || input.nz < 0 || std::int64_t(input.corners.size()) != n64)
        throw std::runtime_error("geology import: corner array size mismatch");
    if (n64 > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("geology import: grid too large");
    const std::size_t n = static_cast<std::size_t>(n64);
    requireCells(input.actnum, n, "ACTNUM");
    requireCells(input.poro, n, "PORO");
    requireCells(input.ntg, n, "NTG");
    requireCells(input.porv, n, "PORV");
    requireCells(c.pinchedOutCells, n, "the pinched-out cell list");
    requireCells(c.minPoreVolumeCells, n, "MINPV");
    requireCells(c.tranX, n, "TRANX");
    requireCells(c.tranY, n, "TRANY");
    requireCells(c.tranZ, n, "TRANZ");
    for (const auto& v : c.faceMultipliers) requireCells(v, n, "a face multiplier array");

    GridImportStats stats;
    stats.cells = static_cast<std::int32_t>(n);
    EclCellState state;
    state.bulkVolume.resize(n);
    state.thickness.resize(n);
    state.poreVolume.resize(n);
    state.centres.resize(n);
    state.status.assign(n, kCellActive);
    state.active.assign(n, 1);
    // Each cell's geometry on its own, on the team; the grid build below takes these volumes and
    // centres instead of computing them again.
    forEachChunk(n, gridChunks(n), [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g) {
            const CellCorners& k = input.corners[g];
            const VolumeCentroid vc = cellVolumeCentroid(k);
            state.bulkVolume[g] = vc.volume;
            state.centres[g] = input.buildInput.transScheme == 1 ? cornerMean(k) : vc.centroid;
            double t = 0.0;
            for (int p = 0; p < 4; ++p) t += 0.25 * (k[p + 4][2] - k[p][2]);
            state.thickness[g] = t;
            const double given = at(input.porv, g, std::numeric_limits<double>::quiet_NaN());
            state.poreVolume[g] = std::abs(given) <= std::numeric_limits<double>::max()
                                      ? given
                                      : vc.volume * at(input.poro, g, 0.0) * at(input.ntg, g, 1.0);
        }
    });
    for (std::size_t g = 0; g < n; ++g) {
        const double pv = state.poreVolume[g];
        const double minPv = c.minPoreVolumeCells.empty() ? c.minPoreVolume : c.minPoreVolumeCells[g];
        std::int32_t& s = state.status[g];
        if (!c.pinchedOutCells.empty() && c.pinchedOutCells[g] != 0)
            s = kCellPinched, ++stats.inactivePinched;
        else if (!input.actnum.empty() && input.actnum[g] == 0)
            s = kCellActnum, ++stats.inactiveActnum;
        else if (c.pinchOn && c.pinchThreshold > state.thickness[g])
            s = kCellPinched, ++stats.inactivePinched;
        else if (!(pv > 0.0) || state.bulkVolume[g] <= 1e-12)
            s = kCellZeroPoreVolume, ++stats.inactiveZeroPoreVolume;
        else if (minPv > 0.0 && pv < minPv)
            s = kCellMinPoreVolume, ++stats.inactiveMinPv;
        state.active[g] = s == kCellActive ? 1 : 0;
    }

    const MultregtIndex index = indexMultregt(c, n);
    Grid::BuildInput build = input.buildInput;
    const bool hasFaces = std::any_of(c.faceMultipliers.begin(), c.faceMultipliers.end(),
                                      [](const auto& v) { return !v.empty(); });
    if (hasFaces || !index.empty()) build.connectionMultiplier = multiplierHook(c, index);
    build.knownVolumes = &state.bulkVolume;
    build.knownCentres = &state.centres;
    grid.build(input.nx, input.ny, input.nz, input.corners, state.active, build, 0.0);
    stats.nncFault = grid.nonNeighbourCount;

    if (c.noNonNeighbours) {
        // NONNC: a cell meets only its logical neighbours. The connections across faults and
        // displaced layers go, and no pinch-out or NNC-entry connection is made.
        stats.nncRemoved = removeNonNeighbourConnections(grid);
        stats.nncEntriesIgnored = static_cast<std::int32_t>(c.keywordNncs.size());
    } else {
        stats.nncPinch =
            addPinchOutConnections(input, build, c, state, index, grid, &stats.nncPinchAcrossActnum);
        stats.nncKeyword = mergeKeywordNncs(input, c, state, grid);
    }
    stats.nncEdited = applyNncMultipliers(input, c, grid, &stats.nncEditsIgnored);
    const SourceCounts source = applySourceTransmissibilities(input, c, state, grid);
    stats.sourceUsed = source.used;
    stats.sourceMissing = source.missing;
    stats.sourceAdded = source.added;

    stats.active = grid.activeCount();
    for (std::size_t a = 0; a < grid.activeCells.size(); ++a) {
        stats.bulkVolume += grid.bulkVolume[a];
        stats.poreVolume += state.poreVolume[grid.activeCells[a]];
    }
    if (poreVolumes) *poreVolumes = state.poreVolume;
    return stats;
}

}  // namespace zan::geo

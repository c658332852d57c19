/*
 * Turns corner-point cells into the active grid: volumes and centres, a dense numbering of the
 * active cells, their connections and boundary faces, and an index from cell to connections.
 * Grid::build checks its input, then numbers the active cells, since the column passes and the
 * matrix-fracture links look cells up through that numbering. The passes run on one thread or in
 * chunks whose lists are joined in a fixed order. connectionCentres holds the centre of the
 * connection at the same position in connections. addConnection and setConnections leave the
 * per-cell index untouched, so indexConnections has to follow them.
 */
#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/team_arrays.hpp"
#include "core/team_pages.hpp"
#include "grid/cell_geometry.hpp"
#include "grid/face_overlaps.hpp"
#include "grid/grid.hpp"
#include "grid/grid_threads.hpp"
#include "grid/transmissibility.hpp"
#include "grid/vec3.hpp"

namespace zan {

namespace {

// Per-cell input lists hold nothing or one entry (perEntry entries) per global cell; anything else
// would be read out of bounds.
void checkLength(const std::vector<double>& v, std::size_t n, std::size_t perEntry, const char* name) {
    if (!v.empty() && v.size() != n * perEntry) {
        throw std::runtime_error(std::string("Grid::build: ") + name + " must have " +
                                 (perEntry == 1 ? "" : std::to_string(perEntry) + " x ") +
                                 "nx*ny*nz values or none");
    }
}

// The activity list holds integers, which checkLength does not take, so only its size comes in and
// is tested separately. areaFactors carries eight values per cell: a grid of 10 cells needs 80 of
// them.
void checkInputLengths(const Grid::BuildInput& in, std::size_t n, std::size_t activitySize) {
    checkLength(in.permI, n, 1, "permI");
    checkLength(in.permJ, n, 1, "permJ");
    checkLength(in.permK, n, 1, "permK");
    checkLength(in.netToGross, n, 1, "netToGross");
    checkLength(in.transI, n, 1, "transI");
    checkLength(in.transJ, n, 1, "transJ");
    checkLength(in.transK, n, 1, "transK");
    checkLength(in.volumeMultiplier, n, 1, "volumeMultiplier");
    checkLength(in.areaFactors, n, 8, "areaFactors");
    if (activitySize != 0 && activitySize != n)
        throw std::runtime_error("Grid::build: activity must have nx*ny*nz values or none");
}

}  // namespace

// Takes over the caller's corner array without copying it, then hands the grid's own member to the
// overload below, whose address test then skips the copy as well.
void Grid::build(std::int32_t nxIn, std::int32_t nyIn, std::int32_t nzIn,
                 std::vector<CellCorners>&& cornersIn, const std::vector<std::int32_t>& activity,
                 const BuildInput& input, double minVolume) {
    // A caller may pass the grid's own corners to rebuild in place; the address test keeps the
    // vector from being moved onto itself.
    if (&cornersIn != &corners) corners = std::move(cornersIn);
    build(nxIn, nyIn, nzIn, corners, activity, input, minVolume);
}

void Grid::build(std::int32_t nxIn, std::int32_t nyIn, std::int32_t nzIn,
                 const std::vector<CellCorners>& cornersIn, const std::vector<std::int32_t>& activity,
                 const BuildInput& input, double minVolume) {
    nx = nxIn;
    ny = nyIn;
    nz = nzIn;
    // The product is formed in 64 bits, so 2000 x 2000 x 1000 = 4,000,000,000 does not wrap before
    // it is compared with the corner count. A negative dimension gives -1, which the next test
    // rejects even where two negative signs would cancel.
    const std::int64_t n64 = (nx < 0 || ny < 0 || nz < 0)
                                 ? -1
                                 : static_cast<std::int64_t>(nx) * static_cast<std::int64_t>(ny) * nz;
    if (n64 < 0 || static_cast<std::int64_t>(cornersIn.size()) != n64)
        throw std::runtime_error("Grid::build: corner array size mismatch");
    if (&cornersIn != &corners) corners = cornersIn;
    const std::size_t n = static_cast<std::size_t>(n64);

    // In a dual continuum the layers 0 to dualHalf-1 are the matrix and the layers from dualHalf
    // on the fracture. With dualHalf = 5 the grid must have 10 layers, and layer 2 pairs with
    // layer 7.
    dualHalf = input.dualHalf;
    if (dualHalf > 0 && nz != 2 * dualHalf)
        throw std::runtime_error("Grid::build: dual continuum needs 2 x dualHalf layers");
    checkInputLengths(input, n, activity.size());

    // An entry of -1 marks an inactive cell; the active test of the passes below rests on it.
    fillOnFreshPages(globalToActive, n, -1);
    activeCells.clear();
    bulkVolume.clear();
    centres.clear();
    extents.clear();

    // Volumes and centres of every cell, active or not: the half transmissibilities use them all.
    // Those the caller computed from the same corners are taken as they stand.
    const int chunks = gridChunks(n);
    // Caller-computed arrays of another size are ignored and the values computed anew, whereas the
    // lists tested by checkInputLengths raise an error.
    const bool knownVolumes = input.knownVolumes != nullptr && input.knownVolumes->size() == n;
    const bool knownCentres = input.knownCentres != nullptr && input.knownCentres->size() == n;
    std::vector<double> volumeComputed;
    std::vector<Vec3> centreComputed;
    // Filled when volumes have to be computed or scaled. Otherwise it stays empty, and that
    // emptiness later selects the caller's volumes.
    if (!knownVolumes || !input.volumeMultiplier.empty()) fillOnFreshPages(volumeComputed, n, 0.0);
    if (!knownCentres) {
        reserveOnTeam(centreComputed, n);
        centreComputed.resize(n);
    }
    if (!knownVolumes || !knownCentres || !input.volumeMultiplier.empty()) {
        forEachChunk(n, chunks, [&](int, std::size_t begin, std::size_t end) {
            for (std::size_t g = begin; g < end; ++g) {
                VolumeCentroid vc;
                // One call yields both volume and centroid, so it runs if either is missing; a
                // known volume then replaces the computed one. The multiplier applies in both
                // cases: a known volume of 100 with a multiplier of 0.5 is stored as 50.
                if (!knownVolumes || !knownCentres) vc = cellVolumeCentroid(corners[g]);
                if (knownVolumes) vc.volume = (*input.knownVolumes)[g];
                if (!volumeComputed.empty())
                    volumeComputed[g] =
                        input.volumeMultiplier.empty() ? vc.volume : vc.volume * input.volumeMultiplier[g];
                if (!knownCentres)
                    centreComputed[g] = input.transScheme == 1 ? cornerMean(corners[g]) : vc.centroid;
            }
        });
    }
    const std::vector<double>& volume = volumeComputed.empty() ? *input.knownVolumes : volumeComputed;
    const std::vector<Vec3>& centre = knownCentres ? *input.knownCentres : centreComputed;

    reserveFreshPages(activeCells, n);
    // Numbers the active cells in ascending global order, which is why the loop is serial. With
    // activity {1, 0, 1} and large enough volumes, globalToActive becomes {0, -1, 1} and
    // activeCells {0, 2}, each the inverse of the other.
    for (std::size_t g = 0; g < n; ++g) {
        if (!activity.empty() && activity[g] == 0) continue;
        // The volume here already includes the multiplier. The negated comparison also drops a
        // cell whose volume is NaN, and one exactly equal to minVolume.
        if (!(volume[g] > minVolume)) continue;
        globalToActive[g] = static_cast<std::int32_t>(activeCells.size());
        activeCells.push_back(static_cast<std::int32_t>(g));
    }
    const std::size_t activeTotal = activeCells.size();
    reserveOnTeam(centres, activeTotal);
    reserveOnTeam(extents, activeTotal);
    reserveFreshPages(bulkVolume, activeTotal);
    bulkVolume.resize(activeTotal);
    centres.resize(activeTotal);
    extents.resize(activeTotal);
    forEachChunk(activeTotal, chunks, [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t a = begin; a < end; ++a) {
            const auto g = static_cast<std::size_t>(activeCells[a]);
            bulkVolume[a] = volume[g];
            centres[a] = centre[g];
            for (int axis = 0; axis < 3; ++axis) {
                // An extent is the distance between the centroids of two opposite faces, so a
                // tilted cell is measured along its own direction and not by its bounding box.
                extents[a][axis] = vec::distance(cellFace(corners[g], axis, 0).centroid,
                                                 cellFace(corners[g], axis, 1).centroid);
            }
        }
    });

    connections.clear();
    connectionCentres.clear();
    boundaryFaces.clear();
    if (chunks == 1) {
        // About three faces per cell; the team's lists are joined into room of their exact size.
        connections.reserve(3 * activeCells.size() + activeCells.size() / 16);
        connectionCentres.reserve(connections.capacity());
    }
    nonNeighbourCount = 0;
    std::vector<std::int32_t> faceTable;
    // The table is allocated for the nine-point scheme alone; in other runs the builders and the
    // join receive a null pointer in its place.
    if (input.ninePoint != NinePoint::Off) faceTable.assign(3 * n, -1);
    std::vector<std::int32_t>* faceTableOut = input.ninePoint != NinePoint::Off ? &faceTable : nullptr;

    const std::size_t layer = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    // Global index with i running fastest, then j, then k. For nx = 4 and ny = 3, cell(1, 2, 1) =
    // 12 + 8 + 1 = 21. Adding or subtracting layer therefore moves one step in k.
    auto cell = [&](std::int32_t i, std::int32_t j, std::int32_t k) {
        return static_cast<std::size_t>(k) * layer + static_cast<std::size_t>(j) * nx + i;
    };
    auto active = [&](std::size_t g) { return globalToActive[g] >= 0; };

    // Vertical pass: per column, per layer the bottom face or the k connection, then the top face.
    auto verticalColumn = [&](ConnectionBuilder& builder, std::int32_t i, std::int32_t j) {
        for (std::int32_t k = 0; k < nz; ++k) {
            const std::size_t g = cell(i, j, k);
            if (!active(g)) continue;
            const auto gi = static_cast<std::int32_t>(g);
            // The tests on k stand before active(g + layer), so the last layer never reads past
            // the table. The matrix's last layer gets a boundary face although a cell follows:
            // with dualHalf = 3, layers 2 and 3 belong to different continua and are not vertical
            // neighbours.
            if ((dualHalf > 0 && k == dualHalf - 1) || k == nz - 1 || !active(g + layer)) {
                builder.addBoundaryFace(gi, 2, 1);
            } else if (builder.takesPart(k)) {
                const std::size_t below = g + layer;
                builder.addConnection(gi, static_cast<std::int32_t>(below), 2, cellFace(corners[g], 2, 1),
                                      cellFace(corners[below], 2, 0), false);
            }
            // Mirrors the test above for the upper side. k == 0 has to come first, because g -
            // layer would wrap around in unsigned arithmetic.
            if (k == 0 || (dualHalf > 0 && k == dualHalf) || !active(g - layer)) {
                builder.addBoundaryFace(gi, 2, 0);
            }
        }
    };

    // Horizontal passes along i (dir 0), then along j (dir 1).
    auto lateralColumn = [&](ConnectionBuilder& builder, OverlapWorkspace& work, int dir, std::int32_t i,
                             std::int32_t j) {
        // Columns at the low edge of the grid get their side-0 faces here. With a single column
        // along dir, the same column also gets the side-1 faces below.
        if ((dir == 0 ? i : j) == 0) {
            for (std::int32_t k = 0; k < nz; ++k) {
                if (active(cell(i, j, k)))
                    builder.addBoundaryFace(static_cast<std::int32_t>(cell(i, j, k)), dir, 0);
            }
        }
        // The last column has no neighbour along dir, so it receives its outer faces and returns
        // before an index beyond the grid is formed.
        const bool outside = dir == 0 ? i + 1 >= nx : j + 1 >= ny;
        if (outside) {
            for (std::int32_t k = 0; k < nz; ++k) {
                if (active(cell(i, j, k)))
                    builder.addBoundaryFace(static_cast<std::int32_t>(cell(i, j, k)), dir, 1);
            }
            return;
        }
        // Layer-matched grids join layer k with the same layer k of the next column, and an
        // inactive partner is skipped without a boundary face. Otherwise the face overlaps between
        // the two columns decide which cells connect.
        if (input.layerMatched == 1) {
            for (std::int32_t k = 0; k < nz; ++k) {
                const std::size_t a = cell(i, j, k);
                const std::size_t b = dir == 0 ? cell(i + 1, j, k) : cell(i, j + 1, k);
                if (!active(a) || !active(b) || !builder.takesPart(k)) continue;
                builder.addConnection(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), dir,
                                      cellFace(corners[a], dir, 1), cellFace(corners[b], dir, 0), false);
            }
        } else {
            addOverlapConnections(builder, i, j, dir, work);
        }
    };

    // Pass 0 vertical, 1 along i, 2 along j, each over the columns [begin, end) in (j, i) order.
    auto runPass = [&](ConnectionBuilder& builder, OverlapWorkspace& work, int pass, std::size_t begin,
                       std::size_t end) {
        for (std::size_t column = begin; column < end; ++column) {
            // Inverse of column = j * nx + i: with nx = 4, column 6 is i = 2, j = 1.
            const auto i = static_cast<std::int32_t>(column % static_cast<std::size_t>(nx));
            const auto j = static_cast<std::int32_t>(column / static_cast<std::size_t>(nx));
            if (pass == 0)
                verticalColumn(builder, i, j);
            else
                lateralColumn(builder, work, pass - 1, i, j);
        }
    };

    constexpr int kPasses = 3;
    if (chunks == 1) {
        ConnectionBuilder builder(*this, input, centre, faceTableOut);
        OverlapWorkspace work;
        // Each pass covers the whole grid before the next one starts. The threaded branch
        // reproduces this order, so both have to change together.
        for (int pass = 0; pass < kPasses; ++pass) runPass(builder, work, pass, 0, layer);
    } else {
        // Each thread builds its run of columns into its own lists, one per pass; joining them pass by
        // pass in column order gives the serial order. The connection multiplier hook is then called
        // from several threads at once, so it must not change shared state.
        std::vector<ConnectionLists> lists(static_cast<std::size_t>(kPasses * chunks));
        forEachChunk(layer, chunks, [&](int chunk, std::size_t begin, std::size_t end) {
            OverlapWorkspace work;
            const std::size_t cells = (end - begin) * static_cast<std::size_t>(nz);
            for (int pass = 0; pass < kPasses; ++pass) {
                // Lists are laid out pass by pass, then chunk by chunk: with 4 chunks, pass 1 of
                // chunk 2 uses list 6. The vector has its full size beforehand, so threads write
                // to different elements and nothing is reallocated under them.
                ConnectionLists& out = lists[static_cast<std::size_t>(pass * chunks + chunk)];
                out.connections.reserve(cells + cells / 16);
                out.centres.reserve(cells + cells / 16);
                ConnectionBuilder builder(*this, input, centre, faceTableOut, &out);
                runPass(builder, work, pass, begin, end);
            }
        });
        joinConnectionLists(*this, lists, faceTableOut);
    }

    // Has to follow the join, which is also given the face table.
    if (input.ninePoint != NinePoint::Off) addNinePoint(input, faceTable);

    if (dualHalf > 0) {
        // m is the number of matrix cells and also the offset to the fracture partner: in a 10 x
        // 10 grid with dualHalf = 5, cell 37 pairs with cell 537. sigmaK covers this half alone,
        // hence its own length check.
        const std::size_t m = layer * static_cast<std::size_t>(dualHalf);
        if (input.sigmaK.size() != m)
            throw std::runtime_error("Grid::build: dual continuum needs sigma*K per matrix cell");
        for (std::size_t g = 0; g < m; ++g) {
            if (!active(g) || !active(g + m)) continue;
            // sigma*K times the bulk volume, multiplier included, is the transmissibility. Zero,
            // negative and NaN results add no connection.
            const double t = input.sigmaK[g] * volume[g];
            if (!(t > 0.0)) continue;
            PlacedConnection c;
            c.cell1 = globalToActive[g];
            c.cell2 = globalToActive[g + m];
            c.kind = ConnectionKind::MatrixFracture;
            c.trans = t;
            c.centre = centre[g];
            addConnection(c);
        }
    }

    // Runs last, since the steps above append to connections and the index refers to positions in
    // that list.
    indexConnections();
}

// Cell numbers in extra are active indices, not global ones. The whole index is rebuilt once after
// the loop, so passing many connections in one call is cheaper than many calls.
void Grid::appendConnections(const std::vector<PlacedConnection>& extra) {
    const std::int32_t count = activeCount();
    for (const PlacedConnection& c : extra) {
        // Entries must join two different existing active cells; the per-cell index relies on it.
        if (c.cell1 < 0 || c.cell2 < 0 || c.cell1 == c.cell2 || c.cell1 >= count || c.cell2 >= count)
            continue;
        addConnection(c);
        if (c.kind == ConnectionKind::NonNeighbour) ++nonNeighbourCount;
    }
    indexConnections();
}

// Callers add a batch and then call indexConnections themselves. The resize must come before the
// push: with 5 connections and 3 centres the centres first grow to 5, then both lists to 6, which
// keeps the new centre at its own connection's position.
void Grid::addConnection(const PlacedConnection& c) {
    // Connections put into the list directly have no centre; theirs read as the origin.
    connectionCentres.resize(connections.size(), Vec3{});
    connections.push_back(c);
    connectionCentres.push_back(c.centre);
}

// Reunites a connection with its centre. An index past the end of connections throws, while a
// missing centre leaves the default one.
PlacedConnection Grid::placedConnection(std::size_t k) const {
    PlacedConnection c;
    static_cast<CellConnection&>(c) = connections.at(k);
    if (k < connectionCentres.size()) c.centre = connectionCentres[k];
    return c;
}

// Replaces the whole list. The centres are split off into their own array, and the caller must
// rebuild the index afterwards.
void Grid::setConnections(const std::vector<PlacedConnection>& list) {
    connections.assign(list.begin(), list.end());
    connectionCentres.resize(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) connectionCentres[k] = list[k].centre;
}

// Builds a compressed index: the connections of cell c are cellConnections from
// cellConnectionStart[c] up to, but not including, cellConnectionStart[c + 1]. For three cells
// joined as (0,1) and (1,2), the starts are {0, 1, 3, 4} and the entries {0, 0, 1, 1}. Each
// connection appears twice, once for either cell.
void Grid::indexConnections() {
    const std::size_t cells = activeCells.size();
    fillOnFreshPages(cellConnectionStart, cells + 1, 0);
    const int chunks = gridChunks(connections.size());
    if (chunks == 1) {
        for (const CellConnection& c : connections) {
            // Counts go one slot higher than the cell, so the running sum below turns them into
            // start positions in place.
            ++cellConnectionStart[static_cast<std::size_t>(c.cell1) + 1];
            ++cellConnectionStart[static_cast<std::size_t>(c.cell2) + 1];
        }
    } else {
        forEachChunk(connections.size(), chunks, [&](int, std::size_t begin, std::size_t end) {
            // The pointer is shifted by the same one slot. The increments are atomic because
            // connections in different chunks can share a cell.
            std::int32_t* count = cellConnectionStart.data() + 1;
            for (std::size_t idx = begin; idx < end; ++idx) {
                const CellConnection& c = connections[idx];
#pragma omp atomic
                ++count[c.cell1];
#pragma omp atomic
                ++count[c.cell2];
            }
        });
    }
    for (std::size_t c = 0; c < cells; ++c) cellConnectionStart[c + 1] += cellConnectionStart[c];
    fillOnFreshPages(cellConnections, static_cast<std::size_t>(cellConnectionStart[cells]), 0);
    std::vector<std::int32_t> cursor;
    // The cursors are a copy, so the start positions survive while each cursor advances to its
    // cell's next free entry.
    assignOnFreshPages(cursor, cellConnectionStart.begin(), cellConnectionStart.end() - 1);
    if (chunks == 1) {
        for (std::size_t idx = 0; idx < connections.size(); ++idx) {
            const CellConnection& c = connections[idx];
            cellConnections[static_cast<std::size_t>(cursor[c.cell1]++)] = static_cast<std::int32_t>(idx);
            cellConnections[static_cast<std::size_t>(cursor[c.cell2]++)] = static_cast<std::int32_t>(idx);
        }
        return;
    }
    // On the team each cell's entries arrive in any order; sorting them gives the ascending
    // connection order of the one-thread index.
    forEachChunk(connections.size(), chunks, [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t idx = begin; idx < end; ++idx) {
            const CellConnection& c = connections[idx];
            for (const std::int32_t cell : {c.cell1, c.cell2}) {
                // The atomic capture hands each entry its own slot, so the write after it needs no
                // protection.
                std::int32_t slot;
#pragma omp atomic capture
                slot = cursor[static_cast<std::size_t>(cell)]++;
                cellConnections[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(idx);
            }
        }
    });
    // Cell ranges do not overlap, so the chunks can sort them independently.
    forEachChunk(cells, chunks, [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            std::sort(cellConnections.begin() + cellConnectionStart[c],
                      cellConnections.begin() + cellConnectionStart[c + 1]);
        }
    });
}

}  // namespace zan

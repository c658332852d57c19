#pragma once
// The simulator grid: corner points of every cell, active cells with their volumes and centres,
// the connection list with transmissibilities, boundary faces and the per-cell connection index.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/grid_spec.hpp"
#include "core/vec3.hpp"  // Vec3, CellCorners

namespace zan {

// Kind of a flow connection; the first three are the grid axes in order.
enum class ConnectionKind : std::int32_t {
    AlongI = 0,
    AlongJ = 1,
    AlongK = 2,
    NonNeighbour = 3,    // other layer across a fault, nine-point diagonal, NNC
    MatrixFracture = 4,  // dual-continuum transfer
};

// The connection kind along grid axis 0 (i), 1 (j) or 2 (k), and back.
constexpr ConnectionKind alongAxis(std::int32_t axis) {
    return static_cast<ConnectionKind>(axis);
}
constexpr std::int32_t axisOf(ConnectionKind kind) {
    return static_cast<std::int32_t>(kind);
}
constexpr bool isAlongAxis(ConnectionKind kind) {
    return kind == ConnectionKind::AlongI || kind == ConnectionKind::AlongJ || kind == ConnectionKind::AlongK;
}

// One flow connection between two active cells. Its face centre, which only the set-up reads, is
// kept beside the list (Grid::connectionCentres), so that the passes over every connection of every
// Newton iteration read 48 bytes per connection.
struct CellConnection {
    std::int32_t cell1 = 0;  // active index of the minus-side cell (matrix cell of a matrix-fracture pair)
    std::int32_t cell2 = 0;  // active index of the plus-side cell (fracture cell of a matrix-fracture pair)
    ConnectionKind kind = ConnectionKind::AlongI;
    double trans = 0.0;        // transmissibility (permeability times length); no flow when not positive
    double area = 0.0;         // effective face area
    double geomFactor1 = 0.0;  // geometric half factor of cell1 (no permeability), times its area factor
    double geomFactor2 = 0.0;  // the same for cell2
};

// A connection with its face centre, as the grid's builders make it.
struct PlacedConnection : CellConnection {
    Vec3 centre{};  // face centre (matrix cell centre of a matrix-fracture pair)
};

// One face of an active cell on the outside of the active grid.
struct BoundaryFace {
    std::int32_t cell = 0;    // active index
    std::int32_t axis = 0;    // 0 i, 1 j, 2 k
    std::int32_t side = 0;    // -1 minus face, +1 plus face
    double area = 0.0;        // face area times the face's area factor
    Vec3 centre{};            // face centroid
    double geomFactor = 0.0;  // geometric half factor of the cell through the face, times the area factor
};

struct Grid {
    // Rock and option input of the build. Per-cell lists are empty (not given) or hold one entry per
    // global cell (areaFactors: eight per global cell).
    struct BuildInput {
        std::vector<double> permI;  // empty reads as 0
        std::vector<double> permJ;
        std::vector<double> permK;
        std::vector<double> netToGross;  // multiplies permI and permJ; empty reads as 1
        std::vector<double> transI;      // multiplier of the connection whose first cell this is; empty = 1
        std::vector<double> transJ;
        std::vector<double> transK;
        std::int32_t layerMatched = 0;  // 1: lateral connections only within a layer over whole faces
        std::int32_t dualHalf = 0;      // layers per continuum; 0 for a single continuum
        bool dualPerm = false;          // matrix cells also connect to each other
        std::vector<double> sigmaK;     // matrix-fracture factor per matrix cell (nx*ny*dualHalf)
        std::int32_t transScheme = 0;   // 1: corner-mean scheme; otherwise centroid scheme
        // (first global cell, second global cell, axis, non-neighbour flag) -> multiplier; empty = 1.
        std::function<double(std::int32_t, std::int32_t, std::int32_t, bool)> connectionMultiplier;
        std::vector<double> volumeMultiplier;  // multiplies each cell's bulk volume; empty = 1
        // Slots 0..2: +i, +j, +k faces; 3..5: -i, -j, -k faces; 6, 7: nine-point diagonals. Empty = 1.
        std::vector<double> areaFactors;
        NinePoint ninePoint = NinePoint::Off;
        bool nineConduction = false;  // nine-point scheme also applied to the geometric factors
        // The volume (before volumeMultiplier) and centre (by transScheme) of every global cell as
        // cellVolumeCentroid gives them, when the caller has already computed them; null (or of
        // another length): the build computes them. Read only during the build.
        const std::vector<double>* knownVolumes = nullptr;
        const std::vector<Vec3>* knownCentres = nullptr;
    };

    // One block replaced by a hybrid refinement.
    struct HybridParent {
        std::int32_t cell = 0;          // global index of the refined block
        std::int32_t firstSubCell = 0;  // active index of its centre cell
        std::int32_t rings = 0;         // nr
    };

    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::vector<CellCorners> corners;          // one per global cell, active or not (see localIndex)
    std::vector<std::int32_t> activeCells;     // global index of each active cell, in active order
    std::vector<std::int32_t> globalToActive;  // active index per global cell, -1 when inactive
    // A rank's local grid holds no whole-grid array: globalToActive is empty and `corners` holds one
    // entry per entry of localIndex, the local cells and the inactive blocks its wells name, by
    // increasing global index (active -1 for such a block).
    struct LocalIndex {
        std::int32_t global = 0;
        std::int32_t active = -1;
    };
    std::vector<LocalIndex> localIndex;
    // A local grid's permeabilities I, J, K and net-to-gross per local cell, as the case's per-block
    // input gives them: the wells built at later schedule entries read them once that input is freed.
    std::vector<std::array<double, 4>> localRock;
    std::vector<double> bulkVolume;  // per active cell, after the volume multiplier
    std::vector<Vec3> centres;       // per active cell
    std::vector<Vec3> extents;       // per active cell: distances between opposite face centroids
    std::vector<CellConnection> connections;
    // Face centre of each connection (PlacedConnection::centre), for the set-up of the cell models'
    // flow measures; empty once the run has released it. Connections appended to `connections`
    // directly (hand-made grids) have none, which reads as the origin.
    std::vector<Vec3> connectionCentres;
    std::vector<BoundaryFace> boundaryFaces;
    std::vector<std::int32_t> cellConnectionStart;  // active count + 1 offsets into cellConnections
    std::vector<std::int32_t> cellConnections;      // connection indices grouped by cell (each listed twice)
    std::int32_t nonNeighbourCount = 0;             // number of non-neighbour connections
    std::int32_t dualHalf = 0;                      // layers per continuum; 0 for a single continuum
    // Radial grids (buildRadial); empty otherwise.
    std::vector<double> ringCentreRadius;
    std::vector<double> ringRadii;
    std::vector<double> sectorAngles;
    // Hybrid refinement (refineHybrid), one entry per active cell; empty otherwise.
    std::vector<std::int32_t> hybridRing;
    std::vector<std::int32_t> hybridSector;
    std::vector<double> hybridWellRadius;
    std::vector<double> hybridCentreRadius;
    std::vector<double> hybridInnerRadius;
    std::vector<double> hybridOuterRadius;
    std::vector<HybridParent> hybridParents;

    // Builds active cells, volumes, centres, connections and boundary faces from eight corners per
    // cell. activity is empty (all may be active) or one flag per global cell (0 inactive); a cell is
    // active only when its bulk volume exceeds minVolume. Throws std::runtime_error on bad sizes.
    void build(std::int32_t nx, std::int32_t ny, std::int32_t nz, const std::vector<CellCorners>& corners,
               const std::vector<std::int32_t>& activity, const BuildInput& input, double minVolume);
    // Same, taking over the corner list without a copy.
    void build(std::int32_t nx, std::int32_t ny, std::int32_t nz, std::vector<CellCorners>&& corners,
               const std::vector<std::int32_t>& activity, const BuildInput& input, double minVolume);

    // Appends connections made elsewhere; entries with a negative or repeated cell are skipped.
    void appendConnections(const std::vector<PlacedConnection>& extra);

    // Appends one connection and its face centre (no checks, no index update).
    void addConnection(const PlacedConnection& c);
    // Connection k with its face centre (the origin where none is kept).
    PlacedConnection placedConnection(std::size_t k) const;
    // Replaces the connection list (no index update).
    void setConnections(const std::vector<PlacedConnection>& list);

    // Rebuilds cellConnectionStart and cellConnections from connections.
    void indexConnections();

    // *NINEPOINT: diagonal connections for every 2 x 2 block of the chosen plane. faceConnections
    // holds, per global cell and axis, the regular connection whose first cell is that cell (or -1).
    void addNinePoint(const BuildInput& input, const std::vector<std::int32_t>& faceConnections);

    // Cylindrical volumes, centres and connections of a *GRID *RADIAL grid (after build).
    void buildRadial(const std::vector<double>& radii, const std::vector<double>& angles,
                     const BuildInput& input, bool fullCircle);

    // Replaces refined blocks by the rings and sectors of a *REFINE *HYBRID refinement (after build).
    void refineHybrid(const std::vector<RefineSpec>& refinements, const BuildInput& input);

    // Active index of sub-cell (ring, sector) of a refined block (global index); -1 when none.
    std::int32_t hybridSubCell(std::int32_t cell, std::int32_t ring, unsigned int sector) const;

    std::int32_t activeCount() const { return static_cast<std::int32_t>(activeCells.size()); }
    // Active index of global cell `global`: -1 when it is inactive, outside the grid or (on a local
    // grid) not held.
    std::int32_t activeOf(std::int64_t global) const {
        if (global < 0) return -1;
        if (localIndex.empty())
            return static_cast<std::size_t>(global) < globalToActive.size()
                       ? globalToActive[static_cast<std::size_t>(global)]
                       : -1;
        const auto at = findLocal(global);
        return at == localIndex.end() ? -1 : at->active;
    }
    // The corner points of global cell `global`; null when the grid does not hold them (released,
    // or on a local grid a cell it does not hold).
    const CellCorners* cornersOf(std::int64_t global) const {
        if (global < 0) return nullptr;
        if (localIndex.empty())
            return static_cast<std::size_t>(global) < corners.size()
                       ? &corners[static_cast<std::size_t>(global)]
                       : nullptr;
        const auto at = findLocal(global);
        const auto slot = static_cast<std::size_t>(at - localIndex.begin());
        return at == localIndex.end() || slot >= corners.size() ? nullptr : &corners[slot];
    }
    std::int32_t cellCount() const { return nx * ny * nz; }

  private:
    std::vector<LocalIndex>::const_iterator findLocal(std::int64_t global) const {
        const auto at = std::lower_bound(localIndex.begin(), localIndex.end(), global,
                                         [](const LocalIndex& e, std::int64_t g) { return e.global < g; });
        return at != localIndex.end() && at->global == global ? at : localIndex.end();
    }
};

// The corner points of global cell `global`; throws std::out_of_range when the grid does not hold
// them.
inline const CellCorners& cornersAt(const Grid& grid, std::int64_t global) {
    const CellCorners* corners = grid.cornersOf(global);
    if (corners == nullptr)
        throw std::out_of_range("grid: no corner points held for cell " + std::to_string(global));
    return *corners;
}

}  // namespace zan

#pragma once
// The connection rule of the grid build: half transmissibilities through a face, their combination
// into a connection appended to the grid, and the boundary-face records.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "grid/cell_geometry.hpp"
#include "grid/grid.hpp"

namespace zan {

// Connections and boundary faces that one thread of the build made for a run of columns, joined to
// the grid's lists in column order afterwards (joinConnectionLists).
struct ConnectionLists {
    std::vector<CellConnection> connections;
    std::vector<Vec3> centres;  // face centre per connection
    std::vector<BoundaryFace> boundaryFaces;
    // (3 * global cell + axis, index into `connections`) of each regular connection for the face table.
    std::vector<std::pair<std::size_t, std::int32_t>> faceSlots;
    std::int32_t nonNeighbours = 0;
};

// Appends connections and boundary faces to a grid under construction, or to a ConnectionLists
// (which leaves the grid untouched, so that builders of several threads may share one grid). Holds
// references to the grid, the build input and the per-global-cell centres of the build; none of them
// is owned.
class ConnectionBuilder {
  public:
    struct Half {
        double trans = 0.0;  // half transmissibility
        double geom = 0.0;   // geometric half factor (no permeability)
    };

    // faceTable, when not null, receives per global cell and axis the index of the regular
    // connection whose first cell that cell is.
    // lists, when not null, receives the connections and boundary faces instead of the grid.
    ConnectionBuilder(Grid& grid, const Grid::BuildInput& input, const std::vector<Vec3>& cellCentres,
                      std::vector<std::int32_t>* faceTable, ConnectionLists* lists = nullptr);

    // Half transmissibility of global cell g through a face (or piece of face) on its (axis, side)
    // face; side 0 minus, 1 plus.
    Half halfTransmissibility(std::int32_t g, int axis, int side, const FaceGeometry& face) const;

    // Connection from a (minus side) to b (plus side) along axis through faceA (a's plus face or a
    // piece of it) and faceB (b's minus face or the same piece). Appended only when it carries
    // flow or a-side geometry.
    void addConnection(std::int32_t a, std::int32_t b, int axis, const FaceGeometry& faceA,
                       const FaceGeometry& faceB, bool nonNeighbour);

    // Boundary face of global cell g on its (axis, side) face; side 0 minus, 1 plus.
    void addBoundaryFace(std::int32_t g, int axis, int side);

    // Whether a cell of layer k takes part in i, j and k connections (dual-continuum rule).
    bool takesPart(std::int32_t k) const { return dualHalf_ == 0 || k >= dualHalf_ || input_.dualPerm; }
    // Whether two layers lie in the same continuum.
    bool sameContinuum(std::int32_t ka, std::int32_t kb) const {
        return dualHalf_ == 0 || ((ka < dualHalf_) == (kb < dualHalf_));
    }

    const Grid& grid() const { return grid_; }

  private:
    double areaFactor(std::int32_t g, int slot) const {
        return input_.areaFactors.empty() ? 1.0 : input_.areaFactors[8 * static_cast<std::size_t>(g) + slot];
    }

    Grid& grid_;
    const Grid::BuildInput& input_;
    const std::vector<Vec3>& centres_;
    std::vector<std::int32_t>* faceTable_;
    ConnectionLists* lists_;
    std::int32_t dualHalf_;
};

// Appends the lists to the grid's connections, centres and boundary faces, in the order given, and
// enters their regular connections into faceTable (when not null).
void joinConnectionLists(Grid& grid, const std::vector<ConnectionLists>& lists,
                         std::vector<std::int32_t>* faceTable);

}  // namespace zan

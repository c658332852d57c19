#pragma once
// The connection rule of the grid build: half transmissibilities through a face, their combination
// into a connection appended to the grid, and the boundary-face records.

#include <cstdint>
#include <vector>

#include "grid/cell_geometry.hpp"
#include "grid/grid.hpp"

namespace zan {

// Appends connections and boundary faces to a grid under construction. Holds references to the grid,
// the build input and the per-global-cell centres of the build; none of them is owned.
class ConnectionBuilder {
  public:
    struct Half {
        double trans = 0.0;  // half transmissibility
        double geom = 0.0;   // geometric half factor (no permeability)
    };

    // faceTable, when not null, receives per global cell and axis the index of the regular
    // connection whose first cell that cell is.
    ConnectionBuilder(Grid& grid, const Grid::BuildInput& input, const std::vector<Vec3>& cellCentres,
                      std::vector<std::int32_t>* faceTable);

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
    std::int32_t dualHalf_;
};

}  // namespace zan

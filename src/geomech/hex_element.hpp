#pragma once
// Kernels of one 8-node hexahedron of isotropic linear elasticity under small strain, integrated
// with the 2 x 2 x 2 Gauss rule. Local node n sits at offset (n & 1, (n >> 1) & 1, (n >> 2) & 1)
// in (i, j, k); nodes 0 to 3 form the top face. Strains are xx, yy, zz, xy, yz, zx (engineering
// shears).

#include <array>

namespace zan::geomech {

// Eight (x, y, z) triples in the local node order: positions or nodal displacements.
using NodeBlock = std::array<std::array<double, 3>, 8>;
// 24 x 24 element stiffness, row-major; degree of freedom 3n + component.
using ElementMatrix = std::array<double, 24 * 24>;
using ElementVector = std::array<double, 24>;
using StrainVector = std::array<double, 6>;

// Fills the stiffness `ke` and the pore-pressure coupling vector `q` (the integral of B^T m,
// m = (1, 1, 1, 0, 0, 0)) of the element and returns its volume. Needs E > 0 and -1 < nu < 0.5.
// Throws "geomech: degenerate element" when the Jacobian vanishes at a Gauss point.
double hexStiffness(const NodeBlock& positions, double youngModulus, double poissonRatio, ElementMatrix& ke,
                    ElementVector& q);

// Volume-averaged strain of the element under the nodal displacements.
StrainVector hexStress(const NodeBlock& positions, const NodeBlock& displacements);

}  // namespace zan::geomech

#pragma once
// Radial (cylindrical) grids around a vertical well: ring radii, sector angles and the two corner
// arrays of a *GRID *RADIAL grid. Volumes, centres and connections are made exact by
// Grid::buildRadial after the hexahedral build on the logical corners.
#include <cstdint>
#include <vector>

#include "grid/grid.hpp"

namespace zan {

struct GridSpec;

// Largest accepted sum of the sector angles: 2 pi (1 + 1e-9), room for rounding of 360 degrees.
inline constexpr double kRadialMaxAngle = 6.283185313462772;
// Sectors of this angle (0.999 pi) or more cannot be drawn as one hexahedron.
inline constexpr double kRadialMaxDrawnSector = 3.1384510609362035;

// Corner arrays and face positions of a radial grid.
struct RadialCorners {
    std::vector<CellCorners> logical;  // x radius, y sector number, z depth: the input of Grid::build
    std::vector<CellCorners> display;  // map coordinates for results and viewers
    std::vector<double> radii;         // ni + 1 ring boundaries, the first is *RW
    std::vector<double> angles;        // nj + 1 sector boundaries in radians, the first is 0
    bool fullCircle = false;           // the sectors close the circle
};

// Centre radius of the ring between radii r0 < r1: the radius at which the logarithmic pressure
// profile of steady radial flow equals the ring's volume average.
double radialCentreRadius(double r0, double r1);

// Ring radii from *RW and the widths *DI of the first row of the first layer.
std::vector<double> radialRingRadii(const GridSpec& spec);

// Sector boundary angles (radians) from the *DJ values of the first column of the first layer, which
// the deck reader stored as degrees times the length factor.
std::vector<double> radialSectorAngles(const GridSpec& spec, double lengthFactor);

// Logical and display corners of a radial grid whose first layer has its top at firstLayerTop (m);
// lower layers stack the *DK of the cells above in the same column. Throws std::runtime_error
// "*GRID *RADIAL: sector angles (*DJ) exceed 360 degrees" when the angles pass 2 pi (1 + 1e-9).
RadialCorners radialCorners(const GridSpec& spec, double lengthFactor, double firstLayerTop);

}  // namespace zan

#pragma once
// Connections of a run-time well to the grid: which active cell each perforation line reaches, its
// connection factor (given well indices, Peaceman's index of block-centred cells along I, J or K, the
// radial-inflow index on the axis of radial and hybrid-refined grids, the boundary half-block
// transmissibility of *PERF *TUBE-END, the deviated-connection index of *LAYERXYZ and the factors of
// trajectory pieces), its depth, open state and flow area.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/trajectory.hpp"  // peacemanRadius

namespace zan {

struct CaseSpec;
struct CellStatic;
struct Grid;
struct Well;
struct WellSpec;

// Sizes (m), permeabilities (m2) and net-to-gross of one block-centred cell.
struct PeacemanCell {
    double dx = 0.0;
    double dy = 0.0;
    double dz = 0.0;
    double kx = 0.0;
    double ky = 0.0;
    double kz = 0.0;
    double ntg = 1.0;
};

// Peaceman well index of a cell for a well along `direction` (0 I, 1 J, 2 K): 2 pi wfrac factor
// sqrt(ka kb) h / (ln(r0 / min(r0, rw)) + skin), 0 when a perpendicular permeability is not positive.
// `factor` is the line's factor times its multiplier. Throws "well index: ln(r0/rw) + skin <= 0".
double peacemanWellIndex(const PeacemanCell& cell, std::int32_t direction, double rw, double skin,
                         double wellFraction, double factor);

// Appends the connections of `spec`'s perforation lines to `well.perforations`, in line order, and
// returns the index of the reference connection (the last line marked *REFLAYER, else the first).
// Skipped lines add a warning; errors are runtime errors naming the well.
std::size_t buildConnections(Well& well, const WellSpec& spec, const CaseSpec& caseSpec, const Grid& grid,
                             const std::vector<CellStatic>& cells, std::vector<std::string>& warnings);

}  // namespace zan

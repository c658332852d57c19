#pragma once
// Input and result records of the grid build for geological models (ECLIPSE-style activity rules,
// pinch-outs, minimum pore volume, fault and region multipliers, non-neighbour connections).
#include <cstdint>
#include <vector>

#include "grid/grid.hpp"

namespace zan::geo {

struct Connectivity;  // geological connection data of a case or model

// What the geological grid build needs: geometry, activity and rock arrays of the full grid, in
// global cell order (i fastest).
struct EclGridInput {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::vector<CellCorners> corners;   // one record per cell of the full grid
    std::vector<std::int32_t> actnum;   // 0 inactive; empty: every cell may be active
    std::vector<double> poro;           // porosity; empty reads as 0
    std::vector<double> ntg;            // net-to-gross for the pore volume; empty reads as 1
    std::vector<double> porv;           // m3; empty, or a non-finite entry, means computed
    Grid::BuildInput buildInput;        // rock and transmissibility input of Grid::build
    const Connectivity* connectivity = nullptr;  // not owned; null selects the default record
};

// Counts and volumes of one geological grid build.
struct GridImportStats {
    std::int32_t cells = 0;                   // nx*ny*nz
    std::int32_t active = 0;                  // active cells of the built grid
    std::int32_t inactiveActnum = 0;          // made inactive by ACTNUM
    std::int32_t inactivePinched = 0;         // pinched out or thinner than the threshold
    std::int32_t inactiveZeroPoreVolume = 0;  // pore volume not positive or bulk volume <= 1e-12 m3
    std::int32_t inactiveMinPv = 0;           // pore volume below the minimum
    std::int32_t nncFault = 0;                // fault and overlap non-neighbour connections
    std::int32_t nncPinch = 0;                // pinch-out connections
    std::int32_t nncKeyword = 0;              // NNC keyword entries applied
    std::int32_t sourceUsed = 0;              // source transmissibilities applied to connections
    std::int32_t sourceMissing = 0;           // connections without a source value, set to 0
    std::int32_t sourceAdded = 0;             // connections created from source values
    double bulkVolume = 0.0;                  // m3, over the active cells
    double poreVolume = 0.0;                  // m3, over the active cells
};

// Builds `grid` (empty on entry) from ECLIPSE-style input. When poreVolumes is not null it receives
// the pore volume of every cell of the full grid. Throws std::runtime_error
// "geology import: corner array size mismatch" when corners does not hold nx*ny*nz records.
GridImportStats buildEclipseGrid(const EclGridInput& input, Grid& grid,
                                 std::vector<double>* poreVolumes = nullptr);

}  // namespace zan::geo

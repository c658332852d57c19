#pragma once
// Hybrid refinement around wells: a refined block becomes a centre cell around the well and rings of
// four sectors, the outermost filling the block out to its sides (Grid::refineHybrid,
// Grid::hybridSubCell), and display hexahedra that follow the rings (hybridRingCells).
#include <cstdint>
#include <vector>

#include "grid/grid.hpp"

namespace zan {

// One display hexahedron of a refined cell: four points on the block's top face and four on its
// bottom face, each four ordered (inner radius, start angle), (outer radius, start angle),
// (inner radius, end angle), (outer radius, end angle), as the grid's own corners.
struct RingCell {
    std::int32_t cell = 0;  // active index
    CellCorners points{};
};

// Display cells of every refined cell, n = `segmentsPerQuarter` (raised to 1): the centre cell's full
// circle in 4n segments and each sector's span in n. Empty when the grid has no hybrid refinement.
std::vector<RingCell> hybridRingCells(const Grid& grid, int segmentsPerQuarter);

}  // namespace zan

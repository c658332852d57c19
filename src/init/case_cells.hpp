#pragma once
// Where a cell's value sits in a per-cell array of the case. A run on one rank reads the arrays by
// block of the whole grid; a rank of a run on several ranks holds only its cells' values (one per
// local active cell, in the local grid's order), which rank 0 cut for it from the whole arrays.
#include <cstddef>
#include <cstdint>

#include "core/grid_spec.hpp"
#include "grid/grid.hpp"

namespace zan {

// The position of active cell `cell` (of `grid`) in the case's per-cell arrays.
inline std::size_t caseCell(const GridSpec& gs, const Grid& grid, std::size_t cell) {
    return gs.rankCellArrays ? cell : static_cast<std::size_t>(grid.activeCells.at(cell));
}

// The length of a per-cell array of the case that gives every cell its value: the blocks of one
// continuum, or the rank's local active cells.
inline std::int64_t caseCellCount(const GridSpec& gs, const Grid& grid) {
    return gs.rankCellArrays ? grid.activeCount() : gs.cellCount();
}

}  // namespace zan

#pragma once
// A rank's local grid and cell records: its own cells first, then its overlap (ghost) cells, cut
// from the whole grid by the partition. Local cells keep their global (i, j, k) cell index, so the
// case's per-block input still reads by it; the local grid holds no array of the whole grid.
#include <cstdint>
#include <vector>

#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "parallel/partition.hpp"

namespace zan::parallel {

// The local grid of the cells `local` (own cells then ghosts, by whole-grid active index): their
// volumes, centres and extents, the connections with an own end (cell1 or cell2 below `owned`), in
// the whole grid's order, the boundary faces of the own cells, and a lookup by global index
// (Grid::localIndex) in place of the whole grid's globalToActive. Connections between two ghosts
// are left out: a ghost's values come from its owner. The corners are those of the local cells and
// of `inactiveBlocks` (global indices of blocks the rank's wells name; active ones are local cells
// or not the rank's). Throws std::invalid_argument when a cell index is out of range or repeated,
// or when the grid is refined (hybrid refinement numbers its sub-cells by whole-grid runs).
Grid localGrid(const Grid& whole, const std::vector<std::int32_t>& local, std::int32_t owned,
               const std::vector<std::int32_t>& inactiveBlocks = {});

// The cell records of the local cells, in local order.
std::vector<CellStatic> localCells(const std::vector<CellStatic>& whole,
                                   const std::vector<std::int32_t>& local);

// The local cells of a rank, own then ghosts, as rankCells gives them.
std::vector<std::int32_t> localOrder(const RankCells& cells);

}  // namespace zan::parallel

#pragma once
// Loops of the grid build on the OpenMP team: the items are cut into contiguous chunks, one per
// thread, each handled by exactly one thread (forEachChunk of core/thread_range.hpp), and anything
// order-dependent is joined in chunk order afterwards, so that the grid is the same bit for bit whatever the
// thread count.
#include <cstddef>

#include "core/team_arrays.hpp"
#include "core/thread_range.hpp"

namespace zan {

// Grid-build loops over at most this many cells run on the calling thread: below it the team's
// wake-up costs more than the cells' geometry.
inline constexpr std::size_t kGridCellsSerialMax = kTeamLoopMinItems;

// The number of chunks a grid-build loop over `cells` cells is cut into: 1 (the calling thread
// alone) for small grids or inside a parallel region, else the team size.
inline int gridChunks(std::size_t cells) {
    return teamChunks(cells);
}

}  // namespace zan

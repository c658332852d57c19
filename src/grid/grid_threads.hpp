#pragma once
// Loops of the grid build on the OpenMP team: the items are cut into contiguous chunks, one per
// thread, each handled by exactly one thread (forEachChunk of core/thread_range.hpp), and anything
// order-dependent is joined in chunk order afterwards, so that the grid is the same bit for bit whatever the
// thread count.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Asks for transparent huge pages on the whole pages of the room a vector reserved and then fills by
// appending on one thread, so that its page faults take a huge page at a time (only a hint; the
// pages are still mapped as they are first written).
template <class T>
void adviseHugePages(const std::vector<T>& v) {
    const std::size_t bytes = v.capacity() * sizeof(T);
    if (bytes < kTeamPagesMinBytes) return;
    const auto first = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t pageFirst =
        (first + kTeamSmallPageBytes - 1) / kTeamSmallPageBytes * kTeamSmallPageBytes;
    const std::uintptr_t pageEnd = (first + bytes) / kTeamSmallPageBytes * kTeamSmallPageBytes;
    if (pageEnd > pageFirst)
        ::madvise(reinterpret_cast<void*>(pageFirst), pageEnd - pageFirst, MADV_HUGEPAGE);
}

}  // namespace zan

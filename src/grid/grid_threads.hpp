#pragma once
// Loops of the grid build on the OpenMP team: the items are cut into contiguous chunks, one per
// thread, each handled by exactly one thread, and anything order-dependent is joined in chunk order
// afterwards, so that the grid is the same bit for bit whatever the thread count.
#include <cstddef>
#include <exception>
#include <vector>

#include <omp.h>

#include "core/thread_range.hpp"

namespace zan {

// Grid-build loops over at most this many cells run on the calling thread: below it the team's
// wake-up costs more than the cells' geometry.
inline constexpr std::size_t kGridCellsSerialMax = 20000;

// The number of chunks a grid-build loop over `cells` cells is cut into: 1 (the calling thread
// alone) for small grids or inside a parallel region, else the team size.
inline int gridChunks(std::size_t cells) {
    if (cells <= kGridCellsSerialMax || omp_in_parallel()) return 1;
    const int threads = omp_get_max_threads();
    return threads > 1 ? threads : 1;
}

// Calls body(chunk, begin, end) for each of `chunks` contiguous ranges of [0, n), on the team when
// there is more than one chunk. An exception of a chunk is held and the one of the lowest chunk
// rethrown after the loop, which is the one a serial loop would have met first.
template <class Body>
void forEachChunk(std::size_t n, int chunks, Body&& body) {
    if (chunks <= 1) {
        body(0, std::size_t{0}, n);
        return;
    }
    std::vector<std::exception_ptr> failure(static_cast<std::size_t>(chunks));
#pragma omp parallel num_threads(chunks)
    {
        // A smaller team than asked for still handles every chunk.
        for (int c = omp_get_thread_num(); c < chunks; c += omp_get_num_threads()) {
            std::size_t begin = 0, end = 0;
            threadRange(n, c, chunks, begin, end);
            try {
                body(c, begin, end);
            } catch (...) {
                failure[static_cast<std::size_t>(c)] = std::current_exception();
            }
        }
    }
    for (const std::exception_ptr& e : failure) {
        if (e) std::rethrow_exception(e);
    }
}

}  // namespace zan

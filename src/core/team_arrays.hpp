#pragma once
// Large arrays of a run's set-up (megabytes each on a million cells) filled or copied into fresh
// storage: the OpenMP team maps the new block's pages first (reserveOnTeam), so that the page faults
// and the kernel's clearing of the pages run on every thread; the calling thread then writes the
// values in order, as a plain assign would.
#include <cstddef>
#include <iterator>
#include <vector>

#include <omp.h>

#include "core/team_pages.hpp"

namespace zan {

// Loops of the set-up over at most this many items run on the calling thread: below it the team's
// wake-up costs more than the items.
inline constexpr std::size_t kTeamLoopMinItems = 20000;

// The number of contiguous chunks (forEachChunk of core/thread_range.hpp) a set-up loop over `items`
// items is cut into: 1 (the calling thread alone) for few items or inside a parallel region, else
// the team size.
inline int teamChunks(std::size_t items) {
    if (items <= kTeamLoopMinItems || omp_in_parallel()) return 1;
    const int threads = omp_get_max_threads();
    return threads > 1 ? threads : 1;
}

// Blocks of fewer bytes are left to the vector: the team's wake-up costs more than their faults.
inline constexpr std::size_t kTeamArrayMinBytes = std::size_t{1} << 20;

// Makes room for n elements in v, a new block's pages mapped on the team; the values v held are
// dropped when it needs a new block.
template <class T, class Allocator>
void reserveFreshPages(std::vector<T, Allocator>& v, std::size_t n) {
    if (n <= v.capacity()) return;
    std::vector<T, Allocator>().swap(v);
    reserveOnTeam(v, n, kTeamArrayMinBytes);
}

// v.assign(n, value) into storage mapped on the team.
template <class T, class Allocator>
void fillOnFreshPages(std::vector<T, Allocator>& v, std::size_t n, const T& value) {
    reserveFreshPages(v, n);
    v.assign(n, value);
}

// v.assign(first, last) into storage mapped on the team; the range is not part of v.
template <class T, class Allocator, class Iterator>
void assignOnFreshPages(std::vector<T, Allocator>& v, Iterator first, Iterator last) {
    reserveFreshPages(v, static_cast<std::size_t>(std::distance(first, last)));
    v.assign(first, last);
}

// A copy of v in storage mapped on the team.
template <class T, class Allocator>
std::vector<T, Allocator> copyOnFreshPages(const std::vector<T, Allocator>& v) {
    std::vector<T, Allocator> out;
    assignOnFreshPages(out, v.begin(), v.end());
    return out;
}

}  // namespace zan

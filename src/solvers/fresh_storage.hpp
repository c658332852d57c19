#pragma once
// Fresh storage of the multigrid set-up's arrays (a few to a hundred megabytes on a million rows,
// allocated anew in every set-up): the OpenMP team maps the pages of a new block before the vector
// sizes it, so that the page faults and the kernel's clearing of the pages run on every thread
// instead of on the one thread that sizes the vector. Values do not change: the vector constructs
// its elements after (for vectors whose allocator leaves new elements uninitialised, the team writes
// the values of a fill too).
#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "core/team_arrays.hpp"
#include "core/team_pages.hpp"
#include "solvers/fgmres.hpp"  // UninitialisedAllocator
#include "solvers/team_vectors.hpp"

namespace zan {

// Blocks of fewer bytes are left to the vector: a team's wake-up costs more than their faults.
inline constexpr std::size_t kSetupFreshMinBytes = kTeamArrayMinBytes;

// Makes room for n elements in v, its new pages mapped on the team, when v must take a new block of
// at least kSetupFreshMinBytes; does nothing when v already holds room for n. The elements v holds
// keep their values.
template <class T, class Allocator>
void reserveFresh(std::vector<T, Allocator>& v, std::size_t n) {
    reserveOnTeam(v, n, kSetupFreshMinBytes);
}

// v becomes n copies of value (as v.assign(n, value)), new storage mapped on the team. With an
// allocator that leaves new elements uninitialised the team writes the copies of a large fill too:
// the same values, written without a pass of the calling thread over the whole block.
template <class T, class Allocator>
void assignFresh(std::vector<T, Allocator>& v, std::size_t n, const T& value) {
    // The old values need not move to the new block.
    reserveFreshPages(v, n);
    if constexpr (std::is_same_v<Allocator, UninitialisedAllocator<T>> && std::is_trivially_copyable_v<T>) {
        if (n * sizeof(T) >= kSetupFreshMinBytes && teamAvailable()) {
            v.resize(n);
            T* data = v.data();
            const T copy = value;
            forEachVectorRange(
                n, [&](std::int64_t begin, std::int64_t end) { std::fill(data + begin, data + end, copy); });
            return;
        }
    }
    v.assign(n, value);
}

// v holds n elements (as v.resize(n): new elements uninitialised with an allocator that leaves
// them so), new storage mapped on the team.
template <class T, class Allocator>
void resizeFresh(std::vector<T, Allocator>& v, std::size_t n) {
    reserveFresh(v, n);
    v.resize(n);
}

// to = from, new storage mapped on the team and the copy made by the team.
template <class T, class AllocatorFrom, class AllocatorTo>
void copyFresh(const std::vector<T, AllocatorFrom>& from, std::vector<T, AllocatorTo>& to) {
    resizeFresh(to, from.size());
    copyOnTeam(from, to);
}

}  // namespace zan

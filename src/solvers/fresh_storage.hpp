#pragma once
// Fresh storage of the multigrid set-up's arrays (a few to a hundred megabytes on a million rows,
// allocated anew in every set-up): the OpenMP team maps the pages of a new block before the vector
// sizes it, so that the page faults and the kernel's clearing of the pages run on every thread
// instead of on the one thread that sizes the vector. Values do not change: the vector constructs
// its elements after.
#include <cstddef>
#include <vector>

#include "core/team_pages.hpp"

namespace zan {

// Blocks of fewer bytes are left to the vector: a team's wake-up costs more than their faults.
inline constexpr std::size_t kSetupFreshMinBytes = std::size_t{1} << 20;

// Makes room for n elements in v, its new pages mapped on the team, when v must take a new block of
// at least kSetupFreshMinBytes; does nothing when v already holds room for n. The elements v holds
// keep their values.
template <class T, class Allocator>
void reserveFresh(std::vector<T, Allocator>& v, std::size_t n) {
    reserveOnTeam(v, n, kSetupFreshMinBytes);
}

// v becomes n copies of value (as v.assign(n, value)), new storage mapped on the team.
template <class T, class Allocator>
void assignFresh(std::vector<T, Allocator>& v, std::size_t n, const T& value) {
    if (n > v.capacity()) {
        // The old values need not move to the new block.
        std::vector<T, Allocator>().swap(v);
        reserveFresh(v, n);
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

}  // namespace zan

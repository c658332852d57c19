#pragma once
// Large lists of per-cell records (a kilobyte a record: a gigabyte on a million cells) whose records
// the OpenMP team builds: a plain vector would build every new record on the thread that resizes it,
// writing the whole block from one core.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/team_pages.hpp"

namespace zan {

namespace teambuilt {
// Set while resizeOnTeam grows a list: the records it adds are built on the team afterwards.
inline thread_local bool deferDefaults = false;
}  // namespace teambuilt

// An allocator whose vectors leave the records that resizeOnTeam adds unbuilt (it builds them on the
// team); every other construction, a plain resize(n) included, builds as usual.
template <class T>
struct TeamBuiltAllocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = TeamBuiltAllocator<U>;
    };
    TeamBuiltAllocator() noexcept = default;
    template <class U>
    TeamBuiltAllocator(const TeamBuiltAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        if (teambuilt::deferDefaults) return;
        ::new (static_cast<void*>(p)) U();
    }
    template <class U, class First, class... Rest>
    void construct(U* p, First&& first, Rest&&... rest) {
        ::new (static_cast<void*>(p)) U(std::forward<First>(first), std::forward<Rest>(rest)...);
    }
};

template <class T>
using TeamBuiltList = std::vector<T, TeamBuiltAllocator<T>>;

// list holds n records: those it held keep their values, new ones are default records built on the
// team (their fresh pages mapped on the team too).
template <class T>
void resizeOnTeam(TeamBuiltList<T>& list, std::size_t n) {
    const std::size_t built = list.size();
    reserveOnTeam(list, n);
    {
        struct Deferred {
            Deferred() noexcept { teambuilt::deferDefaults = true; }
            ~Deferred() { teambuilt::deferDefaults = false; }
            Deferred(const Deferred&) = delete;
            Deferred& operator=(const Deferred&) = delete;
        } deferred;
        list.resize(n);
    }
    static_assert(std::is_nothrow_default_constructible_v<T>, "built inside a parallel loop");
    if (n <= built) return;
    T* const first = list.data() + built;
    const auto count = static_cast<std::int64_t>(n - built);
    // Below this many records the calling thread builds them: opening a team costs more.
    constexpr std::int64_t kSerialMax = 512;
    const int team = teamFor(count, kSerialMax - 1);
#pragma omp parallel for schedule(static) if (team > 1)
    for (std::int64_t k = 0; k < count; ++k) ::new (static_cast<void*>(first + k)) T();
}

}  // namespace zan

#pragma once
// Row loops whose rows are independent, balanced between threads that run at different speeds (on
// a shared machine the same memory-bound rows take some threads a third longer than others). Each
// thread starts on its own range of parallelRows' static split and takes it front to back in
// chunks; a thread that has finished its range takes chunks from the back of the others' ranges.
// Every row is handled once, by one thread, so for a body whose rows do not depend on each other the
// result is that of parallelRows, bit for bit, and does not depend on the thread count.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include <omp.h>

#include "solvers/parallel_rows.hpp"

namespace zan {

namespace balanced {

// A thread's unclaimed rows [next, end), both in one word so that the owner (from the front) and
// the others (from the back) claim with one compare-and-swap; one cache line per thread.
struct alignas(64) RangeSlot {
    std::atomic<std::uint64_t> word{0};
};

inline std::uint64_t pack(std::int32_t next, std::int32_t end) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(next)) << 32) |
           static_cast<std::uint32_t>(end);
}
inline std::int32_t nextOf(std::uint64_t w) {
    return static_cast<std::int32_t>(w >> 32);
}
inline std::int32_t endOf(std::uint64_t w) {
    return static_cast<std::int32_t>(w & 0xffffffffu);
}

// Claims up to `count` rows from the front of the slot: false when it holds none.
inline bool claimFront(RangeSlot& slot, std::int32_t count, std::int32_t& begin, std::int32_t& end) {
    std::uint64_t w = slot.word.load(std::memory_order_relaxed);
    for (;;) {
        const std::int32_t next = nextOf(w);
        const std::int32_t last = endOf(w);
        if (next >= last) return false;
        const std::int32_t stop = last - next > count ? next + count : last;
        if (slot.word.compare_exchange_weak(w, pack(stop, last), std::memory_order_relaxed)) {
            begin = next;
            end = stop;
            return true;
        }
    }
}

// Claims half of the slot's rows, at least `least` (or all it holds), from its back.
inline bool claimBack(RangeSlot& slot, std::int32_t least, std::int32_t& begin, std::int32_t& end) {
    std::uint64_t w = slot.word.load(std::memory_order_relaxed);
    for (;;) {
        const std::int32_t next = nextOf(w);
        const std::int32_t last = endOf(w);
        if (next >= last) return false;
        const std::int32_t left = last - next;
        const std::int32_t take = left <= least ? left : (left / 2 > least ? left / 2 : least);
        if (slot.word.compare_exchange_weak(w, pack(next, last - take), std::memory_order_relaxed)) {
            begin = last - take;
            end = last;
            return true;
        }
    }
}

// Inside a parallel region of `team` threads (or fewer): calls body(begin, end) for the ranges the
// calling thread claims, first from its own slot front to back in `own` rows at a time (with the
// slots of missing threads when the region is smaller), then from the back of the others' slots, at
// least `stealMin` rows at a time, until every slot is empty.
template <class Body>
void claimAll(RangeSlot* slots, int team, std::int32_t own, std::int32_t stealMin, Body&& body) {
    const int t = omp_get_thread_num();
    const int size = omp_get_num_threads();
    std::int32_t begin = 0;
    std::int32_t end = 0;
    for (int mine = t; mine < team; mine += size) {
        while (claimFront(slots[mine], own, begin, end)) body(begin, end);
    }
    for (int k = 1; k < team; ++k) {
        RangeSlot& other = slots[(t + k) % team];
        while (claimBack(other, stealMin, begin, end)) body(begin, end);
    }
}

// Rows a thread takes from its own range at a time: small enough that the range's tail can move to
// a faster thread, large enough that the claims cost nothing beside the rows.
inline constexpr std::int32_t kOwnChunkRows = 2048;
// The least a thread takes from another's range.
inline constexpr std::int32_t kStealMinRows = 512;

}  // namespace balanced

// How many rows a thread claims at a time: from its own range, and at least from another's.
struct BalanceChunks {
    std::int32_t own = balanced::kOwnChunkRows;
    std::int32_t stealMin = balanced::kStealMinRows;
};

// Calls body(begin, end) for chunks that cover [0, n) once, on the team (one call on the calling
// thread when n <= serialMax or no team is available). Each thread t of the team starts on the range
// rangeOf(t, team, begin, end) gives it: contiguous ranges that cover [0, n) in thread order. The
// body's rows must not depend on each other nor on which thread runs them.
template <class Range, class Body>
void balancedRanges(std::int32_t n, std::int32_t serialMax, Range&& rangeOf, Body&& body,
                    BalanceChunks chunks = {}) {
    if (n <= 0) return;
    const int team = teamFor(n, serialMax);
    if (team == 1) {
        body(std::int32_t{0}, n);
        return;
    }
    const std::unique_ptr<balanced::RangeSlot[]> slots(
        new balanced::RangeSlot[static_cast<std::size_t>(team)]);
    for (int t = 0; t < team; ++t) {
        std::int32_t begin = 0;
        std::int32_t end = 0;
        rangeOf(t, team, begin, end);
        slots[static_cast<std::size_t>(t)].word.store(balanced::pack(begin, end), std::memory_order_relaxed);
    }
#pragma omp parallel num_threads(team)
    balanced::claimAll(slots.get(), team, chunks.own, chunks.stealMin, body);
}

// balancedRanges over parallelRows' static split (or one call on the calling thread under the same
// conditions as parallelRows).
template <class Body>
void balancedRows(std::int32_t n, std::int32_t serialMax, Body&& body, BalanceChunks chunks = {}) {
    balancedRanges(
        n, serialMax,
        [n](int t, int team, std::int32_t& begin, std::int32_t& end) {
            staticRowRange(n, t, team, begin, end);
        },
        std::forward<Body>(body), chunks);
}

}  // namespace zan

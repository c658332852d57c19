#pragma once
// A barrier for the many short steps of level-scheduled sweeps inside one parallel region. The
// runtime's barrier sleeps in the kernel under a passive wait policy, and a wake-up costs about as
// much as one level's rows; this one spins briefly, then yields the core while it waits, so a
// loaded machine still gets its cores back.
#include <atomic>
#include <cstdint>
#include <thread>

#include <omp.h>

#include "core/thread_range.hpp"

namespace zan {

class SpinBarrier {
  public:
    // Every thread of the team calls this with the team size; returns once all have arrived.
    // Writes before the call are visible to every thread after it.
    void wait(int threads) {
        const std::uint32_t generation = generation_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == threads) {
            arrived_.store(0, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
            return;
        }
        for (int spins = 0; generation_.load(std::memory_order_acquire) == generation; ++spins) {
            if (spins < kSpinsBeforeYield) {
                pause();
            } else {
                std::this_thread::yield();
            }
        }
    }

  private:
    static constexpr int kSpinsBeforeYield = 4000;
    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::atomic<int> arrived_{0};
    std::atomic<std::uint32_t> generation_{0};
};

// Inside a parallel region, called by every thread of the team: the levels of a schedule in order
// (reverse: from the last level), the rows rows[start[l] .. start[l+1]) of each level split into
// one contiguous part per thread, and a barrier after each level. body(row) must only read rows of
// earlier levels, so each row does the same arithmetic as in a serial sweep.
template <class Body>
void sweepLevelsInTeam(SpinBarrier& barrier, std::int32_t levels, const std::int32_t* start,
                       const std::int32_t* rows, bool reverse, Body&& body) {
    const int t = omp_get_thread_num();
    const int threads = omp_get_num_threads();
    for (std::int32_t s = 0; s < levels; ++s) {
        const std::int32_t l = reverse ? levels - 1 - s : s;
        std::int32_t begin = 0;
        std::int32_t end = 0;
        threadRange(start[l + 1] - start[l], t, threads, begin, end);
        for (std::int32_t q = start[l] + begin; q < start[l] + end; ++q) body(rows[q]);
        if (threads > 1) barrier.wait(threads);
    }
}

}  // namespace zan

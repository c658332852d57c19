#pragma once
// The static even split of n items over T threads that every parallel loop uses: thread t takes one
// contiguous range, the first n mod T threads one item more; and the one rule by which every parallel
// region of the solvers, the cell model and the driver chooses its team from its work.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include <omp.h>

namespace zan {

// While one lives, the parallel regions that its thread starts run on that thread alone (the small
// levels of the multigrid cycle), and the team size of later regions is left as it is. Scopes nest.
inline thread_local int callingThreadScopes = 0;
class CallingThreadScope {
  public:
    CallingThreadScope() { ++callingThreadScopes; }
    ~CallingThreadScope() { --callingThreadScopes; }
    CallingThreadScope(const CallingThreadScope&) = delete;
    CallingThreadScope& operator=(const CallingThreadScope&) = delete;
};

// Whether a region started here may share the team: more than one thread, not already inside a
// parallel region, no CallingThreadScope on this thread.
inline bool teamAvailable() {
    return callingThreadScopes == 0 && omp_get_max_threads() > 1 && !omp_in_parallel();
}

// The threads of a parallel region of `work` (its rows, stored entries, cells or values: the unit
// its caller's `serialMax` counts in): the whole team when the work exceeds serialMax and the team
// is available, else one, the calling thread, because waking the team and waiting for its slowest
// thread would cost more than the threads gain. Never a team of another size: after a smaller team
// the OpenMP runtime ends the workers beyond it and starts them anew at the next full-size region,
// which costs far more than a region (alternating teams of 4 and 2 took 1.7 ms a region where
// teams of 4 took 0.14 ms on a loaded machine, and a run that wants fewer threads sets its
// team's size once: teamThreadsForCells).
inline int teamFor(std::int64_t work, std::int64_t serialMax) {
    return work > serialMax && teamAvailable() ? omp_get_max_threads() : 1;
}

// Cells a thread of a run's team needs to gain: a model of fewer cells per thread than this runs on
// fewer threads, a model below twice this on one.
inline constexpr std::int64_t kCellsPerTeamThread = 2000;

// The team size of a run of `cells` cells asked to use `threads` threads: at most one thread per
// kCellsPerTeamThread cells, at least one.
inline int teamThreadsForCells(std::int64_t cells, int threads) {
    const std::int64_t gain = cells / kCellsPerTeamThread;
    if (threads <= 1 || gain <= 1) return 1;
    return gain < threads ? static_cast<int>(gain) : threads;
}

// The range [begin, end) of thread t of T for n items.
template <class Index>
inline void threadRange(Index n, int t, int threads, Index& begin, Index& end) {
    const Index q = n / threads;
    const Index r = n % threads;
    const Index ti = static_cast<Index>(t);
    begin = ti * q + (ti < r ? ti : r);
    end = begin + q + (ti < r ? 1 : 0);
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

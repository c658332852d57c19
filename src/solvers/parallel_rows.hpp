#pragma once
// Row-parallel loops of the solvers: a static partition of the rows into one contiguous range per
// OpenMP thread (the first n mod T threads take one row more), or a single range on the calling
// thread when the loop is small. Each row is handled by exactly one thread, so results do not depend
// on the thread count.
#include <cstdint>

#include <omp.h>

#include "core/thread_range.hpp"

namespace zan {

// Whether the team's idle workers spin before they sleep (the runtime's wait setting, read once):
// a parallel loop then starts within microseconds instead of the 0.1 to 1 ms of waking sleeping
// workers, and far smaller loops pay for the team. Active policy, a spin count of at least 10000, or
// the runtime's default of spinning (neither set) count as spinning.
bool teamSpins();
// The same test on given values of OMP_WAIT_POLICY and GOMP_SPINCOUNT.
bool teamSpins(const char* waitPolicy, const char* spinCount);

// Loops over at most this many rows run on one thread; the second value when the team spins.
inline constexpr std::int32_t kRowsSerialMax = 20000;  // scalar sparse kernels and multigrid
inline constexpr std::int32_t kRowsSerialMaxSpinning = 2000;
// Block matrix-vector product and the CPR vector loops: below this the wake-up of the team costs
// more than the rows (SPE9, 9000 cells, took 25 % longer on 4 sleeping threads with 5000, 15 %
// less time on 4 spinning threads with 2000).
inline constexpr std::int32_t kBlockRowsSerialMax = 20000;
inline constexpr std::int32_t kBlockRowsSerialMaxSpinning = 2000;
// Row loops of the multigrid set-up (smoother data, the prolongator's lumping and scaling): run
// once per set-up with a few square roots or divisions per entry, they pay for the team's wake-up
// from far fewer rows.
inline constexpr std::int32_t kSetupRowsSerialMax = 2000;
// A spinning team takes the set-up's row loops of matrices with more stored entries than this
// whatever their rows (a coarse level of few long rows).
inline constexpr std::int64_t kSetupEntriesSerialMaxSpinning = 20000;
// Gauss-Seidel sweeps of structurally symmetric multigrid levels, whose rows wait only on the rows
// they read, share the threads above this many rows and stored entries.
inline constexpr std::int32_t kSweepRowsSerialMax = 2000;
inline constexpr std::int64_t kSweepEntriesSerialMax = 200000;
inline constexpr std::int64_t kSweepEntriesSerialMaxSpinning = 20000;
// Row loops of a sparse matrix: a matrix with more stored entries than this shares the threads
// whatever its rows (the dense coarse multigrid operators).
inline constexpr std::int64_t kEntriesSerialMax = 200000;

inline std::int32_t rowsSerialMax() {
    return teamSpins() ? kRowsSerialMaxSpinning : kRowsSerialMax;
}
inline std::int32_t blockRowsSerialMax() {
    return teamSpins() ? kBlockRowsSerialMaxSpinning : kBlockRowsSerialMax;
}
inline std::int64_t sweepEntriesSerialMax() {
    return teamSpins() ? kSweepEntriesSerialMaxSpinning : kSweepEntriesSerialMax;
}

// The serialMax of parallelRows for a row loop of the multigrid set-up over a matrix with this many
// stored entries.
inline std::int32_t setupRowsSerialMax(std::int64_t entries) {
    return teamSpins() && entries > kSetupEntriesSerialMaxSpinning ? 0 : kSetupRowsSerialMax;
}

// The serialMax of parallelRows for one pass over a sparse matrix with this many stored entries.
inline std::int32_t sparseRowsSerialMax(std::int64_t entries) {
    return entries > kEntriesSerialMax ? 0 : rowsSerialMax();
}

// The rows [begin, end) of thread t of T for n rows.
inline void staticRowRange(std::int32_t n, int t, int T, std::int32_t& begin, std::int32_t& end) {
    threadRange(n, t, T, begin, end);
}

// Calls body(begin, end) once per thread with that thread's contiguous row range; serial (one call
// covering all rows) when n <= serialMax or when the team is not available (teamAvailable).
template <class Body>
void parallelRows(std::int32_t n, std::int32_t serialMax, Body&& body) {
    if (n <= 0) return;
    if (teamFor(n, serialMax) == 1) {
        body(std::int32_t{0}, n);
        return;
    }
#pragma omp parallel
    {
        std::int32_t begin = 0;
        std::int32_t end = 0;
        staticRowRange(n, omp_get_thread_num(), omp_get_num_threads(), begin, end);
        if (begin < end) body(begin, end);
    }
}

}  // namespace zan

#pragma once
// Level-scheduled sweeps (triangular solves, ILU factorisation, Gauss-Seidel) inside one parallel
// region. The runtime's barrier sleeps in the kernel under a passive wait policy, and a wake-up costs
// about as much as one level's rows; the waits here spin briefly, then yield the core, so a loaded
// machine still gets its cores back. Each row does the same arithmetic as in a serial sweep, so
// results do not depend on the thread count.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <omp.h>

#include "core/thread_range.hpp"

namespace zan {

// The longest average row (stored entries over rows) of a multigrid level whose block Gauss-Seidel
// sweeps from zero on one thread take two blocks side by side (the finest level's stencils).
inline constexpr std::int32_t kSweepPairRowLengthMax = 12;
inline bool sweepsBlockPairs(std::int64_t entries, std::int32_t rows) {
    return entries <= static_cast<std::int64_t>(kSweepPairRowLengthMax) * rows;
}

namespace sweepdetail {

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until ready() holds: a few thousand pauses, then yields between tests.
template <class Ready>
inline void waitUntil(Ready&& ready) {
    constexpr int kSpinsBeforeYield = 4000;
    for (int spins = 0; !ready(); ++spins) {
        if (spins < kSpinsBeforeYield) {
            pause();
        } else {
            std::this_thread::yield();
        }
    }
}

}  // namespace sweepdetail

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
        sweepdetail::waitUntil([&] { return generation_.load(std::memory_order_acquire) != generation; });
    }

  private:
    std::atomic<int> arrived_{0};
    std::atomic<std::uint32_t> generation_{0};
};

// Inside a parallel region, called by every thread of the team: the levels of a schedule in order
// (reverse: from the last level), the rows rows[start[l] .. start[l+1]) of each level split into
// one contiguous part per thread; body(row) for this thread's rows, then endOfLevel().
template <class Body, class EndOfLevel>
void forLevelsInTeam(std::int32_t levels, const std::int32_t* start, const std::int32_t* rows, bool reverse,
                     Body&& body, EndOfLevel&& endOfLevel) {
    const int t = omp_get_thread_num();
    const int threads = omp_get_num_threads();
    for (std::int32_t s = 0; s < levels; ++s) {
        const std::int32_t l = reverse ? levels - 1 - s : s;
        std::int32_t begin = 0;
        std::int32_t end = 0;
        threadRange(start[l + 1] - start[l], t, threads, begin, end);
        for (std::int32_t q = start[l] + begin; q < start[l] + end; ++q) body(rows[q]);
        endOfLevel();
    }
}

// The levels as in forLevelsInTeam with a barrier after each level. body(row) must only read rows
// of earlier levels.
template <class Body>
void sweepLevelsInTeam(SpinBarrier& barrier, std::int32_t levels, const std::int32_t* start,
                       const std::int32_t* rows, bool reverse, Body&& body) {
    const int threads = omp_get_num_threads();
    forLevelsInTeam(levels, start, rows, reverse, body, [&] {
        if (threads > 1) barrier.wait(threads);
    });
}

// Completion marks of the rows of one sweep, for sweeps that wait on the rows they read instead of
// on whole levels. Each sweep takes a new mark value, so nothing is cleared between sweeps.
class RowMarks {
  public:
    // Starts a sweep over n rows (outside the parallel region); returns its mark value.
    std::uint32_t beginSweep(std::int32_t n) {
        if (marks_.size() != static_cast<std::size_t>(n)) {
            marks_.assign(static_cast<std::size_t>(n), 0);
            current_ = 0;
        }
        if (++current_ == 0) {  // wrapped: old marks could equal new values
            std::fill(marks_.begin(), marks_.end(), 0);
            current_ = 2;  // the last value was odd: consecutive sweeps keep their own tickets
        }
        tickets_[current_ & 1].next = 0;
        return current_;
    }
    // The counter from which the threads of a sweep by chunks take the chunks in turn, reset by
    // beginSweep; two sweeps begun one after the other (a forward and a backward one) have their own.
    std::int64_t& ticket(std::uint32_t mark) { return tickets_[mark & 1].next; }
    void markDone(std::int32_t i, std::uint32_t mark) {
        std::atomic_ref<std::uint32_t>(marks_[static_cast<std::size_t>(i)])
            .store(mark, std::memory_order_release);
    }
    // Returns once row j carries the mark; its writes are then visible.
    void waitFor(std::int32_t j, std::uint32_t mark) {
        std::atomic_ref<std::uint32_t> m(marks_[static_cast<std::size_t>(j)]);
        if (m.load(std::memory_order_acquire) == mark) return;
        sweepdetail::waitUntil([&] { return m.load(std::memory_order_acquire) == mark; });
    }

  private:
    struct alignas(64) Ticket {
        std::int64_t next = 0;
    };
    std::vector<std::uint32_t> marks_;
    std::uint32_t current_ = 0;
    Ticket tickets_[2];
};

// A partition of the rows for a sweep in which each row waits for the rows it reads, all on the
// same side of it (lower: smaller indices, for a forward sweep; upper: larger, for a backward one).
// In sweep order the rows form planes of `plane` consecutive rows, at least the bandwidth of those
// couplings, so that a row reads only its own plane and the one before; each plane is split into
// `threads` contiguous parts, part t going to thread t. On the natural order of a grid, thread t
// then sweeps plane k while thread t-1 sweeps plane k+1, and reads mostly its own rows.
struct SweepPlan {
    std::int32_t rows = 0;
    std::int32_t plane = 0;  // 0: no plan (serial sweep); kept by plans by parts made from planes
    int threads = 0;
    bool upper = false;
    // A plan by parts instead of planes (partStart empty: none): thread t sweeps the rows
    // partRows[partStart[t] .. partStart[t+1]) in that order (ascending, or on grids of few layers
    // each layer's lines piece by piece, every row after the rows of its part it reads); before row i
    // it waits only for waitRows[waitStart[i] .. waitStart[i+1]): per other part, the end of the run
    // of its rows (consecutive indices in that part's order) holding the latest one i reads, unless an
    // earlier row of i's part waited for it (each part's rows are done in its order).
    std::vector<std::int32_t> partStart;
    std::vector<std::int32_t> partRows;
    std::vector<std::int32_t> waitStart;
    std::vector<std::int32_t> waitRows;
    // The rows other parts wait for, the only ones a sweep by parts marks (markStart empty: every row
    // is marked): part t's are partRows[markPositions[markStart[t] .. markStart[t+1])], positions
    // ascending. Marks on every row cost a store per row and contended lines at the parts' edges.
    std::vector<std::int32_t> markStart;
    std::vector<std::int32_t> markPositions;
    // Chunks of a plan by parts (chunkStart empty: none): chunk c is the rows
    // partRows[chunkStart[c] .. chunkStart[c+1]), inside one part, swept in the part's order. The
    // threads take the chunks in the order chunkOrder (every chunk after those it waits for), each
    // whichever is next, so a thread held up elsewhere delays only the chunks that wait for its
    // own; chunk c waits for the chunks chunkWaits[chunkWaitStart[c] .. chunkWaitStart[c+1]). The
    // forward and backward plans of one pattern have the same chunks.
    std::vector<std::int32_t> chunkStart;
    std::vector<std::int32_t> chunkOrder;
    std::vector<std::int32_t> chunkWaitStart;
    std::vector<std::int32_t> chunkWaits;

    bool empty() const { return plane == 0 && partStart.empty(); }
    bool byParts() const { return !partStart.empty(); }
    bool byChunks() const { return !chunkStart.empty(); }
};

// Builds the plan of a forward (upper false: rows read columns j < i) or backward sweep over the
// pattern (row starts and columns; rows need not be sorted) for a team of this many threads. The plan
// stays empty when the rows are too few or when a count of the work along the longest chain of
// waiting rows does not promise at least half the team's speed-up.
void buildSweepPlan(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, bool upper,
                    int threads, SweepPlan& plan);

// The forward (lower) and backward (upper) plans of buildSweepPlan over one pattern, the same plans,
// with the plays of their candidate planes shared by the team.
void buildSweepPlans(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, int threads,
                     SweepPlan& lower, SweepPlan& upper);

// The part (thread of the plan's team) of every row of a plan that is not empty.
std::vector<int> sweepPlanParts(const SweepPlan& plan);

// Builds a plan by parts from the part of every row (values 0 .. threads-1), for the sweep over the
// pattern as in buildSweepPlan; it stays empty when the counted work along the longest chain of
// waiting rows is more than half the work of the whole sweep on one thread.
void buildSweepPlanByParts(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                           bool upper, int threads, const std::vector<int>& part, SweepPlan& plan);

// Plans by parts of the forward (lower) and backward (upper) sweeps over one partition of the rows, for
// layered grids whose far couplings (non-neighbour connections over several layers) make plans by
// planes too long: the rows are split by their index modulo a period (one of the most frequent
// distances between coupled rows: a grid's layer) into `threads` strips, each thread sweeping its strip
// through all the layers, so that it waits only for the strips beside it. Both stay empty unless the
// counted span of the two sweeps promises enough of the team's speed-up.
void buildStripPlans(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, int threads,
                     SweepPlan& lower, SweepPlan& upper);

// Turns the plans by planes of one pattern (buildSweepPlans, both not empty) into plans by parts over
// the forward plan's partition of the rows: a row then waits only for the rows of other threads that
// it reads (on a grid, the first line of each thread's part of a plane), not for every row, and the
// backward sweep visits each thread's forward rows in reverse. Grids of few layers up to 250000 rows
// keep fixed parts (pieces of lines or cross-sections); the other plans go by chunks where they can.
void planesToParts(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                   SweepPlan& lower, SweepPlan& upper);

// Cuts the parts of two plans by parts of one pattern that share their partition and rows' order
// (planesToParts, buildStripPlans) into chunks of a few hundred rows taken by whichever thread is
// free (see SweepPlan), no chunk holding rows of two layers of `period` rows (0: no layers); both
// plans are left without chunks when the chunks would wait for each other in a ring in either
// direction. The rows keep their arithmetic: only who sweeps them changes.
void chunkPlans(const std::int32_t* rowPtr, const std::int32_t* colIdx, std::int32_t period, SweepPlan& lower,
                SweepPlan& upper);

// Whether every stored (i, j) of the pattern has a stored (j, i), columns in any order within a row;
// false when a column is out of range.
bool structurallySymmetric(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx);

// Inside a parallel region, called by every thread of the team: the chunks of a plan by chunks, each
// thread taking the next one in the plan's order until none is left, waiting for the chunks it
// reads, then body(row) for its rows and the chunk's mark (on its first row). Any team size: a
// chunk waits only for chunks taken before it, so the earliest unfinished chunk can always proceed.
template <class Body>
void sweepChunksInTeam(const SweepPlan& plan, RowMarks& marks, std::uint32_t mark, Body&& body) {
    const auto chunks = static_cast<std::int64_t>(plan.chunkOrder.size());
    std::atomic_ref<std::int64_t> ticket(marks.ticket(mark));
    const std::int32_t* start = plan.chunkStart.data();
    const std::int32_t* rows = plan.partRows.data();
    const std::int32_t* ws = plan.chunkWaitStart.data();
    const std::int32_t* wc = plan.chunkWaits.data();
    for (;;) {
        const std::int64_t s = ticket.fetch_add(1, std::memory_order_relaxed);
        if (s >= chunks) break;
        const std::int32_t c = plan.chunkOrder[static_cast<std::size_t>(s)];
        for (std::int32_t w = ws[c]; w < ws[c + 1]; ++w) marks.waitFor(rows[start[wc[w]]], mark);
        if (plan.upper) {
            for (std::int32_t k = start[c + 1] - 1; k >= start[c]; --k) body(rows[k]);
        } else {
            for (std::int32_t k = start[c]; k < start[c + 1]; ++k) body(rows[k]);
        }
        marks.markDone(rows[start[c]], mark);
    }
}

// Inside a parallel region, called by every thread of the team: the rows of a plan by parts, each
// thread its part in sweep order, waiting for the rows of the other parts its rows read, then
// body(row) and the row's mark. A team of another size than the plan's sweeps on its first thread.
// A plan by chunks is swept by chunks (sweepChunksInTeam), on a team of any size.
template <class Body>
void sweepPartsInTeam(const SweepPlan& plan, RowMarks& marks, std::uint32_t mark, Body&& body) {
    if (plan.byChunks()) {
        sweepChunksInTeam(plan, marks, mark, body);
        return;
    }
    const int r = omp_get_thread_num();
    if (omp_get_num_threads() != plan.threads) {
        if (r != 0) return;
        for (std::int32_t q = 0; q < plan.rows; ++q) body(plan.upper ? plan.rows - 1 - q : q);
        return;
    }
    const std::int32_t* rows = plan.partRows.data();
    const std::int32_t begin = plan.partStart[static_cast<std::size_t>(r)];
    const std::int32_t end = plan.partStart[static_cast<std::size_t>(r) + 1];
    const std::int32_t* ws = plan.waitStart.data();
    const std::int32_t* wr = plan.waitRows.data();
    if (plan.markStart.empty()) {
        for (std::int32_t k = 0; k < end - begin; ++k) {
            const std::int32_t i = rows[plan.upper ? end - 1 - k : begin + k];
            for (std::int32_t w = ws[i]; w < ws[i + 1]; ++w) marks.waitFor(wr[w], mark);
            body(i);
            marks.markDone(i, mark);
        }
        return;
    }
    // The positions to mark in sweep order: ascending forward, descending backward.
    const std::int32_t* mp = plan.markPositions.data();
    const std::int32_t markBegin = plan.markStart[static_cast<std::size_t>(r)];
    const std::int32_t markEnd = plan.markStart[static_cast<std::size_t>(r) + 1];
    std::int32_t m = plan.upper ? markEnd - 1 : markBegin;
    const auto nextMark = [&] { return m >= markBegin && m < markEnd ? mp[m] : -1; };
    std::int32_t markAt = nextMark();
    for (std::int32_t k = 0; k < end - begin; ++k) {
        const std::int32_t q = plan.upper ? end - 1 - k : begin + k;
        const std::int32_t i = rows[q];
        for (std::int32_t w = ws[i]; w < ws[i + 1]; ++w) marks.waitFor(wr[w], mark);
        body(i);
        if (q == markAt) {
            marks.markDone(i, mark);
            m += plan.upper ? -1 : 1;
            markAt = nextMark();
        }
    }
}

// Inside a parallel region, called by every thread of the team: the rows of the plan, each thread
// taking its parts plane by plane in sweep order (a team of another size than the plan's shares the
// parts out in turn). body(row) first waits (marks.waitFor) for every row it reads; the row is then
// marked done. Every thread meets its rows in sweep order, so the first unfinished row can always
// proceed.
template <class Body>
void sweepPlanInTeam(const SweepPlan& plan, RowMarks& marks, std::uint32_t mark, Body&& body) {
    const int r = omp_get_thread_num();
    const int team = omp_get_num_threads();
    const std::int64_t n = plan.rows;
    const std::int64_t plane = plan.plane;
    for (std::int64_t base = 0; base < n; base += plane) {
        const std::int64_t length = std::min(plane, n - base);
        for (int v = r; v < plan.threads; v += team) {
            std::int64_t begin = 0;
            std::int64_t end = 0;
            threadRange(length, v, plan.threads, begin, end);
            for (std::int64_t q = base + begin; q < base + end; ++q) {
                const auto i = static_cast<std::int32_t>(plan.upper ? n - 1 - q : q);
                body(i);
                marks.markDone(i, mark);
            }
        }
    }
}

// Inside a parallel region, called by every thread of the team: the levels as in forLevelsInTeam,
// without barriers: body(row) first waits (marks.waitFor) for every row it reads, all of earlier
// levels, and its row is marked done after it. A thread's rows come in level order, so the earliest
// unfinished row can always proceed.
template <class Body>
void sweepRowsInTeam(RowMarks& marks, std::uint32_t mark, std::int32_t levels, const std::int32_t* start,
                     const std::int32_t* rows, bool reverse, Body&& body) {
    forLevelsInTeam(
        levels, start, rows, reverse,
        [&](std::int32_t i) {
            body(i);
            marks.markDone(i, mark);
        },
        [] {});
}

}  // namespace zan

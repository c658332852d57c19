// Plans of the sweeps whose rows wait for the rows they read.
#include "solvers/level_sweep.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "solvers/parallel_rows.hpp"

namespace zan {

namespace {

// Fewer rows than this per part of a plane are not worth a thread.
constexpr std::int64_t kMinRowsPerPart = 32;
// Counted costs, in units of one stored entry, of a row reading a row of another thread: the
// delay until the mark and the value reach this core, and the time of the read itself (the line
// comes from another core's cache instead of being streamed).
constexpr double kWaitCost = 64.0;
constexpr double kRemoteReadCost = 24.0;
// A plan by strips is taken when its counted span is at most this share of the sweeps' work on
// one thread.
constexpr double kStripPlanShare = 0.6;
// The pieces each line is cut into by the plans by parts of strips and of planes (chunkParts).
constexpr int kLinePieces = 4;
// Chunks of a plan by chunks: about this many per thread, of at least and at most these rows.
constexpr std::int64_t kChunksPerThread = 256;
constexpr std::int64_t kMinChunkRows = 64;
constexpr std::int64_t kMaxChunkRows = 1024;
// Rows above which plans by planes go by chunks even on grids of few layers, whose smaller systems
// keep the fixed parts of pieces of lines or cross-sections. On the box's 250 x 400 x 10 Newton
// system at 8 threads of a loaded machine, chunks swept its ILU in 14.1 ms against 18.0 by
// cross-sections (medians; best of 24: 11.3 against 14.0): a thread held up sets the pace of all
// fixed parts, while chunks go to whichever thread is free.
constexpr std::int64_t kFixedPartsMaxRows = 250000;

// The part of a plane of `length` rows that holds position `within` (the split of threadRange).
int partOf(std::int64_t within, std::int64_t length, int threads) {
    const std::int64_t q = length / threads;
    const std::int64_t r = length % threads;
    const std::int64_t wide = r * (q + 1);
    if (within < wide) return static_cast<int>(within / (q + 1));
    return static_cast<int>(r + (within - wide) / q);
}

// Plays a sweep through with a cost of one per row and stored entry: a row starts when its thread has
// done its previous row and every row it reads is done; reading a row of another thread adds the
// wait and read costs. Returns the time of the last row, or a time past `bound` once one is reached.
class SweepPlay {
  public:
    SweepPlay(std::int32_t rows, int threads)
        : finish_(static_cast<std::size_t>(rows), 0.0),
          owner_(static_cast<std::size_t>(rows), 0),
          clock_(static_cast<std::size_t>(threads), 0.0) {}

    // partAt(q): the part of the row at position q of the sweep; remoteReadCost: the added cost of
    // each entry read from another thread's row.
    template <class PartAt>
    double run(const std::int32_t* rowPtr, const std::int32_t* colIdx, bool upper, double bound,
               double remoteReadCost, PartAt&& partAt) {
        const auto n = static_cast<std::int64_t>(finish_.size());
        std::fill(clock_.begin(), clock_.end(), 0.0);
        double span = 0.0;
        for (std::int64_t q = 0; q < n && span <= bound; ++q) {
            const auto i = static_cast<std::int32_t>(upper ? n - 1 - q : q);
            const int t = partAt(q);
            double start = clock_[static_cast<std::size_t>(t)];
            double cost = 1.0 + (rowPtr[i + 1] - rowPtr[i]);
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const std::int32_t j = colIdx[p];
                if (upper ? j <= i : j >= i) continue;
                if (owner_[static_cast<std::size_t>(j)] == t) {
                    start = std::max(start, finish_[static_cast<std::size_t>(j)]);
                } else {
                    start = std::max(start, finish_[static_cast<std::size_t>(j)] + kWaitCost);
                    cost += remoteReadCost;
                }
            }
            const double end = start + cost;
            finish_[static_cast<std::size_t>(i)] = end;
            owner_[static_cast<std::size_t>(i)] = t;
            clock_[static_cast<std::size_t>(t)] = end;
            span = std::max(span, end);
        }
        return span;
    }

  private:
    std::vector<double> finish_;
    std::vector<int> owner_;
    std::vector<double> clock_;
};

}  // namespace

namespace {

// The planes a plan of one direction tries, and the counted work of the whole sweep on one thread:
// the plane of the bandwidth suits a banded matrix, but a few far couplings (wells over many
// layers) would make it needlessly long, so planes of a few quantiles of the reaches (every row's
// farthest coupling on the read side) are tried as well. No planes: too few rows for a plan.
std::vector<std::int64_t> planeCandidates(std::int32_t rows, const std::int32_t* rowPtr,
                                          const std::int32_t* colIdx, bool upper, int threads) {
    std::vector<std::int64_t> planes;
    const std::int64_t n = rows;
    if (threads < 2 || n < 2 * kMinRowsPerPart * threads) return planes;
    const auto reads = [upper](std::int32_t i, std::int32_t j) { return upper ? j > i : j < i; };
    std::vector<std::int64_t> reach;
    reach.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < rows; ++i) {
        std::int64_t d = 0;
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p)
            if (reads(i, colIdx[p])) d = std::max<std::int64_t>(d, std::abs(colIdx[p] - i));
        if (d > 0) reach.push_back(d);
    }
    const std::int64_t minPlane = kMinRowsPerPart * threads;
    if (reach.empty()) {
        planes.push_back(std::max<std::int64_t>(minPlane, (n + threads - 1) / threads * threads));
    } else {
        std::sort(reach.begin(), reach.end());
        for (const double f : {0.5, 0.75, 0.9, 0.99, 1.0}) {
            const auto k = static_cast<std::size_t>(f * static_cast<double>(reach.size() - 1));
            const std::int64_t candidate = std::max(reach[k], minPlane);
            if (std::find(planes.begin(), planes.end(), candidate) == planes.end())
                planes.push_back(candidate);
        }
    }
    return planes;
}

double sweepWork(std::int32_t rows, const std::int32_t* rowPtr) {
    double total = 0.0;
    for (std::int32_t i = 0; i < rows; ++i) total += 1.0 + (rowPtr[i + 1] - rowPtr[i]);
    return total;
}

// The span of the sweep on planes of `plane` rows, or a time past bound once one is reached.
double planeSpan(SweepPlay& play, std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                 bool upper, int threads, std::int64_t plane, double bound) {
    const std::int64_t n = rows;
    return play.run(rowPtr, colIdx, upper, bound, kRemoteReadCost, [&](std::int64_t q) {
        const std::int64_t base = q / plane * plane;
        return partOf(q - base, std::min(plane, n - base), threads);
    });
}

// The plan of the plane with the shortest span (the first of equal ones) among those no longer
// than twice the team's share of the work; spans[k] is the span of planes[k] (any time past that
// limit when longer).
void choosePlane(std::int32_t rows, bool upper, int threads, const std::vector<std::int64_t>& planes,
                 const std::vector<double>& spans, double limit, SweepPlan& plan) {
    double bestSpan = limit;
    std::int64_t bestPlane = 0;
    for (std::size_t k = 0; k < planes.size(); ++k)
        if (spans[k] <= bestSpan && (bestPlane == 0 || spans[k] < bestSpan)) {
            bestSpan = spans[k];
            bestPlane = planes[k];
        }
    if (bestPlane == 0) return;
    plan.rows = rows;
    plan.plane = static_cast<std::int32_t>(bestPlane);
    plan.threads = threads;
    plan.upper = upper;
}

}  // namespace

void buildSweepPlan(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, bool upper,
                    int threads, SweepPlan& plan) {
    plan = SweepPlan{};
    const std::vector<std::int64_t> planes = planeCandidates(rows, rowPtr, colIdx, upper, threads);
    if (planes.empty()) return;
    const double limit = 2.0 * sweepWork(rows, rowPtr) / static_cast<double>(threads);
    // Each play stops once it is longer than the best so far: it could no longer be taken.
    std::vector<double> spans(planes.size());
    double bound = limit;
    SweepPlay play(rows, threads);
    for (std::size_t k = 0; k < planes.size(); ++k) {
        spans[k] = planeSpan(play, rows, rowPtr, colIdx, upper, threads, planes[k], bound);
        if (spans[k] <= bound) bound = spans[k];
    }
    choosePlane(rows, upper, threads, planes, spans, limit, plan);
}

void buildSweepPlans(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, int threads,
                     SweepPlan& lower, SweepPlan& upper) {
    lower = SweepPlan{};
    upper = SweepPlan{};
    std::vector<std::int64_t> planes[2];
    const double limit = 2.0 * sweepWork(rows, rowPtr) / static_cast<double>(std::max(threads, 1));
    // The two directions' candidates (on two threads of the team: a team of two would end the
    // others), then every play on its own thread: each play runs to the limit, and the choice among
    // the exact spans is the one a play after play would make.
#pragma omp parallel for schedule(static, 1) if (teamFor(2, 1) > 1)
    for (int d = 0; d < 2; ++d) planes[d] = planeCandidates(rows, rowPtr, colIdx, d == 1, threads);
    std::vector<std::pair<int, std::size_t>> plays;
    for (int d = 0; d < 2; ++d)
        for (std::size_t k = 0; k < planes[d].size(); ++k) plays.emplace_back(d, k);
    std::vector<double> spans[2] = {std::vector<double>(planes[0].size()),
                                    std::vector<double>(planes[1].size())};
    const auto count = static_cast<std::int64_t>(plays.size());
#pragma omp parallel if (count > 1)
    {
        std::unique_ptr<SweepPlay> play;
#pragma omp for schedule(dynamic, 1)
        for (std::int64_t k = 0; k < count; ++k) {
            if (!play) play = std::make_unique<SweepPlay>(rows, threads);
            const auto [d, c] = plays[static_cast<std::size_t>(k)];
            spans[d][c] = planeSpan(*play, rows, rowPtr, colIdx, d == 1, threads, planes[d][c], limit);
        }
    }
    choosePlane(rows, false, threads, planes[0], spans[0], limit, lower);
    choosePlane(rows, true, threads, planes[1], spans[1], limit, upper);
}

std::vector<int> sweepPlanParts(const SweepPlan& plan) {
    std::vector<int> part(static_cast<std::size_t>(plan.rows), 0);
    if (plan.byParts()) {
        for (int t = 0; t < plan.threads; ++t)
            for (std::int32_t k = plan.partStart[t]; k < plan.partStart[t + 1]; ++k)
                part[static_cast<std::size_t>(plan.partRows[k])] = t;
        return part;
    }
    const std::int64_t n = plan.rows;
    const std::int64_t plane = plan.plane;
    for (std::int64_t q = 0; q < n; ++q) {
        const std::int64_t base = q / plane * plane;
        const auto i = static_cast<std::size_t>(plan.upper ? n - 1 - q : q);
        part[i] = partOf(q - base, std::min(plane, n - base), plan.threads);
    }
    return part;
}

namespace {

// The row at position k of part t's sweep order: its rows partRows[partStart[t] ..] in that order
// forward, in reverse for a backward plan.
std::int32_t partRowAt(const SweepPlan& plan, int t, std::int32_t k) {
    const std::int32_t begin = plan.partStart[static_cast<std::size_t>(t)];
    const std::int32_t end = plan.partStart[static_cast<std::size_t>(t) + 1];
    return plan.partRows[static_cast<std::size_t>(plan.upper ? end - 1 - k : begin + k)];
}

// The waits of a plan by parts whose partStart and partRows are set (see SweepPlan); part: the part
// of every row.
void fillWaits(const std::int32_t* rowPtr, const std::int32_t* colIdx, const std::vector<int>& part,
               SweepPlan& plan) {
    const std::int64_t n = plan.rows;
    const int threads = plan.threads;
    const bool upper = plan.upper;
    // position[j]: where j comes in its part's sweep order; runLast[j]: the last row of the run of
    // that order holding j in which each row follows the one before it in the sweep direction.
    // Each part's rows are its own, so the parts are done on the team, one by each thread.
    std::vector<std::int32_t> position(static_cast<std::size_t>(n));
    std::vector<std::int32_t> runLast(static_cast<std::size_t>(n));
    const std::int32_t step = upper ? -1 : 1;
    const bool team = threads > 1 && teamFor(n, rowsSerialMax()) > 1;
#pragma omp parallel for schedule(static, 1) if (team)
    for (int t = 0; t < threads; ++t) {
        const std::int32_t size = plan.partStart[t + 1] - plan.partStart[t];
        for (std::int32_t k = size - 1; k >= 0; --k) {
            const std::int32_t j = partRowAt(plan, t, k);
            position[static_cast<std::size_t>(j)] = k;
            const std::int32_t next = k + 1 < size ? partRowAt(plan, t, k + 1) : -1;
            runLast[static_cast<std::size_t>(j)] =
                next >= 0 && next == j + step ? runLast[static_cast<std::size_t>(next)] : j;
        }
    }
    // Per row and other part, the read row of that part latest in its order, widened to the end of
    // its run: the row then waits once for that whole run (the rows of the other thread it reads on
    // a grid's first line of a part all lie in it), not for each row as it is finished, which made
    // the two threads chase each other row by row over shared cache lines. covered[p]: the position
    // of the latest row of part p the rows of this part have waited for (every earlier one is done).
    // Each part lists the waits of its own rows, in its order.
    std::vector<std::int32_t> waitCount(static_cast<std::size_t>(n), 0);
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> waits(
        static_cast<std::size_t>(threads));  // per part: (row, row waited for)
#pragma omp parallel for schedule(static, 1) if (team)
    for (int t = 0; t < threads; ++t) {
        std::vector<std::int32_t> nearest(static_cast<std::size_t>(threads), -1);
        std::vector<std::int32_t> covered(static_cast<std::size_t>(threads), -1);
        std::vector<std::pair<std::int32_t, std::int32_t>>& own = waits[static_cast<std::size_t>(t)];
        const std::int32_t size = plan.partStart[t + 1] - plan.partStart[t];
        for (std::int32_t k = 0; k < size; ++k) {
            const std::int32_t i = partRowAt(plan, t, k);
            std::fill(nearest.begin(), nearest.end(), -1);
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const std::int32_t j = colIdx[p];
                if (upper ? j <= i : j >= i) continue;
                std::int32_t& l = nearest[static_cast<std::size_t>(part[j])];
                if (l < 0 || position[static_cast<std::size_t>(j)] > position[static_cast<std::size_t>(l)])
                    l = j;
            }
            nearest[static_cast<std::size_t>(t)] = -1;
            for (int other = 0; other < threads; ++other) {
                const std::int32_t l = nearest[static_cast<std::size_t>(other)];
                std::int32_t& c = covered[static_cast<std::size_t>(other)];
                if (l < 0 || position[static_cast<std::size_t>(l)] <= c) continue;
                const std::int32_t w = runLast[static_cast<std::size_t>(l)];
                c = position[static_cast<std::size_t>(w)];
                own.emplace_back(i, w);
                ++waitCount[static_cast<std::size_t>(i)];
            }
        }
    }
    plan.waitStart.assign(static_cast<std::size_t>(n) + 1, 0);
    for (std::int64_t i = 0; i < n; ++i) plan.waitStart[i + 1] = plan.waitStart[i] + waitCount[i];
    std::size_t total = 0;
    for (const auto& own : waits) total += own.size();
    plan.waitRows.resize(total);
    // A row's waits come from its own part only, in the order that part listed them.
    std::vector<std::int32_t> at(plan.waitStart.begin(), plan.waitStart.end() - 1);
#pragma omp parallel for schedule(static, 1) if (team)
    for (int t = 0; t < threads; ++t)
        for (const auto& [i, w] : waits[static_cast<std::size_t>(t)])
            plan.waitRows[static_cast<std::size_t>(at[i]++)] = w;
    // The rows waited for, by their place in partRows, part by part.
    std::vector<char> waited(static_cast<std::size_t>(n), 0);
    for (const std::int32_t w : plan.waitRows) waited[static_cast<std::size_t>(w)] = 1;
    // Each part finds its own on the team; the lists are then put one after the other.
    std::vector<std::vector<std::int32_t>> marked(static_cast<std::size_t>(threads));
#pragma omp parallel for schedule(static, 1) if (team)
    for (int t = 0; t < threads; ++t)
        for (std::int32_t k = plan.partStart[t]; k < plan.partStart[t + 1]; ++k)
            if (waited[static_cast<std::size_t>(plan.partRows[static_cast<std::size_t>(k)])] != 0)
                marked[static_cast<std::size_t>(t)].push_back(k);
    plan.markStart.assign(static_cast<std::size_t>(threads) + 1, 0);
    plan.markPositions.clear();
    for (int t = 0; t < threads; ++t) {
        const std::vector<std::int32_t>& own = marked[static_cast<std::size_t>(t)];
        plan.markPositions.insert(plan.markPositions.end(), own.begin(), own.end());
        plan.markStart[static_cast<std::size_t>(t) + 1] =
            static_cast<std::int32_t>(plan.markPositions.size());
    }
}

// partStart of the part of every row, and partRows with each part's rows ascending.
void ascendingParts(std::int32_t rows, int threads, const std::vector<int>& part, SweepPlan& plan) {
    plan.partStart.assign(static_cast<std::size_t>(threads) + 1, 0);
    for (std::int32_t i = 0; i < rows; ++i) ++plan.partStart[static_cast<std::size_t>(part[i]) + 1];
    for (int t = 0; t < threads; ++t) plan.partStart[t + 1] += plan.partStart[t];
    plan.partRows.resize(static_cast<std::size_t>(rows));
    std::vector<std::int32_t> cursor(plan.partStart.begin(), plan.partStart.end() - 1);
    for (std::int32_t i = 0; i < rows; ++i) plan.partRows[cursor[part[i]]++] = i;
}

// The plan by parts of the sweep over the pattern from the part of every row, each part's rows in
// ascending order (see SweepPlan).
void fillPlanByParts(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, bool upper,
                     int threads, const std::vector<int>& part, SweepPlan& plan) {
    plan = SweepPlan{};
    plan.rows = rows;
    plan.threads = threads;
    plan.upper = upper;
    ascendingParts(rows, threads, part, plan);
    fillWaits(rowPtr, colIdx, part, plan);
}

// Whether every thread of the plan's team gets through its part: a play in which each thread takes
// its rows in order as far as their waits allow, until none can move on.
bool planCompletes(const SweepPlan& plan) {
    const int threads = plan.threads;
    std::vector<std::int32_t> at(static_cast<std::size_t>(threads), 0);
    std::vector<char> done(static_cast<std::size_t>(plan.rows), 0);
    std::int64_t left = plan.rows;
    for (bool moved = true; moved && left > 0;) {
        moved = false;
        for (int t = 0; t < threads; ++t) {
            const std::int32_t size = plan.partStart[t + 1] - plan.partStart[t];
            for (std::int32_t& k = at[static_cast<std::size_t>(t)]; k < size; ++k) {
                const std::int32_t i = partRowAt(plan, t, k);
                bool ready = true;
                for (std::int32_t w = plan.waitStart[i]; w < plan.waitStart[i + 1] && ready; ++w)
                    ready = done[static_cast<std::size_t>(plan.waitRows[w])] != 0;
                if (!ready) break;
                done[static_cast<std::size_t>(i)] = 1;
                --left;
                moved = true;
            }
        }
    }
    return left == 0;
}

// Both directions' plans by parts, ascending, over one partition of the rows: one thread each.
void fillPlansByParts(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, int threads,
                      const std::vector<int>& part, SweepPlan& lower, SweepPlan& upper) {
    // One direction after the other, each one's waits on the team.
    for (int d = 0; d < 2; ++d)
        fillPlanByParts(rows, rowPtr, colIdx, d == 1, threads, part, d == 1 ? upper : lower);
}

// Reorders each part's rows (ascending in partRows) layer by layer (index / period) and, within a
// layer, by pieces of its lines: a line is `line` consecutive rows of the layer, cut into `chunks`
// pieces; the part's lines' first pieces come first, then their second ones, and so on. A thread
// then needs only the first piece of the last line of the strip before its own to start a layer,
// not the whole strip. A part keeps ascending order where the new one would not take every row it
// couples to of its own part in index order (a far coupling along a line): each row's arithmetic
// needs its own part's rows of the read side done before it, and those of the other side not yet.
void chunkParts(const std::int32_t* rowPtr, const std::int32_t* colIdx, const std::vector<int>& part,
                std::int32_t period, std::int32_t line, int chunks, SweepPlan& plan) {
    std::vector<std::int32_t> order;
    std::vector<std::int32_t> position(static_cast<std::size_t>(plan.rows));
    const auto chunkOf = [&](std::int32_t i) { return static_cast<int>(i % period % line * chunks / line); };
    for (int t = 0; t < plan.threads; ++t) {
        const std::int32_t begin = plan.partStart[t];
        const std::int32_t end = plan.partStart[t + 1];
        const std::int32_t* rows = plan.partRows.data();
        order.clear();
        for (std::int32_t k = begin; k < end;) {
            const std::int32_t layer = rows[k] / period;
            std::int32_t e = k;
            while (e < end && rows[e] / period == layer) ++e;
            for (int c = 0; c < chunks; ++c)
                for (std::int32_t q = k; q < e; ++q)
                    if (chunkOf(rows[q]) == c) order.push_back(rows[q]);
            k = e;
        }
        for (std::size_t q = 0; q < order.size(); ++q)
            position[static_cast<std::size_t>(order[q])] = static_cast<std::int32_t>(q);
        bool keepsIndexOrder = true;
        for (std::size_t q = 0; q < order.size() && keepsIndexOrder; ++q) {
            const std::int32_t i = order[q];
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const std::int32_t j = colIdx[p];
                if (j == i || part[static_cast<std::size_t>(j)] != t) continue;
                if ((j < i) != (position[static_cast<std::size_t>(j)] < static_cast<std::int32_t>(q))) {
                    keepsIndexOrder = false;
                    break;
                }
            }
        }
        if (keepsIndexOrder) std::copy(order.begin(), order.end(), plan.partRows.begin() + begin);
    }
}

// The most frequent coupling distance in [from, period) (a grid's line length below its layer's
// period), the smallest of equals; 0 when no coupling lies in that range.
std::int32_t mostFrequentDistance(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                                  std::int64_t from, std::int32_t period) {
    std::vector<std::int64_t> count(static_cast<std::size_t>(period), 0);
    for (std::int32_t i = 0; i < rows; ++i)
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
            const std::int64_t d = static_cast<std::int64_t>(colIdx[p]) - i;
            if (d >= from && d < period) ++count[static_cast<std::size_t>(d)];
        }
    const auto line = static_cast<std::int32_t>(std::max_element(count.begin(), count.end()) - count.begin());
    return count[static_cast<std::size_t>(line)] == 0 ? 0 : line;
}

// The backward plan as a copy of the forward one's parts, then both plans' waits; true when both
// plans finish, else both are left empty.
bool finishPlanPair(const std::int32_t* rowPtr, const std::int32_t* colIdx, const std::vector<int>& part,
                    SweepPlan& lower, SweepPlan& upper) {
    upper = lower;
    upper.upper = true;
    // Each direction's waits on the team, then the two plays, one thread each (of the whole team).
    fillWaits(rowPtr, colIdx, part, lower);
    fillWaits(rowPtr, colIdx, part, upper);
    bool completes[2] = {false, false};
#pragma omp parallel for schedule(static, 1) if (teamFor(2, 1) > 1)
    for (int d = 0; d < 2; ++d) completes[d] = planCompletes(d == 1 ? upper : lower);
    if (completes[0] && completes[1]) return true;
    lower = SweepPlan{};
    upper = SweepPlan{};
    return false;
}

// The plans by parts of both sweeps over one partition into `threads` parts, each a range of ascending
// index of every layer of `period` rows (strips, or the parts of planes), with every part's rows in
// one order (the backward sweep's in reverse) by pieces of lines (chunkParts). The lines are the most
// frequent coupling distance below the period, of at least two rows a piece. Every wait goes to a
// smaller index (a larger one backward) and each part takes its layers in turn, so no two threads can
// wait for each other, as plays of both plans check. Returns false (the plans left empty) when there
// are no such lines or a play does not finish.
bool orderByLinePieces(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, int threads,
                       const std::vector<int>& part, std::int32_t period, SweepPlan& lower,
                       SweepPlan& upper) {
    lower = SweepPlan{};
    upper = SweepPlan{};
    constexpr int chunks = kLinePieces;
    // The pieces pay where the plain order's fill, threads - 1 of layers + threads - 1 range-times,
    // is a large share (on the 76 layers of a 60 x 220 x 76 grid they cost more than they saved).
    const std::int64_t layers = (static_cast<std::int64_t>(rows) + period - 1) / period;
    if (layers > 3 * static_cast<std::int64_t>(threads - 1)) return false;
    const std::int32_t line = mostFrequentDistance(rows, rowPtr, colIdx, 2 * chunks, period);
    if (line == 0) return false;
    lower.rows = rows;
    lower.threads = threads;
    ascendingParts(rows, threads, part, lower);
    chunkParts(rowPtr, colIdx, part, period, line, chunks, lower);
    return finishPlanPair(rowPtr, colIdx, part, lower, upper);
}

// Whether every part sweeps the rows of its own it couples to in index order (those of the read side
// before a row, the others after it): each row's arithmetic needs exactly those done before it.
bool keepsOwnIndexOrder(const std::int32_t* rowPtr, const std::int32_t* colIdx, const std::vector<int>& part,
                        const SweepPlan& plan) {
    std::vector<std::int32_t> position(static_cast<std::size_t>(plan.rows));
    for (int t = 0; t < plan.threads; ++t)
        for (std::int32_t k = plan.partStart[t]; k < plan.partStart[t + 1]; ++k)
            position[static_cast<std::size_t>(plan.partRows[k])] = k;
    for (std::int32_t i = 0; i < plan.rows; ++i)
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
            const std::int32_t j = colIdx[p];
            if (j == i || part[static_cast<std::size_t>(j)] != part[static_cast<std::size_t>(i)]) continue;
            if ((j < i) != (position[static_cast<std::size_t>(j)] < position[static_cast<std::size_t>(i)]))
                return false;
        }
    return true;
}

// The plans by parts of both sweeps of a grid of few layers of `period` rows, each of `line`-row
// lines, by its cross-sections: the cells of one line position in every layer (a layer's column index
// and the layer) are cut into `threads` ranges, layer by layer, and each thread sweeps its range of
// every cross-section, one cross-section after the other (backward: in reverse). A thread then waits
// only for the ranges before its own in the same cross-section, so all threads start within a few
// cross-sections of each other and the backward sweep starts where the forward one ended, while each
// thread still streams runs of whole lines' stretches. Returns false (the plans left empty) when the
// rows are not whole layers of whole lines, a part would not take its own coupled rows in index
// order, or a play of either plan does not finish.
bool orderByCrossSections(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                          int threads, std::int32_t period, SweepPlan& lower, SweepPlan& upper) {
    lower = SweepPlan{};
    upper = SweepPlan{};
    if (threads < 2 || period <= 0 || rows % period != 0) return false;
    // The lines: the most frequent coupling distance below the period of at least two rows.
    const std::int32_t line = mostFrequentDistance(rows, rowPtr, colIdx, 2, period);
    if (line == 0 || period % line != 0) return false;
    const std::int64_t layers = rows / period;
    const std::int64_t lines = period / line;
    const std::int64_t section = layers * line;  // cells of one cross-section
    if (section < kMinRowsPerPart * threads) return false;
    std::vector<int> part(static_cast<std::size_t>(rows));
    lower.rows = rows;
    lower.threads = threads;
    lower.partStart.assign(static_cast<std::size_t>(threads) + 1, 0);
    lower.partRows.resize(static_cast<std::size_t>(rows));
    std::int32_t at = 0;
    for (int t = 0; t < threads; ++t) {
        std::int64_t begin = 0;
        std::int64_t end = 0;
        threadRange(section, t, threads, begin, end);
        lower.partStart[static_cast<std::size_t>(t)] = at;
        for (std::int64_t j = 0; j < lines; ++j)
            for (std::int64_t c = begin; c < end; ++c) {
                const auto i = static_cast<std::int32_t>(c % line + j * line + c / line * period);
                part[static_cast<std::size_t>(i)] = t;
                lower.partRows[static_cast<std::size_t>(at++)] = i;
            }
    }
    lower.partStart[static_cast<std::size_t>(threads)] = at;
    if (!keepsOwnIndexOrder(rowPtr, colIdx, part, lower)) {
        lower = SweepPlan{};
        return false;
    }
    return finishPlanPair(rowPtr, colIdx, part, lower, upper);
}

}  // namespace

void buildSweepPlanByParts(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                           bool upper, int threads, const std::vector<int>& part, SweepPlan& plan) {
    plan = SweepPlan{};
    const std::int64_t n = rows;
    if (threads < 2 || n < 2 * kMinRowsPerPart * threads || part.size() != static_cast<std::size_t>(n))
        return;
    // Reads of other threads' rows are counted once per row and part (its waits) and cost no more
    // than its own otherwise: their lines stay in the shared cache, as measured on coarse levels.
    const double bound = 0.5 * sweepWork(rows, rowPtr);
    SweepPlay play(rows, threads);
    const double span = play.run(rowPtr, colIdx, upper, bound, 0.0, [&](std::int64_t q) {
        return part[static_cast<std::size_t>(upper ? n - 1 - q : q)];
    });
    if (span > bound) return;
    fillPlanByParts(rows, rowPtr, colIdx, upper, threads, part, plan);
}

void buildStripPlans(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx, int threads,
                     SweepPlan& lower, SweepPlan& upper) {
    lower = SweepPlan{};
    upper = SweepPlan{};
    const std::int64_t n = rows;
    if (threads < 2 || n < 2 * kMinRowsPerPart * threads) return;
    // The periods tried: the most frequent distances between coupled rows, a grid's line and layer.
    std::vector<std::pair<std::int64_t, std::int32_t>> distances;  // (-count, distance)
    {
        std::vector<std::int64_t> count;
        for (std::int32_t i = 0; i < rows; ++i)
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const std::int32_t d = colIdx[p] - i;
                if (d <= 0) continue;
                if (count.size() <= static_cast<std::size_t>(d))
                    count.resize(static_cast<std::size_t>(d) + 1, 0);
                ++count[static_cast<std::size_t>(d)];
            }
        for (std::size_t d = 0; d < count.size(); ++d)
            if (count[d] > 0 && static_cast<std::int64_t>(d) >= 2 * threads)
                distances.emplace_back(-count[d], static_cast<std::int32_t>(d));
        std::sort(distances.begin(), distances.end());
    }
    constexpr std::size_t kPeriods = 4;
    const double work = sweepWork(rows, rowPtr);
    double best = kStripPlanShare * 2.0 * work;
    std::int32_t bestPeriod = 0;
    SweepPlay play(rows, threads);
    std::vector<int> part(static_cast<std::size_t>(n));
    const auto stripParts = [&](std::int32_t period) {
        for (std::int64_t i = 0; i < n; ++i)
            part[static_cast<std::size_t>(i)] = static_cast<int>((i % period) * threads / period);
    };
    for (std::size_t k = 0; k < std::min(kPeriods, distances.size()); ++k) {
        const std::int32_t period = distances[k].second;
        stripParts(period);
        double span = 0.0;
        for (const bool up : {false, true}) {
            span += play.run(rowPtr, colIdx, up, best - span, kRemoteReadCost, [&](std::int64_t q) {
                return part[static_cast<std::size_t>(up ? n - 1 - q : q)];
            });
            if (span > best) break;
        }
        if (span < best) {
            best = span;
            bestPeriod = period;
        }
    }
    if (bestPeriod == 0) return;
    stripParts(bestPeriod);
    if (orderByLinePieces(rows, rowPtr, colIdx, threads, part, bestPeriod, lower, upper)) return;
    fillPlansByParts(rows, rowPtr, colIdx, threads, part, lower, upper);
}

namespace {

// The waits of the chunks of one direction (chunkWaitStart, chunkWaits) and their order
// (chunkOrder): by the length of the longest chain of chunks each waits behind, then by chunk.
// chunkOf: the chunk of every row. Returns false when the chunks wait for each other in a ring.
bool orderChunks(const std::int32_t* rowPtr, const std::int32_t* colIdx,
                 const std::vector<std::int32_t>& chunkOf, SweepPlan& plan) {
    const auto chunks = static_cast<std::int32_t>(plan.chunkStart.size()) - 1;
    const bool upper = plan.upper;
    std::vector<std::int32_t> seen(static_cast<std::size_t>(chunks), -1);
    plan.chunkWaitStart.assign(static_cast<std::size_t>(chunks) + 1, 0);
    plan.chunkWaits.clear();
    for (std::int32_t c = 0; c < chunks; ++c) {
        seen[static_cast<std::size_t>(c)] = c;
        for (std::int32_t k = plan.chunkStart[c]; k < plan.chunkStart[c + 1]; ++k) {
            const std::int32_t i = plan.partRows[static_cast<std::size_t>(k)];
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const std::int32_t j = colIdx[p];
                if (upper ? j <= i : j >= i) continue;
                const std::int32_t d = chunkOf[static_cast<std::size_t>(j)];
                if (seen[static_cast<std::size_t>(d)] == c) continue;
                seen[static_cast<std::size_t>(d)] = c;
                plan.chunkWaits.push_back(d);
            }
        }
        plan.chunkWaitStart[static_cast<std::size_t>(c) + 1] =
            static_cast<std::int32_t>(plan.chunkWaits.size());
    }
    // Depths by the waits, chunk by chunk as their waits are done (Kahn's order).
    std::vector<std::int32_t> left(static_cast<std::size_t>(chunks));
    std::vector<std::int32_t> waiterStart(static_cast<std::size_t>(chunks) + 1, 0);
    for (const std::int32_t d : plan.chunkWaits) ++waiterStart[static_cast<std::size_t>(d) + 1];
    for (std::int32_t c = 0; c < chunks; ++c) waiterStart[c + 1] += waiterStart[c];
    std::vector<std::int32_t> waiters(plan.chunkWaits.size());
    std::vector<std::int32_t> at(waiterStart.begin(), waiterStart.end() - 1);
    for (std::int32_t c = 0; c < chunks; ++c) {
        left[static_cast<std::size_t>(c)] = plan.chunkWaitStart[c + 1] - plan.chunkWaitStart[c];
        for (std::int32_t w = plan.chunkWaitStart[c]; w < plan.chunkWaitStart[c + 1]; ++w)
            waiters[static_cast<std::size_t>(at[plan.chunkWaits[w]]++)] = c;
    }
    std::vector<std::int32_t> depth(static_cast<std::size_t>(chunks), 0);
    std::vector<std::int32_t> ready;
    ready.reserve(static_cast<std::size_t>(chunks));
    for (std::int32_t c = 0; c < chunks; ++c)
        if (left[static_cast<std::size_t>(c)] == 0) ready.push_back(c);
    for (std::size_t q = 0; q < ready.size(); ++q) {
        const std::int32_t c = ready[q];
        for (std::int32_t w = waiterStart[c]; w < waiterStart[c + 1]; ++w) {
            const std::int32_t e = waiters[static_cast<std::size_t>(w)];
            depth[static_cast<std::size_t>(e)] =
                std::max(depth[static_cast<std::size_t>(e)], depth[static_cast<std::size_t>(c)] + 1);
            if (--left[static_cast<std::size_t>(e)] == 0) ready.push_back(e);
        }
    }
    if (static_cast<std::int32_t>(ready.size()) != chunks) return false;
    plan.chunkOrder.resize(static_cast<std::size_t>(chunks));
    for (std::int32_t c = 0; c < chunks; ++c) plan.chunkOrder[static_cast<std::size_t>(c)] = c;
    std::stable_sort(plan.chunkOrder.begin(), plan.chunkOrder.end(), [&](std::int32_t a, std::int32_t b) {
        return depth[static_cast<std::size_t>(a)] < depth[static_cast<std::size_t>(b)];
    });
    return true;
}

void clearChunks(SweepPlan& plan) {
    plan.chunkStart.clear();
    plan.chunkOrder.clear();
    plan.chunkWaitStart.clear();
    plan.chunkWaits.clear();
}

}  // namespace

void chunkPlans(const std::int32_t* rowPtr, const std::int32_t* colIdx, std::int32_t period, SweepPlan& lower,
                SweepPlan& upper) {
    clearChunks(lower);
    clearChunks(upper);
    if (!lower.byParts() || !upper.byParts() || lower.upper || !upper.upper || lower.rows != upper.rows ||
        lower.partStart != upper.partStart || lower.partRows != upper.partRows)
        return;
    const std::int64_t n = lower.rows;
    const int threads = std::max(lower.threads, 1);
    const std::int64_t size =
        std::clamp<std::int64_t>(n / (threads * kChunksPerThread), kMinChunkRows, kMaxChunkRows);
    // Each part's runs of rows of one layer (all its rows without a period), each cut into equal
    // chunks: a chunk of two layers would wait for the chunks of both.
    std::vector<std::int32_t> start;
    const std::int32_t* order = lower.partRows.data();
    const auto layerOf = [&](std::int32_t k) { return period > 0 ? order[k] / period : 0; };
    for (int t = 0; t < lower.threads; ++t) {
        const std::int32_t end = lower.partStart[t + 1];
        for (std::int32_t k = lower.partStart[t]; k < end;) {
            std::int32_t e = k + 1;
            while (e < end && layerOf(e) == layerOf(k)) ++e;
            const std::int64_t pieces = (e - k + size - 1) / size;
            for (std::int64_t q = 0; q < pieces; ++q)
                start.push_back(static_cast<std::int32_t>(k + (e - k) * q / pieces));
            k = e;
        }
    }
    start.push_back(static_cast<std::int32_t>(n));
    std::vector<std::int32_t> chunkOf(static_cast<std::size_t>(n));
    for (std::size_t c = 0; c + 1 < start.size(); ++c)
        for (std::int32_t k = start[c]; k < start[c + 1]; ++k)
            chunkOf[static_cast<std::size_t>(lower.partRows[static_cast<std::size_t>(k)])] =
                static_cast<std::int32_t>(c);
    lower.chunkStart = start;
    upper.chunkStart = std::move(start);
    bool ordered[2] = {false, false};
    // The two directions are independent: one thread each (of the whole team).
#pragma omp parallel for schedule(static, 1) if (teamFor(2, 1) > 1)
    for (int d = 0; d < 2; ++d) ordered[d] = orderChunks(rowPtr, colIdx, chunkOf, d == 1 ? upper : lower);
    if (ordered[0] && ordered[1]) return;
    clearChunks(lower);
    clearChunks(upper);
}

void planesToParts(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                   SweepPlan& lower, SweepPlan& upper) {
    if (lower.empty() || upper.empty() || lower.byParts() || upper.byParts()) return;
    const int threads = lower.threads;
    const std::int32_t lowerPlane = lower.plane;
    const std::int32_t upperPlane = upper.plane;
    const std::vector<int> part = sweepPlanParts(lower);
    // Plans in plain order (grids of many layers, and large systems) go by chunks: each thread waiting
    // for its neighbour at every layer made the slowest thread set the pace of all. Pieces of lines
    // and cross-sections keep their fixed parts, on grids of few layers up to kFixedPartsMaxRows.
    const std::int64_t layers = (static_cast<std::int64_t>(rows) + lowerPlane - 1) / lowerPlane;
    const bool fewLayers = layers <= 3 * static_cast<std::int64_t>(threads - 1);
    const bool fixedParts = rows <= kFixedPartsMaxRows;
    const bool pieces =
        fixedParts &&
        ((fewLayers && orderByCrossSections(rows, rowPtr, colIdx, threads, lowerPlane, lower, upper)) ||
         orderByLinePieces(rows, rowPtr, colIdx, threads, part, lowerPlane, lower, upper));
    if (!pieces) fillPlansByParts(rows, rowPtr, colIdx, threads, part, lower, upper);
    lower.plane = lowerPlane;
    upper.plane = upperPlane;
    if (!pieces) chunkPlans(rowPtr, colIdx, lowerPlane, lower, upper);
}

namespace {

// The check of structurallySymmetric on rows in any order, with repeated columns: the transposed
// pattern's rows against the pattern's, row by row.
bool symmetricAsSets(std::int32_t n, const std::int32_t* rowPtr, const std::int32_t* colIdx) {
    const std::int32_t entries = rowPtr[n];
    std::vector<std::int32_t> count(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t p = 0; p < entries; ++p) {
        if (colIdx[p] < 0 || colIdx[p] >= n) return false;
        ++count[colIdx[p] + 1];
    }
    for (std::int32_t i = 0; i < n; ++i) count[i + 1] += count[i];
    std::vector<std::int32_t> transposed(static_cast<std::size_t>(entries));
    std::vector<std::int32_t> cursor(count.begin(), count.end() - 1);
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) transposed[cursor[colIdx[p]]++] = i;
    // Row i's columns and the rows that store column i must be the same sets.
    std::vector<std::int32_t> mark(static_cast<std::size_t>(n), -1);
    std::vector<std::int32_t> markT(static_cast<std::size_t>(n), -1);
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) mark[colIdx[p]] = i;
        for (std::int32_t q = count[i]; q < count[i + 1]; ++q) markT[transposed[q]] = i;
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p)
            if (markT[colIdx[p]] != i) return false;
        for (std::int32_t q = count[i]; q < count[i + 1]; ++q)
            if (mark[transposed[q]] != i) return false;
    }
    return true;
}

}  // namespace

bool structurallySymmetric(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx) {
    const std::int32_t n = rows;
    if (n <= 0) return true;
    // Rows of strictly ascending columns (the usual case) are checked on the team: the pattern is
    // symmetric when every row j that row i names names i too, which a binary search of row j finds.
    std::atomic<bool> inRange{true};
    std::atomic<bool> ascending{true};
    parallelRows(n, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i)
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                if (colIdx[p] < 0 || colIdx[p] >= n) inRange.store(false, std::memory_order_relaxed);
                if (p > rowPtr[i] && colIdx[p] <= colIdx[p - 1])
                    ascending.store(false, std::memory_order_relaxed);
            }
    });
    if (!inRange.load()) return false;
    if (!ascending.load()) return symmetricAsSets(n, rowPtr, colIdx);
    std::atomic<bool> symmetric{true};
    parallelRows(n, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end && symmetric.load(std::memory_order_relaxed); ++i)
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const std::int32_t j = colIdx[p];
                if (!std::binary_search(colIdx + rowPtr[j], colIdx + rowPtr[j + 1], i)) {
                    symmetric.store(false, std::memory_order_relaxed);
                    break;
                }
            }
    });
    return symmetric.load();
}

}  // namespace zan

#include "solvers/level_sweep.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

namespace zan {
namespace chunksweeptest {

// A symmetric pattern (rows sorted, diagonal stored) with values that make every triangular solve
// depend on the order of its sums.
struct Pattern {
    std::int32_t rows = 0;
    std::vector<std::int32_t> rowPtr{0};
    std::vector<std::int32_t> colIdx;
    std::vector<double> values;
};

Pattern fromEdges(std::int32_t n, std::vector<std::vector<std::int32_t>> adj) {
    Pattern p;
    p.rows = n;
    for (std::int32_t i = 0; i < n; ++i) {
        adj[static_cast<std::size_t>(i)].push_back(i);
        std::vector<std::int32_t>& row = adj[static_cast<std::size_t>(i)];
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
        for (const std::int32_t j : row) {
            p.colIdx.push_back(j);
            p.values.push_back(j == i ? 4.0 + 0.01 * (i % 7) : -0.3 - 0.001 * ((i + 3 * j) % 11));
        }
        p.rowPtr.push_back(static_cast<std::int32_t>(p.colIdx.size()));
    }
    return p;
}

// A 7-point grid of nx x ny x nz cells in natural order, with a well column coupling every layer
// (ignored when nz == 1) and every `isolated`-th cell without neighbours.
Pattern grid(std::int32_t nx, std::int32_t ny, std::int32_t nz, std::int32_t isolated = 0) {
    const std::int32_t n = nx * ny * nz;
    std::vector<std::vector<std::int32_t>> adj(static_cast<std::size_t>(n));
    const auto loose = [&](std::int32_t i) { return isolated > 0 && i % isolated == 0; };
    const auto link = [&](std::int32_t a, std::int32_t b) {
        if (loose(a) || loose(b)) return;
        adj[static_cast<std::size_t>(a)].push_back(b);
        adj[static_cast<std::size_t>(b)].push_back(a);
    };
    for (std::int32_t k = 0; k < nz; ++k)
        for (std::int32_t j = 0; j < ny; ++j)
            for (std::int32_t i = 0; i < nx; ++i) {
                const std::int32_t c = (k * ny + j) * nx + i;
                if (i + 1 < nx) link(c, c + 1);
                if (j + 1 < ny) link(c, c + nx);
                if (k + 1 < nz) link(c, c + nx * ny);
            }
    const std::int32_t well = (ny / 2) * nx + nx / 3;
    for (std::int32_t a = 0; a < nz; ++a)
        for (std::int32_t b = a + 2; b < nz; ++b) link(well + a * nx * ny, well + b * nx * ny);
    return fromEdges(n, std::move(adj));
}

// A random symmetric pattern of about `degree` couplings per row, any distance apart.
Pattern scattered(std::int32_t n, int degree, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int32_t> pick(0, n - 1);
    std::vector<std::vector<std::int32_t>> adj(static_cast<std::size_t>(n));
    for (std::int64_t e = 0; e < static_cast<std::int64_t>(n) * degree / 2; ++e) {
        const std::int32_t a = pick(rng);
        const std::int32_t b = pick(rng);
        if (a == b) continue;
        adj[static_cast<std::size_t>(a)].push_back(b);
        adj[static_cast<std::size_t>(b)].push_back(a);
    }
    return fromEdges(n, std::move(adj));
}

// Plans by parts of both directions from the part of every row, each part's rows ascending (the
// backward plan sweeps them in reverse), then cut into chunks.
void plansOfParts(const Pattern& a, int threads, const std::vector<int>& part, SweepPlan& lower,
                  SweepPlan& upper) {
    lower = SweepPlan{};
    lower.rows = a.rows;
    lower.threads = threads;
    lower.partStart.assign(static_cast<std::size_t>(threads) + 1, 0);
    for (const int t : part) ++lower.partStart[static_cast<std::size_t>(t) + 1];
    for (int t = 0; t < threads; ++t) lower.partStart[t + 1] += lower.partStart[t];
    std::vector<std::int32_t> at(lower.partStart.begin(), lower.partStart.end() - 1);
    lower.partRows.resize(static_cast<std::size_t>(a.rows));
    for (std::int32_t i = 0; i < a.rows; ++i) lower.partRows[static_cast<std::size_t>(at[part[i]]++)] = i;
    upper = lower;
    upper.upper = true;
    chunkPlans(a.rowPtr.data(), a.colIdx.data(), 0, lower, upper);
}

// x = (D + L)^-1 b, then x = (D + U)^-1 x: serially, or by the plans' chunks on a team of `team`.
std::vector<double> solve(const Pattern& a, const SweepPlan* lower, const SweepPlan* upper, int team) {
    const std::int32_t n = a.rows;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = 1.0 + 0.5 * std::sin(0.37 * i);
    const auto row = [&](std::int32_t i, bool up) {
        double s = x[static_cast<std::size_t>(i)];
        double d = 1.0;
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            const std::int32_t j = a.colIdx[p];
            if (j == i) d = a.values[p];
            if (up ? j > i : j < i) s -= a.values[p] * x[static_cast<std::size_t>(j)];
        }
        x[static_cast<std::size_t>(i)] = s / d;
    };
    if (lower == nullptr) {
        for (std::int32_t i = 0; i < n; ++i) row(i, false);
        for (std::int32_t i = n - 1; i >= 0; --i) row(i, true);
        return x;
    }
    RowMarks marks;
    for (const bool up : {false, true}) {
        const std::uint32_t mark = marks.beginSweep(n);
        const SweepPlan& plan = up ? *upper : *lower;
#pragma omp parallel num_threads(team)
        sweepPartsInTeam(plan, marks, mark, [&](std::int32_t i) { row(i, up); });
    }
    return x;
}

// Every chunk lies in one part and covers its rows once; the order takes each chunk after every chunk
// it waits for, and those cover every row the chunk's rows read outside it.
void expectChunksSound(const Pattern& a, const SweepPlan& plan) {
    ASSERT_TRUE(plan.byChunks());
    const auto chunks = static_cast<std::int32_t>(plan.chunkStart.size()) - 1;
    ASSERT_EQ(plan.chunkOrder.size(), static_cast<std::size_t>(chunks));
    EXPECT_EQ(plan.chunkStart.front(), 0);
    EXPECT_EQ(plan.chunkStart.back(), a.rows);
    std::vector<std::int32_t> chunkOf(static_cast<std::size_t>(a.rows), -1);
    for (std::int32_t c = 0; c < chunks; ++c) {
        ASSERT_LT(plan.chunkStart[c], plan.chunkStart[c + 1]);
        const auto part = std::upper_bound(plan.partStart.begin(), plan.partStart.end(), plan.chunkStart[c]);
        EXPECT_LE(plan.chunkStart[c + 1], *part) << "chunk " << c << " crosses a part";
        for (std::int32_t k = plan.chunkStart[c]; k < plan.chunkStart[c + 1]; ++k)
            chunkOf[static_cast<std::size_t>(plan.partRows[k])] = c;
    }
    std::vector<std::int32_t> position(static_cast<std::size_t>(chunks), -1);
    for (std::int32_t s = 0; s < chunks; ++s) position[static_cast<std::size_t>(plan.chunkOrder[s])] = s;
    EXPECT_EQ(std::count(position.begin(), position.end(), -1), 0);
    for (std::int32_t c = 0; c < chunks; ++c) {
        const auto first = plan.chunkWaits.begin() + plan.chunkWaitStart[c];
        const auto last = plan.chunkWaits.begin() + plan.chunkWaitStart[c + 1];
        for (auto w = first; w != last; ++w) EXPECT_LT(position[*w], position[c]);
        for (std::int32_t k = plan.chunkStart[c]; k < plan.chunkStart[c + 1]; ++k) {
            const std::int32_t i = plan.partRows[k];
            for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                const std::int32_t j = a.colIdx[p];
                const std::int32_t d = chunkOf[static_cast<std::size_t>(j)];
                if ((plan.upper ? j <= i : j >= i) || d == c) continue;
                EXPECT_NE(std::find(first, last, d), last) << "row " << i << " reads " << j << " unwaited";
            }
        }
    }
}

TEST(SweepChunks, ChunkedPlansGiveTheSerialSweepsOnEveryTeam) {
    struct Case {
        std::string name;
        Pattern a;
    };
    std::vector<Case> cases;
    cases.push_back({"many layers", grid(40, 24, 30)});
    cases.push_back({"one layer", grid(60, 40, 1)});
    cases.push_back({"layers fewer than threads", grid(40, 30, 3)});
    cases.push_back({"rows without neighbours", grid(24, 16, 8, 5)});
    const int saved = omp_get_max_threads();
    for (const Case& c : cases) {
        const std::vector<double> serial = solve(c.a, nullptr, nullptr, 1);
        for (const int threads : {2, 3, 4, 7, 8}) {
            // As the block ILU plans its sweeps: by planes where both directions have them, else by
            // strips of every layer.
            SweepPlan lower;
            SweepPlan upper;
            omp_set_num_threads(threads);
            buildSweepPlans(c.a.rows, c.a.rowPtr.data(), c.a.colIdx.data(), threads, lower, upper);
            if (!lower.empty() && !upper.empty()) {
                planesToParts(c.a.rows, c.a.rowPtr.data(), c.a.colIdx.data(), lower, upper);
            } else {
                buildStripPlans(c.a.rows, c.a.rowPtr.data(), c.a.colIdx.data(), threads, lower, upper);
            }
            SCOPED_TRACE(c.name + ", plan for " + std::to_string(threads));
            // Plans by pieces of lines (and strips) keep their fixed parts: their chunks are made here.
            ASSERT_TRUE(lower.byParts() && upper.byParts());
            if (!lower.byChunks()) chunkPlans(c.a.rowPtr.data(), c.a.colIdx.data(), 0, lower, upper);
            ASSERT_TRUE(lower.byChunks() && upper.byChunks());
            EXPECT_EQ(lower.chunkStart, upper.chunkStart);
            expectChunksSound(c.a, lower);
            expectChunksSound(c.a, upper);
            for (const int team : {1, 2, 3, 4, 7, 8}) {
                const std::vector<double> x = solve(c.a, &lower, &upper, team);
                EXPECT_EQ(std::memcmp(x.data(), serial.data(), x.size() * sizeof(double)), 0)
                    << "team " << team;
            }
        }
    }
    omp_set_num_threads(saved);
}

TEST(SweepChunks, ScatteredPatternsSweepAsSeriallyOrAreLeftUnchunked) {
    const Pattern a = scattered(3000, 6, 7u);
    const std::vector<double> serial = solve(a, nullptr, nullptr, 1);
    int chunked = 0;
    for (const int threads : {2, 3, 4, 7, 8}) {
        // Contiguous ranges of rows, and rows dealt out in turn (parts far apart in the numbering).
        for (const bool dealt : {false, true}) {
            std::vector<int> part(static_cast<std::size_t>(a.rows));
            for (std::int32_t i = 0; i < a.rows; ++i)
                part[static_cast<std::size_t>(i)] =
                    dealt ? i % threads : static_cast<int>(static_cast<std::int64_t>(i) * threads / a.rows);
            SweepPlan lower;
            SweepPlan upper;
            plansOfParts(a, threads, part, lower, upper);
            EXPECT_EQ(lower.byChunks(), upper.byChunks());
            if (!lower.byChunks()) continue;
            ++chunked;
            expectChunksSound(a, lower);
            expectChunksSound(a, upper);
            for (const int team : {1, 2, 3, 4, 7, 8}) {
                const std::vector<double> x = solve(a, &lower, &upper, team);
                EXPECT_EQ(std::memcmp(x.data(), serial.data(), x.size() * sizeof(double)), 0)
                    << "plan for " << threads << (dealt ? " dealt" : " ranges") << ", team " << team;
            }
        }
    }
    EXPECT_GT(chunked, 0);
}

TEST(SweepChunks, ChunksThatWouldWaitInARingAreNotMade) {
    // The first part holds rows 0 and 3, the second rows 1 and 2: forward, row 1 reads row 0 and row 3 reads
    // row 2, so each part's one chunk would wait for the other's.
    const Pattern a = fromEdges(4, {{1}, {0}, {3}, {2}});
    SweepPlan lower;
    SweepPlan upper;
    plansOfParts(a, 2, {0, 1, 1, 0}, lower, upper);
    EXPECT_FALSE(lower.byChunks());
    EXPECT_FALSE(upper.byChunks());
    // The same parts without the second coupling chunk soundly.
    const Pattern b = fromEdges(4, {{1}, {0}, {}, {}});
    plansOfParts(b, 2, {0, 1, 1, 0}, lower, upper);
    ASSERT_TRUE(lower.byChunks());
    expectChunksSound(b, lower);
    expectChunksSound(b, upper);
    const std::vector<double> serial = solve(b, nullptr, nullptr, 1);
    for (const int team : {1, 2, 3}) {
        const std::vector<double> x = solve(b, &lower, &upper, team);
        EXPECT_EQ(std::memcmp(x.data(), serial.data(), x.size() * sizeof(double)), 0) << "team " << team;
    }
}

// Whether every part of a plan by parts sweeps its rows cross-section by cross-section: the line a
// row lies on within its layer (of `period` rows, lines of `line` rows) never goes back along a part.
bool byCrossSections(const SweepPlan& plan, std::int32_t period, std::int32_t line) {
    for (int t = 0; t < plan.threads; ++t)
        for (std::int32_t k = plan.partStart[t] + 1; k < plan.partStart[t + 1]; ++k)
            if (plan.partRows[k] % period / line < plan.partRows[k - 1] % period / line) return false;
    return true;
}

// Every row another part waits for is marked, and no other: the marked positions are those rows'.
void expectMarksAreTheWaitedRows(const SweepPlan& plan) {
    ASSERT_EQ(plan.markStart.size(), static_cast<std::size_t>(plan.threads) + 1);
    std::vector<std::int32_t> waited(plan.waitRows.begin(), plan.waitRows.end());
    std::sort(waited.begin(), waited.end());
    waited.erase(std::unique(waited.begin(), waited.end()), waited.end());
    std::vector<std::int32_t> marked;
    for (int t = 0; t < plan.threads; ++t)
        for (std::int32_t m = plan.markStart[t]; m < plan.markStart[t + 1]; ++m) {
            const std::int32_t q = plan.markPositions[m];
            EXPECT_GE(q, plan.partStart[t]);
            EXPECT_LT(q, plan.partStart[t + 1]);
            if (m > plan.markStart[t]) {
                EXPECT_LT(plan.markPositions[m - 1], q);
            }
            marked.push_back(plan.partRows[q]);
        }
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, waited);
}

TEST(SweepCrossSections, FewLayersSweepByCrossSectionsAsSeriallyOnEveryTeam) {
    struct Case {
        std::string name;
        Pattern a;
        std::int32_t period;
        std::int32_t line;
    };
    std::vector<Case> cases;
    cases.push_back({"ten layers", grid(100, 80, 10), 100 * 80, 100});
    cases.push_back({"one layer", grid(60, 40, 1), 60 * 40, 60});
    cases.push_back({"layers fewer than threads", grid(100, 60, 3), 100 * 60, 100});
    cases.push_back({"rows without neighbours", grid(96, 50, 4, 5), 96 * 50, 96});
    const int saved = omp_get_max_threads();
    for (const Case& c : cases) {
        const std::vector<double> serial = solve(c.a, nullptr, nullptr, 1);
        int crossed = 0;
        for (const int threads : {2, 3, 4, 5, 6, 7, 8}) {
            SweepPlan lower;
            SweepPlan upper;
            omp_set_num_threads(threads);
            buildSweepPlans(c.a.rows, c.a.rowPtr.data(), c.a.colIdx.data(), threads, lower, upper);
            SCOPED_TRACE(c.name + ", plan for " + std::to_string(threads));
            if (lower.empty() || upper.empty()) continue;
            planesToParts(c.a.rows, c.a.rowPtr.data(), c.a.colIdx.data(), lower, upper);
            ASSERT_TRUE(lower.byParts() && upper.byParts());
            EXPECT_EQ(lower.partRows, upper.partRows);
            if (!lower.byChunks() && lower.plane == c.period && byCrossSections(lower, c.period, c.line))
                ++crossed;
            if (!lower.byChunks()) {
                expectMarksAreTheWaitedRows(lower);
                expectMarksAreTheWaitedRows(upper);
            }
            for (const int team : {1, 2, 3, 4, 7, 8}) {
                const std::vector<double> x = solve(c.a, &lower, &upper, team);
                EXPECT_EQ(std::memcmp(x.data(), serial.data(), x.size() * sizeof(double)), 0)
                    << "team " << team;
            }
        }
        // Grids of several layers take cross-sections at some team sizes (fewer than three layers per
        // thread, at least 32 cells of a cross-section per thread); one layer may too, but need not.
        if (c.name != "one layer") {
            EXPECT_GE(crossed, 1) << c.name;
        }
    }
    omp_set_num_threads(saved);
}

// Above 250000 rows a grid of few layers is swept by chunks instead of fixed cross-sections or pieces
// of lines (the grid of the test above at the box's scale: 10 layers of 125 x 220 cells), and the
// chunks give the serial sweeps.
TEST(SweepCrossSections, LargeGridsOfFewLayersGoByChunksAsSerially) {
    const Pattern a = grid(125, 220, 10);
    const std::vector<double> serial = solve(a, nullptr, nullptr, 1);
    const int saved = omp_get_max_threads();
    for (const int threads : {5, 8}) {
        SweepPlan lower;
        SweepPlan upper;
        omp_set_num_threads(threads);
        buildSweepPlans(a.rows, a.rowPtr.data(), a.colIdx.data(), threads, lower, upper);
        SCOPED_TRACE("plan for " + std::to_string(threads));
        ASSERT_FALSE(lower.empty() || upper.empty());
        planesToParts(a.rows, a.rowPtr.data(), a.colIdx.data(), lower, upper);
        ASSERT_TRUE(lower.byChunks() && upper.byChunks());
        EXPECT_EQ(lower.plane, 125 * 220);
        expectChunksSound(a, lower);
        expectChunksSound(a, upper);
        for (const int team : {1, 3, 8}) {
            const std::vector<double> x = solve(a, &lower, &upper, team);
            EXPECT_EQ(std::memcmp(x.data(), serial.data(), x.size() * sizeof(double)), 0) << "team " << team;
        }
    }
    omp_set_num_threads(saved);
}

// An unstructured numbering gets no plan by cross-sections; rows of parts ascending (no waits on
// some parts) mark only what is waited for, and sweep as serially.
TEST(SweepCrossSections, ScatteredPatternsMarkOnlyWaitedRowsAndSweepAsSerially) {
    const Pattern a = scattered(4000, 6, 11u);
    const std::vector<double> serial = solve(a, nullptr, nullptr, 1);
    const int saved = omp_get_max_threads();
    for (const int threads : {2, 3, 4, 7, 8}) {
        omp_set_num_threads(threads);
        std::vector<int> part(static_cast<std::size_t>(a.rows));
        for (std::int32_t i = 0; i < a.rows; ++i)
            part[static_cast<std::size_t>(i)] =
                static_cast<int>(static_cast<std::int64_t>(i) * threads / a.rows);
        for (const bool up : {false, true}) {
            SweepPlan plan;
            buildSweepPlanByParts(a.rows, a.rowPtr.data(), a.colIdx.data(), up, threads, part, plan);
            if (plan.empty()) continue;
            expectMarksAreTheWaitedRows(plan);
        }
        SweepPlan lower;
        SweepPlan upper;
        buildSweepPlans(a.rows, a.rowPtr.data(), a.colIdx.data(), threads, lower, upper);
        if (lower.empty() || upper.empty()) continue;
        planesToParts(a.rows, a.rowPtr.data(), a.colIdx.data(), lower, upper);
        for (const int team : {1, 2, 3, 4, 7, 8}) {
            const std::vector<double> x = solve(a, &lower, &upper, team);
            EXPECT_EQ(std::memcmp(x.data(), serial.data(), x.size() * sizeof(double)), 0)
                << "plan for " << threads << ", team " << team;
        }
    }
    omp_set_num_threads(saved);
}

TEST(SweepChunks, EverySweepTakesItsChunksFromItsOwnTicket) {
    RowMarks marks;
    const std::uint32_t forward = marks.beginSweep(10);
    const std::uint32_t backward = marks.beginSweep(10);
    EXPECT_NE(&marks.ticket(forward), &marks.ticket(backward));
    marks.ticket(forward) = 5;
    marks.ticket(backward) = 7;
    const std::uint32_t next = marks.beginSweep(10);
    EXPECT_EQ(&marks.ticket(next), &marks.ticket(forward));
    EXPECT_EQ(marks.ticket(next), 0);
    EXPECT_EQ(marks.ticket(backward), 7);
}

// Structural symmetry of patterns large enough for the team, against a direct comparison of the
// sets of stored (row, column) pairs: a grid, the grid with one coupling stored one way only, with a
// row's columns out of order, with a column stored twice, and with a column out of range.
TEST(StructuralSymmetry, TeamCheckAgreesWithTheSetsOfPairs) {
    constexpr std::int32_t nx = 60, ny = 50, nz = 10;
    constexpr std::int32_t n = nx * ny * nz;
    std::vector<std::vector<std::int32_t>> grid(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        for (const std::int32_t d : {1, nx, nx * ny}) {
            if (i + d < n && (d != 1 || (i + 1) % nx != 0)) {
                grid[static_cast<std::size_t>(i)].push_back(i + d);
                grid[static_cast<std::size_t>(i + d)].push_back(i);
            }
        }
    const auto csr = [&](std::vector<std::vector<std::int32_t>> rows, bool sort) {
        Pattern p;
        p.rows = n;
        for (std::int32_t i = 0; i < n; ++i) {
            auto& r = rows[static_cast<std::size_t>(i)];
            r.push_back(i);
            if (sort) std::sort(r.begin(), r.end());
            p.colIdx.insert(p.colIdx.end(), r.begin(), r.end());
            p.rowPtr.push_back(static_cast<std::int32_t>(p.colIdx.size()));
        }
        return p;
    };
    const auto bySets = [&](const Pattern& p) {
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs, mirrored;
        for (std::int32_t i = 0; i < n; ++i)
            for (std::int32_t q = p.rowPtr[i]; q < p.rowPtr[i + 1]; ++q) {
                if (p.colIdx[q] < 0 || p.colIdx[q] >= n) return false;
                pairs.emplace_back(i, p.colIdx[q]);
                mirrored.emplace_back(p.colIdx[q], i);
            }
        for (auto* v : {&pairs, &mirrored}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        return pairs == mirrored;
    };
    std::vector<std::vector<std::int32_t>> oneWay = grid;
    oneWay[4321].push_back(4321 + 2 * nx);
    std::vector<std::vector<std::int32_t>> reversed = grid;
    std::reverse(reversed[777].begin(), reversed[777].end());
    std::vector<std::vector<std::int32_t>> twice = grid;
    twice[1234].push_back(twice[1234].front());
    struct Case {
        const char* name;
        Pattern pattern;
        bool symmetric;
    };
    std::vector<Case> cases;
    cases.push_back({"grid", csr(grid, true), true});
    cases.push_back({"one-way coupling", csr(oneWay, true), false});
    cases.push_back({"one-way coupling, rows unsorted", csr(oneWay, false), false});
    cases.push_back({"row out of order", csr(reversed, false), true});
    cases.push_back({"column twice", csr(twice, true), true});
    Pattern outOfRange = csr(grid, true);
    outOfRange.colIdx.back() = n;
    cases.push_back({"column out of range", outOfRange, false});
    const int saved = omp_get_max_threads();
    for (const int team : {1, 4}) {
        omp_set_num_threads(team);
        for (const Case& c : cases) {
            ASSERT_EQ(bySets(c.pattern), c.symmetric) << c.name;
            EXPECT_EQ(structurallySymmetric(n, c.pattern.rowPtr.data(), c.pattern.colIdx.data()), c.symmetric)
                << c.name << ", team of " << team;
        }
    }
    omp_set_num_threads(saved);
}

}  // namespace chunksweeptest
}  // namespace zan

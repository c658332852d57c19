// The linear solve of one Newton iteration: the pinning of unused unknowns, the linear-system dump,
// and the driver's call of the linear-solve ladder.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/case_spec.hpp"
#include "core/profile.hpp"
#include "model/model_base.hpp"
#include "sim/loop_bodies.hpp"
#include "sim/simulator.hpp"
#include "solvers/parallel_rows.hpp"
#include "solvers/team_vectors.hpp"

namespace zan {

namespace {

// Whether unknown v of the n x n diagonal block b has a zero column.
bool zeroColumn(const double* b, std::size_t nn, std::size_t v) {
    for (std::size_t e = 0; e < nn; ++e)
        if (b[e * nn + v] != 0.0) return false;
    return true;
}

// Whether any diagonal block of rows [begin, end) has a zero column. The blocks lie far apart in the
// values, so each is fetched some rows ahead of its test.
bool anyZeroColumn(std::int32_t begin, std::int32_t end, std::size_t nn, const std::int32_t* diagPos,
                   const double* values) {
    constexpr std::int32_t kAhead = 16;
    const std::size_t entries = nn * nn;
    for (std::int32_t r = begin; r < end; ++r) {
        if (r + kAhead < end) {
            const double* next = values + static_cast<std::size_t>(diagPos[r + kAhead]) * entries;
            __builtin_prefetch(next);
            __builtin_prefetch(next + entries - 1);
        }
        const double* b = values + static_cast<std::size_t>(diagPos[r]) * entries;
        for (std::size_t v = 0; v < nn; ++v)
            if (zeroColumn(b, nn, v)) return true;
    }
    return false;
}

}  // namespace

std::int32_t pinUnusedUnknowns(std::int32_t rows, int n, const std::int32_t* rowPtr,
                               const std::int32_t* colIdx, const std::int32_t* diagPos, double* values) {
    const auto nn = static_cast<std::size_t>(n);
    const auto entries = nn * nn;
    // An unused unknown has a zero column in its own diagonal block first: a system without one (the
    // usual case) costs one pass over the diagonal blocks, split over the threads.
    int found = 0;
    parallelRows(rows, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        if (anyZeroColumn(begin, end, nn, diagPos, values)) {
#pragma omp atomic write
            found = 1;
        }
    });
    if (found == 0) return 0;
    // Only those candidates are followed through the other blocks.
    std::vector<std::int64_t> candidates;
    for (std::int32_t r = 0; r < rows; ++r) {
        const double* b = values + static_cast<std::size_t>(diagPos[r]) * entries;
        for (std::size_t v = 0; v < nn; ++v)
            if (zeroColumn(b, nn, v))
                candidates.push_back(static_cast<std::int64_t>(r) * n + static_cast<std::int64_t>(v));
    }
    if (candidates.empty()) return 0;
    std::vector<std::uint8_t> used(candidates.size(), 0);
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t q = rowPtr[r]; q < rowPtr[r + 1]; ++q) {
            if (q == diagPos[r]) continue;
            const std::int64_t first = static_cast<std::int64_t>(colIdx[q]) * n;
            auto at = std::lower_bound(candidates.begin(), candidates.end(), first);
            const double* b = values + static_cast<std::size_t>(q) * entries;
            for (; at != candidates.end() && *at < first + n; ++at) {
                const auto v = static_cast<std::size_t>(*at - first);
                for (std::size_t e = 0; e < nn; ++e)
                    if (b[e * nn + v] != 0.0) used[static_cast<std::size_t>(at - candidates.begin())] = 1;
            }
        }
    std::int32_t pinned = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (used[i]) continue;
        const auto r = static_cast<std::int32_t>(candidates[i] / n);
        const auto v = static_cast<std::size_t>(candidates[i] % n);
        double* row = values + static_cast<std::size_t>(diagPos[r]) * entries + v * nn;
        double scale = 0.0;
        for (std::size_t k = 0; k < nn; ++k) scale = std::max(scale, std::fabs(row[k]));
        row[v] = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
        ++pinned;
    }
    return pinned;
}

bool SimulatorBase::linearSolve() {
    ProfileTimer timer("linear_solve");
    const ModelBase& m = *model;
    const SystemBlocks blocks = systemBlocks();
    const std::int32_t cells = blocks.rows;
    const std::size_t nu = static_cast<std::size_t>(cells) * static_cast<std::size_t>(m.layout().n);

    // Every path of the ladder writes the whole update before it is read (FGMRES starts from zeros it
    // writes itself; the direct solve swaps in its answer; a failure zeroes it): only its size is set.
    if (update.size() != nu) {
        reserveOnTeam(update, nu);
        update.resize(nu);
    }
    if (residual.size() != nu)
        throw std::logic_error("linearSolve: the residual does not match the block pattern");

    if (!options.dumpLinPath.empty() && stats.steps == options.dumpLinStep &&
        newtonSolver.record().newtonIteration == options.dumpLinIteration)
        dumpLinearSystem();
    {
        ProfileTimer pinTimer("pin_unused");
        pinUnusedColumns();
    }
    // Over ranks: FGMRES with the ranks' CPR on the own rows, at the ladder's first settings.
    if (ranked()) {
        const LinearSolveSettings& s = developer.linear;
        return solveOverRanks(s.tolerance > 0.0 ? s.tolerance : caseSpec->linearTolerance, s.maxIterations,
                              s.restart);
    }
    const LinearSolveInputs in{developer.linear,
                               options,
                               caseSpec->linearSolver == "direct",
                               caseSpec->linearTolerance,
                               m.layout().n,
                               m.layout().energy >= 0,
                               verbose,
                               actionEntry};
    return ladder.solve(*this, in, residual, update, stats);
}

}  // namespace zan

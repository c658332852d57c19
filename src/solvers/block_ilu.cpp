// Level schedules of block ILU(0): the dependency levels of the lower and upper triangles of a
// block pattern, used to run the factorisation and the sweeps in parallel without changing results.
#include "solvers/block_ilu.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "core/team_pages.hpp"
#include "solvers/fresh_storage.hpp"
#include "solvers/parallel_rows.hpp"
#include "solvers/team_scan.hpp"
#include "solvers/team_vectors.hpp"

namespace zan {

namespace {

// Turns per-row levels into a bucket list: rows of each level in ascending order.
void bucketByLevel(const std::vector<std::int32_t>& level, std::int32_t levels,
                   std::vector<std::int32_t>& start, std::vector<std::int32_t>& rowsOut) {
    start.assign(static_cast<std::size_t>(levels) + 1, 0);
    for (const std::int32_t l : level) ++start[static_cast<std::size_t>(l) + 1];
    for (std::int32_t l = 0; l < levels; ++l) start[l + 1] += start[l];
    std::vector<std::int32_t> cursor(start.begin(), start.end() - 1);
    rowsOut.resize(level.size());
    for (std::size_t i = 0; i < level.size(); ++i) {
        rowsOut[static_cast<std::size_t>(cursor[level[i]]++)] = static_cast<std::int32_t>(i);
    }
}

}  // namespace

void buildIluSchedule(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                      IluSchedule& schedule) {
    if (rows <= 0) {
        schedule = IluSchedule{};
        return;
    }
    std::vector<std::int32_t> level(static_cast<std::size_t>(rows), 0);
    std::int32_t levels = 0;
    // A row depends on the rows of its blocks left of the diagonal (forward sweep, factorisation).
    for (std::int32_t i = 0; i < rows; ++i) {
        std::int32_t l = 0;
        for (std::int32_t k = rowPtr[i]; k < rowPtr[i + 1]; ++k) {
            const std::int32_t j = colIdx[k];
            if (j >= i) break;
            l = std::max(l, level[j] + 1);
        }
        level[i] = l;
        levels = std::max(levels, l + 1);
    }
    bucketByLevel(level, levels, schedule.lowerStart, schedule.lowerRows);

    // ... and on the rows of its blocks right of the diagonal (backward sweep, from the last row).
    levels = 0;
    for (std::int32_t i = rows - 1; i >= 0; --i) {
        std::int32_t l = 0;
        for (std::int32_t k = rowPtr[i + 1] - 1; k >= rowPtr[i]; --k) {
            const std::int32_t j = colIdx[k];
            if (j <= i) break;
            l = std::max(l, level[j] + 1);
        }
        level[i] = l;
        levels = std::max(levels, l + 1);
    }
    bucketByLevel(level, levels, schedule.upperStart, schedule.upperRows);
}

namespace {

// The elimination's updates of row i, in its order: onBlock(k) for each block k of the row left of
// the diagonal, then onPair(q, p) for each of its updates (block q right of the diagonal of row
// colIdx[k] updates block p of row i), from the merge of the two ascending column lists. Returns the
// row's first block on or right of the diagonal.
template <class OnBlock, class OnPair>
std::int32_t forEachRowUpdate(std::int32_t i, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                              OnBlock&& onBlock, OnPair&& onPair) {
    const std::int32_t end = rowPtr[i + 1];
    std::int32_t k = rowPtr[i];
    for (; k < end; ++k) {
        const std::int32_t j = colIdx[k];
        if (j >= i) break;
        onBlock(k);
        std::int32_t p = k + 1;
        for (std::int32_t q = rowPtr[j]; q < rowPtr[j + 1]; ++q) {
            const std::int32_t c = colIdx[q];
            if (c <= j) continue;
            while (p < end && colIdx[p] < c) ++p;
            if (p == end) break;
            if (colIdx[p] == c) onPair(q, p);
        }
    }
    return k;
}

}  // namespace

void findIluUpdates(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                    const std::vector<std::int32_t>& colIdx, IluSchedule& schedule) {
    if (!schedule.compactUpdates && !schedule.updateStart.empty() && schedule.updateRowPtr == rowPtr &&
        schedule.updateColIdx == colIdx)
        return;
    copyFresh(rowPtr, schedule.updateRowPtr);
    copyFresh(colIdx, schedule.updateColIdx);
    // The backward sweep's stream belongs to the compact factors of the previous pattern.
    schedule.backwardEnd.clear();
    schedule.backwardCols.clear();
    schedule.backwardFilled = false;
    reserveOnTeam(schedule.updateStart, colIdx.size() + 1);
    schedule.updateStart.resize(colIdx.size() + 1);
    // Large patterns on the team by rows: each row's count of updates, their running sums (the first
    // update of each row), then the updates in their places; integers only, so the same on any team.
    const std::int32_t* rp = rowPtr.data();
    const std::int32_t* ci = colIdx.data();
    std::vector<std::int32_t> rowFirst(static_cast<std::size_t>(rows) + 1);
    rowFirst[0] = 0;
    parallelRows(rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            std::int32_t count = 0;
            forEachRowUpdate(
                i, rp, ci, [](std::int32_t) {}, [&](std::int32_t, std::int32_t) { ++count; });
            rowFirst[static_cast<std::size_t>(i) + 1] = count;
        }
    });
    if (!runningSums(rowFirst.data(), rows))
        throw std::length_error("block ILU updates exceed what 32-bit positions can address");
    const auto total = static_cast<std::size_t>(rowFirst[static_cast<std::size_t>(rows)]);
    reserveOnTeam(schedule.updatePairs, 2 * total);
    schedule.updatePairs.resize(2 * total);
    schedule.updatePairs.shrink_to_fit();
    std::int32_t* pairs = schedule.updatePairs.data();
    std::int32_t* starts = schedule.updateStart.data();
    parallelRows(rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            std::int32_t at = rowFirst[static_cast<std::size_t>(i)];
            const std::int32_t rest = forEachRowUpdate(
                i, rp, ci, [&](std::int32_t k) { starts[k] = at; },
                [&](std::int32_t q, std::int32_t p) {
                    pairs[2 * static_cast<std::size_t>(at)] = q;
                    pairs[2 * static_cast<std::size_t>(at) + 1] = p;
                    ++at;
                });
            for (std::int32_t k = rest; k < rp[i + 1]; ++k) starts[k] = at;
        }
    });
    schedule.updateStart.back() = static_cast<std::int32_t>(total);
    schedule.compactUpdates = false;
}

namespace {

// The first of kept's positions (ascending) at or after position p of the matrix.
std::size_t keptFrom(const std::vector<std::int32_t>& kept, std::int32_t p) {
    return static_cast<std::size_t>(std::lower_bound(kept.begin(), kept.end(), p) - kept.begin());
}

// The pattern of factors that keep the blocks left of and on the diagonal of every row and, right of
// it, the blocks of `kept` (ascending positions of the matrix). Large patterns are built on the team
// by rows: the counts, their running sums, then the columns; integers only, so the same on any team.
void buildCompactPattern(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                         const std::vector<std::int32_t>& colIdx, const std::vector<std::int32_t>& diagPos,
                         const std::vector<std::int32_t>& kept, std::vector<std::int32_t>& iluRowPtr,
                         std::vector<std::int32_t>& iluColIdx, std::vector<std::int32_t>& iluDiagPos) {
    iluRowPtr.resize(static_cast<std::size_t>(rows) + 1);
    iluDiagPos.resize(static_cast<std::size_t>(rows));
    iluRowPtr[0] = 0;
    parallelRows(rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        std::size_t next = keptFrom(kept, rowPtr[static_cast<std::size_t>(begin)]);
        for (std::int32_t i = begin; i < end; ++i) {
            const std::size_t ii = static_cast<std::size_t>(i);
            std::int32_t count = diagPos[ii] - rowPtr[ii] + 1;
            for (; next < kept.size() && kept[next] < rowPtr[ii + 1]; ++next) ++count;
            iluRowPtr[ii + 1] = count;
        }
    });
    if (!runningSums(iluRowPtr.data(), rows))
        throw std::length_error("block ILU factors hold more blocks than 32-bit row starts can address");
    iluColIdx.resize(static_cast<std::size_t>(iluRowPtr[static_cast<std::size_t>(rows)]));
    iluColIdx.shrink_to_fit();
    parallelRows(rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        std::size_t next = keptFrom(kept, rowPtr[static_cast<std::size_t>(begin)]);
        for (std::int32_t i = begin; i < end; ++i) {
            const std::size_t ii = static_cast<std::size_t>(i);
            std::int32_t at = iluRowPtr[ii];
            for (std::int32_t p = rowPtr[ii]; p <= diagPos[ii]; ++p)
                iluColIdx[static_cast<std::size_t>(at++)] = colIdx[static_cast<std::size_t>(p)];
            iluDiagPos[ii] = at - 1;
            for (; next < kept.size() && kept[next] < rowPtr[ii + 1]; ++next)
                iluColIdx[static_cast<std::size_t>(at++)] = colIdx[static_cast<std::size_t>(kept[next])];
        }
    });
}

// The pattern of the backward sweep's streamed blocks (IluSchedule::backwardEnd, backwardCols): per
// row from the last, the columns right of the diagonal from the last.
// The counts are summed from the last row (as running sums, then turned round); integers only.
void buildBackwardStream(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                         const std::vector<std::int32_t>& colIdx, IluSchedule& schedule) {
    std::vector<std::int32_t>& end = schedule.backwardEnd;
    end.resize(static_cast<std::size_t>(rows) + 1);
    end[0] = 0;
    // Blocks of row i right of the diagonal: its last columns above i.
    const auto upperFirst = [&](std::int32_t i) {
        std::int32_t k = rowPtr[static_cast<std::size_t>(i) + 1];
        while (k > rowPtr[static_cast<std::size_t>(i)] && colIdx[static_cast<std::size_t>(k) - 1] > i) --k;
        return k;
    };
    parallelRows(rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t last) {
        for (std::int32_t i = begin; i < last; ++i)
            end[static_cast<std::size_t>(rows - i)] = rowPtr[static_cast<std::size_t>(i) + 1] - upperFirst(i);
    });
    if (!runningSums(end.data(), rows))
        throw std::length_error("block ILU factors hold more blocks than 32-bit row starts can address");
    std::reverse(end.begin(), end.end());
    schedule.backwardCols.resize(static_cast<std::size_t>(end[0]));
    parallelRows(rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t last) {
        for (std::int32_t i = begin; i < last; ++i) {
            std::int32_t at = end[static_cast<std::size_t>(i) + 1];
            const std::int32_t first = upperFirst(i);
            for (std::int32_t k = rowPtr[static_cast<std::size_t>(i) + 1] - 1; k >= first; --k)
                schedule.backwardCols[static_cast<std::size_t>(at++)] = colIdx[static_cast<std::size_t>(k)];
        }
    });
    schedule.backwardFilled = false;
}

}  // namespace

void findCompactIluUpdates(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                           const std::vector<std::int32_t>& colIdx, const std::vector<std::int32_t>& diagPos,
                           IluSchedule& schedule, std::vector<std::int32_t>& iluRowPtr,
                           std::vector<std::int32_t>& iluColIdx, std::vector<std::int32_t>& iluDiagPos) {
    findCompactIluUpdates(rows, rowPtr, colIdx, diagPos, schedule, iluRowPtr, iluColIdx, iluDiagPos,
                          sameIluPattern(schedule, rowPtr, colIdx));
}

bool sameIluPattern(const IluSchedule& schedule, const std::vector<std::int32_t>& rowPtr,
                    const std::vector<std::int32_t>& colIdx) {
    return sameBytesOnTeam(schedule.updateRowPtr, rowPtr) && sameBytesOnTeam(schedule.updateColIdx, colIdx);
}

void findCompactIluUpdates(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                           const std::vector<std::int32_t>& colIdx, const std::vector<std::int32_t>& diagPos,
                           IluSchedule& schedule, std::vector<std::int32_t>& iluRowPtr,
                           std::vector<std::int32_t>& iluColIdx, std::vector<std::int32_t>& iluDiagPos,
                           bool samePattern) {
    const bool cached = schedule.compactUpdates && !schedule.updateStart.empty() && samePattern;
    if (cached) {
        buildCompactPattern(rows, rowPtr, colIdx, diagPos, schedule.keptUpper, iluRowPtr, iluColIdx,
                            iluDiagPos);
        if (schedule.backwardEnd.size() != static_cast<std::size_t>(rows) + 1)
            buildBackwardStream(rows, rowPtr, colIdx, schedule);
        return;
    }
    IluSchedule full;
    findIluUpdates(rows, rowPtr, colIdx, full);
    // The blocks right of the diagonal that some update changes, in ascending order: every update
    // of row i changes a block of row i, so each row marks and lists its own on the team.
    std::vector<std::uint8_t> changed(colIdx.size(), 0);
    std::vector<std::int32_t> keptFirst(static_cast<std::size_t>(rows) + 1);
    keptFirst[0] = 0;
    parallelRows(rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            const std::size_t ii = static_cast<std::size_t>(i);
            for (std::int32_t k = rowPtr[ii]; k < rowPtr[ii + 1] && colIdx[static_cast<std::size_t>(k)] < i;
                 ++k) {
                for (std::int32_t t = full.updateStart[static_cast<std::size_t>(k)];
                     t < full.updateStart[static_cast<std::size_t>(k) + 1]; ++t) {
                    const std::int32_t p = full.updatePairs[2 * static_cast<std::size_t>(t) + 1];
                    if (colIdx[static_cast<std::size_t>(p)] > i) changed[static_cast<std::size_t>(p)] = 1;
                }
            }
            std::int32_t count = 0;
            for (std::int32_t p = diagPos[ii] + 1; p < rowPtr[ii + 1]; ++p)
                count += changed[static_cast<std::size_t>(p)];
            keptFirst[ii + 1] = count;
        }
    });
    if (!runningSums(keptFirst.data(), rows))
        throw std::length_error("block ILU factors hold more blocks than 32-bit row starts can address");
    std::vector<std::int32_t> kept(static_cast<std::size_t>(keptFirst[static_cast<std::size_t>(rows)]));
    parallelRows(rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            const std::size_t ii = static_cast<std::size_t>(i);
            auto at = static_cast<std::size_t>(keptFirst[ii]);
            for (std::int32_t p = diagPos[ii] + 1; p < rowPtr[ii + 1]; ++p)
                if (changed[static_cast<std::size_t>(p)]) kept[at++] = p;
        }
    });
    buildCompactPattern(rows, rowPtr, colIdx, diagPos, kept, iluRowPtr, iluColIdx, iluDiagPos);

    // Position in the factors of block p of row i (-1 when they do not keep it): row i's kept blocks
    // are kept[keptFirst[i] .. keptFirst[i + 1]).
    const auto position = [&](std::int32_t i, std::int32_t p) -> std::int32_t {
        const std::size_t ii = static_cast<std::size_t>(i);
        if (p <= diagPos[ii]) return iluRowPtr[ii] + (p - rowPtr[ii]);
        const auto first = kept.begin() + keptFirst[ii];
        const auto last = kept.begin() + keptFirst[ii + 1];
        const auto at = std::lower_bound(first, last, p);
        if (at == last || *at != p) return -1;
        return iluDiagPos[ii] + 1 + static_cast<std::int32_t>(at - first);
    };
    // The factors' blocks left of the diagonal are the matrix's, in the same order, so each keeps the
    // matrix block's updates at the same positions; the factors' other blocks take none.
    reserveOnTeam(schedule.updateStart, iluColIdx.size() + 1);
    schedule.updateStart.resize(iluColIdx.size() + 1);
    reserveOnTeam(schedule.updatePairs, full.updatePairs.size());
    schedule.updatePairs.resize(full.updatePairs.size());
    schedule.updatePairs.shrink_to_fit();
    parallelRows(rows, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            const std::size_t ii = static_cast<std::size_t>(i);
            std::int32_t c = iluRowPtr[ii];
            std::int32_t k = rowPtr[ii];
            for (; k < rowPtr[ii + 1] && colIdx[static_cast<std::size_t>(k)] < i; ++k, ++c) {
                schedule.updateStart[static_cast<std::size_t>(c)] =
                    full.updateStart[static_cast<std::size_t>(k)];
                const std::int32_t j = colIdx[static_cast<std::size_t>(k)];
                for (std::int32_t t = full.updateStart[static_cast<std::size_t>(k)];
                     t < full.updateStart[static_cast<std::size_t>(k) + 1]; ++t) {
                    const std::size_t at = 2 * static_cast<std::size_t>(t);
                    const std::int32_t q = full.updatePairs[at];
                    const std::int32_t p = full.updatePairs[at + 1];
                    const std::int32_t qAt = position(j, q);
                    schedule.updatePairs[at] = qAt >= 0 ? qAt : -q - 1;
                    schedule.updatePairs[at + 1] = position(i, p);
                }
            }
            for (; c < iluRowPtr[ii + 1]; ++c)
                schedule.updateStart[static_cast<std::size_t>(c)] =
                    full.updateStart[static_cast<std::size_t>(k)];
        }
    });
    schedule.updateStart.back() = full.updateStart.back();
    schedule.keptUpper = std::move(kept);
    schedule.updateRowPtr = std::move(full.updateRowPtr);
    schedule.updateColIdx = std::move(full.updateColIdx);
    schedule.compactUpdates = true;
    buildBackwardStream(rows, rowPtr, colIdx, schedule);
}

}  // namespace zan

// Level schedules of block ILU(0): the dependency levels of the lower and upper triangles of a
// block pattern, used to run the factorisation and the sweeps in parallel without changing results.
#include "solvers/block_ilu.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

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

void findIluUpdates(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                    const std::vector<std::int32_t>& colIdx, IluSchedule& schedule) {
    if (!schedule.compactUpdates && !schedule.updateStart.empty() && schedule.updateRowPtr == rowPtr &&
        schedule.updateColIdx == colIdx)
        return;
    schedule.updateRowPtr = rowPtr;
    schedule.updateColIdx = colIdx;
    // The backward sweep's stream belongs to the compact factors of the previous pattern.
    schedule.backwardEnd.clear();
    schedule.backwardCols.clear();
    schedule.backwardFilled = false;
    schedule.updateStart.assign(colIdx.size() + 1, 0);
    schedule.updatePairs.clear();
    // The merge of the two ascending column lists of the elimination, pair by pair in its order.
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::int32_t end = rowPtr[i + 1];
        std::int32_t k = rowPtr[i];
        for (; k < end; ++k) {
            const std::int32_t j = colIdx[k];
            schedule.updateStart[static_cast<std::size_t>(k)] =
                static_cast<std::int32_t>(schedule.updatePairs.size() / 2);
            if (j >= i) break;
            std::int32_t p = k + 1;
            for (std::int32_t q = rowPtr[j]; q < rowPtr[j + 1]; ++q) {
                const std::int32_t c = colIdx[q];
                if (c <= j) continue;
                while (p < end && colIdx[p] < c) ++p;
                if (p == end) break;
                if (colIdx[p] == c) {
                    schedule.updatePairs.push_back(q);
                    schedule.updatePairs.push_back(p);
                }
            }
        }
        for (; k < end; ++k)
            schedule.updateStart[static_cast<std::size_t>(k)] =
                static_cast<std::int32_t>(schedule.updatePairs.size() / 2);
    }
    schedule.updateStart.back() = static_cast<std::int32_t>(schedule.updatePairs.size() / 2);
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
    // The blocks right of the diagonal that some update changes.
    std::vector<std::int32_t> kept;
    for (std::int32_t i = 0; i < rows; ++i) {
        for (std::int32_t k = rowPtr[static_cast<std::size_t>(i)];
             k < rowPtr[static_cast<std::size_t>(i) + 1] && colIdx[static_cast<std::size_t>(k)] < i; ++k) {
            for (std::int32_t t = full.updateStart[static_cast<std::size_t>(k)];
                 t < full.updateStart[static_cast<std::size_t>(k) + 1]; ++t) {
                const std::int32_t p = full.updatePairs[2 * static_cast<std::size_t>(t) + 1];
                if (colIdx[static_cast<std::size_t>(p)] > i) kept.push_back(p);
            }
        }
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    buildCompactPattern(rows, rowPtr, colIdx, diagPos, kept, iluRowPtr, iluColIdx, iluDiagPos);

    // Position in the factors of block p of row i (-1 when they do not keep it).
    const auto position = [&](std::int32_t i, std::int32_t p) -> std::int32_t {
        const std::size_t ii = static_cast<std::size_t>(i);
        if (p <= diagPos[ii]) return iluRowPtr[ii] + (p - rowPtr[ii]);
        const auto at = std::lower_bound(kept.begin(), kept.end(), p);
        if (at == kept.end() || *at != p) return -1;
        const auto first = std::lower_bound(kept.begin(), kept.end(), diagPos[ii] + 1);
        return iluDiagPos[ii] + 1 + static_cast<std::int32_t>(at - first);
    };
    schedule.updateStart.assign(iluColIdx.size() + 1, 0);
    schedule.updatePairs.clear();
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::size_t ii = static_cast<std::size_t>(i);
        std::int32_t c = iluRowPtr[ii];
        for (std::int32_t k = rowPtr[ii]; k < rowPtr[ii + 1] && colIdx[static_cast<std::size_t>(k)] < i;
             ++k, ++c) {
            schedule.updateStart[static_cast<std::size_t>(c)] =
                static_cast<std::int32_t>(schedule.updatePairs.size() / 2);
            const std::int32_t j = colIdx[static_cast<std::size_t>(k)];
            for (std::int32_t t = full.updateStart[static_cast<std::size_t>(k)];
                 t < full.updateStart[static_cast<std::size_t>(k) + 1]; ++t) {
                const std::int32_t q = full.updatePairs[2 * static_cast<std::size_t>(t)];
                const std::int32_t p = full.updatePairs[2 * static_cast<std::size_t>(t) + 1];
                const std::int32_t qAt = position(j, q);
                schedule.updatePairs.push_back(qAt >= 0 ? qAt : -q - 1);
                schedule.updatePairs.push_back(position(i, p));
            }
        }
        for (; c < iluRowPtr[ii + 1]; ++c)
            schedule.updateStart[static_cast<std::size_t>(c)] =
                static_cast<std::int32_t>(schedule.updatePairs.size() / 2);
    }
    schedule.updateStart.back() = static_cast<std::int32_t>(schedule.updatePairs.size() / 2);
    schedule.updatePairs.shrink_to_fit();
    schedule.keptUpper = std::move(kept);
    schedule.updateRowPtr = rowPtr;
    schedule.updateColIdx = colIdx;
    schedule.compactUpdates = true;
    buildBackwardStream(rows, rowPtr, colIdx, schedule);
}

}  // namespace zan

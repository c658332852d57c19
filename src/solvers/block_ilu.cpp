// Level schedules of block ILU(0): the dependency levels of the lower and upper triangles of a
// block pattern, used to run the factorisation and the sweeps in parallel without changing results.
#include "solvers/block_ilu.hpp"

#include <algorithm>
#include <cstddef>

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
    if (!schedule.updateStart.empty() && schedule.updateRowPtr == rowPtr && schedule.updateColIdx == colIdx)
        return;
    schedule.updateRowPtr = rowPtr;
    schedule.updateColIdx = colIdx;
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
}

}  // namespace zan

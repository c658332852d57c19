#pragma once
// Running sums of counts (the row starts of the multigrid set-up's matrices and lists) on the OpenMP
// team: integer sums, so the same on any team.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include <omp.h>

#include "solvers/parallel_rows.hpp"

namespace zan {

// Counts of at most this many entries are summed on the calling thread.
inline constexpr std::int32_t kTeamScanSerialMax = 100000;

// v[i + 1] += v[i] for i in [0, n): v[0 .. n] becomes the running sums of the counts v[1 .. n]
// after v[0], all of them not negative. Returns false when the last sum would exceed the largest
// int32 (v is then left partly summed); true otherwise.
inline bool runningSums(std::int32_t* v, std::int32_t n) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (teamFor(n, kTeamScanSerialMax) == 1) {
        std::int64_t total = v[0];
        for (std::int32_t i = 0; i < n; ++i) {
            total += v[i + 1];
            if (total > kMax) return false;
            v[i + 1] = static_cast<std::int32_t>(total);
        }
        return true;
    }
    const int threads = omp_get_max_threads();
    const std::unique_ptr<std::int64_t[]> partSums(new std::int64_t[static_cast<std::size_t>(threads) + 1]);
    bool fits = true;
#pragma omp parallel num_threads(threads)
    {
        const int team = omp_get_num_threads();
        const int t = omp_get_thread_num();
        std::int32_t begin = 0;
        std::int32_t end = 0;
        staticRowRange(n, t, team, begin, end);
        std::int64_t sum = 0;
        for (std::int32_t i = begin; i < end; ++i) sum += v[i + 1];
        partSums[static_cast<std::size_t>(t) + 1] = sum;
#pragma omp barrier
#pragma omp single
        {
            partSums[0] = v[0];
            for (int k = 0; k < team; ++k) partSums[k + 1] += partSums[k];
            fits = partSums[team] <= kMax;
        }
        if (fits) {
            std::int64_t total = partSums[t];
            for (std::int32_t i = begin; i < end; ++i) {
                total += v[i + 1];
                v[i + 1] = static_cast<std::int32_t>(total);
            }
        }
    }
    return fits;
}

}  // namespace zan

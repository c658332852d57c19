#pragma once
// Definitions of the block-system templates; included by the per-N instantiation units and by code
// that wants the kernels inline.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "solvers/block_system.hpp"
#include "solvers/parallel_rows.hpp"

namespace zan {

namespace blockdetail {

// Bytes ahead of the block in use at which the sweeps over the stored blocks ask for the memory:
// the hardware's stream prefetch alone leaves the product waiting on main memory for about a third
// of its time when the matrix has left the caches.
inline constexpr std::uintptr_t kPrefetchAhead = 8192;

// Asks for the cache line at this many bytes from p (a hint: never faults, changes no value).
inline void prefetchAt(const void* p, std::intptr_t bytes) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + bytes), 0, 0);
}

// The same for the ILU sweeps, which read each row's blocks and then vectors of the rows they
// couple to: a nearer line asked into every cache level. On SPE9-like systems (9000 and 72000
// block rows) the serial sweeps took 10 to 45 % less time than with the request above.
inline constexpr std::intptr_t kSweepPrefetchAhead = 4096;

inline void prefetchKeptAt(const void* p, std::intptr_t bytes) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + bytes), 0, 3);
}

}  // namespace blockdetail

template <int N>
void blockMultiply(const BlockPattern<N>& a, const double* x, double* y) {
    const std::int32_t* rowPtr = a.rowPtr.data();
    const std::int32_t* colIdx = a.colIdx.data();
    const double* values = a.values.data();
    constexpr auto ahead = static_cast<std::intptr_t>(blockdetail::kPrefetchAhead);
    parallelRows(a.rows, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            // Fully unrolled per N so that the row sums stay in registers.
            double acc[N];
#pragma GCC unroll 16
            for (int r = 0; r < N; ++r) acc[r] = 0.0;
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const double* blk = values + static_cast<std::size_t>(p) * N * N;
                blockdetail::prefetchAt(blk, ahead);
                const double* xj = x + static_cast<std::size_t>(colIdx[p]) * N;
                double xc[N];
#pragma GCC unroll 16
                for (int c = 0; c < N; ++c) xc[c] = xj[c];
#pragma GCC unroll 16
                for (int r = 0; r < N; ++r) {
                    double s = acc[r];
#pragma GCC unroll 16
                    for (int c = 0; c < N; ++c) s += blk[r * N + c] * xc[c];
                    acc[r] = s;
                }
            }
            double* yi = y + static_cast<std::size_t>(i) * N;
#pragma GCC unroll 16
            for (int r = 0; r < N; ++r) yi[r] = acc[r];
        }
    });
}

}  // namespace zan

#pragma once
// Definitions of the block-system templates; included by the per-N instantiation units and by code
// that wants the kernels inline.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "solvers/balanced_rows.hpp"
#include "solvers/block_system.hpp"
#include "solvers/parallel_rows.hpp"

namespace zan {

namespace blockdetail {

// Bytes ahead of the block in use at which the product and the ILU sweeps over the stored blocks ask
// for the memory, into every cache level (the hardware's stream prefetch alone leaves them waiting on
// memory). Against 8 KB ahead, non-temporal: the product of 1e4 block rows 0.32 to 0.21 ms and of 1e6
// 110 to 74 ms, the serial ILU sweeps of SPE9-like systems 10 to 45 % less time.
inline constexpr std::intptr_t kPrefetchAhead = 4096;

// Asks for the cache line at this many bytes from p (a hint: never faults, changes no value).
inline void prefetchAt(const void* p, std::intptr_t bytes) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + bytes), 0, 3);
}

}  // namespace blockdetail

template <int N>
void blockMultiply(const BlockPattern<N>& a, const double* x, double* y) {
    const std::int32_t* rowPtr = a.rowPtr.data();
    const std::int32_t* colIdx = a.colIdx.data();
    const double* values = a.values.data();
    balancedRows(a.rows, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            // Fully unrolled per N so that the row sums stay in registers.
            double acc[N];
#pragma GCC unroll 16
            for (int r = 0; r < N; ++r) acc[r] = 0.0;
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const double* blk = values + static_cast<std::size_t>(p) * N * N;
                blockdetail::prefetchAt(blk, blockdetail::kPrefetchAhead);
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

#pragma once
// Definitions of the block-system templates; included by the per-N instantiation units and by code
// that wants the kernels inline.
#include <cmath>
#include <cstddef>

#include "solvers/block_system.hpp"
#include "solvers/parallel_rows.hpp"

namespace zan {

template <int N>
void blockMultiply(const BlockPattern<N>& a, const double* x, double* y) {
    const std::int32_t* rowPtr = a.rowPtr.data();
    const std::int32_t* colIdx = a.colIdx.data();
    const double* values = a.values.data();
    parallelRows(a.rows, kBlockRowsSerialMax, [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            // Fully unrolled per N so that the row sums stay in registers.
            double acc[N];
#pragma GCC unroll 16
            for (int r = 0; r < N; ++r) acc[r] = 0.0;
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const double* blk = values + static_cast<std::size_t>(p) * N * N;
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

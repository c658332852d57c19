#pragma once
// The block-sparse Newton system: one dense N x N block (row-major) for every pair of coupled cells,
// with right-hand side and solution as cell-major vectors of n*N doubles (entry i*N + k is equation or
// variable k of cell i; variable 0 is the pressure). The cell model builds and fills the pattern, the
// driver owns it, the solvers only read it.
//
// The templates are instantiated for N = 2 .. 14 (one translation unit per N); their definitions are
// in block_system_impl.hpp for code that needs them inline.
#include <cstdint>
#include <vector>

namespace zan {

template <int N>
struct BlockPattern {
    static constexpr int blockSize = N;
    static constexpr int blockEntries = N * N;

    std::int32_t rows = 0;              // number of block rows (active cells)
    std::vector<std::int32_t> rowPtr;   // rows + 1 row starts, rowPtr[0] = 0
    std::vector<std::int32_t> colIdx;   // column cell of each block, strictly ascending in a row
    std::vector<std::int32_t> diagPos;  // position of each row's diagonal block
    std::vector<double> values;         // N*N doubles per block, in the order of colIdx

    std::int32_t blocks() const { return static_cast<std::int32_t>(colIdx.size()); }
    double* block(std::int32_t pos) { return values.data() + static_cast<std::size_t>(pos) * N * N; }
    const double* block(std::int32_t pos) const {
        return values.data() + static_cast<std::size_t>(pos) * N * N;
    }
};

// y = A x over the block rows (x and y hold rows*N doubles and must not overlap). Rows run on the
// OpenMP team above 5000 block rows, on one thread otherwise; the result does not depend on the
// number of threads.
template <int N>
void blockMultiply(const BlockPattern<N>& a, const double* x, double* y);

template <int N>
void blockMultiply(const BlockPattern<N>& a, const std::vector<double>& x, std::vector<double>& y) {
    blockMultiply<N>(a, x.data(), y.data());
}

// Largest block size the solvers take.
inline constexpr int kMaxBlockSize = 16;

// Inverse of one dense row-major n x n block (1 <= n <= kMaxBlockSize, else std::invalid_argument),
// equilibrated by rows and columns before an LU with partial pivoting. Never fails otherwise: a block
// with a non-finite entry, a zero row or column, or a non-finite inverse gives the identity. in and
// out may be the same array. Compiled once for all sizes: the LU is the same arithmetic at every size.
void invertBlock(int n, const double* in, double* out);

template <int N>
void invertBlock(const double* in, double* out) {
    static_assert(N >= 1 && N <= kMaxBlockSize, "block size out of range");
    invertBlock(N, in, out);
}

}  // namespace zan

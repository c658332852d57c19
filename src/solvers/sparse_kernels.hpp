#pragma once
// Scalar compressed-row matrices with 32-bit indices and their kernels: matrix-vector product,
// residual, sparse product, transpose, row sort and the Galerkin triple product. Used for the CPR
// pressure system and every operator, prolongator and restriction of the multigrid.
//
// Stored entries may be explicit zeros and rows may be empty or hold a column more than once; no
// kernel merges or drops entries of its input. Row-parallel kernels run on one thread up to 20000
// rows and sum every row on one thread in stored order, so results are identical on any number of
// threads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solvers/fgmres.hpp"  // UninitialisedAllocator
#include "solvers/team_vectors.hpp"

namespace zan {

// The arrays of a CsrMatrix: resize() leaves new elements uninitialised, so that the kernels that
// write every entry of a new matrix (tens to hundreds of megabytes in a multigrid set-up) do not
// first fill it on one thread; assign() and resize(n, value) still fill.
template <class T>
using CsrArray = std::vector<T, UninitialisedAllocator<T>>;

struct CsrMatrix {
    std::int32_t rows = 0;
    std::int32_t cols = 0;          // columns of a rectangular matrix; 0 for square (rows x rows)
    CsrArray<std::int32_t> rowPtr;  // rows + 1 row starts
    CsrArray<std::int32_t> colIdx;
    CsrArray<double> values;

    std::int32_t columns() const { return cols > 0 ? cols : rows; }
    std::int32_t nonZeros() const { return rowPtr.empty() ? 0 : rowPtr.back(); }

    // y = A x; x holds columns() values, y holds rows values and must not overlap x.
    void multiply(const double* x, double* y) const;
    // y += A x: each row's product summed from 0 as multiply() sums it, then added to y's value;
    // y must not overlap x.
    void multiplyAdd(const double* x, double* y) const;
    // The rows [begin, end) of y = A x on the calling thread, each summed as multiply() sums it.
    void multiplyRows(const double* x, double* y, std::int32_t begin, std::int32_t end) const;
    // r = b - A x; r must not overlap b or x.
    void residual(const double* b, const double* x, double* r) const;
    // Orders the entries of every row by ascending column, each value moving with its column.
    void sortRows();
};

// C = A B with productCols columns (the columns of B). C's rows come out in ascending column order,
// duplicate contributions summed into one entry and cancelled entries kept as zeros; C.rows is set
// to A.rows and C.cols to 0 (the caller sets it for a rectangular product). Throws
// std::length_error when C would hold more entries than 32-bit row starts can address.
void sparseProduct(const CsrMatrix& a, const CsrMatrix& b, std::int32_t productCols, CsrMatrix& c);

// How many of the n values are exactly 0 when all are finite; -1 when one is not.
std::int64_t finiteZeros(const double* values, std::size_t n);
template <class Allocator>
std::int64_t finiteZeros(const std::vector<double, Allocator>& values) {
    return finiteZeros(values.data(), values.size());
}

// Whether m's row starts and columns are rowPtr and colIdx, compared on the team.
template <class Allocator>
bool hasPattern(const CsrMatrix& m, const std::vector<std::int32_t, Allocator>& rowPtr,
                const std::vector<std::int32_t, Allocator>& colIdx) {
    return sameBytesOnTeam(m.rowPtr, rowPtr) && sameBytesOnTeam(m.colIdx, colIdx);
}

// A copy of A without its stored entries that are exactly 0 (zeros: how many there are, or fewer:
// it only sizes the storage), rows in order; a large A is copied with the team when it is free.
CsrMatrix withoutStoredZeros(const CsrMatrix& a, std::size_t zeros);

// The transpose, rows in ascending column order. A rectangular A gives rows = A.cols and
// cols = A.rows; a square A (cols 0) gives a square result with cols 0.
CsrMatrix transpose(const CsrMatrix& a);

// The coarse operator P^T (A P), square with P.cols rows.
CsrMatrix galerkinProduct(const CsrMatrix& a, const CsrMatrix& p);
// The same with r = transpose(p) already at hand.
CsrMatrix galerkinProduct(const CsrMatrix& a, const CsrMatrix& p, const CsrMatrix& r);

}  // namespace zan

// Kernels of the scalar compressed-row matrix.
#include "solvers/sparse_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "solvers/parallel_rows.hpp"

namespace zan {

namespace {

// a * b + s, fused where the target has a fast fused multiply-add (a library call otherwise).
inline double mulAdd(double a, double b, double s)
{
#ifdef FP_FAST_FMA
    return std::fma(a, b, s);
#else
    return a * b + s;
#endif
}

// Orders the (column, value) pairs of one row by column. The columns of a product row are distinct,
// so every sort gives the same result: insertion sort for short rows, a comparison sort through
// the caller's scratch for the long rows of coarse multigrid operators.
void sortProductRow(std::int32_t* cols, double* vals, std::int32_t len,
                    std::vector<std::pair<std::int32_t, double>>& scratch)
{
    if (len > 48) {
        scratch.resize(static_cast<std::size_t>(len));
        for (std::int32_t k = 0; k < len; ++k) scratch[k] = {cols[k], vals[k]};
        std::sort(scratch.begin(), scratch.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::int32_t k = 0; k < len; ++k) {
            cols[k] = scratch[k].first;
            vals[k] = scratch[k].second;
        }
        return;
    }
    for (std::int32_t k = 1; k < len; ++k) {
        const std::int32_t c = cols[k];
        const double v = vals[k];
        std::int32_t m = k - 1;
        while (m >= 0 && cols[m] > c) {
            cols[m + 1] = cols[m];
            vals[m + 1] = vals[m];
            --m;
        }
        cols[m + 1] = c;
        vals[m + 1] = v;
    }
}

}  // namespace

void CsrMatrix::multiply(const double* x, double* y) const
{
    const std::int32_t* rp = rowPtr.data();
    const std::int32_t* ci = colIdx.data();
    const double* va = values.data();
    parallelRows(rows, kRowsSerialMax, [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            double s = 0.0;
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) s = mulAdd(va[p], x[ci[p]], s);
            y[i] = s;
        }
    });
}

void CsrMatrix::residual(const double* b, const double* x, double* r) const
{
    const std::int32_t* rp = rowPtr.data();
    const std::int32_t* ci = colIdx.data();
    const double* va = values.data();
    parallelRows(rows, kRowsSerialMax, [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            double s = b[i];
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) s = mulAdd(-va[p], x[ci[p]], s);
            r[i] = s;
        }
    });
}

void CsrMatrix::sortRows()
{
    std::vector<std::int32_t> perm;
    std::vector<std::int32_t> colScratch;
    std::vector<double> valScratch;
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::int32_t start = rowPtr[i];
        const std::int32_t len = rowPtr[i + 1] - start;
        if (len < 2) continue;
        perm.resize(len);
        std::iota(perm.begin(), perm.end(), 0);
        const std::int32_t* rowCols = colIdx.data() + start;
        std::sort(perm.begin(), perm.end(),
                  [rowCols](std::int32_t a, std::int32_t b) { return rowCols[a] < rowCols[b]; });
        colScratch.resize(len);
        valScratch.resize(len);
        for (std::int32_t k = 0; k < len; ++k) {
            colScratch[k] = colIdx[start + perm[k]];
            valScratch[k] = values[start + perm[k]];
        }
        std::copy(colScratch.begin(), colScratch.end(), colIdx.begin() + start);
        std::copy(valScratch.begin(), valScratch.end(), values.begin() + start);
    }
}

void sparseProduct(const CsrMatrix& a, const CsrMatrix& b, std::int32_t productCols, CsrMatrix& c)
{
    const std::int32_t m = a.rows;
    c.rows = m;
    c.cols = 0;
    c.rowPtr.assign(static_cast<std::size_t>(m) + 1, 0);
    c.colIdx.clear();
    c.values.clear();
    if (m == 0) return;

    const std::int32_t* aPtr = a.rowPtr.data();
    const std::int32_t* aCol = a.colIdx.data();
    const double* aVal = a.values.data();
    const std::int32_t* bPtr = b.rowPtr.data();
    const std::int32_t* bCol = b.colIdx.data();
    const double* bVal = b.values.data();
    const std::size_t markerSize = static_cast<std::size_t>(std::max<std::int32_t>(productCols, 0));

    // Counting pass: distinct columns of every row of C.
    std::int32_t* cPtr = c.rowPtr.data();
    parallelRows(m, kRowsSerialMax, [&](std::int32_t begin, std::int32_t end) {
        std::vector<std::int32_t> marker(markerSize, -1);
        for (std::int32_t i = begin; i < end; ++i) {
            std::int32_t count = 0;
            for (std::int32_t pa = aPtr[i]; pa < aPtr[i + 1]; ++pa) {
                const std::int32_t j = aCol[pa];
                for (std::int32_t pb = bPtr[j]; pb < bPtr[j + 1]; ++pb) {
                    const std::int32_t k = bCol[pb];
                    if (marker[k] != i) {
                        marker[k] = i;
                        ++count;
                    }
                }
            }
            cPtr[i + 1] = count;
        }
    });

    std::int64_t total = 0;
    for (std::int32_t i = 0; i < m; ++i) {
        total += cPtr[i + 1];
        if (total > std::numeric_limits<std::int32_t>::max())
            throw std::length_error("sparse product has more entries than 32-bit row starts can address");
        cPtr[i + 1] = static_cast<std::int32_t>(total);
    }
    c.colIdx.resize(static_cast<std::size_t>(total));
    c.values.resize(static_cast<std::size_t>(total));

    // Filling pass: the marker holds the slot of a column in the current row; slots of earlier rows
    // of the same thread are below the row start, so they read as "not yet in this row".
    std::int32_t* cCol = c.colIdx.data();
    double* cVal = c.values.data();
    parallelRows(m, kRowsSerialMax, [&](std::int32_t begin, std::int32_t end) {
        std::vector<std::int32_t> marker(markerSize, -1);
        std::vector<std::pair<std::int32_t, double>> scratch;
        for (std::int32_t i = begin; i < end; ++i) {
            const std::int32_t s = cPtr[i];
            std::int32_t next = s;
            for (std::int32_t pa = aPtr[i]; pa < aPtr[i + 1]; ++pa) {
                const std::int32_t j = aCol[pa];
                const double av = aVal[pa];
                for (std::int32_t pb = bPtr[j]; pb < bPtr[j + 1]; ++pb) {
                    const std::int32_t k = bCol[pb];
                    const std::int32_t p = marker[k];
                    if (p < s) {
                        marker[k] = next;
                        cCol[next] = k;
                        cVal[next] = av * bVal[pb];
                        ++next;
                    } else {
                        cVal[p] = mulAdd(av, bVal[pb], cVal[p]);
                    }
                }
            }
            sortProductRow(cCol + s, cVal + s, next - s, scratch);
        }
    });
}

CsrMatrix transpose(const CsrMatrix& a)
{
    CsrMatrix t;
    const bool square = a.cols == 0;
    t.rows = square ? a.rows : a.cols;
    t.cols = square ? 0 : a.rows;
    t.rowPtr.assign(static_cast<std::size_t>(t.rows) + 1, 0);
    const std::int32_t nnz = a.nonZeros();
    for (std::int32_t p = 0; p < nnz; ++p) ++t.rowPtr[a.colIdx[p] + 1];
    for (std::int32_t i = 0; i < t.rows; ++i) t.rowPtr[i + 1] += t.rowPtr[i];
    t.colIdx.assign(static_cast<std::size_t>(nnz), 0);
    t.values.assign(static_cast<std::size_t>(nnz), 0.0);
    std::vector<std::int32_t> cursor(t.rowPtr.begin(), t.rowPtr.end() - 1);
    for (std::int32_t i = 0; i < a.rows; ++i) {
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            const std::int32_t dst = cursor[a.colIdx[p]]++;
            t.colIdx[dst] = i;
            t.values[dst] = a.values[p];
        }
    }
    return t;
}

CsrMatrix galerkinProduct(const CsrMatrix& a, const CsrMatrix& p)
{
    const std::int32_t coarse = p.columns();
    CsrMatrix ap;
    sparseProduct(a, p, coarse, ap);
    ap.cols = coarse;
    const CsrMatrix pt = transpose(p);
    CsrMatrix result;
    sparseProduct(pt, ap, coarse, result);
    return result;
}

}  // namespace zan

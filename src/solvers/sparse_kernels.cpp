// Kernels of the scalar compressed-row matrix.
#include "solvers/sparse_kernels.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "solvers/parallel_rows.hpp"

namespace zan {

namespace {

// a * b + s, fused where the target has a fast fused multiply-add (a library call otherwise).
inline double mulAdd(double a, double b, double s) {
#ifdef FP_FAST_FMA
    return std::fma(a, b, s);
#else
    return a * b + s;
#endif
}

// Orders the distinct columns of one product row: insertion sort for short rows, a comparison sort
// for the long rows of coarse multigrid operators.
void sortColumns(std::int32_t* cols, std::int32_t len) {
    if (len > 32) {
        std::sort(cols, cols + len);
        return;
    }
    for (std::int32_t k = 1; k < len; ++k) {
        const std::int32_t c = cols[k];
        std::int32_t m = k - 1;
        while (m >= 0 && cols[m] > c) {
            cols[m + 1] = cols[m];
            --m;
        }
        cols[m + 1] = c;
    }
}

// Product rows formed by one thread: their columns and values, one row after the other.
struct ProductRows {
    std::vector<std::int32_t> cols;
    std::vector<double> vals;
    bool overflow = false;  // stopped: more entries than 32-bit row starts can address
};

// Room for one more row of len entries at the end of out: false (and out marked as overflowed) when
// the entries would no longer fit 32-bit row starts; otherwise cols and vals point at the new row.
bool appendRow(ProductRows& out, std::int32_t len, std::int32_t*& cols, double*& vals) {
    const std::size_t at = out.cols.size();
    if (at + static_cast<std::size_t>(len) >
        static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        out.overflow = true;
        return false;
    }
    out.cols.resize(at + static_cast<std::size_t>(len));
    out.vals.resize(at + static_cast<std::size_t>(len));
    cols = out.cols.data() + at;
    vals = out.vals.data() + at;
    return true;
}

// The rows [begin, end) of C = A B, appended to out with their lengths in rowLength. Each product
// entry is summed in a dense row of the width of C in the order A's and B's entries are visited;
// the touched columns are then sorted and gathered.
void productRows(const CsrMatrix& a, const CsrMatrix& b, std::size_t width, std::int32_t begin,
                 std::int32_t end, std::int32_t* rowLength, ProductRows& out) {
    const std::int32_t* aPtr = a.rowPtr.data();
    const std::int32_t* aCol = a.colIdx.data();
    const double* aVal = a.values.data();
    const std::int32_t* bPtr = b.rowPtr.data();
    const std::int32_t* bCol = b.colIdx.data();
    const double* bVal = b.values.data();
    std::vector<std::int32_t> marker(width, -1);
    std::vector<double> acc(width, 0.0);
    // One slot more than columns: every contribution is written at the end before the count
    // decides whether it stays, also when all columns are already in the row.
    std::vector<std::int32_t> touched(width + 1);
    std::int32_t* mk = marker.data();
    double* ac = acc.data();
    std::int32_t* tc = touched.data();
    for (std::int32_t i = begin; i < end; ++i) {
        std::int32_t len = 0;
        for (std::int32_t pa = aPtr[i]; pa < aPtr[i + 1]; ++pa) {
            const std::int32_t j = aCol[pa];
            const double av = aVal[pa];
            const std::int32_t* bc = bCol + bPtr[j];
            const double* bv = bVal + bPtr[j];
            const std::int32_t count = bPtr[j + 1] - bPtr[j];
            for (std::int32_t q = 0; q < count; ++q) {
                const std::int32_t k = bc[q];
                // The accumulator is 0 at a column's first contribution, and 0 + a b is a b.
                ac[k] = mulAdd(av, bv[q], ac[k]);
                tc[len] = k;
                len += mk[k] != i ? 1 : 0;
                mk[k] = i;
            }
        }
        if (len > 32 && width / 8 <= static_cast<std::size_t>(len)) {
            // A nearly dense row: a scan of the marker lists the columns in order.
            std::int32_t t = 0;
            for (std::size_t k = 0; k < width; ++k)
                if (mk[k] == i) tc[t++] = static_cast<std::int32_t>(k);
        } else {
            sortColumns(tc, len);
        }
        rowLength[i - begin] = len;
        std::int32_t* oc = nullptr;
        double* ov = nullptr;
        if (!appendRow(out, len, oc, ov)) return;
        for (std::int32_t t = 0; t < len; ++t) {
            const std::int32_t k = tc[t];
            oc[t] = k;
            ov[t] = ac[k];
            ac[k] = 0.0;
        }
    }
}

// B as dense rows of the product width with a bit mask of the stored columns of every row, for
// products whose B is nearly dense. Used only where it is exact: false when a row of B repeats a column (the
// sparse form adds such entries one by one) or A holds a value that is not finite (times an absent
// entry of B, which the dense row holds as 0, it would give NaN where the sparse form has nothing).
constexpr std::size_t kDenseProductMaxEntries = 1 << 18;  // doubles of the dense copy of B

struct DenseRows {
    std::size_t words = 0;            // 64-bit mask words per row
    std::vector<double> values;       // rows x width
    std::vector<std::uint64_t> mask;  // rows x words
};

bool denseRowsFor(const CsrMatrix& a, const CsrMatrix& b, std::size_t width, DenseRows& d) {
    const std::size_t rows = static_cast<std::size_t>(b.rows);
    const std::size_t stored = static_cast<std::size_t>(b.nonZeros());
    if (width == 0 || rows == 0 || rows * width > kDenseProductMaxEntries || 5 * stored < rows * width)
        return false;
    for (const double v : a.values)
        if (!std::isfinite(v)) return false;
    d.words = (width + 63) / 64;
    d.values.assign(rows * width, 0.0);
    d.mask.assign(rows * d.words, 0);
    for (std::size_t j = 0; j < rows; ++j) {
        double* row = d.values.data() + j * width;
        std::uint64_t* m = d.mask.data() + j * d.words;
        for (std::int32_t p = b.rowPtr[j]; p < b.rowPtr[j + 1]; ++p) {
            const auto k = static_cast<std::size_t>(b.colIdx[p]);
            const std::uint64_t bit = std::uint64_t{1} << (k % 64);
            if (m[k / 64] & bit) return false;
            m[k / 64] |= bit;
            row[k] = b.values[p];
        }
    }
    return true;
}

// productRows with B in dense rows: every entry of A adds its multiple of a whole dense row, so
// each product entry takes the same terms in the same order as in the sparse form plus exact zeros
// for the columns B's row does not store; the stored columns of the row are the union of the masks.
void productRowsDense(const CsrMatrix& a, const DenseRows& d, std::size_t width, std::int32_t begin,
                      std::int32_t end, std::int32_t* rowLength, ProductRows& out) {
    const std::int32_t* aPtr = a.rowPtr.data();
    const std::int32_t* aCol = a.colIdx.data();
    const double* aVal = a.values.data();
    const std::size_t words = d.words;
    std::vector<double> acc(width, 0.0);
    std::vector<std::uint64_t> rowMask(words, 0);
    double* ac = acc.data();
    std::uint64_t* rm = rowMask.data();
    for (std::int32_t i = begin; i < end; ++i) {
        for (std::size_t w = 0; w < words; ++w) rm[w] = 0;
        for (std::int32_t pa = aPtr[i]; pa < aPtr[i + 1]; ++pa) {
            const auto j = static_cast<std::size_t>(aCol[pa]);
            const double av = aVal[pa];
            const double* bj = d.values.data() + j * width;
            for (std::size_t k = 0; k < width; ++k) ac[k] = mulAdd(av, bj[k], ac[k]);
            const std::uint64_t* mj = d.mask.data() + j * words;
            for (std::size_t w = 0; w < words; ++w) rm[w] |= mj[w];
        }
        std::int32_t len = 0;
        for (std::size_t w = 0; w < words; ++w) len += std::popcount(rm[w]);
        rowLength[i - begin] = len;
        std::int32_t* oc = nullptr;
        double* ov = nullptr;
        if (!appendRow(out, len, oc, ov)) return;
        std::int32_t t = 0;
        for (std::size_t w = 0; w < words; ++w) {
            for (std::uint64_t bits = rm[w]; bits != 0; bits &= bits - 1) {
                const std::size_t k = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                oc[t] = static_cast<std::int32_t>(k);
                ov[t] = ac[k];
                ++t;
            }
        }
        std::fill(acc.begin(), acc.end(), 0.0);
    }
}

// Multiply-adds of C = A B: the length of B's row j for every stored entry (i, j) of A, counted
// until it exceeds limit.
std::int64_t productWork(const CsrMatrix& a, const CsrMatrix& b, std::int64_t limit) {
    std::int64_t work = 0;
    const std::int32_t stored = a.nonZeros();
    for (std::int32_t p = 0; p < stored && work <= limit; ++p) {
        const std::int32_t j = a.colIdx[p];
        work += b.rowPtr[j + 1] - b.rowPtr[j];
    }
    return work;
}

}  // namespace

void CsrMatrix::multiply(const double* x, double* y) const {
    const std::int32_t* rp = rowPtr.data();
    const std::int32_t* ci = colIdx.data();
    const double* va = values.data();
    parallelRows(rows, sparseRowsSerialMax(nonZeros()), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            double s = 0.0;
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) s = mulAdd(va[p], x[ci[p]], s);
            y[i] = s;
        }
    });
}

void CsrMatrix::residual(const double* b, const double* x, double* r) const {
    const std::int32_t* rp = rowPtr.data();
    const std::int32_t* ci = colIdx.data();
    const double* va = values.data();
    parallelRows(rows, sparseRowsSerialMax(nonZeros()), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            double s = b[i];
            for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) s = mulAdd(-va[p], x[ci[p]], s);
            r[i] = s;
        }
    });
}

void CsrMatrix::sortRows() {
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

// Products of fewer rows than kRowsSerialMax (the Galerkin products of coarse multigrid levels,
// and all of them on SPE9-size systems) share the threads above this many multiply-adds, about
// 0.2 ms of work: far more than waking the team costs.
constexpr std::int64_t kProductSerialMaxWork = 200000;
constexpr std::int32_t kProductMinRows = 256;

void sparseProduct(const CsrMatrix& a, const CsrMatrix& b, std::int32_t productCols, CsrMatrix& c) {
    const std::int32_t m = a.rows;
    c.rows = m;
    c.cols = 0;
    c.rowPtr.assign(static_cast<std::size_t>(m) + 1, 0);
    c.colIdx.clear();
    c.values.clear();
    if (m == 0) return;
    const std::size_t width = static_cast<std::size_t>(std::max<std::int32_t>(productCols, 0));

    // One pass: each thread forms its contiguous rows into its own buffers (row lengths go to the
    // row starts), then the buffers are concatenated in thread order.
    std::vector<ProductRows> parts;
    DenseRows denseB;
    const bool dense = denseRowsFor(a, b, width, denseB);
    const auto fill = [&](std::int32_t begin, std::int32_t end, ProductRows& part) {
        if (dense) {
            productRowsDense(a, denseB, width, begin, end, c.rowPtr.data() + begin + 1, part);
        } else {
            productRows(a, b, width, begin, end, c.rowPtr.data() + begin + 1, part);
        }
    };
    const bool serial =
        omp_in_parallel() || omp_get_max_threads() == 1 ||
        (m <= kRowsSerialMax &&
         (m < kProductMinRows || productWork(a, b, kProductSerialMaxWork) <= kProductSerialMaxWork));
    if (serial) {
        parts.resize(1);
        parts[0].cols.reserve(static_cast<std::size_t>(a.nonZeros()));
        parts[0].vals.reserve(static_cast<std::size_t>(a.nonZeros()));
        fill(0, m, parts[0]);
    } else {
        parts.resize(static_cast<std::size_t>(omp_get_max_threads()));
#pragma omp parallel
        {
            std::int32_t begin = 0;
            std::int32_t end = 0;
            staticRowRange(m, omp_get_thread_num(), omp_get_num_threads(), begin, end);
            if (begin < end) fill(begin, end, parts[static_cast<std::size_t>(omp_get_thread_num())]);
        }
    }

    std::int32_t* cPtr = c.rowPtr.data();
    std::int64_t total = 0;
    bool overflow = false;
    for (const ProductRows& part : parts) overflow = overflow || part.overflow;
    for (std::int32_t i = 0; i < m; ++i) {
        total += cPtr[i + 1];
        if (overflow || total > std::numeric_limits<std::int32_t>::max())
            throw std::length_error("sparse product has more entries than 32-bit row starts can address");
        cPtr[i + 1] = static_cast<std::int32_t>(total);
    }
    if (parts.size() == 1) {
        c.colIdx = std::move(parts[0].cols);
        c.values = std::move(parts[0].vals);
        return;
    }
    c.colIdx.reserve(static_cast<std::size_t>(total));
    c.values.reserve(static_cast<std::size_t>(total));
    for (const ProductRows& part : parts) {
        c.colIdx.insert(c.colIdx.end(), part.cols.begin(), part.cols.end());
        c.values.insert(c.values.end(), part.vals.begin(), part.vals.end());
    }
}

CsrMatrix transpose(const CsrMatrix& a) {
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

CsrMatrix galerkinProduct(const CsrMatrix& a, const CsrMatrix& p) {
    return galerkinProduct(a, p, transpose(p));
}

CsrMatrix galerkinProduct(const CsrMatrix& a, const CsrMatrix& p, const CsrMatrix& r) {
    const std::int32_t coarse = p.columns();
    CsrMatrix ap;
    sparseProduct(a, p, coarse, ap);
    ap.cols = coarse;
    CsrMatrix result;
    sparseProduct(r, ap, coarse, result);
    return result;
}

}  // namespace zan

// Kernels of the scalar compressed-row matrix.
#include "solvers/sparse_kernels.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "solvers/balanced_rows.hpp"
#include "solvers/fresh_storage.hpp"
#include "solvers/parallel_rows.hpp"
#include "solvers/team_scan.hpp"
#include "solvers/team_vectors.hpp"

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

// A product row of len columns is ordered by rank (every column counts the columns below it, about
// len / 4 vector compares each, without branches) when that costs at most what a bit per column
// costs: a few operations per column and a mispredicted branch per 64-bit word scanned.
constexpr std::int64_t kBitsCostPerWord = 20;
constexpr std::int64_t kBitsCostPerColumn = 8;

// Writes the len distinct columns cols[0 .. len) in ascending order to oc and their sums to ov,
// clearing the accumulator behind them; cols holds room for 3 more columns after len.
void gatherByRank(std::int32_t* cols, std::int32_t len, double* acc, std::int32_t* oc, double* ov) {
#ifdef __SSE2__
    const std::int32_t padded = (len + 3) & ~3;
    for (std::int32_t t = len; t < padded; ++t) cols[t] = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t t = 0; t < len; ++t) {
        const std::int32_t k = cols[t];
        const __m128i key = _mm_set1_epi32(k);
        __m128i below = _mm_setzero_si128();
        for (std::int32_t u = 0; u < padded; u += 4) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + u));
            below = _mm_sub_epi32(below, _mm_cmplt_epi32(c, key));
        }
        below = _mm_add_epi32(below, _mm_shuffle_epi32(below, _MM_SHUFFLE(1, 0, 3, 2)));
        below = _mm_add_epi32(below, _mm_shuffle_epi32(below, _MM_SHUFFLE(2, 3, 0, 1)));
        const std::int32_t rank = _mm_cvtsi128_si32(below);
        oc[rank] = k;
        ov[rank] = acc[k];
    }
#else
    for (std::int32_t t = 0; t < len; ++t) {
        const std::int32_t k = cols[t];
        std::int32_t rank = 0;
        for (std::int32_t u = 0; u < len; ++u) rank += cols[u] < k ? 1 : 0;
        oc[rank] = k;
        ov[rank] = acc[k];
    }
#endif
    for (std::int32_t t = 0; t < len; ++t) acc[cols[t]] = 0.0;
}

// Product rows formed by one thread: their columns and values, one row after the other in chunks
// that are left uninitialised (every entry is written before it is read). A row that does not fit
// the last chunk starts a new one as large as all before it, so the room doubles without copying
// the entries formed so far.
struct ProductChunk {
    CsrArray<std::int32_t> cols;  // capacity entries, uninitialised until written
    CsrArray<double> vals;
    std::size_t used = 0;
    std::size_t capacity = 0;
};

struct ProductRows {
    std::vector<ProductChunk> chunks;
    std::size_t capacity = 0;  // of all chunks
    std::size_t size = 0;      // entries in all chunks
    bool overflow = false;     // stopped: more entries than 32-bit row starts can address
};

// Room for up to bound more entries at the end of out's last chunk.
void reserveRows(ProductRows& out, std::size_t bound) {
    if (!out.chunks.empty() && out.chunks.back().used + bound <= out.chunks.back().capacity) return;
    const std::size_t room = std::max(bound, out.capacity);
    ProductChunk& chunk = out.chunks.emplace_back();
    chunk.cols.resize(room);
    chunk.vals.resize(room);
    chunk.capacity = room;
    out.capacity += room;
}

// The columns and values of the next row, after reserveRows.
std::int32_t* nextRowCols(ProductRows& out) {
    return out.chunks.back().cols.data() + out.chunks.back().used;
}
double* nextRowVals(ProductRows& out) {
    return out.chunks.back().vals.data() + out.chunks.back().used;
}

// Keeps a row of len entries written at nextRowCols / nextRowVals: false (and out marked as
// overflowed) when the entries would no longer fit 32-bit row starts.
bool keepRow(ProductRows& out, std::int32_t len) {
    if (out.size + static_cast<std::size_t>(len) >
        static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        out.overflow = true;
        return false;
    }
    out.size += static_cast<std::size_t>(len);
    out.chunks.back().used += static_cast<std::size_t>(len);
    return true;
}

// Room for one more row of len entries at the end of out: false (and out marked as overflowed) when
// the entries would no longer fit 32-bit row starts; otherwise cols and vals point at the new row.
bool appendRow(ProductRows& out, std::int32_t len, std::int32_t*& cols, double*& vals) {
    reserveRows(out, static_cast<std::size_t>(len));
    cols = nextRowCols(out);
    vals = nextRowVals(out);
    return keepRow(out, len);
}

// The entries of B a product sums. When every value of both factors is finite, a contribution
// with a factor that is exactly 0 adds +0 or -0 to a sum that starts at +0, which changes no sum
// (a sum that starts at +0 is never -0): such contributions are left out of the values, while the
// pattern still takes every stored entry. The multigrid's products are mostly such contributions
// (the filtered entries of the smoothed prolongator, and the coarse operators they fill).
struct ProductValues {
    bool skipZeros = false;  // contributions with a zero factor are left out of the sums
    CsrMatrix b;             // B without its zeros; no row starts: B itself
};

// The entries to sum for C = A B: zero contributions are left out when at least the share
// shareNumerator / shareDenominator of the entries of B are zeros, or (for a share below half) of
// the entries of A, and with dropFromB B's zeros are then dropped from the summed copy of B. A
// kernel that finds its rows' pattern without a test per contribution gains from a small share;
// one that tests each contribution must then make a pass of its own for the pattern and gains only
// from a large share.
ProductValues productValues(const CsrMatrix& a, const CsrMatrix& b, std::size_t shareNumerator,
                            std::size_t shareDenominator, bool dropFromB) {
    ProductValues v;
    const auto large = [&](std::int64_t zeros, std::size_t stored) {
        return zeros > 0 && static_cast<std::size_t>(zeros) * shareDenominator >= stored * shareNumerator;
    };
    const std::int64_t zerosB = finiteZeros(b.values);
    // Without a large share of zeros in B, only a share below half looks at A.
    if (zerosB < 0 || (!large(zerosB, b.values.size()) && 2 * shareNumerator >= shareDenominator)) return v;
    const std::int64_t zerosA = finiteZeros(a.values);
    if (zerosA < 0) return v;
    const bool compressB = dropFromB && large(zerosB, b.values.size());
    v.skipZeros = compressB || large(zerosA, a.values.size());
    if (!compressB) return v;
    v.b = withoutStoredZeros(b, static_cast<std::size_t>(zerosB));
    return v;
}

// The arrays of the two factors of a product: A, B's pattern, and the entries of B that are summed
// (B's own unless zeros are left out).
struct FactorArrays {
    const std::int32_t* aPtr;
    const std::int32_t* aCol;
    const double* aVal;
    const std::int32_t* bPtr;
    const std::int32_t* bCol;
    const double* bVal;
    const std::int32_t* vPtr;
    const std::int32_t* vCol;
    const double* vVal;
    bool skipZeros;
};

FactorArrays factorArrays(const CsrMatrix& a, const CsrMatrix& b, const ProductValues& v) {
    const bool own = v.b.rowPtr.empty();
    return {a.rowPtr.data(),
            a.colIdx.data(),
            a.values.data(),
            b.rowPtr.data(),
            b.colIdx.data(),
            b.values.data(),
            own ? b.rowPtr.data() : v.b.rowPtr.data(),
            own ? b.colIdx.data() : v.b.colIdx.data(),
            own ? b.values.data() : v.b.values.data(),
            v.skipZeros};
}

// Scratch of one thread's product rows, sized for a product of the given width.
struct ProductScratch {
    std::vector<std::int32_t> marker;   // last row that touched each column
    std::vector<double> acc;            // the dense row being summed, 0 outside it
    std::vector<std::int32_t> touched;  // the row's distinct columns in order of first touch
    std::vector<std::uint64_t> bits;    // one bit per column, clear outside the ordering of a row

    explicit ProductScratch(std::size_t width)
        : marker(width, -1), acc(width, 0.0), touched(width + 4), bits((width + 63) / 64, 0) {}
};

// Writes the columns base + b of the set bits b of word in ascending order to oc from t on and
// their sums to ov, clearing the accumulator behind them; returns t after them.
inline std::int32_t gatherWord(std::uint64_t word, std::int32_t base, double* acc, std::int32_t* oc,
                               double* ov, std::int32_t t) {
    for (; word != 0; word &= word - 1) {
        const std::int32_t k = base + std::countr_zero(word);
        oc[t] = k;
        ov[t] = acc[k];
        acc[k] = 0.0;
        ++t;
    }
    return t;
}

// Writes the len distinct columns cols[0 .. len) of a product row in ascending order to oc and their
// sums to ov, clearing the accumulator behind them. The columns are ordered by a bit per column:
// set once each, then the words from lo's to hi's (the smallest and largest column) are scanned.
void gatherByBits(const std::int32_t* cols, std::int32_t len, std::int32_t lo, std::int32_t hi, double* acc,
                  std::uint64_t* bits, std::int32_t* oc, double* ov) {
    for (std::int32_t t = 0; t < len; ++t) {
        const std::int32_t k = cols[t];
        bits[k >> 6] |= std::uint64_t{1} << (k & 63);
    }
    std::int32_t t = 0;
    for (std::int32_t w = lo >> 6; w <= (hi >> 6); ++w) {
        t = gatherWord(bits[w], w * 64, acc, oc, ov, t);
        bits[w] = 0;
    }
}

// The rows [begin, end) of C = A B, appended to out with their lengths in rowLength. Each product
// entry is summed in a dense row of the width of C in the order A's and B's entries are visited;
// the touched columns are then put in order and gathered.
// With bRowsSingle (every row of B holds at most one entry, as a tentative prolongator does) the
// loop over a row of B is left out. Kept out of line: inlined into the kernel choice of
// sparseProduct it compiles to about a tenth more instructions.
[[gnu::noinline]] void productRows(const CsrMatrix& a, const CsrMatrix& b, const ProductValues& values,
                                   bool bRowsSingle, std::size_t width, std::int32_t begin, std::int32_t end,
                                   std::int32_t* rowLength, ProductRows& out) {
    const auto [aPtr, aCol, aVal, bPtr, bCol, bVal, vPtr, vCol, vVal, skipZeros] = factorArrays(a, b, values);
    // One slot more than columns in touched: every contribution is written at the end before the
    // count decides whether it stays, also when all columns are already in the row.
    ProductScratch scratch(width);
    std::int32_t* mk = scratch.marker.data();
    double* ac = scratch.acc.data();
    std::int32_t* tc = scratch.touched.data();
    std::uint64_t* bits = scratch.bits.data();
    for (std::int32_t i = begin; i < end; ++i) {
        std::int32_t len = 0;
        if (bRowsSingle) {
            for (std::int32_t pa = aPtr[i]; pa < aPtr[i + 1]; ++pa) {
                const std::int32_t j = aCol[pa];
                const std::int32_t q = bPtr[j];
                if (bPtr[j + 1] == q) continue;
                const std::int32_t k = bCol[q];
                ac[k] = mulAdd(aVal[pa], bVal[q], ac[k]);
                tc[len] = k;
                len += mk[k] != i ? 1 : 0;
                mk[k] = i;
            }
        }
        for (std::int32_t pa = aPtr[i]; pa < aPtr[i + 1] && !bRowsSingle && skipZeros; ++pa) {
            const std::int32_t j = aCol[pa];
            for (std::int32_t q = bPtr[j]; q < bPtr[j + 1]; ++q) {
                const std::int32_t k = bCol[q];
                tc[len] = k;
                len += mk[k] != i ? 1 : 0;
                mk[k] = i;
            }
            const double av = aVal[pa];
            if (av == 0.0) continue;
            for (std::int32_t q = vPtr[j]; q < vPtr[j + 1]; ++q)
                ac[vCol[q]] = mulAdd(av, vVal[q], ac[vCol[q]]);
        }
        for (std::int32_t pa = aPtr[i]; pa < aPtr[i + 1] && !bRowsSingle && !skipZeros; ++pa) {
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
        rowLength[i - begin] = len;
        std::int32_t* oc = nullptr;
        double* ov = nullptr;
        if (!appendRow(out, len, oc, ov)) return;
        if (len == 0) continue;
        std::int32_t lo = tc[0];
        std::int32_t hi = tc[0];
        for (std::int32_t t = 1; t < len; ++t) {
            lo = std::min(lo, tc[t]);
            hi = std::max(hi, tc[t]);
        }
        const std::int64_t words = (hi >> 6) - (lo >> 6) + 1;
        if (std::int64_t{len} * ((len + 3) >> 2) <= kBitsCostPerWord * words + kBitsCostPerColumn * len) {
            gatherByRank(tc, len, ac, oc, ov);
        } else {
            gatherByBits(tc, len, lo, hi, ac, bits, oc, ov);
        }
    }
}

// Products of up to this many 64-column words and wider than the masked ones (the Galerkin products
// of the finer levels) mark every contribution's column in a bit per column and its word in
// summary words of the row, a bit per word: the row's columns then come out of its set words in
// ascending order, without a test per contribution or an ordering of the row. Up to 64 words take
// one summary word, up to 512 words eight.
constexpr std::size_t kBitmapProductMaxWords = 512;

// Summary words per row for a product of the given number of 64-column words: 1, 2, 4 or 8.
int summaryWordsFor(std::size_t words) {
    return words <= 64 ? 1 : words <= 128 ? 2 : words <= 256 ? 4 : 8;
}

// A bit set of Words 64-bit words for every row of B: the bits (column >> shift) of its stored
// columns. Each row's words are formed by one thread; small sets are gathered in registers (a
// compare per word and entry) rather than by a read-modify-write of a stored word per entry, which
// waits on the one before when a row's columns share a word.
// The sets are left uninitialised until each row's thread writes all its words, so that the threads
// that fill them touch their pages.
template <int Words>
std::unique_ptr<std::uint64_t[]> rowBitSets(const CsrMatrix& b, int shift) {
    std::unique_ptr<std::uint64_t[]> sets(new std::uint64_t[static_cast<std::size_t>(b.rows) * Words]);
    const std::int32_t* bPtr = b.rowPtr.data();
    const std::int32_t* bCol = b.colIdx.data();
    parallelRows(b.rows, sparseRowsSerialMax(b.nonZeros()), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t j = begin; j < end; ++j) {
            std::uint64_t* row = sets.get() + static_cast<std::size_t>(j) * Words;
            if constexpr (Words <= 4) {
                std::uint64_t w[Words] = {};
                for (std::int32_t p = bPtr[j]; p < bPtr[j + 1]; ++p) {
                    const std::int32_t k = bCol[p] >> shift;
                    const std::uint64_t bit = std::uint64_t{1} << (k & 63);
#pragma GCC unroll 4
                    for (int t = 0; t < Words; ++t) w[t] |= (k >> 6) == t ? bit : 0;
                }
                for (int t = 0; t < Words; ++t) row[t] = w[t];
            } else {
                for (int t = 0; t < Words; ++t) row[t] = 0;
                for (std::int32_t p = bPtr[j]; p < bPtr[j + 1]; ++p) {
                    const std::int32_t k = bCol[p] >> shift;
                    row[k >> 6] |= std::uint64_t{1} << (k & 63);
                }
            }
        }
    });
    return sets;
}

// The words of B's columns, a bit per 64 columns in Summary words, for every row of B.
template <int Summary>
std::unique_ptr<std::uint64_t[]> wordSummaries(const CsrMatrix& b) {
    return rowBitSets<Summary>(b, 6);
}

// productRows for a product of at most 64 Summary words of columns: the same dense row summed in
// the same visiting order, the row's pattern in a bit per column, and the words it touches in the
// union of the word summaries of the rows of B its entries select.
template <int Summary>
void productRowsBitmap(const CsrMatrix& a, const CsrMatrix& b, const std::uint64_t* summaries,
                       std::size_t width, std::int32_t begin, std::int32_t end, std::int32_t* rowLength,
                       const ProductValues& values, ProductRows& out) {
    const auto [aPtr, aCol, aVal, bPtr, bCol, bVal, vPtr, vCol, vVal, skipZeros] = factorArrays(a, b, values);
    std::vector<double> acc(width, 0.0);
    std::vector<std::uint64_t> bitsOfRow((width + 63) / 64, 0);
    double* ac = acc.data();
    std::uint64_t* bits = bitsOfRow.data();
    for (std::int32_t i = begin; i < end; ++i) {
        std::uint64_t summary[Summary] = {};
        std::size_t contributions = 0;
        for (std::int32_t pa = aPtr[i]; pa < aPtr[i + 1]; ++pa) {
            const std::int32_t j = aCol[pa];
            const double av = aVal[pa];
            const std::int32_t* bc = bCol + bPtr[j];
            const double* bv = bVal + bPtr[j];
            const std::int32_t count = bPtr[j + 1] - bPtr[j];
            contributions += static_cast<std::size_t>(count);
            const std::uint64_t* sj = summaries + static_cast<std::size_t>(j) * Summary;
#pragma GCC unroll 8
            for (int s = 0; s < Summary; ++s) summary[s] |= sj[s];
            if (skipZeros) {
                for (std::int32_t q = 0; q < count; ++q) bits[bc[q] >> 6] |= std::uint64_t{1} << (bc[q] & 63);
                if (av != 0.0)
                    for (std::int32_t q = vPtr[j]; q < vPtr[j + 1]; ++q)
                        ac[vCol[q]] = mulAdd(av, vVal[q], ac[vCol[q]]);
                continue;
            }
            for (std::int32_t q = 0; q < count; ++q) {
                const std::int32_t k = bc[q];
                // The accumulator is 0 at a column's first contribution, and 0 + a b is a b.
                ac[k] = mulAdd(av, bv[q], ac[k]);
                bits[k >> 6] |= std::uint64_t{1} << (k & 63);
            }
        }
        reserveRows(out, std::min(width, contributions));
        std::int32_t* oc = nextRowCols(out);
        double* ov = nextRowVals(out);
        std::int32_t len = 0;
        for (int s = 0; s < Summary; ++s) {
            for (std::uint64_t set = summary[s]; set != 0; set &= set - 1) {
                const int w = s * 64 + std::countr_zero(set);
                len = gatherWord(bits[w], w * 64, ac, oc, ov, len);
                bits[w] = 0;
            }
        }
        rowLength[i - begin] = len;
        if (!keepRow(out, len)) return;
    }
}

// Products of at most this many 64-column words (the coarse levels' Galerkin products) take the
// pattern of each product row from bit masks of B's rows: one OR of a few words per entry of A
// instead of a test per contribution, and the row's columns come out of its words in ascending
// order without sorting.
constexpr std::size_t kMaskProductMaxWords = 16;

// The bits of the stored columns of every row of B, Words 64-bit words per row.
template <int Words>
std::unique_ptr<std::uint64_t[]> columnMasks(const CsrMatrix& b) {
    return rowBitSets<Words>(b, 0);
}

// productRows for a product of at most 64 Words columns: the row's pattern is the union of the
// masks of the rows of B its entries select, and every contribution is summed in the dense row in
// the same visiting order.
template <int Words>
void productRowsMasked(const CsrMatrix& a, const CsrMatrix& b, const std::uint64_t* masks, std::size_t width,
                       std::int32_t begin, std::int32_t end, std::int32_t* rowLength,
                       const ProductValues& values, ProductRows& out) {
    const auto [aPtr, aCol, aVal, bPtr, bCol, bVal, vPtr, vCol, vVal, skipZeros] = factorArrays(a, b, values);
    std::vector<double> acc(width, 0.0);
    double* ac = acc.data();
    for (std::int32_t i = begin; i < end; ++i) {
        std::uint64_t rowMask[Words] = {};
        for (std::int32_t pa = aPtr[i]; pa < aPtr[i + 1]; ++pa) {
            const std::int32_t j = aCol[pa];
            const std::uint64_t* mj = masks + static_cast<std::size_t>(j) * Words;
            for (int w = 0; w < Words; ++w) rowMask[w] |= mj[w];
            const double av = aVal[pa];
            if (skipZeros && av == 0.0) continue;
            const std::int32_t* bc = vCol + vPtr[j];
            const double* bv = vVal + vPtr[j];
            const std::int32_t count = vPtr[j + 1] - vPtr[j];
            // The accumulator is 0 at a column's first contribution, and 0 + a b is a b.
            for (std::int32_t q = 0; q < count; ++q) ac[bc[q]] = mulAdd(av, bv[q], ac[bc[q]]);
        }
        reserveRows(out, width);
        std::int32_t* oc = nextRowCols(out);
        double* ov = nextRowVals(out);
        std::int32_t len = 0;
        for (int w = 0; w < Words; ++w) len = gatherWord(rowMask[w], w * 64, ac, oc, ov, len);
        rowLength[i - begin] = len;
        if (!keepRow(out, len)) return;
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

// ac[k] = mulAdd(av, bj[k], ac[k]) for k < width, two columns per vector operation where the
// multiply-add is a product and a sum (each column takes the same two operations as alone).
inline void addMultiple(double av, const double* bj, double* ac, std::size_t width) {
    std::size_t k = 0;
#if defined(__SSE2__) && !defined(FP_FAST_FMA)
    const __m128d factor = _mm_set1_pd(av);
    for (; k + 4 <= width; k += 4) {
        const __m128d p0 = _mm_mul_pd(_mm_loadu_pd(bj + k), factor);
        const __m128d p1 = _mm_mul_pd(_mm_loadu_pd(bj + k + 2), factor);
        _mm_storeu_pd(ac + k, _mm_add_pd(p0, _mm_loadu_pd(ac + k)));
        _mm_storeu_pd(ac + k + 2, _mm_add_pd(p1, _mm_loadu_pd(ac + k + 2)));
    }
#endif
    for (; k < width; ++k) ac[k] = mulAdd(av, bj[k], ac[k]);
}

// productRows with B in dense rows: every entry of A adds its multiple of a whole dense row, so
// each product entry takes the same terms in the same order as in the sparse form plus exact zeros
// for the columns B's row does not store; the stored columns of the row are the union of the masks.
void productRowsDense(const CsrMatrix& a, const DenseRows& d, std::size_t width, std::int32_t begin,
                      std::int32_t end, std::int32_t* rowLength, bool skipZeros, ProductRows& out) {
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
            if (!skipZeros || av != 0.0) addMultiple(av, bj, ac, width);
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

// y_i = sum_p a_ip x_p of the rows [begin, end) (Residual: b_i - sum_p a_ip x_p), each row summed in
// stored order. Four rows are summed side by side over their common length, so that four chains of
// additions overlap instead of one waiting on each addition.
// Add: y_i += the row's sum from 0 (the sum as the product forms it, then added).
template <bool Residual, bool Add = false>
void rowSums(const std::int32_t* rp, const std::int32_t* ci, const double* va, const double* x,
             const double* b, double* y, std::int32_t begin, std::int32_t end) {
    static_assert(!(Residual && Add));
    const auto term = [](double v, double xv, double s) {
        return Residual ? mulAdd(-v, xv, s) : mulAdd(v, xv, s);
    };
    std::int32_t i = begin;
    for (; i + 4 <= end; i += 4) {
        const std::int32_t p0 = rp[i];
        const std::int32_t p1 = rp[i + 1];
        const std::int32_t p2 = rp[i + 2];
        const std::int32_t p3 = rp[i + 3];
        const std::int32_t p4 = rp[i + 4];
        double s0 = Residual ? b[i] : 0.0;
        double s1 = Residual ? b[i + 1] : 0.0;
        double s2 = Residual ? b[i + 2] : 0.0;
        double s3 = Residual ? b[i + 3] : 0.0;
        const std::int32_t common = std::min(std::min(p1 - p0, p2 - p1), std::min(p3 - p2, p4 - p3));
        for (std::int32_t t = 0; t < common; ++t) {
            s0 = term(va[p0 + t], x[ci[p0 + t]], s0);
            s1 = term(va[p1 + t], x[ci[p1 + t]], s1);
            s2 = term(va[p2 + t], x[ci[p2 + t]], s2);
            s3 = term(va[p3 + t], x[ci[p3 + t]], s3);
        }
        for (std::int32_t p = p0 + common; p < p1; ++p) s0 = term(va[p], x[ci[p]], s0);
        for (std::int32_t p = p1 + common; p < p2; ++p) s1 = term(va[p], x[ci[p]], s1);
        for (std::int32_t p = p2 + common; p < p3; ++p) s2 = term(va[p], x[ci[p]], s2);
        for (std::int32_t p = p3 + common; p < p4; ++p) s3 = term(va[p], x[ci[p]], s3);
        y[i] = Add ? y[i] + s0 : s0;
        y[i + 1] = Add ? y[i + 1] + s1 : s1;
        y[i + 2] = Add ? y[i + 2] + s2 : s2;
        y[i + 3] = Add ? y[i + 3] + s3 : s3;
    }
    for (; i < end; ++i) {
        double s = Residual ? b[i] : 0.0;
        for (std::int32_t p = rp[i]; p < rp[i + 1]; ++p) s = term(va[p], x[ci[p]], s);
        y[i] = Add ? y[i] + s : s;
    }
}

// Rows of this many entries or fewer are summed over a fixed count of entries by shortRowSums.
constexpr std::int32_t kShortRowSlots = 4;
// Matrices of at most this many stored entries per row on average (the multigrid's prolongators,
// one to four entries a row in no pattern a branch predictor follows) take shortRowSums.
constexpr std::int64_t kShortRowsEntriesMax = 3;

// a where take, else b, without a branch.
[[gnu::always_inline]] inline double pick(bool take, double a, double b) {
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(take);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) |
                                 (std::bit_cast<std::uint64_t>(b) & ~mask));
}

// rowSums for matrices of short rows: every row takes kShortRowSlots entries without a branch, the
// slots past its end adding -0 (x + -0 is x for every x, the zeros' signs kept), so that rows of
// varying length cost no mispredicted loop exits; the entries of a longer row past the slots follow
// one by one. The sums, in stored order, are those of rowSums bit for bit. The slots past a row's
// end read the next rows' entries, so the rows whose slots would pass the last entry go one by one.
template <bool Residual, bool Add>
void shortRowSums(const std::int32_t* rp, const std::int32_t* ci, const double* va, const double* x,
                  const double* b, double* y, std::int32_t begin, std::int32_t end, std::int32_t entries) {
    const auto term = [](double v, double xv, double s) {
        return Residual ? mulAdd(-v, xv, s) : mulAdd(v, xv, s);
    };
    for (std::int32_t i = begin; i < end; ++i) {
        const std::int32_t p0 = rp[i];
        const std::int32_t p1 = rp[i + 1];
        double s = Residual ? b[i] : 0.0;
        if (p0 + kShortRowSlots <= entries) {
#pragma GCC unroll 8
            for (std::int32_t t = 0; t < kShortRowSlots; ++t) {
                const double v = va[p0 + t];
                const double product = (Residual ? -v : v) * x[ci[p0 + t]];
                s = s + pick(p0 + t < p1, product, -0.0);
            }
            for (std::int32_t p = p0 + kShortRowSlots; p < p1; ++p) s = term(va[p], x[ci[p]], s);
        } else {
            for (std::int32_t p = p0; p < p1; ++p) s = term(va[p], x[ci[p]], s);
        }
        y[i] = Add ? y[i] + s : s;
    }
}

// The row sums of rows [begin, end) of a, by shortRowSums for a matrix of short rows.
template <bool Residual, bool Add = false>
void matrixRowSums(const CsrMatrix& a, const double* x, const double* b, double* y, std::int32_t begin,
                   std::int32_t end) {
    const std::int32_t entries = a.nonZeros();
    if (entries <= kShortRowsEntriesMax * a.rows) {
        shortRowSums<Residual, Add>(a.rowPtr.data(), a.colIdx.data(), a.values.data(), x, b, y, begin, end,
                                    entries);
    } else {
        rowSums<Residual, Add>(a.rowPtr.data(), a.colIdx.data(), a.values.data(), x, b, y, begin, end);
    }
}

}  // namespace

void CsrMatrix::multiply(const double* x, double* y) const {
    balancedRows(rows, sparseRowsSerialMax(nonZeros()),
                 [&](std::int32_t begin, std::int32_t end) { multiplyRows(x, y, begin, end); });
}

void CsrMatrix::multiplyAdd(const double* x, double* y) const {
    balancedRows(rows, sparseRowsSerialMax(nonZeros()), [&](std::int32_t begin, std::int32_t end) {
        matrixRowSums<false, true>(*this, x, nullptr, y, begin, end);
    });
}

void CsrMatrix::multiplyRows(const double* x, double* y, std::int32_t begin, std::int32_t end) const {
    matrixRowSums<false>(*this, x, nullptr, y, begin, end);
}

void CsrMatrix::residual(const double* b, const double* x, double* r) const {
    balancedRows(rows, sparseRowsSerialMax(nonZeros()), [&](std::int32_t begin, std::int32_t end) {
        matrixRowSums<true>(*this, x, b, r, begin, end);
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
// A spinning team starts within microseconds: products from 20000 multiply-adds share it (the
// prolongator's smoothing product and the second level's Galerkin products of SPE9).
constexpr std::int64_t kProductSerialMaxWorkSpinning = 20000;
constexpr std::int32_t kProductMinRows = 256;

// The work of product row i of C = A B for the split of the rows between threads: a step per entry
// of A's row and per contribution it selects, and one for the row itself. Where every entry of A
// costs the same (the dense kernel adds a whole row of B per entry; a B of at most one entry per
// row), A's row length alone orders the rows, without reading B.
inline std::int64_t productRowWork(const std::int32_t* aPtr, const std::int32_t* aCol,
                                   const std::int32_t* bPtr, bool perEntry, std::int32_t i) {
    std::int64_t w = 1 + (aPtr[i + 1] - aPtr[i]);
    if (perEntry) return w;
    for (std::int32_t p = aPtr[i]; p < aPtr[i + 1]; ++p) w += bPtr[aCol[p] + 1] - bPtr[aCol[p]];
    return w;
}
// A row's work counts at most this much in the split (it is kept in a 32-bit row start meanwhile).
constexpr std::int64_t kRowWorkMax = std::int64_t{1} << 30;

// Parts of about equal work per thread of a product's rows, taken by the threads as they finish.
constexpr int kProductPartsPerThread = 4;

// The first rows of `count` parts of about equal work, bounds[k] for k in (0, count), left as they
// are (0) where the share is 0: the least row r whose rows before it hold at least k / count of the
// total work. Thread t of the team, of the rows [begin, end) with the work work[i] and partWork[t]
// before them (partWork[team]: the total), sets the bounds whose share ends inside its rows.
void splitByWork(const std::int32_t* work, std::int32_t begin, const std::int64_t* partWork, int t, int team,
                 int count, std::int32_t* bounds) {
    const std::int64_t total = partWork[team];
    std::int64_t before = partWork[t];
    std::int32_t i = begin;
    for (int k = 1; k < count; ++k) {
        const std::int64_t target = total * k / count;
        if (target <= partWork[t] || target > partWork[t + 1]) continue;
        // The rows before i hold `before` < target; the bound is the row after the one that reaches it.
        while (before < target) before += work[i++];
        bounds[k] = i;
    }
}

// Calls f with std::integral_constant<int, words> for each of the counts Counts that equals words
// (nothing for another count): the word count of a kernel chosen at run time as its template
// argument.
template <int... Counts, class F>
void withCountOf(int words, F&& f) {
    static_cast<void>(((words == Counts && (f(std::integral_constant<int, Counts>{}), true)) || ...));
}
// The word summaries take 1, 2, 4 or 8 words.
template <class F>
void withWordCount(int words, F&& f) {
    withCountOf<1, 2, 4, 8>(words, std::forward<F>(f));
}
// The masks take 2 to 16 words in steps of two: every word of a mask is read and ORed per entry of
// A, so a mask only a little wider than the product's columns saves most of that work.
template <class F>
void withMaskWordCount(int words, F&& f) {
    withCountOf<2, 4, 6, 8, 10, 12, 14, 16>(words, std::forward<F>(f));
}

void sparseProduct(const CsrMatrix& a, const CsrMatrix& b, std::int32_t productCols, CsrMatrix& c) {
    const std::int32_t m = a.rows;
    c.rows = m;
    c.cols = 0;
    assignFresh(c.rowPtr, static_cast<std::size_t>(m) + 1, 0);
    c.colIdx.clear();
    c.values.clear();
    if (m == 0) return;
    const std::size_t width = static_cast<std::size_t>(std::max<std::int32_t>(productCols, 0));

    // One pass: each thread forms its contiguous rows into its own buffers (row lengths go to the
    // row starts), then the buffers are concatenated in thread order.
    std::vector<ProductRows> parts;
    DenseRows denseB;
    const bool dense = denseRowsFor(a, b, width, denseB);
    bool bRowsSingle = true;
    for (std::int32_t j = 0; j < b.rows && bRowsSingle; ++j) bRowsSingle = b.rowPtr[j + 1] - b.rowPtr[j] <= 1;
    // Masks of an even number of words from 2 to 16: an unused high word stays zero.
    const std::size_t words = (width + 63) / 64;
    const int maskWords = dense || words > kMaskProductMaxWords
                              ? 0
                              : static_cast<int>(std::max<std::size_t>(2, (words + 1) & ~std::size_t{1}));
    const bool bitmap = !dense && words > kMaskProductMaxWords && words <= kBitmapProductMaxWords;
    const int summaryWords = bitmap ? summaryWordsFor(words) : 0;
    std::unique_ptr<std::uint64_t[]> masks;
    if (maskWords > 0)
        withMaskWordCount(maskWords, [&](auto w) { masks = columnMasks<decltype(w)::value>(b); });
    if (summaryWords > 0)
        withWordCount(summaryWords, [&](auto w) { masks = wordSummaries<decltype(w)::value>(b); });
    // Kernels with the pattern from masks leave zeros out from an eighth of zeros on (the dense one
    // drops only A's: B's dense rows hold every column), the bit-per-column one from three quarters
    // (its short rows of the finest levels gain nothing below) and the general one, of the widest
    // products, from half. A tentative prolongator (one entry per row of B, values 1) has no zeros
    // to leave out.
    ProductValues values;
    if (maskWords > 0 || dense)
        values = productValues(a, b, 1, 8, !dense);
    else if (summaryWords > 0)
        values = productValues(a, b, 3, 4, true);
    else if (!bRowsSingle)
        values = productValues(a, b, 1, 2, true);
    const auto fill = [&](std::int32_t begin, std::int32_t end, ProductRows& part) {
        std::int32_t* rowLength = c.rowPtr.data() + begin + 1;
        if (dense) {
            productRowsDense(a, denseB, width, begin, end, rowLength, values.skipZeros, part);
        } else if (maskWords > 0) {
            withMaskWordCount(maskWords, [&](auto w) {
                productRowsMasked<decltype(w)::value>(a, b, masks.get(), width, begin, end, rowLength, values,
                                                      part);
            });
        } else if (summaryWords > 0) {
            withWordCount(summaryWords, [&](auto w) {
                productRowsBitmap<decltype(w)::value>(a, b, masks.get(), width, begin, end, rowLength, values,
                                                      part);
            });
        } else {
            productRows(a, b, values, bRowsSingle, width, begin, end, rowLength, part);
        }
    };
    const std::int64_t serialMaxWork = teamSpins() ? kProductSerialMaxWorkSpinning : kProductSerialMaxWork;
    const bool serial =
        omp_in_parallel() || omp_get_max_threads() == 1 ||
        (m <= kRowsSerialMax && (m < kProductMinRows || productWork(a, b, serialMaxWork) <= serialMaxWork));
    if (serial) {
        parts.resize(1);
        reserveRows(parts[0], static_cast<std::size_t>(a.nonZeros()));
        fill(0, m, parts[0]);
    } else {
        const int threads = omp_get_max_threads();
        // The rows go out in contiguous parts of about equal work rather than equal row counts (the
        // rows of R and of coarse operators differ widely in length), several per thread and handed
        // out as threads finish (the threads run the same rows at different speeds); each row is
        // still formed once and the parts concatenated in row order, so the product is the same on
        // any split.
        const int partTotal = threads * kProductPartsPerThread;
        parts.resize(static_cast<std::size_t>(partTotal));
        std::vector<std::int64_t> partWork(static_cast<std::size_t>(threads) + 1, 0);
        std::vector<std::int32_t> bounds(static_cast<std::size_t>(partTotal) + 1, 0);
        const std::int32_t* aPtr = a.rowPtr.data();
        const std::int32_t* aCol = a.colIdx.data();
        const std::int32_t* bPtr = b.rowPtr.data();
        std::int32_t* work = c.rowPtr.data() + 1;  // each row's work until its length overwrites it
#pragma omp parallel num_threads(threads)
        {
            const int team = omp_get_num_threads();
            const int t = omp_get_thread_num();
            std::int32_t begin = 0;
            std::int32_t end = 0;
            staticRowRange(m, t, team, begin, end);
            std::int64_t sum = 0;
            for (std::int32_t i = begin; i < end; ++i) {
                const std::int64_t w = productRowWork(aPtr, aCol, bPtr, dense || bRowsSingle, i);
                work[i] = static_cast<std::int32_t>(std::min<std::int64_t>(w, kRowWorkMax));
                sum += work[i];
            }
            partWork[static_cast<std::size_t>(t) + 1] = sum;
#pragma omp barrier
#pragma omp single
            {
                for (int k = 0; k < team; ++k) partWork[k + 1] += partWork[k];
                bounds[static_cast<std::size_t>(partTotal)] = m;
            }
            splitByWork(work, begin, partWork.data(), t, team, partTotal, bounds.data());
#pragma omp barrier
#pragma omp for schedule(dynamic, 1) nowait
            for (int k = 0; k < partTotal; ++k) {
                const std::int32_t first = bounds[static_cast<std::size_t>(k)];
                const std::int32_t last = bounds[static_cast<std::size_t>(k) + 1];
                if (first < last) fill(first, last, parts[static_cast<std::size_t>(k)]);
            }
        }
    }

    std::int32_t* cPtr = c.rowPtr.data();
    bool overflow = false;
    for (const ProductRows& part : parts) overflow = overflow || part.overflow;
    if (overflow || !runningSums(cPtr, m))
        throw std::length_error("sparse product has more entries than 32-bit row starts can address");
    const std::int64_t total = cPtr[m];
    // The matrix holds its entries with at most a sixteenth of room (a product kept in a multigrid
    // hierarchy keeps little).
    if (parts.size() == 1) {
        // A single chunk whose unused room is at most a sixteenth of it becomes the matrix's storage
        // as it stands (most products of A with the prolongator fit the room A's entry count gives).
        std::vector<ProductChunk>& chunks = parts[0].chunks;
        if (chunks.size() == 1 && 16 * (chunks[0].capacity - chunks[0].used) <= chunks[0].capacity) {
            chunks[0].cols.resize(chunks[0].used);
            chunks[0].vals.resize(chunks[0].used);
            c.colIdx = std::move(chunks[0].cols);
            c.values = std::move(chunks[0].vals);
            return;
        }
        // Each chunk is released once copied, so the copy adds little to the memory the chunks hold.
        c.colIdx.reserve(static_cast<std::size_t>(total));
        c.values.reserve(static_cast<std::size_t>(total));
        for (ProductChunk& chunk : parts[0].chunks) {
            c.colIdx.insert(c.colIdx.end(), chunk.cols.data(), chunk.cols.data() + chunk.used);
            c.values.insert(c.values.end(), chunk.vals.data(), chunk.vals.data() + chunk.used);
            chunk = ProductChunk();
        }
        return;
    }
    // Each thread copies its own rows' chunks to their place, the parts in thread order.
    resizeFresh(c.colIdx, static_cast<std::size_t>(total));
    resizeFresh(c.values, static_cast<std::size_t>(total));
    std::vector<std::size_t> offset(parts.size() + 1, 0);
    for (std::size_t t = 0; t < parts.size(); ++t) offset[t + 1] = offset[t] + parts[t].size;
    const auto partCount = static_cast<int>(parts.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::min(partCount, omp_get_max_threads()))
    for (int t = 0; t < partCount; ++t) {
        std::size_t at = offset[static_cast<std::size_t>(t)];
        for (ProductChunk& chunk : parts[static_cast<std::size_t>(t)].chunks) {
            std::copy(chunk.cols.data(), chunk.cols.data() + chunk.used, c.colIdx.data() + at);
            std::copy(chunk.vals.data(), chunk.vals.data() + chunk.used, c.values.data() + at);
            at += chunk.used;
            // Released once copied, by the thread that copied it: the unmapping of large chunks
            // then runs on the team too.
            chunk = ProductChunk();
        }
    }
}

namespace {

// finiteZeros of the n values at v.
std::int64_t finiteZerosOf(const double* v, std::size_t n) {
    std::size_t k = 0;
    std::int64_t zeros = 0;
    bool finite = true;
#ifdef __SSE2__
    // Two values per compare: a lane of a mask is all ones (-1) where the test holds, so subtracting
    // the masks counts. A value that is not a number fails |v| <= max as it does below.
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(std::numeric_limits<std::int64_t>::max()));
    const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
    const __m128d zero = _mm_setzero_pd();
    __m128i zeroCount = _mm_setzero_si128();
    __m128i finiteCount = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4) {
        const __m128d x0 = _mm_loadu_pd(v + k);
        const __m128d x1 = _mm_loadu_pd(v + k + 2);
        zeroCount = _mm_sub_epi64(zeroCount, _mm_castpd_si128(_mm_cmpeq_pd(x0, zero)));
        zeroCount = _mm_sub_epi64(zeroCount, _mm_castpd_si128(_mm_cmpeq_pd(x1, zero)));
        finiteCount =
            _mm_sub_epi64(finiteCount, _mm_castpd_si128(_mm_cmple_pd(_mm_and_pd(x0, absMask), largest)));
        finiteCount =
            _mm_sub_epi64(finiteCount, _mm_castpd_si128(_mm_cmple_pd(_mm_and_pd(x1, absMask), largest)));
    }
    alignas(16) std::int64_t counts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(counts), zeroCount);
    _mm_store_si128(reinterpret_cast<__m128i*>(counts + 2), finiteCount);
    zeros = counts[0] + counts[1];
    finite = counts[2] + counts[3] == static_cast<std::int64_t>(k);
#endif
    for (; k < n; ++k) {
        zeros += v[k] == 0.0 ? 1 : 0;
        finite &= std::abs(v[k]) <= std::numeric_limits<double>::max();
    }
    return finite ? zeros : -1;
}

// Arrays of more values than this are counted with the team: a millisecond or more of streaming.
constexpr std::size_t kSharedCountMin = std::size_t{1} << 20;

}  // namespace

std::int64_t finiteZeros(const double* values, std::size_t n) {
    if (teamFor(static_cast<std::int64_t>(n), static_cast<std::int64_t>(kSharedCountMin)) == 1)
        return finiteZerosOf(values, n);
    // Counts of contiguous parts, added up: the same count on any team.
    std::int64_t zeros = 0;
    bool finite = true;
#pragma omp parallel reduction(+ : zeros) reduction(&& : finite)
    {
        std::int64_t begin = 0;
        std::int64_t end = 0;
        threadRange(static_cast<std::int64_t>(n), omp_get_thread_num(), omp_get_num_threads(), begin, end);
        const std::int64_t part = finiteZerosOf(values + begin, static_cast<std::size_t>(end - begin));
        finite = part >= 0;
        zeros += part >= 0 ? part : 0;
    }
    return finite ? zeros : -1;
}

CsrMatrix withoutStoredZeros(const CsrMatrix& a, std::size_t zeros) {
    if (a.values.size() > static_cast<std::size_t>(kEntriesSerialMax) && teamAvailable()) {
        // Each row's kept entries counted, then copied, the rows shared out.
        const std::int32_t n = a.rows;
        CsrMatrix nz;
        nz.rows = n;
        nz.cols = a.cols;
        assignFresh(nz.rowPtr, static_cast<std::size_t>(n) + 1, 0);
        parallelRows(n, 0, [&](std::int32_t begin, std::int32_t end) {
            for (std::int32_t i = begin; i < end; ++i) {
                std::int32_t kept = 0;
                for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
                    kept += a.values[p] != 0.0 ? 1 : 0;
                nz.rowPtr[i + 1] = kept;
            }
        });
        runningSums(nz.rowPtr.data(), n);
        resizeFresh(nz.colIdx, static_cast<std::size_t>(nz.rowPtr[n]));
        resizeFresh(nz.values, nz.colIdx.size());
        parallelRows(n, 0, [&](std::int32_t begin, std::int32_t end) {
            for (std::int32_t i = begin; i < end; ++i) {
                std::int32_t out = nz.rowPtr[i];
                for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                    if (a.values[p] == 0.0) continue;
                    nz.colIdx[out] = a.colIdx[p];
                    nz.values[out] = a.values[p];
                    ++out;
                }
            }
        });
        return nz;
    }
    CsrMatrix nz;
    nz.rows = a.rows;
    nz.cols = a.cols;
    nz.rowPtr.resize(static_cast<std::size_t>(a.rows) + 1);
    // One slot more: every entry is written before the test decides whether it stays.
    nz.colIdx.resize(a.values.size() - std::min(zeros, a.values.size()) + 1);
    nz.values.resize(nz.colIdx.size());
    std::int32_t out = 0;
    nz.rowPtr[0] = 0;
    for (std::int32_t i = 0; i < a.rows; ++i) {
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            nz.colIdx[out] = a.colIdx[p];
            nz.values[out] = a.values[p];
            out += a.values[p] != 0.0 ? 1 : 0;
        }
        nz.rowPtr[i + 1] = out;
    }
    nz.colIdx.resize(static_cast<std::size_t>(out));
    nz.values.resize(static_cast<std::size_t>(out));
    return nz;
}

CsrMatrix transpose(const CsrMatrix& a) {
    CsrMatrix t;
    const bool square = a.cols == 0;
    t.rows = square ? a.rows : a.cols;
    t.cols = square ? 0 : a.rows;
    assignFresh(t.rowPtr, static_cast<std::size_t>(t.rows) + 1, 0);
    const std::int32_t nnz = a.nonZeros();
    // Every entry is written once by the scatter below.
    resizeFresh(t.colIdx, static_cast<std::size_t>(nnz));
    resizeFresh(t.values, static_cast<std::size_t>(nnz));
    // Each thread scatters a contiguous block of A's rows; the entries of a column of A go first
    // those of the first block, then the next one's, so every row of the transpose comes out in
    // ascending order of A's rows, exactly as one pass over all rows puts them.
    const int threads = teamFor(nnz, kEntriesSerialMax);
    const auto width = static_cast<std::size_t>(t.rows);
    // cursor[b * width + c]: the next slot of block b's entries in column c; block b clears its own
    // counts, so that its thread touches their pages.
    const std::unique_ptr<std::int32_t[]> cursor(new std::int32_t[static_cast<std::size_t>(threads) * width]);
    // The entries in each thread's columns, then the entries before each thread's columns.
    std::vector<std::int32_t> columnCounts(static_cast<std::size_t>(threads) + 1, 0);
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        const int team = omp_get_num_threads();
        const int b = omp_get_thread_num();
        std::int32_t begin = 0;
        std::int32_t end = 0;
        staticRowRange(a.rows, b, team, begin, end);
        std::int32_t* own = cursor.get() + static_cast<std::size_t>(b) * width;
        std::fill(own, own + width, 0);
        if (begin < end)
            for (std::int32_t p = a.rowPtr[begin]; p < a.rowPtr[end]; ++p) ++own[a.colIdx[p]];
#pragma omp barrier
        // Each thread counts the entries of its own columns, then, with the counts of the columns
        // before them known, sums its row starts and hands out each block's first slot in them.
        std::int32_t columnBegin = 0;
        std::int32_t columnEnd = 0;
        staticRowRange(t.rows, b, team, columnBegin, columnEnd);
        std::int32_t columnSum = 0;
        for (std::int32_t c = columnBegin; c < columnEnd; ++c) {
            std::int32_t sum = 0;
            for (int k = 0; k < team; ++k) sum += cursor[static_cast<std::size_t>(k) * width + c];
            columnSum += sum;
        }
        columnCounts[static_cast<std::size_t>(b) + 1] = columnSum;
#pragma omp barrier
#pragma omp single
        for (int k = 0; k < team; ++k) columnCounts[k + 1] += columnCounts[k];
        std::int32_t next = columnCounts[static_cast<std::size_t>(b)];
        for (std::int32_t c = columnBegin; c < columnEnd; ++c) {
            t.rowPtr[c] = next;
            for (int k = 0; k < team; ++k) {
                std::int32_t& slot = cursor[static_cast<std::size_t>(k) * width + c];
                const std::int32_t count = slot;
                slot = next;
                next += count;
            }
        }
        if (columnBegin < columnEnd && columnEnd == t.rows) t.rowPtr[t.rows] = next;
#pragma omp barrier
        for (std::int32_t i = begin; i < end; ++i) {
            for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                const std::int32_t dst = own[a.colIdx[p]]++;
                t.colIdx[dst] = i;
                t.values[dst] = a.values[p];
            }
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

#pragma once
// Table records of the case: one curve y(x), a two-column table and a keyed family of curves,
// with their look-ups on plain numbers (value and slope) and on values with derivatives.
//
// The look-ups differ in how the interval is found and what happens at the ends:
//   Table::eval            binary search, end rule by the flag, at a break point the right segment
//   Table::evalExtrap      binary search, both ends extended, at a break point the right segment
//   Table::evalExtrapScan  linear scan, both ends extended, at a break point the left segment
//   interpExtrapScanAD     linear scan, both ends extended, at a break point the right segment
//   Table2D::evalRow       linear scan, ends held, at a break point the left segment
// The ...Near forms of eval and evalExtrap share the search between columns read at one abscissa.
// All look-ups are const, allocate nothing and throw nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ad.hpp"

namespace zan {

namespace tablelookup {

// Value and slope of the straight segment k of the columns at x.
struct Point {
    double value;
    double slope;
};

// Whether the processor has the fused multiply-add that the C library's fma uses (FMA with AVX2).
inline const bool hardwareFma = [] {
#if defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}();

// std::fma(a, b, c): where the library would run one vfmadd213sd, the same instruction in place of
// the call (which makes the caller save every vector register); elsewhere the library call.
[[gnu::always_inline]] inline double fusedMultiplyAdd(double a, double b, double c) noexcept {
#if defined(__GNUC__) && defined(__x86_64__)
    if (hardwareFma) {
        asm("vfmadd213sd %3, %2, %0" : "=x"(a) : "0"(a), "x"(b), "xm"(c));
        return a;
    }
#endif
    return std::fma(a, b, c);
}

[[gnu::always_inline]] inline Point onSegment(const double* xs, const double* ys, std::size_t k,
                                              double x) noexcept {
    const double s = (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
    return {fusedMultiplyAdd(x - xs[k], s, ys[k]), s};
}

// Segment index for an interior x by bisection: x[lo] <= x < x[lo + 1] (the right segment at a
// break point). A NaN x ends on the last segment, so no index leaves the table.
[[gnu::always_inline]] inline std::size_t upperSegment(const double* xs, std::size_t n, double x) noexcept {
    std::size_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (x < xs[mid]) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return lo;
}

// Binary search; beyond the ends the end segment when `extend`, else the end value with slope 0.
[[gnu::always_inline]] inline Point bisect(const double* xs, const double* ys, std::size_t n, double x,
                                           bool extend) noexcept {
    if (n == 0) return {0.0, 0.0};
    if (n == 1) return {ys[0], 0.0};
    if (x <= xs[0]) return extend ? onSegment(xs, ys, 0, x) : Point{ys[0], 0.0};
    if (x >= xs[n - 1]) return extend ? onSegment(xs, ys, n - 2, x) : Point{ys[n - 1], 0.0};
    return onSegment(xs, ys, upperSegment(xs, n, x), x);
}

// Linear scan from the first point, both ends extended; at a break point the left segment.
inline Point scanLeft(const double* xs, const double* ys, std::size_t n, double x) noexcept {
    if (n == 0) return {0.0, 0.0};
    if (n == 1) return {ys[0], 0.0};
    if (x >= xs[n - 1]) return onSegment(xs, ys, n - 2, x);
    if (x <= xs[0]) return onSegment(xs, ys, 0, x);
    std::size_t k = 1;
    while (k < n - 1 && !(x <= xs[k])) ++k;
    return onSegment(xs, ys, k - 1, x);
}

// Linear scan from the first point, both ends extended; at a break point the right segment.
inline Point scanRight(const double* xs, const double* ys, std::size_t n, double x) noexcept {
    if (n == 0) return {0.0, 0.0};
    if (n == 1) return {ys[0], 0.0};
    if (x >= xs[n - 1]) return onSegment(xs, ys, n - 2, x);
    if (x <= xs[0]) return onSegment(xs, ys, 0, x);
    std::size_t i = 0;
    while (i + 2 < n && x >= xs[i + 1]) ++i;
    return onSegment(xs, ys, i, x);
}

// Where x lies in a column of n >= 2 points, as bisect finds it: -1 at or below the first point,
// n - 1 at or above the last, otherwise the segment k with xs[k] <= x < xs[k + 1].
inline std::ptrdiff_t place(const double* xs, std::size_t n, double x) noexcept {
    if (x <= xs[0]) return -1;
    if (x >= xs[n - 1]) return static_cast<std::ptrdiff_t>(n - 1);
    return static_cast<std::ptrdiff_t>(upperSegment(xs, n, x));
}

// The same, trying first the segment `guess` (the place of x in another column, usually the same
// abscissa): on an increasing column, as every validated table has, the result equals place().
[[gnu::always_inline]] inline std::ptrdiff_t placeNear(const double* xs, std::size_t n, double x,
                                                       std::ptrdiff_t guess) noexcept {
    if (x <= xs[0]) return -1;
    if (x >= xs[n - 1]) return static_cast<std::ptrdiff_t>(n - 1);
    if (guess >= 0 && static_cast<std::size_t>(guess) + 1 < n) {
        const std::size_t k = static_cast<std::size_t>(guess);
        if (xs[k] <= x && x < xs[k + 1]) return guess;
    }
    return static_cast<std::ptrdiff_t>(upperSegment(xs, n, x));
}

// bisect's result at a place found by place() or placeNear() on the same column (n >= 2).
[[gnu::always_inline]] inline Point atPlace(const double* xs, const double* ys, std::size_t n,
                                            std::ptrdiff_t where, double x, bool extend) noexcept {
    if (where < 0) return extend ? onSegment(xs, ys, 0, x) : Point{ys[0], 0.0};
    if (static_cast<std::size_t>(where) == n - 1)
        return extend ? onSegment(xs, ys, n - 2, x) : Point{ys[n - 1], 0.0};
    return onSegment(xs, ys, static_cast<std::size_t>(where), x);
}

// bisect with the place of x shared between columns: `where` holds the place found in an earlier
// column (or -2 for none) and receives this column's. The result equals bisect's on an increasing
// column.
[[gnu::always_inline]] inline Point bisectNear(const double* xs, const double* ys, std::size_t n, double x,
                                               bool extend, std::ptrdiff_t& where) noexcept {
    if (n == 0) return {0.0, 0.0};
    if (n == 1) return {ys[0], 0.0};
    where = placeNear(xs, n, x, where);
    return atPlace(xs, ys, n, where, x, extend);
}

template <class T>
[[gnu::always_inline]] inline std::size_t points(const T& t) noexcept {
    return t.x.size() < t.y.size() ? t.x.size() : t.y.size();
}

// The AD result of a look-up: the value, and the slope times the abscissa's derivatives (stored with
// the value in the pairs the AD operators read, so that no later load of a pair spans two stores).
template <int M>
[[gnu::always_inline]] inline AD<M> chain(const Point& p, const AD<M>& x) noexcept {
    AD<M> r;
    const double slope = p.slope;
    addetail::mapDerivatives<M>(
        r.allSlots(), p.value, [slope](auto s, auto v) { return s(slope) * v; }, x.d.data());
    return r;
}

}  // namespace tablelookup

// One curve y(x); beyond the ends the end segment is extended when `extrapolate` is non-zero.
struct Table {
    std::vector<double> x;
    std::vector<double> y;
    std::int32_t extrapolate = 0;

    Table() = default;
    // Validating constructor used by the deck readers; takes both columns over.
    Table(std::vector<double>&& xs, std::vector<double>&& ys, std::int32_t extrapolateFlag,
          const std::string& name);

    // Value and slope dy/dx at x: binary search, end rule by the flag, one point is constant.
    void eval(double xv, double& value, double& slope) const noexcept {
        const auto p =
            tablelookup::bisect(x.data(), y.data(), tablelookup::points(*this), xv, extrapolate != 0);
        value = p.value;
        slope = p.slope;
    }

    // The same on a value with derivatives.
    template <int M>
    AD<M> eval(const AD<M>& xv) const noexcept {
        return tablelookup::chain(
            tablelookup::bisect(x.data(), y.data(), tablelookup::points(*this), xv.value, extrapolate != 0),
            xv);
    }

    // eval sharing the place of the abscissa with other curves (see tablelookup::bisectNear); the
    // result equals eval's on an increasing abscissa.
    template <int M>
    [[gnu::always_inline]] AD<M> evalNear(const AD<M>& xv, std::ptrdiff_t& where) const noexcept {
        return tablelookup::chain(pointNear(xv.value, where), xv);
    }
    [[gnu::always_inline]] tablelookup::Point pointNear(double xv, std::ptrdiff_t& where) const noexcept {
        return tablelookup::bisectNear(x.data(), y.data(), tablelookup::points(*this), xv, extrapolate != 0,
                                       where);
    }

    // Binary search with both ends always extended (the flag is ignored); for Table and XYTable.
    // Tables of fewer than two points give their constant (or 0 when empty).
    template <int M, class T>
    [[gnu::always_inline]] static AD<M> evalExtrap(const T& table, const AD<M>& xv) noexcept {
        return tablelookup::chain(
            tablelookup::bisect(table.x.data(), table.y.data(), tablelookup::points(table), xv.value, true),
            xv);
    }

    // evalExtrap sharing the place of the abscissa with other curves (see tablelookup::bisectNear).
    template <int M, class T>
    [[gnu::always_inline]] static AD<M> evalExtrapNear(const T& table, const AD<M>& xv,
                                                       std::ptrdiff_t& where) noexcept {
        return tablelookup::chain(tablelookup::bisectNear(table.x.data(), table.y.data(),
                                                          tablelookup::points(table), xv.value, true, where),
                                  xv);
    }

    // Linear scan with both ends always extended; at a break point the left segment wins.
    template <int M, class T>
    static AD<M> evalExtrapScan(const T& table, const AD<M>& xv) noexcept {
        return tablelookup::chain(
            tablelookup::scanLeft(table.x.data(), table.y.data(), tablelookup::points(table), xv.value), xv);
    }
};

// Two columns without an end rule (PVT columns, depth tables and the like).
struct XYTable {
    std::vector<double> x;
    std::vector<double> y;
};

// Linear scan with both ends always extended; at a break point the right segment wins.
template <int M, class T>
inline AD<M> interpExtrapScanAD(const T& table, const AD<M>& xv) noexcept {
    return tablelookup::chain(
        tablelookup::scanRight(table.x.data(), table.y.data(), tablelookup::points(table), xv.value), xv);
}

// Plain-number form of interpExtrapScanAD (value only), for set-up code.
template <class T>
inline double interpExtrapScan(const T& table, double xv) noexcept {
    return tablelookup::scanRight(table.x.data(), table.y.data(), tablelookup::points(table), xv).value;
}

// One curve of a keyed family at s: ends held, left segment at a break point, log-linear within a
// segment when `logInterpolation` is set and both ordinates are positive. An empty curve gives 0.
template <int M>
AD<M> keyedCurveRow(const std::vector<double>& X, const std::vector<double>& Y, bool logInterpolation,
                    const AD<M>& s) noexcept {
    AD<M> r;
    const std::size_t m = X.size() < Y.size() ? X.size() : Y.size();
    if (m == 0) return r;
    if (m == 1) {
        r.value = Y[0];
        return r;
    }
    std::size_t i = 0;
    while (i + 2 < m && s.value > X[i + 1]) ++i;
    if (s.value <= X[0]) {
        r.value = Y[0];
        return r;
    }
    if (s.value >= X[m - 1]) {
        r.value = Y[m - 1];
        return r;
    }
    const double c = 1.0 / (X[i + 1] - X[i]);
    const double t = (s.value - X[i]) * c;
    double slope;
    if (logInterpolation && Y[i] > 0.0 && Y[i + 1] > 0.0) {
        const double l0 = std::log(Y[i]);
        const double L = std::log(Y[i + 1]) - l0;
        r.value = std::exp(l0 + t * L);
        slope = r.value * L * c;
    } else {
        const double dy = Y[i + 1] - Y[i];
        r.value = Y[i] + dy * t;
        slope = dy * c;
    }
    for (int k = 0; k < M; ++k) r.d[k] = slope * s.d[k];
    return r;
}

// The rows row(0) .. row(rows - 1) of a keyed family blended linearly across the two rows around
// the key (keys increasing); no extrapolation across keys. Without `useKey`, with a single row or
// no keys, row 0.
template <int M, class Row>
AD<M> keyedCurveBlend(const std::vector<double>& keys, std::size_t rows, bool useKey, const AD<M>& key,
                      const Row& row) noexcept {
    const std::size_t nk = keys.size() < rows ? keys.size() : rows;
    if (rows <= 1 || !useKey || nk == 0 || key.value <= keys[0]) return row(std::size_t{0});
    if (key.value >= keys[nk - 1]) return row(nk - 1);
    std::size_t i = 0;
    while (i + 2 < nk && key.value > keys[i + 1]) ++i;
    const AD<M> r0 = row(i);
    const AD<M> r1 = row(i + 1);
    const double w = 1.0 / (keys[i + 1] - keys[i]);
    const double a = key.value - keys[i];
    const double dr = r1.value - r0.value;
    AD<M> r;
    r.value = r0.value + dr * a * w;
    for (int k = 0; k < M; ++k) r.d[k] = r0.d[k] + ((r1.d[k] - r0.d[k]) * a + dr * key.d[k]) * w;
    return r;
}

// A family of curves y(x) selected and blended by a key variable.
struct Table2D {
    std::int32_t keyIndex = -1;
    std::int32_t keyKind = 0;
    std::vector<double> keys;
    std::vector<std::vector<double>> x;
    std::vector<std::vector<double>> y;
    bool logInterpolation = false;

    // One row's curve at s (keyedCurveRow); a missing row gives 0.
    template <int M>
    AD<M> evalRow(std::int32_t row, const AD<M>& s) const noexcept {
        if (row < 0 || static_cast<std::size_t>(row) >= x.size() || static_cast<std::size_t>(row) >= y.size())
            return AD<M>();
        const std::size_t r = static_cast<std::size_t>(row);
        return keyedCurveRow(x[r], y[r], logInterpolation, s);
    }

    // The curves at s blended linearly across the two rows around the key; no extrapolation across
    // keys. A negative `keyIndex` or a single row ignores the key and reads row 0.
    template <int M>
    AD<M> eval(const AD<M>& s, const AD<M>& key) const noexcept {
        const std::size_t rows = x.size() < y.size() ? x.size() : y.size();
        return keyedCurveBlend(keys, rows, keyIndex >= 0, key,
                               [&](std::size_t r) { return evalRow(static_cast<std::int32_t>(r), s); });
    }

    // Forms taking the table as an argument.
    template <int M>
    static AD<M> eval(const Table2D& table, const AD<M>& s, const AD<M>& key) noexcept {
        return table.eval(s, key);
    }
    template <int M>
    static AD<M> evalRow(const Table2D& table, std::int32_t row, const AD<M>& s) noexcept {
        return table.evalRow(row, s);
    }
};

}  // namespace zan

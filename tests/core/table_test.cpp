#include "core/table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fd_check.hpp"
#include "support/error_of.hpp"
#include "support/same_bits.hpp"

namespace {

using zan::AD;
using zan::Table;
using zan::Table2D;
using zan::XYTable;

using zan::testing::errorOf;

TEST(Table, ValidatingConstructorMessages) {
    struct Case {
        std::vector<double> x, y;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{0, 1, 1, 2}, {0, 0, 0, 0}, "table SWT krw: abscissa not strictly increasing at row 3"},
        {{0, 2, 1}, {0, 0, 0}, "table SWT krw: abscissa not strictly increasing at row 3"},
        {{0, std::nan(""), 2}, {0, 0, 0}, "table SWT krw: abscissa not strictly increasing at row 2"},
        {{0, 1}, {0}, "table SWT krw: empty or size mismatch"},
        {{}, {}, "table SWT krw: empty or size mismatch"},
        {{5}, {7}, "(no error)"},
        {{0, 1, 2}, {3, 2, 1}, "(no error)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(errorOf([&] {
                      std::vector<double> x = c.x, y = c.y;
                      Table t(std::move(x), std::move(y), 0, "SWT krw");
                  }),
                  c.message);
    }
}

TEST(Table, ConstructorTakesTheColumnsOver) {
    std::vector<double> x = {0.0, 1.0}, y = {2.0, 4.0};
    const Table t(std::move(x), std::move(y), 1, "PLYVISC");
    EXPECT_TRUE(x.empty());
    EXPECT_TRUE(y.empty());
    EXPECT_EQ(t.x, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(t.y, (std::vector<double>{2.0, 4.0}));
    EXPECT_EQ(t.extrapolate, 1);
    const Table copy = t;
    EXPECT_EQ(copy.y, t.y);
    EXPECT_EQ(copy.extrapolate, 1);
}

// Three points (0,1), (1,3), (3,2): slopes 2 and -0.5, break point at x = 1.
Table threePoint(std::int32_t flag) {
    return Table({0.0, 1.0, 3.0}, {1.0, 3.0, 2.0}, flag, "t");
}

TEST(Table, EvalEndRulesAndBreakPoints) {
    struct Case {
        const char* name;
        std::int32_t flag;
        double x, value, slope;
    };
    const std::vector<Case> cases = {
        {"held below", 0, -1.0, 1.0, 0.0},     {"held at x0", 0, 0.0, 1.0, 0.0},
        {"inside first", 0, 0.5, 2.0, 2.0},    {"break point: right", 0, 1.0, 3.0, -0.5},
        {"inside second", 0, 2.0, 2.5, -0.5},  {"held at x_last", 0, 3.0, 2.0, 0.0},
        {"held above", 0, 4.0, 2.0, 0.0},      {"extended below", 1, -1.0, -1.0, 2.0},
        {"extended at x0", 1, 0.0, 1.0, 2.0},  {"extended at x_last", 1, 3.0, 2.0, -0.5},
        {"extended above", 1, 5.0, 1.0, -0.5}, {"break point, flag set", 1, 1.0, 3.0, -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Table t = threePoint(c.flag);
        double v = 0, s = 0;
        t.eval(c.x, v, s);
        EXPECT_DOUBLE_EQ(v, c.value);
        EXPECT_DOUBLE_EQ(s, c.slope);
        AD<2> x(c.x);
        x.d = {1.0, -2.0};
        const AD<2> r = t.eval(x);
        EXPECT_DOUBLE_EQ(r.value, c.value);
        EXPECT_DOUBLE_EQ(r.d[0], c.slope);
        EXPECT_DOUBLE_EQ(r.d[1], -2.0 * c.slope);
    }
}

// Every look-up at the break point and beyond the ends, on the same three points.
TEST(Table, LookupVariantsDifferOnlyAsDocumented) {
    using Fn = std::function<AD<1>(const AD<1>&)>;
    const Table t = threePoint(0);
    const XYTable xy{{0.0, 1.0, 3.0}, {1.0, 3.0, 2.0}};
    Table2D row;
    row.x = {xy.x};
    row.y = {xy.y};
    struct Variant {
        const char* name;
        Fn f;
        double slopeAtBreak;
        bool extends;
    };
    const std::vector<Variant> variants = {
        {"evalExtrap(Table)", [&](const AD<1>& x) { return Table::evalExtrap(t, x); }, -0.5, true},
        {"evalExtrap(XYTable)", [&](const AD<1>& x) { return Table::evalExtrap(xy, x); }, -0.5, true},
        {"evalExtrapScan", [&](const AD<1>& x) { return Table::evalExtrapScan(xy, x); }, 2.0, true},
        {"interpExtrapScanAD", [&](const AD<1>& x) { return zan::interpExtrapScanAD(t, x); }, -0.5, true},
        {"evalRow", [&](const AD<1>& x) { return row.evalRow(0, x); }, 2.0, false},
        {"Table2D::eval", [&](const AD<1>& x) { return Table2D::eval(row, x, AD<1>(0.0)); }, 2.0, false},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        const AD<1> atBreak = v.f(AD<1>(1.0, 0));
        EXPECT_DOUBLE_EQ(atBreak.value, 3.0);
        EXPECT_DOUBLE_EQ(atBreak.d[0], v.slopeAtBreak);
        const AD<1> below = v.f(AD<1>(-1.0, 0)), above = v.f(AD<1>(5.0, 0));
        const AD<1> atFirst = v.f(AD<1>(0.0, 0)), atLast = v.f(AD<1>(3.0, 0));
        EXPECT_DOUBLE_EQ(atFirst.value, 1.0);
        EXPECT_DOUBLE_EQ(atLast.value, 2.0);
        if (v.extends) {
            EXPECT_DOUBLE_EQ(below.value, -1.0);
            EXPECT_DOUBLE_EQ(below.d[0], 2.0);
            EXPECT_DOUBLE_EQ(above.value, 1.0);
            EXPECT_DOUBLE_EQ(above.d[0], -0.5);
            EXPECT_DOUBLE_EQ(atFirst.d[0], 2.0);
            EXPECT_DOUBLE_EQ(atLast.d[0], -0.5);
        } else {
            EXPECT_DOUBLE_EQ(below.value, 1.0);
            EXPECT_DOUBLE_EQ(above.value, 2.0);
            EXPECT_EQ(below.d[0], 0.0);
            EXPECT_EQ(above.d[0], 0.0);
            EXPECT_EQ(atFirst.d[0], 0.0);
            EXPECT_EQ(atLast.d[0], 0.0);
        }
    }
}

TEST(Table, OnePointAndEmptyTablesAreConstant) {
    const Table one({2.0}, {7.0}, 1, "one");
    const XYTable xyOne{{2.0}, {7.0}};
    const XYTable empty{};
    for (double xv : {-10.0, 2.0, 10.0}) {
        SCOPED_TRACE(xv);
        double v = 0, s = 1;
        one.eval(xv, v, s);
        EXPECT_EQ(v, 7.0);
        EXPECT_EQ(s, 0.0);
        Table flagClear = one;
        flagClear.extrapolate = 0;
        flagClear.eval(xv, v, s);
        EXPECT_EQ(v, 7.0);
        EXPECT_EQ(s, 0.0);
        const AD<1> x(xv, 0);
        for (const AD<1>& r : {one.eval(x), Table::evalExtrapScan(xyOne, x),
                               zan::interpExtrapScanAD(xyOne, x), Table::evalExtrap(xyOne, x)}) {
            EXPECT_EQ(r.value, 7.0);
            EXPECT_EQ(r.d[0], 0.0);
        }
        for (const AD<1>& r : {Table::evalExtrapScan(empty, x), zan::interpExtrapScanAD(empty, x),
                               Table::evalExtrap(empty, x), Table().eval(x)}) {
            EXPECT_EQ(r.value, 0.0);
            EXPECT_EQ(r.d[0], 0.0);
        }
    }
}

TEST(Table, NaNAbscissaStaysInsideTheTable) {
    const XYTable xy{{0.0, 1.0, 2.0, 3.0}, {0.0, 1.0, 4.0, 9.0}};
    const AD<1> nan(std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_TRUE(std::isnan(Table::evalExtrap(xy, nan).value));
    EXPECT_TRUE(std::isnan(Table::evalExtrapScan(xy, nan).value));
    EXPECT_TRUE(std::isnan(zan::interpExtrapScanAD(xy, nan).value));
}

// Binary search and both scans agree away from the break points on a long table.
TEST(Table, SearchesAgreeOnALongTable) {
    XYTable xy;
    for (int i = 0; i < 60; ++i) {
        xy.x.push_back(0.5 * i + 0.01 * i * i);
        xy.y.push_back(std::sin(0.3 * i));
    }
    const Table t(std::vector<double>(xy.x), std::vector<double>(xy.y), 1, "long");
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-5.0, 70.0);
    for (int s = 0; s < 500; ++s) {
        const AD<1> x(u(rng), 0);
        const AD<1> a = t.eval(x), b = Table::evalExtrap(xy, x), c = Table::evalExtrapScan(xy, x),
                    d = zan::interpExtrapScanAD(xy, x);
        EXPECT_DOUBLE_EQ(a.value, b.value);
        EXPECT_DOUBLE_EQ(a.value, c.value);
        EXPECT_DOUBLE_EQ(a.value, d.value);
        EXPECT_DOUBLE_EQ(a.d[0], c.d[0]);
        EXPECT_DOUBLE_EQ(a.d[0], d.d[0]);
    }
}

Table2D iftTable(bool logInterpolation) {
    Table2D t;
    t.keyIndex = 2;
    t.keys = {0.0, 1.0, 3.0};
    t.x = {{0.0, 1.0, 2.0}, {0.0, 0.5, 2.0}, {0.0, 2.0}};
    t.y = {{0.0, 1.0, 100.0}, {2.0, 4.0, 8.0}, {1.0, 3.0}};
    t.logInterpolation = logInterpolation;
    return t;
}

TEST(Table, Table2DRowsAndKeys) {
    struct Case {
        const char* name;
        bool log;
        std::int32_t keyIndex;
        double s, key, value, ds, dkey;
    };
    const double l10 = std::log(100.0);
    const std::vector<Case> cases = {
        // Row 0, log flag: linear on the segment holding a zero ordinate, log-linear elsewhere.
        {"log row, zero ordinate", true, -1, 0.5, 9.0, 0.5, 1.0, 0.0},
        {"log row, log-linear", true, -1, 1.5, 9.0, 10.0, 10.0 * l10, 0.0},
        {"linear row", false, -1, 1.5, 9.0, 50.5, 99.0, 0.0},
        {"row held below", false, -1, -1.0, 0.0, 0.0, 0.0, 0.0},
        {"row held above", false, -1, 5.0, 0.0, 100.0, 0.0, 0.0},
        {"row break point: left", false, -1, 1.0, 0.0, 1.0, 1.0, 0.0},
        {"key below first", false, 2, 0.5, -1.0, 0.5, 1.0, 0.0},
        {"key above last", false, 2, 1.0, 5.0, 2.0, 1.0, 0.0},
        // Between rows 0 and 1 at s = 0.5: r0 = 0.5, r1 = 4; slopes 1 and 4.
        {"key blend", false, 2, 0.5, 0.25, 0.5 + 3.5 * 0.25, 1.0 + 3.0 * 0.25, 3.5},
        // Interior key 1: left interval (rows 0, 1), value of row 1.
        {"interior key: left", false, 2, 0.5, 1.0, 4.0, 4.0, 3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table2D t = iftTable(c.log);
        t.keyIndex = c.keyIndex;
        AD<2> s(c.s, 0), key(c.key, 1);
        const AD<2> r = t.eval(s, key);
        EXPECT_NEAR(r.value, c.value, 1e-12 * std::fabs(c.value) + 1e-14);
        EXPECT_NEAR(r.d[0], c.ds, 1e-12 * std::fabs(c.ds) + 1e-14);
        EXPECT_NEAR(r.d[1], c.dkey, 1e-12 * std::fabs(c.dkey) + 1e-14);
    }
    // A missing row gives 0.
    const Table2D t = iftTable(false);
    EXPECT_EQ(t.evalRow(7, AD<1>(0.5, 0)).value, 0.0);
    EXPECT_EQ(Table2D::evalRow(t, -1, AD<1>(0.5, 0)).value, 0.0);
}

// ---- derivatives against central differences ------------------------------------------------

template <int M>
AD<M> combo(const std::array<AD<M>, static_cast<std::size_t>(M)>& v, double base, double spread, int salt) {
    AD<M> r(base);
    for (int k = 0; k < M; ++k) {
        r += (spread * (0.3 + 0.2 * ((k + salt) % 4))) * (v[static_cast<std::size_t>(k)] - 0.5);
    }
    return r;
}

template <int M>
void checkTableKernels(int samples) {
    using V = std::array<AD<M>, static_cast<std::size_t>(M)>;
    const Table held({0.0, 0.7, 1.5, 2.0, 4.0}, {0.0, 0.2, 0.9, 0.95, 1.0}, 0, "held");
    const Table extended({0.0, 0.7, 1.5, 2.0, 4.0}, {0.0, 0.2, 0.9, 0.95, 1.0}, 1, "ext");
    const XYTable xy{{1e6, 5e6, 1e7, 3e7}, {1.1, 1.2, 1.25, 1.27}};
    const Table2D linear = iftTable(false), logRows = iftTable(true);
    struct Kernel {
        const char* name;
        std::function<AD<M>(const V&)> f;
    };
    const std::vector<Kernel> kernels = {
        {"eval held", [&](const V& v) { return held.eval(combo<M>(v, 2.0, 3.0, 0)); }},
        {"eval extended", [&](const V& v) { return extended.eval(combo<M>(v, 2.0, 3.0, 1)); }},
        {"evalExtrap", [&](const V& v) { return Table::evalExtrap(xy, combo<M>(v, 1.5e7, 2.5e7, 0)); }},
        {"evalExtrapScan",
         [&](const V& v) { return Table::evalExtrapScan(xy, combo<M>(v, 1.5e7, 2.5e7, 2)); }},
        {"interpExtrapScanAD",
         [&](const V& v) { return zan::interpExtrapScanAD(extended, combo<M>(v, 2.0, 3.0, 3)); }},
        {"evalRow log", [&](const V& v) { return logRows.evalRow(0, combo<M>(v, 1.0, 1.5, 0)); }},
        {"Table2D linear",
         [&](const V& v) { return linear.eval(combo<M>(v, 1.0, 1.5, 0), combo<M>(v, 1.5, 2.5, 1)); }},
        {"Table2D log",
         [&](const V& v) { return logRows.eval(combo<M>(v, 1.0, 1.5, 2), combo<M>(v, 1.5, 2.5, 3)); }},
    };
    zan::fdcheck::checkKernels<M>(kernels, 99 + M, samples, 0.0, 1.0);
}

TEST(Table, DerivativesMatchCentralDifferences) {
    checkTableKernels<1>(40);
    checkTableKernels<3>(20);
    checkTableKernels<7>(10);
}

}  // namespace

namespace tableshare {

// Increasing columns of 0 to 30 points with uneven spacing.
std::vector<double> column(std::size_t n, double scale) {
    std::vector<double> xs;
    for (std::size_t i = 0; i < n; ++i) xs.push_back(scale * (0.3 * i + 0.02 * i * i) - 1.0);
    return xs;
}

}  // namespace tableshare

// The lookups that share the place of the abscissa between columns read the same segment and give the
// same bits as the binary search, whatever place they are handed: every break point, the ends and
// beyond, signed zeros, infinities and NaN, and places from columns of other lengths.
TEST(Table, SharedPlaceLookupsMatchTheBinarySearchBitForBit) {
    using tableshare::column;
    using zan::testing::sameBits;
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::size_t n : {0u, 1u, 2u, 3u, 7u, 30u}) {
        for (const std::int32_t flag : {0, 1}) {
            std::vector<double> xs = column(n, 1.0);
            std::vector<double> ys;
            for (std::size_t i = 0; i < n; ++i) ys.push_back(std::cos(0.7 * static_cast<double>(i)));
            Table t;
            t.x = xs;
            t.y = ys;
            t.extrapolate = flag;
            const XYTable xy{xs, ys};

            std::vector<double> probes = {-0.0, 0.0, -5.0, 1e6, -inf, inf, nan};
            for (std::size_t i = 0; i < n; ++i) {
                probes.push_back(xs[i]);
                probes.push_back(std::nextafter(xs[i], -inf));
                probes.push_back(std::nextafter(xs[i], inf));
                if (i + 1 < n) probes.push_back(0.5 * (xs[i] + xs[i + 1]));
            }
            std::vector<std::ptrdiff_t> guesses = {-2, -1, static_cast<std::ptrdiff_t>(n),
                                                   static_cast<std::ptrdiff_t>(n) + 5};
            for (std::size_t k = 0; k < n; ++k) guesses.push_back(static_cast<std::ptrdiff_t>(k));
            const std::vector<double> other = column(n + 3, 0.9);

            for (const double v : probes) {
                const AD<2> x(v, 1);
                const AD<2> want = t.eval(x);
                const AD<2> wantExtrap = Table::evalExtrap(xy, x);
                std::vector<std::ptrdiff_t> tried = guesses;
                tried.push_back(other.size() >= 2 ? zan::tablelookup::place(other.data(), other.size(), v)
                                                  : -2);
                for (const std::ptrdiff_t g : tried) {
                    std::ptrdiff_t where = g;
                    const AD<2> got = t.evalNear(x, where);
                    std::ptrdiff_t whereExtrap = g;
                    const AD<2> gotExtrap = Table::evalExtrapNear(xy, x, whereExtrap);
                    const std::string at = "n " + std::to_string(n) + " flag " + std::to_string(flag) +
                                           " x " + std::to_string(v) + " guess " + std::to_string(g);
                    EXPECT_TRUE(sameBits(got.value, want.value)) << at;
                    EXPECT_TRUE(sameBits(gotExtrap.value, wantExtrap.value)) << at;
                    for (int k = 0; k < 2; ++k) {
                        EXPECT_TRUE(sameBits(got.d[k], want.d[k])) << at;
                        EXPECT_TRUE(sameBits(gotExtrap.d[k], wantExtrap.d[k])) << at;
                    }
                    if (n >= 2) {
                        EXPECT_EQ(where, zan::tablelookup::place(xs.data(), n, v)) << at;
                    } else {
                        EXPECT_EQ(where, g) << at;
                    }
                }
            }
        }
    }
}

// The look-ups' fused multiply-add gives the library fma's bits: exact and inexact products, exact
// cancellation to signed zeros, subnormal, huge, infinite and NaN operands.
TEST(Table, FusedMultiplyAddGivesTheBitsOfTheLibraryFma) {
    using zan::testing::sameBits;
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<double> values = {0.0,   -0.0,   1.0,    -1.0,          0.1,          1.0 / 3.0,
                                        1e308, -1e308, 1e-308, tiny,          -tiny,        inf,
                                        -inf,  nan,    3.0,    1.0 + 0x1p-52, 1.0 - 0x1p-53};
    std::mt19937_64 rng(19);
    std::uniform_real_distribution<double> spread(-1e3, 1e3);
    std::vector<std::array<double, 3>> cases;
    for (const double a : values)
        for (const double b : values)
            for (const double c : values) cases.push_back({a, b, c});
    for (int i = 0; i < 2000; ++i) {
        const double a = spread(rng), b = spread(rng);
        cases.push_back({a, b, spread(rng)});
        cases.push_back({a, b, -(a * b)});  // the product's rounding error is all that is left
    }
    for (const auto& [a, b, c] : cases)
        EXPECT_TRUE(sameBits(zan::tablelookup::fusedMultiplyAdd(a, b, c), std::fma(a, b, c)))
            << a << " * " << b << " + " << c;
}

#include "core/ad.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/fd_check.hpp"

namespace {

using zan::AD;

// A convex combination of all variables, so that one kernel input carries derivatives in every slot
// and stays inside the range the variables were drawn from.
template <int M, std::size_t K>
AD<M> blend(const std::array<AD<M>, K>& v, int salt) {
    AD<M> sum(0.0);
    double wsum = 0.0;
    for (int k = 0; k < static_cast<int>(K); ++k) {
        const double w = 1.0 + 0.37 * ((k * 7 + salt * 3) % 5);
        sum += w * v[static_cast<std::size_t>(k)];
        wsum += w;
    }
    return sum / wsum;
}

template <int M>
struct OpCase {
    std::string name;
    std::function<AD<M>(const std::array<AD<M>, M>&)> f;
    double lo, hi;  // range of the variables
};

template <int M>
std::vector<OpCase<M>> opCases() {
    using V = std::array<AD<M>, M>;
    return {
        {"a+b", [](const V& v) { return blend(v, 0) + blend(v, 1); }, -3.0, 3.0},
        {"a-b", [](const V& v) { return blend(v, 0) - 2.0 * blend(v, 1); }, -3.0, 3.0},
        {"-a", [](const V& v) { return -blend(v, 0); }, -3.0, 3.0},
        {"a+c, c+a", [](const V& v) { return (blend(v, 0) + 2.5) * (1.5 + blend(v, 1)); }, -3.0, 3.0},
        {"c-a", [](const V& v) { return 5.0 - blend(v, 0) * blend(v, 2); }, -3.0, 3.0},
        {"a*b", [](const V& v) { return blend(v, 0) * blend(v, 1); }, -3.0, 3.0},
        {"a*c, c*a", [](const V& v) { return 3.0 * blend(v, 0) * -0.5; }, -3.0, 3.0},
        {"a/b", [](const V& v) { return blend(v, 0) / blend(v, 1); }, 0.5, 4.0},
        {"a/c", [](const V& v) { return blend(v, 0) / 7.0; }, -3.0, 3.0},
        {"c/a", [](const V& v) { return 2.0 / blend(v, 1); }, 0.5, 4.0},
        {"compound",
         [](const V& v) {
             AD<M> r = blend(v, 0);
             r += blend(v, 1);
             r *= blend(v, 2);
             r -= 0.5;
             r /= blend(v, 3);
             r *= 2.0;
             r /= 3.0;
             r += 1.0;
             r -= blend(v, 4);
             return r;
         },
         0.5, 4.0},
        {"exp", [](const V& v) { return zan::exp(blend(v, 0)); }, -3.0, 3.0},
        {"log", [](const V& v) { return zan::log(blend(v, 0)); }, 0.1, 10.0},
        {"log10", [](const V& v) { return zan::log10(blend(v, 0) * blend(v, 1)); }, 0.1, 10.0},
        {"sqrt", [](const V& v) { return zan::sqrt(blend(v, 0)); }, 0.1, 10.0},
        {"pow 2.7", [](const V& v) { return zan::pow(blend(v, 0), 2.7); }, 0.1, 10.0},
        {"pow -1.3", [](const V& v) { return zan::pow(blend(v, 0), -1.3); }, 0.1, 10.0},
        {"pow 3 of negative", [](const V& v) { return zan::pow(blend(v, 0), 3.0); }, -4.0, -0.5},
        {"lerpAD", [](const V& v) { return zan::lerpAD(blend(v, 0), 0.2, 1.7, 3.0, -1.0); }, -3.0, 3.0},
        {"chain",
         [](const V& v) {
             const AD<M> a = blend(v, 0), b = blend(v, 1);
             return zan::exp(-a / b) * zan::sqrt(a * b + 1.0) - zan::log(1.0 + a * a);
         },
         0.5, 4.0},
    };
}

template <int M>
void checkOps(int samples) {
    std::mt19937 rng(12345 + M);
    for (const auto& c : opCases<M>()) {
        SCOPED_TRACE("M = " + std::to_string(M) + ", " + c.name);
        for (int s = 0; s < samples; ++s) {
            const auto x = zan::fdcheck::randomPoint<M>(rng, c.lo, c.hi);
            EXPECT_TRUE(zan::fdcheck::checkDerivatives<M>(c.f, x));
        }
    }
}

TEST(ADValue, DerivativesMatchCentralDifferences) {
    checkOps<1>(20);
    checkOps<3>(10);
    checkOps<14>(4);
    checkOps<40>(1);
}

TEST(ADValue, LayoutIsValueThenSlots) {
    static_assert(sizeof(AD<14>) == 15 * sizeof(double));
    static_assert(std::is_trivially_copyable_v<AD<64>>);
    AD<3> v(2.5, 1);
    const double* raw = &v.value;
    EXPECT_EQ(raw[0], 2.5);
    EXPECT_EQ(raw[1], 0.0);
    EXPECT_EQ(raw[2], 1.0);
    EXPECT_EQ(raw[3], 0.0);
    const AD<3> c = 4.0;
    for (double dk : c.d) EXPECT_EQ(dk, 0.0);
    const AD<3> outOfRange(1.0, 3);
    for (double dk : outOfRange.d) EXPECT_EQ(dk, 0.0);
}

// Each case: a result with its expected value and derivative factor f (result.d == f * input.d).
TEST(ADValue, EdgeCasesOfTheMathFunctions) {
    AD<2> x0(0.0);
    x0.d = {1.0, -2.0};
    AD<2> x1(1.0);
    x1.d = {0.5, 3.0};
    AD<2> x3(3.0);
    x3.d = {2.0, -1.0};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        AD<2> input;
        AD<2> result;
        double value;
        double factor;
    };
    const std::vector<Case> cases = {
        {"pow(0, 2)", x0, zan::pow(x0, 2.0), 0.0, 0.0},
        {"pow(0, 0)", x0, zan::pow(x0, 0.0), 1.0, 0.0},
        {"pow(0, -1)", x0, zan::pow(x0, -1.0), inf, 0.0},
        {"pow(0, 0.5)", x0, zan::pow(x0, 0.5), 0.0, 0.0},
        {"pow(3, 0)", x3, zan::pow(x3, 0.0), 1.0, 0.0},
        {"pow(3, 1)", x3, zan::pow(x3, 1.0), 3.0, 1.0},
        {"pow(3, 2)", x3, zan::pow(x3, 2.0), 9.0, 6.0},
        {"log(1)", x1, zan::log(x1), 0.0, 1.0},
        {"exp(0)", x0, zan::exp(x0), 1.0, 1.0},
        {"5 - a", x3, 5.0 - x3, 2.0, -1.0},
        {"sqrt(0)", x0, zan::sqrt(x0), 0.0, 0.0},
        {"sqrt(1)", x1, zan::sqrt(x1), 1.0, 0.5},
        {"log10(1)", x1, zan::log10(x1), 0.0, 0.43429448190325176},
        {"1 - a", x1, 1.0 - x1, 0.0, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.value, c.value);
        for (int k = 0; k < 2; ++k) {
            EXPECT_DOUBLE_EQ(c.result.d[k], c.factor * c.input.d[k]);
            EXPECT_TRUE(std::isfinite(c.result.d[k]));
        }
    }
}

TEST(ADValue, PowOfNaNKeepsNaNDerivatives) {
    AD<1> n(std::numeric_limits<double>::quiet_NaN(), 0);
    const AD<1> r = zan::pow(n, 2.0);
    EXPECT_TRUE(std::isnan(r.value));
    EXPECT_TRUE(std::isnan(r.d[0]));  // a NaN base is not treated as zero
}

TEST(ADValue, LerpStepsBelowTheAbscissaTolerance) {
    const double a = 2.0;
    struct Case {
        const char* name;
        double b;
        double x;
        double value;
        double slope;
    };
    // ya = 10, yb = 20.
    const std::vector<Case> cases = {
        {"step, x at a", a + 1e-13, a, 10.0, 0.0},
        {"step, x above a", a + 1e-13, a + 5e-14, 20.0, 0.0},
        {"step, x NaN", a + 1e-13, std::numeric_limits<double>::quiet_NaN(), 20.0, 0.0},
        {"line at 1e-11", a + 1e-11, a + 0.5e-11, 15.0, 10.0 / 1e-11},
        {"below a extrapolates", a + 1.0, a - 1.0, 0.0, 10.0},
        {"above b extrapolates", a + 1.0, a + 3.0, 40.0, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AD<2> x(c.x);
        x.d = {1.0, -3.0};
        const AD<2> r = zan::lerpAD(x, a, c.b, 10.0, 20.0);
        EXPECT_NEAR(r.value, c.value, 1e-9 * std::fabs(c.value) + 1e-12);
        EXPECT_NEAR(r.d[0], c.slope, 1e-6 * std::fabs(c.slope));
        EXPECT_NEAR(r.d[1], -3.0 * c.slope, 1e-6 * std::fabs(c.slope));
    }
}

TEST(ADValue, ComparisonsUseValuesOnly) {
    AD<2> a(1.5, 0), b(1.5, 1), c(2.0, 0);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a <= b && a >= b);
    EXPECT_FALSE(a < b || a > b);
    EXPECT_TRUE(a < c && c > a && a <= c);
    EXPECT_TRUE(a < 2.0 && 2.0 > a && a == 1.5 && 1.5 == a && 1 < a && a >= 1.5);
    const AD<2> nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(nan < 0.0 || nan > 0.0 || nan == nan || nan <= 0.0);
}

}  // namespace

namespace {
namespace slotwise {

// The constructors stay usable in constant expressions.
static_assert(AD<3>(2.0).value == 2.0 && AD<3>(2.0).d[2] == 0.0);
static_assert(AD<3>(2.0, 1).d[1] == 1.0 && AD<3>(2.0, 1).d[0] == 0.0 && AD<3>(2.0, 3).d[2] == 0.0);

// The operators written one slot at a time, as plain scalar loops: the packed forms must give the
// same bits on every slot.
template <int M>
struct Ref {
    using A = AD<M>;
    static A add(const A& a, const A& b) {
        A r;
        r.value = a.value + b.value;
        for (int k = 0; k < M; ++k) r.d[k] = a.d[k] + b.d[k];
        return r;
    }
    static A sub(const A& a, const A& b) {
        A r;
        r.value = a.value - b.value;
        for (int k = 0; k < M; ++k) r.d[k] = a.d[k] - b.d[k];
        return r;
    }
    static A mul(const A& a, const A& b) {
        A r;
        r.value = a.value * b.value;
        for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * b.value + a.value * b.d[k];
        return r;
    }
    static A div(const A& a, const A& b) {
        const double rb = 1.0 / b.value;
        A r;
        r.value = a.value * rb;
        for (int k = 0; k < M; ++k) r.d[k] = (a.d[k] - r.value * b.d[k]) * rb;
        return r;
    }
    static A neg(const A& a) {
        A r;
        r.value = -a.value;
        for (int k = 0; k < M; ++k) r.d[k] = -a.d[k];
        return r;
    }
    static A scale(const A& a, double c) {
        A r;
        r.value = a.value * c;
        for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * c;
        return r;
    }
    static A constantMinus(double c, const A& a) {
        A r;
        r.value = c - a.value;
        for (int k = 0; k < M; ++k) r.d[k] = -a.d[k];
        return r;
    }
    static A constantOver(double c, const A& b) {
        const double rb = 1.0 / b.value;
        A r;
        r.value = c * rb;
        for (int k = 0; k < M; ++k) r.d[k] = -r.value * b.d[k] * rb;
        return r;
    }
    // value v, derivatives those of a
    static A shifted(double v, const A& a) {
        A r;
        r.value = v;
        for (int k = 0; k < M; ++k) r.d[k] = a.d[k];
        return r;
    }
    // value v, derivative 1 in `slot` (none when out of range), 0 elsewhere
    static A variable(double v, int slot) {
        A r;
        r.value = v;
        for (int k = 0; k < M; ++k) r.d[k] = k == slot ? 1.0 : 0.0;
        return r;
    }
    // value v, derivatives a.d * f
    static A chained(double v, const A& a, double f) {
        A r;
        r.value = v;
        for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * f;
        return r;
    }
};

// Same bits, or NaN on both sides (a NaN's sign and payload depend on operand order, which IEEE
// leaves open and the compiler may swap in commutative operations).
bool sameSlot(double x, double y) {
    if (std::isnan(x) && std::isnan(y)) return true;
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

template <int M>
::testing::AssertionResult same(const AD<M>& got, const AD<M>& want) {
    if (!sameSlot(got.value, want.value))
        return ::testing::AssertionFailure() << "value " << got.value << " != " << want.value;
    for (int k = 0; k < M; ++k)
        if (!sameSlot(got.d[k], want.d[k]))
            return ::testing::AssertionFailure() << "slot " << k << ": " << got.d[k] << " != " << want.d[k];
    return ::testing::AssertionSuccess();
}

const std::vector<double>& specialValues() {
    const double inf = std::numeric_limits<double>::infinity();
    static const std::vector<double> v = {0.0,
                                          -0.0,
                                          1.0,
                                          -1.5,
                                          0.1,
                                          -7.25,
                                          3e-310,
                                          -5e-324,
                                          std::numeric_limits<double>::min(),
                                          std::numeric_limits<double>::max(),
                                          -1e300,
                                          inf,
                                          -inf,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          -std::numeric_limits<double>::quiet_NaN(),
                                          2.0,
                                          1e-300};
    return v;
}

// The value and derivatives of operand `i`: consecutive entries of the table, so that every special
// value meets every slot and every other value.
template <int M>
AD<M> operand(std::size_t i) {
    const std::vector<double>& v = specialValues();
    AD<M> a(v[i % v.size()]);
    for (std::size_t k = 0; k < static_cast<std::size_t>(M); ++k) a.d[k] = v[(i * 5 + k + 1) % v.size()];
    return a;
}

template <int M>
void checkSlotwise() {
    using R = Ref<M>;
    const std::vector<double>& values = specialValues();
    const std::size_t n = 3 * values.size();
    for (std::size_t i = 0; i < n; ++i) {
        const AD<M> a = operand<M>(i);
        for (std::size_t j = 0; j < n; ++j) {
            const AD<M> b = operand<M>(j + 7);
            const double c = values[j % values.size()];
            SCOPED_TRACE("M = " + std::to_string(M) + ", operands " + std::to_string(i) + ", " +
                         std::to_string(j));
            EXPECT_TRUE(same(a + b, R::add(a, b)));
            EXPECT_TRUE(same(a - b, R::sub(a, b)));
            EXPECT_TRUE(same(a * b, R::mul(a, b)));
            EXPECT_TRUE(same(a / b, R::div(a, b)));
            EXPECT_TRUE(same(a * c, R::scale(a, c)));
            EXPECT_TRUE(same(c * a, R::scale(a, c)));
            EXPECT_TRUE(same(a / c, R::scale(a, 1.0 / c)));
            EXPECT_TRUE(same(c - a, R::constantMinus(c, a)));
            EXPECT_TRUE(same(c / b, R::constantOver(c, b)));
            EXPECT_TRUE(same(a + c, R::shifted(a.value + c, a)));
            EXPECT_TRUE(same(c + a, R::shifted(c + a.value, a)));
            EXPECT_TRUE(same(a - c, R::shifted(a.value - c, a)));
            EXPECT_TRUE(same(AD<M>(c), R::variable(c, -1)));
            EXPECT_TRUE(same(AD<M>(c, static_cast<int>(j % (M + 2)) - 1),
                             R::variable(c, static_cast<int>(j % (M + 2)) - 1)));
            AD<M> r = a;
            EXPECT_TRUE(same(r += c, R::shifted(a.value + c, a)));
            r = a;
            EXPECT_TRUE(same(r -= c, R::shifted(a.value - c, a)));
            r = a;
            EXPECT_TRUE(same(r += b, R::add(a, b)));
            r = a;
            EXPECT_TRUE(same(r -= b, R::sub(a, b)));
            r = a;
            EXPECT_TRUE(same(r *= b, R::mul(a, b)));
            r = a;
            EXPECT_TRUE(same(r /= b, R::div(a, b)));
            r = a;
            EXPECT_TRUE(same(r *= c, R::scale(a, c)));
            r = a;
            EXPECT_TRUE(same(r /= c, R::scale(a, 1.0 / c)));
            if (j == 0) {
                EXPECT_TRUE(same(-a, R::neg(a)));
                r = a;
                EXPECT_TRUE(same(r *= r, R::mul(a, a)));
                r = a;
                EXPECT_TRUE(same(r /= r, R::div(a, a)));
                r = a;
                EXPECT_TRUE(same(r += r, R::add(a, a)));
                const double e = std::exp(a.value);
                EXPECT_TRUE(same(zan::exp(a), R::chained(e, a, e)));
                EXPECT_TRUE(same(zan::log(a), R::chained(std::log(a.value), a, 1.0 / a.value)));
                const double s = std::sqrt(a.value);
                EXPECT_TRUE(same(zan::sqrt(a), R::chained(s, a, s > 0.0 ? 0.5 / s : 0.0)));
                const double p = std::pow(a.value, 2.5);
                EXPECT_TRUE(
                    same(zan::pow(a, 2.5), R::chained(p, a, a.value != 0.0 ? 2.5 * p / a.value : 0.0)));
            }
        }
    }
}

// Slots go through SSE2 lanes two at a time (in products, quotients, sums with a constant and the
// constructors the value with the first derivative), an odd last slot alone; sizes of both parities.
TEST(ADValue, PackedSlotsGiveTheScalarBits) {
    checkSlotwise<1>();
    checkSlotwise<2>();
    checkSlotwise<3>();
    checkSlotwise<4>();
    checkSlotwise<6>();
    checkSlotwise<7>();
}

}  // namespace slotwise
}  // namespace

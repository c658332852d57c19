#pragma once
// Forward-mode automatic differentiation: a value with M first derivatives held in place.
//
// AD<M> is the value followed by M derivative slots (M + 1 contiguous doubles, no heap). A double
// behaves as a constant (all derivatives 0); slot k of an independent variable is 1. Every operation
// is inline, allocates nothing and throws nothing; domain errors follow IEEE arithmetic.
#include <array>
#include <cmath>
#include <compare>
#include <type_traits>

namespace zan {

template <int M>
struct AD {
    static_assert(M >= 1, "AD needs at least one derivative slot");
    static constexpr int size = M;

    double value = 0.0;
    std::array<double, M> d{};

    constexpr AD() noexcept = default;
    // A constant: value c, all derivatives 0.
    constexpr AD(double c) noexcept : value(c) {}  // NOLINT(google-explicit-constructor)
    // An independent variable: value v, derivative 1 in `slot` (no slot when out of range).
    constexpr AD(double v, int slot) noexcept : value(v) {
        if (slot >= 0 && slot < M) d[static_cast<std::size_t>(slot)] = 1.0;
    }

    static constexpr AD constant(double c) noexcept { return AD(c); }
    static constexpr AD variable(double v, int slot) noexcept { return AD(v, slot); }

    AD& operator+=(const AD& b) noexcept {
        value += b.value;
        for (int k = 0; k < M; ++k) d[k] += b.d[k];
        return *this;
    }
    AD& operator-=(const AD& b) noexcept {
        value -= b.value;
        for (int k = 0; k < M; ++k) d[k] -= b.d[k];
        return *this;
    }
    AD& operator*=(const AD& b) noexcept {
        for (int k = 0; k < M; ++k) d[k] = d[k] * b.value + value * b.d[k];
        value *= b.value;
        return *this;
    }
    AD& operator/=(const AD& b) noexcept {
        const double r = 1.0 / b.value;
        const double q = value * r;
        for (int k = 0; k < M; ++k) d[k] = (d[k] - q * b.d[k]) * r;
        value = q;
        return *this;
    }
    AD& operator+=(double c) noexcept {
        value += c;
        return *this;
    }
    AD& operator-=(double c) noexcept {
        value -= c;
        return *this;
    }
    AD& operator*=(double c) noexcept {
        value *= c;
        for (int k = 0; k < M; ++k) d[k] *= c;
        return *this;
    }
    AD& operator/=(double c) noexcept {
        const double r = 1.0 / c;
        value *= r;
        for (int k = 0; k < M; ++k) d[k] *= r;
        return *this;
    }
};

static_assert(std::is_trivially_copyable_v<AD<3>>);
static_assert(sizeof(AD<3>) == 4 * sizeof(double));

// ---- arithmetic ---------------------------------------------------------------------------------

template <int M>
inline AD<M> operator+(const AD<M>& a) noexcept {
    return a;
}
template <int M>
inline AD<M> operator-(const AD<M>& a) noexcept {
    AD<M> r;
    r.value = -a.value;
    for (int k = 0; k < M; ++k) r.d[k] = -a.d[k];
    return r;
}

template <int M>
inline AD<M> operator+(const AD<M>& a, const AD<M>& b) noexcept {
    AD<M> r;
    r.value = a.value + b.value;
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] + b.d[k];
    return r;
}
template <int M>
inline AD<M> operator-(const AD<M>& a, const AD<M>& b) noexcept {
    AD<M> r;
    r.value = a.value - b.value;
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] - b.d[k];
    return r;
}
template <int M>
inline AD<M> operator+(const AD<M>& a, double c) noexcept {
    AD<M> r = a;
    r.value += c;
    return r;
}
template <int M>
inline AD<M> operator+(double c, const AD<M>& a) noexcept {
    AD<M> r = a;
    r.value = c + a.value;
    return r;
}
template <int M>
inline AD<M> operator-(const AD<M>& a, double c) noexcept {
    AD<M> r = a;
    r.value -= c;
    return r;
}
template <int M>
inline AD<M> operator-(double c, const AD<M>& a) noexcept {
    AD<M> r;
    r.value = c - a.value;
    for (int k = 0; k < M; ++k) r.d[k] = -a.d[k];
    return r;
}

template <int M>
inline AD<M> operator*(const AD<M>& a, const AD<M>& b) noexcept {
    AD<M> r;
    r.value = a.value * b.value;
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * b.value + a.value * b.d[k];
    return r;
}
template <int M>
inline AD<M> operator*(const AD<M>& a, double c) noexcept {
    AD<M> r;
    r.value = a.value * c;
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * c;
    return r;
}
template <int M>
inline AD<M> operator*(double c, const AD<M>& a) noexcept {
    return a * c;
}

template <int M>
inline AD<M> operator/(const AD<M>& a, const AD<M>& b) noexcept {
    const double rb = 1.0 / b.value;
    AD<M> r;
    r.value = a.value * rb;
    for (int k = 0; k < M; ++k) r.d[k] = (a.d[k] - r.value * b.d[k]) * rb;
    return r;
}
template <int M>
inline AD<M> operator/(const AD<M>& a, double c) noexcept {
    const double rc = 1.0 / c;
    AD<M> r;
    r.value = a.value * rc;
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * rc;
    return r;
}
template <int M>
inline AD<M> operator/(double c, const AD<M>& b) noexcept {
    const double rb = 1.0 / b.value;
    AD<M> r;
    r.value = c * rb;
    for (int k = 0; k < M; ++k) r.d[k] = -r.value * b.d[k] * rb;
    return r;
}

// ---- comparisons: values only, derivatives play no part -----------------------------------------

template <int M>
inline bool operator==(const AD<M>& a, const AD<M>& b) noexcept {
    return a.value == b.value;
}
template <int M>
inline bool operator==(const AD<M>& a, double c) noexcept {
    return a.value == c;
}
template <int M>
inline std::partial_ordering operator<=>(const AD<M>& a, const AD<M>& b) noexcept {
    return a.value <=> b.value;
}
template <int M>
inline std::partial_ordering operator<=>(const AD<M>& a, double c) noexcept {
    return a.value <=> c;
}

// ---- math functions -----------------------------------------------------------------------------
// The std overloads stay visible for plain doubles inside namespace zan.
using std::exp;
using std::log;
using std::log10;
using std::pow;
using std::sqrt;

template <int M>
inline AD<M> exp(const AD<M>& a) noexcept {
    const double e = std::exp(a.value);
    AD<M> r;
    r.value = e;
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * e;
    return r;
}

template <int M>
inline AD<M> log(const AD<M>& a) noexcept {
    const double f = 1.0 / a.value;
    AD<M> r;
    r.value = std::log(a.value);
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * f;
    return r;
}

template <int M>
inline AD<M> log10(const AD<M>& a) noexcept {
    constexpr double kInvLn10 = 0.43429448190325176;
    const double f = (1.0 / a.value) * kInvLn10;
    AD<M> r;
    r.value = std::log(a.value) * kInvLn10;
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * f;
    return r;
}

template <int M>
inline AD<M> sqrt(const AD<M>& a) noexcept {
    const double s = std::sqrt(a.value);
    const double f = s > 0.0 ? 0.5 / s : 0.0;
    AD<M> r;
    r.value = s;
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * f;
    return r;
}

// a^p for a constant exponent; at a == 0 exactly the derivatives are 0 (no division by zero).
template <int M>
inline AD<M> pow(const AD<M>& a, double p) noexcept {
    const double v = std::pow(a.value, p);
    const double f = a.value != 0.0 ? p * v / a.value : 0.0;
    AD<M> r;
    r.value = v;
    for (int k = 0; k < M; ++k) r.d[k] = a.d[k] * f;
    return r;
}

// Straight line through (a, ya) and (b, yb) at x, without clamping. Abscissae closer than 1e-12 count
// as one point: the result is then a step (ya for x <= a, else yb) with zero derivatives.
template <int M>
inline AD<M> lerpAD(const AD<M>& x, double a, double b, double ya, double yb) noexcept {
    AD<M> r;
    if (std::fabs(b - a) < 1e-12) {
        r.value = x.value <= a ? ya : yb;
        return r;
    }
    const double s = (yb - ya) / (b - a);
    r.value = std::fma(x.value - a, s, ya);
    for (int k = 0; k < M; ++k) r.d[k] = x.d[k] * s;
    return r;
}

}  // namespace zan

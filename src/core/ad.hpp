#pragma once
// Forward-mode automatic differentiation: a value with M first derivatives held in place.
//
// AD<M> is the value followed by M derivative slots (M + 1 contiguous doubles, no heap). A double
// behaves as a constant (all derivatives 0); slot k of an independent variable is 1. Every operation
// is inline, allocates nothing and throws nothing; domain errors follow IEEE arithmetic.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cmath>
#include <compare>
#include <type_traits>

namespace zan {

namespace addetail {

// What a slot formula turns a double of the formula into: itself in the last odd slot, the same value
// in both lanes of a pair.
struct OneSlot {
    double operator()(double v) const noexcept { return v; }
};
#if defined(__SSE2__)
struct TwoSlots {
    __m128d operator()(double v) const noexcept { return _mm_set1_pd(v); }
};
#endif

// out[k] = f(s, in[k]...) for k < Count: two slots per SSE2 operation (each lane does the scalar
// operation, with its one rounding), the last of an odd count alone. `f` writes its formula once for
// double and __m128d operands; `s` brings its doubles to the operands' kind. Each slot is read before
// it is written, so `out` may be one of the inputs.
// Without SSE2 every slot is done alone, with the same operations.
template <int Count, class F, class... In>
inline void mapSlots(double* out, F f, const In*... in) noexcept {
#if defined(__SSE2__)
#pragma GCC unroll 16
    for (int k = 0; k + 2 <= Count; k += 2) _mm_storeu_pd(out + k, f(TwoSlots{}, _mm_loadu_pd(in + k)...));
    if constexpr (Count % 2 != 0) out[Count - 1] = f(OneSlot{}, in[Count - 1]...);
#else
#pragma GCC unroll 16
    for (int k = 0; k < Count; ++k) out[k] = f(OneSlot{}, in[k]...);
#endif
}

// out[0] = value, out[1 + k] = f(s, in[k]...) for the M derivatives of a record. The value and the
// first derivative are stored together and the other derivatives in pairs, so that every pair lies in
// one 16-byte half of the record, where copies and the other operations put theirs: a load of a pair
// then never spans two stores still on their way to memory.
template <int M, class F, class... In>
inline void mapDerivatives(double* out, double value, F f, const In*... in) noexcept {
    const double first = f(OneSlot{}, in[0]...);
#if defined(__SSE2__)
    _mm_storeu_pd(out, _mm_setr_pd(value, first));
#else
    out[0] = value;
    out[1] = first;
#endif
    mapSlots<M - 1>(out + 2, f, (in + 1)...);
}

}  // namespace addetail

template <int M>
struct AD {
    static_assert(M >= 1, "AD needs at least one derivative slot");
    static constexpr int size = M;

    double value = 0.0;
    std::array<double, M> d{};

    constexpr AD() noexcept = default;
    // A constant: value c, all derivatives 0.
    constexpr AD(double c) noexcept : value(c) {  // NOLINT(google-explicit-constructor)
        if (!std::is_constant_evaluated()) storeSlots(c, -1);
    }
    // An independent variable: value v, derivative 1 in `slot` (no slot when out of range).
    constexpr AD(double v, int slot) noexcept : value(v) {
        if (slot >= 0 && slot < M) d[static_cast<std::size_t>(slot)] = 1.0;
        if (!std::is_constant_evaluated()) storeSlots(v, slot);
    }

    static constexpr AD constant(double c) noexcept { return AD(c); }
    static constexpr AD variable(double v, int slot) noexcept { return AD(v, slot); }

    // The value and the derivatives as M + 1 consecutive doubles, for formulas that treat all alike.
    double* allSlots() noexcept {
        static_assert(sizeof(AD) == (M + 1) * sizeof(double), "no padding between the slots");
        return reinterpret_cast<double*>(this);
    }
    const double* allSlots() const noexcept { return reinterpret_cast<const double*>(this); }

    AD& operator+=(const AD& b) noexcept {
        addetail::mapSlots<M + 1>(
            allSlots(), [](auto, auto x, auto y) { return x + y; }, allSlots(), b.allSlots());
        return *this;
    }
    AD& operator-=(const AD& b) noexcept {
        addetail::mapSlots<M + 1>(
            allSlots(), [](auto, auto x, auto y) { return x - y; }, allSlots(), b.allSlots());
        return *this;
    }
    AD& operator*=(const AD& b) noexcept {
        const double v = value;
        const double bv = b.value;
        addetail::mapDerivatives<M>(
            allSlots(), v * bv, [v, bv](auto s, auto x, auto y) { return x * s(bv) + s(v) * y; }, d.data(),
            b.d.data());
        return *this;
    }
    AD& operator/=(const AD& b) noexcept {
        const double r = 1.0 / b.value;
        const double q = value * r;
        addetail::mapDerivatives<M>(
            allSlots(), q, [q, r](auto s, auto x, auto y) { return (x - s(q) * y) * s(r); }, d.data(),
            b.d.data());
        return *this;
    }
    AD& operator+=(double c) noexcept {
        addetail::mapDerivatives<M>(
            allSlots(), value + c, [](auto, auto x) { return x; }, d.data());
        return *this;
    }
    AD& operator-=(double c) noexcept {
        addetail::mapDerivatives<M>(
            allSlots(), value - c, [](auto, auto x) { return x; }, d.data());
        return *this;
    }
    AD& operator*=(double c) noexcept {
        addetail::mapSlots<M + 1>(
            allSlots(), [c](auto s, auto x) { return x * s(c); }, allSlots());
        return *this;
    }
    AD& operator/=(double c) noexcept {
        const double r = 1.0 / c;
        addetail::mapSlots<M + 1>(
            allSlots(), [r](auto s, auto x) { return x * s(r); }, allSlots());
        return *this;
    }

  private:
    // Stores the value v with derivative 1 in `slot` (none when out of range) and 0 elsewhere, in the
    // pairs the slot formulas read, so that no later load of a pair spans two stores.
    void storeSlots(double v, int slot) noexcept {
        std::array<double, M> slopes{};
        if (slot >= 0 && slot < M) slopes[static_cast<std::size_t>(slot)] = 1.0;
        addetail::mapDerivatives<M>(
            allSlots(), v, [](auto, auto x) { return x; }, slopes.data());
    }
};

static_assert(std::is_trivially_copyable_v<AD<3>>);
static_assert(std::is_standard_layout_v<AD<3>>);
static_assert(sizeof(AD<3>) == 4 * sizeof(double));

namespace addetail {

// r's derivatives: a's times f (r's value already set).
template <int M>
inline void scaledDerivatives(AD<M>& r, const AD<M>& a, double f) noexcept {
    mapDerivatives<M>(
        r.allSlots(), r.value, [f](auto s, auto x) { return x * s(f); }, a.d.data());
}

}  // namespace addetail

// ---- arithmetic ---------------------------------------------------------------------------------

template <int M>
inline AD<M> operator+(const AD<M>& a) noexcept {
    return a;
}
template <int M>
inline AD<M> operator-(const AD<M>& a) noexcept {
    AD<M> r;
    addetail::mapSlots<M + 1>(
        r.allSlots(), [](auto, auto x) { return -x; }, a.allSlots());
    return r;
}

template <int M>
inline AD<M> operator+(const AD<M>& a, const AD<M>& b) noexcept {
    AD<M> r;
    addetail::mapSlots<M + 1>(
        r.allSlots(), [](auto, auto x, auto y) { return x + y; }, a.allSlots(), b.allSlots());
    return r;
}
template <int M>
inline AD<M> operator-(const AD<M>& a, const AD<M>& b) noexcept {
    AD<M> r;
    addetail::mapSlots<M + 1>(
        r.allSlots(), [](auto, auto x, auto y) { return x - y; }, a.allSlots(), b.allSlots());
    return r;
}
// The sums and differences with a constant store the value with the first derivative (as
// mapDerivatives does), so that no later load of a pair spans two stores.
template <int M>
inline AD<M> operator+(const AD<M>& a, double c) noexcept {
    AD<M> r;
    addetail::mapDerivatives<M>(
        r.allSlots(), a.value + c, [](auto, auto x) { return x; }, a.d.data());
    return r;
}
template <int M>
inline AD<M> operator+(double c, const AD<M>& a) noexcept {
    AD<M> r;
    addetail::mapDerivatives<M>(
        r.allSlots(), c + a.value, [](auto, auto x) { return x; }, a.d.data());
    return r;
}
template <int M>
inline AD<M> operator-(const AD<M>& a, double c) noexcept {
    AD<M> r;
    addetail::mapDerivatives<M>(
        r.allSlots(), a.value - c, [](auto, auto x) { return x; }, a.d.data());
    return r;
}
template <int M>
inline AD<M> operator-(double c, const AD<M>& a) noexcept {
    AD<M> r;
    r.value = c - a.value;
    addetail::mapDerivatives<M>(
        r.allSlots(), r.value, [](auto, auto x) { return -x; }, a.d.data());
    return r;
}

template <int M>
inline AD<M> operator*(const AD<M>& a, const AD<M>& b) noexcept {
    AD<M> r;
    r.value = a.value * b.value;
    const double av = a.value;
    const double bv = b.value;
    addetail::mapDerivatives<M>(
        r.allSlots(), r.value, [av, bv](auto s, auto x, auto y) { return x * s(bv) + s(av) * y; }, a.d.data(),
        b.d.data());
    return r;
}
template <int M>
inline AD<M> operator*(const AD<M>& a, double c) noexcept {
    AD<M> r;
    addetail::mapSlots<M + 1>(
        r.allSlots(), [c](auto s, auto x) { return x * s(c); }, a.allSlots());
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
    const double q = r.value;
    addetail::mapDerivatives<M>(
        r.allSlots(), r.value, [q, rb](auto s, auto x, auto y) { return (x - s(q) * y) * s(rb); }, a.d.data(),
        b.d.data());
    return r;
}
template <int M>
inline AD<M> operator/(const AD<M>& a, double c) noexcept {
    const double rc = 1.0 / c;
    AD<M> r;
    addetail::mapSlots<M + 1>(
        r.allSlots(), [rc](auto s, auto x) { return x * s(rc); }, a.allSlots());
    return r;
}
template <int M>
inline AD<M> operator/(double c, const AD<M>& b) noexcept {
    const double rb = 1.0 / b.value;
    AD<M> r;
    r.value = c * rb;
    const double minusQ = -r.value;
    addetail::mapDerivatives<M>(
        r.allSlots(), r.value, [minusQ, rb](auto s, auto y) { return s(minusQ) * y * s(rb); }, b.d.data());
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
    addetail::scaledDerivatives(r, a, e);
    return r;
}

template <int M>
inline AD<M> log(const AD<M>& a) noexcept {
    const double f = 1.0 / a.value;
    AD<M> r;
    r.value = std::log(a.value);
    addetail::scaledDerivatives(r, a, f);
    return r;
}

template <int M>
inline AD<M> log10(const AD<M>& a) noexcept {
    constexpr double kInvLn10 = 0.43429448190325176;
    const double f = (1.0 / a.value) * kInvLn10;
    AD<M> r;
    r.value = std::log(a.value) * kInvLn10;
    addetail::scaledDerivatives(r, a, f);
    return r;
}

template <int M>
inline AD<M> sqrt(const AD<M>& a) noexcept {
    const double s = std::sqrt(a.value);
    const double f = s > 0.0 ? 0.5 / s : 0.0;
    AD<M> r;
    r.value = s;
    addetail::scaledDerivatives(r, a, f);
    return r;
}

// a^p for a constant exponent; at a == 0 exactly the derivatives are 0 (no division by zero).
template <int M>
inline AD<M> pow(const AD<M>& a, double p) noexcept {
    const double v = std::pow(a.value, p);
    const double f = a.value != 0.0 ? p * v / a.value : 0.0;
    AD<M> r;
    r.value = v;
    addetail::scaledDerivatives(r, a, f);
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
    addetail::scaledDerivatives(r, x, s);
    return r;
}

}  // namespace zan

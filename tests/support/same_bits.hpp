#pragma once
// Bit-for-bit equality of numbers and of values with derivatives (signed zeros and NaN payloads
// included), for checks that two evaluation paths give the very same results.
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/ad.hpp"

namespace zan::testing {

inline bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The same, except that any two NaNs match: the sign and payload of a NaN depend on the order in
// which the compiler takes the operands of an addition, which the language leaves open.
inline bool sameBitsOrBothNan(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || sameBits(a, b);
}

namespace detail {

// True when `same` holds for the values and for every derivative.
template <int M, class Same>
bool everyPart(const AD<M>& a, const AD<M>& b, Same same) {
    if (!same(a.value, b.value)) return false;
    for (int k = 0; k < M; ++k)
        if (!same(a.d[k], b.d[k])) return false;
    return true;
}

}  // namespace detail

template <int M>
bool sameBits(const AD<M>& a, const AD<M>& b) {
    return detail::everyPart(a, b, [](double x, double y) { return sameBits(x, y); });
}

template <int M>
bool sameBitsOrBothNan(const AD<M>& a, const AD<M>& b) {
    return detail::everyPart(a, b, [](double x, double y) { return sameBitsOrBothNan(x, y); });
}

}  // namespace zan::testing

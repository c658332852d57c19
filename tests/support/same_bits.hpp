#pragma once
// Bit-for-bit equality of numbers and of values with derivatives (signed zeros and NaN payloads
// included), for checks that two evaluation paths give the very same results.
#include <bit>
#include <cstdint>

#include "core/ad.hpp"

namespace zan::testing {

inline bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

template <int M>
bool sameBits(const AD<M>& a, const AD<M>& b) {
    if (!sameBits(a.value, b.value)) return false;
    for (int k = 0; k < M; ++k)
        if (!sameBits(a.d[k], b.d[k])) return false;
    return true;
}

}  // namespace zan::testing

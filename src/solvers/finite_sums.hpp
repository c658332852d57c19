#pragma once
// A quick test that a run of doubles holds no infinite or not-a-number value.
#include <cmath>
#include <cstddef>
#include <cstring>

namespace zan {

// Whether the n values are all finite, from sums over them: an infinite or not-a-number value makes
// its sum non-finite. Finite values whose sums overflow also give false, which callers take as "maybe
// not finite" (they only lose a shortcut).
inline bool sumsFinite(const double* v, std::size_t n) {
    using Pair = double __attribute__((vector_size(16)));  // two lanes: one packed add for both
    Pair s[4] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            Pair x;
            std::memcpy(&x, v + i + 2 * k, sizeof x);
            s[k] += x;
        }
    }
    double t = 0.0;
    for (; i < n; ++i) t += v[i];
    for (const Pair& x : s) t += x[0] + x[1];
    return std::isfinite(t);
}

}  // namespace zan

#pragma once
// The K-value of one K-value thermal component, on doubles or on values with derivatives: the
// deck's gas-phase check and the fluid evaluate the same form.
#include <cmath>

#include "core/fluid_spec.hpp"

namespace zan {

// Water's built-in vapour pressure (Pa) as an Antoine form in kelvin: p_w = A exp(-B / (T - C)).
inline constexpr double kWaterAntoineA = 11860091250.0;
inline constexpr double kWaterAntoineB = 3816.44;
inline constexpr double kWaterAntoineC = 46.12999999999997;

// K = (kv1 / p + kv2 p + kv3) exp(kv4 / (T - kv5)); a component without *KV1..*KV3 is water's
// vapour pressure over p when it is the water (`water`), else not volatile (0). Gaseous-only
// components have no K-value and are the caller's case.
template <class V>
V kvComponentKValue(const KvComponent& c, bool water, const V& p, const V& T) {
    using std::exp;
    if (c.kv1 == 0.0 && c.kv2 == 0.0 && c.kv3 == 0.0) {
        if (!water) return V(0.0);
        return (kWaterAntoineA / p) * exp(-kWaterAntoineB / (T - kWaterAntoineC));
    }
    return (c.kv1 / p + c.kv2 * p + c.kv3) * exp(c.kv4 / (T - c.kv5));
}

}  // namespace zan

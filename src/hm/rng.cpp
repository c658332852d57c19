/*
 * Turns the raw 64-bit outputs of next() into uniform, index and normal draws; rejected values are
 * drawn again, so one draw can consume several outputs.
 */
#include "hm/rng.hpp"

#include <cmath>

namespace zan::hm {

__extension__ typedef unsigned __int128 Uint128;

double Rng::uniform() {
    for (;;) {
        const double u = static_cast<double>(next()) * 0x1p-64;
        if (u < 1.0) return u;
    }
}

std::uint64_t Rng::index(std::uint64_t m) {
    if (m == 0) return 0;
    Uint128 product = static_cast<Uint128>(next()) * m;
    auto low = static_cast<std::uint64_t>(product);
    if (low < m) {
        // This is 2^64 mod m; redrawing while the low half lies below it makes all m results
        // equally likely. For m = 3 it is 1, so just low = 0 is redrawn.
        const std::uint64_t threshold = (0 - m) % m;
        while (low < threshold) {
            product = static_cast<Uint128>(next()) * m;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

double Rng::normal() {
    for (;;) {
        const double x = 2.0 * uniform() - 1.0;
        const double y = 2.0 * uniform() - 1.0;
        const double s = x * x + y * y;
        if (s > 0.0 && s <= 1.0) return y * std::sqrt(-2.0 * std::log(s) / s);
    }
}

}  // namespace zan::hm

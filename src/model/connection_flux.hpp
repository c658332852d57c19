#pragma once
// The flux record of one cell-to-cell connection: for every equation the flux from the connection's
// first cell (a) to its second cell (b) with its derivatives with respect to the primary variables of
// both cells. A row is one AD<2N> value: the flux, then N derivatives for cell a, then N for cell b.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/ad.hpp"

namespace zan {

template <int N>
struct ConnectionFlux {
    // A two-sided value: cell a's derivatives in slots 0..N-1, cell b's in slots N..2N-1.
    using Value = AD<2 * N>;

    std::array<Value, N> rows{};

    void clear() noexcept { rows.fill(Value{}); }

    double value(int equation) const noexcept { return rows[static_cast<std::size_t>(equation)].value; }
    // The N derivatives of one row with respect to cell a and to cell b.
    const double* firstCell(int equation) const noexcept {
        return rows[static_cast<std::size_t>(equation)].d.data();
    }
    const double* secondCell(int equation) const noexcept {
        return rows[static_cast<std::size_t>(equation)].d.data() + N;
    }
};

// What a connection between two cells that convert masses into different surface volumes (PVT
// regions with surface densities of their own) adds to its record: a component carried by a phase
// arrives downstream with the surface volume it left with, its mass times the ratio of the
// downstream cell's surface density to the upstream cell's.
template <int N>
struct CrossingTerms {
    using Value = AD<2 * N>;
    // Per component: that density ratio less 1, for what arrives in the first cell and in the second.
    std::array<double, N> intoFirst{};
    std::array<double, N> intoSecond{};
    // Added to the first cell's outflow rows, and to the flux that the second cell's rows take in.
    std::array<Value, N> first{};
    std::array<Value, N> second{};

    void clear() noexcept {
        first.fill(Value{});
        second.fill(Value{});
    }
};

namespace fluxdetail {

// True when the value and every derivative are 0.
template <int M>
bool exactlyZero(const AD<M>& v) noexcept {
    if (v.value != 0.0) return false;
#pragma GCC unroll 32
    for (int k = 0; k < M; ++k)
        if (v.d[static_cast<std::size_t>(k)] != 0.0) return false;
    return true;
}

// The bits of the derivatives of v or-ed together: every derivative is +0 or -0 exactly when this
// word without its sign bit is 0.
template <int M>
std::uint64_t slopeBits(const AD<M>& v) noexcept {
    std::uint64_t bits = 0;
#pragma GCC unroll 32
    for (int k = 0; k < M; ++k) bits |= std::bit_cast<std::uint64_t>(v.d[static_cast<std::size_t>(k)]);
    return bits;
}

// exactlyZero without branches: a double is +0 or -0 exactly when its bits without the sign are 0.
template <int M>
bool exactlyZeroBits(const AD<M>& v) noexcept {
    return ((slopeBits(v) | std::bit_cast<std::uint64_t>(v.value)) << 1) == 0;
}

// True when the value and every derivative are finite, without branches: a double is finite
// exactly when its exponent bits are not all set.
template <int M>
bool allFiniteBits(const AD<M>& v) noexcept {
    constexpr std::uint64_t exponent = 0x7FF0000000000000ULL;
    bool finite = (std::bit_cast<std::uint64_t>(v.value) & exponent) != exponent;
#pragma GCC unroll 32
    for (int k = 0; k < M; ++k)
        finite &= (std::bit_cast<std::uint64_t>(v.d[static_cast<std::size_t>(k)]) & exponent) != exponent;
    return finite;
}

// True when the value is exactly 1 and every derivative is +0 or -0.
template <int M>
bool exactlyOneBits(const AD<M>& v) noexcept {
    return v.value == 1.0 && (slopeBits(v) << 1) == 0;
}

}  // namespace fluxdetail

// What the phase advection of a connection flux reads of a cell's evaluated record, kept together:
// the connection pass then touches a few consecutive cache lines per cell, not a 2 KB record.
template <int N>
struct FluxCell {
    std::array<AD<N>, 3> rho{};                                         // phase densities
    std::array<AD<N>, 3> pressure{};                                    // phase pressures
    std::array<AD<N>, 3> mobility{};                                    // kr_j / mu_j
    std::array<std::array<AD<N>, static_cast<std::size_t>(N)>, 3> x{};  // mass fractions x[j][c]
    std::array<bool, 3> present{};
    // Bit j N + c set when x[j][c] and all its derivatives are 0 (component absent from the phase).
    std::uint64_t zeroFractions = 0;
    // Bit j N + c set when x[j][c] is exactly 1 without slopes (the phase's only component).
    std::uint64_t unitFractions = 0;
    static_assert(3 * N <= 64, "one bit per phase and component");

    template <class Props>
    void fill(const Props& p) noexcept {
        rho = p.phaseProps.rho;
        pressure = p.phasePressure;
        mobility = p.mobility;
        x = p.phaseProps.x;
        present = p.phaseProps.present;
        std::uint64_t zeros = 0;
        std::uint64_t units = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            for (std::size_t c = 0; c < static_cast<std::size_t>(N); ++c) {
                zeros |= static_cast<std::uint64_t>(fluxdetail::exactlyZeroBits(x[j][c])) << (j * N + c);
                units |= static_cast<std::uint64_t>(fluxdetail::exactlyOneBits(x[j][c])) << (j * N + c);
            }
        }
        zeroFractions = zeros;
        unitFractions = units;
    }

    // Bit c set when the mass fraction of component c in phase j is exactly 0 with all its derivatives.
    std::uint64_t phaseZeroFractions(std::size_t j) const noexcept {
        return (zeroFractions >> (j * N)) & ((std::uint64_t{1} << N) - 1);
    }
    // Bit c set when the mass fraction of component c in phase j is exactly 1 without slopes.
    std::uint64_t phaseUnitFractions(std::size_t j) const noexcept {
        return (unitFractions >> (j * N)) & ((std::uint64_t{1} << N) - 1);
    }
};

// The stored upwind direction of a phase (+1 first cell, -1 second) from the value of its potential:
// a zero potential makes the first cell upstream, a NaN the second. A frozen direction stays as it
// was; one not yet decided (0) is decided at first use. Returns whether the first cell is upstream.
inline bool decideDirection(double potential, bool frozen, std::int8_t& direction) noexcept {
    if (!frozen || direction == 0) direction = potential >= 0.0 ? 1 : -1;
    return direction > 0;
}

// The upwind directions of a connection's phases from the values of their potentials alone, as the
// connection flux decides them; a phase in neither cell keeps its entry.
template <int N>
inline void decideUpwind(const FluxCell<N>& fa, const FluxCell<N>& fb, double gravityHead,
                         bool absentPhaseProps, bool frozen, std::int8_t* direction) noexcept {
    for (std::size_t j = 0; j < 3; ++j) {
        const bool inA = fa.present[j];
        const bool inB = fb.present[j];
        if (!inA && !inB) continue;
        const double rho = (inA && inB) || absentPhaseProps ? (fa.rho[j].value + fb.rho[j].value) * 0.5
                           : inA                            ? fa.rho[j].value
                                                            : fb.rho[j].value;
        const double potential = (fa.pressure[j].value - fb.pressure[j].value) - rho * gravityHead;
        decideDirection(potential, frozen, direction[j]);
    }
}

// A quantity of one cell placed into the first (a) or second (b) half of a two-sided value.
template <int N>
inline AD<2 * N> onFirstCell(const AD<N>& v) noexcept {
    AD<2 * N> r(v.value);
    for (int k = 0; k < N; ++k) r.d[static_cast<std::size_t>(k)] = v.d[static_cast<std::size_t>(k)];
    return r;
}

template <int N>
inline AD<2 * N> onSecondCell(const AD<N>& v) noexcept {
    AD<2 * N> r(v.value);
    for (int k = 0; k < N; ++k) r.d[static_cast<std::size_t>(N + k)] = v.d[static_cast<std::size_t>(k)];
    return r;
}

// The quantity of cell a or cell b as chosen by `first`.
template <int N>
inline AD<2 * N> onCell(const AD<N>& v, bool first) noexcept {
    return first ? onFirstCell<N>(v) : onSecondCell<N>(v);
}

// ---- two-sided products with factors of one cell ----------------------------------------------------
// Each helper forms, slot by slot and in the same order of operations, what the general AD<2N>
// operators form from the lifted factors. A lifted factor holds +0 in every slot of the other cell,
// so the other cell's slots of such a product all hold one value: it is formed once. The loops are
// unrolled so that the few values of a connection stay in registers.

// A quantity of one cell (a when `first`) inside a two-sided computation: its derivatives by that
// cell, and the one value every slot of the other cell holds (+0 when lifted; -0 or NaN after products).
template <int N>
struct OnOneCell {
    AD<N> own;
    double other = 0.0;
    bool first = true;
};

// onCell(a, first) * onCell(b, first).
template <int N>
inline OnOneCell<N> productOnCell(const AD<N>& a, const AD<N>& b, bool first) noexcept {
    OnOneCell<N> r;
    r.own.value = a.value * b.value;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k)
        r.own.d[k] = a.d[k] * b.value + a.value * b.d[k];
    r.other = 0.0 * b.value + a.value * 0.0;
    r.first = first;
    return r;
}

// The same value times the constant c.
template <int N>
inline OnOneCell<N> scaled(const OnOneCell<N>& a, double c) noexcept {
    OnOneCell<N> r;
    r.own.value = a.own.value * c;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k) r.own.d[k] = a.own.d[k] * c;
    r.other = a.other * c;
    r.first = a.first;
    return r;
}

// The two-sided value of a.
template <int N>
inline AD<2 * N> lifted(const OnOneCell<N>& a) noexcept {
    const std::size_t own = a.first ? 0 : N;
    const std::size_t other = a.first ? N : 0;
    AD<2 * N> r(a.own.value);
    for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k) {
        r.d[own + k] = a.own.d[k];
        r.d[other + k] = a.other;
    }
    return r;
}

namespace onecell {

template <int N, bool First>
inline AD<2 * N> timesTwoSided(const OnOneCell<N>& a, const AD<2 * N>& p) noexcept {
    constexpr std::size_t own = First ? 0 : N;
    constexpr std::size_t other = First ? N : 0;
    const double otherTerm = a.other * p.value;
    AD<2 * N> r;
    r.value = a.own.value * p.value;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k) {
        r.d[own + k] = a.own.d[k] * p.value + a.own.value * p.d[own + k];
        r.d[other + k] = otherTerm + a.own.value * p.d[other + k];
    }
    return r;
}

template <int N, bool First>
inline AD<2 * N> timesOnCell(const AD<2 * N>& p, const AD<N>& x) noexcept {
    constexpr std::size_t own = First ? 0 : N;
    constexpr std::size_t other = First ? N : 0;
    const double otherTerm = p.value * 0.0;
    AD<2 * N> r;
    r.value = p.value * x.value;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k) {
        r.d[own + k] = p.d[own + k] * x.value + p.value * x.d[k];
        r.d[other + k] = p.d[other + k] * x.value + otherTerm;
    }
    return r;
}

}  // namespace onecell

// lifted(a) * p.
template <int N>
inline AD<2 * N> timesTwoSided(const OnOneCell<N>& a, const AD<2 * N>& p) noexcept {
    return a.first ? onecell::timesTwoSided<N, true>(a, p) : onecell::timesTwoSided<N, false>(a, p);
}

// p * onCell(x, first).
template <int N>
inline AD<2 * N> timesOnCell(const AD<2 * N>& p, const AD<N>& x, bool first) noexcept {
    return first ? onecell::timesOnCell<N, true>(p, x) : onecell::timesOnCell<N, false>(p, x);
}

// 0.5 * (onFirstCell(a) + onSecondCell(b)).
template <int N>
inline AD<2 * N> meanOfCells(const AD<N>& a, const AD<N>& b) noexcept {
    AD<2 * N> r;
    r.value = (a.value + b.value) * 0.5;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k) {
        r.d[k] = (a.d[k] + 0.0) * 0.5;
        r.d[N + k] = (0.0 + b.d[k]) * 0.5;
    }
    return r;
}

// onFirstCell(a) - onSecondCell(b) - c * m.
template <int N>
inline AD<2 * N> differenceOfCells(const AD<N>& a, const AD<N>& b, double c, const AD<2 * N>& m) noexcept {
    AD<2 * N> r;
    r.value = (a.value - b.value) - m.value * c;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k) {
        r.d[k] = (a.d[k] - 0.0) - m.d[k] * c;
        r.d[N + k] = (0.0 - b.d[k]) - m.d[N + k] * c;
    }
    return r;
}

// a /= AD<M>(1.0): the value stays, each derivative loses value * 0 (which turns -0 into +0 for a
// negative value and gives NaN for a non-finite one).
template <int M>
inline void divideByOne(AD<M>& a) noexcept {
    const double q = a.value * 0.0;
#pragma GCC unroll 32
    for (std::size_t k = 0; k < static_cast<std::size_t>(M); ++k) a.d[k] = a.d[k] - q;
}

// a += b, as AD's own operator forms it.
template <int M>
inline void addTo(AD<M>& a, const AD<M>& b) noexcept {
    a.value += b.value;
#pragma GCC unroll 32
    for (std::size_t k = 0; k < static_cast<std::size_t>(M); ++k) a.d[k] += b.d[k];
}

}  // namespace zan

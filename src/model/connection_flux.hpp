#pragma once
// The flux record of one cell-to-cell connection: for every equation the flux from the connection's
// first cell (a) to its second cell (b) with its derivatives with respect to the primary variables of
// both cells. A row is one AD<2N> value: the flux, then N derivatives for cell a, then N for cell b.
#include <array>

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

// What the phase advection of a connection flux reads of a cell's evaluated record, kept together:
// the connection pass then touches a few consecutive cache lines per cell, not a 2 KB record.
template <int N>
struct FluxCell {
    std::array<AD<N>, 3> rho{};                                         // phase densities
    std::array<AD<N>, 3> pressure{};                                    // phase pressures
    std::array<AD<N>, 3> mobility{};                                    // kr_j / mu_j
    std::array<std::array<AD<N>, static_cast<std::size_t>(N)>, 3> x{};  // mass fractions x[j][c]
    std::array<bool, 3> present{};

    template <class Props>
    void fill(const Props& p) noexcept {
        rho = p.phaseProps.rho;
        pressure = p.phasePressure;
        mobility = p.mobility;
        x = p.phaseProps.x;
        present = p.phaseProps.present;
    }
};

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

}  // namespace zan

#pragma once
// Test helpers for whole decks read through the case loader: the SI pressure factor, cell numbers of
// deck indices and tables of expected values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/case_spec.hpp"
#include "support/units.hpp"

namespace zan::testing {

// Pa per kPa, the pressure unit of SI decks, from the SI unit system itself.
inline const double kKpa = unitSystemOfKind(UnitSystem::SI).pressure;

// Cell number of 1-based deck indices on a grid whose layers are numbered from the top.
inline std::size_t cell(const CaseSpec& c, int i, int j, int k) {
    return static_cast<std::size_t>((i - 1) + c.grid.ni * ((j - 1) + c.grid.nj * (k - 1)));
}

// Element i of a vector, or NaN when the vector is shorter, so that a missing value fails its row.
template <class V>
double at(const V& values, std::size_t i) {
    return i < values.size() ? static_cast<double>(values[i]) : std::nan("");
}

struct Expected {
    const char* member;
    double actual;
    double expected;
};

// Relative agreement to 1e-9; an expected 0 must be met exactly.
inline void expectValues(const std::vector<Expected>& rows) {
    for (const Expected& row : rows) {
        EXPECT_NEAR(row.actual, row.expected, 1e-9 * std::abs(row.expected)) << row.member;
    }
}

}  // namespace zan::testing

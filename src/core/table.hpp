#pragma once
// Table records of the case: one curve y(x), a two-column table and a keyed family of curves.
#include <cstdint>
#include <string>
#include <vector>

namespace zan {

// One curve y(x); beyond the ends the end segment is extended when `extrapolate` is non-zero.
struct Table {
    std::vector<double> x;
    std::vector<double> y;
    std::int32_t extrapolate = 0;

    Table() = default;
    // Validating constructor used by the deck readers; takes both columns over.
    Table(std::vector<double>&& xs, std::vector<double>&& ys, std::int32_t extrapolateFlag,
          const std::string& name);
};

// Two columns without an end rule (PVT columns, depth tables and the like).
struct XYTable {
    std::vector<double> x;
    std::vector<double> y;
};

// A family of curves y(x) selected and blended by a key variable.
struct Table2D {
    std::int32_t keyIndex = -1;
    std::int32_t keyKind = 0;
    std::vector<double> keys;
    std::vector<std::vector<double>> x;
    std::vector<std::vector<double>> y;
    bool logInterpolation = false;
};

}  // namespace zan

#pragma once
// Hand-filled rock-fluid table sets and a small cartesian case for the end-point scaling and
// hysteresis set-up tests, with the grid and cell records built the way a run driver builds them.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/cell_static.hpp"

namespace zan::testcase {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Water-oil curves: SWL 0.15, SWCR 0.25, SWU 0.8, SOWCR 0.2, KRW 0.5, KRO 0.9; pcow from `pcFirst`
// (Pa) at the first row down to 0.
inline SatTable waterOilTable(double pcFirst = 4e4) {
    SatTable t;
    t.setSwt({0.15, 0.25, 0.5, 0.8}, {0.0, 0.0, 0.2, 0.5}, {0.9, 0.6, 0.1, 0.0},
             {pcFirst, 0.5 * pcFirst, 0.125 * pcFirst, 0.0});
    return t;
}

// waterOilTable with gas-oil curves: SGL 0, SGCR 0.05, SGU 0.65, SOGCR 0.2, KRG 0.7; pcog rising to
// `pcLast` (Pa) at the last row.
inline SatTable threePhaseTable(double pcowFirst = 4e4, double pcLast = 1e4) {
    SatTable t = waterOilTable(pcowFirst);
    t.setSgt({0.0, 0.05, 0.4, 0.65}, {0.0, 0.0, 0.3, 0.7}, {0.9, 0.7, 0.05, 0.0},
             {0.0, 0.1 * pcLast, 0.5 * pcLast, pcLast});
    return t;
}

// A row of `cells` cartesian cells (porosity 0.25, 100 mD) with one PVT region and the given tables.
inline CaseSpec rockFluidCase(std::int32_t cells, std::vector<SatTable> tables) {
    CaseSpec c = cartesian(cells, 1, 1, 10.0, 10.0, 2.0);
    c.satTables = std::move(tables);
    c.fluid.pvtRegions.resize(1);
    return c;
}

// One per-cell array of the case's size, every value `v`.
inline std::vector<double> filled(const CaseSpec& c, double v) {
    return std::vector<double>(static_cast<std::size_t>(c.grid.cellCount()), v);
}

struct BuiltCells {
    Grid grid;
    std::vector<CellStatic> cells;
};

inline BuiltCells buildCells(const CaseSpec& c) {
    BuiltCells b;
    buildGrid(c, b.grid);
    b.cells = buildCellStatic(c, b.grid);
    return b;
}

// The message of the runtime error that `run` raises, or "" when it returns normally.
template <class F>
std::string errorOf(F&& run) {
    try {
        run();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace zan::testcase

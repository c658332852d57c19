#pragma once
// Small hand-built cases for the well tests: block-centred, radial and hybrid-refined grids with their
// cell records, and well definitions as the deck reader leaves them (SI units, 0-based indices).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/unknown_layout.hpp"
#include "grid/build_grid.hpp"
#include "grid/build_grid_case.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "support/units.hpp"
#include "wells/well_builder.hpp"

namespace zan::wellstest {

inline constexpr double kMilliDarcy = zan::testing::kMd;  // m2
inline constexpr double kTwoPi = 6.283185307179586;

// A grid with the cell records the builder reads (only depths matter to it).
struct BuiltGrid {
    Grid grid;
    std::vector<CellStatic> cells;
};

inline BuiltGrid buildFor(const CaseSpec& c) {
    BuiltGrid b;
    buildGrid(c, b.grid);
    b.cells.resize(b.grid.activeCells.size());
    for (std::size_t a = 0; a < b.cells.size(); ++a) b.cells[a].depth = b.grid.centres[a][2];
    return b;
}

// A *CART grid of ni x nj x nk cells of dx x dy x dz (m), top at 1000 m, isotropic permeability.
inline CaseSpec cartesianCase(std::int32_t ni, std::int32_t nj, std::int32_t nk, double dx, double dy,
                              double dz, double perm = 100.0 * kMilliDarcy) {
    CaseSpec c = testcase::cartesian(ni, nj, nk, dx, dy, dz, 1000.0, perm);
    c.fluid.pvtRegions.resize(1);
    return c;
}

// A *RADIAL grid: inner radius rw, ring widths, sector angles (degrees) and layer thicknesses (m).
inline CaseSpec radialCase(double rw, const std::vector<double>& widths, const std::vector<double>& degrees,
                           const std::vector<double>& layers, double perm = 100.0 * kMilliDarcy) {
    CaseSpec c = testcase::radial(rw, widths, degrees, layers, perm);
    c.fluid.pvtRegions.resize(1);
    return c;
}

// One perforation line at 0-based (i, j, k) with factor `value`.
inline PerforationSpec perf(std::int32_t i, std::int32_t j, std::int32_t k, double value = 1.0) {
    PerforationSpec p;
    p.i = i;
    p.j = j;
    p.k = k;
    p.value = value;
    return p;
}

// A declared producer with a BHP constraint and the given lines in the given form.
inline WellSpec producer(const std::string& name, std::vector<PerforationSpec> lines,
                         std::int32_t mode = kPerfWellIndex) {
    WellSpec w;
    w.name = name;
    w.typed = true;
    w.injector = false;
    w.perforationMode = mode;
    w.perforations = std::move(lines);
    WellConstraint bhp;
    bhp.kind = WellControlType::Bhp;
    bhp.isMax = false;
    bhp.value = 1e7;
    w.constraints.push_back(bhp);
    return w;
}

// A declared water injector with a surface-water rate constraint.
inline WellSpec waterInjector(const std::string& name, std::vector<PerforationSpec> lines) {
    WellSpec w = producer(name, std::move(lines));
    w.injector = true;
    w.injectedFluid = "WATER";
    w.constraints.front().kind = WellControlType::Stw;
    w.constraints.front().isMax = true;
    return w;
}

// The layout of the unknowns the dispatcher builds for `c`, with the geochemistry equations of `geochem`.
inline UnknownLayout layoutOf(const CaseSpec& c, const GeochemStreamSource* geochem = nullptr) {
    return buildUnknownLayout(c, geochem ? geochem->transportedCount + geochem->kineticMinerals : 0);
}

// Builds one definition and returns its well; warnings go to `warnings`.
inline Well buildOne(const CaseSpec& c, const BuiltGrid& b, const WellSpec& spec,
                     std::vector<std::string>& warnings, const GeochemStreamSource* geochem = nullptr) {
    std::vector<Well> wells;
    buildWells(wells, c, layoutOf(c, geochem), {spec}, b.grid, b.cells, warnings, geochem);
    if (wells.size() != 1) throw std::logic_error("expected one well");
    return wells.front();
}

// The message of the error that building `spec` raises, or "" when it builds.
inline std::string buildError(const CaseSpec& c, const BuiltGrid& b, const WellSpec& spec,
                              const GeochemStreamSource* geochem = nullptr) {
    std::vector<std::string> warnings;
    try {
        buildOne(c, b, spec, warnings, geochem);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace zan::wellstest

#pragma once
// Hand-filled cases for the grid construction tests: block-centred and radial grids with uniform
// rock, in SI units as the deck reader leaves them.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/build_grid.hpp"

namespace zan::testcase {

inline constexpr double kMilliDarcy = 9.869233e-16;  // m2
inline constexpr double kFoot = 0.3048;              // m

// A *CART grid of ni x nj x nk cells of size dx x dy x dz (m) with its top at `top`, porosity 0.25
// and isotropic permeability `perm` (m2) in every cell.
inline CaseSpec cartesian(std::int32_t ni, std::int32_t nj, std::int32_t nk, double dx, double dy, double dz,
                          double top = 1000.0, double perm = 100.0 * kMilliDarcy) {
    CaseSpec c;
    GridSpec& g = c.grid;
    g.kind = zan::GridKind::Cartesian;
    g.ni = ni;
    g.nj = nj;
    g.nk = nk;
    const std::size_t n = static_cast<std::size_t>(ni) * nj * nk;
    g.di.assign(n, dx);
    g.dj.assign(n, dy);
    g.dk.assign(n, dz);
    g.dtop.assign(static_cast<std::size_t>(ni) * nj, top);
    g.porosity.assign(n, 0.25);
    g.active.assign(n, 1);
    g.permI.assign(n, perm);
    g.permJ.assign(n, perm);
    g.permK.assign(n, perm);
    return c;
}

// Turns a single-porosity grid description into a dual-porosity one (*DUALPOR or *DUALPERM):
// the rock arrays and the active flags are repeated for the fracture continuum, which follows the
// matrix layers.
inline void makeDualPorosity(GridSpec& gs, DualMode mode = DualMode::DualPor) {
    gs.dualMode = mode;
    for (auto* v : {&gs.porosity, &gs.permI, &gs.permJ, &gs.permK}) {
        const std::vector<double> copy = *v;
        v->insert(v->end(), copy.begin(), copy.end());
    }
    gs.active.resize(2 * gs.active.size(), 1);
}

// A *RADIAL grid: inner radius rw, ring widths `widths`, sector angles `degrees` and layer
// thicknesses `layers` (m), placed by *DEPTH at the top of cell (0, 0, 0); SI units (length factor 1).
inline CaseSpec radial(double rw, const std::vector<double>& widths, const std::vector<double>& degrees,
                       const std::vector<double>& layers, double perm = 100.0 * kMilliDarcy) {
    CaseSpec c;
    c.units = unitSystemOfKind(UnitSystem::SI);
    GridSpec& g = c.grid;
    g.kind = zan::GridKind::Radial;
    g.innerRadius = rw;
    g.ni = static_cast<std::int32_t>(widths.size());
    g.nj = static_cast<std::int32_t>(degrees.size());
    g.nk = static_cast<std::int32_t>(layers.size());
    const std::size_t n = widths.size() * degrees.size() * layers.size();
    for (std::size_t k = 0; k < layers.size(); ++k) {
        for (std::size_t j = 0; j < degrees.size(); ++j) {
            for (std::size_t i = 0; i < widths.size(); ++i) {
                g.di.push_back(widths[i]);
                g.dj.push_back(degrees[j] * c.units.length);
                g.dk.push_back(layers[k]);
            }
        }
    }
    g.hasDepth = true;
    g.depthAtTop = true;
    g.depth = 2000.0;
    g.porosity.assign(n, 0.2);
    g.active.assign(n, 1);
    g.permI.assign(n, perm);
    g.permJ.assign(n, perm);
    g.permK.assign(n, perm);
    return c;
}

// The message of the error that building the case's grid raises, or "" when it builds.
inline std::string buildError(const CaseSpec& c) {
    Grid g;
    try {
        buildGrid(c, g);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace zan::testcase

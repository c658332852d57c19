#pragma once
// Initial state of a K-value thermal run (*MODEL *KVTHERMAL): every active cell's pressure, overall
// mass fractions of the non-water components and specific enthalpy, from the user's arrays
// (*USER_INPUT) or from a water-oil vertical equilibrium (*VERTICAL). The phases carry the case's
// initial oil and gas compositions (*MFRAC_OIL, *MFRAC_GAS); the water phase is pure water.
#include <cstdint>
#include <functional>
#include <vector>

#include "fluids/kv_thermal_fluid.hpp"

namespace zan {

struct CaseSpec;
struct Grid;
struct CellStatic;
struct Table;

// The x at which a curve with increasing x and non-increasing y (pcow against Sw) takes the value v.
double lookupDescending(const Table& curve, double v);

// The fluid operations the initialisation needs, whatever the fluid's equation count.
struct KvInitFluid {
    int components = 0;
    // Liquid molar density (mol/m3) of component i at (p, T).
    std::function<double(int, double, double)> liquidMolarDensity;
    // A cell's primary variables from p, T, Sw, So, Sg and the oil and gas mole fractions.
    std::function<void(double, double, double, double, double, const double*, const double*, double*)>
        initialVariables;
};

// Oil and gas mole fractions of the initial phases from the case's mass fractions: the oil without
// water and gaseous-only components; each normalised, empty when it sums to 0 or less.
struct KvInitialCompositions {
    std::vector<double> oil;
    std::vector<double> gas;
};
KvInitialCompositions kvInitialCompositions(const CaseSpec& caseSpec);

// Writes N = components + 1 primary variables and one phase-state byte (0) per active cell.
// Throws std::runtime_error with the user message on bad initial conditions.
void initKvThermalCells(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                        const KvInitFluid& fluid, std::vector<double>& x, std::vector<std::uint8_t>& state);

template <int N>
void initKvThermal(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                   const KvThermalFluid<N>& fluid, std::vector<double>& x, std::vector<std::uint8_t>& state) {
    KvInitFluid f;
    f.components = fluid.numComponents();
    f.liquidMolarDensity = [&fluid](int i, double p, double T) {
        return fluid.liquidMolarDensity(i, AD<1>(p), AD<1>(T)).value;
    };
    f.initialVariables = [&fluid](double p, double T, double sw, double so, double sg, const double* xo,
                                  const double* yg,
                                  double* out) { fluid.initialVariables(p, T, sw, so, sg, xo, yg, out); };
    initKvThermalCells(caseSpec, grid, cells, f, x, state);
}

}  // namespace zan

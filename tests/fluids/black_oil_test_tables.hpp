#pragma once
// PVT regions for the black-oil fluid tests: the SPE1 (Odeh) tables typed from SPE1CASE1.DATA in
// FIELD units and converted to SI here, a small wet-gas table for vaporised oil, and thermal terms.
#include <array>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/pvt_tables.hpp"
#include "fluids/fluid_model.hpp"
#include "support/spe1_pvt.hpp"

namespace zan::fluidtest {

using namespace zan::testing;  // the SPE1 tables and unit factors

// Wet-gas rows in SI: p (Pa), saturated Rv, Bg, mu (Pa s), then Rv = 0 with its Bg and mu.
constexpr std::array<std::array<double, 7>, 3> kWetGasRows{{
    {100e5, 2.0e-5, 0.0115, 1.50e-5, 0.0, 0.0113, 1.45e-5},
    {200e5, 5.0e-5, 0.0060, 2.00e-5, 0.0, 0.0058, 1.90e-5},
    {300e5, 1.0e-4, 0.0043, 2.60e-5, 0.0, 0.0041, 2.40e-5},
}};

// SPE1 oil and water with the wet-gas table for vaporised oil.
inline PvtRegion wetGasRegion() {
    PvtRegion r = spe1Region();
    std::vector<std::vector<double>> rows;
    for (const auto& row : kWetGasRows) rows.emplace_back(row.begin(), row.end());
    r.wetGas.setPvtg(rows);
    return r;
}

// SPE1 with enthalpy tables, viscosity-temperature curves and thermal expansion of every phase.
inline PvtRegion thermalRegion() {
    PvtRegion r = spe1Region();
    r.thermal = true;
    r.waterEnthalpy = XYTable{{280.0, 350.0, 450.0}, {3e4, 3.2e5, 7.5e5}};
    r.oilEnthalpy = XYTable{{280.0, 400.0}, {1.5e4, 2.6e5}};
    r.gasEnthalpy = XYTable{{280.0, 330.0, 420.0}, {2.0e4, 1.3e5, 3.1e5}};
    r.waterViscosityT = XYTable{{290.0, 400.0}, {1.1e-3, 0.3e-3}};
    r.oilViscosityT = XYTable{{290.0, 350.0, 400.0}, {5e-3, 2e-3, 1e-3}};
    r.gasViscosityT = XYTable{{290.0, 400.0}, {1.5e-5, 2.0e-5}};
    r.waterReferenceViscosity = 0.9e-3;
    r.oilReferenceViscosity = 4e-3;
    r.gasReferenceViscosity = 1.6e-5;
    r.waterDensityT = r.oilDensityT = r.gasDensityT = true;
    r.waterExpansion = {300.0, 3e-4, 1e-6};
    r.oilExpansion = {300.0, 7e-4, 1e-6};
    r.gasExpansion = {300.0, 3e-3, 0.0};
    return r;
}

// The black-oil component list: WATER, OIL, GAS (with gas), then the chemical components.
inline std::vector<FluidComponent> blackOilComponents(bool gas,
                                                      const std::vector<std::string>& chemicals = {}) {
    std::vector<FluidComponent> c{{"WATER", 0.018015}, {"OIL", 0.0}};
    if (gas) c.push_back({"GAS", 0.0});
    for (const std::string& name : chemicals) c.push_back({name, 0.0});
    return c;
}

}  // namespace zan::fluidtest

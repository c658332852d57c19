#include "init/kv_thermal_init.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/table.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/hydrostatic_tables.hpp"
#include "init/initial_saturations.hpp"

namespace zan {

namespace {

// Mole fractions of mass fractions `w`; for the oil without water and gaseous-only components.
// Empty when nothing is left.
std::vector<double> moleFractions(const std::vector<KvComponent>& components, const std::vector<double>& w,
                                  bool oil) {
    std::vector<double> z(components.size(), 0.0);
    double sum = 0.0;
    for (std::size_t c = 0; c < components.size() && c < w.size(); ++c) {
        if (oil && (c == 0 || components[c].phaseKind == 2)) continue;
        if (!(w[c] > 0.0) || !(components[c].molarMass > 0.0)) continue;
        z[c] = w[c] / components[c].molarMass;
        sum += z[c];
    }
    if (!(sum > 0.0)) return {};
    for (double& v : z) v /= sum;
    return z;
}

// The user's arrays: pressure and saturations per cell.
void userInputPass(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                   const KvInitFluid& fluid, const KvInitialCompositions& comp, std::vector<double>& x) {
    const InitSpec& init = caseSpec.init;
    const auto n = static_cast<std::size_t>(fluid.components + 1);
    const std::vector<double> none(static_cast<std::size_t>(fluid.components), 0.0);
    const std::vector<double>& xo = comp.oil.empty() ? none : comp.oil;
    const std::vector<double>& yg = comp.gas.empty() ? none : comp.gas;
    for (std::size_t u = 0; u < grid.activeCells.size(); ++u) {
        const auto g = static_cast<std::size_t>(grid.activeCells[u]);
        if (g >= init.pressure.size())
            throw std::runtime_error("*KVTHERMAL *USER_INPUT needs *PRES for every cell");
        const auto given = [g](const std::vector<double>& a) { return g < a.size() && a[g] >= 0.0; };
        const double sw = g < init.sw.size() ? init.sw[g] : 0.0;
        const std::string bad =
            "*KVTHERMAL *USER_INPUT: saturations of cell " + std::to_string(u + 1) + " do not sum to 1";
        double so = 0.0, sg = 0.0;
        if (given(init.so) && given(init.sg)) {
            so = init.so[g];
            sg = init.sg[g];
        } else if (given(init.so)) {
            so = init.so[g];
            sg = 1.0 - sw - so;
            if (sg < -1e-12) throw std::runtime_error(bad);
        } else if (given(init.sg)) {
            sg = init.sg[g];
            so = 1.0 - sw - sg;
            if (so < -1e-12) throw std::runtime_error(bad);
        } else {
            so = 1.0 - sw;
            if (so < -1e-12) throw std::runtime_error(bad);
        }
        if (std::fabs(sw + so + sg - 1.0) > 1e-9) throw std::runtime_error(bad);
        if (so < 0.0) {
            so = 0.0;
            sg = std::max(sg, 0.0);
        } else if (sg < 0.0) {
            sg = 0.0;
        }
        if (so > 0.0 && comp.oil.empty())
            throw std::runtime_error("*KVTHERMAL: initial oil needs *MFRAC_OIL");
        if (sg > 0.0 && comp.gas.empty())
            throw std::runtime_error("*KVTHERMAL: initial gas needs *MFRAC_GAS");
        fluid.initialVariables(init.pressure[g], cells.at(u).temperature, sw, so, sg, xo.data(), yg.data(),
                               x.data() + u * n);
    }
}

// Water-oil vertical equilibrium without initial gas.
void verticalPass(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                  const KvInitFluid& fluid, const KvInitialCompositions& comp, std::vector<double>& x) {
    const InitSpec& given = caseSpec.init;
    if (given.threePhase && hasGasOilContact(given))
        throw std::runtime_error("*KVTHERMAL *VERTICAL: only *WATER_OIL (no initial gas cap)");
    if (comp.oil.empty()) throw std::runtime_error("*KVTHERMAL *VERTICAL: needs *MFRAC_OIL");

    // The equilibrium data without the gas-oil contact, which neither widens the tables nor applies.
    InitSpec init;
    init.refPressure = given.refPressure;
    init.refDepth = given.refDepth;
    init.wocDepth = given.wocDepth;
    const DepthRange range = regionDepthRange(init, cells, nullptr);
    PvtRegion noPvt;
    HydrostaticRegion region(init, noPvt, false, range.zMin, range.zMax);
    region.waterAtContact = false;  // the STARS rule: only depths below the contact are water

    XYTable temperatures;
    temperatures.x = given.tempvdDepths;
    temperatures.y = given.tempvdTemperatures;
    const auto temperatureAt = [&](double z) {
        return temperatures.x.empty() ? given.temperature : depthTableValue(temperatures, z);
    };
    const std::vector<KvComponent>& components = caseSpec.fluid.kvThermal.components;
    const std::vector<double>& xo = comp.oil;
    const auto waterGradient = [&](double z, double p) {
        return components[0].molarMass * fluid.liquidMolarDensity(0, p, temperatureAt(z)) * kStandardGravity;
    };
    const auto oilGradient = [&](double z, double p) {
        const double T = temperatureAt(z);
        double mass = 0.0, volume = 0.0;
        for (int i = 1; i < fluid.components; ++i) {
            const auto u = static_cast<std::size_t>(i);
            if (components[u].phaseKind != 1 || !(xo[u] > 0.0)) continue;
            mass += xo[u] * components[u].molarMass;
            volume += xo[u] / fluid.liquidMolarDensity(i, p, T);
        }
        return mass / volume * kStandardGravity;
    };

    const bool woc = hasWaterOilContact(init);
    if (woc && init.refDepth > init.wocDepth) {
        region.waterTable =
            integratePressureColumn(region.nodes, init.refDepth, init.refPressure, waterGradient);
        region.oilTable = integratePressureColumn(region.nodes, init.wocDepth,
                                                  region.waterPressure(init.wocDepth), oilGradient);
    } else {
        region.oilTable = integratePressureColumn(region.nodes, init.refDepth, init.refPressure, oilGradient);
        const double zwo = woc ? init.wocDepth : range.zMax;
        region.waterTable =
            integratePressureColumn(region.nodes, zwo, region.oilPressure(zwo), waterGradient);
    }

    const auto n = static_cast<std::size_t>(fluid.components + 1);
    const std::vector<double> noGas(static_cast<std::size_t>(fluid.components), 0.0);
    for (std::size_t u = 0; u < cells.size(); ++u) {
        const CellStatic& cell = cells[u];
        const SatTable& table = caseSpec.satTables.at(static_cast<std::size_t>(cell.rockType));
        const CellSaturations saturations(region, table, nullptr, cell.temperature);
        const SaturationPoint point = saturations.saturationsAt(cell.depth);
        const double sw = std::min(1.0, std::max(0.0, point.sw));
        fluid.initialVariables(point.pressure, cell.temperature, sw, 1.0 - sw, 0.0, xo.data(),
                               comp.gas.empty() ? noGas.data() : comp.gas.data(), x.data() + u * n);
    }
    static_cast<void>(grid);
}

}  // namespace

double lookupDescending(const Table& curve, double v) {
    return inversePcow(curve, v);
}

KvInitialCompositions kvInitialCompositions(const CaseSpec& caseSpec) {
    const KvComponentTable& table = caseSpec.fluid.kvThermal;
    return {moleFractions(table.components, table.oilMassFractions, true),
            moleFractions(table.components, table.gasMassFractions, false)};
}

void initKvThermalCells(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                        const KvInitFluid& fluid, std::vector<double>& x, std::vector<std::uint8_t>& state) {
    const auto n = static_cast<std::size_t>(fluid.components + 1);
    const std::size_t active = grid.activeCells.size();
    if (cells.size() != active) throw std::runtime_error("*KVTHERMAL: cell data size mismatch");
    x.assign(n * active, 0.0);
    state.assign(active, 0);
    const KvInitialCompositions comp = kvInitialCompositions(caseSpec);
    if (caseSpec.init.method == InitMethod::UserInput)
        userInputPass(caseSpec, grid, cells, fluid, comp, x);
    else
        verticalPass(caseSpec, grid, cells, fluid, comp, x);
}

}  // namespace zan

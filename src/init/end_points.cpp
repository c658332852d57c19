// Per-cell end points: table defaults, the deck's end-point arrays, the J-function capillary levels
// and the consistency checks of every active cell.
#include "init/end_points.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/case_cells.hpp"

namespace zan {

namespace {

// Leverett factor: turns a surface tension in mN/m times a J value into Pa for sqrt(phi / k[mD]).
constexpr double kJFunctionFactor = 31831.6;
// Permeability in mD per m2.
constexpr double kMilliDarcyPerM2 = 1.01325e15;

bool anyPresent(const std::array<std::vector<double>, kEndPointArrayCount>& arrays) {
    for (const std::vector<double>& a : arrays) {
        if (!a.empty()) return true;
    }
    return false;
}

// A per-cell array at position g (checked, so a short array fails instead of being read past its
// end); `fallback` when the keyword was not given.
double cellValue(const std::vector<double>& values, std::size_t g, double fallback) {
    return values.empty() ? fallback : values.at(g);
}

// The permeability that *PERMDIR selects for the J-function, in m2, at position g of the arrays.
double jFunctionPermeability(const CaseSpec& c, std::size_t g) {
    const GridSpec& gs = c.grid;
    switch (c.jFunctionPermDirection) {
        case JFunctionPermDirection::X:
            return cellValue(gs.permI, g, 0.0);
        case JFunctionPermDirection::Y:
            return cellValue(gs.permJ, g, 0.0);
        case JFunctionPermDirection::Z:
            return cellValue(gs.permK, g, 0.0);
        default:  // JFunctionPermDirection::XY
            return 0.5 * (cellValue(gs.permI, g, 0.0) + cellValue(gs.permJ, g, 0.0));
    }
}

// Whether `values` gives every active cell of `grid` a number.
bool everyActiveCellGiven(const std::vector<double>& values, const GridSpec& gs, const Grid& grid) {
    if (values.empty()) return false;
    for (std::size_t a = 0; a < grid.activeCells.size(); ++a) {
        const std::size_t at = caseCell(gs, grid, a);
        if (at >= values.size() || !std::isfinite(values[at])) return false;
    }
    return true;
}

std::string cellNumber(std::size_t g) {
    return std::to_string(g + 1);
}

}  // namespace

void applyJFunction(const CaseSpec& c, std::size_t g, std::size_t at, double porosity, const SatTable& table,
                    EndPoints& ep) {
    const JFunctionPhases phases = c.jFunctionPhases;
    if (phases == JFunctionPhases::Off) return;
    const double k = jFunctionPermeability(c, at) * kMilliDarcyPerM2;
    if (!(k > 0.0)) throw std::runtime_error("*JFUNC: zero permeability in cell " + cellNumber(g));
    const double f = std::pow(porosity, c.jFunctionAlpha) / std::pow(k, c.jFunctionBeta) * kJFunctionFactor;
    // The tables hold pc in Pa; dividing by the deck's pressure factor gives the J value as written.
    const double unit = c.units.pressure;
    if (phases == JFunctionPhases::Water || phases == JFunctionPhases::Both) {
        const double j0 = table.pcow.y.empty() ? 0.0 : table.pcow.y.front() / unit;
        if (j0 == 0.0)
            throw std::runtime_error("*JFUNC *WATER: the water-oil table needs J != 0 at its first row");
        ep[EndPoints::kPcw] = f * c.jFunctionTensionWater * j0;
    }
    if ((phases == JFunctionPhases::Gas || phases == JFunctionPhases::Both) && table.hasGasTable) {
        const double j1 = table.pcog.y.empty() ? 0.0 : table.pcog.y.back() / unit;
        if (j1 == 0.0)
            throw std::runtime_error("*JFUNC *GAS: the gas-oil table needs J != 0 at its last row");
        ep[EndPoints::kPcg] = f * c.jFunctionTensionGas * j1;
    }
}

std::vector<EndPoints> buildEndPoints(const CaseSpec& c, const Grid& grid,
                                      const std::vector<CellStatic>& cells) {
    const GridSpec& gs = c.grid;
    const ModelTraits& traits = modelTraits(c.fluid.modelKind);

    const bool hysteresisInput =
        c.hysteresis.active() || anyPresent(gs.imbibitionEndPoints) || !gs.imbibitionType.empty();
    if (hysteresisInput && !traits.hysteresis) {
        throw std::runtime_error(
            "*HYSTERESIS (*IMBTYPE, *ISWL ...) is supported with *MODEL *BLACKOIL and *OILWATER only");
    }
    const bool jFunction = c.jFunctionPhases != JFunctionPhases::Off;
    // *SWINIT scales each cell's PCW in the equilibration: the cells need their own end points.
    const bool initialWater = !c.init.swatinit.empty();
    if (initialWater && traits.driver != ModelFamily::BlackOil)
        throw std::runtime_error("*SWINIT is supported with *MODEL *BLACKOIL and *OILWATER only");
    // With *USER_INPUT the cells' *PCW must already hold the scaled capillary pressure (a restart
    // of an equilibrated case): there is no equilibration to fit it.
    if (initialWater && c.init.method != InitMethod::Vertical &&
        !everyActiveCellGiven(gs.endPoints[EndPoints::kPcw], gs, grid))
        throw std::runtime_error(
            "*SWINIT needs *VERTICAL equilibration (not *USER_INPUT), unless *PCW gives every cell its "
            "scaled capillary pressure");
    if (initialWater && c.init.swatinit.size() != static_cast<std::size_t>(caseCellCount(gs, grid)))
        throw std::runtime_error("*SWINIT holds " + std::to_string(c.init.swatinit.size()) +
                                 " values, the grid has " + std::to_string(gs.cellCount()) + " cells");
    if (!anyPresent(gs.endPoints) && !jFunction && !initialWater) return {};
    if (!traits.endPointScaling) {
        throw std::runtime_error(
            "end-point scaling (*SWL ... *PCG) and *JFUNC are supported with *MODEL *BLACKOIL, *OILWATER, "
            "*STEAM and *STARSCHEM only");
    }
    if (jFunction && (!gs.endPoints[EndPoints::kPcw].empty() || !gs.endPoints[EndPoints::kPcg].empty() ||
                      !gs.imbibitionEndPoints[EndPoints::kPcw].empty() ||
                      !gs.imbibitionEndPoints[EndPoints::kPcg].empty())) {
        throw std::runtime_error(
            "*JFUNC: the capillary pressure follows from the J-function; remove *PCW / *PCG (*IPCW / *IPCG)");
    }

    std::vector<EndPoints> result(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto g = static_cast<std::size_t>(grid.activeCells.at(i));
        const std::size_t at = caseCell(gs, grid, i);
        const SatTable& table = c.satTables.at(static_cast<std::size_t>(cells[i].rockType));

        EndPoints ep = EndPoints::ofTable(table);
        for (std::size_t k = 0; k < kEndPointArrayCount; ++k) {
            const std::vector<double>& values = gs.endPoints[k];
            if (values.empty()) continue;
            const double v = values.at(at);
            if (std::isfinite(v)) ep[k] = v;
        }
        applyJFunction(c, g, at, cells[i].porosity, table, ep);

        if (!(ep.swl() <= ep.swcr() + 1e-12 && ep.swcr() < ep.swu() && ep.swl() + ep.sowcr() < 1.0)) {
            throw std::runtime_error("end-point scaling: cell " + cellNumber(g) +
                                     " needs SWL <= SWCR < SWU and SWL + SOWCR < 1");
        }
        if (table.hasGasTable && !(ep.sgl() <= ep.sgcr() + 1e-12 && ep.sgcr() < ep.sgu() &&
                                   ep.swl() + ep.sgl() + ep.sogcr() < 1.0)) {
            throw std::runtime_error("end-point scaling: cell " + cellNumber(g) +
                                     " needs SGL <= SGCR < SGU and SWL + SGL + SOGCR < 1");
        }
        result[i] = ep;
    }
    return result;
}

}  // namespace zan

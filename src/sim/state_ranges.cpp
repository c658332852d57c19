// Once per accepted time step (and before the first), each cell's temperature and pressure are
// checked against the ranges of the property formulas its model evaluates, so that no state is
// carried on by a formula outside its range. The check reads the evaluated cells, not the kernels.
#include "sim/state_ranges.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "fluids/property_ranges.hpp"
#include "grid/grid.hpp"
#include "model/model_base.hpp"

namespace zan {

namespace {

std::string cellText(const ModelBase& m, std::size_t cell) {
    std::string text = "cell " + std::to_string(cell + 1);
    const Grid& g = m.grid;
    if (cell < g.activeCells.size() && g.nx > 0 && g.ny > 0) {
        const std::int64_t global = g.activeCells[cell];
        const std::int64_t layer = static_cast<std::int64_t>(g.nx) * g.ny;
        text += " (" + std::to_string(global % g.nx + 1) + "," + std::to_string(global / g.nx % g.ny + 1) +
                "," + std::to_string(global / layer + 1) + ")";
    }
    return text;
}

// True when some viscosity set takes the viscosity of water-class component i from the liquid-water
// formula: no positive *AVISC without tables, or a table whose first row gives it none.
bool starsViscosityFromIf97(const StarsChemSpec& stars, std::size_t i) {
    for (const StarsViscosityType& type : stars.viscosityTypes) {
        if (type.tables.empty()) {
            if (!(i < type.avisc.size() && type.avisc[i] > 0.0)) return true;
            continue;
        }
        for (const StarsViscosityTable& table : type.tables)
            if (table.viscosities.empty() || !(i < table.viscosities.front().size()) ||
                !(table.viscosities.front()[i] > 0.0))
                return true;
    }
    return false;
}

}  // namespace

void checkCellStateRanges(const ModelBase& m, const CaseSpec& c, const std::string& when) {
    using thermo::PropertyRange;
    const WaterStateRange states = modelTraits(c.fluid.modelKind).waterStates;
    // Which formulas the model evaluates in every cell (liquid water by region 1 whatever the
    // phase presence in the K-value and STARS-type fluids), and which only where the phase exists.
    bool liquidEverywhere = false;
    bool liquidWherePresent = false;
    bool steamWherePresent = false;
    bool co2 = false;
    if (states == WaterStateRange::WaterAndSteam) {
        liquidWherePresent = true;
        steamWherePresent = true;
    } else if (states == WaterStateRange::ByComponents) {
        // Each component input is empty outside its own family.
        const std::vector<KvComponent>& k = c.fluid.kvThermal.components;
        liquidEverywhere = !k.empty() && (!(k[0].molarDensity > 0.0) || !(k[0].liquidViscosityA > 0.0));
        const StarsChemSpec& stars = c.fluid.starsChem;
        for (std::size_t i = 0; i < stars.components.size(); ++i)
            if (stars.components[i].phaseClass == 0 &&
                (!(stars.components[i].molarDensity > 0.0) || starsViscosityFromIf97(stars, i)))
                liquidEverywhere = true;
    } else if (states == WaterStateRange::Co2Brine) {
        co2 = true;
    }
    // The wellbore model's steam, whatever the cells' fluid.
    for (const Well& well : m.wells)
        if (!well.wellboreOutside.empty())
            throw std::runtime_error("well '" + well.name + "' wellbore " + when + ": " +
                                     well.wellboreOutside);
    if (!liquidEverywhere && !liquidWherePresent && !steamWherePresent && !co2) return;

    const std::size_t n = static_cast<std::size_t>(m.layout().n);
    const std::vector<double>& x = m.primaryVariables();
    const std::size_t cells = std::min(m.evaluatedCells(), n > 0 ? x.size() / n : 0);
    const auto check = [&](std::size_t cell, PropertyRange range, double T, double p) {
        const std::string outside = thermo::stateOutsideRange(range, T, p);
        if (!outside.empty()) throw std::runtime_error(cellText(m, cell) + " " + when + ": " + outside);
    };
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const double p = x[cell * n];
        const double T = m.cellTemperature(cell);
        if (co2) check(cell, PropertyRange::Co2Table, T, p);
        if (liquidEverywhere || (liquidWherePresent && m.cellSaturation(cell, 0) > 0.0))
            check(cell, PropertyRange::If97Liquid, T, p);
        if (steamWherePresent && m.cellSaturation(cell, 2) > 0.0) check(cell, PropertyRange::If97Steam, T, p);
    }
    if (!co2) return;
    // A CO2 injector's stream is flashed at its injection temperature and bottom-hole pressure (at
    // least 1e5 Pa) for its rate conversion.
    for (const Well& well : m.wells) {
        if (!well.open || !well.injector || !(well.injection.size() > 1 && well.injection[1] > 0.0)) continue;
        const std::string outside =
            thermo::stateOutsideRange(PropertyRange::Co2Table, well.injTemperature, std::max(1e5, well.bhp));
        if (!outside.empty()) throw std::runtime_error("well '" + well.name + "' " + when + ": " + outside);
    }
}

}  // namespace zan

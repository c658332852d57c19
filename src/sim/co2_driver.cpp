// The parts of the CO2-storage run driver that do not depend on the number of equations per cell.
#include "sim/co2_driver.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/unit_factors.hpp"
#include "core/unknown_layout.hpp"
#include "fluids/co2_solubility.hpp"
#include "fluids/co2_table.hpp"
#include "fluids/helmholtz.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/run_options.hpp"

namespace zan {

namespace {

constexpr double kStockTankPressure = kStandardAtmosphere;
constexpr double kStockTankTemperature = kStandardTemperature;

}  // namespace

ModelOptions co2ModelOptions(const CaseSpec& caseSpec, const Grid& grid, const RunOptions& run,
                             bool thermal) {
    ModelOptions o = blackOilModelSetup(caseSpec, grid, run.developer).options;
    o.chop = true;
    o.diffusion = {caseSpec.fluid.diffusionWater, caseSpec.fluid.diffusionOil, caseSpec.fluid.diffusionGas};
    if (!thermal) {
        o.thermal = false;
        o.rockEnergyTables.clear();
    }
    return o;
}

std::string co2InPlaceLine(double brineMass, double co2Mass) {
    return "initial brine mass in place " + platform::formatDouble(brineMass, "%.9g") + " kg, CO2 " +
           platform::formatDouble(co2Mass, "%.9g") + " kg\n";
}

double co2BrineStockTankDensity(double s) {
    return 998.1077233654918 +
           1000.0 * s *
               (0.668 + 0.44 * s +
                1e-6 * (30.3975 - 243.18 * s +
                        kStandardTemperatureCelsius * (126.68 - 3300.0 * s - 1.317225 + 4.762275 * s)));
}

std::vector<Co2BrineRegion> co2RunRegions(const CaseSpec& caseSpec,
                                          const std::shared_ptr<thermo::Co2Table>& table,
                                          bool saltFreeVapour) {
    std::vector<Co2BrineRegion> regions = caseSpec.fluid.co2Regions;
    if (regions.empty()) throw std::runtime_error("CO2 storage fluid: no PVT region");
    const double co2Enthalpy =
        thermo::HelmholtzEos::co2().stateAtPT(kStockTankPressure, kStockTankTemperature, false).enthalpy;
    for (Co2BrineRegion& r : regions) {
        r.table = table;
        if (!r.table) throw std::runtime_error("Co2BrineModel: CO2 table missing");
        if (r.activityModel < 1 || r.activityModel > 3)
            throw std::runtime_error("CO2-brine activity model must be 1, 2 or 3");
        if (saltFreeVapour) r.saltFreeVapour = true;
        r.brineDensitySc = co2BrineStockTankDensity(r.salinity);
        r.co2DensitySc = table->interpolate(table->density, kStockTankTemperature, kStockTankPressure);
        r.co2EnthalpySc = co2Enthalpy;
    }
    return regions;
}

std::string co2FluidLine(const Co2BrineRegion& r, bool thermal) {
    return "CO2 storage: salinity " + platform::formatDouble(r.salinity, "%.6g") +
           " (NaCl mass fraction), dissolution " + (r.dissolution ? "on" : "off") + ", vaporisation " +
           (r.vaporisation ? "on" : "off") + ", activity model " + std::to_string(r.activityModel) +
           "; stock-tank densities brine " + platform::formatDouble(r.brineDensitySc, "%.6f") + " CO2 " +
           platform::formatDouble(r.co2DensitySc, "%.6f") + " kg/m3" +
           (thermal ? "; thermal (fluid energies from the CO2-brine property model)" : "") + "\n";
}

void co2UserInitialState(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                         const Co2BrineRegion& region, int n, std::vector<double>& x,
                         std::vector<std::uint8_t>& state) {
    const InitSpec& init = caseSpec.init;
    const std::size_t count = grid.activeCells.size();
    const auto stride = static_cast<std::size_t>(n);
    x.assign(count * stride, 0.0);
    state.assign(count, 0);
    for (std::size_t a = 0; a < count; ++a) {
        const auto g = static_cast<std::size_t>(grid.activeCells[a]);
        const std::string block = std::to_string(g + 1);
        const double p = init.pressure.at(g);
        const double sw = init.sw.empty() ? 1.0 : init.sw.at(g);
        x[a * stride] = p;
        if (!(sw >= 0.0 && sw <= 1.0))
            throw std::runtime_error("*USER_INPUT: S_w outside [0, 1] in block " + block);
        if (sw < 1.0) {
            x[a * stride + 1] = 1.0 - sw;
            state[a] = 0;
        } else if (!region.dissolution) {
            state[a] = 0;
        } else {
            const double r = init.rsw.empty() ? 0.0 : init.rsw.at(g);
            const double fraction =
                r * region.co2DensitySc / (r * region.co2DensitySc + region.brineDensitySc);
            const double saturated =
                thermo::saturatedCo2Fractions(region, cells[a].temperature, p).co2InBrine;
            if (fraction > 1.000000001 * saturated)
                throw std::runtime_error("*USER_INPUT: *RSW above saturation in block " + block);
            x[a * stride + 1] = fraction;
            state[a] = 1;
        }
    }
}

}  // namespace zan

#include "init/stars_init.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/case_spec.hpp"
#include "core/fluid_spec.hpp"
#include "core/if97.hpp"
#include "core/physical_constants.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/equilibration.hpp"
#include "init/hydrostatic_tables.hpp"
#include "init/initial_saturations.hpp"

namespace zan {

namespace {

constexpr int kStarsDepthSamples = 20;

// Liquid molar density of component i, mol/m3.
double componentMolarDensity(const StarsChemSpec& f, std::size_t i, double p, double t) {
    const StarsComponent& c = f.components[i];
    if (c.molarDensity > 0.0) {
        const double dp = p - f.referencePressure;
        const double dt = t - f.referenceTemperature;
        return c.molarDensity * std::exp(c.cp * dp - c.ct1 * dt - c.ct2 / 2.0 * dt * dt + c.cpt * dp * dt);
    }
    if (c.phaseClass == 0) return 1.0 / thermo::if97Region1(t, p).v / f.components.front().molarMass;
    return 1e-300;
}

// A phase composition: the given fractions when they sum above 0, else the first component of kind
// `fallbackKind` alone (none for -1); normalised.
std::vector<double> phaseComposition(const StarsChemSpec& f, const std::vector<double>& given,
                                     int fallbackKind) {
    const std::size_t n = f.components.size();
    std::vector<double> z(n, 0.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < n && i < given.size(); ++i) sum += given[i];
    if (sum > 0.0) {
        for (std::size_t i = 0; i < n && i < given.size(); ++i) z[i] = given[i];
    } else {
        for (std::size_t i = 0; i < n; ++i)
            if (f.components[i].phaseClass == fallbackKind) {
                z[i] = 1.0;
                break;
            }
    }
    sum = 0.0;
    for (const double v : z) sum += v;
    if (sum > 0.0)
        for (double& v : z) v /= sum;
    return z;
}

struct StarsPhases {
    std::vector<double> water;
    std::vector<double> oil;
    std::vector<double> gas;
};

// A cell's variables from its pressure and saturations.
void cellState(const StarsChemSpec& f, const StarsPhases& phases, double p, double t, double sw, double so,
               double sg, double* out, int n) {
    const std::size_t nc = f.components.size();
    std::vector<double> ww, wo;
    const double rhoW = starsLiquidDensity(f, phases.water, p, t, &ww);
    const double rhoO = starsLiquidDensity(f, phases.oil, p, t, &wo);
    std::vector<double> m(nc, 0.0);
    for (std::size_t i = 0; i < nc; ++i) m[i] = sw * rhoW * ww[i] + so * rhoO * wo[i];
    if (sg > 0.0) {
        double mass = 0.0;
        double moles = 0.0;
        for (std::size_t i = 0; i < nc; ++i) {
            mass += phases.gas[i] * f.components[i].molarMass;
            moles += phases.gas[i];
        }
        const double volume = kGasConstant * t * moles / p;
        const double rhoG = volume > 0.0 ? mass / volume : 0.0;
        if (mass > 0.0)
            for (std::size_t i = 0; i < nc; ++i)
                m[i] += sg * rhoG * f.components[i].molarMass * phases.gas[i] / mass;
    }
    double total = 0.0;
    for (const double v : m) total += v;
    out[0] = p;
    for (int c = 1; c < n; ++c)
        out[c] =
            total > 0.0 && static_cast<std::size_t>(c) < nc ? m[static_cast<std::size_t>(c)] / total : 0.0;
}

// A block saturation read from the user's array must be a saturation.
double checkedSaturation(const std::vector<double>& array, std::size_t g, const char* keyword) {
    const double v = array.at(g);
    if (!(v >= 0.0 && v <= 1.0))
        throw std::runtime_error(std::string("*MODEL *STARSCHEM: ") + keyword + " " + std::to_string(v) +
                                 " of cell " + std::to_string(g + 1) + " is outside [0, 1]");
    return v;
}

void blockPass(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
               const StarsChemSpec& f, const StarsPhases& phases, const std::vector<EndPoints>& endPoints,
               std::vector<double>& x, int n) {
    const InitSpec& init = caseSpec.init;
    const bool haveSw = !init.sw.empty();
    const bool haveSo = !init.so.empty();
    const bool haveSg = !init.sg.empty();
    const bool woc = hasWaterOilContact(init);
    for (std::size_t a = 0; a < grid.activeCells.size(); ++a) {
        const auto g = static_cast<std::size_t>(grid.activeCells[a]);
        const CellStatic& cell = cells.at(a);
        const double sw0 = haveSw ? checkedSaturation(init.sw, g, "*SW") : 0.0;
        const double so0 = haveSo ? checkedSaturation(init.so, g, "*SO") : 0.0;
        const double sg0 = haveSg ? checkedSaturation(init.sg, g, "*SG") : 0.0;
        const auto swcr = [&] {
            if (!endPoints.empty()) return endPoints.at(a).swcr();
            return caseSpec.satTables.at(static_cast<std::size_t>(cell.rockType)).swCritical;
        };
        double sw = 0.0, so = 0.0, sg = 0.0;
        if (haveSw && haveSo && haveSg) {
            const double s = sw0 + so0 + sg0;
            sw = s > 0.0 ? sw0 / s : 0.0;
            so = s > 0.0 ? so0 / s : 0.0;
            sg = s > 0.0 ? sg0 / s : 0.0;
        } else if (haveSw && haveSo) {
            sw = sw0;
            so = so0;
            sg = std::max(1.0 - sw0 - so0, 0.0);
        } else if (haveSw && haveSg) {
            sw = sw0;
            so = std::max(1.0 - sw0 - sg0, 0.0);
            sg = sg0;
        } else if (haveSo && haveSg) {
            sw = std::max(1.0 - so0 - sg0, 0.0);
            so = so0;
            sg = sg0;
        } else if (haveSw) {
            sw = sw0;
            so = 1.0 - sw0;
        } else if (haveSo) {
            sw = 1.0 - so0;
            so = so0;
        } else if (haveSg) {
            sw = swcr();
            so = std::max(1.0 - sw - sg0, 0.0);
            sg = sg0;
        } else if (woc && cell.depth > init.wocDepth) {
            sw = 0.9999;
            so = 1.0 - 0.9999;
        } else {
            sw = swcr();
            so = 1.0 - sw;
        }
        cellState(f, phases, init.pressure.at(g), cell.temperature, sw, so, sg,
                  &x.at(a * static_cast<std::size_t>(n)), n);
    }
}

void equilibriumRegion(const CaseSpec& caseSpec, const InitSpec& region, const Grid& grid,
                       const std::vector<CellStatic>& cells, const StarsChemSpec& f,
                       const StarsPhases& phases, const std::vector<EndPoints>& endPoints,
                       const std::vector<std::uint8_t>& mask, std::vector<double>& x, int n) {
    const std::size_t count = grid.activeCells.size();
    const bool average = region.depthAveraged;
    double zMin = region.refDepth;
    double zMax = region.refDepth;
    double tSum = 0.0;
    std::size_t members = 0;
    for (std::size_t a = 0; a < count; ++a) {
        if (mask[a] == 0) continue;
        const double half = average ? grid.extents.at(a)[2] / 2 : 0.0;
        zMin = std::min(zMin, cells.at(a).depth - half);
        zMax = std::max(zMax, cells.at(a).depth + half);
        tSum += cells.at(a).temperature;
        ++members;
    }
    const bool woc = hasWaterOilContact(region);
    if (woc) {
        zMin = std::min(zMin, region.wocDepth);
        zMax = std::max(zMax, region.wocDepth);
    }
    const double tr = tSum / static_cast<double>(members);

    // Oil-water columns: the record's gas data play no part.
    InitSpec record = region;
    record.datumPhase = DatumPhase::Oil;
    record.gocDepth = kNoGasOilContact;
    const PvtRegion pvt;
    HydrostaticRegion tables(record, pvt, false, zMin - 1.0, zMax + 1.0);
    const auto water = [&](double, double p) {
        return starsLiquidDensity(f, phases.water, p, tr, nullptr) * kStandardGravity;
    };
    const auto oil = [&](double, double p) {
        return starsLiquidDensity(f, phases.oil, p, tr, nullptr) * kStandardGravity;
    };
    integrateWaterOilColumns(tables, region, woc, water, oil);

    const InitSpec& init = caseSpec.init;
    for (std::size_t a = 0; a < count; ++a) {
        if (mask[a] == 0) continue;
        const CellStatic& cell = cells.at(a);
        const auto g = static_cast<std::size_t>(grid.activeCells[a]);
        const SatTable& table = caseSpec.satTables.at(static_cast<std::size_t>(cell.rockType));
        const EndPoints* ep = endPoints.empty() ? nullptr : &endPoints.at(a);
        double sw = 0.0;
        if (!init.sw.empty()) {
            sw = init.sw.at(g);
        } else if (!init.so.empty()) {
            sw = 1.0 - init.so.at(g);
        } else {
            const CellSaturations sat(tables, table, ep, cell.temperature);
            if (average) {
                const double h = grid.extents.at(a)[2];
                double sum = 0.0;
                for (int j = 0; j < kStarsDepthSamples; ++j)
                    sum += sat.saturationsAt(cell.depth - h / 2 + (j + 0.5) * h / kStarsDepthSamples).sw;
                sw = sum / kStarsDepthSamples;
            } else {
                sw = sat.saturationsAt(cell.depth).sw;
            }
        }
        sw = std::min(1.0, std::max(0.0, sw));
        const double p =
            sw >= 0.999999999999 ? tables.waterPressure(cell.depth) : tables.oilPressure(cell.depth);
        cellState(f, phases, p, cell.temperature, sw, 1.0 - sw, 0.0, &x.at(a * static_cast<std::size_t>(n)),
                  n);
    }
}

}  // namespace

double starsLiquidDensity(const StarsChemSpec& fluid, const std::vector<double>& z, double p, double t,
                          std::vector<double>* massFractions) {
    const std::size_t n = fluid.components.size();
    double mass = 0.0;
    double volume = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mass += z[i] * fluid.components[i].molarMass;
        if (z[i] > 0.0) volume += z[i] / componentMolarDensity(fluid, i, p, t);
    }
    if (massFractions != nullptr) {
        massFractions->assign(n, 0.0);
        if (mass > 0.0)
            for (std::size_t i = 0; i < n; ++i)
                (*massFractions)[i] = fluid.components[i].molarMass * z[i] / mass;
    }
    return volume > 0.0 ? mass / volume : 0.0;
}

void initStarsChem(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                   const StarsChemSpec& fluid, std::vector<double>& x, std::vector<std::uint8_t>& state,
                   const std::vector<EndPoints>& endPoints) {
    const std::size_t count = grid.activeCells.size();
    const int n = static_cast<int>(fluid.components.size());
    x.assign(count * static_cast<std::size_t>(n), 0.0);
    state.assign(count, 0);
    const StarsPhases phases{phaseComposition(fluid, fluid.waterMassFractions, 0),
                             phaseComposition(fluid, fluid.oilMassFractions, 1),
                             phaseComposition(fluid, fluid.gasMassFractions, -1)};
    const InitSpec& init = caseSpec.init;
    if (init.method == InitMethod::UserInput && init.pressure.empty())
        throw std::runtime_error("*MODEL *STARSCHEM *VERTICAL *OFF: *PRES is required");
    if (!init.pressure.empty()) {
        blockPass(caseSpec, grid, cells, fluid, phases, endPoints, x, n);
        return;
    }

    // The grid description holds *EQLTYPE minus 1; region r is the deck's value.
    const std::vector<std::int32_t>& eqlType = caseSpec.grid.equilRegion;
    const std::size_t regions = init.regions.size();
    std::vector<std::uint8_t> covered(count, 0);
    for (std::size_t r = 0; r <= regions; ++r) {
        std::vector<std::uint8_t> mask(count, 0);
        bool any = false;
        for (std::size_t a = 0; a < count; ++a) {
            const std::int64_t value =
                eqlType.empty()
                    ? 0
                    : static_cast<std::int64_t>(eqlType.at(static_cast<std::size_t>(grid.activeCells[a]))) +
                          1;
            if (value != static_cast<std::int64_t>(r)) continue;
            mask[a] = 1;
            any = true;
        }
        if (!any) continue;
        const InitSpec record = r == 0 ? init : regionRecord(init, init.regions[r - 1]);
        equilibriumRegion(caseSpec, record, grid, cells, fluid, phases, endPoints, mask, x, n);
        for (std::size_t a = 0; a < count; ++a) covered[a] = covered[a] || mask[a];
    }
    for (std::size_t a = 0; a < count; ++a)
        if (covered[a] == 0)
            throw std::runtime_error("*EQLTYPE: cell " + std::to_string(grid.activeCells[a] + 1) +
                                     " has no equilibration data");
}

}  // namespace zan

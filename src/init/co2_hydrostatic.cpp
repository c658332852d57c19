// The brine and CO2 pressure columns of a CO2-storage case, integrated by fourth-order Runge-Kutta
// on the 2001 depth nodes of the equilibration tables, and the initial state of every cell.
#include "init/co2_hydrostatic.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "core/case_spec.hpp"
#include "fluids/co2_brine_properties.hpp"
#include "fluids/co2_table.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/hydrostatic_tables.hpp"

namespace zan {

namespace {

using Density = std::function<double(double z, double p)>;

// A pressure table through (z0, p0) of a fluid of the given density.
std::vector<double> pressureColumn(const std::vector<double>& nodes, const Density& density, double z0,
                                   double p0) {
    return integratePressureColumn(nodes, z0, p0,
                                   [&](double z, double p) { return density(z, p) * kStandardGravity; });
}

}  // namespace

double co2InitialTemperature(const CaseSpec& caseSpec, double z) {
    const InitSpec& init = caseSpec.init;
    const std::vector<double>& depths = init.tempvdDepths;
    const std::vector<double>& temperatures = init.tempvdTemperatures;
    if (depths.empty() || temperatures.size() != depths.size()) return init.temperature;
    if (z <= depths.front()) return temperatures.front();
    if (z >= depths.back()) return temperatures.back();
    const std::size_t i =
        static_cast<std::size_t>(std::upper_bound(depths.begin(), depths.end(), z) - depths.begin());
    const double f = (z - depths[i - 1]) / (depths[i] - depths[i - 1]);
    return (1.0 - f) * temperatures[i - 1] + f * temperatures[i];
}

void initHydrostaticCo2(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                        const Co2BrineRegion& region, int unknowns, std::vector<double>& x,
                        std::vector<std::uint8_t>& states) {
    const InitSpec& init = caseSpec.init;
    const std::size_t n = grid.activeCells.size();
    const bool contact = hasGasOilContact(init);
    const double goc = init.gocDepth;

    // Depth range: the reference depth, the cells and the contact, widened by 1 m.
    double zMin = init.refDepth, zMax = init.refDepth;
    for (std::size_t a = 0; a < n; ++a) {
        zMin = std::min(zMin, cells[a].depth);
        zMax = std::max(zMax, cells[a].depth);
    }
    if (contact) {
        zMin = std::min(zMin, goc);
        zMax = std::max(zMax, goc);
    }
    zMin -= 1.0;
    zMax += 1.0;
    std::vector<double> nodes(kDepthNodes);
    for (int i = 0; i < kDepthNodes; ++i)
        nodes[static_cast<std::size_t>(i)] = zMin + (zMax - zMin) * i / kDepthIntervals;

    const double salinity = region.salinity;
    const Density brine = [&](double z, double p) {
        const double t = co2InitialTemperature(caseSpec, z);
        return thermo::brineDensity(t, p, salinity, thermo::pureWaterDensity(t, p));
    };
    const thermo::Co2Table& table = *region.table;
    const Density co2 = [&](double z, double p) {
        return table.interpolate(table.density, co2InitialTemperature(caseSpec, z), p);
    };

    std::vector<double> brineTable, co2Table;
    if (!contact) {
        brineTable = pressureColumn(nodes, brine, init.refDepth, init.refPressure);
    } else if (goc > init.refDepth) {
        co2Table = pressureColumn(nodes, co2, init.refDepth, init.refPressure);
        brineTable = pressureColumn(nodes, brine, goc, lookupDepthTable(zMin, zMax, co2Table, goc));
    } else {
        brineTable = pressureColumn(nodes, brine, init.refDepth, init.refPressure);
        co2Table = pressureColumn(nodes, co2, goc, lookupDepthTable(zMin, zMax, brineTable, goc));
    }

    const auto stride = static_cast<std::size_t>(unknowns);
    x.assign(n * stride, 0.0);
    states.assign(n, 0);
    const std::uint8_t brineState = region.dissolution ? 1 : 0;
    for (std::size_t a = 0; a < n; ++a) {
        const double z = cells[a].depth;
        if (contact && z < goc) {
            x[a * stride] = lookupDepthTable(zMin, zMax, co2Table, z);
            x[a * stride + 1] =
                1.0 - caseSpec.satTables.at(static_cast<std::size_t>(cells[a].rockType)).swConnate;
            states[a] = 0;
        } else {
            x[a * stride] = lookupDepthTable(zMin, zMax, brineTable, z);
            states[a] = brineState;
        }
    }
}

}  // namespace zan

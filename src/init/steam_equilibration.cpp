#include "init/steam_equilibration.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/case_spec.hpp"
#include "core/if97.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/equilibration.hpp"
#include "init/hydrostatic_tables.hpp"
#include "init/initial_saturations.hpp"

namespace zan {

namespace {

constexpr int kDepthAverageSamples = 20;
// Cells closer in depth than this give one point of the temperature profile.
constexpr double kSameDepth = 0.001;  // m

// The region's initial temperature against depth.
class TemperatureProfile {
  public:
    TemperatureProfile(const InitSpec& init, const std::vector<CellStatic>& cells,
                       const std::vector<std::uint8_t>* mask)
        : init(init) {
        if (init.cellTemperature.empty()) return;
        std::vector<std::pair<double, double>> points;
        for (std::size_t a = 0; a < cells.size(); ++a) {
            if (mask != nullptr && mask->at(a) == 0) continue;
            points.emplace_back(cells[a].depth, cells[a].temperature);
        }
        std::sort(points.begin(), points.end());
        for (std::size_t i = 0; i < points.size();) {
            std::size_t j = i;
            double sum = 0.0;
            while (j < points.size() && points[j].first - points[i].first < kSameDepth)
                sum += points[j++].second;
            depths.push_back(points[i].first);
            temperatures.push_back(sum / static_cast<double>(j - i));
            i = j;
        }
        perCell = !depths.empty();
    }

    double at(double z) const {
        if (perCell) {
            if (z <= depths.front()) return temperatures.front();
            if (z >= depths.back()) return temperatures.back();
            const auto k =
                static_cast<std::size_t>(std::upper_bound(depths.begin(), depths.end(), z) - depths.begin());
            // The nearer of the two points around z; the deeper one when both are equally near.
            return z - depths[k - 1] < depths[k] - z ? temperatures[k - 1] : temperatures[k];
        }
        const std::vector<double>& zs = init.tempvdDepths;
        const std::vector<double>& ts = init.tempvdTemperatures;
        if (zs.empty()) return init.temperature;
        if (z <= zs.front()) return ts.front();
        if (z >= zs.back()) return ts.back();
        const auto k = static_cast<std::size_t>(std::upper_bound(zs.begin(), zs.end(), z) - zs.begin());
        return ts[k - 1] + (ts[k] - ts[k - 1]) * (z - zs[k - 1]) / (zs[k] - zs[k - 1]);
    }

  private:
    const InitSpec& init;
    bool perCell = false;
    std::vector<double> depths;
    std::vector<double> temperatures;
};

}  // namespace

double equilibriumSaturation(const HydrostaticRegion& tables, const SatTable& table,
                             const EndPoints* cellEndPoints, double z, double t) {
    return CellSaturations(tables, table, cellEndPoints, t).saturationsAt(z).sw;
}

void equilibrateSteamRegion(const CaseSpec& caseSpec, const InitSpec& region, const Grid& grid,
                            const std::vector<CellStatic>& cells, const SteamFluid<3>& fluid,
                            const std::vector<EndPoints>& endPoints, const std::vector<std::uint8_t>* mask,
                            std::int32_t pvtRegion, std::vector<double>& x) {
    const PvtRegion& pvt = fluid.pvtRegions().at(static_cast<std::size_t>(pvtRegion));
    const std::size_t n = grid.activeCells.size();
    const bool average = region.depthAveraged;

    // Depth range: the datum, the cells (their whole thickness when averaged) and the contact.
    double zMin = region.refDepth;
    double zMax = region.refDepth;
    for (std::size_t a = 0; a < n; ++a) {
        if (mask != nullptr && mask->at(a) == 0) continue;
        const double half = average ? grid.extents.at(a)[2] / 2 : 0.0;
        zMin = std::min(zMin, cells.at(a).depth - half);
        zMax = std::max(zMax, cells.at(a).depth + half);
    }
    const bool woc = hasWaterOilContact(region);
    if (woc) {
        zMin = std::min(zMin, region.wocDepth);
        zMax = std::max(zMax, region.wocDepth);
    }
    zMin -= 1.0;
    zMax += 1.0;

    // Gas data play no part: the tables' record is oil-water whatever the datum phase says.
    InitSpec record = region;
    record.datumPhase = DatumPhase::Oil;
    record.gocDepth = kNoGasOilContact;
    HydrostaticRegion tables(record, pvt, false, zMin, zMax);
    tables.waterAtContact = false;  // the STARS rule: only depths below the contact are water

    const TemperatureProfile temperature(region, cells, mask);
    const auto water = [&](double z, double p) {
        return kStandardGravity / thermo::if97Region1(temperature.at(z), p).v;
    };
    const auto oil = [&](double z, double p) {
        AD<3> rho, mu, u;
        SteamFluid<3>::oilProperties(pvt, AD<3>(p), AD<3>(temperature.at(z)), rho, mu, u);
        return kStandardGravity * rho.value;
    };
    integrateWaterOilColumns(tables, region, woc, water, oil);

    const InitSpec& init = caseSpec.init;
    for (std::size_t a = 0; a < n; ++a) {
        if (mask != nullptr && mask->at(a) == 0) continue;
        const CellStatic& cell = cells.at(a);
        const auto g = static_cast<std::size_t>(grid.activeCells[a]);
        const double z = cell.depth;
        double p = tables.oilPressure(z);
        double sw = 0.0;
        if (!init.sw.empty() || !init.so.empty()) {
            sw = !init.sw.empty() ? init.sw.at(g) : 1.0 - init.so.at(g);
            if (1.0 - sw <= 0.0) p = tables.waterPressure(z);
        } else {
            const SatTable& table = caseSpec.satTables.at(static_cast<std::size_t>(cell.rockType));
            const EndPoints* ep = endPoints.empty() ? nullptr : &endPoints.at(a);
            const CellSaturations sat(tables, table, ep, cell.temperature);
            if (average) {
                const double h = grid.extents.at(a)[2];
                double sum = 0.0;
                for (int j = 0; j < kDepthAverageSamples; ++j)
                    sum += sat.saturationsAt(z - h / 2 + (j + 0.5) * h / kDepthAverageSamples).sw;
                sw = sum / kDepthAverageSamples;
            } else {
                sw = sat.saturationsAt(z).sw;
            }
        }
        x.at(3 * a) = p;
        x.at(3 * a + 1) = std::min(1.0, std::max(0.0, sw));
    }
}

void equilibrateSteam(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                      const SteamFluid<3>& fluid, const std::vector<EndPoints>& endPoints,
                      std::vector<double>& x, std::vector<std::uint8_t>& states) {
    const std::size_t n = grid.activeCells.size();
    x.assign(3 * n, 0.0);
    states.assign(n, 0);
    const std::vector<std::int32_t>& eqlType = caseSpec.grid.equilRegion;
    if (eqlType.empty()) {
        if (n == 0) return;
        equilibrateSteamRegion(caseSpec, caseSpec.init, grid, cells, fluid, endPoints, nullptr,
                               cells.at(0).pvtRegion, x);
        return;
    }
    // The grid description holds *EQLTYPE minus 1; the region number here is the deck's value.
    const auto regionCount = static_cast<std::int64_t>(caseSpec.init.regions.size());
    std::vector<std::int64_t> regionOf(n);
    for (std::size_t a = 0; a < n; ++a)
        regionOf[a] =
            static_cast<std::int64_t>(eqlType.at(static_cast<std::size_t>(grid.activeCells[a]))) + 1;
    std::vector<std::uint8_t> covered(n, 0);
    for (std::int64_t j = 0; j <= regionCount; ++j) {
        std::vector<std::uint8_t> mask(n, 0);
        std::size_t first = n;
        for (std::size_t a = 0; a < n; ++a) {
            if (regionOf[a] != j) continue;
            mask[a] = 1;
            covered[a] = 1;
            first = std::min(first, a);
        }
        if (first == n) continue;
        const std::int32_t pvtRegion = cells.at(first).pvtRegion;
        if (j == 0) {
            equilibrateSteamRegion(caseSpec, caseSpec.init, grid, cells, fluid, endPoints, &mask, pvtRegion,
                                   x);
        } else {
            const InitSpec record =
                regionRecord(caseSpec.init, caseSpec.init.regions[static_cast<std::size_t>(j - 1)]);
            equilibrateSteamRegion(caseSpec, record, grid, cells, fluid, endPoints, &mask, pvtRegion, x);
        }
    }
    for (std::size_t a = 0; a < n; ++a) {
        if (covered[a] != 0) continue;
        throw std::runtime_error("*EQLTYPE: cell " + std::to_string(grid.activeCells[a] + 1) +
                                 " refers to an equilibration region without data (*EQUILREG)");
    }
}

}  // namespace zan

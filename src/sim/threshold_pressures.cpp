// Threshold pressures between equilibration regions on the grid's connections.
#include "sim/threshold_pressures.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>

#include "init/case_cells.hpp"

namespace zan {

std::vector<double> connectionThresholdPressures(
    const CaseSpec& caseSpec, const Grid& grid, const std::function<std::array<double, 3>(int)>& potentials) {
    const std::vector<ThresholdPressure>& given = caseSpec.init.thresholdPressures;
    if (given.empty()) return {};
    const std::vector<std::int32_t>& eqlType = caseSpec.grid.equilRegion;
    if (eqlType.empty())
        throw std::runtime_error("*THPRES without *EQLTYPE: every cell is in equilibration region 1");

    // Pair (smaller region, larger region) -> the record that holds for it.
    std::map<std::pair<std::int32_t, std::int32_t>, const ThresholdPressure*> pairs;
    for (const ThresholdPressure& t : given)
        pairs[{std::min(t.region1, t.region2), std::max(t.region1, t.region2)}] = &t;

    std::vector<double> out(grid.connections.size(), 0.0);
    std::map<const ThresholdPressure*, double> largest;  // defaulted records: largest initial difference
    std::vector<const ThresholdPressure*> of(grid.connections.size(), nullptr);
    const auto regionOf = [&](std::int32_t cell) {
        return eqlType.at(caseCell(caseSpec.grid, grid, static_cast<std::size_t>(cell))) + 1;
    };
    for (std::size_t k = 0; k < grid.connections.size(); ++k) {
        const CellConnection& c = grid.connections[k];
        const std::int32_t ra = regionOf(c.cell1), rb = regionOf(c.cell2);
        if (ra == rb) continue;
        const auto it = pairs.find({std::min(ra, rb), std::max(ra, rb)});
        if (it == pairs.end()) continue;
        const ThresholdPressure* t = it->second;
        if (t->pressure >= 0.0) {
            out[k] = t->pressure;
            continue;
        }
        of[k] = t;
        double& most = largest[t];
        for (const double p : potentials(static_cast<int>(k)))
            if (std::isfinite(p)) most = std::max(most, std::fabs(p));
    }
    for (std::size_t k = 0; k < of.size(); ++k)
        if (of[k] != nullptr) out[k] = largest[of[k]];
    return out;
}

}  // namespace zan

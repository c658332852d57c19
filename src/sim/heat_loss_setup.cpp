#include "sim/heat_loss_setup.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"

namespace zan {

namespace {

// Sub-column of an active cell: 0 unrefined, 1 the ring-0 centre cell, 4 r + s - 2 for ring r >= 1
// and sector s of a hybrid-refined block.
std::int32_t subColumnOf(const Grid& grid, std::size_t a) {
    if (grid.hybridRing.empty()) return 0;
    const std::int32_t ring = grid.hybridRing.at(a);
    if (ring < 0) return 0;
    if (ring == 0) return 1;
    const std::int32_t sector = grid.hybridSector.empty() ? -1 : grid.hybridSector.at(a);
    return 4 * ring + sector - 2;
}

}  // namespace

bool hasHeatLoss(const CaseSpec& caseSpec) {
    return caseSpec.energyEquation &&
           (caseSpec.overburdenHeatCapacity > 0.0 || caseSpec.underburdenHeatCapacity > 0.0);
}

std::vector<HeatLossFacePlan> heatLossFaces(const CaseSpec& caseSpec, const Grid& grid,
                                            const std::vector<CellStatic>& cells) {
    std::vector<HeatLossFacePlan> faces;
    if (!hasHeatLoss(caseSpec)) return faces;

    const std::size_t count = grid.activeCells.size();
    if (cells.size() < count)
        throw std::out_of_range("heat loss: " + std::to_string(cells.size()) + " cell records for " +
                                std::to_string(count) + " active cells");
    const std::size_t positions =
        static_cast<std::size_t>(std::max(grid.nx, 0)) * static_cast<std::size_t>(std::max(grid.ny, 0));
    const std::size_t globalCount = positions * static_cast<std::size_t>(std::max(grid.nz, 0));

    std::int32_t subColumns = 1;
    for (std::size_t a = 0; a < count; ++a) subColumns = std::max(subColumns, subColumnOf(grid, a) + 1);
    const auto subs = static_cast<std::size_t>(subColumns);

    // Top and bottom active cell of every column; a tie keeps the cell met first.
    std::vector<std::int32_t> top(positions * subs, -1);
    std::vector<std::int32_t> bottom(positions * subs, -1);
    std::vector<std::size_t> topLayer(positions * subs, 0);
    std::vector<std::size_t> bottomLayer(positions * subs, 0);
    for (std::size_t a = 0; a < count; ++a) {
        const std::int32_t global = grid.activeCells[a];
        if (global < 0 || static_cast<std::size_t>(global) >= globalCount)
            throw std::out_of_range("heat loss: active cell " + std::to_string(a) + " has global index " +
                                    std::to_string(global) + " outside the grid");
        const auto g = static_cast<std::size_t>(global);
        const std::size_t layer = g / positions;
        // Only the first continuum of a dual-porosity grid faces the bounding rock.
        if (grid.dualHalf > 0 && layer >= static_cast<std::size_t>(grid.dualHalf)) continue;
        const std::size_t column = (g % positions) * subs + static_cast<std::size_t>(subColumnOf(grid, a));
        const auto cell = static_cast<std::int32_t>(a);
        if (top[column] < 0 || layer < topLayer[column]) {
            top[column] = cell;
            topLayer[column] = layer;
        }
        if (bottom[column] < 0 || layer > bottomLayer[column]) {
            bottom[column] = cell;
            bottomLayer[column] = layer;
        }
    }

    // Upper (negative side) and lower face areas from the grid's vertical boundary faces.
    std::vector<double> upperArea(count, 0.0);
    std::vector<double> lowerArea(count, 0.0);
    for (const BoundaryFace& face : grid.boundaryFaces) {
        if (face.axis != 2) continue;
        const auto a = static_cast<std::size_t>(face.cell);
        if (face.cell < 0 || a >= count)
            throw std::out_of_range("heat loss: boundary face of cell " + std::to_string(face.cell) +
                                    " outside the active grid");
        (face.side < 0 ? upperArea : lowerArea)[a] += face.area;
    }
    auto areaOf = [&](const std::vector<double>& areas, std::int32_t cell) {
        const auto a = static_cast<std::size_t>(cell);
        if (areas[a] > 0.0) return areas[a];
        const Vec3& e = grid.extents.at(a);
        return e[0] * e[1];
    };

    const double surroundings = caseSpec.heatLossTemperature;
    auto addFace = [&](std::int32_t cell, double area, double conductivity, double heatCapacity) {
        HeatLossFacePlan f;
        f.cell = cell;
        f.area = area;
        f.conductivity = conductivity;
        f.diffusivity = conductivity / heatCapacity;
        f.temperature = surroundings > 0.0 ? surroundings : cells[static_cast<std::size_t>(cell)].temperature;
        f.startThreshold = caseSpec.heatLossTempDiff;
        faces.push_back(f);
    };
    // A side without conductivity would leave the loss profile without a length scale (0 / 0).
    const bool over = caseSpec.overburdenHeatCapacity > 0.0 && caseSpec.overburdenConductivity > 0.0;
    const bool under = caseSpec.underburdenHeatCapacity > 0.0 && caseSpec.underburdenConductivity > 0.0;
    for (std::size_t column = 0; column < top.size(); ++column) {
        if (top[column] < 0) continue;
        if (over)
            addFace(top[column], areaOf(upperArea, top[column]), caseSpec.overburdenConductivity,
                    caseSpec.overburdenHeatCapacity);
        if (under)
            addFace(bottom[column], areaOf(lowerArea, bottom[column]), caseSpec.underburdenConductivity,
                    caseSpec.underburdenHeatCapacity);
    }
    return faces;
}

void setupHeatLoss(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                   ModelBase& model) {
    if (!hasHeatLoss(caseSpec)) return;
    std::vector<HeatLossFace> faces;
    for (const HeatLossFacePlan& plan : heatLossFaces(caseSpec, grid, cells)) {
        HeatLossFace face;
        face.cell = plan.cell;
        face.area = plan.area;
        face.conductivity = plan.conductivity;
        face.diffusivity = plan.diffusivity;
        face.initialTemperature = plan.temperature;
        face.previousRise = 0.0;
        face.previousIntegral = 0.0;
        face.startThreshold = plan.startThreshold;
        face.startTime = -1.0;
        faces.push_back(face);
    }
    model.installHeatLoss(std::make_unique<HeatLossAddOn>(std::move(faces)));
}

}  // namespace zan

// The deck's own grid seen by the well-trajectory and schedule-import code.
#include "load/grid_views.hpp"

#include <cstddef>

#include "grid/corner_arrays.hpp"

namespace zan::deckread {

geo::GeoModel geoModelFromGrid(const Reader& reader) {
    geo::GeoModel model;
    const GridSpec& g = reader.caseSpec.grid;
    model.ni = g.ni;
    model.nj = g.nj;
    model.nk = g.nk;
    model.unitSystem = "METRIC";
    model.mapAxesGiven = g.hasMapAxes;
    model.mapAxes = g.mapAxes;
    return model;
}

const std::vector<double>& gridCorners(Reader& reader) {
    std::vector<double>& cache = reader.runScratch.gridCornerCache;
    if (!cache.empty()) return cache;
    std::vector<CellCorners> corners;
    if (!gridSpecCorners(reader.caseSpec.grid, corners))
        reader.fail(
            "well trajectories need a corner-point grid (*GRID *CORNER / *IMPORT) or a *CART / *VARI grid "
            "with *DTOP");
    cache.reserve(corners.size() * 24);
    for (const CellCorners& cell : corners)
        for (const Vec3& p : cell) cache.insert(cache.end(), p.begin(), p.end());
    return cache;
}

}  // namespace zan::deckread

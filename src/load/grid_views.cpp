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
    const GridSpec& g = reader.caseSpec.grid;
    std::vector<CellCorners> corners;
    if (g.kind == GridKind::Corner) {
        corners = cornerPoint(g.ni, g.nj, g.nk, g.coord, g.zcorn, g.cornerXY);
    } else if ((g.kind == GridKind::Cartesian || g.kind == GridKind::Variable) && !g.dtop.empty() &&
               g.dualMode == DualMode::Single) {
        std::vector<double> tops(static_cast<std::size_t>(g.cellCount()), 0.0);
        for (std::size_t c = 0; c < g.dtop.size() && c < tops.size(); ++c) tops[c] = g.dtop[c];
        corners = blockCentred(g.ni, g.nj, g.nk, g.di, g.dj, g.dk, tops, 1);
    } else {
        reader.fail(
            "well trajectories need a corner-point grid (*GRID *CORNER / *IMPORT) or a *CART / *VARI grid "
            "with *DTOP");
    }
    cache.reserve(corners.size() * 24);
    for (const CellCorners& cell : corners)
        for (const Vec3& p : cell) cache.insert(cache.end(), p.begin(), p.end());
    return cache;
}

}  // namespace zan::deckread

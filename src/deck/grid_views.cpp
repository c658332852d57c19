// The deck's own grid seen by the well-trajectory and schedule-import code.
#include "deck/grid_views.hpp"

#include "core/corner_arrays.hpp"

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

const std::vector<CellCorners>& gridCorners(Reader& reader) {
    std::vector<CellCorners>& corners = reader.runScratch.trajectoryCorners;
    if (corners.empty() && !gridSpecCorners(reader.caseSpec.grid, corners))
        reader.fail(
            "well trajectories need a corner-point grid (*GRID *CORNER / *IMPORT) or a *CART / *VARI grid "
            "with *DTOP");
    return corners;
}

}  // namespace zan::deckread

#pragma once
// The grid a native deck describes, seen by the well-trajectory and schedule-import code: as a
// geological model and as the corner points of its blocks.
#include <vector>

#include "core/vec3.hpp"
#include "deck/reader.hpp"
#include "geo/geo_model.hpp"

namespace zan::deckread {

// The deck's grid as a geological model: dimensions, "METRIC" and the map axes only.
geo::GeoModel geoModelFromGrid(const Reader& reader);

// The corners of every block, built on first use and kept by the reader. Fails (located) for grids
// other than corner-point ones and block-centred ones with *DTOP.
const std::vector<CellCorners>& gridCorners(Reader& reader);

}  // namespace zan::deckread

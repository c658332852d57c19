#pragma once
// Corner arrays: eight corner points per cell, in global cell order (i fastest, then j, then k),
// from block-centred sizes and tops or from corner-point pillars and depths.

#include <cstdint>
#include <vector>

#include "core/grid_spec.hpp"
#include "core/vec3.hpp"

namespace zan {

// Boxes from cell sizes DI, DJ, DK and top depths (one value each per cell). With accumulate set,
// the cells below the first layer are stacked on the first layer's tops and the DK of the cells above.
std::vector<CellCorners> blockCentred(std::int32_t ni, std::int32_t nj, std::int32_t nk,
                                      const std::vector<double>& di, const std::vector<double>& dj,
                                      const std::vector<double>& dk, const std::vector<double>& tops,
                                      int accumulate);

// Cells from pillar lines COORD (top and bottom point per pillar) and corner depths ZCORN; with
// explicit corner x,y (two values per ZCORN value) the corners take those map coordinates instead.
std::vector<CellCorners> cornerPoint(std::int32_t ni, std::int32_t nj, std::int32_t nk,
                                     const std::vector<double>& coord, const std::vector<double>& zcorn,
                                     const std::vector<double>& cornerXY = {});

// The corners of every cell of a corner-point grid, or of a single-porosity block-centred grid placed
// by *DTOP (tops stacked from the first layer); false, with `corners` untouched, for other grids.
bool gridSpecCorners(const GridSpec& grid, std::vector<CellCorners>& corners);

}  // namespace zan

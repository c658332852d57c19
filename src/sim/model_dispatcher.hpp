#pragma once
// Chooses the run driver from the case's model kind and number of equations per cell.
#include <vector>

#include "core/case_spec.hpp"
#include "grid/grid.hpp"
#include "init/cell_static.hpp"
#include "sim/run_options.hpp"

namespace zan {

// Runs the case; the result is the program's exit code. Throws std::runtime_error.
int dispatchModel(const CaseSpec& caseSpec, const Grid& grid, const std::vector<CellStatic>& cells,
                  const RunOptions& options);

}  // namespace zan

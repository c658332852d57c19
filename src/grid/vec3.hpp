#pragma once
// Small inline arithmetic on 3-vectors for the grid geometry kernels (shared with the well paths).
#include "core/vec3.hpp"  // IWYU pragma: export
#include "grid/grid.hpp"

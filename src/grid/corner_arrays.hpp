#pragma once
// Corner arrays of the grid build: they live with the shared geometry records, so that the deck
// reader can place well paths without a grid.
#include "core/corner_arrays.hpp"  // IWYU pragma: export
#include "grid/grid.hpp"

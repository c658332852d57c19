#pragma once
// Per-cell end-point scaling: the seventeen end points of every active cell from its rock-fluid table
// set, the case's end-point arrays (*SWL ... *PCG) and the Leverett J-function (*JFUNC).
#include <cstddef>
#include <vector>

#include "core/end_point_scaling.hpp"

namespace zan {

struct CaseSpec;
struct Grid;
struct CellStatic;

// One record per active cell of `grid`, in active-cell order (`cells` has the same length and order),
// or an empty vector when the case has neither end-point arrays nor *JFUNC. A cell starts from its
// table set's own end points (EndPoints::ofTable); finite array values replace them. Throws
// std::runtime_error with the user message when the input is not allowed for the model kind or a
// cell's end points are inconsistent.
std::vector<EndPoints> buildEndPoints(const CaseSpec& caseSpec, const Grid& grid,
                                      const std::vector<CellStatic>& cells);

// Overwrites the capillary-pressure levels of `ep` from the case's *JFUNC settings for global cell g,
// whose values sit at `at` in the case's per-cell arrays (caseCell), with porosity `porosity`: PCW with
// *WATER or *BOTH, PCG with *GAS or *BOTH when `table` has gas-oil curves. The J values are the table's
// first-row pcow and last-row pcog in deck pressure units. Does nothing without *JFUNC; throws
// std::runtime_error for a cell without permeability or a J of 0.
void applyJFunction(const CaseSpec& caseSpec, std::size_t g, std::size_t at, double porosity,
                    const SatTable& table, EndPoints& ep);

}  // namespace zan

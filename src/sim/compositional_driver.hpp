#pragma once
// The run driver of the compositional model (*MODEL *PR, *PR78, *SRK): the EOS fluid, the cell
// model with the options of this family, the end points, the initial state by vertical equilibrium
// or from the user's arrays, the masses in place, the run and the end-of-run report. Isothermal;
// aquifers, heat loss and molecular diffusion are not part of this model (the case is warned).
//
// runCompositional<N> is instantiated for N = 2..10 (EOS components plus water); the helpers below
// are shared by every instance.
#include <string>
#include <vector>

#include "model/model_options.hpp"
#include "sim/run_context.hpp"

namespace zan {

// Runs the case with N equations per cell (a `RunDriver`).
template <int N>
int runCompositional(RunContext& run);

// The cell-model options of a compositional run with the developer switches applied
// (ZAN_NOCHOP, ZAN_CHOP_OVERSHOOT).
ModelOptions compositionalModelOptions(const CaseSpec& caseSpec, const RunOptions& options);

// The layout of the unknowns with the fluid's component order (WATER first when present).
UnknownLayout compositionalLayout(const UnknownLayout& layout,
                                  const std::vector<std::string>& fluidComponents);

// Lines of input this model does not use (aquifers, heat loss, *DIFFUSION), for the warnings printed
// before the run.
std::vector<std::string> compositionalIgnoredInput(const CaseSpec& caseSpec);

// End points, the initial state (*VERTICAL or *USER_INPUT), the first evaluation of every cell and
// the masses-in-place line on stdout.
void installCompositionalModel(ModelBase& model, const CaseSpec& caseSpec, const Grid& grid,
                               const std::vector<CellStatic>& cells);

// "initial hydrocarbon mass in place %.9g kg, water %.9g kg\n".
std::string massesInPlaceLine(double hydrocarbonMass, double waterMass);

}  // namespace zan

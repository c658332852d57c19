#pragma once
// The run driver of the STARS-type component model (*MODEL *STARSCHEM): the K-value component fluid,
// the cell model with this family's options, the end points, the STARS-type mechanisms (reactions,
// adsorption, *KRINTRP interpolation), the initial state, aquifers, the components in place, the run
// and the end-of-run report. Isothermal. runStarsChem<N> is instantiated for N = 2..7 components.
#include <string>
#include <vector>

#include "model/model_options.hpp"
#include "sim/run_context.hpp"

namespace zan {

// Runs the case with N components (a `RunDriver`).
template <int N>
int runStarsChem(RunContext& run);

// The cell-model options of a STARS-type run; no environment switch changes them.
ModelOptions starsModelOptions(const CaseSpec& caseSpec, const RunOptions& options);

// "STARS-type component model (N components, isothermal): NAME MASS kg ...\n".
std::string starsComponentsLine(const std::vector<std::string>& names, const std::vector<double>& masses);

}  // namespace zan

#pragma once
// The run driver of K-value thermal cases (*MODEL *KVTHERMAL): the K-value thermal fluid, the cell
// model with the energy equation, the initial state, heat loss and aquifers, the components and
// energy in place, the run and the end-of-run report. runKvThermal<N> exists for N = 3..7
// (components plus the energy equation); the helpers below serve every instance.
#include <string>
#include <vector>

#include "core/developer_options.hpp"
#include "model/model_options.hpp"
#include "sim/run_context.hpp"

namespace zan {

// Runs the case with N equations per cell (a `RunDriver`).
template <int N>
int runKvThermal(RunContext& run);

// The driver's switches, each read once through `lookup`.
struct KvDriverSwitches {
    double dsPredicted = 0.05;  // ZAN_KV_DSPRED; 0 switches the limit off
    double dTPredicted = 20.0;  // ZAN_KV_DTPRED, K; 0 switches the limit off
    double vanishShare =
        0.1;  // ZAN_KV_VANISH: share of a mass fraction kept when the update takes it below 0
    // ZAN_KV_SCALE_PRESSURE defined: the linearised saturation and temperature limits also scale
    // the cell's pressure correction
    bool limitsScalePressure = false;
    bool phaseStateChop = false;  // ZAN_KV_CHOP defined
    double chopOvershoot = 0.05;  // ZAN_CHOP_OVERSHOOT
    bool enthalpyOnly = false;    // ZAN_KV_ENTHALPY defined: no cell takes its gas saturation as variable
};
KvDriverSwitches readKvDriverSwitches(const EnvironmentLookup& lookup);

// The cell-model options of a K-value thermal run.
ModelOptions kvModelOptions(const CaseSpec& caseSpec, const RunOptions& options,
                            const KvDriverSwitches& switches);

// "K-value thermal model (n components): name mass kg ... energy E J\n" on one line.
std::string kvInPlaceLine(const std::vector<std::string>& names, const std::vector<double>& contents);

}  // namespace zan

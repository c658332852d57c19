#pragma once
// The run driver of *MODEL *STEAM cases: IF97 water and steam with a dead oil and the energy
// equation, three equations per cell. It chooses the steam fluid (pressure-enthalpy unless
// ZAN_STEAM_NATURAL is set), builds the cell model, sets the initial state and runs the schedule.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/developer_options.hpp"
#include "fluids/steam_fluid_ph.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "sim/run_context.hpp"
#include "sim/run_options.hpp"

namespace zan {

struct ModelOptions;

// Runs the case (a `RunDriver`). Defined in sim/steam_driver_impl.hpp for the steam model's equation
// count.
template <int N>
int runSteam(RunContext& run);

// The steam model's switches, each read once through `lookup`.
struct SteamDriverSwitches {
    bool natural = false;          // ZAN_STEAM_NATURAL: the natural-variable fluid
    SteamLimiterSettings limiter;  // the pressure-enthalpy fluid's limiter (read only without it)
    bool steamChop = false;        // ZAN_STEAM_CHOP
    double chopOvershoot = 0.05;   // ZAN_CHOP_OVERSHOOT
    double dsPredicted = 0.0;      // ZAN_STEAM_DSPRED
};
SteamDriverSwitches readSteamDriverSwitches(const EnvironmentLookup& lookup);

// The cell-model options of a steam run: the black-oil driver's defaults with the energy equation,
// update chopping and the steam switches.
ModelOptions steamModelOptions(const CaseSpec& caseSpec, const Grid& grid, const RunOptions& options,
                               const SteamDriverSwitches& switches);

// Refuses rock types without a liquid-gas table: without krg the steam could never flow, and the
// oil would keep its water-oil mobility at zero oil saturation, which leaves no solution once steam
// has swept the oil from a cell.
void checkSteamRockFluid(const CaseSpec& caseSpec);

// "steam model (IAPWS-IF97 water/steam + dead oil): initial water ... kg, oil ... kg, energy ... J\n"
std::string steamInitialContentsLine(double water, double oil, double energy);

}  // namespace zan

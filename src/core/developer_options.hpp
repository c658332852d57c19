#pragma once
// The developer options of one run: the `ZAN_` tuning and diagnostic switches and the data folder,
// read from the environment once at start-up and handed down by value. Nothing below the entry point
// looks at the environment itself.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/run_defaults.hpp"

namespace zan {

// Numerical switches of the time-stepping driver that are not part of the deck.
struct SimulatorOptions {
    // Well-control switching on a converged iterate: 1 on, other values >= 0 off, < 0 automatic
    // (on for the steam, K-value thermal and STARS-type model kinds).
    std::int32_t wswitch = -1;   // ZAN_WSWITCH
    std::int32_t earlycut = 0;   // ZAN_EARLYCUT: > 0 ends a stagnating Newton loop early
    std::int32_t btMax = 4;      // ZAN_BT_MAX: backtracking halvings per time step
    std::int32_t linScale = -1;  // ZAN_LIN_SCALE: row scaling 0 off, > 0 on, < 0 with energy
    std::int32_t linEw = 0;      // ZAN_LIN_EW: non-zero switches on the adaptive tolerance
    std::int32_t dtIts = 0;      // ZAN_DT_ITS: > 0 target Newton iterations per step
    std::int32_t directBelow = kDefaultDirectBelow;  // ZAN_DIRECT_BELOW: fewer rows are solved directly
    double btFactor = 10.0;  // ZAN_BT_FACTOR: residual growth that starts backtracking
    double linEwMax = 0.01;  // ZAN_LIN_EW_MAX: upper bound of the adaptive tolerance
    double linEwMin = -1.0;  // ZAN_LIN_EW_MIN: lower bound; <= 0 means the case tolerance
    double dtGrowd = kDefaultStepGrowthCoefficient;  // ZAN_DT_GROWD: growth coefficient of the iteration rule
    double dtDecayd = kDefaultStepDecayCoefficient;  // ZAN_DT_DECAYD: decay coefficient of the iteration rule
    double dtCut = kDefaultStepCut;      // ZAN_DT_CUT: step factor after a failure, within [0.05, 0.9]
    std::int32_t dumpLinStep = -1;       // ZAN_DUMP_LIN "STEP,ITERATION,PATH": accepted-step count,
    std::int32_t dumpLinIteration = -1;  // Newton iteration and file of the linear-system dump;
    std::string dumpLinPath;             // the dump is off while the path is empty
};

// Settings of the iterative linear solve: CPR weights and multigrid switches, the FGMRES tolerance
// and limits and the thresholds of the failure ladder.
struct LinearSolveSettings {
    std::string weights;                // ZAN_CPR_WEIGHTS as given
    bool weightsChosen = false;         // ZAN_CPR_WEIGHTS is set: the weights are never switched
    bool ilu0 = false;                  // ZAN_AMG_ILU0: ILU(0) smoother on the multigrid levels
    bool jacobi = false;                // ZAN_AMG_JACOBI: l1-Jacobi smoother instead of Gauss-Seidel
    double tolerance = -1.0;            // ZAN_LIN_TOL: FGMRES tolerance when positive, else the case's
    std::int32_t reuseIterations = 20;  // ZAN_AMG_REUSE_ITS: reuse the set-up below this FGMRES count
    double pressureTolerance = 0.0;     // ZAN_CPR_PTOL: inner pressure tolerance when positive
    double strength = -1.0;             // ZAN_AMG_STRENGTH: aggregation threshold when positive
    std::int32_t maxIterations = 200;   // ZAN_LIN_MAXIT, at least 10
    std::int32_t restart = 40;          // ZAN_LIN_RESTART, at least 5
    std::int32_t thermalSwitch = -1;    // ZAN_CPR_THERMAL: 1 non-zero, 0 zero, -1 unset
    double inexactTolerance = 0.01;     // ZAN_LIN_INEXACT: accepted residual after a retry
    std::uint64_t directMax = 20000;    // ZAN_DIRECT_MAX: largest system for the direct fallback
    // Largest system that is retried with doubled effort; above it only an update with a residual
    // below 0.01 is accepted. Fixed, not a switch.
    std::uint64_t retryMax = 200000;

    // The aggregation threshold in use: the switch when it is a positive finite number, else 0.08.
    double strengthInUse() const;
};

// Switches of the cell model, copied into the model's options.
struct ModelSwitches {
    std::int32_t dumpCell = -1;            // ZAN_DUMP_CELL: cell whose evaluations are printed
    bool noFreeze = false;                 // ZAN_NO_FREEZE: the freeze pass of the phase sets is off
    bool wellHeadAverage = false;          // ZAN_WELL_HEAD_AVG: standard wells keep density-depth heads
    bool injectCellGasDensity = false;     // ZAN_INJ_CELL_GAS_DENSITY: injected gas at the cell's density
    bool injectionEnergyAtStream = false;  // ZAN_OPM_INJ_ENERGY: injected energy at the stream's density
    bool mswDebug = false;                 // ZAN_MSW_DEBUG: segment head solves print their segments
};

// Switches of the wells and group controls.
struct WellSwitches {
    bool groupDebug = false;   // ZAN_GROUP_DEBUG: trace lines of the group allocation
    bool noCrossflow = false;  // ZAN_NO_XFLOW: no well lets fluid flow back into the cells
};

// Diagnostic switches of the geochemistry solvers (presence switches: any value counts).
struct ChemistrySwitches {
    bool trace = false;  // ZAN_CHEM_TRACE: one line per damped-Newton iteration on standard error
    bool debug = false;  // ZAN_CHEM_DEBUG: one line per active-set pass of the local equilibrium
};

// Diagnostic switches of the 3-D scene (presence switches: any value counts).
struct ViewSwitches {
    bool debugAxes = false;  // ZAN_DEBUG_AXES: one line per placed axis on standard error
};

// Switches of the run drivers.
struct DriverSwitches {
    bool noChop = false;              // ZAN_NOCHOP: update chopping off
    bool lagCapillaryNumber = false;  // ZAN_NC_LAG: capillary-number terms lag one iteration
    // ZAN_CHOP_OVERSHOOT: the compositional run's overshoot of the phase-change chop; unset keeps
    // the family's own value.
    std::optional<double> chopOvershoot;
    bool saltFreeVapour = false;  // ZAN_OPM_GAS_SALINITY0: the CO2-storage vapour carries no salt
};

// The Jacobian check's trigger (`ZAN_FDJAC`, "%d,%d,%d"): step, iteration and sampled cells.
struct FdJacobianTrigger {
    bool set = false;
    std::int32_t step = 0;
    std::int32_t iteration = 1;
    std::int32_t cells = 200;
};
// Fields that are missing keep their defaults; null: not set.
FdJacobianTrigger parseFdJacobianTrigger(const char* text);

// Diagnostics of the Newton iteration, the Jacobian check, the outputs and the CPR set-up.
struct DiagnosticSwitches {
    bool relax = false;                    // ZAN_RELAX set and ZAN_NO_RELAX not: CNV relaxation on
    double probeStep = 5e-6;               // ZAN_PROBE_DZ: step of the probed unknown
    std::int32_t probeCell = -1;           // ZAN_PROBE_CELL: cell of the once-per-run probe
    std::vector<std::int32_t> debugCells;  // ZAN_DEBUG_CELLS: cells printed at every iteration
    FdJacobianTrigger fdJacobian;          // ZAN_FDJAC
    double fdJacobianStep = 1.0;           // ZAN_FDJAC_H: factor on the perturbation size
    bool fdJacobianUnfrozen = false;       // ZAN_FDJAC_UNFROZEN: upstream directions not frozen
    bool noSres = false;                   // ZAN_NO_SRES: no result file
    std::string pressureMatrixDump;        // ZAN_DUMP_AP: file of the first CPR pressure matrix
};

struct DeveloperOptions {
    SimulatorOptions simulator;
    LinearSolveSettings linear;
    ModelSwitches model;
    WellSwitches wells;
    ChemistrySwitches chemistry;
    DriverSwitches driver;
    DiagnosticSwitches diagnostics;
    ViewSwitches view;
    std::filesystem::path dataFolder;  // ZAN_SUITE_DATA, or the folder the entry point found
    bool roundTripTrace = false;       // ZAN_RT_DEBUG: the designer prints the statements its check compared

    // Every switch that was set, in reading order, with its text as given.
    std::vector<std::pair<std::string, std::string>> setSwitches;

    // One line per set switch, "developer option NAME = TEXT" (printed with --verbose 2).
    std::vector<std::string> describe() const;
};

// The value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// Reads every switch exactly once through `lookup`; an unset variable keeps its default.
DeveloperOptions readDeveloperOptions(const EnvironmentLookup& lookup);

// The leading decimal integer of `text` (blanks and a sign accepted), 0 when it does not begin
// with one, saturated to the 32-bit range.
std::int32_t leadingInt32(const std::string& text);

// The leading real number of `text` in the classic locale, 0 when it does not begin with one.
double leadingReal(const std::string& text);

}  // namespace zan

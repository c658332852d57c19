#pragma once
// Settings of the iterative linear solve of the Newton iteration: the CPR weights and multigrid
// switches, the FGMRES tolerance and limits and the thresholds of the failure ladder. They are read
// from the `ZAN_` environment on the first iterative solve of the run and kept for the run.
#include <cstdint>
#include <string>

namespace zan {

struct LinearSolveSettings {
    std::string weights;             // ZAN_CPR_WEIGHTS as given
    bool weightsChosen = false;      // ZAN_CPR_WEIGHTS is set: the weights are never switched
    bool ilu0 = false;               // ZAN_AMG_ILU0: ILU(0) smoother on the multigrid levels
    bool jacobi = false;             // ZAN_AMG_JACOBI: l1-Jacobi smoother instead of Gauss-Seidel
    double tolerance = -1.0;         // ZAN_LIN_TOL: FGMRES tolerance when positive, else the case's LINTOL
    std::int32_t reuseIterations = 20;  // ZAN_AMG_REUSE_ITS: reuse the set-up below this FGMRES count
    double pressureTolerance = 0.0;  // ZAN_CPR_PTOL: inner pressure tolerance when positive
    double strength = -1.0;          // ZAN_AMG_STRENGTH: aggregation threshold when positive, else 0.08
    std::int32_t maxIterations = 200;  // ZAN_LIN_MAXIT, at least 10
    std::int32_t restart = 40;         // ZAN_LIN_RESTART, at least 5
    std::int32_t thermalSwitch = -1;   // ZAN_CPR_THERMAL: 1 non-zero, 0 zero, -1 unset
    double inexactTolerance = 0.01;    // ZAN_LIN_INEXACT: accepted residual after a retry
    std::uint64_t directMax = 20000;   // ZAN_DIRECT_MAX: largest system for the direct fallback
    // Largest system that is retried with doubled effort; above it only an update with a residual
    // below 0.01 is accepted. Fixed, not read from the environment.
    std::uint64_t retryMax = 200000;

    // The aggregation threshold in use.
    double strengthInUse() const { return strength > 0.0 ? strength : 0.08; }
};

// The defaults with the environment applied (an unset variable keeps its default).
LinearSolveSettings linearSolveSettingsFromEnvironment();

// The settings of this run: read from the environment on the first call, then kept (and writable,
// so that a caller can fix them for the rest of the run).
LinearSolveSettings& linearSolveSettings();

}  // namespace zan

#pragma once
// The run controls of a deck that leaves them out, shared by the reader, the designer, the
// translators and the simulator, and the step-control defaults of the developer options.
#include <cstdint>

#include "core/unit_factors.hpp"

namespace zan {

// *DTMAX: the largest time step, 365 days.
inline constexpr double kDefaultMaxTimeStepDays = 365.0;
inline constexpr double kDefaultMaxTimeStep = kDefaultMaxTimeStepDays * kSecondsPerDay;  // s
// *DTMIN: the smallest time step, 1e-6 days (the decimal 0.0864 s; 1e-6 * 86400 in doubles misses it).
inline constexpr double kDefaultMinTimeStep = 0.0864;  // s
// *DTFAILGROW: the growth limit of the steps after a failed one.
inline constexpr double kDefaultFailGrowthFactor = 2.0;
// ZAN_DT_CUT: the step factor after a failed attempt.
inline constexpr double kDefaultStepCut = 0.25;
// ZAN_DT_GROWD and ZAN_DT_DECAYD: the growth and decay coefficients of the Newton-iteration rule.
inline constexpr double kDefaultStepGrowthCoefficient = 3.2;
inline constexpr double kDefaultStepDecayCoefficient = 1.0;
// *MAXSTEPS: the largest number of time steps of a run.
inline constexpr std::int32_t kDefaultMaxSteps = 1000000;
// *NEWTONCYC: the largest number of Newton iterations of a time step.
inline constexpr std::int32_t kDefaultMaxNewtonIterations = 12;
// Linear systems of fewer rows are solved directly (ZAN_DIRECT_BELOW overrides it).
inline constexpr std::int32_t kDefaultDirectBelow = 512;

}  // namespace zan

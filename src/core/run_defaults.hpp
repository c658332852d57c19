#pragma once
// The run controls of a deck that leaves them out, shared by the reader, the designer, the
// translators and the simulator.
#include <cstdint>

#include "core/unit_factors.hpp"

namespace zan {

// *DTMAX: the largest time step, 365 days.
inline constexpr double kDefaultMaxTimeStepDays = 365.0;
inline constexpr double kDefaultMaxTimeStep = kDefaultMaxTimeStepDays * kSecondsPerDay;  // s
// *MAXSTEPS: the largest number of time steps of a run.
inline constexpr std::int32_t kDefaultMaxSteps = 1000000;
// *NEWTONCYC: the largest number of Newton iterations of a time step.
inline constexpr std::int32_t kDefaultMaxNewtonIterations = 12;
// Linear systems of fewer rows are solved directly (ZAN_DIRECT_BELOW overrides it).
inline constexpr std::int32_t kDefaultDirectBelow = 512;

}  // namespace zan

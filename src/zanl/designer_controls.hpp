#pragma once
// The run controls that a designer study's deck (and the Model Designer's new model) writes where
// the study gives none. They are chosen deck values, written into the deck: the largest time step
// is not the simulator's 365-day default for a deck without *DTMAX. The study language includes
// nothing of the simulator's libraries, so the Newton count is kept here and a test holds it to the
// simulator's run defaults.
#include <cstdint>

namespace zan::zanl {

// *DTMAX of a designer deck: a 30-day largest time step.
inline constexpr double kDesignerMaxTimeStepDays = 30.0;
// *NEWTONCYC of a designer deck: the simulator's own default Newton count, written out.
inline constexpr std::int32_t kDesignerNewtonIterations = 12;

}  // namespace zan::zanl

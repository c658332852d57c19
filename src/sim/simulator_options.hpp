#pragma once
// Numerical switches of the time-stepping driver that are not part of the deck. Construction sets
// the defaults and then reads the `ZAN_` environment once; the record is read-only afterwards.
#include <cstdint>
#include <string>

namespace zan {

struct SimulatorOptions {
    // Well-control switching on a converged iterate: 1 on, other values >= 0 off, < 0 automatic
    // (on for the steam, K-value thermal and STARS-type model kinds).
    std::int32_t wswitch = -1;       // ZAN_WSWITCH
    std::int32_t earlycut = 0;       // ZAN_EARLYCUT: > 0 ends a stagnating Newton loop early
    std::int32_t btMax = 4;          // ZAN_BT_MAX: backtracking halvings per time step
    std::int32_t linScale = -1;      // ZAN_LIN_SCALE: row scaling 0 off, > 0 on, < 0 with energy
    std::int32_t linEw = 0;          // ZAN_LIN_EW: non-zero switches on the adaptive tolerance
    std::int32_t dtIts = 0;          // ZAN_DT_ITS: > 0 target Newton iterations per step
    std::int32_t directBelow = 2000; // ZAN_DIRECT_BELOW: fewer rows are solved directly
    double btFactor = 10.0;          // ZAN_BT_FACTOR: residual growth that starts backtracking
    double linEwMax = 0.01;          // ZAN_LIN_EW_MAX: upper bound of the adaptive tolerance
    double linEwMin = -1.0;          // ZAN_LIN_EW_MIN: lower bound; <= 0 means the case tolerance
    double dtGrowd = 3.2;            // ZAN_DT_GROWD: growth coefficient of the iteration rule
    double dtDecayd = 1.0;           // ZAN_DT_DECAYD: decay coefficient of the iteration rule
    double dtCut = 0.25;             // ZAN_DT_CUT: step factor after a failure, within [0.05, 0.9]
    std::int32_t dumpLinStep = -1;      // ZAN_DUMP_LIN "STEP,ITERATION,PATH": accepted-step count,
    std::int32_t dumpLinIteration = -1; // Newton iteration and file of the linear-system dump;
    std::string dumpLinPath;            // the dump is off while the path is empty

    // Defaults, then the environment.
    SimulatorOptions();
};

// The leading decimal integer of `text` (blanks and a sign accepted), 0 when it does not begin
// with one, saturated to the 32-bit range.
std::int32_t leadingInt32(const std::string& text);

// The leading real number of `text` in the classic locale, 0 when it does not begin with one.
double leadingReal(const std::string& text);

}  // namespace zan

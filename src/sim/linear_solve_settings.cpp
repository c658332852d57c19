// Settings of the iterative linear solve, read once from the environment.
#include "sim/linear_solve_settings.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/platform.hpp"
#include "sim/simulator_options.hpp"

namespace zan {

namespace {

std::optional<std::string> setting(const char* name) { return platform::environment(name); }

}  // namespace

LinearSolveSettings linearSolveSettingsFromEnvironment()
{
    LinearSolveSettings s;
    if (const auto v = setting("ZAN_CPR_WEIGHTS")) {
        s.weights = *v;
        s.weightsChosen = true;
    }
    if (const auto v = setting("ZAN_AMG_ILU0")) s.ilu0 = leadingInt32(*v) != 0;
    if (const auto v = setting("ZAN_AMG_JACOBI")) s.jacobi = leadingInt32(*v) != 0;
    if (const auto v = setting("ZAN_LIN_TOL")) s.tolerance = leadingReal(*v);
    if (const auto v = setting("ZAN_AMG_REUSE_ITS")) s.reuseIterations = leadingInt32(*v);
    if (const auto v = setting("ZAN_CPR_PTOL")) s.pressureTolerance = leadingReal(*v);
    if (const auto v = setting("ZAN_AMG_STRENGTH")) s.strength = leadingReal(*v);
    if (const auto v = setting("ZAN_LIN_MAXIT")) s.maxIterations = std::max(10, leadingInt32(*v));
    if (const auto v = setting("ZAN_LIN_RESTART")) s.restart = std::max(5, leadingInt32(*v));
    if (const auto v = setting("ZAN_CPR_THERMAL")) s.thermalSwitch = leadingInt32(*v) != 0 ? 1 : 0;
    if (const auto v = setting("ZAN_LIN_INEXACT")) s.inexactTolerance = leadingReal(*v);
    if (const auto v = setting("ZAN_DIRECT_MAX")) {
        const double d = leadingReal(*v);
        // Negative counts as 0; the count saturates instead of overflowing.
        s.directMax = !(d > 0.0) ? 0 : d >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(d);
    }
    return s;
}

LinearSolveSettings& linearSolveSettings()
{
    static LinearSolveSettings settings = linearSolveSettingsFromEnvironment();
    return settings;
}

}  // namespace zan

#include "sim/time_step_control.hpp"

#include <algorithm>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/units.hpp"
#include "sim/simulator_options.hpp"

namespace zan {

StepControl stepControlOf(const CaseSpec& caseSpec, const SimulatorOptions& options, std::int32_t verbose,
                          bool largeModel) {
    StepControl c;
    c.landingStretch = largeModel ? kLargeModelLandingStretch : 1.0;
    c.dtMax = caseSpec.maxTimeStep;
    c.dtMin = caseSpec.minTimeStep;
    c.dtCut = options.dtCut;
    c.normPressure = caseSpec.normPressure;
    c.normSaturation = caseSpec.normSaturation;
    c.normTemperature = caseSpec.normTemperature;
    c.dtIts = options.dtIts;
    c.dtGrowd = options.dtGrowd;
    c.dtDecayd = options.dtDecayd;
    c.failGrowSteps = caseSpec.failGrowthSteps;
    c.failGrowFactor = caseSpec.failGrowthFactor;
    c.maxSteps = caseSpec.maxSteps;
    c.verbose = verbose;
    return c;
}

double landingStepSize(double remaining, double dtNext, double dtMax, double stretch) {
    double dt = std::min(dtMax, dtNext);
    if (dt >= remaining || (stretch * dt >= remaining && remaining <= dtMax))
        dt = remaining;
    else if (remaining < 2.0 * dt && remaining > dt)
        dt = 0.5 * remaining;
    return dt;
}

double landingStretchOf(const StepControl& control, const StepChangeMeasures& measures, double remaining) {
    if (!(control.landingStretch > 1.0) || !measures.proposedByStep || measures.lastStepShortened ||
        !(measures.lastStep > 0.0))
        return 1.0;
    const double scale = remaining / measures.lastStep;
    const double targets[3] = {control.normPressure, control.normSaturation, control.normTemperature};
    const StepChanges& last = measures.lastStepChanges;
    const double change[3] = {last.pressure, last.saturation, last.temperature};
    for (int i = 0; i < 3; ++i)
        if (targets[i] > 0.0 && scale * change[i] > targets[i]) return 1.0;
    return control.landingStretch;
}

double nextStepSize(const StepControl& control, double dt, const StepChanges& changes,
                    std::int32_t& failGrowLeft) {
    double f = 2.0;
    const double targets[3] = {control.normPressure, control.normSaturation, control.normTemperature};
    const double change[3] = {changes.pressure, changes.saturation, changes.temperature};
    for (int i = 0; i < 3; ++i)
        if (targets[i] > 0.0) f = std::min(f, 1.5 * targets[i] / (0.5 * targets[i] + change[i]));
    double d = std::min(control.dtMax, std::max(control.dtMin, f * dt));

    if (control.dtIts > 0) {
        const double n = changes.newtonIterations;
        const double m = control.dtIts;
        const double r =
            n > m ? dt / (1.0 + (n - m) / m * control.dtDecayd) : dt * (1.0 + (m - n) / m * control.dtGrowd);
        d = std::min(control.dtMax, std::max(control.dtMin, std::min(r, d)));
    }

    if (failGrowLeft > 0) {
        --failGrowLeft;
        return std::min(dt * control.failGrowFactor, d);
    }
    return d;
}

double acceptedStepSize(const StepControl& control, double dt, double wanted, bool proposedByStep,
                        const StepChanges& changes, std::int32_t& failGrowLeft) {
    const double next = nextStepSize(control, dt, changes, failGrowLeft);
    if (!proposedByStep) {
        // The start-up step's changes do not shrink the next step; the other limits still do.
        StepControl withoutTargets = control;
        withoutTargets.normPressure = withoutTargets.normSaturation = withoutTargets.normTemperature = 0.0;
        std::int32_t noLimit = 0;
        return std::max(next, std::min(dt, nextStepSize(withoutTargets, dt, changes, noLimit)));
    }
    if (!(wanted > dt) || next >= wanted) return next;
    const double scale = wanted / dt;
    const StepChanges scaled{scale * changes.pressure, scale * changes.saturation,
                             scale * changes.temperature, changes.newtonIterations};
    std::int32_t noLimit = 0;
    return std::max(next, std::min(wanted, nextStepSize(control, wanted, scaled, noLimit)));
}

std::string dtminFailureMessage(double t, const std::string& lastError) {
    std::string message =
        "time step below DTMIN at t = " + platform::formatDouble(t / kSecondsPerDay, "%f") + " d";
    if (!lastError.empty()) message += " (last error in the step: " + lastError + ")";
    return message;
}

void StepChangeMeasures::startStep(std::size_t cells) {
    startPressure.assign(cells, 0.0);
    startTemperature.assign(cells, 0.0);
    startSaturation.assign(cells * 3, 0.0);
}

void StepChangeMeasures::accept(const StepChanges& changes) {
    maxDp = changes.pressure;
    maxDs = changes.saturation;
    maxDtemp = changes.temperature;
}

StepChanges StepChangeMeasures::lastChanges(std::int32_t newtonIterations) const {
    return {maxDp, maxDs, maxDtemp, newtonIterations};
}

}  // namespace zan

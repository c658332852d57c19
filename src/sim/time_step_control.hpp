#pragma once
// Time-step control of the run loop: the size of each attempt towards the next report time, the cut
// after a failed attempt, and the size proposed after an accepted step from the solution changes, the
// Newton iterations and the growth limit after a failure. The loop that takes the steps up to one
// report time is written once here over a host that performs the attempts and the bookkeeping, so
// the driver and its tests run the same loop.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/run_defaults.hpp"
#include "core/units.hpp"
#include "sim/run_stats.hpp"
#include "sim/stop_request.hpp"

namespace zan {

struct CaseSpec;
struct SimulatorOptions;

// Settings of the step control, from the case's numerical controls and the driver's options.
struct StepControl {
    double dtMax = kDefaultMaxTimeStep;  // s
    double dtMin = kDefaultMinTimeStep;  // s
    double dtCut = kDefaultStepCut;      // factor after a failed attempt
    double normPressure = 0.0;           // Pa; 0 switches the target off
    double normSaturation = 0.0;
    double normTemperature = 0.0;  // K
    std::int32_t dtIts = 0;        // target Newton iterations per step; <= 0 off
    double dtGrowd = kDefaultStepGrowthCoefficient;
    double dtDecayd = kDefaultStepDecayCoefficient;
    std::int32_t failGrowSteps = 0;  // accepted steps of limited growth after a failure
    double failGrowFactor = kDefaultFailGrowthFactor;
    std::int32_t maxSteps = kDefaultMaxSteps;
    std::int32_t verbose = 1;
    // A report time up to this many proposed steps ahead may be reached in one step (landingStretchOf).
    double landingStretch = 1.0;
};

// In a model of more than 200000 cell unknowns the *NORM pressure target holds at the pressure change
// exceeded in at most this fraction of the pore volume, the fraction the relaxed CNV leaves out,
// rather than at the single worst cell: there the cells at the wells would hold the whole field's
// steps at their drawdown. The saturation and temperature targets keep the worst cell (a front).
inline constexpr double kLargeModelChangeFraction = 0.03;

// In such a model a report time at most a tenth of a step beyond the proposed step is reached in one
// step, stretched, rather than in two halves, when the last step's changes scaled up to it stay within
// the *NORM targets: each step of a large model is dear.
inline constexpr double kLargeModelLandingStretch = 1.1;

// `largeModel`: more than 200000 cell unknowns (NewtonSettings::largeModel).
StepControl stepControlOf(const CaseSpec& caseSpec, const SimulatorOptions& options, std::int32_t verbose,
                          bool largeModel = false);

// Largest changes of the last converged step and its Newton iterations.
struct StepChanges {
    double pressure = 0.0;
    double saturation = 0.0;
    double temperature = 0.0;
    std::int32_t newtonIterations = 0;
};

// The step-change measures of the run: the largest changes of the last converged step, the steps
// accepted at a stagnated residual, the *DTFAILGROW countdown and settings, and the step-start copies
// the changes are measured from (one pressure, three saturations, one temperature per cell).
struct StepChangeMeasures {
    // Zero step-start copies for `cells` cells, to be filled from the step's starting state.
    void startStep(std::size_t cells);
    // Keeps the changes of a converged step; its iterations are kept by the Newton driver.
    void accept(const StepChanges& changes);
    // The changes of the last converged step with its Newton iterations, as the step control reads them.
    StepChanges lastChanges(std::int32_t newtonIterations) const;

    double maxDp = 0.0;
    double maxDs = 0.0;
    double maxDtemp = 0.0;
    std::int32_t stagnantSteps = 0;
    std::int32_t failGrowLeft = 0;
    std::int32_t failGrowSteps = 0;
    // The proposed step came from an accepted step (false for the run's first step, a report
    // entry's step hint, and until the first step after them is accepted).
    bool proposedByStep = false;
    // The last accepted step (s; 0 until one is accepted in this process) and its changes.
    double lastStep = 0.0;
    StepChanges lastStepChanges;
    bool lastStepShortened = false;  // by a landing on a report time or a cut
    double failGrowFactor = kDefaultFailGrowthFactor;
    std::vector<double> startPressure;
    std::vector<double> startSaturation;
    std::vector<double> startTemperature;
};

// Size of the next attempt with the report time `remaining` seconds ahead: the proposed step bounded
// by DTMAX, the whole remainder when it fits or, within DTMAX, when it is at most `stretch` proposed
// steps, and half the remainder when it is less than two steps, so that the report time is reached
// in two even steps rather than a full step and a short one.
double landingStepSize(double remaining, double dtNext, double dtMax, double stretch = 1.0);

// The stretch landingStepSize may take towards a report time `remaining` seconds ahead: the control's
// landingStretch when the last accepted step was a whole proposed step (not shortened by a landing or
// a cut) that proposed the next, and its changes, scaled from its length to `remaining`, are within
// every *NORM target that is on; otherwise 1. A shortened step's changes scaled up (twice, after two
// even landing steps) do not measure the stretched step.
double landingStretchOf(const StepControl& control, const StepChangeMeasures& measures, double remaining);

// The step proposed after an accepted step of length dt: growth by at most 2, limited by the *NORM
// targets and, when on, by the Newton-iteration rule; within `failGrowLeft` steps after a failure
// also by the *DTFAILGROW factor (one of those steps is used up).
double nextStepSize(const StepControl& control, double dt, const StepChanges& changes,
                    std::int32_t& failGrowLeft);

// The step proposed after an accepted step of length dt that was attempted at its first try.
// `wanted` is the step proposed before it (bounded by DTMAX); `proposedByStep` says whether an
// accepted step proposed it. A step the landing on a report time made shorter than a proposed
// `wanted` does not shrink the steps after it: `wanted` is kept when the step's changes, scaled up to
// `wanted`, are within the *NORM targets. A start-up step (the run's first, or a step hint's) is not
// followed by a shorter step: its changes are the shock of the wells coming on, which the next step
// does not repeat; the step after it is measured again.
double acceptedStepSize(const StepControl& control, double dt, double wanted, bool proposedByStep,
                        const StepChanges& changes, std::int32_t& failGrowLeft);

// "time step below DTMIN at t = %f d", with " (last error in the step: ...)" when there was one.
std::string dtminFailureMessage(double t, const std::string& lastError);

enum class AdvanceResult { ReportTimeReached, StoppedByMonitor, StoppedBySignal };

// Takes time steps from t up to reportTime. The host provides:
//   bool attemptStep(double dt)          one attempt; false or an exception is a failure
//   void undoStep()                      back to the saved time level after a failure
//   void stepAccepted(double t, double dt)   step line, totals, model acceptance (t already advanced)
//   StepChanges stepChanges()            changes and iterations of the step just accepted
//   void stepSaved()                     save the time level and the porosity update
//   std::int32_t monitorResult(double t) 0 nothing, 1 stop the run, other values: wells were shut
//   void rebuildPattern()                after a monitor shut a well
template <class Host>
AdvanceResult advanceToReportTime(Host& host, const StepControl& control, double reportTime, double& t,
                                  double& dtNext, RunStats& stats, StepChangeMeasures& measures) {
    std::int32_t& failGrowLeft = measures.failGrowLeft;
    while (t < reportTime - 1e-6) {
        const double wanted = std::min(control.dtMax, dtNext);
        double dt = landingStepSize(reportTime - t, dtNext, control.dtMax,
                                    landingStretchOf(control, measures, reportTime - t));
        bool cut = false;
        std::string lastError;
        for (;;) {
            // A termination request stops the run at the last accepted step, before another attempt.
            // (a host that names it decides, so that the ranks of a run stop at the same step).
            bool stop = false;
            if constexpr (requires { host.stopRequested(); })
                stop = host.stopRequested();
            else
                stop = stopSignal() != 0;
            if (stop) return AdvanceResult::StoppedBySignal;
            bool ok = false;
            try {
                ok = host.attemptStep(dt);
            } catch (const std::exception& e) {
                lastError = e.what();
                if (control.verbose > 0)
                    std::printf("    t = %.5f d: step raised: %s\n", t / kSecondsPerDay, lastError.c_str());
            }
            if (ok) break;
            ++stats.failures;
            cut = true;
            failGrowLeft = control.failGrowSteps;
            host.undoStep();
            dt *= control.dtCut;
            if (control.verbose > 0)
                std::printf("    t = %.5f d: step failed, cutting dt to %.4g d\n", t / kSecondsPerDay,
                            dt / kSecondsPerDay);
            if (control.dtMin > dt) throw std::runtime_error(dtminFailureMessage(t, lastError));
        }

        t += dt;
        ++stats.steps;
        host.stepAccepted(t, dt);
        const StepChanges changes = host.stepChanges();
        measures.lastStep = dt;
        measures.lastStepChanges = changes;
        measures.lastStepShortened = dt < wanted;
        dtNext = cut ? nextStepSize(control, dt, changes, failGrowLeft)
                     : acceptedStepSize(control, dt, wanted, measures.proposedByStep, changes, failGrowLeft);
        measures.proposedByStep = true;
        host.stepSaved();
        const std::int32_t r = host.monitorResult(t);
        if (r == 1) {
            std::printf("  run stopped by a *MONITOR *STOP constraint at t = %.6g d\n", t / kSecondsPerDay);
            return AdvanceResult::StoppedByMonitor;
        }
        if (r != 0) host.rebuildPattern();
        if (stats.steps >= control.maxSteps) throw std::runtime_error("*MAXSTEPS reached");
    }
    return AdvanceResult::ReportTimeReached;
}

}  // namespace zan

// The Newton iteration of one time step over the hooks of the typed side: assemble, measure, accept
// or solve and apply the damped, limited update; backtracking on a growing or non-finite residual
// with its snapshot; the group controls (well potentials at the start of a step, target allocation
// per iterate); the in-loop diagnostics (`ZAN_FDJAC`, `ZAN_PROBE_CELL`, `ZAN_DEBUG_CELLS`).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

#include "core/case_spec.hpp"
#include "core/profile.hpp"
#include "grid/grid.hpp"
#include "model/model.hpp"
#include "model/well_group_allocation.hpp"
#include "sim/loop_bodies.hpp"
#include "sim/newton_rules.hpp"
#include "sim/newton_snapshot.hpp"
#include "sim/simulator.hpp"
#include "wells/group_control.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

// The model's iterate as the snapshot and the fallback iterate copy it.
class ModelIterate final : public IterateHost {
  public:
    explicit ModelIterate(ModelBase& model) : m_(&model) {}
    const std::vector<double>& iterateUnknowns() const override { return m_->primaryVariables(); }
    const std::vector<std::uint8_t>& iteratePhaseStates() const override { return m_->phaseStates(); }
    void restoreCells(const std::vector<double>& unknowns, const std::vector<std::uint8_t>& states) override {
        m_->setCellState(unknowns, states);
    }
    std::vector<Well>& iterateWells() override { return m_->wells; }
    const std::vector<Well>& iterateWells() const override { return m_->wells; }
    void applyCellUpdate(const std::vector<double>& delta) override {
        double dp = 0.0;
        double dz = 0.0;
        m_->applyUpdate(delta, dp, dz);
    }

  private:
    ModelBase* m_;
};

// Largest last head change over the open multi-segment wells, within 100 Pa.
bool headsSettled(const std::vector<Well>& wells) {
    double largest = 0.0;
    for (const Well& w : wells)
        if (w.open && !w.segments.empty()) largest = std::max(largest, std::fabs(w.headChange));
    return largest <= 100.0;
}

}  // namespace

bool SimulatorBase::newton(double dt) {
    using newtonrules::Decision;
    ModelBase& m = *model;
    ModelIterate iterate(m);
    const CaseSpec& cs = *caseSpec;
    const std::int32_t nCells = m.grid.activeCount();
    const std::size_t cells = static_cast<std::size_t>(nCells);
    const std::size_t nu = static_cast<std::size_t>(m.layout().n);

    // ---- before the iterations ------------------------------------------------------------------------
    std::optional<ProfileTimer> startTimer(std::in_place, "newton.start");
    m.geomechanics().startStep();
    m.beginStep(dt);

    newtonRecord.snapshot.startStep();
    // Controls are checked again on a converged iterate in every model kind: a well whose switches ran
    // out on an iterate that broke its other limit would otherwise keep it for the step.
    m.setWellSwitchMode(options.wswitch >= 0 ? options.wswitch : 1);
    ladder.startNewtonSolve();

    m.updateCellProperties();
    stepMeasures.startStep(cells);
    recordStepStart();

    m.startNewtonSolve();
    prepareWellbores();
    for (Well& w : m.wells) {
        w.switchCount.assign(w.controls.size(), 0);
        w.switches = 0;
        w.convergedSwitches = 0;
    }

    thpRule();

    const bool groupsActive = wellRules.groupControls.active();
    const auto allocate = [&]() { allocateGroupTargets(); };
    // Allocation follows only the first iterations of a step. At a converged iterate it runs once more:
    // true when that moved the target of some well's active group entry by more than a relative 1e-3,
    // so that targets that follow the producers (reinjection, voidage replacement) hold at the answer
    // and not at an early iterate. At most a few such rounds per step.
    constexpr int kSettleRounds = 4;
    int settleRounds = 0;
    const auto groupTargetsMoved = [&]() {
        const auto activeGroupTarget = [](const Well& w) {
            if (w.ctl < 0 || static_cast<std::size_t>(w.ctl) >= w.controls.size()) return -1.0;
            const WellControl& c = w.controls[static_cast<std::size_t>(w.ctl)];
            return c.group >= 0 && c.target < kNoLimitThreshold ? c.target : -1.0;
        };
        std::vector<double> before;
        before.reserve(m.wells.size());
        for (const Well& w : m.wells) before.push_back(activeGroupTarget(w));
        allocate();
        bool moved = false;
        for (std::size_t i = 0; i < m.wells.size() && i < before.size(); ++i) {
            const double now = activeGroupTarget(m.wells[i]);
            if (before[i] < 0.0 && now < 0.0) continue;
            if (std::fabs(now - before[i]) > 1e-3 * std::max(std::fabs(before[i]), 1e-12)) moved = true;
        }
        return moved;
    };
    if (groupsActive) startGroupControls(dt);
    startTimer.reset();

    const std::int32_t maxIt = cs.maxNewtonIterations;
    if (maxIt < 0) return false;

    const bool relax = cs.relaxConvergence || developer.diagnostics.relax;
    const bool largeModel = static_cast<std::int64_t>(m.layout().n) * nCells > 200000;
    double omega = 1.0;
    double bestCnv = 1e300;
    std::int32_t bestIteration = 0;
    double previousMbu = 1e300;
    std::vector<std::vector<double>> history;
    Iterate fallback;
    bool switched = false;
    // The converged iterate that a settling round of the group targets iterated on from: the step
    // keeps it when the iterations after it fail.
    Iterate settled;
    const auto accepted = [&](std::int32_t k) {
        stats.newtonIterations += k;
        newtonRecord.lastNewtonIts = k;
        m.updateCellProperties();
        const simloop::StepChanges changes = stepChanges();
        stepMeasures.accept({changes.pressure, changes.saturation, changes.temperature, k});
        return true;
    };
    const auto failed = [&](std::int32_t k) {
        if (!settled.valid) return false;
        if (verbose >= 2)
            std::printf(
                "      iterating on the settled group targets failed: the converged iterate %d stands\n",
                settled.iteration);
        restoreIterate(iterate, settled);
        return accepted(k);
    };

    for (std::int32_t k = 0; k <= maxIt; ++k) {
        newtonRecord.newtonIteration = k;
        stepLength = dt;
        m.setUpwindFrozen(k >= m.options.upwindFreezeIteration);
        ++stats.newtonIterationsTotal;

        try {
            ProfileTimer timer("assemble");
            assembleSystem(dt);
        } catch (const std::exception& e) {
            if (verbose >= 2) std::printf("    assembly failed: %s\n", e.what());
            return failed(k);
        }

        const std::int64_t bad = simloop::firstNonFinite(residual);
        if (bad >= 0) {
            if (cs.backtracking && newtonRecord.snapshot.valid() && k > 0 &&
                newtonRecord.snapshot.backtracks() < options.btMax) {
                if (backtrack(k, std::numeric_limits<double>::infinity())) continue;
                return failed(k);
            }
            if (verbose >= 2) {
                const std::size_t c = static_cast<std::size_t>(bad) / nu;
                std::printf("    non-finite residual: cell %d eq %d, x =", static_cast<int>(c),
                            static_cast<int>(static_cast<std::size_t>(bad) % nu));
                for (std::size_t v = 0; v < nu; ++v) std::printf(" %.10g", m.primaryVariables()[c * nu + v]);
                printNonFiniteCell(c);
            }
            return failed(k);
        }

        std::optional<ProfileTimer> measureTimer(std::in_place, "newton.measure");
        const NewtonMeasures measures = measureConvergence(dt);
        const double cnv = measures.maxCnv;
        if (backtrack(k, cnv)) continue;
        newtonRecord.snapshot.setLastCnv(cnv);

        // Diagnostics.
        const FdJacobianTrigger& trigger = developer.diagnostics.fdJacobian;
        if (trigger.set && trigger.step == stats.steps && trigger.iteration == k)
            checkJacobian(dt, trigger.cells);
        probe(k, dt);
        for (const int c : developer.diagnostics.debugCells) {
            if (c < 0 || c >= nCells) continue;
            printDebugCell(static_cast<std::size_t>(c));
        }
        if (verbose >= 3) {
            std::printf("      it %d cnv %.2e mb %.2e well %.2e", k, cnv, measures.materialBalance,
                        measures.wellResidual);
            const std::int32_t worst = measures.maxCnvCell;
            if (worst >= 0 && static_cast<std::size_t>(worst) < m.evaluatedCells()) printWorstCell(worst);
            std::printf("\n");
        }

        // Acceptance.
        const newtonrules::Tolerances tol =
            newtonrules::effectiveTolerances(relax, k, maxIt, measures.nonConvergedFraction,
                                             cs.convergenceTolerance, cs.materialBalanceTolerance);
        newtonrules::AcceptanceInput in;
        in.k = k;
        in.maxIterations = maxIt;
        in.minIterations = cs.minNewtonIterations;
        in.m = {cnv, measures.materialBalance, measures.materialBalanceUnweighted, measures.wellResidual};
        in.tol = tol;
        in.wellTolerance = m.options.wellTolerance;
        in.largeModel = largeModel;
        in.stalled = k >= 3 && measures.materialBalanceUnweighted > 0.9 * previousMbu;
        in.fallbackExists = fallback.valid;
        in.fallbackIteration = fallback.iteration;
        in.headsSettled = headsSettled(m.wells);
        previousMbu = measures.materialBalanceUnweighted;

        const Decision decision = newtonrules::decide(in);
        measureTimer.reset();
        if (decision == Decision::TakeFallback) takeIterate(iterate, fallback, k);
        if (decision == Decision::Accept || decision == Decision::AcceptStagnated ||
            decision == Decision::RestoreFallback) {
            if (decision == Decision::RestoreFallback) {
                restoreIterate(iterate, fallback);
                // The property records follow the restored unknowns for the well checks below.
                m.updateCellProperties();
            }
            if (m.wellSwitchMode() == 1 && k < maxIt && m.switchWellControls(true)) {
                if (verbose >= 2)
                    std::printf("      control switch on the converged iterate (it %d): iterating on\n", k);
                if (groupsActive) allocate();
                fallback.valid = false;
                fallback.iteration = -1;
                continue;
            }
            if (groupsActive && decision == Decision::Accept && k < maxIt && settleRounds < kSettleRounds &&
                groupTargetsMoved()) {
                ++settleRounds;
                takeIterate(iterate, settled, k);
                if (verbose >= 2)
                    std::printf("      group targets moved on the converged iterate (it %d): iterating on\n",
                                k);
                fallback.valid = false;
                fallback.iteration = -1;
                continue;
            }
            if (decision == Decision::AcceptStagnated) {
                ++stepMeasures.stagnantSteps;
                if (verbose >= 2)
                    std::printf("      accepted at a stagnated residual (mb %.2e, cnv %.2e)\n",
                                measures.materialBalanceUnweighted, cnv);
            }
            return accepted(k);
        }

        if (k == maxIt) return failed(k);

        if (cnv < bestCnv) {
            bestCnv = cnv;
            bestIteration = k;
        } else if (newtonrules::earlyCut(options.earlycut, k, bestIteration, bestCnv, tol.cnv)) {
            if (verbose >= 2)
                std::printf("      early cut: no CNV progress for %d iterations (best %.2e at it %d)\n",
                            k - bestIteration, bestCnv, bestIteration);
            return failed(k);
        }

        history.push_back(cnvByEquation(dt));
        omega = newtonrules::nextOmega(omega, history, cs.relaxRecovery);

        if (!linearSolve()) {
            if (verbose >= 2) printLinearFailure(k);
            return failed(k);
        }

        const ProfileTimer updateTimer("newton.update");
        if (omega < 1.0)
            for (double& u : update) u *= omega;
        saveIterate();
        double dp = 0.0;
        double dz = 0.0;
        m.applyUpdate(update, dp, dz);
        keepBacktrackStep();

        if (groupsActive && (k < wellRules.groupControls.nupcol || switched)) allocate();
        switched = m.switchWellControls(false);

        if (verbose >= 3) {
            std::printf("        dp %.3e Pa dz %.3e omega %.2f%s |", dp, dz, omega,
                        switched ? " SWITCH" : "");
            for (const Well& w : m.wells) std::printf(" %s ctl%d bhp %.4e", w.name.c_str(), w.ctl, w.bhp);
            std::printf("\n");
        }
    }
    return false;
}

void SimulatorBase::saveIterate() {
    if (!caseSpec->backtracking) return;
    ModelIterate iterate(*model);
    newtonRecord.snapshot.save(iterate);
}

void SimulatorBase::keepBacktrackStep() {
    ModelIterate iterate(*model);
    newtonRecord.snapshot.keepStep(iterate);
}

bool SimulatorBase::backtrack(std::int32_t k, double measure) {
    ModelIterate iterate(*model);
    return newtonRecord.snapshot.backtrack(iterate, {caseSpec->backtracking, options.btMax, options.btFactor},
                                           k, measure, update, verbose);
}

void SimulatorBase::allocateGroupTargets() {
    model->computeWellRates();
    ModelGroupAllocation adapter(*model);
    wellRules.groupControls.allocate(adapter);
}

void SimulatorBase::startGroupControls(double dt) {
    ModelBase& m = *model;
    m.computeWellRates();
    wellRules.groupControls.potentials.clear();
    for (const Well& w : m.wells) {
        if (!w.open) continue;
        const std::array<double, 4> q = m.wellPotential(w);
        const GroupControls::Potentials rates{q[0], q[1], q[2], q[3]};
        wellRules.groupControls.storePotential(w.name, rates);  // prints the trace line when asked
    }
    wellRules.groupControls.stepLength = dt;
    wellRules.groupControls.firstAllocation = true;
    ModelGroupAllocation adapter(m);
    wellRules.groupControls.allocate(adapter);
    m.switchWellControls(false);
}

}  // namespace zan

// The driver as the system of the Newton solver (newton_solver.hpp): the step start, assembly,
// measures, linear solve and update of the model over the hooks of the typed side; the group
// controls (well potentials at the start of a step, target allocation per iterate); the in-loop
// diagnostics (`ZAN_FDJAC`, `ZAN_PROBE_CELL`, `ZAN_DEBUG_CELLS`).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/profile.hpp"
#include "grid/grid.hpp"
#include "model/model.hpp"
#include "model/well_group_allocation.hpp"
#include "parallel/ranks.hpp"
#include "sim/loop_bodies.hpp"
#include "sim/newton_solver.hpp"
#include "sim/simulator.hpp"
#include "sim/well_rules_ranks.hpp"
#include "wells/group_control.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

// Largest last head change over the open multi-segment wells, within 100 Pa.
bool wellHeadsSettled(const std::vector<Well>& wells) {
    double largest = 0.0;
    for (const Well& w : wells)
        if (w.open && !w.segments.empty()) largest = std::max(largest, std::fabs(w.headChange));
    return largest <= 100.0;
}

// The target of the well's active group-control entry; -1 when it is on no such entry.
double activeGroupTarget(const Well& w) {
    if (w.ctl < 0 || static_cast<std::size_t>(w.ctl) >= w.controls.size()) return -1.0;
    const WellControl& c = w.controls[static_cast<std::size_t>(w.ctl)];
    return c.group >= 0 && c.target < kNoLimitThreshold ? c.target : -1.0;
}

// An open single-segment well on a rate control with a non-zero target: the Newton loop sets its
// bottom-hole pressure to meet the target at the current cells.
bool solvedForItsRate(const Well& w) {
    if (!w.open || !w.segments.empty() || w.ctl < 0 || static_cast<std::size_t>(w.ctl) >= w.controls.size())
        return false;
    const WellControl& c = w.controls[static_cast<std::size_t>(w.ctl)];
    return c.type != WellControlType::Bhp && c.type != WellControlType::Thp && c.target < kNoLimitThreshold &&
           c.target != 0.0;
}

// The BHP control of the well whose limit `bhp` breaks (the highest minimum of a producer, the
// lowest maximum of an injector); -1 when the pressure is within every limit.
std::int32_t bindingBhpLimit(const Well& w, double bhp) {
    std::int32_t binding = -1;
    for (std::size_t i = 0; i < w.controls.size(); ++i) {
        const WellControl& limit = w.controls[i];
        if (limit.type != WellControlType::Bhp || limit.target >= kNoLimitThreshold) continue;
        if (w.injector ? !(bhp > limit.target) : !(bhp < limit.target)) continue;
        bhp = limit.target;
        binding = static_cast<std::int32_t>(i);
    }
    return binding;
}

// The bottom-hole pressure within every BHP limit of the well (at most it for an injector, at least
// it for a producer).
double withinBhpLimits(const Well& w, double bhp) {
    const std::int32_t limit = bindingBhpLimit(w, bhp);
    return limit < 0 ? bhp : w.controls[static_cast<std::size_t>(limit)].target;
}

// Puts the well on its BHP control `limit`, counted as a switch of the iteration.
void switchToBhpLimit(Well& w, std::int32_t limit) {
    if (w.switchCount.size() != w.controls.size()) w.switchCount.assign(w.controls.size(), 0);
    ++w.switchCount[static_cast<std::size_t>(w.ctl)];
    ++w.switches;
    w.ctl = limit;
    w.bhp = w.controls[static_cast<std::size_t>(limit)].target;
}

// Whether every open connection of the well flows the well's way at BHP `bhp`: the cell's pressure
// above the wellbore's at the connection for a producer, below it for an injector. The rate the
// well solve meets lets connections flow back, the assembled well equation does not: a BHP at which
// some connection would flow back is solved again with the assembled equation's rates.
bool flowsOneWay(const Well& w, const std::vector<double>& unknowns, std::size_t stride, double bhp,
                 double gravity) {
    for (const Perforation& p : w.perforations) {
        if (!p.open) continue;
        const double head = w.headsValid ? p.dpHead : (p.depth - w.refDepth) * w.density * gravity;
        const double drawdown = unknowns[static_cast<std::size_t>(p.cell) * stride] - (bhp + head);
        if (w.injector ? !(drawdown < 0.0) : !(drawdown > 0.0)) return false;
    }
    return true;
}

}  // namespace

// The driver as the Newton solver sees it: the model's iterate, assembly and well controls, the
// linear-solve ladder and the diagnostics of the typed side, for the step that starts at `time`.
struct SimulatorBase::NewtonHost final : NewtonSystem {
    SimulatorBase& sim;
    double time;

    NewtonHost(SimulatorBase& s, double t) : sim(s), time(t) {}

    const std::vector<double>& iterateUnknowns() const override { return sim.model->primaryVariables(); }
    const std::vector<std::uint8_t>& iteratePhaseStates() const override { return sim.model->phaseStates(); }
    void restoreCells(const std::vector<double>& unknowns, const std::vector<std::uint8_t>& states) override {
        sim.model->setCellState(unknowns, states);
    }
    std::vector<Well>& iterateWells() override { return sim.model->wells; }
    const std::vector<Well>& iterateWells() const override { return sim.model->wells; }
    void applyCellUpdate(const std::vector<double>& delta) override {
        double dp = 0.0;
        double dz = 0.0;
        sim.model->applyUpdate(delta, dp, dz);
        sim.exchangeGhosts();
    }

    void startSolve(double dt) override {
        ModelBase& m = *sim.model;
        const ProfileTimer startTimer("newton.start");
        m.geomechanics().startStep();
        m.beginStep(dt);
        // Controls are checked again on a converged iterate in every model kind: a well whose switches
        // ran out on an iterate that broke its other limit would otherwise keep it for the step.
        m.setWellSwitchMode(sim.options.wswitch >= 0 ? sim.options.wswitch : 1);
        sim.ladder.startNewtonSolve();

        m.updateCellProperties();
        sim.stepMeasures.startStep(static_cast<std::size_t>(m.grid.activeCount()));
        sim.recordStepStart();

        m.startNewtonSolve();
        sim.prepareWellbores();
        for (Well& w : m.wells) {
            w.switchCount.assign(w.controls.size(), 0);
            w.switches = 0;
            w.convergedSwitches = 0;
        }

        sim.retestRule(time, dt);
        sim.injectivityRule();
        sim.historyVoidageRule();
        sim.udaRule(m.wells);
        sim.thpRule(time);
        sim.wellRules.groupControls.stepStart = time;
        if (groupControlsActive()) sim.startGroupControls(dt);
    }
    void startIteration(std::int32_t k, double dt) override {
        sim.stepLength = dt;
        sim.model->setUpwindFrozen(k >= sim.model->options.upwindFreezeIteration);
        ++sim.stats.newtonIterationsTotal;
    }
    void assemble(double dt) override {
        if (!sim.ranked()) {
            sim.assembleSystem(dt);
            return;
        }
        // Over ranks every rank takes the same way: an assembly that failed on one rank, or a
        // residual of its own rows that is not finite, counts on all of them. The ghosts' rows
        // hold part of their cells' terms only, and no measure reads them.
        std::string error;
        try {
            sim.assembleSystem(dt);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!parallel::allRanks(error.empty()))
            throw std::runtime_error(error.empty() ? "the assembly failed on another rank" : error);
        const std::size_t own = sim.model->ownedCells() * static_cast<std::size_t>(sim.model->layout().n);
        std::fill(sim.residual.begin() + static_cast<std::ptrdiff_t>(own), sim.residual.end(), 0.0);
        const bool finite = simloop::firstNonFinite(sim.residual) < 0;
        if (!parallel::allRanks(finite) && finite && !sim.residual.empty())
            sim.residual.front() = std::numeric_limits<double>::quiet_NaN();
    }
    const std::vector<double>& residual() const override { return sim.residual; }
    std::vector<double>& update() override { return sim.update; }
    NewtonMeasures measure(double dt) const override { return sim.measureConvergence(dt); }
    std::vector<double> cnvByEquation(double dt) const override { return sim.cnvByEquation(dt); }
    std::vector<std::string> equationNames() const override { return sim.model->layout().components; }
    bool solveLinear() override { return sim.linearSolve(); }
    void applyUpdate(double& dp, double& dz) override {
        sim.model->applyUpdate(sim.update, dp, dz);
        if (!sim.ranked()) return;
        sim.exchangeGhosts();
        std::vector<double> largest{dp, dz};
        parallel::maxOverRanks(largest);
        dp = largest[0];
        dz = largest[1];
    }
    void solveWells() override {
        ModelBase& m = *sim.model;
        if (std::none_of(m.wells.begin(), m.wells.end(), solvedForItsRate)) return;
        const ProfileTimer timer("newton.wells");
        // The cells at this iterate; the next assembly keeps these evaluations.
        m.updateCellProperties();
        const std::size_t stride = static_cast<std::size_t>(m.layout().n);
        for (Well& w : m.wells) {
            if (!solvedForItsRate(w)) continue;
            const WellControl& control = w.controls[static_cast<std::size_t>(w.ctl)];
            double solved = m.bhpForRate(w, control);
            if (!std::isfinite(solved)) continue;
            if (!flowsOneWay(w, m.primaryVariables(), stride, withinBhpLimits(w, solved),
                             m.options.gravity)) {
                // Some connection would flow back at that pressure: the pressure that meets the target
                // with the assembled equation's rates, where no connection flows back.
                solved = m.bhpForAssembledRate(w, control);
                if (!std::isfinite(solved)) continue;
            }
            // A target met only beyond a BHP limit: the well goes to that limit (held on its rate
            // control at the limit, its residual would keep the iteration open to the last iteration
            // once its switches in the step are used up).
            const std::int32_t limit = bindingBhpLimit(w, solved);
            if (limit >= 0) {
                switchToBhpLimit(w, limit);
                continue;
            }
            w.bhp = solved;
        }
    }
    void refreshProperties() override { sim.model->updateCellProperties(); }
    void acceptIterate(std::int32_t k) override {
        sim.stats.newtonIterations += k;
        sim.model->updateCellProperties();
        const simloop::StepChanges changes = sim.stepChanges();
        sim.stepMeasures.accept({changes.pressure, changes.saturation, changes.temperature, k});
    }

    bool checksConvergedControls() const override { return sim.model->wellSwitchMode() == 1; }
    bool switchControls(bool converged) override {
        const bool switched = sim.model->switchWellControls(converged);
        return sim.ranked() ? !parallel::allRanks(!switched) : switched;
    }
    bool headsSettled() const override {
        const bool settled = wellHeadsSettled(sim.model->wells);
        return sim.ranked() ? parallel::allRanks(settled) : settled;
    }

    bool groupControlsActive() const override { return sim.wellRules.groupControls.active(); }
    std::int32_t allocationIterations() const override { return sim.wellRules.groupControls.nupcol; }
    void allocateGroupTargets() override { sim.allocateGroupTargets(); }
    bool groupTargetsMoved() override {
        const std::vector<Well>& wells = sim.model->wells;
        std::vector<double> before;
        before.reserve(wells.size());
        for (const Well& w : wells) before.push_back(activeGroupTarget(w));
        sim.allocateGroupTargets();
        bool moved = false;
        for (std::size_t i = 0; i < wells.size() && i < before.size(); ++i) {
            const double now = activeGroupTarget(wells[i]);
            if (before[i] < 0.0 && now < 0.0) continue;
            if (std::fabs(now - before[i]) > 1e-3 * std::max(std::fabs(before[i]), 1e-12)) moved = true;
        }
        // A group target that starts to bind on the converged iterate leaves the active targets as
        // they were: the wells that break it switch to their group entries and Newton iterates on.
        const bool broken = std::any_of(wells.begin(), wells.end(), GroupControls::breaksGroupEntry);
        if (broken && sim.model->switchWellControls(checksConvergedControls())) moved = true;
        return sim.ranked() ? !parallel::allRanks(!moved) : moved;
    }

    void diagnose(std::int32_t k, double dt) override {
        const DeveloperOptions& developer = sim.developer;
        const FdJacobianTrigger& trigger = developer.diagnostics.fdJacobian;
        if (trigger.set && trigger.step == sim.stats.steps && trigger.iteration == k)
            sim.checkJacobian(dt, trigger.cells);
        sim.probe(k, dt);
        const std::int32_t nCells = sim.model->grid.activeCount();
        for (const int c : developer.diagnostics.debugCells) {
            if (c < 0 || c >= nCells) continue;
            sim.printDebugCell(static_cast<std::size_t>(c));
        }
    }
    void printNonFinite(std::int64_t entry) const override {
        const ModelBase& m = *sim.model;
        const std::size_t nu = static_cast<std::size_t>(m.layout().n);
        const std::size_t c = static_cast<std::size_t>(entry) / nu;
        std::printf("    non-finite residual: cell %d eq %d, x =", static_cast<int>(c),
                    static_cast<int>(static_cast<std::size_t>(entry) % nu));
        for (std::size_t v = 0; v < nu; ++v) std::printf(" %.10g", m.primaryVariables()[c * nu + v]);
        sim.printNonFiniteCell(c);
    }
    void printWorstCell(std::int32_t cell) const override {
        if (static_cast<std::size_t>(cell) < sim.model->evaluatedCells()) sim.printWorstCell(cell);
    }
    void printLinearFailure(std::int32_t k) const override { sim.printLinearFailure(k); }
};

void SimulatorBase::exchangeGhosts() {
    if (!ranked()) return;
    ModelBase& m = *model;
    std::vector<double> x = m.primaryVariables();
    domain->exchange.exchange(x, m.layout().n);
    const std::vector<std::uint8_t>& held = m.phaseStates();
    std::vector<double> states(held.begin(), held.end());
    domain->exchange.exchange(states, 1);
    std::vector<std::uint8_t> state(held.size());
    for (std::size_t c = 0; c < state.size(); ++c) state[c] = static_cast<std::uint8_t>(states[c]);
    m.setCellState(std::move(x), std::move(state));
}

NewtonSettings SimulatorBase::newtonSettings() const {
    const CaseSpec& cs = *caseSpec;
    NewtonSettings s;
    s.maxIterations = cs.maxNewtonIterations;
    s.minIterations = cs.minNewtonIterations;
    s.cnvTolerance = cs.convergenceTolerance;
    s.mbTolerance = cs.materialBalanceTolerance;
    s.wellTolerance = model->options.wellTolerance;
    s.relax = cs.relaxConvergence || developer.diagnostics.relax;
    s.relaxRecovery = cs.relaxRecovery;
    const std::int64_t cells = domain != nullptr ? domain->wholeActiveCount : model->grid.activeCount();
    s.largeModel = static_cast<std::int64_t>(model->layout().n) * cells > 200000;
    s.backtracking = {cs.backtracking, options.btMax, options.btFactor};
    s.earlyCut = options.earlycut;
    s.solveWells = true;
    s.verbose = verbose;
    return s;
}

bool SimulatorBase::newton(double t, double dt) {
    NewtonHost host(*this, t);
    const NewtonResult result = newtonSolver.solve(host, newtonSettings(), dt);
    if (result.verdict == NewtonVerdict::ConvergedStagnated) ++stepMeasures.stagnantSteps;
    return result.converged();
}

void SimulatorBase::saveIterate() {
    NewtonHost host(*this, 0.0);
    newtonSolver.saveIterate(host, newtonSettings().backtracking);
}

void SimulatorBase::keepBacktrackStep() {
    NewtonHost host(*this, 0.0);
    newtonSolver.keepBacktrackStep(host);
}

bool SimulatorBase::backtrack(std::int32_t k, double measure) {
    NewtonHost host(*this, 0.0);
    return newtonSolver.backtrack(host, newtonSettings().backtracking, k, measure, verbose);
}

void SimulatorBase::allocateGroupTargets() {
    model->computeWellRates();
    if (ranked()) return allocateOverRanks(*model, wellRules.groupControls);
    ModelGroupAllocation adapter(*model);
    wellRules.groupControls.allocate(adapter);
}

void SimulatorBase::startGroupControls(double dt) {
    ModelBase& m = *model;
    m.computeWellRates();
    wellRules.groupControls.potentials.clear();
    if (ranked()) storePotentialsOverRanks(m, wellRules.groupControls);
    for (const Well& w : m.wells) {
        if (!w.open || ranked()) continue;
        const std::array<double, 4> q = m.wellPotential(w);
        const GroupControls::Potentials rates{q[0], q[1], q[2], q[3]};
        wellRules.groupControls.storePotential(w.name, rates);  // prints the trace line when asked
    }
    wellRules.groupControls.stepLength = dt;
    wellRules.groupControls.firstAllocation = true;
    if (ranked()) {
        allocateOverRanks(m, wellRules.groupControls);
    } else {
        ModelGroupAllocation adapter(m);
        wellRules.groupControls.allocate(adapter);
    }
    m.switchWellControls(false);
}

}  // namespace zan

// The time-stepping driver as a whole: construction, the run loop over the report entries with its
// adaptive time steps, the progress line, the undo of a failed step, the step wrapper of the
// geomechanics coupling and the restart file writer (resuming a run: run_restart.cpp).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/printf_text.hpp"
#include "core/profile.hpp"
#include "core/units.hpp"
#include "geomech/geomech_solver.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "model/model_add_ons.hpp"
#include "model/model_base.hpp"
#include "output/output_lock.hpp"
#include "output/restart_digest.hpp"
#include "output/restart_file.hpp"
#include "parallel/gather.hpp"
#include "parallel/ranks.hpp"
#include "sim/model_well_hooks.hpp"
#include "sim/simulator.hpp"
#include "sim/state_ranges.hpp"
#include "sim/stop_request.hpp"
#include "sim/time_step_control.hpp"
#include "sim/well_rules_restart.hpp"

namespace zan {

SimulatorBase::SimulatorBase(ModelBase& modelIn, const CaseSpec& caseIn, const RunOptions& runOptions) {
    model = &modelIn;
    caseSpec = &caseIn;
    outPrefix = runOptions.outPrefix;
    verbose = runOptions.verbose;
    stepMeasures.failGrowSteps = caseIn.failGrowthSteps;
    stepMeasures.failGrowFactor = caseIn.failGrowthFactor;
    cellsFormat = runOptions.cellsFormat;
    releaseCorners = runOptions.releaseCorners;
    releaseSetUpArrays = runOptions.releaseSetUpArrays;
    releaseConnectionCentres = runOptions.releaseConnectionCentres;
    restartFile = runOptions.restartFile;
    restartInterval = runOptions.restartInterval;
    ladder.keepSetUpSources(restartInterval > 0);
    keepRestarts = runOptions.keepRestarts;
    developer = runOptions.developer;
    wellRules.groupControls.debug = developer.wells.groupDebug;
    pressureDump.path = developer.diagnostics.pressureMatrixDump;
}

// The tables are flushed after every row; dropping them here only releases the handles of a run that
// ended by an error (a close failure there cannot be reported).
SimulatorBase::~SimulatorBase() = default;

void SimulatorBase::closeTables(bool complete) {
    outputs.close(complete);
}

void SimulatorBase::restoreTimeLevel() {
    model->resizeFrozenStates();
    model->restoreTimeLevel();
}

namespace {

// The model as the porosity follow-up reads and writes it.
class ModelRock final : public MineralPorosityHost {
  public:
    explicit ModelRock(ModelBase& model) : m_(&model) {}
    std::size_t porosityCells() const override { return m_->cells.size(); }
    void refreshCellProperties() override { m_->updateCellProperties(); }
    double cellUnknown(std::size_t cell, std::size_t index) const override {
        return m_->primaryVariables()[cell * static_cast<std::size_t>(m_->layout().n) + index];
    }
    double staticPorosity(std::size_t cell) const override { return m_->cells[cell].porosity; }
    GeomechanicsAddOn& porosityFactors() override { return m_->geomechanics(); }

  private:
    ModelBase* m_;
};

}  // namespace

void SimulatorBase::recordMineralReferences() {
    ModelRock rock(*model);
    minerals.recordMineralReferences(rock, model->chem().geochem.get());
}

void SimulatorBase::updateMineralPorosity() {
    ModelRock rock(*model);
    minerals.updateMineralPorosity(rock, model->chem().geochem.get());
}

void SimulatorBase::printGeomechBanner() {
    coupling.printGeomechBanner(*model, caseSpec->geomech, stats);
}

bool SimulatorBase::step(double t, double dt) {
    const CoupledFlow flow{[this, t](double length) { return newton(t, length); },
                           [this]() { restoreTimeLevel(); }};
    return coupling.step(*model, caseSpec->geomech, flow, dt, verbose);
}

void SimulatorBase::printProgress(double t) {
    const UnitSystem& u = caseSpec->units;
    std::printf("  t = %10.3f d  steps %ld  newton %ld  fail %ld |", t / kSecondsPerDay,
                static_cast<long>(stats.steps), static_cast<long>(stats.newtonIterations),
                static_cast<long>(stats.failures));
    std::string wells;
    for (const Well& w : model->wells)
        wells += printfText(" %s bhp %.1f qo %.1f qg %.1f qw %.1f |", w.name.c_str(), w.bhp / u.pressure,
                            w.qo * u.time / u.liquidVolume, w.qg * u.time / u.gasVolume,
                            w.qw * u.time / u.liquidVolume);
    // Over ranks each well is on its own rank: rank 0 prints them all, rank by rank.
    if (ranked()) {
        std::string all;
        for (const std::string& part : parallel::allGather(std::vector<std::string>{wells})) all += part;
        wells = std::move(all);
    }
    std::printf("%s\n", wells.c_str());
}

void SimulatorBase::writeRestart(double t, std::size_t stage, double dtNextValue) {
    std::string subject;
    if (model->chem().stars)
        subject = "the *MODEL *STARSCHEM chemistry";
    else if (std::any_of(model->wells.begin(), model->wells.end(),
                         [](const Well& w) { return w.wellbore.enabled; }))
        subject = "the *PHWELLBORE *SAMODEL wellbore state";
    else if (!modelWritesRestart())
        subject = "the cell model";
    // Over ranks a subject on one rank (a well's wellbore) leaves the file out on every rank.
    if (ranked() && !parallel::allRanks(subject.empty()) && subject.empty())
        subject = "a well on another rank";
    if (!subject.empty()) {
        if (restartSession.warnOnce())
            std::printf("  warning: restart files are not written: the state of %s is not covered\n",
                        subject.c_str());
        return;
    }

    RestartBuffer buffer;
    std::string components;
    for (const FluidComponent& c : model->fluidComponents()) components += c.name + "\n";
    appendRestartText(buffer, "case.components", components);
    appendRestartText(buffer, "case.title", caseSpec->title);
    if (restartSession.runDigest.sections().empty()) restartSession.runDigest = runCaseDigest();
    appendCaseDigest(buffer, restartSession.runDigest);
    appendRestartText(buffer, "sim.out", outPrefix);
    appendRestartInts(buffer, "sim.stage", {static_cast<std::int64_t>(stage)});
    std::vector<double> stageEnds;
    for (std::size_t i = 0; i <= stage && i < caseSpec->schedule.size(); ++i)
        stageEnds.push_back(caseSpec->schedule[i].time);
    appendRestartDoubles(buffer, "sim.stageEnds", stageEnds);
    appendRestartDoubles(buffer, "sim.t", {t});
    appendRestartDoubles(buffer, "sim.dt", {dtNextValue});
    appendRestartInts(
        buffer, "sim.counters",
        {stats.steps, stats.failures, stats.newtonIterations, stats.linearIterations, stats.directSolves,
         stepMeasures.failGrowLeft, stepMeasures.stagnantSteps, ladder.lastFgmresIterations()});
    ladder.writeRestart(*this, buffer);
    appendRestartDoubles(buffer, "sim.heatLossCum", {heatLossCum});
    appendRestartDoubles(buffer, "sim.massStart", stats.massStart);
    // Over ranks the wells' inflow and outflow so far, each well's on its own rank, over all ranks.
    std::array<std::vector<double>, 3> flows{stats.massNetIn, stats.massIn, stats.massOut};
    if (ranked())
        for (std::vector<double>& f : flows) parallel::sumInRankOrder(f);
    appendRestartDoubles(buffer, "sim.massNetIn", flows[0]);
    appendRestartDoubles(buffer, "sim.massIn", flows[1]);
    appendRestartDoubles(buffer, "sim.massOut", flows[2]);
    if (!wellRules.groupControls.pmaintPressure.empty()) {
        std::vector<std::int64_t> keys;
        std::vector<double> pressures;
        for (const auto& [key, p] : wellRules.groupControls.pmaintPressure) {
            keys.push_back(key);
            pressures.push_back(p);
        }
        appendRestartInts(buffer, "sim.pmKeys", keys);
        appendRestartDoubles(buffer, "sim.pmP", pressures);
    }
    appendRestartMap(buffer, "sim.cycFeed", wellRules.cycleProduced);
    appendRestartMap(buffer, "sim.cycY", wellRules.cycleComposition);
    writeWellRulesRestart(wellRules, buffer);
    if (coupling.geomechActive) {
        appendRestartDoubles(buffer, "gm.solver", coupling.geomech->packState());
        appendRestartDoubles(buffer, "gm.epsN", coupling.geomechStrain);
        appendRestartInts(buffer, "gm.counters",
                          {coupling.mechSolves, coupling.fsLimitSteps, coupling.fsIterations});
    }
    // Under a *DRSDT / *DRVDT limit the dissolved-gas and vaporised-oil ratios depend on their values at
    // the saved time level, which the cell's unknowns do not give back.
    const ModelBase::TimeLevelRecord& level = model->timeLevel();
    if (!level.rsRef.empty()) appendRestartDoubles(buffer, "sim.rsRef", level.rsRef);
    if (!level.rvRef.empty()) appendRestartDoubles(buffer, "sim.rvRef", level.rvRef);
    hookModelWriteRestart(*model, buffer);
    if (udq.used(*caseSpec)) udq.writeRestart(buffer);
    // The schedule actions: every firing so far, from which the resumed run rebuilds its schedule.
    if (std::any_of(caseSpec->schedule.begin(), caseSpec->schedule.end(),
                    [](const ReportStep& e) { return !e.actions.empty(); }))
        appendRestartText(buffer, "act.firings", firingsText(actions.firings()));

    char number[32];
    std::snprintf(number, sizeof number, "_%04zu", stage + 1);
    const std::string path = keepRestarts ? outPrefix + number + ".rst" : outPrefix + ".rst";
    // The results file holds this report before a restart that names it exists.
    outputs.settleResults();
    // Over ranks rank 0 writes the file a run of one rank would write, from every rank's records.
    if (ranked()) {
        buffer = wholeRestartBuffer(buffer, *domain, outputs.wellOrder());
        parallel::onRankZero([&] { writeRestartFile(buffer, path); });
    } else {
        writeRestartFile(buffer, path);
    }
    if (verbose > 0)
        std::printf("  restart file %s written (t = %.10g d, report %zu)\n", path.c_str(), t / kSecondsPerDay,
                    stage + 1);
}

CaseDigest SimulatorBase::runCaseDigest() const {
    if (!ranked()) return zan::caseDigest(*caseSpec, model->grid, model->cells);
    // Over ranks, the whole grid's, which rank 0 holds, on every rank.
    std::string text;
    if (domain->rank == 0) {
        const CaseDigest whole = zan::caseDigest(*caseSpec, *domain->wholeGrid, *domain->wholeCells);
        for (const DigestSection& section : whole.sections())
            text += section.name + "\t" + std::to_string(section.hash) + "\n";
    }
    text = parallel::broadcastText(text);
    CaseDigest digest;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t tab = text.find('\t', at);
        const std::size_t end = text.find('\n', tab);
        digest.setSection(text.substr(at, tab - at), std::stoull(text.substr(tab + 1, end - tab - 1)));
        at = end + 1;
    }
    return digest;
}

// The run loop's view of the driver for advanceToReportTime.
struct SimulatorBase::StepHost {
    SimulatorBase& sim;
    const double& time;  // the run loop's time, which advanceToReportTime moves on

    bool attemptStep(double dt) {
        if (!sim.ranked()) return sim.step(time, dt);
        // Over ranks a step that raised on one rank cannot be retried: the others wait on it
        // somewhere in the step. The run ends on every rank.
        try {
            return sim.step(time, dt);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ERROR: rank %d: t = %.5f d: the step raised: %s\n", sim.domain->rank,
                         time / kSecondsPerDay, e.what());
            std::fflush(stderr);
            parallel::abortRanks(2);
            throw;
        }
    }
    // A failed attempt: back to the saved time level; a weights switch of the attempt goes with it.
    void undoStep() {
        sim.restoreTimeLevel();
        sim.ladder.stepUndone();
    }
    // A termination request on any rank stops every rank.
    bool stopRequested() const {
        const bool requested = stopSignal() != 0;
        return sim.ranked() ? !parallel::allRanks(!requested) : requested;
    }

    void stepAccepted(double t, double dt) {
        ModelBase& m = *sim.model;
        if (sim.verbose == 2) {
            const double p = m.primaryVariables().empty() ? 0.0 : m.primaryVariables()[0];
            double sg = 0.0;
            double rs = 0.0;
            if (m.evaluatedCells() > 0) {
                sg = m.cellSaturation(0, 2);
                rs = m.cellDissolvedGas(0);
            }
            const int st = m.phaseStates().empty() ? 0 : m.phaseStates()[0];
            std::printf("    step %ld t %.5f dt %.4g | cell0 p %.5e Sg %.4f Rs %.3f st %d |",
                        static_cast<long>(sim.stats.steps), t / kSecondsPerDay, dt / kSecondsPerDay, p, sg,
                        rs, st);
            for (const Well& w : m.wells) std::printf(" %s bhp %.4e ctl %d", w.name.c_str(), w.bhp, w.ctl);
            std::printf("\n");
        }
        // A converged state outside the property formulas' ranges ends the run here.
        checkCellStateRanges(m, *sim.caseSpec,
                             "at t = " + platform::formatDouble(t / kSecondsPerDay, "%.6g") + " d");
        sim.accumulateTotals(dt);
        m.acceptStep(dt);
        sim.udqStepEnd(t);

        // Aquifer inflow of the step per component (energy last); the heat lost to the surroundings
        // leaves the energy balance and the heat the heaters gave enters it.
        RunStats& s = sim.stats;
        const std::size_t n = std::min(m.aquifers().inflow.size(), s.massNetIn.size());
        for (std::size_t j = 0; j < n; ++j) {
            const double q = m.aquifers().inflow[j];
            s.massNetIn[j] += q;
            (q > 0.0 ? s.massIn[j] : s.massOut[j]) += std::fabs(q);
        }
        // Mass that the microbial growth sources formed (or used up) in the step counts as inflow of
        // its equation's quantity. It and the heat terms below are totals over all ranks, which the
        // ranks' inflows add up at the end: rank 0 alone counts them.
        const bool fieldTotals = !sim.ranked() || sim.domain->rank == 0;
        static const std::vector<double> none;
        const std::vector<double>& reacted = fieldTotals ? m.microbial().reacted : none;
        for (std::size_t j = 0; j < std::min(reacted.size(), s.massNetIn.size()); ++j) {
            const double q = reacted[j];
            s.massNetIn[j] += q;
            (q > 0.0 ? s.massIn[j] : s.massOut[j]) += std::fabs(q);
        }
        // Mass that the connections between PVT regions of different surface densities added in the
        // step (each component keeps its surface volume as it crosses) counts as inflow as well.
        const std::vector<double>& crossed = m.regionCrossingGain();
        for (std::size_t j = 0; j < std::min(crossed.size(), s.massNetIn.size()); ++j) {
            const double q = crossed[j] * dt;
            s.massNetIn[j] += q;
            (q > 0.0 ? s.massIn[j] : s.massOut[j]) += std::fabs(q);
        }
        if (m.layout().energy >= 0 && !s.massNetIn.empty()) {
            const double lost = m.heatLoss().rate * dt;
            sim.heatLossCum += lost;
            if (fieldTotals) {
                s.massNetIn.back() -= lost;
                s.massOut.back() += std::fabs(lost);
                // The heaters' rate at the accepted temperatures is the rate the step's residual held.
                const double heated = m.heaters().rate() * dt;
                s.massNetIn.back() += heated;
                (heated > 0.0 ? s.massIn.back() : s.massOut.back()) += std::fabs(heated);
            }
        }
    }

    StepChanges stepChanges() const {
        return sim.stepMeasures.lastChanges(sim.newtonSolver.record().lastNewtonIts);
    }

    void stepSaved() {
        sim.model->saveTimeLevel();
        sim.updateMineralPorosity();
    }

    std::int32_t monitorResult(double t) {
        std::int32_t r = sim.wellRules.monitors.empty() ? 0 : sim.checkMonitors(t);
        // A rule that stops the run, or shut a well, on one rank counts on all.
        if (sim.ranked()) r = static_cast<std::int32_t>(parallel::maxOverRanks(static_cast<double>(r)));
        sim.printWellEvents();
        if (r != 1) sim.runActions(t);  // the schedule actions fired at this step's end
        return r;
    }
    void rebuildPattern() { sim.rebuildPattern(); }
};

bool SimulatorBase::cornersNeededLater() const {
    if (!cellsFormat.empty() || caseSpec->geomech.enabled) return true;
    for (const ReportStep& entry : caseSpec->schedule)
        for (const WellSpec& well : entry.wells)
            for (const PerforationSpec& p : well.perforations)
                if (p.hasPath || p.fromTrajectory || p.computedFactor) return true;
    return false;
}

RunStats SimulatorBase::run() {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<ReportStep>& schedule = caseSpec->schedule;

    // One run per output prefix: nothing of another run's outputs is touched once this fails.
    restartSession.claim(outPrefix);
    if (!restartFile.empty() || restartInterval > 0) restartSession.runDigest = runCaseDigest();

    // The first schedule entry rebuilds the pattern with its wells before any assembly: the values
    // are left to that rebuild, so that the run takes its block of values once.
    buildStartPattern();
    model->saveTimeLevel();
    stats.massStart = model->componentMasses();
    if (ranked()) parallel::sumInRankOrder(stats.massStart);
    checkCellStateRanges(*model, *caseSpec, "at the start");
    stats.massNetIn.assign(stats.massStart.size(), 0.0);
    stats.massIn.assign(stats.massStart.size(), 0.0);
    stats.massOut.assign(stats.massStart.size(), 0.0);

    if (!restartFile.empty()) continueOutputs();
    openSummary();
    if (verbose > 0 && !schedule.empty())
        std::printf("[schedule] end %.10g d\n", schedule.back().time / kSecondsPerDay);

    // A case whose initial state is at a later time (*START_TIME) begins in the entry that holds it.
    double t = caseSpec->startTime;
    double dtNext = caseSpec->firstTimeStep;
    printGeomechBanner();
    recordMineralReferences();

    std::size_t first = 0;
    if (!restartFile.empty()) {
        first = readRestart(t, dtNext);
        stepMeasures.proposedByStep = true;  // the restart's step was proposed by its last step
    } else {
        while (first < schedule.size() && schedule[first].time <= t + 1e-6) ++first;
        writeSummaryRow(t);
        writeSresStep(t);
    }

    // The corner points have served the set-up and the results file's geometry; a run whose cell
    // files, geomechanics and completions from paths or trajectories do not need them frees them.
    if (releaseCorners && !cornersNeededLater()) releaseCorners();
    // The case's per-cell set-up input has served the cell records, the results file and the
    // restart digest (taken above whenever restarts are read or written).
    if (releaseSetUpArrays &&
        ((restartFile.empty() && restartInterval <= 0) || !restartSession.runDigest.sections().empty()))
        releaseSetUpArrays();
    if (releaseConnectionCentres && !model->readsConnectionCentresLater()) releaseConnectionCentres();

    const StepControl control = stepControlOf(*caseSpec, options, verbose, newtonSettings().largeModel);
    StepHost host{*this, t};
    double reportedUpTo = t;  // the time of the last report written
    bool stopped = false;     // by a termination request, before the schedule's end
    for (std::size_t entry = first; entry < schedule.size(); ++entry) {
        const ReportStep& e = schedule[entry];
        actionEntry = entry;
        model->setDissolutionRates({e.maxDrsdt, e.maxDrvdt, e.drsdtFreeGasOnly, e.regionDrsdt});
        {
            const ProfileTimer timer("schedule_entry");
            applyScheduleEntry(e);
            outputs.trackWells(model->wells, model->grid, caseSpec->units);
        }
        if (e.stepHint > 0.0) {
            dtNext = e.stepHint;
            stepMeasures.proposedByStep = false;
        }

        const AdvanceResult result =
            advanceToReportTime(host, control, e.time, t, dtNext, stats, stepMeasures);
        if (result == AdvanceResult::StoppedBySignal) {
            std::printf("stopped by %s at day %.10g; results kept up to day %.10g\n",
                        stopSignalName(stopSignal()), t / kSecondsPerDay, reportedUpTo / kSecondsPerDay);
            stopped = true;
            break;
        }

        const ProfileTimer reportTimer("report");
        writeSummaryRow(t);
        writeCells(t, entry + 1);
        if (verbose > 0) printProgress(t);
        if (restartInterval > 0 &&
            ((entry + 1) % static_cast<std::size_t>(restartInterval) == 0 || entry + 1 == schedule.size()))
            writeRestart(t, entry, dtNext);
        reportedUpTo = t;
        if (result == AdvanceResult::StoppedByMonitor) break;
    }

    const auto end = std::chrono::steady_clock::now();
    stats.elapsedSeconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) / 1e9;
    if (coupling.geomechActive)
        std::printf(
            "geomechanics: %ld mechanics solves, %ld time step(s) accepted at the fixed-stress iteration "
            "limit\n",
            static_cast<long>(coupling.mechSolves), static_cast<long>(coupling.fsLimitSteps));
    if (stepMeasures.stagnantSteps > 0)
        std::printf(
            "note: %ld time step(s) accepted at a stagnated Newton residual (mass balance within 10 x "
            "MBTOL)\n",
            static_cast<long>(stepMeasures.stagnantSteps));
    stats.massEnd = model->componentMasses();
    // The cells' masses and the wells' inflow and outflow (each well on its own rank) over all ranks.
    if (ranked())
        for (std::vector<double>* totals : {&stats.massEnd, &stats.massNetIn, &stats.massIn, &stats.massOut})
            parallel::sumInRankOrder(*totals);
    computeMassBalance(stats);
    closeTables(!stopped);
    restartSession.release();
    return stats;
}

}  // namespace zan

// The time-stepping driver as a whole: construction, the run loop over the report entries with its
// adaptive time steps, the progress line, the undo of a failed step, the step wrapper of the
// geomechanics coupling and the restart file writer (resuming a run: run_restart.cpp).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/units.hpp"
#include "geomech/geomech_solver.hpp"
#include "grid/grid.hpp"
#include "init/cell_static.hpp"
#include "model/model_add_ons.hpp"
#include "model/model_base.hpp"
#include "output/output_lock.hpp"
#include "output/restart_digest.hpp"
#include "output/restart_file.hpp"
#include "sim/model_well_hooks.hpp"
#include "sim/simulator.hpp"
#include "sim/state_ranges.hpp"
#include "sim/time_step_control.hpp"

namespace zan {

SimulatorBase::SimulatorBase(ModelBase& modelIn, const CaseSpec& caseIn, const RunOptions& runOptions) {
    model = &modelIn;
    caseSpec = &caseIn;
    outPrefix = runOptions.outPrefix;
    verbose = runOptions.verbose;
    failGrowSteps = caseIn.failGrowthSteps;
    failGrowFactor = caseIn.failGrowthFactor;
    cellsFormat = runOptions.cellsFormat;
    releaseCorners = runOptions.releaseCorners;
    restartFile = runOptions.restartFile;
    restartInterval = runOptions.restartInterval;
    keepRestarts = runOptions.keepRestarts;
    developer = runOptions.developer;
    wellRules.groupControls.debug = developer.wells.groupDebug;
    pressureDump.path = developer.diagnostics.pressureMatrixDump;
}

// The tables are flushed after every row; dropping them here only releases the handles of a run that
// ended by an error (a close failure there cannot be reported).
SimulatorBase::~SimulatorBase() = default;

void SimulatorBase::closeTables() {
    outputs.close();
}

void SimulatorBase::claimOutputs() {
    if (outPrefix.empty()) return;
    outputLock = std::make_unique<OutputLock>(outPrefix);
    removeStaleTempFiles(outPrefix);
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
    minerals.recordMineralReferences(rock, model->chem.geochem.get());
}

void SimulatorBase::updateMineralPorosity() {
    ModelRock rock(*model);
    minerals.updateMineralPorosity(rock, model->chem.geochem.get());
}

// The pressure (first unknown) of every cell of the current state.
static std::vector<double> cellPressures(const ModelBase& m) {
    const std::size_t n = static_cast<std::size_t>(m.layout().n);
    const std::vector<double>& x = m.primaryVariables();
    std::vector<double> p(m.cells.size(), 0.0);
    for (std::size_t c = 0; c < p.size() && c * n < x.size(); ++c) p[c] = x[c * n];
    return p;
}

void SimulatorBase::fixedStressTerms(const std::vector<double>& strain, const std::vector<double>& pressure) {
    const geomech::GeomechSolver& g = *geomech;
    const std::size_t n = model->cells.size();
    GeomechanicsAddOn& terms = model->geomechanics();
    terms.gmA.assign(n, 1.0);
    terms.gmB.assign(n, 0.0);
    for (std::size_t c = 0; c < n; ++c) {
        const double r = model->cells[c].bulkToPore;
        const double alpha = g.biot[c];
        const double l = alpha * alpha / g.bulkModulus[c];
        const double s = g.grainStorage[c];
        terms.gmB[c] = (l + s) * r;
        terms.gmA[c] = 1.0 + r * (alpha * strain[c] - l * pressure[c] - s * geomechRefPressure[c]);
    }
}

// The state the run starts from under a sudden top load is undrained: the fluid cannot leave the
// cells in no time, so its pressure rises and the rock settles only by what the fluid lets it.
// Each cell holds its fluid mass: alpha eps + s dp + phi0 c_f dp = 0 per bulk volume, with c_f
// the fluid's compressibility at the initial state; the fixed-stress iteration solves it with the
// mechanics. The mechanics results (the t = 0 report) become that undrained response; the flow
// takes the load up in its first step as before.
static void undrainedStart(ModelBase& m, geomech::GeomechSolver& mech, const geomech::GeomechSpec& spec,
                           std::uint32_t& mechSolves) {
    const std::size_t n = m.cells.size();
    const std::size_t nu = static_cast<std::size_t>(m.layout().n);
    if (m.evaluatedCells() < n || m.primaryVariables().size() < n * nu) return;

    // c_f per cell from the fluid's mass per pore volume at a slightly higher pressure.
    const std::vector<double> x = m.primaryVariables();
    const std::vector<std::uint8_t> states = m.phaseStates();
    const std::vector<double> cache = m.saveFluidCache();
    std::vector<double> density(n), step(n), compressibility(n, 0.0);
    std::vector<double> raised = x;
    for (std::size_t c = 0; c < n; ++c) {
        density[c] = m.cellFluidDensity(c);
        step[c] = 1e-6 * std::max(1e5, std::fabs(x[c * nu]));
        raised[c * nu] += step[c];
    }
    m.setCellState(raised, states);
    m.updateCellProperties();
    for (std::size_t c = 0; c < n; ++c)
        if (density[c] > 0.0)
            compressibility[c] = std::max(0.0, (m.cellFluidDensity(c) - density[c]) / (step[c] * density[c]));
    m.setCellState(x, states);
    m.loadFluidCache(cache);
    m.updateCellProperties();

    const int limit = std::max(1, static_cast<int>(spec.couplingMaxIterations));
    std::vector<double> dp(n, 0.0);
    int iterations = 0;
    double change = 0.0;
    for (int i = 1; i <= limit; ++i) {
        change = 0.0;
        for (std::size_t c = 0; c < n; ++c) {
            const double r = m.cells[c].bulkToPore;
            const double alpha = mech.biot[c];
            const double l = alpha * alpha / mech.bulkModulus[c];
            const double storage = (r > 0.0 ? compressibility[c] / r : 0.0) + mech.grainStorage[c];
            const double next = (l * dp[c] - alpha * mech.volumetricStrain[c]) / (storage + l);
            change = std::max(change, r * l * std::fabs(next - dp[c]));
            dp[c] = next;
        }
        mech.solve(dp);
        ++mechSolves;
        iterations = i;
        if (change < spec.couplingTolerance) break;
    }
    std::printf(
        "  undrained start under the top load: %d fixed-stress iteration(s), pore-volume change %.3e, "
        "subsidence %.6g m\n",
        iterations, change, mech.surfaceSubsidence);
}

void SimulatorBase::printGeomechBanner() {
    const geomech::GeomechSpec& spec = caseSpec->geomech;
    // A resumed run sets the mechanics up before reading its restart file.
    if (!spec.enabled || geomechActive) return;
    const std::size_t n = model->cells.size();
    std::vector<double> bulkToPore(n);
    std::vector<double> depth(n);
    for (std::size_t c = 0; c < n; ++c) {
        bulkToPore[c] = model->cells[c].bulkToPore;
        depth[c] = model->cells[c].depth;
    }
    geomechRefPressure = cellPressures(*model);
    geomech = std::make_unique<geomech::GeomechSolver>();
    geomech->setup(spec, model->grid, bulkToPore, depth, geomechRefPressure);
    geomechStrain.assign(n, 0.0);
    geomechActive = true;

    const char* mode = spec.couplingMode == geomech::GeomechCoupling::Iterative ? "iterative fixed-stress"
                       : spec.couplingMode == geomech::GeomechCoupling::Loose
                           ? "loose (one fixed-stress pass per step)"
                           : "one-way (flow keeps the rock compressibility)";
    std::printf("%s, coupling %s\n", geomech->summary().c_str(), mode);
    if (spec.couplingMode != geomech::GeomechCoupling::OneWay) {
        if (std::any_of(model->cells.begin(), model->cells.end(),
                        [](const CellStatic& c) { return c.rockCompressibility != 0.0; }))
            std::printf(
                "  warning: *GEOMECH replaces the rock compressibility *CPOR by the poroelastic pore-volume "
                "law\n");
        fixedStressTerms(geomechStrain, geomechRefPressure);
        // The starting masses follow the pore-volume law that replaces the rock compressibility.
        model->updateCellProperties();
        stats.massStart = model->componentMasses();
    }
    // The response to the boundary loads alone; a top load's strain is left for the first step to
    // take up in the pore volumes.
    geomech->solve(std::vector<double>(n, 0.0));
    ++mechSolves;
    if (spec.topLoad == 0.0)
        geomechStrain = geomech->volumetricStrain;
    else if (spec.couplingMode != geomech::GeomechCoupling::OneWay)
        undrainedStart(*model, *geomech, spec, mechSolves);
}

bool SimulatorBase::step(double dt) {
    if (!geomechActive) return newton(dt);
    const geomech::GeomechSpec& spec = caseSpec->geomech;
    const std::size_t n = model->cells.size();
    auto pressureChange = [&](const std::vector<double>& p) {
        std::vector<double> dp(n);
        for (std::size_t c = 0; c < n; ++c) dp[c] = p[c] - geomechRefPressure[c];
        return dp;
    };

    if (spec.couplingMode == geomech::GeomechCoupling::OneWay) {
        const bool ok = newton(dt);
        if (ok) {
            geomech->solve(pressureChange(cellPressures(*model)));
            ++mechSolves;
            fsIterations = 1;
        }
        return ok;
    }

    const bool iterated = spec.couplingMode == geomech::GeomechCoupling::Iterative;
    const int limit = iterated ? std::max(1, static_cast<int>(spec.couplingMaxIterations)) : 1;
    std::vector<double> strain = geomechStrain;
    std::vector<double> pressure = cellPressures(*model);
    for (int i = 1;; ++i) {
        fixedStressTerms(strain, pressure);
        if (!newton(dt)) return false;
        const std::vector<double> p = cellPressures(*model);
        geomech->solve(pressureChange(p));
        ++mechSolves;
        const std::vector<double>& strainNew = geomech->volumetricStrain;
        double mismatch = 0.0;
        for (std::size_t c = 0; c < n; ++c) {
            const double alpha = geomech->biot[c];
            const double l = alpha * alpha / geomech->bulkModulus[c];
            mismatch =
                std::max(mismatch, model->cells[c].bulkToPore * std::fabs(alpha * (strainNew[c] - strain[c]) -
                                                                          l * (p[c] - pressure[c])));
        }
        if (verbose > 1)
            std::printf("    fixed-stress iteration %d: pore-volume mismatch %.3e\n", i, mismatch);
        strain = strainNew;
        pressure = p;
        fsIterations = i;
        if (mismatch < spec.couplingTolerance) break;
        if (i >= limit) {
            if (iterated) ++fsLimitSteps;
            break;
        }
        restoreTimeLevel();
    }
    geomechStrain = geomech->volumetricStrain;
    return true;
}

void SimulatorBase::printProgress(double t) {
    const UnitSystem& u = caseSpec->units;
    std::printf("  t = %10.3f d  steps %ld  newton %ld  fail %ld |", t / kSecondsPerDay,
                static_cast<long>(stats.steps), static_cast<long>(stats.newtonIterations),
                static_cast<long>(stats.failures));
    for (const Well& w : model->wells)
        std::printf(" %s bhp %.1f qo %.1f qg %.1f qw %.1f |", w.name.c_str(), w.bhp / u.pressure,
                    w.qo * u.time / u.liquidVolume, w.qg * u.time / u.gasVolume,
                    w.qw * u.time / u.liquidVolume);
    std::printf("\n");
}

void SimulatorBase::writeRestart(double t, std::size_t stage, double dtNextValue) {
    std::string subject;
    if (model->chem.stars)
        subject = "the *MODEL *STARSCHEM chemistry";
    else if (std::any_of(model->wells.begin(), model->wells.end(),
                         [](const Well& w) { return w.wellbore.enabled; }))
        subject = "the *PHWELLBORE *SAMODEL wellbore state";
    else if (!modelWritesRestart())
        subject = "the cell model";
    if (!subject.empty()) {
        if (!restartWarned)
            std::printf("  warning: restart files are not written: the state of %s is not covered\n",
                        subject.c_str());
        restartWarned = true;
        return;
    }

    RestartBuffer buffer;
    std::string components;
    for (const FluidComponent& c : model->fluidComponents()) components += c.name + "\n";
    appendRestartText(buffer, "case.components", components);
    appendRestartText(buffer, "case.title", caseSpec->title);
    if (runDigest.sections().empty()) runDigest = zan::caseDigest(*caseSpec, model->grid, model->cells);
    appendCaseDigest(buffer, runDigest);
    appendRestartText(buffer, "sim.out", outPrefix);
    appendRestartInts(buffer, "sim.stage", {static_cast<std::int64_t>(stage)});
    std::vector<double> stageEnds;
    for (std::size_t i = 0; i <= stage && i < caseSpec->schedule.size(); ++i)
        stageEnds.push_back(caseSpec->schedule[i].time);
    appendRestartDoubles(buffer, "sim.stageEnds", stageEnds);
    appendRestartDoubles(buffer, "sim.t", {t});
    appendRestartDoubles(buffer, "sim.dt", {dtNextValue});
    appendRestartInts(buffer, "sim.counters",
                      {stats.steps, stats.failures, stats.newtonIterations, stats.linearIterations,
                       stats.directSolves, failGrowLeft, stagnantSteps, ladder.lastFgmresIterations()});
    appendRestartDoubles(buffer, "sim.heatLossCum", {heatLossCum});
    appendRestartDoubles(buffer, "sim.massStart", stats.massStart);
    appendRestartDoubles(buffer, "sim.massNetIn", stats.massNetIn);
    appendRestartDoubles(buffer, "sim.massIn", stats.massIn);
    appendRestartDoubles(buffer, "sim.massOut", stats.massOut);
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
    std::string autoShut;
    for (const auto& [name, key] : wellRules.monitorShut) autoShut += name + "\n" + key + "\n";
    appendRestartText(buffer, "sim.autoShut", autoShut);
    if (geomechActive) {
        appendRestartDoubles(buffer, "gm.solver", geomech->packState());
        appendRestartDoubles(buffer, "gm.epsN", geomechStrain);
        appendRestartInts(buffer, "gm.counters", {mechSolves, fsLimitSteps, fsIterations});
    }
    // Under a *DRSDT / *DRVDT limit the dissolved-gas and vaporised-oil ratios depend on their values at
    // the saved time level, which the cell's unknowns do not give back.
    const ModelBase::TimeLevelRecord& level = model->timeLevel();
    if (!level.rsRef.empty()) appendRestartDoubles(buffer, "sim.rsRef", level.rsRef);
    if (!level.rvRef.empty()) appendRestartDoubles(buffer, "sim.rvRef", level.rvRef);
    hookModelWriteRestart(*model, buffer);

    char number[32];
    std::snprintf(number, sizeof number, "_%04zu", stage + 1);
    const std::string path = keepRestarts ? outPrefix + number + ".rst" : outPrefix + ".rst";
    writeRestartFile(buffer, path);
    if (verbose > 0)
        std::printf("  restart file %s written (t = %.10g d, report %zu)\n", path.c_str(), t / kSecondsPerDay,
                    stage + 1);
}

// The run loop's view of the driver for advanceToReportTime.
struct SimulatorBase::StepHost {
    SimulatorBase& sim;

    bool attemptStep(double dt) { return sim.step(dt); }
    void undoStep() { sim.restoreTimeLevel(); }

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

        // Aquifer inflow of the step per component (energy last), and the heat lost to the
        // surroundings, which leaves the energy balance.
        RunStats& s = sim.stats;
        const std::size_t n = std::min(m.aquifers().inflow.size(), s.massNetIn.size());
        for (std::size_t j = 0; j < n; ++j) {
            const double q = m.aquifers().inflow[j];
            s.massNetIn[j] += q;
            (q > 0.0 ? s.massIn[j] : s.massOut[j]) += std::fabs(q);
        }
        // Mass that the microbial growth sources formed (or used up) in the step counts as inflow of
        // its equation's quantity.
        const std::vector<double>& reacted = m.microbial().reacted;
        for (std::size_t j = 0; j < std::min(reacted.size(), s.massNetIn.size()); ++j) {
            const double q = reacted[j];
            s.massNetIn[j] += q;
            (q > 0.0 ? s.massIn[j] : s.massOut[j]) += std::fabs(q);
        }
        if (m.layout().energy >= 0 && !s.massNetIn.empty()) {
            const double lost = m.heatLoss().rate * dt;
            s.massNetIn.back() -= lost;
            s.massOut.back() += std::fabs(lost);
            sim.heatLossCum += lost;
        }
    }

    StepChanges stepChanges() const { return {sim.maxDp, sim.maxDs, sim.maxDtemp, sim.lastNewtonIts}; }

    void stepSaved() {
        sim.model->saveTimeLevel();
        sim.updateMineralPorosity();
    }

    std::int32_t monitorResult(double t) { return sim.wellRules.monitors.empty() ? 0 : sim.checkMonitors(t); }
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
    claimOutputs();
    if (!restartFile.empty() || restartInterval > 0)
        runDigest = zan::caseDigest(*caseSpec, model->grid, model->cells);

    rebuildPattern();
    model->saveTimeLevel();
    stats.massStart = model->componentMasses();
    checkCellStateRanges(*model, *caseSpec, "at the start");
    stats.massNetIn.assign(stats.massStart.size(), 0.0);
    stats.massIn.assign(stats.massStart.size(), 0.0);
    stats.massOut.assign(stats.massStart.size(), 0.0);

    if (!restartFile.empty()) continueOutputs();
    openSummary();
    if (verbose > 0 && !schedule.empty())
        std::printf("[schedule] end %.10g d\n", schedule.back().time / kSecondsPerDay);

    double t = 0.0;
    double dtNext = caseSpec->firstTimeStep;
    printGeomechBanner();
    recordMineralReferences();

    std::size_t first = 0;
    if (!restartFile.empty()) {
        first = readRestart(t, dtNext);
    } else {
        writeSummaryRow(0.0);
        writeSresStep(0.0);
    }

    // The corner points have served the set-up and the results file's geometry; a run whose cell
    // files, geomechanics and completions from paths or trajectories do not need them frees them.
    if (releaseCorners && !cornersNeededLater()) releaseCorners();

    const StepControl control = stepControlOf(*caseSpec, options, verbose);
    StepHost host{*this};
    for (std::size_t entry = first; entry < schedule.size(); ++entry) {
        const ReportStep& e = schedule[entry];
        model->setDissolutionRates({e.maxDrsdt, e.maxDrvdt, e.drsdtFreeGasOnly});
        applyScheduleEntry(e);
        outputs.trackWells(model->wells, model->grid, caseSpec->units);
        if (e.stepHint > 0.0) dtNext = e.stepHint;

        const AdvanceResult result =
            advanceToReportTime(host, control, e.time, t, dtNext, stats, failGrowLeft);

        writeSummaryRow(t);
        writeCells(t, entry + 1);
        if (verbose > 0) printProgress(t);
        if (restartInterval > 0 &&
            ((entry + 1) % static_cast<std::size_t>(restartInterval) == 0 || entry + 1 == schedule.size()))
            writeRestart(t, entry, dtNext);
        if (result == AdvanceResult::StoppedByMonitor) break;
    }

    const auto end = std::chrono::steady_clock::now();
    stats.elapsedSeconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) / 1e9;
    if (geomechActive)
        std::printf(
            "geomechanics: %ld mechanics solves, %ld time step(s) accepted at the fixed-stress iteration "
            "limit\n",
            static_cast<long>(mechSolves), static_cast<long>(fsLimitSteps));
    if (stagnantSteps > 0)
        std::printf(
            "note: %ld time step(s) accepted at a stagnated Newton residual (mass balance within 10 x "
            "MBTOL)\n",
            static_cast<long>(stagnantSteps));
    stats.massEnd = model->componentMasses();
    computeMassBalance(stats);
    closeTables();
    if (outputLock) outputLock->release();
    return stats;
}

}  // namespace zan

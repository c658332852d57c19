// Resuming a run from a restart file. `continueOutputs` opens the file, checks it against this deck and
// restores the driver and the cell model before this run creates any output file, so that a refused
// restart leaves the files of a base run with the same output prefix as they were; it then reads the
// base run's table rows up to the restart time. `readRestart`, called once the summary table has been
// opened, writes those rows into this run's tables and names the entry the schedule loop continues with.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/units.hpp"
#include "geomech/geomech_solver.hpp"
#include "model/model_base.hpp"
#include "output/checked_text_file.hpp"
#include "output/restart_digest.hpp"
#include "output/restart_file.hpp"
#include "parallel/gather.hpp"
#include "parallel/rank_domain.hpp"
#include "sim/model_restart.hpp"
#include "sim/model_well_hooks.hpp"
#include "sim/run_restart_tables.hpp"
#include "sim/simulator.hpp"
#include "sim/well_rules_restart.hpp"

namespace zan {

namespace run_restart_detail {

// Report times of two runs closer than this (1e-6 day) are the same time.
inline constexpr double kTimeTolerance = 0.0864;  // s

// What a restart file cannot hold, as the subject of the refusal messages; empty when all is covered.
std::string uncoveredState(const ModelBase& m) {
    if (m.chem().stars) return "the *MODEL *STARSCHEM chemistry";
    bool wellbore = false;
    for (const Well& w : m.wells) wellbore = wellbore || w.wellbore.enabled;
    if (wellbore) return "the *PHWELLBORE *SAMODEL wellbore state";
    if (!modelWritesRestart()) return "the cell model";
    return {};
}

// The fluid's component names, each followed by a newline, as the record "case.components" holds them.
std::string componentText(const ModelBase& m) {
    std::string text;
    for (const FluidComponent& c : m.fluidComponents()) text += c.name + "\n";
    return text;
}

}  // namespace run_restart_detail

// Every refusal goes through the file's `fail`.
void SimulatorBase::restoreRun() {
    const RestartFile& file = *restartSession.restartReader;
    ModelBase& m = *model;
    const std::vector<ReportStep>& schedule = caseSpec->schedule;
    // The mechanics are set up from the deck's initial state before the restart replaces it.
    printGeomechBanner();

    const std::string subject = run_restart_detail::uncoveredState(*model);
    if (!subject.empty()) file.fail("restart is not supported with " + subject + "");
    // User quantities carry assigned and frozen values from step to step: a file without them is refused
    // before anything is restored.
    const bool userQuantities = udq.used(*caseSpec);
    if (userQuantities && !file.has("udq.layout"))
        file.fail(
            "restart of a case with user quantities (UDQ) from a file without their values is not "
            "supported yet");
    // Schedule actions: the firings of the writing run change this run's schedule from their times.
    if (std::any_of(schedule.begin(), schedule.end(),
                    [](const ReportStep& e) { return !e.actions.empty(); })) {
        if (!file.has("act.firings"))
            file.fail(
                "restart of a case with schedule actions (ACTIONX) from a file without their firings is "
                "not supported yet");
        try {
            actions.restore(firingsFromText(file.getString("act.firings")));
        } catch (const std::runtime_error& e) {
            file.fail(e.what());
        }
        if (!actions.firings().empty()) rereadSchedule(0);
    }

    if (file.getString("case.components") != run_restart_detail::componentText(*model))
        file.fail("the components of this deck differ from the restart file");
    if (restartSession.runDigest.sections().empty())
        restartSession.runDigest = caseDigest(*caseSpec, m.grid, m.cells);
    checkCaseDigest(file, restartSession.runDigest);

    const std::int64_t stage = file.getInt("sim.stage");
    const std::vector<double> stageEnds = file.getDoubles("sim.stageEnds");
    const double t = file.getDouble("sim.t");
    if (stage < 0 || static_cast<std::uint64_t>(stage) >= schedule.size() ||
        stageEnds.size() != static_cast<std::uint64_t>(stage) + 1)
        file.fail("the restart report " + std::to_string(stage + 1) + " is beyond this deck's schedule");
    const auto entry = static_cast<std::size_t>(stage);

    for (std::size_t i = 0; i < entry; ++i) {
        if (std::fabs(schedule[i].time - stageEnds[i]) <= run_restart_detail::kTimeTolerance) continue;
        file.fail("schedule time " + std::to_string(i + 1) + " differs: " +
                  platform::formatDouble(stageEnds[i] / kSecondsPerDay, "%f") + " d in the restart file, " +
                  platform::formatDouble(schedule[i].time / kSecondsPerDay, "%f") + " d in this deck");
    }
    if (!(t - run_restart_detail::kTimeTolerance <= schedule[entry].time))
        file.fail("this deck's schedule ends before the restart time");

    // With no produced masses, applying the entry keeps the stored cycling compositions.
    wellRules.cycleComposition = file.getDoubleMap("sim.cycY");
    wellRules.cycleProduced.clear();
    const ReportStep& e = schedule[entry];
    m.setDissolutionRates({e.maxDrsdt, e.maxDrvdt, e.drsdtFreeGasOnly, e.regionDrsdt});
    // The writing run's quantities before the entry starts again: its wells' controls that name them
    // take their values, and the assignments already made are not made again.
    if (userQuantities) udq.readRestart(file);
    applyScheduleEntry(e);
    // The records of this rank's wells and cells: over ranks a fault one rank finds in its own stops
    // every rank with its message, none left waiting.
    std::vector<double> rs;
    std::vector<double> rv;
    const auto restoreOwnRecords = [&] {
        // The wells of the restart entry are those the writing run would have refused.
        const std::string wellSubject = run_restart_detail::uncoveredState(*model);
        if (!wellSubject.empty()) file.fail("restart is not supported with " + wellSubject + "");

        if (file.has("sim.pmKeys")) {
            const std::vector<std::uint64_t> keys = file.getWords("sim.pmKeys", kRestartInts);
            const std::vector<double> pressures = file.getDoubles("sim.pmP");
            if (keys.size() != pressures.size())
                file.fail("records 'sim.pmKeys' / 'sim.pmP' differ in length");
            wellRules.groupControls.pmaintPressure.clear();
            for (std::size_t i = 0; i < keys.size(); ++i)
                wellRules.groupControls.pmaintPressure[static_cast<std::int32_t>(keys[i])] = pressures[i];
        }

        zan::readRestart(m, file);
        readGroupFormulaRestart(wellRules.groupControls, file);

        if (caseSpec->geomech.enabled) {
            if (!file.has("gm.solver"))
                file.fail("the case uses *GEOMECH but the restart file has no geomechanics state");
            if (!coupling.geomech || !coupling.geomech->restoreState(file.getDoubles("gm.solver")))
                file.fail("the geomechanics mesh differs from the restart file");
            std::vector<double> strain = file.getDoubles("gm.epsN");
            if (strain.size() != coupling.geomechStrain.size())
                file.fail("record 'gm.epsN' has the wrong size");
            coupling.geomechStrain = std::move(strain);
            const std::vector<std::uint64_t> gm = file.getWords("gm.counters", kRestartInts);
            // Counters beyond their types' range mean a damaged record, not a count to truncate.
            const auto asInt = static_cast<std::int64_t>(gm.size() == 3 ? gm[2] : 0);
            if (gm.size() != 3 || gm[0] > std::numeric_limits<std::uint32_t>::max() ||
                gm[1] > std::numeric_limits<std::uint32_t>::max() || asInt < 0 ||
                asInt > std::numeric_limits<std::int32_t>::max())
                file.fail("record 'gm.counters' has an unexpected layout");
            coupling.mechSolves = static_cast<std::uint32_t>(gm[0]);
            coupling.fsLimitSteps = static_cast<std::uint32_t>(gm[1]);
            coupling.fsIterations = static_cast<std::int32_t>(static_cast<std::int64_t>(gm[2]));
        } else if (file.has("gm.solver")) {
            file.fail("the restart file has geomechanics state but this deck has no *GEOMECH");
        }

        wellRules.cycleProduced = file.getDoubleMap("sim.cycFeed");
        wellRules.cycleComposition = file.getDoubleMap("sim.cycY");

        // A file written before the rules' own records lists the shut wells with their settings alone:
        // they stay shut while the settings hold, and no test reopens them.
        wellRules.shutRecords.clear();
        if (file.has("sim.autoShut")) {
            const std::vector<std::string> lines = splitLines(file.getString("sim.autoShut"));
            for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
                ShutRecord& record = wellRules.shutRecords[lines[i]];
                record.reason = '?';
                record.fingerprint = lines[i + 1];
            }
        }
        for (Well& w : m.wells)
            if (wellRules.shutRecords.count(w.name)) w.open = false;
        // A file written before the rules' own records resumes with their closures, tests and *CIRR
        // multipliers reset.
        if (!readWellRulesRestart(wellRules, m.wells, file) && scheduleHasWellRuleState(schedule))
            std::printf(
                "  warning: restart file %s holds no state of the well rules (completions closed by "
                "monitors, test counts, *INJMULT *CIRR multipliers): they start again from this "
                "entry\n",
                file.path().c_str());

        const std::vector<std::uint64_t> counters = file.getWords("sim.counters", kRestartInts);
        if (counters.size() != 8) file.fail("record 'sim.counters' has an unexpected layout");
        auto counter = [&](std::size_t i) {
            return static_cast<std::int32_t>(static_cast<std::int64_t>(counters[i]));
        };
        RunStats& s = stats;
        s.steps = counter(0);
        s.failures = counter(1);
        s.newtonIterations = counter(2);
        s.linearIterations = counter(3);
        s.directSolves = counter(4);
        stepMeasures.failGrowLeft = counter(5);
        stepMeasures.stagnantSteps = counter(6);
        ladder.setLastFgmresIterations(counter(7));
        // Over ranks the ranks' own solver runs: the one-process ladder's records are not read.
        if (!ranked()) ladder.readRestart(file);

        heatLossCum = file.getDouble("sim.heatLossCum");
        s.massStart = file.getDoubles("sim.massStart");
        s.massNetIn = file.getDoubles("sim.massNetIn");
        s.massIn = file.getDoubles("sim.massIn");
        s.massOut = file.getDoubles("sim.massOut");
        // Over ranks each rank counts its own wells' flows and the run adds them at its end: the file's
        // flows so far (of the whole run) are rank 0's, the others' start from none.
        if (ranked() && domain->rank != 0)
            for (std::vector<double>* flows : {&s.massNetIn, &s.massIn, &s.massOut})
                std::fill(flows->begin(), flows->end(), 0.0);
        (void)file.getDouble("sim.dt");  // checked here; readRestart returns it

        // The ratio references of a *DRSDT / *DRVDT limit, taken as the limits while the restored time
        // level is saved, so that it holds the limited ratios of the base run.
        for (const auto& [name, reference] : {std::pair{"sim.rsRef", &rs}, std::pair{"sim.rvRef", &rv}}) {
            if (!file.has(name)) continue;
            std::vector<double> values = file.getDoubles(name);
            if (values.size() != m.cells.size()) file.fail("record '" + std::string(name) + "' size differs");
            *reference = std::move(values);
        }
    };
    if (!ranked()) {
        restoreOwnRecords();
    } else {
        std::string fault;
        try {
            restoreOwnRecords();
        } catch (const std::runtime_error& e) {
            fault = e.what();
        }
        const std::string first = parallel::firstFault(fault);
        if (!first.empty()) throw std::runtime_error(first);
    }
    m.restoreDissolutionReferences(std::move(rs), std::move(rv));
    m.beginStep(0.0);
    // The restored state is the time level that a failed first step goes back to.
    m.saveTimeLevel();
}

namespace run_restart_detail {

// A carry of a base table: its header line, a newline and its rows, or nothing without a header.
inline std::string baseTableCarry(const std::string& path, double day) {
    std::string header;
    const std::string rows = readCsvRowsUntil(path, day, header);
    return header.empty() ? rows : header + "\n" + rows;
}

// The base run's output prefix as it stored it, or, when that names none of its files from here (a
// relative prefix of a run started in another folder, or a moved folder), the same name beside the
// restart file, which the base run wrote under its prefix ("_NNNN.rst" or ".rst" after it).
inline std::string basePrefix(const std::string& stored, const std::string& restartPath) {
    namespace fs = std::filesystem;
    const auto hasFiles = [](const std::string& prefix) {
        std::error_code ec;
        return fs::exists(prefix + "_summary.csv", ec) || fs::exists(prefix + ".sres.h5", ec);
    };
    if (hasFiles(stored)) return stored;
    const std::string name = fs::path(stored).filename().string();
    const fs::path restart(restartPath);
    const std::string file = restart.filename().string();
    if (name.empty() || file.size() <= name.size() || file.compare(0, name.size(), name) != 0) return stored;
    const std::string rest = file.substr(name.size());
    std::size_t digits = 0;
    while (rest.size() > 1 + digits && rest[0] == '_' &&
           std::isdigit(static_cast<unsigned char>(rest[1 + digits])))
        ++digits;
    const bool restartName = rest == ".rst" || (digits >= 4 && rest.substr(1 + digits) == ".rst");
    const std::string beside = (restart.parent_path() / name).string();
    return restartName && hasFiles(beside) ? beside : stored;
}

}  // namespace run_restart_detail

void SimulatorBase::continueOutputs() {
    const RestartFile& file = restartSession.open(restartFile, ranked() ? domain : nullptr);
    const std::string baseOut = run_restart_detail::basePrefix(file.getString("sim.out"), restartFile);
    const double day = file.getDouble("sim.t") / kSecondsPerDay;

    // All checks and the restore come before this run creates its tables and results file: a refused
    // restart must not replace the files of a base run that used the same output prefix.
    restoreRun();

    outputs.summaryCarry = run_restart_detail::baseTableCarry(baseOut + "_summary.csv", day);
    outputs.massesCarry = run_restart_detail::baseTableCarry(baseOut + "_masses.csv", day);
    outputs.wellCompCarry = run_restart_detail::baseTableCarry(baseOut + "_wellcomp.csv", day);
    // The results file continues the base run's as the tables do.
    outputs.sresCarryPath = baseOut + ".sres.h5";
    outputs.sresCarryDay = day;
}

std::size_t SimulatorBase::readRestart(double& t, double& dtNextValue) {
    if (!restartSession.restartReader) continueOutputs();
    const RestartFile& file = *restartSession.restartReader;
    const auto stage = static_cast<std::size_t>(file.getInt("sim.stage"));
    t = file.getDouble("sim.t");
    dtNextValue = file.getDouble("sim.dt");

    outputs.carryOver();

    if (verbose > 0)
        std::printf("restart: resumed from %s at t = %.10g d (report %zu; %ld steps, %ld failures so far)\n",
                    restartFile.c_str(), t / kSecondsPerDay, stage + 1, static_cast<long>(stats.steps),
                    static_cast<long>(stats.failures));
    return t >= caseSpec->schedule[stage].time - 1e-6 ? stage + 1 : stage;
}

}  // namespace zan

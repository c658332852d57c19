// The run's schedule actions at the end of a time step: the conditions checked from the step's
// values; a firing reads the case's schedule again with every firing so far (the import applies
// each one's keywords at its time, as it applies the deck's) and takes over the entries from the
// current one on, which applies anew from the next time step.
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/action_spec.hpp"
#include "core/platform.hpp"
#include "core/unit_factors.hpp"
#include "load/case_loader.hpp"
#include "parallel/gather.hpp"
#include "parallel/ranks.hpp"
#include "sim/model_well_hooks.hpp"
#include "sim/simulator.hpp"

namespace zan {

void SimulatorBase::runActions(double t) {
    std::vector<ReportStep>& schedule = const_cast<std::vector<ReportStep>&>(caseSpec->schedule);
    if (actionEntry >= schedule.size() || schedule[actionEntry].actions.empty()) return;
    hookComputeWellRates(*model);
    model->updateCellProperties();
    TableRow row;
    fillTableRow(t, row);
    const std::vector<ActionFiring> fired =
        actions.evaluate(*caseSpec, actionEntry, outputs.tables.groups(), row, udq.values());
    std::string lines;
    for (const ActionFiring& f : fired)
        lines += actionFiringLine(f, caseSpec->startYear, caseSpec->startMonth, caseSpec->startDay) + "\n";
    // Every rank reads the same whole row, so every rank must fire the same actions.
    if (ranked() && !parallel::allRanks(parallel::broadcastText(lines) == lines))
        throw std::runtime_error("ACTIONX: the ranks fired different actions at day " +
                                 platform::formatDouble(t / kSecondsPerDay, "%.10g"));
    if (fired.empty()) return;
    std::printf("%s", lines.c_str());
    // The results file holds every firing's line so far; over ranks rank 0 writes it and its failure
    // stops every rank.
    std::exception_ptr failed;
    if (outputs.sresOpen) {
        std::string log;
        for (const ActionFiring& f : actions.firings())
            log += actionFiringLine(f, caseSpec->startYear, caseSpec->startMonth, caseSpec->startDay) + "\n";
        try {
            outputs.sres.writeLog(log);
        } catch (const std::exception&) {
            failed = std::current_exception();
        }
    }
    if (ranked() && !parallel::allRanks(failed == nullptr)) {
        if (failed) std::rethrow_exception(failed);
        throw std::runtime_error("ACTIONX: the results file's action log could not be written on rank 0");
    }
    if (failed) std::rethrow_exception(failed);

    rereadSchedule(actionEntry);

    // At the entry's report time the next entry, read again, starts the next step; the report row
    // keeps the rates of the step that ended.
    const ReportStep& e = schedule[actionEntry];
    if (t >= e.time - 1e-6) return;
    model->setDissolutionRates({e.maxDrsdt, e.maxDrvdt, e.drsdtFreeGasOnly, e.regionDrsdt});
    applyScheduleEntry(e);
    outputs.trackWells(model->wells, model->grid, caseSpec->units);
}

void SimulatorBase::rereadSchedule(std::size_t from) {
    std::vector<ReportStep>& schedule = const_cast<std::vector<ReportStep>&>(caseSpec->schedule);
    CaseSpec again;
    {
        const ActionFiringsScope scope(actions.firings());
        again = deckread::readDeck(caseSpec->deckPath, developer.dataFolder);
    }
    if (again.schedule.size() < schedule.size())
        throw std::runtime_error("ACTIONX: the schedule read again after a firing has fewer report steps");
    for (std::size_t i = from; i < schedule.size(); ++i) {
        if (std::fabs(again.schedule[i].time - schedule[i].time) > 1e-6 && i + 1 < schedule.size())
            throw std::runtime_error(
                "ACTIONX: the schedule read again after a firing has other report times");
        const double time = schedule[i].time;  // the run's end may have been cut (--tend)
        schedule[i] = std::move(again.schedule[i]);
        schedule[i].time = time;
    }
}

}  // namespace zan

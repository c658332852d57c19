// The run's schedule actions at the end of a time step: the conditions checked from the step's
// values; a firing reads the case's schedule again with every firing so far (the import applies
// each one's keywords at its time, as it applies the deck's) and takes over the entries from the
// current one on, which applies anew from the next time step.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/action_spec.hpp"
#include "load/case_loader.hpp"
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
    if (fired.empty()) return;
    for (const ActionFiring& f : fired)
        std::printf(
            "%s\n",
            actionFiringLine(f, caseSpec->startYear, caseSpec->startMonth, caseSpec->startDay).c_str());
    // The results file holds every firing's line so far.
    if (outputs.sresOpen) {
        std::string log;
        for (const ActionFiring& f : actions.firings())
            log += actionFiringLine(f, caseSpec->startYear, caseSpec->startMonth, caseSpec->startDay) + "\n";
        outputs.sres.writeLog(log);
    }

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

// The output files of a run: tables, results file and the carried rows of a resumed run.
#include "sim/output_session.hpp"

#include <omp.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

#include "core/case_spec.hpp"
#include "core/units.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "wells/well.hpp"

namespace zan {

void OutputSession::openSummary(const std::string& prefix, const CaseSpec& caseSpec,
                                const TableOptions& columns, bool resultsFile, const Grid& grid,
                                const std::vector<CellStatic>& cells) {
    tables.open(prefix, caseSpec, columns);
    if (resultsFile) openSres(prefix, caseSpec, grid, cells);
}

void OutputSession::openSres(const std::string& prefix, const CaseSpec& caseSpec, const Grid& grid,
                             const std::vector<CellStatic>& cells) {
    const std::string path = prefix + ".sres.h5";
    try {
        sres.setRunFile(true);
        // Opened before this run's first image may replace it under the same name.
        std::unique_ptr<SresBaseFile> base;
        if (!sresCarryPath.empty()) base = std::make_unique<SresBaseFile>(sresCarryPath);
        writeSresStatic(sres, path, caseSpec, grid, cells);
        std::vector<std::string> names, units;
        tables.resultsColumns(names, units);
        sres.setSummaryColumns(names, units);
        if (base) carryReports(*base);
        // A run on one thread writes the file's later updates on the writer's own thread; on a team
        // the chunks are packed on the team, which a second thread would compete with.
        sres.setBackground(omp_get_max_threads() == 1);
        sresOpen = true;
    } catch (const std::exception& e) {
        // A results file that cannot be made is done without; a failed write (a full disk) is an
        // error of the run, as on every other output.
        if (std::string_view(e.what()).starts_with("cannot write " + path + ": ")) throw;
        std::fprintf(stderr, "warning: SRES output disabled: %s\n", e.what());
    }
}

void OutputSession::carryReports(const SresBaseFile& base) {
    if (!base.isOpen()) {
        std::fprintf(stderr,
                     "warning: restart: the base run's results file %s is not continued (%s); %s holds "
                     "only the reports of this run\n",
                     base.path().c_str(), base.fault().c_str(), sres.path().c_str());
        return;
    }
    const SresCarry carry = sres.carryReports(base, sresCarryDay);
    trackedWells.insert(carry.wells.begin(), carry.wells.end());
    // A base killed after its restart file and before its results file held the restart's report.
    if (carry.note.empty() && (carry.steps == 0 || carry.lastStepDay < sresCarryDay * (1 - 1e-12) - 1e-9)) {
        char last[64] = "none";
        if (carry.steps > 0) std::snprintf(last, sizeof last, "day %.10g", carry.lastStepDay);
        std::fprintf(stderr,
                     "warning: restart: the base run's results file %s ends before the restart at day %.10g "
                     "(its last step: %s); %s misses the report steps in between\n",
                     base.path().c_str(), sresCarryDay, last, sres.path().c_str());
    }
    if (!carry.note.empty())
        std::fprintf(stderr,
                     "warning: restart: the base run's results file %s: %s; %s keeps %zu of its steps "
                     "and %zu of its summary rows\n",
                     base.path().c_str(), carry.note.c_str(), sres.path().c_str(), carry.steps, carry.rows);
}

void OutputSession::settleResults() const {
    if (sresOpen) sres.waitForQueue();
}

void OutputSession::writeSummaryRow(const TableRow& row, double t) {
    tables.writeSummaryRow(row);
    writeSresSummaryRow(t);
}

void OutputSession::writeSresSummaryRow(double t) {
    if (!sresOpen) return;
    sres.appendSummaryRow(t / kSecondsPerDay, summaryRowValues(tables.lastRow()));
    sres.flushSummary();
}

void OutputSession::writeSideTables(const TableRow& row) {
    tables.writeSideTables(row);
}

void OutputSession::writeSresStep(double t, const Grid& grid, const std::vector<ReportArray>& arrays) {
    if (!sresOpen) return;
    sres.writeStep(t / kSecondsPerDay, grid, arrays);
}

void OutputSession::trackWells(const std::vector<Well>& wells, const Grid& grid, const UnitSystem& units) {
    if (!sresOpen) return;
    for (const Well& w : wells) {
        if (!trackedWells.insert(w.name).second) continue;
        SresWell track{w.name, w.injector, {}};
        for (const Perforation& p : w.perforations) track.perforationCells.push_back(p.cell);
        sres.writeWellTracks(track, grid, units);
    }
}

void OutputSession::close(bool complete) {
    tables.close();
    if (!sresOpen) return;
    if (complete)
        sres.markComplete();
    else
        sres.waitForQueue();
}

void OutputSession::carryOver() {
    tables.carryOver(summaryCarry, massesCarry, wellCompCarry);
}

}  // namespace zan

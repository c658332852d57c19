#pragma once
// The output files of one run: the summary, mass and well-completion tables, the results file with
// its summary rows, report steps and well tracks, and the base run's table rows that a resuming run
// carries over into its own tables. On a run spread over ranks every rank takes part in each call
// (the calls gather what the ranks hold) and rank 0 alone writes the files.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "output/report_arrays.hpp"
#include "output/sres_writer.hpp"
#include "output/summary_tables.hpp"

namespace zan {

struct CaseSpec;
struct CellStatic;
struct Grid;
struct Well;

namespace parallel {
struct RankDomain;
}

// The field-pressure sums of a set of cells: hydrocarbon and whole pore volume, and each times the
// cell pressure.
struct FieldPressureSums {
    double hydrocarbonVolume = 0.0, hydrocarbonPressure = 0.0;
    double poreVolume = 0.0, porePressure = 0.0;
    // Weighted by hydrocarbon pore volume, by pore volume without hydrocarbons, 0 without either.
    double pressure() const;
};

// The wells of the case in the order a run of one rank holds them: by first mention in the schedule.
std::vector<std::string> caseWellOrder(const CaseSpec& caseSpec);

// Collective over the ranks of a run: makes each rank's row of its own wells and cells the whole row
// on every rank. The wells of all ranks in `wellOrder` (the wells it does not name after them, in
// rank order), each group's sums summed in rank order, the field pressure from the summed `sums`.
// The start totals and the in-place volumes are left to the caller. On one rank only the field
// pressure is set.
void wholeTableRow(TableRow& row, const FieldPressureSums& sums, const std::vector<std::string>& wellOrder);

class OutputSession {
  public:
    // The tables under `prefix` with the given columns; then, when `resultsFile`, the results file
    // (openSres).
    void openSummary(const std::string& prefix, const CaseSpec& caseSpec, const TableOptions& columns,
                     bool resultsFile, const Grid& grid, const std::vector<CellStatic>& cells);
    // The results file "<prefix>.sres.h5" with the static arrays and the summary columns, and for a
    // resuming run the base run's reports up to the restart (the base file is read before this
    // run's file replaces it under a shared prefix). A results file that cannot be made is done
    // without (a warning on standard error); a failed write is an error of the run.
    void openSres(const std::string& prefix, const CaseSpec& caseSpec, const Grid& grid,
                  const std::vector<CellStatic>& cells);
    // The base run's reports at the start of a resuming run's results file; a warning on standard
    // error says what is not carried.
    void carryReports(const SresBaseFile& base);
    // The summary row, then its copy in the results file at t seconds (writeSresSummaryRow).
    void writeSummaryRow(const TableRow& row, double t);
    void writeSresSummaryRow(double t);
    // The rows of the mass and well-completion tables.
    void writeSideTables(const TableRow& row);
    // The results file's step at t seconds with these arrays; nothing without a results file.
    // On a run spread over ranks the arrays are the rank's local ones (own cells, then ghosts): they are
    // gathered to rank 0 and written over the whole grid.
    void writeSresStep(double t, const Grid& grid, const std::vector<ReportArray>& arrays);
    // A static array of the active cells (writeSresActiveStatic), gathered as writeSresStep does.
    void writeSresActiveStatic(const ReportArraySpec& spec, const UnitSystem& units, const Grid& grid,
                               const std::vector<double>& values);
    // Waits until the results file holds every step and row written so far (its writer thread may
    // still be storing them); called before a restart file is written, so that a run killed after
    // it leaves a results file that a resume can continue without a gap.
    void settleResults() const;
    // The tracks of the wells the results file does not hold yet, once per well for the run; on a run
    // spread over ranks, those of every rank's wells.
    void trackWells(const std::vector<Well>& wells, const Grid& grid, const UnitSystem& units);
    // Writes the base run's rows kept in the carry texts into the open tables.
    void carryOver();
    // Closes the tables that are open and marks the results file complete: called once the run has
    // ended. A run stopped before its end (`complete` false) leaves the results file whole but
    // unmarked, which readers call an incomplete run. Throws "cannot write <path>: <reason>" when a
    // close or the mark fails.
    void close(bool complete = true);

    // Whether this process writes the files: rank 0 of a run spread over ranks, or a run of one rank.
    bool writes() const;
    // Whether the results file is open on the rank that writes it (the same on every rank).
    bool resultsOpen() const;
    // The case's wells in the order of the gathered rows and tracks; empty on a run of one rank.
    const std::vector<std::string>& wellOrder() const { return wellOrder_; }

    // The rank's part of a run spread over ranks, set by the run driver before openSummary; null on a
    // run of one rank.
    const parallel::RankDomain* domain = nullptr;
    // The three tables, their columns fixed by openSummary.
    OutputTables tables;
    // The results file, whether it is open (on the rank that writes it), and the wells whose tracks it
    // holds.
    SresWriter sres;
    bool sresOpen = false;
    std::set<std::string> trackedWells;
    // A resuming run's copy of the base run's tables: header line and rows up to the restart time.
    std::string summaryCarry;
    std::string massesCarry;
    std::string wellCompCarry;
    // A resuming run's base results file and the restart day: its reports up to that day begin
    // this run's results file. Empty for a run from time zero.
    std::string sresCarryPath;
    double sresCarryDay = 0.0;

  private:
    // Runs `work` where the files are written: here on a run of one rank, on rank 0 of a run over
    // ranks (whose failure there fails every rank).
    void onWriter(const std::function<void()>& work) const;

    bool resultsOpen_ = false;
    std::vector<std::string> wellOrder_;  // the case's wells, for the order of the gathered tracks
};

}  // namespace zan

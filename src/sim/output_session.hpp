#pragma once
// The output files of one run: the summary, mass and well-completion tables, the results file with
// its summary rows, report steps and well tracks, and the base run's table rows that a resuming run
// carries over into its own tables.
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
    void writeSresStep(double t, const Grid& grid, const std::vector<ReportArray>& arrays);
    // Waits until the results file holds every step and row written so far (its writer thread may
    // still be storing them); called before a restart file is written, so that a run killed after
    // it leaves a results file that a resume can continue without a gap.
    void settleResults() const;
    // The tracks of the wells the results file does not hold yet, once per well for the run.
    void trackWells(const std::vector<Well>& wells, const Grid& grid, const UnitSystem& units);
    // Writes the base run's rows kept in the carry texts into the open tables.
    void carryOver();
    // Closes the tables that are open and marks the results file complete: called once the run has
    // ended. A run stopped before its end (`complete` false) leaves the results file whole but
    // unmarked, which readers call an incomplete run. Throws "cannot write <path>: <reason>" when a
    // close or the mark fails.
    void close(bool complete = true);

    // The three tables, their columns fixed by openSummary.
    OutputTables tables;
    // The results file, whether it is open, and the wells whose tracks it holds.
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
};

}  // namespace zan

#pragma once
// The summary, mass and well-completion tables of a run ("_summary.csv", "_masses.csv",
// "_wellcomp.csv"): the summary columns fixed from the schedule when the tables open, one row per
// report time in the deck's units from the plain values of a `TableRow`, the results-file names and
// units of the summary columns, and the base run's rows that a resuming run carries over. The
// summary table is made when the tables open; the mass and well-completion tables at the first row
// (a table that cannot be made is left out with one warning for the run and tried again at every
// row). Every row is flushed; every failed write or close throws "cannot write <path>: <reason>".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/checked_text_file.hpp"

namespace zan {

struct CaseSpec;

// A user-quantity column of the summary table: the quantity and its well or group (empty for a
// field quantity).
struct UdqColumn {
    std::string name;
    std::string entity;
};

// A segment-pressure column of the summary table.
struct SegmentColumn {
    std::string well;
    std::int32_t segment = 0;
};

// One well of the model at a report time, SI: rates per second, totals, pressures in Pa.
struct TableWell {
    std::string name;
    bool injector = false;
    bool open = false;
    bool thpControlled = false;  // it has a VFP table, so it reports a tubing-head pressure
    double onTime = 1.0;         // the rates' weight (the fraction of time the well flows)
    double efficiency = 1.0;     // its weight in the field's rates and totals (with its groups' fractions)
    double bhp = 0.0, thp = 0.0;
    double qo = 0.0, qw = 0.0, qg = 0.0;
    double cumOil = 0.0, cumWater = 0.0, cumGas = 0.0;
    double qPolymer = 0.0, cumPolymer = 0.0;
    double qSurfactant = 0.0, cumSurfactant = 0.0;
    double qAlkaline = 0.0, cumAlkaline = 0.0;
    std::vector<std::pair<std::int32_t, double>> segmentPressures;  // segment number, Pa
    std::vector<double> qComp;                                      // per fluid component
};

// Rates and totals of a set of wells, in SI.
struct WellSums {
    double producedOilRate = 0.0, producedWaterRate = 0.0, producedGasRate = 0.0;
    double injectedWaterRate = 0.0, injectedGasRate = 0.0;
    double producedOil = 0.0, producedWater = 0.0, producedGas = 0.0;
    double injectedWater = 0.0, injectedGas = 0.0;

    // Adds the well's totals and its rates times `rateWeight` (its efficiency in the summed set).
    void add(const TableWell& w, double rateWeight);
    // Adds `factor` times the totals of `other` (its rates are left).
    void addTotals(const WellSums& other, double factor = 1.0);
};

// The columns that depend on the model rather than on the schedule.
struct TableOptions {
    bool polymer = false;
    bool surfactant = false;
    bool alkaline = false;
    bool thermal = false;
    bool geomechanics = false;
    // The field's oil and water in place (FOIP, FWIP) and, with gasInPlace, its gas (FGIP): the
    // families whose fluid gives each PVT region its stock-tank densities.
    bool inPlace = false;
    bool gasInPlace = false;
};

// The values of one row of the three tables, SI.
struct TableRow {
    double time = 0.0;           // s
    double fieldPressure = 0.0;  // Pa
    std::vector<TableWell> wells;
    // The field's totals before the run began (*START_TOTALS) that no well of `wells` carries.
    WellSums fieldTotalsBefore;
    // Per summary group (OutputTables::groups), the sums of its open wells; empty where the group
    // is not known to the group controls.
    std::vector<std::optional<WellSums>> groups;
    double heatLossRate = 0.0;                                  // W
    double heatLossTotal = 0.0;                                 // J
    double surfaceSubsidence = 0.0, reservoirSubsidence = 0.0;  // m
    std::int32_t fixedStressIterations = 0;
    // Surface volumes in place (m3): oil in the liquid and vaporised in the gas, gas free and
    // dissolved, each PVT region's masses over its stock-tank densities.
    double oilInPlace = 0.0, waterInPlace = 0.0, gasInPlace = 0.0;
    // The user-quantity columns' values (OutputTables::udqColumns), in the deck's units.
    std::vector<double> udq;
    std::vector<std::string> componentNames;  // the fluid's components
    std::vector<double> componentMasses;      // kg per component (and the energy with a thermal model)
};

// printf-style text appended to `target`; output beyond 1023 characters is cut.
void appendFormatted(std::string& target, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The results-file name (a well's rate and total columns by its kind: "WOR:P1" becomes "WOPR:P1")
// and unit of one summary column, from the case's unit system and wells; unit stays as it is for a
// column without one.
void summaryColumnUnit(const CaseSpec& caseSpec, std::string& name, std::string& unit);

class OutputTables {
  public:
    // Sets the three paths from the output prefix, creates the summary table and writes its header:
    // the field columns, then per typed well of the schedule, its THP and segment columns, the group
    // columns and the columns of `options` (the in-place ones last). Throws "cannot write
    // <prefix>_summary.csv". Without `files` only the columns are set (a rank that writes no files).
    void open(const std::string& outPrefix, const CaseSpec& caseSpec, const TableOptions& options,
              bool files = true);
    // The summary row at row.time; the row's text stays as lastRow.
    void writeSummaryRow(const TableRow& row);
    // The rows of the mass and well-completion tables at row.time, each table made with its header
    // line at its first row.
    void writeSideTables(const TableRow& row);
    // A resuming run's copy of the base run's tables (each header line and rows, or empty): the
    // summary rows when the base run's header is this run's (else a note on standard output), the
    // mass and well-completion tables whole.
    void carryOver(const std::string& summary, const std::string& masses, const std::string& wellComp);
    // Closes the tables that are open; throws "cannot write <path>: <reason>" when a close fails.
    void close();

    // The summary header line (with its newline) and the text of the last summary row.
    const std::string& header() const { return header_; }
    const std::string& lastRow() const { return row_; }
    // The groups with summary columns, in column order.
    const std::vector<std::string>& groups() const { return groups_; }
    // The user quantities with summary columns (the last columns), in column order: a field
    // quantity once, a well or group quantity once per well or group with columns.
    const std::vector<UdqColumn>& udqColumns() const { return udqColumns_; }
    // The model-dependent columns the tables were opened with.
    const TableOptions& options() const { return options_; }
    // The results-file names and units of the summary columns after the time column.
    void resultsColumns(std::vector<std::string>& names, std::vector<std::string>& units) const;

  private:
    void openTable(std::unique_ptr<CheckedTextFile>& file, const std::string& path,
                   const std::string& header);

    const CaseSpec* caseSpec_ = nullptr;
    std::unique_ptr<CheckedTextFile> summary_;
    std::unique_ptr<CheckedTextFile> masses_;
    std::unique_ptr<CheckedTextFile> wellComp_;
    std::string summaryPath_, massesPath_, wellCompPath_;
    bool warned_ = false;
    std::string header_;
    std::string row_;
    std::vector<std::string> wells_;
    std::vector<std::string> thpWells_;
    std::vector<SegmentColumn> segments_;
    std::vector<std::string> groups_;
    std::vector<UdqColumn> udqColumns_;
    TableOptions options_;
};

}  // namespace zan

#pragma once
// The time-stepping driver of one simulator run. A run driver builds the cell model and its initial
// state, constructs one Simulator<N> over them, calls `run` once and prints the returned statistics.
// `run` walks the schedule's report entries: each entry's wells and groups are applied, time steps
// with adaptive size follow up to the report time (failed steps are retried with a smaller step),
// and the summary, mass and well-completion tables, the results file and the cell files are written
// at every report time.
//
// SimulatorBase is compiled once (simulator_base.cpp, newton_base.cpp, linear_solve.cpp,
// schedule_entries.cpp, well_rules.cpp, summary_tables.cpp, cell_output.cpp, run_restart.cpp); the
// typed operations of Simulator<N> live in the *_impl.hpp files of this folder, instantiated in one
// translation unit per N (instantiate/simulator.cpp.in). Include this header alone to use the driver.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/well_spec.hpp"
#include "output/checked_text_file.hpp"
#include "output/report_arrays.hpp"
#include "output/sres_writer.hpp"
#include "output/summary_tables.hpp"
#include "parallel/rank_domain.hpp"
#include "parallel/rank_solver.hpp"
#include "sim/action_evaluation.hpp"
#include "sim/geomech_coupling.hpp"
#include "sim/linear_solve_ladder.hpp"
#include "sim/mineral_porosity.hpp"
#include "sim/newton_snapshot.hpp"
#include "sim/newton_solver.hpp"
#include "sim/output_session.hpp"
#include "sim/restart_session.hpp"
#include "sim/run_options.hpp"
#include "sim/run_stats.hpp"
#include "sim/simulator_options.hpp"
#include "sim/time_step_control.hpp"
#include "sim/udq_evaluation.hpp"
#include "sim/well_rules.hpp"
#include "solvers/block_system.hpp"
#include "solvers/fgmres.hpp"
#include "solvers/pressure_matrix_dump.hpp"
#include "wells/group_control.hpp"

namespace zan {

struct CaseSpec;
struct ReportStep;
struct Well;
struct CellReportState;
class ModelBase;
template <int N>
class Model;
template <int N>
class CprPreconditioner;
struct NewtonMeasures;
struct AmgOptions;
enum class CprWeights : std::int32_t;
namespace simloop {
struct StepChanges;
}

// Gives every unknown that no equation depends on (a zero column of the Jacobian, such as the
// pressure of a closed cell without fluid or rock compressibility) a diagonal entry of its own
// equation's scale, so that the system stays solvable and the unknown keeps its value wherever the
// equations are consistent. Returns the number of unknowns so pinned.
std::int32_t pinUnusedUnknowns(std::int32_t rows, int n, const std::int32_t* rowPtr,
                               const std::int32_t* colIdx, const std::int32_t* diagPos, double* values);

// The N-free part of the time-stepping driver: the run loop, schedule entries, well rules, monitors,
// outputs and restart files, the Newton iteration and the linear-solve ladder, compiled once. The
// operations on the typed model and matrices are the hooks Simulator<N> implements.
class SimulatorBase : protected LinearSolveHost, protected WellRulesHost {
  public:
    // Copies the output prefix, verbosity, cell format and restart settings from the run options, the
    // *DTFAILGROW settings from the case, and the developer options. The model and the case
    // must outlive the driver.
    SimulatorBase(ModelBase& model, const CaseSpec& caseSpec, const RunOptions& runOptions);
    virtual ~SimulatorBase();
    SimulatorBase(const SimulatorBase&) = delete;
    SimulatorBase& operator=(const SimulatorBase&) = delete;

    // Walks the whole schedule; returns a copy of the run statistics. Throws std::runtime_error
    // "time step below DTMIN at t = ..." and "*MAXSTEPS reached"; errors of the outputs, the restart
    // code and the schedule entries pass through unchanged.
    RunStats run();

    // The bytes (by capacity) of the driver's own per-cell vectors, for the memory report: [0] the
    // Newton system's residual and update, [1] the step-start copies the step control measures from.
    std::array<std::int64_t, 2> ownVectorBytes() const {
        const auto bytes = [](const std::vector<double>& v) {
            return static_cast<std::int64_t>(v.capacity() * sizeof(double));
        };
        return {bytes(residual) + bytes(update), bytes(stepMeasures.startPressure) +
                                                     bytes(stepMeasures.startSaturation) +
                                                     bytes(stepMeasures.startTemperature)};
    }

    // A run spread over ranks: this rank's part (its own cells, ghosts and exchange), set before
    // `run`; null on a run of one rank.
    void spreadOverRanks(const parallel::RankDomain* rankDomain) {
        domain = rankDomain != nullptr && rankDomain->ranks > 1 ? rankDomain : nullptr;
        outputs.domain = domain;
        wellRules.keepEvents = domain != nullptr;
    }

    // Everything below is the driver's own: the operations of the run loop and the state they share,
    // reached by Simulator<N> and by nothing else.
  protected:
    // ---- hooks of the N-dependent side -------------------------------------------------------------

    // The pattern rebuild after the wells changed and the THP check of a well are those of
    // WellRulesHost.
    // The pattern of the run's start, before the first schedule entry rebuilds it: its values are
    // left to that rebuild.
    virtual void buildStartPattern() = 0;
    // The model's state at a report time as the output writers read it (cell properties current).
    virtual CellReportState reportState() const = 0;
    // Drops the pages of the assembly's work records, which the next assembly writes anew.
    virtual void releaseAssemblyRecords() = 0;

    // The Newton system of the typed model: wellbore densities (and the semi-analytic wellbore model
    // where the model has one) before the first assembly of a step; residual and Jacobian blocks at
    // the current iterate; the convergence measures and per-equation CNV values of the residual; the
    // step-start copies of the evaluated cells and the largest changes since them.
    virtual void prepareWellbores() = 0;
    virtual void assembleSystem(double dt) = 0;
    virtual NewtonMeasures measureConvergence(double dt) const = 0;
    virtual std::vector<double> cnvByEquation(double dt) const = 0;
    virtual void recordStepStart() = 0;
    virtual simloop::StepChanges stepChanges() const = 0;

    // The pinning of the Jacobian's unused unknowns (pinUnusedUnknowns); the other typed matrix
    // operations of the linear solve are those of LinearSolveHost.
    virtual std::int32_t pinUnusedColumns() = 0;
    // J d = R over the ranks (own rows, by FGMRES with the ranks' CPR) into `update`; true when it
    // converged on every rank.
    virtual bool solveOverRanks(double tolerance, std::int32_t maxIterations, std::int32_t restart) = 0;

    // Diagnostics that read the typed cell properties: the cell of a non-finite residual entry, one
    // `ZAN_DEBUG_CELLS` line, the worst cell of an iteration line, the `ZAN_PROBE_CELL` sweep, the
    // report of a failed linear solve; the linear-system dump and the Jacobian check end the program.
    virtual void printNonFiniteCell(std::size_t cell) const = 0;
    virtual void printDebugCell(std::size_t cell) const = 0;
    virtual void printWorstCell(std::int32_t cell) const = 0;
    virtual void probe(std::int32_t k, double dt) = 0;
    virtual void printLinearFailure(std::int32_t k) const = 0;
    [[noreturn]] virtual void dumpLinearSystem() = 0;
    [[noreturn]] virtual void checkJacobian(double dt, std::int32_t cells) = 0;

    // ---- run loop --------------------------------------------------------------------------------

    // The run loop's view of the driver while it advances to a report time (simulator_base.cpp).
    struct StepHost;

    // "  t = ... d  steps ... |" with every well's BHP and surface rates in deck units.
    void printProgress(double t);
    // Puts the model back to its saved time level after a failed attempt: frozen phase states and
    // fluid cache reset, unknowns, phase states and well bottom-hole pressures restored.
    void restoreTimeLevel();
    // The mineral porosity references of every cell (equilibrium phases, then kinetic minerals).
    void recordMineralReferences();
    // Porosity and permeability factors from the mineral volume change since the references.
    void updateMineralPorosity();

    // ---- schedule entries --------------------------------------------------------------------------

    // The well definitions to build for an entry; gas cycling of compositional models fills in the
    // injection composition of "CYCLING" injectors.
    std::vector<WellSpec> collectEntryWells(const ReportStep& entry);
    // Builds the entry's wells, carries the state of continuing wells over, applies the groups,
    // monitors and heaters, and rebuilds the sparsity pattern.
    void applyScheduleEntry(const ReportStep& entry);
    // Starting bottom-hole pressure and active control of a new or reopened well.
    void initialWellBhp(Well& well);

    // ---- well rules, monitors and totals -------------------------------------------------------------

    // Integrates the wells' rates over an accepted step into the well totals, the field mass
    // bookkeeping and the gas-cycling production of the groups.
    void accumulateTotals(double dt);
    // The integration part of accumulateTotals at the rates the wells hold.
    void addWellTotals(double dt);
    // 0 nothing to do, 1 stop the run (a STOP rule fired), 2 a well was shut by a SHUTIN REPEAT rule.
    std::int32_t checkMonitors(double t);
    // Over ranks, the well events every rank kept since the last call, printed in rank order (a
    // collective call); nothing on a run of one rank, which prints them at once.
    void printWellEvents();
    // Shuts open wells that cannot flow against their THP limit or at their BHP limit, on the state at
    // time t.
    void thpRule(double t);
    // Tests the shut wells due by the end t + dt of the step that starts at t (WellRules::retestRule).
    void retestRule(double t, double dt);
    // Sets the injectors' *INJMULT connection factors for the step (WellRules::injectivityRule).
    void injectivityRule();
    // Sets the BHF targets of the history voidage producers to the voidage of their observed rates at
    // the field's average conditions of the last accepted state (src/sim/history_voidage.cpp).
    void historyVoidageRule();
    // The hottest cell temperature of a well's perforations, for the TEMP monitor.
    double hottestPerforation(const Well& well) const override;
    bool canFlowAtBhpLimit(const Well& well, double limit) const override;
    std::array<double, 4> ratesAtBhp(const Well& well, double bhp) const override;
    std::array<double, 4> potentialRates(const Well& well) const override;
    void reopenWell(Well& well) override;

    // ---- Newton iteration and linear solve ------------------------------------------------------------

    // The driver as the Newton solver's system (newton_base.cpp).
    struct NewtonHost;

    // One Newton solve of the step from t to t + dt by the Newton solver over the driver; true when it
    // converged (a stagnated acceptance is counted in the step measures).
    bool newton(double t, double dt);
    // The Newton settings of the case, the developer options and the model.
    NewtonSettings newtonSettings() const;
    // J d = R into `update`: small systems and decks asking for the direct solver go to the sparse
    // LU, all others to FGMRES with the CPR preconditioner behind a fixed ladder of remedies (a
    // permanent switch to true-IMPES weights, the direct fallback, a retry with doubled effort, an
    // inexact update). False when no acceptable update was found.
    bool linearSolve();

    // ---- Newton support ------------------------------------------------------------------------------

    // Halves the last update from the backtracking snapshot when the residual measure grew; true when
    // it did.
    bool backtrack(std::int32_t k, double measure);
    void saveIterate();
    // Keeps the bottom-hole pressure changes the update after saveIterate applied, for backtracking.
    void keepBacktrackStep();
    // Well potentials at the start of a step, the first group target allocation and the control
    // switch it may call for.
    void startGroupControls(double dt);
    // Current well rates, then the group targets distributed over the wells for the current iterate.
    void allocateGroupTargets();

    // ---- geomechanics coupling ---------------------------------------------------------------------

    void printGeomechBanner();
    // One time step from t to t + dt: the Newton loop, wrapped in the geomechanics coupling when active.
    bool step(double t, double dt);

    // ---- restart -------------------------------------------------------------------------------------

    void writeRestart(double t, std::size_t stage, double dtNextValue);
    void continueOutputs();
    // Restores the state from the restart file; returns the schedule entry to continue with.
    std::size_t readRestart(double& t, double& dtNextValue);
    // Checks the open restart file against this deck and restores the schedule entry it was written
    // in, the cell model and the driver's counters, totals and well bookkeeping.
    void restoreRun();

    // ---- results file, tables and cell files ---------------------------------------------------------

    void writeSresStep(double t);
    void openSummary();
    // Brings the well rates and cell properties up to date, then writes the rows of the three tables.
    void writeSummaryRow(double t);
    // The rows of the three tables at time t from the rates and properties the model holds.
    void writeTableRows(double t);
    // The field pressure, the wells and the groups of a table row at time t (src/sim/summary_tables.cpp).
    TableRow wellTableRow(double t);
    // User quantities: evaluated at the end of each accepted step; their values put into the
    // controls that name them (UDA) at an entry's start and at each step's start
    // (src/sim/summary_tables.cpp, schedule_entries.cpp).
    void udqStepEnd(double t);
    void udaRule(std::vector<Well>& wells);
    // The values of a table row at time t (summary columns without the user quantities).
    void fillTableRow(double t, TableRow& row);
    void writeCells(double t, std::size_t index);
    // Whether anything after the start of the run reads the grid's corner points.
    bool cornersNeededLater() const;
    std::vector<ReportArray> cellFields() const;
    // Closes the table files that are open and marks the results file complete unless the run was
    // stopped before its end; throws "cannot write <path>: <reason>" when a close fails.
    void closeTables(bool complete = true);

    // ---- ranks ---------------------------------------------------------------------------------------

    // Whether the run is spread over several ranks.
    bool ranked() const { return domain != nullptr && domain->ranks > 1; }
    // The ghosts' unknowns and phase states from their owners, after the own cells' changed.
    void exchangeGhosts();
    // The digest of the case a restart file carries and is checked against: of the whole grid on
    // every rank of a run over ranks.
    CaseDigest runCaseDigest() const;

    // ---- state -----------------------------------------------------------------------------------
    // The members that hold files keep their relative order: when a run ends by an error, the output
    // lock and the restart reader are released before the results file and the tables close.

    // Run inputs, set once by the constructor from its arguments: the model and the case (owned by
    // the run driver and the entry point), the output prefix, verbosity and cell-file format, the
    // run's developer options (one copy; its time-stepping part under the usual name) and the restart
    // settings (the file to resume from, the writing interval, one file per write).
    ModelBase* model = nullptr;
    const CaseSpec* caseSpec = nullptr;
    const parallel::RankDomain* domain = nullptr;  // see spreadOverRanks
    std::string outPrefix;
    std::int32_t verbose = 1;
    std::string cellsFormat;
    std::function<void()> releaseCorners;            // see RunOptions
    std::function<void()> releaseSetUpArrays;        // see RunOptions
    std::function<void()> releaseConnectionCentres;  // see RunOptions
    DeveloperOptions developer;
    SimulatorOptions& options = developer.simulator;
    std::string restartFile;
    std::int32_t restartInterval = 0;
    bool keepRestarts = false;

    // Counters and mass totals of the run, returned by `run`, and the heat lost to the surroundings.
    RunStats stats;
    double heatLossCum = 0.0;  // J

    // Time-step control: the largest changes of the last step and the step-start copies they are
    // measured from, the steps accepted at a stagnated residual and the *DTFAILGROW countdown.
    StepChangeMeasures stepMeasures;

    // Newton iteration: the solver, which owns its record (the iteration of the current call, the
    // iterations of the last step and the backtracking snapshot with the counters of the current
    // call).
    NewtonSolver newtonSolver;

    // Linear system: residual (N per cell), cell update (N per cell; the wells' corrections follow
    // from it in the model's update), the step length of the current Newton call, and the ladder that
    // solves it (solvers' workspaces, row scales, adaptive tolerance, preconditioner bookkeeping); the
    // developer diagnostics done once a run.
    std::vector<double> residual;
    std::vector<double> update;
    double stepLength = 0.0;
    LinearSolveLadder ladder;
    PressureMatrixDump pressureDump;  // the CPR pressure matrix written once per run on request
    bool probeDone = false;           // the probe of the developer options runs once per run

    // The tables, the results file and the base run's rows a resuming run carries over.
    OutputSession outputs;

    // Well rules: gas cycling, the fingerprints of the wells' settings, monitors and the wells they
    // shut, and the group controls with their targets.
    WellRules wellRules;

    // The user quantities, evaluated at the end of each time step.
    UdqRun udq;

    // The schedule actions, checked at the end of every time step of entry `actionEntry`
    // (sim/action_run.cpp): a firing reads the schedule again with every firing so far and applies
    // the current entry anew from the next time step.
    ActionRun actions;
    std::size_t actionEntry = 0;
    void runActions(double t);
    // Reads the case again with the run's firings so far and takes over its report steps from
    // entry `from` on (their times kept).
    void rereadSchedule(std::size_t from);

    // The geomechanics coupling: the rock model, its reference pressures and strain, the counters.
    GeomechanicsCoupling coupling;

    // Restart: the lock on the output prefix, held from the start of run to its end; the digest of
    // this case's static data that restart files carry and are checked against (runs with restarts
    // only); the open file of a resuming run and the once-only refusal warning.
    RestartSession restartSession;

    // Mineral porosity update (geochemistry runs with *GCPOROPERM).
    MineralPorosity minerals;
};

template <int N>
class Simulator : public SimulatorBase {
  public:
    Simulator(Model<N>& model, const CaseSpec& caseSpec, const RunOptions& runOptions);
    ~Simulator() override;

    void rebuildPattern() override;
    void buildStartPattern() override;
    bool canOperateAtThp(const Well& well, double thp) const override;
    CellReportState reportState() const override;
    void releaseAssemblyRecords() override;

    void prepareWellbores() override;
    void assembleSystem(double dt) override;
    NewtonMeasures measureConvergence(double dt) const override;
    std::vector<double> cnvByEquation(double dt) const override;
    void recordStepStart() override;
    simloop::StepChanges stepChanges() const override;

    SystemBlocks systemBlocks() const override;
    std::int32_t pinUnusedColumns() override;
    bool solveOverRanks(double tolerance, std::int32_t maxIterations, std::int32_t restart) override;
    bool hasPreconditioner() const override;
    void createPreconditioner(const AmgOptions& amg, CprWeights kind, std::int32_t massEquations) override;
    CprWeights preconditionerWeights() const override;
    void refreshTrueImpesWeights(const std::vector<double>* scales) override;
    void setupPreconditioner(bool reuse) override;
    void finishPreconditionerSetup() override;
    LinearMap systemOperator() override;
    LinearMap preconditionerOperator() override;
    void computeEquationScales(std::vector<double>& scales) override;
    void scaleSystemRows(const std::vector<double>& scales) override;
    std::vector<std::span<double>> spareSolveMemory() override;
    std::array<AmgHierarchy*, 2> preconditionerHierarchies() override;

    void printNonFiniteCell(std::size_t cell) const override;
    void printDebugCell(std::size_t cell) const override;
    void printWorstCell(std::int32_t cell) const override;
    void probe(std::int32_t k, double dt) override;
    void printLinearFailure(std::int32_t k) const override;
    [[noreturn]] void dumpLinearSystem() override;
    [[noreturn]] void checkJacobian(double dt, std::int32_t cells) override;

    Model<N>* model = nullptr;  // the driver's model (SimulatorBase::model) with its type
    BlockPattern<N> pattern;
    std::unique_ptr<CprPreconditioner<N>> cpr;  // created at the first iterative solve
    // A run over ranks: the ranks' CPR over the own rows of `pattern`, and whether its last solve
    // converged and in how many iterations (whether the next keeps its AMG hierarchy).
    std::unique_ptr<parallel::RankCpr<N>> rankCpr;
    bool rankSolveValid = false;
    std::int32_t rankLastIterations = 0;
};

}  // namespace zan

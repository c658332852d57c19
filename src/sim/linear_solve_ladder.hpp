#pragma once
// The linear solve of one Newton iteration over the typed system of a host: the choice of the direct
// or the iterative solver, the adaptive tolerance, the reuse of the preconditioner's set-up, and the
// ladder of remedies after an iterative failure (a fresh set-up for one kept from an earlier Newton
// call; a switch to true-IMPES weights for the rest of the run, unless their own run does worse or
// the step is undone; the direct fallback, a retry with doubled effort, an inexact update); the same
// switch after a run of slow solves on fresh set-ups. The ladder owns the solvers' workspaces and
// the row scales; the host owns the matrix, the CPR preconditioner and the right-hand side.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/developer_options.hpp"
#include "output/restart_file.hpp"
#include "sim/run_stats.hpp"
#include "solvers/fgmres.hpp"
#include "solvers/sparse_kernels.hpp"

namespace zan {

class AmgHierarchy;
struct AmgOptions;
struct DirectSolver;
struct FgmresWorkspace;
enum class CprWeights : std::int32_t;

// The block rows of the Newton system as raw arrays (blockSize^2 values per block, in the order of
// the column indices), for the solvers that take any block size.
struct SystemBlocks {
    std::int32_t rows = 0;
    int blockSize = 0;
    const std::int32_t* rowPtr = nullptr;
    const std::int32_t* colIdx = nullptr;
    const double* values = nullptr;
};

// The typed system the ladder solves: its block rows; whether a CPR preconditioner exists, a new one
// with the given weights, and its weights; the true-IMPES weights from the current blocks (with the
// row scales when the rows are scaled); the set-up; the operators FGMRES calls; the equation scales
// and the row scaling of matrix and right-hand side with them.
class LinearSolveHost {
  public:
    virtual SystemBlocks systemBlocks() const = 0;
    virtual bool hasPreconditioner() const = 0;
    virtual void createPreconditioner(const AmgOptions& amg, CprWeights kind, std::int32_t massEquations) = 0;
    virtual CprWeights preconditionerWeights() const = 0;
    virtual void refreshTrueImpesWeights(const std::vector<double>* scales) = 0;
    virtual void setupPreconditioner(bool reuse) = 0;
    // Waits for any part of the set-up still reading the matrix (called after every iterative run,
    // before the matrix may change). Nothing by default.
    virtual void finishPreconditionerSetup() {}
    virtual LinearMap systemOperator() = 0;
    virtual LinearMap preconditionerOperator() = 0;
    virtual void computeEquationScales(std::vector<double>& scales) = 0;
    virtual void scaleSystemRows(const std::vector<double>& scales) = 0;
    // Memory of the host's that nothing reads until the solve returns (neither the matrix nor the
    // right-hand side): the iterative solves may keep vectors in it. None by default.
    virtual std::vector<std::span<double>> spareSolveMemory() { return {}; }
    // The multigrid hierarchies of the preconditioner (pressure, then temperature; null: none), whose
    // sources restart files carry. None by default.
    virtual std::array<AmgHierarchy*, 2> preconditionerHierarchies() { return {}; }

  protected:
    ~LinearSolveHost() = default;
};

// What one solve reads: the solver switches as they stand, whether the case asks for the direct
// solver, the case's linear tolerance, the unknowns per cell, whether one of them is the energy, and
// the verbosity.
struct LinearSolveInputs {
    const LinearSolveSettings& linear;
    const SimulatorOptions& options;
    bool directOnly = false;
    double caseTolerance = 0.0;
    std::int32_t unknownsPerCell = 1;
    bool thermal = false;
    std::int32_t verbose = 1;
    // The schedule entry (report step) being run: on systems below kCarriedAcrossReportsMinRows a
    // set-up is not carried into the next one.
    std::size_t reportStep = 0;
};

// The adaptive (Eisenstat-Walker) FGMRES tolerance for a weighted residual norm `norm`: `hi` at the
// first solve of a Newton call (no previous norm or tolerance), else 0.9 (norm / previousNorm)^phi,
// raised to 0.9 previousTolerance^phi when that is above 0.1; always within [lo, hi].
double adaptiveTolerance(double norm, double previousNorm, double previousTolerance, double lo, double hi);

// The key of a matrix pattern (row starts, then columns) that restart files store in place of a
// pattern the resumed run has itself (the system's): rows, entries and the restart files' hash of
// the bytes of the two arrays.
struct PatternKey {
    std::int64_t rows = 0;
    std::int64_t entries = 0;
    std::uint64_t hash = 0;
    bool operator==(const PatternKey&) const = default;
};
PatternKey patternKey(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx);

class LinearSolveLadder {
  public:
    // `carriedSetUpMinRows`: the block rows from which a set-up may be carried into a new Newton call;
    // `carriedAcrossReportsMinRows`: those from which it may be carried into a later report step.
    explicit LinearSolveLadder(std::int32_t carriedSetUpMinRows = kCarriedSetUpMinRows,
                               std::int32_t carriedAcrossReportsMinRows = kCarriedAcrossReportsMinRows);
    ~LinearSolveLadder();
    LinearSolveLadder(const LinearSolveLadder&) = delete;
    LinearSolveLadder& operator=(const LinearSolveLadder&) = delete;

    // J d = R into `update` (sized like `residual`, which row scaling changes in place). Counts the
    // direct solves, FGMRES iterations, retries and inexact updates in `stats`. False when no
    // acceptable update was found.
    bool solve(LinearSolveHost& host, const LinearSolveInputs& in, std::vector<double>& residual,
               std::vector<double>& update, RunStats& stats);

    // A new Newton call: the adaptive tolerance starts over; the preconditioner's set-up is carried
    // into the call only while it serves (see kCarriedAcrossReportsMinRows).
    void startNewtonSolve();
    // Restart files carry what the next solve reads: the weights, the counters of the carry rule and
    // of slow fresh solves, and, for a set-up that may be carried across report steps, the matrices
    // its multigrid hierarchies were built from, from which a resumed run builds them again; so the
    // resumed run takes the path of the continuous one, which writing the file leaves as it was.
    // Runs that write restart files keep a copy of each such matrix (keepSetUpSources).
    void keepSetUpSources(bool keep) { keepSources_ = keep; }
    void writeRestart(LinearSolveHost& host, RestartBuffer& buffer) const;
    // A file without these records (written before they were kept) resumes on a fresh set-up with
    // the counts from none. Throws the file's located error for a record of a bad layout or size.
    void readRestart(const RestartFile& file);
    // The step of the last Newton call was undone: a switch to true-IMPES weights after a failure
    // in it is withdrawn, from the next solve on.
    void stepUndone();
    // Frees the Krylov basis (it is allocated again by the next iterative solve).
    void releaseWorkspace();

    // Whether the run has switched to true-IMPES weights; whether the preconditioner's set-up may be
    // reused; the FGMRES iterations of the last iterative run (carried over by restart files).
    bool trueImpes() const { return trueImpes_; }
    bool preconditionerValid() const { return preconditionerValid_; }
    std::int32_t lastFgmresIterations() const { return lastFgmresIterations_; }
    void setLastFgmresIterations(std::int32_t iterations) { lastFgmresIterations_ = iterations; }
    const std::vector<double>& equationScales() const { return equationScales_; }

    // A set-up serves a new Newton call while the last solve on it took no more FGMRES iterations
    // than the first solve on its fresh set-up, on systems of this many block rows and more, also in
    // a later report step; on smaller systems only in the same report step, while that solve took
    // at most kKeptIterationsGrowth times the fresh one's. Its refreshes give the finest level the
    // new values, but its coarse levels keep those of the fresh set-up, so its solves slow down as
    // the matrix moves away from that one. The smaller systems (the 2000-cell multi-segment THP deck
    // of tests/cases, whose summary moves with the linear path by more than its reference's 1e-6)
    // keep the path they are checked on.
    static constexpr std::int32_t kCarriedAcrossReportsMinRows = 5000;
    static constexpr double kKeptIterationsGrowth = 1.5;
    // Systems of fewer block rows are set up afresh in every Newton call: their multigrid is one or
    // two levels of a few hundred rows, whose set-up is a small cost in absolute terms, and decks of
    // that size (SPE1, the peer decks, the multi-segment valve deck whose well switching follows
    // round-off sized changes of its updates) keep the linear path they are checked on.
    static constexpr std::int32_t kCarriedSetUpMinRows = 1000;

  private:
    std::int32_t carriedSetUpMinRows_;
    std::int32_t carriedAcrossReportsMinRows_;
    std::unique_ptr<DirectSolver> direct_;
    std::unique_ptr<FgmresWorkspace> fgmres_;
    std::vector<double> equationScales_;
    double previousNorm_ = -1.0;
    double previousTolerance_ = -1.0;
    bool trueImpes_ = false;
    bool preconditionerValid_ = false;
    std::int32_t lastFgmresIterations_ = 0;
    std::int32_t freshFgmresIterations_ = -1;  // the first solve's on the current fresh set-up; -1: none
    bool newCall_ = true;                      // no solve yet in this Newton call
    bool setUpInEarlierCall_ = false;          // the current set-up was made before this Newton call
    std::size_t setUpReportStep_ = 0;          // the schedule entry of the last solve
    std::int32_t slowFreshSolves_ = 0;  // slow solves on fresh set-ups in a row, before a weights switch
    bool switchedInStep_ = false;       // a failure switched the weights in this Newton call
    bool withdrawSwitch_ = false;       // the next solve takes weightsBeforeSwitch_ again
    CprWeights weightsBeforeSwitch_{};
    // The weights of the preconditioner a resumed run makes first; -1: the initial ones.
    std::int32_t restoredWeights_ = -1;
    // Per hierarchy: the build it was copied at and the values of its finest matrix as built (its
    // pattern is the finest level's while that build stands).
    struct KeptSource {
        std::uint64_t buildId = 0;
        std::vector<double> values;
    };
    bool keepSources_ = false;
    std::array<KeptSource, 2> kept_;
    // Sources read from a restart file, built by the first solve that keeps its set-up. A source
    // whose pattern was the system's holds only its values and the key of that pattern (rows,
    // entries, hash; keyed) until the first solve gives it the system's pattern.
    struct PendingSource {
        CsrMatrix matrix;
        PatternKey key;
        bool keyed = false;
    };
    std::array<PendingSource, 2> pending_;
    // Gives the keyed sources the system's pattern; false when a key is not the pattern's.
    bool takeSystemPatterns(const SystemBlocks& blocks);
    // Copies the finest matrices of the hierarchies built since the last copy.
    void keepSources(LinearSolveHost& host);
};

}  // namespace zan

#pragma once
// Smoothed-aggregation algebraic multigrid for scalar sparse systems (the CPR pressure and
// temperature systems). setup() builds the hierarchy (strength of connection, aggregation, smoothed
// prolongator, Galerkin coarse operators, smoother data, LU of the coarsest level); apply() is
// one V-cycle from a zero initial guess.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "solvers/level_sweep.hpp"
#include "solvers/parallel_rows.hpp"
#include "solvers/sparse_kernels.hpp"

namespace zan {

// The LU of the coarsest level (solvers/amg_coarse_lu.hpp), kept out of this header so that
// its users need not parse Eigen.
struct AmgCoarseLu;

struct AmgOptions {
    double strength = 0.08;         // strength-of-connection threshold theta
    std::int32_t coarseSize = 300;  // a level with at most this many rows is not coarsened
    std::int32_t maxLevels = 25;
    std::int32_t preSweeps = 1;
    std::int32_t postSweeps = 1;
    bool smoothProlongator = true;
    double omega = 4.0 / 3.0;  // prolongator damping factor
    bool jacobi = false;       // l1-Jacobi smoother
    bool ilu0 = false;         // ILU(0) smoother; takes precedence over jacobi
};

// One level of the hierarchy. Its P and R, and the operator A of a coarse level, are kept without the
// stored zeros of the set-up's products: the same matrices by value. The set-up itself takes the zeros
// only where they are not inert (ILU(0) smoothing, a zero diagonal, a value that is not finite).
// The smoother data and work vectors leave new elements uninitialised: the set-up fills them on the
// team.
struct AmgLevel {
    CsrMatrix A;                          // level operator (square)
    CsrMatrix P;                          // prolongator from the next coarser level; empty on the coarsest
    CsrMatrix R;                          // restriction, the transpose of P
    CsrArray<double> invDiag;             // 1/a_ii, 1 without a usable diagonal
    CsrArray<double> l1Weights;           // l1-Jacobi weights
    CsrArray<double> x, b, r;             // cycle work vectors: correction, right-hand side, residual
    std::vector<std::int32_t> iluRowPtr;  // ILU(0) factors: row starts (a copy of A's)
    std::vector<std::int32_t> iluColIdx;  // columns, ascending within each row
    std::vector<std::int32_t> iluDiag;    // position of each row's diagonal, -1 when none; empty: no factors
    std::vector<double> iluValues;        // L (unit diagonal implied), diagonal and U in place
    std::vector<double> iluWork;          // scratch of the triangular solves
    // Every row's columns ascend (its entries of columns below the row come first) and every value
    // of A is finite (findLowerFirst, run by the set-up and by refresh, the writers of A). The column
    // storage's address and entry count it was found for catch an A replaced since; columns or
    // values rewritten in place without refresh are not caught.
    bool lowerFirst = false;
    const std::int32_t* lowerFirstColumns = nullptr;
    std::int32_t lowerFirstEntries = 0;
    bool hasLowerFirst() const {
        return lowerFirst && A.rows > 0 && lowerFirstColumns == A.colIdx.data() &&
               lowerFirstEntries == A.nonZeros();
    }
    // Gauss-Seidel wavefronts of a large level: wavefront w holds the rows
    // sweepRows[sweepStart[w] .. sweepStart[w+1]), none coupled to another of the same wavefront;
    // empty when the level is swept row by row.
    std::vector<std::int32_t> sweepStart;
    std::vector<std::int32_t> sweepRows;
    // Plans of the forward and backward sweeps of a structurally symmetric operator, whose rows wait
    // only for the coupled rows they read (marked in sweepMarks); they take precedence over the
    // wavefronts.
    SweepPlan forwardPlan;
    SweepPlan backwardPlan;
    RowMarks sweepMarks;
    int sweepThreads = 0;  // team size the wavefronts and plans were made for (0: none made)
    // Blocks of the block Gauss-Seidel sweeps of a large level (0: the sweeps visit every row in
    // order): the rows split into this many contiguous blocks, each swept in order reading the
    // values of the other blocks as they stood before the sweep. The count is fixed by the level's
    // size alone, so the sweep gives the same result on any team.
    std::int32_t sweepBlocks = 0;
    // The pattern is known to be structurally symmetric: checked by the sweep schedule, or the
    // Galerkin product of a finer level known to be (P^T A P keeps every structural entry).
    bool symmetricPattern = false;

    std::int32_t rows() const { return A.rows; }
};

enum class SweepDirection { Forward, Backward };

// Levels of more rows than this are smoothed by block Gauss-Seidel sweeps of kSweepBlocks blocks:
// their blocks share the threads with one barrier per sweep, where the exact sweeps' rows wait on
// each other row by row.
inline constexpr std::int32_t kBlockSweepRowsMin = 20000;
inline constexpr std::int32_t kSweepBlocks = 16;

// Levels of at most this many rows, and every level coarser than one, are cycled on the calling
// thread alone: their work is a millisecond or less, and waking a team for each of their loops
// costs more, far more when the machine is loaded. A spinning team starts within microseconds and
// also takes such a level of more stored entries than the second count: the 1e6 box's fourth level
// (7945 rows, 268000 entries) forms its residual in a third of the calling thread's time on 8
// threads (bench_linear_solvers --split), where SPE9's finest level (9000 rows, 74000 entries) gained
// nothing.
inline constexpr std::int32_t kTeamCycleRowsMin = 20000;
inline constexpr std::int64_t kTeamCycleEntriesMinSpinning = 200000;
inline bool cycledOnCallingThread(std::int32_t rows, std::int64_t entries) {
    return rows <= kTeamCycleRowsMin && !(teamSpins() && entries > kTeamCycleEntriesMinSpinning);
}
inline bool cycledOnCallingThread(const AmgLevel& level) {
    return cycledOnCallingThread(level.A.rows, level.A.nonZeros());
}

// Whether the cycle sweeps the level by its sweep plans or wavefronts when it has them: neither a
// block-swept level nor one cycled on the calling thread does.
inline bool cycleTakesSweepSchedule(const AmgLevel& level) {
    return level.sweepBlocks == 0 && !cycledOnCallingThread(level);
}

// The block count of a level's Gauss-Seidel sweeps (AmgLevel::sweepBlocks) for its rows.
inline std::int32_t sweepBlocksFor(std::int32_t rows) {
    return rows > kBlockSweepRowsMin ? kSweepBlocks : 0;
}

class AmgHierarchy {
  public:
    AmgOptions options;
    std::vector<AmgLevel> levels;           // finest first
    std::unique_ptr<AmgCoarseLu> coarseLu;  // always present; factorised by the set-up
    bool coarseIterate = false;             // coarsest level smoothed instead of factorised
    std::int32_t maxDenseSize = 2000;
    std::int32_t coarseIterations = 10;
    std::int32_t coarseRows = 0;
    // Distinct for every build of the levels (setup(), or refresh() on another pattern) in the process.
    std::uint64_t buildId = 0;

    AmgHierarchy();
    explicit AmgHierarchy(const AmgOptions& opts);
    ~AmgHierarchy();
    AmgHierarchy(AmgHierarchy&&) noexcept;
    AmgHierarchy& operator=(AmgHierarchy&&) noexcept;

    // Builds the whole hierarchy from A (rows, rowPtr, colIdx, values; column indices in 0 .. rows-1,
    // rows need not be sorted), replacing any earlier levels.
    void setup(const CsrMatrix& a);
    // The same, taking A's storage for the finest level instead of copying it.
    void setup(CsrMatrix&& a);
    // New values for the finest level: when A has the finest level's pattern (same row starts and
    // columns) only the finest values, smoother data and ILU factors are recomputed and the coarse
    // levels are kept; any other A gets a full setup.
    void refresh(const CsrMatrix& a);
    // Stored entries of all level operators as the set-up built them over those of the finest; 0
    // without levels.
    double operatorComplexity() const;

    // One V-cycle from x = 0 for the right-hand side b; b and x hold as many values as the finest
    // level has rows. Allocates nothing; not reentrant (the work vectors belong to the hierarchy).
    void apply(const double* b, double* x);
    // The V-cycle on level l, right-hand side the level's b, result in the level's x.
    void cycle(std::size_t l);
    // Smoothing sweeps on A x = b of one level, improving x in place; the direction matters only
    // for Gauss-Seidel.
    void smooth(AmgLevel& level, const double* b, double* x, int sweeps, SweepDirection direction);
    void smoothForward(AmgLevel& level, const double* b, double* x, int sweeps) {
        smooth(level, b, x, sweeps, SweepDirection::Forward);
    }
    void smoothBackward(AmgLevel& level, const double* b, double* x, int sweeps) {
        smooth(level, b, x, sweeps, SweepDirection::Backward);
    }
    // x becomes the result of the given forward sweeps from x = 0 (x's values are not read).
    void smoothFromZero(AmgLevel& level, const double* b, double* x, int sweeps);

  private:
    // The coarsest level's solve and the V-cycle on level l for the right-hand side b, result in x
    // (the level's own vectors or, on the finest level, the caller's).
    void solveCoarsest(AmgLevel& level, const double* b, double* x);
    void cycleOn(std::size_t l, const double* b, double* x);
    // setup() on the finest level's own copy of A (row starts never empty).
    void build(CsrMatrix fine);

    // Start vector of the prolongator's power iterations, kept between set-ups.
    CsrArray<double> powerStart;
    double complexity = 0.0;  // operatorComplexity() of the last set-up
};

// Aggregates of a level operator for the strength threshold theta: the aggregate of every row
// (-1 for an isolated row) and the number of aggregates.
std::pair<std::vector<std::int32_t>, std::int32_t> aggregate(const CsrMatrix& a, double theta);

// Fills the level's ILU(0) fields from its operator.
void factorIlu0(AmgLevel& level);

// Fills the level's Gauss-Seidel wavefronts from its operator when it is large enough and has enough
// rows per wavefront to share; clears them otherwise. knownSymmetric: the operator's pattern is
// structurally symmetric and need not be checked.
void buildSweepSchedule(AmgLevel& level, bool knownSymmetric = false, const AmgLevel* finer = nullptr);

// Fills invDiag and l1Weights of the level from A (the level's operator or new values of it).
void computeSmootherData(const CsrMatrix& a, AmgLevel& level);

// Sets the level's lowerFirst from its operator. Called again whenever the operator's values change.
void findLowerFirst(AmgLevel& level);

}  // namespace zan

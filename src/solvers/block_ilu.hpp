#pragma once
// Block ILU(0): incomplete block LU with zero fill on the pattern of the Newton matrix. The factors
// overwrite a copy of the matrix: multiplier blocks L_ij below the diagonal (unit block diagonal of L
// implied), the inverted pivot blocks inverse(U_ii) on the diagonal and U_ij above it. Factors made
// with a schedule keep above the diagonal only the blocks the elimination changes and read the others,
// which equal the matrix's, from the matrix; their blocks off the diagonal lie in the schedule
// (IluSchedule::factorValues) and so do the inverted pivots (IluSchedule::pivotValues), so that neither
// sweep streams blocks it does not use. Those factors are stored in single precision (IluValue): each
// row is eliminated in double and rounded once when stored, and the sweeps accumulate in double, so
// the preconditioner moves by the rounding while the sweeps stream half the bytes.
//
// Large systems (more than iluSerialMaxRows() block rows) are factorised and swept in parallel, each row
// waiting for the rows it reads: by planes of rows (solvers/level_sweep.hpp) where the couplings are banded,
// else by strips of every layer where far couplings (non-neighbour connections over several layers) make
// planes too long, else by levels (rows whose dependencies are all finished form one level) where those
// are wide enough, else serially. Every row performs exactly the same arithmetic as in the serial row order,
// so the factors and the sweep results are identical on any number of threads.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "solvers/block_system.hpp"
#include "solvers/fgmres.hpp"
#include "solvers/level_sweep.hpp"
#include "solvers/parallel_rows.hpp"

namespace zan {

// The stored values of factors made with a schedule: the blocks off the diagonal, the inverted pivots
// and the backward sweep's streamed blocks.
using IluValue = float;

// Rows per thread and level below which the levels of a pattern without plans are not shared by the
// team. On four threads the level sweeps of seven-point grids took 2.3 times the serial time at 9000
// rows (33 rows per level and thread) and 4.4 times at 400000 rows (420 per level and thread):
// the rows of a level lie far apart, and their waits and reads cross between the threads' caches.
inline constexpr std::int32_t kIluMinLevelRowsPerThread = 1024;

// Level schedules of the two triangular dependency graphs of a block pattern. Level l of the lower
// graph holds the rows lowerRows[lowerStart[l] .. lowerStart[l+1]), each depending only on rows of
// earlier levels through its blocks left of the diagonal; likewise for the upper graph (blocks right
// of the diagonal, processed from the last row up). Empty when the system is solved serially.
struct IluSchedule {
    std::vector<std::int32_t> lowerStart;
    std::vector<std::int32_t> lowerRows;
    std::vector<std::int32_t> upperStart;
    std::vector<std::int32_t> upperRows;
    // Plans of the forward sweep and factorisation (lower) and of the backward sweep (upper), by planes
    // or by strips (plans by parts over one partition of the rows); a sweep without a plan runs by the
    // levels above.
    SweepPlan lowerPlan;
    SweepPlan upperPlan;
    mutable RowMarks marks;  // completion marks of the rows during a parallel sweep
    // A pattern without plans is factorised by its levels, and swept by them (levelSweeps) only when
    // they hold at least minLevelRowsPerThread rows per thread on average, else serially.
    std::int32_t minLevelRowsPerThread = kIluMinLevelRowsPerThread;
    bool levelSweeps = false;
    // Set when the plans share one partition of the rows over a structurally symmetric pattern: the
    // backward sweep then needs no barrier after the forward one (a row's own forward value comes from
    // its own thread, and a row read forward is read backward too, so its backward value waits for
    // the reader).
    bool sweepsOverlap = false;

    // Drops the dependency levels.
    void clearLevels() {
        lowerStart.clear();
        lowerRows.clear();
        upperStart.clear();
        upperRows.clear();
    }
    // Drops the levels and the plans: the factorisation and the sweeps run serially.
    void clearOrder() {
        clearLevels();
        lowerPlan = SweepPlan{};
        upperPlan = SweepPlan{};
        levelSweeps = false;
        sweepsOverlap = false;
    }
    // Team size the plans or levels above were made for (0: none made); their pattern is that of
    // updateRowPtr and updateColIdx below.
    int scheduledThreads = 0;
    // Positions of the elimination's block updates, found once per pattern: for the block at k left
    // of the diagonal, each pair (q, p) of updatePairs[2 updateStart[k] .. 2 updateStart[k+1]) names
    // a block q right of the diagonal of row colIdx[k] and the block p of k's row that it updates.
    // updateRowPtr and updateColIdx hold the pattern they were found on.
    std::vector<std::int32_t> updateStart;
    std::vector<std::int32_t> updatePairs;
    std::vector<std::int32_t> updateRowPtr;
    std::vector<std::int32_t> updateColIdx;
    // Set while the update positions are those of factors that keep, right of the diagonal, only the
    // blocks the elimination changes (the factorisation with a schedule): updateStart is then indexed
    // by the factors' blocks, the p of a pair is a block of the factors, and a q below 0 names the
    // matrix's block -q - 1. keptUpper lists the matrix's blocks right of the diagonal the factors keep.
    bool compactUpdates = false;
    std::vector<std::int32_t> keptUpper;
    // The matrix of the latest factorisation with this schedule: its blocks right of the diagonal that
    // the factors do not keep are read from it, so it must stay as it was while the factors are used.
    std::int32_t matrixRows = 0;
    const std::int32_t* matrixRowPtr = nullptr;
    const std::int32_t* matrixColIdx = nullptr;
    const double* matrixValues = nullptr;
    // The backward sweep's blocks of compact factors in the order it reads them, so that it streams
    // them: row by row from the last row, each row's blocks right of the diagonal from the last (the
    // factors' where they keep it, else the matrix's); the inverted pivots stay in the factors. Row
    // i's blocks are backwardValues' blocks [backwardEnd[i + 1], backwardEnd[i]), backwardCols their
    // columns. The pattern is found with the update positions, once per pattern; the values
    // are written by each factorisation (backwardFilled) into storage kept while the pattern stays.
    // streamBackward false leaves them out: the backward sweep then reads the matrix's row.
    std::vector<std::int32_t> backwardEnd;
    std::vector<std::int32_t> backwardCols;
    // Each factorisation writes every entry, so new storage is left unfilled.
    std::vector<IluValue, UninitialisedAllocator<IluValue>> backwardValues;
    // Storage a caller lends for the streamed blocks (CprPreconditioner::lendSetUpStorage; the blocks'
    // values are packed into its doubles, lentBackwardDoubles() of them): a factorisation whose blocks
    // fit writes them there and frees backwardValues. Empty: none lent.
    std::span<double> lentBackward;
    // Where the latest factorisation's streamed blocks lie: backwardValues or the lent storage.
    std::span<IluValue> backwardBlocks;
    bool streamBackward = true;
    bool backwardFilled = false;
    // The inverted pivots of compact factors, read only by the backward sweep (and by the elimination
    // of later rows): row i's is block rows - 1 - i, so the backward sweep reads them one after the
    // other.
    std::vector<IluValue, UninitialisedAllocator<IluValue>> pivotValues;
    // The compact factors' blocks: their pattern's blocks without the diagonal ones, in its order (the
    // factors' own values are left empty).
    std::vector<IluValue, UninitialisedAllocator<IluValue>> factorValues;

    // Doubles of lent storage that hold a given number of streamed values.
    static std::size_t lentBackwardDoubles(std::size_t values) {
        return (values * sizeof(IluValue) + sizeof(double) - 1) / sizeof(double);
    }

    bool empty() const { return lowerStart.empty() && lowerPlan.empty() && upperPlan.empty(); }
    std::int32_t lowerLevels() const {
        return lowerStart.empty() ? 0 : static_cast<std::int32_t>(lowerStart.size()) - 1;
    }
    std::int32_t upperLevels() const {
        return upperStart.empty() ? 0 : static_cast<std::int32_t>(upperStart.size()) - 1;
    }
};

// Block rows above which the factorisation and the sweeps run on the OpenMP team (rows waiting for
// the rows they read); smaller systems are factorised serially, beside the multigrid set-up. Below
// this the waits between the threads' parts of each plane cost more than the rows save: SPE9's 9000
// rows swept 3 to 5 times slower on a team of four sleeping workers than on one thread on a loaded
// machine. A team that spins shares the sweeps from the second value on (SPE9 on four threads: 0.31
// against 0.42 ms per application).
inline constexpr std::int32_t kIluSerialMaxRows = 20000;
inline constexpr std::int32_t kIluSerialMaxRowsSpinning = 2000;
inline std::int32_t iluSerialMaxRows() {
    return teamSpins() ? kIluSerialMaxRowsSpinning : kIluSerialMaxRows;
}

// Builds the level schedules of a pattern (row starts and columns, ascending within each row).
void buildIluSchedule(std::int32_t rows, const std::int32_t* rowPtr, const std::int32_t* colIdx,
                      IluSchedule& schedule);

// Finds the positions of the elimination's block updates of a pattern (row starts, columns
// ascending within each row) unless the schedule holds them for this pattern already.
void findIluUpdates(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                    const std::vector<std::int32_t>& colIdx, IluSchedule& schedule);

// Finds, unless the schedule holds them for this pattern, the update positions of factors that keep
// right of the diagonal only the blocks the elimination changes, and writes the pattern of those
// factors into rowPtr, colIdx and diagPos of ilu (the matrix's blocks left of and on the diagonal of
// every row, then the kept blocks right of it).
void findCompactIluUpdates(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                           const std::vector<std::int32_t>& colIdx, const std::vector<std::int32_t>& diagPos,
                           IluSchedule& schedule, std::vector<std::int32_t>& iluRowPtr,
                           std::vector<std::int32_t>& iluColIdx, std::vector<std::int32_t>& iluDiagPos);
// The same where the caller has found with sameIluPattern whether the schedule's update positions
// were found on this pattern (samePattern), so that the pattern is compared once.
void findCompactIluUpdates(std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                           const std::vector<std::int32_t>& colIdx, const std::vector<std::int32_t>& diagPos,
                           IluSchedule& schedule, std::vector<std::int32_t>& iluRowPtr,
                           std::vector<std::int32_t>& iluColIdx, std::vector<std::int32_t>& iluDiagPos,
                           bool samePattern);

// Whether the pattern (row starts and columns) is the one the schedule's update positions were
// found on (updateRowPtr and updateColIdx); long lists are compared on the team.
bool sameIluPattern(const IluSchedule& schedule, const std::vector<std::int32_t>& rowPtr,
                    const std::vector<std::int32_t>& colIdx);

// Copies a into ilu (reusing its storage) and factorises it in place, serially.
template <int N>
void factorBlockIlu0(BlockPattern<N>& ilu, const BlockPattern<N>& a);

// As above, except that ilu keeps right of the diagonal only the blocks the elimination changes (on a
// grid's seven-point pattern none): the others are a's own and are read from a, which must stay as
// it is while ilu is applied with this schedule. Above iluSerialMaxRows() rows the schedule (plans,
// else levels wide enough to pay, else none) is made from a and kept while a's pattern and the team
// stay; with one, the factorisation runs in parallel, else serially. The factors are stored in the
// schedule in single precision (IluValue), each row eliminated in double from the stored rows above
// it; they are the same on any number of threads.
template <int N>
void factorBlockIlu0(BlockPattern<N>& ilu, IluSchedule& schedule, const BlockPattern<N>& a);

// The two steps of the factorisation above: the factors' pattern, the matrix read and the schedule
// (returns whether the factorisation and the sweeps run on the team; false: serially, so that it may
// run on a thread of its own), then the factorisation itself, which reads a until it returns.
template <int N>
bool planBlockIlu0(BlockPattern<N>& ilu, IluSchedule& schedule, const BlockPattern<N>& a);
template <int N>
void factorPlannedBlockIlu0(BlockPattern<N>& ilu, IluSchedule& schedule, const BlockPattern<N>& a);

// x = (LU)^-1 r by one forward and one backward block sweep (r and x hold rows*N doubles and may
// not overlap). With a schedule: the factors of the factorisation with that schedule, from the
// matrix it read; a non-empty schedule runs the sweeps level-parallel.
template <int N>
void applyBlockIlu0(const BlockPattern<N>& ilu, const double* r, double* x);

template <int N>
void applyBlockIlu0(const BlockPattern<N>& ilu, const IluSchedule& schedule, const double* r, double* x);

}  // namespace zan

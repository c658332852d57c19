#pragma once
// Direct sparse solve of the block Newton system: the blocks are expanded into the scalar matrix
// (row i*N + r, column j*N + c for entry (r, c) of block (i, j), explicit zeros kept) and factorised
// by Eigen's sparse LU. The symbolic analysis is kept between solves and redone whenever the block
// pattern changes (wells opened or closed change the couplings without changing the row count); the
// numeric factorisation is redone at every solve. Systems of a few hundred cells and more are
// factorised with the cell settings (minimum degree of the cells, diagonal-preferring pivots).
#include <cstdint>
#include <memory>
#include <vector>

#include <Eigen/Core>
#include <Eigen/SparseCore>

#include "core/run_defaults.hpp"
#include "solvers/block_system.hpp"

namespace zan {

struct DirectSolver {
    using Matrix = Eigen::SparseMatrix<double>;
    struct Factors;  // the sparse LU, kept out of this header

    DirectSolver();
    ~DirectSolver();
    DirectSolver(DirectSolver&&) noexcept;
    DirectSolver& operator=(DirectSolver&&) noexcept;

    // Column ordering of the current symbolic analysis (empty before the first one).
    Eigen::VectorXi columnOrdering() const;
    // Stored entries of the L and U factors of the last factorisation.
    std::int64_t factorNonZeros() const;

    // Fill-reducing column ordering: the library's COLAMD or minimum degree (AMD of A + A^T) of the
    // scalar matrix, or an ordering of the cell graph with each cell's unknowns kept together:
    // minimum degree, COLAMD of the block pattern, or the cells in their own order. The cell orderings
    // with diagonal-preferring pivots (pivotThreshold kCellPivotThreshold) keep about 40 % less fill
    // on reservoir systems and factorise faster, but their round-off differs from the COLAMD solve's.
    enum class Ordering { ScalarColamd, Cells, ScalarAmd, CellsColamd, CellsNatural };
    // The fastest setting on reservoir systems (SPE1: 40 % less time per factorisation than the
    // default's): minimum degree of the cells, diagonal-preferring pivots, each cell's equations
    // reordered by pivoting of its diagonal block.
    void useCellSettings() {
        ordering = Ordering::Cells;
        pivotThreshold = kCellPivotThreshold;
        cellRowPivoting = true;
    }
    // The cell settings with kCellRefinementSteps steps of iterative refinement (a benchmark setting:
    // the simulator solves with the defaults).
    void useRefinedCellSettings() {
        useCellSettings();
        refinementSteps = kCellRefinementSteps;
    }
    static constexpr int kCellRefinementSteps = 4;
    Ordering ordering = Ordering::ScalarColamd;
    // A diagonal entry is taken as pivot when its magnitude is at least this fraction of the
    // largest in its column (1: partial pivoting).
    double pivotThreshold = 1.0;
    static constexpr double kCellPivotThreshold = 0.1;
    // Each cell's equations are reordered before the factorisation by partial pivoting of its own
    // diagonal block, so that the diagonal-preferring pivots stay inside the cell where an equation
    // other than the cell's first carries the largest derivative of an unknown (the pressure column
    // of a black-oil cell); the solution is the same up to round-off.
    bool cellRowPivoting = false;
    // Steps of iterative refinement after each solve (residual with the factorised matrix, solve for
    // the correction, correction added).
    int refinementSteps = 0;
    // Systems of at least this many scalar rows are factorised with the cell settings (ordering,
    // threshold and row pivoting of useCellSettings) whatever the three fields above say; negative:
    // never. Below it the factorisation costs little whatever the ordering, and the fields hold.
    std::int64_t cellSettingsFrom = kCellSettingsFrom;
    static constexpr std::int64_t kCellSettingsFrom = 512;
    static constexpr std::int64_t kNever = -1;

    // The settings a new solver starts with. A benchmark may change them before a run to try another
    // setting on a whole case; nothing else does, and solvers made before the change keep theirs.
    struct Settings {
        Ordering ordering = Ordering::ScalarColamd;
        double pivotThreshold = 1.0;
        bool cellRowPivoting = false;
        int refinementSteps = 0;
        std::int64_t cellSettingsFrom = kCellSettingsFrom;
    };
    static Settings& initialSettings();
    // The settings a system of `scalarRows` rows is factorised and solved with.
    Settings settingsFor(std::int64_t scalarRows) const;

    Matrix matrix;                     // scalar matrix of the last factorisation, compressed
    std::unique_ptr<Factors> factors;  // symbolic analysis and numeric factors of matrix
    bool analysed = false;             // a symbolic analysis exists
    std::int32_t analysedRows = 0;     // scalar rows of the analysed matrix
    Ordering analysedOrdering = Ordering::ScalarColamd;  // ordering of the analysis
    // Block structure the analysis belongs to; a different structure is analysed again.
    std::int32_t analysedBlockSize = 0;
    std::vector<std::int32_t> analysedRowPtr;
    std::vector<std::int32_t> analysedColIdx;
    // Scalar structure of matrix for the analysed block structure: the block-value index of every
    // stored scalar entry, so that a new matrix with the same blocks only refills the values.
    std::vector<std::int64_t> valueSource;
    // With cellRowPivoting: the position of every row's diagonal block in the block values, the
    // block-value offset of the equation each scalar row takes (0 when it keeps its own) and the
    // equation every scalar row of the factorised matrix holds.
    std::vector<std::int32_t> diagonalBlocks;
    std::vector<std::int64_t> rowShift;
    std::vector<std::int32_t> rowEquation;
    bool factorised = false;    // the last numeric factorisation succeeded
    std::int64_t analyses = 0;  // symbolic analyses done so far
};

// Builds the scalar matrix from a block system given by its raw arrays and factorises it; returns
// true when the numeric factorisation succeeded.
bool buildDirectMatrix(DirectSolver& solver, std::int32_t rows, int blockSize, const std::int32_t* rowPtr,
                       const std::int32_t* colIdx, const double* values);

template <int N>
bool buildDirectMatrix(DirectSolver& solver, const BlockPattern<N>& a) {
    return buildDirectMatrix(solver, a.rows, N, a.rowPtr.data(), a.colIdx.data(), a.values.data());
}

// Solves with the current factors. Writes x (rows*N doubles) and returns true only when the last
// factorisation succeeded and every entry of the solution is finite; otherwise x is left unchanged.
bool directSolve(DirectSolver& solver, const double* b, double* x);

inline bool directSolve(DirectSolver& solver, const std::vector<double>& b, std::vector<double>& x) {
    const auto size = static_cast<std::size_t>(solver.matrix.rows());
    if (!solver.factorised || b.size() != size || x.size() != size) return false;
    return directSolve(solver, b.data(), x.data());
}

// When the driver takes the direct path: sizes are scalar system sizes n*N; the caller fills it from
// its developer options.
struct DirectSolvePolicy {
    std::int64_t directBelow =
        kDefaultDirectBelow;         // ZAN_DIRECT_BELOW: systems smaller than this are solved directly
    std::int64_t directMax = 20000;  // ZAN_DIRECT_MAX: largest system a failed iterative solve falls back on
};

// The direct path replaces the iterative solve when the case asks for the direct solver or the
// system is small.
inline bool useDirectPath(const DirectSolvePolicy& policy, bool caseAsksDirect, std::int64_t systemSize) {
    return caseAsksDirect || systemSize < policy.directBelow;
}

// A failed iterative solve falls back on the direct solve up to this size.
inline bool allowDirectFallback(const DirectSolvePolicy& policy, std::int64_t systemSize) {
    return systemSize <= policy.directMax;
}

}  // namespace zan

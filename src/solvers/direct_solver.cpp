// Direct sparse solve: scalar expansion of the block system, Eigen sparse LU with the symbolic
// analysis kept while the block pattern stays the same, and the direct-path size policy.
#include "solvers/direct_solver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "solvers/direct_solver_factors.hpp"

namespace zan {

// The one instance is created on first use and handed out by reference. Constructors copy from it,
// so a change made through it reaches solvers constructed afterwards and leaves existing ones as
// they are.
DirectSolver::Settings& DirectSolver::initialSettings() {
    static Settings settings;
    return settings;
}

DirectSolver::DirectSolver() : factors(std::make_unique<Factors>()) {
    const Settings& s = initialSettings();
    ordering = s.ordering;
    pivotThreshold = s.pivotThreshold;
    cellRowPivoting = s.cellRowPivoting;
    refinementSteps = s.refinementSteps;
    cellSettingsFrom = s.cellSettingsFrom;
}

// The threshold counts scalar equations, not cells: with cellSettingsFrom at 30000 and blocks of
// 3, a system of 10000 cells already switches. A negative threshold turns the switch off and zero
// applies it to every size. The refinement count is not changed by it.
DirectSolver::Settings DirectSolver::settingsFor(std::int64_t scalarRows) const {
    Settings s{ordering, pivotThreshold, cellRowPivoting, refinementSteps, cellSettingsFrom};
    if (cellSettingsFrom >= 0 && scalarRows >= cellSettingsFrom) {
        s.ordering = Ordering::Cells;
        s.pivotThreshold = kCellPivotThreshold;
        s.cellRowPivoting = true;
    }
    return s;
}

// These are defaulted here, where the factors header is included, because destroying the owned
// Factors needs its complete type. A move leaves the source's pointer null, hence the pointer
// tests beside the flags in the other functions.
DirectSolver::~DirectSolver() = default;
DirectSolver::DirectSolver(DirectSolver&&) noexcept = default;
DirectSolver& DirectSolver::operator=(DirectSolver&&) noexcept = default;

Eigen::VectorXi DirectSolver::columnOrdering() const {
    if (!analysed || !factors) return {};
    return factors->lu.colsPermutation().indices();
}

// Gives zero unless the latest factorisation succeeded, since buildDirectMatrix clears the flag
// before it does anything else.
std::int64_t DirectSolver::factorNonZeros() const {
    if (!factorised || !factors) return 0;
    return static_cast<std::int64_t>(factors->lu.nnzL()) + static_cast<std::int64_t>(factors->lu.nnzU());
}

namespace {

// Compares contents, not addresses, so a pattern rebuilt with equal arrays still matches. The
// length test must come before the comparison of the row pointers, which reads rows + 1 entries of
// the caller's array.
bool samePattern(const DirectSolver& s, std::int32_t rows, int blockSize, const std::int32_t* rowPtr,
                 const std::int32_t* colIdx) {
    if (s.analysedBlockSize != blockSize) return false;
    if (s.analysedRowPtr.size() != static_cast<std::size_t>(rows) + 1) return false;
    if (!std::equal(s.analysedRowPtr.begin(), s.analysedRowPtr.end(), rowPtr)) return false;
    const auto blocks = static_cast<std::size_t>(rowPtr[rows]);
    return s.analysedColIdx.size() == blocks &&
           std::equal(s.analysedColIdx.begin(), s.analysedColIdx.end(), colIdx);
}

}  // namespace

namespace {

// The compressed-column structure of the scalar matrix of a block pattern (rows ascending within each
// column, as a fill from triplets gives) and the source block value of every stored entry.
void buildScalarStructure(DirectSolver& solver, std::int32_t rows, int bn, const std::int32_t* rowPtr,
                          const std::int32_t* colIdx) {
    using StorageIndex = DirectSolver::Matrix::StorageIndex;
    const auto size = static_cast<Eigen::Index>(rows) * bn;
    // With no rows the row pointers are not read at all.
    const std::int32_t blocks = rows > 0 ? rowPtr[rows] : 0;
    // Blocks of every block column, by ascending block row.
    std::vector<std::int32_t> colStart(static_cast<std::size_t>(rows) + 1, 0);
    // Counts are stored one slot ahead so that the running sum turns them into start positions:
    // block columns {0, 1, 1} of two rows give {0, 1, 2}, then {0, 1, 3}.
    for (std::int32_t p = 0; p < blocks; ++p) ++colStart[static_cast<std::size_t>(colIdx[p]) + 1];
    for (std::int32_t j = 0; j < rows; ++j) colStart[j + 1] += colStart[j];
    std::vector<std::int32_t> byColumn(static_cast<std::size_t>(blocks));
    std::vector<std::int32_t> blockRow(static_cast<std::size_t>(blocks));
    {
        std::vector<std::int32_t> cursor(colStart.begin(), colStart.end() - 1);
        for (std::int32_t i = 0; i < rows; ++i)
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                // Block rows are visited in ascending order, so the blocks of a column land in
                // ascending row order without a sort. The cursor is a copy because colStart is
                // still needed below.
                const std::int32_t at = cursor[colIdx[p]]++;
                byColumn[at] = p;
                blockRow[at] = i;
            }
    }
    // Blocks are stored in full, zeros included, so the structure depends on the pattern alone and
    // stays valid when values change.
    const std::size_t nnz = static_cast<std::size_t>(blocks) * bn * bn;
    solver.matrix.resize(size, size);
    solver.matrix.resizeNonZeros(static_cast<Eigen::Index>(nnz));
    StorageIndex* outer = solver.matrix.outerIndexPtr();
    StorageIndex* inner = solver.matrix.innerIndexPtr();
    solver.valueSource.resize(nnz);
    std::size_t q = 0;
    for (std::int32_t j = 0; j < rows; ++j) {
        for (int c = 0; c < bn; ++c) {
            outer[static_cast<std::size_t>(j) * bn + c] = static_cast<StorageIndex>(q);
            for (std::int32_t at = colStart[j]; at < colStart[j + 1]; ++at) {
                // Block values lie row by row, so entry (r, c) of block p is at p * bn * bn + r *
                // bn + c. For bn = 3, p = 4, r = 2, c = 1 that is 36 + 6 + 1 = 43.
                const std::int64_t base = static_cast<std::int64_t>(byColumn[at]) * bn * bn + c;
                const StorageIndex row0 = static_cast<StorageIndex>(blockRow[at]) * bn;
                for (int r = 0; r < bn; ++r) {
                    inner[q] = row0 + r;
                    solver.valueSource[q] = base + static_cast<std::int64_t>(r) * bn;
                    ++q;
                }
            }
        }
    }
    outer[size] = static_cast<StorageIndex>(q);
}

// The row order of every cell's equations from partial pivoting of its diagonal block: row r of
// the cell in the factorised matrix holds equation rowEquation[r] of the cell.
void pivotCellRows(DirectSolver& solver, std::int32_t rows, int bn, const std::int32_t* rowPtr,
                   const std::int32_t* colIdx, const double* values) {
    const std::size_t size = static_cast<std::size_t>(rows) * bn;
    // Diagonal positions are kept between calls; buildDirectMatrix clears them when the structure
    // is rebuilt. A cell without a diagonal block keeps -1 and its equations stay in their given
    // order.
    if (solver.diagonalBlocks.size() != static_cast<std::size_t>(rows)) {
        solver.diagonalBlocks.assign(static_cast<std::size_t>(rows), -1);
        for (std::int32_t i = 0; i < rows; ++i)
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p)
                if (colIdx[p] == i) solver.diagonalBlocks[static_cast<std::size_t>(i)] = p;
    }
    solver.rowShift.assign(size, 0);
    solver.rowEquation.resize(size);
    std::vector<double> block(static_cast<std::size_t>(bn) * bn);
    std::vector<int> order(static_cast<std::size_t>(bn));
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::size_t first = static_cast<std::size_t>(i) * bn;
        for (int r = 0; r < bn; ++r) order[r] = r;
        const std::int32_t d = solver.diagonalBlocks[static_cast<std::size_t>(i)];
        if (d >= 0) {
            const double* src = values + static_cast<std::size_t>(d) * bn * bn;
            std::copy(src, src + block.size(), block.begin());
            // Gaussian elimination on a copy of the block, done only to find the row order. Rows
            // are exchanged through the index array, so the caller's values and the copy's rows
            // stay in place.
            for (int k = 0; k < bn; ++k) {
                int best = k;
                double largest = std::fabs(block[static_cast<std::size_t>(order[k]) * bn + k]);
                for (int r = k + 1; r < bn; ++r) {
                    const double v = std::fabs(block[static_cast<std::size_t>(order[r]) * bn + k]);
                    // The strict comparison keeps the earlier row on a tie.
                    if (v > largest) largest = v, best = r;
                }
                std::swap(order[k], order[best]);
                const double pivot = block[static_cast<std::size_t>(order[k]) * bn + k];
                // A column without a usable pivot is left uneliminated. The order remains a
                // permutation either way, because it changes only by swaps.
                if (!(largest > 0.0) || !std::isfinite(pivot)) continue;
                for (int r = k + 1; r < bn; ++r) {
                    double* row = block.data() + static_cast<std::size_t>(order[r]) * bn;
                    const double f = row[k] / pivot;
                    for (int c = k; c < bn; ++c)
                        row[c] -= f * block[static_cast<std::size_t>(order[k]) * bn + c];
                }
            }
        }
        for (int r = 0; r < bn; ++r) {
            solver.rowEquation[first + r] = static_cast<std::int32_t>(first) + order[r];
            // valueSource already includes r * bn, so the shift adds just the difference. With bn
            // = 3 and equation 2 moved to row 0 the shift is 6, which takes source index 37 (block
            // 4, column 1) to 43.
            solver.rowShift[first + r] = static_cast<std::int64_t>(order[r] - r) * bn;
        }
    }
}

}  // namespace

// Values are refilled and factorised on every call, while the structure and the analysis are
// redone only when the pattern or the ordering differs. Returns true only if the factors can be
// used by directSolve.
bool buildDirectMatrix(DirectSolver& solver, std::int32_t rows, int blockSize, const std::int32_t* rowPtr,
                       const std::int32_t* colIdx, const double* values) {
    const int bn = blockSize;
    const auto size = static_cast<Eigen::Index>(rows) * bn;
    const std::int32_t blocks = rows > 0 ? rowPtr[rows] : 0;
    solver.factorised = false;
    if (!solver.factors) solver.factors = std::make_unique<DirectSolver::Factors>();
    // Of these settings only the ordering enters the reuse test below; the pivot threshold is
    // passed to the numerical factorisation alone.
    const DirectSolver::Settings use = solver.settingsFor(size);

    // The analysis (ordering and elimination structure) and the scalar structure belong to one block
    // pattern: a rebuilt pattern with the same row count must not reuse those of the old couplings.
    const bool samePatternAsAnalysed =
        solver.analysed && solver.analysedRows == size && solver.analysedOrdering == use.ordering &&
        samePattern(solver, rows, bn, rowPtr, colIdx) && solver.matrix.rows() == size &&
        solver.valueSource.size() == static_cast<std::size_t>(solver.matrix.nonZeros());
    if (!samePatternAsAnalysed) {
        buildScalarStructure(solver, rows, bn, rowPtr, colIdx);
        solver.diagonalBlocks.clear();
    }
    // Taken after the possible rebuild, which resizes the storage these pointers refer to.
    double* dst = solver.matrix.valuePtr();
    const std::int64_t* src = solver.valueSource.data();
    const std::size_t nnz = solver.valueSource.size();
    // The row exchanges stay inside a cell and the blocks are full, so a new row order changes
    // which value goes where but not the structure. The analysis therefore survives even when the
    // pivots differ from the last call.
    if (use.cellRowPivoting) {
        pivotCellRows(solver, rows, bn, rowPtr, colIdx, values);
        const DirectSolver::Matrix::StorageIndex* inner = solver.matrix.innerIndexPtr();
        const std::int64_t* shift = solver.rowShift.data();
        for (std::size_t q = 0; q < nnz; ++q) dst[q] = values[src[q] + shift[inner[q]]];
    } else {
        // An empty row order tells directSolve to use the right-hand side as given.
        solver.rowEquation.clear();
        for (std::size_t q = 0; q < nnz; ++q) dst[q] = values[src[q]];
    }
    if (size == 0) return false;

    if (!samePatternAsAnalysed) {
        directlu::analysePattern(*solver.factors, solver.matrix, use.ordering, bn);
        solver.analysed = true;
        solver.analysedOrdering = use.ordering;
        // This counts scalar rows, so 1000 cells of 3 equations store 3000, whereas samePattern is
        // given block rows.
        solver.analysedRows = static_cast<std::int32_t>(size);
        solver.analysedBlockSize = bn;
        solver.analysedRowPtr.assign(rowPtr, rowPtr + rows + 1);
        solver.analysedColIdx.assign(colIdx, colIdx + blocks);
        ++solver.analyses;
    }
    solver.factorised = directlu::factorise(*solver.factors, solver.matrix, use.pivotThreshold);
    return solver.factorised;
}

// x is written only on success, as the last step, so on failure it keeps its contents and it may
// be the same array as b.
bool directSolve(DirectSolver& solver, const double* b, double* x) {
    // Solving with failed factors is undefined in the library, so the factorisation is checked first.
    if (!solver.analysed || !solver.factorised || !solver.factors) return false;
    const Eigen::Index size = solver.matrix.rows();
    Eigen::VectorXd solution;
    Eigen::VectorXd reordered;
    const double* rhsData = b;
    // The right-hand side follows the row order of the factorised matrix. Columns were not
    // exchanged by the cell pivoting, so the solution needs no reordering back.
    if (solver.rowEquation.size() == static_cast<std::size_t>(size)) {
        reordered.resize(size);
        for (Eigen::Index k = 0; k < size; ++k)
            reordered[k] = b[solver.rowEquation[static_cast<std::size_t>(k)]];
        rhsData = reordered.data();
    }
    const Eigen::Map<const Eigen::VectorXd> rhs(rhsData, size);
    if (!directlu::solve(*solver.factors, rhs, solution)) return false;
    // Iterative refinement: each step solves for the remaining residual with the same factors and
    // adds the correction, so two steps cost two further solves. It stops early once the solution
    // is no longer finite.
    for (int step = 0; step < solver.refinementSteps && solution.allFinite(); ++step) {
        // The stored matrix has its rows in the same order as rhs, so the difference is taken
        // equation by equation.
        const Eigen::VectorXd r = rhs - solver.matrix * solution;
        const Eigen::Map<const Eigen::VectorXd> residual(r.data(), size);
        Eigen::VectorXd correction;
        if (!directlu::solve(*solver.factors, residual, correction)) return false;
        solution += correction;
    }
    if (!solution.allFinite()) return false;
    std::copy(solution.data(), solution.data() + size, x);
    return true;
}

}  // namespace zan

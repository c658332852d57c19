#pragma once
// The LU of the multigrid's coarsest level: dense for a coarse Galerkin operator, sparse for a
// finest level that is not coarsened at all (a small system keeps the few entries per row of its
// grid: its sparse factors cost a fraction of the dense ones).
#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <Eigen/LU>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>

#include "solvers/amg.hpp"

namespace zan {

// An uncoarsened finest level of fewer rows is factorised densely: both cost a few microseconds.
inline constexpr std::int32_t kSparseCoarseRowsMin = 128;

// Largest entry of a row of U over the largest of its row of A that the diagonal-pivot factors
// accept (the growth that pivoting would have kept down); above it the pivoting factors take over.
inline constexpr double kDiagonalPivotGrowthMax = 1e3;

// Sparse LU without pivoting: rows and columns taken in one order (minimum degree of the pattern
// of A + A^T), the diagonal as pivots. The pattern of the factors is found once per pattern of A;
// a factorisation is then one pass over it with a dense row of work, and refuses values whose
// pivot is zero or not finite or whose rows grow past kDiagonalPivotGrowthMax.
struct DiagonalPivotLu {
    std::vector<std::int32_t> order;     // order[k]: the row (and column) of A eliminated k-th
    std::vector<std::int32_t> position;  // position[order[k]] = k
    // Row k of the factors: L's columns below k (ascending, unit diagonal implied), then U's,
    // starting with the diagonal, in positions of the elimination order.
    std::vector<std::int32_t> lowerStart, lowerColumns;
    std::vector<double> lowerValues;
    std::vector<std::int32_t> upperStart, upperColumns;
    std::vector<double> upperValues;
    std::vector<double> work;  // zero between factorisations; the solves' vector
    // Row starts and columns of the A the pattern of the factors was found for.
    std::vector<std::int32_t> analysedRowPtr, analysedColIdx;

    // Finds the order and the pattern of the factors unless A has the analysed pattern.
    void analyse(const CsrMatrix& a);
    // Factorises A (duplicates summed, a zero diagonal taken as 1); false when it refuses the values.
    bool factor(const CsrMatrix& a);
    // x = A^-1 b for the last accepted factorisation.
    void solve(const double* b, double* x);
};

struct AmgCoarseLu {
    Eigen::PartialPivLU<Eigen::MatrixXd> lu;
    Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> sparseLu;
    DiagonalPivotLu diagonalLu;
    bool sparse = false;          // sparse factors hold the coarsest level, not the dense ones
    bool diagonalPivots = false;  // of the sparse factors, the diagonal-pivot ones
    // Column starts and row indices of the matrix the sparse factors' ordering was analysed for.
    std::vector<int> analysedOuter;
    std::vector<int> analysedInner;

    // The coarsest level's solve x = A^-1 b with whichever factors hold it.
    void solveSparse(const double* b, double* x, std::int32_t n) {
        if (diagonalPivots) {
            diagonalLu.solve(b, x);
            return;
        }
        Eigen::Map<Eigen::VectorXd>(x, n) = sparseLu.solve(Eigen::Map<const Eigen::VectorXd>(b, n));
    }

    // Stored values of the factors, and indices beside them: the row permutation of the dense
    // ones; about one per value and three per row (permutations, column starts) of the sparse ones.
    std::int64_t factorValues() const {
        if (sparse && diagonalPivots)
            return static_cast<std::int64_t>(diagonalLu.lowerValues.size() + diagonalLu.upperValues.size());
        if (sparse) return static_cast<std::int64_t>(sparseLu.nnzL() + sparseLu.nnzU());
        return static_cast<std::int64_t>(lu.matrixLU().size());
    }
    std::int64_t factorIndices() const {
        if (sparse && diagonalPivots)
            return factorValues() + 4 * static_cast<std::int64_t>(diagonalLu.order.size());
        if (sparse) return factorValues() + 3 * static_cast<std::int64_t>(sparseLu.rows());
        return static_cast<std::int64_t>(lu.permutationP().size());
    }
};

}  // namespace zan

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

struct AmgCoarseLu {
    Eigen::PartialPivLU<Eigen::MatrixXd> lu;
    Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::COLAMDOrdering<int>> sparseLu;
    bool sparse = false;  // the sparse factors hold the coarsest level, not the dense ones
    // Column starts and row indices of the matrix the sparse factors' ordering was analysed for.
    std::vector<int> analysedOuter;
    std::vector<int> analysedInner;

    // Stored values of the factors, and indices beside them: the row permutation of the dense
    // ones; about one per value and three per row (permutations, column starts) of the sparse ones.
    std::int64_t factorValues() const {
        if (sparse) return static_cast<std::int64_t>(sparseLu.nnzL() + sparseLu.nnzU());
        return static_cast<std::int64_t>(lu.matrixLU().size());
    }
    std::int64_t factorIndices() const {
        if (sparse) return factorValues() + 3 * static_cast<std::int64_t>(sparseLu.rows());
        return static_cast<std::int64_t>(lu.permutationP().size());
    }
};

}  // namespace zan

#pragma once
// The sparse LU behind DirectSolver, for the solver's own units only: its symbolic analysis,
// numeric factorisation and solve are each compiled in a unit of their own, as each is a large
// instance of the library's templates.
#include <Eigen/OrderingMethods>
#include <Eigen/SparseLU>

#include "solvers/direct_solver.hpp"

// The supernodal kernels of the factorisation are compiled once, in direct_solver_kernels.cpp.
extern template class Eigen::internal::SparseLUImpl<double, int>;

namespace zan {

namespace directlu {

// The column ordering of the sparse LU: the one DirectSolver::ordering names for the matrix being
// analysed (the library constructs the ordering object itself, so analysePattern passes the
// choice and the block size through thread-local state).
struct ColumnOrdering {
    using PermutationType = Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int>;
    void operator()(const DirectSolver::Matrix& a, PermutationType& perm) const;
};

// Ordering of the cell graph of a matrix of blockSize x blockSize blocks (minimum degree of the
// pattern of A + A^T, COLAMD of the block pattern, or the cells in their order, as `ordering` says),
// expanded to the scalar columns with each cell's unknowns together in their order:
// perm.indices()[column] is the column's position in the factorisation.
void cellOrdering(const DirectSolver::Matrix& a, int blockSize, DirectSolver::Ordering ordering,
                  ColumnOrdering::PermutationType& perm);

}  // namespace directlu

struct DirectSolver::Factors {
    Eigen::SparseLU<Matrix, directlu::ColumnOrdering> lu;
};

namespace directlu {

// Ordering and elimination structure of m, whose blocks are blockSize x blockSize.
void analysePattern(DirectSolver::Factors& f, const DirectSolver::Matrix& m, DirectSolver::Ordering ordering,
                    int blockSize);
// Numeric factorisation of m with the current analysis; true when it succeeded.
bool factorise(DirectSolver::Factors& f, const DirectSolver::Matrix& m, double pivotThreshold);
// x = A^-1 b with the current factors; false when the solve reports a failure.
bool solve(DirectSolver::Factors& f, const Eigen::Map<const Eigen::VectorXd>& b, Eigen::VectorXd& x);

}  // namespace directlu

}  // namespace zan

#pragma once
// The sparse LU behind DirectSolver, for the solver's own units only: its symbolic analysis,
// numeric factorisation and solve are each compiled in a unit of their own, as each is a large
// instance of the library's templates.
#include <Eigen/SparseLU>

#include "solvers/direct_solver.hpp"

// The supernodal kernels of the factorisation are compiled once, in direct_solver_kernels.cpp.
extern template class Eigen::internal::SparseLUImpl<double, int>;

namespace zan {

struct DirectSolver::Factors {
    Eigen::SparseLU<Matrix> lu;
};

namespace directlu {

// Ordering and elimination structure of m.
void analysePattern(DirectSolver::Factors& f, const DirectSolver::Matrix& m);
// Numeric factorisation of m with the current analysis; true when it succeeded.
bool factorise(DirectSolver::Factors& f, const DirectSolver::Matrix& m);
// x = A^-1 b with the current factors; false when the solve reports a failure.
bool solve(DirectSolver::Factors& f, const Eigen::Map<const Eigen::VectorXd>& b, Eigen::VectorXd& x);

}  // namespace directlu

}  // namespace zan

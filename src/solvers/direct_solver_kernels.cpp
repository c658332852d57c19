// The supernodal kernels of the direct solver's sparse LU (depth-first searches, panel and column
// updates, pivoting), compiled here once for the factorisation unit.
#include "solvers/direct_solver_factors.hpp"

template class Eigen::internal::SparseLUImpl<double, int>;

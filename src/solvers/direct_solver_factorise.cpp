// Numeric factorisation of the direct solver's sparse LU.
#include "solvers/direct_solver_factors.hpp"

namespace zan::directlu {

bool factorise(DirectSolver::Factors& f, const DirectSolver::Matrix& m, double pivotThreshold) {
    f.lu.setPivotThreshold(pivotThreshold);
    f.lu.factorize(m);
    return f.lu.info() == Eigen::Success;
}

}  // namespace zan::directlu

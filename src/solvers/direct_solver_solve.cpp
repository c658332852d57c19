// Triangular solves with the direct solver's sparse LU factors.
#include "solvers/direct_solver_factors.hpp"

namespace zan::directlu {

bool solve(DirectSolver::Factors& f, const Eigen::Map<const Eigen::VectorXd>& b, Eigen::VectorXd& x) {
    x = f.lu.solve(b);
    return f.lu.info() == Eigen::Success;
}

}  // namespace zan::directlu

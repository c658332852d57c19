// Symbolic analysis of the direct solver's sparse LU (column ordering and elimination tree).
#include "solvers/direct_solver_factors.hpp"

namespace zan::directlu {

void analysePattern(DirectSolver::Factors& f, const DirectSolver::Matrix& m) {
    f.lu.analyzePattern(m);
}

}  // namespace zan::directlu

#pragma once
// The dense LU of the multigrid's coarsest level.
#include <Eigen/Core>
#include <Eigen/LU>

#include "solvers/amg.hpp"

namespace zan {

struct AmgCoarseLu {
    Eigen::PartialPivLU<Eigen::MatrixXd> lu;
};

}  // namespace zan

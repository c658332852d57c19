#pragma once
// The convergence measures of a Newton iterate, as `Model<N>::convergenceMeasures` computes them and
// the Newton iteration of src/sim reads them, without the model.
#include <cstdint>
#include <vector>

namespace zan {

struct NewtonMeasures {
    double maxCnv = 0.0;                     // largest local CNV value
    double materialBalance = 0.0;            // weighted material balance (chemical equations x 1000)
    double wellResidual = 0.0;               // largest scaled well residual
    double materialBalanceUnweighted = 0.0;  // largest material balance
    std::int32_t maxCnvCell = -1;            // first cell where maxCnv is reached; -1 when none
    double nonConvergedFraction = 0.0;       // pore-volume fraction whose local CNV exceeds the tolerance
    // Largest local CNV of each equation, as `Model<N>::cnvByEquation` measures it (empty when the
    // measure did not take them).
    std::vector<double> cnvByEquation;
};

}  // namespace zan

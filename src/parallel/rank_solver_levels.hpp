#pragma once
// The first coarse level of a BoomerAMG hierarchy, read for the rank solver's own finest-level
// cycle: hypre's smoother runs on one thread of a rank, so the finest level's sweeps, residual and
// transfers are done on the rank's team and hypre cycles on the coarse levels alone.
#include <HYPRE_parcsr_ls.h>

#include <vector>

namespace zan::parallel {

struct AmgCoarseLevel {
    HYPRE_ParCSRMatrix interpolation = nullptr;         // from this level to the finest
    HYPRE_ParCSRMatrix matrix = nullptr;                // this level's operator
    HYPRE_ParVector rhs = nullptr, solution = nullptr;  // hypre's vectors of this level
};

// The level below the finest of the hierarchy `amg` set up; all null when it has one level.
AmgCoarseLevel amgFirstCoarseLevel(HYPRE_Solver amg);

// This rank's entries of `v`.
double* parVectorValues(HYPRE_ParVector v);

// The transfers between the finest and the first coarse level, their rows on the calling thread's
// team (hypre's own products run on one thread), the messages through the interpolation's
// communication package. `send` and `receive` are the caller's work vectors. The same team gives
// the same bits.
struct LevelTransfer {
    std::vector<double> send, receive;
    // coarse = P^T fine (this rank's rows of each).
    void restrict(const AmgCoarseLevel& level, const double* fine, double* coarse);
    // fine += P coarse.
    void interpolateAdd(const AmgCoarseLevel& level, const double* coarse, double* fine);
};

}  // namespace zan::parallel

#pragma once
// The V-cycle of the rank solver's pressure stage on the levels hypre's BoomerAMG set up: hypre's
// own cycle runs on one thread of a rank, this one runs every level's sweeps, residual and
// transfers on the rank's team and sends the levels' messages through hypre's communication
// packages.
#include <HYPRE_parcsr_ls.h>

#include <cstdint>
#include <vector>

namespace zan::parallel {

class AmgTeamCycle {
  public:
    // The levels of `amg` as set up (with the interpolations' transposes kept); the hierarchy must
    // outlive this.
    explicit AmgTeamCycle(HYPRE_Solver amg);
    // Collective: one V-cycle from x = 0 on b, this rank's rows of the finest level. Hybrid
    // symmetric Gauss-Seidel before and after each coarse correction (Gauss-Seidel within each
    // thread's rows, the other threads' rows and the other ranks' values as they were before the
    // sweep), kCoarsestSweeps of them on the coarsest level. The same team gives the same bits.
    void apply(const double* b, double* x);
    std::int32_t levels() const { return static_cast<std::int32_t>(levels_.size()); }
    std::int64_t bytes() const;  // the cycle's own work vectors
    static constexpr int kCoarsestSweeps = 4;

  private:
    struct Level {
        void* a = nullptr;  // hypre_ParCSRMatrix: the level's operator
        void* p =
            nullptr;  // hypre_ParCSRMatrix: the interpolation from the next level (none on the coarsest)
        double *b = nullptr, *x = nullptr;  // the finest level's b is the caller's, read only
        std::vector<double> r, old, ghosts, send;
    };
    void sweep(Level& l, bool zeroStart);
    void residual(Level& l);
    void restrict(Level& fine, Level& coarse);
    void interpolateAdd(Level& coarse, Level& fine);
    std::vector<Level> levels_;
    std::vector<double> send_, receive_;  // the transfers' messages
};

}  // namespace zan::parallel

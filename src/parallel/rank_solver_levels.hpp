#pragma once
// The V-cycle of the rank solver's pressure stage on the levels hypre's BoomerAMG set up: hypre's
// own cycle runs on one thread of a rank, this one runs every level's sweeps, residual and
// transfers on the rank's team and sends the levels' messages through hypre's communication
// packages.
#include <HYPRE_parcsr_ls.h>

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <Eigen/LU>

namespace zan::parallel {

// Where each entry of a matrix set through the IJ interface lies in its parallel CSR form: the own
// rows `rows` from global row `lower`, counts[i] entries of row i at global columns `columns`
// (own columns [lower, lower + rows)). An entry in the diagonal part is its index there, one in the
// off-rank part -1 - its index; empty when an entry is not found (the matrix was set otherwise).
std::vector<HYPRE_Int> parCsrSlots(HYPRE_ParCSRMatrix m, HYPRE_BigInt lower,
                                   const std::vector<HYPRE_Int>& counts,
                                   const std::vector<HYPRE_BigInt>& columns);
// Writes entries[p] at slots[p] of m's two parts, on the team: the values SetValues would write,
// without its search of each row.
void writeParCsrValues(HYPRE_ParCSRMatrix m, const std::vector<HYPRE_Int>& slots, const double* entries);

class AmgTeamCycle {
  public:
    // The levels of `amg` as set up (with the interpolations' transposes kept); the hierarchy must
    // outlive this.
    explicit AmgTeamCycle(HYPRE_Solver amg);
    // Collective: one V-cycle from x = 0 on b, this rank's rows of the finest level. Hybrid
    // Gauss-Seidel (Gauss-Seidel within each thread's rows, the other threads' rows and the other
    // ranks' values as they were before the sweep): a forward pass before each coarse correction and
    // a backward pass after it, so that the cycle stays symmetric at half the sweeps of symmetric
    // passes on both sides. A coarsest level of at most kDirectRowsMax rows over all ranks is solved
    // exactly: every rank holds its LU factors, made here, and the level's right-hand side is
    // gathered onto every rank once per cycle, in place of the message rounds of sweeps. A larger
    // (or singular) coarsest level takes kCoarsestSweeps symmetric sweeps. The same team gives the
    // same bits.
    void apply(const double* b, double* x);
    std::int32_t levels() const { return static_cast<std::int32_t>(levels_.size()); }
    bool solvesCoarsestExactly() const { return direct_.n > 0; }
    std::int64_t bytes() const;  // the cycle's own work vectors and the coarsest level's factors
    static constexpr int kCoarsestSweeps = 4;
    static constexpr int kDirectRowsMax = 500;

  private:
    struct Level {
        void* a = nullptr;  // hypre_ParCSRMatrix: the level's operator
        void* p =
            nullptr;  // hypre_ParCSRMatrix: the interpolation from the next level (none on the coarsest)
        double *b = nullptr, *x = nullptr;  // the finest level's b is the caller's, read only
        std::vector<double> r, old, ghosts, send;
    };
    enum class Passes { Forward, Backward, Both };
    void sweep(Level& l, bool zeroStart, Passes passes);
    void residual(Level& l);
    void restrict(Level& fine, Level& coarse);
    void interpolateAdd(Level& coarse, Level& fine);
    // The coarsest level over all ranks, its rows in rank order: LU factors with row pivots, each
    // rank's row count and first row, the gathered right-hand side and the solution.
    struct Direct {
        int n = 0;  // 0: the level is swept
        int rank = 0;
        MPI_Comm comm = MPI_COMM_NULL;  // the level's communicator
        Eigen::PartialPivLU<Eigen::MatrixXd> lu;
        Eigen::VectorXd rhs, x;
        std::vector<int> counts, starts;
    };
    void factorCoarsest();
    void solveCoarsest(Level& l);
    std::vector<Level> levels_;
    Direct direct_;
    std::vector<double> send_, receive_;  // the transfers' messages
};

}  // namespace zan::parallel

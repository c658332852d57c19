#pragma once
// The linear solve of a Newton system spread over ranks: each rank holds the block rows of its own
// cells, their columns numbered locally (own cells first, then the ghosts of the rank's exchange).
// Restarted flexible GMRES with reductions over all ranks, preconditioned by a two-stage CPR: the
// pressure stage by hypre's BoomerAMG on the pressure matrix of all ranks, the second stage by block
// ILU(0) of each rank's own rows (block Jacobi across ranks).
#include <cstdint>
#include <memory>
#include <vector>

#include "parallel/ghost_exchange.hpp"
#include "solvers/block_system.hpp"

namespace zan::parallel {

struct RankSolveResult {
    std::int32_t iterations = 0;
    double residual = 0.0;  // ||b - A x|| / ||b|| over all ranks
    bool converged = false;
};

template <int N>
class RankCpr {
  public:
    explicit RankCpr(const GhostExchange& exchange);
    ~RankCpr();
    RankCpr(const RankCpr&) = delete;
    RankCpr& operator=(const RankCpr&) = delete;

    // Collective. `a` has the exchange's own cells as rows; it must stay as it is while the
    // preconditioner is applied.
    void setup(const BlockPattern<N>& a);
    // Collective: z = M^-1 r on this rank's own rows (N values per own cell each).
    void apply(const double* r, double* z);

  private:
    struct Hypre;
    const GhostExchange& exchange_;
    const BlockPattern<N>* a_ = nullptr;
    std::vector<double> weights_;  // the pressure row weights, N per own cell
    BlockPattern<N> ilu_;          // block ILU(0) of the own rows and columns
    std::vector<double> expanded_, product_, second_;
    std::unique_ptr<Hypre> hypre_;
};

// y = A x over the ranks: x holds N values per own cell; its ghosts are exchanged into `work`.
template <int N>
void rankMultiply(const GhostExchange& exchange, const BlockPattern<N>& a, const double* x, double* y,
                  std::vector<double>& work);

// Collective: solves A x = b (own rows) to the relative tolerance, x the initial guess.
template <int N>
RankSolveResult rankFgmres(const GhostExchange& exchange, const BlockPattern<N>& a, RankCpr<N>& precond,
                           const double* b, double* x, double tolerance, std::int32_t maxIterations,
                           std::int32_t restart);

}  // namespace zan::parallel

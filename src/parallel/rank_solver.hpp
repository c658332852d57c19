#pragma once
// The linear solve of a Newton system spread over ranks: each rank holds the block rows of its own
// cells, their columns numbered locally (own cells first, then the ghosts of the rank's exchange).
// Restarted flexible GMRES with reductions over all ranks, preconditioned by a two-stage CPR: the
// pressure stage by one V-cycle on hypre's BoomerAMG levels of the pressure matrix of all ranks
// (the cycle the rank's own, on its team: hypre's runs on one thread), the second stage by block
// ILU(0) of each rank's own rows (block Jacobi across ranks). The matrix may hold more rows than the
// rank's own cells (the ghosts' rows of a run's local system): only the first, own, rows are read.
// The vector work, the products, the pressure rows, the V-cycle and the ILU sweeps run on the rank's
// OpenMP team.
#include <cstdint>
#include <memory>
#include <vector>

#include "parallel/ghost_exchange.hpp"
#include "solvers/block_ilu.hpp"
#include "solvers/block_system.hpp"
#include "solvers/cpr_bytes.hpp"
#include "solvers/fgmres.hpp"

namespace zan::parallel {

struct RankSolveResult {
    std::int32_t iterations = 0;
    double residual = 0.0;  // ||b - A x|| / ||b|| over all ranks
    bool converged = false;
};

// The Krylov basis and work vectors of rankFgmres, kept from call to call.
struct RankFgmresWork {
    // One vector of N values per own cell, its entries written before they are read.
    using Column = std::vector<double, UninitialisedAllocator<double>>;
    std::vector<Column> basis, directions;    // the vectors a cycle has reached so far
    std::vector<const double*> basisColumns;  // basis[q].data()
    std::vector<double> expanded, r, h, g, cs, sn, coefficients, y, partial;
};

template <int N>
class RankCpr {
  public:
    explicit RankCpr(const GhostExchange& exchange);
    ~RankCpr();
    RankCpr(const RankCpr&) = delete;
    RankCpr& operator=(const RankCpr&) = delete;

    // Collective. `a` has the exchange's own cells as its first rows; it must stay as it is while
    // the preconditioner is applied. With `reuseHierarchy` and a hierarchy built on a matrix of the
    // same pattern, the AMG levels of that set-up are kept (their finest matrix takes the new
    // values); the weights and the ILU factors are always made anew. Every rank passes the same
    // `reuseHierarchy`.
    void setup(const BlockPattern<N>& a, bool reuseHierarchy = false);
    // Collective: z = M^-1 r on this rank's own rows (N values per own cell each).
    void apply(const double* r, double* z);
    // Whether the last set-up kept the AMG hierarchy of an earlier one.
    bool keptHierarchy() const { return keptHierarchy_; }
    // The iterations of the solve after the last set-up; the first solve on a fresh hierarchy sets
    // the count the kept one is judged by.
    void noteIterations(std::int32_t iterations);
    // Whether the hierarchy is worth keeping for the next set-up: its last solve took at most
    // kKeptIterationsGrowth times the iterations of the solve on its fresh set-up (the coarse levels
    // of a kept hierarchy keep their old values, so its solves slow down as the matrix moves).
    bool hierarchyServes() const;
    static constexpr double kKeptIterationsGrowth = 1.5;

    // This rank's solver storage: `copies`, the solver's own arrays (the own rows' pattern, the ILU's
    // blocks and factors, the weights, the pressure entries, hypre's pressure matrix and the vectors,
    // the Krylov basis among them), and `hierarchy`, hypre's AMG levels below the pressure matrix.
    struct Storage {
        StorageBytes copies, hierarchy;
    };
    Storage storage() const;

    RankFgmresWork krylov;  // rankFgmres's vectors, kept with the preconditioner it runs with

  private:
    struct Hypre;
    bool samePattern(const BlockPattern<N>& a) const;
    void takePattern(const BlockPattern<N>& a);

    const GhostExchange& exchange_;
    const BlockPattern<N>* a_ = nullptr;
    std::vector<std::int32_t> rowPtr_, colIdx_;  // the own rows' pattern of the last set-up
    std::vector<std::int32_t> innerSource_;      // each own-column block's position in the matrix
    std::vector<double> weights_;                // the pressure row weights, N per own cell
    BlockPattern<N> inner_;                      // the own rows and columns, read by the ILU
    BlockPattern<N> ilu_;                        // block ILU(0) of inner_
    IluSchedule iluSchedule_;
    std::vector<double> pressure_;  // the pressure matrix's entry of each own-row block
    std::vector<double> expanded_, product_, second_;
    std::vector<double> pressureRhs_;  // the pressure stage's right-hand side
    std::unique_ptr<Hypre> hypre_;
    bool keptHierarchy_ = false;
    std::int32_t freshIterations_ = -1;  // the first solve's iterations on the current hierarchy
    std::int32_t lastIterations_ = -1;
};

// y = A x over the ranks: x holds N values per own cell; its ghosts are exchanged into `work`.
template <int N>
void rankMultiply(const GhostExchange& exchange, const BlockPattern<N>& a, const double* x, double* y,
                  std::vector<double>& work);

// Collective: solves A x = b (own rows) to the relative tolerance, x the initial guess. The vectors
// are precond.krylov's.
template <int N>
RankSolveResult rankFgmres(const GhostExchange& exchange, const BlockPattern<N>& a, RankCpr<N>& precond,
                           const double* b, double* x, double tolerance, std::int32_t maxIterations,
                           std::int32_t restart);

}  // namespace zan::parallel

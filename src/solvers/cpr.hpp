#pragma once
// Two-stage constrained-pressure-residual preconditioner for the block Newton system. Stage one
// reduces each cell's equations to one pressure equation by weights, solves that scalar system
// approximately by smoothed-aggregation multigrid (one V-cycle, or an inner GMRES when a pressure
// tolerance is set) and puts the correction into variable 0 of every cell; an optional thermal stage
// does the same for the last variable. Stage two applies block ILU(0) to what stage one left:
//   M^-1 v = z1 + (LU)^-1 (v - A z1).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <thread>
#include <vector>

#include "solvers/amg.hpp"
#include "solvers/block_ilu.hpp"
#include "solvers/block_system.hpp"
#include "solvers/fgmres.hpp"
#include "solvers/pressure_matrix_dump.hpp"
#include "solvers/sparse_kernels.hpp"

namespace zan {

// How the equations of a cell are combined into its pressure equation.
enum class CprWeights : std::int32_t {
    QuasiImpes = 0,  // row 0 of the inverse of the cell's diagonal block
    TotalMass = 1,   // equal weights on the mass balances, normalised by their summed pressure derivative
    TrueImpes = 2,   // supplied by the driver: row 0 of the inverse of the cell's accumulation block
};

// "true-IMPES", "quasi-IMPES" or "total mass".
const char* cprWeightsName(CprWeights kind);

// The weights chosen by a ZAN_CPR_WEIGHTS value: "trueimpes" and "qimpes" select those, any other
// set value total mass; unset (null) means total mass without temperature and true-IMPES with it.
CprWeights cprWeightsFromSetting(const char* value, bool hasTemperature);

// Block rows above which stage two forms each row's residual and its result inside the ILU sweeps
// instead of in passes of their own: the vectors of smaller systems stay in the caches, where the
// separate passes cost no more (1e4 cells: 0.40 to 0.43 against 0.42 to 0.46 ms; 1e5 cells on one
// thread: 11.2 to 12.0 against 9.5 to 10.9 ms, bench_cpr_stage_two).
inline constexpr std::int32_t kStageTwoInSweepsMinRows = 20000;

// Block rows up to which the ILU factorisation of a set-up runs on the calling thread after the
// multigrid, not on a thread of its own beside it: SPE1's 300 rows factorise in 0.05 ms, about what
// a thread's start and join cost, and far less than waiting for it on a loaded machine.
inline constexpr std::int32_t kIluOverlapRowsSerialMax = 2000;

template <int N>
class CprPreconditioner {
  public:
    const BlockPattern<N>* pattern = nullptr;  // block matrix of the last set-up (not owned)
    AmgHierarchy pressureAmg;
    AmgHierarchy temperatureAmg;
    bool thermalStage = false;
    double pressureTolerance = 0.0;  // > 0: inner GMRES to this relative tolerance instead of one V-cycle
    CsrMatrix pressureMatrix;        // last pressure matrix, kept only when pressureTolerance > 0
    std::vector<double> innerBasis, innerDirections, innerWork;
    std::vector<double> innerHessenberg, innerCosines, innerSines, innerResiduals;
    std::vector<double> temperatureResidual, temperatureCorrection;
    std::int32_t weightsKind = static_cast<std::int32_t>(CprWeights::TotalMass);
    std::int32_t massEquations = N;  // leading equations that are mass balances
    BlockPattern<N> ilu;             // factorised copy of the block matrix
    // n*N, cell-major, of the last set-up; every entry is written by each set-up, so new storage is
    // left unfilled.
    std::vector<double, UninitialisedAllocator<double>> weights;
    // Positive factor per cell that takes the weighted (row-normalised) pressure row back to the
    // scale of its mass balances; the multigrid is built on, and applied to, rows times these.
    std::vector<double> pressureRowScale;
    std::vector<double> trueImpesWeights;  // n*N, replaced by the driver before each set-up
    std::vector<double> pressureResidual, pressureCorrection;
    CsrMatrix pressureBuild;      // the pressure matrix being built; empty between set-ups
                                  // unless the inner pressure solve keeps it
    std::vector<double> work;     // A z, then the stage-two residual (on the paths that need it)
    std::vector<double> iluWork;  // result of the ILU sweeps
    // Every entry of every block of the last set-up's matrix is finite: A z is then formed from the
    // columns z does not hold zeros in only.
    bool blocksFinite = false;
    // Column 0 of every stored block of the last set-up's matrix (N values per block, in block
    // order): the stage-two residual reads only these, a third of the blocks' bytes.
    std::vector<double, UninitialisedAllocator<double>> pressureColumns;
    // Where the last set-up's first columns lie: pressureColumns or storage lent for them.
    std::span<double> columnBlocks;
    IluSchedule iluSchedule;                     // level schedule of the ILU on large systems
    PressureMatrixDump* pressureDump = nullptr;  // the caller's dump request; null: none

    CprPreconditioner(const AmgOptions& options, CprWeights kind, std::int32_t massEquationCount);
    ~CprPreconditioner();  // compiled with the other members of each N

    // Builds weights, pressure matrix, multigrid (refreshed instead of rebuilt when reuse is set and a
    // hierarchy exists) and the ILU factors from the current block matrix.
    void setup(const BlockPattern<N>& a, bool reuse);
    // z = M^-1 v (rows*N doubles each, not overlapping); only after a set-up on the same matrix.
    void apply(const double* v, double* z);
    // Waits for an ILU factorisation that the last set-up left running on a thread of its own (it
    // reads the matrix until it ends) and passes on its failure. apply() and the next set-up call it;
    // a caller that changes the matrix after a set-up without an application calls it first.
    void finishSetup();
    // Lends the set-ups, until endLoan(), storage for the arrays each set-up writes anew and only its
    // applications read (the blocks' first columns and the ILU's streamed backward blocks), taken
    // from the tails of `spare` (which are shortened by what is taken): memory the caller reads
    // again only after it has written it anew. An array that does not fit keeps storage of its own.
    void lendSetUpStorage(const BlockPattern<N>& a, std::vector<std::span<double>>& spare);
    // The set-ups after it keep those arrays in storage of their own (the last one's stay where
    // they are, for its applications).
    void endLoan();

    CprWeights kind() const { return static_cast<CprWeights>(weightsKind); }

  private:
    std::span<double> lentColumns_;  // storage lent for the first columns; empty: none
    std::thread iluThread_;          // the serial ILU factorisation of the last set-up, until finishSetup()
    std::exception_ptr iluError_;
};

// Takes `count` doubles, from a 64-byte boundary, off the tail of the last span of `spare` that holds
// them, and shortens that span to what lies before; empty when none holds them.
std::span<double> takeSpareTail(std::vector<std::span<double>>& spare, std::size_t count);

// The inner pressure solve: restarted GMRES on A x = b, right-preconditioned by one V-cycle of amg,
// at most 30 iterations in all; x starts at 0. The work vectors are sized here.
void cprPressureGmres(const CsrMatrix& a, AmgHierarchy& amg, const double* b, double* x, double tolerance,
                      std::vector<double>& basis, std::vector<double>& directions, std::vector<double>& work,
                      std::vector<double>& hessenberg, std::vector<double>& cosines,
                      std::vector<double>& sines, std::vector<double>& residuals);
// The same with amg built on diag(rowScale) A: each V-cycle is applied to diag(rowScale) v, which
// preconditions A itself (rowScale null: no scaling).
void cprPressureGmres(const CsrMatrix& a, AmgHierarchy& amg, const double* rowScale, const double* b,
                      double* x, double tolerance, std::vector<double>& basis,
                      std::vector<double>& directions, std::vector<double>& work,
                      std::vector<double>& hessenberg, std::vector<double>& cosines,
                      std::vector<double>& sines, std::vector<double>& residuals);

// Writes the pressure matrix to the dump's file unless it is empty or done (and marks it done):
// int32 rows, int32 stored entries, int32 row starts, int32 columns, float64 values. A file that
// cannot be opened is skipped. Returns true when this call wrote the file.
bool dumpPressureMatrixOnce(PressureMatrixDump& dump, const CsrMatrix& a);

// Writes the matrix in that layout to path; returns false when the file cannot be written.
bool writePressureMatrix(const char* path, const CsrMatrix& a);

}  // namespace zan

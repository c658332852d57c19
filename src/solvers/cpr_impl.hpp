#pragma once
// Definitions of the CPR preconditioner template; included by the per-N instantiation units.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <exception>
#include <thread>
#include <utility>

#include <omp.h>

#include "core/profile.hpp"
#include "solvers/balanced_rows.hpp"
#include "solvers/block_ilu.hpp"
#include "solvers/block_ilu_impl.hpp"
#include "solvers/cpr.hpp"
#include "solvers/parallel_rows.hpp"
#include "solvers/team_vectors.hpp"

namespace zan {

template <int N>
CprPreconditioner<N>::CprPreconditioner(const AmgOptions& options, CprWeights kind,
                                        std::int32_t massEquationCount)
    : pressureAmg(options),
      temperatureAmg(options),
      weightsKind(static_cast<std::int32_t>(kind)),
      massEquations(massEquationCount) {
    for (AmgHierarchy* h : {&pressureAmg, &temperatureAmg}) {
        h->maxDenseSize = 2000;
        h->coarseIterations = 10;
    }
}

template <int N>
CprPreconditioner<N>::~CprPreconditioner() {
    if (iluThread_.joinable()) iluThread_.join();
}

template <int N>
void CprPreconditioner<N>::finishSetup() {
    if (iluThread_.joinable()) iluThread_.join();
    if (iluError_) std::rethrow_exception(std::exchange(iluError_, nullptr));
}

template <int N>
void CprPreconditioner<N>::lendSetUpStorage(const BlockPattern<N>& a, std::vector<std::span<double>>& spare) {
    // The streamed backward blocks are those right of the diagonal of every row.
    std::size_t upper = 0;
    const bool diagonals = a.rows > 0 && a.diagPos.size() == static_cast<std::size_t>(a.rows) &&
                           a.rowPtr.size() == static_cast<std::size_t>(a.rows) + 1;
    for (std::int32_t i = 0; diagonals && i < a.rows; ++i)
        upper += static_cast<std::size_t>(a.rowPtr[i + 1] - a.diagPos[i] - 1);
    iluSchedule.lentBackward = diagonals
                                   ? takeSpareTail(spare, IluSchedule::lentBackwardDoubles(upper * N * N))
                                   : std::span<double>{};
    lentColumns_ = takeSpareTail(spare, a.colIdx.size() * N);
}

template <int N>
void CprPreconditioner<N>::endLoan() {
    iluSchedule.lentBackward = {};
    lentColumns_ = {};
}

template <int N>
void CprPreconditioner<N>::setup(const BlockPattern<N>& a, bool reuse) {
    const std::int32_t n = a.rows;
    const std::size_t nn = static_cast<std::size_t>(n) * N;
    pattern = &a;
    blocksFinite = false;

    finishSetup();
    // A serial ILU factorisation (small systems, and patterns whose rows the team cannot share
    // well) needs nothing of the weights or the multigrid set-ups: it runs on a thread of its own
    // meanwhile, from the start, until the first application needs it (or finishSetup()). One that
    // shares the team runs after them, which also leaves each thread's rows of the factors in its
    // own cache for the parallel sweeps. The team keeps its size: a smaller team would make the
    // runtime end a worker and start a new one at the next full-size loop. Every factor and every
    // level is computed as it would be alone, so results stay the same.
    const bool iluOnTeam = planBlockIlu0<N>(ilu, iluSchedule, a);
    // A factorisation of few rows takes less time than starting and joining its thread.
    const bool overlapIlu = !iluOnTeam && teamFor(n, kIluOverlapRowsSerialMax) > 1;
    if (overlapIlu) {
        iluThread_ = std::thread([this, &a] {
            try {
                ProfileTimer timer("cpr.ilu_setup");
                factorPlannedBlockIlu0<N>(ilu, iluSchedule, a);
            } catch (...) {
                iluError_ = std::current_exception();
            }
        });
    }
    // A set-up that throws waits for the ILU thread, which reads the matrix, before passing it on.
    struct JoinOnThrow {
        std::thread& thread;
        int pending = std::uncaught_exceptions();
        ~JoinOnThrow() {
            if (std::uncaught_exceptions() > pending && thread.joinable()) thread.join();
        }
    } joinOnThrow{iluThread_};

    // The weights, the pressure columns and the row scales are written row by row below, so none is
    // filled first; storage taken anew (the pressure matrix's, whose last one the multigrid keeps or
    // has freed) has its pages mapped on the team.
    if (weights.size() != nn) {
        reserveOnTeam(weights, nn);
        weights.resize(nn);
    }
    const std::size_t columnCount = a.colIdx.size() * N;
    if (lentColumns_.size() >= columnCount) {
        decltype(pressureColumns)().swap(pressureColumns);
        columnBlocks = lentColumns_.first(columnCount);
    } else {
        pressureColumns.resize(columnCount);
        columnBlocks = {pressureColumns.data(), columnCount};
    }
    double* columns = columnBlocks.data();

    // Weights, pressure matrix and row scales: every row is computed by one thread from its own
    // blocks, so large systems split the rows among the threads with unchanged results.
    const bool supplied = kind() == CprWeights::TrueImpes && trueImpesWeights.size() == nn;
    const bool keep = pressureTolerance > 0.0;
    // Without the inner pressure solve the multigrid's finest operator is the last pressure matrix
    // itself (scaled): when it has this matrix's pattern (compared on the team) its storage takes
    // the new values, which every row below writes, instead of a copy of the pattern and a filled
    // value array. A refresh keeps it in the hierarchy; a full set-up takes it back.
    AmgLevel* finest = nullptr;
    if (!keep && !pressureAmg.levels.empty()) {
        CsrMatrix& f = pressureAmg.levels[0].A;
        if (f.rows == n && f.cols == 0 && f.values.size() == a.colIdx.size() &&
            hasPattern(f, a.rowPtr, a.colIdx))
            finest = &pressureAmg.levels[0];
    }
    const bool reusedStorage = finest != nullptr;
    const bool refreshFinest = finest != nullptr && reuse;
    if (finest != nullptr && !reuse) {
        // The rest of the old hierarchy goes with it: the set-up below replaces every level.
        pressureBuild = std::move(finest->A);
        pressureAmg.levels.clear();
        finest = nullptr;
    }
    CsrMatrix& ap = refreshFinest ? finest->A : pressureBuild;
    if (!reusedStorage) {
        ap.rows = n;
        ap.cols = 0;
        reserveOnTeam(ap.rowPtr, a.rowPtr.size());
        reserveOnTeam(ap.colIdx, a.colIdx.size());
        // Sized without a fill, then copied by the team.
        ap.rowPtr.resize(a.rowPtr.size());
        ap.colIdx.resize(a.colIdx.size());
        copyOnTeam(a.rowPtr, ap.rowPtr);
        copyOnTeam(a.colIdx, ap.colIdx);
        reserveOnTeam(ap.values, a.colIdx.size());
        ap.values.resize(a.colIdx.size());
    }
    if (supplied) {
        pressureRowScale.clear();
    } else if (pressureRowScale.size() != static_cast<std::size_t>(n)) {
        reserveOnTeam(pressureRowScale, static_cast<std::size_t>(n));
        pressureRowScale.resize(static_cast<std::size_t>(n));
    }
    const int massRows = std::clamp<std::int32_t>(massEquations, 0, N);
    const int scaleRows = std::clamp<std::int32_t>(massEquations, 1, N);
    // The multigrid's rows are scaled as they are formed unless the unscaled matrix is kept or
    // dumped.
    const bool scaleInPass = !supplied && !keep && pressureDump == nullptr;
    std::atomic<bool> allFinite{true};
    balancedRows(n, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        // Every entry times zero, added up per position within the block: +-0 while all entries are
        // finite, not a number after an infinite or not-a-number entry. Taken from the blocks the
        // pressure rows read anyway, instead of a second pass over the matrix. Each row adds up its own
        // blocks first (any order of the sums gives the same verdict), so that the additions of one
        // row do not wait on those of all the rows before it.
        double probe[N * N] = {};
        for (std::int32_t i = begin; i < end; ++i) {
            double* w = weights.data() + static_cast<std::size_t>(i) * N;
            const double* d = a.block(a.diagPos[i]);
            if (supplied) {
                std::copy_n(trueImpesWeights.data() + static_cast<std::size_t>(i) * N, N, w);
            } else if (kind() == CprWeights::TotalMass) {
                std::fill_n(w, N, 0.0);
                if (massRows >= 1) {
                    double s = 0.0;
                    for (int r = 0; r < massRows; ++r) s += d[r * N];
                    const double c = std::abs(s) > 0.0 ? 1.0 / s : 1.0;
                    for (int e = 0; e < massRows; ++e) w[e] = c;
                }
            } else {
                // Quasi-IMPES, and true-IMPES without a usable supplied vector.
                double inv[N * N];
                invertBlock<N>(d, inv);
                for (int e = 0; e < N; ++e) w[e] = inv[e];
            }
            double rowScale = 1.0;
            if (!supplied) {
                double s = 0.0;
                for (int r = 0; r < scaleRows; ++r) s += d[r * N];
                const double m = std::abs(s);
                rowScale = m > 0.0 && std::isfinite(m) ? m : 1.0;
                pressureRowScale[static_cast<std::size_t>(i)] = rowScale;
            }
            // The pressure row: the weighted sum of the pressure columns of the row's blocks (times
            // the row's scale when it is scaled here).
            double rowProbe[N * N] = {};
            for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                const double* b = a.block(p);
                double s = 0.0;
                for (int r = 0; r < N; ++r) s += w[r] * b[r * N];
                ap.values[static_cast<std::size_t>(p)] = scaleInPass ? s * rowScale : s;
                for (int r = 0; r < N; ++r) columns[static_cast<std::size_t>(p) * N + r] = b[r * N];
#pragma GCC unroll 16
                for (int e = 0; e < N * N; ++e) rowProbe[e] += b[e] * 0.0;
            }
#pragma GCC unroll 16
            for (int e = 0; e < N * N; ++e) probe[e] += rowProbe[e];
        }
        double sum = 0.0;
        for (const double x : probe) sum += x;
        if (!(sum == 0.0)) allFinite.store(false, std::memory_order_relaxed);
    });
    blocksFinite = allFinite.load(std::memory_order_relaxed);
    if (pressureDump) dumpPressureMatrixOnce(*pressureDump, ap);

    // Total-mass and quasi-IMPES weights give every pressure row diagonal 1. On strongly
    // heterogeneous fields that row scaling makes the matrix far from symmetric and the Galerkin
    // hierarchy of it diverges; the rows taken back to the scale of their summed mass balances
    // (positive diagonal, same solution) keep the near-symmetric flux structure multigrid needs.
    CsrMatrix scaled;
    if (!pressureRowScale.empty() && keep) scaled = ap;
    CsrMatrix& multigridMatrix = keep && !pressureRowScale.empty() ? scaled : ap;
    if (!pressureRowScale.empty() && !scaleInPass) {
        parallelRows(n, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
            for (std::int32_t i = begin; i < end; ++i) {
                const double f = pressureRowScale[static_cast<std::size_t>(i)];
                for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
                    multigridMatrix.values[static_cast<std::size_t>(p)] *= f;
            }
        });
    }

    {
        ProfileTimer timer("cpr.amg_setup");
        if (refreshFinest) {
            pressureAmg.refresh(finest->A);
        } else if (reuse && !pressureAmg.levels.empty()) {
            pressureAmg.refresh(multigridMatrix);
        } else if (!keep) {
            pressureAmg.setup(std::move(ap));
        } else {
            pressureAmg.setup(multigridMatrix);
        }
    }
    if (keep) {
        std::swap(pressureMatrix, ap);
    } else {
        // The multigrid holds the finest pressure matrix itself: no second copy stays through the
        // solve (the next set-up builds it anew).
        pressureMatrix = CsrMatrix{};
        pressureBuild = CsrMatrix{};
    }

    if (thermalStage) {
        CsrMatrix at;
        at.rows = n;
        at.cols = 0;
        at.rowPtr.assign(a.rowPtr.begin(), a.rowPtr.end());
        at.colIdx.assign(a.colIdx.begin(), a.colIdx.end());
        at.values.resize(a.colIdx.size());
        for (std::size_t p = 0; p < a.colIdx.size(); ++p) {
            at.values[p] = a.block(static_cast<std::int32_t>(p))[(N - 1) * N + (N - 1)];
        }
        ProfileTimer timer("cpr.amgT_setup");
        if (reuse && !temperatureAmg.levels.empty()) {
            temperatureAmg.refresh(at);
        } else {
            temperatureAmg.setup(at);
        }
        temperatureResidual.assign(static_cast<std::size_t>(n), 0.0);
        temperatureCorrection.assign(static_cast<std::size_t>(n), 0.0);
    }

    if (!overlapIlu) {
        ProfileTimer timer("cpr.ilu_setup");
        factorPlannedBlockIlu0<N>(ilu, iluSchedule, a);
    }

    assignOnTeam(pressureResidual, static_cast<std::size_t>(n), 0.0);
    assignOnTeam(pressureCorrection, static_cast<std::size_t>(n), 0.0);
    assignOnTeam(iluWork, nn, 0.0);
}

template <int N>
void CprPreconditioner<N>::apply(const double* v, double* z) {
    if (pattern == nullptr) return;  // never set up: there is nothing to apply
    ProfileTimer timer("cpr.apply");
    const std::int32_t n = pattern->rows;
    const double* w = weights.data();
    double* rp = pressureResidual.data();
    double* dp = pressureCorrection.data();

    // Restriction to the pressure equations; for the V-cycle alone, rescaled like the rows the
    // multigrid holds.
    const bool scaled = pressureRowScale.size() == static_cast<std::size_t>(n);
    const bool inner = pressureTolerance > 0.0 && pressureMatrix.rows == n;
    const double* f = scaled && !inner ? pressureRowScale.data() : nullptr;
    balancedRows(n, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            const std::size_t o = static_cast<std::size_t>(i) * N;
            double s = 0.0;
            for (int e = 0; e < N; ++e) s += w[o + e] * v[o + e];
            rp[i] = f != nullptr ? s * f[i] : s;
        }
    });
    if (inner) {
        cprPressureGmres(pressureMatrix, pressureAmg, scaled ? pressureRowScale.data() : nullptr, rp, dp,
                         pressureTolerance, innerBasis, innerDirections, innerWork, innerHessenberg,
                         innerCosines, innerSines, innerResiduals);
    } else {
        pressureAmg.apply(rp, dp);
    }
    finishSetup();  // stage two needs the ILU factors

    const double* iw = iluWork.data();
    // A z, then the stage-two residual: only the paths that do not form them row by row inside the
    // ILU sweeps take this memory, on their first use.
    const auto workVector = [&] {
        if (work.size() != static_cast<std::size_t>(n) * N) work.resize(static_cast<std::size_t>(n) * N);
        return work.data();
    };
    if (!(thermalStage && temperatureResidual.size() == static_cast<std::size_t>(n)) && blocksFinite) {
        // Stage one put dp into variable 0 and zeros elsewhere, and every block is finite: A z takes
        // only the blocks' first columns times dp, since the other products are exact zeros added to
        // sums that start at +0 (so are never -0), which leaves the sums unchanged.
        const BlockPattern<N>& a = *pattern;
        const std::int32_t* rowPtr = a.rowPtr.data();
        const std::int32_t* colIdx = a.colIdx.data();
        const double* columns = columnBlocks.data();
        // Stage one's residual of a row: v_i - A_i z1, every product summed in block order from 0.
        const auto residualRow = [&](std::int32_t i, double* y) {
            double acc[N];
#pragma GCC unroll 16
            for (int r = 0; r < N; ++r) acc[r] = 0.0;
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const double* column = columns + static_cast<std::size_t>(p) * N;
                const double x0 = dp[colIdx[p]];
#pragma GCC unroll 16
                for (int r = 0; r < N; ++r) acc[r] += column[r] * x0;
            }
            const std::size_t o = static_cast<std::size_t>(i) * N;
#pragma GCC unroll 16
            for (int r = 0; r < N; ++r) y[r] = v[o + r] - acc[r];
        };
        // z = z1 + (LU)^-1 (v - A z1), z1 written here for the first time.
        const auto sumRow = [&](std::int32_t i, const double* x) {
            const std::size_t o = static_cast<std::size_t>(i) * N;
            z[o] = dp[i] + x[0];
            for (int e = 1; e < N; ++e) z[o + e] = 0.0 + x[e];
        };
        if (n > kStageTwoInSweepsMinRows && iludetail::compactFactors(ilu, iluSchedule)) {
            // The residual of each row is formed where the forward sweep reaches it, and z where the
            // backward sweep finishes the row: no pass of their own over the vectors (nor memory for
            // the residual), with the same sums in the same order.
            ProfileTimer timer("cpr.ilu_apply");
            iludetail::sweepCompact<N>(ilu, iluSchedule, residualRow, sumRow, iluWork.data(), true);
            return;
        }
        double* wk = workVector();
        parallelRows(n, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
            for (std::int32_t i = begin; i < end; ++i) residualRow(i, wk + static_cast<std::size_t>(i) * N);
        });
        {
            ProfileTimer timer("cpr.ilu_apply");
            applyBlockIlu0<N>(ilu, iluSchedule, wk, iluWork.data());
        }
        parallelRows(n, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
            for (std::int32_t i = begin; i < end; ++i) sumRow(i, iw + static_cast<std::size_t>(i) * N);
        });
        return;
    }

    // Prolongation into variable 0 of every cell.
    parallelRows(n, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            double* zi = z + static_cast<std::size_t>(i) * N;
            zi[0] = dp[i];
            for (int e = 1; e < N; ++e) zi[e] = 0.0;
        }
    });

    if (thermalStage && temperatureResidual.size() == static_cast<std::size_t>(n)) {
        blockMultiply<N>(*pattern, z, workVector());
        for (std::int32_t i = 0; i < n; ++i) {
            const std::size_t e = static_cast<std::size_t>(i) * N + (N - 1);
            temperatureResidual[static_cast<std::size_t>(i)] = v[e] - work[e];
        }
        temperatureAmg.apply(temperatureResidual.data(), temperatureCorrection.data());
        for (std::int32_t i = 0; i < n; ++i) {
            z[static_cast<std::size_t>(i) * N + (N - 1)] +=
                temperatureCorrection[static_cast<std::size_t>(i)];
        }
    }

    // Stage two on the residual that stage one left: z += (LU)^-1 (v - A z).
    double* wk = workVector();
    blockMultiply<N>(*pattern, z, wk);
    parallelRows(n, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::size_t e = static_cast<std::size_t>(begin) * N; e < static_cast<std::size_t>(end) * N;
             ++e) {
            wk[e] = v[e] - wk[e];
        }
    });
    {
        ProfileTimer timer("cpr.ilu_apply");
        applyBlockIlu0<N>(ilu, iluSchedule, wk, iluWork.data());
    }
    parallelRows(n, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::size_t e = static_cast<std::size_t>(begin) * N; e < static_cast<std::size_t>(end) * N;
             ++e) {
            z[e] += iw[e];
        }
    });
}

}  // namespace zan

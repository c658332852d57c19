#pragma once
// Definitions of the CPR preconditioner template; included by the per-N instantiation units.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

#include <omp.h>

#include "core/profile.hpp"
#include "solvers/block_ilu.hpp"
#include "solvers/block_ilu_impl.hpp"
#include "solvers/cpr.hpp"
#include "solvers/parallel_rows.hpp"

namespace zan {

namespace cprdetail {

// Whether the n values are all finite, from sums over them: an infinite or not-a-number value makes
// its sum non-finite. Finite values whose sums overflow also give false, which is only slower.
inline bool sumsFinite(const double* v, std::size_t n) {
    using Pair = double __attribute__((vector_size(16)));  // two lanes: one packed add for both
    Pair s[4] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            Pair x;
            std::memcpy(&x, v + i + 2 * k, sizeof x);
            s[k] += x;
        }
    }
    double t = 0.0;
    for (; i < n; ++i) t += v[i];
    for (const Pair& x : s) t += x[0] + x[1];
    return std::isfinite(t);
}

}  // namespace cprdetail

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
CprPreconditioner<N>::~CprPreconditioner() = default;

template <int N>
void CprPreconditioner<N>::setup(const BlockPattern<N>& a, bool reuse) {
    const std::int32_t n = a.rows;
    const std::size_t nn = static_cast<std::size_t>(n) * N;
    pattern = &a;
    blocksFinite = false;
    weights.assign(nn, 0.0);

    // Weights, pressure matrix and row scales: every row is computed by one thread from its own
    // blocks, so large systems split the rows among the threads with unchanged results.
    const bool supplied = kind() == CprWeights::TrueImpes && trueImpesWeights.size() == nn;
    CsrMatrix& ap = pressureBuild;
    ap.rows = n;
    ap.cols = 0;
    ap.rowPtr.assign(a.rowPtr.begin(), a.rowPtr.end());
    ap.colIdx.assign(a.colIdx.begin(), a.colIdx.end());
    ap.values.resize(a.colIdx.size());
    pressureRowScale.clear();
    if (!supplied) pressureRowScale.assign(static_cast<std::size_t>(n), 1.0);
    const int massRows = std::clamp<std::int32_t>(massEquations, 0, N);
    const int scaleRows = std::clamp<std::int32_t>(massEquations, 1, N);
    std::atomic<bool> allFinite{true};
    const bool keepColumns = !thermalStage;
    if (keepColumns) {
        firstColumns.resize(a.colIdx.size() * N);
    } else {
        firstColumns = std::vector<double>{};
    }
    double* columns = firstColumns.data();
    parallelRows(n, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            double* w = weights.data() + static_cast<std::size_t>(i) * N;
            const double* d = a.block(a.diagPos[i]);
            if (supplied) {
                std::copy_n(trueImpesWeights.data() + static_cast<std::size_t>(i) * N, N, w);
            } else if (kind() == CprWeights::TotalMass) {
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
            // The pressure row: the weighted sum of the pressure columns of the row's blocks.
            for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                const double* b = a.block(p);
                double s = 0.0;
                for (int r = 0; r < N; ++r) s += w[r] * b[r * N];
                ap.values[static_cast<std::size_t>(p)] = s;
                if (keepColumns) {
                    double* c = columns + static_cast<std::size_t>(p) * N;
#pragma GCC unroll 16
                    for (int r = 0; r < N; ++r) c[r] = b[r * N];
                }
            }
            if (!supplied) {
                double s = 0.0;
                for (int r = 0; r < scaleRows; ++r) s += d[r * N];
                const double m = std::abs(s);
                if (m > 0.0 && std::isfinite(m)) pressureRowScale[static_cast<std::size_t>(i)] = m;
            }
        }
        const std::size_t first = static_cast<std::size_t>(a.rowPtr[begin]) * N * N;
        const std::size_t last = static_cast<std::size_t>(a.rowPtr[end]) * N * N;
        if (!cprdetail::sumsFinite(a.values.data() + first, last - first))
            allFinite.store(false, std::memory_order_relaxed);
    });
    blocksFinite = allFinite.load(std::memory_order_relaxed);
    if (pressureDump) dumpPressureMatrixOnce(*pressureDump, ap);

    // Total-mass and quasi-IMPES weights give every pressure row diagonal 1. On strongly
    // heterogeneous fields that row scaling makes the matrix far from symmetric and the Galerkin
    // hierarchy of it diverges; the rows taken back to the scale of their summed mass balances
    // (positive diagonal, same solution) keep the near-symmetric flux structure multigrid needs.
    CsrMatrix scaled;
    const bool keep = pressureTolerance > 0.0;
    if (!pressureRowScale.empty() && keep) scaled = ap;
    CsrMatrix& multigridMatrix = keep && !pressureRowScale.empty() ? scaled : ap;
    if (!pressureRowScale.empty()) {
        parallelRows(n, rowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
            for (std::int32_t i = begin; i < end; ++i) {
                const double f = pressureRowScale[static_cast<std::size_t>(i)];
                for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
                    multigridMatrix.values[static_cast<std::size_t>(p)] *= f;
            }
        });
    }

    // The serial ILU factorisation of a small system needs nothing of the multigrid set-ups: it runs
    // on a thread of its own meanwhile. Above iluSerialMaxRows() it shares the team instead, which
    // also leaves each thread's rows of the factors in its own cache for the parallel sweeps. The
    // team keeps its size: a smaller team would make the runtime end a worker and start a new one
    // at the next full-size loop. Every factor and every level is computed as it would be alone, so
    // results stay the same.
    const int teamThreads = omp_get_max_threads();
    const bool overlapIlu = a.rows <= iluSerialMaxRows() && teamThreads > 1 && !omp_in_parallel();
    std::exception_ptr iluError;
    std::thread iluThread;
    if (overlapIlu) {
        iluThread = std::thread([&] {
            try {
                ProfileTimer timer("cpr.ilu_setup");
                factorBlockIlu0<N>(ilu, iluSchedule, a);
            } catch (...) {
                iluError = std::current_exception();
            }
        });
    }
    // Joins the ILU thread, also when a set-up throws.
    struct JoinIlu {
        std::thread& thread;
        void finish() {
            if (thread.joinable()) thread.join();
        }
        ~JoinIlu() { finish(); }
    } joinIlu{iluThread};

    {
        ProfileTimer timer("cpr.amg_setup");
        if (reuse && !pressureAmg.levels.empty()) {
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
        ap = CsrMatrix{};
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

    if (overlapIlu) {
        joinIlu.finish();
        if (iluError) std::rethrow_exception(iluError);
    } else {
        ProfileTimer timer("cpr.ilu_setup");
        factorBlockIlu0<N>(ilu, iluSchedule, a);
    }

    pressureResidual.assign(static_cast<std::size_t>(n), 0.0);
    pressureCorrection.assign(static_cast<std::size_t>(n), 0.0);
    work.assign(nn, 0.0);
    iluWork.assign(nn, 0.0);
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
    parallelRows(n, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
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

    double* wk = work.data();
    const double* iw = iluWork.data();
    const std::size_t columnEntries = pattern->colIdx.size() * N;
    if (!(thermalStage && temperatureResidual.size() == static_cast<std::size_t>(n)) && blocksFinite &&
        firstColumns.size() == columnEntries) {
        // Stage one put dp into variable 0 and zeros elsewhere, and every block is finite: A z takes
        // only the blocks' first columns times dp, since the other products are exact zeros added to
        // sums that start at +0 (so are never -0), which leaves the sums unchanged. Each row's
        // stage-two residual v - A z1 is formed just before its forward step, and its z = z1 +
        // (LU)^-1 (v - A z1) right after its backward step, so the sweeps stream the first columns
        // with the factors and no pass over the vectors remains.
        const std::int32_t* rowPtr = pattern->rowPtr.data();
        const std::int32_t* colIdx = pattern->colIdx.data();
        const double* columns = firstColumns.data();
        const auto residualOf = [&](std::int32_t i, double* y) {
            double acc[N];
#pragma GCC unroll 16
            for (int r = 0; r < N; ++r) acc[r] = 0.0;
            for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
                const double* c = columns + static_cast<std::size_t>(p) * N;
                const double x0 = dp[colIdx[p]];
#pragma GCC unroll 16
                for (int r = 0; r < N; ++r) acc[r] += c[r] * x0;
            }
            const double* vi = v + static_cast<std::size_t>(i) * N;
#pragma GCC unroll 16
            for (int r = 0; r < N; ++r) y[r] = vi[r] - acc[r];
        };
        const auto finished = [&](std::int32_t i, const double* xi) {
            double* zi = z + static_cast<std::size_t>(i) * N;
            zi[0] = dp[i] + xi[0];
#pragma GCC unroll 16
            for (int e = 1; e < N; ++e) zi[e] = 0.0 + xi[e];
        };
        ProfileTimer timer("cpr.ilu_apply");
        applyBlockIlu0<N>(ilu, iluSchedule, residualOf, finished, iluWork.data());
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
        blockMultiply<N>(*pattern, z, work.data());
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

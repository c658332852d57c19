#pragma once
// Bodies of the rank solver's templates, compiled once per block size (instantiate/).
#include <HYPRE.h>
#include <HYPRE_parcsr_ls.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "parallel/rank_solver.hpp"
#include "parallel/ranks.hpp"
#include "solvers/block_ilu.hpp"

namespace zan::parallel {

namespace rankdetail {

inline void checkHypre(HYPRE_Int status, const char* what) {
    if (status != 0)
        throw std::runtime_error(std::string("hypre: ") + what + " failed (" + std::to_string(status) + ")");
}

// The first global row of this rank: the own cells of the ranks before it.
inline std::int64_t firstRow(std::int64_t own) {
    std::int64_t before = 0;
    if (rankCount() > 1) MPI_Exscan(&own, &before, 1, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD);
    return rank() == 0 ? 0 : before;
}

}  // namespace rankdetail

template <int N>
struct RankCpr<N>::Hypre {
    HYPRE_IJMatrix matrix = nullptr;
    HYPRE_IJVector rhs = nullptr, solution = nullptr;
    HYPRE_Solver amg = nullptr;
    HYPRE_BigInt lower = 0, upper = -1;
    std::vector<HYPRE_BigInt> ghostRows;  // global pressure rows of the ghosts
    std::vector<HYPRE_BigInt> rows;
    std::vector<double> values;

    ~Hypre() {
        if (amg) HYPRE_BoomerAMGDestroy(amg);
        if (matrix) HYPRE_IJMatrixDestroy(matrix);
        if (rhs) HYPRE_IJVectorDestroy(rhs);
        if (solution) HYPRE_IJVectorDestroy(solution);
    }
};

template <int N>
RankCpr<N>::RankCpr(const GhostExchange& exchange) : exchange_(exchange) {
    if (!launchedByMpirun()) throw std::logic_error("the rank solver needs the ranks mpirun starts");
}

template <int N>
RankCpr<N>::~RankCpr() = default;

template <int N>
void RankCpr<N>::setup(const BlockPattern<N>& a) {
    const std::int32_t own = exchange_.ownedCount(), ghosts = exchange_.ghostCount();
    if (a.rows != own)
        throw std::invalid_argument("rank solver: the matrix rows are not the rank's own cells");
    a_ = &a;
    // Quasi-IMPES weights: row 0 of each diagonal block's inverse, so that the weighted row's
    // diagonal couples pressure alone.
    weights_.assign(static_cast<std::size_t>(own) * N, 0.0);
    double inverse[N * N];
    for (std::int32_t i = 0; i < own; ++i) {
        invertBlock<N>(a.block(a.diagPos[i]), inverse);
        std::copy_n(inverse, N, weights_.data() + static_cast<std::size_t>(i) * N);
    }

    // Block ILU(0) of the own rows and columns.
    BlockPattern<N> inner;
    inner.rows = own;
    inner.rowPtr.assign(1, 0);
    for (std::int32_t i = 0; i < own; ++i) {
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            if (a.colIdx[p] >= own) continue;
            if (a.colIdx[p] == i) inner.diagPos.push_back(inner.blocks());
            inner.colIdx.push_back(a.colIdx[p]);
            inner.values.insert(inner.values.end(), a.block(p), a.block(p) + N * N);
        }
        inner.rowPtr.push_back(inner.blocks());
    }
    factorBlockIlu0<N>(ilu_, inner);

    // The pressure matrix of all ranks in hypre's parallel CSR form.
    auto h = std::make_unique<Hypre>();
    const std::int64_t first = rankdetail::firstRow(own);
    h->lower = static_cast<HYPRE_BigInt>(first);
    h->upper = static_cast<HYPRE_BigInt>(first + own - 1);
    std::vector<double> global(static_cast<std::size_t>(own + ghosts), 0.0);
    for (std::int32_t i = 0; i < own; ++i) global[i] = static_cast<double>(first + i);
    exchange_.exchange(global, 1);
    h->ghostRows.resize(ghosts);
    for (std::int32_t k = 0; k < ghosts; ++k) h->ghostRows[k] = static_cast<HYPRE_BigInt>(global[own + k]);

    using rankdetail::checkHypre;
    checkHypre(HYPRE_IJMatrixCreate(MPI_COMM_WORLD, h->lower, h->upper, h->lower, h->upper, &h->matrix),
               "matrix");
    checkHypre(HYPRE_IJMatrixSetObjectType(h->matrix, HYPRE_PARCSR), "matrix type");
    checkHypre(HYPRE_IJMatrixInitialize(h->matrix), "matrix start");
    std::vector<HYPRE_BigInt> columns;
    std::vector<double> entries;
    for (std::int32_t i = 0; i < own; ++i) {
        columns.clear();
        entries.clear();
        const double* w = weights_.data() + static_cast<std::size_t>(i) * N;
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            const double* blk = a.block(p);
            double v = 0.0;
            for (int r = 0; r < N; ++r) v += w[r] * blk[r * N];
            const std::int32_t c = a.colIdx[p];
            columns.push_back(c < own ? h->lower + c : h->ghostRows[c - own]);
            entries.push_back(v);
        }
        HYPRE_Int count = static_cast<HYPRE_Int>(columns.size());
        HYPRE_BigInt row = h->lower + i;
        checkHypre(HYPRE_IJMatrixSetValues(h->matrix, 1, &count, &row, columns.data(), entries.data()),
                   "matrix row");
    }
    checkHypre(HYPRE_IJMatrixAssemble(h->matrix), "matrix assembly");
    for (HYPRE_IJVector* v : {&h->rhs, &h->solution}) {
        checkHypre(HYPRE_IJVectorCreate(MPI_COMM_WORLD, h->lower, h->upper, v), "vector");
        checkHypre(HYPRE_IJVectorSetObjectType(*v, HYPRE_PARCSR), "vector type");
        checkHypre(HYPRE_IJVectorInitialize(*v), "vector start");
        checkHypre(HYPRE_IJVectorAssemble(*v), "vector assembly");
    }
    h->rows.resize(own);
    for (std::int32_t i = 0; i < own; ++i) h->rows[i] = h->lower + i;
    h->values.resize(own);

    HYPRE_ParCSRMatrix parMatrix;
    HYPRE_ParVector parRhs, parSolution;
    checkHypre(HYPRE_IJMatrixGetObject(h->matrix, reinterpret_cast<void**>(&parMatrix)), "matrix object");
    checkHypre(HYPRE_IJVectorGetObject(h->rhs, reinterpret_cast<void**>(&parRhs)), "vector object");
    checkHypre(HYPRE_IJVectorGetObject(h->solution, reinterpret_cast<void**>(&parSolution)), "vector object");
    checkHypre(HYPRE_BoomerAMGCreate(&h->amg), "AMG");
    // One V-cycle per application: the pressure stage of a preconditioner, not a solve.
    HYPRE_BoomerAMGSetMaxIter(h->amg, 1);
    HYPRE_BoomerAMGSetTol(h->amg, 0.0);
    HYPRE_BoomerAMGSetPrintLevel(h->amg, 0);
    HYPRE_BoomerAMGSetCoarsenType(h->amg, 10);  // HMIS: fit for parallel coarsening
    HYPRE_BoomerAMGSetInterpType(h->amg, 6);    // extended+i interpolation
    HYPRE_BoomerAMGSetPMaxElmts(h->amg, 4);
    HYPRE_BoomerAMGSetRelaxType(h->amg, 6);  // symmetric hybrid Gauss-Seidel
    HYPRE_BoomerAMGSetStrongThreshold(h->amg, 0.5);
    checkHypre(HYPRE_BoomerAMGSetup(h->amg, parMatrix, parRhs, parSolution), "AMG set-up");
    hypre_ = std::move(h);
    expanded_.assign(static_cast<std::size_t>(own + ghosts) * N, 0.0);
    product_.assign(static_cast<std::size_t>(own) * N, 0.0);
    second_.assign(static_cast<std::size_t>(own) * N, 0.0);
}

template <int N>
void RankCpr<N>::apply(const double* r, double* z) {
    if (!a_ || !hypre_) throw std::logic_error("rank solver: apply before setup");
    const std::int32_t own = exchange_.ownedCount();
    Hypre& h = *hypre_;
    using rankdetail::checkHypre;
    // Pressure stage: the weighted residual through one V-cycle.
    for (std::int32_t i = 0; i < own; ++i) {
        const double* w = weights_.data() + static_cast<std::size_t>(i) * N;
        double v = 0.0;
        for (int c = 0; c < N; ++c) v += w[c] * r[static_cast<std::size_t>(i) * N + c];
        h.values[i] = v;
    }
    const HYPRE_Int count = static_cast<HYPRE_Int>(own);
    checkHypre(HYPRE_IJVectorSetValues(h.rhs, count, h.rows.data(), h.values.data()), "residual");
    std::fill(h.values.begin(), h.values.end(), 0.0);
    checkHypre(HYPRE_IJVectorSetValues(h.solution, count, h.rows.data(), h.values.data()), "guess");
    HYPRE_ParCSRMatrix parMatrix;
    HYPRE_ParVector parRhs, parSolution;
    HYPRE_IJMatrixGetObject(h.matrix, reinterpret_cast<void**>(&parMatrix));
    HYPRE_IJVectorGetObject(h.rhs, reinterpret_cast<void**>(&parRhs));
    HYPRE_IJVectorGetObject(h.solution, reinterpret_cast<void**>(&parSolution));
    HYPRE_BoomerAMGSolve(h.amg, parMatrix, parRhs,
                         parSolution);  // a V-cycle short of its tolerance is no fault
    checkHypre(HYPRE_IJVectorGetValues(h.solution, count, h.rows.data(), h.values.data()), "pressure");

    // Second stage on what the pressure correction leaves: z = t + ILU^-1 (r - A t).
    std::fill(expanded_.begin(), expanded_.end(), 0.0);
    for (std::int32_t i = 0; i < own; ++i) expanded_[static_cast<std::size_t>(i) * N] = h.values[i];
    exchange_.exchange(expanded_, N);
    blockMultiply<N>(*a_, expanded_.data(), product_.data());
    for (std::size_t k = 0; k < product_.size(); ++k) product_[k] = r[k] - product_[k];
    applyBlockIlu0<N>(ilu_, product_.data(), second_.data());
    for (std::size_t k = 0; k < second_.size(); ++k) z[k] = expanded_[k] + second_[k];
}

template <int N>
void rankMultiply(const GhostExchange& exchange, const BlockPattern<N>& a, const double* x, double* y,
                  std::vector<double>& work) {
    const std::size_t own = static_cast<std::size_t>(exchange.ownedCount()) * N;
    work.resize(own + static_cast<std::size_t>(exchange.ghostCount()) * N);
    std::copy_n(x, own, work.begin());
    exchange.exchange(work, N);
    blockMultiply<N>(a, work.data(), y);
}

template <int N>
RankSolveResult rankFgmres(const GhostExchange& exchange, const BlockPattern<N>& a, RankCpr<N>& precond,
                           const double* b, double* x, double tolerance, std::int32_t maxIterations,
                           std::int32_t restart) {
    const std::size_t n = static_cast<std::size_t>(exchange.ownedCount()) * N;
    const std::int32_t m = std::max<std::int32_t>(1, restart);
    auto dot = [n](const double* u, const double* v) {
        double s = 0.0;
        for (std::size_t k = 0; k < n; ++k) s += u[k] * v[k];
        return s;
    };
    std::vector<double> work, r(n), basis(n * (m + 1)), directions(n * m), h((m + 1) * m), g(m + 1), cs(m),
        sn(m);
    RankSolveResult out;
    const double bnorm = std::sqrt(sumOverRanks(dot(b, b)));
    if (bnorm == 0.0) {
        std::fill(x, x + n, 0.0);
        out.converged = true;
        return out;
    }
    while (true) {
        rankMultiply<N>(exchange, a, x, r.data(), work);
        for (std::size_t k = 0; k < n; ++k) r[k] = b[k] - r[k];
        double beta = std::sqrt(sumOverRanks(dot(r.data(), r.data())));
        out.residual = beta / bnorm;
        if (out.residual <= tolerance || out.iterations >= maxIterations) break;
        for (std::size_t k = 0; k < n; ++k) basis[k] = r[k] / beta;
        std::fill(g.begin(), g.end(), 0.0);
        g[0] = beta;
        std::int32_t j = 0;
        for (; j < m && out.iterations < maxIterations; ++j) {
            double* zj = directions.data() + n * j;
            double* w = basis.data() + n * (j + 1);
            precond.apply(basis.data() + n * j, zj);
            rankMultiply<N>(exchange, a, zj, w, work);
            // Classical Gram-Schmidt twice, each pass's inner products reduced together.
            std::vector<double> coefficients(j + 1);
            for (int pass = 0; pass < 2; ++pass) {
                for (std::int32_t q = 0; q <= j; ++q) coefficients[q] = dot(basis.data() + n * q, w);
                sumOverRanks(coefficients);
                for (std::int32_t q = 0; q <= j; ++q) {
                    h[q * m + j] += coefficients[q];
                    const double* vq = basis.data() + n * q;
                    for (std::size_t k = 0; k < n; ++k) w[k] -= coefficients[q] * vq[k];
                }
            }
            const double wnorm = std::sqrt(sumOverRanks(dot(w, w)));
            h[(j + 1) * m + j] = wnorm;
            if (wnorm > 0.0) {
                for (std::size_t k = 0; k < n; ++k) w[k] /= wnorm;
            }
            for (std::int32_t q = 0; q < j; ++q) {
                const double t = cs[q] * h[q * m + j] + sn[q] * h[(q + 1) * m + j];
                h[(q + 1) * m + j] = -sn[q] * h[q * m + j] + cs[q] * h[(q + 1) * m + j];
                h[q * m + j] = t;
            }
            const double d = std::hypot(h[j * m + j], h[(j + 1) * m + j]);
            cs[j] = d == 0.0 ? 1.0 : h[j * m + j] / d;
            sn[j] = d == 0.0 ? 0.0 : h[(j + 1) * m + j] / d;
            h[j * m + j] = d;
            h[(j + 1) * m + j] = 0.0;
            g[j + 1] = -sn[j] * g[j];
            g[j] = cs[j] * g[j];
            ++out.iterations;
            if (std::fabs(g[j + 1]) / bnorm <= tolerance || wnorm == 0.0) {
                ++j;
                break;
            }
        }
        // x += Z y with H y = g on the first j rows.
        std::vector<double> y(j, 0.0);
        for (std::int32_t q = j - 1; q >= 0; --q) {
            double s = g[q];
            for (std::int32_t c = q + 1; c < j; ++c) s -= h[q * m + c] * y[c];
            y[q] = s / h[q * m + q];
        }
        for (std::int32_t q = 0; q < j; ++q)
            for (std::size_t k = 0; k < n; ++k) x[k] += y[q] * directions[n * q + k];
        std::fill(h.begin(), h.end(), 0.0);
    }
    out.converged = out.residual <= tolerance;
    return out;
}

}  // namespace zan::parallel

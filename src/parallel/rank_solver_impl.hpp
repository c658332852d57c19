#pragma once
// Bodies of the rank solver's templates, compiled once per block size (instantiate/).
#include <HYPRE.h>
#include <HYPRE_parcsr_ls.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/profile.hpp"
#include "core/thread_range.hpp"
#include "parallel/rank_solver.hpp"
#include "parallel/rank_solver_bytes.hpp"
#include "parallel/rank_solver_levels.hpp"
#include "parallel/ranks.hpp"
#include "solvers/balanced_rows.hpp"
#include "solvers/block_ilu.hpp"
#include "solvers/parallel_rows.hpp"
#include "solvers/team_vectors.hpp"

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

// Calls body(begin, end) over [0, n) in contiguous ranges, on the team for a long vector.
template <class Body>
void vectorRanges(std::size_t n, Body&& body) {
    forEachChunk(n, teamFor(static_cast<std::int64_t>(n), kTeamVectorSerialMax),
                 [&](int, std::size_t begin, std::size_t end) { body(begin, end); });
}

// out[q] for q < count: the sums that body(begin, end, sums) writes for each range of [0, n), added
// in range order, so that the same team size gives the same bits.
template <class Body>
void rangeSums(std::size_t n, std::size_t count, std::vector<double>& partial, double* out, Body&& body) {
    const int chunks = teamFor(static_cast<std::int64_t>(n), kTeamVectorSerialMax);
    partial.assign(static_cast<std::size_t>(chunks) * count, 0.0);
    forEachChunk(n, chunks, [&](int c, std::size_t begin, std::size_t end) {
        body(begin, end, partial.data() + static_cast<std::size_t>(c) * count);
    });
    for (std::size_t q = 0; q < count; ++q) {
        double s = 0.0;
        for (int c = 0; c < chunks; ++c) s += partial[static_cast<std::size_t>(c) * count + q];
        out[q] = s;
    }
}

// y = b - A x over the first `rows` block rows of a (y = A x without b), on the team.
template <int N>
void ownRowsResidual(const BlockPattern<N>& a, std::int32_t rows, const double* b, const double* x,
                     double* y) {
    balancedRows(rows, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            double acc[N];
            for (int e = 0; e < N; ++e) acc[e] = b ? b[static_cast<std::size_t>(i) * N + e] : 0.0;
            for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                const double* blk = a.block(p);
                const double* xj = x + static_cast<std::size_t>(a.colIdx[p]) * N;
                for (int e = 0; e < N; ++e)
                    for (int c = 0; c < N; ++c) acc[e] -= blk[e * N + c] * xj[c];
            }
            double* yi = y + static_cast<std::size_t>(i) * N;
            for (int e = 0; e < N; ++e) yi[e] = b ? acc[e] : -acc[e];
        }
    });
}

// Whether each of the first n entries of x is +0, on the team.
inline bool allPositiveZero(const double* x, std::size_t n) {
    int other = 0;
    vectorRanges(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t e = begin; e < end; ++e)
            if (x[e] != 0.0 || std::signbit(x[e])) {
#pragma omp atomic write
                other = 1;
                return;
            }
    });
    return other == 0;
}

// y = b - A 0 over the first `rows` block rows, on the team, with no exchange: b where it is not
// zero, the products with +0 subtracted from a zero of b as ownRowsResidual does (their signs give
// the zero's). A matrix with a non-finite block fails a solve either way.
template <int N>
void zeroStartResidual(const BlockPattern<N>& a, std::int32_t rows, const double* b, double* y) {
    balancedRows(rows, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i)
            for (int e = 0; e < N; ++e) {
                double acc = b[static_cast<std::size_t>(i) * N + e];
                if (acc == 0.0)
                    for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
                        for (int c = 0; c < N; ++c) acc -= a.block(p)[e * N + c] * 0.0;
                y[static_cast<std::size_t>(i) * N + e] = acc;
            }
    });
}

// y = A x over the ranks with the ghosts of x exchanged in `expanded` (own cells then ghosts).
template <int N>
void exchangedProduct(const GhostExchange& exchange, const BlockPattern<N>& a, const double* b,
                      const double* x, double* y, std::vector<double>& expanded) {
    const std::size_t own = static_cast<std::size_t>(exchange.ownedCount()) * N;
    expanded.resize(own + static_cast<std::size_t>(exchange.ghostCount()) * N);
    vectorRanges(own, [&](std::size_t begin, std::size_t end) {
        std::copy(x + begin, x + end, expanded.begin() + static_cast<std::ptrdiff_t>(begin));
    });
    exchange.exchange(expanded, N);
    ownRowsResidual<N>(a, exchange.ownedCount(), b, expanded.data(), y);
}

}  // namespace rankdetail

template <int N>
struct RankCpr<N>::Hypre {
    HYPRE_IJMatrix matrix = nullptr;
    HYPRE_IJVector rhs = nullptr, solution = nullptr;
    HYPRE_Solver amg = nullptr;
    std::unique_ptr<AmgTeamCycle> cycle;  // the V-cycle on amg's levels
    HYPRE_BigInt lower = 0, upper = -1;
    std::vector<HYPRE_BigInt> rows;     // the own rows' global numbers
    std::vector<HYPRE_BigInt> columns;  // the global column of each own-row block
    std::vector<HYPRE_Int> counts;      // blocks per own row
    std::vector<double> values;

    ~Hypre() {
        if (amg) HYPRE_BoomerAMGDestroy(amg);
        if (matrix) HYPRE_IJMatrixDestroy(matrix);
        if (rhs) HYPRE_IJVectorDestroy(rhs);
        if (solution) HYPRE_IJVectorDestroy(solution);
    }
    HYPRE_ParCSRMatrix parMatrix() const {
        HYPRE_ParCSRMatrix m = nullptr;
        rankdetail::checkHypre(HYPRE_IJMatrixGetObject(matrix, reinterpret_cast<void**>(&m)),
                               "matrix object");
        return m;
    }
    HYPRE_ParVector parVector(HYPRE_IJVector v) const {
        HYPRE_ParVector p = nullptr;
        rankdetail::checkHypre(HYPRE_IJVectorGetObject(v, reinterpret_cast<void**>(&p)), "vector object");
        return p;
    }
    std::vector<HYPRE_Int> slots;  // each own-row block's entry in the assembled matrix's parts
    bool inPlace = false;          // every rank writes its entries at their slots
    // Collective. Writes the own rows' entries (one per block of the own rows) into the assembled
    // matrix: the first time through the IJ interface (whose assembly every rank joins), then in
    // place at the entries' slots, once every rank found all of its own.
    void setEntries(const std::vector<double>& entries) {
        using rankdetail::checkHypre;
        if (inPlace) {
            writeParCsrValues(parMatrix(), slots, entries.data());
            return;
        }
        checkHypre(HYPRE_IJMatrixInitialize(matrix), "matrix start");
        if (!rows.empty())
            checkHypre(HYPRE_IJMatrixSetValues(matrix, static_cast<HYPRE_Int>(rows.size()), counts.data(),
                                               rows.data(), columns.data(), entries.data()),
                       "matrix rows");
        checkHypre(HYPRE_IJMatrixAssemble(matrix), "matrix assembly");
        slots = parCsrSlots(parMatrix(), lower, counts, columns);
        inPlace = allRanks(!slots.empty() || columns.empty());
    }
};

template <int N>
RankCpr<N>::RankCpr(const GhostExchange& exchange) : exchange_(exchange) {
    if (!launchedByMpirun()) throw std::logic_error("the rank solver needs the ranks mpirun starts");
}

template <int N>
RankCpr<N>::~RankCpr() = default;

template <int N>
bool RankCpr<N>::samePattern(const BlockPattern<N>& a) const {
    const std::int32_t own = exchange_.ownedCount();
    if (rowPtr_.size() != static_cast<std::size_t>(own) + 1 ||
        !std::equal(rowPtr_.begin(), rowPtr_.end(), a.rowPtr.begin()))
        return false;
    return std::equal(colIdx_.begin(), colIdx_.end(), a.colIdx.begin());
}

// The own rows' pattern, the own-column part the ILU factorises and the pressure matrix's columns.
template <int N>
void RankCpr<N>::takePattern(const BlockPattern<N>& a) {
    const std::int32_t own = exchange_.ownedCount(), ghosts = exchange_.ghostCount();
    rowPtr_.assign(a.rowPtr.begin(), a.rowPtr.begin() + own + 1);
    colIdx_.assign(a.colIdx.begin(), a.colIdx.begin() + rowPtr_.back());
    inner_ = BlockPattern<N>{};
    inner_.rows = own;
    inner_.rowPtr.assign(1, 0);
    innerSource_.clear();
    for (std::int32_t i = 0; i < own; ++i) {
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            if (a.colIdx[p] >= own) continue;
            if (a.colIdx[p] == i) inner_.diagPos.push_back(inner_.blocks());
            inner_.colIdx.push_back(a.colIdx[p]);
            innerSource_.push_back(p);
        }
        inner_.rowPtr.push_back(inner_.blocks());
    }
    inner_.values.resize(innerSource_.size() * N * N);
    iluSchedule_ = IluSchedule{};

    // The pressure matrix of all ranks in hypre's parallel CSR form, on this pattern.
    hypre_.reset();
    auto h = std::make_unique<Hypre>();
    const std::int64_t first = rankdetail::firstRow(own);
    h->lower = static_cast<HYPRE_BigInt>(first);
    h->upper = static_cast<HYPRE_BigInt>(first + own - 1);
    std::vector<double> global(static_cast<std::size_t>(own + ghosts), 0.0);
    for (std::int32_t i = 0; i < own; ++i) global[i] = static_cast<double>(first + i);
    exchange_.exchange(global, 1);
    h->rows.resize(own);
    h->counts.resize(own);
    h->columns.resize(colIdx_.size());
    std::vector<HYPRE_Int> diagonal(own, 0), offDiagonal(own, 0);
    for (std::int32_t i = 0; i < own; ++i) {
        h->rows[i] = h->lower + i;
        h->counts[i] = a.rowPtr[i + 1] - a.rowPtr[i];
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
            const std::int32_t c = a.colIdx[p];
            h->columns[p] = static_cast<HYPRE_BigInt>(c < own ? first + c : global[c]);
            ++(c < own ? diagonal : offDiagonal)[i];
        }
    }
    using rankdetail::checkHypre;
    checkHypre(HYPRE_IJMatrixCreate(MPI_COMM_WORLD, h->lower, h->upper, h->lower, h->upper, &h->matrix),
               "matrix");
    checkHypre(HYPRE_IJMatrixSetObjectType(h->matrix, HYPRE_PARCSR), "matrix type");
    checkHypre(HYPRE_IJMatrixSetDiagOffdSizes(h->matrix, diagonal.data(), offDiagonal.data()), "row sizes");
    for (HYPRE_IJVector* v : {&h->rhs, &h->solution}) {
        checkHypre(HYPRE_IJVectorCreate(MPI_COMM_WORLD, h->lower, h->upper, v), "vector");
        checkHypre(HYPRE_IJVectorSetObjectType(*v, HYPRE_PARCSR), "vector type");
        checkHypre(HYPRE_IJVectorInitialize(*v), "vector start");
        checkHypre(HYPRE_IJVectorAssemble(*v), "vector assembly");
    }
    h->values.resize(own);
    hypre_ = std::move(h);
}

template <int N>
void RankCpr<N>::setup(const BlockPattern<N>& a, bool reuseHierarchy) {
    const ProfileTimer whole("rank.setup");
    const std::int32_t own = exchange_.ownedCount(), ghosts = exchange_.ghostCount();
    if (a.rows < own || a.diagPos.size() < static_cast<std::size_t>(own))
        throw std::invalid_argument("rank solver: the matrix has fewer rows than the rank's own cells");
    // Every rank rebuilds when any rank's pattern changed: the pressure matrix is made collectively.
    std::optional<ProfileTimer> check(std::in_place, "rank.pattern_check");
    const bool same = allRanks(hypre_ != nullptr && samePattern(a));
    check.reset();
    if (!same) {
        const ProfileTimer timer("rank.pattern");
        takePattern(a);
    }
    a_ = &a;
    Hypre& h = *hypre_;

    // Quasi-IMPES weights (row 0 of each diagonal block's inverse, so that the weighted row's
    // diagonal couples pressure alone), the pressure matrix's entries and the ILU's own blocks.
    weights_.resize(static_cast<std::size_t>(own) * N);
    pressure_.resize(colIdx_.size());
    std::optional<ProfileTimer> stage(std::in_place, "rank.weights");
    parallelRows(own, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        double inverse[N * N];
        for (std::int32_t i = begin; i < end; ++i) {
            invertBlock<N>(a.block(a.diagPos[i]), inverse);
            double* w = weights_.data() + static_cast<std::size_t>(i) * N;
            std::copy_n(inverse, N, w);
            for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
                const double* blk = a.block(p);
                double v = 0.0;
                for (int r = 0; r < N; ++r) v += w[r] * blk[r * N];
                pressure_[p] = v;
            }
            for (std::int32_t q = inner_.rowPtr[i]; q < inner_.rowPtr[i + 1]; ++q)
                std::copy_n(a.block(innerSource_[q]), N * N, inner_.block(q));
        }
    });
    stage.emplace("rank.ilu_setup");
    factorBlockIlu0<N>(ilu_, iluSchedule_, inner_);
    stage.emplace("rank.hypre_values");
    h.setEntries(pressure_);
    stage.reset();

    keptHierarchy_ = same && reuseHierarchy && h.amg != nullptr;
    if (!keptHierarchy_) {
        const ProfileTimer timer("rank.amg_setup");
        using rankdetail::checkHypre;
        h.cycle.reset();
        if (h.amg) HYPRE_BoomerAMGDestroy(h.amg);
        h.amg = nullptr;
        checkHypre(HYPRE_BoomerAMGCreate(&h.amg), "AMG");
        // One V-cycle per application: the pressure stage of a preconditioner, not a solve.
        HYPRE_BoomerAMGSetMaxIter(h.amg, 1);
        HYPRE_BoomerAMGSetTol(h.amg, 0.0);
        HYPRE_BoomerAMGSetPrintLevel(h.amg, 0);
        HYPRE_BoomerAMGSetCoarsenType(h.amg, 10);  // HMIS: fit for parallel coarsening
        HYPRE_BoomerAMGSetInterpType(h.amg, 6);    // extended+i interpolation
        HYPRE_BoomerAMGSetPMaxElmts(h.amg, 4);
        HYPRE_BoomerAMGSetRelaxType(h.amg, 6);  // hybrid Gauss-Seidel (AmgTeamCycle sweeps its own)
        HYPRE_BoomerAMGSetStrongThreshold(h.amg, 0.5);
        // Aggressive coarsening on the first level: half the hierarchy and a V-cycle about a quarter
        // cheaper for a few more iterations; the restriction kept as its own matrix, so that the
        // V-cycle's restriction is a plain product.
        HYPRE_BoomerAMGSetAggNumLevels(h.amg, 1);
        HYPRE_BoomerAMGSetKeepTranspose(h.amg, 1);
        // The V-cycle is the rank's own (AmgTeamCycle), which solves the coarsest level by its own
        // factors on every rank: hypre stops coarsening at a level that small and sets up no direct
        // solve of it.
        HYPRE_BoomerAMGSetMaxCoarseSize(h.amg, AmgTeamCycle::kDirectRowsMax);
        HYPRE_BoomerAMGSetCycleRelaxType(h.amg, 6, 3);
        checkHypre(HYPRE_BoomerAMGSetup(h.amg, h.parMatrix(), h.parVector(h.rhs), h.parVector(h.solution)),
                   "AMG set-up");
        h.cycle = std::make_unique<AmgTeamCycle>(h.amg);
    }
    expanded_.resize(static_cast<std::size_t>(own + ghosts) * N);
    product_.resize(static_cast<std::size_t>(own) * N);
    second_.resize(static_cast<std::size_t>(own) * N);
    pressureRhs_.resize(static_cast<std::size_t>(own));
}

template <int N>
typename RankCpr<N>::Storage RankCpr<N>::storage() const {
    Storage s;
    StorageBytes& c = s.copies;
    c += vectorStorage(rowPtr_);
    c += vectorStorage(colIdx_);
    c += vectorStorage(innerSource_);
    c += vectorStorage(weights_);
    for (const BlockPattern<N>* m : {&inner_, &ilu_}) {
        c += vectorStorage(m->rowPtr);
        c += vectorStorage(m->colIdx);
        c += vectorStorage(m->diagPos);
        c += vectorStorage(m->values);
    }
    c += iluScheduleStorage(iluSchedule_);
    for (const auto* v : {&pressure_, &expanded_, &product_, &second_, &pressureRhs_}) c += vectorStorage(*v);
    for (const auto* v : {&krylov.expanded, &krylov.r, &krylov.h, &krylov.g, &krylov.cs, &krylov.sn,
                          &krylov.coefficients, &krylov.y, &krylov.partial})
        c += vectorStorage(*v);
    for (const auto* list : {&krylov.basis, &krylov.directions})
        for (const RankFgmresWork::Column& v : *list) c += vectorStorage(v);
    c += vectorStorage(krylov.basisColumns);
    if (hypre_) {
        const Hypre& h = *hypre_;
        c += vectorStorage(h.rows);
        c += vectorStorage(h.columns);
        c += vectorStorage(h.counts);
        c += vectorStorage(h.values);
        c += vectorStorage(h.slots);
        if (h.cycle) c += StorageBytes{h.cycle->bytes(), h.cycle->bytes()};
        // hypre's pressure matrix and its two vectors.
        const std::int64_t vectors = 2 * static_cast<std::int64_t>(h.rows.size() * sizeof(HYPRE_Complex));
        const std::int64_t matrix = (h.matrix ? parCsrBytes(h.parMatrix()) : 0) + vectors;
        c += StorageBytes{matrix, matrix};
        const std::int64_t levels = amgHierarchyBytes(h.amg);
        s.hierarchy = StorageBytes{levels, levels};
    }
    return s;
}

template <int N>
void RankCpr<N>::noteIterations(std::int32_t iterations) {
    if (!keptHierarchy_) freshIterations_ = iterations;
    lastIterations_ = iterations;
}

template <int N>
bool RankCpr<N>::hierarchyServes() const {
    if (freshIterations_ < 0 || lastIterations_ < 0) return false;
    return static_cast<double>(lastIterations_) <=
           kKeptIterationsGrowth * std::max<std::int32_t>(freshIterations_, 1);
}

template <int N>
void RankCpr<N>::apply(const double* r, double* z) {
    if (!a_ || !hypre_ || !hypre_->cycle) throw std::logic_error("rank solver: apply before setup");
    const std::int32_t own = exchange_.ownedCount();
    Hypre& h = *hypre_;
    // Pressure stage: the weighted residual through one V-cycle.
    parallelRows(own, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            const double* w = weights_.data() + static_cast<std::size_t>(i) * N;
            double v = 0.0;
            for (int c = 0; c < N; ++c) v += w[c] * r[static_cast<std::size_t>(i) * N + c];
            pressureRhs_[i] = v;
        }
    });
    {
        const ProfileTimer timer("rank.vcycle");
        h.cycle->apply(pressureRhs_.data(), h.values.data());
    }

    // Second stage on what the pressure correction leaves: z = t + ILU^-1 (r - A t). The exchange
    // writes every ghost's values.
    parallelRows(own, blockRowsSerialMax(), [&](std::int32_t begin, std::int32_t end) {
        for (std::int32_t i = begin; i < end; ++i) {
            double* t = expanded_.data() + static_cast<std::size_t>(i) * N;
            t[0] = h.values[i];
            for (int c = 1; c < N; ++c) t[c] = 0.0;
        }
    });
    exchange_.exchange(expanded_, N);
    {
        const ProfileTimer timer("rank.cpr_product");
        rankdetail::ownRowsResidual<N>(*a_, own, r, expanded_.data(), product_.data());
    }
    {
        const ProfileTimer timer("rank.ilu_apply");
        applyBlockIlu0<N>(ilu_, iluSchedule_, product_.data(), second_.data());
    }
    rankdetail::vectorRanges(second_.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) z[k] = expanded_[k] + second_[k];
    });
}

template <int N>
void rankMultiply(const GhostExchange& exchange, const BlockPattern<N>& a, const double* x, double* y,
                  std::vector<double>& work) {
    rankdetail::exchangedProduct<N>(exchange, a, nullptr, x, y, work);
}

template <int N>
RankSolveResult rankFgmres(const GhostExchange& exchange, const BlockPattern<N>& a, RankCpr<N>& precond,
                           const double* b, double* x, double tolerance, std::int32_t maxIterations,
                           std::int32_t restart) {
    const ProfileTimer whole("rank.fgmres");
    using rankdetail::rangeSums;
    using rankdetail::vectorRanges;
    if (a.rows < exchange.ownedCount())
        throw std::invalid_argument("rank solver: the matrix has fewer rows than the rank's own cells");
    const std::size_t n = static_cast<std::size_t>(exchange.ownedCount()) * N;
    const std::int32_t m = std::max<std::int32_t>(1, restart);
    RankFgmresWork& k = precond.krylov;
    k.r.resize(n);
    // One vector a column, added as a cycle first reaches it and kept for the next calls: no growth
    // copies the basis, and its pages are mapped by the team that first writes them. A column's
    // values never carry from one call to the next.
    const auto columns = [&](std::size_t count) {
        for (auto [list, size] : {std::pair{&k.basis, count + 1}, std::pair{&k.directions, count}}) {
            if (!list->empty() && list->front().size() != n) list->clear();
            while (list->size() < size) list->emplace_back(n);
        }
        k.basisColumns.resize(k.basis.size());
        for (std::size_t q = 0; q < k.basis.size(); ++q) k.basisColumns[q] = k.basis[q].data();
    };
    columns(1);
    k.h.assign(static_cast<std::size_t>((m + 1) * m), 0.0);
    k.g.resize(m + 1);
    k.cs.resize(m);
    k.sn.resize(m);
    double* h = k.h.data();
    // The sum over all ranks of the entries' products, each rank's own in range order.
    auto dot = [&](const double* u, const double* v) {
        double s = 0.0;
        rangeSums(n, 1, k.partial, &s, [&](std::size_t begin, std::size_t end, double* out) {
            double t = 0.0;
            for (std::size_t e = begin; e < end; ++e) t += u[e] * v[e];
            out[0] = t;
        });
        return sumOverRanks(s);
    };
    RankSolveResult out;
    const double bnorm = std::sqrt(dot(b, b));
    if (bnorm == 0.0) {
        vectorRanges(n, [&](std::size_t begin, std::size_t end) { std::fill(x + begin, x + end, 0.0); });
        out.converged = true;
        return out;
    }
    // A start from zero on every rank (the Newton update's) needs neither the ghosts nor the products.
    bool zeroStart = allRanks(rankdetail::allPositiveZero(x, n));
    while (true) {
        std::optional<ProfileTimer> start(std::in_place, "rank.fgmres_residual");
        if (zeroStart)
            rankdetail::zeroStartResidual<N>(a, exchange.ownedCount(), b, k.r.data());
        else
            rankdetail::exchangedProduct<N>(exchange, a, b, x, k.r.data(), k.expanded);
        zeroStart = false;
        const double beta = std::sqrt(dot(k.r.data(), k.r.data()));
        start.reset();
        out.residual = beta / bnorm;
        if (out.residual <= tolerance || out.iterations >= maxIterations) break;
        vectorRanges(n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t e = begin; e < end; ++e) k.basis[0][e] = k.r[e] / beta;
        });
        std::fill(k.g.begin(), k.g.end(), 0.0);
        k.g[0] = beta;
        std::int32_t j = 0;
        for (; j < m && out.iterations < maxIterations; ++j) {
            columns(static_cast<std::size_t>(j) + 1);
            double* zj = k.directions[j].data();
            double* w = k.basis[j + 1].data();
            {
                const ProfileTimer timer("rank.cpr_apply");
                precond.apply(k.basis[j].data(), zj);
            }
            std::optional<ProfileTimer> stage(std::in_place, "rank.fgmres_operator");
            rankdetail::exchangedProduct<N>(exchange, a, nullptr, zj, w, k.expanded);
            stage.emplace("rank.fgmres_orthogonalise");
            // Classical Gram-Schmidt twice, each pass's inner products reduced together.
            const std::size_t terms = static_cast<std::size_t>(j) + 1;
            k.coefficients.resize(terms);
            for (int pass = 0; pass < 2; ++pass) {
                rangeSums(n, terms, k.partial, k.coefficients.data(),
                          [&](std::size_t begin, std::size_t end, double* sums) {
                              for (std::size_t q = 0; q < terms; ++q) {
                                  const double* vq = k.basisColumns[q];
                                  double t = 0.0;
                                  for (std::size_t e = begin; e < end; ++e) t += vq[e] * w[e];
                                  sums[q] = t;
                              }
                          });
                sumOverRanks(k.coefficients);
                vectorRanges(n, [&](std::size_t begin, std::size_t end) {
                    for (std::size_t e = begin; e < end; ++e) {
                        double t = w[e];
                        for (std::size_t q = 0; q < terms; ++q) t -= k.coefficients[q] * k.basisColumns[q][e];
                        w[e] = t;
                    }
                });
                for (std::size_t q = 0; q < terms; ++q) h[q * m + j] += k.coefficients[q];
            }
            const double wnorm = std::sqrt(dot(w, w));
            stage.reset();
            h[(j + 1) * m + j] = wnorm;
            if (wnorm > 0.0) {
                vectorRanges(n, [&](std::size_t begin, std::size_t end) {
                    for (std::size_t e = begin; e < end; ++e) w[e] /= wnorm;
                });
            }
            for (std::int32_t q = 0; q < j; ++q) {
                const double t = k.cs[q] * h[q * m + j] + k.sn[q] * h[(q + 1) * m + j];
                h[(q + 1) * m + j] = -k.sn[q] * h[q * m + j] + k.cs[q] * h[(q + 1) * m + j];
                h[q * m + j] = t;
            }
            const double d = std::hypot(h[j * m + j], h[(j + 1) * m + j]);
            k.cs[j] = d == 0.0 ? 1.0 : h[j * m + j] / d;
            k.sn[j] = d == 0.0 ? 0.0 : h[(j + 1) * m + j] / d;
            h[j * m + j] = d;
            h[(j + 1) * m + j] = 0.0;
            k.g[j + 1] = -k.sn[j] * k.g[j];
            k.g[j] = k.cs[j] * k.g[j];
            ++out.iterations;
            if (std::fabs(k.g[j + 1]) / bnorm <= tolerance || wnorm == 0.0) {
                ++j;
                break;
            }
        }
        // x += Z y with H y = g on the first j rows.
        const ProfileTimer timer("rank.fgmres_update");
        k.y.assign(static_cast<std::size_t>(j), 0.0);
        for (std::int32_t q = j - 1; q >= 0; --q) {
            double s = k.g[q];
            for (std::int32_t c = q + 1; c < j; ++c) s -= h[q * m + c] * k.y[c];
            k.y[q] = s / h[q * m + q];
        }
        vectorRanges(n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t e = begin; e < end; ++e) {
                double t = x[e];
                for (std::int32_t q = 0; q < j; ++q) t += k.y[q] * k.directions[q][e];
                x[e] = t;
            }
        });
        std::fill(k.h.begin(), k.h.end(), 0.0);
    }
    out.converged = out.residual <= tolerance;
    return out;
}

}  // namespace zan::parallel

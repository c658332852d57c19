// hypre's internal headers give the level arrays of a hierarchy and the parallel CSR parts, which its
// public interface does not.
#include "parallel/rank_solver_levels.hpp"

#include <_hypre_parcsr_ls.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "core/thread_range.hpp"
#include "solvers/team_vectors.hpp"

namespace zan::parallel {

namespace {

hypre_ParCSRMatrix* parCsr(void* m) {
    return static_cast<hypre_ParCSRMatrix*>(m);
}

// The package is built on first use and stays with the matrix. Building it takes messages between
// the ranks, so the ranks of the matrix have to reach this call together.
hypre_ParCSRCommPkg* commPackage(hypre_ParCSRMatrix* m) {
    if (hypre_ParCSRMatrixCommPkg(m) == nullptr) hypre_MatvecCommPkgCreate(m);
    return hypre_ParCSRMatrixCommPkg(m);
}

// The send map lists the own rows of one neighbour after those of another, so the start past the
// last neighbour is the total. With starts 0, 3, 5 for two neighbours the count is 5.
HYPRE_Int sharedCount(hypre_ParCSRCommPkg* pkg) {
    return hypre_ParCSRCommPkgSendMapStart(pkg, hypre_ParCSRCommPkgNumSends(pkg));
}

// Creating the handle posts the messages and destroying it waits for them, so `from` must stay
// unchanged and `to` unread until the return. Job 1 carries own values to the ranks that hold them
// as off-rank columns; job 2 runs the same routes backwards.
void communicate(int job, hypre_ParCSRCommPkg* pkg, double* from, double* to) {
    hypre_ParCSRCommHandle* handle = hypre_ParCSRCommHandleCreate(job, pkg, from, to);
    if (handle != nullptr && hypre_ParCSRCommHandleDestroy(handle) != 0)
        throw std::runtime_error("hypre: a level's messages failed");
}

// The other ranks' values of x at the off-rank columns of m, into `ghosts`.
void exchangeGhosts(hypre_ParCSRMatrix* m, const double* x, std::vector<double>& send,
                    std::vector<double>& ghosts) {
    hypre_ParCSRCommPkg* pkg = commPackage(m);
    const HYPRE_Int shared = sharedCount(pkg);
    send.resize(static_cast<std::size_t>(shared));
    // Packed in send map order, which the receiving ranks rely on. A row that two neighbours need
    // is packed twice.
    for (HYPRE_Int j = 0; j < shared; ++j) send[j] = x[hypre_ParCSRCommPkgSendMapElmt(pkg, j)];
    ghosts.resize(static_cast<std::size_t>(hypre_CSRMatrixNumCols(hypre_ParCSRMatrixOffd(m))));
    communicate(1, pkg, send.data(), ghosts.data());
}

// Calls body(begin, end) over the rows [0, n) in contiguous ranges, on the team for many rows.
template <class Body>
void rowRanges(HYPRE_Int n, Body&& body) {
    // A negative count would turn into a huge unsigned one, so it becomes an empty range.
    const auto count = static_cast<std::size_t>(n > 0 ? n : 0);
    forEachChunk(count, teamFor(static_cast<std::int64_t>(count), kTeamVectorSerialMax),
                 [&](int, std::size_t begin, std::size_t end) {
                     body(static_cast<HYPRE_Int>(begin), static_cast<HYPRE_Int>(end));
                 });
}

// y[i] = the row i of m times x, over m's rows on the team.
void rowProducts(const hypre_CSRMatrix* m, const double* x, double* y) {
    // Each range writes only its own y[i], so the threads need no locking. y is overwritten, not
    // added to, and must not overlap x.
    const HYPRE_Int* start = hypre_CSRMatrixI(m);
    const HYPRE_Int* column = hypre_CSRMatrixJ(m);
    const HYPRE_Complex* value = hypre_CSRMatrixData(m);
    rowRanges(hypre_CSRMatrixNumRows(m), [&](HYPRE_Int begin, HYPRE_Int end) {
        for (HYPRE_Int i = begin; i < end; ++i) {
            double s = 0.0;
            for (HYPRE_Int p = start[i]; p < start[i + 1]; ++p) s += value[p] * x[column[p]];
            y[i] = s;
        }
    });
}

double* vectorValues(hypre_ParVector* v) {
    return hypre_VectorData(hypre_ParVectorLocalVector(v));
}

}  // namespace

// Finds where each given entry lies in the matrix's value arrays, so that new values can later be
// written without searching. `columns` holds the global columns row after row, counts[i] of them
// for row i. A slot q >= 0 is a position in the diagonal part, and -1 - q one in the off-rank
// part. An entry the matrix lacks, or counts that don't fit, give an empty result.
std::vector<HYPRE_Int> parCsrSlots(HYPRE_ParCSRMatrix matrix, HYPRE_BigInt lower,
                                   const std::vector<HYPRE_Int>& counts,
                                   const std::vector<HYPRE_BigInt>& columns) {
    auto* m = reinterpret_cast<hypre_ParCSRMatrix*>(matrix);
    const hypre_CSRMatrix *diag = hypre_ParCSRMatrixDiag(m), *offd = hypre_ParCSRMatrixOffd(m);
    const auto rows = static_cast<HYPRE_Int>(counts.size());
    if (hypre_CSRMatrixNumRows(diag) != rows) return {};
    const HYPRE_Int *dStart = hypre_CSRMatrixI(diag), *dColumn = hypre_CSRMatrixJ(diag);
    const HYPRE_Int *oStart = hypre_CSRMatrixI(offd), *oColumn = hypre_CSRMatrixJ(offd);
    const HYPRE_BigInt* offdGlobal = hypre_ParCSRMatrixColMapOffd(m);
    const bool offRank = hypre_CSRMatrixNumCols(offd) > 0;
    std::vector<HYPRE_Int> slots(columns.size());
    std::size_t p = 0;
    for (HYPRE_Int i = 0; i < rows; ++i) {
        for (HYPRE_Int k = 0; k < counts[static_cast<std::size_t>(i)]; ++k, ++p) {
            // Checked before the read below, because the counts may add up to more than the
            // columns given.
            if (p >= columns.size()) return {};
            const HYPRE_BigInt global = columns[p];
            HYPRE_Int found = -1;
            // The own columns are taken to be the same global range as the own rows. With lower =
            // 10 and 4 rows, column 12 is local column 2 of the diagonal part, while 14 is looked
            // up in the off-rank part.
            if (global >= lower && global < lower + rows) {
                // A plain scan of the row, so the order in which its columns are stored does not
                // matter.
                for (HYPRE_Int q = dStart[i]; q < dStart[i + 1] && found < 0; ++q)
                    if (dColumn[q] == global - lower) found = q;
                if (found < 0) return {};
                slots[p] = found;
            } else {
                // Off-rank columns are stored as compressed indices, so each is translated through
                // the column map before comparing. The map is read only if there are such columns.
                if (offRank)
                    for (HYPRE_Int q = oStart[i]; q < oStart[i + 1] && found < 0; ++q)
                        if (offdGlobal[oColumn[q]] == global) found = q;
                if (found < 0) return {};
                // The shift by one keeps position 0 apart from the diagonal part's 0: off-rank
                // position 0 becomes -1, position 4 becomes -5.
                slots[p] = -1 - found;
            }
        }
    }
    // Columns left over mean that the counts and the columns do not describe the same rows.
    if (p != columns.size()) return {};
    return slots;
}

// Overwrites values in place and leaves the sparsity pattern alone; matrix entries without a slot
// keep their old value. `entries` must follow the order of the columns given to parCsrSlots, and
// the slots must come from a matrix of the same pattern. Slots must not repeat, since the ranges
// store without locking.
void writeParCsrValues(HYPRE_ParCSRMatrix matrix, const std::vector<HYPRE_Int>& slots,
                       const double* entries) {
    auto* m = reinterpret_cast<hypre_ParCSRMatrix*>(matrix);
    HYPRE_Complex* diagValue = hypre_CSRMatrixData(hypre_ParCSRMatrixDiag(m));
    HYPRE_Complex* offdValue = hypre_CSRMatrixData(hypre_ParCSRMatrixOffd(m));
    forEachChunk(slots.size(), teamFor(static_cast<std::int64_t>(slots.size()), kTeamVectorSerialMax),
                 [&](int, std::size_t begin, std::size_t end) {
                     for (std::size_t p = begin; p < end; ++p) {
                         const HYPRE_Int s = slots[p];
                         if (s >= 0)
                             diagValue[s] = entries[p];
                         else
                             offdValue[-1 - s] = entries[p];
                     }
                 });
}

// Collects pointers into a hierarchy that hypre has already set up. The matrices and the coarse
// vectors stay hypre's, so the solver must outlive this object and must not be set up again under
// it. A null solver counts as no levels and throws.
AmgTeamCycle::AmgTeamCycle(HYPRE_Solver solver) {
    auto* amg = reinterpret_cast<hypre_ParAMGData*>(solver);
    const HYPRE_Int count = amg ? hypre_ParAMGDataNumLevels(amg) : 0;
    if (count < 1) throw std::logic_error("AMG cycle: the hierarchy has no levels");
    levels_.resize(static_cast<std::size_t>(count));
    for (HYPRE_Int l = 0; l < count; ++l) {
        Level& level = levels_[static_cast<std::size_t>(l)];
        level.a = hypre_ParAMGDataAArray(amg)[l];
        // The interpolation at l links level l to l + 1, so the last level has none.
        if (l + 1 < count) {
            hypre_ParCSRMatrix* p = hypre_ParAMGDataPArray(amg)[l];
            // restrict() multiplies by the stored transposes. A missing off-rank transpose is
            // accepted only where the interpolation has no off-rank columns, as there is then
            // nothing to multiply.
            if (hypre_ParCSRMatrixDiagT(p) == nullptr ||
                (hypre_ParCSRMatrixOffdT(p) == nullptr &&
                 hypre_CSRMatrixNumCols(hypre_ParCSRMatrixOffd(p)) > 0))
                throw std::logic_error("AMG cycle: the interpolations' transposes are not kept");
            level.p = p;
        }
        // Level 0 gets its right-hand side and solution from the caller in apply(); the coarser
        // levels use hypre's own vectors.
        if (l > 0) {
            level.b = vectorValues(hypre_ParAMGDataFArray(amg)[l]);
            level.x = vectorValues(hypre_ParAMGDataUArray(amg)[l]);
        }
        const auto rows =
            static_cast<std::size_t>(hypre_CSRMatrixNumRows(hypre_ParCSRMatrixDiag(parCsr(level.a))));
        level.r.resize(rows);
        level.old.resize(rows);
    }
    // Needs the filled level list, as it reads the last one.
    factorCoarsest();
}

// Gathers the coarsest matrix densely on every rank and factors it there. The result is built in a
// local and moved into direct_ only at the end, so an early return leaves a default Direct and
// apply() falls back on sweeps. The gathers are collective: all ranks of the level's communicator
// must take part.
void AmgTeamCycle::factorCoarsest() {
    direct_ = Direct{};
    auto* a = parCsr(levels_.back().a);
    const HYPRE_BigInt global = hypre_ParCSRMatrixGlobalNumRows(a);
    // Every rank stores n * n doubles, so the size is bounded. The global row count is the same on
    // all ranks, hence so is this decision.
    if (global < 1 || global > kDirectRowsMax) return;
    const int n = static_cast<int>(global);
    Direct d;
    d.comm = hypre_ParCSRMatrixComm(a);
    int ranks = 0;
    if (MPI_Comm_size(d.comm, &ranks) != MPI_SUCCESS || MPI_Comm_rank(d.comm, &d.rank) != MPI_SUCCESS)
        throw std::runtime_error("AMG cycle: the coarsest level's ranks are not known");
    const hypre_CSRMatrix *diag = hypre_ParCSRMatrixDiag(a), *offd = hypre_ParCSRMatrixOffd(a);
    const int own = hypre_CSRMatrixNumRows(diag);
    d.counts.resize(static_cast<std::size_t>(ranks));
    if (MPI_Allgather(&own, 1, MPI_INT, d.counts.data(), 1, MPI_INT, d.comm) != MPI_SUCCESS)
        throw std::runtime_error("AMG cycle: the coarsest level's row counts were not gathered");
    d.starts.assign(static_cast<std::size_t>(ranks) + 1, 0);
    // Running sums of the row counts, with the total at the end: counts 3, 0, 2 give starts 0, 3,
    // 3, 5. A rank without rows is fine.
    for (int r = 0; r < ranks; ++r) d.starts[r + 1] = d.starts[r] + d.counts[r];
    const auto first = static_cast<int>(hypre_ParCSRMatrixFirstRowIndex(a));
    // hypre numbers the rows of each rank after those of the ranks before it.
    if (d.starts[ranks] != n || d.starts[d.rank] != first)
        throw std::logic_error("AMG cycle: the coarsest level's rows are not in rank order");
    // The own rows, dense, then every rank's.
    std::vector<double> mine(static_cast<std::size_t>(own) * n, 0.0);
    const HYPRE_Int *dStart = hypre_CSRMatrixI(diag), *dColumn = hypre_CSRMatrixJ(diag);
    const HYPRE_Int *oStart = hypre_CSRMatrixI(offd), *oColumn = hypre_CSRMatrixJ(offd);
    const HYPRE_Complex *dValue = hypre_CSRMatrixData(diag), *oValue = hypre_CSRMatrixData(offd);
    const HYPRE_BigInt* offdGlobal = hypre_ParCSRMatrixColMapOffd(a);
    const bool offRank = hypre_CSRMatrixNumCols(offd) > 0;
    for (int i = 0; i < own; ++i) {
        double* row = mine.data() + static_cast<std::size_t>(i) * n;
        // Local columns of the diagonal part count from the rank's first row, so `first` turns
        // them into global ones.
        for (HYPRE_Int q = dStart[i]; q < dStart[i + 1]; ++q) row[first + dColumn[q]] += dValue[q];
        if (offRank)
            for (HYPRE_Int q = oStart[i]; q < oStart[i + 1]; ++q) {
                // A column outside [0, n) would write past the dense row.
                const HYPRE_BigInt c = offdGlobal[oColumn[q]];
                if (c < 0 || c >= n) throw std::logic_error("AMG cycle: a coarsest column outside the level");
                row[c] += oValue[q];
            }
    }
    std::vector<int> valueCounts(static_cast<std::size_t>(ranks)),
        valueStarts(static_cast<std::size_t>(ranks));
    for (int r = 0; r < ranks; ++r) {
        // The same counts and starts in doubles instead of rows. For n = 5 and counts 3, 0, 2 the
        // value counts are 15, 0, 10 and the value starts 0, 15, 15.
        valueCounts[r] = d.counts[r] * n;
        valueStarts[r] = d.starts[r] * n;
    }
    std::vector<double> whole(static_cast<std::size_t>(n) * n);
    if (MPI_Allgatherv(mine.data(), own * n, MPI_DOUBLE, whole.data(), valueCounts.data(), valueStarts.data(),
                       MPI_DOUBLE, d.comm) != MPI_SUCCESS)
        throw std::runtime_error("AMG cycle: the coarsest level was not gathered");
    // Every rank factors the same gathered rows with the same code, so they all hold the same
    // factors and take the same decision on a zero pivot (the level is then swept).
    d.lu.compute(Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
        whole.data(), n, n));
    // The pivots are U's diagonal. The comparison catches zero, and isfinite catches NaN and
    // infinity, since NaN != 0.0 is true.
    const auto pivots = d.lu.matrixLU().diagonal();
    for (int k = 0; k < n; ++k)
        if (!(pivots[k] != 0.0) || !std::isfinite(pivots[k])) return;
    d.rhs.resize(n);
    d.x.resize(n);
    // A positive n is what tells apply() that the factors can be used.
    d.n = n;
    direct_ = std::move(d);
}

// x = A^-1 b on the coarsest level: its right-hand side gathered from every rank, solved by the
// factors, the own rows kept.
void AmgTeamCycle::solveCoarsest(Level& l) {
    // The counts and starts are in rows here, one double each, so the gathered vector has the row
    // order of the factored matrix. Each rank solves the whole system, which saves sending the
    // solution back.
    Direct& d = direct_;
    const int own = d.counts[static_cast<std::size_t>(d.rank)];
    if (MPI_Allgatherv(l.b, own, MPI_DOUBLE, d.rhs.data(), d.counts.data(), d.starts.data(), MPI_DOUBLE,
                       d.comm) != MPI_SUCCESS)
        throw std::runtime_error("AMG cycle: the coarsest level's right-hand side was not gathered");
    d.x = d.lu.solve(d.rhs);
    const double* y = d.x.data();
    std::copy(y + d.starts[static_cast<std::size_t>(d.rank)],
              y + d.starts[static_cast<std::size_t>(d.rank)] + own, l.x);
}

std::int64_t AmgTeamCycle::bytes() const {
    std::size_t values = send_.capacity() + receive_.capacity() +
                         static_cast<std::size_t>(direct_.lu.matrixLU().size()) +
                         static_cast<std::size_t>(direct_.rhs.size() + direct_.x.size());
    // Integers are converted to whole doubles, rounding down: 5 four-byte integers count as 20 / 8
    // = 2.
    values += (static_cast<std::size_t>(direct_.lu.permutationP().size()) + direct_.counts.capacity() +
               direct_.starts.capacity()) *
              sizeof(int) / sizeof(double);
    for (const Level& l : levels_)
        values += l.r.capacity() + l.old.capacity() + l.ghosts.capacity() + l.send.capacity();
    return static_cast<std::int64_t>(values * sizeof(double));
}

// Gauss-Seidel inside each thread's range, Jacobi between ranges and ranks: a row sees the newest
// values of its own range, but those from before the sweep elsewhere. The result therefore depends
// on how the rows are split. With zeroStart the incoming x is ignored and no messages are sent, so
// all ranks must pass the same flag.
void AmgTeamCycle::sweep(Level& l, bool zeroStart, Passes passes) {
    hypre_ParCSRMatrix* a = parCsr(l.a);
    const hypre_CSRMatrix *diag = hypre_ParCSRMatrixDiag(a), *offd = hypre_ParCSRMatrixOffd(a);
    const HYPRE_Int n = hypre_CSRMatrixNumRows(diag);
    double* x = l.x;
    if (zeroStart) {
        l.ghosts.assign(static_cast<std::size_t>(hypre_CSRMatrixNumCols(offd)), 0.0);
    } else {
        // Other threads overwrite x during the sweep, so values outside a range are read from this
        // copy; reading x itself would be a data race.
        rowRanges(
            n, [&](HYPRE_Int begin, HYPRE_Int end) { std::copy(x + begin, x + end, l.old.begin() + begin); });
        exchangeGhosts(a, x, l.send, l.ghosts);
    }
    const HYPRE_Int *dStart = hypre_CSRMatrixI(diag), *dColumn = hypre_CSRMatrixJ(diag);
    const HYPRE_Int *oStart = hypre_CSRMatrixI(offd), *oColumn = hypre_CSRMatrixJ(offd);
    const HYPRE_Complex *dValue = hypre_CSRMatrixData(diag), *oValue = hypre_CSRMatrixData(offd);
    const bool offRank = hypre_CSRMatrixNumCols(offd) > 0;
    const double* b = l.b;
    const double* old = l.old.data();
    const double* ghosts = l.ghosts.data();
    rowRanges(n, [&](HYPRE_Int begin, HYPRE_Int end) {
        // Each range clears its own rows before relaxing, because relax() reads x inside the range
        // even for rows not yet visited.
        if (zeroStart) std::fill(x + begin, x + end, 0.0);
        const auto relax = [&](HYPRE_Int i) {
            double s = b[i], d = 0.0;
            for (HYPRE_Int q = dStart[i]; q < dStart[i + 1]; ++q) {
                const HYPRE_Int c = dColumn[q];
                // The diagonal is picked out wherever it stands in the row, and kept out of the
                // sum.
                if (c == i) {
                    d = dValue[q];
                    continue;
                }
                // Before the sweep, the other threads' rows were zero on a zero start.
                const double v = c >= begin && c < end ? x[c] : (zeroStart ? 0.0 : old[c]);
                s -= dValue[q] * v;
            }
            if (offRank)
                for (HYPRE_Int q = oStart[i]; q < oStart[i + 1]; ++q) s -= oValue[q] * ghosts[oColumn[q]];
            // With b = 4, diagonal 2 and one neighbour of coefficient -1 and value 2, s is 6 and x
            // becomes 3. A row with no diagonal, or a zero one, keeps its x.
            if (d != 0.0) x[i] = s / d;
        };
        // With Both, the backward pass continues from the forward pass's x in the range, while
        // `old` and `ghosts` still hold the values from before the sweep.
        if (passes != Passes::Backward)
            for (HYPRE_Int i = begin; i < end; ++i) relax(i);
        if (passes != Passes::Forward)
            for (HYPRE_Int i = end - 1; i >= begin; --i) relax(i);
    });
}

void AmgTeamCycle::residual(Level& l) {
    hypre_ParCSRMatrix* a = parCsr(l.a);
    // The sweep changed x after its own exchange, or made none, so the ghosts are fetched anew.
    // From here on x is only read, and no copy of it is needed.
    exchangeGhosts(a, l.x, l.send, l.ghosts);
    const hypre_CSRMatrix *diag = hypre_ParCSRMatrixDiag(a), *offd = hypre_ParCSRMatrixOffd(a);
    const HYPRE_Int *dStart = hypre_CSRMatrixI(diag), *dColumn = hypre_CSRMatrixJ(diag);
    const HYPRE_Int *oStart = hypre_CSRMatrixI(offd), *oColumn = hypre_CSRMatrixJ(offd);
    const HYPRE_Complex *dValue = hypre_CSRMatrixData(diag), *oValue = hypre_CSRMatrixData(offd);
    const bool offRank = hypre_CSRMatrixNumCols(offd) > 0;
    rowRanges(hypre_CSRMatrixNumRows(diag), [&](HYPRE_Int begin, HYPRE_Int end) {
        for (HYPRE_Int i = begin; i < end; ++i) {
            double s = l.b[i];
            for (HYPRE_Int q = dStart[i]; q < dStart[i + 1]; ++q) s -= dValue[q] * l.x[dColumn[q]];
            if (offRank)
                for (HYPRE_Int q = oStart[i]; q < oStart[i + 1]; ++q) s -= oValue[q] * l.ghosts[oColumn[q]];
            l.r[i] = s;
        }
    });
}

// coarse.b = P^T fine.r: the own coarse rows from the diagonal part's transpose, the off-rank
// coarse points' sums sent to their owners, which add them in the package's order.
void AmgTeamCycle::restrict(Level& fine, Level& coarse) {
    hypre_ParCSRMatrix* p = parCsr(fine.p);
    // This overwrites coarse.b, so it must come before the other ranks' shares are added below.
    rowProducts(hypre_ParCSRMatrixDiagT(p), fine.r.data(), coarse.b);
    const hypre_CSRMatrix* offdT = hypre_ParCSRMatrixOffdT(p);
    hypre_ParCSRCommPkg* pkg = commPackage(p);
    // One sum for each off-rank coarse point of this rank, zeroed so that it is defined even
    // without a transpose to multiply by.
    receive_.assign(static_cast<std::size_t>(hypre_CSRMatrixNumCols(hypre_ParCSRMatrixOffd(p))), 0.0);
    if (offdT != nullptr && !receive_.empty()) rowProducts(offdT, fine.r.data(), receive_.data());
    const HYPRE_Int shared = sharedCount(pkg);
    send_.assign(static_cast<std::size_t>(shared), 0.0);
    // Job 2 reverses the direction, so the buffers swap roles: receive_ goes out and send_ is
    // filled.
    communicate(2, pkg, receive_.data(), send_.data());
    // Kept on one thread, as a coarse row shared with several ranks occurs several times and each
    // occurrence must be added.
    for (HYPRE_Int j = 0; j < shared; ++j) coarse.b[hypre_ParCSRCommPkgSendMapElmt(pkg, j)] += send_[j];
}

// fine.x += P coarse.x.
void AmgTeamCycle::interpolateAdd(Level& coarse, Level& fine) {
    hypre_ParCSRMatrix* p = parCsr(fine.p);
    // The interpolation's columns are coarse points, so the ghosts are coarse values, held in the
    // buffers that restrict() also uses.
    exchangeGhosts(p, coarse.x, send_, receive_);
    const hypre_CSRMatrix *diag = hypre_ParCSRMatrixDiag(p), *offd = hypre_ParCSRMatrixOffd(p);
    const HYPRE_Int *dStart = hypre_CSRMatrixI(diag), *dColumn = hypre_CSRMatrixJ(diag);
    const HYPRE_Int *oStart = hypre_CSRMatrixI(offd), *oColumn = hypre_CSRMatrixJ(offd);
    const HYPRE_Complex *dValue = hypre_CSRMatrixData(diag), *oValue = hypre_CSRMatrixData(offd);
    const bool offRank = hypre_CSRMatrixNumCols(offd) > 0;
    const double* c = coarse.x;
    const double* ghosts = receive_.data();
    double* x = fine.x;
    rowRanges(hypre_CSRMatrixNumRows(diag), [&](HYPRE_Int begin, HYPRE_Int end) {
        for (HYPRE_Int i = begin; i < end; ++i) {
            double s = x[i];
            for (HYPRE_Int q = dStart[i]; q < dStart[i + 1]; ++q) s += dValue[q] * c[dColumn[q]];
            if (offRank)
                for (HYPRE_Int q = oStart[i]; q < oStart[i + 1]; ++q) s += oValue[q] * ghosts[oColumn[q]];
            x[i] = s;
        }
    });
}

// One V-cycle from a zero guess: whatever x holds on entry is ignored. b and x hold the own rows
// of the finest level and must not overlap. All ranks call it together, and calls on one object
// must not run at the same time, since they share the level vectors and buffers. With a single
// level both loops are skipped and only the coarsest solve runs.
void AmgTeamCycle::apply(const double* b, double* x) {
    Level& finest = levels_.front();
    finest.b = const_cast<double*>(b);  // read only
    finest.x = x;
    const std::size_t last = levels_.size() - 1;
    // Each step fills the next level's right-hand side, so the order is fixed: smooth, take the
    // residual, restrict it.
    for (std::size_t l = 0; l < last; ++l) {
        sweep(levels_[l], true, Passes::Forward);
        residual(levels_[l]);
        restrict(levels_[l], levels_[l + 1]);
    }
    // Without factors the level is swept repeatedly; only the first sweep starts from zero, and
    // the later ones improve on its result.
    if (direct_.n > 0)
        solveCoarsest(levels_[last]);
    else
        for (int k = 0; k < kCoarsestSweeps; ++k) sweep(levels_[last], k == 0, Passes::Both);
    // The test comes before the decrement, so the unsigned index never wraps inside the loop: last
    // = 2 visits 1, then 0.
    for (std::size_t l = last; l-- > 0;) {
        interpolateAdd(levels_[l + 1], levels_[l]);
        // Starts from the corrected x, so zeroStart must be false here or the coarse correction
        // would be lost. The backward order mirrors the forward sweep made on the way down.
        sweep(levels_[l], false, Passes::Backward);
    }
}

}  // namespace zan::parallel

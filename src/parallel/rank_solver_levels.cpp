// hypre's internal headers give the level arrays of a hierarchy, which its public interface does not.
#include "parallel/rank_solver_levels.hpp"

#include <_hypre_parcsr_ls.h>

#include <cstddef>
#include <stdexcept>

#include "core/thread_range.hpp"
#include "solvers/team_vectors.hpp"

namespace zan::parallel {

AmgCoarseLevel amgFirstCoarseLevel(HYPRE_Solver solver) {
    const auto* amg = reinterpret_cast<const hypre_ParAMGData*>(solver);
    AmgCoarseLevel level;
    if (amg == nullptr || hypre_ParAMGDataNumLevels(amg) < 2) return level;
    level.interpolation = reinterpret_cast<HYPRE_ParCSRMatrix>(hypre_ParAMGDataPArray(amg)[0]);
    level.matrix = reinterpret_cast<HYPRE_ParCSRMatrix>(hypre_ParAMGDataAArray(amg)[1]);
    level.rhs = reinterpret_cast<HYPRE_ParVector>(hypre_ParAMGDataFArray(amg)[1]);
    level.solution = reinterpret_cast<HYPRE_ParVector>(hypre_ParAMGDataUArray(amg)[1]);
    return level;
}

double* parVectorValues(HYPRE_ParVector v) {
    return hypre_VectorData(hypre_ParVectorLocalVector(reinterpret_cast<hypre_ParVector*>(v)));
}

namespace {

hypre_ParCSRMatrix* interpolation(const AmgCoarseLevel& level) {
    auto* p = reinterpret_cast<hypre_ParCSRMatrix*>(level.interpolation);
    if (hypre_ParCSRMatrixCommPkg(p) == nullptr) hypre_MatvecCommPkgCreate(p);
    return p;
}

// Calls body(begin, end) over the rows [0, n) in contiguous ranges, on the team for many rows.
template <class Body>
void rowRanges(HYPRE_Int n, Body&& body) {
    const auto count = static_cast<std::size_t>(n > 0 ? n : 0);
    forEachChunk(count, teamFor(static_cast<std::int64_t>(count), kTeamVectorSerialMax),
                 [&](int, std::size_t begin, std::size_t end) {
                     body(static_cast<HYPRE_Int>(begin), static_cast<HYPRE_Int>(end));
                 });
}

// y[i] = the row i of m times x, over m's rows on the team.
void rowProducts(const hypre_CSRMatrix* m, const double* x, double* y) {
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

void communicate(int job, hypre_ParCSRCommPkg* pkg, double* from, double* to) {
    hypre_ParCSRCommHandle* handle = hypre_ParCSRCommHandleCreate(job, pkg, from, to);
    if (handle != nullptr && hypre_ParCSRCommHandleDestroy(handle) != 0)
        throw std::runtime_error("hypre: the level transfer's messages failed");
}

}  // namespace

void LevelTransfer::restrict(const AmgCoarseLevel& level, const double* fine, double* coarse) {
    hypre_ParCSRMatrix* p = interpolation(level);
    const hypre_CSRMatrix* diagT = hypre_ParCSRMatrixDiagT(p);
    const hypre_CSRMatrix* offdT = hypre_ParCSRMatrixOffdT(p);
    const hypre_CSRMatrix* offd = hypre_ParCSRMatrixOffd(p);
    if (diagT == nullptr || (offdT == nullptr && hypre_CSRMatrixNumCols(offd) > 0))
        throw std::logic_error("level transfer: the interpolation's transposes are not kept");
    rowProducts(diagT, fine, coarse);
    hypre_ParCSRCommPkg* pkg = hypre_ParCSRMatrixCommPkg(p);
    const HYPRE_Int sends = hypre_ParCSRCommPkgNumSends(pkg);
    const HYPRE_Int shared = hypre_ParCSRCommPkgSendMapStart(pkg, sends);
    // The off-rank coarse points' sums go to their owners, which add them in the package's order.
    receive.assign(static_cast<std::size_t>(hypre_CSRMatrixNumCols(offd)), 0.0);
    if (offdT != nullptr) rowProducts(offdT, fine, receive.data());
    send.assign(static_cast<std::size_t>(shared), 0.0);
    communicate(2, pkg, receive.data(), send.data());
    for (HYPRE_Int j = 0; j < shared; ++j) coarse[hypre_ParCSRCommPkgSendMapElmt(pkg, j)] += send[j];
}

void LevelTransfer::interpolateAdd(const AmgCoarseLevel& level, const double* coarse, double* fine) {
    hypre_ParCSRMatrix* p = interpolation(level);
    hypre_ParCSRCommPkg* pkg = hypre_ParCSRMatrixCommPkg(p);
    const HYPRE_Int sends = hypre_ParCSRCommPkgNumSends(pkg);
    const HYPRE_Int shared = hypre_ParCSRCommPkgSendMapStart(pkg, sends);
    send.resize(static_cast<std::size_t>(shared));
    for (HYPRE_Int j = 0; j < shared; ++j) send[j] = coarse[hypre_ParCSRCommPkgSendMapElmt(pkg, j)];
    const hypre_CSRMatrix* offd = hypre_ParCSRMatrixOffd(p);
    receive.resize(static_cast<std::size_t>(hypre_CSRMatrixNumCols(offd)));
    communicate(1, pkg, send.data(), receive.data());
    const hypre_CSRMatrix* diag = hypre_ParCSRMatrixDiag(p);
    const HYPRE_Int *dStart = hypre_CSRMatrixI(diag), *dColumn = hypre_CSRMatrixJ(diag);
    const HYPRE_Int *oStart = hypre_CSRMatrixI(offd), *oColumn = hypre_CSRMatrixJ(offd);
    const HYPRE_Complex *dValue = hypre_CSRMatrixData(diag), *oValue = hypre_CSRMatrixData(offd);
    const bool offRank = hypre_CSRMatrixNumCols(offd) > 0;
    rowRanges(hypre_CSRMatrixNumRows(diag), [&](HYPRE_Int begin, HYPRE_Int end) {
        for (HYPRE_Int i = begin; i < end; ++i) {
            double s = fine[i];
            for (HYPRE_Int q = dStart[i]; q < dStart[i + 1]; ++q) s += dValue[q] * coarse[dColumn[q]];
            if (offRank)
                for (HYPRE_Int q = oStart[i]; q < oStart[i + 1]; ++q) s += oValue[q] * receive[oColumn[q]];
            fine[i] = s;
        }
    });
}

}  // namespace zan::parallel

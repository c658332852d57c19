// hypre's internal headers are read here alone: the counts need its level arrays, which its public
// interface does not give.
#include "parallel/rank_solver_bytes.hpp"

#include <_hypre_parcsr_ls.h>

namespace zan::parallel {

namespace {

// Takes the entry count from the last row start, so a matrix without row starts adds no entries.
// With 4-byte HYPRE_Int and 8-byte HYPRE_Complex, 3 rows holding 7 entries give 4 * 4 + 7 * 12 =
// 100 bytes.
std::int64_t csrBytes(const hypre_CSRMatrix* m) {
    if (m == nullptr) return 0;
    const HYPRE_Int rows = hypre_CSRMatrixNumRows(m);
    const HYPRE_Int* starts = hypre_CSRMatrixI(m);
    const std::int64_t nonzeros = starts != nullptr ? starts[rows] : 0;
    return static_cast<std::int64_t>(rows + 1) * static_cast<std::int64_t>(sizeof(HYPRE_Int)) +
           nonzeros * static_cast<std::int64_t>(sizeof(HYPRE_Int) + sizeof(HYPRE_Complex));
}

// Counts the values of this rank's local part alone; a null vector or one without a local part
// gives 0.
std::int64_t vectorBytes(const hypre_ParVector* v) {
    if (v == nullptr) return 0;
    const hypre_Vector* local = hypre_ParVectorLocalVector(v);
    return local != nullptr ? static_cast<std::int64_t>(hypre_VectorSize(local)) *
                                  static_cast<std::int64_t>(sizeof(HYPRE_Complex))
                            : 0;
}

}  // namespace

std::int64_t parCsrBytes(HYPRE_ParCSRMatrix handle) {
    // The public handle points to hypre's internal struct, so the cast only changes the type
    // through which it is read.
    const auto* m = reinterpret_cast<const hypre_ParCSRMatrix*>(handle);
    if (m == nullptr) return 0;
    const hypre_CSRMatrix* offd = hypre_ParCSRMatrixOffd(m);
    // Each off-diagonal column has one global number, which is wider than a local index where
    // HYPRE_BigInt is.
    const std::int64_t offdColumns = offd != nullptr ? hypre_CSRMatrixNumCols(offd) : 0;
    // With the transposes kept, a matrix holds its local parts' transposes beside them.
    return csrBytes(hypre_ParCSRMatrixDiag(m)) + csrBytes(offd) + csrBytes(hypre_ParCSRMatrixDiagT(m)) +
           csrBytes(hypre_ParCSRMatrixOffdT(m)) +
           offdColumns * static_cast<std::int64_t>(sizeof(HYPRE_BigInt));
}

std::int64_t amgHierarchyBytes(HYPRE_Solver solver) {
    const auto* amg = reinterpret_cast<const hypre_ParAMGData*>(solver);
    if (amg == nullptr) return 0;
    const HYPRE_Int levels = hypre_ParAMGDataNumLevels(amg);
    hypre_ParCSRMatrix** a = hypre_ParAMGDataAArray(amg);
    hypre_ParCSRMatrix** p = hypre_ParAMGDataPArray(amg);
    hypre_ParCSRMatrix** r = hypre_ParAMGDataRArray(amg);
    hypre_ParVector** f = hypre_ParAMGDataFArray(amg);
    hypre_ParVector** u = hypre_ParAMGDataUArray(amg);
    std::int64_t bytes = 0;
    // With 3 levels this counts a[1], a[2], p[0], p[1] and the vectors of levels 1 and 2; a single
    // level gives 0.
    for (HYPRE_Int l = 0; l < levels; ++l) {
        const auto count = [](hypre_ParCSRMatrix* m) {
            return parCsrBytes(reinterpret_cast<HYPRE_ParCSRMatrix>(m));
        };
        // Level 0 is the pressure matrix, which RankCpr::storage already counts among its copies.
        if (l > 0 && a != nullptr) bytes += count(a[l]);
        if (l + 1 < levels && p != nullptr) bytes += count(p[l]);
        // Where the restriction is the same object as the interpolation, it was counted just
        // above.
        if (l + 1 < levels && r != nullptr && (p == nullptr || r[l] != p[l])) bytes += count(r[l]);
        if (l > 0 && f != nullptr) bytes += vectorBytes(f[l]);
        if (l > 0 && u != nullptr) bytes += vectorBytes(u[l]);
    }
    return bytes;
}

}  // namespace zan::parallel

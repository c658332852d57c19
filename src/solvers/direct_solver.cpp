// Direct sparse solve: scalar expansion of the block system, Eigen sparse LU with the symbolic
// analysis kept while the block pattern stays the same, and the direct-path size policy.
#include "solvers/direct_solver.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zan {

namespace {

bool samePattern(const DirectSolver& s, std::int32_t rows, int blockSize, const std::int32_t* rowPtr,
                 const std::int32_t* colIdx) {
    if (s.analysedBlockSize != blockSize) return false;
    if (s.analysedRowPtr.size() != static_cast<std::size_t>(rows) + 1) return false;
    if (!std::equal(s.analysedRowPtr.begin(), s.analysedRowPtr.end(), rowPtr)) return false;
    const auto blocks = static_cast<std::size_t>(rowPtr[rows]);
    return s.analysedColIdx.size() == blocks &&
           std::equal(s.analysedColIdx.begin(), s.analysedColIdx.end(), colIdx);
}

}  // namespace

bool buildDirectMatrix(DirectSolver& solver, std::int32_t rows, int blockSize, const std::int32_t* rowPtr,
                       const std::int32_t* colIdx, const double* values) {
    const int bn = blockSize;
    const auto size = static_cast<Eigen::Index>(rows) * bn;
    const std::int32_t blocks = rows > 0 ? rowPtr[rows] : 0;
    solver.factorised = false;

    std::vector<Eigen::Triplet<double>> triplets;
    triplets.reserve(static_cast<std::size_t>(blocks) * bn * bn);
    for (std::int32_t i = 0; i < rows; ++i) {
        for (std::int32_t p = rowPtr[i]; p < rowPtr[i + 1]; ++p) {
            const double* blk = values + static_cast<std::size_t>(p) * bn * bn;
            const Eigen::Index row0 = static_cast<Eigen::Index>(i) * bn;
            const Eigen::Index col0 = static_cast<Eigen::Index>(colIdx[p]) * bn;
            for (int r = 0; r < bn; ++r) {
                for (int c = 0; c < bn; ++c) triplets.emplace_back(row0 + r, col0 + c, blk[r * bn + c]);
            }
        }
    }
    solver.matrix.resize(size, size);
    solver.matrix.setFromTriplets(triplets.begin(), triplets.end());
    solver.matrix.makeCompressed();
    if (size == 0) return false;

    // The analysis (ordering and elimination structure) belongs to one block pattern: a rebuilt
    // pattern with the same row count must not reuse the ordering of the old couplings.
    if (!solver.analysed || solver.analysedRows != size || !samePattern(solver, rows, bn, rowPtr, colIdx)) {
        solver.lu.analyzePattern(solver.matrix);
        solver.analysed = true;
        solver.analysedRows = static_cast<std::int32_t>(size);
        solver.analysedBlockSize = bn;
        solver.analysedRowPtr.assign(rowPtr, rowPtr + rows + 1);
        solver.analysedColIdx.assign(colIdx, colIdx + blocks);
        ++solver.analyses;
    }
    solver.lu.factorize(solver.matrix);
    solver.factorised = solver.lu.info() == Eigen::Success;
    return solver.factorised;
}

bool directSolve(DirectSolver& solver, const double* b, double* x) {
    // Solving with failed factors is undefined in the library, so the factorisation is checked first.
    if (!solver.analysed || !solver.factorised) return false;
    const Eigen::Index size = solver.matrix.rows();
    Eigen::Map<const Eigen::VectorXd> rhs(b, size);
    Eigen::VectorXd solution = solver.lu.solve(rhs);
    if (solver.lu.info() != Eigen::Success || !solution.allFinite()) return false;
    std::copy(solution.data(), solution.data() + size, x);
    return true;
}

std::int64_t parseDirectSize(const char* text, std::int64_t fallback) {
    if (text == nullptr || *text == '\0') return fallback;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0) return fallback;
    return static_cast<std::int64_t>(value);
}

const DirectSolvePolicy& directSolvePolicy() {
    static const DirectSolvePolicy policy = [] {
        DirectSolvePolicy p;
        p.directBelow = parseDirectSize(std::getenv("ZAN_DIRECT_BELOW"), p.directBelow);
        p.directMax = parseDirectSize(std::getenv("ZAN_DIRECT_MAX"), p.directMax);
        return p;
    }();
    return policy;
}

}  // namespace zan

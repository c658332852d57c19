#pragma once
// Bytes of the CPR preconditioner, counted from the sizes of its own arrays: the memory traffic of
// one application (below) and the storage it holds (at the end).
//
// Memory traffic of one CPR application: the bytes of the matrices, factors and vectors it reads
// and writes. Each pass counts every
// array it streams once (a vector gathered through column indices counts once per pass, as if
// the caches held it), so the count is the least traffic the application can cause: the bytes
// over its time give the bandwidth it reaches, to set against the machine's stream triad.
#include <cstdint>

#include "solvers/amg.hpp"
#include "solvers/block_ilu_impl.hpp"
#include "solvers/cpr.hpp"

namespace zan {

struct CprApplyBytes {
    std::int64_t restriction = 0;    // weights, v and the row scale read, the pressure residual written
    std::int64_t pressureCycle = 0;  // the pressure multigrid's V-cycle
    std::int64_t stageTwo = 0;       // residual of stage one, block ILU sweeps and z
    // False where the application takes a path not counted here (the inner pressure GMRES or the
    // thermal stage): the parts above then count only the passes they share with the counted path.
    bool complete = true;
    std::int64_t total() const { return restriction + pressureCycle + stageTwo; }
};

// Bytes of one V-cycle of the hierarchy from a zero start (AmgHierarchy::apply): per level the
// smoothing sweeps, the residual, the restriction and the prolongation; the coarsest level's dense
// LU solve or its smoothing iterations. 0 without levels. The block Gauss-Seidel sweeps move more on
// one thread than on the team (x zeroed or traded apart from the sweep), so the count is that of
// the team the calling thread would start now (teamAvailable).
std::int64_t amgCycleBytes(const AmgHierarchy& amg);

// The passes of one level above the coarsest, as amgCycleBytes counts them (all 0 for the coarsest
// level or past it).
struct AmgLevelBytes {
    std::int64_t preSmooth = 0;     // the sweeps from zero
    std::int64_t residual = 0;      // r = b - A x
    std::int64_t restriction = 0;   // b_coarse = R r
    std::int64_t prolongation = 0;  // x += P x_coarse
    std::int64_t postSmooth = 0;    // the sweeps from x
    std::int64_t total() const { return preSmooth + residual + restriction + prolongation + postSmooth; }
};
AmgLevelBytes amgLevelBytes(const AmgHierarchy& amg, std::size_t l);

// The shape of a block system and its ILU factors that the stage-two count needs, all from the
// arrays' sizes: rows, block size, the matrix's blocks, the factors' blocks left of the diagonal
// and the blocks the backward sweep reads right of it.
struct StageTwoShape {
    std::int64_t rows = 0;
    std::int64_t blockSize = 0;
    std::int64_t matrixBlocks = 0;
    std::int64_t lowerBlocks = 0;      // the factors' blocks left of the diagonal (forward sweep)
    std::int64_t upperBlocks = 0;      // blocks right of the diagonal (backward sweep)
    bool compact = false;              // compact factors: pivots apart, the sweeps of sweepCompact
    bool inSweeps = false;             // the residual and z formed inside the sweeps (no passes of their own)
    bool pressureColumnsOnly = false;  // A z1 from the blocks' first columns (all blocks finite)
    // Bytes of one stored value: of the factors' blocks left of the diagonal and their pivots, and of
    // the blocks the backward sweep reads right of it (the matrix's double where it reads the matrix).
    std::int64_t lowerValueBytes = sizeof(double);
    std::int64_t upperValueBytes = sizeof(double);
};

// Bytes of stage two for that shape: v - A z1, the forward and backward block sweeps and z.
std::int64_t stageTwoBytes(const StageTwoShape& s);

// The count for the preconditioner as its last set-up left it.
template <int N>
CprApplyBytes cprApplyBytes(const CprPreconditioner<N>& cpr) {
    CprApplyBytes bytes;
    if (cpr.pattern == nullptr) return bytes;
    const BlockPattern<N>& a = *cpr.pattern;
    const std::int64_t n = a.rows;
    constexpr std::int64_t d = sizeof(double);
    const bool scaled = cpr.pressureRowScale.size() == static_cast<std::size_t>(n);
    const bool inner = cpr.pressureTolerance > 0.0 && cpr.pressureMatrix.rows == n;
    const bool thermal = cpr.thermalStage && cpr.temperatureResidual.size() == static_cast<std::size_t>(n);
    bytes.complete = !inner && !thermal;
    bytes.restriction = static_cast<std::int64_t>(cpr.weights.size()) * d + n * N * d + n * d +
                        (scaled && !inner ? n * d : 0);
    bytes.pressureCycle = amgCycleBytes(cpr.pressureAmg);

    StageTwoShape s;
    s.rows = n;
    s.blockSize = N;
    s.matrixBlocks = a.blocks();
    s.compact = iludetail::compactFactors(cpr.ilu, cpr.iluSchedule);
    s.pressureColumnsOnly = !thermal && cpr.blocksFinite;
    s.inSweeps = s.pressureColumnsOnly && n > kStageTwoInSweepsMinRows && s.compact;
    for (std::int32_t i = 0; i < cpr.ilu.rows; ++i) {
        s.lowerBlocks +=
            cpr.ilu.diagPos[static_cast<std::size_t>(i)] - cpr.ilu.rowPtr[static_cast<std::size_t>(i)];
    }
    if (s.compact) s.lowerValueBytes = sizeof(IluValue);
    if (s.compact && cpr.iluSchedule.backwardFilled) {
        s.upperBlocks = cpr.iluSchedule.backwardEnd.empty() ? 0 : cpr.iluSchedule.backwardEnd[0];
        s.upperValueBytes = sizeof(IluValue);
    } else {
        // The backward sweep reads the matrix's row (compact factors) or the factors' own.
        const BlockPattern<N>& upper = s.compact ? a : cpr.ilu;
        s.upperBlocks = upper.blocks() - upper.rows;
        for (std::int32_t i = 0; i < upper.rows; ++i)
            s.upperBlocks -=
                upper.diagPos[static_cast<std::size_t>(i)] - upper.rowPtr[static_cast<std::size_t>(i)];
    }
    bytes.stageTwo = stageTwoBytes(s);
    return bytes;
}

// Storage: bytes held (the arrays' capacities) and the least they could be (the arrays' sizes,
// without the copies of the block matrix's values that the application streams instead of reading
// the matrix's rows: the blocks' first columns and the backward sweep's blocks).
struct StorageBytes {
    std::int64_t held = 0;
    std::int64_t least = 0;
    StorageBytes& operator+=(const StorageBytes& o) {
        held += o.held;
        least += o.least;
        return *this;
    }
};

// The storage of a vector: held by capacity, least by size.
template <class T, class Allocator>
StorageBytes vectorStorage(const std::vector<T, Allocator>& v) {
    return {static_cast<std::int64_t>(v.capacity() * sizeof(T)),
            static_cast<std::int64_t>(v.size() * sizeof(T))};
}

// Every level's operator, prolongation, restriction, smoother data, factors, sweep schedules and
// work vectors, and the coarsest level's dense LU.
StorageBytes amgStorage(const AmgHierarchy& amg);

// The sweep plans, levels, update positions, streamed blocks and pivots of an ILU schedule; the
// streamed blocks count as held only (the matrix holds them too).
StorageBytes iluScheduleStorage(const IluSchedule& s);

// The preconditioner's own arrays beside its multigrids: the ILU factors and schedule, weights,
// row scales, the blocks' first columns (held only), the pressure matrices and the work vectors.
template <int N>
StorageBytes cprStorage(const CprPreconditioner<N>& cpr) {
    StorageBytes b;
    b += vectorStorage(cpr.ilu.rowPtr);
    b += vectorStorage(cpr.ilu.colIdx);
    b += vectorStorage(cpr.ilu.diagPos);
    b += vectorStorage(cpr.ilu.values);
    b += iluScheduleStorage(cpr.iluSchedule);
    for (const auto* v :
         {&cpr.pressureRowScale, &cpr.trueImpesWeights, &cpr.pressureResidual, &cpr.pressureCorrection,
          &cpr.work, &cpr.iluWork, &cpr.innerBasis, &cpr.innerDirections, &cpr.innerWork,
          &cpr.temperatureResidual, &cpr.temperatureCorrection})
        b += vectorStorage(*v);
    b += vectorStorage(cpr.weights);
    b.held += vectorStorage(cpr.pressureColumns).held;
    for (const CsrMatrix* m : {&cpr.pressureMatrix, &cpr.pressureBuild}) {
        b += vectorStorage(m->rowPtr);
        b += vectorStorage(m->colIdx);
        b += vectorStorage(m->values);
    }
    return b;
}

}  // namespace zan

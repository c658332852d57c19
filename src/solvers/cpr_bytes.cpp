// Memory traffic and storage of the CPR preconditioner, counted from the arrays' sizes.
#include "solvers/cpr_bytes.hpp"

#include "solvers/amg_coarse_lu.hpp"

namespace zan {

namespace {

constexpr std::int64_t kValue = sizeof(double);
constexpr std::int64_t kIndex = sizeof(std::int32_t);

// Row starts, columns and values of a compressed-row matrix.
std::int64_t matrixBytes(const CsrMatrix& a) {
    return static_cast<std::int64_t>(a.rowPtr.size()) * kIndex +
           static_cast<std::int64_t>(a.colIdx.size()) * kIndex +
           static_cast<std::int64_t>(a.values.size()) * kValue;
}

// One smoothing sweep of a level on A x = b, x improved in place (fromZero: x written, not read).
std::int64_t sweepBytes(const AmgHierarchy& amg, const AmgLevel& level, bool fromZero) {
    const std::int64_t n = level.A.rows;
    const std::int64_t vector = n * kValue;
    const bool ilu = amg.options.ilu0 && !level.iluDiag.empty();
    if (ilu) {
        // The residual, the two triangular sweeps over the factors and x += z.
        const std::int64_t factors =
            static_cast<std::int64_t>(level.iluRowPtr.size() + level.iluColIdx.size() +
                                      level.iluDiag.size()) *
                kIndex +
            static_cast<std::int64_t>(level.iluValues.size()) * kValue;
        return matrixBytes(level.A) + 3 * vector + factors + 4 * vector + 3 * vector;
    }
    if (amg.options.jacobi) return matrixBytes(level.A) + 3 * vector + 4 * vector;
    // Gauss-Seidel: A, 1/a_ii and b read, x written (and read unless from zero).
    std::int64_t bytes = matrixBytes(level.A) + 3 * vector + (fromZero ? 0 : vector);
    if (level.sweepBlocks == 0) return bytes;
    if (teamAvailable()) {
        // The team's block sweeps from x first copy x to the level's r (x read, r written).
        return bytes + (fromZero ? 0 : 2 * vector);
    }
    // On one thread (amg_cycle.cpp's sweepBlocksInOneArray). From zero, short rows sweep two blocks
    // side by side in x as the team does; on other levels x is zeroed first and read back by the
    // sweep, but those levels' x (a few MB) comes back from the caches (bench_linear_solvers
    // --split: the passes with and without the zeroing take the same time).
    if (fromZero) return bytes;
    // From x: A, 1/a_ii and b read; x copied to r (x read, r written), the sweep in r (r read), then
    // each block's rows traded with x's (x read again and written, r's block written back; the
    // block's rows of r come from the cache its sweep has just filled): 6 passes of x or r.
    return matrixBytes(level.A) + 2 * vector + 6 * vector;
}

// The forward sweeps of AmgHierarchy::smoothFromZero.
std::int64_t fromZeroBytes(const AmgHierarchy& amg, const AmgLevel& level, int sweeps) {
    if (sweeps <= 0) return 0;
    const bool gaussSeidel = !(amg.options.ilu0 && !level.iluDiag.empty()) && !amg.options.jacobi;
    if (gaussSeidel && level.hasLowerFirst()) {
        return sweepBytes(amg, level, true) + (sweeps - 1) * sweepBytes(amg, level, false);
    }
    return static_cast<std::int64_t>(level.A.rows) * kValue + sweeps * sweepBytes(amg, level, false);
}

}  // namespace

AmgLevelBytes amgLevelBytes(const AmgHierarchy& amg, std::size_t l) {
    AmgLevelBytes bytes;
    if (l + 1 >= amg.levels.size()) return bytes;
    const AmgLevel& level = amg.levels[l];
    const std::int64_t vector = static_cast<std::int64_t>(level.A.rows) * kValue;
    const std::int64_t coarse = static_cast<std::int64_t>(amg.levels[l + 1].A.rows) * kValue;
    bytes.preSmooth = fromZeroBytes(amg, level, amg.options.preSweeps);
    bytes.residual = matrixBytes(level.A) + 3 * vector;               // r = b - A x
    bytes.restriction = matrixBytes(level.R) + vector + coarse;       // b_coarse = R r
    bytes.prolongation = matrixBytes(level.P) + coarse + 2 * vector;  // x += P x_coarse
    bytes.postSmooth = amg.options.postSweeps * sweepBytes(amg, level, false);
    return bytes;
}

std::int64_t amgCycleBytes(const AmgHierarchy& amg) {
    std::int64_t bytes = 0;
    const std::size_t levels = amg.levels.size();
    for (std::size_t l = 0; l < levels; ++l) {
        const AmgLevel& level = amg.levels[l];
        const std::int64_t n = level.A.rows;
        const std::int64_t vector = n * kValue;
        if (l + 1 == levels) {
            if (n == 0) break;
            if (!amg.coarseIterate) {
                // The LU factors with their indices, b read and x written.
                bytes += amg.coarseLu->factorValues() * kValue + amg.coarseLu->factorIndices() * kIndex +
                         2 * vector;
            } else if (amg.coarseIterations > 0) {
                for (int it = 0; it < amg.coarseIterations; ++it) {
                    bytes += it == 0 ? fromZeroBytes(amg, level, 1) : sweepBytes(amg, level, false);
                    bytes += sweepBytes(amg, level, false);
                }
            } else {
                bytes += vector;
            }
            break;
        }
        bytes += amgLevelBytes(amg, l).total();
    }
    return bytes;
}

std::int64_t stageTwoBytes(const StageTwoShape& s) {
    const std::int64_t n = s.rows;
    const std::int64_t block = s.blockSize * s.blockSize * kValue;
    const std::int64_t vector = n * s.blockSize * kValue;
    const std::int64_t rowStarts = (n + 1) * kIndex;
    const std::int64_t matrixIndex = rowStarts + s.matrixBlocks * kIndex;
    // The sweeps: lower blocks forward (x written), upper blocks and inverted pivots backward (x read
    // and written); the columns of the lower blocks come from the matrix's rows where the residual
    // reads them in the same pass. Factors with their pivots in place also read the diagonal positions.
    const std::int64_t entries = s.blockSize * s.blockSize;
    const std::int64_t lowerBlock = entries * s.lowerValueBytes;
    const std::int64_t upperBlock = entries * s.upperValueBytes;
    std::int64_t sweeps =
        s.lowerBlocks * lowerBlock + rowStarts + (s.inSweeps ? 0 : s.lowerBlocks * kIndex) + vector;
    sweeps += s.upperBlocks * (upperBlock + kIndex) + rowStarts + n * lowerBlock + 2 * vector;
    if (!s.compact) sweeps += n * kIndex;
    if (s.pressureColumnsOnly) {
        // v - A z1 from the blocks' first columns and the pressure correction.
        const std::int64_t residual =
            matrixIndex + s.matrixBlocks * s.blockSize * kValue + n * kValue + vector;
        if (s.inSweeps) return residual + sweeps + n * kValue + vector;  // z = z1 + x where x is final
        // The residual into the work vector, the sweeps from it, then z = z1 + x in a pass of its own.
        return residual + vector + sweeps + vector + (2 * vector + n * kValue);
    }
    // z = z1 written, w = A z, w = v - w, the sweeps from w, z += x.
    const std::int64_t product = s.matrixBlocks * block + matrixIndex + 2 * vector;
    return vector + product + 3 * vector + sweeps + vector + 3 * vector;
}

namespace {

StorageBytes matrixStorage(const CsrMatrix& a) {
    StorageBytes b = vectorStorage(a.rowPtr);
    b += vectorStorage(a.colIdx);
    b += vectorStorage(a.values);
    return b;
}

StorageBytes planStorage(const SweepPlan& p) {
    StorageBytes b;
    for (const auto* v : {&p.partStart, &p.partRows, &p.waitStart, &p.waitRows, &p.markStart,
                          &p.markPositions, &p.chunkStart, &p.chunkOrder, &p.chunkWaitStart, &p.chunkWaits})
        b += vectorStorage(*v);
    return b;
}

}  // namespace

StorageBytes amgStorage(const AmgHierarchy& amg) {
    StorageBytes b;
    for (const AmgLevel& level : amg.levels) {
        b += matrixStorage(level.A);
        b += matrixStorage(level.P);
        b += matrixStorage(level.R);
        for (const auto* v : {&level.invDiag, &level.l1Weights, &level.x, &level.b, &level.r})
            b += vectorStorage(*v);
        for (const auto* v :
             {&level.iluRowPtr, &level.iluColIdx, &level.iluDiag, &level.sweepStart, &level.sweepRows})
            b += vectorStorage(*v);
        b += vectorStorage(level.iluValues);
        b += vectorStorage(level.iluWork);
        b += planStorage(level.forwardPlan);
        b += planStorage(level.backwardPlan);
    }
    if (amg.coarseLu != nullptr) {
        const std::int64_t lu =
            amg.coarseLu->factorValues() * kValue + amg.coarseLu->factorIndices() * kIndex;
        b += StorageBytes{lu, lu};
    }
    return b;
}

StorageBytes iluScheduleStorage(const IluSchedule& s) {
    StorageBytes b;
    for (const auto* v :
         {&s.lowerStart, &s.lowerRows, &s.upperStart, &s.upperRows, &s.updateStart, &s.updatePairs,
          &s.updateRowPtr, &s.updateColIdx, &s.keptUpper, &s.backwardEnd, &s.backwardCols})
        b += vectorStorage(*v);
    b += planStorage(s.lowerPlan);
    b += planStorage(s.upperPlan);
    b += vectorStorage(s.pivotValues);
    b += vectorStorage(s.factorValues);
    b.held += vectorStorage(s.backwardValues).held;
    return b;
}

}  // namespace zan

#include "solvers/cpr_bytes.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include "core/thread_range.hpp"

#include "cpr_test_systems.hpp"

namespace zan {
namespace {

// Three cells in a chain, two equations each: 3 diagonal and 4 off-diagonal blocks. The multigrid
// is one level (3 rows, no coarsening), solved by its dense LU; the ILU factors are compact (a chain
// fills nothing right of the diagonal) and, with 3 rows, stage two forms its residual and z in
// passes of their own. Counted by hand, in bytes:
//   restriction: weights 6 doubles 48, v 48, row scale 24, pressure residual written 24 = 144
//   V-cycle: LU 3 x 3 72, row permutation 3 int 12, b 24, x 24 = 132
//   stage two: v - A z1: row starts 4 int 16, columns 7 int 28, first columns 7 x 2 doubles 112,
//       z1 24, v 48, written 48 = 276; forward: 2 lower blocks of 4 floats 32, row starts 16,
//       their columns 8, its right-hand side 48, x written 48 = 152; backward: 2 streamed upper
//       blocks of 4 floats 32 and columns 8, row ends 16, 3 pivots of 4 floats 48, x read and
//       written 96 = 200; z = z1 + x: 48 + 24 + 48 = 120
//   total 144 + 132 + 748 = 1024.
TEST(CprTraffic, ApplicationOfAThreeCellChainIsCountedByHand) {
    BlockPattern<2> a = testsys::randomChain<2>(3, 11);
    ASSERT_EQ(a.blocks(), 7);
    CprPreconditioner<2> cpr(AmgOptions{}, CprWeights::TotalMass, 2);
    cpr.setup(a, false);
    ASSERT_EQ(cpr.pressureAmg.levels.size(), 1u);
    ASSERT_EQ(cpr.pressureRowScale.size(), 3u);
    const CprApplyBytes bytes = cprApplyBytes(cpr);
    EXPECT_TRUE(bytes.complete);
    EXPECT_EQ(bytes.restriction, 144);
    EXPECT_EQ(bytes.pressureCycle, 132);
    EXPECT_EQ(bytes.stageTwo, 748);
    EXPECT_EQ(bytes.total(), 1024);
}

// A preconditioner never set up reads nothing; one with the inner pressure GMRES says its count
// leaves a path out.
TEST(CprTraffic, UnsetAndUncountedPathsAreMarked) {
    CprPreconditioner<2> fresh(AmgOptions{}, CprWeights::TotalMass, 2);
    EXPECT_EQ(cprApplyBytes(fresh).total(), 0);
    EXPECT_TRUE(cprApplyBytes(fresh).complete);

    BlockPattern<2> a = testsys::randomChain<2>(3, 11);
    CprPreconditioner<2> inner(AmgOptions{}, CprWeights::TotalMass, 2);
    inner.pressureTolerance = 1e-3;
    inner.setup(a, false);
    EXPECT_FALSE(cprApplyBytes(inner).complete);
}

// Stage two of 10 rows, block size 2 (a block 32 bytes, a vector 160), 28 matrix blocks, 9 lower
// and 9 upper blocks: the three paths counted by hand.
TEST(CprTraffic, StageTwoPathsAreCountedByHand) {
    struct Case {
        const char* name;
        bool compact, inSweeps, pressureColumnsOnly;
        std::int64_t bytes;
    };
    // Row starts 44; residual from first columns: 44 + 112 + 448 + 80 + 160 = 844.
    // Sweeps: forward 288 + 44 (+ 36 columns) + 160; backward 9 x 36 + 44 + 320 + 320 = 1008.
    const Case cases[] = {
        // residual and z inside the sweeps: 844 + (492 + 1008) + 80 + 160
        {"in sweeps", true, true, true, 2584},
        // passes of their own: 844 + 160 + (528 + 1008) + 160 + 400
        {"own passes", true, false, true, 3100},
        // plain factors (diagonal positions 40 more) after A z from whole blocks:
        // 160 + (896 + 156 + 320) + 480 + (528 + 1008 + 40) + 160 + 480
        {"whole blocks", false, false, false, 4228},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageTwoShape s;
        s.rows = 10;
        s.blockSize = 2;
        s.matrixBlocks = 28;
        s.lowerBlocks = 9;
        s.upperBlocks = 9;
        s.compact = c.compact;
        s.inSweeps = c.inSweeps;
        s.pressureColumnsOnly = c.pressureColumnsOnly;
        EXPECT_EQ(stageTwoBytes(s), c.bytes);
    }
}

// The five-point Laplacian of an nx x ny grid, rows in natural order, columns ascending.
CsrMatrix gridLaplacian(int nx, int ny) {
    CsrMatrix a;
    a.rows = nx * ny;
    a.rowPtr.assign(1, 0);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int c = j * nx + i;
            const auto add = [&](int col, double v) {
                a.colIdx.push_back(col);
                a.values.push_back(v);
            };
            if (j > 0) add(c - nx, -1.0);
            if (i > 0) add(c - 1, -1.0);
            add(c, 4.0);
            if (i + 1 < nx) add(c + 1, -1.0);
            if (j + 1 < ny) add(c + nx, -1.0);
            a.rowPtr.push_back(static_cast<std::int32_t>(a.colIdx.size()));
        }
    return a;
}

// A finest level of 22500 rows, smoothed by block Gauss-Seidel. From x, one thread copies x to r,
// sweeps in r and trades each block's rows with x: x read twice and written, r written, read and its
// blocks written back, besides A, 1/a_ii and b, where the team copies x and sweeps in x (2 vectors
// fewer). From zero both only write x (short rows: two blocks side by side in x on one thread).
TEST(CprTraffic, OneThreadBlockSweepsCountTheirTrades) {
    const CsrMatrix a = gridLaplacian(150, 150);
    AmgHierarchy amg;
    amg.setup(a);
    ASSERT_GE(amg.levels.size(), 2u);
    const AmgLevel& fine = amg.levels[0];
    ASSERT_GT(fine.sweepBlocks, 0);
    ASSERT_TRUE(fine.hasLowerFirst());
    const std::int64_t n = a.rows;
    const std::int64_t vector = 8 * n;
    const std::int64_t matrix = 4 * (n + 1) + 12 * static_cast<std::int64_t>(a.nonZeros());

    const int threads = omp_get_max_threads();
    omp_set_num_threads(2);
    const AmgLevelBytes team = amgLevelBytes(amg, 0);
    AmgLevelBytes one;
    std::int64_t oneCycle = 0;
    {
        const CallingThreadScope oneThread;
        one = amgLevelBytes(amg, 0);
        oneCycle = amgCycleBytes(amg);
    }
    const std::int64_t teamCycle = amgCycleBytes(amg);
    omp_set_num_threads(threads);

    EXPECT_EQ(team.postSmooth, matrix + 6 * vector);
    EXPECT_EQ(one.postSmooth, matrix + 8 * vector);
    EXPECT_EQ(team.preSmooth, matrix + 3 * vector);
    EXPECT_EQ(one.preSmooth, team.preSmooth);
    EXPECT_EQ(one.residual, matrix + 3 * vector);
    // Only the block-swept levels differ, each by its post-smoothing's 2 vectors.
    std::int64_t blockRows = 0;
    for (const AmgLevel& level : amg.levels)
        if (&level != &amg.levels.back() && level.sweepBlocks > 0) blockRows += level.A.rows;
    EXPECT_EQ(oneCycle - teamCycle, 2 * 8 * blockRows);
}

}  // namespace
}  // namespace zan

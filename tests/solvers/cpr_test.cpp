// CPR preconditioner: weights, pressure matrix, reuse, the two stages, and CPR-FGMRES against the
// direct solution for every weight kind.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

#include "core/profile.hpp"
#include "solvers/cpr.hpp"
#include "solvers/cpr_test_systems.hpp"
#include "solvers/direct_solver.hpp"
#include "solvers/fgmres.hpp"

namespace zan {
namespace {

// Row 0 of the inverse of each accumulation block, as the driver supplies true-IMPES weights.
template <int N>
std::vector<double> trueImpesFrom(const std::vector<double>& accumulation) {
    // The accumulation array holds N * N values for a cell and the result N, so the length divides
    // by N: two cells with N = 3 give 18 values in and 6 weights out.
    std::vector<double> w(accumulation.size() / N);
    double inv[N * N];
    // After the division above, w.size() / N is the number of cells; the accumulation blocks lie
    // one after another in cell order, row by row inside a block.
    for (std::size_t i = 0; i < w.size() / N; ++i) {
        // The whole inverse is written to the scratch block, although just its first N entries,
        // the pressure row, are kept; the next cell overwrites it.
        invertBlock<N>(accumulation.data() + i * N * N, inv);
        for (int e = 0; e < N; ++e) w[i * N + e] = inv[e];
    }
    return w;
}

// Reference solution for the iterative tests. The checks inside are EXPECT rather than ASSERT
// because a fatal assertion can't be used in a function that returns a value; after a failed one
// the caller still goes on with x.
template <int N>
std::vector<double> directSolution(const BlockPattern<N>& a, const std::vector<double>& b) {
    DirectSolver solver;
    std::vector<double> x(b.size(), 0.0);
    EXPECT_TRUE(buildDirectMatrix<N>(solver, a));
    EXPECT_TRUE(directSolve(solver, b, x));
    return x;
}

// Euclidean norm of x - ref over that of ref: x = (3, 4.5) against ref = (3, 4) gives 0.5 / 5 =
// 0.1. The reference must be at least as long as x and not all zero; a zero reference gives
// infinity or NaN, and both fail the EXPECT_LT checks of the callers.
double relativeDifference(const std::vector<double>& x, const std::vector<double>& ref) {
    double num = 0.0, den = 0.0;
    for (std::size_t e = 0; e < x.size(); ++e) {
        num += (x[e] - ref[e]) * (x[e] - ref[e]);
        den += ref[e] * ref[e];
    }
    return std::sqrt(num / den);
}

// One configuration of the preconditioner, run by runSolveCase at several block sizes. The supply
// flag matters together with the true-IMPES kind, since a vector handed in is meant for that kind.
struct SolveCase {
    const char* name;
    CprWeights weights;
    bool supplyTrueImpes;  // hand in the driver's vector (else none: falls back to quasi-IMPES)
    // Zero in the plain cases; a positive value selects the inner GMRES on the pressure system,
    // which is also what makes the set-up keep its pressure matrix.
    double pressureTolerance;
    bool temperature;  // last equation an energy balance, thermal stage on
    bool ilu0Smoother;
};

// Solves one system twice, directly and by FGMRES with the preconditioner, and compares the
// solutions. It returns void so that ASSERT can leave it early; such a return ends this call and
// not the test that made it.
template <int N>
void runSolveCase(const SolveCase& c, int nx, int ny, int nz) {
    SCOPED_TRACE(std::string(c.name) + ", N = " + std::to_string(N));
    const auto sys = testsys::reservoirSystem<N>(nx, ny, nz, 101 + nx, c.temperature);
    const std::vector<double> b = testsys::randomVector(static_cast<std::size_t>(sys.matrix.rows) * N, 7);
    const std::vector<double> ref = directSolution<N>(sys.matrix, b);

    AmgOptions options;
    options.ilu0 = c.ilu0Smoother;
    // With an energy balance in the last equation, the mass equations are the first N - 1: N = 3
    // gives 2 with temperature and 3 without. Counting the energy row as mass would mix it into
    // the pressure equation.
    CprPreconditioner<N> cpr(options, c.weights, c.temperature ? N - 1 : N);
    // The tolerance, the thermal flag and the true-IMPES vector are all inputs of setup, so they
    // are set before it; changing them afterwards would leave a hierarchy that was built for other
    // settings.
    cpr.pressureTolerance = c.pressureTolerance;
    cpr.thermalStage = c.temperature;
    if (c.supplyTrueImpes) cpr.trueImpesWeights = trueImpesFrom<N>(sys.accumulation);
    cpr.setup(sys.matrix, false);
    // A single level would mean that no coarsening took place, and the case would then say nothing
    // about the multigrid cycle.
    ASSERT_GT(cpr.pressureAmg.levels.size(), 1u);

    FgmresWorkspace ws;
    std::vector<double> x(b.size(), 0.0);
    // Both maps capture by reference, so the matrix and the preconditioner have to stay alive and
    // unchanged until cprFgmres returns.
    const LinearMap op = [&](const double* v, double* y) { blockMultiply<N>(sys.matrix, v, y); };
    const LinearMap pre = [&](const double* v, double* z) { cpr.apply(v, z); };
    const FgmresResult r =
        cprFgmres(ws, static_cast<std::int32_t>(b.size()), op, pre, b.data(), x.data(), 1e-12, 200, 40);
    // The solver may take up to 200 iterations but fewer than 60 are expected, so a preconditioner
    // that has become weak shows up in the count even while the solve still converges.
    EXPECT_TRUE(r.converged);
    EXPECT_LT(r.iterations, 60);
    // The solver stops on a tolerance of 1e-12 and the solutions must agree to 1e-8. The gap
    // leaves room for the conditioning of the matrix, which can turn a small residual into a
    // larger error.
    EXPECT_LT(relativeDifference(x, ref), 1e-8);
}

TEST(Cpr, FgmresSolutionEqualsDirectSolutionForEveryWeightKind) {
    // Every weight kind appears at least once with the plain settings; the other entries add one
    // feature each, so a failing name points to that feature. The true-IMPES case without a vector
    // runs the fallback.
    const std::vector<SolveCase> cases = {
        {"quasi-IMPES", CprWeights::QuasiImpes, false, 0.0, false, false},
        {"total mass", CprWeights::TotalMass, false, 0.0, false, false},
        {"true-IMPES", CprWeights::TrueImpes, true, 0.0, false, false},
        {"true-IMPES without vector", CprWeights::TrueImpes, false, 0.0, false, false},
        {"total mass, inner pressure GMRES", CprWeights::TotalMass, false, 1e-3, false, false},
        {"quasi-IMPES, ILU(0) smoother", CprWeights::QuasiImpes, false, 0.0, false, true},
        {"true-IMPES, thermal stage", CprWeights::TrueImpes, true, 0.0, true, false},
        {"total mass, thermal stage", CprWeights::TotalMass, false, 0.0, true, false},
    };
    // Eight cases at three block sizes make 24 solves. With N = 2 the thermal cases are the
    // smallest possible ones: one mass balance and one energy balance.
    for (const SolveCase& c : cases) {
        runSolveCase<3>(c, 12, 10, 6);
        runSolveCase<2>(c, 16, 14, 3);
        runSolveCase<5>(c, 9, 8, 5);
    }
}

TEST(Cpr, SetUpAndApplicationsAreTimedInTheRunProfile) {
    // The thermal-stage solve builds both multigrids (three levels and more on these grids) and
    // applies every stage: each section name of the preconditioner gains calls.
    auto calls = [](const std::string& name) {
        // A linear search over the profile; a section that has not run yet has no entry and counts
        // as zero calls, which makes it a valid starting value.
        for (const ProfileEntry& e : profileEntries())
            if (e.name == name) return e.calls;
        return 0;
    };
    const std::vector<std::string> names = {"cpr.amg_setup", "cpr.amgT_setup", "cpr.ilu_setup",
                                            "cpr.ilu_apply", "amg.apply",      "amg.aggregate",
                                            "amg.smoothP",   "amg.galerkin"};
    // The counts are read before the solve and compared by growth, because other tests in the same
    // process may already have added calls to the same sections.
    std::vector<std::int32_t> before;
    for (const std::string& n : names) before.push_back(calls(n));
    // The thermal flag is what brings the temperature multigrid and its set-up section into the
    // run; without it the count of cpr.amgT_setup would not grow.
    runSolveCase<3>({"true-IMPES, thermal stage", CprWeights::TrueImpes, true, 0.0, true, false}, 12, 10, 6);
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_GT(calls(names[k]), before[k]) << names[k];
}

TEST(Cpr, TotalMassWeightsNormaliseTheMassBalances) {
    constexpr int N = 3;
    // Two empty neighbour lists give two cells without couplings, so each row holds its diagonal
    // block alone and the test can write both blocks by hand.
    BlockPattern<N> a = testsys::patternFromNeighbours<N>(std::vector<std::vector<std::int32_t>>(2));
    // The first entries of the block's rows form the pressure column. Here the mass rows give 2 +
    // 3 = 5, hence weights of 1 / 5; the 7 belongs to the third row, which is no mass balance and
    // gets weight 0.
    const double cell0[9] = {2.0, 0.1, 0.2, 3.0, 1.0, 0.0, 7.0, 0.0, 1.0};   // s = 5 over two mass rows
    // The pressure entries cancel, 1.5 - 1.5 = 0, and cannot be divided by. The weights then stay
    // at 1 for the mass rows, and the third row still gets 0.
    const double cell1[9] = {1.5, 0.1, 0.0, -1.5, 1.0, 0.0, 4.0, 0.0, 1.0};  // s = 0: scale 1
    std::copy(cell0, cell0 + 9, a.block(0));
    std::copy(cell1, cell1 + 9, a.block(1));
    CprPreconditioner<N> cpr(AmgOptions{}, CprWeights::TotalMass, 2);
    cpr.setup(a, false);
    const std::vector<double> expected = {0.2, 0.2, 0.0, 1.0, 1.0, 0.0};
    // Exact comparison is possible because 1.0 / 5.0 rounds to the same double as the literal 0.2.
    // The weights are copied into a std::vector so that both sides have one type.
    EXPECT_EQ(std::vector<double>(cpr.weights.begin(), cpr.weights.end()), expected);
}

// Both kinds scale their weights so that the weighted sum of the diagonal block's pressure column
// is 1. With total mass, a column that sums to 5 is multiplied by 1 / 5; the result is exact up to
// rounding, hence the tolerance.
TEST(Cpr, PressureMatrixDiagonalIsOneForTotalMassAndQuasiImpes) {
    constexpr int N = 3;
    const auto sys = testsys::reservoirSystem<N>(8, 7, 3, 55);
    for (CprWeights kind : {CprWeights::TotalMass, CprWeights::QuasiImpes}) {
        CprPreconditioner<N> cpr(AmgOptions{}, kind, N);
        cpr.pressureTolerance = 1e-2;  // keeps the pressure matrix
        cpr.setup(sys.matrix, false);
        // Fatal, because the loops below index the pressure matrix by the rows and positions of
        // the block matrix.
        ASSERT_EQ(cpr.pressureMatrix.rows, sys.matrix.rows);
        // The pressure matrix has one scalar where the block matrix has one block, in the same
        // order. That is why diagPos of the block matrix also finds the diagonal of the pressure
        // matrix.
        EXPECT_TRUE(std::equal(cpr.pressureMatrix.colIdx.begin(), cpr.pressureMatrix.colIdx.end(),
                               sys.matrix.colIdx.begin(), sys.matrix.colIdx.end()));
        for (std::int32_t i = 0; i < sys.matrix.rows; ++i)
            EXPECT_NEAR(cpr.pressureMatrix.values[sys.matrix.diagPos[i]], 1.0, 1e-12) << cprWeightsName(kind);
    }
    // Same weights but the default pressure tolerance: the set-up builds the multigrid and leaves
    // pressureMatrix empty.
    CprPreconditioner<N> plain(AmgOptions{}, CprWeights::TotalMass, N);
    plain.setup(sys.matrix, false);
    EXPECT_EQ(plain.pressureMatrix.rows, 0);  // kept only for the inner GMRES
}

TEST(Cpr, TrueImpesWithWrongLengthBehavesLikeQuasiImpes) {
    constexpr int N = 2;
    const auto sys = testsys::reservoirSystem<N>(6, 6, 2, 61);
    CprPreconditioner<N> quasi(AmgOptions{}, CprWeights::QuasiImpes, N);
    quasi.setup(sys.matrix, false);
    CprPreconditioner<N> wrong(AmgOptions{}, CprWeights::TrueImpes, N);
    // Five values fit no system with two weights per cell. The length alone decides here, and the
    // set-up falls back to quasi-IMPES instead of reading a vector of the wrong size.
    wrong.trueImpesWeights.assign(5, 1.0);
    wrong.setup(sys.matrix, false);
    // Exact equality: the fallback has to compute the very same weights, not merely similar ones.
    EXPECT_EQ(wrong.weights, quasi.weights);
    CprPreconditioner<N> right(AmgOptions{}, CprWeights::TrueImpes, N);
    right.trueImpesWeights = trueImpesFrom<N>(sys.accumulation);
    right.setup(sys.matrix, false);
    // A vector of the right length is taken over unchanged, with no scaling or normalising.
    EXPECT_EQ(std::vector<double>(right.weights.begin(), right.weights.end()), right.trueImpesWeights);
}

TEST(Cpr, SetUpAfterAnotherSystemEqualsAFreshSetUp) {
    // A set-up writes every weight, row scale and pressure entry anew: what an earlier set-up of
    // another matrix (other values, or another size) left behind never shows, nor does what new
    // storage of a larger system held (weights poisoned with NaN must all be overwritten).
    constexpr int N = 3;
    // The first two systems share a grid of 14 x 12 x 4 = 672 cells and differ in values; the
    // others have 216 and 1350 cells, so that storage is reused both with a surplus and after
    // growing.
    const auto first = testsys::reservoirSystem<N>(14, 12, 4, 41);
    const auto same = testsys::reservoirSystem<N>(14, 12, 4, 43);
    const auto smaller = testsys::reservoirSystem<N>(9, 8, 3, 47);
    const auto larger = testsys::reservoirSystem<N>(18, 15, 5, 53);
    struct Case {
        const char* name;
        CprWeights kind;
        std::int32_t massEquations;
        bool supplyFirst;  // true-IMPES vector for the first set-up (else none: quasi-IMPES)
        bool supplySecond;
    };
    // The last two cases switch between supplied and fallback weights across set-ups, in both
    // directions, since the two routes differ in whether the pressure rows are scaled.
    const Case cases[] = {
        {"total mass", CprWeights::TotalMass, N, false, false},
        {"total mass over two of three rows", CprWeights::TotalMass, 2, false, false},
        {"quasi-IMPES", CprWeights::QuasiImpes, N, false, false},
        {"true-IMPES, then without its vector", CprWeights::TrueImpes, N, true, false},
        {"true-IMPES without its vector, then with it", CprWeights::TrueImpes, N, false, true},
    };
    // The OpenMP thread count is global to the test program, so it is remembered here and given
    // back at the end.
    const int threads = omp_get_max_threads();
    // One thread and a team of four, because the loops that write the weights and the pressure
    // entries may be shared among threads, and an entry left out could depend on the split.
    for (const int team : {1, 4}) {
        omp_set_num_threads(team);
        for (const Case& c : cases) {
            for (const auto* second : {&same, &smaller, &larger}) {
                SCOPED_TRACE(std::string(c.name) +
                             (second == &same      ? ", same size"
                              : second == &smaller ? ", smaller"
                                                   : ", larger") +
                             ", team " + std::to_string(team));
                const std::vector<double> v =
                    testsys::randomVector(static_cast<std::size_t>(second->matrix.rows) * N, 89);
                CprPreconditioner<N> reused(AmgOptions{}, c.kind, c.massEquations);
                if (c.supplyFirst) reused.trueImpesWeights = trueImpesFrom<N>(first.accumulation);
                reused.setup(first.matrix, false);
                std::vector<double> scratch(static_cast<std::size_t>(first.matrix.rows) * N);
                // The application fills the work arrays with results of the first system, so that
                // leftovers there would show too. The temporary input vector lives until the end
                // of this full expression, that is, until apply has returned.
                reused.apply(testsys::randomVector(scratch.size(), 97).data(), scratch.data());
                // Without this the vector of the first set-up would still be there for the second,
                // and the case that drops its vector would test nothing when the sizes agree.
                reused.trueImpesWeights.clear();
                // NaN compares unequal to everything, itself included, so a single weight that the
                // next set-up fails to write breaks the comparison below. The poisoning comes
                // after the apply above, which still needs the real state.
                std::fill(reused.weights.begin(), reused.weights.end(),
                          std::numeric_limits<double>::quiet_NaN());
                if (c.supplySecond) reused.trueImpesWeights = trueImpesFrom<N>(second->accumulation);
                reused.setup(second->matrix, false);

                CprPreconditioner<N> fresh(AmgOptions{}, c.kind, c.massEquations);
                if (c.supplySecond) fresh.trueImpesWeights = trueImpesFrom<N>(second->accumulation);
                fresh.setup(second->matrix, false);

                EXPECT_EQ(reused.weights, fresh.weights);
                // Supplied true-IMPES weights leave the row scale empty, whereas the fallback
                // fills it; in the mixed cases this catches a scale that outlived its set-up.
                EXPECT_EQ(reused.pressureRowScale, fresh.pressureRowScale);
                EXPECT_EQ(reused.pressureAmg.levels[0].A.values, fresh.pressureAmg.levels[0].A.values);
                std::vector<double> z[2];
                for (auto& zk : z) zk.assign(v.size(), 0.0);
                reused.apply(v.data(), z[0].data());
                fresh.apply(v.data(), z[1].data());
                // Compared without a tolerance: both objects do the same arithmetic on the same
                // input, so a difference means that old state took part.
                EXPECT_EQ(z[0], z[1]);
            }
        }
    }
    omp_set_num_threads(threads);
}

// Without couplings the incomplete factorisation is exact. Stage two then gives z1 + A^-1 (v - A
// z1) = A^-1 v whatever the pressure stage returned, so one application must equal the direct
// solution up to the precision of the stored pivots.
TEST(Cpr, BlockDiagonalSystemIsInvertedByOneApplication) {
    constexpr int N = 3;
    BlockPattern<N> a = testsys::patternFromNeighbours<N>(std::vector<std::vector<std::int32_t>>(40));
    testsys::fillRandom<N>(a, 67);
    CprPreconditioner<N> cpr(AmgOptions{}, CprWeights::QuasiImpes, N);
    cpr.setup(a, false);
    // 40 cells with 3 unknowns each make 120 entries.
    const std::vector<double> v = testsys::randomVector(120, 71);
    std::vector<double> z(120);
    cpr.apply(v.data(), z.data());
    // The ILU's inverted pivots are stored in single precision.
    EXPECT_LT(relativeDifference(z, directSolution<N>(a, v)), 1e-6);
}

// Stage two is what its formula gives bit for bit, z = z1 + (LU)^-1 (v - A z1) with z1 the pressure
// correction in variable 0: also with signed zeros in the matrix and in v, zero pressure columns, and
// an infinite or not-a-number entry outside the pressure column (which the full product must see).
template <int N>
void checkStageTwo(double badValue, bool temperature, bool large = false) {
    // Zero stands for no bad entry. NaN passes this test as well, because NaN != 0.0 is true.
    const bool nonFinite = badValue != 0.0;
    SCOPED_TRACE("N = " + std::to_string(N) + (nonFinite ? ", entry " + std::to_string(badValue) : "") +
                 (temperature ? ", thermal stage" : "") + (large ? ", large" : ""));
    // Large: above the rows from which the residual and the sum are formed inside the ILU sweeps.
    auto sys = large ? testsys::reservoirSystem<N>(30, 28, 25, 89, temperature)
                     : testsys::reservoirSystem<N>(7, 6, 5, 89, temperature);
    // The grid has 30 x 28 x 25 = 21000 rows. The check fails if the threshold is ever raised past
    // that, when the large case would silently run the same path as the small one.
    if (large) {
        EXPECT_GT(sys.matrix.rows, kStageTwoInSweepsMinRows);
    }
    // A reference, so the edits below change the system itself.
    BlockPattern<N>& a = sys.matrix;
    // Negative zeros in the last entry of every fifth block: they change no finite sum except in
    // the sign of a zero, which the byte comparison at the end does see.
    for (std::int32_t p = 0; p < a.blocks(); p += 5) a.block(p)[N * N - 1] = -0.0;
    // In every third row the off-diagonal blocks at even positions get a zero pressure column,
    // with signs alternating from row to row: -0.0, 0.0, -0.0 for N = 3. Diagonal blocks are
    // spared, since the weights and the pressure diagonal come from them.
    for (std::int32_t i = 0; i < a.rows; i += 3)
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
            if (p != a.diagPos[i] && p % 2 == 0)
                for (int r = 0; r < N; ++r) a.block(p)[r * N] = r % 2 == 0 ? -0.0 : 0.0;
    std::vector<double> v = testsys::randomVector(static_cast<std::size_t>(a.rows) * N, 97);
    for (std::size_t e = 0; e < v.size(); e += 7) v[e] = -0.0;
    CprPreconditioner<N> cpr(AmgOptions{}, CprWeights::QuasiImpes, temperature ? N - 1 : N);
    cpr.thermalStage = temperature;
    cpr.setup(a, false);
    EXPECT_TRUE(cpr.blocksFinite);
    if (nonFinite) {
        // After the set-up, so that the multigrid and the ILU stay finite; a new set-up sees it.
        cpr.finishSetup();
        // Entry N - 1 is the last column of the block's first row, outside the pressure column. In
        // these runs z1 is zero in that variable, so a product that skips zeros would miss the
        // entry; the full one forms 0 times infinity, which is NaN.
        a.block(a.rowPtr[4] + 1)[N - 1] = badValue;
        // The finite flag was true after the first set-up, so this also shows that it is worked
        // out anew each time and not kept.
        cpr.setup(a, false);
        EXPECT_FALSE(cpr.blocksFinite);
    }
    std::vector<double> z(v.size());
    cpr.apply(v.data(), z.data());

    // The expected result is rebuilt from what apply left in the preconditioner: the pressure
    // correction goes into variable 0 of each cell and the others start at zero.
    std::vector<double> z1(v.size(), 0.0);
    for (std::int32_t i = 0; i < a.rows; ++i) z1[static_cast<std::size_t>(i) * N] = cpr.pressureCorrection[i];
    // The thermal stage works on what the pressure stage left over: the residual of the last
    // equation, v - A z1, goes through the temperature multigrid and its result is added to the
    // last variable. The residual must be formed before z1 is changed.
    if (temperature) {
        std::vector<double> az(v.size()), rt(static_cast<std::size_t>(a.rows)), dt(rt.size());
        blockMultiply<N>(a, z1, az);
        for (std::int32_t i = 0; i < a.rows; ++i) {
            // The last unknown of cell i: with N = 3, cell 2 has entries 6 to 8 and this is 8.
            const std::size_t e = static_cast<std::size_t>(i) * N + N - 1;
            rt[i] = v[e] - az[e];
        }
        cpr.temperatureAmg.apply(rt.data(), dt.data());
        for (std::int32_t i = 0; i < a.rows; ++i) z1[static_cast<std::size_t>(i) * N + N - 1] += dt[i];
    }
    std::vector<double> az(v.size()), correction(v.size());
    // The product is formed again because z1 may have gained the temperature correction since the
    // one above; az then turns from A z1 into the residual in place.
    blockMultiply<N>(a, z1, az);
    for (std::size_t e = 0; e < v.size(); ++e) az[e] = v[e] - az[e];
    applyBlockIlu0<N>(cpr.ilu, cpr.iluSchedule, az.data(), correction.data());
    std::vector<double> expected(v.size());
    for (std::size_t e = 0; e < v.size(); ++e) expected[e] = z1[e] + correction[e];
    ASSERT_EQ(z.size(), expected.size());
    // Bytes are compared because operator== would be wrong in two ways here: it takes 0.0 and -0.0
    // as equal, and it takes a NaN as different from the identical NaN.
    EXPECT_EQ(std::memcmp(z.data(), expected.data(), z.size() * sizeof(double)), 0);
    if (nonFinite) {
        // The bad entry sits in the first equation of cell 4, so its residual, and with it the
        // first unknown of that cell, can't stay finite.
        EXPECT_FALSE(std::isfinite(z[4 * N])) << "the non-finite entry reaches z";
    }
}

TEST(Cpr, StageTwoEqualsItsFormulaBitForBit) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Zero runs the check with finite values alone; the three others put one non-finite entry into
    // the matrix, at each block size and once on the large grid.
    for (const double bad : {0.0, kInf, -kInf, std::numeric_limits<double>::quiet_NaN()}) {
        checkStageTwo<2>(bad, false);
        checkStageTwo<3>(bad, false);
        checkStageTwo<5>(bad, false);
        checkStageTwo<3>(bad, false, true);
    }
    checkStageTwo<3>(0.0, true);
}

// The stored entries of m that are not zero, as (row, column, value) in row order: a coarse level
// swept by a plan of the team keeps the stored zeros that a serially swept one drops.
std::vector<std::tuple<std::int32_t, std::int32_t, double>> nonZeroEntries(const CsrMatrix& m) {
    // The test is by value, so -0.0 is dropped like 0.0, while a NaN is kept and would make the
    // comparison fail. Inside a row the entries keep their stored order.
    std::vector<std::tuple<std::int32_t, std::int32_t, double>> out;
    for (std::int32_t i = 0; i < m.rows; ++i)
        for (std::int32_t p = m.rowPtr[i]; p < m.rowPtr[i + 1]; ++p)
            if (m.values[static_cast<std::size_t>(p)] != 0.0)
                out.emplace_back(i, m.colIdx[static_cast<std::size_t>(p)],
                                 m.values[static_cast<std::size_t>(p)]);
    return out;
}

TEST(Cpr, SetUpAndApplicationDoNotDependOnTheThreadCount) {
    // 30x30x30 cells: above the row count from which the set-up, the multigrid smoothing and the
    // ILU run on several threads. 20x20x20 and 15x15x15 cells: the ILU is factorised on a thread of
    // its own beside the multigrid set-up, which takes the other threads (at 20x20x20 its products
    // are shared).
    constexpr int N = 3;
    const int threads = omp_get_max_threads();
    for (const int side : {30, 20, 15}) {
        const auto sys = testsys::reservoirSystem<N>(side, side, side, 79);
        const std::vector<double> v = testsys::randomVector(sys.matrix.values.size() / N, 83);
        for (const CprWeights kind : {CprWeights::TotalMass, CprWeights::QuasiImpes, CprWeights::TrueImpes}) {
            // Slot 0 holds the run on one thread and slot 1 the run on four. The results are
            // copied out because the preconditioner is gone at the end of each run.
            std::vector<double> z[2];
            CsrArray<double> pressure[2];
            std::vector<std::tuple<std::int32_t, std::int32_t, double>> coarse[2];
            std::vector<double> factors[2];
            for (int run = 0; run < 2; ++run) {
                omp_set_num_threads(run == 0 ? 1 : 4);
                CprPreconditioner<N> cpr(AmgOptions{}, kind, N);
                if (kind == CprWeights::TrueImpes) cpr.trueImpesWeights = trueImpesFrom<N>(sys.accumulation);
                cpr.setup(sys.matrix, false);
                z[run].resize(v.size());
                cpr.apply(v.data(), z[run].data());
                // Several stages are kept besides the final z, so that a mismatch can be traced to
                // the finest pressure operator, the first coarse level or the ILU factors.
                pressure[run] = cpr.pressureAmg.levels[0].A.values;
                ASSERT_GE(cpr.pressureAmg.levels.size(), 2u);
                coarse[run] = nonZeroEntries(cpr.pressureAmg.levels[1].A);
                factors[run] = cpr.ilu.values;
                EXPECT_EQ(omp_get_max_threads(), run == 0 ? 1 : 4) << "team size given back";
            }
            // Given back before the comparisons, so that the next kind or grid starts from the
            // original count.
            omp_set_num_threads(threads);
            const std::string label = std::string(cprWeightsName(kind)) + " " + std::to_string(side);
            // All comparisons are exact. Floating-point addition is not associative, so this holds
            // only if the split among threads doesn't change the order in which the terms of any
            // sum are added.
            EXPECT_EQ(pressure[0], pressure[1]) << label;
            EXPECT_EQ(coarse[0], coarse[1]) << label;
            EXPECT_EQ(factors[0], factors[1]) << label;
            EXPECT_EQ(z[0], z[1]) << label;
        }
    }
}

TEST(Cpr, SpareTailsAreTakenFromTheLastSpanThatHoldsThemOnACacheLine) {
    // Each case: the spans' lengths in doubles, the count asked for, the span expected to give it
    // (-1: none holds it, nothing taken).
    struct Case {
        // The spans are described by their lengths; the loop below makes storage for them, which
        // keeps the table independent of addresses.
        std::vector<std::size_t> sizes;
        std::size_t count;
        int from;
    };
    // With lengths 1000 and 200 a request for 300 passes over the last span, which is too short,
    // and is met by the first. The case 512 of 512 takes a span whole, which works only if the
    // span itself starts on a cache line.
    const Case cases[] = {
        {{1000, 1000}, 300, 1}, {{1000, 200}, 300, 0}, {{100, 200}, 300, -1},
        {{1000, 1000}, 0, -1},  {{}, 10, -1},          {{512}, 512, 0},
    };
    for (const Case& c : cases) {
        // Storage on a cache line, so that a span of exactly the count fits from its start.
        std::vector<std::vector<double>> storage;
        std::vector<std::span<double>> spare;
        // Eight doubles fill 64 bytes, so at most seven are skipped to reach the next line, and
        // the extra eight always leave room for the full length.
        for (const std::size_t size : c.sizes) storage.emplace_back(size + 8);
        for (std::size_t r = 0; r < c.sizes.size(); ++r) {
            double* at = storage[r].data();
            while (reinterpret_cast<std::uintptr_t>(at) % 64 != 0) ++at;
            spare.emplace_back(at, c.sizes[r]);
        }
        // Copies the pointers and lengths, not the numbers: takeSpareTail shortens the entries of
        // spare, and the checks need to know how they were.
        const std::vector<std::span<double>> before = spare;
        const std::span<double> taken = takeSpareTail(spare, c.count);
        const std::string label = std::to_string(c.count) + " of " + std::to_string(c.sizes.size());
        // A refused request must leave the spans at their full length, so that a later, smaller
        // one can still be met.
        if (c.from < 0) {
            EXPECT_TRUE(taken.empty()) << label;
            for (std::size_t r = 0; r < spare.size(); ++r)
                EXPECT_EQ(spare[r].size(), before[r].size()) << label;
            continue;
        }
        const auto r = static_cast<std::size_t>(c.from);
        ASSERT_EQ(taken.size(), c.count) << label;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(taken.data()) % 64, 0u) << label;
        // Inside the span it came from, beyond what that span keeps.
        EXPECT_GE(taken.data(), before[r].data()) << label;
        EXPECT_LE(taken.data() + taken.size(), before[r].data() + before[r].size()) << label;
        EXPECT_EQ(spare[r].data(), before[r].data()) << label;
        // The part that stays with the owner ends before the part taken, so both can be written
        // without touching each other.
        EXPECT_LE(spare[r].data() + spare[r].size(), taken.data()) << label;
        // Moving the start down to a cache line costs at most seven doubles. Taking 300 of 1000
        // would start at 700, which is no multiple of 8, so it starts at 696: the span keeps at
        // most 696, and 696 + 300 = 996 lies above 1000 - 8 = 992.
        EXPECT_GT(spare[r].size() + taken.size(), before[r].size() - 8) << label << ": at most a line lost";
        for (std::size_t q = 0; q < spare.size(); ++q) {
            if (q != r) {
                EXPECT_EQ(spare[q].size(), before[q].size()) << label;
            }
        }
    }
}

TEST(Cpr, SetUpsOnLentStorageApplyBitForBitAsOnTheirOwnAndLeaveItAfterTheLoan) {
    // 30x30x30 cells: the ILU is factorised and swept by the team with its streamed backward blocks;
    // 15x15x15: on a thread of its own beside the multigrid set-up.
    constexpr int N = 3;
    const int threads = omp_get_max_threads();
    // Fixed at four threads so that the team's path is taken on the large grid whatever the
    // default of the machine is.
    omp_set_num_threads(4);
    for (const int side : {30, 15}) {
        const std::string label = std::to_string(side);
        const auto sys = testsys::reservoirSystem<N>(side, side, side, 61);
        const std::vector<double> v = testsys::randomVector(sys.matrix.values.size() / N, 67);
        // The reference: same matrix and weights, with storage of its own throughout.
        CprPreconditioner<N> own(AmgOptions{}, CprWeights::TotalMass, N);
        own.setup(sys.matrix, false);
        std::vector<double> zOwn(v.size());
        own.apply(v.data(), zOwn.data());

        // Two records of the caller's, as the model lends its assembly records.
        const std::size_t rows = static_cast<std::size_t>(sys.matrix.rows);
        std::vector<double> records[2] = {std::vector<double>(rows * 74), std::vector<double>(rows * 61)};
        // The spans refer to the two records, so these must neither be resized nor destroyed
        // during the loan.
        std::vector<std::span<double>> spare = {records[0], records[1]};
        CprPreconditioner<N> lent(AmgOptions{}, CprWeights::TotalMass, N);
        // Lending comes before the set-up, which decides during its run where its arrays go.
        lent.lendSetUpStorage(sys.matrix, spare);
        lent.setup(sys.matrix, false);
        // Addresses are compared as bytes, since the arrays asked about need not hold doubles. The
        // whole range has to lie inside one record; lying partly in each would not count.
        const auto inRecords = [&](const auto* p, std::size_t count) {
            const auto* first = reinterpret_cast<const char*>(p);
            const auto* end = reinterpret_cast<const char*>(p + count);
            for (const std::vector<double>& r : records)
                if (first >= reinterpret_cast<const char*>(r.data()) &&
                    end <= reinterpret_cast<const char*>(r.data() + r.size()))
                    return true;
            return false;
        };
        EXPECT_TRUE(lent.pressureColumns.empty()) << label;
        EXPECT_TRUE(inRecords(lent.columnBlocks.data(), lent.columnBlocks.size())) << label;
        // One pressure column per block, N values each.
        EXPECT_EQ(lent.columnBlocks.size(), sys.matrix.colIdx.size() * N) << label;
        // Streaming is demanded on the large grid alone. On the small one it is enough that both
        // preconditioners decide alike, which the next check covers.
        if (side == 30) {
            EXPECT_TRUE(own.iluSchedule.backwardFilled) << "the team's factors stream";
        }
        EXPECT_EQ(lent.iluSchedule.backwardFilled, own.iluSchedule.backwardFilled) << label;
        if (own.iluSchedule.backwardFilled) {
            EXPECT_TRUE(lent.iluSchedule.backwardValues.empty()) << label;
            EXPECT_TRUE(
                inRecords(lent.iluSchedule.backwardBlocks.data(), lent.iluSchedule.backwardBlocks.size()))
                << label;
        }
        // What the caller keeps for itself (the Krylov vectors) lies before what it lent.
        const auto apart = [&](const auto& taken) {
            // By now spare describes what is left to the caller. Two ranges are apart when one
            // ends at or before the start of the other, and this is asked for each remaining span.
            const auto* first = reinterpret_cast<const char*>(taken.data());
            const auto* end = reinterpret_cast<const char*>(taken.data() + taken.size());
            for (const std::span<double> s : spare)
                EXPECT_TRUE(reinterpret_cast<const char*>(s.data() + s.size()) <= first ||
                            end <= reinterpret_cast<const char*>(s.data()))
                    << label;
        };
        apart(lent.columnBlocks);
        apart(lent.iluSchedule.backwardBlocks);
        std::vector<double> zLent(v.size());
        lent.apply(v.data(), zLent.data());
        // Where the arrays lie must not change a single bit, signs of zeros included.
        EXPECT_EQ(0, std::memcmp(zLent.data(), zOwn.data(), zOwn.size() * sizeof(double))) << label;

        // After the loan the caller writes its records again; a set-up then keeps storage of its own
        // and leaves them as the caller wrote them.
        lent.endLoan();
        // A marker value in every entry: a set-up that still wrote into the returned records would
        // overwrite some of them, and the search below would find it.
        for (std::vector<double>& r : records) std::fill(r.begin(), r.end(), -7.0);
        lent.setup(sys.matrix, false);
        EXPECT_FALSE(lent.pressureColumns.empty()) << label;
        for (const std::vector<double>& r : records)
            EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](double x) { return x == -7.0; })) << label;
        // The same output vector is used again, so the comparison after it stands for the set-up
        // that owns its storage.
        lent.apply(v.data(), zLent.data());
        EXPECT_EQ(0, std::memcmp(zLent.data(), zOwn.data(), zOwn.size() * sizeof(double))) << label;
    }
    omp_set_num_threads(threads);
}

TEST(Cpr, ReuseRefreshesAnExistingHierarchyAndBuildsAMissingOne) {
    constexpr int N = 2;
    // Not const, because the couplings are changed below by factors of 1, 1.5 or 2 depending on
    // row and position. An uneven change is needed: the coarse operator must really become a
    // different one.
    auto sys = testsys::reservoirSystem<N>(20, 20, 2, 73);
    CprPreconditioner<N> cpr(AmgOptions{}, CprWeights::TotalMass, N);
    // The limits that the preconditioner gives its pressure multigrid; vcycleReduction sets the
    // same two by hand so that its cycles are comparable.
    EXPECT_EQ(cpr.pressureAmg.maxDenseSize, 2000);
    EXPECT_EQ(cpr.pressureAmg.coarseIterations, 10);
    cpr.setup(sys.matrix, true);  // nothing to reuse yet: built
    ASSERT_GT(cpr.pressureAmg.levels.size(), 1u);
    // Copies and not references, since the following set-ups write into these arrays.
    const CsrArray<double> coarse = cpr.pressureAmg.levels[1].A.values;
    const CsrArray<double> finest = cpr.pressureAmg.levels[0].A.values;

    // New coupling strengths (off-diagonal blocks only), same pattern.
    for (std::int32_t i = 0; i < sys.matrix.rows; ++i)
        for (std::int32_t p = sys.matrix.rowPtr[i]; p < sys.matrix.rowPtr[i + 1]; ++p)
            if (p != sys.matrix.diagPos[i])
                for (int e = 0; e < N * N; ++e) sys.matrix.block(p)[e] *= 1.0 + 0.5 * ((i + p) % 3);
    cpr.setup(sys.matrix, true);  // refreshed: coarse levels kept, finest level takes the new values
    EXPECT_EQ(cpr.pressureAmg.levels[1].A.values, coarse);
    // Shows that the refresh did read the new matrix; unchanged coarse values alone could also
    // mean that nothing was done.
    EXPECT_NE(cpr.pressureAmg.levels[0].A.values, finest);
    cpr.setup(sys.matrix, false);  // rebuilt from the new values
    EXPECT_NE(cpr.pressureAmg.levels[1].A.values, coarse);
}

TEST(Cpr, SetUpsOfOnePatternMatchThoseOfANewPreconditioner) {
    // A set-up on the pattern of the last one writes the pressure matrix into the multigrid's finest
    // operator: a full set-up must then give the hierarchy and the application a new preconditioner
    // gives, and a refresh the new finest values and smoother data with the coarse levels kept.
    constexpr int N = 3;
    auto sys = testsys::reservoirSystem<N>(30, 30, 30, 97);
    const std::vector<double> v = testsys::randomVector(sys.matrix.values.size() / N, 99);
    // Scales the off-diagonal blocks in place by 1, 1.25 or 1.5; the round shifts which block gets
    // which factor. The changes add up over the calls, and the second weight kind starts from the
    // matrix the first one left.
    const auto newCouplings = [&](int round) {
        for (std::int32_t i = 0; i < sys.matrix.rows; ++i)
            for (std::int32_t p = sys.matrix.rowPtr[i]; p < sys.matrix.rowPtr[i + 1]; ++p)
                if (p != sys.matrix.diagPos[i])
                    for (int e = 0; e < N * N; ++e)
                        sys.matrix.block(p)[e] *= 1.0 + 0.25 * ((i + p + round) % 3);
    };
    for (const CprWeights kind : {CprWeights::TotalMass, CprWeights::QuasiImpes}) {
        const std::string label = cprWeightsName(kind);
        CprPreconditioner<N> kept(AmgOptions{}, kind, N);
        kept.setup(sys.matrix, false);
        newCouplings(1);
        kept.setup(sys.matrix, false);  // rebuilt in the last pressure matrix's storage
        CprPreconditioner<N> fresh(AmgOptions{}, kind, N);
        fresh.setup(sys.matrix, false);
        // Fatal, because the loop below indexes both hierarchies by the levels of the new one.
        ASSERT_EQ(kept.pressureAmg.levels.size(), fresh.pressureAmg.levels.size()) << label;
        for (std::size_t l = 0; l < fresh.pressureAmg.levels.size(); ++l) {
            const AmgLevel& x = kept.pressureAmg.levels[l];
            const AmgLevel& y = fresh.pressureAmg.levels[l];
            EXPECT_EQ(x.A.rowPtr, y.A.rowPtr) << label << " " << l;
            EXPECT_EQ(x.A.colIdx, y.A.colIdx) << label << " " << l;
            EXPECT_EQ(x.A.values, y.A.values) << label << " " << l;
            // The prolongation and the inverse diagonals are compared as well as the operators:
            // the cycle uses all of them, and stale ones would spoil it while the matrices look
            // right.
            EXPECT_EQ(x.P.values, y.P.values) << label << " " << l;
            EXPECT_EQ(x.invDiag, y.invDiag) << label << " " << l;
        }
        std::vector<double> zKept(v.size());
        std::vector<double> zFresh(v.size());
        kept.apply(v.data(), zKept.data());
        fresh.apply(v.data(), zFresh.data());
        EXPECT_EQ(zKept, zFresh) << label;

        // A copy, taken before the refresh that might overwrite it.
        const CsrArray<double> coarse = kept.pressureAmg.levels[1].A.values;
        newCouplings(2);
        kept.setup(sys.matrix, true);  // refreshed in place
        // The new preconditioner does a full set-up on the same values. Its finest level, smoother
        // data and row scale are what a refresh must reach; its coarse levels are not compared,
        // because a refresh keeps the old ones on purpose.
        CprPreconditioner<N> again(AmgOptions{}, kind, N);
        again.setup(sys.matrix, false);
        EXPECT_EQ(kept.pressureAmg.levels[1].A.values, coarse) << label;
        EXPECT_EQ(kept.pressureAmg.levels[0].A.values, again.pressureAmg.levels[0].A.values) << label;
        EXPECT_EQ(kept.pressureAmg.levels[0].invDiag, again.pressureAmg.levels[0].invDiag) << label;
        EXPECT_EQ(kept.pressureRowScale, again.pressureRowScale) << label;
    }
}

TEST(Cpr, InnerPressureGmresOfZeroResidualGivesZeroCorrection) {
    CsrMatrix a;
    a.rows = 3;
    a.rowPtr = {0, 1, 2, 3};
    a.colIdx = {0, 1, 2};
    a.values = {2.0, 3.0, 4.0};
    AmgHierarchy amg;
    amg.setup(a);
    // x starts at 9 so that the zeros expected below must have been written by the solver. With a
    // zero right-hand side there is no residual norm to divide by, so this input needs its own way
    // out.
    std::vector<double> b(3, 0.0), x(3, 9.0), v1, v2, v3, h, c, s, g;
    cprPressureGmres(a, amg, b.data(), x.data(), 1e-6, v1, v2, v3, h, c, s, g);
    EXPECT_EQ(x, std::vector<double>(3, 0.0));
    // A diagonal system with a solution known by hand: 2 / 2 = 1, 6 / 3 = 2 and -4 / 4 = -1. The
    // work vectors from the first call are passed again.
    b = {2.0, 6.0, -4.0};
    cprPressureGmres(a, amg, b.data(), x.data(), 1e-10, v1, v2, v3, h, c, s, g);
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 2.0, 1e-12);
    EXPECT_NEAR(x[2], -1.0, 1e-12);
    // The first work array holds 31 vectors of the system's three entries.
    EXPECT_EQ(v1.size(), 31u * 3u);
}

TEST(Cpr, PressureMatrixFileHasTheFixedLayout) {
    CsrMatrix a;
    a.rows = 2;
    a.rowPtr = {0, 2, 3};
    a.colIdx = {0, 1, 1};
    a.values = {1.5, -0.5, 2.0};
    const std::string path = ::testing::TempDir() + "cpr_pressure_matrix.bin";
    ASSERT_TRUE(writePressureMatrix(path.c_str(), a));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::int32_t head[2] = {0, 0};
    std::int32_t rowPtr[3] = {}, colIdx[3] = {};
    double values[3] = {};
    // The order of the reads is the layout: two 32-bit integers, the row pointers, the column
    // indices, then the values as doubles. They are fatal because the later checks would otherwise
    // look at the zeros from the initialisers.
    ASSERT_EQ(std::fread(head, 4, 2, f), 2u);
    ASSERT_EQ(std::fread(rowPtr, 4, 3, f), 3u);
    ASSERT_EQ(std::fread(colIdx, 4, 3, f), 3u);
    ASSERT_EQ(std::fread(values, 8, 3, f), 3u);
    // Nothing may follow the values: for this matrix the file has 8 + 12 + 12 + 24 = 56 bytes.
    EXPECT_EQ(std::fgetc(f), EOF);  // 8 + 4 (n + 1) + 4 nnz + 8 nnz bytes
    std::fclose(f);
    std::remove(path.c_str());
    // The header gives the number of rows first and the number of stored entries second.
    EXPECT_EQ(head[0], 2);
    EXPECT_EQ(head[1], 3);
    EXPECT_EQ(rowPtr[2], 3);
    EXPECT_EQ(colIdx[1], 1);
    EXPECT_EQ(values[1], -0.5);
    // A path that can't be opened is reported by the return value.
    EXPECT_FALSE(writePressureMatrix("/nonexistent-folder/ap.bin", a));
}

TEST(Cpr, PressureMatrixDumpIsWrittenOncePerRequest) {
    CsrMatrix a;
    a.rows = 1;
    a.rowPtr = {0, 1};
    a.colIdx = {0};
    a.values = {4.0};
    PressureMatrixDump none;
    EXPECT_FALSE(dumpPressureMatrixOnce(none, a));  // no path: nothing asked

    PressureMatrixDump dump{::testing::TempDir() + "cpr_dump_once.bin"};
    EXPECT_TRUE(dumpPressureMatrixOnce(dump, a));
    EXPECT_TRUE(dump.done);
    // The file is deleted so that its absence after the second call proves that nothing was
    // written again.
    std::remove(dump.path.c_str());
    EXPECT_FALSE(dumpPressureMatrixOnce(dump, a));
    EXPECT_EQ(std::fopen(dump.path.c_str(), "rb"), nullptr);  // the second set-up writes nothing

    // The request counts as used up even though it failed, so a bad path costs one attempt and not
    // one for every set-up.
    PressureMatrixDump unwritable{"/nonexistent-folder/ap.bin"};
    EXPECT_FALSE(dumpPressureMatrixOnce(unwritable, a));
    EXPECT_TRUE(unwritable.done);  // a failed open is not retried
}

TEST(Cpr, WeightSettingsAndNames) {
    struct Case {
        const char* value;
        bool temperature;
        CprWeights expected;
        const char* name;
    };
    // With no setting the temperature flag chooses between true-IMPES and total mass. A given
    // setting is matched with regard to case: QIMPES is not recognised and ends at total mass,
    // also with temperature on, where an unset value would give true-IMPES.
    const std::vector<Case> cases = {
        {nullptr, false, CprWeights::TotalMass, "total mass"},
        {nullptr, true, CprWeights::TrueImpes, "true-IMPES"},
        {"trueimpes", false, CprWeights::TrueImpes, "true-IMPES"},
        {"qimpes", true, CprWeights::QuasiImpes, "quasi-IMPES"},
        {"QIMPES", true, CprWeights::TotalMass, "total mass"},
        {"", true, CprWeights::TotalMass, "total mass"},
    };
    for (const Case& c : cases) {
        const CprWeights kind = cprWeightsFromSetting(c.value, c.temperature);
        EXPECT_EQ(kind, c.expected) << (c.value ? c.value : "unset");
        // Compares the characters; the names are C strings, and equal texts need not share an
        // address.
        EXPECT_STREQ(cprWeightsName(kind), c.name);
    }
}

// V-cycles as a stationary iteration; returns the final residual norm over the initial one.
double vcycleReduction(const CsrMatrix& a, int cycles) {
    AmgHierarchy amg;
    amg.maxDenseSize = 2000;
    amg.coarseIterations = 10;
    amg.setup(a);
    const auto n = static_cast<std::size_t>(a.rows);
    const std::vector<double> b = testsys::randomVector(n, 3);
    // Starting from x = 0 the first residual is b itself, which is why r0 can be summed from b.
    std::vector<double> x(n, 0.0), r(n), d(n);
    double r0 = 0.0, r1 = 0.0;
    for (double v : b) r0 += v * v;
    // Each cycle forms the residual of the present x, lets the multigrid give a correction for it,
    // and adds that. No Krylov method is around it, so a cycle that amplifies some error component
    // is free to grow.
    for (int c = 0; c < cycles; ++c) {
        a.residual(b.data(), x.data(), r.data());
        amg.apply(r.data(), d.data());
        for (std::size_t e = 0; e < n; ++e) x[e] += d[e];
    }
    // The residual inside the loop belongs to the x before the last correction, so it is formed
    // once more.
    a.residual(b.data(), x.data(), r.data());
    for (double v : r) r1 += v * v;
    // Below 1 the cycles converge, above 1 they diverge; the sums are squares, hence the root.
    return std::sqrt(r1 / r0);
}

// Total-mass pressure matrix of a block system: the summed mass rows' pressure column, divided by
// its diagonal when normalised.
template <int N>
CsrMatrix totalMassPressure(const BlockPattern<N>& a, bool normalised) {
    CsrMatrix m;
    m.rows = a.rows;
    m.rowPtr.assign(a.rowPtr.begin(), a.rowPtr.end());
    m.colIdx.assign(a.colIdx.begin(), a.colIdx.end());
    m.values.assign(a.colIdx.size(), 0.0);
    // Entry r * N is the first column of block row r. All N rows are summed, so this fits systems
    // where every equation is a mass balance.
    for (std::int32_t i = 0; i < a.rows; ++i) {
        for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
            for (int r = 0; r < N; ++r) m.values[static_cast<std::size_t>(p)] += a.block(p)[r * N];
        // The diagonal is copied out first, because the division below also turns the stored one
        // into 1, and entries after it would then be divided by 1. A row of -1, 4, -1 becomes
        // -0.25, 1, -0.25.
        const double s = m.values[static_cast<std::size_t>(a.diagPos[i])];
        if (normalised)
            for (std::int32_t p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p)
                m.values[static_cast<std::size_t>(p)] /= s;
    }
    return m;
}

// Strongly heterogeneous fields, 24 x 24 x 8 cells: ln k spread 3-4, harmonic face averages and ten
// times stronger vertical coupling.
testsys::FieldOptions heterogeneousField(double logSpread) {
    testsys::FieldOptions f;
    f.logSpread = logSpread;
    f.verticalFactor = 10.0;
    f.harmonic = true;
    f.pressureSlope = 1e-4;
    return f;
}

TEST(Cpr, VcyclesDivergeOnRowNormalisedPressureMatrixAndConvergeOnUnscaledOne) {
    constexpr int N = 3;
    // Dividing by the row's own diagonal scales entry (i, j) and entry (j, i) by different
    // factors, and with strongly varying fields these lie far apart.
    const auto sys = testsys::reservoirSystem<N>(24, 24, 8, 5, false, heterogeneousField(3.0));
    // Same solution, but the Galerkin hierarchy of the normalised rows amplifies the residual.
    EXPECT_GT(vcycleReduction(totalMassPressure<N>(sys.matrix, true), 20), 1e3);
    // Both runs use the same field, right-hand side and number of cycles, so the scaling of the
    // rows is the one difference between them.
    EXPECT_LT(vcycleReduction(totalMassPressure<N>(sys.matrix, false), 20), 0.1);
}

TEST(Cpr, MultigridHoldsThePressureRowsAtTheScaleOfTheirMassBalances) {
    constexpr int N = 3;
    const auto sys = testsys::reservoirSystem<N>(8, 7, 3, 55);
    CprPreconditioner<N> cpr(AmgOptions{}, CprWeights::TotalMass, N);
    cpr.pressureTolerance = 1e-2;
    cpr.setup(sys.matrix, false);
    // Serves as an independent calculation of what the finest level should hold; all three rows
    // are summed, in line with the three mass equations given to the preconditioner.
    const CsrMatrix unscaled = totalMassPressure<N>(sys.matrix, false);
    ASSERT_EQ(cpr.pressureAmg.levels[0].A.values.size(), unscaled.values.size());
    // The tolerance is relative to each entry, so that weak couplings are held as strictly as
    // strong ones.
    for (std::size_t p = 0; p < unscaled.values.size(); ++p)
        EXPECT_NEAR(cpr.pressureAmg.levels[0].A.values[p], unscaled.values[p],
                    1e-12 * std::abs(unscaled.values[p]));
    ASSERT_EQ(cpr.pressureRowScale.size(), static_cast<std::size_t>(sys.matrix.rows));
    // The scale of a row is the diagonal it had before normalising, the sum of the pressure column
    // in the diagonal block.
    EXPECT_EQ(cpr.pressureRowScale[0], unscaled.values[static_cast<std::size_t>(sys.matrix.diagPos[0])]);

    // Supplied true-IMPES weights are not row-normalised: the multigrid takes their matrix as it is.
    CprPreconditioner<N> impes(AmgOptions{}, CprWeights::TrueImpes, N);
    impes.pressureTolerance = 1e-2;
    impes.trueImpesWeights = trueImpesFrom<N>(sys.accumulation);
    impes.setup(sys.matrix, false);
    EXPECT_TRUE(impes.pressureRowScale.empty());
    // No scaling takes place here, so the finest level and the kept pressure matrix must agree
    // exactly.
    EXPECT_EQ(impes.pressureAmg.levels[0].A.values, impes.pressureMatrix.values);
}

TEST(Cpr, FgmresConvergesOnStronglyHeterogeneousFieldsForEveryWeightKind) {
    constexpr int N = 3;
    struct Case {
        const char* name;
        CprWeights weights;
        double logSpread;
        double pressureTolerance;
        std::int32_t maxIterations;  // 200 did not suffice for the normalised-row hierarchies
    };
    // The iteration limits are close to what is needed, so that a loss of quality fails the test
    // as missing convergence. Quasi-IMPES runs on the milder field, with a spread of 3 instead of
    // 4.
    const std::vector<Case> cases = {
        {"total mass", CprWeights::TotalMass, 4.0, 0.0, 50},
        {"total mass, inner pressure GMRES", CprWeights::TotalMass, 4.0, 1e-3, 50},
        {"quasi-IMPES", CprWeights::QuasiImpes, 3.0, 0.0, 60},
        {"true-IMPES", CprWeights::TrueImpes, 4.0, 0.0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sys = testsys::reservoirSystem<N>(24, 24, 8, 5, false, heterogeneousField(c.logSpread));
        const std::vector<double> b = testsys::randomVector(static_cast<std::size_t>(sys.matrix.rows) * N, 7);
        CprPreconditioner<N> cpr(AmgOptions{}, c.weights, N);
        cpr.pressureTolerance = c.pressureTolerance;
        if (c.weights == CprWeights::TrueImpes) cpr.trueImpesWeights = trueImpesFrom<N>(sys.accumulation);
        cpr.setup(sys.matrix, false);
        // At least three levels, so that the coarse operators themselves have been coarsened
        // again.
        ASSERT_GT(cpr.pressureAmg.levels.size(), 2u);

        FgmresWorkspace ws;
        std::vector<double> x(b.size(), 0.0), ax(b.size());
        const LinearMap op = [&](const double* v, double* y) { blockMultiply<N>(sys.matrix, v, y); };
        const LinearMap pre = [&](const double* v, double* z) { cpr.apply(v, z); };
        const FgmresResult r = cprFgmres(ws, static_cast<std::int32_t>(b.size()), op, pre, b.data(), x.data(),
                                         1e-8, c.maxIterations, 40);
        EXPECT_TRUE(r.converged) << r.iterations;
        // The residual is worked out anew from x with the original matrix, so the check doesn't
        // rest on the norm the solver kept during its iterations. The bound is ten times the
        // tolerance it was given.
        blockMultiply<N>(sys.matrix, x.data(), ax.data());
        double num = 0.0, den = 0.0;
        for (std::size_t e = 0; e < b.size(); ++e) {
            num += (b[e] - ax[e]) * (b[e] - ax[e]);
            den += b[e] * b[e];
        }
        EXPECT_LT(std::sqrt(num / den), 1e-7);
    }
}

}  // namespace
}  // namespace zan

// Flexible GMRES: trivial and early exits, restart cap, partial cycles, exact preconditioning,
// workspace reuse, degenerate preconditioners and large (parallel-kernel) systems.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

#include "solvers/cpr_test_systems.hpp"
#include "solvers/fgmres.hpp"

namespace zan {
namespace {

// A small non-symmetric system with a Jacobi-like preconditioner.
struct Problem {
    BlockPattern<2> a;
    std::vector<double> b;
    LinearMap op;
    LinearMap jacobi;
    LinearMap identity;

    explicit Problem(int nx, int ny, unsigned seed) : a(testsys::randomGrid<2>(nx, ny, 1, seed, 0.6)) {
        b = testsys::randomVector(static_cast<std::size_t>(a.rows) * 2, seed + 1);
        op = [this](const double* x, double* y) { blockMultiply<2>(a, x, y); };
        jacobi = [this](const double* v, double* z) {
            for (std::int32_t i = 0; i < a.rows; ++i) {
                const double* d = a.block(a.diagPos[i]);
                z[2 * i] = v[2 * i] / d[0];
                z[2 * i + 1] = v[2 * i + 1] / d[3];
            }
        };
        identity = [this](const double* v, double* z) { std::copy(v, v + 2 * a.rows, z); };
    }
    std::int32_t size() const { return 2 * a.rows; }
    double trueResidual(const std::vector<double>& x) const {
        std::vector<double> ax(x.size());
        blockMultiply<2>(a, x, ax);
        double num = 0.0, den = 0.0;
        for (std::size_t e = 0; e < x.size(); ++e) {
            num += (b[e] - ax[e]) * (b[e] - ax[e]);
            den += b[e] * b[e];
        }
        return std::sqrt(num / den);
    }
};

TEST(Fgmres, ZeroRightHandSideGivesZeroSolution) {
    Problem p(4, 4, 3);
    FgmresWorkspace ws;
    std::vector<double> zero(p.b.size(), 0.0), x(p.b.size(), 5.0);
    const FgmresResult r = cprFgmres(ws, p.size(), p.op, p.jacobi, zero.data(), x.data(), 1e-8, 50, 10);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_EQ(x, zero);
}

TEST(Fgmres, SatisfiedInitialGuessReturnsWithoutIterations) {
    Problem p(5, 3, 5);
    FgmresWorkspace ws;
    std::vector<double> x(p.b.size(), 0.0);
    ASSERT_TRUE(cprFgmres(ws, p.size(), p.op, p.jacobi, p.b.data(), x.data(), 1e-12, 200, 30).converged);
    const std::vector<double> solved = x;
    const FgmresResult r = cprFgmres(ws, p.size(), p.op, p.jacobi, p.b.data(), x.data(), 1e-6, 200, 30);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_LT(r.residual, 1e-11);
    EXPECT_EQ(x, solved);
}

TEST(Fgmres, ConvergesToTheRequestedToleranceForSeveralRestarts) {
    struct Case {
        int restart;
        bool precondition;
    };
    const std::vector<Case> cases = {{1, true}, {5, true}, {40, true}, {5, false}, {40, false}};
    Problem p(8, 7, 7);
    FgmresWorkspace ws;
    for (const Case& c : cases) {
        std::vector<double> x(p.b.size(), 0.0);
        const FgmresResult r = cprFgmres(ws, p.size(), p.op, c.precondition ? p.jacobi : p.identity,
                                         p.b.data(), x.data(), 1e-10, 2000, c.restart);
        EXPECT_TRUE(r.converged) << c.restart;
        EXPECT_LE(r.residual, 1e-10);
        EXPECT_LT(p.trueResidual(x), 2e-10) << c.restart;
    }
}

TEST(Fgmres, RestartIsCappedAt120) {
    Problem p(16, 16, 9);
    FgmresWorkspace ws;
    std::vector<double> x120(p.b.size(), 0.0), x500(p.b.size(), 0.0);
    const FgmresResult a =
        cprFgmres(ws, p.size(), p.op, p.identity, p.b.data(), x120.data(), 1e-13, 400, 120);
    const FgmresResult b =
        cprFgmres(ws, p.size(), p.op, p.identity, p.b.data(), x500.data(), 1e-13, 400, 500);
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(x120, x500);
    EXPECT_EQ(ws.cosines.size(), 120u);
}

TEST(Fgmres, IterationLimitInsideACycleStillUpdatesTheSolution) {
    Problem p(10, 10, 11);
    FgmresWorkspace ws;
    std::vector<double> x(p.b.size(), 0.0);
    const FgmresResult r = cprFgmres(ws, p.size(), p.op, p.identity, p.b.data(), x.data(), 1e-14, 7, 30);
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.iterations, 7);
    EXPECT_LT(r.residual, 1.0);
    // The returned Givens estimate is the residual of the updated solution.
    EXPECT_NEAR(r.residual, p.trueResidual(x), 1e-10);
}

TEST(Fgmres, NoIterationsAllowedReportsTheInitialResidual) {
    Problem p(4, 4, 13);
    FgmresWorkspace ws;
    std::vector<double> x(p.b.size(), 0.0);
    const FgmresResult r = cprFgmres(ws, p.size(), p.op, p.identity, p.b.data(), x.data(), 1e-8, 0, 10);
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_DOUBLE_EQ(r.residual, 1.0);
}

// The residual reported for a non-zero initial guess without iterations is the norm of b - A x
// formed apart, over the norm of b, bit for bit: on a short system and on one long enough for the
// chunked sums on a team.
TEST(Fgmres, InitialResidualOfAGuessIsTheNormOfItsResidual) {
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    for (const int side : {4, 160}) {
        Problem p(side, side, 17);
        const std::vector<double> guess = testsys::randomVector(p.b.size(), 19);
        std::vector<double> r(p.b.size());
        blockMultiply<2>(p.a, guess, r);
        for (std::size_t e = 0; e < r.size(); ++e) r[e] = p.b[e] - r[e];
        const auto n = static_cast<std::int64_t>(r.size());
        const double expected = krylovNorm(n, r.data()) / krylovNorm(n, p.b.data());
        FgmresWorkspace ws;
        std::vector<double> x = guess;
        const FgmresResult result =
            cprFgmres(ws, p.size(), p.op, p.identity, p.b.data(), x.data(), 1e-30, 0, 10);
        EXPECT_EQ(result.iterations, 0) << side;
        EXPECT_EQ(result.residual, expected) << side;
        EXPECT_EQ(x, guess) << side;
    }
    omp_set_num_threads(threads);
}

TEST(Fgmres, ExactPreconditionerConvergesInOneIteration) {
    Problem p(6, 6, 15);
    const Eigen::PartialPivLU<Eigen::MatrixXd> lu(testsys::toDense<2>(p.a));
    const LinearMap exact = [&](const double* v, double* z) {
        Eigen::Map<Eigen::VectorXd>(z, p.size()) = lu.solve(Eigen::Map<const Eigen::VectorXd>(v, p.size()));
    };
    FgmresWorkspace ws;
    std::vector<double> x(p.b.size(), 0.0);
    const FgmresResult r = cprFgmres(ws, p.size(), p.op, exact, p.b.data(), x.data(), 1e-10, 50, 20);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_LT(r.residual, 1e-13);
    EXPECT_LT(p.trueResidual(x), 1e-13);
}

// A preconditioner that returns zero makes every new direction empty; the solve must not report that
// as convergence nor divide by the zero pivot.
TEST(Fgmres, ZeroPreconditionerIsNotReportedAsConverged) {
    Problem p(4, 4, 17);
    const LinearMap zero = [&](const double*, double* z) { std::fill(z, z + p.size(), 0.0); };
    FgmresWorkspace ws;
    std::vector<double> x(p.b.size(), 0.0);
    const FgmresResult r = cprFgmres(ws, p.size(), p.op, zero, p.b.data(), x.data(), 1e-8, 50, 10);
    EXPECT_FALSE(r.converged);
    EXPECT_DOUBLE_EQ(r.residual, 1.0);
    for (double v : x) EXPECT_EQ(v, 0.0);
}

TEST(Fgmres, WorkspaceGrowsWithTheSystem) {
    FgmresWorkspace ws;
    for (int nx : {3, 6, 12}) {
        Problem p(nx, nx, 19 + nx);
        std::vector<double> x(p.b.size(), 0.0);
        EXPECT_TRUE(cprFgmres(ws, p.size(), p.op, p.jacobi, p.b.data(), x.data(), 1e-9, 500, 25).converged);
        EXPECT_LT(p.trueResidual(x), 2e-9);
        EXPECT_GE(ws.basis.size(), static_cast<std::size_t>(p.size()) * 26);
    }
}

// A large run frees the workspace before a report and solves on with a new one: a workspace left
// by another solve must give the same bits as a fresh one.
TEST(Fgmres, UsedAndFreshWorkspacesGiveTheSameSolution) {
    Problem other(9, 7, 5);
    Problem p(8, 8, 41);
    FgmresWorkspace used;
    std::vector<double> scratch(other.b.size(), 0.0);
    cprFgmres(used, other.size(), other.op, other.jacobi, other.b.data(), scratch.data(), 1e-12, 60, 30);
    std::vector<double> xUsed(p.b.size(), 0.0);
    const FgmresResult a =
        cprFgmres(used, p.size(), p.op, p.jacobi, p.b.data(), xUsed.data(), 1e-10, 400, 20);
    FgmresWorkspace fresh;
    std::vector<double> xFresh(p.b.size(), 0.0);
    const FgmresResult b =
        cprFgmres(fresh, p.size(), p.op, p.jacobi, p.b.data(), xFresh.data(), 1e-10, 400, 20);
    EXPECT_TRUE(a.converged);
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(a.residual, b.residual);
    EXPECT_EQ(xUsed, xFresh);
}

// The vectors a solve keeps in the caller's spare memory give the same bits as the workspace's own,
// whether the spare holds a few of them, all of a short cycle, or more than a whole restart, in one
// region or several (with sizes that leave a partial vector over), on small and on long vectors; the
// workspace's own memory is never written where a vector lives in the spare.
TEST(Fgmres, VectorsInSpareMemoryGiveTheSameSolution) {
    struct Case {
        int nx;
        std::vector<double> regionVectors;  // each region's size in system vectors
        std::int32_t restart;
    };
    const std::vector<Case> cases = {
        {8, {3.0}, 8},       {8, {2.5, 1.7, 0.4}, 8}, {8, {60.0}, 8},
        {8, {7.2, 50.0}, 6}, {160, {4.5, 9.0}, 12},   {160, {30.0}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("nx " + std::to_string(c.nx) + ", " + std::to_string(c.regionVectors.size()) +
                     " regions, restart " + std::to_string(c.restart));
        Problem p(c.nx, c.nx, 77);
        const std::size_t n = static_cast<std::size_t>(p.size());
        FgmresWorkspace own;
        std::vector<double> xOwn(n, 0.0);
        const FgmresResult a =
            cprFgmres(own, p.size(), p.op, p.jacobi, p.b.data(), xOwn.data(), 1e-10, 300, c.restart);

        std::vector<std::vector<double>> regions;
        for (const double v : c.regionVectors)
            regions.emplace_back(static_cast<std::size_t>(v * static_cast<double>(n)), -7.0);
        std::vector<std::span<double>> spare(regions.begin(), regions.end());
        FgmresWorkspace lent;
        const std::size_t m = static_cast<std::size_t>(c.restart);
        lent.basis.assign(n * (m + 1), 13.0);
        lent.directions.assign(n * m, 13.0);
        std::vector<double> xLent(n, 0.0);
        const FgmresResult b =
            cprFgmres(lent, p.size(), p.op, p.jacobi, p.b.data(), xLent.data(), 1e-10, 300, c.restart, spare);
        EXPECT_GT(a.iterations, c.restart);  // more than one cycle
        EXPECT_EQ(a.iterations, b.iterations);
        EXPECT_EQ(a.residual, b.residual);
        EXPECT_EQ(xOwn, xLent);

        // The spare holds V_0, Z_0, V_1, ... in that order: the first whole vectors of the first
        // region are V_0 and Z_0, so their places in the workspace stay as they were.
        std::size_t slots = 0;
        for (const auto& r : regions) slots += r.size() / n;
        if (slots >= 2) {
            EXPECT_TRUE(std::all_of(lent.basis.begin(), lent.basis.begin() + static_cast<std::ptrdiff_t>(n),
                                    [](double v) { return v == 13.0; }));
            EXPECT_TRUE(std::all_of(lent.directions.begin(),
                                    lent.directions.begin() + static_cast<std::ptrdiff_t>(n),
                                    [](double v) { return v == 13.0; }));
        }
        // Beyond the whole vectors, a region's last entries are never written.
        for (const auto& r : regions)
            for (std::size_t e = r.size() / n * n; e < r.size(); ++e) ASSERT_EQ(r[e], -7.0);
    }
}

TEST(Fgmres, LargeSystemUsesParallelKernelsAndConverges) {
    Problem p(160, 160, 23);  // 51200 unknowns, above the serial limit of the vector kernels
    ASSERT_GT(p.size(), kKrylovSerialMax);
    FgmresWorkspace ws;
    std::vector<double> x(p.b.size(), 0.0);
    const FgmresResult r = cprFgmres(ws, p.size(), p.op, p.jacobi, p.b.data(), x.data(), 1e-8, 300, 40);
    EXPECT_TRUE(r.converged);
    EXPECT_LT(p.trueResidual(x), 2e-8);
}

TEST(Fgmres, LongVectorKernelsAndSolvesDoNotDependOnTheThreadCount) {
    const std::int64_t n = 120001;
    const std::int32_t k = 6;
    const std::vector<double> a = testsys::randomVector(static_cast<std::size_t>(n), 51);
    const std::vector<double> basis = testsys::randomVector(static_cast<std::size_t>(n) * k, 53);
    const std::vector<double> start = testsys::randomVector(static_cast<std::size_t>(n), 57);
    Problem p(160, 160, 23);  // 51200 unknowns
    const int threads = omp_get_max_threads();
    double dot1 = 0.0;
    std::vector<double> w1, h1, x1;
    for (const int team : {1, 2, 3, 4}) {
        omp_set_num_threads(team);
        const double dot = krylovDot(n, a.data(), start.data());
        std::vector<double> w = start;
        std::vector<double> h(static_cast<std::size_t>(k), 0.0);
        gramSchmidtTwice(n, k, basis.data(), w.data(), h.data());
        FgmresWorkspace ws;
        std::vector<double> x(p.b.size(), 0.0);
        cprFgmres(ws, p.size(), p.op, p.jacobi, p.b.data(), x.data(), 1e-8, 300, 40);
        if (team == 1) {
            dot1 = dot;
            w1 = w;
            h1 = h;
            x1 = x;
            continue;
        }
        EXPECT_EQ(dot, dot1) << team;
        EXPECT_EQ(w, w1) << team;
        EXPECT_EQ(h, h1) << team;
        EXPECT_EQ(x, x1) << team;
    }
    omp_set_num_threads(threads);
}

TEST(Fgmres, KernelsAgreeWithSerialSums) {
    const std::vector<double> a = testsys::randomVector(120001, 29);
    const std::vector<double> b = testsys::randomVector(120001, 31);
    double dot = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) dot += a[i] * b[i];
    EXPECT_NEAR(krylovDot(120001, a.data(), b.data()), dot, 1e-10);

    // After Gram-Schmidt the vector is orthogonal to the basis and the coefficients rebuild it.
    std::vector<double> basis(2 * a.size());
    const double na = krylovNorm(120001, a.data());
    for (std::size_t i = 0; i < a.size(); ++i) basis[i] = a[i] / na;
    const double bb = krylovDot(120001, basis.data(), b.data());
    std::vector<double> second(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) second[i] = b[i] - bb * basis[i];
    const double ns = krylovNorm(120001, second.data());
    for (std::size_t i = 0; i < b.size(); ++i) basis[a.size() + i] = second[i] / ns;
    std::vector<double> w = testsys::randomVector(120001, 37);
    const std::vector<double> w0 = w;
    double h[2] = {0.0, 0.0};
    gramSchmidtTwice(120001, 2, basis.data(), w.data(), h);
    EXPECT_NEAR(krylovDot(120001, basis.data(), w.data()), 0.0, 1e-10);
    EXPECT_NEAR(krylovDot(120001, basis.data() + a.size(), w.data()), 0.0, 1e-10);
    for (std::size_t i = 0; i < w.size(); i += 997)
        EXPECT_NEAR(w[i] + h[0] * basis[i] + h[1] * basis[a.size() + i], w0[i], 1e-12);
}

// The serial Gram-Schmidt gives bit for bit what two plain passes give (all inner products, then all
// subtractions, twice), and the norm krylovNorm gives of the result, for every basis size of the
// fixed-size kernels and around the four-vector blocking of the general one.
TEST(Fgmres, SerialGramSchmidtMatchesTwoPlainPasses) {
    for (const std::int64_t n : {1, 2, 1003})
        for (const std::int32_t k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 41}) {
            SCOPED_TRACE("n = " + std::to_string(n) + ", k = " + std::to_string(k));
            const std::vector<double> basis = testsys::randomVector(static_cast<std::size_t>(n) * k, 43 + k);
            const std::vector<double> start = testsys::randomVector(static_cast<std::size_t>(n), 47 + k);
            std::vector<double> expected = start;
            std::vector<double> expectedH(static_cast<std::size_t>(k), 0.25);
            for (int pass = 0; pass < 2; ++pass) {
                std::vector<double> c(static_cast<std::size_t>(k));
                for (std::int32_t q = 0; q < k; ++q) {
                    double s = 0.0;
                    for (std::int64_t i = 0; i < n; ++i)
                        s += basis[static_cast<std::size_t>(q * n + i)] * expected[i];
                    c[q] = s;
                }
                for (std::int32_t q = 0; q < k; ++q)
                    for (std::int64_t i = 0; i < n; ++i)
                        expected[i] -= c[q] * basis[static_cast<std::size_t>(q * n + i)];
                for (std::int32_t q = 0; q < k; ++q) expectedH[q] += c[q];
            }
            std::vector<double> w = start;
            std::vector<double> h(static_cast<std::size_t>(k), 0.25);
            const double norm = gramSchmidtTwice(n, k, basis.data(), w.data(), h.data());
            EXPECT_EQ(w, expected);
            EXPECT_EQ(h, expectedH);
            EXPECT_EQ(norm, krylovNorm(n, expected.data()));
        }
}

// Above the serial limit the inner products sum chunks of 8192 entries, each from its first entry,
// and the chunk sums in chunk order: Gram-Schmidt gives bit for bit what two plain passes of such
// sums give, and the norm krylovNorm gives of the result, whatever the team size.
TEST(Fgmres, LongGramSchmidtMatchesTwoChunkedPasses) {
    constexpr std::int64_t kChunk = 8192;
    const std::int64_t n = 7 * kChunk + 1234;
    ASSERT_GT(n, kKrylovSerialMax);
    const auto chunkedDot = [n](const double* a, const double* b) {
        double total = 0.0;
        for (std::int64_t begin = 0; begin < n; begin += kChunk) {
            double s = 0.0;
            for (std::int64_t i = begin; i < std::min(n, begin + kChunk); ++i) s += a[i] * b[i];
            total += s;
        }
        return total;
    };
    const int threads = omp_get_max_threads();
    for (const std::int32_t k : {1, 4, 7, 12, 13, 41}) {
        SCOPED_TRACE("k = " + std::to_string(k));
        const std::vector<double> basis = testsys::randomVector(static_cast<std::size_t>(n) * k, 61 + k);
        const std::vector<double> start = testsys::randomVector(static_cast<std::size_t>(n), 67 + k);
        std::vector<double> expected = start;
        std::vector<double> expectedH(static_cast<std::size_t>(k), -0.5);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<double> c(static_cast<std::size_t>(k));
            for (std::int32_t q = 0; q < k; ++q) c[q] = chunkedDot(basis.data() + q * n, expected.data());
            for (std::int32_t q = 0; q < k; ++q)
                for (std::int64_t i = 0; i < n; ++i)
                    expected[i] -= c[q] * basis[static_cast<std::size_t>(q * n + i)];
            for (std::int32_t q = 0; q < k; ++q) expectedH[q] += c[q];
        }
        const double expectedNorm = std::sqrt(chunkedDot(expected.data(), expected.data()));
        for (const int team : {1, 3}) {
            omp_set_num_threads(team);
            std::vector<double> w = start;
            std::vector<double> h(static_cast<std::size_t>(k), -0.5);
            const double norm = gramSchmidtTwice(n, k, basis.data(), w.data(), h.data());
            EXPECT_EQ(w, expected) << team;
            EXPECT_EQ(h, expectedH) << team;
            EXPECT_EQ(norm, expectedNorm) << team;
        }
    }
    omp_set_num_threads(threads);
}

}  // namespace
}  // namespace zan

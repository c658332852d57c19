// Direct sparse solve: scalar numbering, exact solves, failure handling, when the symbolic analysis
// is redone (also after a pattern change with the same row count) and the direct-path size policy.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <Eigen/SparseLU>

#include "solvers/cpr_test_systems.hpp"
#include "solvers/direct_solver.hpp"

namespace zan {
namespace {

template <int N>
double solveError(DirectSolver& solver, const BlockPattern<N>& a, unsigned seed) {
    const std::vector<double> b = testsys::randomVector(static_cast<std::size_t>(a.rows) * N, seed);
    std::vector<double> x(b.size(), 0.0);
    EXPECT_TRUE(buildDirectMatrix<N>(solver, a));
    EXPECT_TRUE(directSolve(solver, b, x));
    std::vector<double> ax(b.size());
    blockMultiply<N>(a, x, ax);
    double num = 0.0, den = 0.0;
    for (std::size_t e = 0; e < b.size(); ++e) {
        num += (ax[e] - b[e]) * (ax[e] - b[e]);
        den += b[e] * b[e];
    }
    return std::sqrt(num / den);
}

// A setting of the direct solver tried on one system.
struct SettingCase {
    const char* name;
    DirectSolver::Ordering ordering;
    double pivot;
    bool rows;
};

DirectSolver solverWith(const SettingCase& c) {
    DirectSolver solver;
    solver.ordering = c.ordering;
    solver.pivotThreshold = c.pivot;
    solver.cellRowPivoting = c.rows;
    solver.cellSettingsFrom = DirectSolver::kNever;  // the setting at every size
    return solver;
}

// Scales the pressure derivative of every cell's first equation, as in a black-oil cell whose
// pressure column is carried by another equation.
template <int N>
void weakenFirstEquation(BlockPattern<N>& m, double factor) {
    for (std::int32_t i = 0; i < m.rows; ++i) m.block(m.diagPos[i])[0 * N + 0] *= factor;
}

TEST(DirectSolve, ScalarNumberingExpandsEveryBlockEntry) {
    constexpr int N = 2;
    std::vector<std::vector<std::int32_t>> nbrs(6);
    nbrs[3] = {5};
    BlockPattern<N> a = testsys::patternFromNeighbours<N>(nbrs);
    testsys::fillRandom<N>(a, 3);
    const std::int32_t p = a.rowPtr[3] + 1;  // block (3, 5)
    ASSERT_EQ(a.colIdx[p], 5);
    a.block(p)[1 * N + 0] = 0.625;
    a.block(p)[0 * N + 1] = 0.0;  // explicit zeros stay in the pattern
    DirectSolver solver;
    ASSERT_TRUE(buildDirectMatrix<N>(solver, a));
    EXPECT_EQ(solver.matrix.coeff(7, 10), 0.625);
    EXPECT_EQ(solver.matrix.nonZeros(), static_cast<Eigen::Index>(a.colIdx.size()) * N * N);
}

TEST(DirectSolve, SolvesBlockDiagonalAndCoupledSystems) {
    DirectSolver two;
    BlockPattern<2> diag = testsys::patternFromNeighbours<2>(std::vector<std::vector<std::int32_t>>(5));
    testsys::fillRandom<2>(diag, 5);
    EXPECT_LT(solveError<2>(two, diag, 7), 1e-14);

    DirectSolver three;
    EXPECT_LT(solveError<3>(three, testsys::reservoirSystem<3>(6, 5, 4, 9).matrix, 11), 1e-12);
    DirectSolver five;
    EXPECT_LT(solveError<5>(five, testsys::randomGrid<5>(4, 4, 3, 13, 0.3), 15), 1e-12);
}

TEST(DirectSolve, ZeroBlockRowFailsAndLeavesSolutionUnchanged) {
    constexpr int N = 2;
    BlockPattern<N> a = testsys::randomChain<N>(4, 17);
    for (std::int32_t p = a.rowPtr[2]; p < a.rowPtr[3]; ++p)
        for (int e = 0; e < N * N; ++e) a.block(p)[e] = 0.0;
    DirectSolver solver;
    EXPECT_FALSE(buildDirectMatrix<N>(solver, a));
    const std::vector<double> b(8, 1.0);
    std::vector<double> x(8, 42.0);
    EXPECT_FALSE(directSolve(solver, b, x));
    EXPECT_EQ(x, std::vector<double>(8, 42.0));
}

TEST(DirectSolve, NonFiniteSolutionIsRejected) {
    constexpr int N = 2;
    BlockPattern<N> a = testsys::randomChain<N>(3, 19);
    DirectSolver solver;
    ASSERT_TRUE(buildDirectMatrix<N>(solver, a));
    std::vector<double> b(6, 1.0);
    b[3] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> x(6, -1.0);
    EXPECT_FALSE(directSolve(solver, b, x));
    EXPECT_EQ(x, std::vector<double>(6, -1.0));
    EXPECT_FALSE(directSolve(solver, std::vector<double>(5, 1.0), x));  // wrong size
}

TEST(DirectSolve, AnalysisIsReusedOnlyForTheSamePattern) {
    constexpr int N = 2;
    DirectSolver solver;
    BlockPattern<N> grid = testsys::randomGrid<N>(6, 6, 1, 21, 0.5);
    EXPECT_LT(solveError<N>(solver, grid, 23), 1e-12);
    EXPECT_EQ(solver.analyses, 1);

    // New values, same pattern: the analysis is kept.
    testsys::fillRandom<N>(grid, 25, 0.5);
    EXPECT_LT(solveError<N>(solver, grid, 27), 1e-12);
    EXPECT_EQ(solver.analyses, 1);

    // More rows: analysed again.
    BlockPattern<N> bigger = testsys::randomGrid<N>(7, 6, 1, 29, 0.5);
    EXPECT_LT(solveError<N>(solver, bigger, 31), 1e-12);
    EXPECT_EQ(solver.analyses, 2);
}

// A solver that keeps its scalar structure and only refills values factorises exactly what a fresh
// solver builds from the same blocks, also after a pattern change and back.
TEST(DirectSolve, RefilledMatrixEqualsAFreshBuild) {
    constexpr int N = 3;
    auto nbrs = testsys::gridNeighbours(5, 4, 2);
    BlockPattern<N> first = testsys::patternFromNeighbours<N>(nbrs);
    nbrs[0].push_back(39);
    nbrs[39].push_back(0);
    BlockPattern<N> coupled = testsys::patternFromNeighbours<N>(nbrs);
    DirectSolver kept;
    unsigned seed = 61;
    for (BlockPattern<N>* a : {&first, &first, &coupled, &coupled, &first}) {
        testsys::fillRandom<N>(*a, seed++, 0.5);
        DirectSolver fresh;
        ASSERT_TRUE(buildDirectMatrix<N>(kept, *a));
        ASSERT_TRUE(buildDirectMatrix<N>(fresh, *a));
        ASSERT_EQ(kept.matrix.nonZeros(), fresh.matrix.nonZeros());
        for (Eigen::Index q = 0; q < kept.matrix.nonZeros(); ++q) {
            EXPECT_EQ(kept.matrix.innerIndexPtr()[q], fresh.matrix.innerIndexPtr()[q]);
            EXPECT_EQ(kept.matrix.valuePtr()[q], fresh.matrix.valuePtr()[q]);
        }
        const std::vector<double> b = testsys::randomVector(static_cast<std::size_t>(a->rows) * N, seed++);
        std::vector<double> xKept(b.size(), 0.0), xFresh(b.size(), 0.0);
        ASSERT_TRUE(directSolve(kept, b, xKept));
        ASSERT_TRUE(directSolve(fresh, b, xFresh));
        EXPECT_EQ(xKept, xFresh);
    }
    EXPECT_EQ(kept.analyses, 3);
}

// A well opened across the grid couples distant cells: the pattern changes, the row count does not.
TEST(DirectSolve, RebuiltPatternWithSameRowCountIsAnalysedAgain) {
    constexpr int N = 3;
    const int nx = 12, ny = 10;
    auto nbrs = testsys::gridNeighbours(nx, ny, 1);
    BlockPattern<N> before = testsys::patternFromNeighbours<N>(nbrs);
    testsys::fillRandom<N>(before, 33, 0.5);
    const std::vector<std::int32_t> wellCells = {0, 17, 45, 78, 119};
    for (const std::int32_t c : wellCells)
        for (const std::int32_t d : wellCells)
            if (c != d) nbrs[static_cast<std::size_t>(c)].push_back(d);
    BlockPattern<N> after = testsys::patternFromNeighbours<N>(nbrs);
    testsys::fillRandom<N>(after, 35, 0.5);
    ASSERT_EQ(before.rows, after.rows);
    ASSERT_NE(before.colIdx.size(), after.colIdx.size());

    DirectSolver solver;
    EXPECT_LT(solveError<N>(solver, before, 37), 1e-12);
    const Eigen::VectorXi oldOrdering = solver.columnOrdering();
    EXPECT_LT(solveError<N>(solver, after, 39), 1e-12);
    EXPECT_EQ(solver.analyses, 2);

    // The ordering is the one a fresh analysis of the new pattern gives, not the stale one.
    DirectSolver fresh;
    ASSERT_TRUE(buildDirectMatrix<N>(fresh, after));
    EXPECT_EQ(solver.columnOrdering(), fresh.columnOrdering());
    EXPECT_NE(solver.columnOrdering(), oldOrdering);
    EXPECT_EQ(solver.factorNonZeros(), fresh.factorNonZeros());

    // Closing the well again restores the first pattern: analysed once more.
    EXPECT_LT(solveError<N>(solver, before, 41), 1e-12);
    EXPECT_EQ(solver.analyses, 3);
}

// Both orderings give the solution of the library's plain sparse LU (COLAMD, partial pivoting) on
// the same matrix, through wells opened and closed and with zero diagonal entries that force pivots
// off the diagonal: the default one bit for bit, the cell ordering within round-off, with each
// cell's unknowns together and less fill on a reservoir-like system.
TEST(DirectSolve, BothOrderingsSolveLikeThePlainLuThroughWellChanges) {
    constexpr int N = 3;
    const auto grid = testsys::gridNeighbours(10, 8, 2);
    // Wells as couplings among their perforated cells.
    const auto withWells = [&](const std::vector<std::vector<std::int32_t>>& wells) {
        auto nbrs = grid;
        for (const auto& w : wells)
            for (const std::int32_t c : w)
                for (const std::int32_t d : w)
                    if (c != d) nbrs[static_cast<std::size_t>(c)].push_back(d);
        return testsys::patternFromNeighbours<N>(nbrs);
    };
    const std::vector<std::int32_t> producer = {0, 91}, injector = {79, 148}, infill = {34, 45, 114, 125};
    struct Case {
        const char* name;
        std::vector<std::vector<std::int32_t>> wells;
        bool zeroDiagonals;
    };
    const std::vector<Case> cases = {
        {"no wells", {}, false},
        {"producer opened", {producer}, false},
        {"injector and infill opened", {producer, injector, infill}, false},
        {"same wells, zero diagonal entries", {producer, injector, infill}, true},
        {"infill closed", {producer, injector}, false},
        {"all closed", {}, true},
    };
    DirectSolver colamd;
    colamd.cellSettingsFrom = DirectSolver::kNever;
    DirectSolver cells;
    cells.cellSettingsFrom = DirectSolver::kNever;
    cells.ordering = DirectSolver::Ordering::Cells;
    cells.pivotThreshold = DirectSolver::kCellPivotThreshold;
    unsigned seed = 101;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockPattern<N> a = withWells(c.wells);
        testsys::fillRandom<N>(a, seed++, 0.5);
        if (c.zeroDiagonals)
            for (std::int32_t i = 0; i < a.rows; i += 7) a.block(a.diagPos[i])[1 * N + 1] = 0.0;
        const std::vector<double> b = testsys::randomVector(static_cast<std::size_t>(a.rows) * N, seed++);
        std::vector<double> x(b.size(), 0.0), y(b.size(), 0.0);
        ASSERT_TRUE(buildDirectMatrix<N>(colamd, a));
        ASSERT_TRUE(directSolve(colamd, b, x));
        ASSERT_TRUE(buildDirectMatrix<N>(cells, a));
        ASSERT_TRUE(directSolve(cells, b, y));

        Eigen::SparseLU<DirectSolver::Matrix> plain;
        plain.compute(colamd.matrix);
        ASSERT_EQ(plain.info(), Eigen::Success);
        const Eigen::VectorXd ref = plain.solve(Eigen::Map<const Eigen::VectorXd>(b.data(), b.size()));
        double diff = 0.0;
        for (std::size_t e = 0; e < x.size(); ++e) {
            EXPECT_EQ(x[e], ref[static_cast<Eigen::Index>(e)]) << e;
            diff = std::max(diff, std::abs(y[e] - x[e]));
        }
        EXPECT_LT(diff, 1e-12 * ref.lpNorm<Eigen::Infinity>());

        const Eigen::VectorXi ordering = cells.columnOrdering();
        ASSERT_EQ(ordering.size(), static_cast<Eigen::Index>(b.size()));
        for (std::int32_t i = 0; i < a.rows; ++i)
            for (int r = 1; r < N; ++r) ASSERT_EQ(ordering[i * N + r], ordering[i * N] + r) << "cell " << i;
        if (!c.zeroDiagonals) {
            EXPECT_LT(cells.factorNonZeros(), colamd.factorNonZeros());
        }
    }
    EXPECT_EQ(colamd.analyses, 5);
    EXPECT_EQ(cells.analyses, 5);

    // Another ordering chosen for the same pattern is analysed anew.
    cells.ordering = DirectSolver::Ordering::ScalarColamd;
    cells.pivotThreshold = 1.0;
    BlockPattern<N> closed = withWells({});
    testsys::fillRandom<N>(closed, seed, 0.5);
    ASSERT_TRUE(buildDirectMatrix<N>(cells, closed));
    EXPECT_EQ(cells.analyses, 6);
    EXPECT_EQ(cells.columnOrdering(), colamd.columnOrdering());
}

// Every ordering solves a reservoir-like system whose pressure column is carried by the second
// equation of each cell (the first one's pressure derivative is small, as in a black-oil cell), and
// a refill with other values keeps the analysis. Reordering each cell's equations by pivoting of its
// diagonal block keeps the diagonal-preferring pivots in the cells: no more fill than the cell
// ordering without it, and less where the pressure column would pull pivots out of the cells.
TEST(DirectSolve, EveryOrderingSolvesAndCellRowPivotingKeepsThePivotsInTheCells) {
    constexpr int N = 3;
    BlockPattern<N> a = testsys::randomGrid<N>(9, 7, 3, 61, 2.0);
    weakenFirstEquation(a, 1e-4);
    BlockPattern<N> refill = a;
    testsys::fillRandom<N>(refill, 63, 2.0);
    weakenFirstEquation(refill, 1e-3);
    using O = DirectSolver::Ordering;
    const std::vector<SettingCase> cases = {
        {"scalar COLAMD", O::ScalarColamd, 1.0, false},
        {"scalar COLAMD, cell rows pivoted", O::ScalarColamd, 1.0, true},
        {"scalar AMD", O::ScalarAmd, 0.1, false},
        {"cells AMD", O::Cells, 0.1, false},
        {"cells AMD, cell rows pivoted", O::Cells, 0.1, true},
        {"cells COLAMD", O::CellsColamd, 0.1, false},
        {"cells in their order, cell rows pivoted", O::CellsNatural, 0.1, true},
    };
    std::int64_t cellsFill = 0, cellsPivotedFill = 0;
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        DirectSolver solver = solverWith(c);
        EXPECT_LT(solveError<N>(solver, a, 65), 1e-11);
        if (c.ordering == O::Cells) (c.rows ? cellsPivotedFill : cellsFill) = solver.factorNonZeros();
        EXPECT_LT(solveError<N>(solver, refill, 67), 1e-11);
        EXPECT_EQ(solver.analyses, 1);
        if (c.ordering != O::ScalarColamd && c.ordering != O::ScalarAmd) {
            const Eigen::VectorXi ordering = solver.columnOrdering();
            for (std::int32_t i = 0; i < a.rows; ++i)
                for (int r = 1; r < N; ++r)
                    ASSERT_EQ(ordering[i * N + r], ordering[i * N] + r) << "cell " << i;
        }
    }
    EXPECT_LT(cellsPivotedFill, cellsFill);

    DirectSolver chosen;
    chosen.useCellSettings();
    EXPECT_LT(solveError<N>(chosen, a, 69), 1e-11);
    EXPECT_EQ(chosen.factorNonZeros(), cellsPivotedFill);

    // From kCellSettingsFrom scalar rows on (this system has 567) a solver made with the plain
    // settings factorises with the cell settings; with kNever it keeps the plain ones.
    ASSERT_GE(static_cast<std::int64_t>(a.rows) * N, DirectSolver::kCellSettingsFrom);
    DirectSolver sized;
    EXPECT_LT(solveError<N>(sized, a, 69), 1e-11);
    EXPECT_EQ(sized.factorNonZeros(), cellsPivotedFill);
    EXPECT_EQ(sized.ordering, O::ScalarColamd);
    DirectSolver plain;
    plain.cellSettingsFrom = DirectSolver::kNever;
    DirectSolver plainByHand = solverWith({"scalar COLAMD", O::ScalarColamd, 1.0, false});
    EXPECT_LT(solveError<N>(plain, a, 69), 1e-11);
    EXPECT_LT(solveError<N>(plainByHand, a, 69), 1e-11);
    EXPECT_EQ(plain.factorNonZeros(), plainByHand.factorNonZeros());
    EXPECT_NE(plain.factorNonZeros(), cellsPivotedFill);
}

// The settings each size is solved with: the fields below the size rule's limit, the cell settings
// from it on, the fields again at every size with kNever.
TEST(DirectSolve, SettingsForASizeFollowTheCellSettingsLimit) {
    using O = DirectSolver::Ordering;
    DirectSolver solver;
    solver.pivotThreshold = 0.5;
    const std::int64_t limit = DirectSolver::kCellSettingsFrom;
    const struct {
        std::int64_t rows, from;
        O ordering;
        double pivot;
        bool rowPivoting;
    } cases[] = {
        {limit - 1, limit, O::ScalarColamd, 0.5, false},
        {limit, limit, O::Cells, DirectSolver::kCellPivotThreshold, true},
        {100 * limit, limit, O::Cells, DirectSolver::kCellPivotThreshold, true},
        {100 * limit, DirectSolver::kNever, O::ScalarColamd, 0.5, false},
        {1, 0, O::Cells, DirectSolver::kCellPivotThreshold, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        solver.cellSettingsFrom = c.from;
        const DirectSolver::Settings s = solver.settingsFor(c.rows);
        EXPECT_EQ(s.ordering, c.ordering);
        EXPECT_EQ(s.pivotThreshold, c.pivot);
        EXPECT_EQ(s.cellRowPivoting, c.rowPivoting);
    }
}

// Iterative refinement takes the residual with the factorised matrix (its rows in the
// pivoted cell order where the cell rows are pivoted) and shrinks the error of a solve whose
// diagonal-preferring pivots are small; a solver made after a change of the initial settings takes
// them.
TEST(DirectSolve, RefinementShrinksTheResidualOfWeakPivotsAndSolversTakeTheInitialSettings) {
    constexpr int N = 3;
    BlockPattern<N> a = testsys::randomGrid<N>(9, 7, 3, 71, 2.0);
    weakenFirstEquation(a, 1e-9);
    using O = DirectSolver::Ordering;
    const std::vector<SettingCase> cases = {
        {"scalar COLAMD, partial pivoting", O::ScalarColamd, 1.0, false},
        {"cells AMD, weak pivots", O::Cells, 1e-3, false},
        {"cells AMD, weak pivots, cell rows pivoted", O::Cells, 1e-3, true},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        double error[2] = {0.0, 0.0};
        for (int steps = 0; steps < 2; ++steps) {
            DirectSolver solver = solverWith(c);
            solver.refinementSteps = steps;
            error[steps] = solveError<N>(solver, a, 73);
        }
        EXPECT_LT(error[1], 3e-14);
        if (c.pivot < 1.0) {
            EXPECT_LT(error[1], 1e-2 * error[0]);
        }
    }

    DirectSolver::Settings& initial = DirectSolver::initialSettings();
    const DirectSolver::Settings kept = initial;
    initial = {O::Cells, 0.25, true, 2};
    const DirectSolver made;
    initial = kept;
    EXPECT_EQ(made.ordering, O::Cells);
    EXPECT_EQ(made.pivotThreshold, 0.25);
    EXPECT_TRUE(made.cellRowPivoting);
    EXPECT_EQ(made.refinementSteps, 2);
    const DirectSolver plain;
    EXPECT_EQ(plain.ordering, O::ScalarColamd);
    EXPECT_EQ(plain.pivotThreshold, 1.0);
    EXPECT_FALSE(plain.cellRowPivoting);
    EXPECT_EQ(plain.refinementSteps, 0);
    EXPECT_EQ(plain.cellSettingsFrom, DirectSolver::kCellSettingsFrom);
}

TEST(DirectSolve, DirectPathAndFallbackFollowTheSizeLimits) {
    const DirectSolvePolicy policy;  // defaults: below kDefaultDirectBelow (512) direct, fallback up to 20000
    struct Case {
        bool caseAsksDirect;
        std::int64_t size;
        bool direct;
        bool fallback;
    };
    const std::vector<Case> cases = {
        {false, 1, true, true},       {false, 511, true, true},     {false, 512, false, true},
        {false, 20000, false, true},  {false, 20001, false, false}, {true, 20001, true, false},
        {true, 3000000, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(useDirectPath(policy, c.caseAsksDirect, c.size), c.direct) << c.size;
        EXPECT_EQ(allowDirectFallback(policy, c.size), c.fallback) << c.size;
    }
    DirectSolvePolicy tuned;
    tuned.directBelow = 0;
    tuned.directMax = 0;
    EXPECT_FALSE(useDirectPath(tuned, false, 1));
    EXPECT_FALSE(allowDirectFallback(tuned, 1));
}

}  // namespace
}  // namespace zan

// SuiteSparse's KLU and UMFPACK against the direct solver (Eigen's sparse LU) on linear systems written
// by zansim's ZAN_DUMP_LIN (for instance SPE1's): the symbolic analysis is done once per pattern and
// each factorisation reuses it, as the simulator does at every Newton iteration. For each solver and
// setting it prints the analysis time, the minimum and median time of one factorisation (KLU also
// of its refactorisation with the pivots of the first one), the solve time, the relative residual
// and the largest difference of the solution from the direct solver's default, relative to its
// largest entry. Built only where SuiteSparse is installed (Debian libsuitesparse-dev).
//
//   bench_direct_suitesparse [--reps 30] DUMP...
//
// Pin it to one core (taskset -c N) on a shared machine.
#include <klu.h>
#include <umfpack.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "linear_system_dump.hpp"
#include "solvers/direct_solver.hpp"

namespace {

using benchdump::median;
using benchdump::seconds;
using Clock = std::chrono::steady_clock;

// Column j has its row numbers in i and its values in x, at places p[j] to p[j + 1] - 1, so p
// holds n + 1 offsets. KLU's and UMFPACK's int routines take these zero-based arrays as they are.
struct Csc {
    int n = 0;
    std::vector<int> p, i;
    std::vector<double> x;
};

// The compressed-column scalar matrix of the direct solver (block entries expanded, rows ascending).
Csc scalarMatrix(const zan::DirectSolver& s) {
    Csc a;
    const auto& m = s.matrix;
    a.n = static_cast<int>(m.rows());
    // The extra element is the end offset of the last column, which the loops over p[j + 1] read.
    a.p.assign(m.outerIndexPtr(), m.outerIndexPtr() + m.cols() + 1);
    a.i.assign(m.innerIndexPtr(), m.innerIndexPtr() + m.nonZeros());
    a.x.assign(m.valuePtr(), m.valuePtr() + m.nonZeros());
    return a;
}

// Both figures are relative: the residual to the norm of b, the difference to the largest entry of
// the reference solution.
struct Check {
    double residual = 0.0, difference = 0.0;
};

Check check(const Csc& a, const std::vector<double>& b, const std::vector<double>& x,
            const std::vector<double>& reference) {
    std::vector<double> r(b);
    // Columns are what the storage gives cheaply, so b - A x is formed by taking x[j] times column
    // j off a copy of b, not row by row.
    for (int j = 0; j < a.n; ++j)
        for (int q = a.p[j]; q < a.p[j + 1]; ++q) r[static_cast<std::size_t>(a.i[q])] -= a.x[q] * x[j];
    double rr = 0.0, bb = 0.0, dx = 0.0, scale = 0.0;
    for (std::size_t k = 0; k < b.size(); ++k) {
        rr += r[k] * r[k];
        bb += b[k] * b[k];
        dx = std::max(dx, std::fabs(x[k] - reference[k]));
        scale = std::max(scale, std::fabs(reference[k]));
    }
    // The root of the ratio of squared sums is ||b - A x|| / ||b||. A largest difference of 2e-9
    // against a largest reference entry of 200 gives 1e-11; with an all-zero reference the
    // absolute difference is returned.
    return {std::sqrt(rr / bb), scale > 0.0 ? dx / scale : dx};
}

// Times come in seconds and are printed in milliseconds. The factor list must not be empty, since
// its minimum is dereferenced; an empty refactor list prints dashes, which keeps the columns
// aligned for solvers without that step.
void row(const char* name, double analyse, const std::vector<double>& factor,
         const std::vector<double>& refactor, double solve, double nnz, const Check& c) {
    std::printf("  %-30s %8.3fms %8.3fms %8.3fms", name, 1e3 * analyse,
                1e3 * *std::min_element(factor.begin(), factor.end()), 1e3 * median(factor));
    if (refactor.empty())
        std::printf(" %9s %9s", "-", "-");
    else
        std::printf(" %7.3fms %7.3fms", 1e3 * *std::min_element(refactor.begin(), refactor.end()),
                    1e3 * median(refactor));
    std::printf(" %7.3fms %9.0f %9.1e %9.1e\n", 1e3 * solve, nnz, c.residual, c.difference);
}

// The direct solver with the plain settings or the cell settings: refill and factorisation per
// repetition (the simulator's cost per Newton iteration).
std::vector<double> eigenRun(const benchdump::Dump& d, bool cells, int reps, std::vector<double>& x,
                             zan::DirectSolver& s, double& analyse, double& solve) {
    // Switches off the solver's own size rule, so that the cells argument alone decides the
    // settings whatever the size of the system.
    s.cellSettingsFrom = zan::DirectSolver::kNever;
    if (cells) s.useCellSettings();
    const auto t0 = Clock::now();
    // This first call does the analysis and one factorisation together; the repetitions below keep
    // the analysis and only refill and factorise.
    zan::buildDirectMatrix(s, d.rows, d.blockSize, d.rowPtr.data(), d.colIdx.data(), d.values.data());
    analyse = seconds(t0, Clock::now());
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) {
        const auto w0 = Clock::now();
        zan::buildDirectMatrix(s, d.rows, d.blockSize, d.rowPtr.data(), d.colIdx.data(), d.values.data());
        times.push_back(seconds(w0, Clock::now()));
    }
    x.assign(d.rhs.size(), 0.0);
    const auto s0 = Clock::now();
    zan::directSolve(s, d.rhs, x);
    solve = seconds(s0, Clock::now());
    // Taking the fastest repetition off the first call leaves the analysis: 12 ms for the first
    // call and 4 ms for the best repetition give 8 ms. It needs at least one repetition.
    analyse -= *std::min_element(times.begin(), times.end());
    return times;
}

// KLU with its AMD ordering (ordering 0), COLAMD (1) or the given column order (klu_analyze_given).
void kluRun(const char* name, const Csc& a, const std::vector<double>& b,
            const std::vector<double>& reference, int ordering, bool btf, const std::vector<int>* given,
            int reps) {
    klu_common c;
    klu_defaults(&c);
    c.ordering = ordering;
    c.btf = btf ? 1 : 0;
    // KLU's interface takes non-const pointers but leaves the matrix unchanged, so the same arrays
    // serve every later run.
    auto* ap = const_cast<int*>(a.p.data());
    auto* ai = const_cast<int*>(a.i.data());
    auto* ax = const_cast<double*>(a.x.data());
    const auto t0 = Clock::now();
    // With a given column order the ordering argument has no effect, and the null row permutation
    // means the rows' natural order.
    klu_symbolic* sym = given ? klu_analyze_given(a.n, ap, ai, nullptr, const_cast<int*>(given->data()), &c)
                              : klu_analyze(a.n, ap, ai, &c);
    const double analyse = seconds(t0, Clock::now());
    if (!sym) {
        std::printf("  %-30s analysis failed (status %d)\n", name, c.status);
        return;
    }
    // This first factorisation is not timed; it gives the loop a numeric object to free, so each
    // timed pass does the same work: free, then factorise.
    klu_numeric* num = klu_factor(ap, ai, ax, sym, &c);
    std::vector<double> factor, refactor;
    for (int r = 0; r < reps && num; ++r) {
        const auto f0 = Clock::now();
        klu_free_numeric(&num, &c);
        num = klu_factor(ap, ai, ax, sym, &c);
        factor.push_back(seconds(f0, Clock::now()));
        if (!num) break;
        const auto r0 = Clock::now();
        // Refactorisation recomputes the values within the pivot order and pattern held in num, so
        // it must follow a successful klu_factor.
        klu_refactor(ap, ai, ax, sym, num, &c);
        refactor.push_back(seconds(r0, Clock::now()));
    }
    if (!num) {
        std::printf("  %-30s factorisation failed (status %d)\n", name, c.status);
        klu_free_symbolic(&sym, &c);
        return;
    }
    // klu_solve overwrites the right-hand side with the solution, hence the copy of b.
    std::vector<double> x(b);
    const auto s0 = Clock::now();
    klu_solve(sym, num, a.n, 1, x.data(), &c);
    const double solve = seconds(s0, Clock::now());
    // KLU's lnz and unz cover the diagonal blocks only; with BTF, entries outside those blocks are
    // not in the printed count.
    row(name, analyse, factor, refactor, solve, static_cast<double>(num->lnz + num->unz),
        check(a, b, x, reference));
    klu_free_numeric(&num, &c);
    klu_free_symbolic(&sym, &c);
}

void umfpackRun(const char* name, const Csc& a, const std::vector<double>& b,
                const std::vector<double>& reference, double strategy, int reps) {
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    control[UMFPACK_STRATEGY] = strategy;
    void* sym = nullptr;
    void* num = nullptr;
    const auto t0 = Clock::now();
    int status = umfpack_di_symbolic(a.n, a.n, a.p.data(), a.i.data(), a.x.data(), &sym, control, info);
    const double analyse = seconds(t0, Clock::now());
    if (status != UMFPACK_OK) {
        std::printf("  %-30s analysis failed (status %d)\n", name, status);
        return;
    }
    std::vector<double> factor;
    // Pass 0 is an untimed warm-up, so 30 repetitions make 31 factorisations and 30 times. The old
    // factors are freed before the clock starts, whereas the KLU loop times the freeing too.
    for (int r = 0; r <= reps; ++r) {
        if (num) umfpack_di_free_numeric(&num);
        const auto f0 = Clock::now();
        status = umfpack_di_numeric(a.p.data(), a.i.data(), a.x.data(), sym, &num, control, info);
        if (r > 0) factor.push_back(seconds(f0, Clock::now()));
        if (status != UMFPACK_OK) break;
    }
    // Warnings, such as the one for a singular matrix, also differ from UMFPACK_OK and count as
    // failure here.
    if (status != UMFPACK_OK) {
        std::printf("  %-30s factorisation failed (status %d)\n", name, status);
        umfpack_di_free_symbolic(&sym);
        return;
    }
    const double nnz = info[UMFPACK_LNZ] + info[UMFPACK_UNZ];
    std::vector<double> x(b.size());
    const auto s0 = Clock::now();
    // The matrix is passed again because UMFPACK by default refines the solution with its
    // residual; the solve time and the residual shown include that.
    umfpack_di_solve(UMFPACK_A, a.p.data(), a.i.data(), a.x.data(), x.data(), b.data(), num, control, info);
    const double solve = seconds(s0, Clock::now());
    row(name, analyse, factor, {}, solve, nnz, check(a, b, x, reference));
    umfpack_di_free_numeric(&num);
    umfpack_di_free_symbolic(&sym);
}

void run(const char* path, const benchdump::Dump& d, int reps) {
    std::printf("%s: %d cells, block %d, %d blocks, %d unknowns\n", path, d.rows, d.blockSize, d.blocks,
                d.rows * d.blockSize);
    std::printf("  %-30s %10s %10s %10s %9s %9s %9s %9s %9s %9s\n", "solver, setting", "analyse", "fact min",
                "fact med", "refac min", "refac med", "solve", "LU nnz", "resid", "dx/first");
    // The plain run must come first: it fills the reference solution and supplies the matrix for
    // every later check. The cells solver is kept for its column ordering.
    zan::DirectSolver plain, cells;
    std::vector<double> reference, x;
    double analyse = 0.0, solve = 0.0;
    std::vector<double> t = eigenRun(d, false, reps, reference, plain, analyse, solve);
    const Csc a = scalarMatrix(plain);
    // The reference is compared with itself, so the last column of this row is zero for a finite
    // solution.
    row("Eigen LU, COLAMD (plain)", analyse, t, {}, solve, static_cast<double>(plain.factorNonZeros()),
        check(a, d.rhs, reference, reference));
    t = eigenRun(d, true, reps, x, cells, analyse, solve);
    row("Eigen LU, cell settings", analyse, t, {}, solve, static_cast<double>(cells.factorNonZeros()),
        check(a, d.rhs, x, reference));

    // The cells' minimum-degree ordering as KLU's column order (position k holds column order[k]).
    const Eigen::VectorXi position = cells.columnOrdering();
    // Inverts the permutation: position {2, 0, 1} gives order {1, 2, 0}, as column 0 goes to place
    // 2, column 1 to place 0 and column 2 to place 1.
    std::vector<int> order(static_cast<std::size_t>(position.size()));
    for (Eigen::Index c = 0; c < position.size(); ++c)
        order[static_cast<std::size_t>(position[c])] = static_cast<int>(c);

    kluRun("KLU, AMD, BTF", a, d.rhs, reference, 0, true, nullptr, reps);
    kluRun("KLU, AMD, no BTF", a, d.rhs, reference, 0, false, nullptr, reps);
    kluRun("KLU, COLAMD, BTF", a, d.rhs, reference, 1, true, nullptr, reps);
    // BTF is off so that the given order applies to the whole matrix as one block.
    kluRun("KLU, cells' minimum degree", a, d.rhs, reference, 0, false, &order, reps);
    umfpackRun("UMFPACK, automatic", a, d.rhs, reference, UMFPACK_STRATEGY_AUTO, reps);
    umfpackRun("UMFPACK, unsymmetric", a, d.rhs, reference, UMFPACK_STRATEGY_UNSYMMETRIC, reps);
    umfpackRun("UMFPACK, symmetric", a, d.rhs, reference, UMFPACK_STRATEGY_SYMMETRIC, reps);
}

}  // namespace

int main(int argc, char** argv) {
    // Kept at 1 or more below, as the minima and medians need a time; atoi turns text that is not
    // a number into 0, which becomes 1.
    int reps = 30;
    std::vector<const char*> dumps;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else
            dumps.push_back(argv[i]);
    }
    if (dumps.empty()) {
        std::fprintf(stderr, "usage: bench_direct_suitesparse [--reps N] DUMP...\n");
        return 2;
    }
    // The first unreadable dump ends the program with status 2; tables of the dumps before it are
    // already printed.
    for (const char* path : dumps) {
        benchdump::Dump d;
        if (!benchdump::readDump(path, d)) {
            std::fprintf(stderr, "bench_direct_suitesparse: %s: not a readable linear-system dump\n", path);
            return 2;
        }
        run(path, d, reps);
    }
    return 0;
}

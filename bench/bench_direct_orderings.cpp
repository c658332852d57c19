// The direct solver's orderings and supernode settings on linear systems written by zansim's
// ZAN_DUMP_LIN (for instance SPE1's): for each setting the time of the symbolic analysis, the
// minimum and median wall and CPU time of one factorisation (scalar matrix refilled and factorised
// with the kept analysis, as the simulator does at every Newton iteration), the solve time (with
// the setting's refinement steps), the stored entries of L and U, the relative residual and the
// largest difference of the solution from the first setting's, relative to its largest entry.
//
//   bench_direct_orderings [--reps 30] DUMP...
//   ZAN_DUMP_LIN=STEP,ITERATION,PATH zansim CASE.dat   writes one dump and stops
//
// Pin it to one core (taskset -c N) on a shared machine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "linear_system_dump.hpp"
#include "solvers/direct_solver.hpp"

namespace {

struct Setting {
    const char* name;
    zan::DirectSolver::Ordering ordering;
    double pivot;
    bool rowPivoting;
    int refinementSteps = 0;
};

using Ordering = zan::DirectSolver::Ordering;
using benchdump::cpuSeconds;
using benchdump::median;
using benchdump::seconds;
const std::vector<Setting> kSettings = {
    {"colamd (default)", Ordering::ScalarColamd, 1.0, false},
    {"colamd piv 0.1", Ordering::ScalarColamd, 0.1, false},
    {"colamd rows", Ordering::ScalarColamd, 1.0, true},
    {"scalar amd piv 1", Ordering::ScalarAmd, 1.0, false},
    {"scalar amd piv 0.1", Ordering::ScalarAmd, 0.1, false},
    {"scalar amd piv 0.1 rows", Ordering::ScalarAmd, 0.1, true},
    {"cells amd piv 1", Ordering::Cells, 1.0, false},
    {"cells amd piv 0.1", Ordering::Cells, 0.1, false},
    {"cells amd piv 1e-3", Ordering::Cells, 1e-3, false},
    {"cells amd piv 0.1 rows", Ordering::Cells, 0.1, true},
    {"cells amd piv 0.1 rows ref 4", Ordering::Cells, 0.1, true, 4},
    {"cells amd piv 0.01 rows", Ordering::Cells, 0.01, true},
    {"cells colamd piv 1", Ordering::CellsColamd, 1.0, false},
    {"cells colamd piv 0.1", Ordering::CellsColamd, 0.1, false},
    {"cells colamd piv 0.1 rows", Ordering::CellsColamd, 0.1, true},
    {"cells natural piv 0.1 rows", Ordering::CellsNatural, 0.1, true},
};

// ||A x - b|| / ||b|| with the scalar matrix of the solver, whose rows may hold the equations of
// their cell in another order.
double relativeResidual(const zan::DirectSolver& s, const std::vector<double>& b,
                        const std::vector<double>& x) {
    const auto size = static_cast<Eigen::Index>(x.size());
    const Eigen::Map<const Eigen::VectorXd> xv(x.data(), size);
    Eigen::VectorXd bv(size);
    for (Eigen::Index k = 0; k < size; ++k)
        bv[k] = b[s.rowEquation.empty() ? static_cast<std::size_t>(k)
                                        : static_cast<std::size_t>(s.rowEquation[k])];
    return (s.matrix * xv - bv).norm() / bv.norm();
}

void run(const char* path, const benchdump::Dump& d, int reps) {
    std::printf("%s: %d cells, block %d, %d blocks, %d unknowns\n", path, d.rows, d.blockSize, d.blocks,
                d.rows * d.blockSize);
    std::printf("  %-28s %9s %9s %9s %9s %9s %9s %10s %9s %9s\n", "setting", "analyse", "fact min",
                "fact med", "cpu min", "cpu med", "solve", "LU nnz", "resid", "dx/first");
    std::vector<double> first;
    for (const Setting& st : kSettings) {
        zan::DirectSolver s;
        s.cellSettingsFrom = zan::DirectSolver::kNever;  // each setting at every size
        s.ordering = st.ordering;
        s.pivotThreshold = st.pivot;
        s.cellRowPivoting = st.rowPivoting;
        s.refinementSteps = st.refinementSteps;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok =
            zan::buildDirectMatrix(s, d.rows, d.blockSize, d.rowPtr.data(), d.colIdx.data(), d.values.data());
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            std::printf("  %-28s factorisation failed\n", st.name);
            continue;
        }
        std::vector<double> wall, cpu;
        for (int r = 0; r < reps; ++r) {
            const double c0 = cpuSeconds();
            const auto w0 = std::chrono::steady_clock::now();
            zan::buildDirectMatrix(s, d.rows, d.blockSize, d.rowPtr.data(), d.colIdx.data(), d.values.data());
            const auto w1 = std::chrono::steady_clock::now();
            cpu.push_back(cpuSeconds() - c0);
            wall.push_back(seconds(w0, w1));
        }
        std::vector<double> x(d.rhs.size(), 0.0);
        const auto s0 = std::chrono::steady_clock::now();
        const bool solved = zan::directSolve(s, d.rhs, x);
        const auto s1 = std::chrono::steady_clock::now();
        if (!solved) {
            std::printf("  %-28s solve failed\n", st.name);
            continue;
        }
        if (first.empty()) first = x;
        double dx = 0.0, scale = 0.0;
        for (std::size_t e = 0; e < x.size(); ++e) {
            dx = std::max(dx, std::fabs(x[e] - first[e]));
            scale = std::max(scale, std::fabs(first[e]));
        }
        const double analyse =
            seconds(t0, t1) - (wall.empty() ? 0.0 : *std::min_element(wall.begin(), wall.end()));
        std::printf("  %-28s %7.3fms %7.3fms %7.3fms %7.3fms %7.3fms %7.3fms %10lld %9.1e %9.1e\n", st.name,
                    1e3 * analyse, 1e3 * *std::min_element(wall.begin(), wall.end()), 1e3 * median(wall),
                    1e3 * *std::min_element(cpu.begin(), cpu.end()), 1e3 * median(cpu), 1e3 * seconds(s0, s1),
                    static_cast<long long>(s.factorNonZeros()), relativeResidual(s, d.rhs, x),
                    scale > 0.0 ? dx / scale : dx);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 30;
    std::vector<const char*> dumps;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else
            dumps.push_back(argv[i]);
    }
    if (dumps.empty()) {
        std::fprintf(stderr, "usage: bench_direct_orderings [--reps N] DUMP...\n");
        return 2;
    }
    for (const char* path : dumps) {
        benchdump::Dump d;
        if (!benchdump::readDump(path, d)) {
            std::fprintf(stderr, "bench_direct_orderings: %s: not a readable linear-system dump\n", path);
            return 2;
        }
        run(path, d, reps);
    }
    return 0;
}

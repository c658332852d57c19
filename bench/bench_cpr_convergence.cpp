// Convergence of CPR-preconditioned FGMRES on a system zansim wrote with ZAN_DUMP_LIN (the file named
// by ZAN_BENCH_LIN; every case skipped without it; three unknowns per cell): one case per CPR weights
// (total mass, quasi-IMPES, true-IMPES from the dump's accumulation blocks) and pressure solve (one
// V-cycle, or the multigrid's coarsest dense LU on the whole pressure system up to 2000 rows: an exact
// stage one, far slower, for the diagnosis only). Each case times the solve to the tolerance ZAN_BENCH_TOL
// (default 1e-4) and reports the iterations it took and those to 1e-2 and 1e-3; with ZAN_BENCH_HISTORY=1 it
// also prints the relative residual after each of the first 40 iterations, once, to standard error. The
// weights and the stage of CPR that hold a solve back on one case's system can so be told apart.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "linear_system_dump.hpp"
#include "solvers/block_system.hpp"
#include "solvers/cpr.hpp"
#include "solvers/fgmres.hpp"

namespace {

constexpr int N = 3;

struct System {
    zan::BlockPattern<N> a;
    std::vector<double> rhs;
    std::vector<double> trueImpes;  // row 0 of the inverse of each cell's accumulation block
};

// The dumped system, read once; no rows without it, when it cannot be read, when its blocks are not
// 3 x 3 or a row lacks its diagonal.
const System& dumpedSystem() {
    static const System sys = [] {
        System made;
        const char* path = std::getenv("ZAN_BENCH_LIN");
        benchdump::Dump d;
        if (path == nullptr || !benchdump::readDump(path, d) ||
            d.accumulation.size() != static_cast<std::size_t>(d.rows) * N * N ||
            !benchdump::toBlockPattern<N>(d, made.a))
            return made;
        made.rhs = std::move(d.rhs);
        made.trueImpes.resize(static_cast<std::size_t>(d.rows) * N);
        for (std::int32_t i = 0; i < d.rows; ++i) {
            double inverse[N * N];
            zan::invertBlock<N>(d.accumulation.data() + static_cast<std::size_t>(i) * N * N, inverse);
            for (int e = 0; e < N; ++e) made.trueImpes[static_cast<std::size_t>(i) * N + e] = inverse[e];
        }
        return made;
    }();
    return sys;
}

double tolerance() {
    const char* text = std::getenv("ZAN_BENCH_TOL");
    const double t = text != nullptr ? std::atof(text) : 0.0;
    return t > 0.0 ? t : 1e-4;
}

// range(0): weights code (0 quasi-IMPES, 1 total mass, 2 true-IMPES); range(1): 1 for the exact
// pressure solve.
void bmCprFgmresDumped(benchmark::State& state) {
    const System& sys = dumpedSystem();
    if (sys.a.rows == 0) {
        state.SkipWithError(
            "no system: set ZAN_BENCH_LIN to a file of 3 x 3 blocks written with ZAN_DUMP_LIN");
        return;
    }
    const auto kind = static_cast<zan::CprWeights>(state.range(0));
    const bool exact = state.range(1) != 0;
    if (exact && sys.a.rows > 2000) {
        state.SkipWithError("the exact pressure solve takes systems of at most 2000 cells");
        return;
    }
    // The multigrid settings of the simulator's CPR.
    zan::AmgOptions options;
    options.coarseSize = exact ? sys.a.rows : 300;
    zan::CprPreconditioner<N> cpr(options, kind, N);
    if (kind == zan::CprWeights::TrueImpes) cpr.trueImpesWeights = sys.trueImpes;
    cpr.setup(sys.a, false);
    const auto size = static_cast<std::int32_t>(sys.rhs.size());
    const zan::LinearMap op = [&](const double* x, double* y) { zan::blockMultiply<N>(sys.a, x, y); };
    const zan::LinearMap precond = [&](const double* v, double* z) { cpr.apply(v, z); };
    zan::FgmresWorkspace ws;
    std::vector<double> x(sys.rhs.size());
    const auto solve = [&](double tol, std::int32_t maxIterations) {
        std::fill(x.begin(), x.end(), 0.0);
        return zan::cprFgmres(ws, size, op, precond, sys.rhs.data(), x.data(), tol, maxIterations, 40);
    };
    const char* history = std::getenv("ZAN_BENCH_HISTORY");
    static std::vector<std::string> printed;
    const std::string label = std::string(zan::cprWeightsName(kind)) + (exact ? ", exact pressure" : "");
    if (history != nullptr && std::string(history) == "1" &&
        std::find(printed.begin(), printed.end(), label) == printed.end()) {
        printed.push_back(label);
        std::fprintf(stderr, "%s:", label.c_str());
        for (std::int32_t k = 1; k <= 40; ++k) std::fprintf(stderr, " %.2e", solve(0.0, k).residual);
        std::fprintf(stderr, "\n");
    }
    state.counters["its_1e-2"] = solve(1e-2, 200).iterations;
    state.counters["its_1e-3"] = solve(1e-3, 200).iterations;
    const double tol = tolerance();
    zan::FgmresResult last;
    for (auto _ : state) {
        last = solve(tol, 200);
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["its"] = last.iterations;
    state.counters["residual"] = last.residual;
}

BENCHMARK(bmCprFgmresDumped)
    ->ArgsProduct({{1, 0, 2}, {0, 1}})
    ->ArgNames({"weights", "exact"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

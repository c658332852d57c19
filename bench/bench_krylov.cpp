// The Krylov vector kernels of FGMRES on vectors of the lengths of the box runs (3 unknowns per
// cell: 3e4, 3e5 and 3e6 entries for 1e4, 1e5 and 1e6 cells): Gram-Schmidt done twice against k
// basis vectors, as one iteration with k vectors in its basis does it, and for comparison the same
// two passes as separate sweeps (all inner products, then all subtractions, then the norm), which
// read the basis four times instead of three. "ns/entry" is the time per vector entry.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "solvers/fgmres.hpp"

namespace {

struct Vectors {
    std::int64_t n = 0;
    std::int32_t k = 0;
    std::vector<double> basis, start, w, h;
};

Vectors& vectors(std::int64_t n, std::int32_t k) {
    static Vectors v;
    if (v.n != n || v.k != k) {
        std::mt19937_64 gen(11);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        v.n = n;
        v.k = k;
        v.basis.resize(static_cast<std::size_t>(n) * k);
        for (double& x : v.basis) x = u(gen);
        v.start.resize(static_cast<std::size_t>(n));
        for (double& x : v.start) x = u(gen);
        v.w = v.start;
        v.h.assign(static_cast<std::size_t>(k), 0.0);
    }
    return v;
}

void setEntries(benchmark::State& state, std::int64_t n) {
    state.counters["ns/entry"] =
        benchmark::Counter(static_cast<double>(n) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void bmGramSchmidtTwice(benchmark::State& state) {
    Vectors& v = vectors(state.range(0), static_cast<std::int32_t>(state.range(1)));
    for (auto _ : state) {
        // The start vector again, so that every iteration orthogonalises the same vector.
        v.w = v.start;
        benchmark::DoNotOptimize(zan::gramSchmidtTwice(v.n, v.k, v.basis.data(), v.w.data(), v.h.data()));
    }
    setEntries(state, v.n);
}

// Each pass as its own sweeps over the basis: the k inner products, then the subtraction; then the
// norm.
void bmGramSchmidtSeparateSweeps(benchmark::State& state) {
    Vectors& v = vectors(state.range(0), static_cast<std::int32_t>(state.range(1)));
    const std::int64_t n = v.n;
    const std::int32_t k = v.k;
    std::vector<double> c(static_cast<std::size_t>(k));
    for (auto _ : state) {
        v.w = v.start;
        double* w = v.w.data();
        for (int pass = 0; pass < 2; ++pass) {
            for (std::int32_t q = 0; q < k; ++q)
                c[q] = zan::krylovDot(n, v.basis.data() + static_cast<std::size_t>(q) * n, w);
#pragma omp parallel for schedule(static) if (n > zan::kKrylovSerialMax)
            for (std::int64_t i = 0; i < n; ++i) {
                double wi = w[i];
                for (std::int32_t q = 0; q < k; ++q)
                    wi -= c[q] * v.basis[static_cast<std::size_t>(q) * n + i];
                w[i] = wi;
            }
        }
        benchmark::DoNotOptimize(zan::krylovNorm(n, w));
    }
    setEntries(state, n);
}

}  // namespace

BENCHMARK(bmGramSchmidtTwice)
    ->ArgsProduct({{30000, 300000, 3000000}, {4, 8, 12}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bmGramSchmidtSeparateSweeps)
    ->ArgsProduct({{30000, 300000, 3000000}, {4, 8, 12}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Multigrid set-up kernels on the pressure-like system of a heterogeneous box of the shapes of
// bench/make-box.py (25x40x10, 100x100x10 and 250x400x10 cells): seven-point couplings with
// log-normal transmissibilities. Times the whole set-up and, on the finest level, the two sparse
// products of the Galerkin operator (A P, then R (A P)), the Galerkin product of each level, the
// transpose of the prolongator and the sweep schedules of the coarse levels, so that the growth of
// each per cell from 1e4 to 1e6 cells shows ("us/cell": microseconds per cell of the finest level).
// The same Galerkin products with their stored zeros made small values show what leaving out the
// zero contributions gives. The products take the prolongators (and the coarse operators of levels
// without sweep plans) the hierarchy keeps, without the stored zeros of the set-up's own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "solvers/amg.hpp"
#include "solvers/sparse_kernels.hpp"

namespace {

struct Shape {
    int nx, ny, nz;
};

Shape shapeFor(std::int64_t cells) {
    if (cells <= 10000) return {25, 40, 10};
    if (cells <= 100000) return {100, 100, 10};
    return {250, 400, 10};
}

// A symmetric M-matrix with a little accumulation on the diagonal: -t on every face, the sum of the
// faces plus 1e-3 of the largest face on the diagonal; t is log-normal with two decades of spread.
zan::CsrMatrix pressureLike(const Shape& s) {
    const std::int32_t n = s.nx * s.ny * s.nz;
    std::mt19937_64 gen(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> perm(static_cast<std::size_t>(n));
    for (double& k : perm) k = std::pow(10.0, gauss(gen));
    const auto id = [&](int i, int j, int k) { return (k * s.ny + j) * s.nx + i; };
    zan::CsrMatrix a;
    a.rows = n;
    a.rowPtr.assign(1, 0);
    for (int k = 0; k < s.nz; ++k)
        for (int j = 0; j < s.ny; ++j)
            for (int i = 0; i < s.nx; ++i) {
                const std::int32_t c = id(i, j, k);
                const int nb[6][3] = {{i, j, k - 1}, {i, j - 1, k}, {i - 1, j, k},
                                      {i + 1, j, k}, {i, j + 1, k}, {i, j, k + 1}};
                double diag = 0.0;
                double largest = 0.0;
                const std::size_t diagAt = a.colIdx.size();
                a.colIdx.push_back(c);
                a.values.push_back(0.0);
                for (const auto& q : nb) {
                    if (q[0] < 0 || q[1] < 0 || q[2] < 0 || q[0] >= s.nx || q[1] >= s.ny || q[2] >= s.nz)
                        continue;
                    const std::int32_t o = id(q[0], q[1], q[2]);
                    const double t = 2.0 / (1.0 / perm[c] + 1.0 / perm[o]) * (q[2] != k ? 0.1 : 1.0);
                    a.colIdx.push_back(o);
                    a.values.push_back(-t);
                    diag += t;
                    largest = std::max(largest, t);
                }
                a.values[diagAt] = diag + 1e-3 * largest;
                a.rowPtr.push_back(static_cast<std::int32_t>(a.colIdx.size()));
            }
    a.sortRows();
    return a;
}

struct Fixture {
    zan::CsrMatrix a;
    zan::AmgHierarchy amg;
};

Fixture& fixture(std::int64_t cells) {
    static std::int64_t madeFor = -1;
    static Fixture f;
    if (madeFor != cells) {
        f.a = pressureLike(shapeFor(cells));
        f.amg = zan::AmgHierarchy();
        f.amg.setup(f.a);
        madeFor = cells;
    }
    return f;
}

void setCells(benchmark::State& state, std::int64_t cells) {
    state.counters["us/cell"] =
        benchmark::Counter(static_cast<double>(cells) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void bmAmgSetup(benchmark::State& state) {
    Fixture& f = fixture(state.range(0));
    for (auto _ : state) {
        f.amg.setup(f.a);
        benchmark::DoNotOptimize(f.amg.levels.data());
    }
    setCells(state, f.a.rows);
}

void bmGalerkinAP(benchmark::State& state) {
    Fixture& f = fixture(state.range(0));
    const zan::AmgLevel& fine = f.amg.levels[0];
    zan::CsrMatrix ap;
    for (auto _ : state) {
        zan::sparseProduct(fine.A, fine.P, fine.P.columns(), ap);
        benchmark::DoNotOptimize(ap.values.data());
    }
    setCells(state, f.a.rows);
}

void bmGalerkinRAP(benchmark::State& state) {
    Fixture& f = fixture(state.range(0));
    const zan::AmgLevel& fine = f.amg.levels[0];
    zan::CsrMatrix ap;
    zan::sparseProduct(fine.A, fine.P, fine.P.columns(), ap);
    ap.cols = fine.P.columns();
    zan::CsrMatrix c;
    for (auto _ : state) {
        zan::sparseProduct(fine.R, ap, fine.P.columns(), c);
        benchmark::DoNotOptimize(c.values.data());
    }
    setCells(state, f.a.rows);
}

void bmTransposeP(benchmark::State& state) {
    Fixture& f = fixture(state.range(0));
    const zan::AmgLevel& fine = f.amg.levels[0];
    for (auto _ : state) {
        zan::CsrMatrix r = zan::transpose(fine.P);
        benchmark::DoNotOptimize(r.values.data());
    }
    setCells(state, f.a.rows);
}

// The level of the second argument when a coarser one follows it; nullptr (the benchmark skipped)
// otherwise.
const zan::AmgLevel* coarsenedLevel(benchmark::State& state, const Fixture& f) {
    const auto l = static_cast<std::size_t>(state.range(1));
    if (l + 1 < f.amg.levels.size()) return &f.amg.levels[l];
    state.SkipWithError("the hierarchy has no such level");
    return nullptr;
}

// The Galerkin product of one level (second argument; 0 is the finest), per cell of the finest.
void bmGalerkinLevel(benchmark::State& state) {
    Fixture& f = fixture(state.range(0));
    const zan::AmgLevel* coarsened = coarsenedLevel(state, f);
    if (coarsened == nullptr) return;
    const zan::AmgLevel& level = *coarsened;
    for (auto _ : state) {
        zan::CsrMatrix c = zan::galerkinProduct(level.A, level.P, level.R);
        benchmark::DoNotOptimize(c.values.data());
    }
    state.counters["rows"] = level.A.rows;
    state.counters["nnz/row"] = static_cast<double>(level.A.nonZeros()) / std::max(level.A.rows, 1);
    setCells(state, f.a.rows);
}

// The Galerkin product of one level as bmGalerkinLevel, with every stored zero of A and P replaced
// by 1e-30 (small, and far from the subnormal range in products): nothing can be left out of the
// sums, so the difference from bmGalerkinLevel is what leaving out the zero contributions (most of
// the coarse levels' products) gives.
void bmGalerkinLevelNoZeros(benchmark::State& state) {
    Fixture& f = fixture(state.range(0));
    const auto l = static_cast<std::size_t>(state.range(1));
    if (l + 1 >= f.amg.levels.size()) {
        state.SkipWithError("the hierarchy has no such level");
        return;
    }
    zan::CsrMatrix a = f.amg.levels[l].A;
    zan::CsrMatrix p = f.amg.levels[l].P;
    std::size_t zeros = 0;
    for (zan::CsrMatrix* m : {&a, &p})
        for (double& v : m->values)
            if (v == 0.0) {
                v = 1e-30;
                ++zeros;
            }
    const zan::CsrMatrix r = zan::transpose(p);
    for (auto _ : state) {
        zan::CsrMatrix c = zan::galerkinProduct(a, p, r);
        benchmark::DoNotOptimize(c.values.data());
    }
    state.counters["zeros"] = static_cast<double>(zeros) / static_cast<double>(a.nonZeros() + p.nonZeros());
    setCells(state, f.a.rows);
}

// The strength of connection and aggregation of one level (second argument; 0 is the finest).
void bmAggregate(benchmark::State& state) {
    Fixture& f = fixture(state.range(0));
    const zan::AmgLevel* coarsened = coarsenedLevel(state, f);
    if (coarsened == nullptr) return;
    const zan::CsrMatrix& a = coarsened->A;
    for (auto _ : state) {
        auto aggregates = zan::aggregate(a, f.amg.options.strength);
        benchmark::DoNotOptimize(aggregates.first.data());
    }
    state.counters["rows"] = a.rows;
    setCells(state, f.a.rows);
}

// The Gauss-Seidel sweep schedule of one level (second argument), rebuilt at every set-up for the
// coarse levels: the structural symmetry test and the forward and backward plans.
void bmSweepSchedule(benchmark::State& state) {
    Fixture& f = fixture(state.range(0));
    const auto l = static_cast<std::size_t>(state.range(1));
    if (l >= f.amg.levels.size()) {
        state.SkipWithError("the hierarchy has no such level");
        return;
    }
    zan::AmgLevel& level = f.amg.levels[l];
    for (auto _ : state) {
        zan::buildSweepSchedule(level);
        benchmark::DoNotOptimize(level.forwardPlan.plane);
    }
    state.counters["plane"] = level.forwardPlan.plane;
    setCells(state, f.a.rows);
}

}  // namespace

BENCHMARK(bmSweepSchedule)
    ->ArgsProduct({{100000, 1000000}, {1, 2, 3}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bmAggregate)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bmAmgSetup)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmGalerkinAP)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmGalerkinRAP)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bmGalerkinLevel)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bmGalerkinLevelNoZeros)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bmTransposeP)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

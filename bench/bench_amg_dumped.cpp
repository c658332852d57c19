// Multigrid set-up and V-cycle on a pressure matrix written by a run (ZAN_DUMP_AP=FILE zansim ...):
// the file named by ZAN_AMG_MATRIX, every case skipped without it. Times the whole set-up, its
// parts per level (aggregation, Galerkin product and its two sparse products, the transpose of the
// prolongator, the sweep schedule, the zero count of its values), one V-cycle and the finest level's
// Gauss-Seidel sweeps, so that a system of one run's size (SPE9: 9000 rows) can be measured alone, at one
// thread or a team. The products take the prolongators and coarse operators the hierarchy keeps, without the
// stored zeros of the set-up's own (which the set-up's products sum). The Galerkin cases allocate their
// results as the set-up does; the product cases reuse them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "solvers/amg.hpp"
#include "solvers/sparse_kernels.hpp"

namespace {

// The matrix of the dump (row count, entry count, row starts, columns, values), or no rows when
// the file is absent or does not hold a well-formed matrix.
zan::CsrMatrix readDump(const char* path) {
    zan::CsrMatrix a;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path, "rb"), &std::fclose);
    if (!f) return a;
    std::int32_t rows = 0;
    std::int32_t nnz = 0;
    if (std::fread(&rows, sizeof rows, 1, f.get()) != 1 || std::fread(&nnz, sizeof nnz, 1, f.get()) != 1 ||
        rows <= 0 || nnz < 0)
        return a;
    zan::CsrArray<std::int32_t> rowPtr(static_cast<std::size_t>(rows) + 1);
    zan::CsrArray<std::int32_t> colIdx(static_cast<std::size_t>(nnz));
    zan::CsrArray<double> values(static_cast<std::size_t>(nnz));
    if (std::fread(rowPtr.data(), sizeof(std::int32_t), rowPtr.size(), f.get()) != rowPtr.size() ||
        std::fread(colIdx.data(), sizeof(std::int32_t), colIdx.size(), f.get()) != colIdx.size() ||
        std::fread(values.data(), sizeof(double), values.size(), f.get()) != values.size())
        return a;
    if (rowPtr[0] != 0 || rowPtr[static_cast<std::size_t>(rows)] != nnz) return a;
    for (std::int32_t i = 0; i < rows; ++i)
        if (rowPtr[i + 1] < rowPtr[i]) return a;
    for (const std::int32_t c : colIdx)
        if (c < 0 || c >= rows) return a;
    a.rows = rows;
    a.rowPtr = std::move(rowPtr);
    a.colIdx = std::move(colIdx);
    a.values = std::move(values);
    return a;
}

struct Fixture {
    zan::CsrMatrix a;
    zan::AmgHierarchy amg;
    bool ready = false;
};

// The dumped matrix and its hierarchy, made once; nullptr (the case skipped) without a dump.
Fixture* fixture(benchmark::State& state) {
    static Fixture f = [] {
        Fixture made;
        const char* path = std::getenv("ZAN_AMG_MATRIX");
        if (path == nullptr) return made;
        made.a = readDump(path);
        if (made.a.rows == 0) return made;
        made.amg.setup(made.a);
        made.ready = true;
        return made;
    }();
    if (f.ready) return &f;
    state.SkipWithError("no pressure matrix: set ZAN_AMG_MATRIX to a file written with ZAN_DUMP_AP");
    return nullptr;
}

// The level of the first argument when a coarser one follows it; nullptr (the case skipped)
// otherwise.
const zan::AmgLevel* coarsenedLevel(benchmark::State& state) {
    Fixture* f = fixture(state);
    if (f == nullptr) return nullptr;
    const auto l = static_cast<std::size_t>(state.range(0));
    if (l + 1 < f->amg.levels.size()) return &f->amg.levels[l];
    state.SkipWithError("the hierarchy has no such level");
    return nullptr;
}

void levelCounters(benchmark::State& state, const zan::AmgLevel& level) {
    state.counters["rows"] = level.A.rows;
    state.counters["nnz"] = level.A.nonZeros();
}

void bmDumpedSetup(benchmark::State& state) {
    Fixture* f = fixture(state);
    if (f == nullptr) return;
    for (auto _ : state) {
        f->amg.setup(f->a);
        benchmark::DoNotOptimize(f->amg.levels.data());
    }
    state.counters["levels"] = static_cast<double>(f->amg.levels.size());
    state.counters["complexity"] = f->amg.operatorComplexity();
}

void bmDumpedApply(benchmark::State& state) {
    Fixture* f = fixture(state);
    if (f == nullptr) return;
    const auto n = static_cast<std::size_t>(f->a.rows);
    std::vector<double> b(n), x(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = 1.0 + 0.001 * static_cast<double>(i % 97);
    for (auto _ : state) {
        f->amg.apply(b.data(), x.data());
        benchmark::DoNotOptimize(x.data());
    }
}

void bmDumpedAggregate(benchmark::State& state) {
    const zan::AmgLevel* level = coarsenedLevel(state);
    if (level == nullptr) return;
    for (auto _ : state) {
        auto aggregates = zan::aggregate(level->A, zan::AmgOptions{}.strength);
        benchmark::DoNotOptimize(aggregates.first.data());
    }
    levelCounters(state, *level);
}

void bmDumpedGalerkin(benchmark::State& state) {
    const zan::AmgLevel* level = coarsenedLevel(state);
    if (level == nullptr) return;
    for (auto _ : state) {
        zan::CsrMatrix c = zan::galerkinProduct(level->A, level->P, level->R);
        benchmark::DoNotOptimize(c.values.data());
    }
    levelCounters(state, *level);
    state.counters["Pnnz"] = level->P.nonZeros();
    state.counters["Azeros"] = static_cast<double>(zan::finiteZeros(level->A.values));
}

// A P of a level (second argument 0), or R (A P) (1): the two products of its Galerkin operator.
void bmDumpedProduct(benchmark::State& state) {
    const zan::AmgLevel* level = coarsenedLevel(state);
    if (level == nullptr) return;
    const std::int32_t coarse = level->P.columns();
    zan::CsrMatrix ap;
    zan::sparseProduct(level->A, level->P, coarse, ap);
    ap.cols = coarse;
    const bool second = state.range(1) == 1;
    zan::CsrMatrix c;
    for (auto _ : state) {
        if (second) {
            zan::sparseProduct(level->R, ap, coarse, c);
        } else {
            zan::sparseProduct(level->A, level->P, coarse, c);
        }
        benchmark::DoNotOptimize(c.values.data());
    }
    levelCounters(state, *level);
    state.counters["product nnz"] = c.nonZeros();
}

void bmDumpedTransposeP(benchmark::State& state) {
    const zan::AmgLevel* level = coarsenedLevel(state);
    if (level == nullptr) return;
    for (auto _ : state) {
        zan::CsrMatrix r = zan::transpose(level->P);
        benchmark::DoNotOptimize(r.values.data());
    }
    levelCounters(state, *level);
}

// The zero count of a level's operator values (argument 0: the finest), the test the set-up makes
// before each product and compaction.
void bmDumpedFiniteZeros(benchmark::State& state) {
    Fixture* f = fixture(state);
    if (f == nullptr) return;
    const auto l = static_cast<std::size_t>(state.range(0));
    if (l >= f->amg.levels.size()) {
        state.SkipWithError("the hierarchy has no such level");
        return;
    }
    const zan::AmgLevel& level = f->amg.levels[l];
    for (auto _ : state) benchmark::DoNotOptimize(zan::finiteZeros(level.A.values));
    levelCounters(state, level);
}

void bmDumpedSweepSchedule(benchmark::State& state) {
    Fixture* f = fixture(state);
    if (f == nullptr) return;
    const auto l = static_cast<std::size_t>(state.range(0));
    if (l == 0 || l >= f->amg.levels.size()) {
        state.SkipWithError("the hierarchy has no such coarse level");
        return;
    }
    zan::AmgLevel& level = f->amg.levels[l];
    for (auto _ : state) {
        zan::buildSweepSchedule(level, f->amg.levels[l - 1].symmetricPattern, &f->amg.levels[l - 1]);
        benchmark::DoNotOptimize(level.forwardPlan.plane);
    }
    levelCounters(state, level);
}

}  // namespace

BENCHMARK(bmDumpedSetup)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmDumpedApply)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmDumpedAggregate)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmDumpedGalerkin)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmDumpedProduct)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmDumpedTransposeP)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmDumpedFiniteZeros)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmDumpedSweepSchedule)->DenseRange(1, 4)->UseRealTime()->Unit(benchmark::kMicrosecond);

namespace {

// A forward and a backward Gauss-Seidel sweep of the finest level, row by row (argument 0) or by
// the schedule the set-up made for the team (1: wavefronts or rows waiting on the rows they read).
void bmDumpedFineSweeps(benchmark::State& state) {
    Fixture* f = fixture(state);
    if (f == nullptr) return;
    zan::AmgLevel level = f->amg.levels[0];
    if (state.range(0) == 0) {
        level.forwardPlan = zan::SweepPlan{};
        level.backwardPlan = zan::SweepPlan{};
        level.sweepStart.clear();
        level.sweepRows.clear();
    }
    state.counters["waves"] =
        level.sweepStart.empty() ? 0.0 : static_cast<double>(level.sweepStart.size() - 1);
    state.counters["planned"] = level.forwardPlan.empty() ? 0.0 : 1.0;
    const auto n = static_cast<std::size_t>(level.rows());
    std::vector<double> b(n), x(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) b[i] = 1.0 + 0.001 * static_cast<double>(i % 97);
    for (auto _ : state) {
        f->amg.smoothForward(level, b.data(), x.data(), 1);
        f->amg.smoothBackward(level, b.data(), x.data(), 1);
        benchmark::DoNotOptimize(x.data());
    }
    levelCounters(state, level);
}

}  // namespace

BENCHMARK(bmDumpedFineSweeps)->DenseRange(0, 1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Memory bandwidth of the machine, in the manner of the STREAM kernels: copy (c = a), scale
// (b = s c), add (c = a + b) and triad (a = b + s c) over arrays of 2^24 doubles (128 MiB each,
// several times any last-level cache) on 1 to 8 OpenMP threads. The rates count the bytes the
// kernel reads and writes (16 per element for copy and scale, 24 for add and triad) as STREAM does,
// not the cache lines a write first reads; set against the thread scaling of the large simulator
// runs they give the limit a memory-bound loop can reach. On a shared machine, repeat
// (--benchmark_repetitions) and take the largest rate.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>
#include <omp.h>

namespace {

constexpr std::int64_t kElements = std::int64_t{1} << 24;
constexpr double kScalar = 3.0;

struct Arrays {
    std::unique_ptr<double[]> a{new double[kElements]};
    std::unique_ptr<double[]> b{new double[kElements]};
    std::unique_ptr<double[]> c{new double[kElements]};
    int touchedBy = 0;  // team size of the last first touch
};

// The arrays, their pages written first by a team of this size with the kernels' static split, so
// that each thread's part lies where that thread runs.
Arrays& arrays(int threads) {
    static Arrays arr;
    if (arr.touchedBy != threads) {
        double* a = arr.a.get();
        double* b = arr.b.get();
        double* c = arr.c.get();
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t i = 0; i < kElements; ++i) {
            a[i] = 1.0;
            b[i] = 2.0;
            c[i] = 0.0;
        }
        arr.touchedBy = threads;
    }
    return arr;
}

enum class Kernel { Copy, Scale, Add, Triad };

// One pass of the kernel over all elements on `threads` threads.
void pass(Kernel kernel, int threads, double* a, double* b, double* c) {
    switch (kernel) {
        case Kernel::Copy:
#pragma omp parallel for schedule(static) num_threads(threads)
            for (std::int64_t i = 0; i < kElements; ++i) c[i] = a[i];
            break;
        case Kernel::Scale:
#pragma omp parallel for schedule(static) num_threads(threads)
            for (std::int64_t i = 0; i < kElements; ++i) b[i] = kScalar * c[i];
            break;
        case Kernel::Add:
#pragma omp parallel for schedule(static) num_threads(threads)
            for (std::int64_t i = 0; i < kElements; ++i) c[i] = a[i] + b[i];
            break;
        case Kernel::Triad:
#pragma omp parallel for schedule(static) num_threads(threads)
            for (std::int64_t i = 0; i < kElements; ++i) a[i] = b[i] + kScalar * c[i];
            break;
    }
}

// Bytes the kernel reads and writes per element.
std::int64_t bytesPerElement(Kernel kernel) {
    return kernel == Kernel::Copy || kernel == Kernel::Scale ? 16 : 24;
}

void bmStream(benchmark::State& state, Kernel kernel) {
    const int threads = static_cast<int>(state.range(0));
    Arrays& arr = arrays(threads);
    double* a = arr.a.get();
    double* b = arr.b.get();
    double* c = arr.c.get();
    for (auto _ : state) {
        pass(kernel, threads, a, b, c);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kElements * bytesPerElement(kernel));
    state.counters["threads"] = threads;
}

void threadCounts(benchmark::internal::Benchmark* b) {
    for (int t = 1; t <= 8; ++t) b->Arg(t);
}

}  // namespace

BENCHMARK_CAPTURE(bmStream, copy, Kernel::Copy)
    ->Apply(threadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmStream, scale, Kernel::Scale)
    ->Apply(threadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmStream, add, Kernel::Add)
    ->Apply(threadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmStream, triad, Kernel::Triad)
    ->Apply(threadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

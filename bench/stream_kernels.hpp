#pragma once
// The STREAM kernels of bench_stream over arrays of 2^24 doubles (128 MiB each, several times any
// last-level cache): copy (c = a), scale (b = s c), add (c = a + b) and triad (a = b + s c) on a
// team of a given size. The rates count the bytes the kernel reads and writes, as STREAM does.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <omp.h>

namespace benchstream {

inline constexpr std::int64_t kElements = std::int64_t{1} << 24;
inline constexpr double kScalar = 3.0;

struct Arrays {
    std::unique_ptr<double[]> a{new double[kElements]};
    std::unique_ptr<double[]> b{new double[kElements]};
    std::unique_ptr<double[]> c{new double[kElements]};
    int touchedBy = 0;  // team size of the last first touch
};

// The arrays, their pages written first by a team of this size with the kernels' static split, so
// that each thread's part lies where that thread runs.
inline Arrays& arrays(int threads) {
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
inline void pass(Kernel kernel, int threads, double* a, double* b, double* c) {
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
inline std::int64_t bytesPerElement(Kernel kernel) {
    return kernel == Kernel::Copy || kernel == Kernel::Scale ? 16 : 24;
}

// The seconds of one triad pass on `threads` threads (the arrays first touched by that team).
inline double triadSeconds(int threads) {
    Arrays& arr = arrays(threads);
    const auto t0 = std::chrono::steady_clock::now();
    pass(Kernel::Triad, threads, arr.a.get(), arr.b.get(), arr.c.get());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The bytes one triad pass reads and writes.
inline double triadBytes() {
    return static_cast<double>(kElements * bytesPerElement(Kernel::Triad));
}

// The best triad rate (GB/s, 1e9 bytes per second) of `passes` passes on `threads` threads.
inline double triadGigabytesPerSecond(int threads, int passes) {
    double best = 0.0;
    for (int p = 0; p < passes; ++p) {
        const double s = triadSeconds(threads);
        if (s > 0.0) best = std::max(best, triadBytes() / s / 1e9);
    }
    return best;
}

}  // namespace benchstream

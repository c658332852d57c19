#pragma once
// The linear systems zansim writes with ZAN_DUMP_LIN=STEP,ITERATION,PATH (block rows, block size and
// count, row starts, column cells, row-major blocks, right-hand side, then the equation scales and the
// cells' accumulation blocks) and the timing helpers of the direct-solver benchmarks that read them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "solvers/block_system.hpp"

namespace benchdump {

struct Dump {
    std::int32_t rows = 0, blockSize = 0, blocks = 0;
    std::vector<std::int32_t> rowPtr, colIdx;
    std::vector<double> values, rhs;
    std::vector<double> scales, accumulation;  // empty when the file ends after the right-hand side
};

template <typename T>
bool readArray(std::FILE* f, std::vector<T>& v, std::size_t count) {
    v.resize(count);
    return count == 0 || std::fread(v.data(), sizeof(T), count, f) == count;
}

// Reads a dump; false when the file cannot be read or its sizes and indices are out of range.
inline bool readDump(const char* path, Dump& d) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fread(&d.rows, sizeof d.rows, 1, f) == 1 &&
              std::fread(&d.blockSize, sizeof d.blockSize, 1, f) == 1 &&
              std::fread(&d.blocks, sizeof d.blocks, 1, f) == 1;
    ok = ok && d.rows > 0 && d.rows < 10000000 && d.blockSize > 0 && d.blockSize <= 16 &&
         d.blocks >= d.rows && d.blocks < 200000000;
    const auto n = static_cast<std::size_t>(d.rows);
    const auto bn = static_cast<std::size_t>(d.blockSize);
    ok = ok && readArray(f, d.rowPtr, n + 1) && readArray(f, d.colIdx, static_cast<std::size_t>(d.blocks)) &&
         readArray(f, d.values, static_cast<std::size_t>(d.blocks) * bn * bn) && readArray(f, d.rhs, n * bn);
    if (ok && !(readArray(f, d.scales, n * bn) && readArray(f, d.accumulation, n * bn * bn))) {
        d.scales.clear();
        d.accumulation.clear();
    }
    std::fclose(f);
    if (!ok || d.rowPtr[0] != 0 || d.rowPtr[n] != d.blocks) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (d.rowPtr[i + 1] < d.rowPtr[i]) return false;
    return std::all_of(d.colIdx.begin(), d.colIdx.end(),
                       [&](std::int32_t c) { return c >= 0 && c < d.rows; });
}

// Moves the dump's rows, columns and blocks into a block pattern with the position of each row's
// diagonal; false (a, d left as they are) when the block size is not N or a row has no diagonal.
template <int N>
bool toBlockPattern(Dump& d, zan::BlockPattern<N>& a) {
    if (d.blockSize != N) return false;
    std::vector<std::int32_t> diagPos(static_cast<std::size_t>(d.rows), -1);
    for (std::int32_t i = 0; i < d.rows; ++i)
        for (std::int32_t p = d.rowPtr[i]; p < d.rowPtr[i + 1]; ++p)
            if (d.colIdx[p] == i) diagPos[static_cast<std::size_t>(i)] = p;
    if (std::any_of(diagPos.begin(), diagPos.end(), [](std::int32_t p) { return p < 0; })) return false;
    a.rows = d.rows;
    a.rowPtr = std::move(d.rowPtr);
    a.colIdx = std::move(d.colIdx);
    a.values = std::move(d.values);
    a.diagPos = std::move(diagPos);
    return true;
}

inline double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

inline double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace benchdump

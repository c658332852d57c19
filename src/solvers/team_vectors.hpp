#pragma once
// Fills and scans of whole solver vectors (millions of entries on a large system) on the OpenMP
// team: each entry is handled once, by one thread, so a fill writes the same values and a scan finds
// the same answer on any number of threads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/team_pages.hpp"
#include "solvers/balanced_rows.hpp"
#include "solvers/parallel_rows.hpp"

namespace zan {

// Vectors of at most this many entries are filled and scanned on the calling thread.
inline constexpr std::int64_t kTeamVectorSerialMax = 50000;
// The team shares a vector in whole runs of this many entries.
inline constexpr std::int64_t kTeamVectorChunk = 4096;

// Calls body(begin, end) for contiguous ranges of whole runs of kTeamVectorChunk entries that cover
// [0, size) once, shared by the team as balancedRows shares rows, or once with the whole range on the
// calling thread for a short vector or without a team.
template <class Body>
void forEachVectorRange(std::size_t size, Body&& body) {
    const auto n = static_cast<std::int64_t>(size);
    const auto chunks = static_cast<std::int32_t>((n + kTeamVectorChunk - 1) / kTeamVectorChunk);
    balancedRows(
        chunks, static_cast<std::int32_t>(kTeamVectorSerialMax / kTeamVectorChunk),
        [&](std::int32_t first, std::int32_t last) {
            body(first * kTeamVectorChunk, std::min(n, static_cast<std::int64_t>(last) * kTeamVectorChunk));
        },
        BalanceChunks{4, 1});
}

// Sets the first size entries of x to value.
inline void fillOnTeam(double* x, std::size_t size, double value) {
    forEachVectorRange(size, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i) x[i] = value;
    });
}

// Multiplies each of the first size entries of x by factor.
inline void scaleOnTeam(double* x, std::size_t size, double factor) {
    forEachVectorRange(size, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i) x[i] *= factor;
    });
}

// v becomes size copies of value (as v.assign(size, value)); storage it must take anew has its pages
// mapped on the team, and the values are written by the team.
template <class Allocator>
void assignOnTeam(std::vector<double, Allocator>& v, std::size_t size, double value) {
    if (v.size() != size) {
        reserveOnTeam(v, size);
        v.resize(size);
    }
    fillOnTeam(v.data(), size, value);
}

// Whether every one of the first size entries of x is zero (+0 or -0). The leading entries are
// looked at first, on the calling thread: a vector that is not zero usually shows it there.
inline bool allZeroOnTeam(const double* x, std::size_t size) {
    constexpr std::size_t kLead = 64;
    const std::size_t lead = size < kLead ? size : kLead;
    for (std::size_t i = 0; i < lead; ++i)
        if (x[i] != 0.0) return false;
    int nonZero = 0;
    forEachVectorRange(size, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i)
            if (x[i] != 0.0) {
#pragma omp atomic write
                nonZero = 1;
                return;
            }
    });
    return nonZero == 0;
}

// Whether a and b hold the same bytes (false when their sizes differ), compared on the team.
template <class T, class AllocatorA, class AllocatorB>
bool sameBytesOnTeam(const std::vector<T, AllocatorA>& a, const std::vector<T, AllocatorB>& b) {
    if (a.size() != b.size()) return false;
    int differ = 0;
    forEachVectorRange(a.size(), [&](std::int64_t begin, std::int64_t end) {
        if (std::memcmp(a.data() + begin, b.data() + begin,
                        static_cast<std::size_t>(end - begin) * sizeof(T)) != 0) {
#pragma omp atomic write
            differ = 1;
        }
    });
    return differ == 0;
}

// to = from; a copy into storage of the same size runs on the team.
template <class T, class AllocatorFrom, class AllocatorTo>
void copyOnTeam(const std::vector<T, AllocatorFrom>& from, std::vector<T, AllocatorTo>& to) {
    if (to.size() != from.size()) {
        to.assign(from.begin(), from.end());
        return;
    }
    forEachVectorRange(from.size(), [&](std::int64_t begin, std::int64_t end) {
        std::memcpy(to.data() + begin, from.data() + begin,
                    static_cast<std::size_t>(end - begin) * sizeof(T));
    });
}

}  // namespace zan

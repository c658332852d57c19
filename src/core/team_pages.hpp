#pragma once
// Fresh storage of large vectors (hundreds of megabytes on a million cells): the grid's connection
// lists, the corner arrays, the results file's geometry, the cell model's records and the solvers'
// copies of the Newton matrix. Before such a vector first grows to its size, its new block is asked to use
// transparent huge pages (where the system grants them on request) and the OpenMP team writes one
// byte of each of its pages: the page faults and the clearing of the fresh pages then run on every
// thread instead of on the one thread that resizes the vector, and the passes over the records need
// fewer address translations. The results do not change: the vector constructs its elements after.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <omp.h>

#include "core/thread_range.hpp"

namespace zan {

// Blocks of at least this many bytes are prepared; smaller ones are left to the vector.
inline constexpr std::size_t kTeamPagesMinBytes = std::size_t{8} << 20;
inline constexpr std::size_t kTeamSmallPageBytes = 4096;
inline constexpr std::size_t kTeamHugePageBytes = std::size_t{2} << 20;

// Asks for huge pages on the whole pages of [begin, begin + bytes) and writes a zero byte into each
// page of it on the team (on the calling thread inside a parallel region). The range is storage that
// holds no object yet. The threads take the pages by huge-page-aligned blocks as they finish the last:
// a first touch of fresh memory costs some threads far more than others (the host backs it then).
inline void touchFreshPages(void* begin, std::size_t bytes) {
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t pageFirst =
        (first + kTeamSmallPageBytes - 1) / kTeamSmallPageBytes * kTeamSmallPageBytes;
    const std::uintptr_t end = first + bytes;
    if (end <= pageFirst) return;
    const std::uintptr_t pageEnd = end / kTeamSmallPageBytes * kTeamSmallPageBytes;
    if (pageEnd > pageFirst)
        ::madvise(reinterpret_cast<void*>(pageFirst), pageEnd - pageFirst, MADV_HUGEPAGE);  // only a hint
    volatile unsigned char* bytesOf = static_cast<volatile unsigned char*>(begin);
    const std::uintptr_t blockFirst = pageFirst / kTeamHugePageBytes * kTeamHugePageBytes;
    const std::int64_t blocks = static_cast<std::int64_t>((end - 1 - blockFirst) / kTeamHugePageBytes + 1);
#pragma omp parallel for schedule(dynamic, 1) if (teamFor(blocks, 1) > 1)
    for (std::int64_t block = 0; block < blocks; ++block) {
        const std::uintptr_t blockBegin =
            blockFirst + static_cast<std::uintptr_t>(block) * kTeamHugePageBytes;
        const std::uintptr_t from = blockBegin > pageFirst ? blockBegin : pageFirst;
        const std::uintptr_t to =
            blockBegin + kTeamHugePageBytes < end ? blockBegin + kTeamHugePageBytes : end;
        for (std::uintptr_t page = from; page < to; page += kTeamSmallPageBytes) bytesOf[page - first] = 0;
    }
}

// Makes room for n elements in v as above when v must take a new block of at least minBytes for
// them; does nothing when v already holds room for n. The elements v holds keep their values.
template <class T, class Allocator>
void reserveOnTeam(std::vector<T, Allocator>& v, std::size_t n, std::size_t minBytes = kTeamPagesMinBytes) {
    if (n <= v.capacity() || n > v.max_size() || n * sizeof(T) < minBytes) return;
    v.reserve(n);
    const std::size_t held = v.size() * sizeof(T);
    touchFreshPages(reinterpret_cast<unsigned char*>(v.data()) + held, n * sizeof(T) - held);
}

}  // namespace zan

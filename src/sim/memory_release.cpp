#include "sim/memory_release.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/grid_spec.hpp"

namespace zan {

void releasePages(void* data, std::size_t bytes) noexcept {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (data == nullptr || pageSize <= 0) return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(pageSize);
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    // A failure only leaves the pages resident.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void shareOneAllocatorArena() noexcept {
    // A refusal leaves the allocator's default: a run then only keeps more memory.
    ::mallopt(M_ARENA_MAX, 1);
}

void keepFreedBlocksInHeap() noexcept {
    // Refusals leave the allocator's defaults: a run then only spends more time in page faults.
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    ::mallopt(M_TOP_PAD, 64 << 20);
}

namespace {

template <class T>
void freeVector(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

}  // namespace

void releaseSetUpGridArrays(GridSpec& grid) {
    for (std::vector<double>* v :
         {&grid.di, &grid.dj, &grid.dk, &grid.coord, &grid.zcorn, &grid.cornerXY, &grid.porosity,
          &grid.transI, &grid.transJ, &grid.transK, &grid.volumeFactor})
        freeVector(*v);
    freeVector(grid.areaFactors);
    for (std::vector<std::int32_t>* v :
         {&grid.active, &grid.rockType, &grid.pvtRegion, &grid.surfRegion, &grid.equilRegion})
        freeVector(*v);
    if (std::all_of(grid.netGross.begin(), grid.netGross.end(), [](double v) { return v == 1.0; }))
        freeVector(grid.netGross);
}

void returnFreedMemory() noexcept {
    ::malloc_trim(0);
}

}  // namespace zan

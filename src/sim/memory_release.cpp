#include "sim/memory_release.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

void returnFreedMemory() noexcept {
    ::malloc_trim(0);
}

}  // namespace zan

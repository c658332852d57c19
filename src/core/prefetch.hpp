#pragma once
// Software prefetch of a record that spans several cache lines, for loops whose next records lie
// farther ahead than the hardware prefetch looks.
#include <cstddef>

namespace zan {

// Asks for every cache line of [p, p + bytes); ForWrite: with the intent to write them.
template <bool ForWrite = false>
inline void prefetchBytes(const void* p, std::size_t bytes) noexcept {
    const char* c = static_cast<const char*>(p);
#pragma GCC unroll 32
    for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at, ForWrite ? 1 : 0);
    __builtin_prefetch(c + bytes - 1, ForWrite ? 1 : 0);
}

}  // namespace zan

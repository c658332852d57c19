#pragma once
// The static even split of n items over T threads that every parallel loop uses: thread t takes one
// contiguous range, the first n mod T threads one item more.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include <omp.h>

namespace zan {

// The range [begin, end) of thread t of T for n items.
template <class Index>
inline void threadRange(Index n, int t, int threads, Index& begin, Index& end) {
    const Index q = n / threads;
    const Index r = n % threads;
    const Index ti = static_cast<Index>(t);
    begin = ti * q + (ti < r ? ti : r);
    end = begin + q + (ti < r ? 1 : 0);
}

// Calls body(chunk, begin, end) for each of `chunks` contiguous ranges of [0, n), on the team when
// there is more than one chunk. An exception of a chunk is held and the one of the lowest chunk
// rethrown after the loop, which is the one a serial loop would have met first.
template <class Body>
void forEachChunk(std::size_t n, int chunks, Body&& body) {
    if (chunks <= 1) {
        body(0, std::size_t{0}, n);
        return;
    }
    std::vector<std::exception_ptr> failure(static_cast<std::size_t>(chunks));
#pragma omp parallel num_threads(chunks)
    {
        // A smaller team than asked for still handles every chunk.
        for (int c = omp_get_thread_num(); c < chunks; c += omp_get_num_threads()) {
            std::size_t begin = 0, end = 0;
            threadRange(n, c, chunks, begin, end);
            try {
                body(c, begin, end);
            } catch (...) {
                failure[static_cast<std::size_t>(c)] = std::current_exception();
            }
        }
    }
    for (const std::exception_ptr& e : failure) {
        if (e) std::rethrow_exception(e);
    }
}

}  // namespace zan

#pragma once
// The static even split of n items over T threads that every parallel loop uses: thread t takes one
// contiguous range, the first n mod T threads one item more.
#include <cstdint>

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

}  // namespace zan

// Fills of the multigrid set-up's fresh storage: the same elements as std::vector::assign whatever
// the team and whether the team or the calling thread writes them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

#include "solvers/fresh_storage.hpp"

namespace zan {
namespace {

// v.assign(to, value) after v held from copies of old, by assignFresh on teams of 1 and 4 threads:
// from empty, shorter, longer and the same length, below and above the size the team fills.
template <class T>
void expectAssignLikeStd(T old, T value) {
    const int threads = omp_get_max_threads();
    const std::size_t large = (std::size_t{3} << 20) / sizeof(T) + 7;  // past a megabyte, not a whole run
    for (const int team : {1, 4}) {
        omp_set_num_threads(team);
        for (const std::size_t from : {std::size_t{0}, std::size_t{10}, large}) {
            for (const std::size_t to : {std::size_t{10}, large / 2, large, large + 4099}) {
                SCOPED_TRACE(std::to_string(team) + " threads, " + std::to_string(from) + " -> " +
                             std::to_string(to) + " of " + std::to_string(sizeof(T)) + " bytes");
                std::vector<T, UninitialisedAllocator<T>> v(from, old);
                std::vector<T> expected(from, old);
                expected.assign(to, value);
                assignFresh(v, to, value);
                ASSERT_EQ(v.size(), expected.size());
                EXPECT_TRUE(std::equal(v.begin(), v.end(), expected.begin()));
            }
        }
    }
    omp_set_num_threads(threads);
}

TEST(FreshStorage, AssignGivesTheElementsOfStdAssignOnAnyTeam) {
    expectAssignLikeStd<double>(3.5, -0.25);
    expectAssignLikeStd<std::int32_t>(7, -1);
    expectAssignLikeStd<char>('a', '\2');
}

}  // namespace
}  // namespace zan

// Fills and scans of whole vectors on the team: the same entries written and the same answer on one
// thread and on several, for vectors below, at and above the length from which the team shares them.
#include "solvers/team_vectors.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>

namespace zan {
namespace {

const std::vector<std::size_t> kLengths = {0, 1, 63, 64, 65, 50000, 50001, 1000003};

TEST(TeamVectors, FillWritesExactlyTheFirstEntriesOnAnyTeam) {
    const int threads = omp_get_max_threads();
    for (const int team : {1, 4}) {
        omp_set_num_threads(team);
        for (const std::size_t size : kLengths) {
            SCOPED_TRACE("team " + std::to_string(team) + ", " + std::to_string(size) + " entries");
            std::vector<double> x(size + 3, 7.0);
            fillOnTeam(x.data(), size, -0.0);
            for (std::size_t i = 0; i < size; ++i) ASSERT_TRUE(x[i] == 0.0 && std::signbit(x[i])) << i;
            for (std::size_t i = size; i < x.size(); ++i) EXPECT_EQ(x[i], 7.0) << i;
        }
    }
    omp_set_num_threads(threads);
}

TEST(TeamVectors, ScaleMultipliesExactlyTheFirstEntriesAsTheSerialLoop) {
    const int threads = omp_get_max_threads();
    for (const int team : {1, 4}) {
        omp_set_num_threads(team);
        for (const std::size_t size : kLengths) {
            SCOPED_TRACE("team " + std::to_string(team) + ", " + std::to_string(size) + " entries");
            std::vector<double> x(size + 3);
            for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.1 * static_cast<double>(i) - 3.7;
            std::vector<double> expected = x;
            for (std::size_t i = 0; i < size; ++i) expected[i] *= 0.3;
            scaleOnTeam(x.data(), size, 0.3);
            ASSERT_EQ(x, expected);
        }
    }
    omp_set_num_threads(threads);
}

TEST(TeamVectors, AssignGivesTheVectorTheSizeAndValueOfStdAssign) {
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    // From empty, shorter, longer and the same length (the large ones take fresh pages on the team).
    for (const std::size_t from : {std::size_t{0}, std::size_t{10}, std::size_t{2000000}}) {
        for (const std::size_t to : {std::size_t{10}, std::size_t{1500000}, std::size_t{2000000}}) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            std::vector<double> v(from, 3.5);
            std::vector<double> expected = v;
            expected.assign(to, 0.25);
            assignOnTeam(v, to, 0.25);
            EXPECT_EQ(v, expected);
        }
    }
    omp_set_num_threads(threads);
}

TEST(TeamVectors, ZeroScanFindsAnyNonZeroEntry) {
    const int threads = omp_get_max_threads();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const int team : {1, 4}) {
        omp_set_num_threads(team);
        for (const std::size_t size : kLengths) {
            SCOPED_TRACE("team " + std::to_string(team) + ", " + std::to_string(size) + " entries");
            std::vector<double> x(size, 0.0);
            for (std::size_t i = 1; i < size; i += 2) x[i] = -0.0;
            EXPECT_TRUE(allZeroOnTeam(x.data(), size));
            if (size == 0) continue;
            // The first, last and middle entries, both sides of the end of the lead scanned first,
            // and an entry a quarter in (the second thread's range).
            for (const std::size_t at :
                 {std::size_t{0}, size - 1, size / 2, std::min<std::size_t>(63, size - 1),
                  std::min<std::size_t>(64, size - 1), std::min(size - 1, size / 4 + 1)}) {
                for (const double value : {1e-300, -2.0, nan}) {
                    std::vector<double> y = x;
                    y[at] = value;
                    EXPECT_FALSE(allZeroOnTeam(y.data(), size)) << "entry " << at << " = " << value;
                }
            }
            // Entries past the length are not read.
            std::vector<double> longer = x;
            longer.push_back(1.0);
            EXPECT_TRUE(allZeroOnTeam(longer.data(), size));
        }
    }
    omp_set_num_threads(threads);
}

}  // namespace
}  // namespace zan

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "grid/corner_arrays.hpp"
#include "grid/grid_fixtures.hpp"

namespace zan {
namespace {

using testing::filled;

void expectPoint(const Vec3& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p[0], x);
    EXPECT_DOUBLE_EQ(p[1], y);
    EXPECT_DOUBLE_EQ(p[2], z);
}

TEST(CornerArrays, BlockCentredRowAndCorners) {
    const auto c = blockCentred(2, 1, 1, {10, 20}, {5, 5}, {2, 2}, {1000, 1000}, 1);
    ASSERT_EQ(c.size(), 2u);
    expectPoint(c[1][0], 10, 0, 1000);
    expectPoint(c[1][7], 30, 5, 1002);
    for (int m = 0; m < 8; ++m) {
        expectPoint(c[1][m], (m & 1) ? 30 : 10, (m & 2) ? 5 : 0, (m & 4) ? 1002 : 1000);
        expectPoint(c[0][m], (m & 1) ? 10 : 0, (m & 2) ? 5 : 0, (m & 4) ? 1002 : 1000);
    }
}

TEST(CornerArrays, BlockCentredRunningSumsAlongJAndPerRow) {
    // *VARI-like rows: DI differs between rows, DJ between columns; each row and column sums alone.
    const auto c = blockCentred(2, 2, 1, {1, 2, 3, 4}, {5, 6, 7, 8}, filled(4, 1), filled(4, 0), 0);
    expectPoint(c[3][0], 3, 6, 0);  // cell (1,1): x0 = DI(0,1), y0 = DJ(1,0)
    expectPoint(c[3][7], 7, 14, 1);
    expectPoint(c[2][3], 3, 12, 0);  // cell (0,1): x1 = 3, y1 = 5 + 7
}

TEST(CornerArrays, BlockCentredAccumulateStacksOnFirstLayer) {
    // Two columns, three layers; TOPS below the first layer holds garbage.
    const std::vector<double> dk = {1, 2, 3, 4, 5, 6};
    const std::vector<double> tops = {100, 200, -7, 99, 3, 3};
    struct Case {
        int accumulate;
        double top[6];
    };
    const Case cases[] = {
        {1, {100, 200, 101, 202, 104, 206}},
        {0, {100, 200, -7, 99, 3, 3}},
    };
    for (const Case& tc : cases) {
        const auto c = blockCentred(2, 1, 3, filled(6, 1), filled(6, 1), dk, tops, tc.accumulate);
        for (int g = 0; g < 6; ++g) {
            SCOPED_TRACE("accumulate " + std::to_string(tc.accumulate) + " cell " + std::to_string(g));
            EXPECT_DOUBLE_EQ(c[g][0][2], tc.top[g]);
            EXPECT_DOUBLE_EQ(c[g][4][2], tc.top[g] + dk[g]);
        }
    }
}

// A grid large enough for the team: its rows of j are split between threads, and every corner is
// still the running sum in index order, bit for bit, for each thread count and both stackings.
TEST(CornerArrays, BlockCentredOnTheTeamKeepsTheRunningSums) {
    constexpr std::int32_t ni = 37, nj = 83, nk = 9;  // 27639 cells
    const std::size_t n = static_cast<std::size_t>(ni) * nj * nk, layer = static_cast<std::size_t>(ni) * nj;
    std::vector<double> di(n), dj(n), dk(n), tops(n);
    for (std::size_t g = 0; g < n; ++g) {
        di[g] = 10.0 + 0.1 * static_cast<double>(g % 7) + 1e-3 * static_cast<double>(g % 11);
        dj[g] = 20.0 + 0.3 * static_cast<double>(g % 5) + 1e-4 * static_cast<double>(g % 13);
        dk[g] = 1.0 + 0.07 * static_cast<double>(g % 3) + 1e-5 * static_cast<double>(g % 17);
        tops[g] = 2000.0 + 0.01 * static_cast<double>(g % 19);
    }
    const int threadsBefore = omp_get_max_threads();
    for (const int accumulate : {1, 0}) {
        // The sums written out in index order, one cell at a time.
        std::vector<double> x0(n), y0(n), above(n), z0(n);
        for (std::size_t g = 0; g < n; ++g) {
            const std::size_t i = g % ni, col = g % layer, k = g / layer;
            x0[g] = i == 0 ? 0.0 : x0[g - 1] + di[g - 1];
            y0[g] = col < static_cast<std::size_t>(ni) ? 0.0 : y0[g - ni] + dj[g - ni];
            above[g] = k == 0 ? 0.0 : above[g - layer] + dk[g - layer];
            z0[g] = (accumulate != 0 && k > 0) ? tops[col] + above[g] : tops[g];
        }
        for (const int threads : {1, 3, 8}) {
            SCOPED_TRACE("accumulate " + std::to_string(accumulate) + ", threads " + std::to_string(threads));
            omp_set_num_threads(threads);
            const auto c = blockCentred(ni, nj, nk, di, dj, dk, tops, accumulate);
            omp_set_num_threads(threadsBefore);
            ASSERT_EQ(c.size(), n);
            std::size_t wrong = 0;
            for (std::size_t g = 0; g < n; ++g) {
                const Vec3 low{x0[g], y0[g], z0[g]};
                const Vec3 high{x0[g] + di[g], y0[g] + dj[g], z0[g] + dk[g]};
                for (int m = 0; m < 8; ++m) {
                    const Vec3 want{(m & 1) ? high[0] : low[0], (m & 2) ? high[1] : low[1],
                                    (m & 4) ? high[2] : low[2]};
                    if (std::memcmp(&c[g][m], &want, sizeof want) != 0) ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

TEST(CornerArrays, BlockCentredSizeErrorsAndEmpty) {
    EXPECT_TRUE(blockCentred(0, 3, 3, {}, {}, {}, {}, 1).empty());
    const std::vector<double> two = filled(2, 1), one = filled(1, 1);
    struct Case {
        const std::vector<double>* di;
        const std::vector<double>* tops;
    };
    for (const Case& tc : {Case{&one, &two}, Case{&two, &one}}) {
        try {
            blockCentred(2, 1, 1, *tc.di, two, two, *tc.tops, 1);
            ADD_FAILURE() << "expected a size error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "blockCentred: array sizes must equal nx*ny*nz");
        }
    }
}

// One cell on two vertical pillars at x = 0 and 1 and y = 0 and 1, pillar depths 1000 .. 1100.
std::vector<double> unitCoord(double topZ, double bottomZ) {
    std::vector<double> coord;
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 1; ++i)
            coord.insert(coord.end(), {double(i), double(j), topZ, double(i), double(j), bottomZ});
    return coord;
}

TEST(CornerArrays, CornerPointZcornLayoutAndPillarInterpolation) {
    // Slanted pillars: x moves by 1 per 100 m of depth.
    std::vector<double> coord;
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 2; ++i)
            coord.insert(coord.end(), {double(i), double(j), 1000.0, double(i) + 1.0, double(j), 1100.0});
    // 2 x 1 x 1: sheet of top depths (4 per row x 2 rows), then bottom depths.
    std::vector<double> zcorn = {1000, 1010, 1020, 1030, 1001, 1011, 1021, 1031,
                                 1050, 1060, 1070, 1080, 1051, 1061, 1071, 1081};
    const auto c = cornerPoint(2, 1, 1, coord, zcorn);
    ASSERT_EQ(c.size(), 2u);
    expectPoint(c[0][0], 0.0, 0.0, 1000);
    expectPoint(c[0][1], 1.1, 0.0, 1010);
    expectPoint(c[0][2], 0.01, 1.0, 1001);
    expectPoint(c[1][0], 1.2, 0.0, 1020);
    expectPoint(c[1][7], 2.81, 1.0, 1081);
}

TEST(CornerArrays, CornerPointExtendsPillarAndHandlesFlatPillar) {
    struct Case {
        double topZ, bottomZ, cornerZ, expectX;
    };
    // A slanted pillar from (0,0,1000) to (0.5,0,1100): depth 1200 gives t = 2.
    const Case cases[] = {{1000, 1100, 1200, 1.0}, {1000, 1100, 900, -0.5}, {1000, 1000, 1200, 0.0}};
    for (const Case& tc : cases) {
        std::vector<double> coord = unitCoord(tc.topZ, tc.bottomZ);
        coord[3] = 0.5;  // bottom x of pillar (0, 0)
        const auto c = cornerPoint(1, 1, 1, coord, filled(8, tc.cornerZ));
        EXPECT_DOUBLE_EQ(c[0][0][0], tc.expectX) << "corner depth " << tc.cornerZ;
        EXPECT_DOUBLE_EQ(c[0][0][2], tc.cornerZ);
    }
}

TEST(CornerArrays, CornerPointExplicitXY) {
    std::vector<double> xy(16);
    for (int m = 0; m < 16; ++m) xy[m] = 100.0 + m;
    std::vector<double> zcorn = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto c = cornerPoint(1, 1, 1, unitCoord(0, 10), zcorn, xy);
    // Corner 3 is ZCORN entry 3 (top sheet, second row, second column); corner 5 entry 5.
    expectPoint(c[0][3], 106, 107, 4);
    expectPoint(c[0][5], 110, 111, 6);
}

TEST(CornerArrays, CornerPointErrorsInOrder) {
    struct Case {
        std::size_t coordSize, zcornSize, xySize;
        const char* message;
    };
    const Case cases[] = {
        {23, 7, 3, "COORD must have 6*(NI+1)*(NJ+1) values"},
        {24, 7, 3, "ZCORN must have 8*NI*NJ*NK values"},
        {24, 8, 15, "explicit corner x,y must have 2 values per ZCORN value"},
        {24, 8, 8, "explicit corner x,y must have 2 values per ZCORN value"},
    };
    for (const Case& tc : cases) {
        try {
            cornerPoint(1, 1, 1, filled(tc.coordSize, 0), filled(tc.zcornSize, 0), filled(tc.xySize, 0));
            ADD_FAILURE() << "expected: " << tc.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), tc.message);
        }
    }
    EXPECT_EQ(cornerPoint(1, 1, 1, filled(24, 0), filled(8, 0), {}).size(), 1u);
    EXPECT_TRUE(cornerPoint(2, 2, 0, filled(54, 0), {}, {}).empty());
}

}  // namespace
}  // namespace zan

// The generator and the sampling designs: reproducible draws, strata, Morris moves and effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "hm/designs.hpp"
#include "hm/rng.hpp"
#include "support/error_of.hpp"

namespace zan::hm {
namespace {

// Fixed seeds make these checks repeatable, so the statistical tolerances below cannot fail by
// chance from one run to the next.
TEST(HmDesigns, GeneratorIsTheStandardMersenneTwister) {
    Rng rng;
    for (int i = 1; i < 10000; ++i) rng.next();
    // The C++ standard fixes the 10000th output of a default-seeded mt19937_64 to this value. The
    // loop starts at 1 and so discards 9999 draws first.
    EXPECT_EQ(rng.next(), 9981545732273789042u);
    // Draws stay in their ranges; index covers all of [0, m) and 0 for m = 1.
    Rng draws(7);
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const double u = draws.uniform();
        EXPECT_TRUE(u >= 0.0 && u < 1.0);
        seen.insert(draws.index(5));
        EXPECT_EQ(draws.index(1), 0u);
    }
    EXPECT_EQ(seen, (std::set<std::uint64_t>{0, 1, 2, 3, 4}));
    double sum = 0, squares = 0;
    for (int i = 0; i < 20000; ++i) {
        const double z = draws.normal();
        sum += z;
        squares += z * z;
    }
    // The standard error of the mean is 1 / sqrt(20000), about 0.007, and that of the mean square
    // about 0.01, so 0.05 leaves a wide margin.
    EXPECT_NEAR(sum / 20000, 0.0, 0.05);
    EXPECT_NEAR(squares / 20000, 1.0, 0.05);
}

TEST(HmDesigns, LatinHypercubeHasOnePointPerStratumAndOneDesignPerSeed) {
    Rng a(20261006), b(20261006);
    const std::vector<Point> design = latinHypercube(12, 3, a, 10);
    EXPECT_EQ(design, latinHypercube(12, 3, b, 10));
    ASSERT_EQ(design.size(), 12u);
    for (std::size_t j = 0; j < 3; ++j) {
        std::vector<int> strata;
        // Maps a coordinate to its twelfth of the unit interval: 0.30 * 12 = 3.6 falls in stratum
        // 3. After sorting, the strata must read 0 to 11, which proves one point in each.
        for (const Point& x : design) strata.push_back(static_cast<int>(std::floor(x.at(j) * 12)));
        std::sort(strata.begin(), strata.end());
        for (int s = 0; s < 12; ++s) EXPECT_EQ(strata[static_cast<std::size_t>(s)], s) << "column " << j;
    }
    // The best of several candidates is at least as spread as the first candidate alone.
    auto spread = [](const std::vector<Point>& d) {
        // Spread is the smallest squared distance between two points; comparing squares gives the
        // same order without a root.
        double best = INFINITY;
        for (std::size_t i = 0; i < d.size(); ++i)
            for (std::size_t k = i + 1; k < d.size(); ++k) {
                double s = 0;
                for (std::size_t c = 0; c < d[i].size(); ++c) s += (d[i][c] - d[k][c]) * (d[i][c] - d[k][c]);
                best = std::min(best, s);
            }
        return best;
    };
    Rng single(20261006);
    // The same seed makes the single candidate equal to the first of the ten above, so the best of
    // ten cannot be worse.
    EXPECT_GE(spread(design), spread(latinHypercube(12, 3, single, 1)));
    Rng edge(1);
    // Zero candidates still yields a design. Below, zero columns gives four empty points and zero
    // points gives an empty list.
    EXPECT_EQ(latinHypercube(1, 2, edge, 0).size(), 1u);
    EXPECT_EQ(latinHypercube(4, 0, edge, 3), std::vector<Point>(4));
    EXPECT_TRUE(latinHypercube(0, 3, edge, 3).empty());
}

TEST(HmDesigns, MorrisFourLevelsMoveByTwoThirds) {
    Rng rng(5);
    const MorrisDesign d = makeMorrisDesign(30, 3, 4, rng);
    // The step is p / (2 (p - 1)): 4 / 6 for four levels here and 3 / 4 for the three levels
    // further down.
    EXPECT_DOUBLE_EQ(d.delta, 2.0 / 3.0);
    // A trajectory moves each of the 3 parameters once, which takes 4 points, so trajectory t
    // starts at index t * 4.
    ASSERT_EQ(d.points.size(), 30u * 4u);
    const std::vector<std::pair<int, int>> moves = {{0, 2}, {1, 3}, {2, 0}, {3, 1}};  // grid steps of 1/3
    std::set<int> levelsSeen;
    for (int t = 0; t < 30; ++t) {
        std::vector<int> order = d.order[static_cast<std::size_t>(t)];
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
        for (int m = 0; m < 3; ++m) {
            const Point& before = d.points[static_cast<std::size_t>(t * 4 + m)];
            const Point& after = d.points[static_cast<std::size_t>(t * 4 + m + 1)];
            const auto i =
                static_cast<std::size_t>(d.order[static_cast<std::size_t>(t)][static_cast<std::size_t>(m)]);
            const int from = static_cast<int>(std::lround(before[i] * 3)),
                      to = static_cast<int>(std::lround(after[i] * 3));
            levelsSeen.insert(from);
            EXPECT_EQ(to, std::find_if(moves.begin(), moves.end(), [&](auto mv) {
                              return mv.first == from;
                          })->second);
            // The stored sign tells whether the parameter went up or down; the other coordinates
            // must stay bit for bit the same.
            EXPECT_EQ(d.signs[static_cast<std::size_t>(t)][static_cast<std::size_t>(m)], to > from ? 1 : -1);
            for (std::size_t o = 0; o < 3; ++o) {
                if (o != i) {
                    EXPECT_EQ(before[o], after[o]);
                }
            }
        }
    }
    EXPECT_EQ(levelsSeen, (std::set<int>{0, 1, 2, 3}));
    Rng again(5);
    EXPECT_EQ(makeMorrisDesign(30, 3, 4, again).points, d.points);
    Rng three(5);
    const MorrisDesign odd = makeMorrisDesign(20, 2, 3, three);
    // With levels 0, 0.5 and 1, a step of 0.75 lands between them: 0 goes to 0.75 and 1 to 0.25.
    // These values are exact in binary, so == is fine below.
    EXPECT_DOUBLE_EQ(odd.delta, 0.75);
    for (const Point& x : odd.points)
        for (const double v : x) EXPECT_TRUE(v == 0 || v == 0.5 || v == 1 || v == 0.25 || v == 0.75) << v;
}

TEST(HmDesigns, MorrisRefusesFewerThanTwoLevels) {
    Rng rng;
    for (const int p : {1, 0, -2})
        EXPECT_EQ(zan::testing::messageOf([&] { makeMorrisDesign(3, 2, p, rng); }),
                  "Morris design needs at least 2 levels, got " + std::to_string(p));
}

TEST(HmDesigns, MorrisEffectsDropStepsNextToFailedValues) {
    Rng rng(11);
    const MorrisDesign d = makeMorrisDesign(2, 3, 4, rng);
    std::vector<double> values;
    // For a linear function the effect of a step is the slope, whatever the base point or
    // direction, so mu is the slope and sigma is 0.
    for (const Point& x : d.points) values.push_back(2 * x[0] + 3 * x[1] - x[2]);
    const MorrisResult clean = morrisEffects(d, values);
    const std::vector<double> slopes = {2, 3, -1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(clean.count[i], 2);
        EXPECT_NEAR(clean.mu[i], slopes[i], 1e-12);
        EXPECT_NEAR(clean.muStar[i], std::fabs(slopes[i]), 1e-12);
        EXPECT_NEAR(clean.sigma[i], 0.0, 1e-12);
    }
    values[1] = NAN;       // an inner point of trajectory 0: the steps into and out of it drop
    values[4] = INFINITY;  // the base point of trajectory 1: its first step drops
    std::vector<int> expected(3, 2);
    // Values 0 to 3 belong to trajectory 0 and value 4 opens trajectory 1. A parameter can lose
    // both of its effects, since the first move of trajectory 1 may repeat one of the two dropped
    // before.
    for (const int i : {d.order[0][0], d.order[0][1], d.order[1][0]}) --expected[static_cast<std::size_t>(i)];
    const MorrisResult failed = morrisEffects(d, values);
    EXPECT_EQ(failed.count, expected);
    for (std::size_t i = 0; i < 3; ++i) {
        // A single effect has no scatter, so sigma is 0; with no effect left the mean is NaN
        // rather than 0.
        if (expected[i] == 1) {
            EXPECT_EQ(failed.sigma[i], 0.0);
        }
        if (expected[i] == 0) {
            EXPECT_TRUE(std::isnan(failed.mu[i]));
        }
    }
    const MorrisResult empty = morrisEffects(makeMorrisDesign(0, 2, 4, rng), {});
    EXPECT_EQ(empty.count, (std::vector<int>{0, 0}));
    EXPECT_TRUE(std::isnan(empty.mu[0]) && std::isnan(empty.muStar[1]) && std::isnan(empty.sigma[0]));
}

TEST(HmDesigns, MorrisRanksTheSobolGFunctionParameters) {
    const std::vector<double> a = {0, 1, 4.5, 9, 99, 99};
    // The ull suffix keeps the product in 64 bits, as it is far beyond 32.
    Rng rng(20261006ull * 1000003ull + 1ull);
    const MorrisDesign d = makeMorrisDesign(50, 6, 4, rng);
    std::vector<double> values;
    for (const Point& x : d.points) {
        double g = 1;
        // A larger a flattens its factor: it spans 0 to 2 for a = 0 but only 0.99 to 1.01 for a =
        // 99, so influence falls along the list.
        for (std::size_t i = 0; i < a.size(); ++i) g *= (std::fabs(4 * x[i] - 2) + a[i]) / (1 + a[i]);
        values.push_back(g);
    }
    const MorrisResult r = morrisEffects(d, values);
    // Compares the first four parameters in turn. The last two share a = 99 and have no order
    // between them, so only their maximum is compared.
    for (std::size_t i = 0; i + 1 < 4; ++i) EXPECT_GT(r.muStar[i], r.muStar[i + 1]) << i;
    EXPECT_GT(r.muStar[3], std::max(r.muStar[4], r.muStar[5]));
}

}  // namespace
}  // namespace zan::hm

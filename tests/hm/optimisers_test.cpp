// The optimisers over the unit box on analytic functions with known optima, and their edge rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

#include "hm/optimisers.hpp"

namespace zan::hm {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using Points = std::vector<std::vector<double>>;

// Rosenbrock's function of X = 4 u - 2, minimum 0 at u = 0.75 in every coordinate.
double rosenbrock(const std::vector<double>& u) {
    double f = 0.0;
    for (std::size_t i = 0; i + 1 < u.size(); ++i) {
        const double a = 4 * u[i] - 2, b = 4 * u[i + 1] - 2;
        f += 100 * (b - a * a) * (b - a * a) + (1 - a) * (1 - a);
    }
    return f;
}

// A sphere centred at 0.3, 0.4, ..., inside the box.
double sphere(const std::vector<double>& u) {
    double f = 0.0;
    for (std::size_t i = 0; i < u.size(); ++i) f += (u[i] - 0.3 - 0.1 * i) * (u[i] - 0.3 - 0.1 * i);
    return f;
}

template <class F>
BatchObjective batchOf(F f, int* calls = nullptr) {
    return [f, calls](const Points& points) {
        if (calls != nullptr) ++*calls;
        std::vector<double> out;
        for (const auto& p : points) out.push_back(f(p));
        return out;
    };
}

TEST(HmCmaEs, ReachesTheRosenbrockMinimumInTwoAndThreeDimensions) {
    for (const int d : {2, 3}) {
        Rng rng(7);
        CmaesOptions options;
        options.maxEvaluations = 20000;
        options.tolerance = 1e-12;
        const OptimResult r = cmaEs(std::vector<double>(d, 0.3), batchOf(rosenbrock), options, rng);
        EXPECT_LT(r.value, 1e-8) << "d = " << d;
        EXPECT_EQ(r.value, rosenbrock(r.point));
        std::printf("CMA-ES Rosenbrock d = %d: %.3g after %d evaluations (%s)\n", d, r.value, r.evaluations,
                    r.stopReason.c_str());
    }
}

TEST(HmCmaEs, BudgetStepSizeAndPopulationEdges) {
    int calls = 0;
    struct Case {
        int population;
        double sigma0;
        int budget;
        int evaluations;
        const char* reason;
    };
    // d = 5: lambda 8; a budget below it evaluates nothing; sigma0 0 or below stops after one
    // generation; the defaults with budget 100 run at most 12 generations.
    const std::vector<Case> cases = {{0, 0.3, 7, 0, "evaluation budget"},
                                     {0, 0.0, 100, 8, "step size below tolerance"},
                                     {0, -0.2, 100, 8, "step size below tolerance"},
                                     {3, 0.0, 100, 3, "step size below tolerance"}};
    for (const Case& c : cases) {
        Rng rng(3);
        calls = 0;
        const std::vector<double> x0 = {0.1, 0.2, 0.3, 0.4, 0.5};
        const OptimResult r =
            cmaEs(x0, batchOf(sphere, &calls), {c.population, c.sigma0, c.budget, 1e-5}, rng);
        EXPECT_EQ(r.evaluations, c.evaluations) << c.budget << " " << c.sigma0;
        EXPECT_EQ(r.stopReason, c.reason);
        EXPECT_EQ(calls, c.evaluations > 0 ? 1 : 0);
        if (c.evaluations == 0) {
            EXPECT_EQ(r.point, x0);
            EXPECT_EQ(r.value, kInf);
        }
    }
    Rng rng(3);
    std::vector<int> generations;
    const OptimResult r = cmaEs(std::vector<double>(5, 0.5), batchOf(sphere), {0, 0.3, 100, 1e-5}, rng,
                                [&](int g, double, double) { generations.push_back(g); });
    EXPECT_EQ(r.evaluations, 96);
    EXPECT_EQ(r.stopReason, "evaluation budget");
    ASSERT_EQ(generations.size(), 12u);
    EXPECT_EQ(generations.front(), 0);
    EXPECT_THROW(cmaEs({0.5, 0.5}, batchOf(sphere), {1, 0.3, 100, 1e-5}, rng), std::invalid_argument);
}

TEST(HmCmaEs, FailedPointsNeverBecomeTheBestAndSamplesAreClamped) {
    Rng rng(11);
    const OptimResult none = cmaEs(
        {0.5, 0.5}, [](const Points& p) { return std::vector<double>(p.size(), kInf); }, {0, 0.3, 60, 1e-5},
        rng);
    EXPECT_EQ(none.value, kInf);
    EXPECT_EQ(none.point, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(none.evaluations, 60);
    // A large step puts most samples outside the box; every evaluated point is inside it.
    bool inside = true;
    cmaEs(
        {0.9, 0.1},
        [&](const Points& p) {
            for (const auto& x : p)
                for (const double c : x) inside = inside && c >= 0 && c <= 1;
            return std::vector<double>(p.size(), 1.0);
        },
        {0, 3.0, 60, 1e-5}, rng);
    EXPECT_TRUE(inside);
}

TEST(HmPopulationOptimisers, DifferentialEvolutionAndSwarmReachTheSphereMinimum) {
    Rng rng(5);
    const OptimResult de = differentialEvolution({}, 5, batchOf(sphere), {0, 0.8, 0.9, 2000}, rng);
    EXPECT_LT(de.value, 1e-4);
    const OptimResult pso = particleSwarm({}, 5, batchOf(sphere), {0, 2000}, rng);
    EXPECT_LT(pso.value, 1e-4);
    std::printf("DE 5-D sphere: %.3g after %d evaluations; PSO: %.3g after %d evaluations\n", de.value,
                de.evaluations, pso.value, pso.evaluations);
}

TEST(HmPopulationOptimisers, BudgetsSeedsAndSmallPopulations) {
    struct Case {
        bool swarm;
        int population;
        int budget;
        int evaluations;
        int generations;
    };
    // d = 5: DE 25 members spends 100 (start and three generations), the swarm of 15 spends 90;
    // a budget below the population still evaluates the start population.
    const std::vector<Case> cases = {{false, 0, 100, 100, 3}, {true, 0, 100, 90, 5}, {false, 12, 30, 24, 1},
                                     {false, 0, 10, 25, 0},   {true, 0, 10, 15, 0},  {false, 4, 4, 4, 0}};
    for (const Case& c : cases) {
        Rng rng(9);
        int progress = 0, calls = 0;
        const Points seeds = {{-1, 2, 0.5, 0.5, 0.5}, {0.3, 0.4, 0.5, 0.6, 0.7}};
        Points first;
        const BatchObjective objective = [&](const Points& p) {
            if (calls++ == 0) first = p;
            return batchOf(sphere)(p);
        };
        const OptimResult r =
            c.swarm ? particleSwarm(seeds, 5, objective, {c.population, c.budget}, rng,
                                    [&](int, double) { ++progress; })
                    : differentialEvolution(seeds, 5, objective, {c.population, 0.8, 0.9, c.budget}, rng,
                                            [&](int, double) { ++progress; });
        EXPECT_EQ(r.evaluations, c.evaluations) << c.swarm << " " << c.population << " " << c.budget;
        EXPECT_EQ(progress, c.generations);
        EXPECT_EQ(r.stopReason, "evaluation budget");
        // The seeds come first, clamped; the second is the optimum and stays the best.
        EXPECT_EQ(first[0], (std::vector<double>{0, 1, 0.5, 0.5, 0.5}));
        EXPECT_EQ(first[1], seeds[1]);
        EXPECT_LT(r.value, 1e-30);
    }
    Rng rng(1);
    EXPECT_THROW(differentialEvolution({}, 2, batchOf(sphere), {3, 0.8, 0.9, 100}, rng),
                 std::invalid_argument);
    const OptimResult failed = particleSwarm(
        {}, 2, [](const Points& p) { return std::vector<double>(p.size(), kInf); }, {0, 40}, rng);
    EXPECT_TRUE(failed.point.empty());
    EXPECT_EQ(failed.value, kInf);
}

TEST(HmPopulationOptimisers, TrialsStayInsideTheBox) {
    Rng rng(4);
    bool inside = true;
    const BatchObjective objective = [&](const Points& p) {
        for (const auto& x : p)
            for (const double c : x) inside = inside && c >= 0 && c <= 1;
        return batchOf([](const std::vector<double>& u) { return u[0] + u[1]; })(p);
    };
    differentialEvolution({}, 3, objective, {0, 1.5, 0.9, 400}, rng);
    particleSwarm({}, 3, objective, {0, 400}, rng);
    EXPECT_TRUE(inside);
}

// Rosenbrock's residuals 10 (X2 - X1^2) and 1 - X1 of X = 4 u - 2; zero at X = (1, 1).
std::vector<double> rosenbrockResiduals(const std::vector<double>& u) {
    const double a = 4 * u[0] - 2, b = 4 * u[1] - 2;
    return {10 * (b - a * a), 1 - a};
}

ResidualBatch residualsOf(std::vector<double> (*f)(const std::vector<double>&), int* evaluated = nullptr) {
    return [f, evaluated](const Points& points) {
        std::vector<std::vector<double>> out;
        for (const auto& p : points) out.push_back(f(p));
        if (evaluated != nullptr) *evaluated += static_cast<int>(points.size());
        return out;
    };
}

TEST(HmLevenbergMarquardt, ReachesTheRosenbrockZero) {
    LmOptions options;
    options.maxIterations = 200;
    options.step = 1e-7;
    options.trials = 3;
    options.tolf = 0;
    options.gtol = 1e-14;
    int evaluated = 0;
    const LmResult r = levenbergMarquardt({0.2, 0.3}, residualsOf(rosenbrockResiduals, &evaluated), options);
    EXPECT_NEAR(4 * r.x[0] - 2, 1.0, 1e-6) << r.stop;
    EXPECT_NEAR(4 * r.x[1] - 2, 1.0, 1e-6);
    EXPECT_EQ(r.evaluations, evaluated);
    std::printf("LM Rosenbrock: (%.9f, %.9f) after %d evaluations, %d iterations (%s)\n", 4 * r.x[0] - 2,
                4 * r.x[1] - 2, r.evaluations, r.iterations, r.stop.c_str());
}

TEST(HmLevenbergMarquardt, StopRulesAndBudgets) {
    struct Case {
        std::vector<double> start;
        int maxIterations;
        int trials;
        int budget;
        std::vector<bool> free;
        const char* stop;
        int evaluations;
        bool jacobian;
    };
    const std::vector<Case> cases = {
        {{0.2, 0.3}, 0, 1, 100, {}, "iteration limit", 3, true},
        {{0.2, 0.3}, 5, 1, 2, {}, "evaluation budget", 1, false},
        {{0.2, 0.3}, 5, 0, 4, {}, "evaluation budget", 4, true},
        {{0.2, 0.3}, 5, 2, 4, {}, "evaluation budget", 3, true},
        {{0.2, 0.3}, 5, 1, 100, {false, false}, "gradient below tolerance", 1, true},
    };
    for (const Case& c : cases) {
        LmOptions options;
        options.maxIterations = c.maxIterations;
        options.trials = c.trials;
        options.maxEvaluations = c.budget;
        options.free = c.free;
        int progress = 0;
        const LmResult r = levenbergMarquardt(c.start, residualsOf(rosenbrockResiduals), options,
                                              [&](int, double, double) { ++progress; });
        EXPECT_EQ(r.stop, c.stop) << c.budget;
        EXPECT_EQ(r.evaluations, c.evaluations) << c.stop;
        EXPECT_EQ(r.jacobian.rows() > 0, c.jacobian) << c.stop;
        EXPECT_EQ(std::isinf(r.objective), !c.jacobian);
        EXPECT_EQ(progress, c.jacobian ? 1 : 0);
    }
    // A start outside the box is clamped before it is evaluated; a failed start ends the run.
    std::vector<double> seen;
    const LmResult failed = levenbergMarquardt({1.5, -2},
                                               [&](const Points& p) {
                                                   seen = p[0];
                                                   return std::vector<std::vector<double>>(p.size());
                                               },
                                               {});
    EXPECT_EQ(failed.stop, "start point failed");
    EXPECT_EQ(seen, (std::vector<double>{1, 0}));
    EXPECT_EQ(failed.x, seen);
}

TEST(HmLevenbergMarquardt, BackwardDifferencesAtTheBoundAndFailingTrials) {
    // Coordinate 1 sits at the upper bound: its Jacobian point moves backward. Every trial fails,
    // so six damping cycles end the run.
    Points jacobianBatch;
    int batches = 0;
    LmOptions options;
    options.trials = 2;
    const LmResult r = levenbergMarquardt(
        {0.5, 1.0},
        [&](const Points& p) {
            ++batches;
            if (batches == 2) jacobianBatch = p;
            std::vector<std::vector<double>> out;
            for (const auto& x : p)
                out.push_back(batches <= 2 ? std::vector<double>{x[0] - 0.2, x[1] - 0.3}
                                           : std::vector<double>());
            return out;
        },
        options);
    ASSERT_EQ(jacobianBatch.size(), 2u);
    EXPECT_DOUBLE_EQ(jacobianBatch[0][0], 0.51);
    EXPECT_DOUBLE_EQ(jacobianBatch[1][1], 0.99);
    EXPECT_NEAR(r.jacobian(1, 1), 1.0, 1e-9);
    EXPECT_EQ(r.stop, "no further decrease (damping)");
    EXPECT_EQ(r.evaluations, 1 + 2 + 6 * 2);
}

TEST(HmLevenbergMarquardt, EqualTrialsGoToTheSmallerDamping) {
    // The residual is flat beyond u = 0.21, so all three trials of the first cycle tie at 0.5; the
    // smallest damping (lambda = 1e-3 x 2500) is taken.
    LmOptions options;
    options.trials = 3;
    options.maxIterations = 1;
    const LmResult r = levenbergMarquardt(
        {0.2},
        [&](const Points& p) {
            std::vector<std::vector<double>> out;
            for (const auto& x : p) out.push_back({x[0] < 0.21 ? 1 - 50 * (x[0] - 0.2) : 0.5});
            return out;
        },
        options);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_NEAR(r.x[0], 0.2 + 50 / 2502.5, 1e-12);
    EXPECT_DOUBLE_EQ(r.objective, 0.25);
    EXPECT_EQ(r.stop, "iteration limit");
}

// A response that jumps with a small change of a parameter (as a simulator's step count does)
// gave finite differences of noise that the optimiser took for a gradient.
TEST(HmLevenbergMarquardt, DifferenceNoiseSeparatesRoughFromSmoothResponses) {
    const auto smooth = [](const std::vector<double>& u) {
        return std::vector<double>{3 * u[0] + u[1] * u[1], std::exp(u[0]) - 2, 0 * u[2]};
    };
    // Smooth plus jumps of 0.02 every 0.001 of u0: many jumps within one step of 0.01.
    const auto rough = [&](const std::vector<double>& u) {
        std::vector<double> r = smooth(u);
        for (std::size_t j = 0; j < r.size(); ++j) r[j] += 0.02 * std::sin(std::floor(u[0] * 1000) * 7.1 + j);
        return r;
    };
    const auto batchOf = [](auto f, int failAt) {
        return ResidualBatch([f, failAt](const Points& points) {
            Points out;
            for (std::size_t i = 0; i < points.size(); ++i)
                out.push_back(static_cast<int>(i) == failAt ? std::vector<double>() : f(points[i]));
            return out;
        });
    };
    LmOptions options;
    const std::vector<double> x = {0.4, 0.995, 0.5};  // u1 differs backward, at the upper bound
    const DifferenceNoise clean = differenceNoise(x, batchOf(smooth, -1), options);
    ASSERT_TRUE(clean.ok);
    EXPECT_LT(clean.ratio[0], 1e-3);
    EXPECT_LT(clean.ratio[1], 1e-2);
    EXPECT_EQ(clean.ratio[2], 0.0);  // no effect: neither signal nor noise
    EXPECT_NEAR(clean.jacobian(0, 0), 3.0, 1e-9);
    EXPECT_NEAR(clean.jacobian(0, 1), 2 * 0.995 - 0.01, 1e-9);  // the backward difference
    const DifferenceNoise noisy = differenceNoise(x, batchOf(rough, -1), options);
    EXPECT_GT(noisy.ratio[0], 0.5);
    EXPECT_LT(noisy.ratio[1], 1e-2);  // the jumps follow u0 only
    EXPECT_GT(noisy.noise.col(0).norm(), 100 * clean.noise.col(0).norm());
    // Points: x, then per coordinate the full and the half step. A failed run leaves its
    // coordinate unmeasured, a failed start point the whole measure.
    EXPECT_TRUE(std::isnan(differenceNoise(x, batchOf(smooth, 4), options).ratio[1]));
    EXPECT_FALSE(differenceNoise(x, batchOf(smooth, 0), options).ok);
    options.free = {true, false, false};
    const DifferenceNoise one = differenceNoise(x, batchOf(rough, -1), options);
    EXPECT_EQ(one.ratio[1], 0.0);
    EXPECT_EQ(one.jacobian.col(1).norm(), 0.0);
}

}  // namespace
}  // namespace zan::hm

#pragma once
// Optimisers over the unit box [0, 1]^d that hand whole batches of points to their objective, so
// that a caller whose objective runs simulations can run a generation (or a Jacobian) in parallel.
#include <Eigen/Dense>
#include <functional>
#include <string>
#include <vector>

#include "hm/rng.hpp"

namespace zan::hm {

// One objective value per point, in order; a failed point is +infinity (any non-finite value fails).
using BatchObjective = std::function<std::vector<double>(const std::vector<std::vector<double>>&)>;

struct OptimResult {
    std::vector<double> point;
    double value = 0.0;
    int evaluations = 0;
    std::string stopReason;
};

struct CmaesOptions {
    int populationSize = 0;  // 0 or less: 4 + floor(3 ln d)
    double sigma0 = 0.3;
    int maxEvaluations = 1000;
    double tolerance = 1e-6;
};
using CmaesProgress = std::function<void(int generation, double best, double step)>;

// CMA-ES in Hansen's form; samples are evaluated at their clamped points and ranked with a
// quadratic penalty, the mean is kept in the box and the step size is capped at 1. A population
// below 2 is refused (std::invalid_argument).
OptimResult cmaEs(const std::vector<double>& x0, const BatchObjective& objective, const CmaesOptions& options,
                  Rng& rng, const CmaesProgress& progress = {});

struct DeOptions {
    int populationSize = 0;  // 0 or less: max(8, min(5 d, 40))
    double weight = 0.8;
    double crossover = 0.9;
    int maxEvaluations = 100;
};
struct PsoOptions {
    int swarmSize = 0;  // 0 or less: max(8, min(3 d, 40))
    int maxEvaluations = 100;
};
using GenerationProgress = std::function<void(int generation, double best)>;

// Population sizes once the defaults are applied.
int dePopulation(int requested, int d);
int psoSwarm(int requested, int d);

// rand/1/bin differential evolution from a maximin Latin hypercube holding the seeds; stops on the
// budget only. Fewer than 4 members cannot draw three distinct partners: std::invalid_argument.
OptimResult differentialEvolution(const std::vector<std::vector<double>>& seeds, int d,
                                  const BatchObjective& objective, const DeOptions& options, Rng& rng,
                                  const GenerationProgress& progress = {});
// Global-best particle swarm with constriction from a maximin Latin hypercube holding the seeds.
OptimResult particleSwarm(const std::vector<std::vector<double>>& seeds, int d,
                          const BatchObjective& objective, const PsoOptions& options, Rng& rng,
                          const GenerationProgress& progress = {});

struct LmOptions {
    int maxIterations = 10;
    double step = 0.01;
    int trials = 1;
    int maxEvaluations = 100000;
    double tolf = 1e-4;
    double gtol = 1e-10;
    std::vector<bool> free;  // empty: every coordinate varies
};

struct LmResult {
    std::vector<double> x;
    std::vector<double> residuals;
    double objective = 0.0;
    Eigen::MatrixXd jacobian;
    int evaluations = 0;
    int iterations = 0;
    std::string stop;
};

// One residual vector per point, in order; an empty vector marks a failed point.
using ResidualBatch =
    std::function<std::vector<std::vector<double>>(const std::vector<std::vector<double>>&)>;
using LmProgress = std::function<void(int iteration, double objective, double gradient)>;

// Levenberg-Marquardt on the sum of squares over the unit box: forward (or backward at the upper
// bound) differences as one batch, several damping values per cycle as one batch.
LmResult levenbergMarquardt(const std::vector<double>& start, const ResidualBatch& residuals,
                            const LmOptions& options, const LmProgress& progress = {});

// The noise in the finite differences that levenbergMarquardt takes at x (same step h, same side).
// With D1 = r(x + h) - r(x) and D2 = r(x + h) - 2 r(x + h/2) + r(x), noise of size e in every
// evaluation gives D2 about sqrt(6) e and adds about sqrt(2) e to D1, while a smooth response gives
// D2 about r'' h^2 / 4, far below D1 = r' h.
struct DifferenceNoise {
    bool ok = false;  // false when the run at x failed
    // Per coordinate: |D2| / (sqrt(3) |D1|), the share of noise in the difference (0 for a fixed
    // coordinate or one without effect, +infinity for noise without a trend, NaN when a run failed).
    std::vector<double> ratio;
    Eigen::MatrixXd jacobian;  // m x n: D1 over the signed step (zero for fixed or failed coordinates)
    Eigen::MatrixXd noise;     // m x n: D2 / sqrt(6), one sample of the evaluation noise per coordinate
};
// One batch of 1 + 2 n_free points.
DifferenceNoise differenceNoise(const std::vector<double>& x, const ResidualBatch& residuals,
                                const LmOptions& options);

}  // namespace zan::hm

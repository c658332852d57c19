#include "hm/optimisers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "hm/designs.hpp"

namespace zan::hm {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double clamp01(double x) {
    return std::min(1.0, std::max(0.0, x));
}

// The maximin Latin hypercube start of the population optimisers with the seeds in front.
std::vector<std::vector<double>> startPopulation(const std::vector<std::vector<double>>& seeds, int size,
                                                 int d, Rng& rng) {
    std::vector<std::vector<double>> population = latinHypercube(size, d, rng, 20);
    for (std::size_t i = 0; i < seeds.size() && i < population.size(); ++i) {
        population[i] = seeds[i];
        population[i].resize(static_cast<std::size_t>(d), 0.5);
        for (double& x : population[i]) x = clamp01(x);
    }
    return population;
}

// Values strictly below the best so far become the best, in member order.
void takeBest(const std::vector<std::vector<double>>& points, const std::vector<double>& values,
              OptimResult& result) {
    for (std::size_t i = 0; i < points.size() && i < values.size(); ++i)
        if (values[i] < result.value) {
            result.value = values[i];
            result.point = points[i];
        }
}

std::vector<double> evaluateAll(const BatchObjective& objective,
                                const std::vector<std::vector<double>>& points) {
    std::vector<double> values = objective(points);
    values.resize(points.size(), kInf);
    for (double& v : values)
        if (std::isinf(v)) v = kInf;
    return values;
}

}  // namespace

// ---- CMA-ES ----

OptimResult cmaEs(const std::vector<double>& x0, const BatchObjective& objective, const CmaesOptions& options,
                  Rng& rng, const CmaesProgress& progress) {
    OptimResult result;
    result.point = x0;
    result.value = kInf;
    const int n = static_cast<int>(x0.size());
    if (n == 0) return result;
    const int lambda = options.populationSize > 0 ? options.populationSize
                                                  : 4 + static_cast<int>(std::floor(3 * std::log(n)));
    if (lambda < 2) throw std::invalid_argument("CMA-ES needs a population of at least 2");
    const int mu = lambda / 2;
    Eigen::VectorXd w(mu);
    for (int i = 0; i < mu; ++i) w[i] = std::log(mu + 0.5) - std::log(i + 1.0);
    w /= w.sum();
    const double mueff = 1.0 / w.squaredNorm();
    const double dn = n;
    const double cs = (mueff + 2) / (dn + mueff + 5);
    const double damps = 1 + 2 * std::max(0.0, std::sqrt((mueff - 1) / (dn + 1)) - 1) + cs;
    const double cc = (4 + mueff / dn) / (dn + 4 + 2 * mueff / dn);
    const double c1 = 2 / ((dn + 1.3) * (dn + 1.3) + mueff);
    const double cmu = std::min(1 - c1, 2 * (mueff - 2 + 1 / mueff) / ((dn + 2) * (dn + 2) + mueff));
    const double chiN = std::sqrt(dn) * (1 - 1 / (4 * dn) + 1 / (21 * dn * dn));

    Eigen::VectorXd m = Eigen::Map<const Eigen::VectorXd>(x0.data(), n);
    double sigma = options.sigma0;
    Eigen::VectorXd pc = Eigen::VectorXd::Zero(n), ps = Eigen::VectorXd::Zero(n);
    Eigen::MatrixXd C = Eigen::MatrixXd::Identity(n, n), B = Eigen::MatrixXd::Identity(n, n);
    Eigen::VectorXd D = Eigen::VectorXd::Ones(n);
    if (options.maxEvaluations < result.evaluations + lambda) {
        result.stopReason = "evaluation budget";
        return result;
    }
    std::vector<Eigen::VectorXd> y(static_cast<std::size_t>(lambda));
    std::vector<std::vector<double>> points(static_cast<std::size_t>(lambda), std::vector<double>(n));
    std::vector<double> penalty(static_cast<std::size_t>(lambda));
    for (int g = 0;; ++g) {
        for (int k = 0; k < lambda; ++k) {
            Eigen::VectorXd z(n);
            for (int i = 0; i < n; ++i) z[i] = rng.normal();
            y[k] = B * D.cwiseProduct(z);
            const Eigen::VectorXd x = m + sigma * y[k];
            double p = 0.0;
            for (int i = 0; i < n; ++i) {
                points[k][i] = clamp01(x[i]);
                p += (x[i] - points[k][i]) * (x[i] - points[k][i]);
            }
            penalty[k] = p;
        }
        const std::vector<double> f = evaluateAll(objective, points);
        result.evaluations += lambda;
        double fmin = kInf, fmax = -kInf;
        for (const double v : f)
            if (std::isfinite(v)) {
                fmin = std::min(fmin, v);
                fmax = std::max(fmax, v);
            }
        const double scale =
            std::isfinite(fmin) ? 10 * std::max(1e-12 * std::max(std::abs(fmin), 1.0), fmax - fmin) : 1.0;
        std::vector<double> rank(static_cast<std::size_t>(lambda));
        for (int k = 0; k < lambda; ++k) rank[k] = std::isfinite(f[k]) ? f[k] + scale * penalty[k] : kInf;
        takeBest(points, f, result);
        std::vector<int> order(static_cast<std::size_t>(lambda));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank[a] < rank[b]; });
        Eigen::VectorXd yw = Eigen::VectorXd::Zero(n);
        for (int i = 0; i < mu; ++i) yw += w[i] * y[order[i]];
        m += sigma * yw;
        for (int i = 0; i < n; ++i) m[i] = clamp01(m[i]);
        const Eigen::VectorXd invD = D.cwiseInverse();
        ps = (1 - cs) * ps + std::sqrt(cs * (2 - cs) * mueff) * (B * invD.cwiseProduct(B.transpose() * yw));
        const double hsigLeft = ps.norm() / std::sqrt(1 - std::pow(1 - cs, 2.0 * (g + 1))) / chiN;
        const double h = hsigLeft < 1.4 + 2 / (dn + 1) ? 1.0 : 0.0;
        pc = (1 - cc) * pc + h * std::sqrt(cc * (2 - cc) * mueff) * yw;
        Eigen::MatrixXd rankMu = Eigen::MatrixXd::Zero(n, n);
        for (int i = 0; i < mu; ++i) rankMu += w[i] * y[order[i]] * y[order[i]].transpose();
        C = (1 - c1 - cmu) * C + c1 * (pc * pc.transpose() + (1 - h) * cc * (2 - cc) * C) + cmu * rankMu;
        const double e = std::exp((cs / damps) * (ps.norm() / chiN - 1));
        C = (0.5 * (C + C.transpose())).eval();
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(C, Eigen::ComputeEigenvectors);
        B = solver.eigenvectors();
        for (int i = 0; i < n; ++i) D[i] = std::sqrt(std::max(solver.eigenvalues()[i], 1e-20));
        sigma = std::min(1.0, sigma * e);
        const double step = sigma * D.maxCoeff();
        if (progress) progress(g, result.value, step);
        if (options.tolerance > step) {
            result.stopReason = "step size below tolerance";
            return result;
        }
        if (options.maxEvaluations < result.evaluations + lambda) {
            result.stopReason = "evaluation budget";
            return result;
        }
    }
}

// ---- differential evolution and particle swarm ----

int dePopulation(int requested, int d) {
    return requested > 0 ? requested : std::max(8, std::min(5 * d, 40));
}

int psoSwarm(int requested, int d) {
    return requested > 0 ? requested : std::max(8, std::min(3 * d, 40));
}

OptimResult differentialEvolution(const std::vector<std::vector<double>>& seeds, int d,
                                  const BatchObjective& objective, const DeOptions& options, Rng& rng,
                                  const GenerationProgress& progress) {
    const int np = dePopulation(options.populationSize, d);
    if (np < 4) throw std::invalid_argument("differential evolution needs a population of at least 4");
    OptimResult result;
    result.value = kInf;
    std::vector<std::vector<double>> population = startPopulation(seeds, np, d, rng);
    std::vector<double> values = evaluateAll(objective, population);
    result.evaluations = np;
    takeBest(population, values, result);
    const auto n = static_cast<std::uint64_t>(np);
    std::vector<std::vector<double>> trials(population.size());
    for (int generation = 0; options.maxEvaluations >= result.evaluations + np; ++generation) {
        for (std::size_t i = 0; i < population.size(); ++i) {
            std::uint64_t r1 = 0, r2 = 0, r3 = 0;
            do r1 = rng.index(n);
            while (r1 == i);
            do r2 = rng.index(n);
            while (r2 == i || r2 == r1);
            do r3 = rng.index(n);
            while (r3 == i || r3 == r1 || r3 == r2);
            const std::uint64_t jrand = rng.index(static_cast<std::uint64_t>(d));
            const std::vector<double>& target = population[i];
            trials[i] = target;
            for (int j = 0; j < d; ++j) {
                double v = population[r1][j] + options.weight * (population[r2][j] - population[r3][j]);
                if (v < 0) v = rng.uniform() * target[j];
                if (v > 1) v = target[j] + rng.uniform() * (1 - target[j]);
                if (rng.uniform() < options.crossover || static_cast<std::uint64_t>(j) == jrand)
                    trials[i][j] = v;
            }
        }
        const std::vector<double> trialValues = evaluateAll(objective, trials);
        result.evaluations += np;
        for (std::size_t i = 0; i < population.size(); ++i)
            if (trialValues[i] <= values[i] || (std::isinf(trialValues[i]) && std::isinf(values[i]))) {
                population[i] = trials[i];
                values[i] = trialValues[i];
            }
        takeBest(population, values, result);
        if (progress) progress(generation, result.value);
    }
    result.stopReason = "evaluation budget";
    return result;
}

OptimResult particleSwarm(const std::vector<std::vector<double>>& seeds, int d,
                          const BatchObjective& objective, const PsoOptions& options, Rng& rng,
                          const GenerationProgress& progress) {
    const int s = psoSwarm(options.swarmSize, d);
    std::vector<std::vector<double>> x = startPopulation(seeds, s, d, rng);
    std::vector<std::vector<double>> v(x.size(), std::vector<double>(static_cast<std::size_t>(d)));
    for (auto& velocity : v)
        for (double& c : velocity) c = (rng.uniform() - 0.5) * 0.1;
    OptimResult result;
    result.value = kInf;
    std::vector<double> values = evaluateAll(objective, x);
    result.evaluations = s;
    std::vector<std::vector<double>> personal = x;
    std::vector<double> personalValues = values;
    takeBest(x, values, result);
    for (int iteration = 0; options.maxEvaluations >= result.evaluations + s; ++iteration) {
        const std::vector<double> g = result.point.empty() ? x[0] : result.point;
        for (std::size_t j = 0; j < x.size(); ++j)
            for (int k = 0; k < d; ++k) {
                const double r1 = rng.uniform();
                const double r2 = rng.uniform();
                double vel = 0.7298 * (v[j][k] + 1.49618 * r1 * (personal[j][k] - x[j][k]) +
                                       1.49618 * r2 * (g[k] - x[j][k]));
                vel = std::min(0.5, std::max(-0.5, vel));
                x[j][k] += vel;
                if (x[j][k] < 0 || x[j][k] > 1) {
                    x[j][k] = clamp01(x[j][k]);
                    vel = 0;
                }
                v[j][k] = vel;
            }
        values = evaluateAll(objective, x);
        result.evaluations += s;
        for (std::size_t j = 0; j < x.size(); ++j)
            if (values[j] < personalValues[j]) {
                personalValues[j] = values[j];
                personal[j] = x[j];
            }
        takeBest(x, values, result);
        if (progress) progress(iteration, result.value);
    }
    result.stopReason = "evaluation budget";
    return result;
}

// ---- Levenberg-Marquardt ----

LmResult levenbergMarquardt(const std::vector<double>& start, const ResidualBatch& residuals,
                            const LmOptions& options, const LmProgress& progress) {
    LmResult result;
    const int n = static_cast<int>(start.size());
    std::vector<double> x = start;
    for (double& c : x) c = clamp01(c);
    result.x = x;
    result.objective = kInf;
    auto run = [&](const std::vector<std::vector<double>>& points) {
        std::vector<std::vector<double>> out = residuals(points);
        out.resize(points.size());
        result.evaluations += static_cast<int>(points.size());
        return out;
    };
    auto sumSquares = [](const std::vector<double>& r) {
        double f = 0.0;
        for (const double v : r) f += v * v;
        return f;
    };
    std::vector<double> r = run({x})[0];
    if (r.empty()) {
        result.stop = "start point failed";
        return result;
    }
    const std::size_t m = r.size();
    double f = sumSquares(r);
    double lambda = -1.0, nu = 2.0, lastReduction = 1.0;
    int failures = 0;
    std::vector<int> varied;
    for (int i = 0; i < n; ++i)
        if (options.free.empty() || (static_cast<std::size_t>(i) < options.free.size() && options.free[i]))
            varied.push_back(i);
    const int trials = std::max(1, options.trials);
    for (int it = 0;;) {
        std::vector<std::vector<double>> jacPoints;
        std::vector<double> signedStep;
        for (const int i : varied) {
            std::vector<double> p = x;
            if (x[i] + options.step <= 1) {
                p[i] = x[i] + options.step;
                signedStep.push_back(options.step);
            } else {
                p[i] = x[i] - options.step;
                signedStep.push_back(-options.step);
            }
            jacPoints.push_back(std::move(p));
        }
        if (result.evaluations + static_cast<int>(jacPoints.size()) > options.maxEvaluations) {
            result.stop = "evaluation budget";
            return result;
        }
        const std::vector<std::vector<double>> moved = run(jacPoints);
        Eigen::MatrixXd J = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(m), n);
        for (std::size_t c = 0; c < varied.size(); ++c)
            if (moved[c].size() == m)
                for (std::size_t row = 0; row < m; ++row)
                    J(row, varied[c]) = (moved[c][row] - r[row]) / signedStep[c];
        result.jacobian = J;
        result.residuals = r;
        result.objective = f;
        result.iterations = it;
        const Eigen::Map<const Eigen::VectorXd> rv(r.data(), static_cast<Eigen::Index>(m));
        const Eigen::MatrixXd A = J.transpose() * J;
        const Eigen::VectorXd g = J.transpose() * rv;
        const double gradient = n > 0 ? g.cwiseAbs().maxCoeff() : 0.0;
        if (progress) progress(it, f, gradient);
        if (it >= options.maxIterations) {
            result.stop = "iteration limit";
            return result;
        }
        if (gradient < options.gtol) {
            result.stop = "gradient below tolerance";
            return result;
        }
        if (it > 0 && lastReduction < options.tolf) {
            result.stop = "objective reduction below tolerance";
            return result;
        }
        if (lambda < 0) lambda = 1e-3 * std::max(1e-12, A.diagonal().maxCoeff());
        for (;;) {
            std::vector<std::vector<double>> trialPoints;
            std::vector<Eigen::VectorXd> steps;
            std::vector<double> damping;
            for (int t = 0; t < trials; ++t) {
                damping.push_back(lambda * std::pow(4.0, t));
                const Eigen::MatrixXd damped = A + damping.back() * Eigen::MatrixXd::Identity(n, n);
                const Eigen::VectorXd delta = damped.ldlt().solve(-g);
                std::vector<double> p(x.size());
                Eigen::VectorXd d(n);
                for (int i = 0; i < n; ++i) {
                    p[i] = clamp01(x[i] + delta[i]);
                    d[i] = p[i] - x[i];
                }
                trialPoints.push_back(std::move(p));
                steps.push_back(std::move(d));
            }
            if (result.evaluations + trials > options.maxEvaluations) {
                result.stop = "evaluation budget";
                return result;
            }
            const std::vector<std::vector<double>> tried = run(trialPoints);
            int chosen = -1;
            double chosenF = kInf;
            for (int t = 0; t < trials; ++t) {
                if (tried[t].size() != m) continue;
                const double ft = sumSquares(tried[t]);
                if (ft < chosenF) {
                    chosen = t;
                    chosenF = ft;
                }
            }
            if (chosen >= 0 && chosenF < f) {
                const Eigen::VectorXd& d = steps[chosen];
                const double predicted = -2 * d.dot(g) - d.dot(A * d);
                const double rho = predicted > 0 ? (f - chosenF) / predicted : 1.0;
                lastReduction = (f - chosenF) / std::max(1e-300, f);
                x = trialPoints[chosen];
                result.x = x;
                r = tried[chosen];
                f = chosenF;
                lambda = damping[chosen] * std::max(1.0 / 3.0, 1 - std::pow(2 * rho - 1, 3));
                nu = 2;
                failures = 0;
                ++it;
                break;
            }
            if (++failures >= 6) {
                result.stop = "no further decrease (damping)";
                result.objective = f;
                return result;
            }
            lambda = nu * damping.back();
            nu *= 2;
        }
    }
}

}  // namespace zan::hm

namespace zan::hm {

DifferenceNoise differenceNoise(const std::vector<double>& start, const ResidualBatch& residuals,
                                const LmOptions& options) {
    DifferenceNoise result;
    std::vector<double> x = start;
    for (double& c : x) c = clamp01(c);
    const std::size_t n = x.size();
    std::vector<std::size_t> varied;
    for (std::size_t i = 0; i < n; ++i)
        if (options.free.empty() || (i < options.free.size() && options.free[i])) varied.push_back(i);
    std::vector<std::vector<double>> points = {x};
    std::vector<double> signedStep;
    for (const std::size_t i : varied) {
        // The side levenbergMarquardt takes: forward unless the step leaves the box.
        signedStep.push_back(x[i] + options.step <= 1 ? options.step : -options.step);
        for (const double fraction : {1.0, 0.5}) {
            std::vector<double> p = x;
            p[i] += fraction * signedStep.back();
            points.push_back(std::move(p));
        }
    }
    std::vector<std::vector<double>> r = residuals(points);
    r.resize(points.size());
    if (r[0].empty()) return result;
    result.ok = true;
    const auto m = static_cast<Eigen::Index>(r[0].size());
    result.ratio.assign(n, 0.0);
    result.jacobian = Eigen::MatrixXd::Zero(m, static_cast<Eigen::Index>(n));
    result.noise = Eigen::MatrixXd::Zero(m, static_cast<Eigen::Index>(n));
    for (std::size_t k = 0; k < varied.size(); ++k) {
        const std::vector<double>& full = r[1 + 2 * k];
        const std::vector<double>& half = r[2 + 2 * k];
        const auto column = static_cast<Eigen::Index>(varied[k]);
        if (full.size() != r[0].size() || half.size() != r[0].size()) {
            result.ratio[varied[k]] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        double first = 0.0, second = 0.0;
        for (Eigen::Index j = 0; j < m; ++j) {
            const auto row = static_cast<std::size_t>(j);
            const double d1 = full[row] - r[0][row];
            const double d2 = full[row] - 2.0 * half[row] + r[0][row];
            result.jacobian(j, column) = d1 / signedStep[k];
            result.noise(j, column) = d2 / std::sqrt(6.0);
            first += d1 * d1;
            second += d2 * d2;
        }
        result.ratio[varied[k]] = second == 0.0  ? 0.0
                                  : first == 0.0 ? kInf
                                                 : std::sqrt(second / (3.0 * first));
    }
    return result;
}

}  // namespace zan::hm

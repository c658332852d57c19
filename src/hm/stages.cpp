// The stages that optimise and quantify uncertainty: ES-MDA, the proxy search, Sobol indices,
// Levenberg-Marquardt with its linearised posterior, and the population optimisers.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <set>
#include <stdexcept>

#include "hm/control_file.hpp"
#include "hm/engine.hpp"
#include "hm/gaussian_process.hpp"
#include "hm/optimisers.hpp"
#include "hm/report.hpp"
#include "hm/text.hpp"

namespace zan::hm {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
using Points = std::vector<std::vector<double>>;

// The erfc form keeps relative accuracy far in the lower tail, where 1 + erf would cancel to zero;
// x = 0 gives erfc(0) / 2 = 0.5.
double normalCdf(double x) {
    return std::erfc(-x / std::sqrt(2.0)) / 2;
}

// The mean amount by which a normal prediction (mean m, deviation s) falls below `fmin`, counting
// outcomes above it as zero. It rewards a low mean and a large uncertainty alike: with m equal to
// `fmin` and s = 0.1 the result is 0.1 * 0.399, about 0.04.
double expectedImprovement(const GaussianProcess& model, const std::vector<double>& x, double fmin) {
    double m = 0, s = 0;
    model.predict(x, m, s);
    const double improvement = fmin - m;
    // Without spread the improvement is certain and the division by s below would fail; this is
    // the limit of the formula for s going to 0.
    if (s <= 1e-300) return std::max(0.0, improvement);
    const double z = improvement / s;
    return improvement * 0.5 * std::erfc(-0.7071067811865476 * z) +
           s * 0.3989422804014327 * std::exp(-z * z / 2);
}

// Declared apart from its definition because GCC does not accept the attribute after the
// declarator of a definition. The attribute lets the compiler check the arguments from the third
// on against the format.
void appendLine(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendLine(std::string& text, const char* format, ...) {
    // Texts are cut at 239 characters, and the newline at the end goes with the cut, so a format
    // must stay below that.
    char line[240];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
}

// Turns a problem with the stage's options into an error that carries the stage's line in the
// control file. The stages call it before they evaluate any run.
void throwIfRefused(const StageSpec& spec) {
    const std::string problem = stageOptionProblem(spec);
    if (!problem.empty()) throw ControlLineError(spec.line, problem);
}

// The objective of each run, +infinity for a failed one.
std::vector<double> objectives(const std::vector<RunRecord*>& runs) {
    std::vector<double> out;
    out.reserve(runs.size());
    for (const RunRecord* r : runs) out.push_back(r->objective());
    return out;
}

}  // namespace

// ---- training data and seed points ----

void Engine::trainingData(Points& points, std::vector<double>& values, int item) const {
    // Rebuilds both lists from all evaluations so far. An `item` below 0 takes the overall
    // objective of a run, otherwise that item's series error. A run reached by several evaluations
    // counts once, with the point of the first, since equal rows would make a correlation matrix
    // singular.
    points.clear();
    values.clear();
    std::set<const RunRecord*> seen;
    Points failures;
    double largest = -kInf;
    for (const Evaluation& e : evaluations) {
        // The insert comes first so that a record is marked as seen whatever its status. Runs with
        // status Error give no point at all, unlike other failed runs, which are kept for the
        // penalty below.
        if (!seen.insert(e.run).second || e.run->status == RunStatus::Error) continue;
        if (!e.run->successful()) {
            failures.push_back(e.point);
            continue;
        }
        double x = e.run->misfit.objective;
        if (item >= 0)
            x = static_cast<std::size_t>(item) < e.run->misfit.seriesMse.size()
                    ? e.run->misfit.seriesMse[item]
                    : kInf;
        // The proxies work on log10 values, which tames an objective that spans decades. The floor
        // keeps a perfect match finite: 0 becomes -12, while 250 becomes about 2.4.
        const double v = std::log10(std::max(1e-12, x));
        points.push_back(e.point);
        values.push_back(v);
        largest = std::max(largest, v);
    }
    // With no successful run `largest` is still -infinity, so there is no value to give the
    // failures and both lists stay empty. Callers test for that before they fit.
    if (!std::isfinite(largest)) return;
    // A failed run takes the worst value of the successful ones: with values 1.2 and 3.4 it gets
    // 3.4. That steers a proxy away from the region without an infinite value that no fit could
    // use.
    for (std::vector<double>& p : failures) {
        points.push_back(std::move(p));
        values.push_back(largest);
    }
}

// The points of the best distinct successful runs, lowest objective first. The stable sort keeps
// equal objectives in evaluation order, so results repeat. Fewer than `count` points come back
// when fewer runs succeeded, possibly none.
std::vector<std::vector<double>> Engine::seedPoints(int count) const {
    std::vector<const Evaluation*> kept;
    std::set<const RunRecord*> seen;
    for (const Evaluation& e : evaluations)
        if (e.run->successful() && seen.insert(e.run).second) kept.push_back(&e);
    std::stable_sort(kept.begin(), kept.end(), [](const Evaluation* a, const Evaluation* b) {
        return a->run->misfit.objective < b->run->misfit.objective;
    });
    Points out;
    for (std::size_t i = 0; i < kept.size() && static_cast<int>(i) < count; ++i)
        out.push_back(kept[i]->point);
    return out;
}

// ---- ES-MDA ----

void Engine::stageEsmda(const StageSpec& spec, StageResult& result) {
    result.title = "Ensemble smoother with multiple data assimilation (ES-MDA)";
    throwIfRefused(spec);
    Rng rng = stageRng();
    const int n = static_cast<int>(spec.number("ENSEMBLE", 50));
    const int na = std::max(1, static_cast<int>(spec.number("ALPHA", 4)));
    // Equal factors satisfy the rule that the inverses sum to 1: ALPHA 4 gives four updates with
    // factor 4, and 4 * 1/4 = 1.
    std::vector<double> schedule(static_cast<std::size_t>(na), static_cast<double>(na));
    // An explicit ALPHAS list replaces the equal schedule, and its length then sets the number of
    // updates. For example 9.333, 7, 4 and 2 give 0.107 + 0.143 + 0.25 + 0.5 = 1. A sum off by
    // more than 0.001 only prints a warning and the stage goes on.
    if (const auto alphas = spec.options.find("ALPHAS"); alphas != spec.options.end()) {
        schedule.clear();
        double sum = 0.0;
        for (const std::string& text : alphas->second) {
            schedule.push_back(parseDouble(text.c_str(), nullptr));
            sum += 1 / schedule.back();
        }
        if (schedule.empty() || std::abs(sum - 1) > 0.001)
            std::printf("  warning: sum of 1/alpha = %.4f (should be 1)\n", sum);
    }
    result.esmdaAlphas = schedule;
    const double svd = spec.number("SVD", 1);
    const std::vector<Parameter>& params = control.space.params;
    const int d = static_cast<int>(params.size());
    // The ensemble is held as standard normal scores, not unit coordinates: the smoother's linear
    // update can move a member to any value, and the mapping back still lands inside the prior.
    Points z = latinHypercube(n, d, rng, 20);
    for (auto& member : z)
        for (double& c : member) c = normalQuantile(c);
    std::vector<double> observed, sigmas;
    for (const MatchItem& item : control.observations.items)
        for (std::size_t i = 0; i < item.observed.size(); ++i) {
            observed.push_back(item.observed[i]);
            // Dividing by sqrt(weight) makes the weight multiply the squared misfit: weight 4
            // halves the deviation, so the item counts four times as much. The order of items and
            // times here has to match that of `misfit.simulated`.
            sigmas.push_back(item.sd[i] / std::sqrt(item.weight));
        }
    // Runs one evaluation more than there are updates: four factors give ensembles 0 to 4. The
    // loop leaves in the middle, after the last updated ensemble has been simulated, so the
    // reported posterior has its own runs.
    for (std::size_t a = 0;; ++a) {
        Points u = z;
        // Works on a copy, because the update further down needs the normal scores in `z`. Each
        // score becomes a probability and then the unit coordinate at that quantile of the
        // parameter's prior; the min keeps rounding from passing 1.
        for (auto& member : u)
            for (int j = 0; j < d; ++j)
                member[j] = params[j].unitAtPriorQuantile(std::min(1.0, normalCdf(member[j])));
        const std::vector<RunRecord*> members = evaluate(u, "ESMDA");
        result.esmdaRuns.push_back(members);
        result.esmdaEnsembles.push_back(u);
        int successful = 0;
        for (const RunRecord* r : members) successful += r->successful();
        std::printf("  ensemble %zu: median objective %.6g, %d of %d runs successful\n", a,
                    quantile(objectives(members), 0.5), successful, n);
        std::fflush(stdout);
        if (a == schedule.size()) break;
        Points predictions(members.size());
        // A failed member keeps its row as an empty vector, so row i of the predictions still
        // belongs to row i of `z`.
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i]->successful()) predictions[i] = members[i]->misfit.simulated;
        int valid = 0;
        Points updated = esmdaUpdate(z, predictions, observed, sigmas, schedule[a], rng, svd, valid);
        // The update is discarded when too few members carry it. The ensemble just simulated is
        // then the last one stored, and the summary below describes it.
        if (valid <= 2) {
            result.text += "  ES-MDA stopped: fewer than 3 successful members\n";
            break;
        }
        z = std::move(updated);
    }
    const std::vector<RunRecord*>& last = result.esmdaRuns.back();
    const Points& lastPoints = result.esmdaEnsembles.back();
    const auto made =
        std::count_if(last.begin(), last.end(), [](const RunRecord* r) { return r->successful(); });
    if (made < static_cast<std::ptrdiff_t>(last.size()))
        appendLine(result.text,
                   "  the posterior rests on %td of %zu members (the others failed or were not made)\n", made,
                   last.size());
    // The quantiles use successful members alone, converted from unit to physical values, and pair
    // run i with point i of the same ensemble.
    for (int j = 0; j < d; ++j) {
        std::vector<double> values;
        for (std::size_t i = 0; i < last.size(); ++i)
            if (last[i]->successful()) values.push_back(params[j].fromUnit(lastPoints[i][j]));
        appendLine(result.text, "  %-16s P10 %-11.5g P50 %-11.5g P90 %-11.5g\n", params[j].name.c_str(),
                   quantile(values, 0.1), quantile(values, 0.5), quantile(values, 0.9));
    }
}

// ---- proxy search ----

void Engine::stageProxy(const StageSpec& spec, StageResult& result) {
    result.title = "Proxy-assisted optimisation (Gaussian process, expected improvement)";
    Rng rng = stageRng();
    const int d = static_cast<int>(control.space.params.size());
    const int budget = static_cast<int>(spec.number("RUNS", 10.0 * d));
    const int batchSize = std::max(1, static_cast<int>(spec.number("BATCH", control.parallel)));
    const int initial = static_cast<int>(spec.number("INIT", 2.0 * d + 2));
    Points x;
    std::vector<double> y;
    trainingData(x, y, -1);
    int used = 0;
    // Tops the existing training points up to the initial design. With three parameters INIT
    // defaults to 8, so 5 known points lead to 3 new runs, and these count towards the RUNS
    // budget.
    if (static_cast<int>(x.size()) < initial) {
        used = initial - static_cast<int>(x.size());
        evaluate(latinHypercube(used, d, rng, 100), "PROXY");
    }
    // Fits the proxy to the current training data; false (with the stage's closing line) when
    // there is nothing to fit or the fit cannot be used.
    auto fitModel = [&](GaussianProcess& model) {
        // Refreshes the shared `x` and `y`, so the lowest value and the test for known points
        // below see the same data as the fit.
        trainingData(x, y, -1);
        if (x.empty()) {
            result.text += "  proxy: no successful run to fit\n";
            return false;
        }
        model.fit(x, y, rng);
        if (!model.factorized) {
            result.text += "  proxy: the correlation matrix cannot be factorised\n";
            return false;
        }
        return true;
    };
    int stall = 0;
    double reference = best != nullptr && best->successful() ? best->objective() : kInf;
    while (used < budget) {
        GaussianProcess model;
        if (!fitModel(model)) return;
        // `fmin` is in log10 units, like everything the model predicts, and must not be mixed with
        // `best->objective()`, which is not.
        const auto lowest = std::min_element(y.begin(), y.end());
        const double fmin = *lowest;
        const std::vector<double> xbest = x[static_cast<std::size_t>(lowest - y.begin())];
        Points batch;
        // Tells whether a point, once snapped, coincides with a training point or one already in
        // this batch. The limit on the squared distance means closer than 1e-5 in unit
        // coordinates. Without it the budget could go to repeated runs.
        auto isKnown = [&](const std::vector<double>& p) {
            const std::vector<double> snapped = control.space.snap(p);
            auto near = [&](const std::vector<double>& q) {
                double sum = 0.0;
                for (std::size_t k = 0; k < snapped.size() && k < q.size(); ++k)
                    sum += (snapped[k] - q[k]) * (snapped[k] - q[k]);
                return sum < 1e-10;
            };
            return std::any_of(x.begin(), x.end(), near) || std::any_of(batch.begin(), batch.end(), near);
        };
        const BatchObjective predictBatch = [&](const Points& points) {
            std::vector<double> out;
            for (const auto& p : points) out.push_back(model.predictMean(p));
            return out;
        };
        // The first candidate goes to the minimum of the predicted mean, searched from the best
        // known point. It ignores uncertainty, so each batch has an exploiting member beside those
        // picked by expected improvement.
        const OptimResult exploit = cmaEs(xbest, predictBatch, {0, 0.1, 600, 1e-6}, rng);
        if (!isKnown(exploit.point)) batch.push_back(control.space.snap(exploit.point));
        // A copy, because invented observations are added to it while the batch is built; `model`
        // stays as fitted to real runs.
        GaussianProcess fantasy = model;
        double maxEi = 0.0;
        const BatchObjective negatedEi = [&](const Points& points) {
            std::vector<double> out;
            for (const auto& p : points) out.push_back(-expectedImprovement(fantasy, p, fmin));
            return out;
        };
        while (static_cast<int>(batch.size()) < batchSize) {
            if (!batch.empty()) {
                // Treats the last chosen point as if it had been run and had returned its
                // predicted mean. The uncertainty there collapses, so the next pick moves
                // elsewhere. The prediction must come before the point is added, while points,
                // values and factorisation still agree.
                double m = 0, s = 0;
                fantasy.predict(batch.back(), m, s);
                fantasy.points.push_back(batch.back());
                // The conservative form keeps the existing values; a plain resize could discard
                // them. Only the factorisation is renewed afterwards, without another fit.
                fantasy.values.conservativeResize(fantasy.values.size() + 1);
                fantasy.values[fantasy.values.size() - 1] = m;
                fantasy.count = static_cast<int>(fantasy.points.size());
                fantasy.factorize();
                // The points already chosen are still evaluated; only the filling of the batch
                // ends.
                if (!fantasy.factorized) break;
            }
            // Candidates cover the whole space and the surroundings of the best point: with four
            // parameters, 800 spread points plus 100 scattered around it with deviation 0.05 and
            // clamped to the unit range.
            Points pool = latinHypercube(std::max(500, 200 * d), d, rng, 1);
            for (int i = 0; i < 100; ++i) {
                std::vector<double> p = xbest;
                for (double& c : p) c = std::min(1.0, std::max(0.0, c + 0.05 * rng.normal()));
                pool.push_back(std::move(p));
            }
            std::vector<double> ei;
            for (const auto& p : pool) ei.push_back(expectedImprovement(fantasy, p, fmin));
            std::vector<std::size_t> order(pool.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return ei[a] > ei[b]; });
            std::vector<double> chosen;
            // Starts below zero so that a new point whose expected improvement is exactly 0 can
            // still be accepted.
            double chosenEi = -1.0;
            // Expected improvement has many local peaks, so the three best candidates are each
            // refined by a short search and the best new result wins.
            for (std::size_t i = 0; i < 3 && i < order.size(); ++i) {
                const OptimResult refined = cmaEs(pool[order[i]], negatedEi, {0, 0.05, 300, 1e-6}, rng);
                if (-refined.value > chosenEi && !isKnown(refined.point)) {
                    chosen = refined.point;
                    chosenEi = -refined.value;
                }
            }
            // When every refined point is already known, the pool is walked from the highest
            // expected improvement down to the first new point. If that finds none either, the
            // batch stays as it is.
            if (chosen.empty())
                for (const std::size_t i : order)
                    if (!isKnown(pool[i])) {
                        chosen = pool[i];
                        chosenEi = ei[i];
                        break;
                    }
            if (chosen.empty()) break;
            batch.push_back(control.space.snap(chosen));
            maxEi = std::max(maxEi, chosenEi);
        }
        if (batch.empty()) {
            result.text += "  proxy: no new distinct point (search space exhausted)\n";
            break;
        }
        // Keeps the batch within the budget: with 30 runs allowed and 28 used, a batch of 4 is cut
        // to its first 2. The exploiting point, when there is one, stands in front and so
        // survives.
        if (static_cast<int>(batch.size()) > budget - used)
            batch.resize(static_cast<std::size_t>(budget - used));
        evaluate(batch, "PROXY");
        double bestNow = kInf;
        if (best != nullptr && best->successful()) {
            bestNow = best->objective();
            // Progress means a drop of more than 0.1 percent: from a reference of 100, a best of
            // 99.95 counts as a stall and 99.8 resets the count.
            stall = bestNow < 0.999 * reference ? 0 : stall + 1;
        } else {
            ++stall;
        }
        std::printf("  proxy iteration: %d points, max EI %.3g (log10 units), best %.6g\n",
                    static_cast<int>(batch.size()), maxEi, bestNow);
        std::fflush(stdout);
        // Both signs are needed to stop: at least two iterations in a row without progress, and a
        // model that expects next to nothing from the picked points. Either alone may be a passing
        // state.
        if (stall > 1 && maxEi < 1e-6) {
            result.text += "  proxy: expected improvement exhausted\n";
            break;
        }
        used += static_cast<int>(batch.size());
        reference = std::min(reference, bestNow);
    }
    // Fits once more so that the reported quality includes the runs of the last batch.
    GaussianProcess final;
    if (!fitModel(final)) return;
    result.proxyActual = y;
    result.proxyPredicted = final.leaveOneOut();
    result.proxyQ2 = q2Statistic(result.proxyActual, result.proxyPredicted);
    appendLine(result.text, "  proxy quality: leave-one-out Q2 = %.3f on %zu points (log10 objective)\n",
               result.proxyQ2, result.proxyActual.size());
}

// ---- Sobol indices of the proxy ----

void Engine::stageSobol(const StageSpec& spec, StageResult& result) {
    result.title = "Global sensitivity (Sobol indices of the Gaussian-process proxy)";
    Rng rng = stageRng();
    const int d = static_cast<int>(control.space.params.size());
    const int runsOption = static_cast<int>(spec.number("RUNS", 0));
    Points x;
    std::vector<double> y;
    trainingData(x, y, -1);
    const int c = static_cast<int>(x.size());
    // The fit wants at least 2d + 2 points. With three parameters and 5 known points, 3 runs are
    // added, or the whole of RUNS if that is larger. With enough points, runs are made only when
    // RUNS asks for them.
    if (c < 2 * d + 2)
        evaluate(latinHypercube(std::max(runsOption, 2 * d + 2 - c), d, rng, 100), "SOBOL");
    else if (runsOption > 0)
        evaluate(latinHypercube(runsOption, d, rng, 100), "SOBOL");
    const int samples = static_cast<int>(spec.number("SAMPLES", 4096));
    const int targets = 1 + static_cast<int>(control.observations.items.size());
    // Target 0 is the overall objective, passed to `trainingData` as item -1; target t above 0 is
    // observation item t - 1. Each gets its own proxy, and `result.sobol` keeps this order.
    for (int t = 0; t < targets; ++t) {
        trainingData(x, y, t - 1);
        if (x.empty()) {
            result.text += "  sobol: no successful run to fit\n";
            return;
        }
        GaussianProcess proxy;
        proxy.fit(x, y, rng);
        if (!proxy.factorized) {
            result.text += "  sobol: the correlation matrix cannot be factorised\n";
            return;
        }
        // The leave-one-out check is stored for the overall objective alone, the same target as
        // the indices printed below.
        if (t == 0) {
            result.proxyActual = y;
            result.proxyPredicted = proxy.leaveOneOut();
            result.proxyQ2 = q2Statistic(result.proxyActual, result.proxyPredicted);
        }
        const auto proxyValue = [&](const std::vector<double>& p) {
            // Samples are snapped before the prediction, so the indices describe the response at
            // parameter values the space allows.
            return proxy.predictMean(control.space.snap(p));
        };
        result.sobol.push_back(sobolIndices(proxyValue, d, samples, rng));
    }
    for (int k = 0; k < d; ++k)
        appendLine(result.text, "  %-16s S1 %-8.3f ST %-8.3f (log10 objective)\n",
                   control.space.params[k].name.c_str(), result.sobol[0].first[k], result.sobol[0].total[k]);
    appendLine(result.text, "  proxy leave-one-out Q2 = %.3f\n", result.proxyQ2);
}

// ---- Levenberg-Marquardt and the linearised posterior ----

namespace {

// A finite difference with more noise than this share is no derivative, and a +- is no uncertainty
// when the noise alone moves the answer, or the answer lies from the minimum of its own linearised
// model, by more than this many of its standard deviations.
constexpr double kNoiseLimit = 0.5;
constexpr double kShiftLimit = 0.5;
// The parenthesis opened here is closed where the message is put together, with or without the
// hint to raise the step.
constexpr const char* kNoiseAdvice =
    "; the runs are not smooth in the parameters (pin the time steps to the report times or lower *DTMAX";

// The linearised posterior of the unit coordinates from the scaled Jacobian B (m x k): the
// pseudo-inverse of B'B over the well-determined directions, and which parameters the data identify.
struct Posterior {
    // Rows and columns follow the columns of B, that is the varied parameters, not the full
    // parameter list.
    Eigen::MatrixXd covariance;
    std::vector<bool> identifiable;
};

Posterior posteriorOf(const Eigen::MatrixXd& B) {
    const auto k = B.cols();
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(B, Eigen::ComputeThinV);
    const Eigen::VectorXd s = svd.singularValues();
    const Eigen::MatrixXd V = svd.matrixV();
    // Relative to the largest singular value, so the cut does not depend on the scale of B: with
    // values 100 and 1e-7 the threshold is 1e-6 and the second direction is dropped.
    const double threshold = s.size() > 0 ? 1e-8 * s[0] : 0.0;
    Posterior p{Eigen::MatrixXd::Zero(k, k), std::vector<bool>(static_cast<std::size_t>(k), true)};
    for (Eigen::Index l = 0; l < s.size(); ++l) {
        if (s[l] > threshold) {
            // Sums the inverse of B'B direction by direction without forming that product, which
            // would square the condition number. A singular value of 10 adds a variance of 0.01, a
            // deviation of 0.1 along its direction.
            p.covariance += V.col(l) * V.col(l).transpose() / (s[l] * s[l]);
        } else {
            // A dropped direction adds nothing to the covariance, so a parameter the data say
            // nothing about would seem precisely known. The flag marks those with a noticeable
            // share in such a direction, and their +- must not be shown.
            for (Eigen::Index j = 0; j < k; ++j)
                if (std::abs(V(j, l)) > 0.1) p.identifiable[static_cast<std::size_t>(j)] = false;
        }
    }
    return p;
}

// Per residual row, the factor that makes it a standardised residual times sqrt(weight) in both
// objective forms.
Eigen::VectorXd rowScaleOf(const Observations& observations, Eigen::Index m) {
    const std::vector<MatchItem>& items = observations.items;
    double totalWeight = 0.0;
    for (const MatchItem& item : items) totalWeight += item.weight;
    Eigen::VectorXd rowScale = Eigen::VectorXd::Ones(m);
    // In the normalised form an item with 25 times and a total weight of 4 gets the factor sqrt(25
    // * 4) = 10 on each row. Rows are walked by item and then by time, so residuals must be
    // stacked in that order; the other form keeps factor 1.
    if (observations.objective == Observations::Objective::Normalized) {
        Eigen::Index row = 0;
        for (const MatchItem& item : items)
            for (std::size_t i = 0; i < item.times.size() && row < m; ++i)
                rowScale[row++] = std::sqrt(static_cast<double>(item.times.size()) * totalWeight);
    }
    return rowScale;
}

}  // namespace

void Engine::stageLm(const StageSpec& spec, StageResult& result) {
    result.title = "Levenberg-Marquardt refinement and posterior covariance";
    const std::vector<Parameter>& params = control.space.params;
    LmOptions options;
    options.maxIterations = static_cast<int>(spec.number("ITER", 10));
    options.step = spec.number("STEP", 0.01);
    options.trials = static_cast<int>(spec.number("TRIALS", std::min(control.parallel, 4)));
    options.maxEvaluations = static_cast<int>(spec.number("RUNS", 100000));
    options.tolf = spec.number("TOLF", 1e-4);
    options.gtol = 1e-10;
    // Parameters of other kinds stay fixed during the refinement. `varied` below lists the free
    // ones by index and must follow the same rule.
    for (const Parameter& p : params) options.free.push_back(p.kind == Parameter::Kind::Range);
    const ResidualBatch evaluateBatch = [this](const Points& points) {
        std::vector<std::vector<double>> out;
        // An empty residual vector stands for a failed run, and the position in the list still
        // matches the point.
        for (const RunRecord* r : evaluate(points, "LM"))
            out.push_back(r->successful() ? r->misfit.residuals : std::vector<double>());
        return out;
    };
    const LmProgress report = [](int iteration, double objective, double gradient) {
        std::printf("  iteration %d: objective %.6g, |gradient| %.3g\n", iteration, objective, gradient);
        std::fflush(stdout);
    };
    std::vector<int> varied;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].kind == Parameter::Kind::Range) varied.push_back(static_cast<int>(i));
    const auto k = static_cast<Eigen::Index>(varied.size());
    // Picks the columns of the varied parameters and scales the rows, so column j belongs to
    // parameter `varied[j]`. Jacobian and noise both pass through here, which keeps them
    // comparable.
    auto scaled = [&](const Eigen::MatrixXd& columns) {
        const Eigen::VectorXd rowScale = rowScaleOf(control.observations, columns.rows());
        Eigen::MatrixXd B(columns.rows(), k);
        for (Eigen::Index j = 0; j < k; ++j) B.col(j) = rowScale.cwiseProduct(columns.col(varied[j]));
        return B;
    };
    // The differences are measured before the first step and again where the covariance is taken:
    // a response that jumps with the simulator's step sequence gives gradients and a +- of noise.
    // The text says why the differences cannot be used; empty when they can. A run that failed
    // leaves its difference unmeasured: the optimiser goes on without it, the +- does not.
    auto noiseAt = [&](const std::vector<double>& x, const char* where, bool failedCounts) -> std::string {
        if (k == 0) return {};
        const DifferenceNoise noise = differenceNoise(x, evaluateBatch, options);
        if (!noise.ok) return {};
        // Two measures: the share of noise in each difference, and how far the noise of the runs
        // moves the least-squares answer, in its standard deviations: the measured noise samples
        // carried through the linearised fit, and (for noise that is independent from row to row)
        // the noise of a run in standard deviations of an observation.
        const Eigen::MatrixXd B = scaled(noise.jacobian), N = scaled(noise.noise);
        const Posterior posterior = posteriorOf(B);
        // Each column is the shift of the least-squares answer that one column of noise would
        // cause, in unit coordinates.
        const Eigen::MatrixXd moved = posterior.covariance * B.transpose() * N;
        const double level = N.size() > 0 ? std::sqrt(N.squaredNorm() / static_cast<double>(N.size())) : 0.0;
        appendLine(result.text, "  finite differences %s (*STEP %g):", where, options.step);
        std::string noisy, failed;
        bool roughDifference = false;
        for (Eigen::Index j = 0; j < k; ++j) {
            const auto i = static_cast<std::size_t>(varied[j]);
            const double sd = std::sqrt(std::max(posterior.covariance(j, j), 0.0));
            const double r = noise.ratio[i];
            // Takes the worse of the two measures. With two varied parameters, shifts of 0.01 and
            // 0.02 have a root mean square of 0.0158; against a deviation of 0.02 that is 0.79,
            // above the limit.
            const double shift = std::max(
                level, sd > 0 ? std::sqrt(moved.row(j).squaredNorm() / static_cast<double>(k)) / sd : 0.0);
            appendLine(result.text, " %s noise / signal %.3g, noise moves it %.3g sd%s",
                       params[i].name.c_str(), r, shift, j + 1 < k ? ";" : "\n");
            // NaN marks a difference that was not measured. It is tested first because a
            // comparison with NaN is false and would let it pass as quiet.
            if (std::isnan(r)) {
                if (failedCounts) failed += (failed.empty() ? "" : ", ") + params[i].name;
            } else if (r > kNoiseLimit || shift > kShiftLimit) {
                roughDifference = roughDifference || r > kNoiseLimit;
                noisy += (noisy.empty() ? "" : ", ") + params[i].name +
                         formatNumber(" (noise / signal %.3g, ", r) +
                         formatNumber("noise moves it %.3g sd)", shift);
            }
        }
        if (!failed.empty()) return "the finite-difference runs of " + failed + " failed";
        // A larger step lifts the signal of a difference above its noise, not the noise of the runs.
        return noisy.empty() ? noisy
                             : "the finite differences measure noise: " + noisy + kNoiseAdvice +
                                   (roughDifference ? ", or raise *STEP)" : ")");
    };
    const std::vector<double> start = bestPoint();
    const std::string before = noiseAt(start, "at the start", false);
    // Refuses before any optimiser step. The starting point, clamped to the unit range, becomes
    // the stage's answer, so later readers of `lmPoint` still find one.
    if (!before.empty()) {
        result.lmPoint = start;
        for (double& c : result.lmPoint) c = std::clamp(c, 0.0, 1.0);
        result.untrusted = "refused: " + before;
        result.text += "  stop: " + result.untrusted + "\n";
        return;
    }
    const LmResult lm = levenbergMarquardt(start, evaluateBatch, options, report);
    result.text += "  stop: " + lm.stop + "\n";
    result.lmPoint = lm.x;
    const auto m = lm.jacobian.rows();
    // Without a Jacobian or a varied parameter there is no covariance to compute; the point and
    // the stop reason are already stored.
    if (m == 0 || k == 0) return;
    const std::string after = noiseAt(lm.x, "at the end", true);
    if (!after.empty()) {
        // No uncertainty is shown that the runs cannot carry.
        result.untrusted = "no +- is given: " + after;
        result.text += "  " + result.untrusted + "\n";
        for (const int i : varied)
            appendLine(result.text, "  %-16s %-12.6g (no +-)\n", params[i].name.c_str(),
                       params[i].fromUnit(lm.x[i]));
        return;
    }
    const Eigen::MatrixXd B = scaled(lm.jacobian);
    const Posterior posterior = posteriorOf(B);
    const Eigen::MatrixXd& C = posterior.covariance;
    const std::vector<bool>& identifiable = posterior.identifiable;
    // The Gauss-Newton step from the final point: a minimum of the linearised model further away
    // than the +- means the optimiser did not reach it (too few iterations, or runs too rough).
    Eigen::VectorXd r(m);
    for (Eigen::Index i = 0; i < m; ++i) r[i] = lm.residuals[static_cast<std::size_t>(i)];
    // The residuals get the same row factors as B; otherwise the step would weigh the items
    // differently from the covariance it is compared with.
    const Eigen::VectorXd gap = -(C * B.transpose() * rowScaleOf(control.observations, m).cwiseProduct(r));
    std::string away;
    for (Eigen::Index j = 0; j < k; ++j) {
        const double sd = std::sqrt(std::max(C(j, j), 0.0));
        // A gap of 0.03 with a deviation of 0.04 is 0.75 sd, above the limit of 0.5, so no +- is
        // given. Parameters that are not identifiable are left out, as their deviation means
        // nothing.
        if (identifiable[static_cast<std::size_t>(j)] && sd > 0 && std::abs(gap[j]) > kShiftLimit * sd)
            away += (away.empty() ? "" : ", ") + params[varied[j]].name +
                    formatNumber(" %.3g sd", std::abs(gap[j]) / sd);
    }
    if (!away.empty()) {
        result.untrusted = "no +- is given: the minimum of the linearised model lies " + away +
                           " away from the final point (not converged: more *ITER, or runs too rough)";
        result.text += "  " + result.untrusted + "\n";
        for (const int i : varied)
            appendLine(result.text, "  %-16s %-12.6g (no +-: not at the minimum)\n", params[i].name.c_str(),
                       params[i].fromUnit(lm.x[i]));
        return;
    }
    // From here on the stored lists share one index: entry j of the deviations and flags, and row
    // and column j of the correlation, belong to parameter `lmParams[j]`.
    result.lmParams.assign(varied.begin(), varied.end());
    result.lmIdentifiable = identifiable;
    result.lmCorrelation.assign(static_cast<std::size_t>(k * k), 0.0);
    for (Eigen::Index j = 0; j < k; ++j) {
        const Parameter& p = params[varied[j]];
        const double value = p.fromUnit(lm.x[varied[j]]);
        const double unitSd = std::sqrt(std::max(C(j, j), 0.0));
        // Carries the deviation to physical units by the slope of the mapping. For a log parameter
        // from 1 to 100 at value 10, a unit deviation of 0.05 gives 0.05 * 4.605 * 10 = 2.3; for a
        // linear one from 0 to 10 it gives 0.5.
        const double sd =
            p.log ? unitSd * (std::log(p.high) - std::log(p.low)) * value : unitSd * (p.high - p.low);
        result.lmSd.push_back(sd);
        for (Eigen::Index l = 0; l < k; ++l) {
            const double q = C(j, j) * C(l, l);
            // A parameter with zero variance would divide by zero; it gets correlation 1 with
            // itself and 0 with the others.
            result.lmCorrelation[static_cast<std::size_t>(l * k + j)] =
                q >= 0 && std::sqrt(q) > 0 ? C(j, l) / std::sqrt(q) : (j == l ? 1.0 : 0.0);
        }
        if (identifiable[j])
            appendLine(result.text, "  %-16s %-12.6g +- %-10.4g (1 sd, linearised)\n", p.name.c_str(), value,
                       sd);
        else
            appendLine(result.text, "  %-16s %-12.6g not identifiable from these data\n", p.name.c_str(),
                       value);
    }
}

// ---- CMA-ES, differential evolution, particle swarm ----

void Engine::stageEvolution(const StageSpec& spec, StageResult& result) {
    throwIfRefused(spec);
    Rng rng = stageRng();
    const std::string word = spec.type;
    // Any type other than CMAES and DE is run as a particle swarm, here and in the choice of
    // optimiser below.
    result.title = word == "CMAES" ? "CMA-ES optimisation"
                   : word == "DE"  ? "Differential evolution"
                                   : "Particle swarm optimisation";
    const int d = static_cast<int>(control.space.params.size());
    const int budget = static_cast<int>(spec.number("RUNS", 20.0 * d));
    const int pop = static_cast<int>(spec.number("POP", 0));
    // Failed runs reach the optimiser as +infinity, so they rank behind every successful one. The
    // stage's type also labels the runs.
    const BatchObjective evaluateBatch = [this, word](const Points& points) {
        return objectives(evaluate(points, word));
    };
    OptimResult r;
    if (word == "CMAES") {
        const double sigma0 = spec.number("SIGMA0", 0.3);
        // CMA-ES starts from the single best point, while the two population methods below are
        // seeded with up to three of the best distinct runs.
        r = cmaEs(bestPoint(), evaluateBatch, {pop, sigma0, budget, 1e-5}, rng,
                  [](int g, double value, double step) {
                      std::printf("  generation %d: best %.6g, step %.3g\n", g, value, step);
                      std::fflush(stdout);
                  });
    } else if (word == "DE") {
        const double f = spec.number("F", 0.8);
        const double cr = spec.number("CR", 0.9);
        r = differentialEvolution(seedPoints(3), d, evaluateBatch, {pop, f, cr, budget}, rng,
                                  [](int g, double value) {
                                      std::printf("  generation %d: best %.6g\n", g, value);
                                      std::fflush(stdout);
                                  });
    } else {
        r = particleSwarm(seedPoints(3), d, evaluateBatch, {pop, budget}, rng, [](int g, double value) {
            std::printf("  iteration %d: best %.6g\n", g, value);
            std::fflush(stdout);
        });
    }
    result.text += "  stop: " + r.stopReason + "\n";
}

}  // namespace zan::hm

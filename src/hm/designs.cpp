#include "hm/designs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

namespace zan::hm {
namespace {

void shuffle(std::vector<int>& list, Rng& rng) {
    for (std::size_t i = list.size(); i-- > 1;) std::swap(list[i], list[rng.index(i + 1)]);
}

double smallestDistance(const std::vector<Point>& points) {
    if (points.size() < 2) return 0.0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            double sum = 0.0;
            for (std::size_t c = 0; c < points[i].size(); ++c) {
                const double diff = points[i][c] - points[j][c];
                sum += diff * diff;
            }
            best = std::min(best, sum);
        }
    return std::sqrt(best);
}

}  // namespace

std::vector<Point> latinHypercube(int n, int d, Rng& rng, int candidates) {
    if (n < 0 || d < 0)
        throw std::length_error("Latin hypercube of " + std::to_string(n) + " points in " +
                                std::to_string(d) + " dimensions");
    std::vector<Point> kept;
    double keptScore = -1.0;
    for (int c = 0; c < std::max(1, candidates); ++c) {
        std::vector<Point> design(static_cast<std::size_t>(n), Point(static_cast<std::size_t>(d), 0.0));
        std::vector<int> strata(static_cast<std::size_t>(n));
        for (int j = 0; j < d; ++j) {
            std::iota(strata.begin(), strata.end(), 0);
            shuffle(strata, rng);
            for (int i = 0; i < n; ++i)
                design[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                    (strata[static_cast<std::size_t>(i)] + rng.uniform()) / n;
        }
        const double score = smallestDistance(design);
        if (score > keptScore) {
            kept = std::move(design);
            keptScore = score;
        }
    }
    return kept;
}

MorrisDesign makeMorrisDesign(int r, int k, int p, Rng& rng) {
    if (p < 2) throw std::invalid_argument("Morris design needs at least 2 levels, got " + std::to_string(p));
    if (r < 0 || k < 0)
        throw std::length_error("Morris design of " + std::to_string(r) + " trajectories over " +
                                std::to_string(k) + " parameters");
    MorrisDesign design;
    design.trajectories = r;
    design.parameters = k;
    design.delta = p / (2.0 * (p - 1));
    for (int t = 0; t < r; ++t) {
        Point x(static_cast<std::size_t>(k));
        std::vector<int> direction(static_cast<std::size_t>(k));
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = static_cast<double>(rng.index(static_cast<std::uint64_t>(p))) / (p - 1);
            direction[i] = x[i] + design.delta <= 1.000000000001 ? 1 : -1;
        }
        std::vector<int> order(static_cast<std::size_t>(k));
        std::iota(order.begin(), order.end(), 0);
        shuffle(order, rng);
        design.points.push_back(x);
        std::vector<int> signs;
        for (const int i : order) {
            const auto at = static_cast<std::size_t>(i);
            x[at] = std::clamp(x[at] + direction[at] * design.delta, 0.0, 1.0);
            design.points.push_back(x);
            signs.push_back(direction[at]);
        }
        design.order.push_back(std::move(order));
        design.signs.push_back(std::move(signs));
    }
    return design;
}

MorrisResult morrisEffects(const MorrisDesign& design, const std::vector<double>& values) {
    const auto k = static_cast<std::size_t>(design.parameters);
    if (values.size() != design.points.size())
        throw std::invalid_argument("Morris effects: " + std::to_string(values.size()) + " values for " +
                                    std::to_string(design.points.size()) + " points");
    std::vector<std::vector<double>> effects(k);
    for (std::size_t t = 0; t < static_cast<std::size_t>(design.trajectories); ++t)
        for (std::size_t m = 0; m < k; ++m) {
            const double a = values[t * (k + 1) + m], b = values[t * (k + 1) + m + 1];
            if (std::isfinite(a) && std::isfinite(b))
                effects[static_cast<std::size_t>(design.order[t][m])].push_back(design.signs[t][m] * (b - a) /
                                                                                design.delta);
        }
    MorrisResult result;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::vector<double>& e : effects) {
        const double n = static_cast<double>(e.size());
        result.count.push_back(static_cast<int>(e.size()));
        if (e.empty()) {
            result.mu.push_back(nan);
            result.muStar.push_back(nan);
            result.sigma.push_back(nan);
            continue;
        }
        double sum = 0.0, sumAbs = 0.0;
        for (const double v : e) {
            sum += v;
            sumAbs += std::fabs(v);
        }
        const double mu = sum / n;
        double squares = 0.0;
        for (const double v : e) squares += (v - mu) * (v - mu);
        result.mu.push_back(mu);
        result.muStar.push_back(sumAbs / n);
        result.sigma.push_back(e.size() >= 2 ? std::sqrt(squares / (n - 1.0)) : 0.0);
    }
    return result;
}

}  // namespace zan::hm

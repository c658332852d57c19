#pragma once
// Sampling designs in the unit hypercube: maximin Latin hypercubes and Morris trajectories with
// their elementary effects. All randomness comes from the caller's generator in a fixed order.
#include <vector>

#include "hm/rng.hpp"

namespace zan::hm {

using Point = std::vector<double>;

struct MorrisDesign {
    int trajectories = 0;
    int parameters = 0;
    double delta = 0.0;                   // p / (2 (p - 1))
    std::vector<Point> points;            // r (k + 1): each base point followed by its k moves
    std::vector<std::vector<int>> order;  // per trajectory: the parameter moved at each step
    std::vector<std::vector<int>> signs;  // per trajectory: +1 or -1 per step
};

struct MorrisResult {
    std::vector<double> mu;
    std::vector<double> muStar;
    std::vector<double> sigma;
    std::vector<int> count;
};

// The best of max(1, candidates) random Latin hypercubes of n points by smallest pairwise distance.
std::vector<Point> latinHypercube(int n, int d, Rng& rng, int candidates);
// r trajectories over k parameters on a p-level grid; p below 2 is refused (std::invalid_argument).
MorrisDesign makeMorrisDesign(int r, int k, int p, Rng& rng);
// The elementary effects of a design; a non-finite value drops the steps next to its point.
MorrisResult morrisEffects(const MorrisDesign& design, const std::vector<double>& values);

}  // namespace zan::hm

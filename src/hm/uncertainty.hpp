#pragma once
// The ES-MDA analysis step, variance-based (Sobol) sensitivity indices and the leave-one-out Q2.
#include <functional>
#include <vector>

#include "hm/rng.hpp"

namespace zan::hm {

// One ES-MDA assimilation in whitened data space with a truncated SVD of the data anomalies.
// Members whose prediction does not hold exactly one value per observation keep their coordinates
// and take no part; with fewer than 3 valid members nothing moves and nothing is drawn.
std::vector<std::vector<double>> esmdaUpdate(const std::vector<std::vector<double>>& ensemble,
                                             const std::vector<std::vector<double>>& predictions,
                                             const std::vector<double>& observed,
                                             const std::vector<double>& sigmas, double alpha, Rng& rng,
                                             double svdFraction, int& validCount);

struct SobolResult {
    std::vector<double> first;
    std::vector<double> total;
};

// First-order (Saltelli 2010) and total (Jansen 1999) indices from two sample matrices of N rows;
// the function is called N (d + 2) times. Negative N or d: std::length_error.
SobolResult sobolIndices(const std::function<double(const std::vector<double>&)>& function, int d, int n,
                         Rng& rng);

// 1 - sum (a - p)^2 / sum (a - mean a)^2; NaN for empty lists or a denominator that is not positive.
double q2Statistic(const std::vector<double>& actual, const std::vector<double>& predicted);

}  // namespace zan::hm

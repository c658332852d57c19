#include "hm/gaussian_process.hpp"

#include <algorithm>
#include <cmath>

#include "hm/optimisers.hpp"

namespace zan::hm {
namespace {

constexpr double kSqrt5 = 2.23606797749979;

void hyperparameters(const std::vector<double>& theta, int d, std::vector<double>& scales, double& g) {
    scales.resize(static_cast<std::size_t>(d));
    for (int k = 0; k < d; ++k) scales[k] = std::pow(10.0, 3 * theta[k] - 2);
    g = std::pow(10.0, 7 * theta[d] - 8);
}

}  // namespace

int GaussianProcess::searchBudget(int n) {
    return n < 40 ? 2500 : std::max(300, 4000 / (n / 20));
}

double GaussianProcess::correlation(const std::vector<double>& a, const std::vector<double>& b,
                                    const std::vector<double>& scales) const {
    double sum = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double t = (a[k] - b[k]) / scales[k];
        sum += t * t;
    }
    const double r = kSqrt5 * std::sqrt(sum);
    return (1 + r + r * r / 3) * std::exp(-r);
}

Eigen::MatrixXd GaussianProcess::correlationMatrix(const std::vector<double>& scales, double g) const {
    Eigen::MatrixXd R(count, count);
    for (int i = 0; i < count; ++i) {
        R(i, i) = 1 + g;
        for (int j = 0; j < i; ++j) R(i, j) = R(j, i) = correlation(points[i], points[j], scales);
    }
    return R;
}

void GaussianProcess::fit(const std::vector<std::vector<double>>& x, const std::vector<double>& y, Rng& rng) {
    points = x;
    count = static_cast<int>(x.size());
    dims = x.empty() ? 0 : static_cast<int>(x.front().size());
    values =
        Eigen::Map<const Eigen::VectorXd>(y.data(), static_cast<Eigen::Index>(std::min(y.size(), x.size())));
    factorized = false;
    if (count == 0) return;
    const BatchObjective objective = [this](const std::vector<std::vector<double>>& batch) {
        std::vector<double> out;
        out.reserve(batch.size());
        std::vector<double> scales;
        double g = 0.0;
        for (const std::vector<double>& theta : batch) {
            hyperparameters(theta, dims, scales, g);
            out.push_back(negLogLikelihood(scales, g));
        }
        return out;
    };
    CmaesOptions options;
    options.populationSize = 0;
    options.sigma0 = 0.25;
    options.maxEvaluations = searchBudget(count);
    options.tolerance = 1e-4;
    std::vector<double> start(static_cast<std::size_t>(dims) + 1, 0.6);
    start.back() = 0.3;
    OptimResult kept = cmaEs(start, objective, options, rng);
    for (double& c : start) c = rng.uniform();
    const OptimResult second = cmaEs(start, objective, options, rng);
    if (second.value < kept.value) kept = second;
    hyperparameters(kept.point, dims, lengthScales, nugget);
    factorize();
}

void GaussianProcess::factorize() {
    factorized = false;
    if (count == 0) return;
    for (;;) {
        factor.compute(correlationMatrix(lengthScales, nugget));
        // A non-finite entry passes Eigen's pivot test, so the factor itself is checked.
        if (factor.info() == Eigen::Success && factor.matrixLLT().allFinite()) break;
        if (nugget >= 0.1) return;
        nugget = std::min(0.1, std::max(1e-8, 10 * nugget));
    }
    factorized = true;
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(count);
    rInvOnes = factor.solve(ones);
    onesRInvOnes = ones.dot(rInvOnes);
    mean = rInvOnes.dot(values) / onesRInvOnes;
    const Eigen::VectorXd centred = values - mean * ones;
    weights = factor.solve(centred);
    variance = std::max(1e-300, centred.dot(weights) / count);
    nll = negLogLikelihood(lengthScales, nugget);
}

double GaussianProcess::negLogLikelihood(const std::vector<double>& scales, double g) const {
    const Eigen::LLT<Eigen::MatrixXd> llt(correlationMatrix(scales, g));
    if (llt.info() != Eigen::Success || !llt.matrixLLT().allFinite()) return 1e300;
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(count);
    const Eigen::VectorXd rInv1 = llt.solve(ones);
    const double mu = rInv1.dot(values) / rInv1.dot(ones);
    const Eigen::VectorXd c = values - mu * ones;
    const double s2 = std::max(1e-300, c.dot(llt.solve(c)) / count);
    const double logDet = 2 * llt.matrixLLT().diagonal().array().log().sum();
    return 0.5 * count * std::log(s2) + 0.5 * logDet;
}

double GaussianProcess::predictMean(const std::vector<double>& x) const {
    double m = mean;
    for (int i = 0; i < count; ++i) m += correlation(x, points[i], lengthScales) * weights[i];
    return m;
}

void GaussianProcess::predict(const std::vector<double>& x, double& m, double& sd) const {
    Eigen::VectorXd r(count);
    for (int i = 0; i < count; ++i) r[i] = correlation(x, points[i], lengthScales);
    m = mean + r.dot(weights);
    const Eigen::VectorXd v = factor.matrixL().solve(r);
    const double a = 1 - r.dot(rInvOnes);
    const double b = 1 + nugget - v.squaredNorm();
    const double s2 = variance * (b + a * a / onesRInvOnes);
    sd = s2 >= 0 ? std::sqrt(s2) : 0.0;
}

std::vector<double> GaussianProcess::leaveOneOut() const {
    const Eigen::MatrixXd K = factor.solve(Eigen::MatrixXd::Identity(count, count));
    std::vector<double> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out[i] = values[i] - weights[i] / K(i, i);
    return out;
}

}  // namespace zan::hm

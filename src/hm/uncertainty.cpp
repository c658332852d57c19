#include "hm/uncertainty.hpp"

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zan::hm {

std::vector<std::vector<double>> esmdaUpdate(const std::vector<std::vector<double>>& ensemble,
                                             const std::vector<std::vector<double>>& predictions,
                                             const std::vector<double>& observed,
                                             const std::vector<double>& sigmas, double alpha, Rng& rng,
                                             double svdFraction, int& validCount) {
    const auto nd = static_cast<Eigen::Index>(observed.size());
    std::vector<std::size_t> valid;
    for (std::size_t v = 0; v < ensemble.size() && v < predictions.size(); ++v)
        if (static_cast<Eigen::Index>(predictions[v].size()) == nd) valid.push_back(v);
    validCount = static_cast<int>(valid.size());
    std::vector<std::vector<double>> result = ensemble;
    const auto m = static_cast<Eigen::Index>(valid.size());
    if (m < 3 || nd == 0) return result;
    const auto n = static_cast<Eigen::Index>(ensemble.front().size());
    Eigen::VectorXd xMean = Eigen::VectorXd::Zero(n), dMean = Eigen::VectorXd::Zero(nd);
    for (const std::size_t v : valid) {
        xMean += Eigen::Map<const Eigen::VectorXd>(ensemble[v].data(), n);
        dMean += Eigen::Map<const Eigen::VectorXd>(predictions[v].data(), nd);
    }
    xMean /= static_cast<double>(m);
    dMean /= static_cast<double>(m);
    Eigen::VectorXd w(nd);
    for (Eigen::Index i = 0; i < nd; ++i) w[i] = 1 / sigmas[i];
    Eigen::MatrixXd A(n, m), S(nd, m);
    for (Eigen::Index j = 0; j < m; ++j) {
        const std::size_t v = valid[j];
        A.col(j) = Eigen::Map<const Eigen::VectorXd>(ensemble[v].data(), n) - xMean;
        S.col(j) = (Eigen::Map<const Eigen::VectorXd>(predictions[v].data(), nd) - dMean).cwiseProduct(w);
    }
    const double scale = std::sqrt(static_cast<double>(m - 1));
    const Eigen::MatrixXd C = S / scale;
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(C, Eigen::ComputeThinU);
    const Eigen::VectorXd s = svd.singularValues();
    const Eigen::Index k = s.size();
    Eigen::Index r = k;
    if (svdFraction < 1) {
        const double energy = s.squaredNorm();
        double sum = 0.0;
        for (Eigen::Index j = 0; j < k; ++j) {
            sum += s[j] * s[j];
            if (sum >= svdFraction * energy) {
                r = j + 1;
                break;
            }
        }
    }
    const Eigen::MatrixXd U = svd.matrixU().leftCols(r);
    const Eigen::MatrixXd K = (A / scale) * C.transpose();
    Eigen::VectorXd e(nd);
    for (const std::size_t v : valid) {
        for (Eigen::Index i = 0; i < nd; ++i) {
            const double z = rng.normal();
            e[i] = (observed[i] + std::sqrt(alpha) * sigmas[i] * z - predictions[v][i]) * w[i];
        }
        Eigen::VectorXd y = U.transpose() * e;
        for (Eigen::Index l = 0; l < r; ++l) y[l] /= s[l] * s[l] + alpha;
        const Eigen::VectorXd move = K * (U * y);
        for (Eigen::Index j = 0; j < n; ++j) result[v][j] += move[j];
    }
    return result;
}

SobolResult sobolIndices(const std::function<double(const std::vector<double>&)>& function, int d, int n,
                         Rng& rng) {
    if (n < 0 || d < 0)
        throw std::length_error("Sobol indices of " + std::to_string(n) + " samples in " + std::to_string(d) +
                                " dimensions");
    const auto rows = static_cast<std::size_t>(n), dims = static_cast<std::size_t>(d);
    std::vector<std::vector<double>> a(rows, std::vector<double>(dims)), b = a;
    for (std::size_t j = 0; j < rows; ++j)
        for (std::size_t k = 0; k < dims; ++k) {
            a[j][k] = rng.uniform();
            b[j][k] = rng.uniform();
        }
    std::vector<double> fa(rows), fb(rows);
    double sum = 0.0;
    for (std::size_t j = 0; j < rows; ++j) {
        fa[j] = function(a[j]);
        fb[j] = function(b[j]);
        sum += fa[j] + fb[j];
    }
    const double f0 = sum / (2.0 * n);
    double v = 0.0;
    for (std::size_t j = 0; j < rows; ++j) v += (fa[j] - f0) * (fa[j] - f0) + (fb[j] - f0) * (fb[j] - f0);
    v /= 2.0 * n - 1;
    SobolResult result;
    result.first.assign(dims, 0.0);
    result.total.assign(dims, 0.0);
    std::vector<double> p(dims, 0.0), q(dims, 0.0);
    for (std::size_t k = 0; k < dims; ++k)
        for (std::size_t j = 0; j < rows; ++j) {
            std::vector<double> mixed = a[j];
            mixed[k] = b[j][k];
            const double g = function(mixed);
            p[k] += fb[j] * (g - fa[j]);
            q[k] += (fa[j] - g) * (fa[j] - g);
        }
    if (v > 0)
        for (std::size_t k = 0; k < dims; ++k) {
            result.first[k] = p[k] / n / v;
            result.total[k] = q[k] / (2.0 * n) / v;
        }
    return result;
}

double q2Statistic(const std::vector<double>& actual, const std::vector<double>& predicted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (actual.empty() || predicted.size() != actual.size()) return nan;
    double mean = 0.0;
    for (const double a : actual) mean += a;
    mean /= static_cast<double>(actual.size());
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        num += (actual[i] - predicted[i]) * (actual[i] - predicted[i]);
        den += (actual[i] - mean) * (actual[i] - mean);
    }
    return den > 0 ? 1 - num / den : nan;
}

}  // namespace zan::hm

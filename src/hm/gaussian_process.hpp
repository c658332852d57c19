#pragma once
// The Gaussian-process proxy of the history-match objective: Matern-5/2 correlation with one
// length scale per unit coordinate, a nugget, a constant mean by generalised least squares and a
// closed-form process variance; length scales and nugget by maximum likelihood with CMA-ES.
#include <Eigen/Dense>
#include <limits>
#include <vector>

#include "hm/rng.hpp"

namespace zan::hm {

class GaussianProcess {
  public:
    int dims = 0;
    int count = 0;
    std::vector<double> lengthScales;
    double nugget = 1e-6;
    double mean = 0.0;
    double variance = 1.0;
    double nll = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> points;
    Eigen::VectorXd values;
    Eigen::VectorXd weights;
    Eigen::VectorXd rInvOnes;
    Eigen::LLT<Eigen::MatrixXd> factor;
    double onesRInvOnes = 1.0;
    // False when no factorisation holds: no data yet, or the matrix stayed indefinite with the
    // largest nugget.
    bool factorized = false;

    // Likelihood evaluations per hyperparameter search for n training points.
    static int searchBudget(int n);

    // Stores the data, searches length scales and nugget (two CMA-ES runs), then factorizes. With
    // no points nothing is searched and the model stays unfactorized.
    void fit(const std::vector<std::vector<double>>& x, const std::vector<double>& y, Rng& rng);
    // Factorises the correlation matrix of the current hyperparameters; a matrix that is not
    // positive definite raises the nugget tenfold (at least to 1e-8) until it factorises or the
    // nugget has reached 0.1.
    void factorize();
    double negLogLikelihood(const std::vector<double>& scales, double g) const;
    void predict(const std::vector<double>& x, double& m, double& sd) const;
    // The predictive mean alone, of order n d.
    double predictMean(const std::vector<double>& x) const;
    std::vector<double> leaveOneOut() const;

    double correlation(const std::vector<double>& a, const std::vector<double>& b,
                       const std::vector<double>& scales) const;

  private:
    Eigen::MatrixXd correlationMatrix(const std::vector<double>& scales, double g) const;
};

}  // namespace zan::hm

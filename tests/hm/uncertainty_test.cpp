// The ES-MDA step against the analytic linear-Gaussian posterior, Sobol indices of the Ishigami
// function, and the Gaussian-process proxy.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "hm/gaussian_process.hpp"
#include "hm/uncertainty.hpp"

namespace zan::hm {
namespace {

using Points = std::vector<std::vector<double>>;

// d = G x with 3 parameters and 8 data; prior N(0, I); observations with their sd.
struct LinearProblem {
    // The size is set here because the comma initialiser in the constructor fills an already sized
    // matrix row by row, so its 24 numbers must match 8 x 3.
    Eigen::MatrixXd G{8, 3};
    std::vector<double> observed, sigmas;
    LinearProblem() {
        G << 1.0, 0.2, 0.0, 0.5, -1.0, 0.3, 0.0, 0.8, 1.2, 2.0, 0.1, -0.4, -0.3, 0.6, 0.9, 1.1, 1.1, 0.0, 0.2,
            -0.7, 0.5, 0.9, 0.3, -1.5;
        observed = {0.9, -0.4, 1.6, 1.3, 1.0, 2.1, -0.2, -0.6};
        sigmas = {0.5, 0.4, 0.6, 0.8, 0.5, 0.7, 0.4, 0.6};
    }
    // Maps x without copying it, so x must hold at least 3 values; the 8 results are copied out.
    std::vector<double> predict(const std::vector<double>& x) const {
        const Eigen::VectorXd d = G * Eigen::Map<const Eigen::VectorXd>(x.data(), 3);
        return {d.data(), d.data() + d.size()};
    }
};

TEST(HmEsmdaStep, LinearGaussianPosteriorForOneAndFourAssimilations) {
    const LinearProblem p;
    Eigen::VectorXd invVar(8);
    for (int i = 0; i < 8; ++i) invVar[i] = 1 / (p.sigmas[i] * p.sigmas[i]);
    // With a N(0, I) prior the posterior precision is I + G' R^-1 G, where R is diagonal with the
    // squared sigmas. The prior mean is zero, so mPost below needs no prior term.
    const Eigen::MatrixXd cPost =
        (Eigen::MatrixXd::Identity(3, 3) + p.G.transpose() * invVar.asDiagonal() * p.G).inverse();
    const Eigen::VectorXd mPost = cPost * p.G.transpose() * invVar.asDiagonal() *
                                  Eigen::Map<const Eigen::VectorXd>(p.observed.data(), 8);
    // The reciprocals of the coefficients must sum to 1 for the steps together to count the data
    // once: 1/1 = 1 and 4 x 1/4 = 1. Both schedules therefore aim at the same posterior.
    for (const std::vector<double>& schedule : {std::vector<double>{1}, std::vector<double>{4, 4, 4, 4}}) {
        // Seeding inside the loop gives both schedules the same prior ensemble.
        Rng rng(2024);
        const int n = 2000;
        Points ensemble(n, std::vector<double>(3));
        for (auto& member : ensemble)
            for (double& x : member) x = rng.normal();
        for (const double alpha : schedule) {
            Points predictions;
            // Each step moves the members, so the predictions are made anew before the next one.
            for (const auto& member : ensemble) predictions.push_back(p.predict(member));
            int valid = 0;
            ensemble = esmdaUpdate(ensemble, predictions, p.observed, p.sigmas, alpha, rng, 1.0, valid);
            EXPECT_EQ(valid, n);
        }
        for (int j = 0; j < 3; ++j) {
            double mean = 0, sq = 0;
            for (const auto& member : ensemble) mean += member[j];
            mean /= n;
            for (const auto& member : ensemble) sq += (member[j] - mean) * (member[j] - mean);
            const double sd = std::sqrt(sq / (n - 1)), sdPost = std::sqrt(cPost(j, j));
            // Four standard errors of the mean: with n = 2000 this is about 0.09 posterior sd.
            EXPECT_NEAR(mean, mPost[j], 4 * sdPost / std::sqrt(n)) << schedule.size() << " " << j;
            EXPECT_NEAR(sd, sdPost, 0.1 * sdPost) << schedule.size() << " " << j;
        }
    }
}

TEST(HmEsmdaStep, TooFewOrFailedMembersMoveNothingAndDrawNothing) {
    const LinearProblem p;
    Points ensemble = {{0.1, 0.2, 0.3}, {-0.5, 0.4, 1.0}, {0.7, -0.2, 0.0}, {0.3, 0.3, 0.3}};
    Points predictions;
    for (const auto& m : ensemble) predictions.push_back(p.predict(m));
    // Two valid members: nothing moves and the generator is untouched.
    Points two = predictions;
    two[1].clear();
    // A prediction of the wrong length (5 values for 8 data) counts as failed, just like an empty
    // one, which leaves members 0 and 2.
    two[3].resize(5);
    Rng rng(1), copy(1);
    int valid = -1;
    EXPECT_EQ(esmdaUpdate(ensemble, two, p.observed, p.sigmas, 4, rng, 1, valid), ensemble);
    EXPECT_EQ(valid, 2);
    // Both generators started from seed 1, so equal next values show that the step consumed
    // nothing.
    EXPECT_EQ(rng.next(), copy.next());
    // Three valid members: the failed one keeps its point and draws no deviates, so the others
    // move exactly as in a step without it.
    Points three = predictions;
    three[1].clear();
    Rng a(5), b(5);
    const Points moved = esmdaUpdate(ensemble, three, p.observed, p.sigmas, 4, a, 1, valid);
    EXPECT_EQ(valid, 3);
    EXPECT_EQ(moved[1], ensemble[1]);
    EXPECT_NE(moved[0], ensemble[0]);
    // The same step with member 1 left out, so old member 3 is at index 2 here. Exact equality
    // holds only if the valid members draw their noise in the same order in both calls.
    const Points alone =
        esmdaUpdate({ensemble[0], ensemble[2], ensemble[3]}, {predictions[0], predictions[2], predictions[3]},
                    p.observed, p.sigmas, 4, b, 1, valid);
    EXPECT_EQ(moved[0], alone[0]);
    EXPECT_EQ(moved[3], alone[2]);
    EXPECT_EQ(a.next(), b.next());
    // Identical predictions give a zero gain: the noise is drawn, nobody moves.
    const Points same(4, predictions[0]);
    Rng c(8), d(8);
    EXPECT_EQ(esmdaUpdate(ensemble, same, p.observed, p.sigmas, 4, c, 1, valid), ensemble);
    // One deviate per member and datum, 4 x 8 = 32, brings the second generator to the same state.
    for (int i = 0; i < 4 * 8; ++i) d.normal();
    EXPECT_EQ(c.next(), d.next());
}

TEST(HmSobol, IshigamiIndicesAndAnUnusedCoordinate) {
    const auto ishigami = [](const std::vector<double>& u) {
        const double pi = std::numbers::pi;
        // Maps the unit cube to [-pi, pi]; u[3] is never read and serves as the unused coordinate.
        const double x1 = -pi + 2 * pi * u[0], x2 = -pi + 2 * pi * u[1], x3 = -pi + 2 * pi * u[2];
        return std::sin(x1) + 7 * std::sin(x2) * std::sin(x2) + 0.1 * std::pow(x3, 4) * std::sin(x1);
    };
    // The estimators' sampling error at this N is about 0.01; the stream of seed 7 is fixed.
    Rng rng(7);
    const SobolResult r = sobolIndices(ishigami, 4, 16384, rng);
    // x3 acts only through its interaction with x1: its first index is 0 and its total is 0.2437.
    // The total of x1 is 0.3139 + 0.2437 = 0.5576, while x2 interacts with nothing.
    const std::vector<double> s1 = {0.3139, 0.4424, 0, 0}, st = {0.5576, 0.4424, 0.2437, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(r.first[k], s1[k], 0.02) << k;
        EXPECT_NEAR(r.total[k], st[k], 0.02) << k;
    }
    // Exact, without a tolerance: changing only u[3] gives identical function values, so no
    // sampling noise may leak into its indices.
    EXPECT_EQ(r.first[3], 0.0);
    EXPECT_EQ(r.total[3], 0.0);
}

TEST(HmSobol, DegenerateInputs) {
    Rng rng(1);
    const auto constant = [](const std::vector<double>&) { return 2.5; };
    // A constant has zero variance, so the index ratios would be 0/0; they are reported as 0.
    const SobolResult flat = sobolIndices(constant, 3, 64, rng);
    EXPECT_EQ(flat.first, std::vector<double>(3, 0.0));
    EXPECT_EQ(flat.total, std::vector<double>(3, 0.0));
    EXPECT_EQ(sobolIndices(constant, 2, 0, rng).first, std::vector<double>(2, 0.0));
    int calls = 0;
    const SobolResult none =
        sobolIndices([&](const std::vector<double>&) { return ++calls * 1.0; }, 0, 10, rng);
    EXPECT_TRUE(none.first.empty());
    // Even without parameters the two base samples of 10 points are evaluated.
    EXPECT_EQ(calls, 20);
    const SobolResult x0 = sobolIndices([](const std::vector<double>& u) { return u[0]; }, 2, 4096, rng);
    EXPECT_NEAR(x0.first[0], 1, 0.1);
    EXPECT_NEAR(x0.total[0], 1, 0.1);
    EXPECT_EQ(x0.first[1], 0.0);
    EXPECT_THROW(sobolIndices(constant, 2, -1, rng), std::length_error);
}

TEST(HmQ2, PerfectMeanAndUndefined) {
    EXPECT_DOUBLE_EQ(q2Statistic({1, 2, 3}, {1, 2, 3}), 1.0);
    // Predicting the mean everywhere leaves a squared error of 1 + 0 + 1 = 2, equal to the spread
    // about the mean, so the result is 1 - 2/2 = 0.
    EXPECT_DOUBLE_EQ(q2Statistic({1, 2, 3}, {2, 2, 2}), 0.0);
    EXPECT_TRUE(std::isnan(q2Statistic({}, {})));
    // A single value has no spread to divide by, hence NaN.
    EXPECT_TRUE(std::isnan(q2Statistic({4}, {4})));
}

double smooth(const std::vector<double>& u) {
    return std::sin(3 * u[0]) + 0.5 * u[1] * u[1] - u[0] * u[1];
}

TEST(HmGaussianProcess, InterpolatesTrainingPointsAtASmallNugget) {
    Rng rng(3);
    // The fields are set by hand rather than through fit, so factorize is tested at fixed length
    // scales and nugget.
    GaussianProcess gp;
    gp.count = 20;
    gp.dims = 2;
    std::vector<double> y;
    for (int i = 0; i < 20; ++i) {
        gp.points.push_back({rng.uniform(), rng.uniform()});
        y.push_back(smooth(gp.points.back()));
    }
    gp.values = Eigen::Map<Eigen::VectorXd>(y.data(), 20);
    gp.lengthScales = {0.4, 0.6};
    gp.nugget = 1e-8;
    gp.factorize();
    ASSERT_TRUE(gp.factorized);
    const double range = gp.values.maxCoeff() - gp.values.minCoeff();
    for (int i = 0; i < 20; ++i) {
        double m = 0, sd = 1;
        gp.predict(gp.points[i], m, sd);
        EXPECT_NEAR(m, y[i], 1e-4 * range) << i;
        EXPECT_NEAR(gp.predictMean(gp.points[i]), m, 1e-12);
        // The leftover sd is of the order of sqrt(1e-8) = 1e-4 process sds, below the limit of
        // 1e-3.
        EXPECT_LT(sd, 1e-3 * std::sqrt(gp.variance)) << i;
    }
    // Far from every point the mean tends to the constant and the variance to its limit.
    double m = 0, sd = 0;
    gp.predict({40, 40}, m, sd);
    EXPECT_NEAR(m, gp.mean, 1e-9);
    // The 1 / onesRInvOnes term is the added uncertainty from estimating the constant mean from
    // the data.
    EXPECT_NEAR(sd * sd, gp.variance * (1 + gp.nugget + 1 / gp.onesRInvOnes), 1e-9 * gp.variance);
}

TEST(HmGaussianProcess, FactorisationEdges) {
    GaussianProcess gp;
    gp.count = 2;
    gp.dims = 1;
    gp.points = {{0.5}, {0.5}};
    gp.values = Eigen::Vector2d(1.0, 2.0);
    gp.lengthScales = {0.3};
    gp.factorize();  // identical points factorise through the nugget
    EXPECT_TRUE(gp.factorized);
    EXPECT_EQ(gp.nugget, 1e-6);
    gp.nugget = 0;  // singular: the nugget is raised to 1e-8
    gp.factorize();
    EXPECT_TRUE(gp.factorized);
    EXPECT_EQ(gp.nugget, 1e-8);
    // By symmetry the two coincident points weigh the same: (1 + 2) / 2 = 1.5.
    EXPECT_NEAR(gp.mean, 1.5, 1e-8);
    // The stored likelihood must belong to the raised nugget, not to the 0 that was asked for.
    EXPECT_NEAR(gp.nll, gp.negLogLikelihood(gp.lengthScales, gp.nugget), 1e-12);
    gp.points[1] = {std::nan("")};  // never factorises: the nugget ends at 0.1, the model unusable
    gp.factorize();
    EXPECT_FALSE(gp.factorized);
    EXPECT_EQ(gp.nugget, 0.1);
    // One training point: mean its value, zero weights, floored variance, leave-one-out itself.
    GaussianProcess one;
    Rng rng(2);
    one.fit({{0.2, 0.7}}, {3.5}, rng);
    EXPECT_TRUE(one.factorized);
    EXPECT_NEAR(one.mean, 3.5, 1e-12);
    EXPECT_NEAR(one.weights[0], 0.0, 1e-12);
    // A single point leaves no residual, so the variance would be 0; the floor keeps it positive
    // and its logarithm finite.
    EXPECT_EQ(one.variance, 1e-300);
    EXPECT_NEAR(one.leaveOneOut()[0], 3.5, 1e-12);
    GaussianProcess empty;
    empty.fit({}, {}, rng);
    // Fitting no data does not throw, so a caller has to look at the flag before predicting.
    EXPECT_FALSE(empty.factorized);
}

TEST(HmGaussianProcess, SearchBudgetsAndAFittedModelPredicts) {
    // The pairs 39/40 and 279/280 sit on either side of a change in the budget; 280 and 1000 share
    // the value 300.
    const std::vector<std::pair<int, int>> budgets = {{1, 2500},  {39, 2500}, {40, 2000}, {60, 1333},
                                                      {100, 800}, {279, 307}, {280, 300}, {1000, 300}};
    for (const auto& [n, b] : budgets) EXPECT_EQ(GaussianProcess::searchBudget(n), b) << n;
    Rng rng(9);
    Points x;
    std::vector<double> y;
    for (int i = 0; i < 30; ++i) {
        x.push_back({rng.uniform(), rng.uniform()});
        y.push_back(smooth(x.back()));
    }
    GaussianProcess gp;
    gp.fit(x, y, rng);
    ASSERT_TRUE(gp.factorized);
    // Scored on left-out predictions, because a near-interpolating model would score almost 1 on
    // its own training points whatever its quality.
    EXPECT_GT(q2Statistic(y, gp.leaveOneOut()), 0.99);
    for (const double s : gp.lengthScales) {
        EXPECT_GE(s, 0.01);
        EXPECT_LE(s, 10);
    }
    // The true value is sin(1.5) + 0.125 - 0.25, about 0.8725.
    EXPECT_NEAR(gp.predictMean({0.5, 0.5}), smooth({0.5, 0.5}), 0.02);
}

}  // namespace
}  // namespace zan::hm

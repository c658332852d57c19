// The optimising and uncertainty stages on analytic studies with known answers: Levenberg-Marquardt
// and its linearised posterior, ES-MDA, the proxy search, Sobol indices, the population optimisers,
// and reproducible points for a fixed seed.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hm/control_file.hpp"
#include "hm/engine.hpp"
#include "support/scratch_folder.hpp"

namespace zan::hm {
namespace {
namespace fs = std::filesystem;

using zan::testing::readText;

// The cells of the line of parameters.csv that starts with `name`, under their header names.
std::map<std::string, std::string> parameterRow(const fs::path& path, const std::string& name) {
    std::istringstream in(readText(path));
    std::string header, line;
    std::getline(in, header);
    auto split = [](const std::string& text) {
        std::vector<std::string> cells;
        std::stringstream s(text);
        for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
        // getline yields no cell after a trailing comma, so it is added here: "c,0,1," gives four
        // cells, the last empty. Without it an empty last column would be missing from the row.
        if (!text.empty() && text.back() == ',') cells.emplace_back();
        return cells;
    };
    const std::vector<std::string> names = split(header);
    std::map<std::string, std::string> row;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = split(line);
        // Lines of other parameters are passed over. If none matches, the map stays empty, and a
        // later std::stod on a cell looked up with [] throws.
        if (cells.empty() || cells[0] != name) continue;
        for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) row[names[i]] = cells[i];
    }
    return row;
}

// The model is a formula in the control file, so these studies need no simulator program. A test
// builds a study, runs the engine, and picks the stage's result by its word.
class HmStages : public zan::testing::ScratchFolderTest {
  protected:
    // A study with the given parameter lines, one analytic series Y = `model` matched with sd
    // `sigma` against `observed` at the given times, and the stages.
    ControlFile study(const std::string& params, const std::string& model, const std::vector<double>& times,
                      const std::vector<double>& observed, double sigma, const std::string& stages,
                      const std::string& name = "s") {
        // std::to_string keeps six decimals. The observations used here fit into that, such as
        // 3.96, so the rounding does not disturb the exact answers the tests compare with.
        std::string obs = "TIME_DAYS,Y\n";
        for (std::size_t i = 0; i < times.size(); ++i)
            obs += std::to_string(times[i]) + "," + std::to_string(observed[i]) + "\n";
        file(name + ".csv", obs);
        // The name goes into both the .csv and the .hmc file, so several studies can stand side by
        // side in one scratch folder.
        return readControlFile(
            file(name + ".hmc", params + "*MATCH Y *SIGMA " + std::to_string(sigma) + "\n*OBSERVED " + name +
                                    ".csv\n*ANALYTIC Y '" + model + "'\n" + stages),
            true);
    }
    // Returns the first stage with that name, so a study with two LHS stages would give the
    // earlier one. The reference points into the engine and must not outlive it.
    static const StageResult& stage(const Engine& engine, const std::string& word) {
        for (const StageResult& s : engine.stageResults)
            if (s.name == word) return s;
        throw std::runtime_error("no stage " + word);
    }
};

const std::vector<double> kTimes = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};

// Observations a + b t / 100 at kTimes.
std::vector<double> straightLine(double a, double b) {
    // With a = 0.3 and b = 0.6 the series runs from 0.36 at t = 10 to 0.9 at t = 100.
    std::vector<double> obs;
    for (const double t : kTimes) obs.push_back(a + b * t / 100);
    return obs;
}

TEST_F(HmStages, LevenbergMarquardtRecoversALinearModelWithItsPosteriorSd) {
    // Y = a + b t / 50 with a = 3.7, b = 1.3; c is not used by the model.
    std::vector<double> obs;
    for (const double t : kTimes) obs.push_back(3.7 + 1.3 * t / 50);
    // The start a = 6, b = -1 lies far from the answer, so the stage has to move. The term 0*c
    // keeps c in the formula while leaving the data without any response to it.
    Engine engine(study("*PARAM a *RANGE 0 10 *INIT 6\n*PARAM b *RANGE -5 5 *INIT -1\n*PARAM c *RANGE 0 1\n",
                        "a + b*time/50 + 0*c", kTimes, obs, 0.2, "*STAGE *LM *ITER 40 *TOLF 0\n"));
    engine.run();
    engine.writeResultTables();
    const StageResult& lm = stage(engine, "LM");
    const std::vector<Parameter>& p = engine.control.space.params;
    // lmPoint is in unit coordinates; fromUnit takes it back to the parameter's own range before
    // the comparison.
    EXPECT_NEAR(p[0].fromUnit(lm.lmPoint[0]), 3.7, 3.7e-6) << lm.text;
    EXPECT_NEAR(p[1].fromUnit(lm.lmPoint[1]), 1.3, 1.3e-6);
    // The analytic posterior of a linear model: sigma^2 (X^T X)^-1.
    Eigen::MatrixXd X(10, 2);
    // Column 0 is the derivative of Y by a, column 1 the derivative by b, so a row is 1 and t /
    // 50.
    for (int i = 0; i < 10; ++i) X.row(i) << 1, kTimes[i] / 50;
    // The factor 0.04 is the square of the sd 0.2 given to the study.
    const Eigen::MatrixXd cov = 0.04 * (X.transpose() * X).inverse();
    ASSERT_EQ(lm.lmSd.size(), 3u);
    EXPECT_NEAR(lm.lmSd[0], std::sqrt(cov(0, 0)), 1e-5 * std::sqrt(cov(0, 0)));
    EXPECT_NEAR(lm.lmSd[1], std::sqrt(cov(1, 1)), 1e-5 * std::sqrt(cov(1, 1)));
    // Entry 1 is the pair a and b: their covariance divided by the product of their two sds.
    EXPECT_NEAR(lm.lmCorrelation[1], cov(0, 1) / std::sqrt(cov(0, 0) * cov(1, 1)), 1e-5);
    EXPECT_EQ(lm.lmIdentifiable, (std::vector<bool>{true, true, false}));
    // c stays at 0.5, the middle of its range, and the text says so instead of giving an sd.
    EXPECT_NE(lm.text.find("  c                0.5          not identifiable from these data\n"),
              std::string::npos)
        << lm.text;
    const fs::path table = fs::path(engine.control.workDir) / "parameters.csv";
    EXPECT_EQ(readText(table).substr(0, readText(table).find('\n')),
              "PARAMETER,LOW,HIGH,BASE,BEST,LM_VALUE,LM_SD");
    // The cell holds words instead of a number here, so it is compared as text; std::stod would
    // throw on it.
    EXPECT_EQ(parameterRow(table, "c")["LM_SD"], "not identifiable");
    EXPECT_NEAR(std::stod(parameterRow(table, "b")["LM_SD"]), std::sqrt(cov(1, 1)), 1e-5);
    EXPECT_NE(readText(fs::path(engine.control.workDir) / "report.html")
                  .find("Parameter correlation (LM, linearised)"),
              std::string::npos);
}

TEST_F(HmStages, ParametersThatOnlyActTogetherAreNotIdentifiable) {
    // The data fix a = 2 and p + q = 0.8, but not how the sum is shared: p = 0.3, q = 0.5 fits as
    // well as p = 0.8, q = 0.
    std::vector<double> obs;
    for (const double t : kTimes) obs.push_back(2 + 0.8 * t / 50);
    Engine engine(
        study("*PARAM a *RANGE 0 10\n*PARAM p *RANGE 0 1\n*PARAM q *RANGE 0 1\n*PARAM n *VALUES 1 2 3\n",
              "a + (p + q)*time/50 + 0*n", kTimes, obs, 0.2, "*STAGE *LM *ITER 20\n"));
    engine.run();
    const StageResult& lm = stage(engine, "LM");
    EXPECT_EQ(lm.lmParams, (std::vector<std::int32_t>{0, 1, 2}));  // the discrete parameter is held
    // p and q each change the series, so a check of single sensitivities would pass them; it is
    // their identical effect that makes both unidentifiable.
    EXPECT_EQ(lm.lmIdentifiable, (std::vector<bool>{true, false, false})) << lm.text;
    // The held parameter keeps its place in lmPoint, at the base value, so the point still has one
    // entry for each of the four parameters.
    EXPECT_EQ(lm.lmPoint[3], engine.control.space.basePoint()[3]);
}

TEST_F(HmStages, EnsembleSmootherMatchesTheKalmanPosterior) {
    // Y = x1 + x2 t / 100 with standard normal priors bounded at 8 sd; the Kalman posterior mean
    // of this linear-Gaussian problem is the answer.
    const std::vector<double> times = {20, 40, 60, 80, 100};
    // The noise is a fixed list, not drawn, so the exact posterior is the same in every run. The
    // first observation is 0.8 - 0.1 + 0.3 = 1.0.
    const std::vector<double> noise = {0.3, -0.2, 0.1, 0.25, -0.4};
    std::vector<double> obs;
    for (std::size_t i = 0; i < times.size(); ++i) obs.push_back(0.8 - 0.5 * times[i] / 100 + noise[i]);
    Engine engine(
        study("*PARAM x1 *RANGE -8 8 *PRIOR *NORMAL 0 1\n*PARAM x2 *RANGE -8 8 *PRIOR *NORMAL 0 1\n",
              "x1 + x2*time/100", times, obs, 0.5, "*STAGE *ESMDA *ENSEMBLE 500\n"));
    engine.run();
    engine.writeResultTables();
    Eigen::MatrixXd G(5, 2);
    for (int i = 0; i < 5; ++i) G.row(i) << 1, times[i] / 100;
    // The identity is the inverse of the unit prior covariance, and 0.25 is the square of the sd
    // 0.5.
    const Eigen::MatrixXd cPost = (Eigen::MatrixXd::Identity(2, 2) + G.transpose() * G / 0.25).inverse();
    // The prior means are zero, so the data term alone gives the posterior mean.
    const Eigen::VectorXd mPost =
        cPost * G.transpose() * Eigen::Map<const Eigen::VectorXd>(obs.data(), 5) / 0.25;
    const fs::path table = fs::path(engine.control.workDir) / "parameters.csv";
    const StageResult& es = stage(engine, "ESMDA");
    // The study names no factors, so these are the defaults; their inverses add up to 4 * 1/4 = 1,
    // as the method requires.
    EXPECT_EQ(es.esmdaAlphas, (std::vector<double>{4, 4, 4, 4}));
    // The prior ensemble is kept along with one for each of the four updates.
    EXPECT_EQ(es.esmdaEnsembles.size(), 5u);
    for (const auto& [name, j] : std::vector<std::pair<std::string, int>>{{"x1", 0}, {"x2", 1}}) {
        std::map<std::string, std::string> row = parameterRow(table, name);
        // The ensemble is a random sample of 500, so the median may miss by 0.15 and the sd by 20
        // percent.
        EXPECT_NEAR(std::stod(row["POST_P50"]), mPost[j], 0.15) << name;
        EXPECT_NEAR(std::stod(row["POST_SD"]), std::sqrt(cPost(j, j)), 0.2 * std::sqrt(cPost(j, j))) << name;
    }
    const std::string report = readText(fs::path(engine.control.workDir) / "report.html");
    EXPECT_NE(report.find("Prior and posterior parameter distributions (ES-MDA)"), std::string::npos);
    EXPECT_NE(report.find("posterior P10-P90"), std::string::npos);
    EXPECT_NE(report.find("Inflation factors &alpha; = 4 4 4 4 ; ensemble size 500."), std::string::npos);
}

TEST_F(HmStages, EnsembleSmootherStopsWithTooFewMembers) {
    std::vector<double> obs(kTimes.size(), 1.0);
    // Two members are one short of the three an update needs, and the factors 4 and 4 give 1/4 +
    // 1/4 = 0.5, so one study brings out both messages.
    Engine engine(
        study("*PARAM x *RANGE 0 2\n", "x", kTimes, obs, 0.1, "*STAGE *ESMDA *ENSEMBLE 2 *ALPHAS 4 4\n"));
    ::testing::internal::CaptureStdout();
    engine.run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  warning: sum of 1/alpha = 0.5000 (should be 1)\n"), std::string::npos);
    const StageResult& es = stage(engine, "ESMDA");
    // The prior ensemble alone is stored, because the stage ended before its first update.
    EXPECT_EQ(es.esmdaEnsembles.size(), 1u);
    // The stop message must open the text, and the table of percentiles still follows it.
    EXPECT_EQ(es.text.rfind("  ES-MDA stopped: fewer than 3 successful members\n  x                P10 ", 0),
              0u)
        << es.text;
}

TEST_F(HmStages, ProxySearchBeatsItsInitialDesign) {
    const std::vector<double> obs = straightLine(0.3, 0.6);
    // At a = 0.3 the squared term vanishes and b = 0.6 fits exactly, so the objective can fall
    // close to zero. The start 0.9, 0.1 is well away from that.
    Engine engine(study("*PARAM a *RANGE 0 1 *INIT 0.9\n*PARAM b *RANGE 0 1 *INIT 0.1\n",
                        "a + b*time/100 + 0.3*(a - 0.3)*(a - 0.3)", kTimes, obs, 0.05,
                        "*STAGE *PROXY *RUNS 14 *BATCH 2\n"));
    ::testing::internal::CaptureStdout();
    engine.run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const StageResult& proxy = stage(engine, "PROXY");
    EXPECT_NE(proxy.text.find("  proxy quality: leave-one-out Q2 = "), std::string::npos) << proxy.text;
    EXPECT_NE(out.find("  proxy iteration: 2 points, max EI "), std::string::npos) << out;
    // Base plus a design of 2 d + 2 - 1 = 5 points, then the proxy's own points.
    double design = engine.evaluations[0].run->objective();
    for (int i = 1; i <= 5; ++i) design = std::min(design, engine.evaluations[i].run->objective());
    // The stage's 14 runs include its design: 5 design points leave 9 for the search, and the base
    // comes on top.
    EXPECT_EQ(engine.evaluations.size(), 1u + 14u);
    // Half of the best design value is a bar that the search's own points have to clear.
    EXPECT_LT(engine.best->objective(), 0.5 * design);
    // The leave-one-out check covers all 15 runs, the base included.
    EXPECT_EQ(proxy.proxyActual.size(), 15u);
    EXPECT_GT(proxy.proxyQ2, 0.5);
}

TEST_F(HmStages, SobolIndicesOfAnIgnoredParameterAreSmall) {
    const std::vector<double> obs = straightLine(0.4, 0.7);
    // The base and 24 hypercube runs give the proxy 25 training points; the 2048 samples add no
    // evaluations.
    Engine engine(study("*PARAM a *RANGE 0 1\n*PARAM b *RANGE 0 1\n*PARAM c *RANGE 0 1\n",
                        "a + b*time/100 + 0*c", kTimes, obs, 0.05,
                        "*STAGE *LHS *RUNS 24\n*STAGE *SOBOL *SAMPLES 2048\n"));
    engine.run();
    engine.writeResultTables();
    const StageResult& s = stage(engine, "SOBOL");
    ASSERT_EQ(s.sobol.size(), 2u);  // the objective, then the one series
    // Index 2 is c. An estimated index of zero can come out slightly negative, so its size is
    // compared.
    EXPECT_LT(std::abs(s.sobol[0].first[2]), 0.05) << s.text;
    EXPECT_LT(std::abs(s.sobol[0].total[2]), 0.05);
    EXPECT_GT(s.sobol[0].total[0], 0.2);
    EXPECT_NE(s.text.find("  proxy leave-one-out Q2 = "), std::string::npos);
    EXPECT_EQ(engine.evaluations.size(), 25u);  // enough training points: no design of its own
    const std::string report = readText(fs::path(engine.control.workDir) / "report.html");
    EXPECT_NE(report.find("Sobol indices of log10(objective) (proxy)"), std::string::npos);
    EXPECT_NE(report.find("Proxy leave-one-out check (log10 objective), Q2 = "), std::string::npos);
}

TEST_F(HmStages, DifferentialEvolutionAndSwarmStartFromTheBestEarlierRuns) {
    const std::vector<double> obs = straightLine(0.3, 0.6);
    Engine engine(study("*PARAM a *RANGE 0 1\n*PARAM b *RANGE 0 1\n", "a + b*time/100", kTimes, obs, 0.05,
                        "*STAGE *LHS *RUNS 8\n*STAGE *LHS *RUNS 4\n*STAGE *DE *POP 8 *RUNS 16\n"
                        "*STAGE *PSO *POP 8 *RUNS 16\n*STAGE *CMAES *RUNS 18\n"));
    engine.run();
    // The second LHS repeats no point; each optimiser's first three points are the three best
    // distinct runs before it.
    for (const std::string word : {"DE", "PSO"}) {
        const StageResult& s = stage(engine, word);
        std::vector<const Evaluation*> earlier;
        // Evaluations of the same point can share one run record; insert().second is true at the
        // first sight of a record, so a shared one enters the ranking once.
        std::set<const RunRecord*> seen;
        // The bound is the stage's own first evaluation, so the ranking for PSO also takes in the
        // DE runs before it.
        for (int i = 0; i < s.firstEvaluation; ++i)
            if (engine.evaluations[i].run->successful() && seen.insert(engine.evaluations[i].run).second)
                earlier.push_back(&engine.evaluations[i]);
        std::sort(earlier.begin(), earlier.end(), [](const Evaluation* x, const Evaluation* y) {
            return x->run->objective() < y->run->objective();
        });
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(engine.evaluations[s.firstEvaluation + k].point, earlier[k]->point) << word;
        // endEvaluation is one past the last, so the difference is the number of points: two
        // rounds of the population of 8.
        EXPECT_EQ(s.endEvaluation - s.firstEvaluation, 16) << word;
        EXPECT_NE(s.text.find("  stop: evaluation budget\n"), std::string::npos) << s.text;
    }
    const StageResult& cma = stage(engine, "CMAES");
    EXPECT_EQ(cma.endEvaluation - cma.firstEvaluation, 18);  // three generations of six
    EXPECT_EQ(cma.title, "CMA-ES optimisation");
}

TEST_F(HmStages, AStudyWithoutASuccessfulRunEndsItsProxyStagesAndGoesOn) {
    std::vector<double> obs(kTimes.size(), 1.0);
    // The formula uses a name the study does not define, so no evaluation succeeds and both proxy
    // stages are left without training data.
    Engine engine(study("*PARAM a *RANGE 0 1\n", "a*nothing", kTimes, obs, 0.1,
                        "*STAGE *PROXY *RUNS 6\n*STAGE *SOBOL\n*STAGE *LHS *RUNS 2\n"));
    engine.run();
    ASSERT_EQ(engine.stageResults.size(), 3u);
    EXPECT_EQ(engine.stageResults[0].text.rfind("  proxy: no successful run to fit\n", 0), 0u)
        << engine.stageResults[0].text;
    EXPECT_EQ(engine.stageResults[1].text.rfind("  sobol: no successful run to fit\n", 0), 0u);
    // The hypercube needs no fitted model, so it still evaluates its two points after the two
    // stages that gave up.
    EXPECT_EQ(engine.stageResults[2].endEvaluation - engine.stageResults[2].firstEvaluation, 2);
    EXPECT_EQ(engine.best, nullptr);
}

TEST_F(HmStages, AFixedSeedReproducesEveryStageAtAnyParallelism) {
    const std::vector<double> obs = straightLine(0.3, 0.6);
    const std::string stages =
        "*STAGE *LHS *RUNS 6\n*STAGE *PROXY *RUNS 6 *BATCH 2\n*STAGE *SOBOL *SAMPLES 256\n*STAGE *CMAES "
        "*RUNS "
        "12\n*STAGE *DE *RUNS 16\n*STAGE *PSO *RUNS 16\n*STAGE *LM *ITER 3 *TRIALS 2\n*STAGE *ESMDA "
        "*ENSEMBLE "
        "12\n";
    // Returns both tables of one complete study as a single text, so one comparison covers the
    // points, their results and the parameter summary. A different name per call keeps the input
    // files apart.
    auto tables = [&](const std::string& seed, int parallel, const std::string& name) {
        // The integer parameter n stands beside two continuous ones, so the stages' handling of
        // discrete values has to be reproducible too.
        ControlFile control =
            study("*SEED " + seed + "\n*PARAM a *RANGE 0 1\n*PARAM b *RANGE 0 1\n*PARAM n *INTEGER 1 4\n",
                  "a + b*time/100 + 0.01*n", kTimes, obs, 0.05, stages, name);
        // Has to be set before the control file is moved into the engine, since control is not to
        // be used after that.
        control.parallel = parallel;
        Engine engine(std::move(control));
        ::testing::internal::CaptureStdout();
        engine.run();
        ::testing::internal::GetCapturedStdout();
        engine.writeResultTables();
        return readText(fs::path(engine.control.workDir) / "evaluations.csv") +
               readText(fs::path(engine.control.workDir) / "parameters.csv");
    };
    const std::string first = tables("11", 1, "one");
    EXPECT_EQ(tables("11", 1, "again"), first);
    // Four workers can finish their runs in another order than one does; equal text shows that
    // neither the points nor the tables depend on it.
    EXPECT_EQ(tables("11", 4, "four"), first);
    // Another seed must change the text, or the equalities above would also hold for stages that
    // ignore the seed.
    EXPECT_NE(tables("12", 4, "other"), first);
}

}  // namespace
}  // namespace zan::hm

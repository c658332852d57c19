// A run's summary scored against the observations: interpolation, weights and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hm/records.hpp"

namespace zan::hm {
namespace {

MatchItem observed(const std::string& name, std::vector<double> times, std::vector<double> values,
                   std::vector<double> sd, double weight = 1.0) {
    MatchItem m;
    m.name = name;
    m.times = std::move(times);
    m.observed = std::move(values);
    m.sd = std::move(sd);
    m.weight = weight;
    return m;
}

Table summary(std::vector<std::string> names, std::vector<std::vector<double>> columns) {
    Table t;
    t.names = std::move(names);
    t.columns = std::move(columns);
    return t;
}

TEST(HmMisfit, WeightsCountByObjective) {
    const Table run = summary({"TIME", "A", "B"}, {{0, 10}, {1, 1}, {2, 2}});
    Observations obs;
    // A misses by 1 sd at both times (mean square 1), B by 2 sd (mean square 4).
    obs.items = {observed("A", {0, 10}, {0, 0}, {1, 1}, 1.0), observed("B", {0}, {0}, {1}, 3.0)};
    Misfit normalized = obs.misfit(run);
    ASSERT_TRUE(normalized.ok) << normalized.message;
    EXPECT_DOUBLE_EQ(normalized.objective, 0.25 * 1.0 + 0.75 * 4.0);
    EXPECT_EQ(normalized.seriesMse, (std::vector<double>{1.0, 4.0}));
    EXPECT_EQ(normalized.simulated, (std::vector<double>{1, 1, 2}));
    obs.objective = Observations::Objective::SumSq;
    const Misfit sumSq = obs.misfit(run);
    EXPECT_DOUBLE_EQ(sumSq.objective, 1.0 * 2.0 + 3.0 * 4.0);
    // The objective is the sum of the squared residuals in both forms.
    for (const Misfit& m : {normalized, sumSq}) {
        double squares = 0.0;
        for (const double r : m.residuals) squares += r * r;
        EXPECT_NEAR(squares, m.objective, 1e-12);
    }
}

TEST(HmMisfit, InterpolatesInsideTheRunAndFailsAfterItsEnd) {
    const Table run = summary({"TIME", "Q"}, {{1, 10, 10, 100}, {5, 20, 30, 120}});
    struct Case {
        double t;
        double expected;  // NaN: the run ended before t
    };
    const std::vector<Case> cases = {
        {0, 5},                    // before the first row: the first row's value
        {5.5, 12.5},               // linear between the rows at 1 and 10
        {10, 30},                  // equal times bracketing t: the later row
        {55, 75},                  // between the rows at 10 (30) and 100 (120)
        {100, 120},                // at the last time
        {100 * (1 + 1e-13), 120},  // within the tolerance after the last time
        {101, NAN},
    };
    for (const Case& c : cases) {
        Observations obs;
        obs.items = {observed("q", {c.t}, {0}, {1})};
        const Misfit m = obs.misfit(run);
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(m.ok);
            EXPECT_EQ(m.message, "run ended before t = 101.000000 d (q)");
            EXPECT_EQ(m.objective, INFINITY);
        } else {
            ASSERT_TRUE(m.ok) << c.t << ": " << m.message;
            EXPECT_DOUBLE_EQ(m.simulated.at(0), c.expected) << c.t;
        }
    }
}

TEST(HmMisfit, NaNColumnsReadZeroWhileNaNExpressionsEndTheMisfit) {
    const Table run = summary({"DAYS", "WOR:P1", "WWR:P1"}, {{0, 10}, {NAN, 3}, {0, 1}});
    Observations column;
    column.items = {observed("WOR:P1", {0}, {0}, {1})};
    const Misfit direct = column.misfit(run);
    ASSERT_TRUE(direct.ok);
    EXPECT_EQ(direct.simulated.at(0), 0.0);

    auto withExpr = [](const std::string& text, double t) {
        MatchItem m = observed("WCT", {t}, {0}, {1});
        m.hasExpr = true;
        m.expr = Expression::parse(text);
        return m;
    };
    Observations ratio;
    ratio.items = {withExpr("WWR:P1/(WOR:P1+WWR:P1)", 0)};  // 0 / (0 + 0) at t = 0
    EXPECT_EQ(ratio.misfit(run).message, "run ended before t = 0.000000 d (WCT)");
    ratio.items = {withExpr("WWR:P1/(WOR:P1+WWR:P1)", 10)};
    EXPECT_DOUBLE_EQ(ratio.misfit(run).simulated.at(0), 0.25);
    ratio.items = {withExpr("time * 2", 10)};  // no TIME column: the time column
    EXPECT_EQ(ratio.misfit(run).simulated.at(0), 20.0);
    ratio.items = {withExpr("wor:p1 + FGPR", 10)};
    EXPECT_EQ(ratio.misfit(run).message, "*EXPR of WCT: summary has no column FGPR");
}

TEST(HmMisfit, ReportsMissingDataInTheRecord) {
    Observations obs;
    obs.items = {observed("X", {0}, {0}, {1})};
    EXPECT_EQ(obs.misfit(Table{}).message, "empty summary");
    EXPECT_EQ(obs.misfit(summary({"T"}, {{}})).message, "empty summary");
    const Misfit missing = obs.misfit(summary({"T", "Y"}, {{0}, {1}}));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, "summary has no column X");
    EXPECT_EQ(missing.objective, INFINITY);
    const Misfit none = Observations().misfit(summary({"T"}, {{0}}));
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.objective, 0.0);
}

}  // namespace
}  // namespace zan::hm

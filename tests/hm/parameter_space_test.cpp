// The parameter space: unit coordinates of every kind, prior quantiles and the named values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "hm/records.hpp"
#include "support/error_of.hpp"

namespace zan::hm {
namespace {

using Kind = Parameter::Kind;
using Prior = Parameter::Prior;

// Builds a parameter with the fixed name "P" and only its kind, bounds and log flag set. Every
// other field, the prior included, keeps the default of Parameter, so a test that needs a name, a
// prior or a list of entries sets it afterwards.
Parameter bounded(Kind kind, double low, double high, bool log = false) {
    Parameter p;
    p.name = "P";
    p.kind = kind;
    p.low = low;
    p.high = high;
    p.log = log;
    return p;
}

// The bounds 0 and 1 only fill the arguments of bounded. The entries alone decide the values: a
// list of 10, 20, 30 reads back 20 at coordinate 0.5, although 20 lies outside those bounds.
Parameter listed(std::vector<double> values) {
    Parameter p = bounded(Kind::Values, 0, 1);
    p.values = std::move(values);
    return p;
}

// A choice has no number of its own, so its value is its position in the list counted from 1: with
// three labels, the last one reads back as 3.0.
Parameter choices(std::vector<std::string> labels) {
    Parameter p = bounded(Kind::Choices, 0, 1);
    p.choices = std::move(labels);
    return p;
}

// Discrete kinds split the unit interval into equal cells, one per level, and toUnit returns the
// centre of a cell, (k + 0.5) / n for level k counted from 0. Continuous ranges map their bounds
// to 0 and 1 instead.
TEST(HmParamSpace, MapsValuesAndUnitCoordinatesOfEveryKind) {
    const Parameter range = bounded(Kind::Range, 10, 20);
    // Values and coordinates outside the range are held at the nearest bound in both directions,
    // so 5 maps to 0 and the coordinate -0.2 maps back to 10.
    EXPECT_EQ(range.toUnit(5), 0.0);
    EXPECT_EQ(range.toUnit(25), 1.0);
    EXPECT_EQ(range.fromUnit(-0.2), 10.0);
    EXPECT_EQ(range.fromUnit(0.5), 15.0);
    // A continuous range passes NaN through, while the integer kind further down turns it into a
    // level.
    EXPECT_TRUE(std::isnan(range.fromUnit(NAN)));
    // Zero levels marks a continuous parameter.
    EXPECT_EQ(range.levelCount(), 0);

    const Parameter logRange = bounded(Kind::Range, 1, 100, true);
    ParamSpace logSpace;
    logSpace.params = {logRange};
    // The base point is in unit coordinates, not in values: 0.5 here stands for 10, the geometric
    // middle of 1 and 100, because the log flag makes the coordinate linear in the logarithm.
    EXPECT_EQ(logSpace.basePoint(), std::vector<double>{0.5});
    EXPECT_NEAR(logRange.fromUnit(0.5), 10.0, 1e-12);
    EXPECT_NEAR(logRange.toUnit(10), 0.5, 1e-15);

    const Parameter five = bounded(Kind::Integer, 1, 5);
    EXPECT_EQ(five.levelCount(), 5);
    // Level 3 is the third of five, so its centre is (2 + 0.5) / 5 = 0.5.
    EXPECT_EQ(five.toUnit(3), 0.5);
    EXPECT_EQ(five.fromUnit(0.999), 5.0);
    // The coordinate 1 times five levels gives 5, one past the last index, so the top edge has to
    // be folded into the last cell.
    EXPECT_EQ(five.fromUnit(1), 5.0);
    // 7 is above the upper bound and lands on the centre of the last cell, 4.5 / 5 = 0.9, not on
    // 1.
    EXPECT_EQ(five.toUnit(7), 0.9);
    EXPECT_EQ(five.toUnit(NAN), 0.1);  // a NaN value or coordinate reads as the first level
    EXPECT_EQ(five.fromUnit(NAN), 1.0);
    ParamSpace four;
    four.params = {bounded(Kind::Integer, 1, 4)};
    // With an even number of levels the middle of the interval is a cell boundary: 0.5 x 4 = 2 is
    // the index of the third level, whose value is 3.
    EXPECT_EQ(four.params[0].fromUnit(four.basePoint()[0]), 3.0);  // the upper of the middle levels

    const Parameter values = listed({10, 20, 30});
    // 15 is equally far from 10 and 20. The first entry wins, and the centre of its cell is 0.5 /
    // 3 = 1/6.
    EXPECT_DOUBLE_EQ(values.toUnit(15), 1.0 / 6.0);  // a tie keeps the earlier entry
    EXPECT_EQ(values.fromUnit(0.5), 20.0);
    EXPECT_EQ(values.textAt(0.9), "30");

    const Parameter labels = choices({"low", "mid", "high"});
    EXPECT_EQ(labels.toUnit(2), 0.5);
    EXPECT_EQ(labels.textAt(0.99), "high");
    EXPECT_EQ(labels.fromUnit(0.99), 3.0);
    // The text of a continuous value carries six significant digits: 10 + 10/3 prints as 13.3333.
    EXPECT_EQ(range.textAt(1.0 / 3.0), "13.3333");
}

// Snapping may move a coordinate but must not change the value it decodes to, which the loop
// checks for each parameter.
TEST(HmParamSpace, SnapsDiscreteCoordinatesToLevelCentres) {
    ParamSpace space;
    space.params = {bounded(Kind::Range, 0, 1), bounded(Kind::Integer, 0, 3), choices({"a", "b"})};
    const std::vector<double> point = {1.5, 0.3, -1};
    const std::vector<double> snapped = space.snap(point);
    // The range coordinate 1.5 is only clamped. For four integer levels 0.3 x 4 = 1.2 falls in
    // cell 1, centre 1.5 / 4 = 0.375. For two choices -1 falls in cell 0, centre 0.25.
    EXPECT_EQ(snapped, (std::vector<double>{1.0, 0.375, 0.25}));
    for (std::size_t i = 0; i < space.params.size(); ++i)
        EXPECT_EQ(space.params[i].fromUnit(snapped[i]), space.params[i].fromUnit(point[i]));
}

TEST(HmParamSpace, NamedValuesIncludeDerivedQuantitiesInOrder) {
    ParamSpace space;
    space.params = {bounded(Kind::Range, 0, 10), choices({"a", "b", "c"})};
    space.params[0].name = "kmult";
    space.params[1].name = "Model";
    // The names differ in case from the parameters on purpose: lookup ignores case, and the
    // results are keyed in upper case. The second expression uses the first, so the order of the
    // list matters.
    space.derived = {{"Twice", Expression::parse("KMULT*2")}, {"more", Expression::parse("twice + model")}};
    const auto named = space.values({0.5, 0.9});
    EXPECT_EQ(named.at("KMULT"), 5.0);
    // A choice enters expressions as its number: 0.9 x 3 = 2.7 falls in the third cell, giving 3,
    // and so "more" is 10 + 3 = 13.
    EXPECT_EQ(named.at("MODEL"), 3.0);
    EXPECT_EQ(named.at("TWICE"), 10.0);
    EXPECT_EQ(named.at("MORE"), 13.0);
    // A derived quantity sees only those listed before it, so a forward reference is an unknown
    // name even though it is defined next.
    space.derived = {{"early", Expression::parse("late + 1")}, {"late", Expression::parse("1")}};
    EXPECT_EQ(zan::testing::errorOf([&] { space.values({0.5, 0.5}); }), "*DERIVED early: unknown name late");
}

TEST(HmParamSpace, NormalQuantileMatchesScipyNdtri) {
    // Rows from tests/hm/quantile_rows.py: scipy.special.ndtri.
    const std::vector<std::pair<double, double>> rows = {
        {1e-300, -37.0470962993612},
        {1e-200, -30.20559417957964},
        {1e-100, -21.273453560965322},
        {1e-50, -14.933337534788487},
        {1e-20, -9.262340089798409},
        {1e-10, -6.361340902404056},
        {1e-05, -4.264890793922825},
        {0.001, -3.090232306167813},
        {0.02, -2.053748910631823},
        {0.02425, -1.972961051311885},
        {0.1, -1.2815515655446004},
        {0.3, -0.5244005127080409},
        {0.5, 0.0},
        {0.7, 0.5244005127080407},
        {0.9, 1.2815515655446004},
        {0.975, 1.959963984540054},
        {0.97575, 1.972961051311885},
        {0.99, 2.3263478740408408},
        {0.999999, 4.753424308817087},
        {0.9999999999, 6.361340889697422},
        {0.9999999999999999, 8.209536151601387},
    };
    // The tolerance is relative, so it shrinks to zero at p = 0.5 and the result there must be
    // exactly 0; that is why the comparison admits equality. Upper tail rows are not exact mirrors
    // of the lower ones, since a literal such as 0.9999999999 is rounded before the quantile is
    // taken.
    for (const auto& [p, x] : rows) EXPECT_LE(std::fabs(normalQuantile(p) - x), 1e-14 * std::fabs(x)) << p;
    EXPECT_EQ(normalQuantile(0.975), 1.959963984540054);
    EXPECT_EQ(normalQuantile(0), -INFINITY);
    EXPECT_EQ(normalQuantile(1), INFINITY);
    EXPECT_TRUE(std::isnan(normalQuantile(NAN)));
}

TEST(HmParamSpace, PriorQuantilesMatchScipyStats) {
    // Goes from probability to unit coordinate to value, so each row tests the prior and the range
    // mapping together.
    auto quantile = [](const Parameter& p, double probability) {
        return p.fromUnit(p.unitAtPriorQuantile(probability));
    };
    // The error is relative to the expected value b, so the order of the arguments matters and an
    // expected 0 would demand an exact match.
    auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fabs(b); };
    struct Row {
        Prior prior;
        double low, high, a, b, p, x;  // a: mean, median or mode; b: sd or sd of ln
    };
    // Rows from tests/hm/quantile_rows.py: scipy.stats truncnorm.ppf, lognorm.ppf and triang.ppf.
    const std::vector<Row> rows = {
        {Prior::Normal, 0.0, 1.0, 0.5, 0.2, 0.001, 0.010546979787692645},
        {Prior::Normal, 0.0, 1.0, 0.5, 0.2, 0.1, 0.24925141726596373},
        {Prior::Normal, 0.0, 1.0, 0.5, 0.2, 0.25, 0.367049767898305},
        {Prior::Normal, 0.0, 1.0, 0.5, 0.2, 0.5, 0.5},
        {Prior::Normal, 0.0, 1.0, 0.5, 0.2, 0.8, 0.6656773180461047},
        {Prior::Normal, 0.0, 1.0, 0.5, 0.2, 0.999, 0.9894530202123063},
        {Prior::Normal, 10.0, 20.0, 12.0, 5.0, 0.001, 10.008151989814218},
        {Prior::Normal, 10.0, 20.0, 12.0, 5.0, 0.1, 10.793231581323177},
        {Prior::Normal, 10.0, 20.0, 12.0, 5.0, 0.25, 11.933996942235122},
        {Prior::Normal, 10.0, 20.0, 12.0, 5.0, 0.5, 13.857796254654556},
        {Prior::Normal, 10.0, 20.0, 12.0, 5.0, 0.8, 16.674425046605606},
        {Prior::Normal, 10.0, 20.0, 12.0, 5.0, 0.999, 19.97304210533077},
        {Prior::Normal, -3.0, 1.0, 0.0, 1.0, 0.001, -2.849428436326444},
        {Prior::Normal, -3.0, 1.0, 0.0, 1.0, 0.1, -1.3699619946790391},
        {Prior::Normal, -3.0, 1.0, 0.0, 1.0, 0.25, -0.8017506335960102},
        {Prior::Normal, -3.0, 1.0, 0.0, 1.0, 0.5, -0.19844789960344744},
        {Prior::Normal, -3.0, 1.0, 0.0, 1.0, 0.8, 0.4491708040312901},
        {Prior::Normal, -3.0, 1.0, 0.0, 1.0, 0.999, 0.9965345316775356},
        {Prior::LogNormal, 1.0, 100.0, 10.0, 1.0, 0.001, 1.034006937909033},
        {Prior::LogNormal, 1.0, 100.0, 10.0, 1.0, 0.1, 2.909998377527457},
        {Prior::LogNormal, 1.0, 100.0, 10.0, 1.0, 0.25, 5.179771216313887},
        {Prior::LogNormal, 1.0, 100.0, 10.0, 1.0, 0.5, 9.999999999999998},
        {Prior::LogNormal, 1.0, 100.0, 10.0, 1.0, 0.8, 22.68250725859452},
        {Prior::LogNormal, 1.0, 100.0, 10.0, 1.0, 0.999, 96.71114992924471},
        {Prior::LogNormal, 0.5, 4.0, 2.0, 0.3, 0.001, 0.7908200321471837},
        {Prior::LogNormal, 0.5, 4.0, 2.0, 0.3, 0.1, 1.359198009156212},
        {Prior::LogNormal, 0.5, 4.0, 2.0, 0.3, 0.25, 1.6295974078226565},
        {Prior::LogNormal, 0.5, 4.0, 2.0, 0.3, 0.5, 1.9921729495230447},
        {Prior::LogNormal, 0.5, 4.0, 2.0, 0.3, 0.8, 2.5518059986765116},
        {Prior::LogNormal, 0.5, 4.0, 2.0, 0.3, 0.999, 3.958941087183445},
        {Prior::Triangular, 0.0, 1.0, 0.3, 0.0, 0.001, 0.017320508075688773},
        {Prior::Triangular, 0.0, 1.0, 0.3, 0.0, 0.1, 0.17320508075688773},
        {Prior::Triangular, 0.0, 1.0, 0.3, 0.0, 0.25, 0.27386127875258304},
        {Prior::Triangular, 0.0, 1.0, 0.3, 0.0, 0.5, 0.4083920216900384},
        {Prior::Triangular, 0.0, 1.0, 0.3, 0.0, 0.8, 0.625834261322606},
        {Prior::Triangular, 0.0, 1.0, 0.3, 0.0, 0.999, 0.9735424868893541},
        {Prior::Triangular, 2.0, 5.0, 5.0, 0.0, 0.001, 2.094868329805051},
        {Prior::Triangular, 2.0, 5.0, 5.0, 0.0, 0.1, 2.948683298050514},
        {Prior::Triangular, 2.0, 5.0, 5.0, 0.0, 0.25, 3.5},
        {Prior::Triangular, 2.0, 5.0, 5.0, 0.0, 0.5, 4.121320343559643},
        {Prior::Triangular, 2.0, 5.0, 5.0, 0.0, 0.8, 4.683281572999748},
        {Prior::Triangular, 2.0, 5.0, 5.0, 0.0, 0.999, 4.998499624812383},
        {Prior::Triangular, -1.0, 1.0, -1.0, 0.0, 0.001, -0.9989997498749219},
        {Prior::Triangular, -1.0, 1.0, -1.0, 0.0, 0.1, -0.8973665961010275},
        {Prior::Triangular, -1.0, 1.0, -1.0, 0.0, 0.25, -0.7320508075688772},
        {Prior::Triangular, -1.0, 1.0, -1.0, 0.0, 0.5, -0.41421356237309515},
        {Prior::Triangular, -1.0, 1.0, -1.0, 0.0, 0.8, 0.10557280900008426},
        {Prior::Triangular, -1.0, 1.0, -1.0, 0.0, 0.999, 0.9367544467966324},
    };
    // Normal and lognormal priors are cut to the range and rescaled. For mean 12 and sd 5 on 10 to
    // 20, the bounds have probabilities 0.3446 and 0.9452, so the median sits at their middle,
    // 0.6449, or 12 + 0.3716 x 5 = 13.858, above the mean.
    for (const Row& r : rows) {
        Parameter p = bounded(Kind::Range, r.low, r.high);
        p.prior = r.prior;
        p.priorA = r.a;
        p.priorB = r.b;
        EXPECT_TRUE(close(quantile(p, r.p), r.x)) << static_cast<int>(r.prior) << " " << r.low << " "
                                                  << r.high << " " << r.p << ": " << quantile(p, r.p);
    }
    // A mode below the range is taken at its lower bound; a normal prior centred in a linear
    // range is symmetric in unit coordinates.
    Parameter below = bounded(Kind::Range, 0, 1);
    below.prior = Prior::Triangular;
    below.priorA = -5;
    // With the mode moved to 0 the density falls linearly to 1, so the distribution is 1 - (1 -
    // x)^2, which reaches 0.75 at x = 0.5.
    EXPECT_DOUBLE_EQ(quantile(below, 0.75), 0.5);
    Parameter centred = bounded(Kind::Range, 0, 1);
    centred.prior = Prior::Normal;
    centred.priorA = 0.5;
    centred.priorB = 0.3;
    EXPECT_DOUBLE_EQ(centred.unitAtPriorQuantile(0.5), 0.5);
    // The bounds lie equally far from the mean, so truncation keeps the symmetry and the two
    // coordinates mirror each other about 0.5.
    EXPECT_DOUBLE_EQ(centred.unitAtPriorQuantile(0.1) + centred.unitAtPriorQuantile(0.9), 1.0);
    // Discrete kinds and uniform priors are uniform in unit coordinates.
    EXPECT_EQ(listed({1, 2}).unitAtPriorQuantile(0.3), 0.3);
    // On a log range this means uniform in the logarithm of the value, not in the value itself.
    EXPECT_EQ(bounded(Kind::Range, 1, 100, true).unitAtPriorQuantile(0.3), 0.3);
}

}  // namespace
}  // namespace zan::hm

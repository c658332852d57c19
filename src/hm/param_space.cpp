/*
 * Maps between the values of study parameters and the unit coordinates in [0, 1] in which points
 * are held. A Parameter converts one coordinate both ways, treating a discrete kind as equal
 * slices of the unit interval, and finds the coordinate of a prior quantile through
 * normalQuantile. ParamSpace applies this to a whole point: basePoint builds one, snap moves it
 * onto level centres, and values turns it into named numbers and then evaluates the derived
 * expressions on them.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "hm/records.hpp"
#include "hm/text.hpp"

namespace zan::hm {
namespace {

using Kind = Parameter::Kind;
using Prior = Parameter::Prior;

// Clamped to [0, 1]; NaN passes through.
double clampUnit(double u) {
    return u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
}

// Nearest integer, halves away from zero.
double nint(double x) {
    return std::round(x);
}

// The standard normal distribution function. Going through erfc keeps a small lower tail accurate,
// where 0.5 * (1 + erf) would cancel to 0.
double phi(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The level k = floor(L u) of a unit coordinate, limited to [0, L - 1].
int levelAt(double u, int levels) {
    // At u = 1 the product is L itself, one past the last level, so the clamp below is needed:
    // with 4 levels, floor(4) = 4 becomes 3.
    double k = std::floor(levels * clampUnit(u));
    if (std::isnan(k)) k = 0.0;  // a NaN coordinate of a discrete parameter reads as its first level
    return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(levels - 1)));
}

// The half step keeps the way back through levelAt clear of rounding at a slice edge: level 2 of 4
// gives 0.625, and floor(4 * 0.625) is 2 again.
double centre(int k, int levels) {
    return (k + 0.5) / levels;
}

}  // namespace

// An Integer range includes both ends, so 2 to 5 has 4 levels. The 0 of a Range tells snap that
// the coordinate is continuous.
int Parameter::levelCount() const {
    switch (kind) {
        case Kind::Integer:
            return static_cast<int>(nint(high - low)) + 1;
        case Kind::Values:
            return static_cast<int>(values.size());
        case Kind::Choices:
            return static_cast<int>(choices.size());
        default:
            return 0;
    }
}

// Values outside the range land on the nearest end. With `log` set, low and high must be positive,
// since their logarithms set the scale.
double Parameter::toUnit(double v) const {
    const int levels = levelCount();
    switch (kind) {
        case Kind::Range:
            if (log) return clampUnit((std::log(v) - std::log(low)) / (std::log(high) - std::log(low)));
            return clampUnit((v - low) / (high - low));
        case Kind::Integer:
        case Kind::Choices: {
            // Choices are numbered from 1 and levels from 0, so choice 1 is level 0.
            double k = nint(kind == Kind::Integer ? v - low : v - 1.0);
            if (std::isnan(k)) k = 0.0;  // as a NaN coordinate: the first level
            return centre(static_cast<int>(std::clamp(k, 0.0, static_cast<double>(levels - 1))), levels);
        }
        case Kind::Values: {
            std::size_t best = 0;
            // The strict comparison gives a tie to the earlier value, and a NaN `v`, for which it
            // never holds, to the first.
            for (std::size_t k = 1; k < values.size(); ++k)
                if (std::fabs(values[k] - v) < std::fabs(values[best] - v)) best = k;
            return centre(static_cast<int>(best), levels);
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double Parameter::fromUnit(double unit) const {
    const double u = clampUnit(unit);
    switch (kind) {
        case Kind::Range:
            // Interpolates the logarithms, so the middle of 1 to 100 is 10.
            if (log) return std::exp(std::log(low) + (std::log(high) - std::log(low)) * u);
            return low + (high - low) * u;
        case Kind::Integer:
            return low + levelAt(u, levelCount());
        case Kind::Values:
            return values[static_cast<std::size_t>(levelAt(u, levelCount()))];
        case Kind::Choices:
            return levelAt(u, levelCount()) + 1.0;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

std::string Parameter::textAt(double unit) const {
    if (kind == Kind::Choices) return choices[static_cast<std::size_t>(levelAt(unit, levelCount()))];
    return formatNumber("%.6g", fromUnit(unit));
}

// Discrete kinds and the Uniform prior take p itself as the coordinate. For a Range with `log`
// set, that makes Uniform mean uniform in the logarithm.
double Parameter::unitAtPriorQuantile(double probability) const {
    const double p = clampUnit(probability);
    if (kind != Kind::Range || prior == Prior::Uniform) return p;
    double x = 0.0;
    if (prior == Prior::Normal || prior == Prior::LogNormal) {
        const bool logNormal = prior == Prior::LogNormal;
        const double m = logNormal ? std::log(priorA) : priorA;
        const double s = priorB;
        const double fa = phi(((logNormal ? std::log(low) : low) - m) / s);
        const double fb = phi(((logNormal ? std::log(high) : high) - m) / s);
        // Truncates the prior by spreading p between the probabilities of the two bounds. For a
        // standard normal cut to start at 0 with a far upper bound, p = 0.5 becomes 0.75, so x is
        // about 0.674 and not 0.
        x = m + s * normalQuantile(fa + p * (fb - fa));
        if (logNormal) x = std::exp(x);
    } else {
        const double a = low, b = high, c = std::clamp(priorA, low, high);
        // Inverts the two parabolic halves of the triangular distribution function, split at the
        // mode c. With bounds 0 and 10 and mode 5, p = 0.125 gives sqrt(0.125 * 10 * 5) = 2.5.
        x = p < (c - a) / (b - a) ? a + std::sqrt(p * (b - a) * (c - a))
                                  : b - std::sqrt((1.0 - p) * (b - a) * (b - c));
    }
    return toUnit(x);
}

double normalQuantile(double p) {
    if (std::isnan(p)) return p;
    if (p <= 0.0) return -std::numeric_limits<double>::infinity();
    if (p >= 1.0) return std::numeric_limits<double>::infinity();
    // P. J. Acklam, "An algorithm for computing the inverse normal cumulative distribution
    // function" (2003): the published coefficients of the rational approximations.
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double pLow = 0.02425, pHigh = 1.0 - pLow;
    auto tail = [&](double q) {
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    };
    double x;
    if (p < pLow) {
        x = tail(std::sqrt(-2.0 * std::log(p)));
    } else if (p <= pHigh) {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
    } else {
        x = -tail(std::sqrt(-2.0 * std::log1p(-p)));
    }
    // Three Halley steps on Phi(x) - p, each side computed without cancellation in its tail.
    for (int step = 0; step < 3; ++step) {
        const double e = x > 0.0 ? (1.0 - p) - 0.5 * std::erfc(x / std::sqrt(2.0))
                                 : 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
        const double density = std::exp(-x * x / 2.0) / std::sqrt(2.0 * M_PI);
        // A density that underflows to 0 far out in a tail would make the division below infinite
        // or NaN, so x stays as it is.
        if (!(density > 0.0)) break;
        const double w = e / density;
        // The second derivative of Phi is -x times the density, which gives Halley's correction
        // this form.
        x = x - w / (1.0 + x * w / 2.0);
    }
    return x;
}

int ParamSpace::indexOf(const std::string& name) const {
    const std::string wanted = upperCase(name);
    for (std::size_t i = 0; i < params.size(); ++i)
        if (upperCase(params[i].name) == wanted) return static_cast<int>(i);
    return -1;
}

// The point is not snapped: a discrete parameter with 4 levels and no initial value gets 0.5,
// which reads as level 2 but is not its centre 0.625.
std::vector<double> ParamSpace::basePoint() const {
    std::vector<double> point;
    for (const Parameter& p : params)
        point.push_back(p.hasInit ? p.toUnit(p.init) : p.unitAtPriorQuantile(0.5));
    return point;
}

// After this, all coordinates within one level are the same number, while a Range is only clamped.
// Coordinates beyond the last parameter are left alone.
std::vector<double> ParamSpace::snap(std::vector<double> unit) const {
    for (std::size_t i = 0; i < unit.size() && i < params.size(); ++i) {
        unit[i] = clampUnit(unit[i]);
        const int levels = params[i].levelCount();
        if (levels > 0) unit[i] = centre(levelAt(unit[i], levels), levels);
    }
    return unit;
}

std::map<std::string, double> ParamSpace::values(const std::vector<double>& unit) const {
    if (unit.size() != params.size())
        throw std::runtime_error("a point of " + std::to_string(unit.size()) + " coordinates for " +
                                 std::to_string(params.size()) + " parameters");
    std::map<std::string, double> named;
    for (std::size_t i = 0; i < params.size(); ++i)
        named[upperCase(params[i].name)] = params[i].fromUnit(unit[i]);
    // Runs in the order of `derived`, each result joining `named` at once. An expression can
    // therefore use parameters and quantities above it, while a name first defined further down
    // throws.
    for (const Derived& d : derived) {
        const double value = d.expr.eval(d.expr.root, [&](const std::string& name) {
            const auto it = named.find(upperCase(name));
            if (it == named.end()) throw std::runtime_error("*DERIVED " + d.name + ": unknown name " + name);
            return it->second;
        });
        named[upperCase(d.name)] = value;
    }
    return named;
}

}  // namespace zan::hm

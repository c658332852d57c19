#pragma once
// Closed-form solutions that simulation runs are measured against: the exponential integral E1 of
// the line-source drawdown, and the Buckley-Leverett profile of a waterflood with Corey relative
// permeabilities (the Welge tangent and the rarefaction behind it).
#include <cmath>

namespace zan::testing {

// E1(x) = integral from x to infinity of exp(-t) / t dt, for x > 0: the power series below 1, the
// continued fraction above (both to about 1e-15).
inline double exponentialIntegralE1(double x) {
    constexpr double kEulerGamma = 0.5772156649015329;
    if (x < 1.0) {
        double sum = -kEulerGamma - std::log(x);
        double term = 1.0;  // (-x)^k / k!
        for (int k = 1; k < 200; ++k) {
            term *= -x / k;
            sum -= term / k;
            if (std::fabs(term / k) < 1e-17 * std::fabs(sum)) break;
        }
        return sum;
    }
    // Modified Lentz evaluation of exp(-x) / (x + 1 - 1 / (x + 3 - 4 / (x + 5 - ...))).
    constexpr double kTiny = 1e-300;
    double b = x + 1.0;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < 500; ++i) {
        const double a = -static_cast<double>(i) * i;
        b += 2.0;
        d = 1.0 / (a * d + b);
        c = b + a / c;
        const double delta = c * d;
        h *= delta;
        if (std::fabs(delta - 1.0) < 1e-16) break;
    }
    return h * std::exp(-x);
}

// Water displacing oil along a line with krw = Sw^nw, kro = (1 - Sw)^no (no connate water, no
// residual oil), no capillary pressure and no gravity. Positions are in the similarity variable
// xi = (x / L) / (injected pore volumes): water of saturation S travels at xi = f'(S).
struct CoreyBuckleyLeverett {
    double nw = 2.0;
    double no = 2.0;
    double waterViscosity = 1.0;
    double oilViscosity = 1.0;

    // The water fractional flow f(S) and its derivative.
    double fractionalFlow(double s) const {
        const double w = std::pow(s, nw) / waterViscosity, o = std::pow(1.0 - s, no) / oilViscosity;
        return w / (w + o);
    }
    double fractionalFlowSlope(double s) const {
        const double w = std::pow(s, nw) / waterViscosity, o = std::pow(1.0 - s, no) / oilViscosity;
        const double dw = nw * std::pow(s, nw - 1.0) / waterViscosity;
        const double dox = -no * std::pow(1.0 - s, no - 1.0) / oilViscosity;
        return (dw * o - w * dox) / ((w + o) * (w + o));
    }

    // The front saturation, where the tangent from (0, 0) touches f: S f'(S) = f(S). Below it
    // S f' - f grows from 0 while f is convex, then falls to -1 at S = 1, so it has one root above
    // the inflection, found by bisection.
    double frontSaturation() const {
        double lo = 1e-6, hi = 1.0;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (mid * fractionalFlowSlope(mid) - fractionalFlow(mid) > 0.0 ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
    double frontPosition() const { return fractionalFlowSlope(frontSaturation()); }

    // The saturation at xi: the rarefaction f'(S) = xi behind the front (f' falls from the front to
    // S = 1), none ahead of it.
    double saturation(double xi) const {
        const double front = frontSaturation();
        if (xi >= fractionalFlowSlope(front)) return 0.0;
        double lo = front, hi = 1.0;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (fractionalFlowSlope(mid) > xi ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }

    // The mean saturation over [xi0, xi1] (0 <= xi0 < xi1), exactly: behind the front,
    // integral S dxi = [xi S] - integral xi dS = [xi S - f(S)], since xi = f'(S) there.
    double meanSaturation(double xi0, double xi1) const {
        const double end = std::fmin(xi1, frontPosition());
        if (end <= xi0) return 0.0;
        const auto primitive = [this](double xi, double s) { return xi * s - fractionalFlow(s); };
        const double s1 = end < frontPosition() ? saturation(end) : frontSaturation();
        return (primitive(end, s1) - primitive(xi0, saturation(xi0))) / (xi1 - xi0);
    }
};

}  // namespace zan::testing

#include "model/msw_segments.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include <Eigen/Dense>

#include "core/well_spec.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

constexpr double kLaminarLimit = 2000.0;
constexpr double kTurbulentLimit = 4000.0;
constexpr double kLaminarFactor = 0.008;  // Fanning factor where the blend starts

// Haaland's Fanning friction factor for relative roughness term r = (e / D) / 3.7.
double haaland(double r, double term) {
    const double x = -3.6 * std::log10(term + std::pow(r, 1.1111111111111112));
    return 1.0 / (x * x);
}

// I - C diag(s) of n connections.
Eigen::MatrixXd headMatrix(const std::vector<double>& coupling, const std::vector<double>& s) {
    const auto n = static_cast<Eigen::Index>(s.size());
    Eigen::MatrixXd a = Eigen::MatrixXd::Identity(n, n);
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j)
            a(i, j) -= coupling[static_cast<std::size_t>(i * n + j)] * s[static_cast<std::size_t>(j)];
    return a;
}

// LU solve with partial pivoting; false when a pivot vanishes or the result is not finite.
bool solveChecked(const Eigen::MatrixXd& a, const Eigen::MatrixXd& rhs, Eigen::MatrixXd& x) {
    if (!a.allFinite() || !rhs.allFinite()) return false;
    const Eigen::PartialPivLU<Eigen::MatrixXd> lu(a);
    const Eigen::MatrixXd& u = lu.matrixLU();
    for (Eigen::Index i = 0; i < u.rows(); ++i)
        if (u(i, i) == 0.0) return false;
    x = lu.solve(rhs);
    return x.allFinite();
}

bool onPath(const std::vector<std::int32_t>& path, std::int32_t seg) {
    return std::find(path.begin(), path.end(), seg) != path.end();
}

}  // namespace

double frictionPressureDrop(double L, double D, double A, double e, double rho, double w, double mu) {
    const double re = std::fabs(D * w / (A * mu));
    if (re < kLaminarLimit) return 32.0 * mu * L * std::fabs(w) / (A * D * D * rho);
    const double r = (e / D) / 3.7;
    double f = 0.0;
    if (re > kTurbulentLimit) {
        f = haaland(r, 6.9 / re);
    } else {
        const double fT = haaland(r, 6.9 / kTurbulentLimit);
        f = kLaminarFactor + (fT - kLaminarFactor) * (re - kLaminarLimit) / (kTurbulentLimit - kLaminarLimit);
    }
    return 2.0 * f * L * w * w / (A * A * D * rho);
}

void aicdMixture(const SegmentDevice& device, const std::array<double, 3>& fractions,
                 const std::array<double, 3>& densities, const std::array<double, 3>& viscosities,
                 double& rho, double& mu) {
    double r = 0.0, m = 0.0;
    for (std::size_t p = 0; p < 3; ++p) {
        if (!(fractions[p] > 0.0)) continue;
        r += std::pow(fractions[p], device.densityExponents[p]) * densities[p];
        m += std::pow(fractions[p], device.viscosityExponents[p]) * viscosities[p];
    }
    if (r > 0.0 && m > 0.0) {
        rho = r;
        mu = m;
    }
}

DeviceDrop devicePressureDrop(const SegmentDevice& device, double w, double rho, double mu,
                              double rhoDevice) {
    DeviceDrop drop;
    if (device.kind == SegmentDeviceKind::AutonomousIcd) {
        const double r = rhoDevice > 0.0 ? rhoDevice : rho;
        const double c = device.strength * r * r / device.calibrationDensity *
                         std::pow(device.calibrationViscosity / mu, device.viscosityExponent);
        const double perMass = device.rateScale / rho;  // local volume rate through the device per kg/s
        const double x = device.rateExponent;
        const double q = std::fabs(w) * perMass;
        drop.dp = std::copysign(c * std::pow(q, x), w);
        // At no flow an exponent below 1 has no finite slope: the slope at a tiny rate stands in.
        drop.dpDw = c * x * std::pow(std::max(q, 1e-12), x - 1.0) * perMass;
        return drop;
    }
    if (device.kind == SegmentDeviceKind::SpiralIcd) {
        const double k = device.strength * std::pow(rho / device.calibrationDensity, 0.75) *
                         std::pow(mu / device.calibrationViscosity, 0.25) * device.rateScale *
                         device.rateScale / (rho * rho);
        drop.dp = k * w * std::fabs(w);
        drop.dpDw = 2.0 * k * std::fabs(w);
        return drop;
    }
    if (device.kind != SegmentDeviceKind::Valve) return drop;
    // Constriction: rho v^2 / (2 Cv^2) with v = w / (rho A), signed as the flow.
    const double cva = device.flowCoefficient * device.area;
    const double k = 1.0 / (2.0 * rho * cva * cva);
    drop.dp = k * w * std::fabs(w);
    drop.dpDw = 2.0 * k * std::fabs(w);
    // Friction of the valve's pipe.
    const auto friction = [&](double x) {
        const double f = frictionPressureDrop(device.pipeLength, device.pipeDiameter, device.pipeArea,
                                              device.pipeRoughness, rho, x, mu);
        return x >= 0.0 ? f : -f;
    };
    const double h = std::max(0.001, std::fabs(w)) * 1e-6;
    drop.dp += friction(w);
    drop.dpDw += (friction(w + h) - friction(w - h)) / (2.0 * h);
    return drop;
}

double icdMixtureViscosity(const SegmentDevice& device, const std::array<double, 3>& fractions,
                           const std::array<double, 3>& viscosities, double fallback) {
    const double liquid = fractions[0] + fractions[1];
    if (!(liquid > 0.0)) return fractions[2] > 0.0 ? viscosities[2] : fallback;
    const double ratioLimit = device.maxViscosityRatio;
    const auto waterInOil = [&](double water) {
        const double ratio = std::pow(1.0 - 0.8415 / 0.7480 * water, -2.5);
        return viscosities[1] * (ratio > 0.0 && ratio <= ratioLimit ? ratio : ratioLimit);
    };
    const auto oilInWater = [&](double water) {
        const double ratio = std::pow(1.0 - 0.6019 / 0.6410 * (1.0 - water), -2.5);
        return viscosities[0] * (ratio > 0.0 && ratio <= ratioLimit ? ratio : ratioLimit);
    };
    const double water = fractions[0] / liquid;
    const double start = device.criticalWaterCut - 0.5 * device.transitionWidth;
    const double end = device.criticalWaterCut + 0.5 * device.transitionWidth;
    double emulsion = 0.0;
    if (water <= start)
        emulsion = waterInOil(water);
    else if (water >= end)
        emulsion = oilInWater(water);
    else
        emulsion = (waterInOil(start) * (end - water) + oilInWater(end) * (water - start)) / (end - start);
    return liquid * emulsion + fractions[2] * viscosities[2];
}

std::vector<std::int32_t> segmentPath(const Well& well, std::int32_t seg) {
    std::vector<std::int32_t> path;
    const auto n = static_cast<std::int32_t>(well.segments.size());
    // The outlet chain of a valid tree ends at the top segment within n steps.
    while (seg > 0 && seg < n && static_cast<std::int32_t>(path.size()) < n) {
        path.push_back(seg);
        seg = well.segments[static_cast<std::size_t>(seg)].outlet;
    }
    return path;
}

double segmentPathCoupling(const Well& well, const std::vector<std::int32_t>& a,
                           const std::vector<std::int32_t>& b) {
    double c = 0.0;
    for (std::int32_t s : a) {
        if (!onPath(b, s)) continue;
        const WellSegment& seg = well.segments[static_cast<std::size_t>(s)];
        c -= seg.dpDw;
        const std::size_t n = std::min(seg.inlets.size(), seg.dpDwInlets.size());
        for (std::size_t i = 0; i < n; ++i)
            if (onPath(b, seg.inlets[i])) c += seg.dpDwInlets[i];
    }
    return c;
}

double updateConnectionHeads(const std::vector<double>& coupling, const std::vector<double>& s,
                             const std::vector<double>& y, const std::vector<bool>& onSegment,
                             std::vector<double>& heads) {
    const Eigen::MatrixXd a = headMatrix(coupling, s);
    const auto n = static_cast<std::size_t>(a.rows());
    std::vector<double> rows(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            rows[i * n + j] = a(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
    return solveHeadUpdate(rows, y, onSegment, heads);
}

double solveHeadUpdate(const std::vector<double>& a, const std::vector<double>& y,
                       const std::vector<bool>& onSegment, std::vector<double>& heads) {
    const auto n = static_cast<Eigen::Index>(y.size());
    Eigen::MatrixXd matrix(n, n), rhs(n, 1), delta;
    for (Eigen::Index i = 0; i < n; ++i) {
        rhs(i, 0) = onSegment[static_cast<std::size_t>(i)] ? y[static_cast<std::size_t>(i)] : 0.0;
        for (Eigen::Index j = 0; j < n; ++j) matrix(i, j) = a[static_cast<std::size_t>(i * n + j)];
    }
    if (!solveChecked(matrix, rhs, delta)) return std::numeric_limits<double>::quiet_NaN();
    double change = 0.0;
    for (Eigen::Index i = 0; i < n; ++i) {
        if (!onSegment[static_cast<std::size_t>(i)]) continue;
        heads[static_cast<std::size_t>(i)] += delta(i, 0);
        change = std::max(change, std::fabs(delta(i, 0)));
    }
    return change;
}

std::vector<double> headSensitivities(const std::vector<double>& coupling, const std::vector<double>& v) {
    const auto n = static_cast<Eigen::Index>(v.size());
    Eigen::MatrixXd c(n, n), m;
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j) c(i, j) = coupling[static_cast<std::size_t>(i * n + j)];
    std::vector<double> out(static_cast<std::size_t>(n * n), 0.0);
    if (!solveChecked(headMatrix(coupling, v), c, m)) return out;
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j) out[static_cast<std::size_t>(i * n + j)] = m(i, j);
    return out;
}

bool solveSquare(const std::vector<double>& a, std::size_t m, std::vector<double>& b, std::size_t columns) {
    if (a.size() != m * m || b.size() != m * columns) return false;
    const auto n = static_cast<Eigen::Index>(m);
    const auto k = static_cast<Eigen::Index>(columns);
    Eigen::MatrixXd matrix(n, n), rhs(n, k), x;
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = 0; j < n; ++j) matrix(i, j) = a[static_cast<std::size_t>(i * n + j)];
        for (Eigen::Index j = 0; j < k; ++j) rhs(i, j) = b[static_cast<std::size_t>(i * k + j)];
    }
    if (!solveChecked(matrix, rhs, x)) return false;
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < k; ++j) b[static_cast<std::size_t>(i * k + j)] = x(i, j);
    return true;
}

}  // namespace zan

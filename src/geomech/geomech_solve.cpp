// The displacement solve of the geomechanics solver and the per-cell strain, stress and
// failure-index results.
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "geomech/geomech_solver.hpp"
#include "geomech/hex_element.hpp"

namespace zan::geomech {
namespace {

NodeBlock gatherDisplacements(const std::vector<double>& u, const HexElement& e) {
    NodeBlock x;
    for (int n = 0; n < 8; ++n)
        for (int c = 0; c < 3; ++c) x[n][c] = u[3 * static_cast<std::size_t>(e.node[n]) + c];
    return x;
}

double largestDownward(const std::vector<std::int32_t>& list, const std::vector<double>& u) {
    double largest = 0.0;
    for (const std::int32_t n : list) largest = std::max(largest, u[3 * static_cast<std::size_t>(n) + 2]);
    return largest;
}

}  // namespace

void GeomechSolver::solve(const std::vector<double>& pressureChange) {
    if (!factor) throw std::runtime_error("*GEOMECH: displacement solve before set-up");
    const std::size_t ndof = displacement.size();
    Eigen::VectorXd rhs = Eigen::Map<const Eigen::VectorXd>(load.data(), static_cast<Eigen::Index>(ndof));
    ElementMatrix ke;
    ElementVector q;
    for (const HexElement& e : elements) {
        if (e.cell < 0 || e.biot == 0.0) continue;
        const double v = e.biot * pressureChange.at(static_cast<std::size_t>(e.cell));
        if (v == 0.0) continue;
        hexStiffness(elementPositions(nodes, e), e.youngModulus, e.poissonRatio, ke, q);
        for (int r = 0; r < 24; ++r) rhs[3 * e.node[r / 3] + r % 3] += v * q[r];
    }
    for (std::size_t d = 0; d < ndof; ++d)
        if (tiedTo[d] >= 0) {
            rhs[tiedTo[d]] += rhs[static_cast<Eigen::Index>(d)];
            rhs[static_cast<Eigen::Index>(d)] = 0.0;
        }
    for (std::size_t d = 0; d < ndof; ++d)
        if (fixedDof[d]) rhs[static_cast<Eigen::Index>(d)] = 0.0;

    Eigen::VectorXd u;
    if (iterative) {
        const Eigen::VectorXd guess = Eigen::Map<const Eigen::VectorXd>(displacement.data(), rhs.size());
        u = factor->cg.solveWithGuess(rhs, guess);
    } else {
        u = factor->ldlt.solve(rhs);
    }
    if (!u.allFinite())
        throw std::runtime_error("*GEOMECH: displacement solve failed (non-finite displacement)");
    // An iteration-limited solve gives finite but wrong displacements: refuse it.
    if (iterative && factor->cg.info() != Eigen::Success) {
        char text[160];
        std::snprintf(text, sizeof text, " (relative residual %.3g after %ld conjugate-gradient iterations)",
                      factor->cg.error(), static_cast<long>(factor->cg.iterations()));
        throw std::runtime_error(std::string("*GEOMECH: displacement solve failed") + text);
    }
    displacement.assign(u.data(), u.data() + u.size());
    for (std::size_t d = 0; d < ndof; ++d)
        if (tiedTo[d] >= 0) displacement[d] = displacement[static_cast<std::size_t>(tiedTo[d])];
    lastPressureChange = pressureChange;

    const double phi = spec.frictionAngle * 3.141592653589793 / 180.0;
    for (const HexElement& e : elements) {
        if (e.cell < 0) continue;
        const auto c = static_cast<std::size_t>(e.cell);
        const double dp = pressureChange.at(c);
        const NodeBlock du = gatherDisplacements(displacement, e);
        const StrainVector eps = hexStress(elementPositions(nodes, e), du);
        volumetricStrain[c] = eps[0] + eps[1] + eps[2];
        std::array<double, 3> mean{};
        for (int n = 0; n < 8; ++n)
            for (int k = 0; k < 3; ++k) mean[k] += du[n][k] / 8.0;
        cellDisplacement[c] = mean;

        const double nu = e.poissonRatio;
        const double lambda = e.youngModulus * nu / ((1.0 + nu) * (1.0 - 2.0 * nu));
        const double shear = e.youngModulus / (2.0 * (1.0 + nu));
        const double trace = lambda * (eps[0] + eps[1] + eps[2]);
        std::array<double, 6> s = {trace + 2.0 * shear * eps[0] - e.biot * dp,
                                   trace + 2.0 * shear * eps[1] - e.biot * dp,
                                   trace + 2.0 * shear * eps[2] - e.biot * dp,
                                   shear * eps[3],
                                   shear * eps[4],
                                   shear * eps[5]};
        if (spec.stressGradient > 0.0) {
            const double p0 = referencePressure.at(c);
            const double sv0 = -spec.stressGradient * depth.at(c);
            const double sh0 = spec.horizontalStressRatio * (sv0 + e.biot * p0) - e.biot * p0;
            s[0] += sh0;
            s[1] += sh0;
            s[2] += sv0;
            const double pore = e.biot * (p0 + dp);
            Eigen::Matrix3d effective;
            effective << s[0] + pore, s[3], s[5], s[3], s[1] + pore, s[4], s[5], s[4], s[2] + pore;
            const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(effective, Eigen::EigenvaluesOnly);
            const double s1 = eigen.eigenvalues()[0];
            const double s3 = eigen.eigenvalues()[2];
            const double strength = spec.cohesion * std::cos(phi) - 0.5 * (s1 + s3) * std::sin(phi);
            failureIndex[c] = strength > 0.0 ? 0.5 * (s3 - s1) / strength : 1000.0;
        }
        cellStress[c] = s;
    }
    surfaceSubsidence = largestDownward(surfaceNodes, displacement);
    reservoirSubsidence = largestDownward(reservoirTopNodes, displacement);
}

}  // namespace zan::geomech

#include "geomech/hex_element.hpp"

#include <cmath>
#include <stdexcept>

namespace zan::geomech {
namespace {

// Strain-displacement matrix of one Gauss point, kept as the Cartesian derivatives of the eight
// shape functions, and the point's weight |det J|.
struct GaussPoint {
    std::array<std::array<double, 3>, 8> dN{};
    double weight = 0.0;
};

GaussPoint evaluatePoint(const NodeBlock& x, int point) {
    const double g = 1.0 / std::sqrt(3.0);
    const double xi[3] = {(point & 1) ? g : -g, ((point >> 1) & 1) ? g : -g, ((point >> 2) & 1) ? g : -g};
    std::array<std::array<double, 3>, 8> dRef{};
    for (int n = 0; n < 8; ++n) {
        const double r[3] = {(n & 1) ? 1.0 : -1.0, ((n >> 1) & 1) ? 1.0 : -1.0, ((n >> 2) & 1) ? 1.0 : -1.0};
        const double f[3] = {1.0 + r[0] * xi[0], 1.0 + r[1] * xi[1], 1.0 + r[2] * xi[2]};
        dRef[n] = {r[0] * f[1] * f[2] / 8.0, r[1] * f[0] * f[2] / 8.0, r[2] * f[0] * f[1] / 8.0};
    }
    double j[3][3] = {};  // rows x, y, z; columns xi, eta, zeta
    for (int n = 0; n < 8; ++n)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) j[a][b] += x[n][a] * dRef[n][b];
    const double det = j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) -
                       j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
                       j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
    if (!(std::abs(det) >= 1e-300)) throw std::runtime_error("geomech: degenerate element");
    // inv = adj(J) / det; the Cartesian derivatives are J^-T times the reference ones.
    double inv[3][3];
    inv[0][0] = (j[1][1] * j[2][2] - j[1][2] * j[2][1]) / det;
    inv[0][1] = (j[0][2] * j[2][1] - j[0][1] * j[2][2]) / det;
    inv[0][2] = (j[0][1] * j[1][2] - j[0][2] * j[1][1]) / det;
    inv[1][0] = (j[1][2] * j[2][0] - j[1][0] * j[2][2]) / det;
    inv[1][1] = (j[0][0] * j[2][2] - j[0][2] * j[2][0]) / det;
    inv[1][2] = (j[0][2] * j[1][0] - j[0][0] * j[1][2]) / det;
    inv[2][0] = (j[1][0] * j[2][1] - j[1][1] * j[2][0]) / det;
    inv[2][1] = (j[0][1] * j[2][0] - j[0][0] * j[2][1]) / det;
    inv[2][2] = (j[0][0] * j[1][1] - j[0][1] * j[1][0]) / det;
    GaussPoint gp;
    for (int n = 0; n < 8; ++n)
        for (int a = 0; a < 3; ++a)
            gp.dN[n][a] = inv[0][a] * dRef[n][0] + inv[1][a] * dRef[n][1] + inv[2][a] * dRef[n][2];
    gp.weight = std::abs(det);
    return gp;
}

// Row `row` of B at local degree of freedom 3n + c.
double bEntry(const GaussPoint& gp, int row, int n, int c) {
    const auto& d = gp.dN[n];
    switch (row) {
        case 0:
            return c == 0 ? d[0] : 0.0;
        case 1:
            return c == 1 ? d[1] : 0.0;
        case 2:
            return c == 2 ? d[2] : 0.0;
        case 3:
            return c == 0 ? d[1] : (c == 1 ? d[0] : 0.0);
        case 4:
            return c == 1 ? d[2] : (c == 2 ? d[1] : 0.0);
        default:
            return c == 0 ? d[2] : (c == 2 ? d[0] : 0.0);
    }
}

}  // namespace

double hexStiffness(const NodeBlock& positions, double youngModulus, double poissonRatio, ElementMatrix& ke,
                    ElementVector& q) {
    ke.fill(0.0);
    q.fill(0.0);
    const double lambda = youngModulus * poissonRatio / ((1.0 + poissonRatio) * (1.0 - 2.0 * poissonRatio));
    const double shear = youngModulus / (2.0 * (1.0 + poissonRatio));
    double d[6][6] = {};
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) d[a][b] = lambda;
        d[a][a] = lambda + 2.0 * shear;
        d[a + 3][a + 3] = shear;
    }
    double volume = 0.0;
    for (int point = 0; point < 8; ++point) {
        const GaussPoint gp = evaluatePoint(positions, point);
        double b[6][24];
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 24; ++col) b[row][col] = bEntry(gp, row, col / 3, col % 3);
        double db[6][24];
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 24; ++col) {
                double s = 0.0;
                for (int k = 0; k < 6; ++k) s += d[row][k] * b[k][col];
                db[row][col] = s;
            }
        for (int r = 0; r < 24; ++r) {
            for (int c = 0; c < 24; ++c) {
                double s = 0.0;
                for (int k = 0; k < 6; ++k) s += b[k][r] * db[k][c];
                ke[24 * r + c] += gp.weight * s;
            }
            q[r] += gp.weight * (b[0][r] + b[1][r] + b[2][r]);
        }
        volume += gp.weight;
    }
    return volume;
}

StrainVector hexStress(const NodeBlock& positions, const NodeBlock& displacements) {
    StrainVector strain{};
    double volume = 0.0;
    for (int point = 0; point < 8; ++point) {
        const GaussPoint gp = evaluatePoint(positions, point);
        for (int row = 0; row < 6; ++row) {
            double s = 0.0;
            for (int n = 0; n < 8; ++n)
                for (int c = 0; c < 3; ++c) s += bEntry(gp, row, n, c) * displacements[n][c];
            strain[row] += gp.weight * s;
        }
        volume += gp.weight;
    }
    for (double& s : strain) s /= volume;
    return strain;
}

}  // namespace zan::geomech

#include "geomech/hex_element.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using zan::geomech::ElementMatrix;
using zan::geomech::ElementVector;
using zan::geomech::hexStiffness;
using zan::geomech::hexStress;
using zan::geomech::NodeBlock;

namespace {

NodeBlock unitCube() {
    NodeBlock x;
    for (int n = 0; n < 8; ++n) x[n] = {double(n & 1), double((n >> 1) & 1), double((n >> 2) & 1)};
    return x;
}

}  // namespace

TEST(HexStiffness, UnitCubeHasUnitVolumeBalancedRowsAndQuarterCouplings) {
    ElementMatrix ke;
    ElementVector q;
    const double volume = hexStiffness(unitCube(), 1.0, 0.0, ke, q);
    EXPECT_NEAR(volume, 1.0, 1e-14);
    for (int r = 0; r < 24; ++r) {
        double rowSum = 0.0;
        for (int c = 0; c < 24; ++c) {
            EXPECT_NEAR(ke[24 * r + c], ke[24 * c + r], 1e-14);
            rowSum += ke[24 * r + c];
        }
        EXPECT_NEAR(rowSum, 0.0, 1e-14) << "row " << r;
        const int node = r / 3;
        const int bit = (node >> (r % 3)) & 1;
        EXPECT_NEAR(q[r], bit ? 0.25 : -0.25, 1e-14) << "entry " << r;
    }
}

TEST(HexStress, LinearFieldGivesItsExactStrainOnAnyShape) {
    // u = A x + b with A symmetric: the strain is A's, engineering shears doubled.
    const double a[3][3] = {{1e-3, 2e-4, -3e-4}, {2e-4, -5e-4, 1e-4}, {-3e-4, 1e-4, 7e-4}};
    const double b[3] = {0.1, -0.2, 0.05};
    struct Shape {
        const char* name;
        NodeBlock x;
    };
    NodeBlock skewed = unitCube();
    skewed[7] = {1.3, 1.2, 1.4};
    skewed[0] = {-0.1, 0.1, -0.2};
    NodeBlock stretched = unitCube();
    for (auto& p : stretched) p = {50.0 * p[0] + 3.0 * p[2], 20.0 * p[1], 4.0 * p[2] + 0.5 * p[0]};
    NodeBlock mirrored = unitCube();
    for (auto& p : mirrored) p[2] = -p[2];
    const Shape shapes[] = {
        {"cube", unitCube()}, {"skewed", skewed}, {"stretched", stretched}, {"mirrored", mirrored}};
    for (const Shape& shape : shapes) {
        NodeBlock u;
        for (int n = 0; n < 8; ++n)
            for (int i = 0; i < 3; ++i)
                u[n][i] = a[i][0] * shape.x[n][0] + a[i][1] * shape.x[n][1] + a[i][2] * shape.x[n][2] + b[i];
        const auto eps = hexStress(shape.x, u);
        const double expected[6] = {a[0][0], a[1][1], a[2][2], 2 * a[0][1], 2 * a[1][2], 2 * a[2][0]};
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(eps[k], expected[k], 1e-15) << shape.name << " component " << k;
    }
}

TEST(HexStiffness, PlanarElementIsRefused) {
    NodeBlock flat = unitCube();
    for (auto& p : flat) p[2] = 0.0;
    ElementMatrix ke;
    ElementVector q;
    EXPECT_THROW(
        {
            try {
                hexStiffness(flat, 1e9, 0.25, ke, q);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "geomech: degenerate element");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(hexStress(flat, flat), std::runtime_error);
}

TEST(HexStiffness, ScalingByS) {
    // Volume scales with s^3, the stiffness with s and the coupling vector with s^2.
    ElementMatrix ke1, ke2;
    ElementVector q1, q2;
    NodeBlock x = unitCube();
    x[6] = {0.1, 1.2, 1.1};
    const double v1 = hexStiffness(x, 2e9, 0.3, ke1, q1);
    for (const double s : {0.01, 3.0, 250.0}) {
        NodeBlock y = x;
        for (auto& p : y)
            for (double& c : p) c *= s;
        const double v2 = hexStiffness(y, 2e9, 0.3, ke2, q2);
        EXPECT_NEAR(v2, v1 * s * s * s, 1e-12 * v2);
        for (int i = 0; i < 24 * 24; ++i) EXPECT_NEAR(ke2[i], ke1[i] * s, 1e-9 * std::abs(ke1[0] * s));
        for (int i = 0; i < 24; ++i) EXPECT_NEAR(q2[i], q1[i] * s * s, 1e-12 * s * s);
    }
}

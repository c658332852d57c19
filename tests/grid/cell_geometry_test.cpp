#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "grid/cell_geometry.hpp"
#include "grid/grid_fixtures.hpp"

namespace zan {
namespace {

void expectNear(const Vec3& p, const Vec3& q, double tol) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[a], q[a], tol) << "component " << a;
}

TEST(CellGeometry, FaceAreaVectorFlatAndWarped) {
    struct Case {
        const char* name;
        FacePoints points;
        double area;
        Vec3 vector;
        Vec3 centroid;
    };
    const Case cases[] = {
        {"flat 1 x 2 at depth 5",
         {{{0, 0, 5}, {1, 0, 5}, {1, 2, 5}, {0, 2, 5}}},
         2.0,
         {0, 0, 2},
         {0.5, 1, 5}},
        {"warped",
         {{{0, 0, 0}, {1, 0, 0.5}, {1, 1, 0}, {0, 1, 1}}},
         1.2908922926867334,
         {0.25, -0.25, 1},
         {0.48124703228267685, 0.5187529677173232, 0.38437648385866163}},
        {"degenerate (all corners equal)",
         {{{3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}}},
         0.0,
         {0, 0, 0},
         {3, 4, 5}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const FaceGeometry f = faceAreaVector(tc.points);
        EXPECT_NEAR(f.area, tc.area, 1e-14);
        expectNear(f.areaVector, tc.vector, 1e-14);
        expectNear(f.centroid, tc.centroid, 1e-14);
    }
    // On the warped face the area exceeds the length of the area vector.
    const FaceGeometry w = faceAreaVector(cases[1].points);
    EXPECT_GT(w.area, std::sqrt(0.25 * 0.25 * 2 + 1.0) + 1e-3);
}

TEST(CellGeometry, FaceTableNormalsPointAlongPositiveAxes) {
    const CellCorners cube = testing::boxes(1, 1, 1)[0];
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const FaceGeometry f = cellFace(cube, axis, side);
            Vec3 expectVec{0, 0, 0};
            expectVec[axis] = 1.0;
            Vec3 centroid{0.5, 0.5, 0.5};
            centroid[axis] = side;
            SCOPED_TRACE("axis " + std::to_string(axis) + " side " + std::to_string(side));
            EXPECT_DOUBLE_EQ(f.area, 1.0);
            expectNear(f.areaVector, expectVec, 1e-15);
            expectNear(f.centroid, centroid, 1e-15);
        }
    }
}

TEST(CellGeometry, VolumeAndCentroid) {
    CellCorners cube = testing::boxes(1, 1, 1)[0];
    CellCorners mirrored = cube;  // i sides swapped: every face orientation flips
    for (int m = 0; m < 8; m += 2) std::swap(mirrored[m], mirrored[m + 1]);
    CellCorners shifted = testing::boxes(1, 1, 1, 2.0, 3.0, 4.0)[0];
    for (Vec3& p : shifted) p = {p[0] + 10, p[1] - 5, p[2] + 1000};
    // Bottom tilted z = 1 + 0.5 x: planar faces, so the result is exact.
    const CellCorners tilted = testing::wedge(0, 1, 0, 1, 0, 0, 1, 1.5);
    // Top and bottom both dip with x (a parallelepiped): centroid = corner mean.
    const CellCorners dipping = testing::wedge(0, 1, 0, 1, 0, 0.5, 1, 1.5);
    CellCorners flat = cube;  // zero thickness
    for (int m = 4; m < 8; ++m) flat[m][2] = 0.0;

    struct Case {
        const char* name;
        CellCorners corners;
        double volume;
        Vec3 centroid;
    };
    const Case cases[] = {
        {"unit cube", cube, 1.0, {0.5, 0.5, 0.5}},
        {"mirrored corner order", mirrored, 1.0, {0.5, 0.5, 0.5}},
        {"2 x 3 x 4 box, moved", shifted, 24.0, {11, -3.5, 1002}},
        {"tilted bottom", tilted, 1.25, {(0.5 + 1.0 / 6.0) / 1.25, 0.5, 0.5 * (1 + 0.5 + 1.0 / 12.0) / 1.25}},
        {"dipping parallelepiped", dipping, 1.0, {0.5, 0.5, 0.75}},
        {"zero thickness", flat, 0.0, {0.5, 0.5, 0.0}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const VolumeCentroid vc = cellVolumeCentroid(tc.corners);
        EXPECT_NEAR(vc.volume, tc.volume, 1e-13);
        expectNear(vc.centroid, tc.centroid, 1e-13);
    }
}

TEST(CellGeometry, WarpedTopFaceVolume) {
    // One top corner lowered to 0.4: the warped top is split into four triangles around its mean
    // point (0.5, 0.5, 0.1), which remove 0.25 * (0.1 + 0.5 + 0.5 + 0.1) / 3 = 0.1 of the cube. The
    // two diagonal splits would remove 0.4/3 and 0.4/6.
    CellCorners c = testing::boxes(1, 1, 1)[0];
    c[3][2] = 0.4;
    const VolumeCentroid vc = cellVolumeCentroid(c);
    EXPECT_NEAR(vc.volume, 0.9, 1e-14);
    EXPECT_GT(vc.centroid[2], 0.5);
    EXPECT_LT(vc.centroid[0], 0.5);
    EXPECT_NEAR(vc.centroid[0], vc.centroid[1], 1e-15);  // symmetric about the plane x = y
}

TEST(CellGeometry, FaceCornersFollowTable) {
    CellCorners c{};
    for (int m = 0; m < 8; ++m) c[m] = {double(m), 0, 0};
    const int expected[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 4, 5, 1},
                                {2, 6, 7, 3}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (int f = 0; f < 6; ++f) {
        const FacePoints p = faceCorners(c, f / 2, f % 2);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(p[n][0], expected[f][n]) << "face " << f;
    }
}

}  // namespace
}  // namespace zan

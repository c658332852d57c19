#pragma once
// Geometric kernels of the grid: the corners of a cell face, area, area vector and centroid of a
// four-corner face, and volume and volumetric centroid of a hexahedral cell.

#include <array>

#include "grid/grid.hpp"

namespace zan {

// Area (sum of the triangle areas), vector area and centroid of a face or piece of a face.
struct FaceGeometry {
    double area = 0.0;
    Vec3 areaVector{};
    Vec3 centroid{};
};

struct VolumeCentroid {
    double volume = 0.0;
    Vec3 centroid{};
};

using FacePoints = std::array<Vec3, 4>;

// Corner numbers of the six faces, face = 2*axis + side (side 0 low, 1 high). The right-hand rule on
// each order gives a normal along the positive axis on both the low and the high face.
inline constexpr int kFaceCornerTable[6][4] = {
    {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 4, 5, 1}, {2, 6, 7, 3}, {0, 1, 3, 2}, {4, 5, 7, 6},
};

// The four corners of the (axis, side) face of a cell, side 0 minus and 1 plus.
inline FacePoints faceCorners(const CellCorners& c, int axis, int side) {
    const int* f = kFaceCornerTable[2 * axis + side];
    return {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
}

// Area, area vector and centroid from four triangles fanned around the corner mean. On a warped face
// the area exceeds the length of the area vector.
FaceGeometry faceAreaVector(const FacePoints& p);

// Shorthand for faceAreaVector(faceCorners(c, axis, side)).
FaceGeometry cellFace(const CellCorners& c, int axis, int side);

// Volume (never negative) and volumetric centroid of a hexahedron with possibly warped faces.
VolumeCentroid cellVolumeCentroid(const CellCorners& c);

// Plain mean of the eight corners.
Vec3 cornerMean(const CellCorners& c);

}  // namespace zan

#pragma once
// Points and vectors (x, y, z; z is depth and grows downwards), the eight corners of a grid cell, and
// small inline arithmetic on them for the geometry kernels of the grid and the well paths.
#include <array>
#include <cmath>

namespace zan {

using Vec3 = std::array<double, 3>;

// Eight corner points of one cell. Corner n has bit 0 set on the +i side, bit 1 on the +j side and
// bit 2 on the bottom: 0 (i-, j-, top), 1 (i+, j-, top), 2 (i-, j+, top), ... 7 (i+, j+, bottom).
using CellCorners = std::array<Vec3, 8>;

namespace vec {

inline Vec3 add(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec3 scale(const Vec3& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
inline double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm(const Vec3& a) {
    return std::sqrt(dot(a, a));
}
inline double distance(const Vec3& a, const Vec3& b) {
    return norm(sub(a, b));
}
inline void addTo(Vec3& acc, const Vec3& a) {
    acc[0] += a[0];
    acc[1] += a[1];
    acc[2] += a[2];
}

}  // namespace vec
}  // namespace zan

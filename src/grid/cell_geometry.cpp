#include "grid/cell_geometry.hpp"

#include "grid/vec3.hpp"

namespace zan {

using namespace vec;

FaceGeometry faceAreaVector(const FacePoints& p) {
    const Vec3 m = scale(add(add(p[0], p[1]), add(p[2], p[3])), 0.25);
    FaceGeometry out;
    Vec3 weighted{};
    for (int n = 0; n < 4; ++n) {
        const Vec3& a = p[n];
        const Vec3& q = p[(n + 1) % 4];
        const Vec3 s = scale(cross(sub(q, a), sub(m, a)), 0.5);
        const double area = norm(s);
        addTo(out.areaVector, s);
        out.area += area;
        addTo(weighted, scale(add(add(a, q), m), area / 3.0));
    }
    out.centroid = out.area > 0.0 ? scale(weighted, 1.0 / out.area) : m;
    return out;
}

FaceGeometry cellFace(const CellCorners& c, int axis, int side) {
    return faceAreaVector(faceCorners(c, axis, side));
}

VolumeCentroid cellVolumeCentroid(const CellCorners& c) {
    struct Triangle {
        Vec3 s;  // vector area, oriented like the face's total
        Vec3 g;  // centroid
    };
    std::array<Triangle, 24> tri;
    std::array<Vec3, 6> faceCentroid;
    for (int f = 0; f < 6; ++f) {
        const int* idx = kFaceCornerTable[f];
        const Vec3 m = scale(add(add(c[idx[0]], c[idx[1]]), add(c[idx[2]], c[idx[3]])), 0.25);
        Vec3 total{};
        Vec3 weighted{};
        double areaSum = 0.0;
        for (int n = 0; n < 4; ++n) {
            const Vec3& a = c[idx[n]];
            const Vec3& b = c[idx[(n + 1) % 4]];
            Triangle& t = tri[4 * f + n];
            t.s = scale(cross(sub(b, a), sub(m, a)), 0.5);
            t.g = scale(add(add(a, b), m), 1.0 / 3.0);
            const double area = norm(t.s);
            areaSum += area;
            addTo(total, t.s);
            addTo(weighted, scale(t.g, area));
        }
        // Triangles folded against the face's overall orientation count negatively.
        for (int n = 0; n < 4; ++n) {
            Triangle& t = tri[4 * f + n];
            const double d = dot(t.s, total);
            if (d < 0.0)
                t.s = scale(t.s, -1.0);
            else if (d == 0.0)
                t.s = {0.0, 0.0, 0.0};
        }
        faceCentroid[f] = areaSum > 0.0 ? scale(weighted, 1.0 / areaSum) : m;
    }
    Vec3 c0{};
    for (const Vec3& fc : faceCentroid) addTo(c0, fc);
    c0 = scale(c0, 1.0 / 6.0);

    double volume = 0.0;
    Vec3 moment{};
    for (int f = 0; f < 6; ++f) {
        const double sign = (f % 2 == 0) ? -1.0 : 1.0;  // low faces point into the cell
        for (int n = 0; n < 4; ++n) {
            const Triangle& t = tri[4 * f + n];
            const Vec3 r = sub(t.g, c0);
            const double v = sign * dot(t.s, r) / 3.0;
            volume += v;
            addTo(moment, scale(r, 0.75 * v));
        }
    }
    VolumeCentroid out;
    out.centroid = volume != 0.0 ? add(c0, scale(moment, 1.0 / volume)) : c0;
    out.volume = volume < 0.0 ? -volume : volume;
    return out;
}

Vec3 cornerMean(const CellCorners& c) {
    Vec3 s{};
    for (const Vec3& p : c) addTo(s, p);
    return scale(s, 0.125);
}

}  // namespace zan

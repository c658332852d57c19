#include "grid/face_overlaps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/cell_geometry.hpp"
#include "grid/transmissibility.hpp"
#include "grid/vec3.hpp"

namespace zan {

using namespace vec;

namespace {

std::array<double, 2> lerpXY(const Vec3& a, const Vec3& b, double z) {
    const double dz = b[2] - a[2];
    if (std::fabs(dz) < 1e-12) return {a[0], a[1]};
    const double t = (z - a[2]) / dz;
    return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
}

// Depth order that stays a strict weak ordering with NaN depths (they sort last).
bool shallower(const Vec3& a, const Vec3& b) {
    if (std::isnan(a[2])) return false;
    if (std::isnan(b[2])) return true;
    return a[2] < b[2];
}

// A point of the shared column face in face coordinates: s = 0 on pillar 1, 1 on pillar 2; z depth.
struct FacePoint {
    double s;
    double z;
};

// Convex polygon of at most kCapacity vertices; each clip adds at most one vertex per edge crossing.
struct FacePolygon {
    static constexpr int kCapacity = 64;
    std::array<FacePoint, kCapacity> v;
    int n = 0;
};

// Keeps the part of the polygon where sign * (z - (z1 + s * (z2 - z1))) >= 0: sign +1 keeps points on
// or below the edge from (0, z1) to (1, z2), sign -1 those on or above it.
void clip(const FacePolygon& in, FacePolygon& out, double z1, double z2, double sign) {
    out.n = 0;
    auto f = [&](const FacePoint& p) { return sign * (p.z - (z1 + p.s * (z2 - z1))); };
    for (int e = 0; e < in.n; ++e) {
        const FacePoint& p = in.v[e];
        const FacePoint& q = in.v[(e + 1) % in.n];
        const double fp = f(p), fq = f(q);
        const bool pin = fp >= 0.0, qin = fq >= 0.0;
        if (pin && out.n < FacePolygon::kCapacity) out.v[out.n++] = p;
        if (pin != qin && out.n < FacePolygon::kCapacity) {
            const double t = fp / (fp - fq);
            out.v[out.n++] = {p.s + t * (q.s - p.s), p.z + t * (q.z - p.z)};
        }
    }
}

// Corner numbers (top, bottom) of column A and B cells on pillars 1 and 2, per direction.
constexpr int kPillarCorners[2][4][2] = {
    {{1, 5}, {3, 7}, {0, 4}, {2, 6}},
    {{2, 6}, {3, 7}, {0, 4}, {1, 5}},
};

}  // namespace

std::array<double, 2> pillarPosition(const PillarLine& line, double z) {
    const std::vector<Vec3>& pts = line.polyline;
    if (pts.size() < 2) return lerpXY(line.top, line.bottom, z);
    std::size_t r = pts.size() - 1;
    if (!std::isnan(z)) {
        // First r >= 1 with z <= depth of point r; the last segment when there is none.
        const auto it = std::lower_bound(pts.begin() + 1, pts.end(), z,
                                         [](const Vec3& p, double depth) { return p[2] < depth; });
        if (it != pts.end()) r = static_cast<std::size_t>(it - pts.begin());
    }
    return lerpXY(pts[r - 1], pts[r], z);
}

void refinePillar(PillarLine& line, const std::vector<Vec3>& points) {
    double worst = 0.0;
    for (const Vec3& p : points) {
        const std::array<double, 2> at = pillarPosition(line, p[2]);
        const double ex = p[0] - at[0], ey = p[1] - at[1];
        const double dev = std::sqrt(ex * ex + ey * ey);
        if (dev > worst) worst = dev;
    }
    if (!(worst > 1e-9)) return;

    std::vector<Vec3> sorted(points);
    std::sort(sorted.begin(), sorted.end(), shallower);
    std::vector<Vec3> kept;
    kept.reserve(sorted.size());
    for (const Vec3& p : sorted) {
        if (kept.empty() || p[2] - kept.back()[2] > 1e-9) kept.push_back(p);
    }
    if (kept.size() > 1) line.polyline = std::move(kept);
}

void addOverlapConnections(ConnectionBuilder& builder, std::int32_t i, std::int32_t j, int direction,
                           OverlapWorkspace& work) {
    const Grid& grid = builder.grid();
    const std::int32_t nx = grid.nx, ny = grid.ny, nz = grid.nz;
    if (nz <= 0) return;
    const std::size_t layer = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    const std::size_t colA = static_cast<std::size_t>(j) * nx + i;
    const std::size_t colB = direction == 0 ? colA + 1 : colA + static_cast<std::size_t>(nx);
    const auto& pc = kPillarCorners[direction];
    const std::vector<CellCorners>& corners = grid.corners;

    // Pillars of the shared face, shaped by column A's corners only.
    work.pillar1.top = corners[colA][pc[0][0]];
    work.pillar1.bottom = corners[colA + (nz - 1) * layer][pc[0][1]];
    work.pillar2.top = corners[colA][pc[1][0]];
    work.pillar2.bottom = corners[colA + (nz - 1) * layer][pc[1][1]];
    work.pillar1.polyline.clear();
    work.pillar2.polyline.clear();
    work.points1.clear();
    work.points2.clear();
    for (std::int32_t k = 0; k < nz; ++k) {
        const CellCorners& c = corners[colA + k * layer];
        work.points1.push_back(c[pc[0][0]]);
        work.points1.push_back(c[pc[0][1]]);
        work.points2.push_back(c[pc[1][0]]);
        work.points2.push_back(c[pc[1][1]]);
    }
    refinePillar(work.pillar1, work.points1);
    refinePillar(work.pillar2, work.points2);

    // Column B's depths, and bounds that limit the layers of B worth testing against a layer of A:
    // a B layer can pass the quick test only when its shallowest top lies above A's deepest bottom
    // and its deepest bottom below A's shallowest top.
    const double inf = std::numeric_limits<double>::infinity();
    work.depthsB.resize(static_cast<std::size_t>(nz));
    work.activeB.resize(static_cast<std::size_t>(nz));
    work.prefixMaxBottom.resize(static_cast<std::size_t>(nz));
    work.suffixMinTop.resize(static_cast<std::size_t>(nz));
    for (std::int32_t k = 0; k < nz; ++k) {
        const std::size_t g = colB + k * layer;
        const CellCorners& c = corners[g];
        work.depthsB[k] = {c[pc[2][0]][2], c[pc[3][0]][2], c[pc[2][1]][2], c[pc[3][1]][2]};
        work.activeB[k] = grid.globalToActive[g] >= 0 ? 1 : 0;
    }
    double running = -inf;
    for (std::int32_t k = 0; k < nz; ++k) {
        const auto& d = work.depthsB[k];
        if (work.activeB[k]) running = std::fmax(running, std::fmax(d[2], d[3]));
        work.prefixMaxBottom[k] = running;
    }
    running = inf;
    for (std::int32_t k = nz - 1; k >= 0; --k) {
        const auto& d = work.depthsB[k];
        if (work.activeB[k]) running = std::fmin(running, std::fmin(d[0], d[1]));
        work.suffixMinTop[k] = running;
    }

    FacePolygon poly, tmp;
    std::array<Vec3, FacePolygon::kCapacity> mapped;
    for (std::int32_t ka = 0; ka < nz; ++ka) {
        const std::size_t gA = colA + ka * layer;
        if (grid.globalToActive[gA] < 0 || !builder.takesPart(ka)) continue;
        const CellCorners& cA = corners[gA];
        const double t1A = cA[pc[0][0]][2], t2A = cA[pc[1][0]][2];
        const double b1A = cA[pc[0][1]][2], b2A = cA[pc[1][1]][2];
        const double minTopA = std::fmin(t1A, t2A), maxBottomA = std::fmax(b1A, b2A);
        const auto first = std::partition_point(work.prefixMaxBottom.begin(), work.prefixMaxBottom.end(),
                                                [&](double b) { return b <= minTopA; });
        const auto last = std::partition_point(work.suffixMinTop.begin(), work.suffixMinTop.end(),
                                               [&](double t) { return t < maxBottomA; });
        const std::int32_t kbBegin = static_cast<std::int32_t>(first - work.prefixMaxBottom.begin());
        const std::int32_t kbEnd = static_cast<std::int32_t>(last - work.suffixMinTop.begin());
        if (kbBegin >= kbEnd) continue;

        const FaceGeometry faceA = cellFace(cA, direction, 1);
        for (std::int32_t kb = kbBegin; kb < kbEnd; ++kb) {
            if (!builder.sameContinuum(ka, kb) || !work.activeB[kb]) continue;
            const auto& dB = work.depthsB[kb];
            const double t1B = dB[0], t2B = dB[1], b1B = dB[2], b2B = dB[3];
            if (!((t1B < b1A || t2B < b2A) && (t1A < b1B || t2A < b2B))) continue;

            const double lo = std::min({t1A, t2A, t1B, t2B}) - 1.0;
            const double hi = std::max({b1A, b2A, b1B, b2B}) + 1.0;
            poly.v[0] = {0.0, lo};
            poly.v[1] = {1.0, lo};
            poly.v[2] = {1.0, hi};
            poly.v[3] = {0.0, hi};
            poly.n = 4;
            clip(poly, tmp, t1A, t2A, 1.0);
            if (tmp.n == 0) continue;
            clip(tmp, poly, t1B, t2B, 1.0);
            if (poly.n == 0) continue;
            clip(poly, tmp, b1A, b2A, -1.0);
            if (tmp.n == 0) continue;
            clip(tmp, poly, b1B, b2B, -1.0);
            if (poly.n < 3) continue;

            // Face coordinates to space along the two pillars.
            Vec3 mean{};
            for (int v = 0; v < poly.n; ++v) {
                const double s = poly.v[v].s, z = poly.v[v].z;
                const std::array<double, 2> p1 = pillarPosition(work.pillar1, z);
                const std::array<double, 2> p2 = pillarPosition(work.pillar2, z);
                mapped[v] = {(1.0 - s) * p1[0] + s * p2[0], (1.0 - s) * p1[1] + s * p2[1], z};
                addTo(mean, mapped[v]);
            }
            mean = scale(mean, 1.0 / poly.n);
            FaceGeometry piece;
            Vec3 weighted{};
            for (int v = 0; v < poly.n; ++v) {
                const Vec3& a = mapped[v];
                const Vec3& b = mapped[(v + 1) % poly.n];
                const Vec3 s = scale(cross(sub(mean, a), sub(b, a)), 0.5);
                const double area = norm(s);
                addTo(piece.areaVector, s);
                piece.area += area;
                addTo(weighted, scale(add(add(a, b), mean), area / 3.0));
            }
            if (!(piece.area >= 1e-10)) continue;
            piece.centroid = scale(weighted, 1.0 / piece.area);
            if (dot(piece.areaVector, faceA.areaVector) < 0.0)
                piece.areaVector = scale(piece.areaVector, -1.0);

            builder.addConnection(static_cast<std::int32_t>(gA), static_cast<std::int32_t>(colB + kb * layer),
                                  direction, piece, piece, ka != kb);
        }
    }
}

}  // namespace zan

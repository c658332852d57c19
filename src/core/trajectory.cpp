#include "core/trajectory.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <unordered_map>

namespace zan {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Corners of the six faces in cyclic order: I low, I high, J low, J high, K low, K high.
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 4, 5, 1},
                              {2, 6, 7, 3}, {0, 1, 3, 2}, {4, 5, 7, 6}};

// Mean of the four corners whose index has `bit` set (or clear).
Vec3 sideMean(const CellCorners& c, int bit, bool high) {
    Vec3 m{};
    for (int n = 0; n < 8; ++n)
        if (((n & bit) != 0) == high) vec::addTo(m, c[static_cast<std::size_t>(n)]);
    return vec::scale(m, 0.25);
}

Vec3 edge(const CellCorners& c, int bit) {
    return vec::sub(sideMean(c, bit, true), sideMean(c, bit, false));
}

Vec3 normalised(const Vec3& v) {
    const double n = vec::norm(v);
    return n > 0.0 ? vec::scale(v, 1.0 / n) : v;
}

double det3(const Vec3& a, const Vec3& b, const Vec3& c) {
    return vec::dot(a, vec::cross(b, c));
}

// The 24 triangles (two corners of a face and the face centre) that bound the cell.
struct Triangle {
    Vec3 a, b, c;
};

std::array<Triangle, 24> faceTriangles(const CellCorners& c) {
    std::array<Triangle, 24> t{};
    std::size_t k = 0;
    for (const auto& face : kFaces) {
        Vec3 centre{};
        for (int n : face) vec::addTo(centre, c[static_cast<std::size_t>(n)]);
        centre = vec::scale(centre, 0.25);
        for (int n = 0; n < 4; ++n)
            t[k++] = {c[static_cast<std::size_t>(face[n])], c[static_cast<std::size_t>(face[(n + 1) % 4])],
                      centre};
    }
    return t;
}

// Parameter t along p0 -> p1 where the segment crosses the triangle, if it does.
bool segmentHitsTriangle(const Vec3& p0, const Vec3& p1, const Triangle& tri, double& t) {
    const Vec3 dir = vec::sub(p1, p0);
    const Vec3 e1 = vec::sub(tri.b, tri.a), e2 = vec::sub(tri.c, tri.a);
    const Vec3 p = vec::cross(dir, e2);
    const double det = vec::dot(e1, p);
    const double scaleOf = std::max(1e-300, vec::norm(e1) * vec::norm(e2) * vec::norm(dir));
    if (std::fabs(det) < 1e-14 * scaleOf) return false;
    const double inv = 1.0 / det;
    const Vec3 s = vec::sub(p0, tri.a);
    const double u = vec::dot(s, p) * inv;
    if (u < -1e-10 || u > 1.0 + 1e-10) return false;
    const Vec3 q = vec::cross(s, e1);
    const double v = vec::dot(dir, q) * inv;
    if (v < -1e-10 || u + v > 1.0 + 1e-10) return false;
    t = vec::dot(e2, q) * inv;
    return t >= -1e-12 && t <= 1.0 + 1e-12;
}

// Whether the point lies in one of the 24 tetrahedra (face triangle and cell centre) of the cell.
bool insideCell(const CellCorners& c, const std::array<Triangle, 24>& triangles, const Vec3& x) {
    Vec3 centre{};
    for (const Vec3& p : c) vec::addTo(centre, p);
    centre = vec::scale(centre, 0.125);
    for (const Triangle& tri : triangles) {
        const Vec3 b = vec::sub(tri.a, centre), cc = vec::sub(tri.b, centre), d = vec::sub(tri.c, centre);
        const double det = det3(b, cc, d);
        if (std::fabs(det) < 1e-300) continue;
        const Vec3 r = vec::sub(x, centre);
        const double l1 = det3(r, cc, d) / det, l2 = det3(b, r, d) / det, l3 = det3(b, cc, r) / det;
        const double l0 = 1.0 - l1 - l2 - l3;
        if (l0 >= -1e-9 && l1 >= -1e-9 && l2 >= -1e-9 && l3 >= -1e-9) return true;
    }
    return false;
}

struct Box {
    Vec3 lo{}, hi{};
};

Box boxOf(const CellCorners& c) {
    Box b{c[0], c[0]};
    for (const Vec3& p : c)
        for (std::size_t d = 0; d < 3; ++d) {
            b.lo[d] = std::min(b.lo[d], p[d]);
            b.hi[d] = std::max(b.hi[d], p[d]);
        }
    return b;
}

bool overlaps(const Box& a, const Box& b, double tol) {
    for (std::size_t d = 0; d < 3; ++d)
        if (a.hi[d] < b.lo[d] - tol || b.hi[d] < a.lo[d] - tol) return false;
    return true;
}

double lnBounded(double r0, double rw) {
    return std::log(r0 / std::min(r0, rw));
}

}  // namespace

Vec3 Trajectory::pointAtMd(double md) const {
    if (empty()) return {0.0, 0.0, 0.0};
    const TrajectoryPoint& first = front();
    const TrajectoryPoint& last = back();
    if (md <= first.md) return {first.x, first.y, first.z};
    if (md >= last.md) return {last.x, last.y, last.z};
    const auto after =
        std::upper_bound(begin(), end(), md, [](double m, const TrajectoryPoint& p) { return m < p.md; });
    const TrajectoryPoint& b = *after;
    const TrajectoryPoint& a = *(after - 1);
    const double w = b.md > a.md ? (md - a.md) / (b.md - a.md) : 0.0;
    return {a.x + w * (b.x - a.x), a.y + w * (b.y - a.y), a.z + w * (b.z - a.z)};
}

Vec3 cellExtents(const CellCorners& c) {
    const Vec3 eI = edge(c, 1), eJ = edge(c, 2);
    return {std::hypot(eI[0], eI[1]), std::hypot(eJ[0], eJ[1]),
            sideMean(c, 4, true)[2] - sideMean(c, 4, false)[2]};
}

Vec3 projectOnCellAxes(const CellCorners& c, const Vec3& d) {
    const Vec3 eI = edge(c, 1), eJ = edge(c, 2);
    const Vec3 n = normalised(vec::cross(eI, eJ));
    const Vec3 u = normalised(vec::sub(eI, vec::cross(n, eJ)));
    const Vec3 v = normalised(vec::add(eJ, vec::cross(n, eI)));
    const double D = det3(u, v, n);
    if (std::fabs(D) < 1e-12) return {std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])};
    return {std::fabs(det3(d, v, n) / D), std::fabs(det3(u, d, n) / D), std::fabs(det3(u, v, d) / D)};
}

std::vector<TrajectoryCell> intersectTrajectory(std::int32_t ni, std::int32_t nj, std::int32_t nk,
                                                const std::vector<CellCorners>& corners,
                                                const Trajectory& trajectory, double mdFrom, double mdTo) {
    if (ni < 0 || nj < 0 || nk < 0 ||
        corners.size() !=
            static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj) * static_cast<std::size_t>(nk))
        throw std::runtime_error("intersectTrajectory: corner array size mismatch");
    std::vector<TrajectoryCell> pieces;
    const std::size_t cells = corners.size();
    std::vector<Box> boxes(cells);
    std::vector<char> thick(cells, 0);
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    bool any = false;
    for (std::size_t g = 0; g < cells; ++g) {
        const CellCorners& c = corners[g];
        boxes[g] = boxOf(c);
        double thickness = 0.0;
        for (std::size_t p = 0; p < 4; ++p) thickness += c[p + 4][2] - c[p][2];
        if (!(thickness > 1e-9)) continue;
        thick[g] = 1;
        if (!any) {
            x0 = boxes[g].lo[0], x1 = boxes[g].hi[0], y0 = boxes[g].lo[1], y1 = boxes[g].hi[1];
            any = true;
        }
        x0 = std::min(x0, boxes[g].lo[0]);
        x1 = std::max(x1, boxes[g].hi[0]);
        y0 = std::min(y0, boxes[g].lo[1]);
        y1 = std::max(y1, boxes[g].hi[1]);
    }
    if (!any || trajectory.size() < 2) return pieces;
    const double lo = std::max(trajectory.front().md, mdFrom), hi = std::min(trajectory.back().md, mdTo);
    if (lo >= hi) return pieces;

    // Buckets over the x-y range, each listing the thick cells whose box reaches into it.
    const std::int64_t bx = std::max(ni, 1), by = std::max(nj, 1);
    const double sx = (x1 - x0) / static_cast<double>(bx) + 1e-9,
                 sy = (y1 - y0) / static_cast<double>(by) + 1e-9;
    const auto bucketX = [&](double x) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((x - x0) / sx), 0, bx - 1);
    };
    const auto bucketY = [&](double y) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>((y - y0) / sy), 0, by - 1);
    };
    std::vector<std::vector<std::int32_t>> buckets(static_cast<std::size_t>(bx * by));
    for (std::size_t g = 0; g < cells; ++g) {
        if (!thick[g]) continue;
        for (std::int64_t j = bucketY(boxes[g].lo[1]); j <= bucketY(boxes[g].hi[1]); ++j)
            for (std::int64_t i = bucketX(boxes[g].lo[0]); i <= bucketX(boxes[g].hi[0]); ++i)
                buckets[static_cast<std::size_t>(j * bx + i)].push_back(static_cast<std::int32_t>(g));
    }

    std::vector<std::int64_t> examinedBy(cells, -1);
    std::unordered_map<std::int32_t, std::vector<double>> depths;
    for (std::size_t s = 0; s + 1 < trajectory.size(); ++s) {
        const double a = std::max(lo, trajectory[s].md), b = std::min(hi, trajectory[s + 1].md);
        if (a >= b) continue;
        const Vec3 p0 = trajectory.pointAtMd(a), p1 = trajectory.pointAtMd(b);
        Box seg{p0, p0};
        for (std::size_t d = 0; d < 3; ++d) {
            seg.lo[d] = std::min(p0[d], p1[d]);
            seg.hi[d] = std::max(p0[d], p1[d]);
        }
        for (std::int64_t j = bucketY(seg.lo[1] - 1e-6); j <= bucketY(seg.hi[1] + 1e-6); ++j)
            for (std::int64_t i = bucketX(seg.lo[0] - 1e-6); i <= bucketX(seg.hi[0] + 1e-6); ++i)
                for (std::int32_t g : buckets[static_cast<std::size_t>(j * bx + i)]) {
                    const auto gi = static_cast<std::size_t>(g);
                    if (examinedBy[gi] == static_cast<std::int64_t>(s)) continue;
                    examinedBy[gi] = static_cast<std::int64_t>(s);
                    if (!overlaps(boxes[gi], seg, 1e-6)) continue;
                    std::vector<double>& list = depths[g];
                    list.push_back(a);
                    list.push_back(b);
                    double t = 0.0;
                    for (const Triangle& tri : faceTriangles(corners[gi]))
                        if (segmentHitsTriangle(p0, p1, tri, t)) list.push_back(a + (b - a) * t);
                }
    }

    for (auto& [cellIndex, list] : depths) {
        const auto g = cellIndex;  // a plain variable: the piece writer below captures it
        std::sort(list.begin(), list.end());
        const double tol = std::max(std::fabs(list.back()), 1.0) * 1e-9;
        std::vector<double> kept;
        for (double m : list)
            if (kept.empty() || m - kept.back() >= tol) kept.push_back(m);
        if (kept.size() < 2) continue;
        const CellCorners& c = corners[static_cast<std::size_t>(g)];
        const auto triangles = faceTriangles(c);
        double start = -1.0, end = -1.0;  // end -1: no piece open
        const auto emit = [&] {
            if (end > start) {
                TrajectoryCell piece;
                piece.cell = g;
                piece.mdIn = start;
                piece.mdOut = end;
                piece.entry = trajectory.pointAtMd(start);
                piece.exit = trajectory.pointAtMd(end);
                piece.axisLengths = projectOnCellAxes(c, vec::sub(piece.exit, piece.entry));
                pieces.push_back(piece);
            }
            end = -1.0;
        };
        for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
            const double m0 = kept[k], m1 = kept[k + 1];
            if (m1 - m0 < 1e-9) continue;
            if (insideCell(c, triangles, trajectory.pointAtMd(0.5 * (m0 + m1)))) {
                if (end >= 0.0 && std::fabs(m0 - end) <= tol) {
                    end = m1;
                } else {
                    if (end >= 0.0) emit();
                    start = m0;
                    end = m1;
                }
            } else if (end >= 0.0) {
                emit();
            }
        }
        if (end >= 0.0) emit();
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const TrajectoryCell& a, const TrajectoryCell& b) { return a.mdIn < b.mdIn; });
    return pieces;
}

double peacemanRadius(double ka, double kb, double la, double lb) {
    if (!(ka > 0.0) || !(kb > 0.0)) return 0.0;
    const double numerator = std::sqrt(std::sqrt(kb / ka) * la * la + std::sqrt(ka / kb) * lb * lb);
    return 0.28 * numerator / (std::pow(ka / kb, 0.25) + std::pow(kb / ka, 0.25));
}

ConnectionFactor segmentConnectionFactor(const CellCorners& corners, const ConnectionFactorInput& in) {
    const Vec3 ext = cellExtents(corners);
    const double dx = ext[0], dy = ext[1], dzNet = ext[2] * in.netToGross;
    ConnectionFactor r;
    if (in.givenCF > 0.0 && in.givenKh > 0.0) {
        r.cf = in.givenCF;
        r.kh = in.givenKh;
        r.r0 = in.givenR0 > 0.0 ? in.givenR0 : in.rw * std::exp(kTwoPi * r.kh / r.cf - in.skin);
        r.valid = true;
        return r;
    }
    if (in.axisLengths != nullptr && !(in.givenCF > 0.0) && !(in.givenKh > 0.0)) {
        // One term per cell axis the piece runs along, combined as the root of the sum of squares.
        const Vec3& len = *in.axisLengths;
        struct Term {
            double k1, k2, l1, l2, along;
        };
        const Term terms[3] = {{in.ky, in.kz, dy, dzNet, len[0]},
                               {in.kz, in.kx, dzNet, dx, len[1]},
                               {in.kx, in.ky, dx, dy, len[2] * in.netToGross}};
        double cf2 = 0.0, kh2 = 0.0;
        for (const Term& t : terms) {
            if (!(t.k1 > 0.0) || !(t.k2 > 0.0)) continue;
            const double r0 = peacemanRadius(t.k1, t.k2, t.l1, t.l2);
            const double kh = std::sqrt(t.k1 * t.k2) * t.along;
            const double cf = kTwoPi * kh / (lnBounded(r0, in.rw) + in.skin);
            cf2 += cf * cf;
            kh2 += kh * kh;
        }
        r.cf = std::sqrt(cf2);
        r.kh = std::sqrt(kh2);
        r.r0 = r.cf > 0.0 ? in.rw * std::exp(kTwoPi * r.kh / r.cf - in.skin) : 0.0;
        r.valid = r.cf > 0.0;
        return r;
    }
    double k1 = in.kx, k2 = in.ky, l1 = dx, l2 = dy, along = dzNet;
    if (in.direction == 0) {
        k1 = in.ky, k2 = in.kz, l1 = dy, l2 = dzNet, along = dx;
    } else if (in.direction == 1) {
        k1 = in.kz, k2 = in.kx, l1 = dzNet, l2 = dx, along = dy;
    }
    double r0 = in.givenR0;
    if (!(r0 > 0.0)) {
        if (!(k1 > 0.0) || !(k2 > 0.0)) return ConnectionFactor{};
        r0 = peacemanRadius(k1, k2, l1, l2);
    }
    const double L = lnBounded(r0, in.rw) + in.skin;
    if (in.givenKh > 0.0) {
        r.kh = in.givenKh;
        r.cf = kTwoPi * in.givenKh / L;
    } else if (in.givenCF > 0.0) {
        r.cf = in.givenCF;
        r.kh = in.givenCF * L / kTwoPi;
    } else {
        r.kh = std::sqrt(std::max(k1 * k2, 0.0)) * along;
        r.cf = kTwoPi * r.kh / L;
    }
    r.r0 = r0;
    r.valid = true;
    return r;
}

}  // namespace zan

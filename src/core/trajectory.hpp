#pragma once
// Well paths and their intersection with the grid: a trajectory is a polyline of points sorted by
// measured depth; intersectTrajectory cuts it into the pieces inside each cell of a corner-point
// grid, and segmentConnectionFactor gives the connection factor of an ordinary perforation or of a
// trajectory piece from Peaceman's equivalent radius along each cell axis.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/vec3.hpp"

namespace zan {

// One point of a well path, in metres: grid x and y, depth z (positive down) and measured depth.
struct TrajectoryPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double md = 0.0;
};

// Points of one well path sorted by measured depth.
struct Trajectory : std::vector<TrajectoryPoint> {
    using std::vector<TrajectoryPoint>::vector;

    // Position at measured depth `md`, linear between points and held at the ends; (0, 0, 0) when
    // empty.
    Vec3 pointAtMd(double md) const;
};

// One contiguous piece of a trajectory inside one cell.
struct TrajectoryCell {
    std::int32_t cell = 0;  // global cell index i + ni (j + nj k)
    double mdIn = 0.0;      // m
    double mdOut = 0.0;     // m, > mdIn
    Vec3 entry{};
    Vec3 exit{};
    Vec3 axisLengths{};  // m, lengths of exit - entry along the cell's I, J and K axes (not negative)
};

// The pieces of `trajectory` between measured depths mdFrom and mdTo inside the cells of an
// ni x nj x nk grid (`corners` per global cell, active or not), sorted by mdIn. Cells without
// thickness are ignored. Throws "intersectTrajectory: corner array size mismatch".
std::vector<TrajectoryCell> intersectTrajectory(std::int32_t ni, std::int32_t nj, std::int32_t nk,
                                                const std::vector<CellCorners>& corners,
                                                const Trajectory& trajectory, double mdFrom, double mdTo);

// Adds the pieces of a well path (intersectTrajectory's order) to a well's completion list, one
// completion per cell: a piece in the cell of the first completion that `joins(c, i, j, k)` accepts is
// added to it by `extend(c, piece)` (its lengths summed in path order, its exit depth moved on); any
// other piece appends `start(i, j, k, piece)`.
template <class Completion, class Joins, class Extend, class Start>
void mergeTrajectoryPieces(std::int32_t ni, std::int32_t nj, const std::vector<TrajectoryCell>& pieces,
                           std::vector<Completion>& completions, Joins joins, Extend extend, Start start) {
    for (const TrajectoryCell& piece : pieces) {
        const std::int32_t i = piece.cell % ni, j = (piece.cell / ni) % nj, k = piece.cell / (ni * nj);
        const auto same = std::find_if(completions.begin(), completions.end(),
                                       [&](const Completion& c) { return joins(c, i, j, k); });
        if (same != completions.end())
            extend(*same, piece);
        else
            completions.push_back(start(i, j, k, piece));
    }
}

// Lengths (not negative) of displacement `d` along an orthonormal frame fitted to the cell's I and J
// edges and their normal; the raw components when the frame is degenerate.
Vec3 projectOnCellAxes(const CellCorners& corners, const Vec3& d);

// Horizontal lengths of the cell's mean I and J edges and its mean thickness (dx, dy, dz).
Vec3 cellExtents(const CellCorners& corners);

struct ConnectionFactorInput {
    double kx = 0.0;  // m2, along the cell's I, J and K axes
    double ky = 0.0;
    double kz = 0.0;
    double netToGross = 1.0;
    double rw = 0.0;  // m
    double skin = 0.0;
    double givenCF = -1.0;              // m3; not positive when not given
    double givenKh = -1.0;              // m3; not positive when not given
    double givenR0 = -1.0;              // m; not positive when not given
    std::int32_t direction = 2;         // 0 I, 1 J, 2 K
    const Vec3* axisLengths = nullptr;  // lengths of a trajectory piece; null for an ordinary perforation
};

struct ConnectionFactor {
    double cf = 0.0;  // m3, 2 pi kh / (ln(r0 / rw) + skin)
    double kh = 0.0;  // m3
    double r0 = 0.0;  // m
    bool valid = false;
};

// Peaceman's equivalent radius of a well perpendicular to the plane of (ka, La) and (kb, Lb); 0 when a
// permeability is not positive.
double peacemanRadius(double ka, double kb, double la, double lb);

// Connection factor of one connection in the cell with `corners`; not valid (all zero) when the
// permeabilities across the well are not positive.
ConnectionFactor segmentConnectionFactor(const CellCorners& corners, const ConnectionFactorInput& in);

}  // namespace zan

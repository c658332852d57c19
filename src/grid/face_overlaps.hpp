#pragma once
// Connections between two neighbouring columns whose layers do not line up (faults, varying
// thickness): every pair of cells whose sides of the shared column face overlap is connected
// through the overlapping piece, same-layer pairs as face neighbours and the others as
// non-neighbour connections.

#include <array>
#include <cstdint>
#include <vector>

#include "grid/grid.hpp"

namespace zan {

class ConnectionBuilder;

// A vertical edge of a column face: a straight line from top to bottom point, or a polyline sorted by
// depth when the column's corners do not lie on that line.
struct PillarLine {
    Vec3 top{};
    Vec3 bottom{};
    std::vector<Vec3> polyline;  // empty: the straight line stands for the pillar
};

// Map position (x, y) of the pillar at depth z; the end segments extend beyond the line's range.
std::array<double, 2> pillarPosition(const PillarLine& line, double z);

// Replaces the line's polyline by the points (sorted by depth, near-duplicate depths dropped) when
// some point lies off the line's present representation by more than 1e-9.
void refinePillar(PillarLine& line, const std::vector<Vec3>& points);

// Reusable buffers of the overlap search, kept across column pairs to avoid reallocations.
struct OverlapWorkspace {
    PillarLine pillar1;
    PillarLine pillar2;
    std::vector<Vec3> points1;
    std::vector<Vec3> points2;
    std::vector<std::array<double, 4>> depthsB;  // t1, t2, b1, b2 of each layer of column B
    std::vector<char> activeB;
    std::vector<double> prefixMaxBottom;
    std::vector<double> suffixMinTop;
};

// Overlap search for column A = (i, j) and its neighbour column in direction 0 (i+1, j) or 1 (i, j+1).
// Connections are appended in ascending layer of A and, per layer of A, ascending layer of B.
void addOverlapConnections(ConnectionBuilder& builder, std::int32_t i, std::int32_t j, int direction,
                           OverlapWorkspace& work);

}  // namespace zan

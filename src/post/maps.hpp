#pragma once
// Reductions of the 3D grid for drawing on a page: areal maps (one value per I-J column), vertical
// sections along a grid line or a polyline, and well logs sampled along a trajectory. Maps and
// sections use active cells selected by the mask (empty = all); NaN values are skipped.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "post/result_case.hpp"

namespace post {

enum class MapAggregation {
    SUM,
    COLUMN,
    MEAN,
    VOLUME_MEAN,
    PORV_MEAN,
    MAX,
    MIN,
    TOP,
    BOTTOM,
    THICKNESS,
    COUNT
};

MapAggregation parseMapAggregation(const std::string& word);

struct MapGrid {
    std::int32_t nx = 0, ny = 0;
    std::vector<double> values;  // nx * ny, I fastest; NaN where no cell counted
    std::vector<ColumnQuad> quads;
    std::string title;
};

struct Section {
    // Per included cell: (s, z) of bottom-start, bottom-end, top-end, top-start.
    std::vector<std::array<std::array<double, 2>, 4>> quads;
    std::vector<double> values;
    std::vector<std::int32_t> cells;
    double extent = 0.0;
    std::string axisLabel;
};

struct WellLog {
    std::vector<double> md, depth, z, values;
    std::vector<std::int32_t> cells;
    std::string property;  // left to the caller
    std::string unit;      // left to the caller
};

MapGrid arealMap(ResultCase& rc, const std::vector<double>& values, MapAggregation aggregation,
                 const std::vector<std::int32_t>& mask);
// 'J' (either case) cuts along I at row J = index; any other letter along J at column I = index.
Section ijSection(ResultCase& rc, const std::vector<double>& values, char axis, int index,
                  const std::vector<std::int32_t>& mask);
Section polylineSection(ResultCase& rc, const std::vector<double>& values,
                        const std::vector<std::array<double, 2>>& polyline, int samples,
                        const std::vector<std::int32_t>& mask);
// Two points per visited active cell: where the path enters it and where it leaves it.
WellLog sampleAlongPath(ResultCase& rc, const std::vector<std::array<double, 3>>& path,
                        const std::vector<double>& values, double spacing);

}  // namespace post

#pragma once
// Analyses over the cell arrays of a result case: cell filters into masks, statistics, histograms,
// per-region statistics, CO2 plume metrics and the cell exports. A mask has one entry per cell,
// non-zero selects; an empty mask selects every cell and empty weights mean weight 1.
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "post/result_case.hpp"

namespace post {

struct CellFilter {
    struct Box {
        std::int32_t i1 = 1, i2 = 1, j1 = 1, j2 = 1, k1 = 1, k2 = 1;  // 1-based, inclusive
        bool exclude = false;
    };
    struct Range {
        std::string property;
        double lo = 0.0, hi = 0.0;  // inclusive
        bool outside = false;
    };
    std::vector<Box> boxes;
    std::vector<Range> ranges;
    bool activeOnly = true;

    std::vector<std::int32_t> mask(ResultCase& rc, int step) const;
    std::vector<std::int32_t> lgrMask(ResultCase& rc, int step) const;
};

struct Stats {
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t count = 0;
    double min = kNaN, max = kNaN, mean = kNaN, stddev = kNaN, weightedMean = kNaN;
    double sum = 0.0, weightedSum = 0.0;
    double p10 = kNaN, p50 = kNaN, p90 = kNaN;
};

struct Histogram {
    double lo = 0.0, hi = 1.0;
    bool logScale = false;
    std::vector<double> edges;
    std::vector<double> counts;
};

Stats cellStats(const std::vector<double>& values, const std::vector<std::int32_t>& mask,
                const std::vector<double>& weights = {});
Histogram histogram(const std::vector<double>& values, const std::vector<std::int32_t>& mask, int bins,
                    double lo = Stats::kNaN, double hi = Stats::kNaN, bool logScale = false,
                    const std::vector<double>& weights = {});
std::map<int, Stats> regionStats(const std::vector<double>& values, const std::vector<double>& regions,
                                 const std::vector<std::int32_t>& mask,
                                 const std::vector<double>& weights = {});

struct PlumeMetrics {
    double time = 0.0;
    double co2Total = 0.0, co2Gas = 0.0, co2Dissolved = 0.0, co2Trapped = 0.0;
    double plumeVolume = 0.0, footprint = 0.0, maxDistance = 0.0;
    double centroidX = 0.0, centroidY = 0.0, centroidZ = 0.0;
    double plumeTop = 0.0, plumeBottom = 0.0;
    double mobileFraction = 0.0;
};

// Plume cells: active cells with SGAS > sgMin or XCO2 > xMin.
PlumeMetrics plumeMetrics(ResultCase& rc, int step, double sgMin, double xMin);

// Area of a quadrilateral given as x0, y0, ..., x3, y3 (half the absolute shoelace sum).
double quadArea(const double* xy);

using CsvColumn = std::pair<std::string, Values>;
// One row per active, selected cell: 1-based I, J, K, the centre and the column values.
void exportCellsCsv(const ResultCase& rc, const std::string& path, const std::vector<CsvColumn>& columns,
                    const std::vector<std::int32_t>& mask);
// One keyword of eight values a line (NaN written as 0), closed by a slash line.
void exportGrdecl(const ResultCase& rc, const std::string& path, const std::string& keyword,
                  const std::vector<double>& values);

}  // namespace post

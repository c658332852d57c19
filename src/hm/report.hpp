#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "hm/engine.hpp"

namespace zan::hm {

struct ChartSeries {
    std::string name;
    std::string color = "#4269d0";
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> y2;
    std::int32_t style = 0;  // 0 line, 1 points, 2 band, 3 points with error bars
    double width = 1.6;
    double opacity = 1.0;
    bool dashed = false;
    bool inLegend = true;
};

struct LineChart {
    std::string title;
    std::string xLabel;
    std::string yLabel;
    bool logY = false;
    std::int32_t width = 600;
    std::int32_t height = 330;
    double markerX = std::numeric_limits<double>::quiet_NaN();
    std::string markerLabel;
    std::vector<ChartSeries> series;
};

std::string htmlEscape(const std::string& text);
// htmlEscape plus the apostrophe, for values inside single-quoted attributes.
std::string attributeEscape(const std::string& text);
// "&ndash;" for a value that is not finite, else the printf text (at most 63 characters).
std::string formatNumber(double value, const char* format);
std::string formatShort(double value);
double niceTickStep(double range);
double quantile(std::vector<double> values, double p);

std::string svgLineChart(const LineChart& chart);
std::string svgBarChart(const std::string& title, const std::vector<std::string>& labels,
                        const std::vector<double>& valuesA, const std::string& labelA,
                        const std::vector<double>& valuesB, const std::string& labelB, bool hasBaseline,
                        double baseline);
// `matrix` is stored column by column with `rows` rows.
std::string svgHeatMap(const std::string& title, const std::vector<std::string>& labels,
                       const std::vector<double>& matrix, std::size_t rows);

// The unit of a summary column ("WOR:P1", "FPR", "FOPT") as the simulator writes it for the unit
// system that the deck's *INUNIT names (FIELD, METRIC, SI, LAB); empty when either is not known.
std::string summaryColumnUnit(const std::string& column, const std::string& deckText);

// The run's response of a match item from its summary, over the rows where the summary holds a
// value (a well's series starts at its first report, not at an invented 0); both empty when it has
// none.
void runResponse(const RunRecord* run, const MatchItem& item, std::vector<double>& times,
                 std::vector<double>& values);
// The P10-P90 band (first) and the median (last) of the runs' responses resampled onto the times
// of the first run with a response; the chart stays as it is with fewer than three responses.
void posteriorBandSeries(const std::vector<RunRecord*>& runs, const MatchItem& item, LineChart& chart);

}  // namespace zan::hm

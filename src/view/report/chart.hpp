#pragma once
// The offscreen 2-D x-y chart of the report items: curves, point sets, bars and staircases drawn
// on VTK's 2-D context, written as PNG or SVG. No VTK type is part of this interface.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "view/report/job.hpp"

namespace post {

class Chart {
  public:
    struct Series {
        std::string name;  // empty: "series N"
        std::vector<double> x, y;
        std::string kind = "line";  // "line", "points", "bar", "step"; anything else draws a line
        std::array<double, 3> color{-1.0, -1.0, -1.0};  // negative red: the palette by position
        float width = 2.0f;
        int lineStyle = 0;  // 0 solid, 1 dashed, 2 dotted, 3 dash-dot
        int marker = 0;     // 0 circle, 1 cross, 2 plus, 3 square, 4 diamond
        float markerSize = 6.0f;
        int axis = 0;  // the y axis it is read on: 0 left, 1 right (a second unit)
    };

    // The points a series is drawn through: a "step" series as its staircase, NaN pairs and, on
    // logarithmic axes, pairs not above 0 left out.
    struct Drawn {
        std::string label;
        std::string kind;  // "line", "points" or "bar"
        std::array<double, 3> color;
        std::vector<double> x, y;
        int axis = 0;
    };

    Chart();
    ~Chart();
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    void setStyle(const PlotStyle& style);
    void addSeries(const Series& series);
    // Render at width x height pixels; true when the file was written whole.
    bool savePng(const std::string& path, int width, int height);
    bool saveSvg(const std::string& path, int width, int height);

    const std::vector<Series>& series() const;
    const std::vector<Drawn>& drawn() const;
    const PlotStyle& style() const;
    // The axis range shown: fixed when both ends are numbers, else from the drawn points.
    std::array<double, 2> xRange() const;
    std::array<double, 2> yRange() const;
    // The right axis's range, from the series drawn on it; empty (a right axis is not drawn) when
    // no series is.
    std::array<double, 2> y2Range() const;
    bool hasRightAxis() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// The staircase through the points: each value holds until the next abscissa.
void stepPoints(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& sx,
                std::vector<double>& sy);

// Writes the chart as the item's figure: NN_stem.png (and NN_stem.svg at 1400 x 850 with "svg"),
// NN_stem.csv from the columns when a header is given, then the numbered figure. Throws
// "cannot write <path>" for a file that was not written; nothing is listed then.
void saveFigure(JobContext& ctx, Chart& chart, const Json& item, int number, const std::string& stem,
                const std::string& caption, const std::vector<std::vector<double>>& columns = {},
                const std::vector<std::string>& header = {});

// The CSV text of columns of different lengths: formatNumber cells, empty past a column's end.
std::string csvTable(const std::vector<std::vector<double>>& columns, const std::vector<std::string>& header);

}  // namespace post

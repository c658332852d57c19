#include <stdexcept>

#include "view/report/chart.hpp"
#include "view/report/items.hpp"

namespace post {

namespace {

// The global cell of an entry: grid indices when all three are integers inside the grid, else the
// cell holding the point (x, y, z).
int entryCell(ResultCase& rc, const Json& entry) {
    if (!entry.is_structured() || entry.size() != 3)
        throw std::runtime_error("cell must be [i, j, k] or [x, y, z]: " + entry.dump());
    const Json &a = entry[0], &b = entry[1], &c = entry[2];
    if (a.is_number_integer() && b.is_number_integer() && c.is_number_integer()) {
        const long long i = a.get<long long>(), j = b.get<long long>(), k = c.get<long long>();
        if (i >= 1 && i <= rc.nx && j >= 1 && j <= rc.ny && k >= 1 && k <= rc.nz)
            return static_cast<int>((i - 1) + rc.nx * ((j - 1) + rc.ny * (k - 1)));
    }
    const int cell = rc.findCell(a.get<double>(), b.get<double>(), c.get<double>());
    if (cell < 0) throw std::runtime_error("cell/point outside the grid: " + entry.dump());
    return cell;
}

}  // namespace

ChartFigure buildCellPlot(const JobContext& ctx, const Json& item, Chart& chart) {
    ResultCase& rc = ctx.findCaseRef(item);
    const std::string property = item.value("property", std::string("PRESSURE"));
    PlotStyle style = readPlotStyle(ctx, item);
    const std::string xunit =
        item.value("xunit", defaultTimeUnit(rc.stepTimes.empty() ? 0.0 : rc.stepTimes.back()));
    if (style.xTitle.empty()) style.xTitle = timeAxisLabel(xunit);
    if (style.yTitle.empty()) style.yTitle = propertyLabel(rc, property);
    chart.setStyle(style);
    std::vector<double> x = rc.stepTimes;
    for (double& t : x) t *= timeUnitFactor(xunit);

    ChartFigure figure;
    figure.header = {"time"};
    figure.columns = {x};
    for (const Json& entry : item.at("cells")) {
        const int cell = entryCell(rc, entry);
        const std::size_t c = static_cast<std::size_t>(cell);
        Chart::Series s;
        s.name = "cell (" + std::to_string(rc.ijk.at(3 * c)) + "," + std::to_string(rc.ijk.at(3 * c + 1)) +
                 "," + std::to_string(rc.ijk.at(3 * c + 2)) + ")";
        s.x = x;
        s.y = rc.cellSeries(property, cell);
        chart.addSeries(s);
        figure.header.push_back(s.name);
        figure.columns.push_back(s.y);
    }
    figure.caption =
        item.value("caption", "History of " + property + " in selected cells, case " + rc.name + ".");
    figure.stem = "cell_" + property;
    return figure;
}

void cellplotItem(JobContext& ctx, const Json& item, int number) {
    saveChartItem(ctx, item, number, buildCellPlot);
}

}  // namespace post

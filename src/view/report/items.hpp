#pragma once
// The item handlers of a job: (context, the item's JSON object, the item number); each throws to
// fail its item.
#include <string>
#include <vector>

#include "view/report/chart.hpp"
#include "view/report/job.hpp"

namespace post {

// What a chart item hands to saveFigure besides the chart.
struct ChartFigure {
    std::string stem, caption;
    std::vector<std::vector<double>> columns;
    std::vector<std::string> header;
};

// "plot": summary vectors of one or more cases over time, with observed data as points.
void plotItem(JobContext& ctx, const Json& item, int number);
// "cellplot": one property's history in chosen cells, one line per cell.
void cellplotItem(JobContext& ctx, const Json& item, int number);
ChartFigure buildCellPlot(const JobContext& ctx, const Json& item, Chart& chart);

// The time unit a chart's x axis takes by default for data ending at `lastDays`: years above
// three years, hours below one day, else days.
std::string defaultTimeUnit(double lastDays);

// The summary plot's chart, CSV columns, file stem and caption; draws nothing.
ChartFigure buildSummaryPlot(const JobContext& ctx, const Json& item, Chart& chart);

}  // namespace post

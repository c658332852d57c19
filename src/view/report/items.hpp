#pragma once
// The item handlers of a job: (context, the item's JSON object, the item number); each throws to
// fail its item.
#include <string>
#include <vector>

#include "post/analysis.hpp"
#include "view/report/chart.hpp"
#include "view/report/job.hpp"
#include "view/view_options.hpp"

namespace post {

// What a chart item hands to saveFigure besides the chart.
struct ChartFigure {
    std::string stem, caption;
    std::vector<std::vector<double>> columns;
    std::vector<std::string> header;
};

// Builds the item's chart with `build`, then writes it as the item's figure.
void saveChartItem(JobContext& ctx, const Json& item, int number,
                   ChartFigure (*build)(const JobContext&, const Json&, Chart&));

// "plot": summary vectors of one or more cases over time, with observed data as points.
void plotItem(JobContext& ctx, const Json& item, int number);
// "cellplot": one property's history in chosen cells, one line per cell.
void cellplotItem(JobContext& ctx, const Json& item, int number);
ChartFigure buildCellPlot(const JobContext& ctx, const Json& item, Chart& chart);

// "welllog": per property one portrait chart of the values along a well's trajectory against z,
// one curve per report step; the pictures form one gallery figure.
void welllogItem(JobContext& ctx, const Json& item, int number);
// The item's well ("well", any letter case); throws "well not found".
const Well& findLogWell(const ResultCase& rc, const Json& item);
void buildWellLog(const JobContext& ctx, const Json& item, ResultCase& rc, const Well& well,
                  const std::string& property, Chart& chart);

// "stats": a table (and CSV) of cell statistics per property, for all cells and per region.
void statsItem(JobContext& ctx, const Json& item, int number);
// "histogram": the distribution of one property as bars, its bins as CSV.
void histogramItem(JobContext& ctx, const Json& item, int number);
ChartFigure buildHistogram(const JobContext& ctx, const Json& item, Chart& chart);
// "crossplot": one property against another cell by cell, optionally by group, thinned.
void crossplotItem(JobContext& ctx, const Json& item, int number);
ChartFigure buildCrossplot(const JobContext& ctx, const Json& item, Chart& chart);

// "view3d": offscreen 3-D pictures of one property, one per selected step (a gallery for several).
void view3dItem(JobContext& ctx, const Json& item, int number);
// "movie": the selected steps as PNG frames in a folder below the output folder, with a player.
void movieItem(JobContext& ctx, const Json& item, int number);
// The item's 3-D view settings over the engine's defaults (`defaultViewOptions`).
ViewOptions readViewOptions(const JobContext& ctx, const Json& item, const ResultCase& rc);

// "section": vertical cross-sections of one property along a grid line or a polyline, one
// picture per selected step on a common colour range.
void sectionItem(JobContext& ctx, const Json& item, int number);
// "map": one property reduced over each I-J column's layers, drawn from above with the wells.
void mapItem(JobContext& ctx, const Json& item, int number);
// "plume": CO2 plume metrics per step as a table and CSV, with the inventory chart over time.
void plumeItem(JobContext& ctx, const Json& item, int number);
// "export": the case as ECLIPSE binary output, or properties at one step as GRDECL or a cell table.
void exportItem(JobContext& ctx, const Json& item, int number);

// The label of a picture at a step: the step's time, or "step N" past the case's steps.
std::string stepLabel(const ResultCase& rc, int step);
// A name relative to the output folder that stays inside it and holds no quote, backslash, '<',
// '>' or '&' (reports and the player's script quote it unescaped); throws "<key> must be <kind>
// inside the output folder" or the character message.
void checkOutputName(const std::string& name, const std::string& key, const std::string& kind);
// Throws the scene's message when there is no X display to render offscreen with.
void requireDisplay();

// The default job of `zanview quick`: the items that suit the case's properties, summary vectors,
// report steps and wells, in a fixed order.
Json quickJob(const ResultCase& rc, const std::string& casePath, const std::string& outputFolder);
// The report steps quick samples: a quarter, half, three quarters and the last of n steps.
Json quickSampleSteps(int n);
// `zanview quick CASE [OUTDIR]`: writes OUTDIR/job.json (OUTDIR: CASE's folder + "/report") and
// runs it; returns the job's exit code, throws to end the command with 2.
int runQuickCommand(const std::string& casePath, const std::string& outputFolder, std::ostream& out,
                    const zan::ViewSwitches& developer = {});

// The item's "filter": IJK boxes and property ranges, active cells only.
CellFilter readCellFilter(const Json& item);

// The time unit a chart's x axis takes by default for data ending at `lastDays`: years above
// three years, hours below one day, else days.
std::string defaultTimeUnit(double lastDays);

// The summary plot's chart, CSV columns, file stem and caption; draws nothing.
ChartFigure buildSummaryPlot(const JobContext& ctx, const Json& item, Chart& chart);

}  // namespace post

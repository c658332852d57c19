/*
 * Turns the cell values of a result case into report output: a statistics table with its CSV file,
 * a histogram and a cross-plot. Each of the three resolves the case first, then one report step,
 * and reads values, weights and cell mask at that same step, so index i means the same cell in
 * each array. The two chart builders fill a Chart and hand back a ChartFigure with caption and
 * file stem; saveChartItem receives them as callbacks. The statistics item writes its CSV before
 * it adds the table, so a failed write leaves no table with a dead link.
 */
#include <cmath>
#include <map>
#include <stdexcept>

#include "post/analysis.hpp"
#include "view/report/chart.hpp"
#include "view/report/items.hpp"

namespace post {

namespace {

// " at <time>" of the step, or nothing for a case without report steps.
std::string atStep(const ResultCase& rc, int step) {
    // A case without report steps has no time to index, so this test must come before the lookup;
    // for other cases the lookup relies on clampStep to bring the step into range.
    if (rc.stepTimes.empty()) return "";
    return " at " + formatTime(rc.stepTimes[static_cast<std::size_t>(rc.clampStep(step))]);
}

// Returns a copy of the array, so the callers hold data of their own that later calls on the case
// cannot change.
std::vector<double> valuesOf(ResultCase& rc, const std::string& name, int step) {
    return *rc.values(name, step);
}

// The order of the entries must match the header built in statsItem: 11 columns, and a twelfth for
// the weighted mean. `weighted` has to agree with that header, or the row and the heading differ
// in length.
std::vector<std::string> statsRow(const std::string& label, const std::string& region, const Stats& s,
                                  bool weighted) {
    std::vector<std::string> row = {label,
                                    region,
                                    std::to_string(s.count),
                                    formatNumber(s.min),
                                    formatNumber(s.p10),
                                    formatNumber(s.p50),
                                    formatNumber(s.mean),
                                    formatNumber(s.p90),
                                    formatNumber(s.max),
                                    formatNumber(s.stddev),
                                    formatNumber(s.sum)};
    if (weighted) row.push_back(formatNumber(s.weightedMean));
    return row;
}

}  // namespace

// An item without "filter" gives a default filter with no boxes and no ranges. A "filter" that is
// present but not an object throws instead of being ignored.
CellFilter readCellFilter(const Json& item) {
    CellFilter filter;
    if (!item.is_object() || !item.contains("filter")) return filter;
    const Json& f = item["filter"];
    if (!f.is_object()) throw std::runtime_error("\"filter\" must be an object");
    // A box is [i1, i2, j1, j2, k1, k2] with an optional seventh entry. Fewer than six entries
    // throw through at(). Only the text "exclude" in seventh place sets the flag: [1, 10, 1, 10,
    // 3, 3, "exclude"] excludes, and the same list without the word does not.
    for (const Json& b : listMember(f, "ijk")) {
        CellFilter::Box box;
        box.i1 = jsonInt(b.at(0));
        box.i2 = jsonInt(b.at(1));
        box.j1 = jsonInt(b.at(2));
        box.j2 = jsonInt(b.at(3));
        box.k1 = jsonInt(b.at(4));
        box.k2 = jsonInt(b.at(5));
        box.exclude = b.size() >= 7 && b[6] == "exclude";
        filter.boxes.push_back(box);
    }
    // A range is [property, lo, hi, mode], where only the name is required. A missing or null
    // bound leaves that side open: ["PORO", null, 0.2] gives lo = -HUGE_VAL and hi = 0.2.
    // "exclude" in fourth place sets `outside`.
    for (const Json& r : listMember(f, "property")) {
        CellFilter::Range range;
        range.property = r.at(0).get<std::string>();
        range.lo = r.size() >= 2 && !r[1].is_null() ? r[1].get<double>() : -HUGE_VAL;
        range.hi = r.size() >= 3 && !r[2].is_null() ? r[2].get<double>() : HUGE_VAL;
        range.outside = r.size() >= 4 && r[3] == "exclude";
        filter.ranges.push_back(range);
    }
    return filter;
}

void statsItem(JobContext& ctx, const Json& item, int number) {
    ResultCase& rc = ctx.findCaseRef(item);
    const int step = firstSelectedStep(item, rc);
    const std::vector<std::int32_t> mask = readCellFilter(item).mask(rc, step);
    const std::string weight = item.value("weight", std::string());
    // No weight property means an empty weights vector, which goes to the statistics functions as
    // it is; the extra column depends on the same test of `weight`.
    const std::vector<double> weights = weight.empty() ? std::vector<double>{} : valuesOf(rc, weight, step);
    const std::vector<std::string> properties = textList(item.at("properties"));
    const std::string regions = item.value("regions", std::string());

    std::vector<std::string> header = {"Property", "Region", "Cells", "Min", "P10", "P50",
                                       "Mean",     "P90",    "Max",   "Std", "Sum"};
    if (!weight.empty()) header.push_back(weight + "-weighted mean");
    std::vector<std::vector<std::string>> rows;
    // Each property gives one row for the cells the filter leaves, then one row per region when
    // "regions" names a property. Two properties that both occur in three regions give 2 * (1 + 3)
    // = 8 rows.
    for (const std::string& p : properties) {
        const std::vector<double> values = valuesOf(rc, p, step);
        const std::string label = propertyLabel(rc, p);
        rows.push_back(statsRow(label, "all", cellStats(values, mask, weights), !weight.empty()));
        if (regions.empty()) continue;
        for (const auto& [region, s] : regionStats(values, valuesOf(rc, regions, step), mask, weights))
            rows.push_back(statsRow(label, regions + " " + std::to_string(region), s, !weight.empty()));
    }
    // The CSV is built from the same header and rows as the table, so the two cannot differ in
    // content or order.
    std::string csv = csvLine(header);
    for (const auto& row : rows) csv += csvLine(row);
    const std::string file = itemFilePrefix("stats", number, ".csv");
    writeTextFile(ctx.report.file(file), csv);
    const std::string caption =
        item.value("caption", "Cell statistics, case " + rc.name + atStep(rc, step) + ".");
    ctx.report.table(header, rows, caption, file);
}

ChartFigure buildHistogram(const JobContext& ctx, const Json& item, Chart& chart) {
    ResultCase& rc = ctx.findCaseRef(item);
    const int step = firstSelectedStep(item, rc);
    std::string name;
    // `name` is an output argument: it is empty until this call fills it, and the titles, the
    // caption and the file stem below all use it.
    const std::vector<double> values = readPropertyValues(item, rc, step, name);
    const std::vector<std::int32_t> mask = readCellFilter(item).mask(rc, step);
    const std::string weight = item.value("weight", std::string());
    const std::vector<double> weights = weight.empty() ? std::vector<double>{} : valuesOf(rc, weight, step);
    const bool logBins = item.value("log", false);
    // At least one bin is asked for: "bins": 0 or a negative number becomes 1.
    const int bins = std::max(1, itemInt(item, "bins", 40));
    const Histogram h = histogram(values, mask, bins, Stats::kNaN, Stats::kNaN, logBins, weights);

    PlotStyle style = readPlotStyle(ctx, item);
    // Titles given by the item win; only empty ones are filled in. The time is added to the title
    // only for a property that changes with the step.
    if (style.xTitle.empty()) style.xTitle = propertyLabel(rc, name);
    if (style.yTitle.empty()) style.yTitle = weight.empty() ? "Cell count" : "Sum of " + weight;
    if (style.title.empty())
        style.title = rc.name + ": " + name + (rc.isStaticProperty(name) ? "" : atStep(rc, step));
    style.logX = logBins;
    style.legend = false;
    chart.setStyle(style);

    ChartFigure figure;
    Chart::Series bars;
    bars.kind = "bar";
    bars.name = name;
    std::vector<double> lower, upper;
    // n bins have n + 1 edges, and bin b lies between edges b and b + 1. The second test keeps b +
    // 1 inside the edge list even when that list is short or empty.
    for (std::size_t b = 0; b < h.counts.size() && b + 1 < h.edges.size(); ++b) {
        const double lo = h.edges[b], hi = h.edges[b + 1];
        // The bar's x is the middle of the bin as the axis shows it. On a log axis that is the
        // geometric mean: a bin from 10 to 1000 is centred on 100, not on 505.
        bars.x.push_back(logBins ? std::sqrt(lo * hi) : (lo + hi) * 0.5);
        bars.y.push_back(h.counts[b]);
        lower.push_back(lo);
        upper.push_back(hi);
    }
    chart.addSeries(bars);
    // Columns and header are matched by position, so a change to one needs the same change to the
    // other.
    figure.columns = {lower, upper, bars.y};
    figure.header = {"lower", "upper", "count"};
    // The caption's figures come from the cell values themselves and not from the bins, so they do
    // not depend on the bin count.
    const Stats s = cellStats(values, mask, weights);
    figure.caption =
        item.value("caption", "Histogram of " + name + " (" + std::to_string(s.count) + " cells; mean " +
                                  formatNumber(s.mean) + ", P10 " + formatNumber(s.p10) + ", P50 " +
                                  formatNumber(s.p50) + ", P90 " + formatNumber(s.p90) + ").");
    figure.stem = "hist_" + name;
    return figure;
}

ChartFigure buildCrossplot(const JobContext& ctx, const Json& item, Chart& chart) {
    ResultCase& rc = ctx.findCaseRef(item);
    const int step = firstSelectedStep(item, rc);
    const std::string xName = item.at("x").get<std::string>(), yName = item.at("y").get<std::string>();
    const std::vector<double> x = valuesOf(rc, xName, step), y = valuesOf(rc, yName, step);
    const std::vector<std::int32_t> mask = readCellFilter(item).mask(rc, step);

    PlotStyle style = readPlotStyle(ctx, item);
    if (style.xTitle.empty()) style.xTitle = propertyLabel(rc, xName);
    if (style.yTitle.empty()) style.yTitle = propertyLabel(rc, yName);
    if (style.title.empty()) {
        // The step's time is left out only when both properties are static; one changing property
        // is enough to need it.
        const bool allStatic = rc.isStaticProperty(xName) && rc.isStaticProperty(yName);
        style.title = rc.name + ": " + yName + " vs " + xName + (allStatic ? "" : atStep(rc, step));
    }
    style.legend = false;
    chart.setStyle(style);

    const std::string group = item.value("group", std::string());
    const std::vector<double> groups = group.empty() ? std::vector<double>{} : valuesOf(rc, group, step);
    const int maxPoints = itemInt(item, "max_points", 50000);
    // Zero would be a division by zero in the stride below. A negative number is allowed and turns
    // the thinning off, because the stride is then 1.
    if (maxPoints == 0) throw std::runtime_error("crossplot: \"max_points\" must not be 0");

    // Cells that cannot be drawn are dropped before the thinning, so masked cells and NaN values
    // do not use up the point limit.
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < rc.cellCount() && i < mask.size(); ++i)
        if (mask[i] != 0 && !std::isnan(x[i]) && !std::isnan(y[i])) candidates.push_back(i);
    const std::size_t n = candidates.size();
    // Takes every stride-th candidate. 200000 candidates with a limit of 50000 give a stride of 4.
    // 30000 candidates give 0, which must be raised to 1 or the loop below would never advance.
    std::size_t stride = maxPoints > 0 ? n / static_cast<std::size_t>(maxPoints) : 1;
    if (stride == 0) stride = 1;

    // The ordered map keeps the series in ascending group number, whatever order the cells come
    // in. Without a group property everything lands in series 0.
    std::map<long long, Chart::Series> series;
    std::size_t plotted = 0;
    for (std::size_t p = 0; p < n; p += stride) {
        const std::size_t i = candidates[p];
        long long g = 0;
        if (!group.empty()) {
            if (std::isnan(groups[i])) continue;  // a cell without a group number belongs to no series
            // Group numbers are stored as doubles; rounding puts 2.9999999 and 3.0 in the same
            // series.
            g = std::llround(groups[i]);
        }
        auto [it, fresh] = series.try_emplace(g);
        Chart::Series& s = it->second;
        if (fresh) {
            s.kind = "points";
            s.marker = 0;
            s.markerSize = 4.0f;
            s.name = group.empty() ? yName : group + " " + std::to_string(g);
        }
        s.x.push_back(x[i]);
        s.y.push_back(y[i]);
        ++plotted;
    }
    // Whether a legend is needed depends on the grouping, which is read after the first setStyle,
    // so the style is handed over a second time with the legend on.
    if (!group.empty()) {
        style.legend = true;
        chart.setStyle(style);
    }
    for (const auto& [g, s] : series) chart.addSeries(s);

    ChartFigure figure;
    // `plotted` is counted in the loop above, after thinning and after cells without a group are
    // skipped, so the caption states the points drawn and not the cells selected.
    figure.caption = item.value("caption", "Cross-plot of " + yName + " vs " + xName + " (" +
                                               std::to_string(plotted) + " cells), case " + rc.name + ".");
    figure.stem = "xplot_" + yName + "_" + xName;
    return figure;
}

void histogramItem(JobContext& ctx, const Json& item, int number) {
    saveChartItem(ctx, item, number, buildHistogram);
}

void crossplotItem(JobContext& ctx, const Json& item, int number) {
    saveChartItem(ctx, item, number, buildCrossplot);
}

}  // namespace post

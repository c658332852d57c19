#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "view/color_maps.hpp"
#include "view/report/chart.hpp"
#include "view/report/items.hpp"

namespace post {

namespace {

// A number field read whole ("12", " 3.5e2 "); throws "<file>:<line>: '<text>' is not a finite
// number" for anything else.
double observedNumber(const std::string& text, const std::string& path, int line) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == begin || !end || *end != '\0' || !std::isfinite(value) ||
        text.find_first_not_of(" \t") == std::string::npos)
        throw std::runtime_error("plot: " + path + ":" + std::to_string(line) + ": '" + text +
                                 "' is not a finite number");
    return value;
}

struct Observed {
    std::vector<std::string> header;    // time column first, after "observed_as"
    std::vector<Chart::Series> series;  // one per further column
};

// The observed file's columns as dark grey point series.
Observed readObserved(const Json& item, const std::string& path, double factor, double scale) {
    // A device or a pipe would be read without end.
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        throw std::runtime_error("plot: observed file " + path + " is not a regular file");
    std::ifstream in(path);
    if (!in) throw std::runtime_error("plot: cannot open observed file " + path);
    const Json& rename = listMember(item, "observed_as");
    std::vector<std::string> header;
    std::vector<Chart::Series> series;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = csvFields(line);
        if (header.empty() && series.empty()) {
            header = fields;
            for (std::string& h : header)
                if (rename.is_object() && rename.contains(h)) h = rename[h].get<std::string>();
            for (std::size_t k = 1; k < header.size(); ++k) {
                Chart::Series s;
                s.name = "observed: " + header[k];
                s.kind = "points";
                s.color = {0.1, 0.1, 0.1};
                s.markerSize = 5.0f;
                series.push_back(s);
            }
            if (header.empty()) header.push_back("");
            continue;
        }
        if (fields.size() < 2 || header.size() < 2) continue;
        for (std::size_t i = 1; i < fields.size() && i < header.size(); ++i) {
            if (fields[i].empty()) continue;
            series[i - 1].x.push_back(observedNumber(fields[0], path, number) * factor);
            series[i - 1].y.push_back(observedNumber(fields[i], path, number) * scale);
        }
    }
    if (in.bad()) throw std::runtime_error("plot: cannot read observed file " + path);
    return {header, series};
}

// The first summary row at which the well of a well vector ("WOPR:PROD") is open: where its WBHP
// is above zero, or, without a WBHP, where any of its vectors is non-zero. 0 for other vectors. The
// rows before it hold zeros for a well that does not flow yet, not measured values.
std::size_t wellOpenRow(const Summary& summary, const std::string& vector) {
    const std::size_t colon = vector.find(':');
    if (vector.empty() || vector[0] != 'W' || colon == std::string::npos) return 0;
    const std::string suffix = vector.substr(colon);
    std::vector<int> columns;
    if (const int bhp = summary.indexOf("WBHP" + suffix); bhp >= 0) {
        columns.push_back(bhp);
    } else {
        for (std::size_t c = 0; c < summary.names.size(); ++c) {
            const std::string& name = summary.names[c];
            if (!name.empty() && name[0] == 'W' && name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                name.find(':') == name.size() - suffix.size())
                columns.push_back(static_cast<int>(c));
        }
    }
    const std::size_t width = summary.names.size();
    for (std::size_t r = 0; r < summary.times.size(); ++r)
        for (const int c : columns) {
            const std::size_t at = r * width + static_cast<std::size_t>(c);
            if (at < summary.data.size() && std::isfinite(summary.data[at]) && summary.data[at] != 0.0)
                return r;
        }
    return summary.times.size();
}

// True for a rate's unit ("STB/DAY", "SM3/DAY", "CM3/MIN", "SCC/HR"): a quantity per time.
bool isRateUnit(const std::string& unit) {
    const std::size_t slash = unit.rfind('/');
    if (slash == std::string::npos) return false;
    std::string per = unit.substr(slash + 1);
    for (char& ch : per) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return per == "DAY" || per == "DAYS" || per == "D" || per == "MIN" || per == "HR" || per == "HOUR" ||
           per == "HOURS" || per == "YEAR";
}

// A reported rate is the mean over the interval that ends at its time: each value is drawn as a
// step over (t[i-1], t[i]], from row `first` on (the first row of the whole table is a point).
void rateSteps(const std::vector<double>& t, const std::vector<double>& rate, std::size_t first,
               std::vector<double>& x, std::vector<double>& y) {
    x.clear();
    y.clear();
    for (std::size_t i = first; i < std::min(t.size(), rate.size()); ++i) {
        if (i > 0) {
            x.push_back(t[i - 1]);
            y.push_back(rate[i]);
        }
        x.push_back(t[i]);
        y.push_back(rate[i]);
    }
}

}  // namespace

void saveChartItem(JobContext& ctx, const Json& item, int number,
                   ChartFigure (*build)(const JobContext&, const Json&, Chart&)) {
    Chart chart;
    const ChartFigure f = build(ctx, item, chart);
    saveFigure(ctx, chart, item, number, f.stem, f.caption, f.columns, f.header);
}

std::string defaultTimeUnit(double lastDays) {
    return lastDays > 1095.75 ? "years" : lastDays < 1.0 ? "hours" : "days";
}

ChartFigure buildSummaryPlot(const JobContext& ctx, const Json& item, Chart& chart) {
    ChartFigure figure;
    std::vector<std::vector<double>>& columns = figure.columns;
    std::vector<std::string>& header = figure.header;
    PlotStyle style = readPlotStyle(ctx, item);
    const std::vector<std::string> caseNames =
        item.contains("cases") ? textList(item["cases"])
                               : std::vector<std::string>{item.value("case", ctx.defaultCase)};

    double lastTime = 0.0;
    for (const std::string& name : caseNames) {
        const ResultCase& rc = *ctx.cases.at(name);
        if (!rc.summary.times.empty()) lastTime = std::max(lastTime, rc.summary.times.back());
    }
    const std::string xunit = item.value("xunit", defaultTimeUnit(lastTime));
    const double factor = timeUnitFactor(xunit);
    if (style.xTitle.empty()) style.xTitle = timeAxisLabel(xunit);
    const double scale = item.value("scale", 1.0);
    chart.setStyle(style);

    std::vector<std::string> distinct;
    std::vector<int> distinctAxis;   // per distinct vector, the axis of its unit
    std::vector<std::string> units;  // the unit of each y axis: left, then right
    int simulated = 0;
    const std::size_t n = caseNames.size();
    for (std::size_t c = 0; c < n; ++c) {
        const std::string& caseName = caseNames[c];
        const ResultCase& rc = *ctx.cases.at(caseName);
        std::vector<std::string> vectors;
        for (const std::string& pattern : textList(item.at("vectors")))
            for (const std::string& v : rc.summary.match(pattern)) vectors.push_back(v);
        std::vector<double> x = rc.summary.times;
        for (double& t : x) t *= factor;
        columns.push_back(x);
        header.push_back(caseName + ":time");
        const std::size_t m = vectors.size();
        for (std::size_t v = 0; v < m; ++v) {
            const std::string& name = vectors[v];
            // One y axis per unit: the first unit on the left, a second on the right.
            const int i = rc.summary.indexOf(name);
            const std::string u = i >= 0 && static_cast<std::size_t>(i) < rc.summary.units.size()
                                      ? rc.summary.units[static_cast<std::size_t>(i)]
                                      : std::string();
            auto at = std::find(units.begin(), units.end(), u);
            if (at == units.end()) {
                if (units.size() == 2)
                    throw std::runtime_error("plot: vectors in more than two units (" + units[0] + ", " +
                                             units[1] + ", " + (u.empty() ? "no unit" : u) +
                                             "): one axis per unit, plot them apart");
                units.push_back(u);
                at = units.end() - 1;
            }
            Chart::Series s;
            s.axis = static_cast<int>(at - units.begin());
            s.name = n == 1 ? name : caseName + ": " + name;
            s.x = x;
            s.y = rc.summary.series(name);
            for (double& y : s.y) y *= scale;
            // A well's curve starts when the well opens; the table shows "-" before.
            const std::size_t open = std::min(wellOpenRow(rc.summary, name), s.y.size());
            std::vector<double> column = s.y;
            std::fill(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(open),
                      std::numeric_limits<double>::quiet_NaN());
            if (isRateUnit(u)) {
                const std::vector<double> rate = s.y;
                rateSteps(x, rate, open, s.x, s.y);
            } else {
                s.x.erase(s.x.begin(), s.x.begin() + static_cast<std::ptrdiff_t>(std::min(open, s.x.size())));
                s.y.erase(s.y.begin(), s.y.begin() + static_cast<std::ptrdiff_t>(open));
            }
            if (n > 1) {
                s.color = categoryColor(static_cast<int>(m == 1 ? c : v));
                s.lineStyle = m == 1 ? 0 : static_cast<int>(c % 4);
            }
            chart.addSeries(s);
            ++simulated;
            columns.push_back(column);
            header.push_back(caseName + ":" + name);
            if (std::find(distinct.begin(), distinct.end(), name) == distinct.end()) {
                distinct.push_back(name);
                distinctAxis.push_back(s.axis);
            }
        }
    }
    if (simulated == 0) throw std::runtime_error("plot: no matching summary vectors");

    if (item.contains("observed")) {
        const Observed observed = readObserved(item, item["observed"].get<std::string>(), factor, scale);
        for (std::size_t k = 0; k < observed.series.size(); ++k) {
            const std::string& column = observed.header[k + 1];
            const auto match = std::find(distinct.begin(), distinct.end(), column);
            if (observed.series[k].x.empty() || match == distinct.end()) continue;
            Chart::Series points = observed.series[k];
            points.axis = distinctAxis[static_cast<std::size_t>(match - distinct.begin())];
            chart.addSeries(points);
        }
    }

    // Each axis titled by its vectors (three at most) and its unit.
    auto axisTitle = [&](int axis) {
        std::string title;
        int shown = 0, count = 0;
        for (std::size_t i = 0; i < distinct.size(); ++i) {
            if (distinctAxis[i] != axis) continue;
            if (++count <= 3) title += (shown++ ? ", " : "") + distinct[i];
        }
        if (count > 3) title += ", ...";
        if (title.empty()) title = "Value";
        const std::string& u = units[static_cast<std::size_t>(axis)];
        if (!u.empty()) title += " [" + u + "]";
        return title;
    };
    if (style.yTitle.empty()) style.yTitle = axisTitle(0);
    if (units.size() == 2 && style.y2Title.empty()) style.y2Title = axisTitle(1);
    chart.setStyle(style);
    figure.caption = item.value("caption", "Summary vectors: " + item["vectors"].dump(-1, ' ', false) + ".");
    figure.stem = "plot_" + (style.title.empty() ? std::string("summary") : style.title);
    return figure;
}

void plotItem(JobContext& ctx, const Json& item, int number) {
    saveChartItem(ctx, item, number, buildSummaryPlot);
}

}  // namespace post

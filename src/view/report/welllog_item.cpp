/*
 * Plots properties along the path of a well against depth and collects the pictures in one
 * gallery, with one PNG per property. For each property welllogItem starts a new chart, and
 * buildWellLog adds a curve per selected step to it.
 */
#include <stdexcept>

#include "post/maps.hpp"
#include "view/report/chart.hpp"
#include "view/report/items.hpp"

namespace post {

// Turns an unknown well name into an error, so the callers can use the reference without a null
// check.
const Well& findLogWell(const ResultCase& rc, const Json& item) {
    const Well* well = rc.findWell(item.at("well").get<std::string>());
    if (!well) throw std::runtime_error("well not found");
    return *well;
}

// Replaces the titles that readPlotStyle returns, where the histogram and the cross-plot fill only
// empty ones.
void buildWellLog(const JobContext& ctx, const Json& item, ResultCase& rc, const Well& well,
                  const std::string& property, Chart& chart) {
    PlotStyle style = readPlotStyle(ctx, item);
    style.xTitle = propertyLabel(rc, property);
    style.yTitle = "Z [" + rc.lengthUnit + "]";
    style.title = well.name + ": " + property;
    chart.setStyle(style);
    for (const int step : selectSteps(item, rc)) {
        // The handle stays in a local variable, so the array it refers to is held while the path
        // is sampled.
        const Values values = rc.values(property, step);
        const WellLog log = sampleAlongPath(rc, well.path, *values, 0.0);
        Chart::Series s;
        // A static property is named by itself, since it has no time to tell curves apart.
        s.name = rc.isStaticProperty(property)
                     ? property
                     : formatTime(rc.stepTimes.at(static_cast<std::size_t>(rc.clampStep(step))));
        // The value goes on the x axis and depth on the y axis, so the curve runs down the page
        // like a printed log.
        s.x = log.values;
        s.y = log.z;
        chart.addSeries(s);
    }
}

void welllogItem(JobContext& ctx, const Json& item, int number) {
    ResultCase& rc = ctx.findCaseRef(item);
    const Well& well = findLogWell(rc, item);
    const std::vector<std::string> properties = textList(item.at("properties"));
    const int width = ctx.optWidth(item, 700), height = ctx.optHeight(item, 900);
    std::vector<std::pair<std::string, std::string>> gallery;
    for (const std::string& p : properties) {
        // A chart shared between properties would gather the curves of the earlier ones.
        Chart chart;
        buildWellLog(ctx, item, rc, well, p, chart);
        const std::string file = itemFilePrefix("welllog_" + well.name + "_" + p, number, ".png");
        const std::string path = ctx.report.file(file);
        if (!chart.savePng(path, width, height)) throw std::runtime_error("cannot write " + path);
        gallery.emplace_back(file, p);
    }
    const std::string caption = item.value("caption", "Well log of well " + well.name +
                                                          " (values of the cells penetrated along the "
                                                          "trajectory), case " +
                                                          rc.name + ".");
    ctx.report.gallery(gallery, caption);
}

}  // namespace post

// The "section" and "map" items: flat panels of one property, one picture per selected step.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "view/report/items.hpp"
#include "view/report/panel.hpp"

namespace post {

namespace {

// Over the values of every picture: a fixed common range, unless no value counts (then each
// panel picks its own). Logarithmic colours count only values above 0.
void fixCommonRange(MapStyle& style, const std::vector<const std::vector<double>*>& sets) {
    if (!style.autoRange) return;
    double lo = INFINITY, hi = -INFINITY;
    for (const auto* values : sets)
        for (const double v : *values) {
            if (std::isnan(v) || (style.logScale && !(v > 0.0))) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (!(lo <= hi)) return;
    style.autoRange = false;
    style.rangeMin = lo;
    style.rangeMax = hi > lo ? hi : lo + 1.0;
}

std::string timeSuffix(const ResultCase& rc, const std::string& property, int step) {
    return rc.isStaticProperty(property) ? std::string() : ", " + stepLabel(rc, step);
}

std::string pictureLabel(const ResultCase& rc, const std::string& property, int step) {
    return rc.isStaticProperty(property) ? property : stepLabel(rc, step);
}

void savePanel(JobContext& ctx, Panel2D& panel, const std::string& file, int width, int height) {
    const std::string path = ctx.report.file(file);
    if (!panel.savePng(path, width, height)) throw std::runtime_error("cannot write " + path);
}

void addPictures(JobContext& ctx, const std::vector<std::pair<std::string, std::string>>& images,
                 const std::string& caption) {
    if (images.size() == 1)
        ctx.report.figure(images[0].first, caption);
    else
        ctx.report.gallery(images, caption);
}

}  // namespace

void sectionItem(JobContext& ctx, const Json& item, int number) {
    ResultCase& rc = ctx.findCaseRef(item);
    const CellFilter filter = readCellFilter(item);
    const std::vector<int> steps = selectSteps(item, rc);
    if (steps.empty()) throw std::runtime_error("section: no report steps selected");
    std::vector<Section> sections;
    std::string property, label;
    for (const int s : steps) {
        const std::vector<double> values = readPropertyValues(item, rc, s, property);
        const std::vector<std::int32_t> mask = filter.mask(rc, s);
        if (item.contains("polyline")) {
            std::vector<std::array<double, 2>> points;
            for (const Json& p : item["polyline"]) {
                if (!p.is_array()) throw std::runtime_error("section: a polyline point must be [x, y]");
                points.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
            }
            sections.push_back(polylineSection(rc, values, points, itemInt(item, "samples", 2000), mask));
            label = "along polyline";
        } else {
            const std::string dir = item.value("dir", std::string("J"));
            const char axis = dir.empty() ? 'I' : dir[0];
            const bool alongJ = axis == 'J' || axis == 'j';
            const int n = alongJ ? rc.ny : rc.nx;
            const int index = itemInt(item, "index", (n + 1) / 2);
            sections.push_back(ijSection(rc, values, alongJ ? 'J' : 'I', index, mask));
            label = dir + " = " + std::to_string(index);
        }
    }
    MapStyle style = readMapStyle(ctx, item);
    style.lengthUnit = rc.lengthUnit;
    const double extent = std::max(sections.front().extent, 1e-9);
    const double thickness = std::max(rc.zmax - rc.zmin, 1e-9);
    style.verticalScale =
        ctx.optDouble(item, "yscale", std::min(50.0, std::max(1.0, extent * 0.25 / thickness)));
    std::vector<const std::vector<double>*> sets;
    for (const Section& s : sections) sets.push_back(&s.values);
    fixCommonRange(style, sets);
    style.barTitle = propertyLabel(rc, property);
    requireDisplay();
    const int height = ctx.optInt(item, "height", 800), width = ctx.optInt(item, "width", 1600);
    std::vector<std::pair<std::string, std::string>> images;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int s = steps[i];
        const auto panel = Panel2D::create();
        style.title = rc.name + ": " + property + " section " + label + timeSuffix(rc, property, s);
        panel->setSection(sections[i], style);
        const std::string file =
            itemFilePrefix(property + "_section_" + rc.name + "_s" + std::to_string(s), number, ".png");
        savePanel(ctx, *panel, file, width, height);
        images.emplace_back(file, pictureLabel(rc, property, s));
    }
    addPictures(ctx, images,
                item.value("caption", "Vertical cross-section (" + label + ") of " + property + ", case " +
                                          rc.name + "."));
}

void mapItem(JobContext& ctx, const Json& item, int number) {
    ResultCase& rc = ctx.findCaseRef(item);
    const std::string agg = item.value("agg", std::string("MAX"));
    const MapAggregation aggregation = parseMapAggregation(agg);
    const CellFilter filter = readCellFilter(item);
    const std::vector<int> steps = selectSteps(item, rc);
    std::vector<MapGrid> maps;
    std::string property = item.value("property", std::string(kDefaultProperty));
    for (const int s : steps) {
        const std::vector<double> values = readPropertyValues(item, rc, s, property);
        maps.push_back(arealMap(rc, values, aggregation, filter.mask(rc, s)));
    }
    MapStyle style = readMapStyle(ctx, item);
    style.lengthUnit = rc.lengthUnit;
    std::vector<const std::vector<double>*> sets;
    for (const MapGrid& m : maps) sets.push_back(&m.values);
    fixCommonRange(style, sets);
    const std::string aggText = toUpper(agg);
    std::string unit = rc.propertyUnit(property);
    const bool noUnit = unit.empty() || unit == "-";
    if (aggregation == MapAggregation::COLUMN)
        unit = noUnit ? "1/m2" : unit + "/m2";
    else if (aggregation == MapAggregation::THICKNESS)
        unit = "m";
    style.barTitle = property + (unit.empty() || unit == "-" ? std::string() : " [" + unit + "]");
    if (!steps.empty()) requireDisplay();
    const int height = ctx.optInt(item, "height", 1000), width = ctx.optInt(item, "width", 1400);
    const bool wells = ctx.optBool(item, "wells", true);
    std::vector<std::pair<std::string, std::string>> images;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int s = steps[i];
        const auto panel = Panel2D::create();
        style.title =
            rc.name + ": " + property + " (" + aggText + " over layers)" + timeSuffix(rc, property, s);
        panel->setMap(maps[i], style);
        if (wells) {
            std::vector<Panel2D::WellMark> marks;
            for (const Well& w : rc.wells) {
                if (w.path.empty()) continue;
                const bool injector = toUpper(w.type) == "INJECTOR";
                marks.push_back({w.path.back()[0], w.path.back()[1], w.name,
                                 injector ? std::array{0.05, 0.3, 0.95} : std::array{0.0, 0.62, 0.15}});
            }
            panel->setWells(marks);
        }
        const std::string file =
            itemFilePrefix(property + "_map_" + rc.name + "_s" + std::to_string(s), number, ".png");
        savePanel(ctx, *panel, file, width, height);
        images.emplace_back(file, pictureLabel(rc, property, s));
    }
    addPictures(ctx, images,
                item.value("caption", "Areal map of " + property + " (" + aggText +
                                          " over each I-J column), case " + rc.name + "."));
}

}  // namespace post

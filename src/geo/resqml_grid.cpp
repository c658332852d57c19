// RESQML grid import: the IJK grid's coordinate reference system, K direction and gaps, split
// coordinate lines and nodes into corner-point COORD and ZCORN (explicit corners for curved
// pillars), then the cell data and the summary note.
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "geo/resqml_import.hpp"
#include "geo/resqml_model.hpp"

namespace zan::geo {

namespace {

constexpr double kDegree = 0.017453292519943295;
// Nodes further than this from the straight top-bottom pillar line keep explicit corners.
constexpr double kCurvedPillar = 0.001;

struct Crs {
    double x0 = 0.0, y0 = 0.0, z0 = 0.0;
    double theta = 0.0;
    double fh = 1.0, fv = 1.0;
    bool zDown = true;
};

// A 32-bit integer child, parsed whole.
std::int32_t intOf(ResqmlImport& w, pugi::xml_node parent, const char* name) {
    return static_cast<std::int32_t>(integerChild(w.package, parent, name,
                                                  std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
}

void chooseGrid(ResqmlImport& w, const std::string& gridTitle) {
    for (const auto& [uuid, object] : w.package.objects) {
        if (object.type != "IjkGridRepresentation") continue;
        const pugi::xml_node root = w.package.object(uuid);
        if (gridTitle.empty() || nodeText(childPath(root, {"Citation", "Title"})) == gridTitle) {
            w.gridUuid = uuid;
            w.grid = root;
            return;
        }
    }
    throw std::runtime_error(w.package.path + ": no IJK grid" +
                             (gridTitle.empty() ? std::string() : " titled '" + gridTitle + "'"));
}

Crs readCrs(ResqmlImport& w, pugi::xml_node geometry, GeoModel& model) {
    Crs crs;
    const std::string uuid = nodeText(childPath(geometry, {"LocalCrs", "UUID"}));
    const auto object = w.package.objects.find(uuid);
    if (uuid.empty() || object == w.package.objects.end()) {
        model.notes.push_back("RESQML: grid CRS not found, coordinates taken as metres, z downward");
        return crs;
    }
    const pugi::xml_node c = w.package.object(uuid);
    crs.x0 = realChild(w.package, c, "XOffset", 0.0);
    crs.y0 = realChild(w.package, c, "YOffset", 0.0);
    crs.z0 = realChild(w.package, c, "ZOffset", 0.0);
    const pugi::xml_node rotation = child(c, "ArealRotation");
    if (rotation) {
        crs.theta = realChild(w.package, c, "ArealRotation");
        const std::string uom = lower(rotation.attribute("uom").value());
        if (uom == "dega" || uom == "deg") crs.theta *= kDegree;
    }
    // The unit's own message gets the place of the element that names it.
    const auto unitOf = [&](const char* name) {
        try {
            return lengthUnitFactor(nodeText(child(c, name)));
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(locationOf(w.package, child(c, name)) + ": " + e.what());
        }
    };
    crs.fh = unitOf("ProjectedUom");
    crs.fv = unitOf("VerticalUom");
    crs.zDown = lower(nodeText(child(c, "ZIncreasingDownward"))) != "false";
    if (object->second.type == "LocalTime3dCrs")
        throw std::runtime_error(w.package.path + ": grid in a time CRS (depth conversion needed)");
    return crs;
}

// The KGaps Count (0 without K gaps), within 0 to NK - 1.
std::int32_t gapCountOf(ResqmlImport& w) {
    const pugi::xml_node gaps = child(w.grid, "KGaps");
    if (!gaps) return 0;
    const std::int32_t gapCount = intOf(w, gaps, "Count");
    if (gapCount < 0 || gapCount > w.nk - 1)
        throw std::runtime_error(w.package.path + ": KGaps: Count " + std::to_string(gapCount) +
                                 " is outside 0 to " + std::to_string(w.nk - 1));
    return gapCount;
}

// The SplitCoordinateLines Count (0 without split lines).
std::int32_t splitCountOf(ResqmlImport& w, pugi::xml_node geometry) {
    const pugi::xml_node lines = child(geometry, "SplitCoordinateLines");
    if (!lines) return 0;
    const std::int32_t nSplit = intOf(w, lines, "Count");
    if (nSplit < 0)
        throw std::runtime_error(w.package.path + ": SplitCoordinateLines: Count " + std::to_string(nSplit));
    return nSplit;
}

// Node layers at the top and bottom of each file layer.
void readKGaps(ResqmlImport& w, std::int32_t gapCount, std::vector<std::int64_t>& top,
               std::vector<std::int64_t>& bottom) {
    const std::size_t nk = std::size_t(w.nk);
    std::vector<double> gapAfter(nk - 1, 0.0);
    const pugi::xml_node gaps = child(w.grid, "KGaps");
    if (gaps) gapAfter = readArray(w.package, child(gaps, "GapAfterLayer"), nk - 1, "KGaps", nk - 1);
    top.assign(nk, 0);
    bottom.assign(nk, 0);
    std::int64_t c = 0, gapsSeen = 0;
    for (std::size_t kf = 0; kf < nk; ++kf) {
        top[kf] = c;
        bottom[kf] = c + 1;
        const bool gap = kf + 1 < nk && gapAfter[kf] != 0.0;
        gapsSeen += gap ? 1 : 0;
        c += gap ? 2 : 1;
    }
    // More gaps than the count would address node layers beyond the point array.
    if (gapsSeen > gapCount)
        throw std::runtime_error(w.package.path + ": KGaps: " + std::to_string(gapsSeen) +
                                 " gaps after layers, more than its Count " + std::to_string(gapCount));
}

// Split coordinate lines: the line that serves a pillar for a column, keyed pillar + column * nPillars.
void readSplitLines(ResqmlImport& w, pugi::xml_node geometry, std::int32_t nSplit, std::int64_t nPillars,
                    std::unordered_map<std::int64_t, std::int64_t>& split) {
    const pugi::xml_node lines = child(geometry, "SplitCoordinateLines");
    if (!lines) return;
    const std::size_t n = std::size_t(nSplit);
    const std::vector<double> pillars =
        readArray(w.package, child(lines, "PillarIndices"), n, "PillarIndices", n);
    const pugi::xml_node columns = child(lines, "ColumnsPerSplitCoordinateLine");
    // A pillar touches at most four columns.
    const std::vector<double> elements =
        readArray(w.package, child(columns, "Elements"), 0, "ColumnsPerSplitCoordinateLine", 4 * n);
    const std::vector<double> cumulative =
        readArray(w.package, child(columns, "CumulativeLength"), n, "ColumnsPerSplitCoordinateLine", n);
    const std::int64_t nColumns = std::int64_t(w.ni) * w.nj;
    std::int64_t from = 0;
    for (std::size_t s = 0; s < n; ++s) {
        const std::int64_t pillar = truncatedIndex(pillars[s]);
        if (pillar < 0 || pillar >= nPillars)
            throw std::runtime_error(w.package.path + ": PillarIndices: pillar " + std::to_string(pillar) +
                                     " of split line " + std::to_string(s) + " is outside the grid");
        const std::int64_t to =
            std::min<std::int64_t>(truncatedIndex(cumulative[s]), std::int64_t(elements.size()));
        for (std::int64_t e = std::max<std::int64_t>(from, 0); e < to; ++e) {
            const std::int64_t column = truncatedIndex(elements[std::size_t(e)]);
            if (column < 0 || column >= nColumns)
                throw std::runtime_error(w.package.path + ": ColumnsPerSplitCoordinateLine: column " +
                                         std::to_string(column) + " is outside the grid");
            split[pillar + column * nPillars] = nPillars + std::int64_t(s);
        }
        from = truncatedIndex(cumulative[s]);
    }
}

void toModelCoordinates(std::vector<double>& points, const Crs& crs) {
    const double c = std::cos(crs.theta), s = std::sin(crs.theta), sign = crs.zDown ? 1.0 : -1.0;
    for (std::size_t p = 0; p + 2 < points.size(); p += 3) {
        const double x = points[p], y = points[p + 1], z = points[p + 2];
        points[p] = (x * c + y * s + crs.x0) * crs.fh;
        points[p + 1] = (-x * s + y * c + crs.y0) * crs.fh;
        points[p + 2] = sign * (z + crs.z0) * crs.fv;
    }
}

// Fills undefined nodes of each coordinate line from the nearest defined node above (or the first
// below); returns the number of lines without any geometry.
std::int64_t fillUndefinedNodes(std::vector<double>& points, std::size_t nLines, std::size_t nLayers) {
    const auto at = [&](std::size_t layer, std::size_t line) { return &points[3 * (layer * nLines + line)]; };
    std::int64_t empty = 0;
    for (std::size_t n = 0; n < nLines; ++n) {
        const double* source = nullptr;
        for (std::size_t l = 0; l < nLayers && source == nullptr; ++l)
            if (std::isfinite(at(l, n)[0]) && std::isfinite(at(l, n)[2])) source = at(l, n);
        if (source == nullptr) {
            ++empty;
            continue;
        }
        std::array<double, 3> src = {source[0], source[1], source[2]};
        for (std::size_t l = 0; l < nLayers; ++l) {
            double* node = at(l, n);
            if (std::isfinite(node[0]) && std::isfinite(node[1]) && std::isfinite(node[2]))
                src = {node[0], node[1], node[2]};
            else
                std::copy(src.begin(), src.end(), node);
        }
    }
    return empty;
}

}  // namespace

std::int64_t truncatedIndex(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) return -1;
    return static_cast<std::int64_t>(value);
}

std::vector<double> ResqmlImport::toOutputOrder(std::vector<double> values) const {
    if (!kUp) return values;
    std::vector<double> out(values.size());
    for (std::size_t c = 0; c < values.size() && c < cells(); ++c) out[outputCell(c)] = values[c];
    return out;
}

void readResqmlModel(const std::string& path, GeoModel& model, const std::string& gridTitle) {
    ResqmlImport w(path);
    const std::string& pkg = w.package.path;
    chooseGrid(w, gridTitle);
    w.ni = intOf(w, w.grid, "Ni");
    w.nj = intOf(w, w.grid, "Nj");
    w.nk = intOf(w, w.grid, "Nk");
    const std::int64_t cells64 = std::int64_t(w.ni) * w.nj * w.nk;
    if (w.ni < 1 || w.nj < 1 || w.nk < 1 || cells64 > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error(pkg + ": IJK grid of " + std::to_string(w.ni) + " x " +
                                 std::to_string(w.nj) + " x " + std::to_string(w.nk) +
                                 " cells is not supported");
    const pugi::xml_node geometry = child(w.grid, "Geometry");
    if (!geometry) throw std::runtime_error(pkg + ": the IJK grid has no geometry");
    w.kUp = lower(nodeText(child(geometry, "KDirection"))) == "up";
    const Crs crs = readCrs(w, geometry, model);

    // The node array is read first: its size, checked before anything is allocated, bounds every
    // per-layer and per-line table below.
    const std::int32_t gapCount = gapCountOf(w);
    const std::size_t nLayers = std::size_t(gapCount) + std::size_t(w.nk) + 1;
    const std::int64_t nPillars = std::int64_t(w.ni + 1) * (w.nj + 1);
    const std::int64_t nSplit = splitCountOf(w, geometry);
    const std::size_t nLines = std::size_t(nPillars + nSplit);
    const pugi::xml_node pointsNode = child(geometry, "Points");
    if (xsiType(pointsNode) != "Point3dHdf5Array")
        throw std::runtime_error(pkg + ": grid points of type '" + xsiType(pointsNode) +
                                 "' are not supported (Point3dHdf5Array needed)");
    if (nLines > std::numeric_limits<std::size_t>::max() / 3 / nLayers)
        throw std::runtime_error(pkg + ": grid Points: too many nodes");
    std::vector<double> points = readArray(w.package, pointsNode, 3 * nLines * nLayers, "grid Points");

    std::vector<std::int64_t> top, bottom;
    readKGaps(w, gapCount, top, bottom);
    std::unordered_map<std::int64_t, std::int64_t> split;
    readSplitLines(w, geometry, std::int32_t(nSplit), nPillars, split);
    toModelCoordinates(points, crs);
    const std::int64_t emptyLines = fillUndefinedNodes(points, nLines, nLayers);
    if (emptyLines != 0)
        model.notes.push_back("RESQML: " + std::to_string(emptyLines) +
                              " coordinate lines without geometry (their cells are inactive)");

    const std::size_t cells = w.cells();
    w.geometryFlags.assign(cells, 1.0);
    if (child(geometry, "CellGeometryIsDefined"))
        w.geometryFlags =
            readArray(w.package, child(geometry, "CellGeometryIsDefined"), cells, "CellGeometryIsDefined");

    model.ni = w.ni;
    model.nj = w.nj;
    model.nk = w.nk;
    model.isCornerPoint = true;
    const auto node = [&](std::size_t layer, std::size_t line) {
        return &points[3 * (layer * nLines + line)];
    };
    model.coord.assign(6 * std::size_t(nPillars), 0.0);
    for (std::size_t p = 0; p < std::size_t(nPillars); ++p) {
        const double* a = node(0, p);
        const double* b = node(nLayers - 1, p);
        if (b[2] < a[2]) std::swap(a, b);
        std::copy(a, a + 3, model.coord.begin() + std::ptrdiff_t(6 * p));
        std::copy(b, b + 3, model.coord.begin() + std::ptrdiff_t(6 * p + 3));
    }

    const std::size_t ni = std::size_t(w.ni), nj = std::size_t(w.nj), nk = std::size_t(w.nk);
    model.zcorn.assign(8 * cells, 0.0);
    std::vector<double> cornerXY(16 * cells, 0.0);
    double deviation = 0.0;
    for (std::size_t k = 0; k < nk; ++k) {
        const std::size_t kf = w.kUp ? nk - 1 - k : k;
        const std::int64_t faceLayer[2] = {w.kUp ? bottom[kf] : top[kf], w.kUp ? top[kf] : bottom[kf]};
        for (std::size_t f = 0; f < 2; ++f)
            for (std::size_t j = 0; j < nj; ++j)
                for (std::size_t dj = 0; dj < 2; ++dj)
                    for (std::size_t i = 0; i < ni; ++i)
                        for (std::size_t di = 0; di < 2; ++di) {
                            const std::size_t index =
                                8 * ni * nj * k + 4 * ni * nj * f + 4 * ni * j + 2 * ni * dj + 2 * i + di;
                            const std::int64_t pillar = std::int64_t((i + di) + (ni + 1) * (j + dj));
                            std::int64_t line = pillar;
                            if (!split.empty()) {
                                const auto s = split.find(pillar + std::int64_t(i + ni * j) * nPillars);
                                if (s != split.end()) line = s->second;
                            }
                            const double* n = node(std::size_t(faceLayer[f]), std::size_t(line));
                            model.zcorn[index] = n[2];
                            cornerXY[2 * index] = n[0];
                            cornerXY[2 * index + 1] = n[1];
                            const double* u = &model.coord[6 * std::size_t(pillar)];
                            const double* b = u + 3;
                            const double w0 =
                                std::fabs(b[2] - u[2]) > 0.0 ? (n[2] - u[2]) / (b[2] - u[2]) : 0.0;
                            const double d = std::hypot(u[0] + w0 * (b[0] - u[0]) - n[0],
                                                        u[1] + w0 * (b[1] - u[1]) - n[1]);
                            if (d > deviation) deviation = d;
                        }
    }
    if (deviation > kCurvedPillar) {
        model.cornerXY = std::move(cornerXY);
        char text[64];
        std::snprintf(text, sizeof text, "%f", deviation);
        model.notes.push_back(
            std::string("RESQML: curved pillars, nodes up to ") + text +
            " m from the straight top-bottom line; the node positions are used (explicit corner "
            "geometry)");
    }

    importCellData(w, model);
    model.unitSystem = "METRIC";
    model.source = path;
    char summary[200];
    std::snprintf(
        summary, sizeof summary,
        "RESQML: grid '%s' %dx%dx%d, %d split coordinate lines, %d K gaps, %d properties, %d fault faces",
        nodeText(childPath(w.grid, {"Citation", "Title"})).c_str(), w.ni, w.nj, w.nk, int(nSplit), gapCount,
        w.propertiesStored, w.faultFaces);
    model.notes.push_back(summary);
}

}  // namespace zan::geo

// RESQML cell data of the chosen grid: properties into named deck arrays in SI (null values
// replaced), the activity into ACTNUM, and grid connection sets into faults with face multipliers.
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "geo/deck_input.hpp"
#include "geo/resqml_import.hpp"
#include "geo/resqml_model.hpp"

namespace zan::geo {

namespace {

// A connection set names at most this many connections per grid cell.
constexpr std::size_t kMaxConnectionsPerCell = 8;

std::string titleOf(pugi::xml_node element) {
    return nodeText(childPath(element, {"Citation", "Title"}));
}

// The title of the local property kind the property refers to, when the package holds it.
std::string localKindTitle(ResqmlImport& w, pugi::xml_node property) {
    const std::string uuid = nodeText(childPath(property, {"PropertyKind", "LocalPropertyKind", "UUID"}));
    if (uuid.empty() || w.package.objects.count(uuid) == 0) return "";
    return titleOf(w.package.object(uuid));
}

struct Activity {
    std::vector<std::int32_t> flags;
    bool found = false;
    bool titled = false;
};

void storeProperty(ResqmlImport& w, GeoModel& model, Activity& activity, const std::string& type,
                   pugi::xml_node p) {
    const std::string title = titleOf(p);
    if (!nodeText(child(p, "Count")).empty() &&
        integerChild(w.package, p, "Count", 0, std::numeric_limits<std::int64_t>::max()) != 1) {
        model.notes.push_back("RESQML: property '" + title + "' has several values per cell (skipped)");
        return;
    }
    std::string kind = nodeText(childPath(p, {"PropertyKind", "Kind"}));
    if (kind.empty()) kind = localKindTitle(w, p);
    if (kind.empty()) kind = nodeText(childPath(p, {"PropertyKind", "LocalPropertyKind", "Title"}));
    std::string facet;
    for (const pugi::xml_node f : children(p, "Facet"))
        if (lower(nodeText(child(f, "Facet"))) == "direction") facet = nodeText(child(f, "Value"));
    const PropertyMapping mapping =
        mapPropertyKind(title, kind, facet, nodeText(child(p, "UOM")), type != "ContinuousProperty");
    std::vector<double> values = w.toOutputOrder(
        readArray(w.package, childPath(p, {"PatchOfValues", "Values"}), w.cells(), "property " + title));

    const double nullValue =
        realChild(w.package, p, "NullValue", std::numeric_limits<double>::quiet_NaN(), true);
    const std::string& key = mapping.keyword;
    const double replacement =
        key == "NTG" || (key.size() >= 4 && key.compare(0, 4, "MULT") == 0) ? 1.0 : 0.0;
    std::size_t nulls = 0;
    for (double& v : values)
        if (!std::isfinite(v) || v == nullValue) {
            v = replacement;
            ++nulls;
        }
    if (nulls != 0 && key != "ACTNUM")
        model.notes.push_back("RESQML: " + key + " has " + std::to_string(nulls) + " null values");

    if (key == "ACTNUM") {
        const bool titled = upper(title) == "ACTNUM";
        if (activity.titled && !titled) return;
        for (std::size_t c = 0; c < values.size(); ++c) activity.flags[c] = values[c] != 0.0 ? 1 : 0;
        activity.titled = titled;
        activity.found = true;
        return;
    }
    if (mapping.integer) {
        std::vector<std::int32_t> ints(values.size());
        for (std::size_t c = 0; c < values.size(); ++c) {
            const double r = std::round(values[c]);
            if (std::fabs(r) > double(std::numeric_limits<std::int32_t>::max()))
                throw std::runtime_error(w.package.path + ": property " + title + ": value " +
                                         std::to_string(r) + " is outside the integer range");
            ints[c] = static_cast<std::int32_t>(r);
        }
        model.intArrays[key] = std::move(ints);
    } else {
        for (double& v : values) v *= mapping.factor;
        model.arrays[key] = std::move(values);
    }
    ++w.propertiesStored;
}

void readProperties(ResqmlImport& w, GeoModel& model) {
    Activity activity;
    activity.flags.assign(w.cells(), 1);
    for (const auto& [uuid, object] : w.package.objects) {
        if (object.type != "ContinuousProperty" && object.type != "DiscreteProperty" &&
            object.type != "CategoricalProperty")
            continue;
        const pugi::xml_node p = w.package.object(uuid);
        if (nodeText(childPath(p, {"SupportingRepresentation", "UUID"})) != w.gridUuid) continue;
        if (lower(nodeText(child(p, "IndexableElement"))) != "cells") continue;
        storeProperty(w, model, activity, object.type, p);
    }

    const std::vector<double> geometry = w.toOutputOrder(w.geometryFlags);
    std::size_t noGeometry = 0;
    for (std::size_t c = 0; c < geometry.size(); ++c)
        if (geometry[c] == 0.0) {
            activity.flags[c] = 0;
            ++noGeometry;
        }
    if (noGeometry != 0)
        model.notes.push_back("RESQML: " + std::to_string(noGeometry) + " cells without geometry (inactive)");
    model.intArrays["ACTNUM"] = std::move(activity.flags);
    if (!activity.found)
        model.notes.push_back("RESQML: no ACTNUM / active property: all cells with geometry are active");
    if (model.arrays.count("PORO") == 0 && model.arrays.count("PORV") == 0)
        model.notes.push_back("RESQML: no porosity property found");
}

// The names of a connection set's fault interpretations, in document order.
std::vector<std::string> interpretationNames(ResqmlImport& w, pugi::xml_node interpretations) {
    std::vector<std::string> names;
    for (const pugi::xml_node ref : children(interpretations, "FeatureInterpretation")) {
        std::string name = nodeText(child(ref, "Title"));
        const std::string uuid = nodeText(child(ref, "UUID"));
        if (w.package.objects.count(uuid) != 0) {
            const pugi::xml_node o = w.package.object(uuid);
            const std::string feature = nodeText(childPath(o, {"InterpretedFeature", "Title"}));
            name = feature.empty() ? titleOf(o) : feature;
        }
        names.push_back(name.empty() ? "fault" : name);
    }
    return names;
}

std::vector<double> multipliersOf(ResqmlImport& w, GeoModel& model, const std::string& setUuid,
                                  const std::string& setTitle, std::size_t n, bool& found) {
    std::vector<double> multipliers(n, 1.0);
    found = false;
    for (const auto& [uuid, object] : w.package.objects) {
        if (object.type != "ContinuousProperty") continue;
        const pugi::xml_node p = w.package.object(uuid);
        if (nodeText(childPath(p, {"SupportingRepresentation", "UUID"})) != setUuid) continue;
        std::string kind = lower(nodeText(childPath(p, {"PropertyKind", "Kind"})));
        if (kind.empty()) kind = lower(localKindTitle(w, p));
        if (kind.find("transmissibility multiplier") == std::string::npos && upper(titleOf(p)) != "TMULT")
            continue;
        multipliers = readArray(w.package, childPath(p, {"PatchOfValues", "Values"}), n,
                                "transmissibility multiplier", n);
        found = true;
    }
    if (!found)
        model.notes.push_back("RESQML: connection set '" + setTitle +
                              "' has no transmissibility multiplier (geometry only)");
    return multipliers;
}

std::int32_t faceCode(std::int64_t localFace, bool kUp) {
    switch (localFace) {
        case 0:
            return kUp ? 4 : 5;
        case 1:
            return kUp ? 5 : 4;
        case 2:
            return 3;
        case 3:
            return 0;
        case 4:
            return 2;
        default:
            return 1;
    }
}

void readConnectionSet(ResqmlImport& w, GeoModel& model, const std::string& setUuid, pugi::xml_node set) {
    const std::string setTitle = titleOf(set);
    const std::int64_t count = integerChild(w.package, set, "Count", std::numeric_limits<std::int64_t>::min(),
                                            std::numeric_limits<std::int64_t>::max());
    if (count < 0 || std::size_t(count) > kMaxConnectionsPerCell * w.cells())
        throw std::runtime_error(w.package.path + ": connection set '" + setTitle + "': Count " +
                                 std::to_string(count) + " is outside 0 to " +
                                 std::to_string(kMaxConnectionsPerCell * w.cells()));
    const std::size_t n = std::size_t(count);
    const std::vector<double> pairs =
        readArray(w.package, child(set, "CellIndexPairs"), 2 * n, "CellIndexPairs", 2 * n);
    const pugi::xml_node facesNode = child(set, "LocalFacePerCellIndexPairs");
    if (!facesNode) {
        model.notes.push_back("RESQML: connection set without local faces skipped");
        return;
    }
    const std::vector<double> faces =
        readArray(w.package, facesNode, 2 * n, "LocalFacePerCellIndexPairs", 2 * n);

    std::vector<std::int64_t> interpretation(n, -1);
    std::vector<std::string> names;
    const pugi::xml_node interpretations = child(set, "ConnectionInterpretations");
    if (interpretations) {
        names = interpretationNames(w, interpretations);
        const pugi::xml_node indices = child(interpretations, "InterpretationIndices");
        // Each connection refers to each interpretation at most once.
        const std::vector<double> elements =
            readArray(w.package, child(indices, "Elements"), 0, "InterpretationIndices",
                      n * std::max<std::size_t>(names.size(), 1));
        const std::vector<double> cumulative =
            readArray(w.package, child(indices, "CumulativeLength"), n, "InterpretationIndices", n);
        for (std::size_t c = 0; c < n; ++c) {
            const std::int64_t start = c == 0 ? 0 : truncatedIndex(cumulative[c - 1]);
            const std::int64_t end = truncatedIndex(cumulative[c]);
            if (start >= 0 && start < end && std::size_t(start) < elements.size())
                interpretation[c] = truncatedIndex(elements[std::size_t(start)]);
        }
    }
    bool found = false;
    const std::vector<double> multipliers = multipliersOf(w, model, setUuid, setTitle, n, found);

    const std::size_t cells = w.cells(), layer = std::size_t(w.ni) * std::size_t(w.nj);
    std::map<std::string, std::size_t> faultOf;  // fault name -> index in the model's faults
    for (std::size_t c = 0; c < n; ++c) {
        const std::int64_t cell = truncatedIndex(pairs[2 * c]);
        if (cell < 0 || std::size_t(cell) >= cells) continue;
        const std::size_t out = w.outputCell(std::size_t(cell));
        const std::int32_t face = faceCode(truncatedIndex(faces[2 * c]), w.kUp);
        if (found && !(multipliers[c] == 1.0)) {
            std::vector<double>& m = model.connectivity.faceMultipliers[std::size_t(face)];
            if (m.empty()) m.assign(cells, 1.0);
            m[out] *= multipliers[c];
        }
        const std::int64_t idx = interpretation[c];
        const std::string& name =
            idx >= 0 && std::size_t(idx) < names.size() ? names[std::size_t(idx)] : setTitle;
        auto it = faultOf.find(name);
        if (it == faultOf.end()) {
            Fault fault;
            fault.name = name;
            model.faults.push_back(fault);
            it = faultOf.emplace(name, model.faults.size() - 1).first;
        }
        FaultFace box;
        box.i1 = box.i2 = std::int32_t(out % std::size_t(w.ni));
        box.j1 = box.j2 = std::int32_t((out / std::size_t(w.ni)) % std::size_t(w.nj));
        box.k1 = box.k2 = std::int32_t(out / layer);
        box.face = face;
        model.faults[it->second].faces.push_back(box);
        ++w.faultFaces;
    }
}

}  // namespace

void requireResqmlRunProperties(const GeoModel& model) {
    const std::string& source = model.source;
    if (source.size() < 4 || upper(source.substr(source.size() - 4)) != ".EPC") return;
    std::string missing;
    const auto need = [&](bool present, const char* what) {
        if (present) return;
        missing += (missing.empty() ? "" : ", no ") + std::string(what);
    };
    need(model.arrays.count("PORO") != 0 || model.arrays.count("PORV") != 0,
         "porosity property (PORO or PORV)");
    need(model.arrays.count("PERMX") != 0, "I permeability property (PERMX)");
    need(model.arrays.count("PERMY") != 0, "J permeability property (PERMY)");
    need(model.arrays.count("PERMZ") != 0, "K permeability property (PERMZ)");
    if (!missing.empty())
        throw std::runtime_error(source + ": no " + missing +
                                 " in the package; a run needs porosity and the I, J and K permeabilities");
}

void importCellData(ResqmlImport& w, GeoModel& model) {
    readProperties(w, model);
    for (const auto& [uuid, object] : w.package.objects) {
        if (object.type != "GridConnectionSetRepresentation") continue;
        const pugi::xml_node set = w.package.object(uuid);
        if (nodeText(childPath(set, {"Grid", "UUID"})) != w.gridUuid) continue;
        readConnectionSet(w, model, uuid, set);
    }
}

}  // namespace zan::geo

// Geological model and comparison reference from an EGRID/INIT pair, and the model loader that picks
// the importer by file extension.
#include <cctype>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/unit_factors.hpp"
#include "geo/data_deck_reader.hpp"
#include "geo/ecl_binary.hpp"
#include "geo/resqml_model.hpp"

namespace zan::geo {

namespace {

namespace fs = std::filesystem;

std::string upperAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lowerAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool exists(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(fs::path(path), ec);
    return fs::status_known(st) && st.type() != fs::file_type::not_found;
}

// INTEHEAD item 3: 1 METRIC, 2 FIELD, 3 LAB, 4 PVT-M.
std::string intheadUnitSystem(const std::vector<std::int32_t>& head, const std::string& fallback) {
    if (head.size() < 3) return fallback;
    switch (head[2]) {
        case 2:
            return "FIELD";
        case 3:
            return "LAB";
        case 4:
            return "PVT-M";
        default:
            return "METRIC";
    }
}

// An INIT array over the grid: one value per cell or per active cell, else the file is refused (a
// shorter array would leave cells at a made-up value, a longer one drop values). Empty stays empty.
std::vector<double> initArray(const EclFile& init, const char* name, const std::vector<std::int32_t>& actnum,
                              double fill) {
    const std::vector<double> values = init.readDoubles(name);
    if (values.empty()) return values;
    std::size_t active = 0;
    for (const std::int32_t a : actnum) active += a > 0 ? 1 : 0;
    if (values.size() != actnum.size() && values.size() != active)
        throw std::runtime_error(init.path + ": keyword " + name + " has " + std::to_string(values.size()) +
                                 " values; the grid has " + std::to_string(actnum.size()) + " cells, " +
                                 std::to_string(active) + " of them active");
    return expandToGrid(values, actnum, fill);
}

// Every NNC pair of the EGRID names two cells of its grid (1-based).
void checkNncCells(const EgridData& g, const std::string& egrid) {
    const std::int64_t cells = std::int64_t(g.nx) * g.ny * g.nz;
    for (std::size_t i = 0; i < g.nnc1.size() && i < g.nnc2.size(); ++i)
        if (g.nnc1[i] < 1 || g.nnc2[i] < 1 || g.nnc1[i] > cells || g.nnc2[i] > cells)
            throw std::runtime_error(egrid + ": NNC pair " + std::to_string(i + 1) + " (cells " +
                                     std::to_string(g.nnc1[i]) + ", " + std::to_string(g.nnc2[i]) +
                                     ") lies outside the " + std::to_string(cells) + " cells of the grid");
}

// The non-neighbour pairs of the EGRID with their INIT transmissibilities: the lists must agree in
// length and name cells of the grid.
void checkNncs(const EgridData& g, const std::string& egrid, const EclFile& init, std::size_t tranCount) {
    if (g.nnc1.size() != g.nnc2.size() || g.nnc1.size() != tranCount)
        throw std::runtime_error(init.path + ": keyword TRANNNC has " + std::to_string(tranCount) +
                                 " values for the " + std::to_string(g.nnc1.size()) + " NNC1 and " +
                                 std::to_string(g.nnc2.size()) + " NNC2 entries of " + egrid);
    checkNncCells(g, egrid);
}

std::vector<double> scaled(std::vector<double> v, double factor) {
    for (double& x : v) x *= factor;
    return v;
}

}  // namespace

UnitFactors unitFactors(const std::string& unitSystem) {
    if (unitSystem == "FIELD")
        return {
            kMetresPerFoot, kCubicMetresPerBarrel, kSquareMetresPerMilliDarcy,
            kPascalSecondsPerCentipoise * kCubicMetresPerBarrel / kSecondsPerDay / kPascalsPerPsiPublished};
    if (unitSystem == "PVT-M")
        return {1.0, 1.0, kSquareMetresPerMilliDarcy,
                kPascalSecondsPerCentipoise / kSecondsPerDay / kStandardAtmosphere};
    if (unitSystem == "LAB")
        return {kMetresPerCentimetre, kCubicMetresPerCubicCentimetre, kSquareMetresPerMilliDarcy,
                kPascalSecondsPerCentipoise * kCubicMetresPerCubicCentimetre / kSecondsPerHour /
                    kStandardAtmosphere};
    return {};
}

double transmissibilityFactor(const std::string& unitSystem) {
    return unitFactors(unitSystem).transmissibility;
}

std::string siblingFile(const std::string& path, const std::string& extension) {
    std::string base = path;
    const std::string name = fs::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string ext = upperAscii(name.substr(dot));
        if (ext == ".EGRID" || ext == ".INIT" || ext == ".DATA")
            base.resize(base.size() - (name.size() - dot));
    }
    for (const std::string& candidate : {base + extension, base + lowerAscii(extension)}) {
        if (exists(candidate)) return candidate;
    }
    return {};
}

std::vector<double> expandToGrid(const std::vector<double>& values, const std::vector<std::int32_t>& actnum,
                                 double fill) {
    if (values.size() == actnum.size()) return values;
    std::vector<double> out(actnum.size(), fill);
    std::size_t next = 0;
    for (std::size_t c = 0; c < actnum.size() && next < values.size(); ++c) {
        if (actnum[c] > 0) out[c] = values[next++];
    }
    return out;
}

void loadEgridInit(const std::string& path, GeoModel& model) {
    const std::string egrid = siblingFile(path, ".EGRID");
    if (egrid.empty()) throw std::runtime_error("no EGRID file for " + path);
    const EgridData g = readEgrid(egrid);
    const std::string init = siblingFile(path, ".INIT");
    model.ni = g.nx;
    model.nj = g.ny;
    model.nk = g.nz;
    model.source = egrid;

    std::string units = g.gridUnit.size() >= 4 && g.gridUnit.compare(0, 4, "FEET") == 0 ? "FIELD"
                        : g.gridUnit.size() >= 2 && g.gridUnit.compare(0, 2, "CM") == 0 ? "LAB"
                                                                                        : "METRIC";
    std::optional<EclFile> initFile;
    if (!init.empty()) {
        initFile.emplace(init);
        requireWholeEclFile(*initFile);
        units = intheadUnitSystem(initFile->readInts("INTEHEAD"), units);
    } else {
        model.notes.push_back("no INIT file next to " + egrid + ": only geometry and ACTNUM are imported");
    }
    model.unitSystem = units;
    const UnitFactors f = unitFactors(units);

    model.isCornerPoint = true;
    model.coord = scaled(g.coord, f.length);
    model.zcorn = scaled(g.zcorn, f.length);
    std::vector<std::int32_t>& actnum = model.intArrays["ACTNUM"];
    actnum.resize(g.actnum.size());
    for (std::size_t c = 0; c < g.actnum.size(); ++c) actnum[c] = g.actnum[c] > 0 ? 1 : 0;
    if (g.mapAxes.size() == 6) {
        model.mapAxesGiven = true;
        for (std::size_t k = 0; k < 6; ++k) model.mapAxes[k] = f.length * g.mapAxes[k];
    }
    if (!initFile) return;

    const std::pair<const char*, double> properties[] = {{"PORV", f.volume},
                                                         {"PORO", 1.0},
                                                         {"NTG", 1.0},
                                                         {"PERMX", f.permeability},
                                                         {"PERMY", f.permeability},
                                                         {"PERMZ", f.permeability},
                                                         {"MULTX", 1.0},
                                                         {"MULTY", 1.0},
                                                         {"MULTZ", 1.0}};
    for (const auto& [name, factor] : properties) {
        const std::vector<double> values = initArray(*initFile, name, g.actnum, 0.0);
        if (!values.empty()) model.arrays[name] = scaled(values, factor);
    }
    for (const char* name :
         {"SATNUM", "PVTNUM", "EQLNUM", "FIPNUM", "FLUXNUM", "MULTNUM", "OPERNUM", "ROCKNUM", "IMBNUM"}) {
        const std::vector<double> full = initArray(*initFile, name, g.actnum, 1.0);
        if (full.empty()) continue;
        std::vector<std::int32_t>& regions = model.intArrays[name];
        regions.resize(full.size());
        for (std::size_t c = 0; c < full.size(); ++c) regions[c] = eclTruncatedInt(full[c]);
    }
    Connectivity& conn = model.connectivity;
    std::vector<double>* targets[] = {&conn.tranX, &conn.tranY, &conn.tranZ};
    const char* names[] = {"TRANX", "TRANY", "TRANZ"};
    for (int d = 0; d < 3; ++d) {
        const std::vector<double> values = initArray(*initFile, names[d], g.actnum, 0.0);
        if (values.empty()) {
            model.notes.push_back(
                "INIT has no TRANX/TRANY/TRANZ: transmissibilities are computed (fault and region "
                "multipliers "
                "of the original model are lost)");
            return;
        }
        *targets[d] = scaled(values, f.transmissibility);
    }
    const std::vector<double> trannnc = initFile->readDoubles("TRANNNC");
    if (initFile->find("TRANNNC") >= 0) checkNncs(g, egrid, *initFile, trannnc.size());
    for (std::size_t i = 0; i < g.nnc1.size() && i < g.nnc2.size() && i < trannnc.size(); ++i)
        conn.sourceNncs.push_back({g.nnc1[i] - 1, g.nnc2[i] - 1, trannnc[i] * f.transmissibility});
    conn.sourceTransmissibilities = true;
}

ReferenceModel readReferenceModel(const std::string& path) {
    const std::string egrid = siblingFile(path, ".EGRID");
    const std::string init = siblingFile(path, ".INIT");
    if (egrid.empty()) throw std::runtime_error("no EGRID file for " + path);
    if (init.empty()) throw std::runtime_error("no INIT file for " + path);
    const EgridData g = readEgrid(egrid);
    const EclFile file(init);
    requireWholeEclFile(file);
    ReferenceModel r;
    r.nx = g.nx;
    r.ny = g.ny;
    r.nz = g.nz;
    r.unitSystem = intheadUnitSystem(file.readInts("INTEHEAD"), "METRIC");
    const UnitFactors f = unitFactors(r.unitSystem);
    r.actnum = g.actnum;
    // An absent array compares as zeros.
    const auto full = [&](const char* name, double factor) {
        std::vector<double> v = initArray(file, name, r.actnum, 0.0);
        if (v.empty()) v.assign(r.actnum.size(), 0.0);
        return scaled(std::move(v), factor);
    };
    r.porv = full("PORV", f.volume);
    r.tranX = full("TRANX", f.transmissibility);
    r.tranY = full("TRANY", f.transmissibility);
    r.tranZ = full("TRANZ", f.transmissibility);
    checkNncCells(g, egrid);
    for (std::size_t i = 0; i < g.nnc1.size() && i < g.nnc2.size(); ++i) {
        r.nnc1.push_back(g.nnc1[i] - 1);
        r.nnc2.push_back(g.nnc2[i] - 1);
    }
    r.tranNnc = scaled(file.readDoubles("TRANNNC"), f.transmissibility);
    if (file.find("TRANNNC") >= 0) checkNncs(g, egrid, file, r.tranNnc.size());
    r.tranNnc.resize(r.nnc1.size(), 0.0);
    return r;
}

GeoModel loadGeoModel(const std::string& path) {
    const fs::path p = fs::path(path);
    const fs::file_status st = fs::status(p);
    if (!fs::exists(st)) throw std::runtime_error("geological model file not found: " + path);
    // Folders, devices and pipes would fail deep in a reader with a stream library's text.
    if (!fs::is_regular_file(st)) throw std::runtime_error(path + ": not a regular file");
    const std::string ext = upperAscii(p.extension().string());
    GeoModel model;
    if (ext == ".EGRID" || ext == ".INIT")
        loadEgridInit(path, model);
    else if (ext == ".EPC")
        readResqmlModel(path, model, "");
    else
        readDataDeck(path, model);
    return model;
}

}  // namespace zan::geo

#include "post/ecl_reader.hpp"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <set>
#include <stdexcept>

#include "geo/ecl_binary.hpp"

namespace post::ecl {

namespace {

bool isCellArrayType(const std::string& type) {
    return type == "REAL" || type == "DOUB" || type == "INTE";
}

void warn(const std::string& text) {
    std::cerr << "warning: " << text << "\n";
}

// The cell number of 1-based I, J, K, or -1 outside the grid.
std::int64_t cellOf(std::int64_t i, std::int64_t j, std::int64_t k, std::int64_t nx, std::int64_t ny,
                    std::int64_t nz) {
    if (i < 1 || j < 1 || k < 1 || i > nx || j > ny || k > nz) return -1;
    return (k - 1) * nx * ny + (j - 1) * nx + (i - 1);
}

}  // namespace

bool isHeaderKeyword(const std::string& name) {
    static const std::set<std::string> names = {
        "INTEHEAD", "LOGIHEAD", "DOUBHEAD", "SEQNUM", "IGRP",   "SGRP",    "XGRP",    "ZGRP",   "IWEL",
        "SWEL",     "XWEL",     "ZWEL",     "ICON",   "SCON",   "XCON",    "ISEG",    "RSEG",   "ILBS",
        "ILBR",     "TABDIMS",  "TAB",      "IAAQ",   "SAAQ",   "XAAQ",    "ICAQ",    "SCAQ",   "ACAQ",
        "IUAD",     "IUAP",     "IFLT",     "ZFLT",   "HIDDEN", "ZTRACER", "MAPAXES", "ENDSOL", "STARTSOL"};
    return names.count(name) > 0;
}

std::string findCaseFile(const std::string& base, const std::string& extension) {
    std::error_code ec;
    if (std::filesystem::exists(base + extension, ec)) return base + extension;
    std::string lower = extension;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (std::filesystem::exists(base + lower, ec)) return base + lower;
    return "";
}

namespace {

std::string basePath(const std::string& path) {
    const std::filesystem::path p(path);
    return (p.parent_path() / p.stem()).string();
}

}  // namespace

std::string findEgridFile(const std::string& path) {
    const std::string found = findCaseFile(basePath(path), ".EGRID");
    if (found.empty()) throw std::runtime_error("EGRID not found for " + path);
    return found;
}

EclReader::EclReader(const std::string& path) : base(basePath(path)) {
    egridPath = findCaseFile(base, ".EGRID");
    if (egridPath.empty()) throw std::runtime_error("ECLIPSE case " + base + ": EGRID file not found");
    initPath = findCaseFile(base, ".INIT");
    unrstPath = findCaseFile(base, ".UNRST");
    smspecPath = findCaseFile(base, ".SMSPEC");
    unsmryPath = findCaseFile(base, ".UNSMRY");
}

std::unique_ptr<Reader> makeEclReader(const std::string& path) {
    return std::make_unique<EclReaderAdapter>(path);
}

void EclReader::load(ResultCase& rc) {
    rc.format = "ECLIPSE";
    rc.simulator = "ECLIPSE/OPM (binary output)";
    // The grid read checks GRIDHEAD (4+ items, positive sizes) and the COORD, ZCORN and ACTNUM lengths.
    const zan::geo::EgridData g = zan::geo::readEgrid(egridPath);
    const std::int64_t cells = std::int64_t(g.nx) * g.ny * g.nz;
    if (cells > (std::int64_t(1) << 28))
        throw std::runtime_error(egridPath + ": GRIDHEAD declares " + std::to_string(cells) +
                                 " cells, more than this reader takes");
    nx = g.nx;
    ny = g.ny;
    nz = g.nz;
    cellCount = static_cast<std::int32_t>(cells);
    rc.nx = nx;
    rc.ny = ny;
    rc.nz = nz;
    rc.actnum.resize(static_cast<std::size_t>(cells));
    for (std::int64_t c = 0; c < cells; ++c) rc.actnum[c] = g.actnum[c] != 0 ? 1 : 0;

    const std::size_t n = static_cast<std::size_t>(cells);
    rc.points.resize(24 * n);
    rc.cells.resize(8 * n);
    rc.ijk.resize(3 * n);
    const std::int64_t NX = nx, NY = ny;
    for (std::int64_t k = 0; k < nz; ++k)
        for (std::int64_t j = 0; j < NY; ++j)
            for (std::int64_t i = 0; i < NX; ++i) {
                const std::int64_t c = i + NX * (j + NY * k);
                for (int m = 0; m < 8; ++m) {
                    const int di = (m % 4 == 1 || m % 4 == 2) ? 1 : 0;
                    const int dj = (m % 4 >= 2) ? 1 : 0;
                    const std::int64_t level = m < 4 ? 2 * k + 1 : 2 * k;
                    const double d = g.zcorn[((level * 2 * NY + 2 * j + dj) * 2 * NX + 2 * i + di)];
                    const double* pillar = &g.coord[6 * ((j + dj) * (NX + 1) + (i + di))];
                    const double z1 = pillar[2], z2 = pillar[5];
                    const double t = std::abs(z2 - z1) > 1e-12 ? (d - z1) / (z2 - z1) : 0.0;
                    double* p = &rc.points[3 * (8 * c + m)];
                    p[0] = pillar[0] + t * (pillar[3] - pillar[0]);
                    p[1] = pillar[1] + t * (pillar[4] - pillar[1]);
                    p[2] = -d;
                    rc.cells[8 * c + m] = static_cast<std::int32_t>(8 * c + m);
                }
                rc.ijk[3 * c] = static_cast<std::int32_t>(i + 1);
                rc.ijk[3 * c + 1] = static_cast<std::int32_t>(j + 1);
                rc.ijk[3 * c + 2] = static_cast<std::int32_t>(k + 1);
            }
    active.clear();
    for (std::int32_t c = 0; c < cellCount; ++c)
        if (rc.actnum[c] == 1) active.push_back(c);

    if (!initPath.empty()) initFile = EclFile::open(initPath);
    if (!unrstPath.empty()) unrstFile = EclFile::open(unrstPath);
    // The unit system (INTEHEAD item 2) labels the arrays: FIELD output reads as psia and ft.
    for (const EclFile* f : {initFile.get(), unrstFile.get()}) {
        const int at = f ? f->find("INTEHEAD") : -1;
        if (at < 0) continue;
        const std::vector<int> head = f->readInts(f->keywords[at]);
        if (head.size() > 2) {
            units = unitSystemOf(head[2]);
            break;
        }
    }
    rc.lengthUnit = defaultUnit("DEPTH", units);

    if (initFile) {
        for (const Keyword& k : initFile->keywords) {
            if (isHeaderKeyword(k.name) || !isCellArrayType(k.type)) continue;
            if (k.count != std::int64_t(active.size()) && k.count != cellCount) continue;
            bool known = false;
            for (const PropertyInfo& p : rc.properties) known = known || (p.name == k.name && p.kind == 0);
            if (!known) rc.properties.push_back({k.name, defaultUnit(k.name, units), 0, ""});
        }
    }
    indexRestart(rc);
    if (!smspecPath.empty() && !unsmryPath.empty()) readSmspec();
    loadSummary(rc);
}

void EclReader::indexRestart(ResultCase& rc) {
    rc.stepTimes.clear();
    steps.clear();
    if (!unrstFile) return;
    std::set<std::string> names;
    int wellStep = -1;
    bool solution = false;  // between STARTSOL and ENDSOL, where every array is a cell array
    const auto& keywords = unrstFile->keywords;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        const Keyword& k = keywords[i];
        if (k.name == "SEQNUM") {
            steps.emplace_back();
            rc.stepTimes.push_back(0.0);
            solution = false;
            continue;
        }
        if (k.name == "STARTSOL" || k.name == "ENDSOL") solution = k.name == "STARTSOL";
        if (steps.empty()) continue;
        if (solution && !isHeaderKeyword(k.name) && isCellArrayType(k.type) &&
            k.count != std::int64_t(active.size()) && k.count != cellCount && misfits.insert(k.name).second)
            warn(unrstPath + ": report step " + std::to_string(steps.size() - 1) + ": " + k.name + " holds " +
                 std::to_string(k.count) + " values where the grid has " + std::to_string(active.size()) +
                 " active of " + std::to_string(cellCount) + " cells; left out (this and later steps)");
        if (k.name == "DOUBHEAD") {
            const std::vector<double> head = unrstFile->readDoubles(k);
            if (!head.empty()) rc.stepTimes.back() = head[0];
        } else if (k.name == "ZWEL") {
            wellStep = static_cast<int>(steps.size()) - 1;
        } else if (!isHeaderKeyword(k.name) && isCellArrayType(k.type) &&
                   (k.count == std::int64_t(active.size()) || k.count == cellCount)) {
            steps.back()[k.name] = static_cast<int>(i);
            names.insert(k.name);
        }
    }
    for (const std::string& name : names) {
        bool known = false;
        for (const PropertyInfo& p : rc.properties) known = known || (p.name == name && p.kind == 1);
        if (!known) rc.properties.push_back({name, defaultUnit(name, units), 1, ""});
    }
    if (wellStep >= 0 && rc.wells.empty()) loadWells(rc, wellStep);
}

std::vector<double> EclReader::readArray(const std::string& name, bool isStatic, int step) {
    std::vector<double> out(static_cast<std::size_t>(cellCount), std::numeric_limits<double>::quiet_NaN());
    const EclFile* file = nullptr;
    int at = -1;
    if (isStatic) {
        file = initFile.get();
        at = file ? file->find(name) : -1;
    } else if (unrstFile && step >= 0 && step < static_cast<int>(steps.size())) {
        file = unrstFile.get();
        const auto it = steps[step].find(name);
        if (it != steps[step].end()) at = it->second;
    }
    if (!file || at < 0) return out;
    const std::vector<double> values = file->readDoubles(file->keywords[at]);
    if (values.size() == out.size()) return values;
    for (std::size_t i = 0; i < values.size() && i < active.size(); ++i) out[active[i]] = values[i];
    return out;
}

bool EclReader::refresh(ResultCase& rc) {
    const std::size_t stepsBefore = rc.stepTimes.size();
    const std::size_t rowsBefore = rc.summary.times.size();
    if (unrstFile) {
        unrstFile->scan();
        indexRestart(rc);
    } else {
        unrstPath = findCaseFile(base, ".UNRST");
        if (!unrstPath.empty()) {
            unrstFile = EclFile::open(unrstPath);
            indexRestart(rc);
        }
    }
    if (unsmryFile) unsmryFile->scan();
    loadSummary(rc);
    return rc.stepTimes.size() != stepsBefore || rc.summary.times.size() != rowsBefore;
}

void EclReader::readSmspec() {
    const EclFile spec(smspecPath);
    auto strings = [&](const char* name) {
        const int at = spec.find(name);
        return at < 0 ? std::vector<std::string>{} : spec.readStrings(spec.keywords[at]);
    };
    auto ints = [&](const char* name) {
        const int at = spec.find(name);
        return at < 0 ? std::vector<int>{} : spec.readInts(spec.keywords[at]);
    };
    if (spec.find("KEYWORDS") < 0) return;
    const std::vector<std::string> keywords = strings("KEYWORDS");
    std::vector<std::string> wgnames = spec.find("WGNAMES") >= 0 ? strings("WGNAMES") : strings("NAMES");
    const std::vector<int> nums = ints("NUMS");
    const std::vector<std::string> unitList = strings("UNITS");
    const std::vector<int> dimens = ints("DIMENS");
    const std::int64_t gx = dimens.size() >= 3 ? dimens[1] : nx;
    const std::int64_t gy = dimens.size() >= 3 ? dimens[2] : ny;

    vectorNames.clear();
    vectorUnits.clear();
    vectorColumns.clear();
    timeColumn = -1;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        const std::string& kw = keywords[i];
        const std::string wg = i < wgnames.size() ? wgnames[i] : "";
        const std::int64_t num = i < nums.size() ? nums[i] : 0;
        if (kw == "TIME") timeColumn = static_cast<std::int32_t>(i);
        const char first = kw.empty() ? ' ' : kw[0];
        std::string name = kw;
        auto cellPart = [&]() -> std::string {
            if (gx <= 0 || gy <= 0 || num <= 0) return "";
            const std::int64_t m = num - 1;
            return ":" + std::to_string(m % gx + 1) + "," + std::to_string((m / gx) % gy + 1) + "," +
                   std::to_string(m / (gx * gy) + 1);
        };
        if (first == 'W' || first == 'G') {
            const bool unnamed = wg.empty() || (wg.size() > 3 && wg.compare(0, 4, ":+:+") == 0);
            // The suite's geomechanics vectors (GMSUBS, GMRSUBS, GMITS) are the field's: no group.
            const bool field = kw.size() > 2 && kw.compare(0, 2, "GM") == 0 && unnamed;
            if (kw != "GMWSET" && !field) {
                if (unnamed) continue;
                name = kw + ":" + wg;
            }
        } else if (first == 'B') {
            name = kw + cellPart();
        } else if (first == 'C') {
            const std::string cell = cellPart();
            name = cell.empty() ? kw : kw + cell + ":" + wg;
        } else if (first == 'R') {
            if (num > 0) name = kw + ":" + std::to_string(num);
        }
        vectorNames.push_back(name);
        vectorUnits.push_back(i < unitList.size() ? unitList[i] : "");
        vectorColumns.push_back(static_cast<std::int32_t>(i));
    }
    vectorCount = static_cast<std::int32_t>(keywords.size());
    // The case's summary times are in days, whatever unit the run's TIME vector has.
    timeFactor = 1.0;
    if (timeColumn >= 0 && static_cast<std::size_t>(timeColumn) < unitList.size()) {
        const MetricUnit m = metricUnit(unitList[timeColumn]);
        if (m.known && (m.unit == "DAY" || m.unit == "DAYS")) timeFactor = m.factor;
    }
    unsmryFile = EclFile::open(unsmryPath);
}

void EclReader::loadSummary(ResultCase& rc) {
    if (!unsmryFile) return;
    Summary& s = rc.summary;
    s.names = vectorNames;
    s.units = vectorUnits;
    s.times.clear();
    s.data.clear();
    std::size_t row = 0;
    for (const Keyword& k : unsmryFile->keywords) {
        if (k.name != "PARAMS" || k.count < vectorCount) continue;
        const std::vector<double> values = unsmryFile->readDoubles(k);
        s.times.push_back(timeColumn >= 0 ? values[timeColumn] * timeFactor : static_cast<double>(row));
        for (const std::int32_t c : vectorColumns) s.data.push_back(values[c]);
        ++row;
    }
}

void EclReader::loadWells(ResultCase& rc, int step) {
    // The keywords of the step, the last occurrence of a name counting.
    std::map<std::string, int> keys;
    int seq = -1;
    const auto& keywords = unrstFile->keywords;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (keywords[i].name == "SEQNUM") ++seq;
        if (seq == step) keys[keywords[i].name] = static_cast<int>(i);
        if (seq > step) break;
    }
    if (!keys.count("INTEHEAD") || !keys.count("ZWEL") || !keys.count("IWEL")) return;
    const EclFile& f = *unrstFile;
    const std::vector<int> head = f.readInts(keywords[keys["INTEHEAD"]]);
    const std::vector<int> iwel = f.readInts(keywords[keys["IWEL"]]);
    const std::vector<std::string> zwel = f.readStrings(keywords[keys["ZWEL"]]);
    std::vector<int> icon;
    if (keys.count("ICON")) icon = f.readInts(keywords[keys["ICON"]]);
    const std::string where = unrstPath + ": report step " + std::to_string(step) + ": ";
    if (head.size() < 33)
        throw std::runtime_error(where + "INTEHEAD has " + std::to_string(head.size()) +
                                 " items, the well arrays need 33");
    const std::int64_t wells = head[16], ncwmax = head[17], niwelz = head[24], nzwelz = head[27],
                       niconz = head[32];
    if (wells <= 0) return;
    auto check = [&](const char* name, std::size_t size, std::int64_t per, std::int64_t least,
                     std::int64_t need) {
        if (per < least)
            throw std::runtime_error(where + "INTEHEAD gives " + std::to_string(per) + " " + name +
                                     " items per entry, fewer than " + std::to_string(least));
        if (std::int64_t(size) < need)
            throw std::runtime_error(where + name + " has " + std::to_string(size) +
                                     " items, INTEHEAD declares " + std::to_string(need));
    };
    check("ZWEL", zwel.size(), nzwelz, 1, wells * nzwelz);
    check("IWEL", iwel.size(), niwelz, 7, wells * niwelz);
    const bool connections = !icon.empty();
    if (connections) {
        if (ncwmax < 0) throw std::runtime_error(where + "INTEHEAD gives a negative NCWMAX");
        check("ICON", icon.size(), niconz, 4, wells * ncwmax * niconz);
    }
    for (std::int64_t w = 0; w < wells; ++w) {
        Well well;
        well.name = zwel[w * nzwelz];
        const int type = iwel[w * niwelz + 6];
        well.type = type == 1 ? "PRODUCER" : (type >= 2 && type <= 4) ? "INJECTOR" : "";
        const std::int64_t count = iwel[w * niwelz + 4];
        if (count > 0 && connections) {
            if (count > ncwmax)
                throw std::runtime_error(where + "IWEL gives well " + well.name + " " +
                                         std::to_string(count) + " connections, more than NCWMAX " +
                                         std::to_string(ncwmax));
            for (std::int64_t c = 0; c < count; ++c) {
                const int* e = &icon[(w * ncwmax + c) * niconz];
                if (e[1] <= 0 || e[2] <= 0 || e[3] <= 0) continue;
                const std::int64_t cell = cellOf(e[1], e[2], e[3], nx, ny, nz);
                if (cell < 0) {
                    warn(where + "ICON connection " + std::to_string(c + 1) + " of well " + well.name +
                         " at (" + std::to_string(e[1]) + ", " + std::to_string(e[2]) + ", " +
                         std::to_string(e[3]) + ") lies outside the grid; skipped");
                    continue;
                }
                well.cells.push_back(static_cast<std::int32_t>(cell));
            }
        }
        rc.wells.push_back(std::move(well));
    }
}

}  // namespace post::ecl

namespace post {

std::vector<std::string> EclReaderAdapter::files() const {
    // The run's deck beside its files is the case's too, although no value is read from it.
    const std::string deck = ecl::findCaseFile(reader_.base, ".DATA");
    std::vector<std::string> out;
    for (const std::string* f : {&reader_.egridPath, &reader_.initPath, &reader_.unrstPath,
                                 &reader_.smspecPath, &reader_.unsmryPath, &deck})
        if (!f->empty()) out.push_back(*f);
    return out;
}

void EclReaderAdapter::load(ResultCase& rc) {
    ecl::findEgridFile(path_);
    reader_.load(rc);
    // Well paths need the cell centres, which the case computes after the load: reckon them here.
    rc.computeGeometry();
    rc.fillWellPathsFromCells();
}

}  // namespace post

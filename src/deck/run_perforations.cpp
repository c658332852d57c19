// Perforations of the *RUN section: *GEOMETRY, *PERF and *PERFV completion lines with 0-based block
// indices in the grid's top-down layer order, *LAYERXYZ paths, and the *LAYERCLUMP / *CLUMPSETTING
// layer lumps.
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/grid_spec.hpp"
#include "core/number_text.hpp"
#include "core/well_spec.hpp"
#include "deck/reader.hpp"
#include "deck/run_control_keywords.hpp"
#include "deck/run_wells.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

namespace {

constexpr double kDefaultGeofac = 0.249;
constexpr std::int32_t kRefinedIndexLimit = 1000;

// A deck layer (1-based, as written) in the grid's internal top-down order (0-based).
std::int32_t internalLayer(const GridSpec& grid, std::int32_t deckK) {
    return grid.kdirUp ? grid.nk - deckK : deckK - 1;
}

// An internal layer back in the deck's 1-based numbering.
std::int32_t deckLayer(const GridSpec& grid, std::int32_t k) {
    return grid.kdirUp ? grid.nk - k : k + 1;
}

std::string upperWord(const Token& t) {
    std::string word = t.quoted ? t.raw : t.text;
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!word.empty() && word[0] == '*') word.erase(0, 1);
    return word;
}

// *GEOMETRY *I|*J|*K rw geofac wfrac skin
void readGeometry(Reader& r, const std::string&) {
    WellGeometry g;
    if (r.peekIs("I")) {
        g.direction = 0;
    } else if (r.peekIs("J")) {
        g.direction = 1;
    } else if (r.peekIs("K")) {
        g.direction = 2;
    } else {
        r.fail("*GEOMETRY expects *I, *J or *K");
    }
    ++r.cursor;
    // Each value is checked at its token: a radius of 1e300 or a factor of 1e-300 would otherwise
    // fail when the well index is computed, far from the line.
    const std::uint64_t first = r.cursor;
    g.radius = r.readNumber() * r.units.length;
    g.geometricFactor = r.readNumber();
    g.wellFraction = r.readNumber();
    g.skin = r.readNumber();
    checkValueRange(r, "GEOMETRY rw", g.radius, r.units.length, first);
    checkValueRange(r, "GEOMETRY geofac", g.geometricFactor, 1.0, first + 1);
    checkValueRange(r, "GEOMETRY wfrac", g.wellFraction, 1.0, first + 2);
    checkValueRange(r, "GEOMETRY skin", g.skin, 1.0, first + 3);
    g.given = true;
    r.runControls.geometry = g;
}

// An optional refined address "/ ir jr kr" after the block of a completion line.
void readRefinedAddress(Reader& r, std::int32_t line, PerforationSpec& perf) {
    if (!onLine(r, line) || r.tokens[r.cursor].quoted || r.tokens[r.cursor].text != "/") return;
    ++r.cursor;
    std::int32_t lo[3] = {};
    std::int32_t hi[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
        r.readIndexRange(lo[axis], hi[axis], kRefinedIndexLimit);
        if (lo[axis] != hi[axis]) r.fail("*PERF: a refined block address takes single indices ir jr kr");
    }
    if (lo[2] != 1) r.fail("*PERF: hybrid refinement has one axial block (kr = 1)");
    if (lo[0] == 1 && lo[1] != 1)
        r.fail("*PERF: the innermost hybrid ring is not divided in the angular direction (jr = 1)");
    perf.ring = lo[0] - 1;
    perf.sector = lo[1] - 1;
}

// *PERF / *PERFV [*GEO | *GEOA | *WI | *TUBE-END] well, then completion lines.
void readPerf(Reader& r, const std::string& keyword) {
    std::int32_t mode = kPerfWellIndex;  // no form word: well indices given
    bool geo = false;
    bool geoa = false;
    bool formWord = true;
    if (r.peekIs("GEO")) {
        mode = kPerfGeometric;
        geo = true;
    } else if (r.peekIs("GEOA")) {
        mode = kPerfGeometric;
        geoa = true;
    } else if (r.peekIs("WI")) {
        mode = kPerfWellIndex;
    } else if (r.peekIs("TUBE-END")) {
        mode = kPerfTubeEnd;
    } else if (r.peekIs("KH") || r.peekIs("KHA")) {
        r.fail("*PERF *KH/*KHA not supported yet");
    } else if (r.peekIs("TRAJ")) {
        if (keyword != "PERF")
            r.fail("*" + keyword + " *TRAJ: trajectory intervals are given with *PERF *TRAJ");
        readTrajectoryPerforations(r, r.cursor++);
        return;
    } else {
        formWord = false;
    }
    if (formWord) ++r.cursor;

    const std::vector<std::string> names = readWellList(r);
    if (names.size() != 1) r.fail("*PERF takes one well");
    const std::string& name = names.front();
    WellSpec& well = findWell(r, name);
    well.perforationMode = mode;

    const WellGeometry& g = r.runControls.geometry;
    if ((geo || geoa) && !g.given) r.fail("*PERF *GEO needs a preceding *GEOMETRY");
    if (g.given) {
        well.radius = g.radius;
        if (mode == kPerfTubeEnd) well.direction = g.direction;
        if (geo || geoa) {
            well.direction = g.direction;
            well.geometricFactor = g.geometricFactor;
            well.geometryFraction = g.wellFraction;
            well.skin = g.skin;
        }
    }
    well.perforations.clear();

    const GridSpec& grid = r.caseSpec.grid;
    const bool vertical = keyword == "PERFV";
    const UnitSystem& u = r.units;
    double wellIndexFactor = u.liquidVolume / u.time / u.pressure;
    if (!well.unweighted) wellIndexFactor *= u.viscosity;

    while (!r.atEnd() && !r.atKeyword() && (r.atNumber() || r.atIndex())) {
        std::int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0, k1 = 0, k2 = 0;
        if (vertical) {
            const auto vi = r.runScratch.vertI.find(name);
            const auto vj = r.runScratch.vertJ.find(name);
            if (vi == r.runScratch.vertI.end() || vj == r.runScratch.vertJ.end())
                r.fail("*PERFV needs *WELL ... *VERT i j");
            // *VERT is taken as written by *WELL; a block outside the grid is refused here.
            if (vi->second < 1 || vi->second > grid.ni || vj->second < 1 || vj->second > grid.nj)
                r.fail("*PERFV: *VERT block (" + std::to_string(vi->second) + "," +
                       std::to_string(vj->second) + ") lies outside the grid");
            i1 = i2 = vi->second;
            j1 = j2 = vj->second;
        } else {
            r.readIndexRange(i1, i2, grid.ni);
            r.readIndexRange(j1, j2, grid.nj);
        }
        r.readIndexRange(k1, k2, grid.nk);
        const std::int32_t line = previousTokenLine(r);

        PerforationSpec perf;
        readRefinedAddress(r, line, perf);
        double value = 1.0;
        std::uint64_t valueAt = r.tokens.size();  // past the end: the value was not written
        if (onLine(r, line) && r.atNumber()) {
            valueAt = r.cursor;
            value = r.readNumber();
        } else if (mode == kPerfWellIndex) {
            warnAtLastToken(r, "*PERF " + quotedExcerpt(name) +
                                   ": no well index given on a completion line, WI = 1 used");
        }
        while (onLine(r, line) && !r.atNumber()) {
            const std::string option = upperWord(r.tokens[r.cursor]);
            if (option == "OPEN") {
                perf.open = true;
            } else if (option == "CLOSED") {
                perf.open = false;
            } else if (option == "REFLAYER") {
                perf.refLayer = true;
            } else if (option == "FLOW-TO" || option == "FLOW-FROM") {
                ++r.cursor;
                if (onLine(r, line)) ++r.cursor;  // the named target is not used
                continue;
            } else {
                break;
            }
            ++r.cursor;
        }
        perf.value = mode == kPerfWellIndex ? value * wellIndexFactor : value;
        if (valueAt < r.tokens.size() && mode != kPerfTubeEnd) {
            if (mode == kPerfWellIndex)
                checkValueRange(r, well.unweighted ? "PERF *WI *UNWEIGHT" : "PERF *WI", perf.value,
                                wellIndexFactor, valueAt);
            else
                checkValueRange(r, "PERF *GEO", perf.value, 1.0, valueAt);
        }
        for (std::int32_t k = k1; k <= k2; ++k)
            for (std::int32_t j = j1; j <= j2; ++j)
                for (std::int32_t i = i1; i <= i2; ++i) {
                    PerforationSpec p = perf;
                    p.i = i - 1;
                    p.j = j - 1;
                    p.k = internalLayer(grid, k);
                    well.perforations.push_back(p);
                }
    }
    if (well.perforations.empty()) r.fail("*PERF without perforation lines");
    if (well.unweighted && mode != kPerfWellIndex)
        r.warn("*PERF " + quotedExcerpt(name) +
               ": *UNWEIGHT injector with a geometric well index: the injected stream's "
               "own mobility is used (as *INJMOB *FLUID)");

    if (geo || geoa) {
        bool allAxisColumn = true;
        bool allInnerRing = true;
        for (const PerforationSpec& p : well.perforations) {
            allAxisColumn = allAxisColumn && p.i == 0;
            allInnerRing = allInnerRing && p.ring == 0;
        }
        const bool axisWell = well.direction == 2 && ((grid.kind == GridKind::Radial && allAxisColumn) ||
                                                      (!grid.refinements.empty() && allInnerRing));
        if (axisWell) {
            r.warn("well " + quotedExcerpt(name) +
                   ": *GEOMETRY geofac item ignored; exact radial inflow index of the "
                   "axis well used");
        } else if (geo && std::fabs(well.geometricFactor - kDefaultGeofac) > 1e-9) {
            if (!(well.geometricFactor > 0.0)) r.fail("*GEOMETRY geofac must be positive");
            // The well index uses the default factor; another factor enters as a skin.
            well.skin += std::log(well.geometricFactor / kDefaultGeofac);
        }
    }
    r.runScratch.currentWells = {name};
}

// *LAYERXYZ well, then lines i j k (x1 y1 z1 x2 y2 z2 L | *UNDEVIATED), then *LAYERXYZ-METHOD words.
void readLayerXyz(Reader& r, const std::string&) {
    const std::vector<std::string> names = readWellList(r);
    if (names.size() != 1) r.fail("*LAYERXYZ takes one well");
    WellSpec& well = findWell(r, names.front());
    const GridSpec& grid = r.caseSpec.grid;
    const double length = r.units.length;
    std::size_t matches = 0;
    while (!r.atEnd() && !r.atKeyword() && r.atIndex()) {
        const std::int32_t i = r.readInt();
        const std::int32_t j = r.readInt();
        const std::int32_t k = r.readInt();
        if (i < 1 || i > grid.ni || j < 1 || j > grid.nj || k < 1 || k > grid.nk)
            r.fail("*LAYERXYZ: block outside the grid");
        std::array<double, 3> path{};
        double pathLength = 0.0;
        bool hasPath = false;
        if (r.peekIs("UNDEVIATED")) {
            ++r.cursor;
        } else {
            double v[7];
            for (double& x : v) x = r.readNumber();
            path = {(v[3] - v[0]) * length, (v[4] - v[1]) * length, (v[5] - v[2]) * length};
            if (!(std::hypot(path[0], path[1], path[2]) > 0.0))
                r.fail("*LAYERXYZ: entry and exit points coincide");
            pathLength = v[6] * length;
            hasPath = true;
        }
        const std::int32_t kInternal = internalLayer(grid, k);
        for (PerforationSpec& p : well.perforations) {
            if (p.i != i - 1 || p.j != j - 1 || p.k != kInternal) continue;
            p.path = path;
            p.pathLength = pathLength;
            p.hasPath = hasPath;
            ++matches;
        }
    }
    if (matches == 0)
        r.warn("*LAYERXYZ " + quotedExcerpt(names.front()) + ": no perforation matches the listed blocks");
    while (r.peekIs("LAYERXYZ-METHOD")) {
        ++r.cursor;
        const std::string word = r.readWord();
        if (word != "DIRECT")
            warnAtLastToken(r, "*LAYERXYZ-METHOD *" + word + ": the *DIRECT weighting is used");
    }
}

// *LAYERCLUMP 'lump' then entries 'well' I-range J-range K-range
void readLayerClump(Reader& r, const std::string&) {
    const std::string lump = r.readWord();
    std::vector<LumpEntry>& entries = r.runControls.layerLumps[lump];
    const GridSpec& grid = r.caseSpec.grid;
    while (!r.atEnd() && r.tokens[r.cursor].quoted) {
        LumpEntry e;
        e.well = r.next().raw;
        r.readIndexRange(e.i1, e.i2, grid.ni);
        r.readIndexRange(e.j1, e.j2, grid.nj);
        r.readIndexRange(e.k1, e.k2, grid.nk);
        entries.push_back(e);
    }
    if (entries.empty()) r.fail("*LAYERCLUMP " + quotedExcerpt(lump) + ": no layers listed");
}

// *CLUMPSETTING 'lump' factor ...
void readClumpSetting(Reader& r, const std::string&) {
    const GridSpec& grid = r.caseSpec.grid;
    while (!r.atEnd() && r.tokens[r.cursor].quoted) {
        const std::string lump = r.next().raw;
        const double factor = r.readNumber();
        if (!(factor >= 0.0)) r.fail("*CLUMPSETTING factor must be >= 0");
        const auto found = r.runControls.layerLumps.find(lump);
        if (found == r.runControls.layerLumps.end())
            r.fail("*CLUMPSETTING: unknown layer lump " + quotedExcerpt(lump));
        // Wells of the lump in first-listed order, each with whether any of its boxes matched.
        std::vector<std::pair<std::string, bool>> wells;
        for (const LumpEntry& e : found->second) {
            WellSpec& well = findWell(r, e.well);
            bool matched = false;
            for (PerforationSpec& p : well.perforations) {
                const std::int32_t k = deckLayer(grid, p.k);
                if (p.i + 1 < e.i1 || p.i + 1 > e.i2 || p.j + 1 < e.j1 || p.j + 1 > e.j2 || k < e.k1 ||
                    k > e.k2)
                    continue;
                p.lumpFactor = factor;
                matched = true;
            }
            bool listed = false;
            for (auto& w : wells) {
                if (w.first != e.well) continue;
                w.second = w.second || matched;
                listed = true;
            }
            if (!listed) wells.emplace_back(e.well, matched);
        }
        for (const auto& w : wells)
            if (!w.second)
                r.warn("*CLUMPSETTING " + quotedExcerpt(lump) + ": no connection of well " +
                       quotedExcerpt(w.first) + " in the lump");
    }
}

}  // namespace

void addPerforationKeywords(KeywordTable& table) {
    table.emplace({"GEOMETRY", readGeometry, "*I | *J | *K rw geofac wfrac skin", "",
                   "Well geometry for *PERF *GEO: direction, radius, geometric factor, fraction, skin.",
                   "*GEOMETRY *K 0.25 0.37 1.0 0.0\n", 154});
    table.emplace(
        {"PERF", readPerf, "[*GEO | *GEOA | *WI | *KH | *KHA | *TUBE-END] 'well', then rows i j k [ff]", "",
         "Perforations: *PERF *GEO|*WI 'well' then rows i j k ff.", "*PERF *GEO 'P1'\n  1 1 1 1.0\n", 155});
    table.emplace("PERFV", readPerf);
    table.emplace("LAYERXYZ", readLayerXyz);
    table.emplace("LAYERCLUMP", readLayerClump);
    table.emplace("CLUMPSETTING", readClumpSetting);
    addTrajectoryKeywords(table);
}

}  // namespace zan::deckread

// The solution of one report step of an ECLIPSE-format restart run, read through the keyword index
// of ecl_binary.hpp: the step's headers and arrays, checked against each other and the EGRID file.
#include "geo/ecl_restart.hpp"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "geo/deck_input.hpp"
#include "geo/ecl_binary.hpp"

namespace zan::geo {

namespace {

constexpr const char* kSolutionArrays[] = {"PRESSURE", "SWAT", "SGAS", "RS", "RV", "PPCW", "SOMAX", "SGMAX"};

// INTEHEAD items (from 0) of the grid dimensions, the active cells and the unit system.
constexpr std::size_t kUnitItem = 2, kNxItem = 8, kActiveItem = 11;

// INTEHEAD items (from 0) of the well and group records: wells, groups with the field, and the
// entries per record of ZWEL, XWEL, XGRP and ZGRP.
constexpr std::size_t kWellsItem = 16, kGroupsItem = 20, kXwelItem = 26, kZwelItem = 27, kXgrpItem = 38,
                      kZgrpItem = 39;
// XWEL entries (from 0) of a well's produced oil, water, gas and injected water, gas totals; XGRP
// entries of a group's.
constexpr std::size_t kWellTotals[] = {18, 19, 20, 23, 24};
constexpr std::size_t kGroupTotals[] = {10, 11, 12, 15, 16};

std::string stepExtension(const char* letter, std::int32_t step) {
    char text[16];
    std::snprintf(text, sizeof text, ".%s%04d", letter, static_cast<int>(step));
    return text;
}

// The keywords of report step `step`: from its SEQNUM to the next one; a separate file without
// SEQNUM is the step as a whole.
std::vector<EclKeyword> stepKeywords(const EclFile& file, std::int32_t step, bool unified) {
    std::vector<EclKeyword> out;
    bool inStep = false, anySeqnum = false;
    for (const EclKeyword& k : file.keywords) {
        if (k.name == "SEQNUM") {
            anySeqnum = true;
            if (inStep) break;
            const std::vector<double> n = readEclDoubles(file.path, k);
            inStep = !n.empty() && n[0] == step;
            continue;
        }
        if (inStep) out.push_back(k);
    }
    if (!anySeqnum && !unified) return file.keywords;
    if (out.empty()) throw std::runtime_error(file.path + ": no report step " + std::to_string(step));
    return out;
}

}  // namespace

EclRestartState readEclRestart(const std::string& root, std::int32_t step) {
    if (step < 0) throw std::runtime_error("restart report step " + std::to_string(step) + " is below 0");
    std::string path = siblingFile(root, ".UNRST");
    const bool unified = !path.empty();
    if (!unified) path = siblingFile(root, stepExtension("X", step));
    if (path.empty()) {
        if (!siblingFile(root, ".FUNRST").empty() || !siblingFile(root, stepExtension("F", step)).empty())
            throw std::runtime_error(root +
                                     ": formatted restart files (FUNRST, Fnnnn) are not supported yet");
        throw std::runtime_error("no restart file " + root + ".UNRST or " + root + stepExtension("X", step));
    }
    EclFile file(path);
    requireWholeEclFile(file);
    EclRestartState s;
    s.file = path;

    const std::vector<EclKeyword> keywords = stepKeywords(file, step, unified);
    const auto find = [&](const std::string& name) -> const EclKeyword* {
        for (const EclKeyword& k : keywords)
            if (k.name == name) return &k;
        return nullptr;
    };
    const EclKeyword* intehead = find("INTEHEAD");
    const EclKeyword* doubhead = find("DOUBHEAD");
    if (intehead == nullptr || doubhead == nullptr)
        throw std::runtime_error(path + ": report step " + std::to_string(step) +
                                 " has no INTEHEAD / DOUBHEAD");
    const std::vector<double> ih = readEclDoubles(path, *intehead);
    const std::vector<double> dh = readEclDoubles(path, *doubhead);
    if (ih.size() <= kActiveItem || dh.empty())
        throw std::runtime_error(path + ": the INTEHEAD / DOUBHEAD of report step " + std::to_string(step) +
                                 " are too short");
    s.nx = eclTruncatedInt(ih[kNxItem]);
    s.ny = eclTruncatedInt(ih[kNxItem + 1]);
    s.nz = eclTruncatedInt(ih[kNxItem + 2]);
    s.activeCells = eclTruncatedInt(ih[kActiveItem]);
    const std::int32_t unit = eclTruncatedInt(ih[kUnitItem]);
    s.unitSystem = unit == 1 ? "METRIC" : unit == 2 ? "FIELD" : unit == 3 ? "LAB" : unit == 4 ? "PVT-M" : "";
    if (s.unitSystem.empty())
        throw std::runtime_error(path + ": INTEHEAD item 3 (unit system) " + std::to_string(unit) +
                                 " is not 1 to 4");
    s.day = dh[0];
    const double cells = double(s.nx) * s.ny * s.nz;
    if (s.nx <= 0 || s.ny <= 0 || s.nz <= 0 || cells > double(maxGridCells()) || s.activeCells < 0 ||
        s.activeCells > cells)
        throw std::runtime_error(path + ": INTEHEAD grid " + std::to_string(s.nx) + " x " +
                                 std::to_string(s.ny) + " x " + std::to_string(s.nz) + " with " +
                                 std::to_string(s.activeCells) + " active cells is not a grid");

    const std::string egrid = siblingFile(root, ".EGRID");
    if (!egrid.empty()) {
        const EgridData g = readEgrid(egrid);
        if (g.nx != s.nx || g.ny != s.ny || g.nz != s.nz)
            throw std::runtime_error(egrid + ": grid " + std::to_string(g.nx) + " x " + std::to_string(g.ny) +
                                     " x " + std::to_string(g.nz) + ", but the restart file " + path +
                                     " has " + std::to_string(s.nx) + " x " + std::to_string(s.ny) + " x " +
                                     std::to_string(s.nz));
        s.actnum = g.actnum;
    } else if (s.activeCells == static_cast<std::int32_t>(cells)) {
        s.actnum.assign(static_cast<std::size_t>(cells), 1);
    } else {
        throw std::runtime_error(path + ": " + std::to_string(s.activeCells) + " of " +
                                 std::to_string(static_cast<long long>(cells)) +
                                 " cells are active, and there is no EGRID file " + root +
                                 ".EGRID to say which");
    }
    std::int64_t active = 0;
    for (std::int32_t a : s.actnum) active += a != 0 ? 1 : 0;
    if (s.actnum.size() != static_cast<std::size_t>(cells) || active != s.activeCells)
        throw std::runtime_error((egrid.empty() ? path : egrid) + ": " + std::to_string(active) +
                                 " active cells, but the restart file " + path + " has " +
                                 std::to_string(s.activeCells));

    for (const char* name : kSolutionArrays) {
        const EclKeyword* k = find(name);
        if (k == nullptr) continue;
        if (k->count != s.activeCells)
            throw std::runtime_error(path + ": " + name + " of report step " + std::to_string(step) +
                                     " has " + std::to_string(k->count) + " values for " +
                                     std::to_string(s.activeCells) + " active cells");
        s.arrays[name] = readEclDoubles(path, *k);
    }
    // The capillary pressure SWATINIT scaled: in the restart step (Flow), else in the INIT file.
    const std::string init = siblingFile(root, ".INIT");
    if (s.arrays.count("PPCW") == 0 && !init.empty()) {
        EclFile initFile(init);
        requireWholeEclFile(initFile);
        for (const EclKeyword& k : initFile.keywords) {
            if (k.name != "PPCW") continue;
            if (k.count != s.activeCells)
                throw std::runtime_error(init + ": PPCW has " + std::to_string(k.count) + " values for " +
                                         std::to_string(s.activeCells) + " active cells");
            s.arrays["PPCW"] = readEclDoubles(init, k);
            break;
        }
    }
    const auto records = [&](const char* names, const char* values, std::size_t countItem,
                             std::size_t nameItem, std::size_t valueItem, const std::size_t(&totals)[5],
                             std::vector<EclRestartTotals>& out) {
        const EclKeyword* z = find(names);
        const EclKeyword* x = find(values);
        if (z == nullptr && x == nullptr) return false;
        const std::string where = path + ": report step " + std::to_string(step) + ": ";
        if (z == nullptr || x == nullptr)
            throw std::runtime_error(where + (z == nullptr ? names : values) + " is missing beside " +
                                     (z == nullptr ? values : names));
        if (ih.size() <= kZgrpItem)
            throw std::runtime_error(where + "INTEHEAD has " + std::to_string(ih.size()) +
                                     " items, too few for " + names + " / " + values);
        const std::int32_t count = eclTruncatedInt(ih[countItem]);
        const std::int32_t perName = eclTruncatedInt(ih[nameItem]);
        const std::int32_t perValue = eclTruncatedInt(ih[valueItem]);
        const std::size_t needed = totals[4] + 1;
        if (count < 0 || perName < 1 || perValue < static_cast<std::int32_t>(needed))
            throw std::runtime_error(where + "INTEHEAD items " + std::to_string(countItem + 1) + ", " +
                                     std::to_string(nameItem + 1) + ", " + std::to_string(valueItem + 1) +
                                     " (" + std::to_string(count) + " records of " + std::to_string(perName) +
                                     " " + names + " and " + std::to_string(perValue) + " " + values +
                                     " entries) do not describe " + values + " totals");
        for (const auto& [k, per] : {std::pair{z, perName}, std::pair{x, perValue}})
            if (k->count != std::int64_t(count) * per)
                throw std::runtime_error(where + k->name + " has " + std::to_string(k->count) +
                                         " values, not " + std::to_string(count) + " records of " +
                                         std::to_string(per));
        const std::vector<std::string> zv = readEclStrings(path, *z);
        const std::vector<double> xv = readEclDoubles(path, *x);
        for (std::int32_t r = 0; r < count; ++r) {
            const std::string name = trimEclText(zv[static_cast<std::size_t>(r) * perName]);
            if (name.empty()) continue;
            const double* v = xv.data() + static_cast<std::size_t>(r) * perValue;
            out.push_back({name, v[totals[0]], v[totals[1]], v[totals[2]], v[totals[3]], v[totals[4]]});
        }
        return true;
    };
    s.wellTotalsGiven = records("ZWEL", "XWEL", kWellsItem, kZwelItem, kXwelItem, kWellTotals, s.wellTotals);
    s.groupTotalsGiven =
        records("ZGRP", "XGRP", kGroupsItem, kZgrpItem, kXgrpItem, kGroupTotals, s.groupTotals);
    s.intehead = ih;
    for (const char* name : {"IWEL", "SWEL", "ICON", "SCON", "IGRP", "SGRP"})
        if (const EclKeyword* k = find(name)) s.wellArrays[name] = readEclDoubles(path, *k);
    const auto names = [&](const char* array, std::size_t perItem, std::vector<std::string>& out) {
        const EclKeyword* k = find(array);
        if (k == nullptr || ih.size() <= perItem) return;
        const std::int32_t per = eclTruncatedInt(ih[perItem]);
        const std::vector<std::string> v = readEclStrings(path, *k);
        for (std::size_t r = 0; per > 0 && r * static_cast<std::size_t>(per) < v.size(); ++r)
            out.push_back(trimEclText(v[r * static_cast<std::size_t>(per)]));
    };
    names("ZWEL", kZwelItem, s.wellNames);
    names("ZGRP", kZgrpItem, s.groupNames);
    s.segmentedWells = find("ISEG") != nullptr;
    if (s.arrays.count("PRESSURE") == 0)
        throw std::runtime_error(path + ": report step " + std::to_string(step) + " has no PRESSURE");
    return s;
}

}  // namespace zan::geo

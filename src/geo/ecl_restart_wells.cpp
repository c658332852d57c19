// The wells and groups of an ECLIPSE-format restart step as the SCHEDULE records that would make them:
// the records of each well (IWEL integers, SWEL reals, ZWEL name) with its connections (ICON, SCON)
// and the group tree (IGRP, ZGRP), sized by the step's INTEHEAD.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "core/platform.hpp"
#include "geo/ecl_restart.hpp"

namespace zan::geo {

namespace {

// INTEHEAD items (from 0): wells, connections per well, group records (with the field's), and the
// entries per record of IWEL, SWEL, ZWEL, ICON, SCON, IGRP, SGRP and ZGRP.
constexpr std::size_t kRstWells = 16, kRstConnectionsPerWell = 17, kRstGroups = 20, kRstIwel = 24,
                      kRstSwel = 25, kRstIcon = 32, kRstScon = 33, kRstIgrp = 36, kRstSgrp = 37;
// Entries of a group record of IGRP besides its children.
constexpr std::int32_t kRstIgrpFixed = 97;
// Values of 1e20 and more stand for a limit not given.
constexpr double kRstNoLimit = 1e19;
// The SGRP entry a group without controls holds at 1 (from 0).
constexpr std::size_t kRstSgrpUnit = 92;

std::string rstWellWord(const std::string& name) {
    return "well " + quotedExcerpt(name, 40);
}

std::string rstText(double v) {
    return platform::formatDouble(v, "%.10g");
}

RecordItem rstWord(const std::string& text) {
    return RecordItem{false, text, true};
}
RecordItem rstNumber(double v) {
    return RecordItem{false, rstText(v), false};
}
RecordItem rstDefault() {
    return RecordItem{true, "", false};
}
// A limit of the file: the value, or defaulted where none is given.
RecordItem rstLimit(double v) {
    return std::fabs(v) >= kRstNoLimit ? rstDefault() : rstNumber(v);
}

// One record per `per` values of array `name`, checked against `records` records.
struct RstArray {
    const std::vector<double>* values = nullptr;
    std::size_t per = 0;
    double at(std::size_t record, std::size_t entry) const { return (*values)[record * per + entry]; }
};

}  // namespace

std::vector<EclRestartRecord> eclRestartScheduleRecords(const EclRestartState& s,
                                                        const std::string& unitSystem) {
    const std::string where = s.file + ": ";
    if (s.segmentedWells) throw EclRestartUnsupported("multi-segment wells (ISEG) of a restart file");
    const std::vector<double>& ih = s.intehead;
    if (ih.size() <= kRstSgrp) throw std::runtime_error(where + "INTEHEAD is too short for the well arrays");
    const auto count = [&](std::size_t item) {
        const std::int32_t v = eclTruncatedInt(ih[item]);
        if (v < 0 || v > 100000000)
            throw std::runtime_error(where + "INTEHEAD item " + std::to_string(item + 1) + " " +
                                     std::to_string(v) + " is not a count");
        return static_cast<std::size_t>(v);
    };
    const std::size_t wells = count(kRstWells), perWell = count(kRstConnectionsPerWell);
    const std::size_t groups = count(kRstGroups);
    const auto array = [&](const char* name, std::size_t perItem, std::size_t records, std::size_t least) {
        RstArray a;
        a.per = count(perItem);
        const auto it = s.wellArrays.find(name);
        if (records == 0) return a;
        if (it == s.wellArrays.end())
            throw EclRestartUnsupported(std::string("wells of a restart file without ") + name +
                                        " (zanview convert writes only their totals)");
        if (a.per < least || it->second.size() != records * a.per)
            throw std::runtime_error(where + name + " has " + std::to_string(it->second.size()) +
                                     " values, not " + std::to_string(records) + " records of " +
                                     std::to_string(a.per) + " (at least " + std::to_string(least) + ")");
        a.values = &it->second;
        return a;
    };
    const RstArray iwel = array("IWEL", kRstIwel, wells, 11), swel = array("SWEL", kRstSwel, wells, 10);
    const RstArray icon = array("ICON", kRstIcon, wells * perWell, 14);
    const RstArray scon = array("SCON", kRstScon, wells * perWell, 3);
    const RstArray igrp = array("IGRP", kRstIgrp, groups, kRstIgrpFixed + 1);
    const RstArray sgrp = array("SGRP", kRstSgrp, groups, kRstSgrpUnit + 1);
    if (wells > 0 && s.unitSystem != unitSystem)
        throw EclRestartUnsupported("wells of a restart file in " + s.unitSystem + " units for a " +
                                    unitSystem + " deck");
    if (s.wellNames.size() != wells || (wells > 0 && s.groupNames.size() != groups))
        throw std::runtime_error(where + "ZWEL / ZGRP name " + std::to_string(s.wellNames.size()) +
                                 " wells and " + std::to_string(s.groupNames.size()) + " groups, INTEHEAD " +
                                 std::to_string(wells) + " and " + std::to_string(groups));

    std::vector<EclRestartRecord> out;
    // The group tree: each group under its parent (IGRP entry 29 after the children); the field's
    // record is the last.
    const auto groupName = [&](double index, const std::string& of) {
        const std::int32_t g = eclTruncatedInt(index);
        if (g < 1 || static_cast<std::size_t>(g) > groups || s.groupNames[g - 1].empty())
            throw std::runtime_error(where + of + ": group " + std::to_string(g) + " is not a group of ZGRP");
        return s.groupNames[g - 1];
    };
    const std::size_t children = igrp.per - kRstIgrpFixed;
    for (std::size_t g = 0; g + 1 < groups && wells > 0; ++g) {
        const std::string& name = s.groupNames[g];
        if (name.empty() || name == "FIELD") continue;
        for (std::size_t k = 0; k < sgrp.per; ++k) {
            const double v = sgrp.at(g, k);
            if (std::fabs(v) < kRstNoLimit && v != (k == kRstSgrpUnit ? 1.0 : 0.0))
                throw EclRestartUnsupported("SGRP item " + std::to_string(k + 1) + " " + rstText(v) +
                                            " of group " + quotedExcerpt(name, 40) +
                                            " (a group control, limit or factor)");
        }
        const std::string parent =
            groupName(igrp.at(g, children + 28), "IGRP of group " + quotedExcerpt(name, 40));
        out.push_back({"GRUPTREE", {rstWord(name), rstWord(parent)}});
    }
    if (groups > 0 && wells > 0)
        for (std::size_t k = 0; k < sgrp.per; ++k) {
            const double v = sgrp.at(groups - 1, k);
            if (std::fabs(v) < kRstNoLimit && v != (k == kRstSgrpUnit ? 1.0 : 0.0))
                throw EclRestartUnsupported("SGRP item " + std::to_string(k + 1) + " " + rstText(v) +
                                            " of the field (a group control, limit or factor)");
        }

    std::vector<EclRestartRecord> controls, efficiencies;
    for (std::size_t w = 0; w < wells; ++w) {
        const std::string& name = s.wellNames[w];
        if (name.empty())
            throw std::runtime_error(where + "ZWEL: well " + std::to_string(w + 1) + " has no name");
        const auto item = [&](std::size_t k) { return eclTruncatedInt(iwel.at(w, k - 1)); };
        const auto unsupported = [&](const std::string& what, std::int32_t v, const std::string& meaning) {
            throw EclRestartUnsupported(what + " " + std::to_string(v) +
                                        (meaning.empty() ? "" : " (" + meaning + ")") + " of " +
                                        rstWellWord(name));
        };
        const std::int32_t type = item(7), mode = item(8), status = item(11);
        if (type != 1 && type != 3 && type != 4)
            unsupported("IWEL item 7 (well type)", type, type == 2 ? "an oil injector" : "");
        if (status != 1 && status != -1000) unsupported("IWEL item 11 (status)", status, "");
        const bool injector = type != 1;
        const bool history = iwel.per > 49 && item(50) == 1;
        const double thp = swel.at(w, 5);
        if (std::fabs(thp) < kRstNoLimit && thp > 0.0)
            throw EclRestartUnsupported("SWEL item 6 (THP limit) " + rstText(thp) + " of " +
                                        rstWellWord(name));
        const std::string phase = type == 3 ? "WATER" : "GAS";
        EclRestartRecord spec{
            "WELSPECS",
            {rstWord(name), rstWord(groupName(item(6), "IWEL item 6 of " + rstWellWord(name))),
             rstNumber(item(1)), rstNumber(item(2)), rstLimit(swel.at(w, 9)),
             injector ? rstWord(phase) : rstDefault()}};
        out.push_back(std::move(spec));
        const std::int32_t connections = item(5);
        if (connections < 0 || static_cast<std::size_t>(connections) > perWell)
            unsupported("IWEL item 5 (connections)", connections, "more than INTEHEAD item 18 allows");
        for (std::size_t c = 0; c < static_cast<std::size_t>(connections); ++c) {
            const std::size_t at = w * perWell + c;
            const auto cell = [&](std::size_t k) { return eclTruncatedInt(icon.at(at, k)); };
            const std::int32_t i = cell(1), j = cell(2), k = cell(3), direction = cell(13);
            if (i < 1 || j < 1 || k < 1 || i > s.nx || j > s.ny || k > s.nz)
                throw std::runtime_error(where + "ICON: connection " + std::to_string(c + 1) + " of " +
                                         rstWellWord(name) + " is outside the grid");
            if (direction < 1 || direction > 3)
                unsupported("ICON item 14 (direction)", direction, "connection " + std::to_string(c + 1));
            const char* const directions[] = {"X", "Y", "Z"};
            out.push_back({"COMPDAT",
                           {rstWord(name), rstNumber(i), rstNumber(j), rstNumber(k), rstNumber(k),
                            rstWord(cell(5) > 0 ? "OPEN" : "SHUT"), rstDefault(), rstNumber(scon.at(at, 0)),
                            rstNumber(scon.at(at, 2)), rstDefault(), rstDefault(), rstDefault(),
                            rstWord(directions[direction - 1])}});
        }
        // A guide rate (SWEL item 18) steers the well under its group's control, which is refused above;
        // the efficiency factor (item 25) weighs its rates in its groups' (WEFAC).
        if (swel.per > 17 && std::fabs(swel.at(w, 17)) < kRstNoLimit)
            throw EclRestartUnsupported("SWEL item 18 (guide rate) " + rstText(swel.at(w, 17)) + " of " +
                                        rstWellWord(name));
        if (swel.per > 24 && swel.at(w, 24) != 1.0)
            efficiencies.push_back({"WEFAC", {rstWord(name), rstNumber(swel.at(w, 24))}});
        const std::string open = status == 1 ? "OPEN" : "SHUT";
        const auto limit = [&](std::size_t k) { return rstLimit(swel.at(w, k - 1)); };
        if (!injector) {
            static const char* const kModes[] = {"ORAT", "WRAT", "GRAT", "LRAT", "RESV", "", "BHP"};
            if (mode < 1 || mode > 7 || mode == 6)
                unsupported("IWEL item 8 (control mode)", mode,
                            mode == -1  ? "group control"
                            : mode == 6 ? "THP control"
                                        : "");
            // A history producer (IWEL item 50) holds its observed oil, water and gas rates in SWEL items
            // 1 to 3: they are its WCONHIST rates, not limits.
            if (history) {
                const auto observed = [&](std::size_t k) {
                    const double v = swel.at(w, k - 1);
                    return std::fabs(v) >= kRstNoLimit ? rstNumber(0.0) : rstNumber(v);
                };
                if (mode == 7)
                    unsupported("IWEL item 8 (control mode)", mode, "BHP control of a history producer");
                controls.push_back({"WCONHIST",
                                    {rstWord(name), rstWord(open), rstWord(kModes[mode - 1]), observed(1),
                                     observed(2), observed(3)}});
                continue;
            }
            controls.push_back({"WCONPROD",
                                {rstWord(name), rstWord(open), rstWord(kModes[mode - 1]), limit(1), limit(2),
                                 limit(3), limit(4), limit(5), limit(7)}});
            continue;
        }
        if (history) unsupported("IWEL item 50 (history mode)", 1, "an injector under WCONINJH");
        // An injector's rate target is its phase's entry (SWEL item 2 water, 3 gas).
        const std::int32_t rateMode = type == 3 ? 2 : 3;
        if (mode != rateMode && mode != 5 && mode != 7)
            unsupported("IWEL item 8 (control mode)", mode,
                        mode == -1  ? "group control"
                        : mode == 6 ? "THP control"
                                    : "not a control of a " + phase + " injector");
        controls.push_back({"WCONINJE",
                            {rstWord(name), rstWord(phase), rstWord(open),
                             rstWord(mode == rateMode ? "RATE"
                                     : mode == 5      ? "RESV"
                                                      : "BHP"),
                             limit(static_cast<std::size_t>(rateMode)), limit(5), limit(7)}});
    }
    out.insert(out.end(), controls.begin(), controls.end());
    out.insert(out.end(), efficiencies.begin(), efficiencies.end());
    return out;
}

}  // namespace zan::geo

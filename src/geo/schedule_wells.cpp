// Imported wells and groups: lookup and name patterns, WELSPECS, WELOPEN, COMPDAT, WPIMULT, the group
// list with GCONPROD and GCONINJE.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/number_text.hpp"
#include "core/unit_factors.hpp"

#include "geo/ecl_keywords.hpp"
#include "geo/schedule_model.hpp"

namespace zan::geo {

namespace {

char upperByte(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when connection `c` is in the cells of 1-based I, J, K items, 0 or less standing for any.
bool inCells(const ScheduleConnection& c, std::int32_t i, std::int32_t j, std::int32_t k) {
    return (i <= 0 || c.i + 1 == i) && (j <= 0 || c.j + 1 == j) && (k <= 0 || c.k + 1 == k);
}

}  // namespace

bool wellNameMatches(const std::string& pattern, const std::string& name) {
    std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || upperByte(pattern[p]) == upperByte(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

ScheduleWell& ScheduleImporter::findWell(const std::string& name) {
    const auto it = wells.find(name);
    if (it == wells.end()) fail("well '" + name + "' is used before WELSPECS");
    changedWells.insert(name);  // the caller may change it
    return it->second;
}

std::vector<std::string> ScheduleImporter::matchWells(const std::string& pattern,
                                                      const std::string& keyword) {
    if (const auto list = wellLists.find(upper(pattern)); list != wellLists.end())
        return list->second;  // WLIST
    std::vector<std::string> names;
    for (const std::string& name : wellOrder)
        if (wellNameMatches(pattern, name)) names.push_back(name);
    if (names.empty()) note(keyword + ": no well matches '" + pattern + "' (ignored)");
    return names;
}

GroupSpec& ScheduleImporter::findOrAddGroup(const std::string& name) {
    if (groups.empty()) {
        GroupSpec field;
        field.name = "FIELD";
        field.sharesInOwnRates = true;
        groups.push_back(field);
    }
    for (GroupSpec& g : groups)
        if (g.name == name) return g;
    GroupSpec g;
    g.name = name;
    g.parent = "FIELD";
    g.sharesInOwnRates = true;
    groups.push_back(g);
    return groups.back();
}

void ScheduleImporter::readWelspecs(const Record& items) {
    const std::string name = itemText(items, 0, "");
    if (name.empty()) fail("WELSPECS: well name missing");
    if (wells.find(name) == wells.end()) {
        wellOrder.push_back(name);
        ScheduleWell w;
        w.name = name;
        wells.emplace(name, w);
    }
    ScheduleWell& w = wells.at(name);
    changedWells.insert(name);
    w.group = itemText(items, 1, w.group);
    if (given(items, 2)) w.headI = itemInt(items, 2, 0) - 1;
    if (given(items, 3)) w.headJ = itemInt(items, 3, 0) - 1;
    if (given(items, 4)) w.refDepth = itemNumber(items, 4, 0.0) * units.length;
    if (given(items, 5)) w.preferredPhase = upper(items[5].text);
    w.crossflow = upper(itemText(items, 9, w.crossflow ? "YES" : "NO")) != "NO";
    findOrAddGroup(w.group.empty() ? "FIELD" : w.group);
}

void ScheduleImporter::readWelopen(const std::string& keyword) {
    static const EclKeywordRow& row = *findEclKeyword("WELOPEN", kEclSchedule);
    forEachRecord(keyword, [&](const Record& items) {
        const std::string status = upper(rowText(items, row, 2));
        const bool open = status == "OPEN" || status == "AUTO";
        bool byConnection = false;
        for (std::size_t n = 2; n <= 6; ++n) byConnection = byConnection || given(items, n);
        for (const std::string& name : matchWells(rowText(items, row, 1), "WELOPEN")) {
            ScheduleWell& w = findWell(name);
            if (!byConnection) {
                w.open = open;
                continue;
            }
            // Completion numbers C1 and C2 (0 or defaulted: no bound) select among those cells.
            const std::int32_t i = rowInt(items, row, 3), j = rowInt(items, row, 4),
                               k = rowInt(items, row, 5);
            const std::int32_t c1 = rowInt(items, row, 6), c2 = rowInt(items, row, 7);
            std::int32_t position = 0;
            for (ScheduleConnection& c : w.connections) {
                const std::int32_t completion = c.completion > 0 ? c.completion : position + 1;
                ++position;
                if (inCells(c, i, j, k) && (c1 <= 0 || completion >= c1) && (c2 <= 0 || completion <= c2))
                    c.open = open;
            }
        }
    });
}

void ScheduleImporter::readCompdat(const Record& items) {
    static const EclKeywordRow& row = *findEclKeyword("COMPDAT", kEclSchedule);
    const std::int32_t itemI = rowInt(items, row, 2), itemJ = rowInt(items, row, 3);
    const std::int32_t k1 = rowInt(items, row, 4), k2 = rowInt(items, row, 5);
    const bool open = upper(rowText(items, row, 6)) != "SHUT";
    // Without a connection factor the run computes it; without a diameter the well's is 1 ft.
    const double cf = given(items, 7) ? rowNumber(items, row, 8) * units.connectionFactor : -1.0;
    const double radius = given(items, 8) ? 0.5 * rowNumber(items, row, 9) * units.length : 0.1524;
    const double khValue = rowNumber(items, row, 10, -1.0);
    const double kh = khValue > 0.0 ? khValue * kSquareMetresPerMilliDarcy * units.length : -1.0;
    const double skin = rowNumber(items, row, 11);
    const bool dFactor = items.size() > 11 && given(items, 11) && rowNumber(items, row, 12) != 0.0;
    const std::string dirText = upper(rowText(items, row, 13));
    const std::int32_t direction = dirText == "X" ? 0 : dirText == "Y" ? 1 : 2;
    const double r0Value = rowNumber(items, row, 14, -1.0);
    const double r0 = r0Value > 0.0 ? r0Value * units.length : -1.0;
    for (const std::string& name : matchWells(rowText(items, row, 1), "COMPDAT")) {
        ScheduleWell& w = findWell(name);
        const std::int32_t i = itemI > 0 ? itemI - 1 : w.headI;
        const std::int32_t j = itemJ > 0 ? itemJ - 1 : w.headJ;
        if (i < 0 || i >= ni || j < 0 || j >= nj || k1 < 1 || k2 > nk || k2 < k1)
            fail("COMPDAT '" + name + "': cell (" + std::to_string(i + 1) + "," + std::to_string(j + 1) +
                 "," + std::to_string(k1) + "-" + std::to_string(k2) + ") outside the grid");
        for (std::int32_t k = k1 - 1; k < k2; ++k) {
            ScheduleConnection c;
            c.i = i;
            c.j = j;
            c.k = k;
            c.open = open;
            c.direction = direction;
            c.radius = radius;
            c.skin = skin;
            c.connectionFactor = cf;
            c.kh = kh;
            c.r0 = r0;
            bool replaced = false;
            for (ScheduleConnection& existing : w.connections) {
                if (existing.i == i && existing.j == j && existing.k == k) {
                    existing = c;
                    replaced = true;
                    break;
                }
            }
            if (!replaced) w.connections.push_back(c);
        }
        if (dFactor) note("COMPDAT '" + name + "': D-factor (non-Darcy flow) not modelled");
    }
}

// The multiplier applies to the connection factors from this report step on and multiplies any earlier
// one; a later COMPDAT of the connection makes a new connection and so drops it.
void ScheduleImporter::readWpimult(const Record& items) {
    static const EclKeywordRow& row = *findEclKeyword("WPIMULT", kEclSchedule);
    const double multiplier = rowNumber(items, row, 2);
    if (!(multiplier >= 0.0)) fail("WPIMULT: the multiplier must be >= 0");
    if (rowInt(items, row, 6) > 0 || rowInt(items, row, 7) > 0)
        fail(
            "WPIMULT: completion numbers (items 6 and 7) are not supported yet; select the connections by "
            "I, J and K");
    const std::int32_t i = rowInt(items, row, 3), j = rowInt(items, row, 4), k = rowInt(items, row, 5);
    for (const std::string& name : matchWells(rowText(items, row, 1), "WPIMULT")) {
        ScheduleWell& w = findWell(name);
        for (ScheduleConnection& c : w.connections)
            if (inCells(c, i, j, k)) c.multiplier *= multiplier;
    }
}

namespace {

// The groups a GCONPROD / GCONINJE record names: every group matching the pattern, else the group
// of that literal name, created when needed.
std::vector<std::string> selectGroups(ScheduleImporter& im, const std::string& pattern) {
    std::vector<std::string> names;
    for (const GroupSpec& g : im.groups)
        if (wellNameMatches(pattern, g.name)) names.push_back(g.name);
    if (names.empty()) names.push_back(im.findOrAddGroup(pattern).name);
    return names;
}

}  // namespace

void ScheduleImporter::readGconprod(const Record& items) {
    static const EclKeywordRow& row = *findEclKeyword("GCONPROD", kEclSchedule);
    // A target not given or not positive is none (-1); a user quantity (UDA) keeps its name.
    std::string uda;
    const auto target = [&](std::size_t n, double factor) {
        uda = udaName(items, n - 1, 'G');
        if (!uda.empty()) return kUdaPending;
        const double v = rowNumber(items, row, n, -1.0);
        return v > 0.0 ? v * factor : -1.0;
    };
    for (const std::string& name : selectGroups(*this, rowText(items, row, 1))) {
        GroupSpec& g = findOrAddGroup(name);
        g.productionMode = upper(rowText(items, row, 2));
        g.oilRate = target(3, units.liquidRate);
        g.oilRateUda = uda;
        g.waterRate = target(4, units.liquidRate);
        g.waterRateUda = uda;
        g.gasRate = target(5, units.gasRate);
        g.gasRateUda = uda;
        g.liquidRate = target(6, units.liquidRate);
        g.liquidRateUda = uda;
        g.limitAction = upper(rowText(items, row, 7));
        g.availableForGroupControl = upper(rowText(items, row, 8)) != "NO";
        g.guideRate = rowNumber(items, row, 9, -1.0);
        g.guidePhase = upper(rowText(items, row, 10));
        for (const char* word : {"COMB", "WGA", "CVAL", "INJV", "POTN"})
            if (g.guidePhase == word)
                fail("GCONPROD '" + name + "': item 10 (guide rate phase) " + g.guidePhase +
                     " is not supported yet");
        g.reservoirRate = target(14, units.reservoirRate);
        g.reservoirRateUda = uda;
        if (g.limitAction != "NONE" && g.limitAction != "RATE")
            note("GCONPROD '" + name + "': limit action " + g.limitAction +
                 " is treated as RATE (the most restrictive limit controls)");
    }
}

void ScheduleImporter::readGconinje(const Record& items) {
    static const EclKeywordRow& row = *findEclKeyword("GCONINJE", kEclSchedule);
    const std::string phase = upper(rowText(items, row, 2));
    const bool gas = phase == "GAS";
    const double rateFactor = gas ? units.gasRate : units.liquidRate;
    std::string uda;  // a user quantity (UDA) in place of the item's number
    const auto positive = [&](std::size_t n, double factor) {
        uda = udaName(items, n - 1, 'G');
        if (!uda.empty()) return kUdaPending;
        const double v = rowNumber(items, row, n, -1.0);
        return v > 0.0 ? v * factor : -1.0;
    };
    const auto fraction = [&](std::size_t n) {
        uda = udaName(items, n - 1, 'G');
        return uda.empty() ? rowNumber(items, row, n, -1.0) : kUdaPending;
    };
    for (const std::string& name : selectGroups(*this, rowText(items, row, 1))) {
        if (!gas && phase != "WATER" && phase != "WAT")
            note("GCONINJE '" + name + "': phase " + phase + " not supported");
        GroupSpec& g = findOrAddGroup(name);
        GroupInjectionSpec& inj = gas ? g.gasInjection : g.waterInjection;
        inj.mode = upper(rowText(items, row, 3));
        inj.surfaceRate = positive(4, rateFactor);
        inj.surfaceRateUda = uda;
        inj.reservoirRate = positive(5, units.reservoirRate);
        inj.reservoirRateUda = uda;
        inj.reinjectionFraction = fraction(6);
        inj.reinjectionFractionUda = uda;
        inj.voidageFraction = fraction(7);
        inj.voidageFractionUda = uda;
        inj.availableForGroupControl = upper(rowText(items, row, 8)) != "NO";
        inj.guideRate = rowNumber(items, row, 9, -1.0);
        const std::string definition = upper(rowText(items, row, 10));
        if (!definition.empty() && definition != "RATE" && definition != "RESV")
            fail("GCONINJE '" + name + "': item 10 (guide rate definition) " + quotedExcerpt(definition) +
                 " is not supported yet");
        inj.reinjectionGroup = rowText(items, row, 11);
        inj.voidageGroup = rowText(items, row, 12);
    }
}

}  // namespace zan::geo

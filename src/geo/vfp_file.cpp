// VFPPROD and VFPINJ tables of ECLIPSE-format text: the header, the axis records and the data rows,
// converted to SI with the table's own unit system and checked before they are stored.
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo/schedule_model.hpp"

namespace zan::geo {

namespace {

// Tables of more grid points than this are refused before their values are allocated.
constexpr double kMaxVfpValues = 5e7;

int typeIndex(const std::string& word, std::initializer_list<const char*> names) {
    int n = 0;
    for (const char* name : names) {
        if (word == name) return n;
        ++n;
    }
    return -1;
}

// A table value in SI: a finite value can still leave the double range in its unit conversion
// (1e308 psi), which is refused.
double inSi(const ScheduleImporter& importer, double value, double factor, const std::string& name,
            const std::string& text) {
    const double si = value * factor;
    if (!std::isfinite(si)) importer.fail(name + ": value " + quotedExcerpt(text) + " is out of range");
    return si;
}

}  // namespace

std::vector<double> ScheduleImporter::readTableRow(double factor, const std::string& name) {
    Record items;
    readRecord(name, items);
    std::vector<double> values;
    values.reserve(items.size());
    for (std::size_t n = 0; n < items.size(); ++n) {
        if (items[n].defaulted) fail(name + ": defaulted value in an axis or table row");
        values.push_back(inSi(*this, itemNumber(items, n, 0.0), factor, name, items[n].text));
    }
    return values;
}

void ScheduleImporter::readVfpTable(const std::string& keyword) {
    const bool injector = keyword == "VFPINJ";
    Record head;
    readRecord(keyword, head);
    VfpTable t;
    t.injector = injector;
    t.tableNumber = itemInt(head, 0, 0);
    if (t.tableNumber < 1) fail(keyword + ": table number missing");
    const std::string label = keyword + " " + std::to_string(t.tableNumber);
    const std::string flo = upper(itemText(head, 2, injector ? "WAT" : "OIL"));
    const std::string wfr = injector ? "WCT" : upper(itemText(head, 3, "WCT"));
    const std::string gfr = injector ? "GOR" : upper(itemText(head, 4, "GOR"));
    t.liftType = injector ? "" : upper(itemText(head, 6, ""));
    const std::string unitName = upper(itemText(head, injector ? 4 : 7, result.unitSystem));
    const std::string quantity = upper(itemText(head, injector ? 5 : 8, "BHP"));
    const ScheduleUnits u = scheduleUnits(unitName);
    t.datumDepth = itemNumber(head, 1, 0.0) * u.length;

    if (quantity != "BHP") fail(label + ": only BHP tables are supported (got " + quantity + ")");
    t.flowRateType = typeIndex(flo, {"OIL", "LIQ", "GAS", "WAT"});
    if (t.flowRateType < 0)
        fail(label + ": FLO type " + flo + " not supported (OIL LIQ GAS" + (injector ? " WAT)" : ")"));
    t.waterFractionType = typeIndex(wfr, {"WOR", "WCT", "WGR"});
    if (t.waterFractionType < 0)
        fail("VFPPROD " + std::to_string(t.tableNumber) + ": WFR type " + wfr + " not supported");
    t.gasFractionType = typeIndex(gfr, {"GOR", "GLR", "OGR"});
    if (t.gasFractionType < 0)
        fail("VFPPROD " + std::to_string(t.tableNumber) + ": GFR type " + gfr + " not supported");

    const double liquidPerGas = u.liquidRate / u.gasRate, gasPerLiquid = u.gasRate / u.liquidRate;
    t.flo = readTableRow(flo == "GAS" ? u.gasRate : u.liquidRate, "FLO");
    t.thp = readTableRow(u.pressure, "THP");
    if (!injector) {
        t.wfr = readTableRow(wfr == "WGR" ? liquidPerGas : 1.0, "WFR");
        t.gfr = readTableRow(gfr == "OGR" ? liquidPerGas : gasPerLiquid, "GFR");
        const double alqFactor = t.liftType == "GRAT"                           ? u.gasRate
                                 : t.liftType == "IGLR" || t.liftType == "TGLR" ? gasPerLiquid
                                                                                : 1.0;
        t.alq = readTableRow(alqFactor, "ALQ");
    }
    const double nFlo = double(t.flo.size()), nThp = double(t.thp.size());
    const double nWfr = injector ? 1.0 : double(t.wfr.size());
    const double nGfr = injector ? 1.0 : double(t.gfr.size());
    const double nAlq = injector ? 1.0 : double(t.alq.size());
    const double rows = nThp * nWfr * nGfr * nAlq;
    if (rows * nFlo > kMaxVfpValues) fail(label + ": the table has too many grid points");
    t.bhp.assign(static_cast<std::size_t>(rows * nFlo), kScheduleNaN);

    const std::size_t indexCount = injector ? 1 : 4;
    const std::vector<double> axisLength = {nThp, nWfr, nGfr, nAlq};
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
        Record items;
        readRecord(keyword, items);
        for (std::size_t n = 0; n < items.size(); ++n)
            if (items[n].defaulted) fail("table row: defaulted value in an axis or table row");
        if (items.size() != indexCount + t.flo.size())
            fail(label + ": row " + std::to_string(r + 1) + " has " + std::to_string(items.size()) +
                 " values");
        std::size_t position = 0;
        for (std::size_t a = 0; a < indexCount; ++a) {
            const double index = std::trunc(itemNumber(items, a, 0.0));
            if (!(index >= 1.0 && index <= axisLength[a])) fail(label + ": row index out of range");
            position =
                position * static_cast<std::size_t>(axisLength[a]) + static_cast<std::size_t>(index - 1.0);
        }
        for (std::size_t f = 0; f < t.flo.size(); ++f)
            t.bhp[position * t.flo.size() + f] = inSi(*this, itemNumber(items, indexCount + f, 0.0),
                                                      u.pressure, label, items[indexCount + f].text);
    }
    for (const double v : t.bhp)
        if (std::isnan(v)) fail(label + ": incomplete table");
    try {
        t.validate();
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
    storeVfpTable(result.vfpTables, std::move(t));
}

}  // namespace zan::geo

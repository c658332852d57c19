// Statements of a deck's Saturation Functions section into the designer model.
#include <cmath>
#include <map>

#include "designer/deck_import.hpp"
#include "designer/model_fields.hpp"

namespace studio {

namespace {

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

bool wettabilityTable(BuilderModel& m, const ImportStatement& st) {
    std::size_t head = 0;
    while (head < st.values.size() && st.values[head].line == st.line) ++head;
    if (head == 0) return false;
    const auto& v = st.values;
    std::string driverWord = upperCased(v[0].text);
    if (!driverWord.empty() && driverWord[0] == '*') driverWord.erase(0, 1);
    const std::optional<WettabilityDriver> driver = parseChoice<WettabilityDriver>(driverWord);
    if (!driver) return false;
    std::size_t level = 1;
    if (*driver == WettabilityDriver::Mie) {
        if (head < 2 || v[1].quoted) return false;
        m.rockFluid.wetSpecies = v[1].raw;
        level = 2;
    }
    m.rockFluid.wetDriver = *driver;
    double n = 0;
    if (level >= head || v[level].quoted || !allDigits(v[level].text) || !parseNumber(v[level].text, n) ||
        n > 2147483647.0)
        return false;
    m.rockFluid.wetLsReg = static_cast<int>(n);
    std::size_t next = level + 1;
    m.rockFluid.wetIrrev = false;
    if (next < head) {
        if (keywordName(v[next]) != "IRREV" && upperCased(v[next].raw) != "IRREV") return false;
        m.rockFluid.wetIrrev = true;
        ++next;
    }
    if (next < head) return false;
    ValueCursor c(st);
    c.setIndex(head);
    m.rockFluid.wetTable = c.readRows();
    m.rockFluid.wet = true;
    return true;
}

}  // namespace

bool importRockFluidStatement(ImportContext& ctx, const ImportStatement& st) {
    BuilderModel& m = ctx.model;
    const std::string& k = st.keyword;
    ValueCursor c(st);
    if (bareSectionKeyword(k)) return st.values.empty();
    if (k == "RPT") {
        if (st.values.empty()) {
            ctx.region = 0;
            satRegionAt(m, 0);
            return true;
        }
        double v = 0;
        if (st.values[0].quoted || !parseNumber(st.values[0].text, v)) {
            ctx.region = 0;
            c.fail();
        }
        const int n = c.readInt();
        ctx.region = n - 1;
        c.requireEnd();
        if (ctx.region < 0) return false;
        // A region number beyond any sensible count is no table of the forms.
        if (ctx.region >= 10000) {
            ctx.region = -1;
            return false;
        }
        satRegionAt(m, ctx.region);
        return true;
    }
    // After a rejected *RPT the current region is unknown: its statements stay with the section's
    // kept text (the driver keeps them there) until the next valid *RPT.
    const bool regionKnown = ctx.region >= 0;
    if (k == "SWT" || k == "SGT") {
        if (!regionKnown) return false;
        Table rows = c.readRows();
        if (rows.size() <= 1) return false;
        (k == "SWT" ? satRegionAt(m, ctx.region).swt : satRegionAt(m, ctx.region).sgt) = std::move(rows);
        return true;
    }
    static const std::map<std::string, FieldAccess<Table>> tables{
        {"SURFCAPD", field<&BuilderModel::rockFluid, &BuilderModel::RockFluid::surfcapd>},
        {"SURFADS", field<&BuilderModel::rockFluid, &BuilderModel::RockFluid::surfads>},
        {"ALKADS", field<&BuilderModel::rockFluid, &BuilderModel::RockFluid::alkads>},
        {"ALSURFAD", field<&BuilderModel::rockFluid, &BuilderModel::RockFluid::alsurfad>},
        {"ALPOLADS", field<&BuilderModel::rockFluid, &BuilderModel::RockFluid::alpolads>}};
    if (auto it = tables.find(k); it != tables.end()) {
        if (!regionKnown) return false;
        satRegionAt(m, ctx.region);
        it->second(m) = c.readRows();
        return true;
    }
    if (k == "SURFROCK") {
        m.rockFluid.surfAdsIdx = c.readInt();
        m.rockFluid.surfRockRho = c.readNumber();
        c.requireEnd();
        return true;
    }
    if (k == "ALKROCK") {
        m.rockFluid.alkRockIdx = c.readInt();
        c.requireEnd();
        return true;
    }
    if (k == "SURFNUM") {
        if (!c.acceptKeyword(word(ArrayMode::Con))) return false;
        m.rockFluid.surfnum = c.readInt();
        c.requireEnd();
        return true;
    }
    if (k == "KROIL") {
        if (!hasOilAndGas(m.fluid.model)) return false;
        const std::string name = c.readKeyword();
        c.requireEnd();
        const std::optional<OilRelPerm> kroil = parseChoice<OilRelPerm>(name);
        if (!kroil) return false;
        m.rockFluid.kroil = *kroil;
        return true;
    }
    if (k == "GCWETTAB") return wettabilityTable(m, st);
    return false;
}

}  // namespace studio

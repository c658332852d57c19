// Statements of a deck's Fluids & Processes section into the designer model.
#include <algorithm>
#include <exception>
#include <map>
#include <sstream>

#include "deck/keyword_rows.hpp"
#include "designer/deck_import.hpp"
#include "designer/model_fields.hpp"

namespace studio {

namespace {

// Every value stands on the statement's own line.
bool onOneLine(const ImportStatement& st) {
    for (const ImportToken& t : st.values)
        if (t.line != st.line) return false;
    return true;
}

bool allUnquotedOnOneLine(const ImportStatement& st) {
    for (const ImportToken& t : st.values)
        if (t.quoted) return false;
    return onOneLine(st);
}

bool kvThermalStatement(BuilderModel& m, const ImportStatement& st, bool& result) {
    const std::string& k = st.keyword;
    ValueCursor c(st);
    if (k == "COMPNAME") {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < m.fluid.kvComps.size(); ++i) names.push_back(c.readString());
        c.requireEnd();
        for (std::size_t i = 0; i < names.size(); ++i) m.fluid.kvComps[i].name = names[i];
        return result = true;
    }
    for (const auto& [name, field] : kvComponentFields()) {
        if (k != name) continue;
        const std::vector<double> v = c.readNumbers(m.fluid.kvComps.size());
        c.requireEnd();
        for (std::size_t i = 0; i < v.size(); ++i) m.fluid.kvComps[i].*field = v[i];
        return result = true;
    }
    double* single = k == "PRSR"    ? &m.fluid.kvPrsr
                     : k == "TEMR"  ? &m.fluid.kvTemr
                     : k == "PSURF" ? &m.fluid.kvPsurf
                     : k == "TSURF" ? &m.fluid.kvTsurf
                                    : nullptr;
    if (!single) return false;
    const double v = c.readNumber();
    c.requireEnd();
    *single = v;
    return result = true;
}

bool modelStatement(BuilderModel& m, const ImportStatement& st) {
    const std::string& k = st.keyword;
    ValueCursor c(st);
    const ModelKind kind = m.fluid.model;
    const bool cubic = isCubicEosKind(kind);
    // Admission by fluid model, before any value is read.
    if ((k == "REFPW" || k == "BWI" || k == "CW" || k == "VWI" || k == "CVW") && !hasConstantWater(kind))
        return false;
    if (k == "TRES" && !cubic) return false;
    if ((k == "SALINITY" || k == "CO2SOL" || k == "H2OVAP") && !isCo2BrineKind(kind)) return false;
    if ((k == "PVT" || k == "DENSITY") && !hasPhaseTables(kind)) return false;
    if ((k == "NC" || k == "COMPNAME" || k == "TCRIT" || k == "PCRIT" || k == "VCRIT" || k == "AC" ||
         k == "MW" || k == "BIN" || k == "NOWATER") &&
        !cubic)
        return false;

    static const std::map<std::string, FieldAccess<double>> singles{
        {"REFPW", field<&BuilderModel::fluid, &BuilderModel::Fluid::refpw>},
        {"BWI", field<&BuilderModel::fluid, &BuilderModel::Fluid::bwi>},
        {"CW", field<&BuilderModel::fluid, &BuilderModel::Fluid::cw>},
        {"VWI", field<&BuilderModel::fluid, &BuilderModel::Fluid::vwi>},
        {"CVW", field<&BuilderModel::fluid, &BuilderModel::Fluid::cvw>},
        {"TRES", field<&BuilderModel::fluid, &BuilderModel::Fluid::tres>},
        {"SALINITY", field<&BuilderModel::fluid, &BuilderModel::Fluid::salinity>},
        {"PLYMAX", field<&BuilderModel::fluid, &BuilderModel::Fluid::cmax>},
        {"PLMIXPAR", field<&BuilderModel::fluid, &BuilderModel::Fluid::mixPar>},
        {"GCDIFFC", field<&BuilderModel::fluid, &BuilderModel::Fluid::gcDiffc>}};
    if (k == "GCPCHEM") {
        const double v = c.readNumber();
        c.requireEnd();
        m.fluid.gcPchem = v;
        return true;
    }
    if (auto it = singles.find(k); it != singles.end()) {
        const double v = c.readNumber();
        c.requireEnd();
        it->second(m) = v;
        return true;
    }
    if (k == "PVT") {
        const bool bg = c.acceptKeyword("BG");
        const bool eg = !bg && c.acceptKeyword("EG");
        bool tableOne = false;
        if (!c.atEnd()) {
            const ImportToken& t = st.values[c.index()];
            double v = 0;
            if (t.line == st.line && !t.quoted && parseNumber(t.text, v)) {
                if (c.readInt() != 1) return false;
                tableOne = true;
            }
        }
        m.fluid.pvtKind = pvtKindOf(bg, eg, tableOne);
        m.fluid.pvt = c.readRows();
        return true;
    }
    if (k == "DENSITY") {
        const std::string phase = c.readKeyword();
        const double v = c.readNumber();
        c.requireEnd();
        double* target = phase == "OIL"     ? &m.fluid.rhoO
                         : phase == "WATER" ? &m.fluid.rhoW
                         : phase == "GAS"   ? &m.fluid.rhoG
                                            : nullptr;
        if (!target) return false;
        *target = v;
        return true;
    }
    if (cubic) {
        if (k == "NC") {
            const int a = c.readInt(), b = c.readInt();
            c.requireEnd();
            if (a != b || a <= 0 || a > 10000) return false;
            m.fluid.comps.assign(a, BuilderModel::Component{"C1", 190.6, 45.4, 0.099, 0.008, 16.04});
            return true;
        }
        if (k == "COMPNAME") {
            std::vector<std::string> names;
            for (std::size_t i = 0; i < m.fluid.comps.size(); ++i) names.push_back(c.readString());
            c.requireEnd();
            for (std::size_t i = 0; i < names.size(); ++i) m.fluid.comps[i].name = names[i];
            return true;
        }
        for (const auto& [name, field] : eosComponentFields()) {
            if (k != name) continue;
            const std::vector<double> v = c.readNumbers(m.fluid.comps.size());
            c.requireEnd();
            for (std::size_t i = 0; i < v.size(); ++i) m.fluid.comps[i].*field = v[i];
            return true;
        }
        if (k == "BIN") {
            const std::size_t n = m.fluid.comps.size();
            m.fluid.bin = c.readNumbers(n * (n - (n > 0 ? 1 : 0)) / 2);
            c.requireEnd();
            return true;
        }
        if (k == "NOWATER") {
            c.requireEnd();
            m.fluid.noWater = true;
            return true;
        }
    }
    if (k == "CO2SOL" || k == "H2OVAP") {
        const std::string v = c.readKeyword();
        c.requireEnd();
        if (v != "ON" && v != "OFF") return false;
        (k == "CO2SOL" ? m.fluid.co2sol : m.fluid.h2ovap) = v == "ON";
        return true;
    }
    if (k == "DIFFUSION") {
        while (!c.atEnd()) {
            if (c.acceptKeyword("WATER"))
                m.fluid.diffW = c.readNumber();
            else if (c.acceptKeyword("GAS"))
                m.fluid.diffG = c.readNumber();
            else
                return false;
        }
        return true;
    }
    static const std::map<std::string, FieldAccess<bool>> flags{
        {"THERMAL", field<&BuilderModel::thermal, &BuilderModel::Thermal::enabled>},
        {"POLYMER", field<&BuilderModel::fluid, &BuilderModel::Fluid::polymer>},
        {"SURFACTANT", field<&BuilderModel::fluid, &BuilderModel::Fluid::surfactant>},
        {"ALKALINE", field<&BuilderModel::fluid, &BuilderModel::Fluid::alkaline>},
        {"GEOCHEM", field<&BuilderModel::fluid, &BuilderModel::Fluid::geochem>}};
    if (auto it = flags.find(k); it != flags.end()) {
        c.requireEnd();
        it->second(m) = true;
        return true;
    }
    static const std::map<std::string, FieldAccess<Table>> tables{
        {"SPECHEAT", field<&BuilderModel::thermal, &BuilderModel::Thermal::specheat>},
        {"SPECROCK", field<&BuilderModel::thermal, &BuilderModel::Thermal::specrock>},
        {"OILVISCT", field<&BuilderModel::thermal, &BuilderModel::Thermal::oilvisct>},
        {"WATVISCT", field<&BuilderModel::thermal, &BuilderModel::Thermal::watvisct>},
        {"PLYVISC", field<&BuilderModel::fluid, &BuilderModel::Fluid::plyvisc>},
        {"PLYADS", field<&BuilderModel::fluid, &BuilderModel::Fluid::plyads>},
        {"SURFST", field<&BuilderModel::fluid, &BuilderModel::Fluid::surfst>},
        {"SURFVISC", field<&BuilderModel::fluid, &BuilderModel::Fluid::surfvisc>},
        {"ALSURFST", field<&BuilderModel::fluid, &BuilderModel::Fluid::alsurfst>},
        {"TEMPVD", field<&BuilderModel::initial, &BuilderModel::Initial::tempvd>}};
    if (auto it = tables.find(k); it != tables.end()) {
        Table& t = it->second(m);
        t.clear();
        t = c.readRows();
        return !t.empty();
    }
    if (k == "VISCREF") {
        const double p = c.readNumber(), rs = c.readNumber();
        c.requireEnd();
        m.thermal.viscRefP = p;
        m.thermal.viscRefRs = rs;
        return true;
    }
    if (k == "WATDENT" || k == "OILDENT") {
        const std::vector<double> v = c.readNumbers(3);
        c.requireEnd();
        (k == "WATDENT" ? m.thermal.watdent : m.thermal.oildent) = true;
        (k == "WATDENT" ? m.thermal.watdentV : m.thermal.oildentV) = {v[0], v[1], v[2]};
        return true;
    }
    if (k == "PLYROCK") {
        const std::vector<double> v = c.readNumbers(5);
        c.requireEnd();
        m.fluid.ipv = v[0];
        m.fluid.rrf = v[1];
        m.fluid.rockRho = v[2];
        m.fluid.polyAdsIdx = v[3];
        m.fluid.polyAdsMax = v[4];
        return true;
    }
    if (k == "PLYSALT") {
        const std::vector<double> v = c.readNumbers(3);
        c.requireEnd();
        m.fluid.plysalt = true;
        m.fluid.betaP = v[0];
        m.fluid.sP = v[1];
        m.fluid.csepRef = v[2];
        return true;
    }
    if (k == "GCDATABASE") {
        const std::string name = c.readString();
        c.requireEnd();
        m.fluid.gcDatabase = name;
        return true;
    }
    if (k == "GCELEMENTS" || k == "GCEQPHASES" || k == "GCEXCHANGE") {
        if (!allUnquotedOnOneLine(st)) return false;
        (k == "GCELEMENTS"   ? m.fluid.gcElements
         : k == "GCEQPHASES" ? m.fluid.gcEqPhases
                             : m.fluid.gcExchanger) = c.restText();
        return true;
    }
    if (k == "GCSOLVENT") {
        if (!c.acceptKeyword("WATER")) return false;
        c.requireEnd();
        m.fluid.gcSolvent = GeochemSolvent::Water;
        return true;
    }
    if (k == "GCSOLUTION") {
        if (!onOneLine(st) || st.values.empty() || !st.values[0].quoted) return false;
        BuilderModel::Solution s{"FW", 25, 7, std::nullopt, "Na 0.1 Cl 0.1"};
        s.name = c.readString();
        s.T = c.readNumber();
        s.pH = c.readNumber();
        if (!c.atEnd() && upperCased(st.values[c.index()].raw) == "PRES") {
            c.setIndex(c.index() + 1);
            s.pres = c.readNumber();
        }
        s.conc = c.restText();
        m.fluid.gcSolutions.push_back(s);
        return true;
    }
    if (k == "GCKINETIC") {
        if (st.values.empty() || !st.values[0].quoted) return false;
        BuilderModel::Kinetic r;
        r.name = c.readString();
        r.A0 = c.readNumber();
        r.m0 = c.readNumber();
        r.p = c.readNumber();
        c.requireEnd();
        r.mech.clear();
        m.fluid.gcKinetic.push_back(r);
        return true;
    }
    if (k == "GCKINRATE") {
        if (!onOneLine(st) || st.values.empty() || !st.values[0].quoted) return false;
        const std::string name = c.readString();
        for (BuilderModel::Kinetic& r : m.fluid.gcKinetic)
            if (r.name == name && r.mech.empty()) {
                r.mech = c.restText();
                return true;
            }
        return false;
    }
    return false;
}

}  // namespace

const std::vector<std::pair<const char*, double BuilderModel::KvComponent::*>>& kvComponentFields() {
    using C = BuilderModel::KvComponent;
    static const std::vector<std::pair<const char*, double C::*>> fields{
        {"CMM", &C::cmm},     {"TCRIT", &C::tcrit},   {"KV1", &C::kv1},   {"KV4", &C::kv4},
        {"KV5", &C::kv5},     {"MOLDEN", &C::molden}, {"CP", &C::cp},     {"CT1", &C::ct1},
        {"AVISC", &C::avisc}, {"BVISC", &C::bvisc},   {"CPL1", &C::cpl1}, {"CPG1", &C::cpg1},
        {"HVR", &C::hvr},     {"EV", &C::ev},         {"AVG", &C::avg},   {"BVG", &C::bvg}};
    return fields;
}

const std::vector<std::pair<const char*, double BuilderModel::Component::*>>& eosComponentFields() {
    using C = BuilderModel::Component;
    static const std::vector<std::pair<const char*, double C::*>> fields{
        {"TCRIT", &C::tc}, {"PCRIT", &C::pc}, {"VCRIT", &C::vc}, {"AC", &C::ac}, {"MW", &C::mw}};
    return fields;
}

bool importModelStatement(BuilderModel& m, const ImportStatement& st) {
    ValueCursor c(st);
    if (st.keyword == "MODEL") {
        const std::string name = c.readKeyword();
        const std::optional<ModelKind> kind = parseChoice<ModelKind>(name);
        if (!kind || !isKValueThermalKind(*kind)) {
            c.requireEnd();
            if (!kind) return false;
            m.fluid.model = *kind;
            return true;
        }
        const int nc = c.readInt(), ny = c.readInt(), nx = c.readInt(), nw = c.readInt();
        c.requireEnd();
        if (ny != nc || nw != 1 || nx < 1 || nx > nc || nc > 10000) return false;
        m.fluid.model = *kind;
        BuilderModel::KvComponent blank;
        blank.cmm = blank.tcrit = 0;
        m.fluid.kvComps.assign(nc, blank);
        for (int i = 0; i < nc; ++i)
            m.fluid.kvComps[i].kind = i == 0   ? KvComponentKind::Water
                                      : i < nx ? KvComponentKind::Oleic
                                               : KvComponentKind::Gas;
        return true;
    }
    if (isKValueThermalKind(m.fluid.model)) {
        bool result = false;
        if (kvThermalStatement(m, st, result)) return result;
    }
    return modelStatement(m, st);
}

std::vector<std::string> pvtTablesKeptAsText(const BuilderModel& model) {
    std::vector<std::string> found;
    auto note = [&found](std::string keyword) {
        if (zan::deckread::isEclipsePvtTable(keyword) &&
            std::find(found.begin(), found.end(), "*" + keyword) == found.end())
            found.push_back("*" + keyword);
    };
    const std::string& text = model.extra[2];
    try {
        std::size_t end = 0;
        for (const ImportStatement& st : splitStatements(text, end)) note(st.keyword);
    } catch (const std::exception&) {
        // Text the reader refuses (an edit in progress) may still hold a table: every starred word
        // outside "**" comments counts.
        found.clear();
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line.substr(0, line.find("**")));
            for (std::string word; words >> word;)
                if (word.size() > 1 && word[0] == '*') note(upperCased(word.substr(1)));
        }
    }
    return found;
}

}  // namespace studio

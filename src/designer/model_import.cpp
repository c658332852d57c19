// Statements of a deck's Fluids & Processes section into the designer model.
#include <algorithm>
#include <exception>
#include <map>
#include <sstream>

#include "designer/deck_import.hpp"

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
        for (std::size_t i = 0; i < m.kvComps.size(); ++i) names.push_back(c.readString());
        c.requireEnd();
        for (std::size_t i = 0; i < names.size(); ++i) m.kvComps[i].name = names[i];
        return result = true;
    }
    for (const auto& [name, field] : kvComponentFields()) {
        if (k != name) continue;
        const std::vector<double> v = c.readNumbers(m.kvComps.size());
        c.requireEnd();
        for (std::size_t i = 0; i < v.size(); ++i) m.kvComps[i].*field = v[i];
        return result = true;
    }
    double* single = k == "PRSR"    ? &m.kvPrsr
                     : k == "TEMR"  ? &m.kvTemr
                     : k == "PSURF" ? &m.kvPsurf
                     : k == "TSURF" ? &m.kvTsurf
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
    const bool blackOil = isBlackOilKind(m.model), cubic = m.isCubicEos();
    // Admission by fluid model, before any value is read.
    if ((k == "REFPW" || k == "BWI" || k == "CW" || k == "VWI" || k == "CVW") && !(blackOil || cubic))
        return false;
    if (k == "TRES" && !cubic) return false;
    if ((k == "SALINITY" || k == "CO2SOL" || k == "H2OVAP") && m.model != ModelKind::Co2Store) return false;
    if ((k == "PVT" || k == "DENSITY") && !(blackOil || m.model == ModelKind::Steam)) return false;
    if ((k == "NC" || k == "COMPNAME" || k == "TCRIT" || k == "PCRIT" || k == "VCRIT" || k == "AC" ||
         k == "MW" || k == "BIN" || k == "NOWATER") &&
        !cubic)
        return false;

    static const std::map<std::string, double BuilderModel::*> singles{{"REFPW", &BuilderModel::refpw},
                                                                       {"BWI", &BuilderModel::bwi},
                                                                       {"CW", &BuilderModel::cw},
                                                                       {"VWI", &BuilderModel::vwi},
                                                                       {"CVW", &BuilderModel::cvw},
                                                                       {"TRES", &BuilderModel::tres},
                                                                       {"SALINITY", &BuilderModel::salinity},
                                                                       {"PLYMAX", &BuilderModel::cmax},
                                                                       {"PLMIXPAR", &BuilderModel::mixPar},
                                                                       {"GCDIFFC", &BuilderModel::gcDiffc}};
    if (k == "GCPCHEM") {
        const double v = c.readNumber();
        c.requireEnd();
        m.gcPchem = v;
        return true;
    }
    if (auto it = singles.find(k); it != singles.end()) {
        const double v = c.readNumber();
        c.requireEnd();
        m.*(it->second) = v;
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
        m.pvtKind = pvtKindOf(bg, eg, tableOne);
        m.pvt = c.readRows();
        return true;
    }
    if (k == "DENSITY") {
        const std::string phase = c.readKeyword();
        const double v = c.readNumber();
        c.requireEnd();
        double* target = phase == "OIL"     ? &m.rhoO
                         : phase == "WATER" ? &m.rhoW
                         : phase == "GAS"   ? &m.rhoG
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
            m.comps.assign(a, BuilderModel::Component{"C1", 190.6, 45.4, 0.099, 0.008, 16.04});
            return true;
        }
        if (k == "COMPNAME") {
            std::vector<std::string> names;
            for (std::size_t i = 0; i < m.comps.size(); ++i) names.push_back(c.readString());
            c.requireEnd();
            for (std::size_t i = 0; i < names.size(); ++i) m.comps[i].name = names[i];
            return true;
        }
        for (const auto& [name, field] : eosComponentFields()) {
            if (k != name) continue;
            const std::vector<double> v = c.readNumbers(m.comps.size());
            c.requireEnd();
            for (std::size_t i = 0; i < v.size(); ++i) m.comps[i].*field = v[i];
            return true;
        }
        if (k == "BIN") {
            const std::size_t n = m.comps.size();
            m.bin = c.readNumbers(n * (n - (n > 0 ? 1 : 0)) / 2);
            c.requireEnd();
            return true;
        }
        if (k == "NOWATER") {
            c.requireEnd();
            m.noWater = true;
            return true;
        }
    }
    if (k == "CO2SOL" || k == "H2OVAP") {
        const std::string v = c.readKeyword();
        c.requireEnd();
        if (v != "ON" && v != "OFF") return false;
        (k == "CO2SOL" ? m.co2sol : m.h2ovap) = v == "ON";
        return true;
    }
    if (k == "DIFFUSION") {
        while (!c.atEnd()) {
            if (c.acceptKeyword("WATER"))
                m.diffW = c.readNumber();
            else if (c.acceptKeyword("GAS"))
                m.diffG = c.readNumber();
            else
                return false;
        }
        return true;
    }
    static const std::map<std::string, bool BuilderModel::*> flags{{"THERMAL", &BuilderModel::thermal},
                                                                   {"POLYMER", &BuilderModel::polymer},
                                                                   {"SURFACTANT", &BuilderModel::surfactant},
                                                                   {"ALKALINE", &BuilderModel::alkaline},
                                                                   {"GEOCHEM", &BuilderModel::geochem}};
    if (auto it = flags.find(k); it != flags.end()) {
        c.requireEnd();
        m.*(it->second) = true;
        return true;
    }
    static const std::map<std::string, Table BuilderModel::*> tables{
        {"SPECHEAT", &BuilderModel::specheat}, {"SPECROCK", &BuilderModel::specrock},
        {"OILVISCT", &BuilderModel::oilvisct}, {"WATVISCT", &BuilderModel::watvisct},
        {"PLYVISC", &BuilderModel::plyvisc},   {"PLYADS", &BuilderModel::plyads},
        {"SURFST", &BuilderModel::surfst},     {"SURFVISC", &BuilderModel::surfvisc},
        {"ALSURFST", &BuilderModel::alsurfst}, {"TEMPVD", &BuilderModel::tempvd}};
    if (auto it = tables.find(k); it != tables.end()) {
        Table& t = m.*(it->second);
        t.clear();
        t = c.readRows();
        return !t.empty();
    }
    if (k == "VISCREF") {
        const double p = c.readNumber(), rs = c.readNumber();
        c.requireEnd();
        m.viscRefP = p;
        m.viscRefRs = rs;
        return true;
    }
    if (k == "WATDENT" || k == "OILDENT") {
        const std::vector<double> v = c.readNumbers(3);
        c.requireEnd();
        (k == "WATDENT" ? m.watdent : m.oildent) = true;
        (k == "WATDENT" ? m.watdentV : m.oildentV) = {v[0], v[1], v[2]};
        return true;
    }
    if (k == "PLYROCK") {
        const std::vector<double> v = c.readNumbers(5);
        c.requireEnd();
        m.ipv = v[0];
        m.rrf = v[1];
        m.rockRho = v[2];
        m.polyAdsIdx = v[3];
        m.polyAdsMax = v[4];
        return true;
    }
    if (k == "PLYSALT") {
        const std::vector<double> v = c.readNumbers(3);
        c.requireEnd();
        m.plysalt = true;
        m.betaP = v[0];
        m.sP = v[1];
        m.csepRef = v[2];
        return true;
    }
    if (k == "GCDATABASE") {
        const std::string name = c.readString();
        c.requireEnd();
        m.gcDatabase = name;
        return true;
    }
    if (k == "GCELEMENTS" || k == "GCEQPHASES" || k == "GCEXCHANGE") {
        if (!allUnquotedOnOneLine(st)) return false;
        (k == "GCELEMENTS" ? m.gcElements : k == "GCEQPHASES" ? m.gcEqPhases : m.gcExchanger) = c.restText();
        return true;
    }
    if (k == "GCSOLVENT") {
        if (!c.acceptKeyword("WATER")) return false;
        c.requireEnd();
        m.gcSolvent = GeochemSolvent::Water;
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
        m.gcSolutions.push_back(s);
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
        m.gcKinetic.push_back(r);
        return true;
    }
    if (k == "GCKINRATE") {
        if (!onOneLine(st) || st.values.empty() || !st.values[0].quoted) return false;
        const std::string name = c.readString();
        for (BuilderModel::Kinetic& r : m.gcKinetic)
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
        if (kind != ModelKind::KvThermal) {
            c.requireEnd();
            if (!kind) return false;
            m.model = *kind;
            return true;
        }
        const int nc = c.readInt(), ny = c.readInt(), nx = c.readInt(), nw = c.readInt();
        c.requireEnd();
        if (ny != nc || nw != 1 || nx < 1 || nx > nc || nc > 10000) return false;
        m.model = ModelKind::KvThermal;
        BuilderModel::KvComponent blank;
        blank.cmm = blank.tcrit = 0;
        m.kvComps.assign(nc, blank);
        for (int i = 0; i < nc; ++i)
            m.kvComps[i].kind = i == 0   ? KvComponentKind::Water
                                : i < nx ? KvComponentKind::Oleic
                                         : KvComponentKind::Gas;
        return true;
    }
    if (m.model == ModelKind::KvThermal) {
        bool result = false;
        if (kvThermalStatement(m, st, result)) return result;
    }
    return modelStatement(m, st);
}

std::vector<std::string> pvtTablesKeptAsText(const BuilderModel& model) {
    static const char* const kTables[] = {"PVTO", "PVDG", "PVTG"};
    std::vector<std::string> found;
    auto note = [&found](std::string keyword) {
        for (const char* table : kTables)
            if (keyword == table && std::find(found.begin(), found.end(), "*" + keyword) == found.end())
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

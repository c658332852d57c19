// The deck writer: the seven section texts of a designer model, each written so that the import
// reads it back into the same fields, and the complete designer deck around them.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "designer/deck_import.hpp"
#include "designer/model_fields.hpp"

namespace studio {

namespace {

std::string num(double v) {
    return shortestNumberText(v);
}

// A value after a well list: a whole number would be read as one more well number, so it keeps a
// decimal point.
std::string valueAfterWells(double v) {
    std::string text = num(v);
    if (text.find_first_not_of("0123456789") == std::string::npos) text += ".0";
    return text;
}

std::string quoted(const std::string& s) {
    return s.find('\'') == std::string::npos ? "'" + s + "'" : "\"" + s + "\"";
}

// Numbers joined by blanks; cell arrays (`wrap`) go on over lines of twelve.
std::string numbers(const std::vector<double>& values, bool wrap = false) {
    std::string out;
    for (std::size_t k = 0; k < values.size(); ++k) {
        out += (k == 0 ? "" : wrap && k % 12 == 0 ? "\n  " : " ");
        out += num(values[k]);
    }
    return out;
}

std::string arrayText(const ArraySpec& a) {
    if (a.mode == ArrayMode::EqualsI) return "*EQUALSI";
    if (a.mode == ArrayMode::Con || a.values.empty()) return "*CON " + num(a.con);
    return std::string("*") + word(a.mode) + " " + numbers(a.values, true);
}

// A table statement: the keyword line, then one line per row.
std::string tableText(const std::string& head, const Table& rows) {
    std::string out = head + "\n";
    for (const auto& row : rows) out += "  " + numbers(row) + "\n";
    return out;
}

// Free text of a section, ending in one line feed.
std::string freeText(const std::string& text) {
    if (text.empty()) return {};
    return text.back() == '\n' ? text : text + "\n";
}

// True when the free text holds a statement with one of the keywords.
bool hasStatement(const std::string& text, std::initializer_list<const char*> keywords) {
    if (text.empty()) return false;
    try {
        std::size_t end = 0;
        for (const ImportStatement& s : splitStatements(text, end))
            for (const char* k : keywords)
                if (s.keyword == k) return true;
    } catch (const std::exception&) {
    }
    return false;
}

std::string caseSetup(const BuilderModel& m) {
    return "*TITLE1 " + quoted(m.title) + "\n*INUNIT *" + word(m.units) + "\n" + freeText(m.extra[0]);
}

std::string gridAndRock(const BuilderModel& m) {
    std::string o = "*GRID *CART " + std::to_string(m.nx) + " " + std::to_string(m.ny) + " " +
                    std::to_string(m.nz) + "\n";
    o += std::string("*KDIR *") + word(m.kdir) + "\n";
    const bool dual = m.dual != 0;
    if (dual) o += m.dual == 2 ? "*DUALPERM\n" : "*DUALPOR\n";
    auto sizes = [&](const char* k, ArrayMode var, const std::vector<double>& v) {
        bool uniform = !v.empty();
        for (double x : v) uniform = uniform && x == v.front();
        o += std::string("*") + k +
             (uniform ? " *CON " + num(v.front()) : std::string(" *") + word(var) + " " + numbers(v, true)) +
             "\n";
    };
    sizes("DI", ArrayMode::Ivar, m.di);
    sizes("DJ", ArrayMode::Jvar, m.dj);
    sizes("DK", ArrayMode::Kvar, m.dk);
    // A depth statement kept as text already places the grid; a second one would contradict it.
    if (!hasStatement(m.extra[1], {"DTOP", "DEPTH", "TOPS"}))
        o += "*DEPTH *TOP 1 1 1 " + num(m.topDepth) + "\n";
    const std::string q = dual ? " *MATRIX " : " ";
    // Likewise a rock array kept as text (a form the fields cannot hold) is the array.
    auto rock = [&](const char* k, const std::string& value) {
        if (dual || !hasStatement(m.extra[1], {k})) o += std::string("*") + k + value + "\n";
    };
    rock("POR", q + arrayText(m.por));
    rock("PERMI", q + arrayText(m.permI));
    if (m.permJfromI && !dual)
        rock("PERMJ", " *EQUALSI");
    else
        rock("PERMJ", q + arrayText(m.permJfromI ? m.permI : m.permJ));
    rock("PERMK", q + arrayText(m.permK));
    if (dual) {
        o += "*POR *FRACTURE *CON " + num(m.porFrac) + "\n";
        for (const char* k : {"PERMI", "PERMJ", "PERMK"})
            o += std::string("*") + k + " *FRACTURE " + arrayText(m.permFrac) + "\n";
        o += "*SIGMA *CON " + num(m.sigma) + "\n";
    }
    if (m.ntg != 1) o += "*NETGROSS *CON " + num(m.ntg) + "\n";
    o += statementOf(m, &BuilderModel::cpor);
    if (writesStatement(m, "PRPOR")) o += statementOf(m, &BuilderModel::prpor);
    if (m.poroModel != PorosityModel::None) o += std::string("*PORMODEL *") + word(m.poroModel) + "\n";
    if (m.thconr != 0) o += "*THCONR *CON " + num(m.thconr) + "\n";
    if (m.hlOverRhoc != 0 || m.hlOverLambda != 0 || m.hlUnderRhoc != 0 || m.hlUnderLambda != 0)
        o += "*HLOSSPROP *OVERBUR " + num(m.hlOverRhoc) + " " + num(m.hlOverLambda) + " *UNDERBUR " +
             num(m.hlUnderRhoc) + " " + num(m.hlUnderLambda) + "\n";
    return o + freeText(m.extra[1]);
}

std::string kvThermalModel(const BuilderModel& m) {
    const int nc = static_cast<int>(m.kvComps.size());
    int nx = 1;
    for (const auto& c : m.kvComps)
        if (c.kind == KvComponentKind::Oleic) ++nx;
    std::string o = "*MODEL *KVTHERMAL " + std::to_string(nc) + " " + std::to_string(nc) + " " +
                    std::to_string(nx) + " 1\n";
    o += "*COMPNAME";
    for (const auto& c : m.kvComps) o += " " + quoted(c.name);
    o += "\n";
    for (const auto& [k, f] : kvComponentFields()) {
        bool any = false;
        for (const auto& c : m.kvComps) any = any || c.*f != 0;
        if (!any) continue;
        o += std::string("*") + k;
        for (const auto& c : m.kvComps) o += " " + num(c.*f);
        o += "\n";
    }
    o += "*PRSR " + num(m.kvPrsr) + "\n*TEMR " + num(m.kvTemr) + "\n*PSURF " + num(m.kvPsurf) + "\n*TSURF " +
         num(m.kvTsurf) + "\n";
    return o;
}

std::string fluidsAndProcesses(const BuilderModel& m) {
    std::string o;
    const bool blackOil = isBlackOilKind(m.model), cubic = m.isCubicEos();
    if (m.model == ModelKind::KvThermal)
        o = kvThermalModel(m);
    else
        o = std::string("*MODEL *") + word(m.model) + "\n";
    if (cubic) {
        const std::size_t n = m.comps.size();
        o += "*NC " + std::to_string(n) + " " + std::to_string(n) + "\n*COMPNAME";
        for (const auto& c : m.comps) o += " " + quoted(c.name);
        o += "\n";
        for (const auto& [k, f] : eosComponentFields()) {
            o += std::string("*") + k;
            for (const auto& c : m.comps) o += " " + num(c.*f);
            o += "\n";
        }
        // The lower triangle of the interaction matrix, one row per line.
        if (n > 1 && m.bin.size() == n * (n - 1) / 2) {
            o += "*BIN\n";
            for (std::size_t r = 1, at = 0; r < n; at += r, ++r)
                o += "  " + numbers(std::vector<double>(m.bin.begin() + at, m.bin.begin() + at + r)) + "\n";
        }
        if (m.noWater) o += "*NOWATER\n";
        o += "*TRES " + num(m.tres) + "\n";
    }
    if (blackOil || cubic)
        o += "*REFPW " + num(m.refpw) + "\n*BWI " + num(m.bwi) + "\n*CW " + num(m.cw) + "\n*VWI " +
             num(m.vwi) + "\n*CVW " + num(m.cvw) + "\n";
    if (m.model == ModelKind::Co2Store) {
        if (m.salinity != 0) o += "*SALINITY " + num(m.salinity) + "\n";
        if (m.co2sol) o += "*CO2SOL *ON\n";
        if (m.h2ovap) o += "*H2OVAP *ON\n";
    }
    if (blackOil || m.model == ModelKind::Steam) {
        if (!m.pvt.empty()) {
            const std::string head = word(m.pvtKind);
            o += tableText(head.empty() ? "*PVT" : "*PVT " + head, m.pvt);
        }
        o += "*DENSITY *OIL " + num(m.rhoO) + "\n*DENSITY *WATER " + num(m.rhoW) + "\n";
        if (m.rhoG >= 0) o += "*DENSITY *GAS " + num(m.rhoG) + "\n";
    }
    if (m.diffW != 0 || m.diffG != 0) {
        o += "*DIFFUSION";
        if (m.diffW != 0) o += " *WATER " + num(m.diffW);
        if (m.diffG != 0) o += " *GAS " + num(m.diffG);
        o += "\n";
    }
    if (m.thermal) o += "*THERMAL\n";
    const std::pair<const char*, const Table*> tables[] = {{"SPECHEAT", &m.specheat},
                                                           {"SPECROCK", &m.specrock},
                                                           {"OILVISCT", &m.oilvisct},
                                                           {"WATVISCT", &m.watvisct},
                                                           {"TEMPVD", &m.tempvd}};
    for (const auto& [k, t] : tables)
        if (!t->empty()) o += tableText(std::string("*") + k, *t);
    if (m.viscRefP || m.viscRefRs)
        o += "*VISCREF " + num(m.viscRefP.value_or(-1)) + " " + num(m.viscRefRs.value_or(-1)) + "\n";
    auto dent = [&](const char* k, const std::array<double, 3>& v) {
        o += std::string("*") + k + " " + num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + "\n";
    };
    if (m.watdent) dent("WATDENT", m.watdentV);
    if (m.oildent) dent("OILDENT", m.oildentV);
    if (m.polymer) o += "*POLYMER\n";
    if (!m.plyvisc.empty()) o += tableText("*PLYVISC", m.plyvisc);
    if (!m.plyads.empty()) o += tableText("*PLYADS", m.plyads);
    if (writesStatement(m, "PLYROCK"))
        o += "*PLYROCK " + num(m.ipv) + " " + num(m.rrf) + " " + num(m.rockRho) + " " + num(m.polyAdsIdx) +
             " " + num(m.polyAdsMax) + "\n";
    if (m.cmax != 0) o += "*PLYMAX " + num(m.cmax) + "\n";
    if (m.mixPar != 1) o += "*PLMIXPAR " + num(m.mixPar) + "\n";
    if (m.plysalt) o += "*PLYSALT " + num(m.betaP) + " " + num(m.sP) + " " + num(m.csepRef) + "\n";
    if (m.surfactant) o += "*SURFACTANT\n";
    if (!m.surfst.empty()) o += tableText("*SURFST", m.surfst);
    if (!m.surfvisc.empty()) o += tableText("*SURFVISC", m.surfvisc);
    if (m.alkaline) o += "*ALKALINE\n";
    if (!m.alsurfst.empty()) o += tableText("*ALSURFST", m.alsurfst);
    if (m.geochem) {
        o += "*GEOCHEM\n*GCDATABASE " + quoted(m.gcDatabase) + "\n";
        if (!m.gcElements.empty()) o += "*GCELEMENTS " + m.gcElements + "\n";
        if (!m.gcEqPhases.empty()) o += "*GCEQPHASES " + m.gcEqPhases + "\n";
        if (!m.gcExchanger.empty()) o += "*GCEXCHANGE " + m.gcExchanger + "\n";
        if (m.gcSolvent != GeochemSolvent::None) o += std::string("*GCSOLVENT *") + word(m.gcSolvent) + "\n";
        o += statementOf(m, &BuilderModel::gcPchem);
        if (m.gcDiffc != 0) o += "*GCDIFFC " + num(m.gcDiffc) + "\n";
        for (const auto& s : m.gcSolutions) {
            o += "*GCSOLUTION " + quoted(s.name) + " " + num(s.T) + " " + num(s.pH);
            if (s.pres) o += " PRES " + num(*s.pres);
            if (!s.conc.empty()) o += " " + s.conc;
            o += "\n";
        }
        for (const auto& k : m.gcKinetic) {
            o += "*GCKINETIC " + quoted(k.name) + " " + num(k.A0) + " " + num(k.m0) + " " + num(k.p) + "\n";
            if (!k.mech.empty()) o += "*GCKINRATE " + quoted(k.name) + " " + k.mech + "\n";
        }
    }
    return o + freeText(m.extra[2]);
}

std::string saturationFunctions(const BuilderModel& m) {
    std::string o = "*ROCKFLUID\n";
    if (m.model == ModelKind::BlackOil || m.isCubicEos()) o += std::string("*KROIL *") + word(m.kroil) + "\n";
    const bool gas = m.model == ModelKind::BlackOil;
    for (std::size_t r = 0; r < m.sat.size(); ++r) {
        const BuilderModel::SatRegion& region = m.sat[r];
        o += "*RPT " + std::to_string(r + 1) + "\n";
        const Table swt = coreyWaterOilTable(region, true);
        if (swt.size() > 1) o += tableText("*SWT", swt);
        const Table sgt = region.corey ? (gas ? coreyGasOilTable(region, region.swc) : Table{}) : region.sgt;
        if (sgt.size() > 1) o += tableText("*SGT", sgt);
        if (r == 0) {
            // The chemical rock tables belong to the first region that the deck names.
            const std::pair<const char*, const Table*> tables[] = {{"SURFCAPD", &m.surfcapd},
                                                                   {"SURFADS", &m.surfads},
                                                                   {"ALKADS", &m.alkads},
                                                                   {"ALSURFAD", &m.alsurfad},
                                                                   {"ALPOLADS", &m.alpolads}};
            for (const auto& [k, t] : tables)
                if (!t->empty()) o += tableText(std::string("*") + k, *t);
        }
        o += freeText(region.extra);
    }
    if (writesStatement(m, "SURFROCK"))
        o += "*SURFROCK " + std::to_string(m.surfAdsIdx) + " " + num(m.surfRockRho) + "\n";
    if (m.alkRockIdx != 1) o += "*ALKROCK " + std::to_string(m.alkRockIdx) + "\n";
    if (m.surfnum != 0) o += "*SURFNUM *CON " + std::to_string(m.surfnum) + "\n";
    if (m.wet) {
        std::string head = std::string("*GCWETTAB *") + word(m.wetDriver);
        if (m.wetDriver == WettabilityDriver::Mie) head += " " + m.wetSpecies;
        head += " " + std::to_string(m.wetLsReg);
        if (m.wetIrrev) head += " *IRREV";
        o += tableText(head, m.wetTable);
    }
    return o + freeText(m.extra[3]);
}

std::string initialization(const BuilderModel& m) {
    std::string o = "*INITIAL\n";
    const bool blackOil = m.model == ModelKind::BlackOil;
    const bool withOil = blackOil || m.model == ModelKind::KvThermal;
    if (m.vertical) {
        o += std::string("*VERTICAL *BLOCK_CENTER ") +
             (blackOil || m.isCubicEos() ? "*WATER_OIL_GAS" : "*WATER_OIL") + "\n";
        o +=
            "*REFPRES " + num(m.refPres) + "\n*REFDEPTH " + num(m.refDepth) + "\n*DWOC " + num(m.dwoc) + "\n";
        if (blackOil) o += "*DGOC " + num(m.dgoc) + "\n";
    } else {
        o += "*USER_INPUT\n*PRES " + arrayText(m.initP) + "\n*SW " + arrayText(m.initSw) + "\n";
        if (withOil) o += "*SO " + arrayText(m.initSo) + "\n";
        if (m.dual != 0) {
            o += "*PRES *FRACTURE " + arrayText(m.initPF) + "\n*SW *FRACTURE " + arrayText(m.initSwF) + "\n";
            if (withOil) o += "*SO *FRACTURE " + arrayText(m.initSoF) + "\n";
        }
    }
    if (blackOil && m.pb) o += "*PB *CON " + num(*m.pb) + "\n";
    if (m.model == ModelKind::KvThermal && m.initSg != 0) o += "*SG *CON " + num(m.initSg) + "\n";
    if (m.model != ModelKind::Co2Store && !m.isCubicEos() && m.tempvd.empty())
        o += "*TEMPER " + num(m.temper) + "\n";
    if (!m.zglobal.empty()) {
        std::istringstream values(m.zglobal);
        for (const auto& c : m.comps) {
            std::string v;
            if (!(values >> v)) break;
            o += "*ZGLOBALC " + quoted(c.name) + " *CON " + v + "\n";
        }
    }
    auto fractions = [&](const char* k, const std::string& pairs) {
        std::istringstream in(pairs);
        std::string name, v;
        while (in >> name >> v) o += std::string("*") + k + " " + quoted(name) + " *CON " + v + "\n";
    };
    fractions("MFRAC_OIL", m.kvMfracOil);
    fractions("MFRAC_GAS", m.kvMfracGas);
    if (!m.gcInitSol.empty()) o += "*GCINITSOL " + quoted(m.gcInitSol) + "\n";
    if (m.gcUnits == GeochemUnits::Kgw) o += "*GCUNITS *KGW\n";
    if (!m.gcMinerals.empty()) o += "*GCMINERAL " + m.gcMinerals + "\n";
    if (m.gcCec != 0) o += "*GCCEC " + num(m.gcCec) + "\n";
    return o + freeText(m.extra[4]);
}

std::string solverControls(const BuilderModel& m) {
    using M = BuilderModel;
    std::string o = "*NUMERICAL\n" + statementOf(m, &M::dtmax) + statementOf(m, &M::dtmin) +
                    statementOf(m, &M::cnvtol) + statementOf(m, &M::mbtol);
    if (m.normPress || m.normSatur) {
        o += "*NORM";
        if (m.normPress) o += " *PRESS " + num(*m.normPress);
        if (m.normSatur) o += " *SATUR " + num(*m.normSatur);
        o += "\n";
    }
    o += statementOf(m, &M::newtoncyc) + statementOf(m, &M::maxsteps);
    if (m.threads != 0) o += statementOf(m, &M::threads);
    o += std::string("*SOLVER *") + word(m.solver) + "\n";
    return o + freeText(m.extra[5]);
}

// The value that *ALTER sets for a control: the BHP of a BHP-controlled well, else the rate.
double alterValue(const BuilderModel::WellControl& c) {
    return c.rateType == RateType::Bhp ? c.bhp.value_or(-1) : c.rate;
}

void wellDefinition(std::string& o, const BuilderModel::Well& w, const BuilderModel::WellControl& c, int nz) {
    const std::string name = quoted(w.name);
    const bool injector = w.type == WellType::Injector;
    o += "*WELL " + name + "\n*" + (injector ? std::string("INJECTOR ") : std::string("PRODUCER ")) + name +
         "\n";
    if (injector || w.fluid != InjectedFluid::Water || !w.solvent.empty())
        o += std::string("*INCOMP *") + word(w.fluid) + (w.solvent.empty() ? "" : " " + w.solvent) + "\n";
    if (c.tinj) o += "*TINJW " + num(*c.tinj) + "\n";
    if (c.qual) o += "*QUAL " + num(*c.qual) + "\n";
    const std::string limit = injector ? "*MAX" : "*MIN";
    if (c.rateType == RateType::Bhp) {
        o += "*OPERATE " + limit + " *BHP " + num(c.bhp.value_or(-1)) + "\n";
    } else {
        o += std::string("*OPERATE *MAX *") + word(c.rateType) + " " + num(c.rate) + "\n";
        if (c.bhp) o += "*OPERATE " + limit + " *BHP " + num(*c.bhp) + "\n";
    }
    if (w.injMobFluid) o += "*INJMOB *FLUID\n";
    if (w.bhpDepth) o += "*BHPDEPTH " + name + " " + num(*w.bhpDepth) + "\n";
    if (w.perfMode == PerfMode::Geo || w.geomWi)
        o += std::string("*GEOMETRY *") + word(w.dir) + " " + num(w.rw) + " " + num(w.geofac) + " " +
             num(w.wfrac) + " " + num(w.skin) + "\n";
    o += std::string("*PERF *") + word(w.perfMode) + " " + name + "\n";
    // A layer range reaching below the grid (which validate reports) is written only down to the
    // bottom layer: a range up to the integer limit would be billions of rows.
    const long long bottom = std::max(nz, 1);
    for (const auto& p : w.perfs)
        for (long long k = p.k1;
             k == p.k1 || k <= std::min<long long>(p.k2, std::max<long long>(bottom, p.k1)); ++k)
            o += "  " + std::to_string(p.i) + " " + std::to_string(p.j) + " " + std::to_string(k) + " " +
                 num(p.value) + "\n";
    if (!c.open) o += "*SHUTIN " + name + "\n";
}

// The statements that take a well from one period's control to the next.
void controlChanges(std::string& o, const std::string& name, const BuilderModel::WellControl& before,
                    const BuilderModel::WellControl& now) {
    if (alterValue(now) != alterValue(before)) {
        o += "*ALTER " + name + " " + valueAfterWells(alterValue(now)) + "\n";
        if (!now.open) o += "*SHUTIN " + name + "\n";
    } else if (now.open != before.open) {
        o += (now.open ? "*OPEN " : "*SHUTIN ") + name + "\n";
    }
    // A concentration taken back to unset is written as -1, as the forms have always written it.
    if (now.poly != before.poly)
        o += "*WPOLYMER " + name + " " + valueAfterWells(now.poly.value_or(-1)) + "\n";
    if (now.surf != before.surf)
        o += "*WSURFACT " + name + " " + valueAfterWells(now.surf.value_or(-1)) + "\n";
    if (now.alk != before.alk) o += "*WALKALIN " + name + " " + valueAfterWells(now.alk.value_or(-1)) + "\n";
    if (now.sol != before.sol) o += "*GCINJSOL " + name + " " + quoted(now.sol) + "\n";
}

// Attributes of the first period that the well definition does not carry.
void firstAttributes(std::string& o, const std::string& name, const BuilderModel::WellControl& c) {
    if (c.poly) o += "*WPOLYMER " + name + " " + valueAfterWells(*c.poly) + "\n";
    if (c.surf) o += "*WSURFACT " + name + " " + valueAfterWells(*c.surf) + "\n";
    if (c.alk) o += "*WALKALIN " + name + " " + valueAfterWells(*c.alk) + "\n";
    if (!c.sol.empty()) o += "*GCINJSOL " + name + " " + quoted(c.sol) + "\n";
}

std::string wellsAndSchedule(const BuilderModel& model) {
    BuilderModel m;
    m.wells = model.wells;
    m.periods = model.periods;
    m.syncControls();
    std::string o = "*RUN\n*DATE " + std::to_string(model.startY) + " " + std::to_string(model.startM) + " " +
                    std::to_string(model.startD) + "\n";
    o += statementOf(model, &BuilderModel::dtwell);
    double start = 0;
    for (std::size_t p = 0; p < m.periods.size(); ++p) {
        const BuilderModel::Period& period = m.periods[p];
        if (p == 0) {
            for (std::size_t w = 0; w < m.wells.size(); ++w)
                wellDefinition(o, m.wells[w], period.ctl[w], model.nz);
            for (std::size_t w = 0; w < m.wells.size(); ++w)
                firstAttributes(o, quoted(m.wells[w].name), period.ctl[w]);
            if (period.dtwell) o += "*DTWELL " + num(*period.dtwell) + "\n";
        } else {
            if (period.dtwell) o += "*DTWELL " + num(*period.dtwell) + "\n";
            for (std::size_t w = 0; w < m.wells.size(); ++w)
                controlChanges(o, quoted(m.wells[w].name), m.periods[p - 1].ctl[w], period.ctl[w]);
        }
        // Equal report steps; the import merges them back by the same expression.
        const int g = std::max(period.reports, 1);
        for (int q = 1; q <= g; ++q) {
            const double t = q == g ? period.tEnd : (double(q) * (period.tEnd - start)) / double(g) + start;
            o += "*TIME " + num(t) + "\n";
        }
        start = period.tEnd;
    }
    return o + freeText(model.extra[6]) + "*STOP\n";
}

}  // namespace

const std::vector<DefaultedStatement>& defaultedStatements() {
    static const BuilderModel fresh;
    static const std::vector<DefaultedStatement> list{
        {"PRPOR", [](const BuilderModel& m) { return m.cpor.has_value() || m.prpor != fresh.prpor; },
         [](BuilderModel& m) { m.prpor = fresh.prpor; }},
        {"PLYROCK",
         [](const BuilderModel& m) {
             return m.ipv != fresh.ipv || m.rrf != fresh.rrf || m.rockRho != fresh.rockRho ||
                    m.polyAdsIdx != fresh.polyAdsIdx || m.polyAdsMax != fresh.polyAdsMax;
         },
         [](BuilderModel& m) { m.rockRho = fresh.rockRho; }},
        {"SURFROCK",
         [](const BuilderModel& m) {
             return m.surfAdsIdx != fresh.surfAdsIdx || m.surfRockRho != fresh.surfRockRho;
         },
         [](BuilderModel& m) { m.surfRockRho = fresh.surfRockRho; }},
    };
    return list;
}

bool writesStatement(const BuilderModel& model, const char* keyword) {
    for (const DefaultedStatement& d : defaultedStatements())
        if (std::string_view(d.keyword) == keyword) return d.written(model);
    throw std::out_of_range(std::string("no defaulted statement *") + keyword);
}

std::array<std::string, 7> BuilderModel::generateSections() const {
    return {caseSetup(*this),           gridAndRock(*this),    fluidsAndProcesses(*this),
            saturationFunctions(*this), initialization(*this), solverControls(*this),
            wellsAndSchedule(*this)};
}

std::string BuilderModel::toDeck() const {
    std::string o =
        "** Zan Suite deck generated by Zan Studio Model Designer. Do not edit the ZANSTUDIO data line "
        "below: it "
        "restores the Model Designer model.\n";
    o += "**#ZANSTUDIO " + toJson() + "\n";
    if (!description.empty()) {
        std::size_t pos = 0;
        while (pos < description.size()) {
            std::size_t lf = description.find('\n', pos);
            if (lf == std::string::npos) lf = description.size();
            o += "** " + description.substr(pos, lf - pos) + "\n";
            pos = lf + 1;
        }
    }
    std::array<std::string, 7> generated;
    bool haveGenerated = false;
    for (int s = 0; s < 7; ++s) {
        if (!raw[s].empty()) {
            o += trimTrailingBlanks(raw[s]);
            continue;
        }
        if (!haveGenerated) {
            generated = generateSections();
            haveGenerated = true;
        }
        o += generated[s];
    }
    return o;
}

}  // namespace studio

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
    std::string o = "*GRID *CART " + std::to_string(m.grid.nx) + " " + std::to_string(m.grid.ny) + " " +
                    std::to_string(m.grid.nz) + "\n";
    o += std::string("*KDIR *") + word(m.grid.kdir) + "\n";
    const bool dual = m.grid.dual != 0;
    if (dual) o += m.grid.dual == 2 ? "*DUALPERM\n" : "*DUALPOR\n";
    auto sizes = [&](const char* k, ArrayMode var, const std::vector<double>& v) {
        bool uniform = !v.empty();
        for (double x : v) uniform = uniform && x == v.front();
        o += std::string("*") + k +
             (uniform ? " *CON " + num(v.front()) : std::string(" *") + word(var) + " " + numbers(v, true)) +
             "\n";
    };
    sizes("DI", ArrayMode::Ivar, m.grid.di);
    sizes("DJ", ArrayMode::Jvar, m.grid.dj);
    sizes("DK", ArrayMode::Kvar, m.grid.dk);
    // A depth statement kept as text already places the grid; a second one would contradict it.
    if (!hasStatement(m.extra[1], {"DTOP", "DEPTH", "TOPS"}))
        o += "*DEPTH *TOP 1 1 1 " + num(m.grid.topDepth) + "\n";
    const std::string q = dual ? " *MATRIX " : " ";
    // Likewise a rock array kept as text (a form the fields cannot hold) is the array.
    auto rock = [&](const char* k, const std::string& value) {
        if (dual || !hasStatement(m.extra[1], {k})) o += std::string("*") + k + value + "\n";
    };
    rock("POR", q + arrayText(m.grid.por));
    rock("PERMI", q + arrayText(m.grid.permI));
    if (m.grid.permJfromI && !dual)
        rock("PERMJ", " *EQUALSI");
    else
        rock("PERMJ", q + arrayText(m.grid.permJfromI ? m.grid.permI : m.grid.permJ));
    rock("PERMK", q + arrayText(m.grid.permK));
    if (dual) {
        o += "*POR *FRACTURE *CON " + num(m.grid.porFrac) + "\n";
        for (const char* k : {"PERMI", "PERMJ", "PERMK"})
            o += std::string("*") + k + " *FRACTURE " + arrayText(m.grid.permFrac) + "\n";
        o += "*SIGMA *CON " + num(m.grid.sigma) + "\n";
    }
    if (m.grid.ntg != 1) o += "*NETGROSS *CON " + num(m.grid.ntg) + "\n";
    o += statementOf(m, field<&BuilderModel::grid, &BuilderModel::Grid::cpor>);
    if (writesStatement(m, "PRPOR"))
        o += statementOf(m, field<&BuilderModel::grid, &BuilderModel::Grid::prpor>);
    if (m.grid.poroModel != PorosityModel::None)
        o += std::string("*PORMODEL *") + word(m.grid.poroModel) + "\n";
    if (m.grid.thconr != 0) o += "*THCONR *CON " + num(m.grid.thconr) + "\n";
    if (m.grid.hlOverRhoc != 0 || m.grid.hlOverLambda != 0 || m.grid.hlUnderRhoc != 0 ||
        m.grid.hlUnderLambda != 0)
        o += "*HLOSSPROP *OVERBUR " + num(m.grid.hlOverRhoc) + " " + num(m.grid.hlOverLambda) +
             " *UNDERBUR " + num(m.grid.hlUnderRhoc) + " " + num(m.grid.hlUnderLambda) + "\n";
    return o + freeText(m.extra[1]);
}

std::string kvThermalModel(const BuilderModel& m) {
    const int nc = static_cast<int>(m.fluid.kvComps.size());
    int nx = 1;
    for (const auto& c : m.fluid.kvComps)
        if (c.kind == KvComponentKind::Oleic) ++nx;
    std::string o = "*MODEL *KVTHERMAL " + std::to_string(nc) + " " + std::to_string(nc) + " " +
                    std::to_string(nx) + " 1\n";
    o += "*COMPNAME";
    for (const auto& c : m.fluid.kvComps) o += " " + quoted(c.name);
    o += "\n";
    for (const auto& [k, f] : kvComponentFields()) {
        bool any = false;
        for (const auto& c : m.fluid.kvComps) any = any || c.*f != 0;
        if (!any) continue;
        o += std::string("*") + k;
        for (const auto& c : m.fluid.kvComps) o += " " + num(c.*f);
        o += "\n";
    }
    o += "*PRSR " + num(m.fluid.kvPrsr) + "\n*TEMR " + num(m.fluid.kvTemr) + "\n*PSURF " +
         num(m.fluid.kvPsurf) + "\n*TSURF " + num(m.fluid.kvTsurf) + "\n";
    return o;
}

std::string fluidsAndProcesses(const BuilderModel& m) {
    std::string o;
    const bool blackOil = isBlackOilKind(m.fluid.model), cubic = m.isCubicEos();
    if (m.fluid.model == ModelKind::KvThermal)
        o = kvThermalModel(m);
    else
        o = std::string("*MODEL *") + word(m.fluid.model) + "\n";
    if (cubic) {
        const std::size_t n = m.fluid.comps.size();
        o += "*NC " + std::to_string(n) + " " + std::to_string(n) + "\n*COMPNAME";
        for (const auto& c : m.fluid.comps) o += " " + quoted(c.name);
        o += "\n";
        for (const auto& [k, f] : eosComponentFields()) {
            o += std::string("*") + k;
            for (const auto& c : m.fluid.comps) o += " " + num(c.*f);
            o += "\n";
        }
        // The lower triangle of the interaction matrix, one row per line.
        if (n > 1 && m.fluid.bin.size() == n * (n - 1) / 2) {
            o += "*BIN\n";
            for (std::size_t r = 1, at = 0; r < n; at += r, ++r)
                o += "  " +
                     numbers(std::vector<double>(m.fluid.bin.begin() + at, m.fluid.bin.begin() + at + r)) +
                     "\n";
        }
        if (m.fluid.noWater) o += "*NOWATER\n";
        o += "*TRES " + num(m.fluid.tres) + "\n";
    }
    if (blackOil || cubic)
        o += "*REFPW " + num(m.fluid.refpw) + "\n*BWI " + num(m.fluid.bwi) + "\n*CW " + num(m.fluid.cw) +
             "\n*VWI " + num(m.fluid.vwi) + "\n*CVW " + num(m.fluid.cvw) + "\n";
    if (m.fluid.model == ModelKind::Co2Store) {
        if (m.fluid.salinity != 0) o += "*SALINITY " + num(m.fluid.salinity) + "\n";
        if (m.fluid.co2sol) o += "*CO2SOL *ON\n";
        if (m.fluid.h2ovap) o += "*H2OVAP *ON\n";
    }
    if (blackOil || m.fluid.model == ModelKind::Steam) {
        if (!m.fluid.pvt.empty()) {
            const std::string head = word(m.fluid.pvtKind);
            o += tableText(head.empty() ? "*PVT" : "*PVT " + head, m.fluid.pvt);
        }
        o += "*DENSITY *OIL " + num(m.fluid.rhoO) + "\n*DENSITY *WATER " + num(m.fluid.rhoW) + "\n";
        if (m.fluid.rhoG >= 0) o += "*DENSITY *GAS " + num(m.fluid.rhoG) + "\n";
    }
    if (m.fluid.diffW != 0 || m.fluid.diffG != 0) {
        o += "*DIFFUSION";
        if (m.fluid.diffW != 0) o += " *WATER " + num(m.fluid.diffW);
        if (m.fluid.diffG != 0) o += " *GAS " + num(m.fluid.diffG);
        o += "\n";
    }
    if (m.thermal.enabled) o += "*THERMAL\n";
    const std::pair<const char*, const Table*> tables[] = {{"SPECHEAT", &m.thermal.specheat},
                                                           {"SPECROCK", &m.thermal.specrock},
                                                           {"OILVISCT", &m.thermal.oilvisct},
                                                           {"WATVISCT", &m.thermal.watvisct},
                                                           {"TEMPVD", &m.initial.tempvd}};
    for (const auto& [k, t] : tables)
        if (!t->empty()) o += tableText(std::string("*") + k, *t);
    if (m.thermal.viscRefP || m.thermal.viscRefRs)
        o += "*VISCREF " + num(m.thermal.viscRefP.value_or(-1)) + " " +
             num(m.thermal.viscRefRs.value_or(-1)) + "\n";
    auto dent = [&](const char* k, const std::array<double, 3>& v) {
        o += std::string("*") + k + " " + num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + "\n";
    };
    if (m.thermal.watdent) dent("WATDENT", m.thermal.watdentV);
    if (m.thermal.oildent) dent("OILDENT", m.thermal.oildentV);
    if (m.fluid.polymer) o += "*POLYMER\n";
    if (!m.fluid.plyvisc.empty()) o += tableText("*PLYVISC", m.fluid.plyvisc);
    if (!m.fluid.plyads.empty()) o += tableText("*PLYADS", m.fluid.plyads);
    if (writesStatement(m, "PLYROCK"))
        o += "*PLYROCK " + num(m.fluid.ipv) + " " + num(m.fluid.rrf) + " " + num(m.fluid.rockRho) + " " +
             num(m.fluid.polyAdsIdx) + " " + num(m.fluid.polyAdsMax) + "\n";
    if (m.fluid.cmax != 0) o += "*PLYMAX " + num(m.fluid.cmax) + "\n";
    if (m.fluid.mixPar != 1) o += "*PLMIXPAR " + num(m.fluid.mixPar) + "\n";
    if (m.fluid.plysalt)
        o += "*PLYSALT " + num(m.fluid.betaP) + " " + num(m.fluid.sP) + " " + num(m.fluid.csepRef) + "\n";
    if (m.fluid.surfactant) o += "*SURFACTANT\n";
    if (!m.fluid.surfst.empty()) o += tableText("*SURFST", m.fluid.surfst);
    if (!m.fluid.surfvisc.empty()) o += tableText("*SURFVISC", m.fluid.surfvisc);
    if (m.fluid.alkaline) o += "*ALKALINE\n";
    if (!m.fluid.alsurfst.empty()) o += tableText("*ALSURFST", m.fluid.alsurfst);
    if (m.fluid.geochem) {
        o += "*GEOCHEM\n*GCDATABASE " + quoted(m.fluid.gcDatabase) + "\n";
        if (!m.fluid.gcElements.empty()) o += "*GCELEMENTS " + m.fluid.gcElements + "\n";
        if (!m.fluid.gcEqPhases.empty()) o += "*GCEQPHASES " + m.fluid.gcEqPhases + "\n";
        if (!m.fluid.gcExchanger.empty()) o += "*GCEXCHANGE " + m.fluid.gcExchanger + "\n";
        if (m.fluid.gcSolvent != GeochemSolvent::None)
            o += std::string("*GCSOLVENT *") + word(m.fluid.gcSolvent) + "\n";
        o += statementOf(m, field<&BuilderModel::fluid, &BuilderModel::Fluid::gcPchem>);
        if (m.fluid.gcDiffc != 0) o += "*GCDIFFC " + num(m.fluid.gcDiffc) + "\n";
        for (const auto& s : m.fluid.gcSolutions) {
            o += "*GCSOLUTION " + quoted(s.name) + " " + num(s.T) + " " + num(s.pH);
            if (s.pres) o += " PRES " + num(*s.pres);
            if (!s.conc.empty()) o += " " + s.conc;
            o += "\n";
        }
        for (const auto& k : m.fluid.gcKinetic) {
            o += "*GCKINETIC " + quoted(k.name) + " " + num(k.A0) + " " + num(k.m0) + " " + num(k.p) + "\n";
            if (!k.mech.empty()) o += "*GCKINRATE " + quoted(k.name) + " " + k.mech + "\n";
        }
    }
    return o + freeText(m.extra[2]);
}

std::string saturationFunctions(const BuilderModel& m) {
    std::string o = "*ROCKFLUID\n";
    if (m.fluid.model == ModelKind::BlackOil || m.isCubicEos())
        o += std::string("*KROIL *") + word(m.rockFluid.kroil) + "\n";
    const bool gas = m.fluid.model == ModelKind::BlackOil;
    for (std::size_t r = 0; r < m.rockFluid.sat.size(); ++r) {
        const BuilderModel::SatRegion& region = m.rockFluid.sat[r];
        o += "*RPT " + std::to_string(r + 1) + "\n";
        const Table swt = coreyWaterOilTable(region, true);
        if (swt.size() > 1) o += tableText("*SWT", swt);
        const Table sgt = region.corey ? (gas ? coreyGasOilTable(region, region.swc) : Table{}) : region.sgt;
        if (sgt.size() > 1) o += tableText("*SGT", sgt);
        if (r == 0) {
            // The chemical rock tables belong to the first region that the deck names.
            const std::pair<const char*, const Table*> tables[] = {{"SURFCAPD", &m.rockFluid.surfcapd},
                                                                   {"SURFADS", &m.rockFluid.surfads},
                                                                   {"ALKADS", &m.rockFluid.alkads},
                                                                   {"ALSURFAD", &m.rockFluid.alsurfad},
                                                                   {"ALPOLADS", &m.rockFluid.alpolads}};
            for (const auto& [k, t] : tables)
                if (!t->empty()) o += tableText(std::string("*") + k, *t);
        }
        o += freeText(region.extra);
    }
    if (writesStatement(m, "SURFROCK"))
        o +=
            "*SURFROCK " + std::to_string(m.rockFluid.surfAdsIdx) + " " + num(m.rockFluid.surfRockRho) + "\n";
    if (m.rockFluid.alkRockIdx != 1) o += "*ALKROCK " + std::to_string(m.rockFluid.alkRockIdx) + "\n";
    if (m.rockFluid.surfnum != 0) o += "*SURFNUM *CON " + std::to_string(m.rockFluid.surfnum) + "\n";
    if (m.rockFluid.wet) {
        std::string head = std::string("*GCWETTAB *") + word(m.rockFluid.wetDriver);
        if (m.rockFluid.wetDriver == WettabilityDriver::Mie) head += " " + m.rockFluid.wetSpecies;
        head += " " + std::to_string(m.rockFluid.wetLsReg);
        if (m.rockFluid.wetIrrev) head += " *IRREV";
        o += tableText(head, m.rockFluid.wetTable);
    }
    return o + freeText(m.extra[3]);
}

std::string initialization(const BuilderModel& m) {
    std::string o = "*INITIAL\n";
    const bool blackOil = m.fluid.model == ModelKind::BlackOil;
    const bool withOil = blackOil || m.fluid.model == ModelKind::KvThermal;
    if (m.initial.vertical) {
        o += std::string("*VERTICAL *BLOCK_CENTER ") +
             (blackOil || m.isCubicEos() ? "*WATER_OIL_GAS" : "*WATER_OIL") + "\n";
        o += "*REFPRES " + num(m.initial.refPres) + "\n*REFDEPTH " + num(m.initial.refDepth) + "\n*DWOC " +
             num(m.initial.dwoc) + "\n";
        if (blackOil) o += "*DGOC " + num(m.initial.dgoc) + "\n";
    } else {
        o += "*USER_INPUT\n*PRES " + arrayText(m.initial.initP) + "\n*SW " + arrayText(m.initial.initSw) +
             "\n";
        if (withOil) o += "*SO " + arrayText(m.initial.initSo) + "\n";
        if (m.grid.dual != 0) {
            o += "*PRES *FRACTURE " + arrayText(m.initial.initPF) + "\n*SW *FRACTURE " +
                 arrayText(m.initial.initSwF) + "\n";
            if (withOil) o += "*SO *FRACTURE " + arrayText(m.initial.initSoF) + "\n";
        }
    }
    if (blackOil && m.initial.pb) o += "*PB *CON " + num(*m.initial.pb) + "\n";
    if (m.fluid.model == ModelKind::KvThermal && m.initial.initSg != 0)
        o += "*SG *CON " + num(m.initial.initSg) + "\n";
    if (m.fluid.model != ModelKind::Co2Store && !m.isCubicEos() && m.initial.tempvd.empty())
        o += "*TEMPER " + num(m.initial.temper) + "\n";
    if (!m.initial.zglobal.empty()) {
        std::istringstream values(m.initial.zglobal);
        for (const auto& c : m.fluid.comps) {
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
    fractions("MFRAC_OIL", m.initial.kvMfracOil);
    fractions("MFRAC_GAS", m.initial.kvMfracGas);
    if (!m.initial.gcInitSol.empty()) o += "*GCINITSOL " + quoted(m.initial.gcInitSol) + "\n";
    if (m.initial.gcUnits == GeochemUnits::Kgw) o += "*GCUNITS *KGW\n";
    if (!m.initial.gcMinerals.empty()) o += "*GCMINERAL " + m.initial.gcMinerals + "\n";
    if (m.initial.gcCec != 0) o += "*GCCEC " + num(m.initial.gcCec) + "\n";
    return o + freeText(m.extra[4]);
}

std::string solverControls(const BuilderModel& m) {
    using M = BuilderModel;
    std::string o = "*NUMERICAL\n" + statementOf(m, field<&M::numerical, &M::Numerical::dtmax>) +
                    statementOf(m, field<&M::numerical, &M::Numerical::dtmin>) +
                    statementOf(m, field<&M::numerical, &M::Numerical::cnvtol>) +
                    statementOf(m, field<&M::numerical, &M::Numerical::mbtol>);
    if (m.numerical.normPress || m.numerical.normSatur) {
        o += "*NORM";
        if (m.numerical.normPress) o += " *PRESS " + num(*m.numerical.normPress);
        if (m.numerical.normSatur) o += " *SATUR " + num(*m.numerical.normSatur);
        o += "\n";
    }
    o += statementOf(m, field<&M::numerical, &M::Numerical::newtoncyc>) +
         statementOf(m, field<&M::numerical, &M::Numerical::maxsteps>);
    if (m.numerical.threads != 0) o += statementOf(m, field<&M::numerical, &M::Numerical::threads>);
    o += std::string("*SOLVER *") + word(m.numerical.solver) + "\n";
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
    m.schedule.wells = model.schedule.wells;
    m.schedule.periods = model.schedule.periods;
    m.syncControls();
    std::string o = "*RUN\n*DATE " + std::to_string(model.schedule.startY) + " " +
                    std::to_string(model.schedule.startM) + " " + std::to_string(model.schedule.startD) +
                    "\n";
    o += statementOf(model, field<&BuilderModel::numerical, &BuilderModel::Numerical::dtwell>);
    double start = 0;
    for (std::size_t p = 0; p < m.schedule.periods.size(); ++p) {
        const BuilderModel::Period& period = m.schedule.periods[p];
        if (p == 0) {
            for (std::size_t w = 0; w < m.schedule.wells.size(); ++w)
                wellDefinition(o, m.schedule.wells[w], period.ctl[w], model.grid.nz);
            for (std::size_t w = 0; w < m.schedule.wells.size(); ++w)
                firstAttributes(o, quoted(m.schedule.wells[w].name), period.ctl[w]);
            if (period.dtwell) o += "*DTWELL " + num(*period.dtwell) + "\n";
        } else {
            if (period.dtwell) o += "*DTWELL " + num(*period.dtwell) + "\n";
            for (std::size_t w = 0; w < m.schedule.wells.size(); ++w)
                controlChanges(o, quoted(m.schedule.wells[w].name), m.schedule.periods[p - 1].ctl[w],
                               period.ctl[w]);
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
        {"PRPOR",
         [](const BuilderModel& m) { return m.grid.cpor.has_value() || m.grid.prpor != fresh.grid.prpor; },
         [](BuilderModel& m) { m.grid.prpor = fresh.grid.prpor; }},
        {"PLYROCK",
         [](const BuilderModel& m) {
             return m.fluid.ipv != fresh.fluid.ipv || m.fluid.rrf != fresh.fluid.rrf ||
                    m.fluid.rockRho != fresh.fluid.rockRho || m.fluid.polyAdsIdx != fresh.fluid.polyAdsIdx ||
                    m.fluid.polyAdsMax != fresh.fluid.polyAdsMax;
         },
         [](BuilderModel& m) { m.fluid.rockRho = fresh.fluid.rockRho; }},
        {"SURFROCK",
         [](const BuilderModel& m) {
             return m.rockFluid.surfAdsIdx != fresh.rockFluid.surfAdsIdx ||
                    m.rockFluid.surfRockRho != fresh.rockFluid.surfRockRho;
         },
         [](BuilderModel& m) { m.rockFluid.surfRockRho = fresh.rockFluid.surfRockRho; }},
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

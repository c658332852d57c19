// The deck writer: the seven section texts of a designer model, each written so that the import
// reads it back into the same fields, and the complete designer deck around them.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "deck/keyword_rows.hpp"
#include "designer/deck_import.hpp"
#include "designer/model_fields.hpp"
#include "designer/units.hpp"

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

// A cell as typed: one plain word as it stands, any other (empty, or holding blanks, quotes, '*' or
// '/', which would start other deck text) as "?", a value that the reader refuses there.
std::string typedCell(const std::string& cell) {
    const bool plain = !cell.empty() && cell.find_first_of(" \t\r\n'\"*/") == std::string::npos;
    return plain ? cell : "?";
}

// True when the control's number cell `column` was typed as no value there (which validate reports).
bool typedFault(const BuilderModel::WellControl& c, std::size_t column) {
    return c.typed.size() == kControlColumns.size() && !controlCellFault(column, c.typed[column]).empty();
}

// The control's value of number column `column` for the deck: the cell as typed when it holds no
// value there, for the reader to stop at its line, else `number` of the value.
std::string controlText(const BuilderModel::WellControl& c, std::size_t column, double value,
                        std::string (*number)(double) = num) {
    return typedFault(c, column) ? typedCell(c.typed[column]) : number(value);
}

// True when the cell was typed as no value in `now` and not already so, as typed, in `before`.
bool newlyTyped(const BuilderModel::WellControl& before, const BuilderModel::WellControl& now,
                std::size_t column) {
    return typedFault(now, column) &&
           !(typedFault(before, column) && before.typed[column] == now.typed[column]);
}

// A perforation row as typed: one line of five values.
std::string typedRow(const BuilderModel::Perforation& p) {
    std::string row;
    for (const std::string& cell : p.typed) row += (row.empty() ? "" : " ") + typedCell(cell);
    return row + "\n";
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

// True when the free text holds a statement whose keyword passes the test.
template <class Test>
bool hasStatementWhere(const std::string& text, const Test& test) {
    if (text.empty()) return false;
    try {
        std::size_t end = 0;
        for (const ImportStatement& s : splitStatements(text, end))
            if (test(s.keyword)) return true;
    } catch (const std::exception&) {
    }
    return false;
}

// True when the free text holds a statement of the keyword.
bool hasStatement(const std::string& text, const char* keyword) {
    return hasStatementWhere(text, [keyword](const std::string& k) { return k == keyword; });
}

const BuilderModel& freshModel() {
    static const BuilderModel fresh;
    return fresh;
}

// The statements left out while their values are the new model's (see defaultedStatements).
bool writesPrpor(const BuilderModel::Grid& g) {
    return g.cpor.has_value() || g.prpor != freshModel().grid.prpor;
}
// The rock densities default to 2650 kg/m3 in the model's units.
bool writesPlyrock(const BuilderModel::Fluid& f, ModelUnits units) {
    const BuilderModel::Fluid& fresh = freshModel().fluid;
    return f.ipv != fresh.ipv || f.rrf != fresh.rrf || f.rockRho != defaultRockDensity(units) ||
           f.polyAdsIdx != fresh.polyAdsIdx || f.polyAdsMax != fresh.polyAdsMax;
}
bool writesSurfrock(const BuilderModel::RockFluid& r, ModelUnits units) {
    const BuilderModel::RockFluid& fresh = freshModel().rockFluid;
    return r.surfAdsIdx != fresh.surfAdsIdx || r.surfRockRho != defaultRockDensity(units);
}

std::string caseSetup(const BuilderModel& m) {
    return "*TITLE1 " + quoted(m.title) + "\n*INUNIT *" + word(m.units) + "\n" + freeText(m.extra[0]);
}

std::string gridAndRock(const BuilderModel::Grid& g, const std::string& kept) {
    std::string o = "*GRID *CART " + std::to_string(g.nx) + " " + std::to_string(g.ny) + " " +
                    std::to_string(g.nz) + "\n";
    o += std::string("*KDIR *") + word(g.kdir) + "\n";
    const bool dual = g.dual != 0;
    if (dual) o += g.dual == 2 ? "*DUALPERM\n" : "*DUALPOR\n";
    auto sizes = [&](const char* k, ArrayMode var, const std::vector<double>& v) {
        bool uniform = !v.empty();
        for (double x : v) uniform = uniform && x == v.front();
        o += std::string("*") + k +
             (uniform ? " *CON " + num(v.front()) : std::string(" *") + word(var) + " " + numbers(v, true)) +
             "\n";
    };
    sizes("DI", ArrayMode::Ivar, g.di);
    sizes("DJ", ArrayMode::Jvar, g.dj);
    sizes("DK", ArrayMode::Kvar, g.dk);
    // A depth statement kept as text already places the grid; a second one would contradict it.
    if (!hasStatementWhere(kept, [](const std::string& k) { return zan::deckread::placesGridDepth(k); }))
        o += "*DEPTH *TOP 1 1 1 " + num(g.topDepth) + "\n";
    const std::string q = dual ? " *MATRIX " : " ";
    // Likewise a rock array kept as text (a form the fields cannot hold) is the array.
    auto rock = [&](const char* k, const std::string& value) {
        if (dual || !hasStatement(kept, k)) o += std::string("*") + k + value + "\n";
    };
    rock("POR", q + arrayText(g.por));
    rock("PERMI", q + arrayText(g.permI));
    if (g.permJfromI && !dual)
        rock("PERMJ", " *EQUALSI");
    else
        rock("PERMJ", q + arrayText(g.permJfromI ? g.permI : g.permJ));
    rock("PERMK", q + arrayText(g.permK));
    if (dual) {
        o += "*POR *FRACTURE *CON " + num(g.porFrac) + "\n";
        for (const char* k : {"PERMI", "PERMJ", "PERMK"})
            o += std::string("*") + k + " *FRACTURE " + arrayText(g.permFrac) + "\n";
        o += "*SIGMA *CON " + num(g.sigma) + "\n";
    }
    if (g.ntg != 1) o += "*NETGROSS *CON " + num(g.ntg) + "\n";
    o += statementOf<&BuilderModel::Grid::cpor>(g);
    if (writesPrpor(g)) o += statementOf<&BuilderModel::Grid::prpor>(g);
    if (g.poroModel != PorosityModel::None) o += std::string("*PORMODEL *") + word(g.poroModel) + "\n";
    if (g.thconr != 0) o += "*THCONR *CON " + num(g.thconr) + "\n";
    if (g.hlOverRhoc != 0 || g.hlOverLambda != 0 || g.hlUnderRhoc != 0 || g.hlUnderLambda != 0)
        o += "*HLOSSPROP *OVERBUR " + num(g.hlOverRhoc) + " " + num(g.hlOverLambda) + " *UNDERBUR " +
             num(g.hlUnderRhoc) + " " + num(g.hlUnderLambda) + "\n";
    return o + freeText(kept);
}

std::string kvThermalModel(const BuilderModel::Fluid& f) {
    const int nc = static_cast<int>(f.kvComps.size());
    int nx = 1;
    for (const auto& c : f.kvComps)
        if (c.kind == KvComponentKind::Oleic) ++nx;
    std::string o = "*MODEL *KVTHERMAL " + std::to_string(nc) + " " + std::to_string(nc) + " " +
                    std::to_string(nx) + " 1\n";
    o += "*COMPNAME";
    for (const auto& c : f.kvComps) o += " " + quoted(c.name);
    o += "\n";
    for (const auto& [k, member] : kvComponentFields()) {
        bool any = false;
        for (const auto& c : f.kvComps) any = any || c.*member != 0;
        if (!any) continue;
        o += std::string("*") + k;
        for (const auto& c : f.kvComps) o.append(" ").append(num(c.*member));
        o += "\n";
    }
    o += "*PRSR " + num(f.kvPrsr) + "\n*TEMR " + num(f.kvTemr) + "\n*PSURF " + num(f.kvPsurf) + "\n*TSURF " +
         num(f.kvTsurf) + "\n";
    return o;
}

std::string fluidsAndProcesses(const BuilderModel::Fluid& f, const BuilderModel::Thermal& t, ModelUnits units,
                               const Table& tempvd, const std::string& kept) {
    std::string o;
    const bool cubic = isCubicEosKind(f.model);
    if (isKValueThermalKind(f.model))
        o = kvThermalModel(f);
    else
        o = std::string("*MODEL *") + word(f.model) + "\n";
    if (cubic) {
        const std::size_t n = f.comps.size();
        o += "*NC " + std::to_string(n) + " " + std::to_string(n) + "\n*COMPNAME";
        for (const auto& c : f.comps) o += " " + quoted(c.name);
        o += "\n";
        for (const auto& [k, member] : eosComponentFields()) {
            o += std::string("*") + k;
            for (const auto& c : f.comps) o += " " + num(c.*member);
            o += "\n";
        }
        // The lower triangle of the interaction matrix, one row per line.
        if (n > 1 && f.bin.size() == n * (n - 1) / 2) {
            o += "*BIN\n";
            for (std::size_t r = 1, at = 0; r < n; at += r, ++r)
                o += "  " + numbers(std::vector<double>(f.bin.begin() + at, f.bin.begin() + at + r)) + "\n";
        }
        if (f.noWater) o += "*NOWATER\n";
        o += "*TRES " + num(f.tres) + "\n";
    }
    if (hasConstantWater(f.model))
        o += "*REFPW " + num(f.refpw) + "\n*BWI " + num(f.bwi) + "\n*CW " + num(f.cw) + "\n*VWI " +
             num(f.vwi) + "\n*CVW " + num(f.cvw) + "\n";
    if (isCo2BrineKind(f.model)) {
        if (f.salinity != 0) o += "*SALINITY " + num(f.salinity) + "\n";
        if (f.co2sol) o += "*CO2SOL *ON\n";
        if (f.h2ovap) o += "*H2OVAP *ON\n";
    }
    if (hasPhaseTables(f.model)) {
        if (!f.pvt.empty()) {
            const std::string head = word(f.pvtKind);
            o += tableText(head.empty() ? "*PVT" : "*PVT " + head, f.pvt);
        }
        o += "*DENSITY *OIL " + num(f.rhoO) + "\n*DENSITY *WATER " + num(f.rhoW) + "\n";
        if (f.rhoG >= 0) o += "*DENSITY *GAS " + num(f.rhoG) + "\n";
    }
    if (f.diffW != 0 || f.diffG != 0) {
        o += "*DIFFUSION";
        if (f.diffW != 0) o += " *WATER " + num(f.diffW);
        if (f.diffG != 0) o += " *GAS " + num(f.diffG);
        o += "\n";
    }
    if (t.enabled) o += "*THERMAL\n";
    const std::pair<const char*, const Table*> tables[] = {{"SPECHEAT", &t.specheat},
                                                           {"SPECROCK", &t.specrock},
                                                           {"OILVISCT", &t.oilvisct},
                                                           {"WATVISCT", &t.watvisct},
                                                           {"TEMPVD", &tempvd}};
    for (const auto& [k, t] : tables)
        if (!t->empty()) o += tableText(std::string("*") + k, *t);
    if (t.viscRefP || t.viscRefRs)
        o += "*VISCREF " + num(t.viscRefP.value_or(-1)) + " " + num(t.viscRefRs.value_or(-1)) + "\n";
    auto dent = [&](const char* k, const std::array<double, 3>& v) {
        o += std::string("*") + k + " " + num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + "\n";
    };
    if (t.watdent) dent("WATDENT", t.watdentV);
    if (t.oildent) dent("OILDENT", t.oildentV);
    if (f.polymer) o += "*POLYMER\n";
    if (!f.plyvisc.empty()) o += tableText("*PLYVISC", f.plyvisc);
    if (!f.plyads.empty()) o += tableText("*PLYADS", f.plyads);
    if (writesPlyrock(f, units))
        o += "*PLYROCK " + num(f.ipv) + " " + num(f.rrf) + " " + num(f.rockRho) + " " + num(f.polyAdsIdx) +
             " " + num(f.polyAdsMax) + "\n";
    if (f.cmax != 0) o += "*PLYMAX " + num(f.cmax) + "\n";
    if (f.mixPar != 1) o += "*PLMIXPAR " + num(f.mixPar) + "\n";
    if (f.plysalt) o += "*PLYSALT " + num(f.betaP) + " " + num(f.sP) + " " + num(f.csepRef) + "\n";
    if (f.surfactant) o += "*SURFACTANT\n";
    if (!f.surfst.empty()) o += tableText("*SURFST", f.surfst);
    if (!f.surfvisc.empty()) o += tableText("*SURFVISC", f.surfvisc);
    if (f.alkaline) o += "*ALKALINE\n";
    if (!f.alsurfst.empty()) o += tableText("*ALSURFST", f.alsurfst);
    if (f.geochem) {
        o += "*GEOCHEM\n*GCDATABASE " + quoted(f.gcDatabase) + "\n";
        if (!f.gcElements.empty()) o += "*GCELEMENTS " + f.gcElements + "\n";
        if (!f.gcEqPhases.empty()) o += "*GCEQPHASES " + f.gcEqPhases + "\n";
        if (!f.gcExchanger.empty()) o += "*GCEXCHANGE " + f.gcExchanger + "\n";
        if (f.gcSolvent != GeochemSolvent::None) o += std::string("*GCSOLVENT *") + word(f.gcSolvent) + "\n";
        o += statementOf<&BuilderModel::Fluid::gcPchem>(f);
        if (f.gcDiffc != 0) o += "*GCDIFFC " + num(f.gcDiffc) + "\n";
        for (const auto& s : f.gcSolutions) {
            o += "*GCSOLUTION " + quoted(s.name) + " " + num(s.T) + " " + num(s.pH);
            if (s.pres) o += " PRES " + num(*s.pres);
            if (!s.conc.empty()) o += " " + s.conc;
            o += "\n";
        }
        for (const auto& k : f.gcKinetic) {
            o += "*GCKINETIC " + quoted(k.name) + " " + num(k.A0) + " " + num(k.m0) + " " + num(k.p) + "\n";
            if (!k.mech.empty()) o += "*GCKINRATE " + quoted(k.name) + " " + k.mech + "\n";
        }
    }
    return o + freeText(kept);
}

std::string saturationFunctions(const BuilderModel::RockFluid& rf, ModelKind kind, ModelUnits units,
                                const std::string& kept) {
    std::string o = "*ROCKFLUID\n";
    if (hasOilAndGas(kind)) o += std::string("*KROIL *") + word(rf.kroil) + "\n";
    const bool gas = hasGasComponent(kind);
    for (std::size_t r = 0; r < rf.sat.size(); ++r) {
        const BuilderModel::SatRegion& region = rf.sat[r];
        o += "*RPT " + std::to_string(r + 1) + "\n";
        const Table swt = coreyWaterOilTable(region, true);
        if (swt.size() > 1) o += tableText("*SWT", swt);
        // A model without a gas phase takes no gas table: the deck reader refuses one there.
        const Table sgt = !hasGasPhase(kind) ? Table{}
                          : region.corey     ? (gas ? coreyGasOilTable(region, region.swc) : Table{})
                                             : region.sgt;
        if (sgt.size() > 1) o += tableText("*SGT", sgt);
        if (r == 0) {
            // The chemical rock tables belong to the first region that the deck names.
            const std::pair<const char*, const Table*> tables[] = {{"SURFCAPD", &rf.surfcapd},
                                                                   {"SURFADS", &rf.surfads},
                                                                   {"ALKADS", &rf.alkads},
                                                                   {"ALSURFAD", &rf.alsurfad},
                                                                   {"ALPOLADS", &rf.alpolads}};
            for (const auto& [k, t] : tables)
                if (!t->empty()) o += tableText(std::string("*") + k, *t);
        }
        o += freeText(region.extra);
    }
    if (writesSurfrock(rf, units))
        o += "*SURFROCK " + std::to_string(rf.surfAdsIdx) + " " + num(rf.surfRockRho) + "\n";
    if (rf.alkRockIdx != 1) o += "*ALKROCK " + std::to_string(rf.alkRockIdx) + "\n";
    if (rf.surfnum != 0) o += "*SURFNUM *CON " + std::to_string(rf.surfnum) + "\n";
    if (rf.wet) {
        std::string head = std::string("*GCWETTAB *") + word(rf.wetDriver);
        if (rf.wetDriver == WettabilityDriver::Mie) head += " " + rf.wetSpecies;
        head += " " + std::to_string(rf.wetLsReg);
        if (rf.wetIrrev) head += " *IRREV";
        o += tableText(head, rf.wetTable);
    }
    return o + freeText(kept);
}

std::string initialization(const BuilderModel::Initial& i, const BuilderModel::Fluid& f, int dual,
                           const std::string& kept) {
    std::string o = "*INITIAL\n";
    const bool gas = hasGasComponent(f.model), withOil = takesOilSaturation(f.model);
    if (i.vertical) {
        o += std::string("*VERTICAL *BLOCK_CENTER ") +
             (hasOilAndGas(f.model) ? "*WATER_OIL_GAS" : "*WATER_OIL") + "\n";
        o +=
            "*REFPRES " + num(i.refPres) + "\n*REFDEPTH " + num(i.refDepth) + "\n*DWOC " + num(i.dwoc) + "\n";
        if (gas) o += "*DGOC " + num(i.dgoc) + "\n";
    } else {
        o += "*USER_INPUT\n*PRES " + arrayText(i.initP) + "\n*SW " + arrayText(i.initSw) + "\n";
        if (withOil) o += "*SO " + arrayText(i.initSo) + "\n";
        if (dual != 0) {
            o += "*PRES *FRACTURE " + arrayText(i.initPF) + "\n*SW *FRACTURE " + arrayText(i.initSwF) + "\n";
            if (withOil) o += "*SO *FRACTURE " + arrayText(i.initSoF) + "\n";
        }
    }
    if (gas && i.pb) o += "*PB *CON " + num(*i.pb) + "\n";
    if (isKValueThermalKind(f.model) && i.initSg != 0) o += "*SG *CON " + num(i.initSg) + "\n";
    if (takesInitialTemperature(f.model) && i.tempvd.empty()) o += "*TEMPER " + num(i.temper) + "\n";
    if (!i.zglobal.empty()) {
        std::istringstream values(i.zglobal);
        for (const auto& c : f.comps) {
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
    fractions("MFRAC_OIL", i.kvMfracOil);
    fractions("MFRAC_GAS", i.kvMfracGas);
    if (!i.gcInitSol.empty()) o += "*GCINITSOL " + quoted(i.gcInitSol) + "\n";
    if (i.gcUnits == GeochemUnits::Kgw) o += "*GCUNITS *KGW\n";
    if (!i.gcMinerals.empty()) o += "*GCMINERAL " + i.gcMinerals + "\n";
    if (i.gcCec != 0) o += "*GCCEC " + num(i.gcCec) + "\n";
    return o + freeText(kept);
}

std::string solverControls(const BuilderModel::Numerical& n, const std::string& kept) {
    using N = BuilderModel::Numerical;
    std::string o = "*NUMERICAL\n" + statementOf<&N::dtmax>(n) + statementOf<&N::dtmin>(n) +
                    statementOf<&N::cnvtol>(n) + statementOf<&N::mbtol>(n);
    if (n.normPress || n.normSatur) {
        o += "*NORM";
        if (n.normPress) o += " *PRESS " + num(*n.normPress);
        if (n.normSatur) o += " *SATUR " + num(*n.normSatur);
        o += "\n";
    }
    o += statementOf<&N::newtoncyc>(n) + statementOf<&N::maxsteps>(n);
    if (n.threads != 0) o += statementOf<&N::threads>(n);
    o += std::string("*SOLVER *") + word(n.solver) + "\n";
    return o + freeText(kept);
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
    if (c.tinj || typedFault(c, 2)) o += "*TINJW " + controlText(c, 2, c.tinj.value_or(0)) + "\n";
    if (c.qual || typedFault(c, 3)) o += "*QUAL " + controlText(c, 3, c.qual.value_or(0)) + "\n";
    const std::string limit = injector ? "*MAX" : "*MIN";
    if (c.rateType == RateType::Bhp) {
        o += "*OPERATE " + limit + " *BHP " + controlText(c, 1, c.bhp.value_or(-1)) + "\n";
    } else {
        o += std::string("*OPERATE *MAX *") + word(c.rateType) + " " + controlText(c, 0, c.rate) + "\n";
        if (c.bhp || typedFault(c, 1))
            o += "*OPERATE " + limit + " *BHP " + controlText(c, 1, c.bhp.value_or(-1)) + "\n";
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
    for (const auto& p : w.perfs) {
        // A row with a cell that is not a number is written as typed (which validate reports), so
        // the reader stops at it instead of the row leaving the deck unseen.
        if (p.typed.size() == 5) {
            o += "  " + typedRow(p);
            continue;
        }
        for (long long k = p.k1;
             k == p.k1 || k <= std::min<long long>(p.k2, std::max<long long>(bottom, p.k1)); ++k)
            o += "  " + std::to_string(p.i) + " " + std::to_string(p.j) + " " + std::to_string(k) + " " +
                 num(p.value) + "\n";
    }
    if (!c.open) o += "*SHUTIN " + name + "\n";
}

// The statements that take a well from one period's control to the next.
void controlChanges(std::string& o, const BuilderModel::Well& well, const BuilderModel::WellControl& before,
                    const BuilderModel::WellControl& now) {
    const std::string name = quoted(well.name);
    const std::size_t alterColumn = now.rateType == RateType::Bhp ? 1 : 0;
    if (newlyTyped(before, now, alterColumn) || alterValue(now) != alterValue(before)) {
        o += "*ALTER " + name + " " + controlText(now, alterColumn, alterValue(now), valueAfterWells) + "\n";
        if (!now.open) o += "*SHUTIN " + name + "\n";
    } else if (now.open != before.open) {
        o += (now.open ? "*OPEN " : "*SHUTIN ") + name + "\n";
    }
    // A limit, temperature or quality typed as no value in a later period, which the schedule does
    // not change after the well's definition: its statement as typed, for the reader to stop at.
    if (alterColumn == 0 && newlyTyped(before, now, 1))
        o += std::string(well.type == WellType::Injector ? "*OPERATE *MAX" : "*OPERATE *MIN") + " *BHP " +
             typedCell(now.typed[1]) + "\n";
    if (newlyTyped(before, now, 2)) o += "*TINJW " + typedCell(now.typed[2]) + "\n";
    if (newlyTyped(before, now, 3)) o += "*QUAL " + typedCell(now.typed[3]) + "\n";
    // A concentration taken back to unset is written as -1, as the forms have always written it.
    const struct {
        const char* keyword;
        std::size_t column;
        const OptionalNumber BuilderModel::WellControl::*value;
    } concentrations[] = {{"*WPOLYMER ", 4, &BuilderModel::WellControl::poly},
                          {"*WSURFACT ", 5, &BuilderModel::WellControl::surf},
                          {"*WALKALIN ", 6, &BuilderModel::WellControl::alk}};
    for (const auto& c : concentrations)
        if (newlyTyped(before, now, c.column) || now.*c.value != before.*c.value)
            o += c.keyword + name + " " +
                 controlText(now, c.column, (now.*c.value).value_or(-1), valueAfterWells) + "\n";
    if (now.sol != before.sol) o += "*GCINJSOL " + name + " " + quoted(now.sol) + "\n";
}

// Attributes of the first period that the well definition does not carry.
void firstAttributes(std::string& o, const std::string& name, const BuilderModel::WellControl& c) {
    if (c.poly || typedFault(c, 4))
        o += "*WPOLYMER " + name + " " + controlText(c, 4, c.poly.value_or(0), valueAfterWells) + "\n";
    if (c.surf || typedFault(c, 5))
        o += "*WSURFACT " + name + " " + controlText(c, 5, c.surf.value_or(0), valueAfterWells) + "\n";
    if (c.alk || typedFault(c, 6))
        o += "*WALKALIN " + name + " " + controlText(c, 6, c.alk.value_or(0), valueAfterWells) + "\n";
    if (!c.sol.empty()) o += "*GCINJSOL " + name + " " + quoted(c.sol) + "\n";
}

std::string wellsAndSchedule(const BuilderModel::Schedule& schedule, const BuilderModel::Numerical& numerical,
                             int nz, const std::string& kept) {
    BuilderModel m;
    m.schedule.wells = schedule.wells;
    m.schedule.periods = schedule.periods;
    m.syncControls();
    std::string o = "*RUN\n*DATE " + std::to_string(schedule.startY) + " " + std::to_string(schedule.startM) +
                    " " + std::to_string(schedule.startD) + "\n";
    o += statementOf<&BuilderModel::Numerical::dtwell>(numerical);
    // The period's first step; one typed as no number is written as typed, for the reader to stop at.
    auto firstStep = [&o](const BuilderModel::Period& period) {
        double typedStep = 0;
        if (period.typed.size() == 3 && !period.typed[2].empty() && !parseNumber(period.typed[2], typedStep))
            o += "*DTWELL " + typedCell(period.typed[2]) + "\n";
        else if (period.dtwell)
            o += "*DTWELL " + num(*period.dtwell) + "\n";
    };
    double start = 0;
    for (std::size_t p = 0; p < m.schedule.periods.size(); ++p) {
        const BuilderModel::Period& period = m.schedule.periods[p];
        if (p == 0) {
            for (std::size_t w = 0; w < m.schedule.wells.size(); ++w)
                wellDefinition(o, m.schedule.wells[w], period.ctl[w], nz);
            for (std::size_t w = 0; w < m.schedule.wells.size(); ++w)
                firstAttributes(o, quoted(m.schedule.wells[w].name), period.ctl[w]);
            firstStep(period);
        } else {
            firstStep(period);
            for (std::size_t w = 0; w < m.schedule.wells.size(); ++w)
                controlChanges(o, m.schedule.wells[w], m.schedule.periods[p - 1].ctl[w], period.ctl[w]);
        }
        // The period's user quantities and actions, as the deck wrote them.
        if (!period.rules.empty()) o += period.rules.back() == '\n' ? period.rules : period.rules + "\n";
        // A period whose end was typed as no number is written as typed, for the reader to stop at.
        double typedEnd = 0;
        if (period.typed.size() == 3 && !parseNumber(period.typed[0], typedEnd)) {
            o += "*TIME " + typedCell(period.typed[0]) + "\n";
            continue;
        }
        // Equal report steps; the import merges them back by the same expression.
        const int g = std::max(period.reports, 1);
        for (int q = 1; q <= g; ++q) {
            const double t = q == g ? period.tEnd : (double(q) * (period.tEnd - start)) / double(g) + start;
            o += "*TIME " + num(t) + "\n";
        }
        start = period.tEnd;
    }
    return o + freeText(kept) + "*STOP\n";
}

}  // namespace

const std::vector<DefaultedStatement>& defaultedStatements() {
    static const std::vector<DefaultedStatement> list{
        {"PRPOR", [](const BuilderModel& m) { return writesPrpor(m.grid); },
         [](BuilderModel& m) { m.grid.prpor = freshModel().grid.prpor; }},
        {"PLYROCK", [](const BuilderModel& m) { return writesPlyrock(m.fluid, m.units); },
         [](BuilderModel& m) { m.fluid.rockRho = defaultRockDensity(m.units); }},
        {"SURFROCK", [](const BuilderModel& m) { return writesSurfrock(m.rockFluid, m.units); },
         [](BuilderModel& m) { m.rockFluid.surfRockRho = defaultRockDensity(m.units); }},
    };
    return list;
}

bool writesStatement(const BuilderModel& model, const char* keyword) {
    for (const DefaultedStatement& d : defaultedStatements())
        if (std::string_view(d.keyword) == keyword) return d.written(model);
    throw std::out_of_range(std::string("no defaulted statement *") + keyword);
}

std::array<std::string, 7> BuilderModel::generateSections() const {
    return {caseSetup(*this),
            gridAndRock(grid, extra[1]),
            fluidsAndProcesses(fluid, thermal, units, initial.tempvd, extra[2]),
            saturationFunctions(rockFluid, fluid.model, units, extra[3]),
            initialization(initial, fluid, grid.dual, extra[4]),
            solverControls(numerical, extra[5]),
            wellsAndSchedule(schedule, numerical, grid.nz, extra[6])};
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

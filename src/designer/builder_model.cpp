#include "designer/builder_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace studio {

using nlohmann::json;
using nlohmann::ordered_json;

const char* sectionTitle(int section) {
    static const char* const titles[] = {"Case Setup",           "Grid & Rock",    "Fluids & Processes",
                                         "Saturation Functions", "Initialization", "Solver Controls",
                                         "Wells & Schedule"};
    return section >= 0 && section < 7 ? titles[section] : "?";
}

BuilderModel::BuilderModel() {
    di.assign(nx, 10.0);
    dj.assign(ny, 10.0);
    dk.assign(nz, 2.0);
    Well inj;
    inj.name = "INJ";
    inj.type = "INJECTOR";
    inj.perfs = {Perforation{1, 1, 1, nz, 1.0}};
    Well prod;
    prod.name = "PROD";
    prod.perfs = {Perforation{nx, 1, 1, nz, 1.0}};
    wells = {inj, prod};
    periods = {Period{}};
    syncControls();
}

bool BuilderModel::isCubicEos() const {
    return model == "PR" || model == "PR78" || model == "SRK";
}

void BuilderModel::syncControls() {
    for (Period& period : periods) {
        for (std::size_t k = period.ctl.size(); k < wells.size(); ++k) {
            const Well& well = wells[k];
            WellControl c;
            c.open = true;
            if (well.type == "INJECTOR")
                c.rateType = (well.fluid == "GAS" || well.fluid == "SOLVENT") ? "STG" : "STW";
            else
                c.rateType = "STO";
            c.rate = 100;
            period.ctl.push_back(c);
        }
        if (period.ctl.size() > wells.size()) period.ctl.resize(wells.size());
    }
}

// ---- JSON writing ----

namespace {

ordered_json arrayJson(const ArraySpec& a) {
    return ordered_json{{"mode", a.mode}, {"con", a.con}, {"values", a.values}};
}

}  // namespace

std::string BuilderModel::toJson() const {
    ordered_json j;
    j["title"] = title;
    j["description"] = description;
    j["units"] = units;
    j["nx"] = nx;
    j["ny"] = ny;
    j["nz"] = nz;
    j["di"] = di;
    j["dj"] = dj;
    j["dk"] = dk;
    j["topDepth"] = topDepth;
    j["kdir"] = kdir;
    j["por"] = arrayJson(por);
    j["permI"] = arrayJson(permI);
    j["permJ"] = arrayJson(permJ);
    j["permK"] = arrayJson(permK);
    j["permJfromI"] = permJfromI;
    j["ntg"] = ntg;
    j["cpor"] = cpor;
    j["prpor"] = prpor;
    j["poroModel"] = poroModel;
    j["dual"] = dual;
    j["porFrac"] = porFrac;
    j["sigma"] = sigma;
    j["permFrac"] = arrayJson(permFrac);
    j["thconr"] = thconr;
    j["hlOverRhoc"] = hlOverRhoc;
    j["hlOverLambda"] = hlOverLambda;
    j["hlUnderRhoc"] = hlUnderRhoc;
    j["hlUnderLambda"] = hlUnderLambda;
    j["model"] = model;
    ordered_json kv = ordered_json::array();
    for (const KvComponent& c : kvComps)
        kv.push_back(ordered_json{{"name", c.name},
                                  {"kind", c.kind},
                                  {"cmm", c.cmm},
                                  {"tcrit", c.tcrit},
                                  {"kv1", c.kv1},
                                  {"kv4", c.kv4},
                                  {"kv5", c.kv5},
                                  {"molden", c.molden},
                                  {"cp", c.cp},
                                  {"ct1", c.ct1},
                                  {"avisc", c.avisc},
                                  {"bvisc", c.bvisc},
                                  {"cpl1", c.cpl1},
                                  {"cpg1", c.cpg1},
                                  {"hvr", c.hvr},
                                  {"ev", c.ev},
                                  {"avg", c.avg},
                                  {"bvg", c.bvg}});
    j["kvComps"] = kv;
    j["kvPrsr"] = kvPrsr;
    j["kvTemr"] = kvTemr;
    j["kvPsurf"] = kvPsurf;
    j["kvTsurf"] = kvTsurf;
    j["kvMfracOil"] = kvMfracOil;
    j["kvMfracGas"] = kvMfracGas;
    j["initSg"] = initSg;
    j["pvt"] = pvt;
    j["pvtKind"] = pvtKind;
    j["rhoO"] = rhoO;
    j["rhoW"] = rhoW;
    j["rhoG"] = rhoG;
    j["bwi"] = bwi;
    j["cw"] = cw;
    j["refpw"] = refpw;
    j["vwi"] = vwi;
    j["cvw"] = cvw;
    ordered_json cs = ordered_json::array();
    for (const Component& c : comps)
        cs.push_back(ordered_json{
            {"name", c.name}, {"tc", c.tc}, {"pc", c.pc}, {"vc", c.vc}, {"ac", c.ac}, {"mw", c.mw}});
    j["comps"] = cs;
    j["bin"] = bin;
    j["tres"] = tres;
    j["noWater"] = noWater;
    j["salinity"] = salinity;
    j["co2sol"] = co2sol;
    j["h2ovap"] = h2ovap;
    j["diffW"] = diffW;
    j["diffG"] = diffG;
    j["thermal"] = thermal;
    j["specheat"] = specheat;
    j["specrock"] = specrock;
    j["oilvisct"] = oilvisct;
    j["watvisct"] = watvisct;
    j["viscRefP"] = viscRefP;
    j["viscRefRs"] = viscRefRs;
    j["watdent"] = watdent;
    j["oildent"] = oildent;
    j["watdentV"] = watdentV;
    j["oildentV"] = oildentV;
    j["polymer"] = polymer;
    j["plyvisc"] = plyvisc;
    j["plyads"] = plyads;
    j["ipv"] = ipv;
    j["rrf"] = rrf;
    j["rockRho"] = rockRho;
    j["polyAdsIdx"] = polyAdsIdx;
    j["polyAdsMax"] = polyAdsMax;
    j["cmax"] = cmax;
    j["mixPar"] = mixPar;
    j["plysalt"] = plysalt;
    j["betaP"] = betaP;
    j["sP"] = sP;
    j["csepRef"] = csepRef;
    j["surfactant"] = surfactant;
    j["surfst"] = surfst;
    j["surfvisc"] = surfvisc;
    j["surfcapd"] = surfcapd;
    j["surfads"] = surfads;
    j["surfAdsIdx"] = surfAdsIdx;
    j["surfnum"] = surfnum;
    j["surfRockRho"] = surfRockRho;
    j["alkaline"] = alkaline;
    j["alsurfst"] = alsurfst;
    j["alkads"] = alkads;
    j["alsurfad"] = alsurfad;
    j["alpolads"] = alpolads;
    j["alkRockIdx"] = alkRockIdx;
    j["geochem"] = geochem;
    j["gcDatabase"] = gcDatabase;
    j["gcElements"] = gcElements;
    j["gcEqPhases"] = gcEqPhases;
    j["gcExchanger"] = gcExchanger;
    j["gcSolvent"] = gcSolvent;
    j["gcPchem"] = gcPchem;
    j["gcDiffc"] = gcDiffc;
    ordered_json sols = ordered_json::array();
    for (const Solution& s : gcSolutions)
        sols.push_back(
            ordered_json{{"name", s.name}, {"T", s.T}, {"pH", s.pH}, {"pres", s.pres}, {"conc", s.conc}});
    j["gcSolutions"] = sols;
    ordered_json kins = ordered_json::array();
    for (const Kinetic& k : gcKinetic)
        kins.push_back(
            ordered_json{{"name", k.name}, {"A0", k.A0}, {"m0", k.m0}, {"p", k.p}, {"mech", k.mech}});
    j["gcKinetic"] = kins;
    j["wet"] = wet;
    j["wetDriver"] = wetDriver;
    j["wetSpecies"] = wetSpecies;
    j["wetLsReg"] = wetLsReg;
    j["wetIrrev"] = wetIrrev;
    j["wetTable"] = wetTable;
    ordered_json regions = ordered_json::array();
    for (const SatRegion& r : sat)
        regions.push_back(ordered_json{{"corey", r.corey},
                                       {"npts", r.npts},
                                       {"swc", r.swc},
                                       {"sorw", r.sorw},
                                       {"nw", r.nw},
                                       {"now", r.now},
                                       {"krwmax", r.krwmax},
                                       {"krowmax", r.krowmax},
                                       {"pcmax", r.pcmax},
                                       {"sgc", r.sgc},
                                       {"sorg", r.sorg},
                                       {"ng", r.ng},
                                       {"nog", r.nog},
                                       {"krgmax", r.krgmax},
                                       {"swt", r.swt},
                                       {"sgt", r.sgt},
                                       {"extra", r.extra}});
    j["sat"] = regions;
    j["kroil"] = kroil;
    j["vertical"] = vertical;
    j["refDepth"] = refDepth;
    j["refPres"] = refPres;
    j["dwoc"] = dwoc;
    j["dgoc"] = dgoc;
    j["pb"] = pb;
    j["initP"] = arrayJson(initP);
    j["initSw"] = arrayJson(initSw);
    j["initSo"] = arrayJson(initSo);
    j["initPF"] = arrayJson(initPF);
    j["initSwF"] = arrayJson(initSwF);
    j["initSoF"] = arrayJson(initSoF);
    j["zglobal"] = zglobal;
    j["temper"] = temper;
    j["tempvd"] = tempvd;
    j["gcInitSol"] = gcInitSol;
    j["gcUnits"] = gcUnits;
    j["gcMinerals"] = gcMinerals;
    j["gcCec"] = gcCec;
    j["dtmax"] = dtmax;
    j["dtmin"] = dtmin;
    j["dtwell"] = dtwell;
    j["cnvtol"] = cnvtol;
    j["mbtol"] = mbtol;
    j["normPress"] = normPress;
    j["normSatur"] = normSatur;
    j["newtoncyc"] = newtoncyc;
    j["threads"] = threads;
    j["maxsteps"] = maxsteps;
    j["solver"] = solver;
    j["startY"] = startY;
    j["startM"] = startM;
    j["startD"] = startD;
    ordered_json ws = ordered_json::array();
    for (const Well& w : wells) {
        ordered_json perfs = ordered_json::array();
        for (const Perforation& p : w.perfs)
            perfs.push_back(ordered_json::array({p.i, p.j, p.k1, p.k2, p.value}));
        ws.push_back(ordered_json{{"name", w.name},
                                  {"type", w.type},
                                  {"fluid", w.fluid},
                                  {"solvent", w.solvent},
                                  {"perfMode", w.perfMode},
                                  {"dir", w.dir},
                                  {"rw", w.rw},
                                  {"geofac", w.geofac},
                                  {"wfrac", w.wfrac},
                                  {"skin", w.skin},
                                  {"bhpDepth", w.bhpDepth},
                                  {"injMobFluid", w.injMobFluid},
                                  {"geomWi", w.geomWi},
                                  {"perfs", perfs}});
    }
    j["wells"] = ws;
    ordered_json ps = ordered_json::array();
    for (const Period& p : periods) {
        ordered_json ctl = ordered_json::array();
        for (const WellControl& c : p.ctl)
            ctl.push_back(ordered_json{{"open", c.open},
                                       {"rateType", c.rateType},
                                       {"rate", c.rate},
                                       {"bhp", c.bhp},
                                       {"tinj", c.tinj},
                                       {"qual", c.qual},
                                       {"poly", c.poly},
                                       {"surf", c.surf},
                                       {"alk", c.alk},
                                       {"sol", c.sol}});
        ps.push_back(
            ordered_json{{"tEnd", p.tEnd}, {"reports", p.reports}, {"dtwell", p.dtwell}, {"ctl", ctl}});
    }
    j["periods"] = ps;
    j["extra"] = extra;
    j["raw"] = raw;
    // Free texts are normally valid UTF-8 (normalizeTexts); a stray byte becomes U+FFFD instead of
    // making the save fail.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// ---- JSON reading ----

namespace {

void readText(const json& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it != o.end()) it->get_to(out);
}

void readBool(const json& o, const char* key, bool& out) {
    auto it = o.find(key);
    if (it != o.end()) it->get_to(out);
}

// A number key also takes a truth value (false 0, true 1), as older models wrote some flags so.
void readNumber(const json& o, const char* key, double& out) {
    auto it = o.find(key);
    if (it == o.end()) return;
    if (it->is_boolean())
        out = it->get<bool>() ? 1.0 : 0.0;
    else
        it->get_to(out);
}

// A JSON number as a 32-bit integer: a fraction is cut off, a value beyond the range fails.
int intValue(const json& v, const char* key) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!(d > -2147483649.0 && d < 2147483648.0))
            throw std::out_of_range(std::string(key) + ": number out of the integer range");
        return v.is_number_float() ? static_cast<int>(d) : static_cast<int>(v.get<long long>());
    }
    return v.get<int>();  // a truth value converts; anything else raises the library's type error
}

void readInt(const json& o, const char* key, int& out) {
    auto it = o.find(key);
    if (it != o.end()) out = intValue(*it, key);
}

void readNumbers(const json& o, const char* key, std::vector<double>& out) {
    auto it = o.find(key);
    if (it != o.end()) it->get_to(out);
}

void readTable(const json& o, const char* key, Table& out) {
    auto it = o.find(key);
    if (it != o.end()) it->get_to(out);
}

void readTriple(const json& o, const char* key, std::array<double, 3>& out) {
    auto it = o.find(key);
    if (it == o.end()) return;
    const auto v = it->get<std::vector<double>>();
    if (v.size() < 3) throw std::runtime_error(std::string(key) + " must hold at least three numbers");
    out = {v[0], v[1], v[2]};
}

void readTexts7(const json& o, const char* key, std::array<std::string, 7>& out) {
    auto it = o.find(key);
    if (it == o.end()) return;
    const auto v = it->get<std::vector<std::string>>();
    if (v.size() < 7) throw std::runtime_error(std::string(key) + " must hold seven section texts");
    for (int s = 0; s < 7; ++s) out[s] = v[s];
}

// An array specification, or, where the key allows it, a plain number as a constant.
void readArray(const json& o, const char* key, ArraySpec& out, bool numberAllowed) {
    auto it = o.find(key);
    if (it == o.end()) return;
    if (numberAllowed && it->is_number()) {
        out = ArraySpec{"CON", it->get<double>(), {}};
        return;
    }
    ArraySpec::fromJson(*it, out);
}

// The elements of a list of records, each of which must be an object.
const json* recordList(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) return nullptr;
    if (!it->is_array()) it->get<std::vector<json>>();  // raises the library's type error
    for (const json& e : *it)
        if (!e.is_object()) throw std::runtime_error(std::string(key) + ": every element must be an object");
    return &*it;
}

}  // namespace

void ArraySpec::fromJson(const nlohmann::json& value, ArraySpec& spec) {
    if (!value.is_object()) return;
    readText(value, "mode", spec.mode);
    readNumber(value, "con", spec.con);
    readNumbers(value, "values", spec.values);
}

bool BuilderModel::fromJson(const std::string& text, std::string& error) {
    try {
        const json j = json::parse(text);
        const json o = j.is_object() ? j : json::object();
        readText(o, "title", title);
        readText(o, "description", description);
        readText(o, "units", units);
        readInt(o, "nx", nx);
        readInt(o, "ny", ny);
        readInt(o, "nz", nz);
        readNumbers(o, "di", di);
        readNumbers(o, "dj", dj);
        readNumbers(o, "dk", dk);
        readNumber(o, "topDepth", topDepth);
        readArray(o, "por", por, false);
        readArray(o, "permI", permI, false);
        readArray(o, "permK", permK, false);
        if (o.contains("permJ"))
            readArray(o, "permJ", permJ, false);
        else
            permJ = permI;
        readText(o, "kdir", kdir);
        readText(o, "pvtKind", pvtKind);
        readBool(o, "permJfromI", permJfromI);
        readNumber(o, "ntg", ntg);
        readNumber(o, "cpor", cpor);
        readNumber(o, "prpor", prpor);
        readText(o, "poroModel", poroModel);
        readInt(o, "dual", dual);
        readNumber(o, "porFrac", porFrac);
        readNumber(o, "sigma", sigma);
        readNumber(o, "thconr", thconr);
        readArray(o, "permFrac", permFrac, true);
        readNumber(o, "hlOverRhoc", hlOverRhoc);
        readNumber(o, "hlOverLambda", hlOverLambda);
        readNumber(o, "hlUnderRhoc", hlUnderRhoc);
        readNumber(o, "hlUnderLambda", hlUnderLambda);
        readText(o, "model", model);
        readTable(o, "pvt", pvt);
        readNumber(o, "rhoO", rhoO);
        readNumber(o, "rhoW", rhoW);
        readNumber(o, "rhoG", rhoG);
        readNumber(o, "bwi", bwi);
        readNumber(o, "cw", cw);
        readNumber(o, "refpw", refpw);
        readNumber(o, "vwi", vwi);
        readNumber(o, "cvw", cvw);

        comps.clear();
        gcSolutions.clear();
        gcKinetic.clear();
        kvComps.clear();

        if (const json* list = recordList(o, "comps"))
            for (const json& e : *list) {
                Component c;
                readText(e, "name", c.name);
                readNumber(e, "tc", c.tc);
                readNumber(e, "pc", c.pc);
                readNumber(e, "vc", c.vc);
                readNumber(e, "ac", c.ac);
                readNumber(e, "mw", c.mw);
                comps.push_back(c);
            }
        readNumbers(o, "bin", bin);
        readNumber(o, "tres", tres);
        readBool(o, "noWater", noWater);
        readNumber(o, "salinity", salinity);
        readBool(o, "co2sol", co2sol);
        readBool(o, "h2ovap", h2ovap);
        readNumber(o, "diffW", diffW);
        readNumber(o, "diffG", diffG);
        readBool(o, "thermal", thermal);
        readTable(o, "specheat", specheat);
        readTable(o, "specrock", specrock);
        readTable(o, "oilvisct", oilvisct);
        readTable(o, "watvisct", watvisct);
        readNumber(o, "viscRefP", viscRefP);
        readNumber(o, "viscRefRs", viscRefRs);
        readBool(o, "watdent", watdent);
        readBool(o, "oildent", oildent);
        readTriple(o, "watdentV", watdentV);
        readTriple(o, "oildentV", oildentV);
        readBool(o, "polymer", polymer);
        readTable(o, "plyvisc", plyvisc);
        readTable(o, "plyads", plyads);
        readNumber(o, "ipv", ipv);
        readNumber(o, "rrf", rrf);
        readNumber(o, "rockRho", rockRho);
        readNumber(o, "polyAdsIdx", polyAdsIdx);
        readNumber(o, "polyAdsMax", polyAdsMax);
        readNumber(o, "cmax", cmax);
        readNumber(o, "mixPar", mixPar);
        readBool(o, "plysalt", plysalt);
        readNumber(o, "betaP", betaP);
        readNumber(o, "sP", sP);
        readNumber(o, "csepRef", csepRef);
        readBool(o, "surfactant", surfactant);
        readTable(o, "surfst", surfst);
        readTable(o, "surfvisc", surfvisc);
        readTable(o, "surfcapd", surfcapd);
        readTable(o, "surfads", surfads);
        readInt(o, "surfAdsIdx", surfAdsIdx);
        readNumber(o, "surfRockRho", surfRockRho);
        readInt(o, "surfnum", surfnum);
        readBool(o, "alkaline", alkaline);
        readTable(o, "alsurfst", alsurfst);
        readTable(o, "alkads", alkads);
        readInt(o, "alkRockIdx", alkRockIdx);
        readTable(o, "alsurfad", alsurfad);
        readTable(o, "alpolads", alpolads);
        readBool(o, "geochem", geochem);
        readText(o, "gcDatabase", gcDatabase);
        readText(o, "gcElements", gcElements);
        readText(o, "gcEqPhases", gcEqPhases);
        readText(o, "gcExchanger", gcExchanger);
        readText(o, "gcSolvent", gcSolvent);
        readNumber(o, "gcPchem", gcPchem);
        readNumber(o, "gcDiffc", gcDiffc);
        if (const json* list = recordList(o, "gcSolutions"))
            for (const json& e : *list) {
                Solution s;
                readText(e, "name", s.name);
                readNumber(e, "T", s.T);
                readNumber(e, "pH", s.pH);
                readNumber(e, "pres", s.pres);
                readText(e, "conc", s.conc);
                gcSolutions.push_back(s);
            }
        if (const json* list = recordList(o, "gcKinetic"))
            for (const json& e : *list) {
                Kinetic k;
                readText(e, "name", k.name);
                readNumber(e, "A0", k.A0);
                readNumber(e, "m0", k.m0);
                readNumber(e, "p", k.p);
                readText(e, "mech", k.mech);
                gcKinetic.push_back(k);
            }
        readBool(o, "wet", wet);
        readText(o, "wetDriver", wetDriver);
        readText(o, "wetSpecies", wetSpecies);
        readInt(o, "wetLsReg", wetLsReg);
        readBool(o, "wetIrrev", wetIrrev);
        readTable(o, "wetTable", wetTable);
        if (const json* list = recordList(o, "sat")) {
            sat.clear();
            for (const json& e : *list) {
                SatRegion r;
                readBool(e, "corey", r.corey);
                readInt(e, "npts", r.npts);
                readNumber(e, "swc", r.swc);
                readNumber(e, "sorw", r.sorw);
                readNumber(e, "nw", r.nw);
                readNumber(e, "now", r.now);
                readNumber(e, "krwmax", r.krwmax);
                readNumber(e, "krowmax", r.krowmax);
                readNumber(e, "pcmax", r.pcmax);
                readNumber(e, "sgc", r.sgc);
                readNumber(e, "sorg", r.sorg);
                readNumber(e, "ng", r.ng);
                readNumber(e, "nog", r.nog);
                readNumber(e, "krgmax", r.krgmax);
                readTable(e, "swt", r.swt);
                readTable(e, "sgt", r.sgt);
                readText(e, "extra", r.extra);
                sat.push_back(r);
            }
        }
        readText(o, "kroil", kroil);
        readBool(o, "vertical", vertical);
        readNumber(o, "refDepth", refDepth);
        readNumber(o, "refPres", refPres);
        readNumber(o, "dwoc", dwoc);
        readNumber(o, "dgoc", dgoc);
        readNumber(o, "pb", pb);
        readText(o, "zglobal", zglobal);
        readNumber(o, "temper", temper);
        readTable(o, "tempvd", tempvd);
        readArray(o, "initP", initP, true);
        readArray(o, "initSw", initSw, true);
        readArray(o, "initSo", initSo, true);
        readArray(o, "initPF", initPF, true);
        readArray(o, "initSwF", initSwF, true);
        readArray(o, "initSoF", initSoF, true);
        readNumber(o, "kvPrsr", kvPrsr);
        readNumber(o, "kvTemr", kvTemr);
        readNumber(o, "kvPsurf", kvPsurf);
        readNumber(o, "kvTsurf", kvTsurf);
        readText(o, "kvMfracOil", kvMfracOil);
        readText(o, "kvMfracGas", kvMfracGas);
        readNumber(o, "initSg", initSg);
        if (const json* list = recordList(o, "kvComps"))
            for (const json& e : *list) {
                KvComponent c;
                c.name.clear();
                c.kind = "OLEIC";
                c.cmm = c.tcrit = 0;
                readText(e, "name", c.name);
                readText(e, "kind", c.kind);
                readNumber(e, "cmm", c.cmm);
                readNumber(e, "tcrit", c.tcrit);
                readNumber(e, "kv1", c.kv1);
                readNumber(e, "kv4", c.kv4);
                readNumber(e, "kv5", c.kv5);
                readNumber(e, "molden", c.molden);
                readNumber(e, "cp", c.cp);
                readNumber(e, "ct1", c.ct1);
                readNumber(e, "avisc", c.avisc);
                readNumber(e, "bvisc", c.bvisc);
                readNumber(e, "cpl1", c.cpl1);
                readNumber(e, "cpg1", c.cpg1);
                readNumber(e, "hvr", c.hvr);
                readNumber(e, "ev", c.ev);
                readNumber(e, "avg", c.avg);
                readNumber(e, "bvg", c.bvg);
                kvComps.push_back(c);
            }
        readText(o, "gcInitSol", gcInitSol);
        readText(o, "gcUnits", gcUnits);
        readText(o, "gcMinerals", gcMinerals);
        readNumber(o, "gcCec", gcCec);
        readNumber(o, "dtmax", dtmax);
        readNumber(o, "dtmin", dtmin);
        readNumber(o, "dtwell", dtwell);
        readNumber(o, "cnvtol", cnvtol);
        readNumber(o, "mbtol", mbtol);
        readNumber(o, "normPress", normPress);
        readNumber(o, "normSatur", normSatur);
        readInt(o, "newtoncyc", newtoncyc);
        readInt(o, "threads", threads);
        readInt(o, "maxsteps", maxsteps);
        readText(o, "solver", solver);
        readInt(o, "startY", startY);
        readInt(o, "startM", startM);
        readInt(o, "startD", startD);
        if (const json* list = recordList(o, "wells")) {
            wells.clear();
            for (const json& e : *list) {
                Well w;
                w.name = "W";
                w.perfs.clear();
                readText(e, "name", w.name);
                readText(e, "type", w.type);
                readText(e, "fluid", w.fluid);
                readText(e, "solvent", w.solvent);
                readText(e, "perfMode", w.perfMode);
                readText(e, "dir", w.dir);
                readNumber(e, "rw", w.rw);
                readNumber(e, "geofac", w.geofac);
                readNumber(e, "wfrac", w.wfrac);
                readNumber(e, "skin", w.skin);
                readNumber(e, "bhpDepth", w.bhpDepth);
                readBool(e, "injMobFluid", w.injMobFluid);
                readBool(e, "geomWi", w.geomWi);
                if (auto it = e.find("perfs"); it != e.end()) {
                    if (!it->is_array()) it->get<std::vector<json>>();
                    for (const json& p : *it) {
                        if (!p.is_array() || p.size() < 5)
                            throw std::runtime_error("well " + w.name +
                                                     ": a perforation must be a list of five numbers");
                        Perforation perf;
                        perf.i = intValue(p[0], "perfs");
                        perf.j = intValue(p[1], "perfs");
                        perf.k1 = intValue(p[2], "perfs");
                        perf.k2 = intValue(p[3], "perfs");
                        p[4].get_to(perf.value);
                        w.perfs.push_back(perf);
                    }
                }
                wells.push_back(w);
            }
        }
        if (const json* list = recordList(o, "periods")) {
            periods.clear();
            for (const json& e : *list) {
                Period p;
                readNumber(e, "tEnd", p.tEnd);
                readInt(e, "reports", p.reports);
                readNumber(e, "dtwell", p.dtwell);
                if (const json* ctl = recordList(e, "ctl"))
                    for (const json& c : *ctl) {
                        WellControl w;
                        readBool(c, "open", w.open);
                        readText(c, "rateType", w.rateType);
                        readNumber(c, "rate", w.rate);
                        readNumber(c, "bhp", w.bhp);
                        readNumber(c, "tinj", w.tinj);
                        readNumber(c, "qual", w.qual);
                        readNumber(c, "poly", w.poly);
                        readNumber(c, "surf", w.surf);
                        readNumber(c, "alk", w.alk);
                        readText(c, "sol", w.sol);
                        p.ctl.push_back(w);
                    }
                periods.push_back(p);
            }
        }
        readTexts7(o, "extra", extra);
        readTexts7(o, "raw", raw);
    } catch (const std::exception& e) {
        error = std::string("Model Designer model data: ") + e.what();
        return false;
    }
    syncControls();
    return true;
}

// ---- texts ----

bool hasDesignerModel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    for (int n = 0; n < 40 && std::getline(in, line); ++n)
        if (line.size() >= 13 && line.compare(0, 13, "**#ZANSTUDIO ") == 0) return true;
    return false;
}

void ensureUtf8(std::string& line) {
    bool valid = true;
    for (std::size_t i = 0; i < line.size() && valid;) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t follow = (c & 0xE0) == 0xC0   ? 1
                                   : (c & 0xF0) == 0xE0 ? 2
                                   : (c & 0xF8) == 0xF0 ? 3
                                                        : 0;
        if (follow == 0 || i + follow >= line.size()) {
            valid = false;
            break;
        }
        for (std::size_t k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) valid = false;
        i += 1 + follow;
    }
    if (valid) return;
    std::string out;
    out.reserve(line.size() * 2);
    for (char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 + (c >> 6));
            out += static_cast<char>(0x80 + (c & 0x3F));
        }
    }
    line = std::move(out);
}

void normalizeText(std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool changed = false;
    std::size_t pos = 0;
    while (true) {
        const std::size_t lf = text.find('\n', pos);
        std::string line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        const std::string before = line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ensureUtf8(line);
        if (line != before) changed = true;
        out += line;
        if (lf == std::string::npos) break;
        out += '\n';
        pos = lf + 1;
    }
    if (changed) text = std::move(out);
}

void BuilderModel::normalizeTexts() {
    normalizeText(title);
    normalizeText(description);
    for (std::string& t : extra) normalizeText(t);
    for (std::string& t : raw) normalizeText(t);
    for (SatRegion& r : sat) normalizeText(r.extra);
}

std::string trimTrailingBlanks(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n')) --end;
    if (end == 0) return {};
    return text.substr(0, end) + "\n";
}

// ---- Corey generators ----

namespace {

double round12(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return std::strtod(buf, nullptr);
}

}  // namespace

Table coreyWaterOilTable(const BuilderModel::SatRegion& r, bool withCapillaryPressure) {
    if (!r.corey) return r.swt;
    const int n = std::max(r.npts, 3);
    Table rows;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        const double sw = r.swc + t * (1 - r.swc - r.sorw);
        const double pc = withCapillaryPressure ? r.pcmax * (1 - t) * (1 - t) : 0.0;
        rows.push_back({round12(sw), round12(r.krwmax * std::pow(t, r.nw)),
                        round12(r.krowmax * std::pow(1 - t, r.now)), round12(pc)});
    }
    if (r.sorw > 0) rows.push_back({1.0, round12(r.krwmax), 0.0, 0.0});
    return rows;
}

Table coreyGasOilTable(const BuilderModel::SatRegion& r, double connateWater) {
    if (!r.corey) return r.sgt;
    const int n = std::max(r.npts, 3);
    const double sgMax = 1 - connateWater - r.sorg;
    Table rows;
    if (r.sgc > 0) rows.push_back({0.0, 0.0, round12(r.krowmax), 0.0});
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        const bool last = i == n - 1;
        const double sg = last ? sgMax : r.sgc + t * (sgMax - r.sgc);
        const double krog = last ? 0.0 : r.krowmax * std::pow((sgMax - sg) / std::max(sgMax, 1e-12), r.nog);
        rows.push_back({round12(sg), round12(r.krgmax * std::pow(t, r.ng)), round12(krog), 0.0});
    }
    return rows;
}

}  // namespace studio

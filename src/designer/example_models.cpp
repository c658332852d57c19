#include "designer/example_models.hpp"

#include "core/unit_factors.hpp"

namespace studio {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Sets the grid size and spreads the cell sizes evenly; the wells of the new model move with it.
void resize(BuilderModel& m, int nx, int ny, int nz, double dx, double dy, double dz) {
    m.grid.nx = nx;
    m.grid.ny = ny;
    m.grid.nz = nz;
    m.grid.di.assign(nx, dx);
    m.grid.dj.assign(ny, dy);
    m.grid.dk.assign(nz, dz);
    for (BuilderModel::Well& w : m.schedule.wells) {
        for (BuilderModel::Perforation& p : w.perfs) {
            p.i = w.type == WellType::Injector ? 1 : nx;
            p.j = w.type == WellType::Injector ? 1 : ny;
            p.k1 = 1;
            p.k2 = nz;
        }
    }
}

// Yearly periods of a few reports each, up to `years`.
void years(BuilderModel& m, int count, int reports) {
    const BuilderModel::Period first = m.schedule.periods.front();
    m.schedule.periods.clear();
    for (int y = 1; y <= count; ++y) {
        BuilderModel::Period p = first;
        p.tEnd = 365.0 * y;
        p.reports = reports;
        m.schedule.periods.push_back(p);
    }
}

// Water-oil and gas-liquid tables of the first region written out, for the models with a gas phase.
void gasTables(BuilderModel& m) {
    BuilderModel::SatRegion& r = m.rockFluid.sat.front();
    r.swt = coreyWaterOilTable(r, false);
    r.sgt = coreyGasOilTable(r, r.swc);
    r.corey = false;
}

BuilderModel waterflood() {
    BuilderModel m;
    m.title = "Waterflood";
    m.description = "A line of 20 x 1 x 5 cells swept by water from an injector to a producer.";
    years(m, 3, 4);
    for (auto& p : m.schedule.periods) {
        p.ctl[0].rate = 20;
        p.ctl[1].rate = 20;
    }
    return m;
}

BuilderModel blackOil() {
    BuilderModel m = waterflood();
    m.title = "Black_oil";
    m.description =
        "Water, oil and gas with solution gas; the producer drops the pressure below the "
        "bubble point.";
    m.fluid.model = ModelKind::BlackOil;
    resize(m, 10, 10, 3, 30, 30, 5);
    // p (bar), Rs (sm3/sm3), Bo, Bg, oil and gas viscosities (cP).
    m.fluid.pvt = {{20, 15, 1.10, 0.055, 1.4, 0.012},
                   {100, 60, 1.25, 0.011, 0.9, 0.016},
                   {200, 110, 1.38, 0.0058, 0.7, 0.021},
                   {300, 150, 1.48, 0.0042, 0.6, 0.026}};
    m.initial.pb = 180;
    m.initial.dgoc = 900;
    for (auto& p : m.schedule.periods) {
        p.ctl[0].rate = 40;
        p.ctl[1].rate = 50;
    }
    return m;
}

BuilderModel polymerFlood() {
    BuilderModel m = waterflood();
    m.title = "Polymer_flood";
    m.description = "Water thickened with polymer sweeps a viscous oil; the polymer adsorbs on the rock.";
    m.fluid.polymer = true;
    m.fluid.pvt = {{50, 0, 1.02, 0.025, 20.0, 0.014},
                   {150, 0, 1.01, 0.0085, 20.0, 0.018},
                   {300, 0, 1.0, 0.0045, 20.0, 0.024}};
    // Polymer concentration (kg/m3) and the viscosity multiplier of the water.
    m.fluid.plyvisc = {{0, 1}, {0.5, 5}, {1.0, 15}, {2.0, 40}};
    // Polymer concentration (kg/m3) and the adsorbed mass (kg/kg rock).
    m.fluid.plyads = {{0, 0}, {0.5, 1.5e-5}, {2.0, 2.5e-5}};
    m.fluid.ipv = 0.1;
    m.fluid.rrf = 1.5;
    m.fluid.polyAdsMax = 2.5e-5;
    for (auto& p : m.schedule.periods) p.ctl[0].poly = 1.0;
    m.schedule.periods.back().ctl[0].poly = 0;
    return m;
}

BuilderModel aspFlood() {
    BuilderModel m = polymerFlood();
    m.title = "ASP_flood";
    m.description =
        "Alkali, surfactant and polymer: the surfactant lowers the interfacial tension and "
        "frees residual oil, the alkali cuts surfactant adsorption.";
    m.fluid.surfactant = true;
    m.fluid.alkaline = true;
    // Surfactant concentration (kg/m3) and the interfacial tension (N/m).
    m.fluid.surfst = {{0, 0.03}, {0.5, 1e-3}, {1.0, 1e-4}, {5.0, 1e-5}};
    // Log10 of the capillary number and the miscibility of the oil (0 immiscible, 1 miscible).
    m.rockFluid.surfcapd = {{-9, 0}, {-5, 0}, {-3, 1}, {10, 1}};
    m.rockFluid.surfads = {{0, 0}, {1.0, 1e-5}, {5.0, 2e-5}};
    // Alkali concentration (kg/m3) and the factor on the surfactant's interfacial tension.
    m.fluid.alsurfst = {{0, 1}, {1, 0.5}, {10, 0.3}};
    m.rockFluid.alkads = {{0, 0}, {1, 1e-5}, {10, 2e-5}};
    // Region 2: the straight-line curves of the fully miscible displacement.
    BuilderModel::SatRegion miscible;
    miscible.swc = 0.2;
    miscible.sorw = 0;
    miscible.nw = 1;
    miscible.now = 1;
    miscible.krwmax = 1;
    m.rockFluid.sat.push_back(miscible);
    m.rockFluid.surfnum = 2;
    for (auto& p : m.schedule.periods) {
        p.ctl[0].surf = 1.0;
        p.ctl[0].alk = 5.0;
    }
    auto& last = m.schedule.periods.back().ctl[0];
    last.surf = 0;
    last.alk = 0;
    return m;
}

// A thermal run at 20 C: the rock's heat capacity (kJ/(m3 K)) and conductivity, heat lost to the over- and
// underburden.
void rockHeat(BuilderModel& m) {
    m.thermal.enabled = true;
    m.initial.temper = 20;
    m.thermal.specrock = {{0, 2347}, {400, 2347}};
    m.grid.thconr = 150;
    m.grid.hlOverRhoc = 2347;
    m.grid.hlOverLambda = 172.8;
    m.grid.hlUnderRhoc = 2347;
    m.grid.hlUnderLambda = 172.8;
}

// A heavy oil whose viscosity falls from 2000 cP at 20 C to a few cP at 250 C.
void heavyOilThermal(BuilderModel& m) {
    // Temperature (C) and the heat capacities of oil, water and gas (kJ/(kg K)), in the order of
    // the *SPECHEAT rows.
    m.thermal.specheat = {{0, 2.0, 4.18, 1.0}, {400, 2.0, 4.18, 1.0}};
    rockHeat(m);
    m.thermal.oilvisct = {{20, 2000}, {50, 300}, {100, 40}, {150, 12}, {200, 5}, {250, 3}};
    m.thermal.viscRefP = 100;
    m.thermal.viscRefRs = 0;
}

BuilderModel hotWater() {
    BuilderModel m = waterflood();
    m.title = "Hot_water_flood";
    m.description = "Water at 200 C heats a heavy oil and thins it on its way to the producer.";
    heavyOilThermal(m);
    m.thermal.oildent = true;
    m.thermal.oildentV = {zan::kStandardTemperature, 7e-4, 2.45e-7};
    for (auto& p : m.schedule.periods) p.ctl[0].tinj = 200;
    return m;
}

BuilderModel steamFlood() {
    BuilderModel m = waterflood();
    m.title = "Steam_flood";
    m.description = "Wet steam of quality 0.7 into a heavy oil; water and steam follow IAPWS-IF97.";
    m.fluid.model = ModelKind::Steam;
    heavyOilThermal(m);
    m.fluid.pvt = {{10, 0, 1.0, 1.0, 950, 0.0137}, {300, 0, 0.99, 1.0, 950, 0.0137}};
    for (auto& p : m.schedule.periods) {
        p.ctl[0].tinj = 250;
        p.ctl[0].qual = 0.7;
    }
    return m;
}

BuilderModel co2Storage() {
    BuilderModel m = waterflood();
    m.title = "CO2_storage";
    m.description =
        "CO2 injected into a brine aquifer: it dissolves in the brine and rises under the "
        "cap rock.";
    m.fluid.model = ModelKind::Co2Store;
    gasTables(m);
    resize(m, 20, 1, 10, 50, 50, 5);
    m.fluid.salinity = 1.0;
    m.fluid.co2sol = true;
    m.fluid.tres = 60;
    m.initial.initSw = {ArrayMode::Con, 1.0, {}};
    m.initial.dwoc = 900;
    m.schedule.wells[0].fluid = InjectedFluid::Gas;
    m.schedule.wells[1].fluid = InjectedFluid::Water;
    for (auto& p : m.schedule.periods) {
        p.ctl[0].rateType = RateType::Stg;
        p.ctl[0].rate = 20000;
        p.ctl[1].rateType = RateType::Stw;
        p.ctl[1].rate = 20;
    }
    return m;
}

BuilderModel co2Eor() {
    BuilderModel m = waterflood();
    m.title = "CO2_EOR";
    m.description = "CO2 injected into a light oil described by the Peng-Robinson equation of state.";
    m.fluid.model = ModelKind::Pr;
    m.fluid.comps = {{"CO2", 304.2, 73.76, 0.094, 0.225, 44.01},
                     {"C1", 190.6, 46.0, 0.099, 0.008, 16.04},
                     {"C4", 425.2, 38.0, 0.255, 0.193, 58.12},
                     {"C10", 617.7, 21.1, 0.603, 0.49, 142.29}};
    m.fluid.bin = {0.1, 0.1, 0.0, 0.1, 0.0, 0.0};
    m.fluid.tres = 80;
    // Overall mole fractions in component order.
    m.initial.zglobal = "0.01 0.30 0.29 0.40";
    gasTables(m);
    m.schedule.wells[0].fluid = InjectedFluid::Solvent;
    m.schedule.wells[0].solvent = "1 0 0 0";
    for (auto& p : m.schedule.periods) {
        p.ctl[0].rateType = RateType::Stg;
        p.ctl[0].rate = 5000;
        p.ctl[1].rate = 20;
    }
    return m;
}

BuilderModel dualPorosity() {
    BuilderModel m = waterflood();
    m.title = "Dual_porosity_waterflood";
    m.description = "Water through the fractures of a fractured rock imbibes into the matrix blocks.";
    m.grid.dual = 1;
    m.grid.porFrac = 0.01;
    m.grid.permFrac = {ArrayMode::Con, 1000, {}};
    m.grid.sigma = 0.1;
    m.grid.por = {ArrayMode::Con, 0.2, {}};
    m.grid.permI = {ArrayMode::Con, 1, {}};
    m.grid.permJ = {ArrayMode::Con, 1, {}};
    m.grid.permK = {ArrayMode::Con, 0.1, {}};
    m.initial.vertical = false;
    m.initial.initP = {ArrayMode::Con, 100, {}};
    m.initial.initPF = {ArrayMode::Con, 100, {}};
    return m;
}

BuilderModel lowSalinity() {
    BuilderModel m = waterflood();
    m.title = "Low_salinity_carbonate";
    m.description = "Low-salinity water with polymer into a carbonate in equilibrium with calcite.";
    m.fluid.polymer = true;
    m.fluid.plyvisc = {{0, 1}, {1, 10}, {2, 30}};
    m.fluid.geochem = true;
    m.fluid.gcElements = "Na Cl Ca C";
    m.fluid.gcEqPhases = "Calcite";
    m.fluid.gcSolvent = GeochemSolvent::Water;
    m.fluid.gcSolutions = {{"fw", 60, 7.5, std::nullopt, "Na 1.0 Cl 1.0 Ca 0.01 C 0.005"},
                           {"lsw", 60, 7.5, std::nullopt, "Na 0.02 Cl 0.02 Ca 1e-4 C 1e-4"}};
    m.initial.temper = 60;
    m.initial.gcInitSol = "fw";
    m.initial.gcMinerals = "Calcite 10";
    for (auto& p : m.schedule.periods) {
        p.ctl[0].sol = "lsw";
        p.ctl[0].poly = 1.0;
    }
    return m;
}

BuilderModel kValueThermal() {
    BuilderModel m = waterflood();
    m.title = "Steam_N2_K_value";
    m.description =
        "Steam with nitrogen into a heavy and a light oil component; phase split by "
        "K-value correlations.";
    m.fluid.model = ModelKind::KvThermal;
    // The components carry their own heat and viscosity data; rock heat stays in the grid section.
    rockHeat(m);
    gasTables(m);
    BuilderModel::KvComponent water;
    BuilderModel::KvComponent heavy;
    heavy.name = "HEAVY";
    heavy.kind = KvComponentKind::Oleic;
    heavy.cmm = 0.6;
    heavy.tcrit = 650;
    heavy.molden = 1600;
    heavy.cp = 1e-6;
    heavy.ct1 = 7e-4;
    heavy.avisc = 0.0005;
    heavy.bvisc = 4500;
    BuilderModel::KvComponent light = heavy;
    light.name = "LIGHT";
    light.cmm = 0.16;
    light.tcrit = 350;
    light.kv1 = 1.2e6;
    light.kv4 = -3000;
    light.kv5 = -230;
    light.molden = 5000;
    light.bvisc = 1500;
    BuilderModel::KvComponent n2;
    n2.name = "N2";
    n2.kind = KvComponentKind::Gas;
    n2.cmm = 0.028;
    n2.tcrit = -147;
    m.fluid.kvComps = {water, heavy, light, n2};
    m.initial.kvMfracOil = "HEAVY 0.8 LIGHT 0.2";
    m.initial.kvMfracGas = "N2 1";
    m.schedule.wells[0].solvent = "0.95 0 0 0.05";
    for (auto& p : m.schedule.periods) {
        p.ctl[0].tinj = 250;
        p.ctl[0].qual = 0.7;
    }
    return m;
}

}  // namespace

std::vector<std::string> exampleNames() {
    return {"Waterflood (oil-water)",
            "Black-oil (water, oil, gas)",
            "Polymer flood",
            "ASP flood",
            "Hot-water flood (thermal)",
            "Steam flood (IAPWS steam)",
            "CO2 storage (brine + CO2)",
            "CO2 EOR (compositional PR)",
            "Dual-porosity waterflood",
            "Low-salinity polymer in a carbonate (geochemistry)",
            "Steam + N2 into heavy and light oil (K-value thermal)"};
}

BuilderModel exampleModel(const std::string& name) {
    // Tested in this order: "Steam flood" before "Steam + N2" keeps the two steam examples apart.
    static const std::pair<const char*, BuilderModel (*)()> builders[] = {
        {"Black-oil", blackOil},      {"Polymer", polymerFlood},   {"ASP", aspFlood},
        {"Hot-water", hotWater},      {"Steam flood", steamFlood}, {"Steam + N2", kValueThermal},
        {"CO2 storage", co2Storage},  {"CO2 EOR", co2Eor},         {"Dual-porosity", dualPorosity},
        {"Low-salinity", lowSalinity}};
    for (const auto& [prefix, build] : builders)
        if (startsWith(name, prefix)) return build();
    return waterflood();
}

}  // namespace studio

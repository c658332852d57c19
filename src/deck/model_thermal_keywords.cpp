// Thermal and heat-loss input of the component section (*MODEL): the energy switch, fluid and rock
// heat capacities (turned into enthalpy tables), thermal expansion and viscosity tables per PVT
// region, water density correlations, the steam viscosity model, heat loss to the bounding rock, the
// reservoir temperature and the temperature-versus-depth table. Values are stored in SI units.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/case_spec.hpp"
#include "core/fluid_spec.hpp"
#include "core/thermal_tables.hpp"
#include "core/units.hpp"
#include "deck/located.hpp"
#include "deck/model_keywords.hpp"
#include "deck/model_section_state.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"
#include "deck/token.hpp"

namespace zan::deckread {

namespace {

// J/(kg K) per deck unit of a specific heat: Btu/(lb F) or kJ/(kg K).
double specificHeatFactor(const UnitSystem& u) {
    return u.fahrenheit ? 4186.8 : 1000.0;
}

// The rows of a temperature table: every row has `width` numbers (else `rowMessage` at the row), the
// first column becomes kelvin and must increase strictly (else "*NAME: temperatures must increase").
// Returns the columns; column 0 holds the temperatures in K.
std::vector<std::vector<double>> temperatureRows(Reader& r, const std::string& name, std::size_t width,
                                                 const std::string& rowMessage) {
    const std::uint64_t start = r.cursor;
    const std::vector<std::vector<double>> rows = r.readRows();
    std::vector<std::vector<double>> columns(width);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() != width) failAt(r, rowStart(r, start, i), rowMessage);
        const double t = r.units.temperatureToKelvin(rows[i][0]);
        if (i > 0 && !(t > columns[0].back()))
            failAt(r, rowStart(r, start, i), "*" + name + ": temperatures must increase");
        columns[0].push_back(t);
        for (std::size_t k = 1; k < width; ++k) columns[k].push_back(rows[i][k]);
    }
    return columns;
}

// The enthalpy table of heat-capacity rows; a size error is reported at the keyword, located.
XYTable enthalpyTable(Reader& r, std::uint64_t keyword, const std::vector<double>& temperatures,
                      const std::vector<double>& capacities) {
    try {
        return integrateHeatCapacity(temperatures, capacities);
    } catch (const std::runtime_error& e) {
        failAt(r, keyword, e.what());
    }
}

std::vector<double> scaled(std::vector<double> values, double factor) {
    for (double& v : values) v *= factor;
    return values;
}

// PVT region `index` (0-based); missing regions are added with the built-in record defaults, not
// from the region template.
PvtRegion& builtInRegion(Reader& r, std::int32_t index) {
    std::vector<PvtRegion>& regions = r.caseSpec.fluid.pvtRegions;
    while (regions.size() < static_cast<std::size_t>(index) + 1) regions.push_back(defaultPvtRegion());
    return regions[static_cast<std::size_t>(index)];
}

// ---- Keywords -----------------------------------------------------------------------------------

void readThermalSwitch(Reader& r, const std::string& /*name*/) {
    r.caseSpec.energyEquation = true;
}

// *SPECHEAT [n]: rows T cv_oil cv_water cv_gas.
void readSpecificHeats(Reader& r, const std::string& name) {
    const std::uint64_t keyword = keywordIndex(r);
    const std::int32_t index = readRegionOnLine(r);
    const auto columns = temperatureRows(r, name, 4, "*SPECHEAT rows: T cv_oil cv_water cv_gas");
    const double f = specificHeatFactor(r.units);
    XYTable oil = enthalpyTable(r, keyword, columns[0], scaled(columns[1], f));
    XYTable water = enthalpyTable(r, keyword, columns[0], scaled(columns[2], f));
    XYTable gas = enthalpyTable(r, keyword, columns[0], scaled(columns[3], f));
    PvtRegion& region = pvtRegion(r, index);
    region.oilEnthalpy = std::move(oil);
    region.waterEnthalpy = std::move(water);
    region.gasEnthalpy = std::move(gas);
}

// *SPECROCK [n]: rows T cv_rock; rock energy table n.
void readRockHeat(Reader& r, const std::string& name) {
    const std::uint64_t keyword = keywordIndex(r);
    const std::int32_t index = readRegionOnLine(r);
    const auto columns = temperatureRows(r, name, 2, "*SPECROCK rows: T cv_rock");
    XYTable table = enthalpyTable(r, keyword, columns[0], scaled(columns[1], heatCapacityFactor(r.units)));
    std::vector<XYTable>& tables = r.caseSpec.rockEnthalpy;
    if (tables.size() < static_cast<std::size_t>(index) + 1)
        tables.resize(static_cast<std::size_t>(index) + 1);
    tables[static_cast<std::size_t>(index)] = std::move(table);
}

// *WATDENT, *OILDENT, *GASDENT T_ref c1 c2, for every PVT region.
void readDensityExpansion(Reader& r, const std::string& name) {
    const bool f = r.units.fahrenheit;
    DensityTemperatureCoefficients e;
    // An absolute temperature: kelvin, or degrees Rankine in Fahrenheit decks.
    e.referenceTemperature = r.readNumber() * (f ? 5.0 / 9.0 : 1.0);
    e.c1 = r.readNumber() * perDegreeFactor(r.units);
    e.c2 = r.readNumber() * perDegreeFactor(r.units) * perDegreeFactor(r.units);
    bool PvtRegion::*flag = &PvtRegion::waterDensityT;
    DensityTemperatureCoefficients PvtRegion::*member = &PvtRegion::waterExpansion;
    if (name == "OILDENT") {
        flag = &PvtRegion::oilDensityT;
        member = &PvtRegion::oilExpansion;
    } else if (name == "GASDENT") {
        flag = &PvtRegion::gasDensityT;
        member = &PvtRegion::gasExpansion;
    }
    for (PvtRegion* region : targetRegions(r, -1)) {
        region->*flag = true;
        region->*member = e;
    }
}

// *WATVISCT, *OILVISCT, *GASVISCT [n]: rows T viscosity.
void readViscosityTable(Reader& r, const std::string& name) {
    const std::int32_t index = readRegionOnLine(r);
    const auto columns = temperatureRows(r, name, 2, "*" + name + " rows: temperature viscosity");
    XYTable PvtRegion::*member = name == "OILVISCT"   ? &PvtRegion::oilViscosityT
                                 : name == "GASVISCT" ? &PvtRegion::gasViscosityT
                                                      : &PvtRegion::waterViscosityT;
    XYTable& table = pvtRegion(r, index).*member;
    table.x = columns[0];
    table.y = scaled(columns[1], r.units.viscosity);
}

// *WATDENS *CORR rho0 p0 T0 cp ct1 ct2 cpt, or *WATDENS *STARSINT cmm Tcrit x.
void readWaterDensityModel(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const std::string word = r.readWord();
    const UnitSystem& u = r.units;
    const double perDegree = perDegreeFactor(u);
    std::int32_t model = 0;
    std::array<double, 7> corr{};
    double molarTerm = 0.0;
    double tCrit = 0.0;
    if (word == "CORR") {
        const std::vector<double> v = r.readValues(7);
        corr = {v[0] * u.density,
                v[1] * u.pressure,
                u.temperatureToKelvin(v[2]),
                v[3] * u.compressibility,
                v[4] * perDegree,
                v[5] * perDegree * perDegree,
                v[6] * u.compressibility * perDegree};
        if (!(corr[0] > 0.0)) failAt(r, at, "*WATDENS *CORR: rho0 must be > 0");
        model = 2;
    } else if (word == "STARSINT") {
        const double cmm = r.readNumber() * (u.kind == UnitSystem::Field ? 0.001 : 1.0);  // kg/mol
        tCrit = u.temperatureToKelvin(r.readNumber());
        const double x = r.readNumber();  // psi or kPa whatever the unit system
        if (!(cmm > 0.0 && tCrit > 300.0)) failAt(r, at, "*WATDENS *STARSINT: cmm > 0 and Tcrit expected");
        corr[3] = u.fahrenheit ? (3.15e-6 - (x - 14.7) * 5.119e-11) / kPascalsPerPsi
                               : (4.57e-7 - (x - 101.325) * 1.076823e-12) / kPascalsPerKilopascal;
        molarTerm = 17888.88 * cmm;
        model = 1;
    } else {
        failAt(r, at, "*WATDENS expects *STARSINT or *CORR");
    }
    std::vector<PvtRegion>& regions = r.caseSpec.fluid.pvtRegions;
    if (regions.empty()) regions.push_back(defaultPvtRegion());
    std::vector<PvtRegion*> targets;
    for (PvtRegion& region : regions) targets.push_back(&region);
    targets.push_back(&r.modelScratch.regionTemplate);
    for (PvtRegion* region : targets) {
        region->waterDensityModel = model;
        if (model == 2) {
            region->waterDensityCorr = corr;
        } else {
            region->waterDensityCorr[3] = corr[3];
            region->criticalDensityTerm = molarTerm;
            region->criticalTemperature = tCrit;
        }
    }
}

// *STEAMVISC [n] *STARSDEF | *POWER a b
void readSteamViscosity(Reader& r, const std::string& /*name*/) {
    const std::int32_t index = readRegionOnLine(r);
    const std::uint64_t at = r.cursor;
    const std::string word = r.readWord();
    PvtRegion& region = builtInRegion(r, index);
    if (word == "STARSDEF") {
        region.steamViscosityModel = 1;
    } else if (word == "POWER") {
        const double a = r.readNumber();
        const double b = r.readNumber();
        if (!(a > 0.0 && b >= 0.0)) failAt(r, at, "*STEAMVISC *POWER: a > 0, b >= 0");
        region.steamViscosityModel = 2;
        region.steamViscosityB = b;
        // a in cP per degree^b of the deck's absolute scale.
        region.steamViscosityA = a * 0.001 * (r.units.fahrenheit ? std::pow(1.8, b) : 1.0);
    } else {
        failAt(r, at, "*STEAMVISC expects *STARSDEF or *POWER");
    }
}

// *HLOSSPROP { *OVERBUR | *UNDERBUR capacity conductivity } ...
void readHeatLossProperties(Reader& r, const std::string& /*name*/) {
    CaseSpec& c = r.caseSpec;
    bool any = false;
    while (!r.atEnd()) {
        const std::string side = keywordOf(r.tokens[r.cursor]);
        if (side != "OVERBUR" && side != "UNDERBUR") break;
        ++r.cursor;
        const double capacity = r.readNumber() * heatCapacityFactor(r.units);
        const double conductivity = r.readNumber() * thermalConductivityFactor(r.units);
        if (!(capacity > 0.0) || !(conductivity > 0.0))
            r.fail("*HLOSSPROP: heat capacity and conductivity must be > 0");
        (side == "OVERBUR" ? c.overburdenHeatCapacity : c.underburdenHeatCapacity) = capacity;
        (side == "OVERBUR" ? c.overburdenConductivity : c.underburdenConductivity) = conductivity;
        any = true;
    }
    if (!any)
        r.fail(
            "*HLOSSPROP expects *OVERBUR and/or *UNDERBUR followed by volumetric heat capacity and "
            "conductivity");
}

void readHeatLossTemperature(Reader& r, const std::string& /*name*/) {
    r.caseSpec.heatLossTemperature = r.units.temperatureToKelvin(r.readNumber());
}

void readHeatLossTemperatureDifference(Reader& r, const std::string& /*name*/) {
    const double d = r.readNumber();
    if (d < 0.0) r.fail("*HLOSSTDIFF must be >= 0");
    r.caseSpec.heatLossTempDiff = r.units.temperatureDifferenceToKelvin(d);
}

void readReservoirTemperature(Reader& r, const std::string& /*name*/) {
    r.caseSpec.init.temperature = r.units.temperatureToKelvin(r.readNumber());
}

// *TEMPVD rows depth T; a second *TEMPVD continues the list below the last depth.
void readTemperatureDepthTable(Reader& r, const std::string& /*name*/) {
    InitSpec& init = r.caseSpec.init;
    const std::uint64_t start = r.cursor;
    const std::vector<std::vector<double>> rows = r.readRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() != 2) failAt(r, rowStart(r, start, i), "*TEMPVD rows: depth temperature");
        const double depth = rows[i][0] * r.units.length;
        if (!init.tempvdDepths.empty() && !(depth > init.tempvdDepths.back()))
            failAt(r, rowStart(r, start, i), "*TEMPVD depths must increase");
        init.tempvdDepths.push_back(depth);
        init.tempvdTemperatures.push_back(r.units.temperatureToKelvin(rows[i][1]));
    }
    if (init.tempvdDepths.empty()) r.fail("*TEMPVD needs at least one row");
}

}  // namespace

// Thermal keywords of the black-oil, oil-water and steam models.
const KeywordTable& thermalKeywords() {
    static const KeywordTable table{
        {"SPECHEAT", readSpecificHeats, "[n], then rows T cv_oil cv_water cv_gas", "",
         "Specific heats against temperature: rows T, cv_oil, cv_water, cv_gas.",
         "*SPECHEAT\n  60.0 0.5 1.0 0.25\n  600.0 0.6 1.1 0.3\n", 59},
        {"WATDENT", readDensityExpansion, "T_ref c1 c2", "",
         "Thermal expansion of the water density: reference temperature (absolute), c1, c2.",
         "*WATDENT 520.0 3.0E-4 0.0\n", 61},
        {"OILDENT", readDensityExpansion, "T_ref c1 c2", "",
         "Thermal expansion of the oil density: reference temperature (absolute), c1, c2.",
         "*OILDENT 520.0 4.0E-4 0.0\n", 62},
        {"GASDENT", readDensityExpansion},
        {"WATVISCT", readViscosityTable, "[n], then rows T viscosity", "",
         "Water viscosity against temperature table: T, viscosity [cP].",
         "*WATVISCT\n  100.0 0.7\n  500.0 0.1\n", 64},
        {"OILVISCT", readViscosityTable, "[n], then rows T viscosity", "",
         "Oil viscosity against temperature table: T, viscosity [cP].",
         "*OILVISCT\n  100.0 1000.0\n  500.0 5.0\n", 63},
        {"GASVISCT", readViscosityTable},
        {"WATDENS", readWaterDensityModel},
        {"STEAMVISC", readSteamViscosity},
    };
    return table;
}

namespace {

// The heat loss to the over- and underburden.
const KeywordTable& heatLossKeywords() {
    static const KeywordTable table{
        {"HLOSSPROP", readHeatLossProperties, "*OVERBUR | *UNDERBUR heat-capacity conductivity, repeated", "",
         "Heat loss to the over- and underburden: *OVERBUR / *UNDERBUR heat capacity and conductivity.",
         "*HLOSSPROP *OVERBUR 35.0 24.0 *UNDERBUR 35.0 24.0\n", 33},
        {"HLOSST", readHeatLossTemperature, "T", "temperature",
         "Far-field temperature of the heat-loss model [F | C].", "*HLOSST 100.0\n", 34},
        {"HLOSSTDIFF", readHeatLossTemperatureDifference},
    };
    return table;
}

}  // namespace

bool isHeatLossKeyword(std::string_view name) {
    return heatLossKeywords().count(name) != 0;
}

// The energy equation, the rock's heat capacity and the heat loss: read alike by the K-value thermal
// model.
const KeywordTable& energyBalanceKeywords() {
    static const KeywordTable table = [] {
        KeywordTable t{
            startsLine({"THERMAL", readThermalSwitch, "none", "",
                        "Solve the energy equation (temperature as an unknown).", "*THERMAL\n", 58}),
            {"SPECROCK", readRockHeat, "[n], then rows T cv_rock", "",
             "Rock heat capacity table: temperature and volumetric heat capacity.",
             "*SPECROCK\n  60.0 35.0\n  600.0 40.0\n", 60},
        };
        for (const KeywordEntry& entry : heatLossKeywords()) t.emplace(entry);
        return t;
    }();
    return table;
}

// The reservoir temperature of every model.
const KeywordTable& reservoirTemperatureKeywords() {
    static const KeywordTable table{
        {"TRES", readReservoirTemperature, "T", "temperature",
         "Reservoir temperature of an isothermal case [F | C].", "*TRES 160.0\n", 52},
        {"TEMPVD", readTemperatureDepthTable, "rows depth T", "",
         "Initial temperature against depth table: depth, temperature.",
         "*TEMPVD\n  8000.0 150.0\n  9000.0 170.0\n", 131},
    };
    return table;
}

}  // namespace zan::deckread

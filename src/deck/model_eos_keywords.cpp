// Equation-of-state and CO2-storage input of the component section: the component list with its
// critical properties and interaction coefficients, the viscosity correlation, surface conditions,
// and the brine and solubility options of CO2 storage. Values are converted to SI where a unit is
// stated; the completeness of the component data is checked, and the input of both families
// completed, when the deck ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/number_text.hpp"
#include "core/units.hpp"
#include "deck/family_steps.hpp"
#include "deck/keyword_table.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/token.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

namespace {

// More components than the equation of state handles are refused before anything is allocated.
constexpr std::int32_t kMaxEosComponents = 64;

constexpr double kAtmosphere = kStandardAtmosphere;  // Pa per atm
constexpr double kPerMille = 0.001;                  // L to m3, g to kg
constexpr double kNaClMolarMass = 0.05844;           // kg/mol
constexpr double kCm2PerSecond = 1e-4;               // cm2/s to m2/s

std::vector<EosComponent>& components(Reader& r) {
    return r.caseSpec.fluid.eos.components;
}

std::size_t componentCount(Reader& r) {
    return components(r).size();
}

// The n values of a per-component keyword; fails "*NAME before *NC" while there are no components.
std::vector<double> readPerComponent(Reader& r, const std::string& name, std::size_t perComponent = 1) {
    const std::size_t n = componentCount(r);
    if (n == 0) failAt(r, keywordIndex(r), "*" + name + " before *NC");
    return r.readValues(n * perComponent);
}

// ---- Components ---------------------------------------------------------------------------------

// *NC n [m]: resizes the component list; a second integer on the same line is read and not used.
void readNc(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const std::int32_t n = r.readInt();
    if (n < 0 || n > kMaxEosComponents)
        failAt(r, at, "*NC must be 0.." + std::to_string(kMaxEosComponents) + " components");
    components(r).resize(static_cast<std::size_t>(n));
    if (r.atNumber() && onPreviousLine(r)) r.readInt();
}

// *COMPNAME: one token per component, whatever it is: quoted names as written, others upper-cased;
// a name given twice is refused at its second mention (each component's arrays go by its name).
void readCompName(Reader& r, const std::string& /*name*/) {
    std::vector<EosComponent>& list = components(r);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint64_t index = r.cursor;
        list[i].name = r.next().text;
        for (std::size_t j = 0; j < i; ++j)
            if (list[j].name == list[i].name)
                failAt(r, index, "*COMPNAME: " + quotedExcerpt(list[i].name) + " is given twice");
    }
}

// One member of every component, times the keyword's unit factor.
void readComponentColumn(Reader& r, const std::string& name);

struct ComponentColumn {
    KeywordEntry row;  // read by readComponentColumn
    double EosComponent::*member;
    double factor;
};

constexpr ComponentColumn kComponentColumns[] = {
    {{"TCRIT", readComponentColumn, "one value per component", "temperature",
      "Critical temperatures of the components [K].", "*TCRIT 190.6 425.2 617.7\n", 46},
     &EosComponent::tc,
     1.0},
    {{"PCRIT", readComponentColumn, "one value per component", "pressure",
      "Critical pressures of the components [atm].", "*PCRIT 45.4 37.5 20.8\n", 47},
     &EosComponent::pc,
     kAtmosphere},
    {{"VCRIT", readComponentColumn, "one value per component", "molar volume",
      "Critical volumes of the components [m3/kmol].", "*VCRIT 0.099 0.255 0.603\n", 48},
     &EosComponent::vc,
     kPerMille},
    {{"AC", readComponentColumn, "one value per component", "", "Acentric factors of the components.",
      "*AC 0.008 0.193 0.49\n", 49},
     &EosComponent::acentric,
     1.0},
    {{"MW", readComponentColumn, "one value per component", "molar mass",
      "Molecular weights of the components [g/mol].", "*MW 16.04 58.12 142.29\n", 50},
     &EosComponent::molarMass,
     kPerMille},
    {{"VSHIFT", readComponentColumn}, &EosComponent::volumeShift, 1.0},
    {{"OMEGA", readComponentColumn}, &EosComponent::omegaA, 1.0},
    {{"OMEGB", readComponentColumn}, &EosComponent::omegaB, 1.0},
};

// The critical properties, acentric factors and molar masses are checked at their tokens: a critical
// pressure of 1e-300 or a molar mass of 0 would fail in the equation of state without a line.
bool hasValueRange(const std::string& name) {
    return name == "TCRIT" || name == "PCRIT" || name == "VCRIT" || name == "AC" || name == "MW";
}

void readComponentColumn(Reader& r, const std::string& name) {
    const std::uint64_t first = r.cursor;
    const std::vector<double> values = readPerComponent(r, name);
    for (const ComponentColumn& column : kComponentColumns) {
        if (name != column.row.name) continue;
        std::vector<EosComponent>& list = components(r);
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].*column.member = values[i] * column.factor;
            if (hasValueRange(name))
                checkValueRange(r, name, values[i] * column.factor, column.factor,
                                valueTokenIndex(r, first, i));
        }
    }
}

// *BIN: the lower triangle row by row (row i holds columns 1..i-1), stored symmetrically.
void readBin(Reader& r, const std::string& name) {
    const std::size_t n = componentCount(r);
    if (n == 0) failAt(r, keywordIndex(r), "*" + name + " before *NC");
    std::vector<double>& bic = r.caseSpec.fluid.eos.bic;
    bic.assign(n * n, 0.0);
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const double k = r.readNumber();
            bic[i * n + j] = k;
            bic[j * n + i] = k;
        }
    }
}

// Per-component keywords this build reads and does not use.
void readUnusedPerComponent(Reader& r, const std::string& name) {
    readPerComponent(r, name);
}

void readEnthalpyCoefficients(Reader& r, const std::string& name) {
    readPerComponent(r, name, 6);
}

// ---- Viscosity and parachors --------------------------------------------------------------------

void readViscor(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const std::string word = r.readWord();
    if (word == "HZYT") {
        r.caseSpec.fluid.eos.hzytViscosity = true;
    } else if (word == "LBC") {
        r.caseSpec.fluid.eos.hzytViscosity = false;
    } else {
        failAt(r, at, "*VISCOR " + word + " not supported (LBC / HZYT only)");
    }
}

void readViscoeff(Reader& r, const std::string& /*name*/) {
    for (double& c : r.caseSpec.fluid.eos.lbcCoefficients) c = r.readNumber();
}

void readMixVc(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const double v = r.readNumber();
    if (!(v > 0.0)) failAt(r, at, "*MIXVC must be > 0");
    r.caseSpec.fluid.eos.mixVc = v;
}

void readVisVc(Reader& r, const std::string& name) {
    std::vector<double> values = readPerComponent(r, name);
    for (double& v : values) v *= kPerMille;
    r.caseSpec.fluid.eos.viscosityVc = std::move(values);
}

void readParachors(Reader& r, const std::string& name) {
    const std::uint64_t at = r.cursor;
    const std::vector<double> values = readPerComponent(r, name);
    if (std::any_of(values.begin(), values.end(), [](double v) { return !(v > 0.0); }))
        failAt(r, at, "*PCHOR: parachors must be > 0");
    r.caseSpec.fluid.eos.parachors = values;
}

// ---- Surface conditions -------------------------------------------------------------------------

void readPsurf(Reader& r, const std::string& /*name*/) {
    r.caseSpec.fluid.eos.surfacePressure = r.readNumber() * r.units.pressure;
}

// *TSURF: the surface temperature of the fluid and of the wellbore input of the run section.
void readTsurf(Reader& r, const std::string& /*name*/) {
    const double t = r.units.temperatureToKelvin(r.readNumber());
    r.caseSpec.fluid.eos.surfaceTemperature = t;
    r.runControls.surfaceTemperature = t;
}

void readAqueousDensity(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const std::string word = r.readWord();
    if (word != "LINEAR")
        warnAt(r, at, "*AQUEOUS-DENSITY *" + word + ": constant-compressibility water density used");
}

// ---- CO2 storage --------------------------------------------------------------------------------

// *SALINITY m: NaCl molality (mol/kg water) stored as the NaCl mass fraction of the brine.
void readSalinity(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const double m = r.readNumber();
    if (!(m >= 0.0)) failAt(r, at, "*SALINITY must be >= 0");
    r.caseSpec.fluid.salinity = m > 0.0 ? 1.0 / (1.0 / (m * kNaClMolarMass) + 1.0) : 0.0;
}

void readOnOff(Reader& r, const std::string& name) {
    const std::uint64_t at = r.cursor;
    const std::string word = r.readWord();
    if (word != "ON" && word != "OFF") failAt(r, at, "*" + name + " expects *ON or *OFF");
    FluidSpec& fluid = r.caseSpec.fluid;
    (name == "CO2SOL" ? fluid.co2Sol : fluid.h2oVap) = word == "ON";
}

// Position of `word` in `choices`, or -1.
std::int32_t choiceOf(const std::string& word, const std::vector<std::string>& choices) {
    const auto it = std::find(choices.begin(), choices.end(), word);
    return it == choices.end() ? -1 : static_cast<std::int32_t>(it - choices.begin());
}

// *THCO2MIX salt liquid gas: all three words are read first, then each is stored before the next
// is tested.
void readThco2Mix(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const std::string salt = r.readWord();
    const std::string liquid = r.readWord();
    const std::string gas = r.readWord();
    FluidSpec& fluid = r.caseSpec.fluid;
    const std::int32_t saltTerm = choiceOf(salt, {"NONE", "MICHAELIDES"});
    if (saltTerm < 0) failAt(r, at, "*THCO2MIX salt: NONE | MICHAELIDES");
    fluid.thco2Salt = saltTerm;
    const std::int32_t liquidTerm = choiceOf(liquid, {"NONE", "IDEAL", "DUANSUN"});
    if (liquidTerm < 0) failAt(r, at + 1, "*THCO2MIX liquid: NONE | IDEAL | DUANSUN");
    fluid.thco2Liquid = static_cast<Co2LiquidMixing>(liquidTerm);
    const std::int32_t gasTerm = choiceOf(gas, {"NONE", "IDEAL"});
    if (gasTerm < 0) failAt(r, at + 2, "*THCO2MIX gas: NONE | IDEAL");
    fluid.thco2Gas = gasTerm;
}

void readActCo2s(Reader& r, const std::string& /*name*/) {
    const std::uint64_t at = r.cursor;
    const std::int32_t k = r.readInt();
    if (k < 1 || k > 3) failAt(r, at, "*ACTCO2S must be 1, 2 or 3");
    r.caseSpec.fluid.actCo2s = k;
}

// *DIFFUSION phase c [phase c ...], c in cm2/s; the first token that is not a phase keyword ends
// the list and is left for the next keyword.
void readDiffusion(Reader& r, const std::string& /*name*/) {
    FluidSpec& fluid = r.caseSpec.fluid;
    std::size_t pairs = 0;
    while (!r.atEnd()) {
        const std::string phase = keywordOf(r.tokens[r.cursor]);
        double* target = phase == "WATER" ? &fluid.diffusionWater
                         : phase == "OIL" ? &fluid.diffusionOil
                         : phase == "GAS" ? &fluid.diffusionGas
                                          : nullptr;
        if (target == nullptr) break;
        ++r.cursor;
        const std::uint64_t at = r.cursor;
        const double c = r.readNumber();
        if (!(c >= 0.0)) failAt(r, at, "*DIFFUSION coefficients must be >= 0");
        *target = c * kCm2PerSecond;
        ++pairs;
    }
    if (pairs == 0)
        failAt(r, keywordIndex(r),
               "*DIFFUSION expects *WATER, *OIL or *GAS followed by a coefficient [cm2/s]");
}

}  // namespace

const KeywordTable& equationOfStateKeywords() {
    static const KeywordTable table = [] {
        KeywordTable t{
            {"NC", readNc, "n [m]", "", "Number of components of the compositional (EOS) model.", "*NC 3\n",
             44},
            {"COMPNAME", readCompName, "one name per component", "", "Component names, one per component.",
             "*COMPNAME 'C1' 'C4' 'C10'\n", 45},
            {"BIN", readBin, "lower triangle: row i holds i-1 values", "",
             "Binary interaction coefficients, lower triangle row by row.", "*BIN\n  0.0\n  0.0 0.0\n", 51},
            {"TB", readUnusedPerComponent},
            {"HCFLAG", readUnusedPerComponent},
            {"HEATING_VALUES", readUnusedPerComponent},
            {"ENTHCOEF", readEnthalpyCoefficients},
            {"VISCOR", readViscor},
            {"VISCOEFF", readViscoeff},
            {"MIXVC", readMixVc},
            {"VISVC", readVisVc},
            {"PCHOR", readParachors},
            {"PSURF", readPsurf},
            {"TSURF", readTsurf},
            {"AQUEOUS-DENSITY", readAqueousDensity},
            {"SALINITY", readSalinity, "m", "",
             "Brine salinity of the CO2-storage model: NaCl molality [mol/kg water].", "*SALINITY 0.1\n", 54},
            {"CO2SOL", readOnOff, "*ON | *OFF", "",
             "CO2 dissolves in the brine (CO2 storage); *OFF switches it off.", "*CO2SOL *ON\n", 55},
            {"H2OVAP", readOnOff, "*ON | *OFF", "", "Water vaporises into the CO2-rich phase (CO2 storage).",
             "*H2OVAP *ON\n", 56},
            {"THCO2MIX", readThco2Mix},
            {"ACTCO2S", readActCo2s},
            {"DIFFUSION", readDiffusion, "*WATER | *OIL | *GAS c, repeated", "diffusivity",
             "Molecular diffusion coefficient per phase: *WATER, *OIL, *GAS [cm2/s].",
             "*DIFFUSION *WATER 1.0E-5\n", 57},
        };
        for (const ComponentColumn& column : kComponentColumns) t.emplace(column.row);
        return t;
    }();
    return table;
}

namespace {

// *SG is component data only while the deck is an equation-of-state deck.
const KeywordTable& eosOnlyKeywords() {
    static const KeywordTable table{{"SG", readUnusedPerComponent}};
    return table;
}

}  // namespace

bool readEquationOfStateOnlyKeyword(Reader& r, const std::string& name) {
    return dispatchKeyword(eosOnlyKeywords(), r, name);
}

// ---- End of the deck -----------------------------------------------------------------------------

void readEquationOfStateModelWord(Reader& r, const std::string& word, std::uint64_t /*at*/) {
    r.caseSpec.fluid.eos.kind = word == "PR"     ? EosKind::PengRobinson
                                : word == "PR78" ? EosKind::PengRobinson78
                                                 : EosKind::SoaveRedlichKwong;
}

// The component data checked as a whole, the water properties taken from the first PVT region, and
// the input that an isothermal model without aquifers or diffusion ignores.
void completeEquationOfState(Reader& r, const std::string& deckPath) {
    CaseSpec& c = r.caseSpec;
    FluidSpec& fluid = c.fluid;
    EosSpec& eos = fluid.eos;
    if (eos.components.empty()) failDeck(deckPath, ": compositional model without *NC/*COMPNAME");
    if (fluid.pvtRegions.empty()) fluid.pvtRegions.emplace_back();
    if (r.modelScratch.reservoirWaterDensity > 0.0)
        for (PvtRegion& region : fluid.pvtRegions)
            region.water.bwRef = region.waterDensity / r.modelScratch.reservoirWaterDensity;
    const PvtRegion& first = fluid.pvtRegions.front();
    eos.hasWater = eos.waterPresent;
    eos.waterRefPressure = first.water.refPressure;
    eos.waterFvf = first.water.bwRef;
    eos.waterCompressibility = first.water.compressibility;
    eos.waterViscosity = first.water.viscosityRef;
    eos.waterViscosibility = first.water.viscosibility;
    eos.waterDensity = first.waterDensity;
    try {
        eos.validate();
    } catch (const std::exception& e) {
        failDeck(deckPath, std::string(": ") + e.what());
    }
    // Single-phase cells are labelled oil or gas by the mixture critical temperature, which needs
    // every critical volume; without one the run would fail inside its first time step.
    for (const EosComponent& comp : eos.components)
        if (!(comp.vc > 0.0)) failDeck(deckPath, ": *VCRIT missing for component " + comp.name);
    // The compositional model is isothermal and has no aquifers or molecular diffusion.
    if (!c.grid.aquifers.empty())
        c.warnings.push_back(deckPath + ": *AQUIFER input is ignored by compositional models");
    if (c.overburdenHeatCapacity > 0.0 || c.overburdenConductivity > 0.0 || c.underburdenHeatCapacity > 0.0 ||
        c.underburdenConductivity > 0.0 || c.heatLossTemperature >= 0.0)
        c.warnings.push_back(deckPath +
                             ": heat-loss input (*HLOSSPROP, *HLOSST) is ignored by compositional models");
    if (fluid.diffusionWater > 0.0 || fluid.diffusionOil > 0.0 || fluid.diffusionGas > 0.0)
        c.warnings.push_back(deckPath + ": *DIFFUSION input is ignored by compositional models");
    // Water stays immobile in rock types that give no water table.
    for (SatTable& t : c.satTables)
        if (!hasWaterTable(t)) t.setSwt({0.0, 1.0}, {0.0, 0.0}, {1.0, 1.0}, {});
}

// The brine and CO2 options as the case's one CO2-brine region; both phases need their tables.
void completeCo2Brine(Reader& r, const std::string& deckPath) {
    CaseSpec& c = r.caseSpec;
    FluidSpec& fluid = c.fluid;
    Co2BrineRegion region;
    region.salinity = fluid.salinity;
    region.activityModel = fluid.actCo2s;
    region.dissolution = fluid.co2Sol;
    region.vaporisation = fluid.h2oVap;
    region.saltEnthalpy = fluid.thco2Salt != 0;
    region.liquidMixing = fluid.thco2Liquid;
    region.gasMixing = fluid.thco2Gas != 0;
    fluid.co2Regions.assign(1, region);
    if (fluid.pvtRegions.empty()) fluid.pvtRegions.emplace_back();
    for (const SatTable& t : c.satTables) {
        if (!hasWaterTable(t))
            failDeck(deckPath, ": *CO2STORE needs *SWT (Sw, krw, -, pc) for the brine phase");
        if (!t.hasGasTable) failDeck(deckPath, ": *CO2STORE needs *SGT (Sg, krg, -, pc) for the CO2 phase");
    }
}

}  // namespace zan::deckread

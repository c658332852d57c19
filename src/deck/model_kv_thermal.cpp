// Component keywords of *MODEL *KVTHERMAL and their conversion into the case's component records
// when the deck ends. The keywords only collect values in deck units; units, defaults and the
// checks between keywords are applied once, at the end of the deck.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/kv_kvalue.hpp"
#include "core/number_text.hpp"
#include "core/sat_table.hpp"
#include "core/units.hpp"
#include "core/unknown_layout.hpp"
#include "deck/family_steps.hpp"
#include "deck/keyword_table.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/section_tables.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

namespace {

// *COMPNAME: exactly ncomp names, whatever the tokens are.
void readComponentNames(Reader& r, const std::string& /*name*/) {
    ModelScratch& s = r.modelScratch;
    s.kvNames.clear();
    for (std::int32_t i = 0; i < s.kvComponentCount; ++i) {
        const Token t = r.next();
        if (t.quoted || t.text.empty() || t.text[0] != '*')
            s.kvNames.push_back(t.quoted ? t.raw : t.text);
        else
            s.kvNames.push_back(t.text.substr(1));
    }
}

// One of the per-component keywords: 1..ncomp values; missing components read 0.
void readComponentRow(Reader& r, const std::string& name) {
    ModelScratch& s = r.modelScratch;
    const auto count = static_cast<std::size_t>(s.kvComponentCount > 0 ? s.kvComponentCount : 0);
    const std::uint64_t keyword = keywordIndex(r);
    const std::uint64_t first = r.cursor;
    std::vector<double> row = r.readValueRow(count);
    if (row.empty() || row.size() > count)
        r.fail("*" + name + ": 1.." + std::to_string(count) + " values expected");
    // A critical temperature or pressure of 1e300 would fail in the water formulas without a
    // line; 0 stands for a value not given.
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == 0.0) continue;
        if (name == "TCRIT")
            checkValueRange(r, name, r.units.temperatureToKelvin(row[i]), 1.0, valueTokenIndex(r, first, i));
        else if (name == "PCRIT")
            checkValueRange(r, name, row[i] * r.units.pressure, r.units.pressure,
                            valueTokenIndex(r, first, i));
    }
    const Token& at = r.tokens[keyword];
    s.kvLocations[name] = at.file.str() + ":" + std::to_string(at.line);
    s.kvTable[name] = std::move(row);
}

// *PRSR, *TEMR, *PSURF, *TSURF: one number.
void readReferenceValue(Reader& r, const std::string& name) {
    r.modelScratch.kvTable[name] = {r.readNumber()};
}

// The i-th value of keyword `name`, 0 when absent or not given for that component.
double kvValue(const ModelScratch& s, const char* name, std::size_t i) {
    const auto it = s.kvTable.find(name);
    if (it == s.kvTable.end() || it->second.size() <= i) return 0.0;
    return it->second[i];
}

bool kvValueGiven(const ModelScratch& s, const char* name, std::size_t i) {
    return kvValue(s, name, i) != 0.0;
}

bool kvPresent(const ModelScratch& s, const char* name) {
    return s.kvTable.count(name) != 0;
}

// Unit factors of the component data.
struct KvFactors {
    double molarMass = 1.0;
    double energy = 1.0;
    double scale = 1.0;  // deck degrees per kelvin of a temperature difference
    double molarDensity = 1.0;
    double pressure = 1.0;
    double viscosity = 1.0;
    double density = 1.0;
    double reciprocalPressure = 1.0;
};

KvFactors kvFactors(const UnitSystem& u) {
    KvFactors f;
    if (u.kind == UnitSystem::Field) {
        f.molarMass = 0.001;
        f.energy = 2.326;
        f.scale = 1.8;
        f.molarDensity = 1e6 * kKilogramsPerPound / kCubicMetresPerThousandCubicFeet;  // lbmol/ft3, exact ft3
    }
    f.pressure = u.pressure;
    f.viscosity = u.viscosity;
    f.density = u.density;
    f.reciprocalPressure = u.compressibility;
    return f;
}

// The enthalpy basis and the heat data defaults of one component (`given` tells which heat data the
// deck gives); fails when the data cannot be combined.
void completeHeatData(const std::string& deckPath, const ModelScratch& s, std::size_t i, bool liquidGiven,
                      bool gasGiven, KvComponent& c) {
    const bool hvrGiven = kvValueGiven(s, "HVR", i);
    if (kvValueGiven(s, "HVAPR", i)) {
        c.enthalpyBasis = 2;
    } else if (gasGiven) {
        if (liquidGiven)
            failDeck(deckPath,
                     ": component " + quotedExcerpt(c.name) + ": *CPL and *CPG both given without *HVAPR");
        c.enthalpyBasis = 0;
    } else if (liquidGiven) {
        c.enthalpyBasis = 1;
    } else if (c.phaseKind == 0) {
        c.enthalpyBasis = 0;
        c.gasHeatCapacity = {34.49885, -0.01426, 4.7356e-05, -3.56759e-08, 9.35531e-12};
        if (!hvrGiven) {
            c.vaporisationCoefficient = 4820.0;
            c.vaporisationExponent = 0.38;
        }
    } else if (c.phaseKind == 1) {
        c.enthalpyBasis = 1;
        c.liquidHeatCapacity[0] = c.molarMass * 2093.4;
        if ((c.kv1 != 0.0 || c.kv2 != 0.0 || c.kv3 != 0.0) && !hvrGiven) {
            c.vaporisationCoefficient = c.molarMass * 1046.7;
            c.vaporisationExponent = 1.0;
        }
    } else {
        c.enthalpyBasis = 1;
        c.liquidHeatCapacity[0] = c.molarMass * 1046.7;
    }
    if (c.vaporisationCoefficient > 0.0 && !(c.criticalTemperature > 0.0)) {
        // A *TCRIT row that leaves the component's value at 0 is named by its line.
        const auto row = s.kvLocations.find("TCRIT");
        failDeck(row == s.kvLocations.end() ? deckPath : row->second,
                 ": component " + quotedExcerpt(c.name) + " needs *TCRIT (heat of vaporisation)");
    }
}

// A keyword of the K-value thermal input that this build reads (not one refused as not supported yet).
bool isKvThermalKeyword(const std::string& name) {
    const KeywordEntry* entry = kvThermalKeywords().find(name);
    return entry != nullptr && entry->handler != readNotSupportedYet;
}

// One end of the temperature or pressure range a case reaches, with what sets it.
struct RangeEnd {
    double value = 0.0;
    std::string what;
    bool set = false;
    void take(double v, const std::string& source, bool highest) {
        if (!std::isfinite(v)) return;
        if (!set || (highest ? v > value : v < value)) {
            value = v;
            what = source;
            set = true;
        }
    }
};

std::string formatValue(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// Why a gas phase can form in a K-value case, or empty when it cannot: a gaseous-only component,
// injected steam, or liquids that boil within the range of temperatures (initial and injection)
// and pressures (initial, injector and producer BHP limits; one atmosphere for a producer without
// a BHP minimum) the case reaches. With both liquids present the gas appears where the water's K
// plus the largest oleic K reaches 1 (the oil's composition can only lower its part); the
// K-value forms are monotone in T and convex in p, so the corners of the range are the test.
std::string gasPhaseReason(const CaseSpec& c, const std::vector<KvComponent>& components) {
    for (const KvComponent& k : components)
        if (k.phaseKind == 2) return "component " + quotedExcerpt(k.name) + " is gaseous only";
    RangeEnd tLow, tHigh, pLow, pHigh;
    const auto temperatures = [&](const InitSpec& init) {
        if (init.cellTemperature.empty()) {
            tLow.take(init.temperature, "the initial temperature", false);
            tHigh.take(init.temperature, "the initial temperature", true);
        }
        for (double t : init.cellTemperature) {
            tLow.take(t, "the initial temperature", false);
            tHigh.take(t, "the initial temperature", true);
        }
        for (double t : init.tempvdTemperatures) {
            tLow.take(t, "the initial temperature (*TEMPVD)", false);
            tHigh.take(t, "the initial temperature (*TEMPVD)", true);
        }
        for (double p : init.pressure) {
            pLow.take(p, "the initial pressure", false);
            pHigh.take(p, "the initial pressure", true);
        }
        if (init.pressure.empty() && init.refPressure > 0.0) {
            pLow.take(init.refPressure, "the reference pressure", false);
            pHigh.take(init.refPressure, "the reference pressure", true);
        }
    };
    temperatures(c.init);
    for (const InitSpec& region : c.init.regions) temperatures(region);
    for (const ReportStep& step : c.schedule) {
        for (const WellSpec& w : step.wells) {
            if (!w.typed) continue;
            if (w.injector) {
                if (w.steamQuality > 0.0) return "well " + quotedExcerpt(w.name) + " injects steam (*QUAL)";
                tLow.take(w.injectionTemperature,
                          "the injection temperature of well " + quotedExcerpt(w.name), false);
                tHigh.take(w.injectionTemperature,
                           "the injection temperature of well " + quotedExcerpt(w.name), true);
            }
            bool bhpLimit = false;
            for (const WellConstraint& con : w.constraints) {
                if (con.kind != WellControlType::Bhp || con.isMax != w.injector) continue;
                bhpLimit = true;
                const std::string what = "the BHP limit of well " + quotedExcerpt(w.name);
                pLow.take(con.value, what, false);
                pHigh.take(con.value, what, true);
            }
            if (!w.injector && !bhpLimit)
                pLow.take(kStandardAtmosphere,
                          "one atmosphere (well " + quotedExcerpt(w.name) + " has no *BHP minimum)", false);
        }
    }
    if (!tHigh.set || !pLow.set) return "";
    if (!pHigh.set) pHigh = pLow;
    const auto boiling = [&](double p, double T) {
        double water = 0.0;
        double oleic = 0.0;
        for (std::size_t i = 0; i < components.size(); ++i) {
            const KvComponent& k = components[i];
            const double K = kvComponentKValue(k, k.phaseKind == 0, p, T);
            if (k.phaseKind == 0)
                water = std::max(water, K);
            else
                oleic = std::max(oleic, K);
        }
        return water + oleic;
    };
    for (const RangeEnd* t : {&tHigh, &tLow})
        for (const RangeEnd* p : {&pLow, &pHigh}) {
            const double sum = boiling(p->value, t->value);
            if (sum >= 1.0)
                return "the liquids boil at " + formatValue(t->value) + " K (" + t->what + ") and " +
                       formatValue(p->value) + " Pa (" + p->what + "): K-values of water and oil sum to " +
                       formatValue(sum);
        }
    return "";
}
}  // namespace

// Component keywords of *MODEL *KVTHERMAL; the STARS-type reader shares the property rows. Keywords
// of the wider component vocabulary that no reader takes yet are refused as not supported yet.
const KeywordTable& kvThermalKeywords() {
    static const KeywordTable table{
        {"COMPNAME", readComponentNames},
        // The per-component rows.
        {"CMM", readComponentRow, "one value per component", "molar mass",
         "Molar masses of the K-value components [kg/mol].", "*CMM 0.018 0.5 0.016\n", 67},
        {"KV1", readComponentRow, "one value per component", "",
         "First coefficient of the K-value correlation of every component.", "*KV1 0 0 0\n", 68},
        {"KV2", readComponentRow},
        {"KV3", readComponentRow},
        {"KV4", readComponentRow, "one value per component", "",
         "Fourth coefficient of the K-value correlation of every component.", "*KV4 0 0 0\n", 69},
        {"KV5", readComponentRow, "one value per component", "",
         "Fifth coefficient of the K-value correlation of every component.", "*KV5 0 0 0\n", 70},
        {"MOLDEN", readComponentRow, "one value per component", "molar concentration",
         "Liquid molar densities of the components [mol/m3].", "*MOLDEN 55500 2000 0\n", 71},
        {"MASSDEN", readComponentRow, "one value per component", "density",
         "Liquid mass densities of the components [kg/m3].", "*MASSDEN 1000 950 0\n", 72},
        {"CP", readComponentRow, "one value per component", "compressibility",
         "Liquid compressibilities of the components [1/kPa].", "*CP 4.5E-7 7.0E-7 0\n", 73},
        {"CT1", readComponentRow, "one value per component", "thermal expansion",
         "Liquid thermal expansion coefficients of the components [1/C].", "*CT1 2.0E-4 6.0E-4 0\n", 74},
        {"CT2", readComponentRow},
        {"CPT", readComponentRow},
        {"AVISC", readComponentRow, "one value per component", "viscosity",
         "Liquid viscosity correlation coefficient A of the components [cP].", "*AVISC 0.0047 0.005 0\n", 75},
        {"BVISC", readComponentRow, "one value per component", "temperature",
         "Liquid viscosity correlation coefficient B of the components [K].", "*BVISC 1515 4000 0\n", 76},
        {"AVG", readComponentRow, "one value per component", "viscosity",
         "Gas viscosity correlation coefficient A of the components [cP].", "*AVG 1.0E-4 1.0E-4 1.0E-4\n",
         81},
        {"BVG", readComponentRow, "one value per component", "",
         "Gas viscosity correlation exponent B of the components.", "*BVG 1.0 1.0 1.0\n", 82},
        {"TCRIT", readComponentRow},
        {"PCRIT", readComponentRow},
        {"HVR", readComponentRow, "one value per component", "",
         "Vaporisation enthalpy coefficient of the components.", "*HVR 4.7E3 0 0\n", 79},
        {"EV", readComponentRow, "one value per component", "",
         "Vaporisation enthalpy exponent of the components.", "*EV 0.38 0.38 0.38\n", 80},
        {"HVAPR", readComponentRow},
        {"CPL1", readComponentRow, "one value per component", "molar heat capacity",
         "Liquid heat capacity coefficient of the components [J/(mol C)].", "*CPL1 75 500 0\n", 77},
        {"CPL2", readComponentRow},
        {"CPL3", readComponentRow},
        {"CPL4", readComponentRow},
        {"CPL5", readComponentRow},
        {"CPG1", readComponentRow, "one value per component", "molar heat capacity",
         "Gas heat capacity coefficient of the components [J/(mol C)].", "*CPG1 33 300 35\n", 78},
        {"CPG2", readComponentRow},
        {"CPG3", readComponentRow},
        {"CPG4", readComponentRow},
        {"CPG5", readComponentRow},
        // The single values.
        {"PRSR", readReferenceValue, "p", "pressure", "Reference pressure of the component properties [kPa].",
         "*PRSR 101.325\n", 83},
        {"TEMR", readReferenceValue, "T", "temperature",
         "Reference temperature of the component properties [C].", "*TEMR 25.0\n", 84},
        {"PSURF", readReferenceValue},
        {"TSURF", readReferenceValue},
        {"KVTHERMAL", readNotSupportedYet, "ncomp numy numx numw, after *MODEL", "",
         "K-value thermal model: ncomp, components in the gas, in the oil and the water (1).",
         "*MODEL *KVTHERMAL 3 3 2 1\n", 66, true},
        {"IRREV", readNotSupportedYet, "", "", "", "", 0, true},
        {"AW", readNotSupportedYet, "", "", "", "", 0, true},
    };
    return table;
}

// Fails on a keyword that is not one of the model's own: every component keyword reaches here.
bool readKvThermalComponentKeyword(Reader& r, const std::string& name) {
    if (!isKvThermalKeyword(name))
        failAt(r, keywordIndex(r), "keyword *" + name + " is not supported with *MODEL *KVTHERMAL");
    return dispatchKeyword(kvThermalKeywords(), r, name);
}

// The component records in SI with their defaults, the checks across keywords, the initial mass
// fractions and the injected streams; the case gets its energy equation and a default rock type.
void completeKvThermal(Reader& r, const std::string& deckPath) {
    const ModelScratch& s = r.modelScratch;
    CaseSpec& caseSpec = r.caseSpec;
    const UnitSystem& units = r.units;
    const InitialScratch& initialScratch = r.initialScratch;
    FluidSpec& fluid = caseSpec.fluid;
    KvComponentTable& table = fluid.kvThermal;
    if (units.kind == UnitSystem::Lab) failDeck(deckPath, ": *MODEL *KVTHERMAL: *INUNIT *LAB not supported");
    const auto ncomp = static_cast<std::size_t>(s.kvComponentCount > 0 ? s.kvComponentCount : 0);
    if (s.kvNames.size() != ncomp) failDeck(deckPath, ": *MODEL *KVTHERMAL needs *COMPNAME with ncomp names");

    const KvFactors f = kvFactors(units);
    const double b = f.scale;
    std::vector<KvComponent> components(ncomp);
    for (std::size_t i = 0; i < ncomp; ++i) {
        const auto v = [&](const char* name) { return kvValue(s, name, i); };
        const auto given = [&](const char* name) { return kvValueGiven(s, name, i); };
        KvComponent& c = components[i];
        c.name = s.kvNames[i];
        const auto index = static_cast<std::int32_t>(i);
        c.phaseKind = index < s.kvAqueousLimit ? 0 : index < s.kvOleicLimit ? 1 : 2;
        c.molarMass = v("CMM") * f.molarMass;
        if (c.molarMass == 0.0 && c.phaseKind == 0) c.molarMass = 0.01802;

        if (given("KV1") || given("KV2") || given("KV3")) {
            if (c.phaseKind == 2)
                failDeck(deckPath, ": *KV1..*KV3 given for gaseous-only component " + quotedExcerpt(c.name) +
                                       " (it would need to be oleic)");
            c.kv1 = v("KV1") * f.pressure;
            c.kv2 = v("KV2") / f.pressure;
            c.kv3 = v("KV3");
            c.kv4 = v("KV4") / b;
            c.kv5 = units.temperatureToKelvin(v("KV5"));
            if (!given("KV5") && c.kv4 != 0.0)
                r.warn("*KV5 is 0 (or not given) for component " + quotedExcerpt(c.name) +
                       ": 0 deck degrees (K = ... exp(KV4 / (T - KV5)); absolute zero is -273.15 C / -459.67 "
                       "F)");
        }

        if (given("MOLDEN"))
            c.molarDensity = v("MOLDEN") * f.molarDensity;
        else if (given("MASSDEN") && c.molarMass > 0.0)
            c.molarDensity = v("MASSDEN") * f.density / c.molarMass;

        c.compressibility = v("CP") * f.reciprocalPressure;
        c.expansion1 = v("CT1") * b;
        c.expansion2 = v("CT2") * b * b;
        c.pressureTemperatureCoefficient = v("CPT") * f.reciprocalPressure * b;
        c.liquidViscosityA = v("AVISC") * f.viscosity;
        c.liquidViscosityB = units.fahrenheit ? v("BVISC") * 5.0 / 9.0 : v("BVISC");
        c.gasViscosityB = v("BVG");
        c.gasViscosityA = v("AVG") * f.viscosity * std::pow(b, c.gasViscosityB);
        c.criticalTemperature = given("TCRIT") ? units.temperatureToKelvin(v("TCRIT")) : 0.0;
        c.criticalPressure = v("PCRIT") * f.pressure;

        bool liquidGiven = false;
        bool gasGiven = false;
        static const char* const kLiquid[5] = {"CPL1", "CPL2", "CPL3", "CPL4", "CPL5"};
        static const char* const kGas[5] = {"CPG1", "CPG2", "CPG3", "CPG4", "CPG5"};
        for (std::size_t k = 0; k < 5; ++k) {
            const double scale = f.energy * std::pow(b, static_cast<double>(k + 1));
            c.liquidHeatCapacity[k] = v(kLiquid[k]) * scale;
            c.gasHeatCapacity[k] = v(kGas[k]) * scale;
            liquidGiven = liquidGiven || given(kLiquid[k]);
            gasGiven = gasGiven || given(kGas[k]);
        }
        const double ev = given("EV") ? v("EV") : 0.38;
        c.vaporisationExponent = ev;
        c.referenceVaporisation = v("HVAPR") * f.energy;
        c.vaporisationCoefficient = v("HVR") * f.energy * std::pow(b, ev);
        completeHeatData(deckPath, s, i, liquidGiven, gasGiven, c);
    }
    table.components = std::move(components);

    // Reference and surface conditions.
    if (kvValue(s, "PRSR", 0) != 0.0) table.referencePressure = kvValue(s, "PRSR", 0) * f.pressure;
    if (kvPresent(s, "TEMR")) table.referenceTemperature = units.temperatureToKelvin(kvValue(s, "TEMR", 0));
    if (kvPresent(s, "PSURF")) table.surfacePressure = kvValue(s, "PSURF", 0) * f.pressure;
    if (kvPresent(s, "TSURF")) table.surfaceTemperature = units.temperatureToKelvin(kvValue(s, "TSURF", 0));

    // Initial phase compositions by component name.
    const auto byName = [&](const std::map<std::string, double>& input, std::vector<double>& out) {
        out.assign(ncomp, 0.0);
        for (const auto& [name, value] : input) {
            std::size_t k = 0;
            while (k < ncomp && table.components[k].name != name) ++k;
            if (k == ncomp)
                failDeck(deckPath, ": *MFRAC_OIL/*MFRAC_GAS: unknown component " + quotedExcerpt(name));
            out[k] = value;
        }
    };
    byName(initialScratch.kvOilMassFractionInput, table.oilMassFractions);
    byName(initialScratch.kvGasMassFractionInput, table.gasMassFractions);

    // Injected mole fractions become mass fractions. A stream without one fraction per component, or
    // whose mass sum is 0, cannot be converted and is refused.
    for (ReportStep& step : caseSpec.schedule) {
        for (WellSpec& well : step.wells) {
            if (!well.injector || well.injectedComposition.empty()) continue;
            const std::vector<double>& z = well.injectedComposition;
            if (z.size() < ncomp)
                failDeck(deckPath, ": injector " + quotedExcerpt(well.name) + ": *INCOMP needs " +
                                       std::to_string(ncomp) + " mole fractions, found " +
                                       std::to_string(z.size()));
            double sum = 0.0;
            for (std::size_t j = 0; j < ncomp; ++j) sum += table.components[j].molarMass * z[j];
            if (!(sum > 0.0) || !std::isfinite(sum))
                failDeck(deckPath, ": injector " + quotedExcerpt(well.name) +
                                       ": *INCOMP mole fractions weighted by the molar masses sum to 0");
            std::vector<double> w(ncomp);
            for (std::size_t j = 0; j < ncomp; ++j) w[j] = table.components[j].molarMass * z[j] / sum;
            well.injectedPhases = std::move(w);
        }
    }

    caseSpec.energyEquation = true;
    if (caseSpec.satTables.empty()) {
        caseSpec.satTables.emplace_back();
        caseSpec.satTables.back().oilModel = caseSpec.threePhaseOilModel;
    }
    // A gas phase without a gas-liquid table would flow with made-up relative permeabilities.
    for (std::size_t t = 0; t < caseSpec.satTables.size(); ++t) {
        if (caseSpec.satTables[t].hasGasTable) continue;
        const std::string reason = gasPhaseReason(caseSpec, table.components);
        if (!reason.empty())
            failDeck(deckPath, ": *MODEL *KVTHERMAL: *RPT " + std::to_string(t + 1) +
                                   " needs *SLT or *SGT (the gas phase's relative permeabilities): a gas "
                                   "phase can form, " +
                                   reason);
        break;
    }
    // The fluid takes its data from the component records; the case still carries one PVT region
    // for the code that reads the region list.
    if (fluid.pvtRegions.empty()) fluid.pvtRegions.emplace_back();
}

void readKvThermalCounts(Reader& r, const std::string& /*word*/, std::uint64_t at) {
    r.caseSpec.fluid.kvThermal.enabled = true;
    readComponentCounts(r);
    const std::int32_t ncomp = r.modelScratch.kvComponentCount, numy = r.modelScratch.kvFluidLimit,
                       numx = r.modelScratch.kvOleicLimit, numw = r.modelScratch.kvAqueousLimit;
    if (numw != 1) failAt(r, at, "*MODEL *KVTHERMAL: numw must be 1 (water)");
    if (!(numx >= 1 && numy >= numx && numy == ncomp))
        failAt(r, at, "*MODEL *KVTHERMAL: need ncomp = numy >= numx >= numw (no solids)");
    if (numy < kKvThermalMinComponents || numy > kKvThermalMaxComponents)
        failAt(r, at,
               "*MODEL *KVTHERMAL: " + std::to_string(kKvThermalMinComponents) + ".." +
                   std::to_string(kKvThermalMaxComponents) + " components supported in this build");
}

}  // namespace zan::deckread

// The end-of-deck build of a STARS-type case: the collected component, viscosity, K-value table,
// interpolation, adsorption and reaction input converted to SI and checked as a whole.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/deck_error.hpp"
#include "core/number_text.hpp"
#include "core/stars_mechanisms.hpp"
#include "deck/family_steps.hpp"
#include "deck/reader.hpp"
#include "deck/stars_input.hpp"

namespace zan::deckread {

namespace {

// Factors that depend only on the kind of the unit system.
struct StarsFactors {
    double molarDensity = 1.0;  // to mol/m3
    double molarEnergy = 1.0;   // to J/mol
    double interval = 1.0;      // deck temperature interval per kelvin
    double molarMass = 1.0;     // to kg/mol
};

StarsFactors starsFactors(const UnitSystem& u) {
    if (u.kind == UnitSystem::Field) return {16018.463373960138, 2.326, 1.8, 0.001};
    if (u.kind == UnitSystem::Lab) return {1000000.0, 1.0, 1.0, 0.001};
    return {};
}

class StarsBuild {
  public:
    StarsBuild(Reader& reader, const std::string& deckPath)
        : r_(reader),
          path_(deckPath),
          f_(starsFactors(reader.units)),
          n_(static_cast<std::size_t>(std::max(reader.modelScratch.kvComponentCount, 0))) {}

    void run();

  private:
    [[noreturn]] void fail(const std::string& message) const {
        throw DeckError(path_ + ": *MODEL *STARSCHEM: " + message);
    }
    double property(const std::string& keyword, std::size_t j) const {
        const auto it = r_.modelScratch.kvTable.find(keyword);
        if (it == r_.modelScratch.kvTable.end() || it->second.size() <= j) return 0.0;
        return it->second[j];
    }
    bool given(const std::string& keyword, std::size_t j) const { return property(keyword, j) != 0.0; }
    const std::string& name(std::size_t j) const { return r_.modelScratch.kvNames[j]; }
    // A component index read against an earlier *MODEL line must still name a component.
    std::size_t component(std::int32_t index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= n_)
            fail("component " + std::to_string(index + 1) + " is outside the " + std::to_string(n_) +
                 " components");
        return static_cast<std::size_t>(index);
    }

    void buildComponents();
    void buildConditions();
    void buildViscosityTypes();
    void buildKvTables();
    void buildMassFractions();
    chem::CompositionTable compositionTable(const std::vector<CompositionSubTable>& tables, double factor,
                                            const std::string& keyword) const;
    void buildInterpolation(chem::StarsMechanisms& m) const;
    void buildAdsorption(chem::StarsMechanisms& m) const;
    void buildReactions(chem::StarsMechanisms& m);
    void buildInjectedFractions() const;

    Reader& r_;
    const std::string& path_;
    StarsFactors f_;
    std::size_t n_;
    std::size_t viscosityTypeCount_ = 0;
};

void StarsBuild::buildComponents() {
    StarsChemSpec& s = r_.caseSpec.fluid.starsChem;
    const ModelScratch& ms = r_.modelScratch;
    const UnitSystem& u = r_.units;
    s.enabled = true;
    s.numy = ms.kvFluidLimit;
    s.numx = ms.kvOleicLimit;
    s.numw = ms.kvAqueousLimit;
    s.components.assign(n_, StarsComponent{});
    for (std::size_t j = 0; j < n_; ++j) {
        StarsComponent& c = s.components[j];
        const auto index = static_cast<std::int32_t>(j);
        c.name = name(j);
        if (index < s.numw)
            c.phaseClass = 0;
        else if (index < s.numx)
            c.phaseClass = 1;
        else if (index < s.numy)
            c.phaseClass = 2;
        else
            fail("solid components (ncomp > numy) need the thermal chemistry stage (not in this build)");

        c.molarMass = property("CMM", j) * f_.molarMass;
        if (c.molarMass == 0.0 && c.phaseClass == 0) c.molarMass = 0.01802;
        if (!(c.molarMass > 0.0)) fail("*CMM must be positive for component " + quotedExcerpt(c.name));

        if (property("KV1", j) != 0.0 || given("KV2", j) || given("KV3", j)) {
            if (c.phaseClass == 2)
                fail("*KV1..*KV3 given for gaseous-only component " + quotedExcerpt(c.name));
            c.kv1 = property("KV1", j) * u.pressure;
            c.kv2 = property("KV2", j) / u.pressure;
            c.kv3 = property("KV3", j);
            c.kv4 = property("KV4", j) / f_.interval;
            c.kv5 = u.temperatureToKelvin(property("KV5", j));
        }

        if (given("MOLDEN", j))
            c.molarDensity = property("MOLDEN", j) * f_.molarDensity;
        else if (given("MASSDEN", j))
            c.molarDensity = property("MASSDEN", j) * u.density / c.molarMass;
        if (c.phaseClass == 1 && !(c.molarDensity > 0.0))
            fail("oleic component " + quotedExcerpt(c.name) + " needs *MOLDEN or *MASSDEN");

        c.cp = property("CP", j) * u.compressibility;
        c.ct1 = property("CT1", j) * f_.interval;
        c.ct2 = property("CT2", j) * f_.interval * f_.interval;
        c.cpt = property("CPT", j) * u.compressibility * f_.interval;
    }
}

void StarsBuild::buildConditions() {
    StarsChemSpec& s = r_.caseSpec.fluid.starsChem;
    const auto& table = r_.modelScratch.kvTable;
    const UnitSystem& u = r_.units;
    const auto value = [&](const char* keyword, double& target, bool temperature) {
        const auto it = table.find(keyword);
        if (it == table.end() || it->second.empty()) return;
        target = temperature ? u.temperatureToKelvin(it->second.front()) : it->second.front() * u.pressure;
    };
    value("PRSR", s.referencePressure, false);
    value("TEMR", s.referenceTemperature, true);
    value("PSURF", s.surfacePressure, false);
    value("TSURF", s.surfaceTemperature, true);
}

void StarsBuild::buildViscosityTypes() {
    StarsChemSpec& s = r_.caseSpec.fluid.starsChem;
    std::map<std::int32_t, StarsViscosityInput>& inputs = r_.modelScratch.stars.viscosityInputs;
    const UnitSystem& u = r_.units;
    if (inputs.empty()) inputs[1];
    const std::int32_t count = inputs.rbegin()->first;
    for (std::int32_t k = 1; k <= count; ++k)
        if (inputs.count(k) == 0) fail("*VISCTYPE " + std::to_string(k) + " is missing (types must be 1..n)");
    viscosityTypeCount_ = static_cast<std::size_t>(count);
    s.viscosityTypes.assign(viscosityTypeCount_, StarsViscosityType{});
    for (std::int32_t k = 1; k <= count; ++k) {
        const StarsViscosityInput& in = inputs.at(k);
        StarsViscosityType& t = s.viscosityTypes[static_cast<std::size_t>(k) - 1];
        t.avisc.assign(n_, 0.0);
        t.bvisc.assign(n_, 0.0);
        t.avg.assign(n_, 0.0);
        t.bvg.assign(n_, 0.0);
        for (std::size_t j = 0; j < n_; ++j) {
            if (j < in.avisc.size()) t.avisc[j] = in.avisc[j] * u.viscosity;
            if (j < in.bvisc.size()) t.bvisc[j] = u.fahrenheit ? in.bvisc[j] * 5.0 / 9.0 : in.bvisc[j];
            if (j < in.bvg.size()) t.bvg[j] = in.bvg[j];
        }
        for (std::size_t j = 0; j < n_ && j < in.avg.size(); ++j)
            t.avg[j] = in.avg[j] * u.viscosity * std::pow(f_.interval, t.bvg[j]);
        for (const StarsViscosityTableInput& table : in.tables) {
            if (table.rows.size() < 2) fail("*VISCTABLE needs at least two temperatures");
            StarsViscosityTable out;
            out.pressure = table.pressure >= 0.0 ? table.pressure * u.pressure : 0.0;
            for (const std::vector<double>& row : table.rows) {
                out.temperatures.push_back(u.temperatureToKelvin(row.front()));
                std::vector<double> values(n_, 0.0);
                for (std::size_t j = 0; j < n_ && j + 1 < row.size(); ++j)
                    values[j] = row[j + 1] * u.viscosity;
                out.viscosities.push_back(std::move(values));
            }
            t.tables.push_back(std::move(out));
        }
        for (StarsViscosityMixing mixing : in.mixing) {
            if (mixing.phase == 2) mixing.phase = 0;
            if (!(mixing.xHigh > mixing.xLow)) fail("*VSMIXENDP: xhigh must exceed xlow");
            t.mixing.push_back(mixing);
        }
    }
}

void StarsBuild::buildKvTables() {
    StarsChemSpec& s = r_.caseSpec.fluid.starsChem;
    const UnitSystem& u = r_.units;
    for (const StarsKvInput& in : r_.modelScratch.stars.kvTableInputs) {
        const StarsComponent& kvComponent = s.components[component(in.component)];
        const std::string& componentName = kvComponent.name;
        if (kvComponent.phaseClass == 2)
            fail("*KVTABLE (liquid-liquid): component " + quotedExcerpt(componentName) +
                 " is not a liquid component");
        StarsKvTable t;
        t.component = in.component;
        t.pressureLow = in.limits[0] * u.pressure;
        t.pressureHigh = in.limits[1] * u.pressure;
        t.temperatureLow = u.temperatureToKelvin(in.limits[2]);
        t.temperatureHigh = u.temperatureToKelvin(in.limits[3]);
        if (!(t.pressureHigh > t.pressureLow) || !(t.temperatureHigh > t.temperatureLow))
            fail("*KVTABLIM limits are missing or not increasing");
        const auto& first = in.tables.front();
        for (const auto& table : in.tables)
            if (table.empty() || table.front().empty() || first.empty() || table.size() != first.size() ||
                table.front().size() != first.front().size())
                fail("*KVTABLE " + quotedExcerpt(componentName) + ": all tables need the same size");
        // Every row must be as long as the first, so that lookups never leave a row.
        for (const auto& table : in.tables)
            for (const std::vector<double>& row : table)
                if (row.size() != first.front().size())
                    fail("*KVTABLE " + quotedExcerpt(componentName) + ": all tables need the same size");
        if (in.keyed) {
            if (in.keyComponent < 0) fail("*KVTABLE *KEYCOMP needs *KVKEYCOMP");
            component(in.keyComponent);
            if (in.keyPhase < 0 || in.keyPhase > 2)
                fail(
                    "*KVKEYCOMP key phase: W, X / O or Y / G supported (implicit Z / RW / RO forms not yet)");
            t.keyComponent = in.keyComponent;
            t.keyPhase = in.keyPhase;
            const std::size_t m = in.tables.size();
            if (m == 1) {
                t.keyValues = {in.keyLow};
            } else {
                for (std::size_t i = 0; i < m; ++i)
                    t.keyValues.push_back(in.keyLow + (in.keyHigh - in.keyLow) * static_cast<double>(i) /
                                                          static_cast<double>(m - 1));
            }
        }
        t.tables = in.tables;
        s.kvTables.push_back(std::move(t));
    }
}

void StarsBuild::buildMassFractions() {
    StarsChemSpec& s = r_.caseSpec.fluid.starsChem;
    const auto& inputs = r_.initialScratch.starsMassFractionInput;
    std::vector<double>* targets[3] = {&s.waterMassFractions, &s.oilMassFractions, &s.gasMassFractions};
    for (std::size_t phase = 0; phase < 3; ++phase) {
        std::vector<double>& out = *targets[phase];
        out.assign(n_, 0.0);
        for (const auto& [component, value] : inputs[phase]) {
            const auto& names = r_.modelScratch.kvNames;
            const auto it = std::find(names.begin(), names.end(), component);
            if (it == names.end()) fail("*MFRAC_*: unknown component " + quotedExcerpt(component));
            out[static_cast<std::size_t>(it - names.begin())] = value;
        }
    }
}

chem::CompositionTable StarsBuild::compositionTable(const std::vector<CompositionSubTable>& tables,
                                                    double factor, const std::string& keyword) const {
    const StarsChemSpec& s = r_.caseSpec.fluid.starsChem;
    chem::CompositionTable out;
    for (const CompositionSubTable& sub : tables) {
        std::vector<double> compositions;
        std::vector<double> values;
        for (const std::vector<double>& row : sub.rows) {
            if (row.size() != 2) fail(keyword + " rows: composition and value");
            if (!compositions.empty() && !(row[0] > compositions.back()))
                fail(keyword + ": compositions must increase");
            compositions.push_back(row[0]);
            values.push_back(row[1] * factor);
        }
        out.compositions.push_back(std::move(compositions));
        out.values.push_back(std::move(values));
        if (sub.secondKind >= 0) {
            out.secondComponent = (sub.secondKind == 0 ? s.numw : sub.secondKind == 1 ? s.numx : s.numy) - 1;
            out.secondPhase = sub.secondKind;
            out.secondValues.push_back(sub.secondValue);
        }
    }
    for (std::size_t i = 1; i < out.secondValues.size(); ++i)
        if (!(out.secondValues[i] > out.secondValues[i - 1]))
            fail(keyword + ": second-component concentrations must increase");
    return out;
}

void StarsBuild::buildInterpolation(chem::StarsMechanisms& m) const {
    const std::vector<SatTable>& rockTables = r_.caseSpec.satTables;
    const std::size_t rocks = rockTables.size();
    m.interpolation.assign(rocks, chem::StarsInterpolation{});
    for (std::size_t i = 0; i < rocks; ++i) m.interpolationIndex.push_back(static_cast<std::int32_t>(i));
    for (const auto& [rock, in] : r_.rockFluidScratch.interpolationInputs) {
        const std::string rockText = std::to_string(rock + 1);
        if (rock < 0 || static_cast<std::size_t>(rock) >= rocks)
            fail("rock type " + rockText + " has no tables");
        chem::StarsInterpolation& out = m.interpolation[static_cast<std::size_t>(rock)];
        if (in.component >= 0) component(in.component);
        out.component = in.component;
        out.phase = in.phase;
        if (in.hasIftTable) {
            if (in.component < 0) fail("*IFTTABLE needs *INTCOMP");
            out.hasIftTable = true;
            out.iftTable = compositionTable(in.iftTables, 0.001, "*IFTTABLE");
            out.iftTable.logInterpolation = in.logInterpolation;
        }
        bool trapping = false;
        for (std::size_t i = 0; i < in.sets.size(); ++i) {
            const StarsInterpolationSetInput& set = in.sets[i];
            chem::StarsInterpolationSet s;
            if (set.tablesGiven)
                s.tables = set.tables;
            else if (i == 0)
                s.tables = rockTables[static_cast<std::size_t>(rock)];
            else
                fail("rock type " + rockText + " *KRINTRP " + std::to_string(i + 1) +
                     ": no *SWT / *SLT (and no *COPY)");
            s.dtrapw = set.dtrapwGiven || !set.dtrapnGiven ? set.dtrapw : set.dtrapn;
            s.dtrapn = set.dtrapnGiven || !set.dtrapwGiven ? set.dtrapn : set.dtrapw;
            s.wcrv = set.wcrv;
            s.ocrv = set.ocrv;
            s.gcrv = set.gcrv;
            trapping = trapping || set.dtrapwGiven || set.dtrapnGiven;
            out.sets.push_back(std::move(s));
        }
        out.active = out.sets.size() >= 2 && trapping;
        if (!out.active) continue;
        if (in.component < 0) fail("*KRINTRP interpolation needs *INTCOMP");
        for (std::size_t i = 1; i < out.sets.size(); ++i)
            if (out.sets[i].dtrapw < out.sets[i - 1].dtrapw || out.sets[i].dtrapn < out.sets[i - 1].dtrapn)
                fail("*DTRAPW / *DTRAPN must not decrease with the set number (rock type " + rockText + ")");
    }
}

void StarsBuild::buildAdsorption(chem::StarsMechanisms& m) const {
    for (const StarsAdsorptionInput& in : r_.modelScratch.stars.adsorptionInputs) {
        const std::string& componentName = name(component(in.component));
        chem::StarsAdsorption out;
        out.component = in.component;
        out.concentrationComponent = in.component;
        out.phase = in.phase;
        out.phaseBlock = in.phaseBlock;
        if (in.langmuir) {
            out.langmuir = true;
            out.tad1 = in.tad1 * f_.molarDensity;
            out.tad2 = in.tad2 * f_.molarDensity;
            out.tad3 = in.tad3;
            if (out.tad3 < 1e-15) fail("*ADSLANG tad3 must be >= 1e-15");
        } else {
            if (in.tables.empty())
                fail("*ADSCOMP " + quotedExcerpt(componentName) + " needs *ADSTABLE or *ADSLANG");
            out.table = compositionTable(in.tables, f_.molarDensity, "*ADSTABLE");
        }
        for (const chem::StarsAdsorptionRock& rock : in.rocks)
            out.rocks.push_back({rock.admaxt * f_.molarDensity, rock.adrt * f_.molarDensity,
                                 rock.porft > 0.0 ? rock.porft : 1.0, rock.rrft > 0.0 ? rock.rrft : 1.0});
        if (out.rocks.empty()) fail("*ADSCOMP " + quotedExcerpt(componentName) + " needs *ADMAXT");
        m.adsorption.push_back(std::move(out));
    }
    if (m.adsorption.size() > 8) fail("at most 8 adsorbing components");

    const auto type = r_.cellArrays.find("ADSTYPE");
    if (type == r_.cellArrays.end()) return;
    for (const double v : r_.kdirOrdered(type->second))
        m.adsorptionType.push_back(std::max(static_cast<std::int32_t>(std::round(v)) - 1, 0));
}

void StarsBuild::buildReactions(chem::StarsMechanisms& m) {
    const StarsChemSpec& s = r_.caseSpec.fluid.starsChem;
    for (const StarsReactionInput& in : r_.modelScratch.stars.reactionInputs) {
        chem::StarsReaction out;
        // A row not given counts as zeros, so every row has one entry per component.
        out.reactants = in.reactants;
        out.products = in.products;
        out.reactants.resize(n_, 0.0);
        out.products.resize(n_, 0.0);
        out.phases.assign(n_, 0);
        out.orders.assign(n_, 0.0);
        double orderSum = 0.0;
        double reactantMass = 0.0;
        double productMass = 0.0;
        for (std::size_t j = 0; j < n_; ++j) {
            const auto index = static_cast<std::int32_t>(j);
            const std::int32_t fallback = index < s.numw ? 1 : index < s.numx ? 2 : 3;
            const bool reactant = out.reactants[j] > 0.0;
            std::int32_t phase = 0;
            if (in.phases.empty())
                phase = reactant ? fallback : 0;
            else
                phase = static_cast<std::int32_t>(std::round(in.phases[j]));
            const double order = in.orders.empty() ? 1.0 : in.orders[j];
            if (reactant && phase == 0)
                fail("reaction reactant " + quotedExcerpt(name(j)) + " needs a *RPHASE");
            if (phase < 0 || phase > 3)
                fail("*RPHASE: 1 water, 2 oil, 3 gas (solid phase 4 needs the thermal chemistry stage)");
            out.phases[j] = phase;
            out.orders[j] = reactant ? order : 0.0;
            orderSum += out.orders[j];
            reactantMass += s.components[j].molarMass * out.reactants[j];
            productMass += s.components[j].molarMass * out.products[j];
        }
        if (std::fabs(reactantMass - productMass) > 0.001 * std::max(reactantMass, productMass)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "reaction is not mass-balanced: reactants %f, products %f g per reaction mole",
                          reactantMass * 1000.0, productMass * 1000.0);
            r_.warn(text);
        }
        out.rateConstant = in.freqfac * std::pow(1.0 / f_.molarDensity, orderSum - 1.0) / kSecondsPerDay;
        out.activationEnergy = in.eact * f_.molarEnergy;
        out.enthalpy = in.renth * f_.molarEnergy;
        m.reactions.push_back(std::move(out));
    }
}

// Injector mole fractions become mass fractions over the components.
void StarsBuild::buildInjectedFractions() const {
    const StarsChemSpec& s = r_.caseSpec.fluid.starsChem;
    for (ReportStep& step : r_.caseSpec.schedule)
        for (WellSpec& w : step.wells) {
            if (!w.injector || w.injectedComposition.empty()) continue;
            if (w.injectedComposition.size() < n_)
                fail("well " + quotedExcerpt(w.name) + ": *INCOMP gives " +
                     std::to_string(w.injectedComposition.size()) + " fractions for " + std::to_string(n_) +
                     " components");
            std::vector<double> mass(n_, 0.0);
            double sum = 0.0;
            for (std::size_t j = 0; j < n_; ++j) {
                mass[j] = s.components[j].molarMass * w.injectedComposition[j];
                sum += mass[j];
            }
            if (!(sum > 0.0) || !std::isfinite(sum))
                fail("well " + quotedExcerpt(w.name) + ": *INCOMP fractions weighted by molar mass sum to " +
                     std::to_string(sum));
            for (double& v : mass) v /= sum;
            w.injectedPhases = std::move(mass);
        }
}

void StarsBuild::run() {
    if (r_.modelScratch.kvNames.size() != n_) fail("*COMPNAME with ncomp names is required");
    buildComponents();
    buildConditions();
    buildViscosityTypes();
    buildKvTables();
    buildMassFractions();
    auto m = std::make_shared<chem::StarsMechanisms>();
    for (const StarsComponent& c : r_.caseSpec.fluid.starsChem.components)
        m->molarMasses.push_back(c.molarMass);
    buildInterpolation(*m);
    buildAdsorption(*m);
    buildReactions(*m);
    r_.caseSpec.fluid.starsMechanisms = std::move(m);
    buildInjectedFractions();
    std::vector<PvtRegion>& regions = r_.caseSpec.fluid.pvtRegions;
    if (regions.size() < viscosityTypeCount_) regions.resize(viscosityTypeCount_);
}

}  // namespace

void completeStarsComponents(Reader& r, const std::string& deckPath) {
    StarsBuild(r, deckPath).run();
}

}  // namespace zan::deckread

// Injection streams and well chemistry of the *RUN section: *INCOMP, *TINJW, *QUAL, *INJMOB, the
// flood concentrations *WPOLYMER, *WSURFACT, *WALKALIN, *WMEOR and the geochemical solution of
// water injectors, *GCINJSOL.
#include <cstdint>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/units.hpp"
#include "core/well_spec.hpp"
#include "deck/located.hpp"
#include "deck/reader.hpp"
#include "deck/run_control_keywords.hpp"
#include "deck/run_wells.hpp"
#include "deck/value_ranges.hpp"

namespace zan::deckread {

namespace {

// *INCOMP word [fractions]: the stream of the current wells.
void readIncomp(Reader& r, const std::string& keyword) {
    const std::string word = r.readWord();
    const ModelTraits& traits = modelTraits(r.caseSpec.fluid.modelKind);
    // A water, oil or gas stream needs its phase in the model, whatever the stream's form.
    Phase phase = Phase::Water;
    const bool phaseWord = phaseOfWord(word, phase);
    if (word == "GAS" && traits.deadOil)
        r.fail("*INCOMP *GAS in an *OILWATER / *STEAM model (steam: *INCOMP *WATER with *TINJW / *QUAL)");
    if (phaseWord) requirePhase(r, r.cursor - 1, phase, "*INCOMP *" + word);
    if (traits.injection == InjectionStream::Components) {
        const auto n = static_cast<std::size_t>(
            r.modelScratch.kvComponentCount > 0 ? r.modelScratch.kvComponentCount : 0);
        std::vector<double> fractions(n, 0.0);
        if (word != "WATER" || r.atNumber()) {
            fractions = r.readValues(n);
        } else if (n > 0) {
            fractions[0] = 1.0;  // *INCOMP *WATER alone: the first (water) component
        }
        double sum = 0.0;
        for (const double f : fractions) sum += f;
        if (!(sum > 0.0)) r.fail("*INCOMP: mole fractions must sum to > 0");
        for (WellSpec* well : requireCurrentWells(r, keyword)) {
            well->injectedComposition = fractions;
            well->injectedFluid = word;
            well->injectedPhases = {0.0};
        }
        return;
    }
    if (phaseWord) {
        const std::vector<double> phases = word == "WATER" ? std::vector<double>{1.0, 0.0, 0.0}
                                           : word == "OIL" ? std::vector<double>{0.0, 1.0, 0.0}
                                                           : std::vector<double>{0.0, 0.0, 1.0};
        for (WellSpec* well : requireCurrentWells(r, keyword)) {
            well->injectedPhases = phases;
            well->injectedFluid = word;
        }
        return;
    }
    if (word == "CYCLING") {
        if (traits.injection != InjectionStream::EquationOfState)
            r.fail("*INCOMP *CYCLING needs an EOS (*MODEL *PR/*SRK)");
        const std::int32_t line = previousTokenLine(r);
        while (onLine(r, line) && !r.atKeyword()) ++r.cursor;
        for (WellSpec* well : requireCurrentWells(r, keyword)) {
            well->injectedFluid = "CYCLING";
            well->injectedComposition.clear();
            well->injectedPhases = {0.0};
        }
        return;
    }
    if (word == "SOLVENT") {
        if (traits.injection != InjectionStream::EquationOfState)
            r.fail("*INCOMP *SOLVENT needs an EOS (*MODEL *PR/*SRK)");
        const std::vector<double> values = r.readValues(r.caseSpec.fluid.eos.components.size());
        for (WellSpec* well : requireCurrentWells(r, keyword)) {
            well->injectedComposition = values;
            well->injectedFluid = "SOLVENT";
            well->injectedPhases = {0.0};
        }
        return;
    }
    --r.cursor;
    r.fail("*INCOMP " + word + " not supported for this model");
}

// *TINJW temperature
void readTinjw(Reader& r, const std::string& keyword) {
    const double t = r.units.temperatureToKelvin(r.readNumber());
    for (WellSpec* well : requireCurrentWells(r, keyword)) well->injectionTemperature = t;
}

// *QUAL quality
void readQual(Reader& r, const std::string& keyword) {
    const double q = r.readNumber();
    if (!(q >= 0.0 && q <= 1.0)) r.fail("*QUAL must be in [0, 1]");
    for (WellSpec* well : requireCurrentWells(r, keyword)) well->steamQuality = q;
}

// *INJMOB *FLUID | *TOTAL
void readInjmob(Reader& r, const std::string& keyword) {
    bool fluid = false;
    if (r.peekIs("FLUID")) {
        fluid = true;
    } else if (!r.peekIs("TOTAL")) {
        r.fail("*INJMOB expects *FLUID (injected stream 1/mu) or *TOTAL (cell total mobility)");
    }
    ++r.cursor;
    const std::vector<WellSpec*> wells = requireCurrentWells(r, keyword);
    for (const WellSpec* well : wells)
        if (!well->injector) r.fail("*INJMOB applies to injectors");
    for (WellSpec* well : wells) well->fluidMobility = fluid;
}

// *WPOLYMER, *WSURFACT, *WALKALIN well-list concentration
void readConcentration(Reader& r, const std::string& keyword) {
    const std::vector<std::string> names = readWellList(r);
    const std::uint64_t valueAt = r.cursor;
    const double c = r.readNumber() * concentrationFactor(r.units);
    checkValueRange(r, keyword, c, concentrationFactor(r.units), valueAt);
    for (const std::string& name : names) {
        WellSpec& well = findWell(r, name);
        if (keyword == "WPOLYMER") {
            well.polymerConcentration = c;
        } else if (keyword == "WSURFACT") {
            well.surfactantConcentration = c;
        } else {
            well.alkaliConcentration = c;
        }
    }
}

// *WMEOR well-list c1 .. c5
void readWmeor(Reader& r, const std::string&) {
    const std::vector<std::string> names = readWellList(r);
    const std::uint64_t first = r.cursor;
    const std::vector<double> values = r.readValues(5);
    for (std::size_t n = 0; n < values.size(); ++n)
        checkValueRange(r, "WMEOR", values[n], 1.0, valueTokenIndex(r, first, n));
    for (const std::string& name : names) findWell(r, name).meorConcentrations = values;
}

// *GCINJSOL 'w1' ['w2' ...] 'solution', all on the keyword's line.
void readGcinjsol(Reader& r, const std::string&) {
    const std::uint64_t keyword = keywordIndex(r);
    const std::vector<Token> names = r.readNames(previousTokenLine(r));
    if (names.size() < 2) r.fail("*GCINJSOL expects well name(s) and a solution name");
    const std::string solution = wellNameOf(names.back());
    r.modelScratch.solutionUses.emplace_back(solution, keyword);
    for (std::size_t n = 0; n + 1 < names.size(); ++n)
        findWell(r, wellNameOf(names[n])).injectedSolution = solution;
}

}  // namespace

void addStreamKeywords(KeywordTable& table) {
    table.emplace({"INCOMP", readIncomp, "*WATER | *GAS | *OIL | *SOLVENT [fractions]", "",
                   "Injected fluid of the current injector: *WATER, *GAS, *OIL, *SOLVENT.",
                   "*INCOMP *WATER\n", 152});
    table.emplace({"TINJW", readTinjw, "T", "temperature", "Temperature of the injected fluid [F | C].",
                   "*TINJW 450.0\n", 160});
    table.emplace({"QUAL", readQual, "quality", "", "Steam quality of the injected water (0 to 1).",
                   "*QUAL 0.7\n", 161});
    table.emplace({"INJMOB", readInjmob, "*TOTAL | *FLUID", "",
                   "Mobility of injector connections: *TOTAL (cell total mobility) or *FLUID.",
                   "*INJMOB *TOTAL\n", 162});
    table.emplace({"WPOLYMER", readConcentration, "'well' ... c", "density",
                   "Polymer concentration of the water injected by a well.", "*WPOLYMER 'I1' 1.0\n", 163});
    table.emplace({"WSURFACT", readConcentration, "'well' ... c", "density",
                   "Surfactant concentration of the water injected by a well.", "*WSURFACT 'I1' 0.5\n", 164});
    table.emplace({"WALKALIN", readConcentration, "'well' ... c", "density",
                   "Alkali concentration of the water injected by a well.", "*WALKALIN 'I1' 0.5\n", 165});
    table.emplace("WMEOR", readWmeor);
    table.emplace({"GCINJSOL", readGcinjsol, "'well' ... 'solution', on the keyword's line", "",
                   "Named solution injected by the listed wells.", "*GCINJSOL 'I1' 'SEAWATER'\n", 166});
}

}  // namespace zan::deckread

#pragma once
// The deck reader's part of a family's record: the steps its component input takes (the rest of the
// *MODEL line, its own component, rock-fluid and initial keywords, the end-of-deck completion and
// the checks of its own input). Each step lives in the family's own deck file;
// the shared stages look the steps up by the traits' `components` and run them without asking which family a
// case is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "core/model_family.hpp"
#include "core/sat_table.hpp"
#include "deck/keyword_table.hpp"

namespace zan::deckread {

class Reader;

// The steps of one kind of component input; a null step does nothing.
struct FamilyDeckSteps {
    ComponentInput components = ComponentInput::Phases;
    // After the *MODEL word `word`, read at token `at`: what the word chooses, the counts the family
    // reads after it and their checks.
    void (*readModelLine)(Reader& r, const std::string& word, std::uint64_t at) = nullptr;
    // The input's own component-section keywords, tried after *MODEL, the reservoir temperature and
    // the energy-balance keywords; false when `name` is not one of them (nothing consumed).
    bool (*readComponentKeyword)(Reader& r, const std::string& name) = nullptr;
    // Whether the component section reads the energy-balance keywords (*THERMAL, *SPECROCK, heat
    // loss) and the general component keywords (PVT tables, EOS and CO2 input, thermal fluid
    // properties, chemical flooding, MEOR, geochemistry) for the input.
    bool energyBalanceKeywords = true;
    bool generalKeywords = true;
    // The input's tables read only in its own decks: its component-section keywords (for the
    // catalogue and the known words) and its rock-fluid keywords (tried before the section's table,
    // refused in other decks as not supported yet).
    const KeywordTable& (*componentKeywords)() = nullptr;
    const KeywordTable& (*rockFluidKeywords)() = nullptr;
    // Its keywords that the component section of a deck of another model refuses by name.
    const KeywordTable& (*keywordsElsewhere)() = nullptr;
    // Whether the rock-fluid section reads *SIGMA, the interfacial-tension scaling of the relative
    // permeabilities, which needs the phase compositions of an equation of state.
    bool interfacialTension = false;
    // Its own initial-section keywords, tried before the section's table; false when `name` is not
    // one of them (nothing consumed).
    bool (*readInitialKeyword)(Reader& r, const std::string& name) = nullptr;
    // At the end of the deck, after the rock-fluid and geochemistry checks and before the
    // dual-continuum merge: the completion of the component input and its own checks.
    void (*completeComponents)(Reader& r, const std::string& deckPath) = nullptr;
    // At the end of the deck, after the wells' on-time and fractions and before the PVT check: the
    // completions that read the finished wells, failing with their own messages.
    void (*completeWithWells)(Reader& r, const std::string& deckPath) = nullptr;
};

// Whether a rock type has a water table (*SWT).
inline bool hasWaterTable(const SatTable& t) {
    return !t.krw.x.empty();
}

// *MFRAC_WAT / *MFRAC_OIL / *MFRAC_GAS name array: the mass fraction of a component in the initial
// water, oil or gas phase, one value for the whole field, into `target` by component name
// (initial_section.cpp).
void readMassFractionInto(Reader& r, const std::string& name, std::map<std::string, double>& target);

// The four counts ncomp numy numx numw after a component model's *MODEL word, into the reader's
// model scratch (model_section.cpp).
void readComponentCounts(Reader& r);

// Equation-of-state and CO2-brine input (model_eos_keywords.cpp).
void readEquationOfStateModelWord(Reader& r, const std::string& word, std::uint64_t at);
bool readEquationOfStateOnlyKeyword(Reader& r, const std::string& name);
void completeEquationOfState(Reader& r, const std::string& deckPath);
void completeCo2Brine(Reader& r, const std::string& deckPath);
// K-value thermal components (model_kv_thermal.cpp).
void readKvThermalCounts(Reader& r, const std::string& word, std::uint64_t at);
const KeywordTable& kvThermalKeywords();
bool readKvThermalComponentKeyword(Reader& r, const std::string& name);
void completeKvThermal(Reader& r, const std::string& deckPath);
// STARS-type components (model_stars_chem.cpp, stars_build.cpp), rock-fluid keywords
// (rockfluid_stars.cpp) and initial mass fractions (model_stars_chem.cpp, *MFRAC_WAT in
// `starsInitialKeywords`); `starsChemKeywords` are the component and initial keywords that the
// K-value thermal model lacks.
void readStarsCounts(Reader& r, const std::string& word, std::uint64_t at);
const KeywordTable& starsComponentKeywords();
const KeywordTable& starsRockFluidKeywords();
const KeywordTable& starsInitialKeywords();
const KeywordTable& starsChemKeywords();
bool readStarsComponentKeyword(Reader& r, const std::string& name);
bool readStarsInitialKeyword(Reader& r, const std::string& name);
void completeStarsComponents(Reader& r, const std::string& deckPath);

// One row per kind of component input, in the order of `ComponentInput`.
inline constexpr std::array<FamilyDeckSteps, 5> kFamilyDeckSteps{{
    {.components = ComponentInput::Phases},
    {.components = ComponentInput::EquationOfState,
     .readModelLine = readEquationOfStateModelWord,
     .readComponentKeyword = readEquationOfStateOnlyKeyword,
     .interfacialTension = true,
     .completeComponents = completeEquationOfState},
    {.components = ComponentInput::Co2Brine, .completeComponents = completeCo2Brine},
    {.components = ComponentInput::KValueThermal,
     .readModelLine = readKvThermalCounts,
     .readComponentKeyword = readKvThermalComponentKeyword,
     .generalKeywords = false,
     .componentKeywords = kvThermalKeywords,
     .keywordsElsewhere = kvThermalKeywords,
     .completeWithWells = completeKvThermal},
    {.components = ComponentInput::StarsType,
     .readModelLine = readStarsCounts,
     .readComponentKeyword = readStarsComponentKeyword,
     .energyBalanceKeywords = false,
     .generalKeywords = false,
     .componentKeywords = starsComponentKeywords,
     .rockFluidKeywords = starsRockFluidKeywords,
     .keywordsElsewhere = starsChemKeywords,
     .readInitialKeyword = readStarsInitialKeyword,
     .completeWithWells = completeStarsComponents},
}};

// Whether the rows follow the order of `ComponentInput` and every family's input has its row.
constexpr bool deckStepsInInputOrder() {
    for (std::size_t i = 0; i < kFamilyDeckSteps.size(); ++i)
        if (static_cast<std::size_t>(kFamilyDeckSteps[i].components) != i) return false;
    for (const ModelTraits& traits : kModelTraits)
        if (static_cast<std::size_t>(traits.components) >= kFamilyDeckSteps.size()) return false;
    return true;
}
static_assert(deckStepsInInputOrder(),
              "kFamilyDeckSteps must list every component input once, in the order of ComponentInput");

// The steps of the component input of `family`.
inline const FamilyDeckSteps& familyDeckSteps(ModelFamily family) noexcept {
    return kFamilyDeckSteps[static_cast<std::size_t>(modelTraits(family).components)];
}

}  // namespace zan::deckread

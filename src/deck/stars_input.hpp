#pragma once
// The STARS-type input as the component and rock-fluid keywords collect it, in deck units; the end
// of the deck converts and checks it into the case's STARS-type records.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "core/stars_mechanisms.hpp"
#include "deck/rockfluid_section_state.hpp"

namespace zan::deckread {

class Reader;

struct StarsViscosityTableInput {
    double pressure = -1.0;                 // *ATPRES, deck units; -1 when the table has none
    std::vector<std::vector<double>> rows;  // T, then one viscosity per component
};

// One *VISCTYPE number as read.
struct StarsViscosityInput {
    std::vector<double> avisc;
    std::vector<double> bvisc;
    std::vector<double> avg;
    std::vector<double> bvg;
    std::vector<StarsViscosityTableInput> tables;
    std::vector<StarsViscosityMixing> mixing;
};

// One *KVTABLE as read, with the *KVTABLIM and *KVKEYCOMP values in force when it was read.
struct StarsKvInput {
    std::int32_t component = -1;
    std::vector<std::vector<std::vector<double>>> tables;
    bool keyed = false;
    std::array<double, 4> limits{};  // low p, high p, low T, high T
    std::int32_t keyComponent = -1;
    std::int32_t keyPhase = 0;
    double keyLow = 0.0;
    double keyHigh = 0.0;
};

// One reaction as read: four rows of ncomp values (empty until given) and three numbers.
struct StarsReactionInput {
    std::vector<double> reactants;
    std::vector<double> products;
    std::vector<double> phases;
    std::vector<double> orders;
    double freqfac = 0.0;
    double eact = 0.0;
    double renth = 0.0;
};

// One *ADSCOMP as read.
struct StarsAdsorptionInput {
    std::int32_t component = -1;
    std::int32_t phase = 0;
    std::int32_t phaseBlock = 0;
    std::vector<CompositionSubTable> tables;
    double tad1 = 0.0;
    double tad2 = 0.0;
    double tad3 = 1.0;
    bool langmuir = false;
    std::vector<chem::StarsAdsorptionRock> rocks;  // deck units
};

// Everything the STARS-type keywords collect besides the counts, names and property rows.
struct StarsScratch {
    std::int32_t currentViscosityType = 1;
    std::map<std::int32_t, StarsViscosityInput> viscosityInputs;
    std::int32_t mixingPhase = 0;  // 0 *WATPHASE, 1 *OILPHASE, 2 *LIQPHASE
    bool liquidLiquidKv = false;   // *LIQLIQKV
    std::array<double, 4> kvTableLimits{};
    std::int32_t kvKeyComponent = -1;
    std::int32_t kvKeyPhase = 0;
    double kvKeyLow = 0.0;
    double kvKeyHigh = 0.0;
    std::vector<StarsKvInput> kvTableInputs;
    std::vector<StarsReactionInput> reactionInputs;
    // Rock-fluid input.
    std::int32_t copyRockType = -1;  // 0-based source of the last *KRINTRP *COPY
    std::int32_t copySet = -1;       // 1-based
    std::vector<StarsAdsorptionInput> adsorptionInputs;
    std::int32_t adsorptionRock = 0;  // 0-based rock-type row of *ADMAXT, *ADRT, *PORFT, *RRFT
};

// Word to phase code: W 0, O/X 1, G/Y 2, GLOBAL/Z/ALL 3, MAX/M 4; -1 for any other word.
std::int32_t phaseCode(const std::string& word);
// Position of `name` in the component names (exact comparison); fails "unknown component '...'".
std::int32_t componentIndex(Reader& r, const std::string& name);
// A table, one row per deck line, up to the first token that starts no row of numbers.
std::vector<std::vector<double>> readTableRows(Reader& r);
// True when the current unquoted token, without a leading star and upper-cased, is `word`.
bool atWord(const Reader& r, const std::string& word);
// atWord, moving past the token on a match.
bool acceptWord(Reader& r, const std::string& word);

}  // namespace zan::deckread

#pragma once
// Scratch state that keywords of the component section (*MODEL) leave for later keywords or for the
// end of the deck: the black-oil region template and table origins, *DENW, *PLYSHLOG, and the
// K-value thermal and STARS-type component input.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/fluid_spec.hpp"
#include "deck/stars_input.hpp"

namespace zan::deckread {

// Input of the STARS-type chemistry keywords, collected while the deck is read and turned into the
// case's reaction mechanisms when the deck ends.
struct StarsChemistryInput {
    std::map<std::string, std::vector<double>> tables;  // numeric input by keyword
    std::vector<std::vector<double>> records;           // per-record rows in deck order
};

// The record every new PVT region starts from: black oil, water at 1000 kg/m3 and 1 cP.
PvtRegion defaultPvtRegion();

struct ModelScratch {
    // The record every new PVT region starts from.
    PvtRegion regionTemplate = defaultPvtRegion();
    // 0-based PVT regions whose oil table came from *PVTO and gas table from *PVDG.
    std::set<std::int32_t> pvtoRegions;
    std::set<std::int32_t> pvdgRegions;
    double reservoirWaterDensity = 0.0;  // *DENW, kg/m3; 0 when not given

    // *PLYSHLOG input, applied when the deck ends.
    bool shearLogGiven = false;
    double shearLogRefConcentration = 0.0;   // kg/m3
    std::vector<double> shearLogVelocities;  // m/s
    std::vector<double> shearLogMultipliers;

    // K-value thermal and STARS-type component input.
    std::map<std::string, std::vector<double>> kvTable;  // per-component rows by keyword
    std::map<std::string, std::string> kvLocations;      // "file:line" of each row's keyword
    // Names a geochemistry keyword refers to (*GCINITSOL and *GCINJSOL solutions, *GCMINERAL
    // phases) with the token that gave each, checked against their definitions when the deck ends.
    std::vector<std::pair<std::string, std::uint64_t>> solutionUses;
    std::vector<std::pair<std::string, std::uint64_t>> mineralUses;
    std::vector<std::string> kvNames;  // *COMPNAME order
    // Component counts after *MODEL *KVTHERMAL or *MODEL *STARSCHEM: ncomp, numy, numx, numw.
    std::int32_t kvComponentCount = 0;
    std::int32_t kvFluidLimit = 0;
    std::int32_t kvOleicLimit = 0;
    std::int32_t kvAqueousLimit = 0;
    StarsChemistryInput starsInput;
    StarsScratch stars;  // STARS-type viscosity, K-value table and reaction input
};

}  // namespace zan::deckread

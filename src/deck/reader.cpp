#include "deck/reader.hpp"

#include <utility>

namespace zan::deckread {

Reader::Reader(TokenList&& deckTokens) : tokens(std::move(deckTokens)) {
    // A moved-from list is only guaranteed valid; the caller is promised an empty one.
    deckTokens.clear();
}

Reader::Reader(std::vector<Token>&& deckTokens) : tokens(deckTokens) {
    deckTokens.clear();
}

Reader::~Reader() = default;

void Reader::clearSectionState() {
    modelScratch.starsInput = StarsChemistryInput{};
}

PvtRegion defaultPvtRegion() {
    PvtRegion region;
    region.oilDensity = 800.0;  // kg/m3
    region.waterDensity = 1000.0;
    region.gasDensity = 1.0;
    region.water.refPressure = kStandardAtmosphere;  // Pa
    region.water.bwRef = 1.0;
    region.water.compressibility = 0.0;
    region.water.viscosityRef = 0.001;  // Pa s
    region.blackOil = true;
    return region;
}

}  // namespace zan::deckread

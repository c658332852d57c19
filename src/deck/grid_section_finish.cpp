#include "deck/reader.hpp"

namespace zan::deckread {

void Reader::finishGrid() {
    if (gridFinished) return;
    if (caseSpec.grid.ni == 0) fail("no *GRID keyword before the component section");
    gridFinished = true;
}

}  // namespace zan::deckread

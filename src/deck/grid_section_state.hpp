#pragma once
// Scratch state that keywords of this section leave for later keywords or for the end of the deck.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/grid_spec.hpp"

namespace zan::deckread {

struct GridSectionState {
    // Parameters of the last *REFINE with *INTO; a later *REFINE without *INTO copies them.
    RefineSpec refineTemplate = {{}, 0, 0, 0.0, 0.0, 0.0};
    // The *KDIR *UP warning of corner-point input was given (or is not needed) for this deck.
    bool kdirUpWarned = false;
    // Connection edits (keyword, index of its token) that only a corner-point grid applies; the end
    // of the section warns about them once when the grid is block-centred or radial.
    std::vector<std::pair<std::string, std::uint64_t>> cornerOnlyEdits;
};

}  // namespace zan::deckread

#pragma once
// Scratch state that keywords of this section leave for later keywords or for the end of the deck.

namespace zan::deckread {

struct NumericalSectionState {};

}  // namespace zan::deckread

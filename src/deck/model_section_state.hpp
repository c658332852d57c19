#pragma once
// Scratch state that keywords of the component section leave for later keywords or for the end of
// the deck. The black-oil input keeps its state (region template, *PVTO / *PVDG regions, *DENW and
// the component counts) in the reader's own members, so nothing is held here yet.

namespace zan::deckread {

struct ModelSectionState {};

}  // namespace zan::deckread

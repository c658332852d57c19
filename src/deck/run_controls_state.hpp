#pragma once
// Scratch state of the *RUN keywords for well controls, perforations, streams, groups and wellbores.

namespace zan::deckread {

struct RunControlsState {};

}  // namespace zan::deckread

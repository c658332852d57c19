#pragma once
// Schedule actions of the *RUN section: *ACTION name [*RUNS n] [*WAIT t], its *WHEN condition rows,
// the *RUN keywords applied when it fires and *END-ACTION; *WLIST well lists; and the run's firings
// read in when the schedule reaches their time.
#include "deck/keyword_table.hpp"

namespace zan::deckread {

class Reader;

// The *RUN rows of *ACTION, *WHEN, *END-ACTION and *WLIST.
const KeywordTable& actionKeywords();

// Applies the keywords of every firing of a native action (firingsToApply) made up to `time` (s), in
// firing order, before the report step at `time` is made.
void applyActionFirings(Reader& reader, double time);

}  // namespace zan::deckread

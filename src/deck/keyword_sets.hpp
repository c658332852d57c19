#pragma once
// The native deck's vocabulary: every keyword the reader knows, and the keywords some section reader
// accepts inside a data section. Both are built once on first use and read-only afterwards.
#include <set>
#include <string>

namespace zan::deckread {

// Every keyword name the native reader understands (upper case, no asterisk): the names of the
// handler tables, the loop's keywords and the option words. Decides which bare words are keywords.
const std::set<std::string>& knownKeywords();

// Every keyword name that some section reader accepts inside a data section: the union of the
// sections' handler tables.
const std::set<std::string>& sectionDataKeywords();

// The keywords the reader's keyword loop reads itself in any section, and *INCLUDE.
const std::set<std::string>& loopKeywords();

}  // namespace zan::deckread

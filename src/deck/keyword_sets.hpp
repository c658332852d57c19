#pragma once
// The native deck's vocabulary: every keyword the reader knows, and the keywords some section reader
// accepts inside a data section. Both are built once on first use and read-only afterwards.
#include <set>
#include <string>
#include <string_view>

namespace zan::deckread {

// Every keyword name the native reader understands (upper case, no asterisk): the names of the
// handler tables, the loop's keywords and the option words. Decides which bare words are keywords.
const std::set<std::string>& knownKeywords();

// Every keyword name that some section reader accepts inside a data section: the union of the
// sections' handler tables.
const std::set<std::string>& sectionDataKeywords();

// The keywords the reader's keyword loop reads itself in any section, and *INCLUDE.
const std::set<std::string>& loopKeywords();

// What the keyword loop does with a keyword of its own.
enum class LoopRole {
    None,      // not a loop keyword: the section's reader takes it
    SkipLine,  // *RESULTS and the output controls: the rest of the line is skipped
    Title,     // *TITLE1..3, *CASEID: one word or string
    Units,     // *INUNIT
    Section,   // opens a data section
    Stop,      // ends the schedule
    Include,   // read by the tokenizer
};
LoopRole loopRole(std::string_view name);

}  // namespace zan::deckread

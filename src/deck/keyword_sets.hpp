#pragma once
// The native deck's vocabulary: every keyword the reader knows, and the keywords some section reader
// accepts inside a data section. Both are built once on first use and read-only afterwards.
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "deck/keyword_table.hpp"
#include "deck/section_tables.hpp"

namespace zan::deckread {

// Every keyword name the native reader understands (upper case, no asterisk): the names of the
// handler tables, the loop's keywords and the option words. Decides which bare words are keywords.
const std::set<std::string>& knownKeywords();

// Every keyword name that some section reader accepts inside a data section: the union of the
// sections' handler tables.
const std::set<std::string>& sectionDataKeywords();

// Every keyword that stands on its own in a deck: the names of the handler tables (but the words
// that are options of other keywords too), the loop's keywords but *INCLUDE, and the keywords the
// reader knows but does not read.
const std::set<std::string>& standaloneKeywords();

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

// A keyword of the loop's own: its row (no handler; described for the catalogue where help is
// given) and its role.
struct LoopKeyword {
    KeywordEntry row;
    LoopRole role;
    Section opens = kBeforeSections;  // the data section a section keyword opens
};
// Every loop keyword, the section keywords first in deck order.
std::span<const LoopKeyword> loopKeywordTable();

// The section keywords in deck order ("GRID", "MODEL", ..., "GEOMECH", "RUN"): the loop's keywords
// that open a data section, so every caller names the sections as the reader does.
const std::vector<std::string>& sectionNames();
// The data section the keyword `name` (upper case, no '*') opens; kBeforeSections for any other.
Section sectionOpenedBy(std::string_view name);
// The keyword that opens `section` ("GRID", ...); "" before the sections.
const char* sectionKeyword(Section section);

}  // namespace zan::deckread

#pragma once
// The native deck keywords as people read them: for each keyword its section, the items it takes,
// the dimension of its numbers and a line of help with an example. The rows are the described
// entries of the reader's own tables (handler tables, grid kinds, loop keywords), so a keyword is
// written in one place; the deck editor's catalogue and highlighter show them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deck/keyword_table.hpp"

namespace zan::deckread {

// How a keyword's values are laid out, for callers that compare or rewrite them.
enum class ValueLayout : std::uint8_t {
    Plain,           // as its items say
    CellArray,       // one value per cell: [*MATRIX | *FRACTURE] *CON v | *IVAR ... | *ALL ...
    NamedCellArray,  // a component's quoted name, then a cell array
    LineRecords,     // each line of values is one record (a component, a table row)
};

// What the deck editor's outline shows of a keyword.
enum class OutlineRole : std::uint8_t {
    None,       // not listed
    Name,       // its name
    WholeLine,  // its line: the values name the entry (the date, the well, the title, the file)
};

struct KeywordRow {
    const char* name;       // upper case, no '*'
    const char* section;    // GRID, MODEL, ROCKFLUID, INITIAL, NUMERICAL, RUN; "IO", "section", "other"
    const char* items;      // what follows the keyword, when the row says it; "" otherwise
    const char* dimension;  // of its numbers ("length", "pressure", ...); "" for none or several
    const char* help;       // one line
    const char* example;    // deck text
    // The reader's handler of the keyword in its section (readNotSupportedYet when it is refused
    // there); null for the loop's own keywords and option words. Filled from the handler tables.
    KeywordHandler handler = nullptr;
    ValueLayout layout = ValueLayout::Plain;
    OutlineRole outline = OutlineRole::None;
    // Its numbers carry no unit, so a unit switch leaves it as it stands.
    bool unitless = false;
    // In the rock-fluid section it belongs to the section, not to the *RPT rock type before it.
    bool sectionWide = false;
    // In the schedule: applies to the wells the last *PRODUCER, *INJECTOR or *WELL named.
    bool onCurrentWells = false;
    // In the schedule: a value of each well it names that stays in force until given again.
    bool wellAttribute = false;
    // A black-oil PVT table of the ECLIPSE layout (*PVTO, *PVDG, *PVTG), not the native *PVT.
    bool eclipsePvtTable = false;
    // Places the grid in depth (*DTOP, *DEPTH): one such statement places the whole grid.
    bool gridDepth = false;
};

// The described rows first, each at the place its entry gives (the section keywords, the titles
// and units, then the data sections' rows), then a row of section "other" for every other keyword
// the reader knows.
// Built once on first use; the same vector for every caller. Throws std::logic_error, naming them,
// when a row of a data section has no handler there and is no option word.
const std::vector<KeywordRow>& keywordRows();
// The row of the keyword `name` (upper case, no '*'), or null when the reader does not know it.
const KeywordRow* keywordRow(std::string_view name);
// The section of its row ("GRID", ..., "IO", "section", "other"); "" for an unknown keyword.
std::string keywordSection(std::string_view name);
// A cell array, or a component's cell array (*MFRAC_OIL 'C1' *CON 0.2).
bool isArrayKeyword(std::string_view name);
ValueLayout valueLayout(std::string_view name);
// The deck editor's outline shows the keyword with the rest of its line.
bool takesWholeLine(std::string_view name);
bool inOutline(std::string_view name);
bool isUnitless(std::string_view name);
bool isSectionWide(std::string_view name);
bool appliesToCurrentWells(std::string_view name);
bool isWellAttribute(std::string_view name);
bool isEclipsePvtTable(std::string_view name);
bool placesGridDepth(std::string_view name);

// The number of described rows (they come first).
std::size_t describedKeywordCount();

// The handler the reader runs for `name` in the section called `section` ("GRID", "MODEL", ...,
// as in the rows), or null; the K-value thermal and STARS-type tables count for the model section.
KeywordHandler keywordHandler(const std::string& section, const std::string& name);

}  // namespace zan::deckread

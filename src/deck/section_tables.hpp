#pragma once
// The data sections of a native deck and the keyword handler tables each section's reader
// consults. The section-data vocabulary is the union of these tables, so a keyword is one row and
// one handler function and no separate list can disagree with what the readers accept.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "deck/family_steps.hpp"
#include "deck/keyword_table.hpp"

namespace zan::deckread {

// Section states of the reader's keyword loop.
enum Section : std::int32_t {
    kBeforeSections = 0,
    kGridSection = 1,
    kModelSection = 2,
    kRockFluidSection = 3,
    kInitialSection = 4,
    kNumericalSection = 5,
    kRunSection = 6,
    kGeomechSection = 7
};

// The name of a section in messages ("*ROCKFLUID", "well and recurrent data (*RUN)", ...); empty
// before the first section.
const char* sectionLabel(Section section);

// The tables a section's reader hands its keywords to; empty before the first section.
const std::vector<const KeywordTable*>& sectionTables(Section section);

// Every data section, in deck order.
inline constexpr Section kDataSections[] = {kGridSection,    kModelSection,     kRockFluidSection,
                                            kInitialSection, kNumericalSection, kRunSection,
                                            kGeomechSection};

// The heat-loss keywords (*HLOSSPROP, *HLOSST, *HLOSSTDIFF), rows of the energy-balance table:
// read by the component section's reader also where they stand in the reservoir description.
bool isHeatLossKeyword(std::string_view name);

// The handler of keywords whose reader this build does not include yet: fails, located at the
// keyword, "keyword *NAME is not supported yet".
void readNotSupportedYet(Reader& reader, const std::string& name);

// Adds rows for `names`, each handled by readNotSupportedYet.
void addNotSupportedYet(KeywordTable& table, std::initializer_list<std::string_view> names);

// The tables of each section, defined by the section's own reader.
const KeywordTable& gridKeywords();
// The grid kinds that *GRID reads after it (*CART, *RADIAL ...): words, not keywords of their own.
const KeywordTable& gridKindWords();
const std::vector<const KeywordTable*>& modelTables();
const KeywordTable& rockFluidKeywords();
const KeywordTable& initialKeywords();
const KeywordTable& numericalKeywords();
const std::vector<const KeywordTable*>& runTables();
const KeywordTable& geomechKeywords();
// The tables read only in decks of one kind of component input, outside the section tables: every
// input's component tables, then its rock-fluid tables (`FamilyDeckSteps`, family_steps.hpp).
const std::vector<const KeywordTable*>& componentTables();

}  // namespace zan::deckread

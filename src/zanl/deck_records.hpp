#pragma once
// The light reading of native deck text: line tokens, keyword records, the comparable form of
// tokens and records, and the grouping of records by native section.
#include <map>
#include <string>
#include <vector>

#include "zanl/text.hpp"

namespace zan::zanl {

// The lines of one keyword record: the keyword line (stripped, it starts with '*' and not "**")
// and the non-blank, non-comment lines up to the next keyword line, each right-stripped.
using KeywordRecord = Strings;

// Section key -> the records of that section; every key of sectionKeys() is present.
using SectionMap = std::map<std::string, std::vector<KeywordRecord>>;

// The comparable form of one token: numbers by value, quoted texts as written, words upper-cased.
struct RecordItem {
    bool isNumber = false;
    double number = 0.0;
    std::string text;

    bool operator==(const RecordItem&) const = default;
};

// "io", "grid", "model", "rockfluid", "geomech", "initial", "numerical", "run", in deck order.
const Strings& sectionKeys();

// Tokens of one deck line: quoted texts with their quotes, "/" alone, other words up to
// whitespace or "/". Comment tokens ("**...") are kept here.
Strings splitDeckLine(const std::string& line);

// The keyword records of a deck text, in order; lines before the first keyword are dropped.
std::vector<KeywordRecord> splitKeywordRecords(const std::string& text);

// The tokens of all lines of the record, each line cut at its first "**" token.
Strings recordTokens(const KeywordRecord& record);

// The data tokens of the record line by line (the keyword taken off the first line, each line cut
// at its first "**" token); lines left without tokens are dropped. The native reader takes one
// table row from each line, so this is the row form of a table record.
std::vector<Strings> recordDataLines(const KeywordRecord& record);

// upper of the first token; std::out_of_range for a record without tokens.
std::string recordKeyword(const KeywordRecord& record);

// The tokens after the keyword.
Strings recordArguments(const KeywordRecord& record);

RecordItem normalizeToken(const std::string& token);

// The items of every token of every record, as one list.
std::vector<RecordItem> recordItems(const std::vector<KeywordRecord>& records);

// The record on one line, numbers written with numberText: "*POR *CON 0.25".
std::string canonicalRecordText(const KeywordRecord& record);

// Records by section: those before the first section keyword belong to "io".
SectionMap groupBySection(const std::vector<KeywordRecord>& records);

// True when the first word of the first line, upper-cased, is keyword.
bool firstWordIs(const Strings& lines, const std::string& keyword);

// True when the tokens joined by spaces contain "*INIT".
bool hasInitOption(const Strings& tokens);

// "CARLSON", "KILLOUGH" or "NONE" for the lower-case word; empty otherwise.
std::string hysteresisModel(const std::string& word);

// True for *REFPW, *BWI, *CW, *VWI and *CVW.
bool isWaterPropertyKeyword(const std::string& keyword);

}  // namespace zan::zanl

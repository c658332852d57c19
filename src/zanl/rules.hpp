#pragma once
// The study's rules and user quantities and the native rows they write: *UDQ *DEFINE for a quantity,
// and an action block (its words below, in one place) for a rule.
#include <string>
#include <vector>

#include "zanl/text.hpp"

namespace zan::zanl {

// The words of the native action block:
//   *ACTION name [*RUNS n] [*WAIT days]
//   *WHEN 'condition'          (one row per comparison, each but the last ending in AND or OR)
//   ... run-section keywords, '?' for the wells the condition matched ...
//   *END-ACTION
struct NativeActionWords {
    const char* begin;
    const char* runs;
    const char* wait;
    const char* when;
    const char* end;
};
inline constexpr NativeActionWords kActionWords{"*ACTION", "*RUNS", "*WAIT", "*WHEN", "*END-ACTION"};
// The native user-quantity row of a definition: *UDQ *DEFINE NAME 'expression'.
inline constexpr const char* kQuantityDefine = "*UDQ *DEFINE";

// A series a rule's condition reads: its study words ("water cut"), the tail of its vector name
// ("WCT": FWCT, GWCT, WWCT), the quantity its limits are read in ("liq", "gas", "pressure"; empty for
// a bare number in the deck's units), and whether only a well has it.
struct RuleSeries {
    const char* words;
    const char* tail;
    const char* quantity;
    bool wellOnly;
};
const std::vector<RuleSeries>& ruleSeries();

// A well target a rule's action may set ("oil rate" *STO, "bhp" *BHP, ...), with the quantity of its
// value.
struct RuleTarget {
    const char* words;
    const char* keyword;
    const char* quantity;
};
const std::vector<RuleTarget>& ruleTargets();

// A quantity's name the native deck takes: FU, GU or WU and 1 to 6 more letters, digits or '_'.
bool isUserQuantityName(const std::string& name);

// The name of the well quantity that ranks the wells by a series (SORTD for the highest, SORTA for
// the lowest), and its expression: "WUHIWCT" = 'SORTD(WWCT)'.
std::string rankQuantityName(const std::string& tail, bool highest);
std::string rankQuantityExpression(const std::string& tail, bool highest);

// The quoted word of an expression or condition in a native row: single quotes, or double quotes
// when it holds a single quote; empty when it holds both.
std::string nativeQuoted(const std::string& text);

}  // namespace zan::zanl

#pragma once
// The well rules' part of a restart file: the wells a rule shut and the completions a monitor closed
// (with why, since when and their tests so far), the test count of each well under its *RETEST, the
// largest *INJMULT *CIRR multiplier of each connection and the BHP limit each well was held at in the
// last step; and the group guide-rate formula's state.
//
// Records: "sim.ruleShut" and "sim.ruleClosed" (maps: well -> reason letter code, time, tests, and
// for closed completions their numbers), "sim.ruleClosedKeys" (per well with closed completions its
// name and settings fingerprint, one line each), "sim.ruleTests" (well -> test count) and
// "sim.injMax" (well -> one multiplier per connection) and "sim.ruleLimits" (well -> the BHP limit
// it was held at in the last step, NaN for none). The wells' shut fingerprints are the driver's
// "sim.autoShut" record.
#include <string>
#include <vector>

#include "output/restart_file.hpp"

namespace zan {

class GroupControls;
class WellRules;
struct ReportStep;
struct Well;

// Appends the well rules' records to `buffer`.
void writeWellRulesRestart(const WellRules& rules, RestartBuffer& buffer);

// Restores those records into `rules`, whose entry in force has been applied, and closes the
// completions they name in `wells`. False when the file predates them (nothing restored); a damaged
// record fails the file.
bool readWellRulesRestart(WellRules& rules, std::vector<Well>& wells, const RestartFile& file);

// The group guide-rate formula's state (GUIDERAT): the guide rates of its last calculation, each
// group's summed potentials and the time of that calculation, which the next one damps against and
// times its interval from. Records "grp.formulaTime", "grp.formulaWells" (well -> guide rate) and
// "grp.formulaGroups" (group -> guide rate, oil, water, gas and reservoir potentials); none before
// the formula's first calculation.
void writeGroupFormulaRestart(const GroupControls& groups, RestartBuffer& buffer);

// Restores those records into `groups`; nothing from a file without them. A damaged record fails
// the file.
void readGroupFormulaRestart(GroupControls& groups, const RestartFile& file);

// True when some entry of the schedule has monitors, reopening tests or an *INJMULT *CIRR
// multiplier: the state a restart file without the well rules' records forgets.
bool scheduleHasWellRuleState(const std::vector<ReportStep>& schedule);

}  // namespace zan

// The well rules' restart records, written after the driver's own and read once the restart entry
// has been applied. Every count, letter and completion number read back is checked before use.
#include "sim/well_rules_restart.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/report_step.hpp"
#include "sim/well_rules.hpp"
#include "wells/group_control.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

// These three places are shared by the shut and the closed records, and shutRecordOf reads them by
// index. The reason travels as its character code, 'E' as 69.
std::vector<double> shutValues(const ShutRecord& record) {
    return {static_cast<double>(record.reason), record.since, static_cast<double>(record.tests)};
}

// A whole number within [low, high] as stored; anything else fails the file.
std::int32_t wholeValue(const RestartFile& file, const std::string& record, double value, double low,
                        double high) {
    // The range is tested before the cast because converting a double outside the target's range
    // is undefined. With low 0, both 2.5 and -1 fail, as does NaN.
    if (!std::isfinite(value) || value != std::trunc(value) || value < low || value > high)
        file.fail("record '" + record + "' is corrupt");
    return static_cast<std::int32_t>(value);
}

ShutRecord shutRecordOf(const RestartFile& file, const std::string& record, const std::vector<double>& v) {
    // At least three, not exactly three: a closed-completion record carries its completion numbers
    // behind them.
    if (v.size() < 3) file.fail("record '" + record + "' is corrupt");
    ShutRecord r;
    const std::int32_t reason = wholeValue(file, record, v[0], 0.0, 127.0);
    // The limit of 127 above makes the code fit a char; only these four letters are then accepted.
    if (reason != 'E' && reason != 'P' && reason != 'C' && reason != '?')
        file.fail("record '" + record + "' is corrupt");
    r.reason = static_cast<char>(reason);
    if (!std::isfinite(v[1])) file.fail("record '" + record + "' is corrupt");
    // Needs only to be finite; its sign is not checked.
    r.since = v[1];
    r.tests = wholeValue(file, record, v[2], 0.0, std::numeric_limits<std::int32_t>::max());
    return r;
}

// A text record of name and value lines.
std::map<std::string, std::string> namedLines(const RestartFile& file, const std::string& record) {
    const std::vector<std::string> lines = splitLines(file.getString(record));
    std::map<std::string, std::string> named;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) named[lines[i]] = lines[i + 1];
    return named;
}

}  // namespace

// Numbers go into maps by well name and the fingerprints, being text, into separate records of
// alternating lines. The reader joins the two by name, so both must list the same wells.
void writeWellRulesRestart(const WellRules& rules, RestartBuffer& buffer) {
    std::map<std::string, std::vector<double>> shut;
    std::string shutKeys;
    for (const auto& [name, record] : rules.shutRecords) {
        shut[name] = shutValues(record);
        shutKeys += name + "\n" + record.fingerprint + "\n";
    }
    appendRestartMap(buffer, "sim.ruleShut", shut);
    appendRestartText(buffer, "sim.ruleShutKeys", shutKeys);

    std::map<std::string, std::vector<double>> closed;
    std::string keys;
    for (const auto& [name, entry] : rules.closedCompletions) {
        // A well without a record of its own gets a default one, so that its completion numbers
        // still begin at index 3. Completions 4 and 7 make five values, with 4 and 7 at indices 3
        // and 4.
        const auto record = rules.closedRecords.find(name);
        std::vector<double> values =
            shutValues(record != rules.closedRecords.end() ? record->second : ShutRecord{});
        for (const std::int32_t number : entry.second) values.push_back(static_cast<double>(number));
        closed[name] = std::move(values);
        keys += name + "\n" + entry.first + "\n";
    }
    appendRestartMap(buffer, "sim.ruleClosed", closed);
    appendRestartText(buffer, "sim.ruleClosedKeys", keys);

    std::map<std::string, std::vector<double>> tests;
    for (const auto& [name, count] : rules.testsDone) tests[name] = {static_cast<double>(count)};
    appendRestartMap(buffer, "sim.ruleTests", tests);
    appendRestartMap(buffer, "sim.injMax", rules.injectivityMaxima);
    std::map<std::string, std::vector<double>> limits;
    // A NaN limit is written as it is; the reader accepts it.
    for (const auto& [name, limit] : rules.solvedLimits) limits[name] = {limit};
    appendRestartMap(buffer, "sim.ruleLimits", limits);
    writeGroupFormulaRestart(rules.groupControls, buffer);
}

// Replaces the rules' maps one after another. The injector data (baseIndices and
// injectivityMaxima) must already be built from the entry, since the stored multipliers are
// checked against it and copied into it.
bool readWellRulesRestart(WellRules& rules, std::vector<Well>& wells, const RestartFile& file) {
    // One record stands for the whole set, as the writer appends this map on every call. Nothing
    // in rules or wells has changed on this return.
    if (!file.has("sim.ruleTests.keys")) return false;
    constexpr double kLargestNumber = std::numeric_limits<std::int32_t>::max();

    // The shut wells' settings; files that listed them apart from the records keep them in "sim.autoShut".
    const std::map<std::string, std::string> shutKeys =
        namedLines(file, file.has("sim.ruleShutKeys") ? "sim.ruleShutKeys" : "sim.autoShut");
    rules.shutRecords.clear();
    for (const auto& [name, values] : file.getDoubleMap("sim.ruleShut")) {
        const auto key = shutKeys.find(name);
        // Every shut well needs its fingerprint; a fingerprint without numbers is ignored.
        if (key == shutKeys.end()) file.fail("record 'sim.ruleShut' is corrupt");
        ShutRecord& record = rules.shutRecords[name];
        record = shutRecordOf(file, "sim.ruleShut", values);
        // Set after the assignment above, which replaces the whole record and would wipe it.
        record.fingerprint = key->second;
    }
    // Only shuts wells: one without a record keeps the state it came with.
    for (Well& w : wells)
        if (rules.shutRecords.count(w.name) != 0) w.open = false;

    const std::map<std::string, std::string> closedKeys = namedLines(file, "sim.ruleClosedKeys");
    rules.closedCompletions.clear();
    rules.closedRecords.clear();
    for (const auto& [name, values] : file.getDoubleMap("sim.ruleClosed")) {
        const auto key = closedKeys.find(name);
        if (key == closedKeys.end()) file.fail("record 'sim.ruleClosed' is corrupt");
        rules.closedRecords[name] = shutRecordOf(file, "sim.ruleClosed", values);
        // Binds to the new map element itself, so the two parts are filled in place.
        auto& [fingerprint, numbers] = rules.closedCompletions[name];
        fingerprint = key->second;
        // Skips the reason, time and test count. Negative completion numbers are accepted.
        for (std::size_t i = 3; i < values.size(); ++i)
            numbers.insert(wholeValue(file, "sim.ruleClosed", values[i], -kLargestNumber, kLargestNumber));
    }

    // The BHP limit each well was held at in the step before the restart (NaN: none); a file
    // without them leaves the first step's wells judged on the restart state.
    rules.solvedLimits.clear();
    if (file.has("sim.ruleLimits.keys"))
        for (const auto& [name, values] : file.getDoubleMap("sim.ruleLimits")) {
            // NaN is a legal value here, unlike in the other records, but an infinity is not.
            if (values.size() != 1 || !(std::isnan(values[0]) || std::isfinite(values[0])))
                file.fail("record 'sim.ruleLimits' is corrupt");
            rules.solvedLimits[name] = values[0];
        }

    rules.testsDone.clear();
    for (const auto& [name, values] : file.getDoubleMap("sim.ruleTests")) {
        if (values.size() != 1) file.fail("record 'sim.ruleTests' is corrupt");
        rules.testsDone[name] = wholeValue(file, "sim.ruleTests", values[0], 0.0, kLargestNumber);
    }

    // The multipliers of this deck's *CIRR injectors, one per connection as the entry built them.
    const std::map<std::string, std::vector<double>> maxima = file.getDoubleMap("sim.injMax");
    // First pass: each stored well must have base indices in this deck, one per multiplier, so 2
    // values for a well of 3 connections fail. A multiplier below 1 is refused, as is NaN.
    for (const auto& [name, values] : maxima) {
        const auto base = rules.baseIndices.find(name);
        if (base == rules.baseIndices.end() || base->second.size() != values.size())
            file.fail("well '" + name + "': injectivity multipliers differ from the restart file");
        for (const double m : values)
            if (!(std::isfinite(m) && m >= 1.0)) file.fail("record 'sim.injMax' is corrupt");
    }
    // Second pass, the other way round: each injector of this deck must be in the file. Together
    // the passes catch a well missing on either side.
    for (auto& [name, values] : rules.injectivityMaxima) {
        const auto stored = maxima.find(name);
        if (stored == maxima.end())
            file.fail("well '" + name + "': injectivity multipliers differ from the restart file");
        values = stored->second;
    }

    // Comes last because it applies the restored records to the wells.
    rules.holdRuleStates(wells);
    return true;
}

void writeGroupFormulaRestart(const GroupControls& groups, RestartBuffer& buffer) {
    // A negative time means the formula has not run yet. No record is written, and the reader then
    // leaves its groups alone.
    if (groups.formulaTime < 0.0) return;
    const GroupControls::FormulaGuides& guides = groups.formulaGuides;
    std::map<std::string, std::vector<double>> wells;
    for (const auto& [name, guide] : guides.wells) wells[name] = {guide};
    std::map<std::string, std::vector<double>> groupGuides;
    // Walks the potentials, not the guide rates: a group with potentials but no guide rate is
    // stored with 0 and comes back with an explicit 0.
    for (const auto& [name, q] : guides.groupPotentials) {
        const auto guide = guides.groups.find(name);
        groupGuides[name] = {guide == guides.groups.end() ? 0.0 : guide->second, q.oil, q.water, q.gas,
                             q.reservoir};
    }
    appendRestartDoubles(buffer, "grp.formulaTime", {groups.formulaTime});
    appendRestartMap(buffer, "grp.formulaWells", wells);
    appendRestartMap(buffer, "grp.formulaGroups", groupGuides);
}

void readGroupFormulaRestart(GroupControls& groups, const RestartFile& file) {
    if (!file.has("grp.formulaTime")) return;
    const double time = file.getDouble("grp.formulaTime");
    // Written as a negated condition so that NaN fails too; time 0 is valid.
    if (!(std::isfinite(time) && time >= 0.0)) file.fail("record 'grp.formulaTime' is corrupt");
    // True for an empty list, which is why the callers test the size as well.
    const auto finite = [](const std::vector<double>& values) {
        for (const double v : values)
            if (!std::isfinite(v)) return false;
        return true;
    };
    // Filled apart from groups, which is changed only once every record has passed its checks.
    GroupControls::FormulaGuides guides;
    for (const auto& [name, values] : file.getDoubleMap("grp.formulaWells")) {
        if (values.size() != 1 || !finite(values)) file.fail("record 'grp.formulaWells' is corrupt");
        guides.wells[name] = values[0];
    }
    for (const auto& [name, values] : file.getDoubleMap("grp.formulaGroups")) {
        if (values.size() != 5 || !finite(values)) file.fail("record 'grp.formulaGroups' is corrupt");
        // Index 0 is the guide rate; 1 to 4 are the potentials in the order the writer laid them
        // down: oil, water, gas, reservoir.
        guides.groups[name] = values[0];
        guides.groupPotentials[name] = {values[1], values[2], values[3], values[4]};
    }
    // The next calculation damps against these; a step tried again at the restart time cannot come
    // before it, so the guide rates before the last calculation are not needed.
    groups.formulaGuides = guides;
    // Moved only after the copy above, which still needed the contents.
    groups.formulaBefore = std::move(guides);
    groups.formulaTime = time;
}

// Looks at the whole schedule, whatever the restart time. A gradient counts only on an injector,
// and an interval of 0 means no retest; an empty schedule gives false.
bool scheduleHasWellRuleState(const std::vector<ReportStep>& schedule) {
    for (const ReportStep& entry : schedule)
        for (const WellSpec& w : entry.wells)
            if (!w.monitors.empty() || w.retest.interval > 0.0 ||
                (w.injector && w.injectivity.gradient > 0.0))
                return true;
    return false;
}

}  // namespace zan

#pragma once
// The well rules of the run between and around time steps: the well and field totals of an accepted
// step with the gas produced for cycling, the *MONITOR rules of the current entry (with the layer
// workovers that close completions), the *RETEST tests that reopen shut wells and closed completions,
// the rules that shut wells unable to flow at their THP or BHP limit, the fingerprints that keep a
// shut well shut while its settings are unchanged, the injection composition of cycling injectors,
// and the group controls of the entry in force.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/well_spec.hpp"
#include "sim/economic_limits.hpp"
#include "sim/run_stats.hpp"
#include "wells/group_control.hpp"

namespace zan {

struct CaseSpec;
struct ReportStep;
struct Well;

// One rule of a well's *MONITOR list, as the schedule holds it.
using MonitorRule = WellMonitor;

// What the rules need of the running model beyond its wells: whether a well can flow against a
// tubing-head pressure, whether it can flow at its own BHP limit (false only when it would move no
// phase in its own direction there and its cells would push fluid back into it), the new sparsity
// pattern after wells were shut, and the hottest cell of a well's perforations (the TEMP monitor).
class WellRulesHost {
  public:
    virtual bool canOperateAtThp(const Well& well, double thp) const = 0;
    virtual bool canFlowAtBhpLimit(const Well& well, double limit) const = 0;
    virtual void rebuildPattern() = 0;
    virtual double hottestPerforation(const Well& well) const = 0;
    // {oil, water, gas, reservoir} rates (m3/s, >= 0) of the well's open perforations at `bhp`, and at
    // its limiting BHP; and a shut well opened again (its BHP started from its cells).
    virtual std::array<double, 4> ratesAtBhp(const Well& well, double bhp) const = 0;
    virtual std::array<double, 4> potentialRates(const Well& well) const = 0;
    virtual void reopenWell(Well& well) = 0;

  protected:
    ~WellRulesHost() = default;
};

// The rules that raise the wells' event lines, in the order a run checks them: within one check a
// run of one rank prints every line of a rule before those of the next, and a rule's lines well by
// well in the entry's order.
enum class WellEventRule : std::int32_t { Entry = 0, Retest = 1, Thp = 2, Bhp = 3, Monitor = 4 };

// One kept line of a well's event: the rule that raised it and its well's place in the entry.
struct WellEvent {
    WellEventRule rule = WellEventRule::Entry;
    std::int32_t position = 0;
    std::string line;
};

// The order in which a run of one rank prints `events` (every rank's, gathered in rank order): by rule,
// then by the well's place, each well's own lines as they came.
std::vector<std::size_t> wellEventOrder(const std::vector<WellEvent>& events);

class WellRules {
  public:
    // Integrates the wells' rates over an accepted step of length dt into the well totals, the field
    // mass bookkeeping of `stats` and the gas-cycling production of the groups, and keeps the BHP
    // limit each well was held at in the step (`solvedLimits`).
    void addWellTotals(std::vector<Well>& wells, double dt, RunStats& stats);
    // 0 nothing to do, 1 stop the run (a STOP or ENDRUN rule fired), 2 a well was shut by a SHUTIN
    // REPEAT rule or completions were closed.
    std::int32_t checkMonitors(const WellRulesHost& host, std::vector<Well>& wells, double t);
    // At the start of a step at time t that ends at `due`: tests the wells (and closed completions)
    // due by then under their *RETEST and reopens those whose monitors then hold (a failed test counts
    // from `due`); lets the host rebuild the pattern.
    void retestRule(WellRulesHost& host, std::vector<Well>& wells, double t, double due);
    // At the start of a step: the connection factors of injectors with an *INJMULT multiplier, from
    // their BHP and connection pressures of the last accepted state.
    void injectivityRule(std::vector<Well>& wells);
    // Shuts open wells that cannot flow against their THP limit (`pressureUnit` Pa per deck unit for
    // the warning) and lets the host rebuild the pattern when one was shut.
    void thpRule(WellRulesHost& host, std::vector<Well>& wells, double pressureUnit, double t);
    // Shuts open wells with an open perforation that are held at their own BHP limit (a producer's
    // minimum, an injector's maximum) and cannot flow there: they could only circulate fluid or flow
    // backwards. A well on another control flows by it and is left alone, and so is one that flowed
    // over the last accepted step at another limit or control (`solvedLimits`): that state says
    // nothing of the new limit, and the well is judged after a step at it. Says so with the day of
    // the state's time t (s); lets the host rebuild the pattern when one was shut.
    void bhpRule(WellRulesHost& host, std::vector<Well>& wells, double pressureUnit, double t);
    // The well definitions to build for an entry; in compositional models the top group of each well,
    // and the composition that "CYCLING" injectors inject from the gas their group produced.
    std::vector<WellSpec> collectEntryWells(const ReportStep& entry, const CaseSpec& caseSpec);
    // The fingerprints and monitors of the entry's wells; a well that a rule shut stays shut while
    // its settings are unchanged, and becomes a candidate to open again when it changed.
    void startEntry(const std::vector<WellSpec>& specs, std::vector<Well>& wells);
    // Closes the completions a monitor closed and shuts the wells a rule shut while each well's
    // settings are those it had then; forgets them for a well whose settings changed.
    void holdRuleStates(std::vector<Well>& wells);
    // "open|injector|vfp|perforations" and "|kind:value" per operating constraint.
    static std::string specFingerprint(const WellSpec& spec);

    std::map<std::string, std::vector<double>> cycleProduced;     // group -> kg per component
    std::map<std::string, std::vector<double>> cycleComposition;  // group -> mole fractions
    std::map<std::string, std::string> wellGroup;                 // well -> top group (compositional models)
    std::map<std::string, std::string> specKeys;                  // well -> fingerprint of its settings
    std::map<std::string, std::vector<MonitorRule>> monitors;
    std::map<std::string, WellRetest> retests;                 // wells with a *RETEST interval
    std::map<std::string, ShutRecord> shutRecords;             // wells the rules shut, with their settings
    std::map<std::string, ShutRecord> closedRecords;           // wells with completions a monitor closed
    std::map<std::string, std::int32_t> testsDone;             // tests of each well under its current *RETEST
    std::map<std::string, InjectivityMultiplier> injectivity;  // injectors with *INJMULT
    // well -> the own BHP limit it was held at in the last accepted step (NaN: shut or on another
    // control); none before its first step
    std::map<std::string, double> solvedLimits;
    std::map<std::string, std::vector<double>> baseIndices;        // their connection factors as built
    std::map<std::string, std::vector<double>> injectivityMaxima;  // *CIRR: the largest multipliers
    // well -> fingerprint when completions were closed, and the closed completion numbers
    std::map<std::string, std::pair<std::string, std::set<std::int32_t>>> closedCompletions;
    GroupControls groupControls;
    // The lines about the wells' events (monitor rules, tests, shut-ins, the warnings of their
    // records): printed at once, or with `keepEvents` (a run over ranks, where a rank's own lines are
    // not seen) kept in `events` until the driver prints every rank's in a one-rank run's order
    // (wellEventOrder). A line of the entry's well building names its well as "well 'NAME'...".
    void event(const std::string& line);
    void event(WellEventRule rule, const std::string& well, const std::string& line);
    bool keepEvents = false;
    std::vector<WellEvent> events;
    // The place of every well of the current entry in its list (of all ranks' wells).
    std::map<std::string, std::int32_t> eventPositions;

  private:
    void keepSolvedLimits(const std::vector<Well>& wells);
    // Shuts the well for a rule and records why and when, for its tests.
    void shutByRule(Well& w, char reason, double t);
    // True when the well, as the probe stands, would flow with its monitors holding.
    bool passesTest(const WellRulesHost& host, const Well& probe) const;
};

}  // namespace zan

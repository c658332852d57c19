// Well rules between and around time steps: the well and field totals of an accepted step, the
// *MONITOR rules of the current entry and the *RETEST tests of shut wells, the rules that shut wells
// unable to flow at their THP or BHP limit, the fingerprints of the wells' settings and the
// gas-cycling compositions of an entry.
#include "sim/well_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/printf_text.hpp"
#include "core/units.hpp"
#include "deck/separator_flash.hpp"
#include "sim/schedule_entries.hpp"
#include "wells/well.hpp"

namespace zan {

// Component rates are signed: positive goes into the reservoir, negative comes out. With dt = 10,
// a rate of -2 and efficiency 0.5, the step adds 10 to the component's massOut, takes 10 from
// massNetIn and, for an open cycling well, adds 10 to its group's produced mass.
void WellRules::addWellTotals(std::vector<Well>& wells, double dt, RunStats& stats) {
    for (Well& w : wells) {
        const double e = w.efficiency;
        if (w.cycling && w.open) {
            const auto group = wellGroup.find(w.name);
            // Wells without an entry in wellGroup share the "FIELD" key. The first access creates
            // an empty vector, which the next line grows to the component count without losing
            // masses already summed.
            std::vector<double>& produced = cycleProduced[group != wellGroup.end() ? group->second : "FIELD"];
            if (produced.size() < w.qComp.size()) produced.resize(w.qComp.size(), 0.0);
            for (std::size_t c = 0; c < w.qComp.size(); ++c)
                if (w.qComp[c] < 0.0) produced[c] += -dt * w.qComp[c] * e;
        }
        // The two vectors may differ in length, so just the components both of them have are
        // booked.
        const std::size_t n = std::min(stats.massNetIn.size(), w.qComp.size());
        for (std::size_t c = 0; c < n; ++c) {
            const double q = w.qComp[c];
            stats.massNetIn[c] += dt * q * e;
            (q > 0.0 ? stats.massIn[c] : stats.massOut[c]) += dt * std::fabs(q) * e;
        }
    }
    for (Well& w : wells) {
        const double c = dt * w.efficiency;
        w.cumOil += c * w.qo;
        w.cumWater += c * w.qw;
        w.cumGas += c * w.qg;
        w.cumMass += c * w.qMass;
        w.cumSurfactant += c * w.qSurfactant;
        w.cumPolymer += c * w.qPolymer;
        w.cumAlkaline += dt * w.qAlkaline;
    }
    // This has to see the wells with the controls of the step just accepted, since bhpRule later
    // compares the next active limit with what is stored here.
    keepSolvedLimits(wells);
}

namespace {

MonitoredRates ratesOf(const WellRulesHost& host, const Well& w, bool potentials) {
    MonitoredRates r;
    r.oil = w.qo;
    r.water = w.qw;
    r.gas = w.qg;
    r.reservoir = w.qres;
    r.bhp = w.bhp;
    r.temperature = host.hottestPerforation(w);
    // Potential rates cost an extra host call, so they are computed just for callers whose rules
    // read them; otherwise r.potential keeps its default.
    if (potentials) r.potential = host.potentialRates(w);
    return r;
}

bool anyPotential(const std::vector<MonitorRule>& rules) {
    for (const MonitorRule& rule : rules)
        if (rule.potential) return true;
    return false;
}

bool anyOpenPerforation(const Well& w) {
    return std::any_of(w.perforations.begin(), w.perforations.end(),
                       [](const Perforation& p) { return p.open; });
}

// The open completions of a well with their rates at the well's BHP, each measured alone.
std::vector<CompletionRates> openCompletions(const WellRulesHost& host, const Well& w) {
    // The map is ordered by completion number, so the returned list is ascending whatever the
    // order of the perforations.
    std::map<std::int32_t, CompletionRates> byNumber;
    for (const Perforation& p : w.perforations) {
        if (!p.open) continue;
        auto [it, added] = byNumber.try_emplace(p.completion);
        it->second.number = p.completion;
        // The depth kept is the smallest of the completion's open perforations: 2010 followed by
        // 2005 gives 2005. The first perforation must set it outright, because a minimum against
        // the default of a fresh record would mean nothing.
        it->second.depth = added ? p.depth : std::min(it->second.depth, p.depth);
    }
    std::vector<CompletionRates> list;
    // The closing and opening below happens on a copy, so the real well keeps its perforation
    // states while each completion is measured.
    Well probe = w;
    for (auto& [number, c] : byNumber) {
        // The flags are taken from w on every pass, not from the probe, whose flags still hold the
        // previous completion's selection. A perforation already closed in w stays closed in the
        // probe.
        for (std::size_t i = 0; i < probe.perforations.size(); ++i)
            probe.perforations[i].open = w.perforations[i].open && w.perforations[i].completion == number;
        const std::array<double, 4> q = host.ratesAtBhp(probe, w.bhp);
        c.rates.oil = q[0];
        c.rates.water = q[1];
        c.rates.gas = q[2];
        c.rates.reservoir = q[3];
        list.push_back(c);
    }
    return list;
}

}  // namespace

// Returns indices into events and leaves the events where they are. For (Monitor, place 0), (Thp,
// place 2), (Thp, place 1) the result is 2, 1, 0. The sort must be stable: lines with equal rule
// and place have no other key that keeps them in the order they were raised.
std::vector<std::size_t> wellEventOrder(const std::vector<WellEvent>& events) {
    std::vector<std::size_t> order(events.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const WellEvent& x = events[a];
        const WellEvent& y = events[b];
        if (x.rule != y.rule) return x.rule < y.rule;
        return x.position < y.position;
    });
    return order;
}

void WellRules::event(const std::string& line) {
    // The warnings of the entry's well building: "  warning: well 'NAME': ...".
    const std::string mark = "well '";
    // A line "  warning: well 'P1': ..." yields P1. If the mark or the closing quote is absent,
    // npos carries through and the name becomes empty; the line is still passed on under the Entry
    // rule.
    const std::size_t from = line.find(mark);
    const std::size_t to = from == std::string::npos ? from : line.find('\'', from + mark.size());
    const std::string well =
        to == std::string::npos ? std::string() : line.substr(from + mark.size(), to - from - mark.size());
    event(WellEventRule::Entry, well, line);
}

void WellRules::event(WellEventRule rule, const std::string& well, const std::string& line) {
    if (!keepEvents) {
        // fputs adds no line break, so a line must bring its own.
        std::fputs(line.c_str(), stdout);
        return;
    }
    // A well outside the entry's list goes after those in it, in the order of its rank's lines.
    const auto at = eventPositions.find(well);
    const std::int32_t position =
        at == eventPositions.end() ? std::numeric_limits<std::int32_t>::max() : at->second;
    events.push_back(WellEvent{rule, position, line});
}

// Callers pass 'E' for a monitor and 'P' for a THP or BHP limit; retestDue receives the record
// with this reason. The fingerprint ties the shut-in to the present settings: holdRuleStates keeps
// the well shut just as long as the key stays equal. A later shut-in replaces the earlier record.
void WellRules::shutByRule(Well& w, char reason, double t) {
    w.open = false;
    ShutRecord record;
    record.reason = reason;
    record.since = t;
    record.tests = testsDone[w.name];  // every test counts, also those that reopened the well
    record.fingerprint = specKeys[w.name];
    shutRecords[w.name] = record;
}

// A STOP rule stops the run even when a SHUTIN REPEAT rule fired in the same check: the stop code
// takes precedence over the code that only asks for a new sparsity pattern. One rule acts per well
// and check: the first one violated.
std::int32_t WellRules::checkMonitors(const WellRulesHost& host, std::vector<Well>& wells, double t) {
    static const char* const kActions[] = {"STOP", "SHUTIN", "SHUTIN REPEAT", "SHUTLAYER", "SHUTLAYER BELOW"};
    bool stop = false;
    bool changed = false;
    for (Well& w : wells) {
        if (!w.open) continue;
        const auto rules = monitors.find(w.name);
        if (rules == monitors.end()) continue;
        // The result is an index into the well's rule list, negative when no rule is violated.
        // Potentials are computed if at least one rule of the list needs them.
        const std::int32_t fired =
            firstViolated(rules->second, ratesOf(host, w, anyPotential(rules->second)));
        if (fired < 0) continue;
        const MonitorRule& rule = rules->second[static_cast<std::size_t>(fired)];
        // The clamp keeps the index within the five entries of kActions; the branches below use
        // the same clamped value.
        const std::int32_t action = std::clamp(rule.action, 0, 4);
        event(WellEventRule::Monitor, w.name,
              printfText("  monitor: well '%s' %s %s %.6g violated at t = %.6g d -> %s%s\n", w.name.c_str(),
                         rule.isMax ? "MAX" : "MIN", rule.quantity.c_str(), rule.limit, t / kSecondsPerDay,
                         kActions[action], rule.endRun ? " ENDRUN" : ""));
        // A STOP rule leaves its well open, and the loop goes on, so the rules of the remaining
        // wells still act and report before the caller gets the stop code.
        if (action == 0) {
            stop = true;
            continue;
        }
        if (action >= 3) {
            const std::vector<CompletionRates> open = openCompletions(host, w);
            const std::set<std::int32_t> closing = completionsToClose(rule, open);
            // Closing the last open completions shuts the well instead: they stay open for its tests.
            if (closing.size() >= open.size()) {
                event(WellEventRule::Monitor, w.name,
                      printfText("  monitor: well '%s' shut: its last completion would be closed\n",
                                 w.name.c_str()));
                shutByRule(w, 'E', t);
                changed = true;
                if (rule.endRun) stop = true;
                continue;
            }
            // The set grows over successive checks, so completions closed earlier remain listed.
            // The key is refreshed to the current settings, which is what holdRuleStates compares
            // before it closes them again in a later entry.
            auto& [key, closed] = closedCompletions[w.name];
            key = specKeys[w.name];
            for (Perforation& p : w.perforations)
                if (closing.count(p.completion) != 0) p.open = false;
            for (const std::int32_t number : closing) {
                closed.insert(number);
                event(WellEventRule::Monitor, w.name,
                      printfText("  monitor: well '%s' completion %d closed\n", w.name.c_str(), number));
            }
            // There is one record per well, not per completion: a further closure restarts the
            // waiting time for all of them. Its fingerprint stays unset because the key is held in
            // closedCompletions.
            ShutRecord record;
            record.reason = 'C';
            record.since = t;
            record.tests = testsDone[w.name];  // the well's tests, also those of its completions
            closedRecords[w.name] = record;
            changed = true;
            continue;
        }
        shutByRule(w, 'E', t);
        // Just the REPEAT form asks for code 2. After a plain SHUTIN without ENDRUN the well is
        // shut, but the rule by itself leaves the return value at 0.
        if (action == 2) changed = true;
        if (rule.endRun) stop = true;
    }
    return stop ? 1 : changed ? 2 : 0;
}

namespace {

// The rates a well would flow at on a test: its potential rates, scaled down together until no own
// rate limit is exceeded.
MonitoredRates testRates(const WellRulesHost& host, const Well& w) {
    const std::array<double, 4> q = host.potentialRates(w);
    // One common factor keeps the proportions between the phases. With potentials of 100 oil and
    // 300 water, an Sto limit of 80 gives 0.8 and an Stl limit of 200 gives 200 / 400 = 0.5; the
    // smaller wins, and the test rates are 50 and 150.
    double scale = 1.0;
    for (const WellControl& c : w.controls) {
        // Limits that come from a group, minimum limits and targets of 1e29 or more do not scale
        // the test.
        if (c.group >= 0 || !c.isMax || c.target >= 1e29) continue;
        double v = 0.0;
        switch (c.type) {
            case WellControlType::Sto:
                v = q[0];
                break;
            case WellControlType::Stw:
                v = q[1];
                break;
            case WellControlType::Stg:
                v = q[2];
                break;
            case WellControlType::Stl:
                v = q[0] + q[1];
                break;
            case WellControlType::Bhf:
                v = q[3];
                break;
            default:
                // Controls that are not rates, such as BHP and THP, have no rate to compare; this
                // continue leaves the switch and moves on to the next control.
                continue;
        }
        // For a target of zero or more, the comparison ensures v is positive before it divides. A
        // zero target met by a positive rate gives scale 0, and passesTest then fails the well for
        // lack of flow.
        if (v > c.target) scale = std::min(scale, c.target / v);
    }
    MonitoredRates r;
    r.oil = q[0] * scale;
    r.water = q[1] * scale;
    r.gas = q[2] * scale;
    r.reservoir = q[3] * scale;
    r.bhp = w.bhp;
    r.temperature = host.hottestPerforation(w);
    // The potential is stored unscaled, so monitors on potentials judge what the well could
    // deliver and not its limited rates.
    r.potential = q;
    return r;
}

}  // namespace

bool WellRules::passesTest(const WellRulesHost& host, const Well& probe) const {
    if (!anyOpenPerforation(probe)) return false;
    const MonitoredRates r = testRates(host, probe);
    // Written as a negated comparison so that a NaN sum fails the test as well as a zero one.
    if (!(r.oil + r.water + r.gas > 0.0)) return false;
    const auto rules = monitors.find(probe.name);
    return rules == monitors.end() || firstViolated(rules->second, r) < 0;
}

// A well takes at most one kind of test per call: either the whole shut well, or the closed
// completions of an open one. The host's pattern is rebuilt once at the end, and not for failed
// tests alone.
void WellRules::retestRule(WellRulesHost& host, std::vector<Well>& wells, double t, double due) {
    bool changed = false;
    for (Well& w : wells) {
        const auto retest = retests.find(w.name);
        if (retest == retests.end()) continue;
        const double day = t / kSecondsPerDay;
        const auto shut = shutRecords.find(w.name);
        // A shut well is tested just when it has a shut record, so one that the schedule itself
        // holds shut is not opened here.
        if (!w.open && shut != shutRecords.end() && retestDue(retest->second, shut->second, due)) {
            // The test runs on a copy, so a failure leaves the well as it was. The copy is marked
            // open before its rates are asked for.
            Well probe = w;
            probe.open = true;
            // The count rises before the outcome is known, so passed and failed tests both use up
            // the number that retestDue sees.
            shut->second.tests = ++testsDone[w.name];
            if (passesTest(host, probe)) {
                event(WellEventRule::Retest, w.name,
                      printfText("  retest: well '%s' passes its test at day %.6g and is opened\n",
                                 w.name.c_str(), day));
                w.open = true;
                host.reopenWell(w);
                shutRecords.erase(shut);
                changed = true;
            } else {
                event(WellEventRule::Retest, w.name,
                      printfText("  retest: well '%s' fails its test at day %.6g and stays shut\n",
                                 w.name.c_str(), day));
                shut->second.since = due;
            }
            continue;
        }
        const auto closedAt = closedRecords.find(w.name);
        const auto closed = closedCompletions.find(w.name);
        // Both records are needed: closedRecords says when the test is due, closedCompletions says
        // which perforations to open.
        if (!w.open || closedAt == closedRecords.end() || closed == closedCompletions.end() ||
            !retestDue(retest->second, closedAt->second, due))
            continue;
        // The probe has the closed completions open together with those still flowing, so the
        // monitors judge the well as a whole. The completions therefore return all together or not
        // at all.
        Well probe = w;
        for (Perforation& p : probe.perforations)
            if (closed->second.second.count(p.completion) != 0) p.open = true;
        closedAt->second.tests = ++testsDone[w.name];
        if (passesTest(host, probe)) {
            event(
                WellEventRule::Retest, w.name,
                printfText(
                    "  retest: well '%s' passes the test of its closed completions at day %.6g: they open\n",
                    w.name.c_str(), day));
            // The probe differs from the well just in the open flags set above, so copying its
            // perforations changes nothing else.
            w.perforations = probe.perforations;
            closedCompletions.erase(closed);
            closedRecords.erase(closedAt);
            changed = true;
        } else {
            closedAt->second.since = due;
        }
    }
    if (changed) host.rebuildPattern();
}

// Wells without a lift table (negative vfpTable) are passed over. One THP control that cannot be
// met is enough to shut a well, and the break keeps it from being shut and reported twice. The
// pattern is rebuilt once, after the last well.
void WellRules::thpRule(WellRulesHost& host, std::vector<Well>& wells, double pressureUnit, double t) {
    // A zero group share lasts until the next allocation: at a step's start a well is tested, and its
    // potential taken for its guide rate, as one that flows (else it would keep a zero guide rate).
    for (Well& w : wells) w.zeroGroupTarget = false;
    bool shut = false;
    for (Well& w : wells) {
        if (!w.open || w.vfpTable < 0) continue;
        for (const WellControl& c : w.controls) {
            if (c.type != WellControlType::Thp) continue;
            if (host.canOperateAtThp(w, c.target)) continue;
            shutByRule(w, 'P', t);
            event(WellEventRule::Thp, w.name,
                  printfText(
                      "  warning: well '%s' cannot operate at its THP limit %.6g under the current reservoir "
                      "conditions and is shut (ECLIPSE/OPM rule)\n",
                      w.name.c_str(), c.target / pressureUnit));
            shut = true;
            break;
        }
    }
    if (shut) host.rebuildPattern();
}

namespace {

// The target of the well's active control when that is one of its own BHP limits; NaN otherwise.
double activeBhpLimit(const Well& w) {
    // A negative or out-of-range control index means no active control, and NaN reports that
    // without colliding with a real pressure.
    if (w.ctl < 0 || static_cast<std::size_t>(w.ctl) >= w.controls.size())
        return std::numeric_limits<double>::quiet_NaN();
    const WellControl& c = w.controls[static_cast<std::size_t>(w.ctl)];
    // The equality picks a maximum for an injector and a minimum for a producer; a BHP control
    // imposed by a group does not count as the well's own.
    const bool own = c.type == WellControlType::Bhp && c.group < 0 && c.isMax == w.injector;
    return own ? c.target : std::numeric_limits<double>::quiet_NaN();
}

// True when the well moved some component in its own direction over the last accepted step (its
// rates of that step; zero for a well that was shut through it).
bool flowedLastStep(const Well& w) {
    return std::any_of(w.qComp.begin(), w.qComp.end(),
                       [&](double q) { return w.injector ? q > 0.0 : q < 0.0; });
}

}  // namespace

// NaN is stored for a shut well or one on another control. It compares unequal to every number, so
// bhpRule treats it as a different limit.
void WellRules::keepSolvedLimits(const std::vector<Well>& wells) {
    for (const Well& w : wells)
        solvedLimits[w.name] = w.open ? activeBhpLimit(w) : std::numeric_limits<double>::quiet_NaN();
}

void WellRules::bhpRule(WellRulesHost& host, std::vector<Well>& wells, double pressureUnit, double t) {
    bool shut = false;
    for (Well& w : wells) {
        if (!w.open) continue;
        // With no open perforation there is no flow to judge, and such a well is left open.
        if (std::none_of(w.perforations.begin(), w.perforations.end(),
                         [](const Perforation& p) { return p.open; }))
            continue;
        const double limit = activeBhpLimit(w);
        if (std::isnan(limit)) continue;
        // The last accepted state of a well that flowed through its step at another limit (one the
        // schedule has just moved) says nothing of this one: the well is taken through a step at it
        // first, as the reservoir moves in it, and judged on that step's state.
        const auto solved = solvedLimits.find(w.name);
        // Suppose a producer flowed at a limit of 200 and the schedule moves it to 150. The values
        // differ, so it is skipped at this step's start; if it is held at 150 through the step,
        // addWellTotals stores 150, and the next call judges it. A well with no stored limit, or
        // one that did not flow, is judged at once.
        if (solved != solvedLimits.end() && !(solved->second == limit) && flowedLastStep(w)) continue;
        if (host.canFlowAtBhpLimit(w, limit)) continue;
        shutByRule(w, 'P', t);
        event(WellEventRule::Bhp, w.name,
              printfText("  warning: well '%s' cannot flow at its BHP limit %.6g under the current reservoir "
                         "conditions and is shut at day %.6g\n",
                         w.name.c_str(), limit / pressureUnit, t / kSecondsPerDay));
        shut = true;
    }
    if (shut) host.rebuildPattern();
}

std::vector<WellSpec> WellRules::collectEntryWells(const ReportStep& entry, const CaseSpec& caseSpec) {
    std::vector<WellSpec> specs = entry.wells;
    eventPositions.clear();
    // A name listed twice keeps its first place, because try_emplace does not overwrite.
    for (const WellSpec& s : specs)
        eventPositions.try_emplace(s.name, static_cast<std::int32_t>(eventPositions.size()));
    // Other models take the schedule's wells unchanged and leave the group and cycling maps
    // untouched.
    if (modelTraits(caseSpec.fluid.modelKind).injection != InjectionStream::EquationOfState) return specs;

    wellGroup.clear();
    for (const WellSpec& s : specs) wellGroup[s.name] = schedule_detail::topGroup(entry, s.group);

    const EosSpec& eos = caseSpec.fluid.eos;
    // When water is present it holds index 0 of the produced masses, so the hydrocarbons start one
    // place later.
    const std::size_t first = eos.waterPresent ? 1 : 0;
    const std::size_t hydrocarbons = eos.components.size();
    for (auto& [group, masses] : cycleProduced) {
        const double total = std::accumulate(masses.begin(), masses.end(), 0.0);
        // A group that produced nothing, or whose vector has an unexpected length, keeps its
        // earlier composition, and its masses are not reset.
        if (!(total > 0.0) || masses.size() != first + hydrocarbons) continue;
        // Dividing by molar mass turns masses into moles for the flash: equal masses of components
        // with molar masses 16 and 32 enter in the ratio 2 to 1.
        std::vector<double> feed(hydrocarbons);
        for (std::size_t i = 0; i < hydrocarbons; ++i)
            feed[i] = masses[first + i] / eos.components[i].molarMass;
        cycleComposition[group] = separatorFlash(eos, feed);
        // Clearing the masses makes the next composition reflect just what is produced from here
        // on.
        std::fill(masses.begin(), masses.end(), 0.0);
    }

    // This must follow the loop over the groups, so that injectors get the composition just
    // computed. Without one for its group, an injector keeps the composition given in the
    // schedule.
    for (WellSpec& s : specs) {
        if (s.injectedFluid != "CYCLING") continue;
        const std::string& group = wellGroup[s.name];
        const auto feed = cycleComposition.find(group);
        if (feed != cycleComposition.end()) s.injectedComposition = feed->second;
    }
    return specs;
}

void WellRules::startEntry(const std::vector<WellSpec>& specs, std::vector<Well>& wells) {
    specKeys.clear();
    monitors.clear();
    std::map<std::string, WellRetest> before;
    // The old settings are moved aside rather than cleared, because the loop over testsDone
    // compares them with the new ones.
    before.swap(retests);
    for (const WellSpec& s : specs) {
        specKeys[s.name] = specFingerprint(s);
        if (!s.monitors.empty()) monitors[s.name] = s.monitors;
        if (s.retest.interval > 0.0) retests[s.name] = s.retest;
    }
    // A new or changed test setting starts its count of tests again.
    for (auto it = testsDone.begin(); it != testsDone.end();) {
        const auto now = retests.find(it->first);
        const auto was = before.find(it->first);
        const bool same =
            now != retests.end() && was != before.end() && now->second.interval == was->second.interval &&
            now->second.reasons == was->second.reasons && now->second.tests == was->second.tests;
        // Counts are also dropped for wells that no longer have a retest. Erasing returns the next
        // iterator, so the loop must not advance a second time.
        it = same ? std::next(it) : testsDone.erase(it);
    }
    // Injectivity multipliers act on the connection factors as built; the *CIRR maxima last while the
    // setting and the connections stay.
    std::map<std::string, InjectivityMultiplier> injectivityBefore;
    injectivityBefore.swap(injectivity);
    baseIndices.clear();
    for (const WellSpec& s : specs)
        if (s.injector && s.injectivity.gradient > 0.0) injectivity[s.name] = s.injectivity;
    for (const Well& w : wells) {
        const auto it = injectivity.find(w.name);
        if (it == injectivity.end()) continue;
        std::vector<double>& base = baseIndices[w.name];
        // The factors are read from the wells as passed in, so these must not carry a multiplier
        // yet; otherwise injectivityRule would apply it on top of itself.
        for (const Perforation& p : w.perforations) base.push_back(p.wi);
        const auto was = injectivityBefore.find(w.name);
        const bool same = was != injectivityBefore.end() && was->second.mode == it->second.mode &&
                          was->second.gradient == it->second.gradient &&
                          was->second.openingPressure == it->second.openingPressure;
        std::vector<double>& maxima = injectivityMaxima[w.name];
        // A maximum of 1.0 stands for no increase so far. A changed number of connections also
        // resets it, because the values are matched to perforations by index.
        if (!same || maxima.size() != base.size()) maxima.assign(base.size(), 1.0);
    }
    for (auto it = injectivityMaxima.begin(); it != injectivityMaxima.end();)
        it = injectivity.count(it->first) != 0 ? std::next(it) : injectivityMaxima.erase(it);
    // Comes last because it compares the stored fingerprints with the specKeys filled above.
    holdRuleStates(wells);
}

void WellRules::holdRuleStates(std::vector<Well>& wells) {
    // Completions a monitor closed stay closed while the well's settings are unchanged.
    for (Well& w : wells) {
        const auto closed = closedCompletions.find(w.name);
        if (closed == closedCompletions.end()) continue;
        const auto key = specKeys.find(w.name);
        if (key != specKeys.end() && key->second == closed->second.first) {
            for (Perforation& p : w.perforations)
                if (closed->second.second.count(p.completion) != 0) p.open = false;
        } else {
            // Both entries go together, since retestRule needs the pair. The perforations then
            // keep the open flags they came with.
            closedCompletions.erase(closed);
            closedRecords.erase(w.name);
        }
    }
    for (Well& w : wells) {
        const auto shut = shutRecords.find(w.name);
        if (shut == shutRecords.end()) continue;
        const auto key = specKeys.find(w.name);
        // Equal settings shut the well again even if it was passed in open. Otherwise the record
        // is dropped and the well keeps the state it came with.
        if (key != specKeys.end() && key->second == shut->second.fingerprint)
            w.open = false;
        else
            shutRecords.erase(shut);
    }
}

void WellRules::injectivityRule(std::vector<Well>& wells) {
    for (Well& w : wells) {
        const auto it = injectivity.find(w.name);
        if (it == injectivity.end()) continue;
        const InjectivityMultiplier& m = it->second;
        const std::vector<double>& base = baseIndices[w.name];
        std::vector<double>& maxima = injectivityMaxima[w.name];
        // If the stored vectors do not match the perforations one to one, the well's factors are
        // left as they are.
        if (base.size() != w.perforations.size() || maxima.size() != base.size()) continue;
        for (std::size_t i = 0; i < base.size(); ++i) {
            Perforation& p = w.perforations[i];
            // Mode 0 applies the BHP to every perforation; the other modes add each perforation's
            // own head difference.
            const double pressure = m.mode == 0 ? w.bhp : w.bhp + p.dpHead;
            // Below the opening pressure the factor is 1. With a gradient of 0.01 and an opening
            // pressure of 300, a pressure of 350 gives 1.5.
            double factor = 1.0 + m.gradient * std::max(0.0, pressure - m.openingPressure);
            // In mode 2 the factor never falls: after 1.5, a pressure that now gives 1.2 still
            // leaves 1.5. In the other modes the stored value simply follows the latest factor.
            if (m.mode == 2) factor = std::max(factor, maxima[i]);
            maxima[i] = factor;
            // The product starts from the factor as built and not from the current p.wi, so
            // repeated calls do not compound.
            p.wi = base[i] * factor;
        }
    }
}

// The key is compared just for equality. An open producer with table 2 and three perforations
// begins "1|0|2|3", followed by its constraints in list order, so the same constraints in another
// order make a different key.
std::string WellRules::specFingerprint(const WellSpec& spec) {
    std::string key = std::to_string(spec.open ? 1 : 0) + "|" + std::to_string(spec.injector ? 1 : 0) + "|" +
                      std::to_string(spec.vfpTable) + "|" + std::to_string(spec.perforations.size());
    for (const WellConstraint& c : spec.constraints)
        key.append("|")
            .append(std::to_string(static_cast<std::int32_t>(c.kind)))
            .append(":")
            .append(platform::formatDouble(c.value, "%f"));
    return key;
}

}  // namespace zan

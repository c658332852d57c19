// Well rules between and around time steps: the well and field totals of an accepted step, the
// *MONITOR rules of the current entry, the rules that shut wells unable to flow at their THP or BHP
// limit, the fingerprints of the wells' settings and the gas-cycling compositions of an entry.
#include "sim/well_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/platform.hpp"
#include "core/units.hpp"
#include "deck/separator_flash.hpp"
#include "sim/schedule_entries.hpp"
#include "wells/well.hpp"

namespace zan {

void WellRules::addWellTotals(std::vector<Well>& wells, double dt, RunStats& stats) {
    for (Well& w : wells) {
        const double e = w.efficiency;
        if (w.cycling && w.open) {
            const auto group = wellGroup.find(w.name);
            std::vector<double>& produced = cycleProduced[group != wellGroup.end() ? group->second : "FIELD"];
            if (produced.size() < w.qComp.size()) produced.resize(w.qComp.size(), 0.0);
            for (std::size_t c = 0; c < w.qComp.size(); ++c)
                if (w.qComp[c] < 0.0) produced[c] += -dt * w.qComp[c] * e;
        }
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
}

namespace {

// The value a monitor rule watches; unknown quantities read 0.
double monitoredValue(const WellRulesHost& host, const Well& w, const std::string& quantity) {
    if (quantity == "STO") return w.qo;
    if (quantity == "STW") return w.qw;
    if (quantity == "STG") return w.qg;
    if (quantity == "STL") return w.qo + w.qw;
    if (quantity == "WOR") return w.qo > 0.0 ? w.qw / w.qo : 0.0;
    if (quantity == "WCUT") return w.qo + w.qw > 0.0 ? w.qw / (w.qo + w.qw) : 0.0;
    if (quantity == "GOR") return w.qo > 0.0 ? w.qg / w.qo : 0.0;
    if (quantity == "BHP") return w.bhp;
    if (quantity == "TEMP") return host.hottestPerforation(w);
    return 0.0;
}

}  // namespace

// A STOP rule stops the run even when a SHUTIN REPEAT rule fired in the same check: the stop code
// takes precedence over the code that only asks for a new sparsity pattern.
std::int32_t WellRules::checkMonitors(const WellRulesHost& host, std::vector<Well>& wells, double t) {
    static const char* const kActions[] = {"STOP", "SHUTIN", "SHUTIN REPEAT"};
    bool stop = false;
    bool repeatShut = false;
    for (Well& w : wells) {
        if (!w.open) continue;
        const auto rules = monitors.find(w.name);
        if (rules == monitors.end()) continue;
        for (const MonitorRule& rule : rules->second) {
            const double v = monitoredValue(host, w, rule.quantity);
            const bool violated = rule.isMax ? v > rule.limit : v < rule.limit;
            if (!violated) continue;
            const std::int32_t action = std::clamp(rule.action, 0, 2);
            std::printf("  monitor: well '%s' %s %s %.6g violated at t = %.6g d -> %s\n", w.name.c_str(),
                        rule.isMax ? "MAX" : "MIN", rule.quantity.c_str(), rule.limit, t / kSecondsPerDay,
                        kActions[action]);
            if (action == 0) {
                stop = true;
            } else {
                w.open = false;
                monitorShut[w.name] = specKeys[w.name];
                if (action == 2) repeatShut = true;
            }
            break;
        }
    }
    return stop ? 1 : repeatShut ? 2 : 0;
}

void WellRules::thpRule(WellRulesHost& host, std::vector<Well>& wells, double pressureUnit) {
    bool shut = false;
    for (Well& w : wells) {
        if (!w.open || w.vfpTable < 0) continue;
        for (const WellControl& c : w.controls) {
            if (c.type != WellControlType::Thp) continue;
            if (host.canOperateAtThp(w, c.target)) continue;
            w.open = false;
            monitorShut[w.name] = specKeys[w.name];
            std::printf(
                "  warning: well '%s' cannot operate at its THP limit %.6g under the current reservoir "
                "conditions and is shut (ECLIPSE/OPM rule)\n",
                w.name.c_str(), c.target / pressureUnit);
            shut = true;
            break;
        }
    }
    if (shut) host.rebuildPattern();
}

namespace {

// The target of the well's active control when that is one of its own BHP limits; NaN otherwise.
double activeBhpLimit(const Well& w) {
    if (w.ctl < 0 || static_cast<std::size_t>(w.ctl) >= w.controls.size())
        return std::numeric_limits<double>::quiet_NaN();
    const WellControl& c = w.controls[static_cast<std::size_t>(w.ctl)];
    const bool own = c.type == WellControlType::Bhp && c.group < 0 && c.isMax == w.injector;
    return own ? c.target : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

void WellRules::bhpRule(WellRulesHost& host, std::vector<Well>& wells, double pressureUnit, double t) {
    bool shut = false;
    for (Well& w : wells) {
        if (!w.open) continue;
        if (std::none_of(w.perforations.begin(), w.perforations.end(),
                         [](const Perforation& p) { return p.open; }))
            continue;
        const double limit = activeBhpLimit(w);
        if (std::isnan(limit)) continue;
        if (host.canFlowAtBhpLimit(w, limit)) continue;
        w.open = false;
        monitorShut[w.name] = specKeys[w.name];
        std::printf(
            "  warning: well '%s' cannot flow at its BHP limit %.6g under the current reservoir conditions "
            "and is shut at day %.6g\n",
            w.name.c_str(), limit / pressureUnit, t / kSecondsPerDay);
        shut = true;
    }
    if (shut) host.rebuildPattern();
}

std::vector<WellSpec> WellRules::collectEntryWells(const ReportStep& entry, const CaseSpec& caseSpec) {
    std::vector<WellSpec> specs = entry.wells;
    if (modelTraits(caseSpec.fluid.modelKind).injection != InjectionStream::EquationOfState) return specs;

    wellGroup.clear();
    for (const WellSpec& s : specs) wellGroup[s.name] = schedule_detail::topGroup(entry, s.group);

    const EosSpec& eos = caseSpec.fluid.eos;
    const std::size_t first = eos.waterPresent ? 1 : 0;
    const std::size_t hydrocarbons = eos.components.size();
    for (auto& [group, masses] : cycleProduced) {
        const double total = std::accumulate(masses.begin(), masses.end(), 0.0);
        if (!(total > 0.0) || masses.size() != first + hydrocarbons) continue;
        std::vector<double> feed(hydrocarbons);
        for (std::size_t i = 0; i < hydrocarbons; ++i)
            feed[i] = masses[first + i] / eos.components[i].molarMass;
        cycleComposition[group] = separatorFlash(eos, feed);
        std::fill(masses.begin(), masses.end(), 0.0);
    }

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
    for (const WellSpec& s : specs) {
        specKeys[s.name] = specFingerprint(s);
        if (!s.monitors.empty()) monitors[s.name] = s.monitors;
    }

    for (Well& w : wells) {
        const auto shut = monitorShut.find(w.name);
        if (shut == monitorShut.end()) continue;
        const auto key = specKeys.find(w.name);
        if (key != specKeys.end() && key->second == shut->second)
            w.open = false;
        else
            monitorShut.erase(shut);
    }
}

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

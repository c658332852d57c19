// Well rules between and around time steps: the well and field totals of an accepted step, the
// *MONITOR rules of the current entry, and the rule that shuts wells unable to flow at their THP limit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/case_spec.hpp"
#include "core/units.hpp"
#include "model/model_base.hpp"
#include "sim/model_well_hooks.hpp"
#include "sim/simulator.hpp"

namespace zan {

void SimulatorBase::accumulateTotals(double dt) {
    hookComputeWellRates(*model);
    addWellTotals(dt);
}

void SimulatorBase::addWellTotals(double dt) {
    for (Well& w : model->wells) {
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
    for (Well& w : model->wells) {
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

namespace well_rules_detail {

// The value a monitor rule watches; unknown quantities read 0.
double monitoredValue(const ModelBase& m, const Well& w, const std::string& quantity) {
    if (quantity == "STO") return w.qo;
    if (quantity == "STW") return w.qw;
    if (quantity == "STG") return w.qg;
    if (quantity == "STL") return w.qo + w.qw;
    if (quantity == "WOR") return w.qo > 0.0 ? w.qw / w.qo : 0.0;
    if (quantity == "WCUT") return w.qo + w.qw > 0.0 ? w.qw / (w.qo + w.qw) : 0.0;
    if (quantity == "GOR") return w.qo > 0.0 ? w.qg / w.qo : 0.0;
    if (quantity == "BHP") return w.bhp;
    if (quantity == "TEMP") {
        double hottest = -1e300;
        for (const Perforation& p : w.perforations) {
            const auto c = static_cast<std::size_t>(p.cell);
            if (c < m.evaluatedCells()) hottest = std::max(hottest, m.cellTemperature(c));
        }
        return hottest;
    }
    return 0.0;
}

}  // namespace well_rules_detail

// A STOP rule stops the run even when a SHUTIN REPEAT rule fired in the same check: the stop code
// takes precedence over the code that only asks for a new sparsity pattern.
std::int32_t SimulatorBase::checkMonitors(double t) {
    static const char* const kActions[] = {"STOP", "SHUTIN", "SHUTIN REPEAT"};
    bool stop = false;
    bool repeatShut = false;
    for (Well& w : model->wells) {
        if (!w.open) continue;
        const auto rules = monitors.find(w.name);
        if (rules == monitors.end()) continue;
        for (const MonitorRule& rule : rules->second) {
            const double v = well_rules_detail::monitoredValue(*model, w, rule.quantity);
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

void SimulatorBase::thpRule() {
    bool shut = false;
    for (Well& w : model->wells) {
        if (!w.open || w.vfpTable < 0) continue;
        for (const WellControl& c : w.controls) {
            if (c.type != WellControlType::Thp) continue;
            if (canOperateAtThp(w, c.target)) continue;
            w.open = false;
            monitorShut[w.name] = specKeys[w.name];
            std::printf(
                "  warning: well '%s' cannot operate at its THP limit %.6g under the current reservoir "
                "conditions and is shut (ECLIPSE/OPM rule)\n",
                w.name.c_str(), c.target / caseSpec->units.pressure);
            shut = true;
            break;
        }
    }
    if (shut) rebuildPattern();
}

}  // namespace zan

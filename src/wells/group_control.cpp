// Group tree state: assignment from a schedule entry, membership and on-time walks up the tree, guide
// rates, and the group-control entries that the wells of an entry carry.
#include "wells/group_control.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/report_step.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

constexpr WellControlType kProductionTypes[5] = {WellControlType::Sto, WellControlType::Stw,
                                                 WellControlType::Stg, WellControlType::Stl,
                                                 WellControlType::Bhf};

WellControl groupEntry(WellControlType type, std::int32_t group, std::int32_t phase) {
    WellControl c;
    c.type = type;
    c.isMax = true;
    c.target = kNoControlTarget;
    c.group = group;
    c.groupPhase = phase;
    return c;
}

}  // namespace

std::optional<WellControlType> groupControlType(std::int32_t phase) {
    if (phase >= 0 && phase < 10) return kProductionTypes[std::min(phase, 4)];
    if (phase == kGroupWaterInjection) return WellControlType::Stw;
    if (phase == kGroupGasInjection) return WellControlType::Stg;
    return std::nullopt;
}

std::int32_t groupInjectionPhase(const std::vector<double>& injection) {
    if (injection.empty()) return -1;
    if (injection[0] > 0.5) return 0;
    if (injection.size() >= 3 && injection[2] > 0.5) return 1;
    return -1;
}

bool isPassiveGroupMode(const std::string& mode) {
    return mode == "NONE" || mode == "FLD";
}

void GroupControls::assign(const ReportStep& entry) {
    if (&entry.groups != &groups) groups = entry.groups;
    nupcol = entry.nupcol;

    groupIndex.clear();
    for (std::size_t i = 0; i < groups.size(); ++i) groupIndex[groups[i].name] = static_cast<std::int32_t>(i);

    formula = GuideRateFormula{};
    for (const GroupSpec& g : groups)
        if (g.parent.empty()) {
            formula = g.guideFormula;
            break;
        }

    wellGroup.clear();
    wellAvailable.clear();
    wellGuideRate.clear();
    wellStartsOnGroup.clear();
    wellOnTime.clear();
    wellPosition.clear();
    for (const WellSpec& w : entry.wells) {
        wellPosition.try_emplace(w.name, static_cast<std::int32_t>(wellPosition.size()));
        wellOnTime[w.name] = w.onTimeFraction * w.efficiencyFactor;
        wellGroup[w.name] = w.group;
        wellAvailable[w.name] = w.availableForGroupControl;
        wellGuideRate[w.name] = w.guideRate;
        wellStartsOnGroup[w.name] = w.groupControlled;
    }
}

bool GroupControls::active() const {
    return std::any_of(groups.begin(), groups.end(), [](const GroupSpec& g) {
        return !isPassiveGroupMode(g.productionMode) || g.waterInjection.mode != "NONE" ||
               g.gasInjection.mode != "NONE";
    });
}

bool GroupControls::replacesVoidage() const {
    return std::any_of(groups.begin(), groups.end(), [](const GroupSpec& g) {
        return g.waterInjection.mode == "VREP" || g.gasInjection.mode == "VREP";
    });
}

std::int32_t GroupControls::parentIndex(std::int32_t g) const {
    if (g < 0 || static_cast<std::size_t>(g) >= groups.size()) return -1;
    const std::string& parent = groups[g].parent;
    if (parent.empty()) return -1;
    const auto it = groupIndex.find(parent);
    return it == groupIndex.end() ? -1 : std::max(it->second, -1);
}

// Every walk up the tree takes at most one step per group, so a tree that loops back on itself (an
// imported schedule, or a repeated name re-pointing a parent) ends the walk instead of hanging.
bool GroupControls::isAbove(std::int32_t g, std::int32_t h) const {
    std::size_t steps = 0;
    for (std::int32_t up = parentIndex(h); up >= 0 && steps < groups.size(); up = parentIndex(up), ++steps)
        if (up == g) return true;
    return false;
}

bool GroupControls::isInGroup(const std::string& well, std::int32_t g) const {
    const auto w = wellGroup.find(well);
    if (w == wellGroup.end()) {
        const auto field = groupIndex.find("FIELD");
        return field != groupIndex.end() && field->second == g;
    }
    const auto it = groupIndex.find(w->second);
    if (it == groupIndex.end() || it->second < 0) return false;
    return it->second == g || isAbove(g, it->second);
}

bool GroupControls::wellUnderGroupControl(const Well& well, std::int32_t g) const {
    if (well.ctl < 0 || static_cast<std::size_t>(well.ctl) >= well.controls.size()) return false;
    const std::int32_t h = well.controls[well.ctl].group;
    if (h < 0 || h == g) return false;
    return isAbove(g, h);
}

double GroupControls::efficiencyFactor(const Well& well, std::int32_t g) const {
    const auto onTime = wellOnTime.find(well.name);
    double f = onTime == wellOnTime.end() ? 1.0 : onTime->second;
    const auto w = wellGroup.find(well.name);
    if (w == wellGroup.end()) return f;
    const auto it = groupIndex.find(w->second);
    return it == groupIndex.end() ? f : chainEfficiency(it->second, g, f);
}

double GroupControls::chainEfficiency(std::int32_t s, std::int32_t g, double factor) const {
    std::size_t steps = 0;
    for (std::int32_t b = s; b >= 0 && b != g && steps < groups.size(); b = parentIndex(b), ++steps) {
        if (static_cast<std::size_t>(b) >= groups.size()) break;
        factor *= groups[static_cast<std::size_t>(b)].onTimeFraction;
    }
    return factor;
}

double GroupControls::guideRate(const Well& well, std::int32_t phase) const {
    const auto own = wellGuideRate.find(well.name);
    if (own != wellGuideRate.end() && own->second > 0.0) return own->second;
    const auto pot = potentials.find(well.name);
    if (pot == potentials.end()) return 0.0;
    if (!well.injector) {
        const auto guide = formulaGuides.wells.find(well.name);
        if (guide != formulaGuides.wells.end()) return convertFormulaGuide(guide->second, pot->second, phase);
    }
    const double rate = potentialRate(pot->second, phase);
    return rate < 0.0 ? 0.0 : rate;
}

double GroupControls::potentialRate(const Potentials& q, std::int32_t phase) {
    switch (phase) {
        case kGroupOil:
            return q.oil;
        case kGroupWater:
            return q.water;
        case kGroupGas:
            return q.gas;
        case kGroupLiquid:
            return q.oil + q.water;
        default:
            return q.reservoir;
    }
}

void GroupControls::storePotential(const std::string& well, const Potentials& rates) {
    potentials[well] = rates;
    if (debug)
        std::printf("    potential %s: qo %.6g qw %.6g qg %.6g [m3/s]\n", well.c_str(), rates.oil,
                    rates.water, rates.gas);
}

void Well::addGroupControls(const GroupControls& gc) {
    if (!gc.active()) return;
    const auto w = gc.wellGroup.find(name);
    if (w == gc.wellGroup.end()) return;
    const auto available = gc.wellAvailable.find(name);
    if (available != gc.wellAvailable.end() && !available->second) return;
    const auto starts = gc.wellStartsOnGroup.find(name);
    const bool start = starts != gc.wellStartsOnGroup.end() && starts->second;

    const auto it = gc.groupIndex.find(w->second);
    if (it == gc.groupIndex.end() || it->second < 0) return;
    std::int32_t b = it->second;
    std::int32_t first = -1;
    const auto append = [&](const WellControl& c) {
        controls.push_back(c);
        if (first < 0) first = static_cast<std::int32_t>(controls.size()) - 1;
    };

    std::size_t steps = 0;
    while (b >= 0 && static_cast<std::size_t>(b) < gc.groups.size() && steps++ < gc.groups.size()) {
        const GroupSpec& group = gc.groups[b];
        if (injector) {
            const std::int32_t p = groupInjectionPhase(injection);
            if (p < 0) break;
            const GroupInjectionSpec& part = p == 0 ? group.waterInjection : group.gasInjection;
            const std::int32_t phase = p == 0 ? kGroupWaterInjection : kGroupGasInjection;
            if (!isPassiveGroupMode(part.mode)) append(groupEntry(*groupControlType(phase), b, phase));
            if (!part.availableForGroupControl) break;
        } else {
            if (!isPassiveGroupMode(group.productionMode)) {
                const double targets[5] = {group.oilRate, group.waterRate, group.gasRate, group.liquidRate,
                                           group.reservoirRate};
                for (std::int32_t a = 0; a < 5; ++a)
                    if (targets[a] > 0.0) append(groupEntry(kProductionTypes[a], b, a));
            }
            if (!group.availableForGroupControl) break;
        }
        b = gc.parentIndex(b);
    }
    if (first >= 0 && start) ctl = first;
}

double Well::currentRate(std::int32_t phase) const {
    if (ctl >= 0 && static_cast<std::size_t>(ctl) < controls.size()) {
        const WellControl& c = controls[ctl];
        if (c.type == groupControlType(phase) && c.target < kNoLimitThreshold) return c.target;
    }
    switch (phase) {
        case kGroupOil:
            return qo;
        case kGroupWater:
            return qw;
        case kGroupGas:
            return qg;
        case kGroupLiquid:
            return qo + qw;
        case kGroupWaterInjection:
            return qw;
        case kGroupGasInjection:
            return qg;
        default:
            return qres;
    }
}

}  // namespace zan

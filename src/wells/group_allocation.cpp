// Group target allocation: production targets shared among a group's producers by guide rates after
// the rates the group cannot steer are taken off; injection targets formed from fixed rates, reservoir
// rates, reinjection, voidage replacement or pressure maintenance and shared among its injectors.
#include "wells/group_allocation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/units.hpp"
#include "wells/well.hpp"

namespace zan {

namespace {

// A group target binds only when the wells on their own controls already exceed it by more than this.
constexpr double kBindTolerance = 1.000000001;
// A well breaks a group-control entry it is not on when its rate exceeds the entry's target by more
// than this fraction.
constexpr double kBreakTolerance = 1e-3;
// Step length used by pressure maintenance when the driver gives none.
constexpr double kDefaultStep = kSecondsPerDay;

// Index of the first entry of the well's controls that belongs to group g and phase; -1 when none.
std::int32_t groupEntryIndex(const Well& well, std::int32_t g, std::int32_t phase) {
    for (std::size_t i = 0; i < well.controls.size(); ++i)
        if (well.controls[i].group == g && well.controls[i].groupPhase == phase)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Per-well bookkeeping of one sharing pass. A well on a lower group's entry is not steered here, but
// it has a limit in this group's entry like a well on its own control: when this group's target
// binds, the control check moves the well to whichever of the two targets is the tighter.
struct Candidate {
    Well* well = nullptr;
    std::int32_t entry = -1;  // the well's entry for this group and phase
    bool heldBelow = false;   // on a group-control entry of a group below
    double efficiency = 1.0;
    double factor = 1.0;  // reservoir per surface volume when an injection target is a reservoir rate
    double guide = 0.0;
    double rate = 0.0;  // the rate it counts with, before the efficiency factor
    double contribution() const { return rate * efficiency * factor; }
};

// One member of a sharing level: a well, or a sub-group with a guide rate of its own that takes its
// share for all its wells.
struct Member {
    std::int32_t well = -1;            // index of the candidate; -1 for a sub-group
    std::int32_t group = -1;           // the sub-group
    std::vector<std::size_t> members;  // the sub-group's candidates
    double contribution = 0.0;
    double guide = 0.0;
    bool entry = false;       // the well, or some well of the sub-group, carries an entry
    bool controlled = false;  // the well, or some well of the sub-group, is on its entry
};

// Totals of one sharing pass over a group's members.
struct ShareTotals {
    double fixed = 0.0;      // contributions the group does not steer now
    double unsteered = 0.0;  // of those, the members without an entry: the group can never steer them
    double guideTotal = 0.0;
    double controlledGuide = 0.0;
    int controlled = 0;  // members whose active control is this group's entry
    int entries = 0;     // members that carry an entry for this group and phase
};

// Remaining target and whether the group target binds: with a well on the group's entry the rest of
// the target after the fixed rates is shared among the members on the entry; otherwise the target
// after the unsteered rates is shared among all guide rates, and only when the wells on their own
// controls exceed it. When the members on their own controls already fill the target although some
// are on the entry (an iterate's rates can), every member with an entry takes its guide-rate share:
// the wells on the entry must not all fall to zero while the group's target is exceeded.
struct ShareBasis {
    double remaining = 0.0;
    double guide = 0.0;
    bool binds = true;
    bool all = false;  // every member with an entry shares; none rises to "its share plus the rest"
};

ShareBasis shareBasis(const ShareTotals& t, double target) {
    ShareBasis b;
    if (t.controlled > 0 && (target > t.fixed || t.fixed <= t.unsteered)) {
        b.remaining = std::max(0.0, target - t.fixed);
        b.guide = t.controlledGuide;
        b.binds = true;
    } else {
        b.remaining = std::max(0.0, target - t.unsteered);
        b.guide = t.guideTotal;
        b.binds = t.controlled > 0 || !(t.fixed <= target * kBindTolerance);
        b.all = t.controlled > 0;
    }
    return b;
}

// The iterate's value of the rate a control limits; false for a pressure control.
bool iterateControlValue(const Well& w, const WellControl& c, double& value) {
    switch (c.type) {
        case WellControlType::Sto:
            value = w.qo;
            return true;
        case WellControlType::Stw:
            value = w.qw;
            return true;
        case WellControlType::Stg:
            value = w.qg;
            return true;
        case WellControlType::Stl:
            value = w.qo + w.qw;
            return true;
        case WellControlType::Bhf:
            value = w.qres;
            return true;
        case WellControlType::Mass:
            value = w.qMass;
            return true;
        default:
            return false;
    }
}

// Factor that takes a producer's iterate rates to the rates its active control holds it to: on a rate
// control with a finite target, the target over the iterate's value of that rate. Until Newton has
// met the well equation the iterate's rates follow its BHP and cells, and can be far from the target
// (or of the wrong sign); the held rates keep the iterate's phase mix and meet the target. 1 on a
// pressure control or an unlimited entry, and when the iterate gives the rate no positive value.
double heldRateScale(const Well& w) {
    if (w.ctl < 0 || static_cast<std::size_t>(w.ctl) >= w.controls.size()) return 1.0;
    const WellControl& c = w.controls[static_cast<std::size_t>(w.ctl)];
    if (c.target >= kNoLimitThreshold) return 1.0;
    double value = 0.0;
    if (!iterateControlValue(w, c, value)) return 1.0;
    if (!(c.target > 0.0)) return 0.0;
    return value > 0.0 ? c.target / value : 1.0;
}

// The guide-rate word of a production group (OIL, WAT, GAS, LIQ, RES) as a phase code; -1 for any
// other word.
std::int32_t guidePhaseCode(const std::string& word) {
    if (word == "OIL") return kGroupOil;
    if (word == "WAT" || word == "WATER") return kGroupWater;
    if (word == "GAS") return kGroupGas;
    if (word == "LIQ") return kGroupLiquid;
    if (word == "RES" || word == "RESV") return kGroupReservoir;
    return -1;
}

// Each group's guide rate for a production phase: its own when given for that phase, or the
// formula's for its potentials when its guide phase is FORM, else 0 (the group then shares by its
// wells' guide rates). A guide rate of another phase is not carried over.
std::vector<double> productionGroupGuides(const GroupControls& gc, std::int32_t phase) {
    std::vector<double> guides(gc.groups.size(), 0.0);
    for (std::size_t s = 0; s < gc.groups.size(); ++s) {
        const GroupSpec& group = gc.groups[s];
        if (group.guidePhase == "FORM")
            guides[s] = gc.groupFormulaGuide(static_cast<std::int32_t>(s), phase);
        else if (group.guideRate > 0.0 && guidePhaseCode(group.guidePhase) == phase)
            guides[s] = group.guideRate;
    }
    return guides;
}

// The highest group with a guide rate on the well's chain below `level`; -1 when none.
std::int32_t guidedSubgroup(const GroupControls& gc, const std::string& well, std::int32_t level,
                            const std::vector<double>& guides) {
    const auto w = gc.wellGroup.find(well);
    if (w == gc.wellGroup.end()) return -1;
    const auto it = gc.groupIndex.find(w->second);
    if (it == gc.groupIndex.end()) return -1;
    std::int32_t top = -1;
    std::size_t steps = 0;
    for (std::int32_t b = it->second; b >= 0 && b != level && steps < gc.groups.size();
         b = gc.parentIndex(b), ++steps)
        if (static_cast<std::size_t>(b) < guides.size() && guides[b] > 0.0) top = b;
    return top;
}

// The weight of the own rates of a well's group in those of its ancestor `level`: the on-time
// fractions of the groups up to, not including, `level` (1 for a well outside the groups).
double wellGroupEfficiency(const GroupControls& gc, const Well& well, std::int32_t level) {
    const auto group = gc.wellGroup.find(well.name);
    if (group == gc.wellGroup.end()) return 1.0;
    const auto index = gc.groupIndex.find(group->second);
    return index == gc.groupIndex.end() ? 1.0 : gc.chainEfficiency(index->second, level);
}

// Shares `target` (in contribution units) of group `level` among the candidates `members` lie in:
// every sub-group below `level` with a guide rate of its own takes its share as one member and passes
// it on to its own wells the same way; sub-groups without one leave their wells to share directly.
// `write` receives each well with an entry, its share and whether the share is a bound it may rise to
// (a well not on this group's entry) rather than a target; kNoControlTarget when the target does not bind.
// A member's part of the target is its guide rate, times the efficiency factors of the groups between
// it and `level` where that group shares in its members' own rates (GroupSpec::sharesInOwnRates).
template <typename Write>
void shareLevel(const GroupControls& gc, std::vector<Candidate>& wells,
                const std::vector<std::size_t>& members, std::int32_t level, double target,
                const std::vector<double>& guides, const Write& write) {
    std::vector<Member> parts;
    std::map<std::int32_t, std::size_t> subgroup;
    const bool ownRates = level >= 0 && static_cast<std::size_t>(level) < gc.groups.size() &&
                          gc.groups[static_cast<std::size_t>(level)].sharesInOwnRates;
    for (const std::size_t i : members) {
        const Candidate& c = wells[i];
        const std::int32_t s = guidedSubgroup(gc, c.well->name, level, guides);
        const bool entry = c.entry >= 0;
        const bool controlled = entry && c.entry == c.well->ctl;
        if (s < 0) {
            Member m;
            m.well = static_cast<std::int32_t>(i);
            m.contribution = c.contribution();
            m.guide = ownRates ? c.guide * wellGroupEfficiency(gc, *c.well, level) : c.guide;
            m.entry = entry;
            m.controlled = controlled;
            parts.push_back(m);
            continue;
        }
        const auto found = subgroup.find(s);
        if (found == subgroup.end()) {
            Member m;
            m.group = s;
            m.guide = ownRates ? guides[s] * gc.chainEfficiency(gc.parentIndex(s), level) : guides[s];
            subgroup[s] = parts.size();
            parts.push_back(m);
        }
        Member& m = parts[subgroup[s]];
        m.members.push_back(i);
        m.contribution += c.contribution();
        m.entry = m.entry || entry;
        m.controlled = m.controlled || controlled;
    }

    ShareTotals t;
    for (const Member& m : parts) {
        if (!m.entry) {
            t.fixed += m.contribution;
            t.unsteered += m.contribution;
            continue;
        }
        ++t.entries;
        t.guideTotal += m.guide;
        if (m.controlled) {
            ++t.controlled;
            t.controlledGuide += m.guide;
        } else {
            t.fixed += m.contribution;
        }
    }

    const ShareBasis b = shareBasis(t, target);
    for (const Member& m : parts) {
        if (!m.entry) continue;
        double share = kNoControlTarget;
        bool bound = false;
        if (b.binds) {
            if (t.controlled > 0 && !b.all && !m.controlled && b.guide > 0.0) {
                // A member on its own control, or held by a lower group, may rise to its guide-rate share
                // of what it makes now plus the unused rest of the target.
                const double u = std::max(0.0, m.contribution + (target - t.fixed));
                share = m.guide * u / (m.guide + b.guide);
                bound = true;
            } else {
                const int n = t.controlled > 0 && !b.all ? t.controlled : t.entries;
                share = b.guide > 0.0 ? m.guide * b.remaining / b.guide : b.remaining / std::max(1, n);
                bound = b.all && !m.controlled;
            }
        }
        if (m.well >= 0) {
            write(wells[static_cast<std::size_t>(m.well)], share, bound);
        } else if (!b.binds) {
            for (const std::size_t i : m.members)
                if (wells[i].entry >= 0) write(wells[i], kNoControlTarget, false);
        } else {
            shareLevel(gc, wells, m.members, m.group, share, guides, write);
        }
    }
}

}  // namespace

bool GroupControls::breaksGroupEntry(const Well& w) {
    if (!w.open) return false;
    for (std::size_t i = 0; i < w.controls.size(); ++i) {
        const WellControl& c = w.controls[i];
        if (c.group < 0 || static_cast<std::int32_t>(i) == w.ctl || c.target >= kNoLimitThreshold) continue;
        double value = 0.0;
        if (iterateControlValue(w, c, value) && value > c.target * (1.0 + kBreakTolerance) + 1e-12)
            return true;
    }
    return false;
}

void GroupControls::allocate(GroupAllocationModel& model) {
    if (!active()) return;
    pAvg = model.averagePressure();
    for (Well& w : model.allocationWells()) w.zeroGroupTarget = false;
    if (firstAllocation) updateFormulaGuides(model.allocationWells());

    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const auto g = static_cast<std::int32_t>(gi);
        const GroupSpec& group = groups[gi];
        if (!isPassiveGroupMode(group.productionMode)) {
            const double targets[5] = {group.oilRate, group.waterRate, group.gasRate, group.liquidRate,
                                       group.reservoirRate};
            for (std::int32_t a = 0; a < 5; ++a)
                if (targets[a] > 0.0) groupRate(model, g, a, targets[a]);
        }
        for (std::int32_t p = 0; p < 2; ++p) {
            const GroupInjectionSpec& part = p == 0 ? group.waterInjection : group.gasInjection;
            if (part.mode == "RATE") {
                if (part.surfaceRate > 0.0) shareInjection(model, g, p, part.surfaceRate, false);
            } else if (part.mode == "RESV") {
                if (part.reservoirRate > 0.0) shareInjection(model, g, p, part.reservoirRate, true);
            } else if (part.mode == "REIN" || part.mode == "VREP") {
                const bool rein = part.mode == "REIN";
                const double fraction = rein ? part.reinjectionFraction : part.voidageFraction;
                if (fraction < 0.0) continue;
                const std::string& sourceName = rein ? part.reinjectionGroup : part.voidageGroup;
                std::int32_t s = g;
                if (!sourceName.empty()) {
                    const auto it = groupIndex.find(sourceName);
                    s = it == groupIndex.end() ? -1 : it->second;
                }
                double sum = 0.0;
                for (const Well& w : model.allocationWells()) {
                    if (!w.open || w.injector || !isInGroup(w.name, s)) continue;
                    // A producer that takes nothing out of the reservoir (at an iterate it may even
                    // flow back into it) adds nothing to reinject.
                    const double rate =
                        rein ? std::max(0.0, p == 0 ? w.qw : w.qg) : producedVoidage(model, w);
                    // An early iterate may push a producer's fluid back into the reservoir: one held to
                    // a rate target then counts at that target, not at nothing.
                    sum += efficiencyFactor(w, s) *
                           (rate > 0.0 ? heldRateScale(w) * rate : heldPotentialStream(model, w, rein, p));
                }
                // The group's injection of the other phase replaces part of the voidage.
                const double other = rein ? 0.0 : otherPhaseInjection(model, g, p);
                double target = fraction * sum - other;
                if (!rein && target < 0.0) target = 0.0;
                if (debug)
                    std::printf("    %s %s: source %s, %s %.6g m3/s -> target %.6g m3/s\n", part.mode.c_str(),
                                group.name.c_str(), s >= 0 ? groups[s].name.c_str() : "(none)",
                                rein ? "produced" : "voidage", sum, target);
                if (target >= 0.0) shareInjection(model, g, p, target, !rein);
            } else if (part.mode == "PMAINT") {
                const double target = pressureMaintenanceTarget(model, g, p);
                // A target that is not a number shares nothing; the entries keep their last targets.
                if (target >= 0.0) shareInjection(model, g, p, target, true);
            }
        }
    }
    firstAllocation = false;
}

double GroupControls::heldPotentialStream(GroupAllocationModel& model, const Well& w, bool reinjection,
                                          std::int32_t p) const {
    if (w.ctl < 0 || static_cast<std::size_t>(w.ctl) >= w.controls.size()) return 0.0;
    const WellControl& c = w.controls[static_cast<std::size_t>(w.ctl)];
    if (!(c.target > 0.0) || c.target >= kNoLimitThreshold) return 0.0;
    const auto pot = potentials.find(w.name);
    if (pot == potentials.end()) return 0.0;
    Well held = w;
    held.qo = pot->second.oil;
    held.qw = pot->second.water;
    held.qg = pot->second.gas;
    held.qres = pot->second.reservoir;
    double value = 0.0;
    if (!iterateControlValue(held, c, value) || !(value > 0.0)) return 0.0;
    const double f = c.target / value;
    held.qo *= f;
    held.qw *= f;
    held.qg *= f;
    held.qres *= f;
    if (reinjection) return std::max(0.0, p == 0 ? held.qw : held.qg);
    return producedVoidage(model, held);
}

// Reservoir volume rate (m3/s) of a producer's stream: its surface rates at the field's average
// conditions when they are set for the step, else the stream flashed at the average pressure.
double GroupControls::producedVoidage(GroupAllocationModel& model, const Well& w) const {
    if (voidageFactors[0] < 0.0) return model.wellPhaseRates(w, pAvg);
    return voidageFactors[0] * std::max(0.0, w.qw) + voidageFactors[1] * std::max(0.0, w.qo) +
           voidageFactors[2] * std::max(0.0, w.qg);
}

// Reservoir volume rate (m3/s) that group g's open injectors of the phase other than p inject at the
// iterate: it fills part of the voidage the injectors of phase p, the ones steered, replace.
double GroupControls::otherPhaseInjection(GroupAllocationModel& model, std::int32_t g, std::int32_t p) const {
    double injected = 0.0;
    for (const Well& w : model.allocationWells()) {
        if (!w.open || !w.injector || !isInGroup(w.name, g)) continue;
        const std::int32_t q = groupInjectionPhase(w.injection);
        if (q < 0 || q == p) continue;
        const std::int32_t code = q == 0 ? kGroupWaterInjection : kGroupGasInjection;
        injected +=
            w.currentRate(code) * model.groupWeightedRate(w, pAvg, q == 0 ? 0 : 2) * efficiencyFactor(w, g);
    }
    return injected;
}

// Injection (reservoir m3/s) that replaces the group's net voidage and lifts the average pressure to
// the target pressure within one time step; computed at a step's first allocation and kept for the
// rest of the step. The target pressure is fixed the first time it is needed and kept for the run.
double GroupControls::pressureMaintenanceTarget(GroupAllocationModel& model, std::int32_t g, std::int32_t p) {
    const std::int32_t key = 2 * g + p;
    if (!firstAllocation) {
        const auto stored = pmaintTarget.find(key);
        if (stored != pmaintTarget.end()) return stored->second;
    }
    const GroupInjectionSpec& part = p == 0 ? groups[g].waterInjection : groups[g].gasInjection;
    double pTarget = 0.0;
    const auto kept = pmaintPressure.find(key);
    if (kept != pmaintPressure.end() && kept->second > 0.0) {
        pTarget = kept->second;
    } else {
        pTarget = part.pressureTarget > 0.0 ? part.pressureTarget : pAvg;
        pmaintPressure[key] = pTarget;
    }

    double voidage = -otherPhaseInjection(model, g, p);
    for (const Well& w : model.allocationWells())
        if (w.open && !w.injector && isInGroup(w.name, g))
            voidage += model.wellPhaseRates(w, pAvg) * heldRateScale(w) * efficiencyFactor(w, g);
    const double dt = stepLength > 0.0 ? stepLength : kDefaultStep;
    const double compressibility = model.groupVolumeTotals();
    double target = (pTarget - pAvg) * compressibility / dt + voidage;
    if (target < 0.0) target = 0.0;
    pmaintTarget[key] = target;
    if (debug)
        std::printf(
            "    PMAINT %s: voidage %.6g m3/s, C %.6g m3/Pa, p_targ %.6g, p_avg %.6g, dt %.6g -> "
            "target %.6g m3/s\n",
            groups[g].name.c_str(), voidage, compressibility, pTarget, pAvg, dt, target);
    return target;
}

// Rate for phase code `phase` of a producer held by another group's entry: the rate that entry holds
// it to (its target, in the iterate's phase mix when it limits another rate), so that an iterate far
// from the held rate does not move the rest of a higher target. An iterate without a usable mix
// takes the mix of the well's potentials.
double GroupControls::heldGroupRate(const Well& w, std::int32_t phase) const {
    const WellControl& c = w.controls[static_cast<std::size_t>(w.ctl)];
    const double rate = w.currentRate(phase);
    if (c.type == groupControlType(phase) || c.target >= kNoLimitThreshold) return rate;
    double value = 0.0;
    iterateControlValue(w, c, value);
    if (!(c.target > 0.0)) return 0.0;
    if (value > 0.0 && rate >= 0.0) return rate * c.target / value;
    const auto pot = potentials.find(w.name);
    if (pot == potentials.end()) return rate;
    const double held = potentialRate(pot->second, c.groupPhase);
    return held > 0.0 ? c.target * potentialRate(pot->second, phase) / held : rate;
}

void GroupControls::groupRate(GroupAllocationModel& model, std::int32_t g, std::int32_t phase,
                              double target) {
    std::vector<Candidate> wells;
    for (Well& w : model.allocationWells()) {
        if (!w.open || w.injector || !isInGroup(w.name, g)) continue;
        Candidate c;
        c.well = &w;
        c.entry = groupEntryIndex(w, g, phase);
        c.efficiency = efficiencyFactor(w, g);
        c.heldBelow = c.entry >= 0 && wellUnderGroupControl(w, g);
        // A well on another group's entry (below or above this one) counts at the rate that entry holds it
        // to: an early iterate's rates of a well held by a higher target can alone exceed this target.
        const bool heldElsewhere = w.ctl >= 0 && static_cast<std::size_t>(w.ctl) < w.controls.size() &&
                                   w.controls[static_cast<std::size_t>(w.ctl)].group >= 0 &&
                                   w.controls[static_cast<std::size_t>(w.ctl)].group != g;
        c.rate = heldElsewhere ? heldGroupRate(w, phase) : w.currentRate(phase);
        if (c.entry >= 0) c.guide = guideRate(w, phase);
        wells.push_back(c);
    }
    std::vector<std::size_t> all(wells.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const bool trace = debug;
    const std::string& groupName = groups[static_cast<std::size_t>(g)].name;
    const auto write = [&](Candidate& c, double share, bool bound) {
        WellControl& entry = c.well->controls[static_cast<std::size_t>(c.entry)];
        if (share >= kNoLimitThreshold) {
            entry.target = kNoControlTarget;
            return;
        }
        entry.target = share / c.efficiency;
        if (trace)
            std::printf(
                "    shareProd %s: %s phase %d target %.6g -> well %.6g%s (counts %.6g, guide %.6g)\n",
                c.well->name.c_str(), groupName.c_str(), phase, target, entry.target, bound ? " bound" : "",
                c.rate, c.guide);
        if (!bound && entry.target <= 0.0) c.well->zeroGroupTarget = true;
    };
    shareLevel(*this, wells, all, g, target, productionGroupGuides(*this, phase), write);
}

void GroupControls::shareInjection(GroupAllocationModel& model, std::int32_t g, std::int32_t p, double target,
                                   bool reservoir) {
    const std::int32_t code = kGroupWaterInjection + p;
    std::vector<Candidate> wells;
    for (Well& w : model.allocationWells()) {
        if (!w.open || !w.injector || !isInGroup(w.name, g) || groupInjectionPhase(w.injection) != p)
            continue;
        Candidate c;
        c.well = &w;
        c.entry = groupEntryIndex(w, g, code);
        c.efficiency = efficiencyFactor(w, g);
        c.factor = reservoir ? model.groupWeightedRate(w, pAvg, p == 0 ? 0 : 2) : 1.0;
        // An injector held by a lower group counts at that group's target and shares like one on its own
        // control.
        c.rate = w.currentRate(code);
        if (c.entry >= 0) c.guide = guideRate(w, p == 0 ? kGroupWater : kGroupGas);
        wells.push_back(c);
    }
    std::vector<double> guides(groups.size(), 0.0);
    for (std::size_t s = 0; s < groups.size(); ++s) {
        const double gr = (p == 0 ? groups[s].waterInjection : groups[s].gasInjection).guideRate;
        if (gr > 0.0) guides[s] = gr;
    }
    std::vector<std::size_t> all(wells.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const bool trace = debug;
    const auto write = [&](Candidate& c, double share, bool) {
        Well& w = *c.well;
        WellControl& entry = w.controls[static_cast<std::size_t>(c.entry)];
        if (share >= kNoLimitThreshold) {
            entry.target = kNoControlTarget;
            return;
        }
        const double wellTarget = share / c.efficiency / c.factor;
        if (trace)
            std::printf("    shareInj %s: group target %.6g%s -> well %.6g (resv/surf %.6g)\n",
                        w.name.c_str(), target, reservoir ? " [res m3/s]" : "", wellTarget, c.factor);
        entry.target = wellTarget;
        // The flag follows the injector's latest share: a positive share from a later group of the
        // chain lets the well inject again.
        w.zeroGroupTarget = wellTarget <= 0.0;
    };
    shareLevel(*this, wells, all, g, target, guides, write);
}

}  // namespace zan

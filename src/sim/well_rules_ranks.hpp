#pragma once
// Group target allocation on a run over ranks. Each rank holds only the wells whose cells it owns,
// while a group's wells may lie on several ranks: every rank gathers every well's group inputs (its
// rates, controls and injection stream, its potentials, its reservoir volumes at the field's average
// pressure), allocates over all of them in the one-rank order, so that every rank takes the same
// decisions bit for bit, and keeps the targets of its own wells. The inputs are a few numbers per
// well, so gathering them costs less than reducing every sum the sharing rules take.
#include <map>
#include <string>
#include <vector>

#include "sim/well_rules.hpp"
#include "wells/group_allocation.hpp"
#include "wells/group_control.hpp"
#include "wells/well.hpp"

namespace zan {

class ModelBase;

class RankedGroupAllocation final : public GroupAllocationModel {
  public:
    // Collective: gathers the group inputs of every rank's wells, in the entry's well order.
    RankedGroupAllocation(ModelBase& model, const GroupControls& controls);

    std::vector<Well>& allocationWells() override { return wells_; }
    double averagePressure() override { return pressure_; }
    // Both answer at the field's average pressure, the only one the allocation asks at.
    double wellPhaseRates(const Well& well, double p) override;
    double groupWeightedRate(const Well& well, double p, int phaseIndex) override;
    // Pressure maintenance is refused on ranks (the case check): there is no field total to give.
    double groupVolumeTotals() override;

    // Copies the group-entry targets (and the zero-share flags) the allocation wrote into the
    // model's own wells.
    void keepOwnTargets() const;

  private:
    struct Volumes {
        double reservoir = 0.0;  // the well's reservoir-volume rate at the average pressure
        double water = 1.0;      // its injection stream's volume factors for water and gas
        double gas = 1.0;
    };
    const Volumes& volumesOf(const Well& well, double p) const;

    ModelBase& model_;
    double pressure_ = 0.0;
    std::vector<Well> wells_;
    std::map<std::string, Volumes> volumes_;
};

// Collective: the allocation over every rank's wells, each rank's own wells' targets set.
void allocateOverRanks(ModelBase& model, GroupControls& controls);

// Collective: the potentials of every rank's open wells stored in `controls`, in the entry's order.
void storePotentialsOverRanks(const ModelBase& model, GroupControls& controls);

// Collective: every rank's kept event lines, in the order a run of one rank prints them (a rank's own
// lines come in its wells' order, but the ranks' wells interleave in the entry's); clears them.
std::vector<std::string> gatherWellEvents(WellRules& rules);

}  // namespace zan

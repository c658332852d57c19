#pragma once
// What group target allocation reads of the cell model. Allocation is plain compiled code: the cell
// model (or a thin adapter the driver holds) implements this interface, and
// `GroupControls::allocate` (wells/group_control.hpp) takes it.
#include <vector>

#include "wells/group_control.hpp"

namespace zan {

struct Well;

class GroupAllocationModel {
  public:
    virtual ~GroupAllocationModel() = default;

    // The wells of the current schedule entry, with `qo`, `qw`, `qg` and `qres` current.
    virtual std::vector<Well>& allocationWells() = 0;
    // Average reservoir pressure, Pa.
    virtual double averagePressure() = 0;
    // The well's reservoir volume rate (m3/s, >= 0) at pressure p; 0 for a shut well.
    virtual double wellPhaseRates(const Well& well, double p) = 0;
    // For an injector: reservoir volume of its stream at p per surface volume of phase index
    // 0 (water) or 2 (gas); 1 when the stream is empty or either volume is not positive.
    virtual double groupWeightedRate(const Well& well, double p, int phaseIndex) = 0;
    // Total compressibility volume of the reservoir, m3/Pa (>= 0).
    virtual double groupVolumeTotals() = 0;
};

}  // namespace zan

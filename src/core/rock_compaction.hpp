#pragma once
// Rock compaction tables (*ROCKTAB): pore-volume and transmissibility multipliers against pressure,
// one table per region (one table serves every region): the PVT regions, or the ROCKNUM regions of an
// imported grid. Reversible tables follow the cell's
// pressure; irreversible ones follow the lowest pressure the cell has reached.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ad.hpp"

namespace zan {

struct RockCompactionTable {
    std::vector<double> pressure;          // Pa, strictly increasing
    std::vector<double> poreVolume;        // pore-volume multiplier
    std::vector<double> transmissibility;  // transmissibility multiplier
};

struct RockCompaction {
    bool irreversible = false;                // *ROCKTAB *IRREVERS
    std::vector<RockCompactionTable> tables;  // by compaction region; empty: no compaction tables
    // ROCKNUM - 1 of every grid cell of an imported grid that has it (empty otherwise); the regions of
    // the tables with byRocknum (*ROCKTAB *ROCKNUM), else the cells' PVT regions.
    std::vector<std::int32_t> cellRegion;
    bool byRocknum = false;
    // The regions of *CPOR / *PRPOR *REGION n go by cellRegion too (*ROCKNUM), not by PVT region.
    bool compressibilityByRocknum = false;

    // The table of compaction region `region`: the only one when there is one, null beyond the list.
    const RockCompactionTable* table(int region) const noexcept {
        if (tables.empty()) return nullptr;
        if (tables.size() == 1) return &tables.front();
        if (region < 0 || static_cast<std::size_t>(region) >= tables.size()) return nullptr;
        return &tables[static_cast<std::size_t>(region)];
    }
};

// Linear interpolation of y against the table's pressures at p, held at the end values beyond them.
template <int M>
AD<M> rockTableValue(const std::vector<double>& pressure, const std::vector<double>& y, const AD<M>& p) {
    const std::size_t n = pressure.size();
    if (n == 0 || y.size() != n) return AD<M>(1.0);
    if (!(p.value > pressure.front())) return AD<M>(y.front());
    if (!(p.value < pressure.back())) return AD<M>(y.back());
    std::size_t i = 1;
    while (i + 1 < n && pressure[i] <= p.value) ++i;
    const double slope = (y[i] - y[i - 1]) / (pressure[i] - pressure[i - 1]);
    return y[i - 1] + slope * (p - pressure[i - 1]);
}

// The pressure the multipliers read: the cell's pressure, or for irreversible tables the lowest
// pressure reached before (`lowest`, NaN while none is known) while the cell stands above it. A cell
// at that pressure (every step starts there) reads the table, whose slope the falling side follows.
template <int M>
AD<M> compactionPressure(bool irreversible, double lowest, const AD<M>& p) {
    if (irreversible && std::isfinite(lowest) && p.value > lowest) return AD<M>(lowest);
    return p;
}

}  // namespace zan

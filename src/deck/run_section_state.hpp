#pragma once
// Scratch state of the *RUN section that the well, report-time and group keywords share: the group
// list, the time of the last report step, the group-control update count and the grid corners
// kept for well trajectories.
#include <cstdint>
#include <vector>

#include "core/well_spec.hpp"

namespace zan::deckread {

struct RunSectionState {
    std::vector<GroupSpec> groups;        // in list order; "FIELD" first once any group is named
    double lastReportTime = 0.0;          // s, time of the last report step made
    std::int32_t nupcol = 3;              // group-control update count copied into each step
    std::vector<double> gridCornerCache;  // 24 values per block once the corners were built
};

}  // namespace zan::deckread

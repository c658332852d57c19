#pragma once
// Helpers of the schedule entries at run time: whether new wells start on their binding control, the top
// group of a well's group, and the check of every entry's wells.
#include <cstdint>
#include <string>
#include <vector>

#include "core/case_spec.hpp"

namespace zan {

class ModelBase;

// Builds the wells of every schedule entry as a run would, for zansim --check: an error of a well
// (a segmented connection without its segment, a perforation outside the grid) names its entry.
// On a run over ranks `rankWells` names the wells this rank builds (the others' cells are other
// ranks'); null builds every well.
void checkScheduleWells(const ModelBase& m, const CaseSpec& caseSpec, bool noCrossflow,
                        const std::vector<std::string>* rankWells = nullptr);

// Drops the wells that `rankWells` does not name (nothing when it is null).
void keepRankWells(std::vector<WellSpec>& wells, const std::vector<std::string>* rankWells);

namespace schedule_detail {

// Whether a new well starts on the control that binds at its start: on with ZAN_WSWITCH = 1, off
// with 0, and when negative as the model family says.
inline bool controlSwitchingOn(std::int32_t wswitch, ModelFamily family) {
    if (wswitch >= 0) return wswitch == 1;
    return modelTraits(family).switchesNewWells;
}

// The top group of a well's group: the group below FIELD (or without parent) on its chain, "FIELD"
// when the entry does not know the group or a parent met on the climb; the climb stops after 64
// levels.
inline std::string topGroup(const ReportStep& entry, const std::string& group) {
    auto find = [&](const std::string& name) -> const GroupSpec* {
        for (const GroupSpec& g : entry.groups)
            if (g.name == name) return &g;
        return nullptr;
    };
    const GroupSpec* g = find(group);
    if (!g) return "FIELD";
    for (int climb = 0; climb < 64; ++climb) {
        if (g->parent.empty() || g->parent == "FIELD") return g->name;
        const GroupSpec* parent = find(g->parent);
        if (!parent) return "FIELD";
        g = parent;
    }
    return g->name;
}

}  // namespace schedule_detail

}  // namespace zan

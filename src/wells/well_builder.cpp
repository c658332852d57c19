#include "wells/well_builder.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/case_spec.hpp"
#include "core/well_spec.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "wells/connection_builder.hpp"
#include "wells/segment_setup.hpp"

namespace zan {

void copyWellDefinition(Well& well, const WellSpec& spec) {
    well.name = spec.name;
    well.efficiency = spec.effectiveOnTimeFraction;
    well.onTime = spec.onTimeFraction;
    well.injector = spec.injector;
    well.open = spec.open;
    well.cycling = spec.cyclicProducer;
    well.wellbore = spec.wellbore;
    well.injTemperature = spec.injectionTemperature;
    well.steamQuality = spec.steamQuality;
    well.alq = spec.vfpLift;
    well.controls.clear();
    well.controls.reserve(spec.constraints.size());
    for (const WellConstraint& c : spec.constraints) {
        WellControl control;
        control.type = c.kind;
        control.isMax = c.isMax;
        control.target = c.value;
        control.group = -1;
        well.controls.push_back(control);
    }
    // An *UNWEIGHT injector whose connection factors are geometric has no unweighted well index; it
    // takes its mobility from the injected stream instead.
    well.unweighted = spec.unweighted;
    well.fluidMobility = spec.fluidMobility;
    if (spec.unweighted && spec.perforationMode != kPerfWellIndex) {
        well.unweighted = false;
        well.fluidMobility = true;
    }
}

bool wellCrossflow(const WellSpec& spec, bool noCrossflow) {
    return spec.fullyMixedCrossflow && !spec.injector && !noCrossflow;
}

std::vector<Well>& buildWells(std::vector<Well>& result, const CaseSpec& caseSpec,
                              const UnknownLayout& layout, const std::vector<WellSpec>& definitions,
                              const Grid& grid, const std::vector<CellStatic>& cells,
                              std::vector<std::string>& warnings, const GeochemStreamSource* geochem,
                              bool noCrossflow) {
    result.clear();
    for (const WellSpec& spec : definitions) {
        if (!spec.typed) continue;
        Well well;
        copyWellDefinition(well, spec);
        buildInjectionStream(well, spec, caseSpec, layout, geochem);
        well.injTemperature = spec.injectionTemperature;
        well.steamQuality = spec.steamQuality;
        well.crossflow = wellCrossflow(spec, noCrossflow);
        setupSegments(well, spec);
        bindVfpTable(well, spec, caseSpec);
        const std::size_t reference = buildConnections(well, spec, caseSpec, grid, cells, warnings);
        if (well.perforations.empty())
            throw std::runtime_error("well '" + well.name + "' has no perforation in an active block");
        well.refDepth = std::isnan(spec.bhpDepth) ? well.perforations[reference].depth : spec.bhpDepth;
        result.push_back(std::move(well));
    }
    return result;
}

}  // namespace zan

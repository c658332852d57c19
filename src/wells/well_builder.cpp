#include "wells/well_builder.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/case_spec.hpp"
#include "core/well_spec.hpp"
#include "grid/cell_geometry.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "wells/connection_builder.hpp"
#include "wells/segment_setup.hpp"

namespace zan {

void copyWellDefinition(Well& well, const WellSpec& spec) {
    well.name = spec.name;
    well.efficiency = spec.effectiveOnTimeFraction;
    well.onTime = spec.onTimeFraction;
    well.historyVoidageRates = spec.historyVoidageRates;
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
    return spec.fullyMixedCrossflow && !noCrossflow;
}

namespace {

// The well's depth when *BHPDEPTH is not given: that of its reference connection (the last line
// marked *REFLAYER, else the first line). A reference block made inactive (ACTNUM, MINPV) keeps its
// own depth, the mean of its corner points, instead of handing the reference to the next active one.
double defaultReferenceDepth(const Well& well, std::size_t reference, const WellSpec& spec,
                             const CaseSpec& caseSpec, const Grid& grid) {
    const double built = well.perforations[reference].depth;
    if (spec.perforations.empty() || caseSpec.grid.dualMode != DualMode::Single) return built;
    const PerforationSpec* line = &spec.perforations.front();
    for (const PerforationSpec& p : spec.perforations)
        if (p.refLayer) line = &p;
    if (line->ring >= 0 || line->i < 0 || line->i >= grid.nx || line->j < 0 || line->j >= grid.ny ||
        line->k < 0 || line->k >= grid.nz)
        return built;
    const auto global = (static_cast<std::size_t>(line->k) * grid.ny + line->j) * grid.nx + line->i;
    const CellCorners* corners = grid.cornersOf(static_cast<std::int64_t>(global));
    if (corners == nullptr || grid.activeOf(static_cast<std::int64_t>(global)) >= 0) return built;
    return cornerMean(*corners)[2];
}

}  // namespace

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
        well.refDepth = std::isnan(spec.bhpDepth)
                            ? defaultReferenceDepth(well, reference, spec, caseSpec, grid)
                            : spec.bhpDepth;
        result.push_back(std::move(well));
    }
    return result;
}

}  // namespace zan

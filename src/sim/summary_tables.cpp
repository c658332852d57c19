// The driver's side of the summary, mass and well-completion tables (src/output/summary_tables.hpp):
// the tables opened with the model's columns, one row per report time from the rates and properties
// the model holds. On a run over ranks each rank's row of its own wells and cells is made whole on
// every rank, and rank 0 writes it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "core/report_catalog.hpp"
#include "core/team_pages.hpp"
#include "core/units.hpp"
#include "geomech/geomech_solver.hpp"
#include "grid/grid_threads.hpp"
#include "model/model_base.hpp"
#include "output/summary_tables.hpp"
#include "parallel/gather.hpp"
#include "parallel/rank_domain.hpp"
#include "sim/model_well_hooks.hpp"
#include "sim/simulator.hpp"

namespace zan {

void SimulatorBase::openSummary() {
    // Over ranks rank 0 writes the cell files from every rank's own cells' report state, which does
    // not carry the geochemistry results: refused before the first step, on every rank alike.
    if (outputs.domain && !cellsFormat.empty() && model->chem().geochem)
        throw std::runtime_error(
            "cell files (--cells) on several ranks are not supported yet for geochemistry");
    const UnknownLayout& layout = model->layout();
    TableOptions columns;
    columns.polymer = layout.polymer >= 0;
    columns.surfactant = layout.surfactant >= 0;
    columns.alkaline = layout.alkaline >= 0;
    columns.thermal = layout.thermal;
    columns.geomechanics = caseSpec->geomech.enabled;
    // Black oil and oil-water turn each PVT region's masses into surface volumes by its stock-tank
    // densities; the other families have no such densities.
    columns.inPlace = (layout.family == ModelFamily::BlackOil || layout.family == ModelFamily::OilWater) &&
                      !caseSpec->fluid.pvtRegions.empty();
    columns.gasInPlace = columns.inPlace && layout.gas;
    outputs.openSummary(outPrefix, *caseSpec, columns, !outPrefix.empty() && !developer.diagnostics.noSres,
                        model->grid, model->cells);
    // The capillary pressure *SWINIT scaled each cell's curve to: a restart from this run's files
    // carries it on as *PCW.
    if (outputs.resultsOpen() && !caseSpec->init.swatinit.empty() && !model->endPoints().empty()) {
        std::vector<double> pcw;
        pcw.reserve(model->endPoints().size());
        for (const EndPoints& ep : model->endPoints()) pcw.push_back(ep.pcw() / caseSpec->units.pressure);
        outputs.writeSresActiveStatic(report::kScaledWaterCapillaryPressure, caseSpec->units, model->grid,
                                      pcw);
    }
}

namespace {

// Whether a well's group chain reaches the group with index g; cut after as many climbs as there are
// groups, so a malformed hierarchy cannot loop.
bool wellInGroup(const GroupControls& gc, const std::string& well, std::int32_t g) {
    const auto start = gc.wellGroup.find(well);
    if (start == gc.wellGroup.end() || start->second.empty()) return false;
    std::string name = start->second;
    for (std::size_t climb = 0; climb <= gc.groups.size(); ++climb) {
        const auto index = gc.groupIndex.find(name);
        if (index == gc.groupIndex.end() || index->second < 0) return false;
        if (index->second == g) return true;
        const auto i = static_cast<std::size_t>(index->second);
        if (i >= gc.groups.size() || gc.groups[i].parent.empty()) return false;
        name = gc.groups[i].parent;
    }
    return false;
}

// The surface volumes in place (m3) into the row: oil, water and gas masses of each PVT region over
// that region's stock-tank densities, as the start-up line gives them.
void addSurfaceVolumesInPlace(const ModelBase& m, const CaseSpec& caseSpec, bool gas, TableRow& row) {
    const std::vector<PvtRegion>& regions = caseSpec.fluid.pvtRegions;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        const std::vector<double> masses = m.regionComponentMasses(static_cast<int>(r));
        row.waterInPlace += masses.at(0) / regions[r].waterDensity;
        row.oilInPlace += masses.at(1) / regions[r].oilDensity;
        if (gas) row.gasInPlace += masses.at(2) / regions[r].gasDensity;
    }
}

TableWell tableWell(const Well& w) {
    TableWell t;
    t.name = w.name;
    t.injector = w.injector;
    t.open = w.open;
    t.thpControlled = w.vfpTable >= 0;
    t.onTime = w.onTime;
    t.efficiency = w.efficiency;
    t.bhp = w.bhp;
    t.thp = w.thp;
    t.qo = w.qo;
    t.qw = w.qw;
    t.qg = w.qg;
    t.cumOil = w.cumOil;
    t.cumWater = w.cumWater;
    t.cumGas = w.cumGas;
    t.qPolymer = w.qPolymer;
    t.cumPolymer = w.cumPolymer;
    t.qSurfactant = w.qSurfactant;
    t.cumSurfactant = w.cumSurfactant;
    t.qAlkaline = w.qAlkaline;
    t.cumAlkaline = w.cumAlkaline;
    for (const WellSegment& s : w.segments) t.segmentPressures.emplace_back(s.number, s.p);
    t.qComp = w.qComp;
    return t;
}

// A well's totals before the run began in its own sense: an injector's injected, a producer's
// produced volumes.
WellSums ownSenseTotals(const StartTotals& s, bool injector) {
    WellSums wells;
    if (injector) {
        wells.injectedWater = s.injectedWater;
        wells.injectedGas = s.injectedGas;
    } else {
        wells.producedOil = s.producedOil;
        wells.producedWater = s.producedWater;
        wells.producedGas = s.producedGas;
    }
    return wells;
}

// The totals before the run began (*START_TOTALS) on the row's wells, each in its own sense (a
// producer's produced, an injector's injected volumes).
void addStartTotalsToWells(const std::vector<StartTotals>& starts, TableRow& row) {
    for (const StartTotals& s : starts) {
        if (s.name == "FIELD") continue;
        for (TableWell& w : row.wells) {
            if (w.name != s.name) continue;
            const WellSums wells = ownSenseTotals(s, w.injector);
            w.cumOil += wells.producedOil;
            w.cumWater += wells.producedWater + wells.injectedWater;
            w.cumGas += wells.producedGas + wells.injectedGas;
            break;
        }
    }
}

// What the row's wells do not carry of the field's totals before the run began (the FIELD entry,
// else the sum of the wells') into fieldTotalsBefore.
void addFieldStartTotals(const std::vector<StartTotals>& starts, TableRow& row) {
    if (starts.empty()) return;
    WellSums field, carried;
    bool fieldGiven = false;
    for (const StartTotals& s : starts) {
        WellSums sums;
        sums.producedOil = s.producedOil;
        sums.producedWater = s.producedWater;
        sums.producedGas = s.producedGas;
        sums.injectedWater = s.injectedWater;
        sums.injectedGas = s.injectedGas;
        if (s.name == "FIELD") {
            field = sums;
            fieldGiven = true;
            continue;
        }
        WellSums wells;
        for (const TableWell& w : row.wells) {
            if (w.name != s.name) continue;
            wells = ownSenseTotals(s, w.injector);
            break;
        }
        carried.addTotals(wells);
        if (!fieldGiven) field.addTotals(sums);
    }
    row.fieldTotalsBefore = field;
    row.fieldTotalsBefore.addTotals(carried, -1.0);
}

}  // namespace

void SimulatorBase::udqStepEnd(double t) {
    if (!udq.used(*caseSpec)) return;
    const UdqWellParts parts = udq.readsWellParts(*caseSpec) ? udqWellParts(*model) : UdqWellParts{};
    udq.evaluateStep(*caseSpec, outputs.tables.groups(), wellTableRow(t), &parts);
}

void SimulatorBase::writeSummaryRow(double t) {
    hookComputeWellRates(*model);
    model->updateCellProperties();
    writeTableRows(t);
}

TableRow SimulatorBase::wellTableRow(double t) {
    TableRow row;
    ModelBase& m = *model;
    row.time = t;

    // Field pressure: weighted by hydrocarbon pore volume, by pore volume without hydrocarbons.
    // The cells' volumes and pressures are read on the team (from records far apart in memory) into
    // one list in fresh pages the team takes; the sums run in cell order on this thread.
    struct VolumesAndPressure {
        double poreVolume;
        double hydrocarbonVolume;
        double pressure;
    };
    double hcpv = 0.0, hcpvP = 0.0, pv = 0.0, pvP = 0.0;
    const auto nv = static_cast<std::size_t>(m.layout().n);
    // On a run over ranks, the rank's own cells (its ghosts are other ranks' own).
    std::size_t cellCount = std::min(m.cells.size(), m.evaluatedCells());
    if (outputs.domain) cellCount = std::min(cellCount, static_cast<std::size_t>(outputs.domain->owned));
    const std::vector<double>& x = m.primaryVariables();
    std::vector<VolumesAndPressure> cells;
    reserveOnTeam(cells, cellCount, kReportTeamMinBytes);
    cells.resize(cellCount);
    forEachChunk(cellCount, gridChunks(cellCount), [&](int, std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            const double pvm = m.cells[c].poreVolume * m.cellPoreVolumeFactor(c);
            cells[c] = {pvm, pvm * (m.cellSaturation(c, 1) + m.cellSaturation(c, 2)), x[c * nv]};
        }
    });
    for (const VolumesAndPressure& cell : cells) {
        const double pvm = cell.poreVolume;
        const double hc = cell.hydrocarbonVolume;
        const double p = cell.pressure;
        hcpv += hc;
        hcpvP += hc * p;
        pv += pvm;
        pvP += pvm * p;
    }
    const FieldPressureSums cellSums{hcpv, hcpvP, pv, pvP};

    row.wells.reserve(m.wells.size());
    for (const Well& w : m.wells) row.wells.push_back(tableWell(w));
    addStartTotalsToWells(caseSpec->startTotals, row);
    for (const std::string& g : outputs.tables.groups()) {
        const auto index = wellRules.groupControls.groupIndex.find(g);
        if (index == wellRules.groupControls.groupIndex.end() || index->second < 0) {
            row.groups.emplace_back();
            continue;
        }
        WellSums sums;
        for (std::size_t i = 0; i < m.wells.size(); ++i)
            if (m.wells[i].open && wellInGroup(wellRules.groupControls, m.wells[i].name, index->second))
                sums.add(row.wells[i], wellRules.groupControls.efficiencyFactor(m.wells[i], index->second));
        row.groups.emplace_back(sums);
    }
    // The wells and sums of every rank, the same row on every rank (the user quantities and the
    // actions read it).
    wholeTableRow(row, cellSums, outputs.wellOrder());
    addFieldStartTotals(caseSpec->startTotals, row);
    return row;
}

void SimulatorBase::fillTableRow(double t, TableRow& row) {
    ModelBase& m = *model;
    row = wellTableRow(t);
    if (m.layout().thermal) {
        row.heatLossRate = m.heatLoss().rate;
        row.heatLossTotal = heatLossCum;
    }
    if (caseSpec->geomech.enabled) {
        row.surfaceSubsidence = coupling.geomech ? coupling.geomech->surfaceSubsidence : 0.0;
        row.reservoirSubsidence = coupling.geomech ? coupling.geomech->reservoirSubsidence : 0.0;
        row.fixedStressIterations = coupling.fsIterations;
    }
    const TableOptions& columns = outputs.tables.options();
    if (columns.inPlace) {
        addSurfaceVolumesInPlace(m, *caseSpec, columns.gasInPlace, row);
        // Over ranks the model's masses are its own cells': the in-place volumes of all ranks.
        if (outputs.domain) {
            std::vector<double> inPlace = {row.oilInPlace, row.waterInPlace, row.gasInPlace};
            parallel::sumInRankOrder(inPlace);
            row.oilInPlace = inPlace[0];
            row.waterInPlace = inPlace[1];
            row.gasInPlace = inPlace[2];
        }
    }
}

void SimulatorBase::writeTableRows(double t) {
    TableRow row;
    fillTableRow(t, row);
    if (!outputs.tables.udqColumns().empty()) udq.fillColumns(*caseSpec, outputs.tables.udqColumns(), row);
    outputs.writeSummaryRow(row, t);

    for (const FluidComponent& c : model->fluidComponents()) row.componentNames.push_back(c.name);
    row.componentMasses = model->componentMasses();
    if (outputs.domain) parallel::sumInRankOrder(row.componentMasses);
    outputs.writeSideTables(row);
}

}  // namespace zan

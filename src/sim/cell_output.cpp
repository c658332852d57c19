// The driver's side of the results file and the cell files: the results step of a report time (the
// arrays of the model, its add-ons and the geomechanics coupling) and the cell files of a report. On
// a run over ranks the arrays of each rank's own cells are gathered to rank 0, which writes them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/case_spec.hpp"
#include "core/units.hpp"
#include "geomech/geomech_solver.hpp"
#include "grid/grid.hpp"
#include "model/add_on_report_arrays.hpp"
#include "model/model_base.hpp"
#include "output/cell_files.hpp"
#include "output/cell_report_state.hpp"
#include "output/report_arrays.hpp"
#include "output/sres_writer.hpp"
#include "parallel/gather.hpp"
#include "parallel/rank_domain.hpp"
#include "parallel/ranks.hpp"
#include "sim/memory_release.hpp"
#include "sim/simulator.hpp"

namespace zan {

namespace {

// The largest oil and gas saturation each cell has had (SOMAX, SGMAX), from its hysteresis turning
// points: the water-oil pair turned at 1 - SOMAX, the gas-oil pair at 1 - SWL - SGMAX. A restart
// from the results file carries them on; nothing without hysteresis.
void addHysteresisHistory(const ModelBase& m, ReportArrayList& list) {
    const std::vector<HysteresisState>& h = m.hyst();
    if (h.empty()) return;
    const auto turned = [](double t) { return t <= 1.0; };
    list.add(report::kOilSaturationMax, [&](std::size_t c) {
        const double t = h[c].waterOil.turningSat;
        return turned(t) ? std::clamp(1.0 - t, 0.0, 1.0) : 0.0;
    });
    if (!m.layout().gas) return;
    list.add(report::kGasSaturationMax, [&](std::size_t c) {
        const HysteresisPair& p = h[c].gasOil;
        return !p.oilWater && turned(p.turningSat)
                   ? std::clamp(1.0 - h[c].drainage.swl() - p.turningSat, 0.0, 1.0)
                   : 0.0;
    });
}

// A cell's report values travel as the bytes of the record, in whole doubles.
constexpr std::size_t kCellValueWords = (sizeof(ReportCellValues) + sizeof(double) - 1) / sizeof(double);
static_assert(std::is_trivially_copyable_v<ReportCellValues>);

// The report state of every rank's own cells on rank 0, in the whole grid's active order, through the
// gather the results file takes; the other ranks get an empty state. The lists of every cell (its
// unknowns, pore volume, values, phase code and mass fractions) go in one gather, cell by cell.
CellReportState wholeReportState(const CellReportState& local, const parallel::RankDomain& domain) {
    const auto owned = static_cast<std::size_t>(domain.owned);
    const auto n = static_cast<std::size_t>(local.variablesPerCell);
    const std::size_t nc = local.components.size();
    const bool phases = !local.phaseState.empty();
    const bool fractions = !local.overallMassFractions.empty();
    std::string fault;
    if (local.hasGeochem)
        fault = "cell files on several ranks: geochemistry results are not gathered";
    else if (local.cellCount() < owned || local.x.size() < owned * n || local.poreVolume.size() < owned ||
             (phases && local.phaseState.size() < owned) ||
             (fractions && (local.waterPhaseMassFractions.size() < owned * nc ||
                            local.gasPhaseMassFractions.size() < owned * nc ||
                            local.overallMassFractions.size() < owned * nc)))
        fault = "cell files on several ranks: the report state misses own cells on rank " +
                std::to_string(domain.rank);
    const auto flag = [](bool b) { return b ? 1.0 : 0.0; };
    // Every rank holds the same lists (a rank whose own layout differs would shift the blocks).
    const double shape =
        static_cast<double>(n) + 1e3 * static_cast<double>(nc) + 1e6 * flag(phases) + 2e6 * flag(fractions);
    if (fault.empty() && parallel::maxOverRanks(shape) != parallel::minOverRanks(shape))
        fault = "cell files on several ranks: the ranks hold different report lists";
    fault = parallel::firstFault(fault);
    if (!fault.empty()) throw std::runtime_error(fault);

    const std::size_t block = n + 1 + kCellValueWords + (phases ? 1 : 0) + (fractions ? 3 * nc : 0);
    std::vector<double> packed(owned * block, 0.0);
    for (std::size_t c = 0; c < owned; ++c) {
        double* at = packed.data() + c * block;
        at = std::copy_n(local.x.begin() + static_cast<std::ptrdiff_t>(c * n), n, at);
        *at++ = local.poreVolume[c];
        std::memcpy(at, &local.cells[c], sizeof(ReportCellValues));
        at += kCellValueWords;
        if (phases) *at++ = static_cast<double>(local.phaseState[c]);
        if (!fractions) continue;
        for (const ReportList<double>* list :
             {&local.waterPhaseMassFractions, &local.gasPhaseMassFractions, &local.overallMassFractions})
            at = std::copy_n(list->begin() + static_cast<std::ptrdiff_t>(c * nc), nc, at);
    }
    const std::vector<double> whole = parallel::gatherCells(packed, static_cast<int>(block), domain);
    CellReportState out;
    if (domain.rank != 0) return out;
    out.components = local.components;
    out.waterComponent = local.waterComponent;
    out.usesPhaseStates = local.usesPhaseStates;
    out.hasSteam = local.hasSteam;
    out.variablesPerCell = local.variablesPerCell;
    out.energyEquation = local.energyEquation;
    out.temperatureVariable = local.temperatureVariable;
    out.polymerVariable = local.polymerVariable;
    out.surfactantVariable = local.surfactantVariable;
    out.alkalineVariable = local.alkalineVariable;
    out.meor = local.meor;
    out.firstMeorVariable = local.firstMeorVariable;
    const auto cells = static_cast<std::size_t>(domain.wholeActiveCount);
    out.x.resize(cells * n);
    out.poreVolume.resize(cells);
    out.cells.resize(cells);
    if (phases) out.phaseState.resize(cells);
    if (fractions)
        for (ReportList<double>* list :
             {&out.waterPhaseMassFractions, &out.gasPhaseMassFractions, &out.overallMassFractions})
            list->resize(cells * nc);
    for (std::size_t c = 0; c < cells; ++c) {
        const double* at = whole.data() + c * block;
        std::copy_n(at, n, out.x.begin() + static_cast<std::ptrdiff_t>(c * n));
        at += n;
        out.poreVolume[c] = *at++;
        std::memcpy(static_cast<void*>(&out.cells[c]), at, sizeof(ReportCellValues));
        at += kCellValueWords;
        if (phases) out.phaseState[c] = static_cast<std::uint8_t>(*at++);
        if (!fractions) continue;
        for (ReportList<double>* list :
             {&out.waterPhaseMassFractions, &out.gasPhaseMassFractions, &out.overallMassFractions}) {
            std::copy_n(at, nc, list->begin() + static_cast<std::ptrdiff_t>(c * nc));
            at += nc;
        }
    }
    return out;
}

}  // namespace

void SimulatorBase::writeSresStep(double t) {
    if (!outputs.resultsOpen()) return;
    ModelBase& m = *model;
    m.updateCellProperties();
    // The cell model's arrays, then those of the geomechanics coupling and of the model's add-ons.
    const CellReportState state = reportState();
    ReportArrayList list(caseSpec->units, state.cellCount());
    addReportArrays(state, list);
    coupling.addReportArrays(list);
    addReportArrays(m.geomechanics(), m.cells, list);
    addHysteresisHistory(m, list);
    outputs.writeSresStep(t, m.grid, list.arrays());
}

// Geomechanics fields of the last mechanics solve; none without coupled geomechanics.
std::vector<ReportArray> SimulatorBase::cellFields() const {
    if (!coupling.geomechActive) return {};
    ReportArrayList list(caseSpec->units, model->cells.size());
    coupling.addReportArrays(list);
    return list.take();
}

void SimulatorBase::writeCells(double t, std::size_t index) {
    // A large system's Krylov vectors and the pages of its assembly records are freed before the
    // report builds its per-cell records, so that a report adds nothing to the memory the Newton
    // iterations hold; the next solve and the next assembly take them again (each writes them
    // before it reads them). What the report frees goes back to the system after it.
    const bool large = model->cells.size() >= kReleaseMemoryMinCells;
    if (large) {
        ladder.releaseWorkspace();
        releaseAssemblyRecords();
    }
    writeSresStep(t);
    if (!cellsFormat.empty()) {
        model->updateCellProperties();
        if (outputs.domain == nullptr) {
            writeCellFiles(outPrefix, cellsFormat, index, t / kSecondsPerDay, model->grid, reportState(),
                           caseSpec->units, coupling.geomechActive, cellFields());
        } else {
            // Over ranks rank 0 writes the files of the whole grid from every rank's own cells.
            const parallel::RankDomain& domain = *outputs.domain;
            const CellReportState whole = wholeReportState(reportState(), domain);
            parallel::onRankZero([&] {
                writeCellFiles(outPrefix, cellsFormat, index, t / kSecondsPerDay, *domain.wholeGrid, whole,
                               caseSpec->units, coupling.geomechActive, cellFields());
            });
        }
    }
    if (large) returnFreedMemory();
}

}  // namespace zan

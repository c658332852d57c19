// The driver's side of the results file and the cell files: the results step of a report time (the
// arrays of the model, its add-ons and the geomechanics coupling) and the cell files of a report. On
// a run over ranks the arrays of each rank's own cells are gathered to rank 0, which writes them.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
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
        writeCellFiles(outPrefix, cellsFormat, index, t / kSecondsPerDay, model->grid, reportState(),
                       caseSpec->units, coupling.geomechActive, cellFields());
    }
    if (large) returnFreedMemory();
}

}  // namespace zan

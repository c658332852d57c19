// The driver's side of the results file and the cell files: the results file opened with the summary
// columns, one results step and summary row per report time, and the cell files of a report.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/case_spec.hpp"
#include "core/units.hpp"
#include "geomech/geomech_solver.hpp"
#include "grid/grid.hpp"
#include "model/model_base.hpp"
#include "output/cell_files.hpp"
#include "output/cell_report_state.hpp"
#include "output/sres_writer.hpp"
#include "sim/simulator.hpp"

namespace zan {

void SimulatorBase::openSres() {
    if (outPrefix.empty() || developer.diagnostics.noSres) return;
    const std::string path = outPrefix + ".sres.h5";
    try {
        writeSresStatic(sres, path, *caseSpec, model->grid, model->cells);
        std::vector<std::string> names = splitCommaFields(summaryHeader);
        if (!names.empty()) names.erase(names.begin());
        std::vector<std::string> units(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) sresSummaryColumn(names[i], units[i]);
        sres.setSummaryColumns(names, units);
        sresOpen = true;
    } catch (const std::exception& e) {
        // A results file that cannot be made is done without; a failed write (a full disk) is an
        // error of the run, as on every other output.
        if (std::string_view(e.what()).starts_with("cannot write " + path + ": ")) throw;
        std::fprintf(stderr, "warning: SRES output disabled: %s\n", e.what());
    }
}

void SimulatorBase::writeSresSummaryRow(double t) {
    if (!sresOpen) return;
    sres.appendSummaryRow(t / kSecondsPerDay, summaryRowValues(summaryRow));
    sres.flushSummary();
}

void SimulatorBase::writeSresStep(double t) {
    if (!sresOpen) return;
    ModelBase& m = *model;
    m.updateCellProperties();
    std::vector<ReportArray> extra = cellFields();
    const GeomechanicsAddOn& gm = m.geomechanics();
    if (!gm.poroFac.empty() || !gm.poroNext.empty()) {
        const std::vector<double>& poro = gm.poroNext.empty() ? gm.poroFac : gm.poroNext;
        const std::vector<double>& perm = gm.permNext.empty() ? gm.permFac : gm.permNext;
        ReportArray porosity{"GCPORO", "-", std::vector<double>(m.cells.size(), 0.0)};
        ReportArray permeability{"GCKFAC", "-", std::vector<double>(m.cells.size(), 1.0)};
        for (std::size_t c = 0; c < m.cells.size(); ++c) {
            porosity.values[c] = (c < poro.size() ? poro[c] : 1.0) * m.cells[c].porosity;
            if (c < perm.size()) permeability.values[c] = perm[c];
        }
        extra.push_back(std::move(porosity));
        extra.push_back(std::move(permeability));
    }
    sres.writeStep(t / kSecondsPerDay, m.grid, reportState(), caseSpec->units, extra);
}

// Geomechanics fields of the last mechanics solve: displacements, volumetric strain, stresses and,
// with an initial stress state, the failure index; none without coupled geomechanics.
std::vector<ReportArray> SimulatorBase::cellFields() const {
    if (!geomechActive) return {};
    const geomech::GeomechSolver& g = *geomech;
    const UnitSystem& u = caseSpec->units;
    const std::string length = u.kind == UnitSystem::Field ? "ft" : u.kind == UnitSystem::Lab ? "cm" : "m";
    const std::string pressure = reportPressureUnit(u);
    const std::size_t n = g.volumetricStrain.size();
    std::vector<ReportArray> fields;
    auto add = [&](const char* name, const std::string& unit, auto value) {
        ReportArray a{name, unit, std::vector<double>(n)};
        for (std::size_t c = 0; c < n; ++c) a.values[c] = value(c);
        fields.push_back(std::move(a));
    };
    const char* displacementNames[3] = {"GMDISPX", "GMDISPY", "GMDISPZ"};
    for (std::size_t d = 0; d < 3; ++d)
        add(displacementNames[d], length, [&](std::size_t c) { return g.cellDisplacement[c][d] / u.length; });
    add("GMEPSV", "-", [&](std::size_t c) { return g.volumetricStrain[c]; });
    const char* stressNames[6] = {"GMSXX", "GMSYY", "GMSZZ", "GMSXY", "GMSYZ", "GMSZX"};
    for (std::size_t d = 0; d < 6; ++d)
        add(stressNames[d], pressure, [&](std::size_t c) { return g.cellStress[c][d] / u.pressure; });
    if (g.spec.stressGradient > 0.0) add("GMFAIL", "-", [&](std::size_t c) { return g.failureIndex[c]; });
    return fields;
}

void SimulatorBase::writeCells(double t, std::size_t index) {
    // A large system's Krylov vectors are freed before the report builds its per-cell records, so
    // that a report adds nothing to the memory the Newton iterations hold; the next solve takes them
    // again (every vector is written before it is read).
    constexpr std::size_t kReleaseKrylovMinCells = 50000;
    if (model->cells.size() >= kReleaseKrylovMinCells) fgmres.reset();
    writeSresStep(t);
    if (cellsFormat.empty()) return;
    model->updateCellProperties();
    writeCellFiles(outPrefix, cellsFormat, index, t / kSecondsPerDay, model->grid, reportState(),
                   caseSpec->units, geomechActive, cellFields());
}

}  // namespace zan

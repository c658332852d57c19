#pragma once
// The owners' storage of a run of the typed model, counted from the sizes of their containers at the
// end of the run (included by the run drivers' shared end).
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "sim/memory_report.hpp"
#include "sim/simulator.hpp"
#include "solvers/cpr_bytes.hpp"

namespace zan {

template <int N>
std::vector<MemoryOwner> runMemoryOwners(const Model<N>& model, const Simulator<N>& simulator) {
    std::vector<MemoryOwner> owners = memoryOwnerTable();
    const auto add = [&](std::size_t owner, const StorageBytes& b) {
        owners[owner].held += b.held;
        owners[owner].least += b.least;
    };
    // Grid and geometry; the corner points and the face centres are held only (the run's set-up may
    // release them once the results file's geometry and the set-up's face terms are written).
    const Grid& g = model.grid;
    owners[0].held += vectorStorage(g.corners).held + vectorStorage(g.connectionCentres).held;
    for (const auto* v : {&g.activeCells, &g.globalToActive, &g.cellConnectionStart, &g.cellConnections,
                          &g.hybridRing, &g.hybridSector})
        add(0, vectorStorage(*v));
    for (const auto* v :
         {&g.bulkVolume, &g.ringCentreRadius, &g.ringRadii, &g.sectorAngles, &g.hybridWellRadius,
          &g.hybridCentreRadius, &g.hybridInnerRadius, &g.hybridOuterRadius})
        add(0, vectorStorage(*v));
    add(0, vectorStorage(g.centres));
    add(0, vectorStorage(g.extents));
    add(0, vectorStorage(g.connections));
    add(0, vectorStorage(g.boundaryFaces));
    add(0, vectorStorage(g.localIndex));
    add(0, vectorStorage(g.hybridParents));
    add(0, vectorStorage(model.cells));
    // Cell state: the evaluated cells, the connection pass's compact copy of their flux inputs (held
    // only: the evaluated cells hold the same values) and the connections' flux terms.
    add(1, vectorStorage(model.props));
    owners[1].held += vectorStorage(model.fluxCells).held;
    add(1, vectorStorage(model.faceFluxes));
    // The unknowns and their saved copies; the evaluation key's copy is held only.
    const std::array<std::int64_t, 3> own = model.ownArrayBytes();
    add(1, StorageBytes{own[0], own[0]});
    owners[1].held += own[1];
    // The run driver's step-start copies of the pressures, saturations and temperatures.
    const std::array<std::int64_t, 2> driver = simulator.ownVectorBytes();
    add(1, StorageBytes{driver[1], driver[1]});
    // Jacobian: the block matrix, the assembly's block positions, and the Newton system's residual
    // and update (the run driver's).
    const BlockPattern<N>& a = simulator.pattern;
    add(2, vectorStorage(a.rowPtr));
    add(2, vectorStorage(a.colIdx));
    add(2, vectorStorage(a.diagPos));
    add(2, vectorStorage(a.values));
    add(2, StorageBytes{own[2], own[2]});
    add(2, StorageBytes{driver[0], driver[0]});
    if (simulator.cpr != nullptr) {
        add(3, cprStorage(*simulator.cpr));
        add(4, amgStorage(simulator.cpr->pressureAmg));
        add(4, amgStorage(simulator.cpr->temperatureAmg));
    }
    // On ranks: the rank solver's own arrays and hypre's coarse levels (this rank's part).
    if (simulator.rankCpr != nullptr) {
        const auto rank = simulator.rankCpr->storage();
        add(3, rank.copies);
        add(4, rank.hierarchy);
    }
    // Wells: their records, perforations, controls and segments, and the last well equations.
    add(5, vectorStorage(model.wells));
    for (const Well& w : model.wells) {
        add(5, vectorStorage(w.perforations));
        add(5, vectorStorage(w.controls));
        add(5, vectorStorage(w.segments));
    }
    add(5, vectorStorage(model.wellEquations()));
    for (const WellEquation& e : model.wellEquations()) {
        add(5, vectorStorage(e.cellBhp));
        add(5, vectorStorage(e.wellCell));
        add(5, vectorStorage(e.pressureTerms));
    }
    // The results file's queue belongs to its writer.
    owners[6].counted = false;
    return owners;
}

// Prints the owners' table of the run (with --profile).
template <int N>
void printMemoryReport(const Model<N>& model, const Simulator<N>& simulator) {
    const std::string text =
        formatMemoryReport(runMemoryOwners(model, simulator), static_cast<std::int64_t>(model.cells.size()),
                           peakResidentBytes(), processMemory());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace zan

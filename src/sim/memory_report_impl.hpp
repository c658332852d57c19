#pragma once
// The owners' storage of a run of the typed model, counted from the sizes of their containers at the
// end of the run (included by the run drivers' shared end).
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "model/model.hpp"
#include "sim/case_cell_arrays.hpp"
#include "sim/memory_report.hpp"
#include "sim/simulator.hpp"
#include "solvers/cpr_bytes.hpp"

namespace zan {

template <int N>
std::vector<MemoryOwner> runMemoryOwners(const Model<N>& model, const Simulator<N>& simulator,
                                         const CaseSpec* caseSpec = nullptr) {
    std::vector<MemoryOwner> owners = memoryOwnerTable();
    // An aggregate of arrays, with the part of its capacities beyond their sizes.
    const auto add = [&](std::size_t owner, const StorageBytes& b, std::int64_t spare = 0) {
        owners[owner].held += b.held;
        owners[owner].least += b.least;
        owners[owner].spare += spare;
    };
    // One array: held by capacity, least by size (or held only: a copy kept for speed, or an array
    // the run may release).
    const auto array = [&](std::size_t owner, const auto& v, bool heldOnly = false) {
        const StorageBytes b = vectorStorage(v);
        add(owner, StorageBytes{b.held, heldOnly ? 0 : b.least}, b.held - b.least);
    };
    // Grid and geometry; the corner points and the face centres are held only (the run's set-up may
    // release them once the results file's geometry and the set-up's face terms are written).
    const Grid& g = model.grid;
    array(0, g.corners, true);
    array(0, g.connectionCentres, true);
    for (const auto* v : {&g.activeCells, &g.globalToActive, &g.cellConnectionStart, &g.cellConnections,
                          &g.hybridRing, &g.hybridSector})
        array(0, *v);
    for (const auto* v :
         {&g.bulkVolume, &g.ringCentreRadius, &g.ringRadii, &g.sectorAngles, &g.hybridWellRadius,
          &g.hybridCentreRadius, &g.hybridInnerRadius, &g.hybridOuterRadius})
        array(0, *v);
    array(0, g.centres);
    array(0, g.extents);
    array(0, g.connections);
    array(0, g.boundaryFaces);
    array(0, g.localIndex);
    array(0, g.hybridParents);
    array(0, model.cells);
    // Cell state: the evaluated cells, the connection pass's compact copy of their flux inputs (held
    // only: the evaluated cells hold the same values) and the connections' flux terms.
    array(1, model.props);
    array(1, model.fluxCells, true);
    array(1, model.faceFluxes);
    // The unknowns and their saved copies; the evaluation key's copy is held only. These and the run
    // driver's vectors below are given by capacity alone.
    const std::array<std::int64_t, 3> own = model.ownArrayBytes();
    add(1, StorageBytes{own[0], own[0]});
    add(1, StorageBytes{own[1], 0});
    // The run driver's step-start copies of the pressures, saturations and temperatures.
    const std::array<std::int64_t, 2> driver = simulator.ownVectorBytes();
    add(1, StorageBytes{driver[1], driver[1]});
    // Jacobian: the block matrix, the assembly's block positions, and the Newton system's residual
    // and update (the run driver's).
    const BlockPattern<N>& a = simulator.pattern;
    array(2, a.rowPtr);
    array(2, a.colIdx);
    array(2, a.diagPos);
    array(2, a.values);
    add(2, StorageBytes{own[2], own[2]});
    add(2, StorageBytes{driver[0], driver[0]});
    if (simulator.cpr != nullptr) {
        const CprPreconditioner<N>& cpr = *simulator.cpr;
        // Its held-only copies (the blocks' first columns and the backward sweep's streamed blocks)
        // are held by capacity: beyond their sizes they are spare too.
        const StorageBytes copies = cprStorage(cpr);
        const std::int64_t heldOnlySizes =
            vectorStorage(cpr.pressureColumns).least + vectorStorage(cpr.iluSchedule.backwardValues).least;
        add(3, copies, copies.held - copies.least - heldOnlySizes);
        for (const AmgHierarchy* amg : {&cpr.pressureAmg, &cpr.temperatureAmg}) {
            const StorageBytes hierarchy = amgStorage(*amg);
            add(4, hierarchy, hierarchy.held - hierarchy.least);
        }
    }
    // On ranks: the rank solver's own arrays and hypre's coarse levels (this rank's part); their
    // spare capacity is not told apart from their held-only copies.
    if (simulator.rankCpr != nullptr) {
        const auto rank = simulator.rankCpr->storage();
        add(3, rank.copies);
        add(4, rank.hierarchy);
    }
    // Wells: their records, perforations, controls and segments, and the last well equations.
    array(5, model.wells);
    for (const Well& w : model.wells) {
        array(5, w.perforations);
        array(5, w.controls);
        array(5, w.segments);
    }
    array(5, model.wellEquations());
    for (const WellEquation& e : model.wellEquations()) {
        array(5, e.cellBhp);
        array(5, e.wellCell);
        array(5, e.pressureTerms);
    }
    // The results file's queue belongs to its writer.
    owners[6].counted = false;
    // The case's per-cell arrays as read that the run still holds: the permeabilities, which wells
    // built at later schedule entries read, and whatever a run too small to free its set-up input keeps.
    if (caseSpec != nullptr) {
        const auto caseArray = [&](const auto& v) { array(7, v); };
        forEachWholeGridArray(*caseSpec, caseArray);
        forEachRankCellArray(*caseSpec, caseArray, caseArray);
    }
    return owners;
}

// Prints the owners' table of the run (with --profile), the case's arrays among them.
template <int N>
void printMemoryReport(const Model<N>& model, const Simulator<N>& simulator, const CaseSpec& caseSpec) {
    const std::string text = formatMemoryReport(runMemoryOwners(model, simulator, &caseSpec),
                                                static_cast<std::int64_t>(model.cells.size()),
                                                peakResidentBytes(), processMemory(true));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace zan

// Hysteresis set-up: per-cell end points and imbibition table, their checks, and the initial pair
// constants.
#include "init/hysteresis_setup.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "init/case_cells.hpp"
#include "init/end_points.hpp"

namespace zan {

namespace {

// An end-point keyword that was not given is an empty array, so one non-empty array is enough to
// count as imbibition input, whatever values it holds.
bool anyPresent(const std::array<std::vector<double>, kEndPointArrayCount>& arrays) {
    for (const std::vector<double>& a : arrays) {
        if (!a.empty()) return true;
    }
    return false;
}

// Called on the finished end points, after array values and the J-function are in; g is
// zero-based, so the message shows g + 1.
void checkImbibition(const EndPoints& ep, bool gasTable, std::size_t g) {
    const std::string cell = std::to_string(g + 1);
    // Written as a negated conjunction so that a NaN end point, which fails every comparison, is
    // rejected too. The 1e-12 lets ISWCR fall below ISWL by rounding only, while the other two
    // tests are strict: ISWL 0.2 with ISOWCR 0.3 passes, with ISOWCR 0.8 the sum reaches 1 and
    // throws.
    if (!(ep.swl() <= ep.swcr() + 1e-12 && ep.swcr() < ep.swu() && ep.swl() + ep.sowcr() < 1.0)) {
        throw std::runtime_error("imbibition end points: cell " + cell +
                                 " needs ISWL <= ISWCR < ISWU and ISWL + ISOWCR < 1");
    }
    // Without a gas table the gas end points are not tested at all.
    if (gasTable &&
        !(ep.sgl() <= ep.sgcr() + 1e-12 && ep.sgcr() < ep.sgu() && ep.swl() + ep.sgl() + ep.sogcr() < 1.0)) {
        throw std::runtime_error("imbibition end points: cell " + cell +
                                 " needs ISGL <= ISGCR < ISGU and ISWL + ISGL + ISOGCR < 1");
    }
}

// The history before the start (*SOMAX, *SGMAX) as the state's turning points: each pair's kr
// turning point follows the lowest wetting saturation of the history alone, which the largest oil
// saturation gives the water-oil pair (1 - SOMAX) and the largest gas saturation the gas-oil pair
// (1 - SWL - SGMAX), so the update of that history point leaves the state as the history left it.
// The capillary-pressure turning points need the lowest water saturation instead.
void applySaturationHistory(const CaseSpec& c, std::size_t at, const SatTable& drainTable,
                            const SatTable& imbTable, HysteresisState& state) {
    const HysteresisOptions& opts = c.hysteresis;
    initialiseHysteresis(opts, drainTable, imbTable, state);
    // a = 2 moves no pc turning point and b = -2 keeps the running maximum that no curve reads.
    if (!c.init.soMax.empty())
        HysteresisState::updateReversal(state.waterOil, opts, SatView{&drainTable, state.drainage, true},
                                        SatView{&imbTable, state.imbibition, true}, 2.0, -2.0,
                                        1.0 - c.init.soMax.at(at));
    // With SWL 0.2 and SGMAX 0.5 the lowest wetting saturation handed over is 0.3. SWL is the
    // cell's drainage end point, so state.drainage must be filled before this call.
    if (drainTable.hasGasTable && !c.init.sgMax.empty())
        HysteresisState::updateReversal(state.gasOil, opts, SatView{&drainTable, state.drainage, false},
                                        SatView{&imbTable, state.imbibition, false}, 2.0, -2.0,
                                        1.0 - state.drainage.swl() - c.init.sgMax.at(at));
}

void checkSaturationHistory(const CaseSpec& c, const Grid& grid) {
    const bool history = !c.init.soMax.empty() || !c.init.sgMax.empty();
    if (!history) return;
    if (!c.hysteresis.active()) throw std::runtime_error("*SOMAX / *SGMAX need *HYSTERESIS");
    if (c.hysteresis.pcMode >= 0)
        throw std::runtime_error(
            "*SOMAX / *SGMAX with capillary-pressure hysteresis (*HYSTERESIS *PC *KILLOUGH) is not supported "
            "yet: its turning points need the lowest water saturation of each cell's history");
    // Either array may be given alone, so an empty one is skipped. The address comparison picks
    // the keyword named in the message.
    for (const std::vector<double>* v : {&c.init.soMax, &c.init.sgMax})
        if (!v->empty() && v->size() != static_cast<std::size_t>(caseCellCount(c.grid, grid)))
            throw std::runtime_error(std::string(v == &c.init.soMax ? "*SOMAX" : "*SGMAX") + " holds " +
                                     std::to_string(v->size()) + " values, the grid has " +
                                     std::to_string(c.grid.cellCount()) + " cells");
}

}  // namespace

// Works cell by cell: choose both tables, settle drainage and then imbibition end points, check
// them, and replay any saturation history. Only with a history are the pair constants derived
// here; otherwise the returned states still need initialiseHysteresis.
std::vector<HysteresisState> buildHysteresis(const CaseSpec& c, const Grid& grid,
                                             const std::vector<CellStatic>& cells,
                                             const std::vector<EndPoints>& drainage) {
    const GridSpec& gs = c.grid;
    const bool imbibitionInput = anyPresent(gs.imbibitionEndPoints) || !gs.imbibitionType.empty();
    // Runs before the early return below, so a saturation history without hysteresis is reported
    // and not silently ignored.
    checkSaturationHistory(c, grid);
    if (!c.hysteresis.active()) {
        if (imbibitionInput) throw std::runtime_error("*IMBTYPE / *ISWL ... need *HYSTERESIS");
        return {};
    }
    // Every table of the case is tested, including those that no cell refers to.
    for (const SatTable& t : c.satTables) {
        if (!t.krTempT.empty())
            throw std::runtime_error("*HYSTERESIS together with *KRTEMP is not supported");
    }

    const std::size_t tableCount = c.satTables.size();
    std::vector<HysteresisState> states(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        HysteresisState& state = states[i];
        // Two indices for one cell: g is its entry in the grid's active-cell list and numbers it
        // in messages, while at addresses the per-cell arrays of the case.
        const auto g = static_cast<std::size_t>(grid.activeCells.at(i));
        const std::size_t at = caseCell(gs, grid, i);
        const std::int32_t rockType = cells[i].rockType;
        const SatTable& drainTable = c.satTables.at(static_cast<std::size_t>(rockType));

        // Zero-based table index. With two tables 0 and 1 are accepted, while -1 or 2 throws; this
        // check is what permits the unchecked lookup of imbTable below.
        const std::int32_t imb = gs.imbibitionType.empty() ? rockType : gs.imbibitionType.at(at);
        if (imb < 0 || static_cast<std::size_t>(imb) >= tableCount) {
            throw std::runtime_error("*IMBTYPE refers to a missing *RPT table");
        }
        // Kept in the state because the overload that initialises all states finds the imbibition
        // table through it.
        state.imbibitionTable = imb;
        const SatTable& imbTable = c.satTables[static_cast<std::size_t>(imb)];
        // The gas-oil pair is set up on the drainage table's flag alone, yet views both tables, so
        // the flags have to agree.
        if (drainTable.hasGasTable != imbTable.hasGasTable) {
            throw std::runtime_error(
                "*HYSTERESIS: drainage and imbibition tables must both have (or both lack) a gas table");
        }

        state.drainage = drainage.empty() ? EndPoints::ofTable(drainTable) : drainage.at(i);

        // The table's own end points are the starting values, so whatever the arrays leave out
        // stays consistent with the chosen imbibition table.
        EndPoints ep = EndPoints::ofTable(imbTable);
        for (std::size_t k = 0; k < kEndPointArrayCount; ++k) {
            const std::vector<double>& values = gs.imbibitionEndPoints[k];
            if (values.empty()) continue;
            const double v = values.at(at);
            // A NaN or infinite entry means no value for this cell: with a table value of 0.2, NaN
            // keeps 0.2 and 0.25 replaces it.
            if (std::isfinite(v)) ep[k] = v;
        }
        // Comes after the array values and before the check, so that checkImbibition judges the
        // end points the state will really hold.
        applyJFunction(c, g, at, cells[i].porosity, imbTable, ep);
        checkImbibition(ep, drainTable.hasGasTable, g);
        state.imbibition = ep;
        // Has to stay last in the loop, since the history is applied through views on both
        // end-point sets of the state.
        if (!c.init.soMax.empty() || !c.init.sgMax.empty())
            applySaturationHistory(c, at, drainTable, imbTable, state);
    }
    return states;
}

void initialiseHysteresis(const HysteresisOptions& options, const SatTable& drainageTable,
                          const SatTable& imbibitionTable, HysteresisState& state) {
    HysteresisState::initPair(state.waterOil, options, SatView{&drainageTable, state.drainage, true},
                              SatView{&imbibitionTable, state.imbibition, true});
    // Without gas curves state.gasOil is left untouched.
    if (drainageTable.hasGasTable) {
        HysteresisState::initPair(state.gasOil, options, SatView{&drainageTable, state.drainage, false},
                                  SatView{&imbibitionTable, state.imbibition, false});
    }
}

void initialiseHysteresis(const HysteresisOptions& options, const std::vector<SatTable>& tables,
                          const std::vector<CellStatic>& cells, std::vector<HysteresisState>& states) {
    // states and cells share the active-cell order, so k indexes both. An empty vector, as
    // returned without hysteresis, makes this a no-op.
    for (std::size_t k = 0; k < states.size(); ++k) {
        HysteresisState& s = states[k];
        const SatTable& drainageTable = tables.at(static_cast<std::size_t>(cells.at(k).rockType));
        const SatTable& imbibitionTable = tables.at(static_cast<std::size_t>(s.imbibitionTable));
        initialiseHysteresis(options, drainageTable, imbibitionTable, s);
    }
}

}  // namespace zan

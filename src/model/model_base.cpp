// The N-free part of the cell model.
#include "model/model_base.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>

#include "core/team_arrays.hpp"
#include "grid/grid.hpp"
#include "init/hysteresis_setup.hpp"
#include "model/block_position.hpp"
#include "model/cell_loop.hpp"
#include "solvers/team_vectors.hpp"

namespace zan {

ModelBase::ModelBase(const Grid& gridIn, UnknownLayout layoutIn, std::vector<SatTable> tables,
                     std::vector<CellStatic> cellRecords, const ModelOptions& optionsIn)
    : grid(gridIn),
      cells(std::move(cellRecords)),
      options(optionsIn),
      satTables_(std::move(tables)),
      nComponents(layoutIn.componentCount()),
      layout_(std::move(layoutIn)) {
    auto chemHistories = std::make_unique<ChemHistories>(chem_);
    chemHistories_ = chemHistories.get();
    placeAddOn(nullptr, std::move(chemHistories));
    installHeatLoss(nullptr);
    installAquifers(nullptr);
    auto geomechanics = std::make_unique<GeomechanicsAddOn>();
    geomechanics_ = geomechanics.get();
    placeAddOn(nullptr, std::move(geomechanics));
    auto microbial = std::make_unique<MicrobialHistories>(chem_);
    microbial_ = microbial.get();
    placeAddOn(nullptr, std::move(microbial));
    installHeaters(nullptr);
}

ModelAddOn* ModelBase::placeAddOn(ModelAddOn* slot, std::unique_ptr<ModelAddOn> addOn) {
    ModelAddOn* placed = addOn.get();
    auto at = std::find_if(addOns_.begin(), addOns_.end(), [&](const auto& a) { return a.get() == slot; });
    if (slot != nullptr && at != addOns_.end())
        *at = std::move(addOn);
    else
        addOns_.push_back(std::move(addOn));
    return placed;
}

void ModelBase::installHeatLoss(std::unique_ptr<HeatLossAddOn> addOn) {
    if (!addOn) addOn = std::make_unique<HeatLossAddOn>();
    HeatLossAddOn* placed = addOn.get();
    placeAddOn(heatLoss_, std::move(addOn));
    heatLoss_ = placed;
}

void ModelBase::installAquifers(std::unique_ptr<AquiferAddOn> addOn) {
    if (!addOn) addOn = std::make_unique<AquiferAddOn>();
    AquiferAddOn* placed = addOn.get();
    placeAddOn(aquifers_, std::move(addOn));
    aquifers_ = placed;
}

void ModelBase::installHeaters(std::unique_ptr<HeaterAddOn> addOn) {
    if (!addOn) addOn = std::make_unique<HeaterAddOn>();
    HeaterAddOn* placed = addOn.get();
    placeAddOn(heaters_, std::move(addOn));
    heaters_ = placed;
}

void ModelBase::installAddOn(std::unique_ptr<ModelAddOn> addOn) {
    if (!addOn) throw std::invalid_argument("installAddOn: no add-on");
    placeAddOn(nullptr, std::move(addOn));
}

std::vector<AddOnReport> ModelBase::addOnReport() const {
    std::vector<AddOnReport> values;
    for (const auto& a : addOns_) a->report(values);
    return values;
}

ModelBase::~ModelBase() = default;

void ModelBase::restoreTimeLevel() {
    x = level_.xOld;
    state = level_.stateOld;
    const std::size_t n = std::min(wells.size(), level_.bhpOld.size());
    for (std::size_t w = 0; w < n; ++w) wells[w].bhp = level_.bhpOld[w];
    // The heads and segments of the failed iterate are no start for the step tried again: a head
    // iteration from them can settle on another branch than the one the saved level was on.
    const std::size_t m = std::min(wells.size(), level_.wellboreOld.size());
    for (std::size_t w = 0; w < m; ++w) {
        Well& well = wells[w];
        const WellboreLevel& saved = level_.wellboreOld[w];
        if (saved.heads.size() != well.perforations.size() || saved.segments.size() != well.segments.size())
            continue;
        for (std::size_t k = 0; k < saved.heads.size(); ++k) well.perforations[k].dpHead = saved.heads[k];
        well.headsValid = saved.headsValid;
        well.segments = saved.segments;
    }
}

void ModelBase::setCellState(std::vector<double> values, std::vector<std::uint8_t> states) {
    const auto n = static_cast<std::size_t>(layout_.n);
    if (states.size() != cells.size() || values.size() != states.size() * n)
        throw std::runtime_error("Model: the cell state must hold " + std::to_string(n) +
                                 " unknowns and one phase state per active cell");
    x = std::move(values);
    state = std::move(states);
}

void ModelBase::setUnknown(std::size_t index, double value) {
    x.at(index) = value;
}

void ModelBase::startNewtonSolve() {
    std::fill(upwind.begin(), upwind.end(), std::int8_t{0});
    velocityUpdates = 0;
}

void ModelBase::restoreDissolutionReferences(std::vector<double> rs, std::vector<double> rv) {
    level_.rsRef = std::move(rs);
    level_.rvRef = std::move(rv);
}

namespace {

// Fills each row's list of cells for the block structure (row c at [start[c], start[c + 1]) of
// entries): the cell itself, the other cell of each of its connections from the grid's per-cell
// index in the index's order (complemented where the cell is the connection's second), then the wells'
// entries (countWells adds their counts, addWells puts them after the cursor of each row). The rows are
// filled on the team. False when the index does not match the connections; start and entries are then to be
// made again.
template <class CountWells, class AddWells>
bool fillRowsFromIndex(const Grid& grid, int n, std::vector<std::int32_t>& start,
                       std::vector<std::int32_t>& entries, CountWells&& countWells, AddWells&& addWells) {
    const std::size_t nn = static_cast<std::size_t>(n);
    const auto& conns = grid.connections;
    const auto& index = grid.cellConnections;
    const auto& indexStart = grid.cellConnectionStart;
    if (indexStart.size() != nn + 1 || index.size() != 2 * conns.size() || indexStart[0] != 0 ||
        static_cast<std::size_t>(indexStart[nn]) != index.size())
        return false;
    std::vector<std::int32_t> fill(nn, 1);  // the diagonal block of every row
    for (std::size_t c = 0; c < nn; ++c) {
        if (indexStart[c + 1] < indexStart[c]) return false;
        fill[c] += indexStart[c + 1] - indexStart[c];
    }
    countWells(fill);
    for (std::size_t c = 0; c < nn; ++c) start[c + 1] = start[c] + fill[c];
    entries.resize(static_cast<std::size_t>(start[nn]));
    int mismatch = 0;
#pragma omp parallel for schedule(static) reduction(| : mismatch) if (n >= kModelParallelMinItems)
    for (int cell = 0; cell < n; ++cell) {
        const std::size_t c = static_cast<std::size_t>(cell);
        std::int32_t at = start[c];
        entries[static_cast<std::size_t>(at++)] = cell;
        for (std::int32_t e = indexStart[c]; e < indexStart[c + 1] && mismatch == 0; ++e) {
            const std::int32_t k = index[static_cast<std::size_t>(e)];
            const CellConnection* cc = k >= 0 && static_cast<std::size_t>(k) < conns.size()
                                           ? &conns[static_cast<std::size_t>(k)]
                                           : nullptr;
            const std::int32_t other = cc == nullptr ? -1 : cc->cell1 == cell ? cc->cell2 : cc->cell1;
            if (cc == nullptr || (cc->cell1 != cell && cc->cell2 != cell) || other < 0 || other >= n) {
                mismatch = 1;
                break;
            }
            // The other cell, complemented where this cell is the connection's second.
            entries[static_cast<std::size_t>(at++)] = cc->cell1 == cell ? other : ~other;
        }
        fill[c] = at;
    }
    if (mismatch != 0) {
        std::fill(start.begin(), start.end(), 0);
        entries.clear();
        return false;
    }
    addWells(fill);
    return true;
}

}  // namespace

bool ModelBase::evaluatedAtCurrentState() const noexcept {
    return evaluatedAt_.valid && sameBytesOnTeam(evaluatedAt_.state, state) &&
           sameBytesOnTeam(evaluatedAt_.x, x);
}

void ModelBase::keepEvaluationKey() {
    copyOnTeam(x, evaluatedAt_.x);
    copyOnTeam(state, evaluatedAt_.state);
    evaluatedAt_.valid = true;
}

void ModelBase::setEndPoints(std::vector<EndPoints> points) {
    if (!points.empty() && points.size() != cells.size()) throw std::runtime_error("setEndPoints: size");
    endPoints_ = std::move(points);
    invalidateCellProperties();
}

void ModelBase::restoreHysteresis(std::vector<HysteresisState> states) {
    if (!states.empty() && states.size() != cells.size()) throw std::runtime_error("restoreHysteresis: size");
    hyst_ = std::move(states);
    invalidateCellProperties();
}

void ModelBase::setHysteresis(std::vector<HysteresisState> states,
                              const HysteresisOptions& hysteresisOptions) {
    hystOptions_ = hysteresisOptions;
    if (!states.empty() && states.size() != cells.size()) throw std::runtime_error("setHysteresis: size");
    hyst_ = std::move(states);
    // Checked look-ups of the drainage and imbibition table sets of every cell.
    initialiseHysteresis(hystOptions_, satTables_, cells, hyst_);
    invalidateCellProperties();
}

bool ModelBase::buildBlockStructure(std::int32_t& rows, std::vector<std::int32_t>& rowPtr,
                                    std::vector<std::int32_t>& colIdx, std::vector<std::int32_t>& diagPos) {
    const int n = grid.activeCount();
    const auto& conns = grid.connections;
    const std::size_t nn = static_cast<std::size_t>(n);
    const auto row = [n](std::int32_t cell) {
        if (cell < 0 || cell >= n) throw std::out_of_range("block structure: cell index out of range");
        return static_cast<std::size_t>(cell);
    };
    const bool twoRings = chem_.surfactantOn() && implicitVelocity_;

    // A schedule entry that keeps the wells' perforations builds what the last build made: the
    // caller's pattern (and the connections' block positions, which only this build writes) serves
    // again once checked against the current inputs; without the check when those are the inputs of
    // the last build or check.
    BlockStructureKey& key = structureKey_;
    if (key.valid && key.cells == n && !twoRings && rows == n) {
        StructureInputs now = structureInputs(rowPtr, colIdx, diagPos);
        const bool samePattern = key.inputsKept && key.inputsHash == now.hash;
        // Wells added after those the pattern was built for (the first entry's wells on the start
        // pattern): their blocks are merged into the rows, which is what a build would make.
        if (samePattern && key.perforations != now.perforations &&
            now.perforations.size() > key.perforations.size() &&
            std::equal(key.perforations.begin(), key.perforations.end(), now.perforations.begin())) {
            const int merged = addWellBlocks(rows, rowPtr, colIdx, diagPos);
            if (merged >= 0) {
                upwind.assign(3 * conns.size(), 0);
                if (merged == 0) {
                    key.perforations = std::move(now.perforations);
                    return true;
                }
                keepStructureInputs(rowPtr, colIdx, diagPos);
                return false;
            }
        }
        const bool same = samePattern && key.perforations == now.perforations;
        key.perforations = std::move(now.perforations);
        key.inputsHash = now.hash;
        key.inputsKept = true;
        if (same || blockStructureServes(n, rows, rowPtr, colIdx, diagPos)) {
            upwind.assign(3 * conns.size(), 0);
            return true;
        }
    }
    key.valid = false;  // until this build has finished
    key.inputsKept = false;

    // The column lists of all rows in one array (row c at [start[c], start[c + 1])), with repeats,
    // sorted and made unique below.
    std::vector<std::int32_t> start(nn + 1, 0);
    std::vector<std::int32_t> entries;
    bool fromIndex = false;  // entries in the index's order, the other cells complemented where second
    if (twoRings) {
        // Capillary-number terms depend on the neighbours' flow measures: couple two rings.
        std::vector<std::vector<std::int32_t>> adj(nn);
        std::vector<std::vector<std::int32_t>> nb(nn);
        for (int c = 0; c < n; ++c) nb[static_cast<std::size_t>(c)].push_back(c);
        for (const CellConnection& cc : conns) {
            nb.at(static_cast<std::size_t>(cc.cell1)).push_back(cc.cell2);
            nb.at(static_cast<std::size_t>(cc.cell2)).push_back(cc.cell1);
        }
        for (int c = 0; c < n; ++c) {
            auto& r = adj[static_cast<std::size_t>(c)];
            r = nb[static_cast<std::size_t>(c)];
            for (std::int32_t k : nb[static_cast<std::size_t>(c)]) {
                const auto& ring = nb[static_cast<std::size_t>(k)];
                r.insert(r.end(), ring.begin(), ring.end());
            }
        }
        // The eliminated bottom-hole pressure couples all perforated cells of a well with each other.
        for (const Well& well : wells)
            for (const Perforation& a : well.perforations)
                for (const Perforation& b : well.perforations) {
                    auto& r = adj.at(static_cast<std::size_t>(a.cell));
                    r.push_back(b.cell);
                    const auto& ring = nb.at(static_cast<std::size_t>(b.cell));
                    r.insert(r.end(), ring.begin(), ring.end());
                }
        for (std::size_t c = 0; c < nn; ++c) {
            entries.insert(entries.end(), adj[c].begin(), adj[c].end());
            start[c + 1] = static_cast<std::int32_t>(entries.size());
        }
    } else {
        // The eliminated bottom-hole pressure couples all perforated cells of a well with each other.
        const auto addWellCounts = [&](std::vector<std::int32_t>& fill) {
            for (const Well& well : wells)
                for (const Perforation& p : well.perforations)
                    fill[row(p.cell)] += static_cast<std::int32_t>(well.perforations.size());
        };
        const auto addWellEntries = [&](std::vector<std::int32_t>& fill) {
            for (const Well& well : wells)
                for (const Perforation& a : well.perforations)
                    for (const Perforation& b : well.perforations)
                        entries[static_cast<std::size_t>(fill[static_cast<std::size_t>(a.cell)]++)] = b.cell;
        };
        // Each row's entries are sorted below, so the order they are put in does not matter: with the
        // grid's per-cell connection index the rows are filled on the team.
        fromIndex = fillRowsFromIndex(grid, n, start, entries, addWellCounts, addWellEntries);
        if (!fromIndex) {
            // Without a matching index: the connections scattered on this thread.
            std::vector<std::int32_t> fill(nn, 1);  // the diagonal block of every row
            for (const CellConnection& cc : conns) {
                ++fill[row(cc.cell1)];
                ++fill[row(cc.cell2)];
            }
            addWellCounts(fill);
            for (std::size_t c = 0; c < nn; ++c) start[c + 1] = start[c] + fill[c];
            entries.resize(static_cast<std::size_t>(start[nn]));
            for (std::size_t c = 0; c < nn; ++c) {
                fill[c] = start[c];
                entries[static_cast<std::size_t>(fill[c]++)] = static_cast<std::int32_t>(c);
            }
            for (const CellConnection& cc : conns) {
                entries[static_cast<std::size_t>(fill[static_cast<std::size_t>(cc.cell1)]++)] = cc.cell2;
                entries[static_cast<std::size_t>(fill[static_cast<std::size_t>(cc.cell2)]++)] = cc.cell1;
            }
            addWellEntries(fill);
        }
    }

    rows = n;
    rowPtr.assign(nn + 1, 0);
    // The blocks' storage is sized exactly: a structure that grew (a well added at a schedule entry)
    // would otherwise hold the vector's grown capacity, up to twice its blocks, for the rest of the run.
    const auto sizeColumns = [&] {
        for (std::size_t c = 0; c < nn; ++c) rowPtr[c + 1] += rowPtr[c];
        const std::size_t blocks = static_cast<std::size_t>(rowPtr[nn]);
        if (colIdx.capacity() != blocks) std::vector<std::int32_t>().swap(colIdx);
        colIdx.resize(blocks);
        diagPos.resize(nn);
    };
    const std::size_t nConn = conns.size();
    // Each entry's block lies in its cell's row: (cell, second) when the cell is the connection's
    // first, else (second, first), stored complemented.
    const auto& entryStart = grid.cellConnectionStart;
    const auto& entryConnections = grid.cellConnections;
    faces_.entryBlock.clear();
    faces_.connections = nConn;
    if (fromIndex) {
        // Each row's columns sorted and made unique in a buffer of the thread, once to count them and
        // once to put them in place; the entries keep the index's order, so that each connection
        // entry's block is found in the sorted row without reading the connection again.
        const auto sortedRow = [&](std::size_t r, std::vector<std::int32_t>& row) {
            row.clear();
            for (std::int32_t at = start[r]; at < start[r + 1]; ++at) {
                const std::int32_t v = entries[static_cast<std::size_t>(at)];
                row.push_back(v >= 0 ? v : ~v);
            }
            std::sort(row.begin(), row.end());
            row.erase(std::unique(row.begin(), row.end()), row.end());
        };
        parallelForItems(n, [&](int c) {
            thread_local std::vector<std::int32_t> row;
            sortedRow(static_cast<std::size_t>(c), row);
            rowPtr[static_cast<std::size_t>(c) + 1] = static_cast<std::int32_t>(row.size());
        });
        sizeColumns();
        faces_.entryBlock.resize(entryConnections.size());
        parallelForItems(n, [&](int c) {
            thread_local std::vector<std::int32_t> row;
            const std::size_t r = static_cast<std::size_t>(c);
            sortedRow(r, row);
            const std::int32_t first = rowPtr[r];
            std::copy(row.begin(), row.end(), colIdx.begin() + first);
            const auto at = [&](std::int32_t column) {
                return first + static_cast<std::int32_t>(std::lower_bound(row.begin(), row.end(), column) -
                                                         row.begin());
            };
            diagPos[r] = at(c);
            const std::int32_t* other = entries.data() + start[r] + 1;  // after the row's own cell
            for (std::int32_t e = entryStart[r]; e < entryStart[r + 1]; ++e) {
                const std::int32_t v = other[e - entryStart[r]];
                faces_.entryBlock[static_cast<std::size_t>(e)] = v >= 0 ? at(v) : ~at(~v);
            }
        });
    } else {
        // Each row sorted and made unique in place, then copied to its place: both on the thread team.
        parallelForItems(n, [&](int c) {
            const std::size_t r = static_cast<std::size_t>(c);
            const auto first = entries.begin() + start[r];
            const auto last = entries.begin() + start[r + 1];
            std::sort(first, last);
            rowPtr[r + 1] = static_cast<std::int32_t>(std::unique(first, last) - first);
        });
        sizeColumns();
        parallelForItems(n, [&](int c) {
            const std::size_t r = static_cast<std::size_t>(c);
            std::copy(entries.begin() + start[r], entries.begin() + start[r] + (rowPtr[r + 1] - rowPtr[r]),
                      colIdx.begin() + rowPtr[r]);
        });
        parallelForItems(n, [&](int c) {
            diagPos[static_cast<std::size_t>(c)] = blockPosition(rows, rowPtr, colIdx, c, c);
        });
        if (entryStart.size() == nn + 1 && entryStart.front() == 0 &&
            static_cast<std::size_t>(entryStart.back()) == entryConnections.size()) {
            faces_.entryBlock.resize(entryConnections.size());
            parallelForItems(n, [&](int c) {
                const std::size_t r = static_cast<std::size_t>(c);
                for (std::int32_t e = entryStart[r]; e < entryStart[r + 1]; ++e) {
                    const CellConnection& cc =
                        conns[static_cast<std::size_t>(entryConnections[static_cast<std::size_t>(e)])];
                    faces_.entryBlock[static_cast<std::size_t>(e)] =
                        cc.cell1 == c ? blockPosition(rows, rowPtr, colIdx, c, cc.cell2)
                                      : ~blockPosition(rows, rowPtr, colIdx, cc.cell2, cc.cell1);
                }
            });
        }
    }
    upwind.assign(3 * nConn, 0);

    key.cells = n;
    key.valid = !twoRings;
    if (key.valid) keepStructureInputs(rowPtr, colIdx, diagPos);
    return false;
}

int ModelBase::addWellBlocks(std::int32_t rows, std::vector<std::int32_t>& rowPtr,
                             std::vector<std::int32_t>& colIdx, std::vector<std::int32_t>& diagPos) {
    const std::size_t nn = static_cast<std::size_t>(rows);
    // The wells' blocks (row, column) that the rows do not hold yet, by row and column. Each goes in
    // before the block at `at` (its row's end when it is the row's largest column).
    struct Added {
        std::int32_t row;
        std::int32_t column;
        std::int32_t at;
    };
    std::vector<Added> added;
    for (const Well& well : wells)
        for (const Perforation& a : well.perforations)
            for (const Perforation& b : well.perforations) {
                if (a.cell < 0 || a.cell >= rows || b.cell < 0 || b.cell >= rows) return -1;
                added.push_back({a.cell, b.cell, 0});
            }
    std::sort(added.begin(), added.end(), [](const Added& x, const Added& y) {
        return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
    added.erase(
        std::unique(added.begin(), added.end(),
                    [](const Added& x, const Added& y) { return x.row == y.row && x.column == y.column; }),
        added.end());
    std::erase_if(added, [&](Added& b) {
        const auto first = colIdx.begin() + rowPtr[static_cast<std::size_t>(b.row)];
        const auto last = colIdx.begin() + rowPtr[static_cast<std::size_t>(b.row) + 1];
        const auto it = std::lower_bound(first, last, b.column);
        b.at = static_cast<std::int32_t>(it - colIdx.begin());
        return it != last && *it == b.column;
    });
    if (added.empty()) return 0;

    // An old block at p moves by the added blocks that go in at or before it.
    const auto moved = [&](std::int32_t p) {
        const auto it = std::upper_bound(added.begin(), added.end(), p,
                                         [](std::int32_t q, const Added& b) { return q < b.at; });
        return p + static_cast<std::int32_t>(it - added.begin());
    };
    const auto movedEntry = [&](std::int32_t v) { return v >= 0 ? moved(v) : ~moved(~v); };
    const auto& entryStart = grid.cellConnectionStart;
    const bool entries = !faces_.entryBlock.empty() && entryStart.size() == nn + 1 &&
                         static_cast<std::size_t>(entryStart.back()) == faces_.entryBlock.size();
    std::vector<std::int32_t> columns;
    reserveFreshPages(columns, colIdx.size() + added.size());
    columns.resize(colIdx.size() + added.size());
    std::size_t next = 0;  // the first added block of this row or a later one
    for (std::size_t r = 0; r < nn; ++r) {
        const std::int32_t begin = rowPtr[r];
        const std::int32_t end = rowPtr[r + 1];
        const auto shift = static_cast<std::int32_t>(next);
        std::size_t last = next;
        while (last < added.size() && added[last].row == static_cast<std::int32_t>(r)) ++last;
        if (last == next) {
            std::copy(colIdx.begin() + begin, colIdx.begin() + end, columns.begin() + begin + shift);
            diagPos[r] += shift;
            if (entries)
                for (std::int32_t e = entryStart[r]; e < entryStart[r + 1]; ++e) {
                    std::int32_t& v = faces_.entryBlock[static_cast<std::size_t>(e)];
                    const std::int32_t p = v >= 0 ? v : ~v;
                    const std::int32_t q = p >= begin && p < end ? p + shift : moved(p);
                    v = v >= 0 ? q : ~q;
                }
        } else {
            auto out = columns.begin() + begin + shift;
            std::int32_t p = begin;
            for (std::size_t k = next; k < last; ++k) {
                for (; p < added[k].at; ++p) *out++ = colIdx[static_cast<std::size_t>(p)];
                *out++ = added[k].column;
            }
            for (; p < end; ++p) *out++ = colIdx[static_cast<std::size_t>(p)];
            diagPos[r] = moved(diagPos[r]);
            if (entries)
                for (std::int32_t e = entryStart[r]; e < entryStart[r + 1]; ++e) {
                    std::int32_t& v = faces_.entryBlock[static_cast<std::size_t>(e)];
                    v = movedEntry(v);
                }
        }
        rowPtr[r] = begin + shift;
        next = last;
    }
    rowPtr[nn] += static_cast<std::int32_t>(added.size());
    colIdx.swap(columns);
    return static_cast<int>(added.size());
}

ModelBase::StructureInputs ModelBase::structureInputs(const std::vector<std::int32_t>& rowPtr,
                                                      const std::vector<std::int32_t>& colIdx,
                                                      const std::vector<std::int32_t>& diagPos) const {
    StructureInputs inputs;
    std::vector<std::int32_t>& perforations = inputs.perforations;
    for (const Well& well : wells) {
        perforations.push_back(static_cast<std::int32_t>(well.perforations.size()));
        for (const Perforation& p : well.perforations) perforations.push_back(p.cell);
    }
    // FNV-1a over the words of each array in one pass, and its length after it.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto add = [&hash](std::uint64_t word) { hash = (hash ^ word) * 0x100000001b3ULL; };
    const std::vector<std::int32_t>* arrays[] = {
        &rowPtr, &colIdx, &diagPos, &grid.cellConnections, &grid.cellConnectionStart, &faces_.entryBlock};
    for (const std::vector<std::int32_t>* v : arrays) {
        for (const std::int32_t x : *v) add(static_cast<std::uint32_t>(x));
        add(v->size());
    }
    for (const CellConnection& c : grid.connections)
        add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.cell1)) << 32 |
            static_cast<std::uint32_t>(c.cell2));
    add(grid.connections.size());
    add(faces_.connections);
    inputs.hash = hash;
    return inputs;
}

void ModelBase::keepStructureInputs(const std::vector<std::int32_t>& rowPtr,
                                    const std::vector<std::int32_t>& colIdx,
                                    const std::vector<std::int32_t>& diagPos) {
    StructureInputs now = structureInputs(rowPtr, colIdx, diagPos);
    structureKey_.perforations = std::move(now.perforations);
    structureKey_.inputsHash = now.hash;
    structureKey_.inputsKept = true;
}

bool ModelBase::blockStructureServes(int n, std::int32_t rows, const std::vector<std::int32_t>& rowPtr,
                                     const std::vector<std::int32_t>& colIdx,
                                     const std::vector<std::int32_t>& diagPos) const {
    const std::size_t nn = static_cast<std::size_t>(n);
    const auto& conns = grid.connections;
    const auto& index = grid.cellConnections;
    const auto& indexStart = grid.cellConnectionStart;
    if (rows != n || rowPtr.size() != nn + 1 || diagPos.size() != nn || rowPtr.front() != 0 ||
        static_cast<std::size_t>(rowPtr.back()) != colIdx.size() || faces_.connections != conns.size() ||
        indexStart.size() != nn + 1 || index.size() != 2 * conns.size() || indexStart.front() != 0 ||
        static_cast<std::size_t>(indexStart.back()) != index.size() ||
        faces_.entryBlock.size() != index.size())
        return false;
    // Each block a build puts in is marked where the pattern holds it: each row clears and marks its
    // own blocks on the team's balanced ranges, the wells' blocks follow, then every block must be
    // marked.
    const std::unique_ptr<std::uint8_t[]> found =
        std::make_unique_for_overwrite<std::uint8_t[]>(colIdx.size());
    std::atomic<bool> differ{false};
    balancedRows(n, kModelParallelMinItems - 1, [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t cell = first; cell < last && !differ.load(std::memory_order_relaxed); ++cell) {
            const std::size_t c = static_cast<std::size_t>(cell);
            const std::int32_t begin = rowPtr[c];
            const std::int32_t end = rowPtr[c + 1];
            bool bad = begin < 0 || begin > end || end > rowPtr.back() || indexStart[c] > indexStart[c + 1];
            for (std::int32_t at = begin; at < end && !bad; ++at) {
                const std::size_t a = static_cast<std::size_t>(at);
                found[a] = 0;
                bad = colIdx[a] < 0 || colIdx[a] >= n || (at > begin && colIdx[a] <= colIdx[a - 1]);
            }
            // The block at `at` of this row, in column `column`.
            const auto mark = [&](std::int32_t at, std::int32_t column) {
                if (at < begin || at >= end || colIdx[static_cast<std::size_t>(at)] != column) return false;
                found[static_cast<std::size_t>(at)] = 1;
                return true;
            };
            bad = bad || !mark(diagPos[c], cell);
            for (std::int32_t e = indexStart[c]; e < indexStart[c + 1] && !bad; ++e) {
                const std::int32_t k = index[static_cast<std::size_t>(e)];
                if (k < 0 || static_cast<std::size_t>(k) >= conns.size()) {
                    bad = true;
                    break;
                }
                const CellConnection& cc = conns[static_cast<std::size_t>(k)];
                const std::int32_t block = faces_.entryBlock[static_cast<std::size_t>(e)];
                bad = block >= 0 ? cc.cell1 != cell || !mark(block, cc.cell2)
                                 : cc.cell1 == cell || cc.cell2 != cell || !mark(~block, cc.cell1);
            }
            if (bad) differ.store(true, std::memory_order_relaxed);
        }
    });
    if (differ.load()) return false;
    // The eliminated bottom-hole pressure couples all perforated cells of a well with each other.
    for (const Well& well : wells)
        for (const Perforation& a : well.perforations)
            for (const Perforation& b : well.perforations) {
                if (a.cell < 0 || a.cell >= n) return false;
                const std::int32_t at = blockPosition(rows, rowPtr, colIdx, a.cell, b.cell);
                if (at < 0) return false;
                found[static_cast<std::size_t>(at)] = 1;
            }
    balancedRows(n, kModelParallelMinItems - 1, [&](std::int32_t first, std::int32_t last) {
        const std::uint8_t* from = found.get() + rowPtr[static_cast<std::size_t>(first)];
        const std::uint8_t* to = found.get() + rowPtr[static_cast<std::size_t>(last)];
        if (std::find(from, to, std::uint8_t{0}) != to) differ.store(true, std::memory_order_relaxed);
    });
    return !differ.load();
}

bool ModelBase::readsConnectionCentresLater() const {
    return (chem_.surfactantOn() || chem_.stars != nullptr) &&
           faceVelocityWeights_.size() != grid.cellConnections.size();
}

void ModelBase::computeVelocityWeights() {
    const int n = grid.activeCount();
    const auto& start = grid.cellConnectionStart;
    const std::size_t entries = grid.cellConnections.size();
    faceVelocityWeights_.assign(entries, 0.0);
    if (n == 0 || start.size() != static_cast<std::size_t>(n) + 1) return;

    // Per-axis sums of the distances from each cell centre to its face centres, boundary faces included.
    std::vector<Vec3> sums(static_cast<std::size_t>(n), Vec3{0.0, 0.0, 0.0});
    auto addFace = [&](int cell, const Vec3& face) {
        const Vec3& c = grid.centres[static_cast<std::size_t>(cell)];
        Vec3& s = sums[static_cast<std::size_t>(cell)];
        for (int a = 0; a < 3; ++a) s[a] += std::fabs(face[a] - c[a]);
    };
    // A connection without a kept centre (a hand-made grid) has its face at the origin.
    const auto faceCentre = [&](std::size_t k) {
        return k < grid.connectionCentres.size() ? grid.connectionCentres[k] : Vec3{0.0, 0.0, 0.0};
    };
    for (int i = 0; i < n; ++i)
        for (std::int32_t e = start[static_cast<std::size_t>(i)]; e < start[static_cast<std::size_t>(i) + 1];
             ++e)
            addFace(i,
                    faceCentre(static_cast<std::size_t>(grid.cellConnections[static_cast<std::size_t>(e)])));
    for (const BoundaryFace& f : grid.boundaryFaces)
        if (f.cell >= 0 && f.cell < n) addFace(f.cell, f.centre);

    for (int i = 0; i < n; ++i) {
        const Vec3& c = grid.centres[static_cast<std::size_t>(i)];
        const Vec3& s = sums[static_cast<std::size_t>(i)];
        for (std::int32_t e = start[static_cast<std::size_t>(i)]; e < start[static_cast<std::size_t>(i) + 1];
             ++e) {
            const auto k = static_cast<std::size_t>(grid.cellConnections[static_cast<std::size_t>(e)]);
            const CellConnection& cc = grid.connections[k];
            if (!(cc.area > 0.0)) continue;
            const Vec3 face = faceCentre(k);
            double d = 0.0;
            for (int a = 0; a < 3; ++a)
                if (s[a] > 0.0) d += std::fabs(face[a] - c[a]) / s[a];
            faceVelocityWeights_[static_cast<std::size_t>(e)] = d / (cc.area * cc.area);
        }
    }
}

}  // namespace zan

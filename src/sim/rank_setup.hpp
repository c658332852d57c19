#pragma once
// The set-up of a run spread over ranks: the refusals of what does not run on several ranks yet,
// the cells of every well over the schedule, the partition of the active cells and each rank's part.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/grid_spec.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "parallel/rank_domain.hpp"

namespace zan {

struct CaseSpec;

// Throws std::runtime_error with the located refusal when the case's family does not run on several
// ranks yet (every family but black-oil and oil-water).
void checkRankedFamily(const CaseSpec& caseSpec);
// The same for what else does not run on several ranks yet: a hybrid-refined grid, group controls,
// schedule actions, user quantities, analytic aquifers.
void checkRankedCase(const CaseSpec& caseSpec, const Grid& grid);

// The active cells (of `grid`, the whole grid) of every well of the schedule, over all its entries,
// one list per well name in the order the wells are first defined.
struct ScheduleWellCells {
    std::vector<std::string> names;
    std::vector<std::vector<std::int32_t>> cells;
};
ScheduleWellCells scheduleWellCells(const CaseSpec& caseSpec, const Grid& grid);

// This rank's part of the run: its local grid and cell records (own cells then ghosts), its domain
// record and its aquifer connections. Rank 0 passes the whole grid and its cell records: it checks
// what does not run on ranks (checkRankedCase), partitions the cells and sends every other rank its
// part; the others pass null and receive theirs. Rank 0 passes the fault it met building the whole
// grid as `wholeFault` instead, which ends every rank. Collective; a fault on any rank throws
// std::runtime_error on every rank.
struct RankPart {
    Grid grid;
    std::vector<CellStatic> cells;
    std::unique_ptr<parallel::RankDomain> domain;
    // A rank but 0: the case's per-cell arrays cut to its cells (takeRankCellArrays), when they fit.
    std::vector<std::vector<double>> caseReals;
    std::vector<std::vector<std::int32_t>> caseWholes;
    std::vector<double> caseValues;  // the mean of *PB over every block, with the cut arrays
    // Per aquifer, the faces of the rank's own cells it connects to (GridSpec::rankAquiferFaces).
    std::vector<std::vector<AquiferFace>> aquiferFaces;
};
RankPart rankPart(const CaseSpec& caseSpec, const Grid* whole, const std::vector<CellStatic>* wholeCells,
                  const std::string& wholeFault = {});

// A rank but 0 whose part holds the case's per-cell arrays cut to its cells: puts them in the case in
// place of the whole arrays (the case then reads them by cell: GridSpec::rankCellArrays) and frees
// the case's other per-block arrays, which only rank 0's build of the whole grid reads (the mean of
// *PB over every block comes with the part). Returns whether it did; throws std::runtime_error when
// the part holds another count of arrays.
bool takeRankCellArrays(CaseSpec& caseSpec, RankPart& part);

// The bytes the case's per-block arrays take (on a rank holding its cells' values alone, those that
// are still whole-grid arrays): the count behind the whole-grid line of --profile on ranks.
std::int64_t wholeGridArrayBytes(const CaseSpec& caseSpec);

// Frees the case's per-block input that only the build of the whole grid and its cell records reads
// (block sizes I and J, corner points, transmissibility and volume modifiers, pore volumes), which a
// rank other than 0 holds from reading the deck but never builds from.
void releaseWholeGridInput(GridSpec& grid);

}  // namespace zan

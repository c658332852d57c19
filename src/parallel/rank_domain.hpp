#pragma once
// The part of a run one rank holds when the run is spread over ranks: its local cells numbered own
// cells first, then the overlap (ghost) cells it reads from their owners, with the maps back to the
// whole grid and the exchange that keeps the ghosts' values current.
#include <cstdint>
#include <string>
#include <vector>

#include "parallel/ghost_exchange.hpp"

namespace zan {
struct Grid;
struct CellStatic;
}  // namespace zan

namespace zan::parallel {

struct RankDomain {
    std::int32_t rank = 0;
    std::int32_t ranks = 1;
    std::int32_t owned = 0;                  // local cells 0 .. owned-1 are this rank's own
    std::int32_t wholeActiveCount = 0;       // active cells of the whole grid
    std::int32_t wholeCellCount = 0;         // cells of the whole grid, active or not (nx ny nz)
    std::vector<std::int32_t> localToWhole;  // per local cell, its active index in the whole grid
    std::vector<std::int32_t> ownedPerRank;  // own cells of every rank, by rank
    GhostExchange exchange;                  // own cells then ghosts, as the local numbering
    std::vector<std::string> wells;          // the names of the wells this rank holds
    std::string partitionLine;               // as partitionLine prints it
    // On rank 0, the whole grid and its cell records, which the output files describe; null on the
    // other ranks.
    const Grid* wholeGrid = nullptr;
    const std::vector<CellStatic>* wholeCells = nullptr;

    std::int32_t ghosts() const { return static_cast<std::int32_t>(localToWhole.size()) - owned; }
};

}  // namespace zan::parallel

#pragma once
// The part of a run rank 0 cuts for each other rank, which it alone builds the whole grid for: the
// rank's local grid, its cell records and the pieces of its domain record, written as bytes, sent
// and read back. Reading checks every size and index before it uses it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/grid_spec.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"

namespace zan::parallel {

struct RankPiece {
    Grid grid;                               // local grid (localGrid): own cells then ghosts
    std::vector<CellStatic> cells;           // one record per local cell
    std::int32_t owned = 0;                  // local cells 0 .. owned-1 are the rank's own
    std::int32_t wholeActiveCount = 0;       // active cells of the whole grid
    std::int32_t wholeCellCount = 0;         // cells of the whole grid, active or not
    std::vector<std::int32_t> localToWhole;  // per local cell, its active index in the whole grid
    std::vector<std::int32_t> ghostOwner;    // per ghost, the rank that owns it
    std::vector<std::int32_t> ownedPerRank;  // own cells of every rank, by rank
    std::vector<std::string> wells;          // the names of the wells the rank holds
    std::string partitionLine;               // as partitionLine prints it
    // The case's per-cell arrays cut to the local cells (one value per local cell, or none where the
    // case does not give the array), in the order the sender and the receiver share; both lists are
    // empty when the rank keeps the case's whole arrays.
    std::vector<std::vector<double>> caseReals;
    std::vector<std::vector<std::int32_t>> caseWholes;
    // Figures of the whole grid's arrays that the rank's set-up reads beside its cut arrays (the mean
    // of *PB over every block), in the order the sender and the receiver share.
    std::vector<double> caseValues;
    // Per analytic aquifer of the case, the faces of the rank's own cells it connects to (by local
    // cell), which the sender found on the whole grid; empty without aquifers.
    std::vector<std::vector<AquiferFace>> aquiferFaces;
};

std::vector<std::uint8_t> packRankPiece(const RankPiece& piece);
// The piece `bytes` holds, with its grid's connection index rebuilt. Throws std::runtime_error
// ("rank part: ...") when the bytes end early, go on past the piece, or hold a size or index that
// does not fit the rest (a cell outside the local cells, a list of the wrong length).
RankPiece unpackRankPiece(const std::vector<std::uint8_t>& bytes);

// Sends `bytes` to rank `to`, which takes them with receiveBytes(from); lengths of any size. The
// receiver waits for the start of the bytes without spinning.
void sendBytes(const std::vector<std::uint8_t>& bytes, int to);
std::vector<std::uint8_t> receiveBytes(int from);

}  // namespace zan::parallel

#pragma once
// The partition of a grid's active cells over the ranks of a parallel run: a graph partition of the
// cells weighted by the connections' transmissibilities, each well's cells on one rank, and the
// layer of overlap (ghost) cells each rank needs to assemble its own cells.
#include <cstdint>
#include <string>
#include <vector>

namespace zan {
struct Grid;
}

namespace zan::parallel {

// The cells and their flow connections as an undirected graph: `cells` vertices and one edge per
// connection (cell1 < cells, cell2 < cells), with its transmissibility.
struct CellGraph {
    std::int32_t cells = 0;
    std::vector<std::int32_t> cell1;
    std::vector<std::int32_t> cell2;
    std::vector<double> trans;  // one per edge; not positive for a connection that carries no flow
};

CellGraph cellGraph(const Grid& grid);

struct Partition {
    std::int32_t ranks = 1;
    std::vector<std::int32_t> owner;         // rank of each cell
    std::vector<std::int32_t> cellsPerRank;  // ranks entries
    std::vector<std::int32_t> wellsPerRank;  // ranks entries: the wells whose cells a rank owns
    std::int64_t cutConnections = 0;         // edges between cells of different ranks
};

// Partitions the cells over `ranks` ranks. `wellCells` holds each well's perforated cells: the
// cells of one well (and of wells that share a cell) always go to one rank. The same input gives
// the same partition on every run. Throws std::invalid_argument when ranks < 1, when a cell index
// is out of range, or when there are fewer cell groups than ranks.
Partition partitionCells(const CellGraph& graph, std::int32_t ranks,
                         const std::vector<std::vector<std::int32_t>>& wellCells);

// The cells one rank assembles and the overlap it reads: `owned` in increasing order, then `ghosts`,
// the cells of other ranks that share a connection with an owned cell, in increasing order.
struct RankCells {
    std::vector<std::int32_t> owned;
    std::vector<std::int32_t> ghosts;
};

RankCells rankCells(const CellGraph& graph, const Partition& partition, std::int32_t rank);

// "partition: R ranks; cells per rank A B ...; cut connections C; wells per rank W X ..."
std::string partitionLine(const Partition& partition);

}  // namespace zan::parallel

#include "parallel/partition.hpp"

#include <metis.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "grid/grid.hpp"

namespace zan::parallel {

CellGraph cellGraph(const Grid& grid) {
    CellGraph graph;
    graph.cells = static_cast<std::int32_t>(grid.activeCells.size());
    graph.cell1.reserve(grid.connections.size());
    graph.cell2.reserve(grid.connections.size());
    graph.trans.reserve(grid.connections.size());
    for (const CellConnection& c : grid.connections) {
        graph.cell1.push_back(c.cell1);
        graph.cell2.push_back(c.cell2);
        graph.trans.push_back(c.trans);
    }
    return graph;
}

namespace {

std::int32_t findRoot(std::vector<std::int32_t>& parent, std::int32_t v) {
    while (parent[v] != v) {
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

void checkCell(const CellGraph& graph, std::int32_t cell, const char* what) {
    if (cell < 0 || cell >= graph.cells)
        throw std::invalid_argument(std::string("partition: ") + what + " " + std::to_string(cell) +
                                    " is outside the " + std::to_string(graph.cells) + " cells");
}

// Edge weights on a log scale of the transmissibility: a partition then cuts the weak connections
// first, and ten decades of permeability still fit METIS's integer weights.
std::vector<idx_t> edgeWeights(const CellGraph& graph) {
    double smallest = 0.0;
    for (double t : graph.trans)
        if (t > 0.0 && (smallest == 0.0 || t < smallest)) smallest = t;
    std::vector<idx_t> weights(graph.trans.size(), 1);
    for (std::size_t e = 0; e < graph.trans.size(); ++e)
        if (graph.trans[e] > 0.0)
            weights[e] = 1 + static_cast<idx_t>(std::lround(10.0 * std::log10(graph.trans[e] / smallest)));
    return weights;
}

}  // namespace

Partition partitionCells(const CellGraph& graph, std::int32_t ranks,
                         const std::vector<std::vector<std::int32_t>>& wellCells) {
    if (ranks < 1) throw std::invalid_argument("partition: the rank count must be at least 1");
    if (graph.cell1.size() != graph.cell2.size() || graph.cell1.size() != graph.trans.size())
        throw std::invalid_argument("partition: the connection arrays differ in length");
    for (std::size_t e = 0; e < graph.cell1.size(); ++e) {
        checkCell(graph, graph.cell1[e], "connection cell");
        checkCell(graph, graph.cell2[e], "connection cell");
    }

    // Each well's cells (and those of wells sharing a cell) become one vertex of the graph METIS sees.
    std::vector<std::int32_t> parent(graph.cells);
    std::iota(parent.begin(), parent.end(), 0);
    for (const auto& cells : wellCells)
        for (std::int32_t c : cells) {
            checkCell(graph, c, "well cell");
            const std::int32_t a = findRoot(parent, cells.front()), b = findRoot(parent, c);
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
    std::vector<std::int32_t> group(graph.cells, -1);
    std::int32_t groups = 0;
    for (std::int32_t c = 0; c < graph.cells; ++c) {
        const std::int32_t root = findRoot(parent, c);
        if (group[root] < 0) group[root] = groups++;
        group[c] = group[root];
    }
    if (groups < ranks)
        throw std::invalid_argument("partition: " + std::to_string(ranks) + " ranks for " +
                                    std::to_string(groups) + " cells and wells: use fewer ranks");

    Partition out;
    out.ranks = ranks;
    std::vector<idx_t> part(groups, 0);
    if (ranks > 1) {
        // The contracted graph in compressed rows, with the weights of parallel edges summed: every
        // edge is placed in both its rows of one flat array (no list per vertex: a large grid's
        // partition would hold a million of them), each row then sorted and its repeats merged.
        const std::vector<idx_t> weights = edgeWeights(graph);
        std::vector<std::size_t> fill(static_cast<std::size_t>(groups) + 1, 0);
        for (std::size_t e = 0; e < graph.cell1.size(); ++e) {
            const idx_t a = group[graph.cell1[e]], b = group[graph.cell2[e]];
            if (a == b) continue;
            ++fill[static_cast<std::size_t>(a) + 1];
            ++fill[static_cast<std::size_t>(b) + 1];
        }
        std::partial_sum(fill.begin(), fill.end(), fill.begin());
        std::vector<std::pair<idx_t, idx_t>> adjacent(fill.back());
        {
            std::vector<std::size_t> next(fill.begin(), fill.end() - 1);
            for (std::size_t e = 0; e < graph.cell1.size(); ++e) {
                const idx_t a = group[graph.cell1[e]], b = group[graph.cell2[e]];
                if (a == b) continue;
                adjacent[next[static_cast<std::size_t>(a)]++] = {b, weights[e]};
                adjacent[next[static_cast<std::size_t>(b)]++] = {a, weights[e]};
            }
        }
        std::vector<idx_t> rowStart(1, 0), columns, columnWeights, vertexWeights(groups, 0);
        columns.reserve(adjacent.size());
        columnWeights.reserve(adjacent.size());
        for (std::int32_t c = 0; c < graph.cells; ++c) ++vertexWeights[group[c]];
        rowStart.reserve(static_cast<std::size_t>(groups) + 1);
        for (std::size_t v = 0; v < static_cast<std::size_t>(groups); ++v) {
            const auto begin = adjacent.begin() + static_cast<std::ptrdiff_t>(fill[v]);
            const auto end = adjacent.begin() + static_cast<std::ptrdiff_t>(fill[v + 1]);
            std::sort(begin, end);
            for (auto k = begin; k != end; ++k) {
                if (k != begin && k->first == (k - 1)->first)
                    columnWeights.back() += k->second;
                else {
                    columns.push_back(k->first);
                    columnWeights.push_back(k->second);
                }
            }
            rowStart.push_back(static_cast<idx_t>(columns.size()));
        }
        std::vector<std::pair<idx_t, idx_t>>().swap(adjacent);
        idx_t vertices = groups, constraints = 1, parts = ranks, cut = 0;
        idx_t options[METIS_NOPTIONS];
        METIS_SetDefaultOptions(options);
        options[METIS_OPTION_SEED] = 1;  // the same partition on every run
        const int status = METIS_PartGraphKway(&vertices, &constraints, rowStart.data(), columns.data(),
                                               vertexWeights.data(), nullptr, columnWeights.data(), &parts,
                                               nullptr, nullptr, options, &cut, part.data());
        if (status != METIS_OK)
            throw std::runtime_error("partition: METIS failed (status " + std::to_string(status) + ")");
    }

    out.owner.resize(graph.cells);
    out.cellsPerRank.assign(ranks, 0);
    for (std::int32_t c = 0; c < graph.cells; ++c) {
        out.owner[c] = static_cast<std::int32_t>(part[group[c]]);
        ++out.cellsPerRank[out.owner[c]];
    }
    out.wellsPerRank.assign(ranks, 0);
    for (const auto& cells : wellCells)
        if (!cells.empty()) ++out.wellsPerRank[out.owner[cells.front()]];
    for (std::int32_t r = 0; r < ranks; ++r)
        if (out.cellsPerRank[r] == 0)
            throw std::runtime_error("partition: rank " + std::to_string(r) + " of " + std::to_string(ranks) +
                                     " holds no cell: use fewer ranks");
    for (std::size_t e = 0; e < graph.cell1.size(); ++e)
        if (out.owner[graph.cell1[e]] != out.owner[graph.cell2[e]]) ++out.cutConnections;
    return out;
}

RankCells rankCells(const CellGraph& graph, const Partition& partition, std::int32_t rank) {
    if (static_cast<std::int32_t>(partition.owner.size()) != graph.cells)
        throw std::invalid_argument("partition: the partition is of another grid");
    RankCells out;
    std::vector<char> ghost(graph.cells, 0);
    for (std::int32_t c = 0; c < graph.cells; ++c)
        if (partition.owner[c] == rank) out.owned.push_back(c);
    for (std::size_t e = 0; e < graph.cell1.size(); ++e) {
        const std::int32_t a = graph.cell1[e], b = graph.cell2[e];
        if (partition.owner[a] == rank && partition.owner[b] != rank) ghost[b] = 1;
        if (partition.owner[b] == rank && partition.owner[a] != rank) ghost[a] = 1;
    }
    for (std::int32_t c = 0; c < graph.cells; ++c)
        if (ghost[c]) out.ghosts.push_back(c);
    return out;
}

std::string partitionLine(const Partition& partition) {
    auto list = [](const std::vector<std::int32_t>& values) {
        std::string text;
        for (std::int32_t v : values) text += " " + std::to_string(v);
        return text;
    };
    return "partition: " + std::to_string(partition.ranks) + (partition.ranks == 1 ? " rank" : " ranks") +
           "; cells per rank" + list(partition.cellsPerRank) + "; cut connections " +
           std::to_string(partition.cutConnections) + "; wells per rank" + list(partition.wellsPerRank);
}

}  // namespace zan::parallel

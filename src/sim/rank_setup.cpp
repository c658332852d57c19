#include "sim/rank_setup.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>
#include <utility>

#include "core/case_spec.hpp"
#include "parallel/local_grid.hpp"
#include "parallel/partition.hpp"
#include "parallel/ranks.hpp"
#include "sim/model_dispatcher.hpp"

namespace zan {

namespace {

// "deck:line" of the deck's first *MODEL line, the deck alone when it has none.
std::string modelLocation(const std::string& deckPath) {
    std::ifstream in(deckPath);
    std::string line;
    for (std::int64_t number = 1; std::getline(in, line); ++number) {
        const std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos) continue;
        std::string word = line.substr(at, 6);
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        if (word == "*MODEL") return deckPath + ":" + std::to_string(number);
    }
    return deckPath;
}

}  // namespace

void checkRankedFamily(const CaseSpec& caseSpec) {
    const ModelFamily family = caseSpec.fluid.modelKind;
    if (family != ModelFamily::BlackOil && family != ModelFamily::OilWater)
        throw std::runtime_error(modelLocation(caseSpec.deckPath) +
                                 ": a run on several ranks is not supported yet for the " +
                                 familyTraits(family).name + " family");
}

void checkRankedCase(const CaseSpec& caseSpec, const Grid& grid) {
    if (!grid.hybridParents.empty())
        throw std::runtime_error(
            caseSpec.deckPath +
            ": a run on several ranks is not supported yet for a grid with *REFINE *HYBRID");
    const auto refuse = [&caseSpec](const std::string& what) {
        throw std::runtime_error(caseSpec.deckPath + ": a run on several ranks is not supported yet for " +
                                 what);
    };
    // The mechanics solve takes the whole grid's displacements at once.
    if (caseSpec.geomech.enabled) refuse("geomechanics");
}

ScheduleWellCells scheduleWellCells(const CaseSpec& caseSpec, const Grid& grid) {
    ScheduleWellCells out;
    std::map<std::string, std::size_t> index;
    const bool dual = caseSpec.grid.dualMode != DualMode::Single;
    const std::int32_t layers = dual ? (grid.dualHalf > 0 ? grid.dualHalf : caseSpec.grid.nk) : grid.nz;
    for (const ReportStep& entry : caseSpec.schedule)
        for (const WellSpec& well : entry.wells) {
            auto [at, added] = index.try_emplace(well.name, out.names.size());
            if (added) {
                out.names.push_back(well.name);
                out.cells.emplace_back();
            }
            std::vector<std::int32_t>& cells = out.cells[at->second];
            for (const PerforationSpec& p : well.perforations) {
                // As the well builder finds the block; one outside the grid is its error to report.
                if (p.i < 0 || p.i >= grid.nx || p.j < 0 || p.j >= grid.ny || p.k < 0 || p.k >= layers)
                    continue;
                const std::int32_t layer = dual ? p.k + layers : p.k;
                const auto global = (static_cast<std::size_t>(layer) * grid.ny + p.j) * grid.nx + p.i;
                if (global >= grid.globalToActive.size() || grid.globalToActive[global] < 0) continue;
                cells.push_back(grid.globalToActive[global]);
            }
        }
    for (std::vector<std::int32_t>& cells : out.cells) {
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    }
    return out;
}

RankPart rankPart(const CaseSpec& caseSpec, const Grid& whole, const std::vector<CellStatic>& wholeCells) {
    const std::int32_t ranks = parallel::rankCount();
    const std::int32_t rank = parallel::rank();
    const ScheduleWellCells wells = scheduleWellCells(caseSpec, whole);
    std::vector<std::vector<std::int32_t>> perforated;
    for (const std::vector<std::int32_t>& cells : wells.cells)
        if (!cells.empty()) perforated.push_back(cells);
    const parallel::CellGraph graph = parallel::cellGraph(whole);
    // Every rank partitions the same graph the same way (METIS with a fixed seed).
    const parallel::Partition partition = parallel::partitionCells(graph, ranks, perforated);
    const parallel::RankCells own = parallel::rankCells(graph, partition, rank);

    RankPart part;
    auto domain = std::make_unique<parallel::RankDomain>();
    domain->rank = rank;
    domain->ranks = ranks;
    domain->owned = static_cast<std::int32_t>(own.owned.size());
    domain->wholeActiveCount = whole.activeCount();
    domain->wholeCellCount = whole.cellCount();
    domain->localToWhole = parallel::localOrder(own);
    domain->ownedPerRank = partition.cellsPerRank;
    std::vector<std::int32_t> ghostOwner;
    ghostOwner.reserve(own.ghosts.size());
    for (const std::int32_t g : own.ghosts)
        ghostOwner.push_back(partition.owner[static_cast<std::size_t>(g)]);
    domain->exchange = parallel::GhostExchange(own.owned, own.ghosts, ghostOwner);
    // A well goes with its cells; one without an active cell stays on rank 0 (it has no equation).
    for (std::size_t w = 0; w < wells.names.size(); ++w) {
        const std::int32_t owner =
            wells.cells[w].empty() ? 0 : partition.owner[static_cast<std::size_t>(wells.cells[w].front())];
        if (owner == rank) domain->wells.push_back(wells.names[w]);
    }
    domain->partitionLine = parallel::partitionLine(partition);
    part.grid = parallel::localGrid(whole, domain->localToWhole, domain->owned);
    part.cells = parallel::localCells(wholeCells, domain->localToWhole);
    part.domain = std::move(domain);
    return part;
}

}  // namespace zan

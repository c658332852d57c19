#include "sim/rank_setup.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/case_spec.hpp"
#include "core/profile.hpp"
#include "init/aquifer_setup.hpp"
#include "init/hydrostatic_tables.hpp"
#include "parallel/gather.hpp"
#include "parallel/local_grid.hpp"
#include "parallel/partition.hpp"
#include "parallel/rank_piece.hpp"
#include "parallel/ranks.hpp"
#include "sim/case_cell_arrays.hpp"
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
                const std::int32_t active = grid.activeOf(static_cast<std::int64_t>(global));
                if (active < 0) continue;
                cells.push_back(active);
            }
        }
    for (std::vector<std::int32_t>& cells : out.cells) {
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    }
    return out;
}

namespace {

// Global indices of the inactive blocks the wells' perforations name, one list per well of `wells`
// (their corners give a well's reference depth when its reference block is inactive).
std::vector<std::vector<std::int32_t>> inactiveWellBlocks(const CaseSpec& caseSpec, const Grid& grid,
                                                          const ScheduleWellCells& wells) {
    std::map<std::string, std::size_t> index;
    for (std::size_t w = 0; w < wells.names.size(); ++w) index[wells.names[w]] = w;
    std::vector<std::vector<std::int32_t>> out(wells.names.size());
    // A dual-continuum well takes its depth from its connections.
    if (caseSpec.grid.dualMode != DualMode::Single) return out;
    for (const ReportStep& entry : caseSpec.schedule)
        for (const WellSpec& well : entry.wells)
            for (const PerforationSpec& p : well.perforations) {
                if (p.i < 0 || p.i >= grid.nx || p.j < 0 || p.j >= grid.ny || p.k < 0 || p.k >= grid.nz)
                    continue;
                const std::int64_t global = (static_cast<std::int64_t>(p.k) * grid.ny + p.j) * grid.nx + p.i;
                if (grid.activeOf(global) < 0)
                    out[index.at(well.name)].push_back(static_cast<std::int32_t>(global));
            }
    return out;
}

// Whether the ranks may hold their cells' values of the case's arrays alone: every array that the
// ranks read by cell gives one value per block of the grid, or none. A case with other lengths keeps
// its whole arrays on every rank, where the set-up refuses them as on one rank.
bool rankCellArraysFit(const CaseSpec& caseSpec, const Grid& whole) {
    const auto cells = static_cast<std::size_t>(whole.cellCount());
    bool fit = caseSpec.grid.netGross.empty() || caseSpec.grid.netGross.size() == cells;
    const auto check = [&](const auto& v) { fit = fit && (v.empty() || v.size() == cells); };
    forEachRankCellArray(caseSpec, check, check);
    return fit;
}

// Each array of forEachRankCellArray at the whole-grid blocks of the local cells `globals`.
void cutCaseArrays(const CaseSpec& caseSpec, const std::vector<std::int32_t>& globals,
                   parallel::RankPiece& piece) {
    const auto cut = [&globals](const auto& v) {
        std::remove_cvref_t<decltype(v)> out;
        if (v.empty()) return out;
        out.reserve(globals.size());
        for (const std::int32_t g : globals) out.push_back(v[static_cast<std::size_t>(g)]);
        return out;
    };
    forEachRankCellArray(
        caseSpec, [&](const std::vector<double>& v) { piece.caseReals.push_back(cut(v)); },
        [&](const std::vector<std::int32_t>& v) { piece.caseWholes.push_back(cut(v)); });
}

// What rank 0 cuts for rank `rank` from the whole grid.
parallel::RankPiece cutPiece(const CaseSpec& caseSpec, const Grid& whole,
                             const std::vector<CellStatic>& wholeCells, const parallel::CellGraph& graph,
                             const parallel::Partition& partition, const ScheduleWellCells& wells,
                             const std::vector<std::vector<std::int32_t>>& inactiveBlocks,
                             const std::vector<std::vector<AquiferFace>>& aquiferFaces, std::int32_t rank,
                             bool cutArrays) {
    const parallel::RankCells own = parallel::rankCells(graph, partition, rank);
    parallel::RankPiece piece;
    // The aquifers' faces of the own cells, by local cell (the own cells come first, in whole-grid order).
    for (const std::vector<AquiferFace>& faces : aquiferFaces) {
        std::vector<AquiferFace>& mine = piece.aquiferFaces.emplace_back();
        for (AquiferFace f : faces) {
            if (partition.owner[static_cast<std::size_t>(f.cell)] != rank) continue;
            f.cell = static_cast<std::int32_t>(std::lower_bound(own.owned.begin(), own.owned.end(), f.cell) -
                                               own.owned.begin());
            mine.push_back(f);
        }
    }
    piece.owned = static_cast<std::int32_t>(own.owned.size());
    piece.wholeActiveCount = whole.activeCount();
    piece.wholeCellCount = whole.cellCount();
    piece.localToWhole = parallel::localOrder(own);
    piece.ownedPerRank = partition.cellsPerRank;
    piece.ghostOwner.reserve(own.ghosts.size());
    for (const std::int32_t g : own.ghosts)
        piece.ghostOwner.push_back(partition.owner[static_cast<std::size_t>(g)]);
    // A well goes with its cells; one without an active cell stays on rank 0 (it has no equation).
    std::vector<std::int32_t> blocks;
    for (std::size_t w = 0; w < wells.names.size(); ++w) {
        const std::int32_t owner =
            wells.cells[w].empty() ? 0 : partition.owner[static_cast<std::size_t>(wells.cells[w].front())];
        if (owner != rank) continue;
        piece.wells.push_back(wells.names[w]);
        blocks.insert(blocks.end(), inactiveBlocks[w].begin(), inactiveBlocks[w].end());
    }
    piece.partitionLine = parallel::partitionLine(partition);
    piece.grid = parallel::localGrid(whole, piece.localToWhole, piece.owned, blocks);
    piece.cells = parallel::localCells(wholeCells, piece.localToWhole);
    // The rock the wells read, as the well builder reads it from the case's whole-grid arrays (left
    // to those arrays when one is shorter than the grid, which the well builder refuses).
    const GridSpec& gs = caseSpec.grid;
    const auto cells = static_cast<std::size_t>(whole.cellCount());
    const auto fits = [cells](const std::vector<double>& v) { return v.empty() || v.size() >= cells; };
    if (fits(gs.permI) && fits(gs.permJ) && fits(gs.permK) && fits(gs.netGross)) {
        const auto value = [](const std::vector<double>& v, std::int32_t global, double fallback) {
            return v.empty() ? fallback : v[static_cast<std::size_t>(global)];
        };
        piece.grid.localRock.reserve(piece.grid.activeCells.size());
        for (const std::int32_t global : piece.grid.activeCells)
            piece.grid.localRock.push_back({value(gs.permI, global, 0.0), value(gs.permJ, global, 0.0),
                                            value(gs.permK, global, 0.0), value(gs.netGross, global, 1.0)});
    }
    // A rank without cells keeps the whole arrays, which tell it which keywords the case gives.
    if (cutArrays && !piece.grid.activeCells.empty()) {
        cutCaseArrays(caseSpec, piece.grid.activeCells, piece);
        if (!caseSpec.init.bubblePoint.empty())
            piece.caseValues.push_back(wholeBubblePointMean(caseSpec.init));
    }
    return piece;
}

}  // namespace

void releaseWholeGridInput(GridSpec& grid) {
    for (std::vector<double>* v :
         {&grid.di, &grid.dj, &grid.coord, &grid.zcorn, &grid.cornerXY, &grid.transI, &grid.transJ,
          &grid.transK, &grid.volumeFactor, &grid.poreVolume, &grid.volumeModifier})
        std::vector<double>().swap(*v);
    std::vector<std::array<double, 8>>().swap(grid.areaFactors);
}

RankPart rankPart(const CaseSpec& caseSpec, const Grid* whole, const std::vector<CellStatic>* wholeCells,
                  const std::string& wholeFault) {
    const std::int32_t ranks = parallel::rankCount();
    const std::int32_t rank = parallel::rank();
    parallel::RankPiece piece;
    std::string fault;
    if (rank == 0) {
        // Rank 0 alone partitions and cuts every rank's part; a fault ends the run on every rank,
        // the ranks still waiting for their part getting an empty one.
        int sent = 1;
        try {
            if (!wholeFault.empty()) throw std::runtime_error(wholeFault);
            if (whole == nullptr || wholeCells == nullptr)
                throw std::invalid_argument("rank set-up: rank 0 has no whole grid");
            checkRankedCase(caseSpec, *whole);
            const ScheduleWellCells wells = scheduleWellCells(caseSpec, *whole);
            const std::vector<std::vector<std::int32_t>> blocks = inactiveWellBlocks(caseSpec, *whole, wells);
            std::vector<std::vector<std::int32_t>> perforated;
            for (const std::vector<std::int32_t>& cells : wells.cells)
                if (!cells.empty()) perforated.push_back(cells);
            std::optional<ProfileTimer> stage(std::in_place, "rank.graph");
            const parallel::CellGraph graph = parallel::cellGraph(*whole);
            stage.emplace("rank.partition");
            const parallel::Partition partition = parallel::partitionCells(graph, ranks, perforated);
            stage.emplace("rank.cut");
            const bool cutArrays = rankCellArraysFit(caseSpec, *whole);
            // The ranks hold neither ACTNUM nor DK: rank 0 finds the aquifers' faces for all.
            const std::vector<std::vector<AquiferFace>> aquiferFaces =
                wholeGridAquiferFaces(caseSpec, *whole);
            // One rank's part at a time: cut, written as bytes and freed before it is sent.
            for (; sent < ranks; ++sent) {
                std::vector<std::uint8_t> bytes =
                    parallel::packRankPiece(cutPiece(caseSpec, *whole, *wholeCells, graph, partition, wells,
                                                     blocks, aquiferFaces, sent, cutArrays));
                parallel::sendBytes(bytes, sent);
            }
            // Rank 0 keeps the whole arrays it read.
            piece = cutPiece(caseSpec, *whole, *wholeCells, graph, partition, wells, blocks, aquiferFaces, 0,
                             false);
            stage.reset();
        } catch (const std::exception& e) {
            fault = e.what();
            for (; sent < ranks; ++sent) parallel::sendBytes({}, sent);
        }
    } else {
        try {
            const ProfileTimer timer("rank.receive");
            piece = parallel::unpackRankPiece(parallel::receiveBytes(0));
        } catch (const std::exception& e) {
            fault = "rank " + std::to_string(rank) + ": " + e.what();
        }
    }
    // Rank 0's fault comes first: a rank that got an empty part reports the fault rank 0 met.
    fault = parallel::firstFault(fault);
    if (!fault.empty()) throw std::runtime_error(fault);

    RankPart part;
    auto domain = std::make_unique<parallel::RankDomain>();
    domain->rank = rank;
    domain->ranks = ranks;
    domain->owned = piece.owned;
    domain->wholeActiveCount = piece.wholeActiveCount;
    domain->wholeCellCount = piece.wholeCellCount;
    domain->localToWhole = std::move(piece.localToWhole);
    domain->ownedPerRank = std::move(piece.ownedPerRank);
    const std::vector<std::int32_t> ownGlobal(domain->localToWhole.begin(),
                                              domain->localToWhole.begin() + domain->owned);
    const std::vector<std::int32_t> ghostGlobal(domain->localToWhole.begin() + domain->owned,
                                                domain->localToWhole.end());
    domain->exchange = parallel::GhostExchange(ownGlobal, ghostGlobal, piece.ghostOwner);
    domain->wells = std::move(piece.wells);
    domain->partitionLine = std::move(piece.partitionLine);
    part.grid = std::move(piece.grid);
    part.cells = std::move(piece.cells);
    part.domain = std::move(domain);
    part.caseReals = std::move(piece.caseReals);
    part.caseWholes = std::move(piece.caseWholes);
    part.caseValues = std::move(piece.caseValues);
    part.aquiferFaces = std::move(piece.aquiferFaces);
    return part;
}

std::int64_t wholeGridArrayBytes(const CaseSpec& caseSpec) {
    std::int64_t bytes = 0;
    const auto add = [&bytes](const auto& v) {
        bytes += static_cast<std::int64_t>(v.size() *
                                           sizeof(typename std::remove_cvref_t<decltype(v)>::value_type));
    };
    forEachWholeGridArray(caseSpec, add);
    if (!caseSpec.grid.rankCellArrays) forEachRankCellArray(caseSpec, add, add);
    return bytes;
}

bool takeRankCellArrays(CaseSpec& caseSpec, RankPart& part) {
    if (part.caseReals.empty() && part.caseWholes.empty()) return false;
    std::size_t real = 0, whole = 0;
    std::size_t reals = 0, wholes = 0;
    forEachRankCellArray(
        caseSpec, [&](const std::vector<double>&) { ++reals; },
        [&](const std::vector<std::int32_t>&) { ++wholes; });
    const std::size_t values = caseSpec.init.bubblePoint.empty() ? 0 : 1;
    if (part.caseReals.size() != reals || part.caseWholes.size() != wholes ||
        part.caseValues.size() != values)
        throw std::runtime_error("rank part: " + std::to_string(part.caseReals.size()) + ", " +
                                 std::to_string(part.caseWholes.size()) + " and " +
                                 std::to_string(part.caseValues.size()) + " case arrays and values for " +
                                 std::to_string(reals) + ", " + std::to_string(wholes) + " and " +
                                 std::to_string(values));
    if (values > 0) caseSpec.init.bubblePointMean = part.caseValues.front();
    forEachRankCellArray(
        caseSpec, [&](std::vector<double>& v) { v = std::move(part.caseReals[real++]); },
        [&](std::vector<std::int32_t>& v) { v = std::move(part.caseWholes[whole++]); });
    std::vector<std::vector<double>>().swap(part.caseReals);
    std::vector<std::vector<std::int32_t>>().swap(part.caseWholes);
    caseSpec.grid.rankCellArrays = true;
    // The rest of the case's per-block input only rank 0's build of the whole grid and its cell
    // records reads (rank 0 walks to the grid's edge for the analytic aquifers too).
    forEachWholeGridArray(caseSpec, [](auto& v) { std::remove_cvref_t<decltype(v)>().swap(v); });
    return true;
}

}  // namespace zan

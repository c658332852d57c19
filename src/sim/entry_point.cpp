#include "sim/entry_point.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <stdlib.h>

#include "core/developer_options.hpp"
#include "core/number_text.hpp"
#include "core/platform.hpp"
#include "core/thread_range.hpp"
#include "core/units.hpp"
#include "deck/run_section_import.hpp"
#include "grid/build_grid.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "load/case_loader.hpp"
#include "output/output_lock.hpp"
#include "output/restart_file.hpp"
#include "parallel/ranks.hpp"
#include "sim/memory_release.hpp"
#include "sim/model_dispatcher.hpp"
#include "sim/rank_setup.hpp"
#include "sim/simulator_options.hpp"
#include "sim/stop_request.hpp"

namespace zan {

const char* const kSimulatorUsage =
    "usage: zansim CASE.dat [--out PREFIX] [--verbose N] [--threads N] [--profile] [--tend DAYS] "
    "[--cells csv|vtk|both] [--restart FILE] [--write-restart N] [--keep-restarts] [--check]\n";

namespace {

namespace fs = std::filesystem;

// A folder of its own for the files of a rank other than 0 (made on first use, removed with its
// files at the end), so that the ranks never write the same files.
class PrivateOutput {
  public:
    PrivateOutput() = default;
    PrivateOutput(const PrivateOutput&) = delete;
    PrivateOutput& operator=(const PrivateOutput&) = delete;
    ~PrivateOutput() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    std::string prefix() {
        if (folder_.empty()) {
            std::string pattern = (fs::temp_directory_path() / "zansim-rank-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("cannot make a folder for this rank's files under " +
                                         fs::temp_directory_path().string());
            folder_ = pattern;
        }
        return (fs::path(folder_) / "run").string();
    }

  private:
    std::string folder_;
};

}  // namespace

int threadsBeforeDeck(const std::vector<std::string>& options,
                      const std::optional<std::string>& ompNumThreads, int processors) {
    const ParsedOptions parsed = parseSimulatorOptions(options);
    if (parsed.threads > 0) return parsed.threads;
    if (ompNumThreads) {
        const std::int32_t n = leadingInt32(*ompNumThreads);
        if (n > 0) return n;
    }
    return std::clamp(processors, 1, kDefaultThreadsMax);
}

WaitSetting defaultWaitSetting(std::optional<double> loadAverage, int processors, int threads,
                               std::optional<double> idleProcessors) {
    // About a tenth of a second of spinning: 3000000 rounds of the runtime's pause loop (80 ms on
    // the machines measured). A solver's serial stretches (coarse levels, plans, Krylov updates)
    // last longer than a millisecond, and a worker that slept by then is slow to wake.
    const WaitSetting spin{"GOMP_SPINCOUNT", "3000000"};
    const WaitSetting passive{"OMP_WAIT_POLICY", "passive"};
    if (threads > processors) return passive;
    // A measured idle share is read to a quarter of a processor (the counters tick every 10 ms).
    if (idleProcessors && std::isfinite(*idleProcessors))
        return threads <= *idleProcessors + 0.25 ? spin : passive;
    if (loadAverage && std::isfinite(*loadAverage) && *loadAverage + threads <= processors) return spin;
    return passive;
}

ParsedOptions parseSimulatorOptions(const std::vector<std::string>& args) {
    ParsedOptions p;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        auto fail = [&] {
            p.ok = false;
            p.badArgument = a;
        };
        // A numeric option's value is a number written whole (integers for counts); anything else is
        // an option error, not a zero.
        auto number = [&](const std::string& v, bool integer, double& out) {
            double x = 0.0;
            const bool whole =
                parseFiniteNumber(v, x) && (!integer || (x == std::floor(x) && std::abs(x) <= 2147483647.0));
            if (!whole) {
                p.ok = false;
                p.badArgument = a;
                p.badReason = quotedExcerpt(v) + (integer ? " is not a whole number" : " is not a number");
            }
            out = x;
            return whole;
        };
        if (a == "--profile") {
            p.run.profile = true;
        } else if (a == "--keep-restarts") {
            p.run.keepRestarts = true;
        } else if (a == "--check") {
            p.run.checkOnly = true;
        } else if (a == "--out" || a == "--verbose" || a == "--threads" || a == "--tend" || a == "--cells" ||
                   a == "--restart" || a == "--write-restart") {
            if (!hasValue) {
                fail();
                return p;
            }
            const std::string& v = args[++i];
            double x = 0.0;
            if (a == "--out")
                p.run.outPrefix = v;
            else if (a == "--cells")
                p.run.cellsFormat = v;
            else if (a == "--restart")
                p.run.restartFile = v;
            else if (!number(v, a != "--tend", x))
                return p;
            else if (a == "--verbose")
                p.run.verbose = static_cast<int>(x);
            else if (a == "--threads")
                p.threads = static_cast<int>(x);
            else if (a == "--tend")
                p.endDays = x;
            else
                p.run.restartInterval = static_cast<int>(x);
        } else {
            fail();
            return p;
        }
    }
    return p;
}

std::string defaultOutputPrefix(const std::string& casePath) {
    const fs::path path(casePath);
    return (path.parent_path() / path.stem()).string();
}

void cutSchedule(CaseSpec& caseSpec, double endDays) {
    if (!(endDays > 0.0)) return;
    const double t = endDays * kSecondsPerDay;
    auto& schedule = caseSpec.schedule;
    while (!schedule.empty() && schedule.back().time > t + 1e-6) {
        if (schedule.size() == 1 || schedule[schedule.size() - 2].time < t - 1e-6) {
            schedule.back().time = t;
            return;
        }
        schedule.pop_back();
    }
}

fs::path findDataFolder(const fs::path& programFolder) {
    if (programFolder.empty()) return {};
    for (const fs::path& candidate : {programFolder / ".." / "data", programFolder / "data"}) {
        std::error_code ec;
        if (fs::exists(candidate / "phreeqc.dat", ec)) {
            const fs::path canonical = fs::weakly_canonical(candidate, ec);
            return ec ? candidate : canonical;
        }
    }
    return {};
}

int simulatorMain(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // The lines of a run on several ranks come from rank 0.
    const bool ranked = parallel::rankCount() > 1;
    if (parallel::rank() > 0 && std::freopen("/dev/null", "w", stdout) == nullptr) return 2;
    if (argc < 2) {
        std::fputs("Zan Suite simulator\n", stdout);
        std::fputs(kSimulatorUsage, stdout);
        return 1;
    }
    // Asked for, the usage is an answer rather than an error; only in first place, where a deck
    // path stands, so that a later "--help" stays a faulty option.
    if (const std::string_view first = argv[1]; first == "--help" || first == "-h") {
        std::fputs("Zan Suite simulator\n", stdout);
        std::fputs(kSimulatorUsage, stdout);
        return 0;
    }
    // The environment is read here once; everything below gets the record.
    DeveloperOptions developer = readDeveloperOptions(platform::environment);
    if (developer.dataFolder.empty()) {
        developer.dataFolder = findDataFolder(platform::programFolder());
        // Exported as well, for child programs that look for the data folder themselves.
        if (!developer.dataFolder.empty())
            platform::setEnvironment("ZAN_SUITE_DATA", developer.dataFolder.string());
    }

    const std::string casePath = argv[1];
    ParsedOptions options = parseSimulatorOptions(std::vector<std::string>(argv + 2, argv + argc));
    if (!options.ok) {
        if (!options.badReason.empty())
            std::fprintf(stderr, "ERROR: option %s: %s\n%s", options.badArgument.c_str(),
                         options.badReason.c_str(), kSimulatorUsage);
        else
            std::fprintf(stderr, "ERROR: unknown or incomplete option '%s'\n%s", options.badArgument.c_str(),
                         kSimulatorUsage);
        return 1;
    }
    if (options.run.outPrefix.empty()) options.run.outPrefix = defaultOutputPrefix(casePath);
    if (options.run.verbose >= 2)
        for (const std::string& line : developer.describe()) std::printf("%s\n", line.c_str());
    options.run.developer = std::move(developer);

    try {
        // A prefix the run could not lock is refused before the deck is read and the model built
        // (a --check locks nothing).
        // Rank 0 checks it for every rank, and every rank hears the outcome: a rank that went on alone
        // would wait for rank 0 in its first collective call.
        if (!options.run.checkOnly) {
            std::string fault;
            if (parallel::rank() == 0) {
                try {
                    checkOutputPrefix(options.run.outPrefix);
                } catch (const std::exception& e) {
                    fault = e.what();
                }
            }
            if (!parallel::allRanks(fault.empty())) {
                if (parallel::rank() == 0) throw std::runtime_error(fault);
                return 2;
            }
        }
        // Until the ranks' output is gathered to rank 0, the other ranks write theirs apart.
        PrivateOutput privateOutput;
        if (parallel::rank() > 0) options.run.outPrefix = privateOutput.prefix();
        // A termination request ends a run at a step boundary with its outputs whole.
        if (!options.run.checkOnly) installStopHandlers();
        if (!options.run.restartFile.empty()) checkRestartPath(options.run.restartFile);
        // The deck's long value lists are read on the team, which has the run's size from the start
        // when the command line gives it (else the default count unless OMP_NUM_THREADS, which the
        // runtime has read, gives one); the deck's *THREADS then sets it when no --threads does.
        if (options.threads > 0) {
            omp_set_num_threads(options.threads);
        } else if (!platform::environment("OMP_NUM_THREADS")) {
            // The ranks of a run share the machine's processors (mpirun starts them on one machine
            // unless told otherwise).
            omp_set_num_threads(
                std::clamp(omp_get_num_procs() / std::max(1, parallel::rankCount()), 1, kDefaultThreadsMax));
        }
        // The team's threads take the one arena from their first block, which a large deck file's
        // splitting on the team allocates before the grid's size is known.
        shareOneAllocatorArena();
        CaseSpec caseSpec = deckread::readDeck(casePath, options.run.developer.dataFolder);
        cutSchedule(caseSpec, options.endDays);
        if (ranked) checkRankedFamily(caseSpec);
        // A run writes the *HISTORY files it was asked for; a --check writes nothing.
        if (!options.run.checkOnly && parallel::rank() == 0) deckread::writeObservedHistoryFiles(caseSpec);
        for (const std::string& w : caseSpec.warnings) std::printf("warning: %s\n", w.c_str());
        // --threads, else the deck's *THREADS, else OMP_NUM_THREADS, else the default count (set above).
        if (options.threads <= 0 && caseSpec.threads > 0) omp_set_num_threads(caseSpec.threads);
        // A large grid keeps its freed blocks in the heap for the next allocations.
        const std::int64_t gridCells =
            static_cast<std::int64_t>(caseSpec.grid.ni) * caseSpec.grid.nj * caseSpec.grid.nk;
        if (gridCells >= static_cast<std::int64_t>(kReleaseMemoryMinCells)) keepFreedBlocksInHeap();
        // Over ranks, rank 0 alone builds the whole grid and its cell records; a fault it meets there
        // ends every rank, which waits for its part meanwhile (rankPart).
        Grid grid{};
        std::vector<CellStatic> cells;
        std::string wholeFault;
        // The other ranks wait without spinning while rank 0 builds the whole grid: rank 0 takes their
        // threads too (as many as this process may run on), then its own team again.
        const int team = omp_get_max_threads();
        if (ranked && parallel::rank() == 0)
            omp_set_num_threads(std::clamp(team * parallel::rankCount(), team,
                                           std::max(team, platform::availableProcessors())));
        if (parallel::rank() == 0) {
            try {
                buildGrid(caseSpec, grid);
                cells = buildCellStatic(caseSpec, grid);
            } catch (const std::exception& e) {
                if (!ranked) throw;
                wholeFault = e.what();
            }
            if (wholeFault.empty())
                std::printf(
                    "Zan Suite | %s | grid %dx%dx%d, %d active cells, %zu connections (%d non-neighbour)\n",
                    caseSpec.title.c_str(), grid.nx, grid.ny, grid.nz,
                    static_cast<int>(grid.activeCells.size()), grid.connections.size(),
                    grid.nonNeighbourCount);
        }
        omp_set_num_threads(team);
        // A model too small for the team's threads to gain runs on fewer (the same answers): over
        // ranks, by the rank's own part.
        const auto fitTeam = [](std::int64_t cells) {
            const int asked = omp_get_max_threads();
            const int team = teamThreadsForCells(cells, asked);
            if (team >= asked) return;
            omp_set_num_threads(team);
            std::printf("threads: %d of the %d asked (one per %lld active cells at most)\n", team, asked,
                        static_cast<long long>(kCellsPerTeamThread));
        };
        if (!ranked) {
            fitTeam(static_cast<std::int64_t>(grid.activeCells.size()));
            options.run.releaseCorners = [&grid] { std::vector<CellCorners>().swap(grid.corners); };
            options.run.releaseSetUpArrays = [&caseSpec] { releaseSetUpGridArrays(caseSpec.grid); };
            options.run.releaseConnectionCentres = [&grid] {
                std::vector<Vec3>().swap(grid.connectionCentres);
            };
            const int code = dispatchModel(caseSpec, grid, std::move(cells), options.run);
            endByStopSignal();
            return code;
        }
        // Every rank has read the case; rank 0 has built the whole grid and sends every rank its part.
        // Rank 0 keeps the whole grid and cell records for the output files.
        // Its input for the build rank 0 frees first: only the build reads it.
        if (parallel::rank() == 0 && wholeFault.empty()) releaseWholeGridInput(caseSpec.grid);
        RankPart part = parallel::rank() == 0 ? rankPart(caseSpec, &grid, &cells, wholeFault)
                                              : rankPart(caseSpec, nullptr, nullptr);
        caseSpec.grid.rankAquiferFaces = std::move(part.aquiferFaces);
        // The ranks but 0 take their cells' values of the case's per-cell arrays in place of the whole
        // arrays, or free the build's input alone when the arrays do not fit the grid.
        if (parallel::rank() > 0) {
            try {
                if (!takeRankCellArrays(caseSpec, part)) releaseWholeGridInput(caseSpec.grid);
            } catch (const std::exception& e) {
                // The other ranks have gone on: the run ends on every rank.
                std::fprintf(stderr, "ERROR: rank %d: %s\n", parallel::rank(), e.what());
                std::fflush(stderr);
                parallel::abortRanks(2);
                return 2;
            }
        }
        if (options.run.profile) {
            // What the ranks but 0 hold of the whole grid's arrays once they have their parts.
            const double most = parallel::maxOverRanks(
                parallel::rank() > 0 ? static_cast<double>(wholeGridArrayBytes(caseSpec)) : 0.0);
            std::printf("whole-grid arrays on the ranks but 0 after the partition: %.0f bytes at most\n",
                        most);
        }
        std::printf("%s\n", part.domain->partitionLine.c_str());
        fitTeam(static_cast<std::int64_t>(parallel::maxOverRanks(static_cast<double>(part.domain->owned))));
        if (parallel::rank() == 0) {
            part.domain->wholeGrid = &grid;
            part.domain->wholeCells = &cells;
        }
        Grid& local = part.grid;
        // Rank 0's whole grid has written the results file's geometry by then.
        options.run.releaseCorners = [&local, &grid] {
            std::vector<CellCorners>().swap(local.corners);
            std::vector<CellCorners>().swap(grid.corners);
        };
        // The ranks free the permeabilities too: their wells read their cells' rock from the local
        // grid, and rank 0 has put them in the results file's static arrays by then.
        // Rank 0's whole grid then serves the output files alone (the active cells and their centres,
        // and the corners the cell files keep), the restart digest having been taken and the results
        // file's static image made: its connections, volumes and extents go too, and so do the whole
        // grid's cell records.
        options.run.releaseSetUpArrays = [&caseSpec, &local, &grid, &cells] {
            releaseSetUpGridArrays(caseSpec.grid);
            std::vector<CellConnection>().swap(grid.connections);
            std::vector<Vec3>().swap(grid.connectionCentres);
            std::vector<std::int32_t>().swap(grid.cellConnections);
            std::vector<std::int32_t>().swap(grid.cellConnectionStart);
            std::vector<BoundaryFace>().swap(grid.boundaryFaces);
            std::vector<double>().swap(grid.bulkVolume);
            std::vector<Vec3>().swap(grid.extents);
            std::vector<CellStatic>().swap(cells);
            if (!local.localRock.empty())
                for (std::vector<double>* v : {&caseSpec.grid.permI, &caseSpec.grid.permJ,
                                               &caseSpec.grid.permK, &caseSpec.grid.netGross})
                    std::vector<double>().swap(*v);
        };
        options.run.releaseConnectionCentres = [&local] {
            std::vector<Vec3>().swap(local.connectionCentres);
        };
        try {
            const int code =
                dispatchModel(caseSpec, local, std::move(part.cells), options.run, part.domain.get());
            if (options.run.profile) {
                // What the ranks but 0 still hold of the whole grid's arrays once the set-up is done.
                const double most = parallel::maxOverRanks(
                    parallel::rank() > 0 ? static_cast<double>(wholeGridArrayBytes(caseSpec)) : 0.0);
                std::printf("whole-grid arrays on the ranks but 0 after the set-up: %.0f bytes at most\n",
                            most);
            }
            endByStopSignal();
            return code;
        } catch (const std::exception& e) {
            // A fault one rank meets alone would leave the others waiting on it: the run ends on
            // every rank.
            if (parallel::rank() == 0)
                std::fprintf(stderr, "ERROR: %s\n", e.what());
            else
                std::fprintf(stderr, "ERROR: rank %d: %s\n", parallel::rank(), e.what());
            std::fflush(stderr);
            parallel::abortRanks(2);
            return 2;
        }
    } catch (const std::exception& e) {
        // Every rank meets the set-up's faults alike; rank 0 reports them.
        if (parallel::rank() == 0) std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 2;
    }
}

}  // namespace zan

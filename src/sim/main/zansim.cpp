// zansim: runs one reservoir simulation case from the command line.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.hpp"
#include "parallel/ranks.hpp"
#include "sim/entry_point.hpp"

namespace {

// Scheduling entities runnable on the whole machine at this instant, this process's thread included
// (the fourth field of /proc/loadavg, "running/total"); nothing when it cannot be read.
std::optional<int> runnableNow() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return std::nullopt;
    double load[3] = {0.0, 0.0, 0.0};
    int running = 0;
    int total = 0;
    const int read = std::fscanf(f, "%lf %lf %lf %d/%d", &load[0], &load[1], &load[2], &running, &total);
    std::fclose(f);  // read only: nothing is lost when the close fails
    if (read != 5 || running < 1) return std::nullopt;
    return running;
}

// Whether measuring the idle processors could change the wait setting of a run of `threads` threads
// on `processors` processors. It cannot when one thread never waits, when the threads outnumber the
// processors (they sleep at once), or when the machine is quiet both over the last minute and now:
// even with all of its other work on the run's processors, every thread has one to itself.
bool idleSampleMatters(int threads, int processors, std::optional<double> loadAverage,
                       std::optional<int> runnable) {
    if (threads <= 1 || threads > processors) return false;
    const bool quiet = loadAverage && *loadAverage + threads <= processors && runnable &&
                       (*runnable - 1) + threads <= processors;
    return !quiet;
}

}  // namespace

int main(int argc, char** argv) {
    // Idle OpenMP workers spin for milliseconds after every parallel loop unless told otherwise; on a
    // shared machine that takes the cores the working threads need (a linear solve became twenty
    // times slower), while workers that sleep at once are slow to wake. The runtime reads its wait
    // setting, and the C library its allocator settings, when they load, so when the user chose
    // none the program starts itself again, same process and arguments, with the settings that
    // suit the machine's load and large runs.
    bool restart = false;
    if (argc > 0 && !zan::platform::environment("OMP_WAIT_POLICY") &&
        !zan::platform::environment("GOMP_SPINCOUNT")) {
        try {
            const int processors = zan::platform::availableProcessors();
            const std::vector<std::string> options(argv + std::min(argc, 2), argv + argc);
            const int threads =
                zan::threadsBeforeDeck(options, zan::platform::environment("OMP_NUM_THREADS"), processors);
            // A team measures what the processors it may use are doing, unless the answer is known
            // without it (the measure takes a twentieth of a second before every run).
            const std::optional<double> load = zan::platform::loadAverage();
            const std::optional<double> idle =
                idleSampleMatters(threads, processors, load, runnableNow())
                    ? zan::platform::idleProcessors(zan::kIdleSampleMilliseconds)
                    : std::nullopt;
            const zan::WaitSetting wait = zan::defaultWaitSetting(load, processors, threads, idle);
            zan::platform::setEnvironment(wait.name, wait.value);
            restart = true;
        } catch (const std::exception&) {
            // No setting of our own: run with the runtime's.
        }
    }
    if (argc > 0 && !zan::platform::environment(zan::kAllocatorTunablesName)) {
        try {
            zan::platform::setEnvironment(zan::kAllocatorTunablesName, zan::kAllocatorTunables);
            restart = true;
        } catch (const std::exception&) {
            // The allocator's defaults.
        }
    }
    if (restart) zan::platform::restartProgram(argv);  // returns only when the restart failed
    // Under mpirun the process joins the run's other ranks.
    zan::parallel::RunRanks ranks(argc, argv);
    return zan::simulatorMain(argc, argv);
}

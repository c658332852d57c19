// zansim: runs one reservoir simulation case from the command line.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.hpp"
#include "parallel/ranks.hpp"
#include "sim/entry_point.hpp"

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
            // A team measures what the processors it may use are doing; one thread never waits.
            const std::optional<double> idle =
                threads > 1 ? zan::platform::idleProcessors(zan::kIdleSampleMilliseconds) : std::nullopt;
            const zan::WaitSetting wait =
                zan::defaultWaitSetting(zan::platform::loadAverage(), processors, threads, idle);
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

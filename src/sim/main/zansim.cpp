// zansim: runs one reservoir simulation case from the command line.
#include <exception>

#include "core/platform.hpp"
#include "sim/entry_point.hpp"

int main(int argc, char** argv) {
    // Idle OpenMP workers spin for milliseconds after every parallel loop unless told otherwise; on a
    // shared machine that takes the cores the working threads need (a linear solve became twenty
    // times slower). The runtime reads its wait policy when it loads, so when the user chose none the
    // program starts itself again, same process and arguments, with a passive policy.
    if (argc > 0 && !zan::platform::environment("OMP_WAIT_POLICY") &&
        !zan::platform::environment("GOMP_SPINCOUNT")) {
        try {
            zan::platform::setEnvironment("OMP_WAIT_POLICY", "passive");
            zan::platform::restartProgram(argv);  // returns only when the restart failed
        } catch (const std::exception&) {
            // No passive policy: run with the runtime's own.
        }
    }
    return zan::simulatorMain(argc, argv);
}

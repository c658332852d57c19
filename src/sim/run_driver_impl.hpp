#pragma once
// The end every family's run driver shares: one run of the time-stepping driver over the set-up cell
// model and the end-of-run report with the fluid's component names. Included by the drivers' bodies.
#include <cstdio>
#include <string>

#include "model/model.hpp"
#include "parallel/rank_domain.hpp"
#include "parallel/ranks.hpp"
#include "sim/black_oil_driver.hpp"
#include "sim/memory_report_impl.hpp"
#include "sim/run_context.hpp"
#include "sim/run_options.hpp"
#include "sim/run_stats.hpp"
#include "sim/schedule_entries.hpp"
#include "sim/simulator.hpp"

namespace zan {

// Runs the schedule on `model` and prints the end-of-run report (with --profile, the memory by
// owner after it); 0 after a completed run. Under
// --check it stops here, after the driver's own checks and the wells of every schedule entry, before
// the simulator opens any output.
template <int N>
int runToEnd(Model<N>& model, const RunContext& run) {
    if (run.options.checkOnly) {
        const bool ranked = run.domain != nullptr && run.domain->ranks > 1;
        checkScheduleWells(model, run.caseSpec, run.options.developer.wells.noCrossflow,
                           ranked ? &run.domain->wells : nullptr);
        std::printf("check: the deck would run (nothing written)\n");
        return 0;
    }
    Simulator<N> simulator(model, run.caseSpec, run.options);
    simulator.spreadOverRanks(run.domain);
    const RunStats stats = simulator.run();
    printBlackOilReport(model, stats, run.options);
    if (run.domain != nullptr && run.domain->ranks > 1) {
        const std::string line = parallel::rankTimesLine(stats.newtonIterationsTotal);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    if (run.options.profile) printMemoryReport(model, simulator, run.caseSpec);
    return 0;
}

}  // namespace zan

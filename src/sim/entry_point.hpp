#pragma once
// The simulator's command line: options, data folder, case reading, grid, banner and dispatch.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "sim/run_options.hpp"

namespace zan {

// The whole run of `zansim` for one command line; returns the exit code.
int simulatorMain(int argc, char** argv);

// The usage line printed without arguments and after an option error.
extern const char* const kSimulatorUsage;

// Result of reading the options: the record, the thread count and the end time in days, or the
// offending argument when an option is unknown or lacks its value.
struct ParsedOptions {
    RunOptions run;
    int threads = 0;
    double endDays = -1.0;
    bool ok = true;
    std::string badArgument;
    std::string badReason;  // why a numeric option's value was refused; empty for an unknown option
};

// Reads the options from argv[2] on (argv[1] is the case file).
ParsedOptions parseSimulatorOptions(const std::vector<std::string>& args);

// Threads of a run that neither --threads, the deck's *THREADS nor OMP_NUM_THREADS sets: at most
// this many, fewer on a smaller machine (more rarely pay on one case and hurt on a shared machine).
inline constexpr int kDefaultThreadsMax = 4;

// The threads a run asks for before its deck is read: --threads among the options (argv[2] on),
// else OMP_NUM_THREADS (its leading number), else the default for this many processors.
int threadsBeforeDeck(const std::vector<std::string>& options,
                      const std::optional<std::string>& ompNumThreads, int processors);

// The OpenMP wait setting zansim starts with when the user set neither OMP_WAIT_POLICY nor
// GOMP_SPINCOUNT (an environment variable and its value). Waking a sleeping worker costs 0.1 to 1 ms
// on a virtual machine, more than many of the run's loops, so idle workers spin for about a
// tenth of a second before they sleep while there is a free processor for every thread of the run. On a
// busier machine, or when that is unknown, they sleep at once and leave the processors to the other
// work. idleProcessors: how many of the processors the run may use stood idle just before it (a
// run pinned to a few cores of a busy machine may still have all of them free); without it, the
// machine's load average over the last minute plus the threads against the processors.
struct WaitSetting {
    std::string name;
    std::string value;
};
WaitSetting defaultWaitSetting(std::optional<double> loadAverage, int processors, int threads,
                               std::optional<double> idleProcessors = std::nullopt);

// The allocator setting zansim starts with when the user set no GLIBC_TUNABLES: the allocator asks
// for transparent huge pages on its heap and large blocks. A run of a million cells faults in
// gigabytes; with 4 KiB pages that took a fifth of an eight-thread run, mostly on the main thread.
// A machine that grants no huge pages ignores the request.
inline constexpr const char* kAllocatorTunablesName = "GLIBC_TUNABLES";
inline constexpr const char* kAllocatorTunables = "glibc.malloc.hugetlb=1";

// Milliseconds over which zansim measures the idle processors of a run of several threads.
inline constexpr int kIdleSampleMilliseconds = 50;

// The output prefix used without --out: the case's folder joined with its stem.
std::string defaultOutputPrefix(const std::string& casePath);

// Drops the schedule entries after `endDays`; the earliest entry beyond is moved to the end time
// when no entry lies at or beyond it.
void cutSchedule(CaseSpec& caseSpec, double endDays);

// The data folder beside or inside the program's folder that holds "phreeqc.dat"; empty when none.
std::filesystem::path findDataFolder(const std::filesystem::path& programFolder);

}  // namespace zan

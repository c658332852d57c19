#pragma once
// The simulator's command line: options, data folder, case reading, grid, banner and dispatch.
#include <filesystem>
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
};

// Reads the options from argv[2] on (argv[1] is the case file).
ParsedOptions parseSimulatorOptions(const std::vector<std::string>& args);

// The output prefix used without --out: the case's folder joined with its stem.
std::string defaultOutputPrefix(const std::string& casePath);

// Drops the schedule entries after `endDays`; the earliest entry beyond is moved to the end time
// when no entry lies at or beyond it.
void cutSchedule(CaseSpec& caseSpec, double endDays);

// The data folder beside or inside the program's folder that holds "phreeqc.dat"; empty when none.
std::filesystem::path findDataFolder(const std::filesystem::path& programFolder);

}  // namespace zan

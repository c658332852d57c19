#pragma once
// The small operating-system layer: the program's own folder, the environment, the machine's load,
// and number conversion that never depends on the user's locale.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zan::platform {

// Folder of the running program (from /proc/self/exe); empty when it cannot be determined.
std::filesystem::path programFolder();

// Sets (overwriting) an environment variable for this process and its children.
void setEnvironment(const std::string& name, const std::string& value);

// The value of an environment variable, or nothing when it is unset.
std::optional<std::string> environment(const std::string& name);

// The machine's load average over the last minute, or nothing when it cannot be read.
std::optional<double> loadAverage();

// The machine's physical memory in bytes, or nothing when it cannot be read.
std::optional<std::uint64_t> physicalMemory();

// Processors this process may run on (its CPU affinity), at least 1.
int availableProcessors();

// The processors of this process's affinity set (their numbers), ascending; empty when unknown.
std::vector<int> affinityProcessors();

// How many of the given processors stood idle between two readings of /proc/stat: the idle share
// (idle and I/O wait) of each one's time between them, summed. Nothing when a processor is missing
// from either reading or no time passed on it.
std::optional<double> idleProcessorsBetween(std::string_view statBefore, std::string_view statAfter,
                                            const std::vector<int>& processors);

// The processors of this process's affinity set left idle by the rest of the machine, measured
// over `milliseconds`; nothing when /proc/stat cannot be read.
std::optional<double> idleProcessors(int milliseconds);

// Starts the running program again in this process with the same arguments (the environment as it
// is now). Returns only when that failed.
void restartProgram(char** argv);

// strtod in the classic "C" locale: a point is the only decimal separator. Returns the number
// of characters consumed (0 when none) and writes the value.
std::size_t parseDoubleClassic(std::string_view text, double& value);

// printf-style formatting of one double in the classic locale, e.g. formatDouble(x, "%.10g").
std::string formatDouble(double value, const char* format);

// A file name written in a deck (UTF-8) as a path. Decks written on Windows separate folders with
// backslashes; elsewhere a backslash would otherwise be part of a file name, so it becomes a slash.
std::filesystem::path pathFromDeckName(std::string name);

// A path as UTF-8 text, for messages and file names written out.
std::string pathToUtf8(const std::filesystem::path& path);

}  // namespace zan::platform

#pragma once
// The small operating-system layer: the program's own folder, the environment, the machine's load,
// and number conversion that never depends on the user's locale.
#include <sched.h>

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

// Processors this process may run on, at least 1: see affinityProcessors.
int availableProcessors();

// The processors this process may run its threads on (their numbers), ascending; empty when
// unknown: its affinity set, or where the OpenMP runtime binds threads, the processors of all its
// places (the runtime pins the starting thread to the first place as it loads).
std::vector<int> affinityProcessors();

// The affinity a program started from here should begin with. Where the OpenMP runtime binds
// threads (OMP_PROC_BIND), it pins the starting thread to its first place as it loads, and a child
// started from that thread would inherit the pin and run its whole team on one processor; the
// child gets the processors of all the runtime's places instead. Read in the parent; apply() is
// one system call, safe between fork and exec.
class ChildAffinity {
  public:
    ChildAffinity();
    // True when the child's affinity differs from the calling thread's (the runtime has pinned it).
    bool widens() const { return widens_; }
    // Sets the calling thread's affinity to the child's set; does nothing when it would not widen.
    void apply() const noexcept;

  private:
    cpu_set_t set_{};
    bool widens_ = false;
};

// While it lives, the calling thread has the ChildAffinity set, so that posix_spawn (whose child
// begins with the calling thread's set) starts a program on every place; the thread's own set
// comes back at the end of the scope.
class ChildAffinityScope {
  public:
    ChildAffinityScope();
    ~ChildAffinityScope();
    ChildAffinityScope(const ChildAffinityScope&) = delete;
    ChildAffinityScope& operator=(const ChildAffinityScope&) = delete;

  private:
    cpu_set_t own_{};
    bool restore_ = false;
};

// How many of the given processors stood idle between two readings of /proc/stat: the idle share
// (idle and I/O wait) of each one's time between them, summed. Nothing when a processor is missing
// from either reading or no time passed on it.
std::optional<double> idleProcessorsBetween(std::string_view statBefore, std::string_view statAfter,
                                            const std::vector<int>& processors);

// The processors of this process's affinity set left idle by the rest of the machine, measured
// over `milliseconds`; nothing when /proc/stat cannot be read.
std::optional<double> idleProcessors(int milliseconds);

// Starts the running program again in this process with the same arguments (the environment as it
// is now), with the affinity of ChildAffinity. Returns only when that failed.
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

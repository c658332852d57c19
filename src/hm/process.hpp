#pragma once
#include <spawn.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zan::hm {

struct ProcessResult {
    int exitCode = -1;  // a signal s reads as -s; 99 after the time limit
    bool timedOut = false;
    bool started = false;
    std::string message;       // why the child did not start
    bool interrupted = false;  // the program was ending every run (endAllRuns) when this one ended
    bool lost = false;         // a batch job the cluster lost (its node failed, it was cancelled): run again
    std::string reason;        // the scheduler's reason for a failed batch job
};

// Held while a child's log descriptor exists in the parent, so no other child inherits it.
extern std::mutex processMutex;

// Starts args[0] (a path, no search) with the arguments verbatim and no shell, in `workDir` (empty:
// the current folder), with standard output and error in `logPath` and standard input from
// /dev/null, as the leader of a new process group; waits for it. After `timeLimit` seconds (when
// above 0) the whole group is ended: SIGTERM, then SIGKILL after a grace period of 5 s.
ProcessResult runProcess(const std::vector<std::string>& args, const std::string& workDir,
                         const std::string& logPath, double timeLimit);

// Ends the process group of every run going on (SIGTERM, SIGKILL after the grace period) and
// refuses to start new ones; the runs report `interrupted`. Then calls the hook set last (the
// batch queue cancels its jobs there).
void endAllRuns();
void setEndAllRunsHook(std::function<void()> hook);
// Blocks SIGINT and SIGTERM in the calling thread and in the threads it starts later, and receives
// them on a thread of their own that calls endAllRuns and then ends the program by the same
// signal. Called at the start of main, before any other thread exists.
void endRunsOnSignals();

// Spawn attributes of a child of zanmatch: a process group of its own (a Ctrl-C at the terminal or
// an ended run reaches the child's whole group, not zanmatch), no blocked signals, and SIGINT,
// SIGTERM and SIGPIPE at their defaults whatever zanmatch set. The caller destroys them.
void initChildSpawnAttributes(posix_spawnattr_t& attributes);

// When endAllRuns has begun, waits for the end of the program that it brings; else returns at once.
// Called before work that must not follow an interrupted study, such as writing its results or
// starting its next stage.
void stopIfEnding();
// Whether endAllRuns has begun.
bool ending();

// Whether some process holds a lock (flock) on the file at `path` right now; false when there is
// no such file. `holder` receives the holding process when the system names a live one, else 0.
bool fileLockHeld(const std::string& path, int* holder = nullptr);

// One argument quoted so that the Windows command-line parser returns it unchanged.
std::string quoteWindowsArgument(const std::string& arg);
// The whole Windows command line of an argument vector.
std::string windowsCommandLine(const std::vector<std::string>& args);

// The folder of the running program without a trailing separator, or an empty text.
std::string executableDirectory();

}  // namespace zan::hm

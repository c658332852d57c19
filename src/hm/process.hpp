#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace zan::hm {

struct ProcessResult {
    int exitCode = -1;  // a signal s reads as -s; 99 after the time limit
    bool timedOut = false;
    bool started = false;
    std::string message;  // why the child did not start
};

// Held while a child's log descriptor exists in the parent, so no other child inherits it.
extern std::mutex processMutex;

// Starts args[0] (a path, no search) with the arguments verbatim and no shell, in `workDir` (empty:
// the current folder), with standard output and error in `logPath` and standard input from
// /dev/null; waits for it, killing it after `timeLimit` seconds when that is above 0.
ProcessResult runProcess(const std::vector<std::string>& args, const std::string& workDir,
                         const std::string& logPath, double timeLimit);

// One argument quoted so that the Windows command-line parser returns it unchanged.
std::string quoteWindowsArgument(const std::string& arg);
// The whole Windows command line of an argument vector.
std::string windowsCommandLine(const std::vector<std::string>& args);

// The folder of the running program without a trailing separator, or an empty text.
std::string executableDirectory();

}  // namespace zan::hm

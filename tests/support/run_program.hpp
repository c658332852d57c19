#pragma once
// Runs a built program of the suite as a child process (an argument list, no shell) in a folder,
// with its standard output and standard error kept apart.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"

namespace zan::testing {

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not end normally
    std::string out;
    std::string err;
};

// `stdoutPath`, when given, receives the standard output instead (for example /dev/full).
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& folder, const std::string& stdoutPath = "") {
    const std::filesystem::path outPath = folder / ".program.out";
    const std::filesystem::path errPath = folder / ".program.err";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(stdoutPath.empty() ? outPath.c_str() : stdoutPath.c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = readText(outPath);
    run.err = readText(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

}  // namespace zan::testing

#include "hm/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

extern char** environ;

namespace zan::hm {

std::mutex processMutex;

namespace {

// How long a run's process group has between SIGTERM and SIGKILL.
constexpr double kGraceSeconds = 5.0;

// The process groups of the runs going on, and whether the program is ending them all; both
// guarded by processMutex.
std::set<pid_t> liveGroups;
bool stopping = false;
std::function<void()> endHook;

int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
}

int waitFor(pid_t pid, int options, int& status) {
    for (;;) {
        const pid_t r = waitpid(pid, &status, options);
        if (r >= 0 || errno != EINTR) return static_cast<int>(r);
    }
}

// Spawns the child under processMutex; returns its id, or -1 with `result.message` set.
pid_t spawnChild(const std::vector<std::string>& args, const std::string& workDir, const std::string& logPath,
                 ProcessResult& result) {
    std::lock_guard<std::mutex> lock(processMutex);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        result.message = "cannot create " + logPath;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    // Descriptors the parent opened without close-on-exec stay out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Each run leads its own process group, so that a wrapper script's children end with it.
    posix_spawnattr_t attributes;
    initChildSpawnAttributes(attributes);
    pid_t pid = -1;
    const int error = args.empty() ? ENOENT
                      : stopping   ? ECANCELED
                                   : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(log);
    if (error == 0) liveGroups.insert(pid);
    if (error == ECANCELED) {
        result.message = "cannot start " + args[0] + ": the program is ending";
        result.interrupted = true;
        return -1;
    }
    if (error != 0) {
        result.message = "cannot start " + (args.empty() ? std::string() : args[0]) + " (error " +
                         std::to_string(static_cast<unsigned>(error)) + ")";
        return -1;
    }
    return pid;
}

bool groupGone(pid_t group) {
    return kill(-group, 0) != 0 && errno == ESRCH;
}

// Ends the process group led by `pid`: SIGTERM, then SIGKILL to what is left after the grace
// period. Reaps the leader into `status` unless `reaped` says that was done.
void endGroup(pid_t pid, int& status, bool reaped) {
    kill(-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kGraceSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!reaped && waitFor(pid, WNOHANG, status) == pid) reaped = true;
        if (reaped && groupGone(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    if (!reaped) waitFor(pid, 0, status);
}

void forgetGroup(pid_t pid, ProcessResult& result) {
    std::lock_guard<std::mutex> lock(processMutex);
    liveGroups.erase(pid);
    result.interrupted = stopping;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& args, const std::string& workDir,
                         const std::string& logPath, double timeLimit) {
    ProcessResult result;
    const pid_t pid = spawnChild(args, workDir, logPath, result);
    if (pid < 0) return result;
    result.started = true;
    int status = 0;
    if (timeLimit > 0.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeLimit);
        for (;;) {
            if (waitFor(pid, WNOHANG, status) == pid) {
                result.exitCode = exitCodeOf(status);
                forgetGroup(pid, result);
                return result;
            }
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        endGroup(pid, status, false);
        result.timedOut = true;
        result.exitCode = 99;
        forgetGroup(pid, result);
        return result;
    }
    if (waitFor(pid, 0, status) == pid) result.exitCode = exitCodeOf(status);
    forgetGroup(pid, result);
    return result;
}

void endAllRuns() {
    std::set<pid_t> groups;
    {
        std::lock_guard<std::mutex> lock(processMutex);
        stopping = true;
        groups = liveGroups;
    }
    for (const pid_t group : groups) kill(-group, SIGTERM);
    // The leaders are reaped by the threads that wait for them; what is left of a group after the
    // grace period is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kGraceSeconds);
    for (const pid_t group : groups) {
        while (!groupGone(group) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!groupGone(group)) kill(-group, SIGKILL);
    }
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(processMutex);
        hook = endHook;
    }
    if (hook) hook();
}

void setEndAllRunsHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(processMutex);
    endHook = std::move(hook);
}

bool ending() {
    std::lock_guard<std::mutex> lock(processMutex);
    return stopping;
}

void initChildSpawnAttributes(posix_spawnattr_t& attributes) {
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

void stopIfEnding() {
    if (!ending()) return;
    for (;;) pause();
}

void endRunsOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads started later inherit the mask, so only the watcher below receives these signals.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        int received = 0;
        while (sigwait(&signals, &received) != 0) {
        }
        // Output into a pipe nobody reads any more must not end the program before its runs are
        // ended: from here a write there fails instead of raising SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        // The one line of an interrupted study; nothing the study would do next is started.
        const std::string line = std::string("zanmatch: stopped by ") +
                                 (received == SIGINT ? "SIGINT" : "SIGTERM") +
                                 ": the runs going on are ended and no further run or stage starts (a rerun "
                                 "resumes from the run cache)\n";
        std::fflush(stdout);
        if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
            // Nothing more can be said when standard error is gone.
        }
        endAllRuns();
        // Ends the program as the signal would have, so the caller sees how it ended.
        std::signal(received, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        raise(received);
        _exit(128 + received);
    }).detach();
}

bool fileLockHeld(const std::string& path, int* holder) {
    if (holder != nullptr) *holder = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    const bool named = ::fstat(fd, &info) == 0;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (!held || !named || holder == nullptr) return held;
    // "N: FLOCK ADVISORY WRITE PID MAJ:MIN:INODE START END" (hexadecimal device numbers).
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr) return held;
    char text[512];
    while (std::fgets(text, sizeof text, locks) != nullptr) {
        char kind[32], mode[32], access[32];
        int pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::strstr(text, "->") != nullptr ||
            std::sscanf(text, "%*d: %31s %31s %31s %d %x:%x:%llu", kind, mode, access, &pid, &major, &minor,
                        &inode) != 7)
            continue;
        if (inode == info.st_ino && major == ::major(info.st_dev) && minor == ::minor(info.st_dev) &&
            pid > 0 && ::kill(pid, 0) == 0) {
            *holder = pid;
            break;
        }
    }
    std::fclose(locks);
    return held;
}

std::string quoteWindowsArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

std::string windowsCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) line += ' ';
        line += quoteWindowsArgument(a);
    }
    return line;
}

std::string executableDirectory() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return {};
    const std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace zan::hm

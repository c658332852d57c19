/*
 * Runs the members of a study as Slurm batch jobs by calling sbatch, squeue, scontrol, sacct and
 * scancel as child processes and reading their text. A member goes from run to runOnce, which
 * submits a job script or attaches to a known job, waits in waitForPoll, asks finishedJob how the
 * job ended and turns that into a ProcessResult. The threads waiting for jobs share one squeue
 * poll: whichever finds it due runs it for all the watched jobs. The watch list, poll counters and
 * failure texts are guarded by mutex_, which is released while a command runs. The job script
 * leaves the member's exit status in job.exit, which shortens the wait and tells the member's own
 * failure from the cluster's.
 */
#include "hm/slurm.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "hm/text.hpp"

extern char** environ;

namespace zan::hm {

namespace fs = std::filesystem;

namespace {

// The job states after which a member is submitted again: the cluster, not the member, ended it.
bool lostState(const std::string& state) {
    // REQUEUED is in activeState too. After an early look at job.exit runOnce tests activeState
    // first and keeps waiting; once the job has left the queue the same state counts as lost.
    return state == "NODE_FAIL" || state == "BOOT_FAIL" || state == "PREEMPTED" || state == "REQUEUED";
}

// The job states of a job the scheduler has not finished with.
bool activeState(const std::string& state) {
    static const std::set<std::string> active = {
        "PENDING",     "RUNNING",      "COMPLETING",   "CONFIGURING",  "SUSPENDED",
        "STOPPED",     "SIGNALING",    "STAGE_OUT",    "RESIZING",     "REQUEUED",
        "REQUEUE_FED", "REQUEUE_HOLD", "SPECIAL_EXIT", "RESV_DEL_HOLD"};
    // A state missing from the list counts as ended, so a state name unknown here cannot keep a
    // member waiting.
    return active.count(state) != 0;
}

// An sbatch refusal that clears when jobs of the user end: waited out, not counted as a failure.
bool submitLimit(const std::string& text) {
    return text.find("MaxSubmitJob") != std::string::npos;  // also MaxSubmitJobs
}

// Searches PATH as a shell does, because runCommand hands posix_spawn a file path and not a bare
// name. A name with a slash is returned unchecked, and an empty result means no executable regular
// file was found.
std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = folders.find(':', start);
        std::string folder =
            folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty PATH element means the current directory: "/a::/b" looks in /a, then ".", then
        // /b.
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return {};
        start = colon + 1;
    }
}

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, seconds)));
}

// The value of "Key=" in scontrol's "Key=value Key=value" text; empty when absent.
std::string scontrolField(const std::string& text, const std::string& key) {
    std::size_t at = 0;
    for (;;) {
        at = text.find(key + "=", at);
        if (at == std::string::npos) return {};
        // The key must start a word. In "ArrayJobId=7 JobId=9" the search for JobId first hits the
        // tail of ArrayJobId, moves on and finds 9.
        if (at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]))) break;
        at += key.size();
    }
    const std::size_t start = at + key.size() + 1;
    // A value ends at the first white space, so a value containing blanks yields its first word.
    const std::size_t end = text.find_first_of(" \t\r\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "CODE:SIGNAL" into its two numbers.
void readExitPair(const std::string& text, FinishedJob& job) {
    // "0:9" gives exit code 0 and signal 9; without a colon the whole text is the code and the
    // signal is 0. Empty text gives 0 for both.
    const std::size_t colon = text.find(':');
    job.exitCode = std::atoi(text.substr(0, colon).c_str());
    job.signal = colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
}

}  // namespace

// Makes one shell word of any text. A single quote closes the quoted part, adds an escaped quote
// and opens it again: it's becomes 'it'\''s', and an empty word becomes ''.
std::string shellQuote(const std::string& word) {
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Builds the script that sbatch queues. The status is written to a .part file and renamed, so a
// reader polling for exitPath does not meet a half-written number. The script then exits with the
// same code, which lets Slurm's job state agree with the file. If the cd fails, the script ends
// with 1 and writes no status, which runOnce can tell from a failure of the member.
std::string memberJobScript(const std::vector<std::string>& args, const std::string& workDir,
                            const std::string& exitPath) {
    std::string command;
    for (const std::string& a : args) {
        if (!command.empty()) command += ' ';
        command += shellQuote(a);
    }
    const std::string part = exitPath + ".part";
    return "#!/bin/sh\n"
           "# One member of a zanmatch study; its exit status goes to the run folder.\n"
           "cd " +
           shellQuote(workDir) + " || exit 1\n" + command +
           " < /dev/null\n"
           "code=$?\n"
           "printf '%s\\n' \"$code\" > " +
           shellQuote(part) + " && mv -f " + shellQuote(part) + " " + shellQuote(exitPath) +
           "\n"
           "exit \"$code\"\n";
}

std::vector<std::string> sbatchCommand(const QueueSettings& queue, const std::string& jobName,
                                       const std::string& logPath, const std::string& workDir, int threads,
                                       double timeout, const std::string& script) {
    std::vector<std::string> args = {"sbatch",
                                     "--parsable",
                                     "--job-name=" + jobName,
                                     "--output=" + logPath,
                                     "--error=" + logPath,
                                     "--chdir=" + workDir,
                                     "--ntasks=1",
                                     "--cpus-per-task=" + std::to_string(threads)};
    // An explicit queue time wins over the member timeout. With neither, no --time is passed and
    // the cluster's default applies. A timeout of 90 s gives --time=2.
    if (!queue.time.empty())
        args.push_back("--time=" + queue.time);
    else if (timeout > 0)
        args.push_back("--time=" + slurmTimeLimit(timeout));
    if (!queue.partition.empty()) args.push_back("--partition=" + queue.partition);
    if (!queue.account.empty()) args.push_back("--account=" + queue.account);
    if (!queue.memory.empty()) args.push_back("--mem=" + queue.memory);
    args.insert(args.end(), queue.sbatchArgs.begin(), queue.sbatchArgs.end());
    // The script has to come last: sbatch takes whatever follows it as arguments of the script,
    // not as its own options.
    args.push_back(script);
    return args;
}

// With --parsable sbatch prints the id, followed by ";cluster" on some set-ups: "123;alpha" gives
// "123". Text that is not 1 to 20 digits gives an empty id, which callers treat as no job.
std::string parseSubmittedJobId(const std::string& output) {
    const std::string text = trim(output);
    const std::size_t end = text.find(';');
    const std::string id = text.substr(0, end);
    if (id.empty() || id.size() > 20 || id.find_first_not_of("0123456789") != std::string::npos) return {};
    return id;
}

// Reads "minutes:seconds", "hours:minutes:seconds" and forms with leading "days-" into seconds;
// "1-02:03:04" is 86400 + 7384 = 93784. Other text gives -1, which can't exceed a positive
// timeout, so an unreadable time does not get a job cancelled in runOnce.
double parseSlurmDuration(const std::string& text) {
    std::string rest = trim(text);
    double days = 0;
    if (const std::size_t dash = rest.find('-'); dash != std::string::npos) {
        const std::string d = rest.substr(0, dash);
        if (d.empty() || d.find_first_not_of("0123456789") != std::string::npos) return -1;
        days = std::atof(d.c_str());
        rest = rest.substr(dash + 1);
    }
    std::vector<double> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = rest.find(':', start);
        const std::string p =
            rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (p.empty() || p.size() > 9 || p.find_first_not_of("0123456789") != std::string::npos) return -1;
        parts.push_back(std::atof(p.c_str()));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() > 3) return -1;
    double seconds = 0;
    // Each further part shifts the sum by a factor of 60: 2:03:04 goes 2, 123, 7384.
    for (const double p : parts) seconds = seconds * 60 + p;
    if (parts.size() == 1 && days > 0) seconds *= 3600;  // "days-hours"
    return days * 86400 + seconds;
}

std::string slurmTimeLimit(double seconds) {
    // Slurm takes a bare number as minutes. Rounding up keeps its limit from falling below the
    // member's timeout: 61 s gives 2, and 0 s gives the minimum of 1.
    const double minutes = std::max(1.0, std::ceil(seconds / 60.0));
    return formatNumber("%.0f", std::min(minutes, 1e9));
}

// Expects "id|state|elapsed|reason" lines, as asked for in waitForPoll, and keys the jobs by id.
// Lines with fewer than three bars, such as notices, are skipped; of two lines with the same id
// the later one stays.
std::map<std::string, QueuedJob> parseSqueue(const std::string& output) {
    std::map<std::string, QueuedJob> jobs;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (int i = 0; i < 3; ++i) {
            const std::size_t bar = line.find('|', start);
            if (bar == std::string::npos) break;
            fields.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        if (fields.size() != 3) continue;
        QueuedJob job;
        job.id = trim(fields[0]);
        job.state = trim(fields[1]);
        job.elapsedText = trim(fields[2]);
        job.elapsed = parseSlurmDuration(job.elapsedText);
        // The reason is the whole rest of the line, so it may itself contain bars.
        job.reason = trim(line.substr(start));
        if (job.id.empty() || job.state.empty()) continue;
        jobs[job.id] = job;
    }
    return jobs;
}

// The result is marked found just when the text holds both a JobId and a JobState. Output of a
// failed scontrol call can therefore be passed in as it is and comes back as not found.
FinishedJob parseScontrolJob(const std::string& output) {
    FinishedJob job;
    if (scontrolField(output, "JobId").empty()) return job;
    job.state = scontrolField(output, "JobState");
    if (job.state.empty()) return job;
    job.found = true;
    job.reason = scontrolField(output, "Reason");
    readExitPair(scontrolField(output, "ExitCode"), job);
    return job;
}

FinishedJob parseSacct(const std::string& output, const std::string& id) {
    FinishedJob job;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t bar = line.find('|', start);
            fields.push_back(
                trim(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        // The id must match exactly, so records of other jobs and of job steps are passed over. If
        // several records match, a later one overwrites an earlier one.
        if (fields.size() < 3 || fields[0] != id) continue;
        // "CANCELLED by 0": the state is the first word.
        job.state = fields[1].substr(0, fields[1].find(' '));
        if (job.state.empty()) continue;
        job.found = true;
        readExitPair(fields[2], job);
        if (fields.size() > 3) job.reason = fields[3];
    }
    return job;
}

// Keeps letters, digits, dots, underscores and hyphens, and turns a run of other characters into
// one underscore, with none at the start. "(a b) c" becomes "a_b_c". The name stops at 40
// characters and may come out empty.
std::string slurmJobName(const std::string& text) {
    std::string name;
    for (const char c : text) {
        if (name.size() >= 40) break;
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}

// Puts the padded run number after the cleaned title: "My run" and 7 give "My_run_R00007". A title
// with no usable character falls back to a fixed name.
std::string memberJobName(const std::string& title, int runId) {
    std::string name = slurmJobName(title);
    if (name.empty()) name = "zanmatch";
    char run[32];
    std::snprintf(run, sizeof run, "_R%05d", runId);
    return name + run;
}

// Picks the most telling text for a message: standard error first, then standard output, then the
// exit code or the fact that nothing was started.
std::string CommandOutput::said() const {
    std::string text = trim(err);
    if (text.empty()) text = trim(out);
    if (text.empty()) text = started ? "exit code " + std::to_string(exitCode) : "did not start";
    // One line of at most 300 bytes: messages go into record.txt and onto the console.
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.size() > 300) text = text.substr(0, 300) + "...";
    return text;
}

// Runs one command to its end, collecting its output, and kills it after timeLimit seconds.
// Failures to start come back in the result with started false and the cause in err, not as
// exceptions, so callers have to test started as well as exitCode.
CommandOutput runCommand(const std::vector<std::string>& args, double timeLimit) {
    CommandOutput result;
    if (args.empty()) return result;
    const std::string program = findProgram(args[0]);
    if (program.empty()) {
        result.err = args[0] + ": not found in PATH";
        return result;
    }
    int out[2], err[2];
    // Close-on-exec matters because several threads may start commands at once. A child started by
    // another thread would otherwise inherit the write end, and the reading loop would not see end
    // of file until that child ended too.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.err = "cannot start " + args[0] + ": no pipe";
        return result;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        result.err = "cannot start " + args[0] + ": no pipe";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order. Standard input is empty so a command can't wait
    // for the terminal, the duplicates lose the close-on-exec flag, and the remaining descriptors
    // are closed only after the pipes have been copied to 1 and 2.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A group of its own, so a Ctrl-C at the terminal does not end a submission half-way.
    posix_spawnattr_t attributes;
    initChildSpawnAttributes(attributes);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn needs a null pointer at the end. The other entries point into args, which
    // outlives the call.
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The parent has given up its write ends by now, so end of file on a pipe means that no
    // process holds the child's side open.
    if (error != 0) {
        ::close(out[0]);
        ::close(err[0]);
        result.err = "cannot start " + program + " (error " + std::to_string(error) + ")";
        return result;
    }
    result.started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeLimit);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    bool killed = false;
    // Both pipes are read together. Reading one to its end first could block for good if the child
    // filled the other.
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The negative pid addresses the whole process group, so helpers the command started are
        // ended with it.
        if (left.count() <= 0) {
            ::kill(-pid, SIGKILL);
            killed = true;
            break;
        }
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // Beyond 16 MiB the text is still read but dropped; leaving it in the pipe would block
            // the child on a full buffer.
            if (n > 0) {
                // Bounded: a scheduler's answer is a few lines per job.
                if (texts[i]->size() < (16u << 20)) texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, and so do the test at the top of this loop and
                // the clean-up after it, which keeps a pipe from being closed twice.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal end gives the exit code, an end by a signal its negated number: SIGKILL gives -9.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
    if (killed) {
        // A timeout replaces any error text collected so far. The code is not zero, so retried and
        // submit treat it as a failed try.
        result.exitCode = -SIGKILL;
        result.err = args[0] + " gave no answer within " + formatNumber("%g", timeLimit) + " s";
    }
    return result;
}

// ---- the queue ----

SlurmQueue::SlurmQueue(QueueSettings settings, double timeout, int threads)
    : settings_(std::move(settings)), timeout_(timeout), threads_(std::max(1, threads)) {
    // The lower bound keeps a poll setting of 0 from turning the waits into a busy loop. Retries
    // come on top of the first try, so 0 still means one call.
    settings_.poll = std::clamp(settings_.poll, 0.05, 3600.0);
    settings_.retries = std::clamp(settings_.retries, 0, 1000);
}

// A failed submission is reported ahead of a failed squeue. The first of these stops further
// submissions in submit, the second ends the waits in waitForPoll.
std::string SlurmQueue::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_.empty() ? squeueFailure_ : failure_;
}

// Makes up to retries + 1 calls with a poll interval between them; 2 retries mean three calls. The
// last output is returned whether it succeeded or not, so the caller has to check it. It can sleep
// for long and must not be called with mutex_ held.
CommandOutput SlurmQueue::retried(const std::vector<std::string>& args, const std::string& what) {
    CommandOutput out;
    for (int attempt = 0; attempt <= settings_.retries; ++attempt) {
        if (attempt > 0) pause(settings_.poll);
        out = runCommand(args);
        if (out.started && out.exitCode == 0) return out;
        // scontrol names a job the controller forgot: an answer, not a fault.
        if (what == "scontrol" && out.said().find("Invalid job id") != std::string::npos) return out;
        if (ending()) return out;
    }
    return out;
}

std::vector<std::string> SlurmQueue::sbatchArguments(const SlurmMember& member,
                                                     const std::string& script) const {
    return sbatchCommand(settings_, member.jobName, member.logPath, member.workDir, threads_, timeout_,
                         script);
}

// Writes the job script and queues it, returning the job id, or an empty text with the cause in
// message. A final sbatch failure is kept in failure_, so later members give up at once instead of
// repeating all the tries.
std::string SlurmQueue::submit(const SlurmMember& member, std::string& message) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_.empty()) {
            message = failure_;
            return {};
        }
    }
    const std::string script = (fs::path(member.runDir) / "job.sh").string();
    const std::string exitPath = (fs::path(member.runDir) / "job.exit").string();
    std::error_code ec;
    // A status left by an earlier job in this folder would be read as the end of the new one. It
    // is removed here and not in runOnce, because a job attached to again may already have written
    // its own.
    fs::remove(exitPath, ec);
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << memberJobScript(member.args, member.workDir, exitPath);
        out.close();
        // The stream is closed before the test so that an error in writing out the buffer, such as
        // a full disk, is noticed too.
        if (!out) {
            message = "cannot write " + script;
            return {};
        }
    }
    // A zanmatch killed while it submitted may have queued the job: that one is taken.
    if (member.maybeQueued)
        if (const std::string id = queuedJobOf(script); !id.empty()) return id;
    const std::vector<std::string> args = sbatchArguments(member, script);
    CommandOutput out;
    // Two counts run side by side: attempt counts real failures, waits counts refusals by the
    // submit limit, which use up no tries.
    for (int attempt = 0, waits = 0;;) {
        if (ending()) {
            message = "interrupted";
            return {};
        }
        ++sbatchCalls;
        out = runCommand(args);
        if (out.started && out.exitCode == 0) {
            const std::string id = parseSubmittedJobId(out.out);
            // A call that succeeds but prints no readable id falls through and counts as a failed
            // try.
            if (!id.empty()) return id;
        }
        if (submitLimit(out.said()) && ++waits < 100000) {
            // The user's submit limit: jobs of this study end and make room.
            pause(settings_.poll);
            continue;
        }
        // With retries = 2 the values 0 and 1 lead to another try and 2 leaves the loop, after
        // three counted failures.
        if (attempt++ >= settings_.retries) break;
        pause(settings_.poll);
        // An sbatch that timed out on its answer may still have queued the job: that one is taken.
        if (const std::string id = queuedJobOf(script); !id.empty()) return id;
    }
    message = "sbatch failed on each of " + std::to_string(settings_.retries + 1) + " tries: " + out.said();
    std::lock_guard<std::mutex> lock(mutex_);
    // Several threads may fail at the same time; the first message is kept.
    if (failure_.empty()) failure_ = message;
    return {};
}

// Finds a job of this user by the path of its script, which lies in the member's run folder and so
// identifies the member. The paths are compared as plain text. A failed squeue gives the same
// empty answer as no match, and submit then goes on to sbatch.
std::string SlurmQueue::queuedJobOf(const std::string& script) {
    ++squeueCalls;
    const CommandOutput queued = runCommand({"squeue", "--me", "-h", "-o", "%i|%o"});
    if (!queued.started || queued.exitCode != 0) return {};
    std::istringstream lines(queued.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t bar = line.find('|');
        if (bar != std::string::npos && trim(line.substr(bar + 1)) == script)
            return parseSubmittedJobId(line.substr(0, bar));
    }
    return {};
}

// Waits until there is news of one job: a completed poll that covers it and that this caller has
// not used yet, its job.exit file, or a lasting squeue failure. The job must be in watched_, or
// at() throws. The reference w is held while the mutex is released, so the entry must stay until
// this returns; runOnce erases it afterwards.
SlurmQueue::Watched SlurmQueue::waitForPoll(const std::string& id, const std::string& exitPath) {
    std::unique_lock<std::mutex> lock(mutex_);
    Watched& w = watched_.at(id);
    // With firstPoll = 5 and consumed = 0 the first call waits for poll 5. It then sets consumed
    // to 5, and the next call waits for poll 6.
    const long want = std::max(w.firstPoll, w.consumed + 1);
    // Between polls the run folder is looked at (a file test, not a scheduler call) for the status
    // the job script writes when the member ends, so a short member need not wait for a poll.
    const auto look = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::clamp(settings_.poll / 5, 0.05, 0.5)));
    bool exited = false;
    while (completedPolls_ < want && squeueFailure_.empty()) {
        // The first thread to find the poll due claims it by setting polling_ under the lock; the
        // others wait for its result. The lock is released for the command itself so that jobs can
        // be added and cancelled meanwhile.
        if (!polling_ && std::chrono::steady_clock::now() >= nextPoll_) {
            polling_ = true;
            const long number = ++startedPolls_;
            lock.unlock();
            ++squeueCalls;
            const CommandOutput out = retried({"squeue", "--me", "-h", "-o", "%i|%T|%M|%r"}, "squeue");
            lock.lock();
            polling_ = false;
            completedPolls_ = number;
            // The interval counts from the end of the poll, so a slow scheduler still gets its
            // pause.
            nextPoll_ = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(settings_.poll));
            if (!out.started || out.exitCode != 0) {
                // This text ends the loop for all waiting threads, and runOnce then reports it for
                // their members.
                squeueFailure_ = "squeue failed on each of " + std::to_string(settings_.retries + 1) +
                                 " tries: " + out.said();
            } else {
                const std::map<std::string, QueuedJob> jobs = parseSqueue(out.out);
                for (auto& [jobId, watched] : watched_) {
                    // The job was registered after this poll began, so the list may have been made
                    // before the job existed. Its absence would wrongly look like an end.
                    if (watched.firstPoll > number) continue;
                    const auto found = jobs.find(jobId);
                    // seen says that a poll has covered the job, inQueue whether that poll listed
                    // it. For a job that has gone, the details of its last listing stay.
                    watched.seen = true;
                    watched.inQueue = found != jobs.end();
                    if (watched.inQueue) watched.job = found->second;
                }
            }
            polled_.notify_all();
        } else {
            // Without a file to look for, the thread sleeps until the running poll reports or the
            // next one is due.
            if (exitPath.empty()) {
                if (polling_)
                    polled_.wait(lock);
                else
                    polled_.wait_until(lock, nextPoll_);
                continue;
            }
            // The file is tested at a fifth of the poll interval, held between 0.05 and 0.5 s: a
            // poll of 1 s gives 0.2 s, one of 10 s gives 0.5 s. The wait is cut short when a poll
            // falls due earlier.
            const auto until = std::chrono::steady_clock::now() + look;
            if (polling_)
                polled_.wait_until(lock, until);
            else
                polled_.wait_until(lock, std::min(until, nextPoll_));
            // A shared file system can be slow to answer, so the test is made without holding up
            // the other threads.
            lock.unlock();
            std::error_code ec;
            exited = fs::exists(exitPath, ec);
            lock.lock();
            if (exited) break;
        }
    }
    // The latest completed poll is recorded, not the awaited one, since more may have finished
    // before this thread woke. The entry is then copied while the lock is still held.
    w.consumed = completedPolls_;
    Watched result = w;
    result.exited = exited;
    return result;
}

// Asks how a job ended, first the controller, then the accounting. If neither knows, found is
// false and runOnce has to rely on job.exit.
FinishedJob SlurmQueue::finishedJob(const std::string& id) {
    ++scontrolCalls;
    CommandOutput out = retried({"scontrol", "show", "job", id}, "scontrol");
    FinishedJob job = parseScontrolJob(out.out);
    if (job.found) return job;
    // The controller forgot the job (MinJobAge): the accounting, where the cluster keeps one.
    bool ask = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // 0 means the accounting has said it is disabled, and sacct is then not called again. The
        // value is copied so that the lock is not held during the command.
        ask = accounting_ != 0;
    }
    if (ask) {
        ++sacctCalls;
        // -X leaves out the job's steps. The three columns match the order parseSacct reads: id,
        // state, exit code.
        out = runCommand({"sacct", "-n", "-P", "-X", "-j", id, "-o", "JobID,State,ExitCode"});
        std::lock_guard<std::mutex> lock(mutex_);
        if (out.said().find("accounting storage is disabled") != std::string::npos) accounting_ = 0;
        if (out.started && out.exitCode == 0) {
            accounting_ = 1;
            job = parseSacct(out.out, id);
        }
    }
    return job;
}

void SlurmQueue::cancel(const std::string& id) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Marked before scancel runs, so that a job ending at once is already known as cancelled
        // from here when runOnce looks.
        cancelledByUs_.insert(id);
    }
    ++scancelCalls;
    retried({"scancel", id}, "scancel");
}

void SlurmQueue::cancelAll() {
    std::vector<std::string> args = {"scancel"};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, watched] : watched_) {
            cancelledByUs_.insert(id);
            args.push_back(id);
        }
    }
    // With no watched job there is nothing to name, and scancel is not called without an id.
    if (args.size() == 1) return;
    ++scancelCalls;
    // One call for all the jobs, without retries and with a limit of 30 s, so that stopping is not
    // held up by a slow scheduler.
    runCommand(args, 30.0);
}

ProcessResult SlurmQueue::run(const SlurmMember& member, std::string& jobId,
                              const std::function<void(const std::string&)>& submitted) {
    if (jobId.empty()) return runOnce(member, jobId, submitted);
    // A job of an earlier zanmatch that ended without its member (cancelled when that zanmatch
    // stopped, lost to its node) is submitted afresh; that costs the member none of its tries.
    ProcessResult result = runOnce(member, jobId, submitted);
    if (!result.lost) return result;
    // An empty id makes runOnce submit a new job. This happens once: if the new job is lost too,
    // that result goes to the caller.
    jobId.clear();
    return runOnce(member, jobId, submitted);
}

// Takes one job from submission or attachment to its result. jobId is input and output: empty asks
// for a new job, and it holds the id afterwards if sbatch gave one. The job is in watched_ just
// while this call waits for it.
ProcessResult SlurmQueue::runOnce(const SlurmMember& member, std::string& jobId,
                                  const std::function<void(const std::string&)>& submitted) {
    ProcessResult result;
    if (jobId.empty()) {
        // Called with an empty id before sbatch and with the real one after it, so the caller can
        // note that a submission is under way before a job can exist.
        submitted({});
        std::string message;
        jobId = submit(member, message);
        if (jobId.empty()) {
            result.message = message;
            result.interrupted = ending();
            return result;
        }
        submitted(jobId);
    }
    result.started = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Watched& w = watched_[jobId];
        // A poll already running may miss this job, so the next one is the first that counts:
        // while poll 7 runs, firstPoll is 8.
        w.firstPoll = startedPolls_ + 1;
        w.consumed = 0;
    }
    auto forget = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        watched_.erase(jobId);
    };
    const std::string exitPath = (fs::path(member.runDir) / "job.exit").string();
    bool overTime = false;
    // Once job.exit exists, waitForPoll returns at once. Without a limit, a job slow to leave the
    // controller would cause a rapid string of scontrol calls; after three looks the regular polls
    // decide.
    int earlyLooks = 0;
    FinishedJob job;
    bool known = false;
    for (;;) {
        if (ending()) {
            result.interrupted = true;
            forget();
            return result;
        }
        // A member zanmatch cancelled over its time ends through the queue alone.
        const Watched w = waitForPoll(jobId, !overTime && earlyLooks < 3 ? exitPath : std::string());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!squeueFailure_.empty()) {
                // Not made; the job goes on and a later zanmatch attaches to it again.
                result.started = false;
                result.message = squeueFailure_;
                watched_.erase(jobId);
                return result;
            }
        }
        if (w.exited) {
            // The member ended: the controller is asked about this one job now rather than at the
            // next poll; a job it still holds (the script is finishing) waits for the polls again.
            ++earlyLooks;
            job = finishedJob(jobId);
            // A job the controller no longer knows counts as ended here, since job.exit already
            // shows that the member is done.
            if (!job.found || !activeState(job.state)) {
                known = true;
                break;
            }
            continue;
        }
        // Absence from the queue is taken as an end only after a poll that covers this job.
        if (!w.seen) continue;
        if (w.inQueue) {
            // *TIMEOUT to the second, as on this machine; --time is the scheduler's own limit in minutes.
            if (!overTime && timeout_ > 0 && w.job.state == "RUNNING" && w.job.elapsed > timeout_) {
                overTime = true;
                cancel(jobId);
            }
            continue;
        }
        break;
    }
    // An early look that found the job ended has its record already, which saves a second scontrol
    // call.
    if (!known) job = finishedJob(jobId);
    bool ours = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ours = cancelledByUs_.count(jobId) != 0;
        watched_.erase(jobId);
    }
    int memberCode = 0;
    bool haveCode = false;
    {
        std::ifstream in(exitPath);
        std::string text;
        // A missing file, or text other than one to five digits, leaves haveCode false, so a
        // damaged status is not taken for a 0.
        if (in >> text && !text.empty() && text.size() < 6 &&
            text.find_first_not_of("0123456789") == std::string::npos) {
            memberCode = std::atoi(text.c_str());
            haveCode = true;
        }
    }
    const std::string label = "Slurm job " + jobId;
    std::string state = job.found ? job.state : std::string();
    // The scheduler has forgotten the job but the member left its status, so the state is rebuilt
    // from that: 0 is COMPLETED, another code FAILED.
    if (!job.found && haveCode) state = memberCode == 0 ? "COMPLETED" : "FAILED";
    // The order of these cases matters. An overtime job counts as timed out only if it was really
    // cancelled; one that completed just before the cancel arrived keeps its own result below.
    if (state == "TIMEOUT" || (overTime && state == "CANCELLED")) {
        result.timedOut = true;
        result.exitCode = 99;
        // Ended by a --time of its own (*TIME, or none from *TIMEOUT): the record names that limit.
        if (!overTime && (timeout_ <= 0 || !settings_.time.empty()))
            result.reason = label + " TIMEOUT (" +
                            (settings_.time.empty() ? std::string("the partition's time limit")
                                                    : "sbatch --time=" + settings_.time) +
                            ")";
    } else if (state == "COMPLETED" || (state == "FAILED" && haveCode)) {
        // The member's own status; the shell reports a member ended by signal s as 128 + s.
        const int code = haveCode ? memberCode : job.exitCode;
        // 137 becomes -9, the form runCommand uses for a signal. Codes from 129 to 192 are
        // converted; 193 and above stay as they are.
        result.exitCode = code > 128 && code <= 128 + 64 ? -(code - 128) : code;
    } else if (state == "CANCELLED" && ours && ending()) {
        result.interrupted = true;
    } else if (state.empty() || state == "CANCELLED" || lostState(state)) {
        // lost leaves the decision about a new job to the caller: run submits once more after an
        // attached job, and checkSharedFolder tries up to three times.
        result.lost = true;
        result.message =
            state.empty() ? label + " left the queue and the scheduler no longer knows it"
                          : label + " " + state +
                                (job.reason.empty() || job.reason == "None" ? "" : " (" + job.reason + ")");
    } else {
        // FAILED without a status of the member, OUT_OF_MEMORY, DEADLINE, ...
        result.exitCode = job.exitCode != 0 ? job.exitCode : 1;
        result.reason = label + " " + state +
                        (job.reason.empty() || job.reason == "None" ? "" : " (" + job.reason + ")") +
                        (state == "OUT_OF_MEMORY" ? ": the member needs more memory than *MEMORY gives" : "");
    }
    return result;
}

// Proves that the nodes share the folder by running a small real job that writes into it, then
// looking for the file from this side. A failure throws, with the first line of the job's log
// where there is one.
void SlurmQueue::checkSharedFolder(const std::string& folder) {
    std::string pattern = (fs::path(folder) / ".queue-check-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy of
    // the pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    char* made = ::mkdtemp(name.data());
    if (made == nullptr) throw std::runtime_error("cannot create a folder in " + folder);
    const std::string dir = made;
    const std::string target = (fs::path(dir) / "written-by-node").string();
    SlurmMember member;
    // The path is passed as $1, with "queue-check" as $0, so special characters in it are not read
    // as shell code.
    member.args = {"/bin/sh", "-c", "echo ok > \"$1\"", "queue-check", target};
    member.workDir = dir;
    member.runDir = dir;
    member.logPath = (fs::path(dir) / "check.log").string();
    member.jobName = "zanmatch_check";
    std::string jobId;
    ProcessResult result;
    // A check job lost to its node says nothing about the folder: it is submitted again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        jobId.clear();
        result = run(member, jobId, [](const std::string&) {});
        if (!result.lost) break;
    }
    std::error_code ec;
    // The file has to be looked for before the folder is removed. Exit code 0 alone is not enough:
    // a node can write to a folder of its own under the same path.
    const bool written = fs::exists(target, ec);
    std::string log;
    {
        std::ifstream in(member.logPath);
        std::getline(in, log);
    }
    // The folder goes before any verdict, so that the errors thrown below leave nothing behind.
    // stopIfEnding comes next, ahead of the checks on the result.
    fs::remove_all(dir, ec);
    stopIfEnding();
    if (!result.started)
        throw std::runtime_error("*QUEUE SLURM: the check job could not be submitted: " + result.message);
    if (result.exitCode != 0 || !written)
        throw std::runtime_error("*QUEUE SLURM: a job of the cluster (Slurm job " + jobId +
                                 ") could not write into the work folder " + folder +
                                 (log.empty() ? std::string() : " (" + trim(log) + ")") +
                                 ": put *WORKDIR on a file system that the nodes share");
}

}  // namespace zan::hm

#pragma once
// Members of a study run as Slurm batch jobs: the job script, the scheduler's commands (started
// from argument lists, never through a shell), their output read back, and the queue that
// submits members and watches them with one squeue call for all at a set interval.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hm/process.hpp"
#include "hm/records.hpp"

namespace zan::hm {

// One word quoted for the POSIX shell: inside single quotes, each ' written as '\''.
std::string shellQuote(const std::string& word);

// The batch script of one member: runs `args` (every word quoted) in `workDir` with standard
// input from /dev/null and writes the member's exit status to `exitPath` (through a file beside
// it, renamed, so a half-written status is never read).
std::string memberJobScript(const std::vector<std::string>& args, const std::string& workDir,
                            const std::string& exitPath);

// The sbatch command that submits `script` as one task of `threads` CPUs: "sbatch --parsable",
// the job's name, its output and error to `logPath`, its folder `workDir`, then the queue's items
// (--time from *TIME, else from `timeout` when above 0) and its further options, the script last.
std::vector<std::string> sbatchCommand(const QueueSettings& queue, const std::string& jobName,
                                       const std::string& logPath, const std::string& workDir, int threads,
                                       double timeout, const std::string& script);

// The job id that "sbatch --parsable" printed ("123" or "123;cluster"); empty when there is none.
std::string parseSubmittedJobId(const std::string& output);

// One line of "squeue -h -o %i|%T|%M|%r".
struct QueuedJob {
    std::string id;
    std::string state;        // PENDING, RUNNING, COMPLETING, ...
    double elapsed = 0;       // seconds the job has run
    std::string elapsedText;  // as squeue wrote it
    std::string reason;
};
// The jobs of squeue's output, keyed by id; lines it cannot read are passed over.
std::map<std::string, QueuedJob> parseSqueue(const std::string& output);
// Slurm's elapsed-time text ("[days-][hours:]minutes:seconds") in seconds; -1 when unreadable.
double parseSlurmDuration(const std::string& text);
// The --time value of a limit in seconds: whole minutes, rounded up, at least 1.
std::string slurmTimeLimit(double seconds);

// A job that has left the queue, as the scheduler describes it.
struct FinishedJob {
    bool found = false;
    std::string state;  // COMPLETED, FAILED, TIMEOUT, CANCELLED, OUT_OF_MEMORY, NODE_FAIL, ...
    std::string reason;
    int exitCode = 0;  // of the batch script
    int signal = 0;
};
// "scontrol show job ID" output; `found` false when it names no job.
FinishedJob parseScontrolJob(const std::string& output);
// "sacct -n -P -X -j ID -o JobID,State,ExitCode" output for job `id`.
FinishedJob parseSacct(const std::string& output, const std::string& id);

// A text as a job name: letters, digits, '.', '_' and '-', every other run of bytes one '_' (none
// in front), at most 40 bytes; empty when nothing is left.
std::string slurmJobName(const std::string& text);
// The job name of a member: the study's title cut to letters, digits, '.', '_' and '-' (at most
// 40 bytes), then "_R%05d".
std::string memberJobName(const std::string& title, int runId);

// A program's output and exit status.
struct CommandOutput {
    bool started = false;
    int exitCode = -1;
    std::string out;
    std::string err;
    // The error text, else the output, trimmed: what the scheduler said.
    std::string said() const;
};
// Runs `args` (args[0] searched in PATH when it has no '/') without a shell, standard input from
// /dev/null, and collects its output; ended after `timeLimit` seconds.
CommandOutput runCommand(const std::vector<std::string>& args, double timeLimit = 120.0);

// Everything one member needs from the queue.
struct SlurmMember {
    std::vector<std::string> args;  // the simulator's command
    std::string workDir;            // its current folder
    std::string runDir;             // the run folder: job script, log, exit status
    std::string logPath;            // standard output and error
    std::string jobName;
    bool maybeQueued = false;  // an earlier zanmatch was submitting it when it ended
};

class SlurmQueue {
  public:
    // `timeout` is *TIMEOUT (0: none), `threads` *THREADS.
    SlurmQueue(QueueSettings settings, double timeout, int threads);

    // Runs one member to its end: attaches to `jobId` when it names a job, else submits the member
    // and calls `submitted` with an empty id before and with the new id after. A member the cluster lost
    // (NODE_FAIL, BOOT_FAIL, PREEMPTED, cancelled by someone else, vanished) comes back with `lost` set; a
    // member that could not be submitted, not started, with the scheduler's message.
    ProcessResult run(const SlurmMember& member, std::string& jobId,
                      const std::function<void(const std::string&)>& submitted);
    // Cancels every job of this study still watched (one scancel call by job ids).
    void cancelAll();
    // The scheduler's message once submitting failed past its retries; empty while it works.
    std::string failure() const;
    // Runs one job that writes a file into `folder` and checks it from here: the folder is shared
    // with the nodes. Throws with the reason when it is not.
    void checkSharedFolder(const std::string& folder);

    // Calls made, for the study's closing line.
    std::atomic<int> sbatchCalls{0}, squeueCalls{0}, scontrolCalls{0}, sacctCalls{0}, scancelCalls{0};

  private:
    struct Watched {
        long firstPoll = 0;  // the first squeue call that started after the job was registered
        long consumed = 0;   // the last squeue call its member has looked at
        bool seen = false;   // by a squeue call started after it was registered
        bool inQueue = false;
        bool exited = false;  // returned without a new poll: the member's job script wrote its status
        QueuedJob job;
    };
    ProcessResult runOnce(const SlurmMember& member, std::string& jobId,
                          const std::function<void(const std::string&)>& submitted);
    std::string submit(const SlurmMember& member, std::string& message);
    // The id of this user's queued job whose batch script is `script`; empty when there is none.
    std::string queuedJobOf(const std::string& script);
    // Waits for the next squeue call to pass (making it when it is due) and returns the job's entry;
    // returns early with `exited` set once `exitPath` (when not empty) exists.
    Watched waitForPoll(const std::string& id, const std::string& exitPath);
    FinishedJob finishedJob(const std::string& id);
    void cancel(const std::string& id);
    CommandOutput retried(const std::vector<std::string>& args, const std::string& what);
    std::vector<std::string> sbatchArguments(const SlurmMember& member, const std::string& script) const;

    QueueSettings settings_;
    double timeout_;
    int threads_;
    mutable std::mutex mutex_;
    std::condition_variable polled_;
    std::map<std::string, Watched> watched_;
    std::set<std::string> cancelledByUs_;
    bool polling_ = false;
    long startedPolls_ = 0, completedPolls_ = 0;
    std::string squeueFailure_;
    std::chrono::steady_clock::time_point nextPoll_{};
    std::string failure_;
    int accounting_ = -1;  // whether sacct answers: -1 not yet asked
};

}  // namespace zan::hm

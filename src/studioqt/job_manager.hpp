#pragma once
// The hub's job manager: external programs (simulations, history matches, ...) run as QProcess jobs,
// started from a program path and an argument list, queued up to a limit of simultaneous jobs, their
// merged output collected and written to a log file in the job's folder.
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "hm/records.hpp"
#include "hm/slurm.hpp"

class QProcess;
class QTimer;

namespace studio {

// One external-process job, shared between the job manager and its views.
struct Job {
    enum Kind { Simulation = 0, Report = 1, PostProcessing = 2, Script = 3, HistoryMatch = 4 };
    enum State { Queued = 0, Running = 1, Finished = 2, Failed = 3, Stopped = 4 };

    int id = 0;
    int kind = Simulation;
    int state = Queued;
    QString title;
    QString file;    // the input file
    QString folder;  // the working folder, where the log goes
    QString program;
    QStringList arguments;
    int threads = 0;  // OMP_NUM_THREADS of the process when above 0
    QString output;   // everything the process printed, both channels merged
    // History-match progress read from the engine's output.
    int stage = 0;
    int stages = 0;
    int runs = 0;
    double bestObjective = -1.0;  // -1: none yet
    // Progress of other jobs: shown as a percentage once progressEnd is above 0.
    double progress = 0.0;
    double progressEnd = 0.0;
    int exitCode = 0;
    qint64 processId = 0;  // the job's first process, the leader of its process group; 0 until started
    // Through Slurm: a simulation is submitted with sbatch instead of started here; a history
    // match's engine runs here and submits its members (the study's *QUEUE).
    bool slurm = false;
    zan::hm::QueueSettings queue;  // the items of sbatch and the poll interval
    QString slurmJobId;            // once sbatch has answered
    QString schedulerState;        // the scheduler's last word: PENDING, RUNNING, COMPLETED, CANCELLED, ...
    QString schedulerReason;       // why a job is pending, or why it ended
    QString schedulerElapsed;      // squeue's run time, as it prints it
    // A history match's members the last squeue call saw, by state (membersSeen once one has).
    int membersPending = 0, membersRunning = 0;
    bool membersSeen = false;
    QDateTime created;
    QDateTime ended;

    // "Queued", "Running ...", "Finished", "Failed (code)" or "Stopped"; a Slurm job names its id
    // and the scheduler's state ("Pending: Slurm job 12 (Resources)", "Finished: Slurm job 12
    // COMPLETED").
    QString statusText() const;
    // Queued or Running.
    bool inProgress() const { return state == Queued || state == Running; }

    // The files and folders the job writes and reads, as absolute paths: a simulation writes every
    // file of its --out prefix and reads its deck; a report job reads its results file and writes
    // its report folder; a history match writes its working folder.
    QStringList writes() const;
    QStringList reads() const;
};

// True when the file or folder `path` falls under the written path `written`: the same path, a
// file or folder inside it, or (for an output prefix such as DIR/spe1) a name that continues it with
// "." or "_".
bool pathUnder(const QString& path, const QString& written);

// The folders put in front of PATH for the programs the studio starts: the development build's
// program folder when it exists, then this program's folder.
QStringList runtimeDirs();
// This program's environment with runtimeDirs in front of PATH.
QProcessEnvironment studioEnvironment();

// The path of a suite program: the setting tools/<name> when it names an existing file, else the
// program of that name beside zanstudio.
QString toolPath(const QString& name);

class JobManager : public QObject {
  public:
    explicit JobManager(QObject* parent = nullptr);
    ~JobManager() override;

    // Queues a copy of `job` with the next id (from 1), its creation time and the state Queued;
    // starts queued jobs in submission order, within the limit, when `startQueued` is set. Refuses
    // (gives 0, with the reason in lastRefusal) a job that would write over files that a queued or
    // running job reads or writes.
    int submit(Job job, bool startQueued);
    // The queued or running job whose files `job` would write over (or that writes what `job`
    // reads), else null; and the sentence that names it for the user.
    std::shared_ptr<Job> jobInTheWay(const Job& job) const;
    static QString inTheWayText(const Job& job, const Job& other);
    QString lastRefusal;
    // Launches a Queued job at once, regardless of the limit; does nothing otherwise.
    void start(int id);
    // Ends a running job's process group (state Stopped once it has ended) or withdraws a queued
    // one; a process group that does not end on SIGTERM within two seconds is killed (thirty for
    // a history match through Slurm: its engine cancels its members first). A Slurm job is
    // cancelled with scancel by its id, and Stopped once it has left the queue.
    void stop(int id);
    // Starts queued jobs in submission order while fewer than the limit run.
    void startQueued();

    std::shared_ptr<Job> job(int id) const;
    const std::vector<std::shared_ptr<Job>>& jobs() const { return jobs_; }
    int runningCount() const;

    int maxRunning() const { return maxRunning_; }
    void setMaxRunning(int n) { maxRunning_ = n < 1 ? 1 : n; }

    // The log file of a job, in its folder: "zanmatch.log" for a history match, else the input
    // file's base name (or "job<id>") followed by ".log".
    static QString logPath(const Job& job);

    // Runs after every change of a job (submitted, started, new output, ended).
    std::function<void()> onChange;
    // Runs once when a job has ended (Finished, Failed or Stopped).
    std::function<void(const Job&)> onEnded;

  private:
    struct Running;
    struct Submitted;
    std::vector<std::shared_ptr<Job>> jobs_;
    std::vector<std::unique_ptr<Running>> running_;
    std::vector<std::unique_ptr<Submitted>> submitted_;  // Slurm jobs from sbatch to their end
    QTimer* pollTimer_ = nullptr;                        // the next squeue call
    bool polling_ = false;
    int nextId_ = 1;
    int maxRunning_ = 1;

    void launch(const std::shared_ptr<Job>& job);
    void submitToSlurm(const std::shared_ptr<Job>& job);
    // Runs a scheduler command (found through PATH, no shell) and calls `done` with what it said.
    void schedulerCommand(const QStringList& args, std::function<void(const zan::hm::CommandOutput&)> done);
    void schedulePoll();
    void poll();
    void readSlurmLog(Submitted& run);
    void slurmJobLeft(Submitted& run);
    void endSlurmJob(Submitted& run, int state, int exitCode);
    void collect(Running& run);
    void finish(QProcess* process, int state, int exitCode);
    void notify();
};

// Reads zansim's progress lines ("[schedule] end N d", "  t = X d ...") into the job.
void readSimulationProgress(Job& job, const QString& newOutput);
// Reads the engine's progress lines ("N stages", "stage N:", "  run N ... objective X") into the job.
void readMatchProgress(Job& job, const QString& newOutput);

}  // namespace studio

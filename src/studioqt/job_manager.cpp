/*
 * Runs jobs and follows them to their end, as local child processes or as simulations handed to
 * Slurm. A job that passes the file-clash test in submit() waits as Queued until startQueued() or
 * start() launches it. A local run sits in running_ and is driven by QProcess signals: output goes
 * through collect(), the end through finish(). A Slurm run sits in submitted_ and is driven by a
 * one-shot timer: poll() asks squeue, and a job gone from the queue goes through slurmJobLeft() to
 * endSlurmJob(). Both endings take the run out of its list first, then tell the listeners, then
 * call startQueued() to use the free slot.
 */
#include "studioqt/job_manager.hpp"

#include <algorithm>

#include <sys/types.h>
#include <unistd.h>
#include <csignal>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>

#include "core/platform.hpp"
#include "hm/slurm.hpp"

namespace studio {

namespace {

// What the scheduler said of a Slurm job, after its state word: ": Slurm job 12 COMPLETED".
QString slurmText(const Job& job, bool withState = true) {
    // An empty id means that Slurm has not accepted the job, or that it is a local one, so callers
    // can append this text without testing for it.
    if (job.slurmJobId.isEmpty()) return {};
    QString text = ": Slurm job " + job.slurmJobId;
    if (withState && !job.schedulerState.isEmpty()) text += " " + job.schedulerState;
    if (!job.schedulerReason.isEmpty() && job.schedulerReason != "None")
        text += " (" + job.schedulerReason + ")";
    return text;
}

}  // namespace

// Builds the one-line state for display from the progress fields that the readers and poll() fill
// in. A negative bestObjective means that no objective has been read yet, and the member counts
// are left out until a poll has seen them.
QString Job::statusText() const {
    switch (state) {
        case Queued:
            return "Queued";
        case Running:
            if (kind == HistoryMatch) {
                const QString best =
                    bestObjective >= 0 ? QString(", best %1").arg(bestObjective, 0, 'g', 4) : QString();
                const QString members =
                    slurm && membersSeen
                        ? QString(", in Slurm %1 running, %2 pending").arg(membersRunning).arg(membersPending)
                        : QString();
                // With stage 2, stages 5, runs 40 and a best objective of 0.012346 this reads
                // "Running stage 2/5, 40 runs, best 0.01235".
                return QString("Running stage %1/%2, %3 runs%4%5")
                    .arg(stage)
                    .arg(stages)
                    .arg(runs)
                    .arg(best, members);
            }
            if (slurm && kind == Simulation) {
                // The job is Running from the moment sbatch is started, so the steps before the
                // cluster really runs it are told apart here: no id yet, an id but no poll yet,
                // then pending.
                if (slurmJobId.isEmpty()) return "Submitting to Slurm";
                if (schedulerState.isEmpty()) return "Submitted: Slurm job " + slurmJobId;
                if (schedulerState == "PENDING") return "Pending" + slurmText(*this, false);
            }
            {
                QString text = "Running";
                // The end time stays 0 until the simulator has printed it, and the test also
                // avoids dividing by zero. Time 365 of 1461 gives 24.98, cut to "Running 24 %".
                if (progressEnd > 0)
                    text = QString("Running %1 %")
                               .arg(static_cast<int>(std::clamp(100.0 * progress / progressEnd, 0.0, 100.0)));
                if (!slurm || kind != Simulation) return text;
                if (schedulerState != "RUNNING") return text + slurmText(*this);
                return text + ": Slurm job " + slurmJobId + ", " + schedulerElapsed;
            }
        case Finished:
            return "Finished" + slurmText(*this);
        case Failed:
            return QString("Failed (%1)").arg(exitCode) + slurmText(*this);
        default:
            return "Stopped" + slurmText(*this);
    }
}

// Names the paths that the job claims as its output, for the clash test in jobInTheWay(). They are
// absolute and cleaned so that they compare as plain text; a relative path is taken from the job's
// folder.
QStringList Job::writes() const {
    switch (kind) {
        case Simulation: {
            const qsizetype out = arguments.indexOf("--out");
            if (out >= 0 && out + 1 < arguments.size())
                return {QDir::cleanPath(QDir(folder).absoluteFilePath(arguments[out + 1]))};
            // Without a usable --out the output prefix is the input's name less its last suffix,
            // in the job's folder: "in/spe1.dat" with folder /w claims /w/spe1.
            return {QDir::cleanPath(QDir(folder).absoluteFilePath(QFileInfo(file).completeBaseName()))};
        }
        case Report:
            return arguments.size() >= 3
                       ? QStringList{QDir::cleanPath(QDir(folder).absoluteFilePath(arguments[2]))}
                       : QStringList{};
        // A history match claims its whole folder, so another job that reads or writes anywhere
        // below it clashes.
        case HistoryMatch:
            return folder.isEmpty() ? QStringList{} : QStringList{QDir::cleanPath(folder)};
        default:
            return {};
    }
}

QStringList Job::reads() const {
    return file.isEmpty() ? QStringList{} : QStringList{QDir::cleanPath(QDir(folder).absoluteFilePath(file))};
}

// Tells whether path belongs to what a job writes, where written may be a file, a folder or an
// output prefix. The order of the arguments matters, so callers that compare two outputs test both
// ways round.
bool pathUnder(const QString& path, const QString& written) {
    if (written.isEmpty() || path.isEmpty()) return false;
    // The added slash keeps /w/run10 from counting as inside /w/run1.
    if (path == written || path.startsWith(written + "/")) return true;
    // An output prefix: DIR/spe1 writes DIR/spe1.sres.h5, DIR/spe1_summary.csv, DIR/spe1_report/...
    if (!path.startsWith(written) || QFileInfo(written).isDir()) return false;
    // The index is in range: path starts with written and differs from it, so it is longer. With
    // the prefix /w/spe1, /w/spe1_summary.csv matches and /w/spe10.csv does not.
    const QChar next = path.at(written.size());
    return next == '.' || next == '_';
}

// Lists the folders put in front of PATH: the one fixed at build time, if it exists on this
// machine, then the application's own, without naming the same folder twice.
QStringList runtimeDirs() {
    QStringList dirs;
#ifdef ZAN_RUNTIME_DIR
    const QString fixed = QStringLiteral(ZAN_RUNTIME_DIR);
    if (QFileInfo(fixed).isDir()) dirs << QDir::cleanPath(fixed);
#endif
    const QString app = QDir::cleanPath(QCoreApplication::applicationDirPath());
    if (!dirs.contains(app)) dirs << app;
    return dirs;
}

QProcessEnvironment studioEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString path = env.value("PATH");
    // The separator is added only before a non-empty PATH, since an empty entry at the end would
    // stand for the current folder on Unix.
    env.insert("PATH", runtimeDirs().join(QDir::listSeparator()) +
                           (path.isEmpty() ? QString() : QDir::listSeparator() + path));
    return env;
}

// A path from the settings wins only while it names an existing file; otherwise the program is
// expected beside the application. That second path is not tested here, so a missing program shows
// up as a failed start.
QString toolPath(const QString& name) {
    const QString set = QSettings().value("tools/" + name).toString();
    if (!set.isEmpty() && QFileInfo(set).isFile()) return set;
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// A job's process and its log file while it runs.
struct JobManager::Running {
    std::shared_ptr<Job> job;
    QProcess* process = nullptr;  // child of the manager
    QFile log;
    // Set at the first failure to open or write the log. It ends further writing, so the job's
    // output carries the message once and not for each chunk.
    bool logFailed = false;
    // Set by stop(). It makes the job end as Stopped whatever its exit code, and keeps a second
    // stop() from signalling again.
    bool stopping = false;
    QString pending;  // the output's last line while it is incomplete
};

// A Slurm job from its submission to its end: its script, exit-status file and log in its folder.
struct JobManager::Submitted {
    std::shared_ptr<Job> job;
    QString script, exitPath, log;
    // Advanced by readSlurmLog(), so that each read takes only what was appended since the last
    // one.
    qint64 logRead = 0;     // bytes of the log read so far
    QString pending;        // the log's last line while it is incomplete
    bool stopping = false;  // scancel sent (or to be sent once sbatch has answered)
    // Keeps later polls from asking scontrol again while the first answer is still on its way.
    bool leaving = false;   // left the queue: its end is being read
};

JobManager::JobManager(QObject* parent) : QObject(parent), pollTimer_(new QTimer(this)) {
    // One shot only: the next poll is timed by schedulePoll() after the last one has answered, so
    // slow squeue calls do not pile up.
    pollTimer_->setSingleShot(true);
    connect(pollTimer_, &QTimer::timeout, this, [this] { poll(); });
}

JobManager::~JobManager() {
    // Slurm jobs end with the hub too, as the processes do: one scancel, not waited for.
    QStringList ids;
    for (const auto& run : submitted_)
        if (!run->job->slurmJobId.isEmpty()) ids << run->job->slurmJobId;
    // Started detached so that scancel outlives this process.
    if (!ids.isEmpty()) QProcess::startDetached("scancel", ids);
    // Scheduler commands still in flight answer nobody.
    for (QProcess* process : findChildren<QProcess*>()) process->disconnect(this);
    // Jobs still running are ended with the hub: the processes are children of this object.
    for (auto& run : running_) {
        // Without this, the finished signal raised by the wait below would call finish(), which
        // erases from the list being walked and starts queued jobs during destruction.
        run->process->disconnect(this);
        const qint64 pid = run->process->processId();
        // A negative pid addresses the process group that launch() gave the job. The test matters
        // because a pid of 0 would signal the hub's own group.
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
        run->process->kill();
        run->process->waitForFinished(3000);
    }
}

// Returns the first job in progress whose files clash with those of the given job, or null. A
// clash needs a writer on at least one side: two jobs that only read the same file may run
// together.
std::shared_ptr<Job> JobManager::jobInTheWay(const Job& job) const {
    const QStringList writes = job.writes(), reads = job.reads();
    for (const auto& other : jobs_) {
        if (!other->inProgress()) continue;
        for (const QString& w : writes) {
            for (const QString& r : other->reads())
                if (pathUnder(r, w)) return other;
            // Tested both ways because either output may contain the other: a match that claims /w
            // clashes with a simulation that writes /w/spe1, whichever came first.
            for (const QString& o : other->writes())
                if (pathUnder(o, w) || pathUnder(w, o)) return other;
        }
        for (const QString& r : reads)
            for (const QString& o : other->writes())
                if (pathUnder(r, o)) return other;
    }
    return nullptr;
}

QString JobManager::inTheWayText(const Job& job, const Job& other) {
    const QString uses = other.state == Job::Queued ? "is queued to use" : "is using";
    const QString what = job.writes().isEmpty() ? QDir::toNativeSeparators(job.folder)
                                                : QDir::toNativeSeparators(job.writes().front());
    // The texts are passed in one arg() call, which replaces them in a single pass, so a "%1"
    // inside a job title is not taken for a placeholder.
    return QString(
               "Job %1 (%2, %3) %4 the files of %5 that this job would write over or read. "
               "Wait for it to end, stop it in the job list, or choose another output folder.")
        .arg(other.id)
        .arg(other.title, other.statusText(), uses, what);
}

// Returns the new job's id, or 0 with the reason in lastRefusal when its files clash with a job in
// progress. With startQueuedJobs false the job stays queued until start() is called or a later
// startQueued(), such as the one after another job ends, picks it up.
int JobManager::submit(Job job, bool startQueuedJobs) {
    lastRefusal.clear();
    if (const std::shared_ptr<Job> other = jobInTheWay(job)) {
        lastRefusal = inTheWayText(job, *other);
        return 0;
    }
    auto shared = std::make_shared<Job>(std::move(job));
    shared->id = nextId_++;
    shared->created = QDateTime::currentDateTime();
    // The state and output are reset because the caller may pass a copy of a job that has already
    // run.
    shared->state = Job::Queued;
    shared->output.clear();
    jobs_.push_back(shared);
    notify();
    if (startQueuedJobs) startQueued();
    return shared->id;
}

std::shared_ptr<Job> JobManager::job(int id) const {
    for (const auto& j : jobs_)
        if (j->id == id) return j;
    return nullptr;
}

// Counts local processes only; simulations handed to Slurm are in submitted_ and do not use up
// maxRunning_.
int JobManager::runningCount() const {
    return static_cast<int>(running_.size());
}

// Launches one queued job at once, without regard to maxRunning_. A job in another state or an
// unknown id is ignored.
void JobManager::start(int id) {
    const std::shared_ptr<Job> j = job(id);
    if (j && j->state == Job::Queued) launch(j);
}

void JobManager::startQueued() {
    // Slurm jobs wait in the cluster's queue, not in this one: they are submitted at once.
    for (const auto& j : jobs_) {
        if (j->state != Job::Queued) continue;
        // The count is taken afresh for each job because launch() adds to running_. With a limit
        // of 2 and one job running, the first of three queued local jobs starts and the others
        // wait.
        if ((j->slurm && j->kind == Job::Simulation) || runningCount() < maxRunning_) launch(j);
    }
}

// Handles a Slurm job, a job still queued and a local process in turn. Only the queued one ends
// here; for the others this asks for the end, and the usual path (poll or the finished signal)
// records it.
void JobManager::stop(int id) {
    const std::shared_ptr<Job> j = job(id);
    if (!j) return;
    for (auto& run : submitted_)
        if (run->job == j && !run->stopping) {
            run->stopping = true;
            // Before sbatch has answered there is no id to cancel. The flag alone is left, and the
            // answer handler in submitToSlurm() calls stop() again once it has the id.
            if (!j->slurmJobId.isEmpty()) {
                Submitted* r = run.get();
                schedulerCommand({"scancel", j->slurmJobId}, [this, r](const zan::hm::CommandOutput& out) {
                    // A successful scancel does not end the job here: it ends when a poll finds it
                    // gone from the queue. On failure the flag is cleared so that the user can try
                    // again.
                    if (out.exitCode == 0) return schedulePoll();
                    r->stopping = false;
                    r->job->output += "\nzanstudio: scancel " + r->job->slurmJobId +
                                      " failed: " + QString::fromStdString(out.said()) + "\n";
                    notify();
                });
            }
            return;
        }
    if (j->state == Job::Queued) {
        j->state = Job::Stopped;
        j->ended = QDateTime::currentDateTime();
        notify();
        if (onEnded) onEnded(*j);
        return;
    }
    for (auto& run : running_)
        if (run->job == j && !run->stopping) {
            run->stopping = true;
            const qint64 pid = run->process->processId();
            // No pid means that the program has not started, so there is no group to signal.
            if (pid <= 0) {
                run->process->kill();
                continue;
            }
            // The job's programs share one process group (its first process leads it): a history
            // match's simulator runs end with the engine.
            const pid_t group = static_cast<pid_t>(pid);
            ::kill(-group, SIGTERM);
            // Whatever of the group is left two seconds later (a child that outlived its leader too)
            // is killed; an engine whose members run through Slurm gets the time to cancel them.
            const int grace = j->kind == Job::HistoryMatch && j->slurm ? 30000 : 2000;
            QTimer::singleShot(grace, this, [group] {
                // Signal 0 sends nothing and only tells whether the group still has a process. The
                // group id is captured by value because the run may be gone by the time the timer
                // fires.
                if (::kill(-group, 0) == 0) ::kill(-group, SIGKILL);
            });
        }
}

// The path of the job's log. submitToSlurm() relies on its ending in ".log" when it cuts four
// characters to name the job script and the exit-status file.
QString JobManager::logPath(const Job& job) {
    QString name;
    if (job.kind == Job::HistoryMatch)
        name = "zanmatch.log";
    else if (!job.file.isEmpty())
        name = QFileInfo(job.file).completeBaseName() + ".log";
    else
        name = QString("job%1.log").arg(job.id);
    return QDir(job.folder.isEmpty() ? QDir::currentPath() : job.folder).filePath(name);
}

// Starts a local job: environment, folder and log first, then the signal handlers, and the process
// last. Slurm simulations are passed on to submitToSlurm().
void JobManager::launch(const std::shared_ptr<Job>& job) {
    if (job->slurm && job->kind == Job::Simulation) return submitToSlurm(job);
    auto run = std::make_unique<Running>();
    run->job = job;
    auto* process = new QProcess(this);
    run->process = process;

    QProcessEnvironment env = studioEnvironment();
    // With threads at 0 the variable is left as the hub's own environment has it.
    if (job->threads > 0) env.insert("OMP_NUM_THREADS", QString::number(job->threads));
    process->setProcessEnvironment(env);
    // Standard error is merged into standard output, so that collect() has one stream to read and
    // the log keeps both together.
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (!job->folder.isEmpty()) {
        QDir().mkpath(job->folder);
        process->setWorkingDirectory(job->folder);
    }
    run->log.setFileName(logPath(*job));
    // A log that cannot be opened does not stop the job; its output is still collected in memory.
    if (!run->log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        run->logFailed = true;
        job->output += "zanstudio: cannot write the log file " + run->log.fileName() + "\n";
    }

    // The handlers find their run by its process and do not keep a pointer to it, so a signal that
    // arrives after finish() has removed the run does nothing.
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        for (auto& r : running_)
            if (r->process == process) collect(*r);
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        for (auto& r : running_)
            if (r->process == process) {
                // Output that is still buffered must be taken before finish() drops the run and
                // closes the log.
                collect(*r);
                // A requested stop comes first, because a process ended by a signal would
                // otherwise count as a crash and show as Failed.
                const int state = r->stopping                     ? Job::Stopped
                                  : status == QProcess::CrashExit ? Job::Failed
                                  : code == 0                     ? Job::Finished
                                                                  : Job::Failed;
                // A crash that reports code 0 is recorded as -1, so that a failed job does not
                // show a successful exit code.
                finish(process, state, status == QProcess::CrashExit && code == 0 ? -1 : code);
                return;
            }
    });
    connect(process, &QProcess::started, this, [job, process] { job->processId = process->processId(); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // A program that cannot start raises no finished signal, so this is its only way to an
        // end. Other errors are left to the finished handler, which would otherwise end the job a
        // second time.
        if (error != QProcess::FailedToStart) return;
        for (auto& r : running_)
            if (r->process == process) {
                const QString text = "cannot start " + r->job->program + ": " + process->errorString() + "\n";
                r->job->output += text;
                if (!r->logFailed && r->log.isOpen()) r->log.write(text.toUtf8());
                finish(process, r->stopping ? Job::Stopped : Job::Failed, -1);
                return;
            }
    });

    // A process group of its own, so that Stop ends the job's children with it; and the processors
    // of the whole OpenMP team, not the one the runtime pinned this thread to.
    process->setChildProcessModifier([affinity = zan::platform::ChildAffinity()] {
        ::setpgid(0, 0);
        // This runs in the child just before the program is executed. The affinity object was
        // built in the capture, in the parent, so only its use is left for here.
        affinity.apply();
    });
    // The run must be in running_ before the process starts, since the handlers look it up there
    // and an early failure would otherwise be lost.
    job->state = Job::Running;
    running_.push_back(std::move(run));
    notify();
    process->start(job->program, job->arguments);
    // The engine is a local process, but its members are in the cluster's queue, so polling is
    // needed to count them.
    if (job->kind == Job::HistoryMatch && job->slurm) schedulePoll();
}

// Takes what the process has written since the last call and passes it to the job's output, the
// progress reader and the log file.
void JobManager::collect(Running& run) {
    const QByteArray bytes = run.process->readAllStandardOutput();
    if (bytes.isEmpty()) return;
    const QString text = QString::fromLocal8Bit(bytes);
    run.job->output += text;
    if (run.job->kind == Job::HistoryMatch || run.job->kind == Job::Simulation) {
        // Progress is read from whole lines only: a chunk may end inside one.
        run.pending += text;
        // If one chunk ends in "objec" and the next begins with "tive 0.5", the line is parsed
        // only once its newline has come; the rest after the last newline waits in pending.
        const qsizetype end = run.pending.lastIndexOf('\n');
        if (end >= 0) {
            const QString lines = run.pending.left(end + 1);
            if (run.job->kind == Job::HistoryMatch)
                readMatchProgress(*run.job, lines);
            else
                readSimulationProgress(*run.job, lines);
            run.pending.remove(0, end + 1);
        }
    }
    if (!run.logFailed && run.log.isOpen()) {
        // Flushing each chunk keeps the file current for other readers and brings a full disk to
        // light at once. The raw bytes are written, not the decoded text.
        if (run.log.write(bytes) != bytes.size() || !run.log.flush()) {
            run.logFailed = true;
            run.job->output += "\nzanstudio: cannot write the log file " + run.log.fileName() + "\n";
        }
    }
    notify();
}

// Records the end of a local job. A call for a process no longer in running_ does nothing, so the
// end is recorded once.
void JobManager::finish(QProcess* process, int state, int exitCode) {
    const auto it = std::find_if(running_.begin(), running_.end(),
                                 [process](const auto& r) { return r->process == process; });
    if (it == running_.end()) return;
    // The run is moved out of the list before any callback, so that listeners and startQueued()
    // see the slot as free, while the run itself lives on to the end of this method.
    std::unique_ptr<Running> run = std::move(*it);
    running_.erase(it);
    if (run->log.isOpen()) {
        run->log.close();
        if (!run->logFailed && run->log.error() != QFileDevice::NoError)
            run->job->output += "\nzanstudio: cannot write the log file " + run->log.fileName() + "\n";
    }
    const std::shared_ptr<Job> job = run->job;
    job->state = state;
    job->exitCode = exitCode;
    job->ended = QDateTime::currentDateTime();
    // Deleted later and not here, because this is reached from one of the process's own signals.
    process->deleteLater();
    notify();
    if (onEnded) onEnded(*job);
    startQueued();
}

// Runs a scheduler command without blocking and passes its result to done. The first argument is
// the program, so args must not be empty.
void JobManager::schedulerCommand(const QStringList& args,
                                  std::function<void(const zan::hm::CommandOutput&)> done) {
    auto* process = new QProcess(this);
    process->setProcessEnvironment(studioEnvironment());
    // A command that hangs (a controller that does not answer) is ended after two minutes.
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, [process] { process->kill(); });
    const auto answer = [process, done](bool started) {
        zan::hm::CommandOutput out;
        out.started = started;
        // A command that did not start, crashed or was killed by the time limit gets exit code -1,
        // so callers need to test only for 0.
        out.exitCode = started && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        out.out = process->readAllStandardOutput().toStdString();
        out.err = started ? process->readAllStandardError().toStdString()
                          : "cannot start " + process->program().toStdString() + ": " +
                                process->errorString().toStdString();
        process->deleteLater();
        done(out);
    };
    connect(process, &QProcess::finished, this, [answer] { answer(true); });
    // Other errors are ignored because finished follows them; answering both would call done
    // twice.
    connect(process, &QProcess::errorOccurred, this, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) answer(false);
    });
    limit->start(120000);
    process->start(args.front(), args.mid(1));
}

// Submits a simulation: clears the files of an earlier run, writes the job script and hands it to
// sbatch. The job counts as Running from here on, and polling starts once sbatch has returned an
// id.
void JobManager::submitToSlurm(const std::shared_ptr<Job>& job) {
    auto run = std::make_unique<Submitted>();
    run->job = job;
    run->log = logPath(*job);
    const QString base = run->log.chopped(4);  // the log's path without ".log"
    run->script = base + ".job.sh";
    run->exitPath = base + ".job.exit";
    job->state = Job::Running;
    job->slurmJobId.clear();
    job->schedulerState.clear();
    job->schedulerReason.clear();
    // The plain pointer stays good while other runs come and go, because the list holds
    // unique_ptrs and only endSlurmJob() removes this one.
    Submitted* r = run.get();
    submitted_.push_back(std::move(run));
    notify();

    QDir().mkpath(job->folder);
    // An exit file left by an earlier run would be read by slurmJobLeft() as the result of this
    // one, and an old log would be shown as new output.
    QFile::remove(r->exitPath);
    QFile::remove(r->log);
    std::vector<std::string> command = {job->program.toStdString()};
    for (const QString& a : job->arguments) command.push_back(a.toStdString());
    const QByteArray script = QByteArray::fromStdString(
        zan::hm::memberJobScript(command, job->folder.toStdString(), r->exitPath.toStdString()));
    QSaveFile file(r->script);
    // QSaveFile puts the script in place only on commit, so sbatch is not given a half-written
    // one.
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit()) {
        job->output +=
            "zanstudio: cannot write the job script " + r->script + ": " + file.errorString() + "\n";
        return endSlurmJob(*r, Job::Failed, -1);
    }
    // The title may leave nothing usable for a Slurm job name, and then a fixed one is used.
    std::string name = zan::hm::slurmJobName(job->title.toStdString());
    if (name.empty()) name = "zansim";
    const std::vector<std::string> sbatch =
        zan::hm::sbatchCommand(job->queue, name, r->log.toStdString(), job->folder.toStdString(),
                               std::max(1, job->threads), 0.0, r->script.toStdString());
    QStringList args;
    for (const std::string& a : sbatch) args << QString::fromStdString(a);
    // sbatch hands its environment to the job: the suite's PATH, and the run's threads.
    auto* process = new QProcess(this);
    QProcessEnvironment env = studioEnvironment();
    if (job->threads > 0) env.insert("OMP_NUM_THREADS", QString::number(job->threads));
    process->setProcessEnvironment(env);
    const auto answered = [this, r, process](bool started) {
        const QString out = QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed();
        const QString err = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        const int code = started && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        process->deleteLater();
        const std::shared_ptr<Job> j = r->job;
        j->slurmJobId = QString::fromStdString(zan::hm::parseSubmittedJobId(out.toStdString()));
        // An exit code of 0 is not enough: without an id the job could be neither polled nor
        // cancelled, so it is ended as not submitted.
        if (!started || code != 0 || j->slurmJobId.isEmpty()) {
            j->slurmJobId.clear();
            j->output += "zanstudio: sbatch did not submit the run: " +
                         (!started         ? "cannot start sbatch: " + process->errorString()
                          : !err.isEmpty() ? err
                                           : out) +
                         "\n";
            return endSlurmJob(*r, r->stopping ? Job::Stopped : Job::Failed, -1);
        }
        j->output += "Submitted as Slurm job " + j->slurmJobId + "\n";
        notify();
        // The stop came while sbatch was at work. The flag has to be cleared first, since stop()
        // passes over runs that already carry it and would send no scancel.
        if (r->stopping) {
            r->stopping = false;
            stop(j->id);
        }
        schedulePoll();
    };
    connect(process, &QProcess::finished, this, [answered] { answered(true); });
    connect(process, &QProcess::errorOccurred, this, [answered](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) answered(false);
    });
    process->start(args.front(), args.mid(1));
}

// Arms the timer for the next poll if a submitted job or a Slurm history match needs one. It may
// be called at any time: while a poll is in flight or the timer is set it changes nothing.
void JobManager::schedulePoll() {
    double interval = -1;
    const auto take = [&interval](const Job& job) {
        // The shortest interval wins: jobs asking for 30 and 10 seconds are polled every 10. The
        // value -1 means that there is nothing to follow, and polling then ends by itself.
        if (interval < 0 || job.queue.poll < interval) interval = job.queue.poll;
    };
    for (const auto& run : submitted_)
        if (!run->job->slurmJobId.isEmpty()) take(*run->job);
    for (const auto& run : running_)
        if (run->job->kind == Job::HistoryMatch && run->job->slurm) take(*run->job);
    if (interval < 0 || polling_ || pollTimer_->isActive()) return;
    // The interval is held between 50 milliseconds and one hour, whatever the queue settings say.
    pollTimer_->start(static_cast<int>(std::clamp(interval, 0.05, 3600.0) * 1000));
}

namespace {

// The Slurm job ids of a history match's members still in the cluster's queue, as their run
// folders' record.txt files tell them: "job N" of a record its engine has not yet ended.
QStringList queuedMembers(const QString& workFolder) {
    QStringList ids;
    const QDir runs(QDir(workFolder).filePath("runs"));
    for (const QString& name : runs.entryList({"R*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(runs.filePath(name + "/record.txt"));
        // A run folder whose record is not there or cannot be read is passed over.
        if (!file.open(QIODevice::ReadOnly)) continue;
        QString status, message, id;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("status ")) status = QString::fromUtf8(line.mid(7));
            if (line.startsWith("msg ")) message = QString::fromUtf8(line.mid(4));
            if (line.startsWith("job ")) id = QString::fromUtf8(line.mid(4)).trimmed();
        }
        // A record with "status ERROR", "msg submitted as Slurm job 12" and "job 12" yields 12.
        // Status ERROR with any other message is not taken as a waiting member.
        if (status == "ERROR" && message.startsWith("submitted as Slurm job") && !id.isEmpty()) ids << id;
    }
    return ids;
}

}  // namespace

// Asks squeue once for the user's whole queue and brings the Slurm jobs and member counts up to
// date from that one answer.
void JobManager::poll() {
    if (polling_) return;
    polling_ = true;
    schedulerCommand(
        {"squeue", "--me", "-h", "-o", "%i|%T|%M|%r"}, [this](const zan::hm::CommandOutput& out) {
            // Cleared before anything else, because schedulePoll() sets no timer while it is true.
            polling_ = false;
            // The logs are read even when squeue has failed, since they are plain files and
            // progress can still be shown.
            for (auto& run : submitted_) readSlurmLog(*run);
            if (!out.started || out.exitCode != 0) {
                // A failed poll is made again at the next interval; the jobs say why they are not current.
                for (auto& run : submitted_)
                    if (!run->job->slurmJobId.isEmpty())
                        run->job->schedulerReason = "squeue: " + QString::fromStdString(out.said());
                notify();
                return schedulePoll();
            }
            const std::map<std::string, zan::hm::QueuedJob> queued = zan::hm::parseSqueue(out.out);
            // Jobs missing from the answer are gathered here and dealt with after the loops, so
            // that ending one cannot change submitted_ while it is being walked.
            std::vector<Submitted*> left;
            for (auto& run : submitted_) {
                Job& job = *run->job;
                if (job.slurmJobId.isEmpty() || run->leaving) continue;
                const auto it = queued.find(job.slurmJobId.toStdString());
                if (it == queued.end()) {
                    left.push_back(run.get());
                    continue;
                }
                job.schedulerState = QString::fromStdString(it->second.state);
                job.schedulerReason =
                    job.schedulerState == "PENDING" ? QString::fromStdString(it->second.reason) : QString();
                // As squeue prints it ([days-][hours:]minutes:seconds).
                job.schedulerElapsed = QString::fromStdString(it->second.elapsedText);
            }
            for (auto& run : running_) {
                Job& job = *run->job;
                if (job.kind != Job::HistoryMatch || !job.slurm) continue;
                // Counted afresh at each poll. An id from a record counts only if squeue lists it
                // too, so a stale record adds nothing.
                job.membersPending = job.membersRunning = 0;
                job.membersSeen = true;
                for (const QString& id : queuedMembers(job.folder)) {
                    const auto it = queued.find(id.toStdString());
                    if (it == queued.end()) continue;
                    // Any listed state other than PENDING counts as running, including a job that
                    // is just completing.
                    if (it->second.state == "PENDING")
                        ++job.membersPending;
                    else
                        ++job.membersRunning;
                }
            }
            notify();
            for (Submitted* run : left) slurmJobLeft(*run);
            schedulePoll();
        });
}

// Appends the new part of a Slurm job's log to its output and reads progress from the whole lines
// in it. It does not call notify(); the callers do so afterwards.
void JobManager::readSlurmLog(Submitted& run) {
    QFile file(run.log);
    // Returns when the file is not there yet or has not grown. With 400 bytes read of a file now
    // 1000 long, it goes on from byte 400.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= run.logRead || !file.seek(run.logRead)) return;
    const QByteArray bytes = file.readAll();
    run.logRead += bytes.size();
    const QString text = QString::fromLocal8Bit(bytes);
    run.job->output += text;
    run.pending += text;
    const qsizetype end = run.pending.lastIndexOf('\n');
    if (end < 0) return;
    readSimulationProgress(*run.job, run.pending.left(end + 1));
    run.pending.remove(0, end + 1);
}

// Finds out how a job that has left the queue ended. The result is settled in order: a requested
// stop, then the exit code from the job script's file, then what scontrol says.
void JobManager::slurmJobLeft(Submitted& run) {
    run.leaving = true;
    Submitted* r = &run;
    schedulerCommand(
        {"scontrol", "show", "job", run.job->slurmJobId}, [this, r](const zan::hm::CommandOutput& out) {
            const zan::hm::FinishedJob end = zan::hm::parseScontrolJob(out.out);
            Job& job = *r->job;
            // A last read, for lines written after the poll that found the job gone.
            readSlurmLog(*r);
            if (end.found) {
                job.schedulerState = QString::fromStdString(end.state);
                job.schedulerReason = QString::fromStdString(end.reason);
            }
            // The run's own exit status, written by the job script; else the scheduler's.
            QFile status(r->exitPath);
            // Stays false when the file is missing, empty or not a number, so that a code of 0
            // read from it differs from no code at all.
            bool read = false;
            const int code = status.open(QIODevice::ReadOnly) ? status.readAll().trimmed().toInt(&read) : 0;
            if (r->stopping) return endSlurmJob(*r, Job::Stopped, read ? code : -1);
            if (read) return endSlurmJob(*r, code == 0 ? Job::Finished : Job::Failed, code);
            if (!end.found)
                job.output +=
                    "\nzanstudio: Slurm job " + job.slurmJobId +
                    " left the queue without an exit status, and the scheduler no longer knows it\n";
            // Without the exit file the job counts as Failed even if the scheduler reports code 0;
            // the code is then given as -1.
            endSlurmJob(*r, Job::Failed, end.found && end.exitCode != 0 ? end.exitCode : -1);
        });
}

// The counterpart of finish() for Slurm jobs. The run is destroyed when this returns, so callers
// must not use their reference or pointer to it afterwards.
void JobManager::endSlurmJob(Submitted& run, int state, int exitCode) {
    const auto it =
        std::find_if(submitted_.begin(), submitted_.end(), [&run](const auto& r) { return r.get() == &run; });
    if (it == submitted_.end()) return;
    std::unique_ptr<Submitted> ended = std::move(*it);
    submitted_.erase(it);
    const std::shared_ptr<Job> job = ended->job;
    job->state = state;
    job->exitCode = exitCode;
    job->ended = QDateTime::currentDateTime();
    notify();
    if (onEnded) onEnded(*job);
    startQueued();
}

void JobManager::notify() {
    if (onChange) onChange();
}

// Reads a history match's progress from its printed lines. The text must consist of whole lines,
// as collect() sees to, or a number could be cut short or a run counted wrongly.
void readMatchProgress(Job& job, const QString& newOutput) {
    static const QRegularExpression stages(R"((\d+) stages\b)");
    static const QRegularExpression stage(R"(^stage (\d+):)", QRegularExpression::MultilineOption);
    static const QRegularExpression run(R"(^  run +\d+ .*?objective ([-+0-9.eEinfa]+))",
                                        QRegularExpression::MultilineOption);
    // Despite its name this matches the run lines whether or not they carry an objective, and so
    // serves to count the runs.
    static const QRegularExpression failedRun(R"(^  run +\d+ )", QRegularExpression::MultilineOption);
    static const QRegularExpression best(R"(best objective so far ([-+0-9.eE]+))");
    // Taken from the first match only, so a later line that mentions stages cannot change the
    // total.
    if (job.stages == 0) {
        const QRegularExpressionMatch m = stages.match(newOutput);
        if (m.hasMatch()) job.stages = m.captured(1).toInt();
    }
    for (auto it = stage.globalMatch(newOutput); it.hasNext();) job.stage = it.next().captured(1).toInt();
    for (auto it = failedRun.globalMatch(newOutput); it.hasNext(); it.next()) ++job.runs;
    auto better = [&job](const QString& text) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        // A negative bestObjective stands for none yet, so negative values are refused. Objectives
        // of 0.8, 1.2 and 0.5 in turn leave 0.8, 0.8 and 0.5.
        if (ok && v >= 0 && (job.bestObjective < 0 || v < job.bestObjective)) job.bestObjective = v;
    };
    for (auto it = run.globalMatch(newOutput); it.hasNext();) better(it.next().captured(1));
    for (auto it = best.globalMatch(newOutput); it.hasNext();) better(it.next().captured(1));
}

// Reads the end time and the latest time step from the simulator's lines; the last match of each
// wins. After "[schedule] end 1461 d" and "t = 365 d" the job holds 1461 and 365, from which
// statusText() works out the percentage.
void readSimulationProgress(Job& job, const QString& newOutput) {
    static const QRegularExpression end(R"(^\[schedule\] end ([0-9.eE+-]+) d)",
                                        QRegularExpression::MultilineOption);
    static const QRegularExpression time(R"(^\s*t = +([0-9.eE+-]+) d\b)",
                                         QRegularExpression::MultilineOption);
    for (auto it = end.globalMatch(newOutput); it.hasNext();)
        job.progressEnd = it.next().captured(1).toDouble();
    for (auto it = time.globalMatch(newOutput); it.hasNext();)
        job.progress = it.next().captured(1).toDouble();
}

}  // namespace studio

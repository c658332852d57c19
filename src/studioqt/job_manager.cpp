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
#include <QSettings>
#include <QTimer>

#include "core/platform.hpp"

namespace studio {

QString Job::statusText() const {
    switch (state) {
        case Queued:
            return "Queued";
        case Running:
            if (kind == HistoryMatch) {
                const QString best =
                    bestObjective >= 0 ? QString(", best %1").arg(bestObjective, 0, 'g', 4) : QString();
                return QString("Running stage %1/%2, %3 runs%4").arg(stage).arg(stages).arg(runs).arg(best);
            }
            if (progressEnd > 0)
                return QString("Running %1 %")
                    .arg(static_cast<int>(std::clamp(100.0 * progress / progressEnd, 0.0, 100.0)));
            return "Running";
        case Finished:
            return "Finished";
        case Failed:
            return QString("Failed (%1)").arg(exitCode);
        default:
            return "Stopped";
    }
}

QStringList Job::writes() const {
    switch (kind) {
        case Simulation: {
            const qsizetype out = arguments.indexOf("--out");
            if (out >= 0 && out + 1 < arguments.size())
                return {QDir::cleanPath(QDir(folder).absoluteFilePath(arguments[out + 1]))};
            return {QDir::cleanPath(QDir(folder).absoluteFilePath(QFileInfo(file).completeBaseName()))};
        }
        case Report:
            return arguments.size() >= 3
                       ? QStringList{QDir::cleanPath(QDir(folder).absoluteFilePath(arguments[2]))}
                       : QStringList{};
        case HistoryMatch:
            return folder.isEmpty() ? QStringList{} : QStringList{QDir::cleanPath(folder)};
        default:
            return {};
    }
}

QStringList Job::reads() const {
    return file.isEmpty() ? QStringList{} : QStringList{QDir::cleanPath(QDir(folder).absoluteFilePath(file))};
}

bool pathUnder(const QString& path, const QString& written) {
    if (written.isEmpty() || path.isEmpty()) return false;
    if (path == written || path.startsWith(written + "/")) return true;
    // An output prefix: DIR/spe1 writes DIR/spe1.sres.h5, DIR/spe1_summary.csv, DIR/spe1_report/...
    if (!path.startsWith(written) || QFileInfo(written).isDir()) return false;
    const QChar next = path.at(written.size());
    return next == '.' || next == '_';
}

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
    env.insert("PATH", runtimeDirs().join(QDir::listSeparator()) +
                           (path.isEmpty() ? QString() : QDir::listSeparator() + path));
    return env;
}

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
    bool logFailed = false;
    bool stopping = false;
    QString pending;  // the output's last line while it is incomplete
};

JobManager::JobManager(QObject* parent) : QObject(parent) {}

JobManager::~JobManager() {
    // Jobs still running are ended with the hub: the processes are children of this object.
    for (auto& run : running_) {
        run->process->disconnect(this);
        const qint64 pid = run->process->processId();
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
        run->process->kill();
        run->process->waitForFinished(3000);
    }
}

std::shared_ptr<Job> JobManager::jobInTheWay(const Job& job) const {
    const QStringList writes = job.writes(), reads = job.reads();
    for (const auto& other : jobs_) {
        if (!other->inProgress()) continue;
        for (const QString& w : writes) {
            for (const QString& r : other->reads())
                if (pathUnder(r, w)) return other;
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
    return QString(
               "Job %1 (%2, %3) %4 the files of %5 that this job would write over or read. "
               "Wait for it to end, stop it in the job list, or choose another output folder.")
        .arg(other.id)
        .arg(other.title, other.statusText(), uses, what);
}

int JobManager::submit(Job job, bool startQueuedJobs) {
    lastRefusal.clear();
    if (const std::shared_ptr<Job> other = jobInTheWay(job)) {
        lastRefusal = inTheWayText(job, *other);
        return 0;
    }
    auto shared = std::make_shared<Job>(std::move(job));
    shared->id = nextId_++;
    shared->created = QDateTime::currentDateTime();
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

int JobManager::runningCount() const {
    return static_cast<int>(running_.size());
}

void JobManager::start(int id) {
    const std::shared_ptr<Job> j = job(id);
    if (j && j->state == Job::Queued) launch(j);
}

void JobManager::startQueued() {
    for (const auto& j : jobs_) {
        if (runningCount() >= maxRunning_) return;
        if (j->state == Job::Queued) launch(j);
    }
}

void JobManager::stop(int id) {
    const std::shared_ptr<Job> j = job(id);
    if (!j) return;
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
            if (pid <= 0) {
                run->process->kill();
                continue;
            }
            // The job's programs share one process group (its first process leads it): a history
            // match's simulator runs end with the engine.
            const pid_t group = static_cast<pid_t>(pid);
            ::kill(-group, SIGTERM);
            // Whatever of the group is left two seconds later (a child that outlived its leader too)
            // is killed.
            QTimer::singleShot(2000, this, [group] {
                if (::kill(-group, 0) == 0) ::kill(-group, SIGKILL);
            });
        }
}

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

void JobManager::launch(const std::shared_ptr<Job>& job) {
    auto run = std::make_unique<Running>();
    run->job = job;
    auto* process = new QProcess(this);
    run->process = process;

    QProcessEnvironment env = studioEnvironment();
    if (job->threads > 0) env.insert("OMP_NUM_THREADS", QString::number(job->threads));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (!job->folder.isEmpty()) {
        QDir().mkpath(job->folder);
        process->setWorkingDirectory(job->folder);
    }
    run->log.setFileName(logPath(*job));
    if (!run->log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        run->logFailed = true;
        job->output += "zanstudio: cannot write the log file " + run->log.fileName() + "\n";
    }

    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        for (auto& r : running_)
            if (r->process == process) collect(*r);
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        for (auto& r : running_)
            if (r->process == process) {
                collect(*r);
                const int state = r->stopping                     ? Job::Stopped
                                  : status == QProcess::CrashExit ? Job::Failed
                                  : code == 0                     ? Job::Finished
                                                                  : Job::Failed;
                finish(process, state, status == QProcess::CrashExit && code == 0 ? -1 : code);
                return;
            }
    });
    connect(process, &QProcess::started, this, [job, process] { job->processId = process->processId(); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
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
        affinity.apply();
    });
    job->state = Job::Running;
    running_.push_back(std::move(run));
    notify();
    process->start(job->program, job->arguments);
}

void JobManager::collect(Running& run) {
    const QByteArray bytes = run.process->readAllStandardOutput();
    if (bytes.isEmpty()) return;
    const QString text = QString::fromLocal8Bit(bytes);
    run.job->output += text;
    if (run.job->kind == Job::HistoryMatch || run.job->kind == Job::Simulation) {
        // Progress is read from whole lines only: a chunk may end inside one.
        run.pending += text;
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
        if (run.log.write(bytes) != bytes.size() || !run.log.flush()) {
            run.logFailed = true;
            run.job->output += "\nzanstudio: cannot write the log file " + run.log.fileName() + "\n";
        }
    }
    notify();
}

void JobManager::finish(QProcess* process, int state, int exitCode) {
    const auto it = std::find_if(running_.begin(), running_.end(),
                                 [process](const auto& r) { return r->process == process; });
    if (it == running_.end()) return;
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
    process->deleteLater();
    notify();
    if (onEnded) onEnded(*job);
    startQueued();
}

void JobManager::notify() {
    if (onChange) onChange();
}

void readMatchProgress(Job& job, const QString& newOutput) {
    static const QRegularExpression stages(R"((\d+) stages\b)");
    static const QRegularExpression stage(R"(^stage (\d+):)", QRegularExpression::MultilineOption);
    static const QRegularExpression run(R"(^  run +\d+ .*?objective ([-+0-9.eEinfa]+))",
                                        QRegularExpression::MultilineOption);
    static const QRegularExpression failedRun(R"(^  run +\d+ )", QRegularExpression::MultilineOption);
    static const QRegularExpression best(R"(best objective so far ([-+0-9.eE]+))");
    if (job.stages == 0) {
        const QRegularExpressionMatch m = stages.match(newOutput);
        if (m.hasMatch()) job.stages = m.captured(1).toInt();
    }
    for (auto it = stage.globalMatch(newOutput); it.hasNext();) job.stage = it.next().captured(1).toInt();
    for (auto it = failedRun.globalMatch(newOutput); it.hasNext(); it.next()) ++job.runs;
    auto better = [&job](const QString& text) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (ok && v >= 0 && (job.bestObjective < 0 || v < job.bestObjective)) job.bestObjective = v;
    };
    for (auto it = run.globalMatch(newOutput); it.hasNext();) better(it.next().captured(1));
    for (auto it = best.globalMatch(newOutput); it.hasNext();) better(it.next().captured(1));
}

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

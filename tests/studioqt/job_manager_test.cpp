// The hub's job manager: ids and queue order, status texts, real zansim runs (a good deck, a bad
// one, a path with a blank and an apostrophe), a missing program, and the engine's progress lines.
#include <csignal>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "studio_test_waits.hpp"
#include "studioqt/job_manager.hpp"
#include "studioqt/launcher_window.hpp"

using studio::Job;
using studio::JobManager;

namespace {

bool waitEnded(JobManager& manager, int id, int msecs = 240000) {
    return QTest::qWaitFor([&] { return !manager.job(id)->inProgress(); }, msecs);
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush();
}

Job sleeper(const QString& folder, const QString& seconds) {
    Job job;
    job.kind = Job::Script;
    job.title = "sleep";
    job.folder = folder;
    job.program = "/bin/sleep";
    job.arguments = {seconds};
    return job;
}

}  // namespace

class JobManagerTest : public QObject {
    Q_OBJECT

  private slots:
    void statusTexts() {
        struct Case {
            int kind, state, exitCode, stage, stages, runs;
            double best, progress, end;
            const char* text;
        };
        const Case cases[] = {
            {Job::Simulation, Job::Queued, 0, 0, 0, 0, -1, 0, 0, "Queued"},
            {Job::Simulation, Job::Running, 0, 0, 0, 0, -1, 0, 0, "Running"},
            {Job::Simulation, Job::Running, 0, 0, 0, 0, -1, 25, 100, "Running 25 %"},
            {Job::HistoryMatch, Job::Running, 0, 2, 3, 17, -1, 0, 0, "Running stage 2/3, 17 runs"},
            {Job::HistoryMatch, Job::Running, 0, 1, 2, 5, 0.123456, 0, 0,
             "Running stage 1/2, 5 runs, best 0.1235"},
            {Job::HistoryMatch, Job::Running, 0, 1, 2, 5, 0, 0, 0, "Running stage 1/2, 5 runs, best 0"},
            {Job::Simulation, Job::Finished, 0, 0, 0, 0, -1, 0, 0, "Finished"},
            {Job::Simulation, Job::Failed, 2, 0, 0, 0, -1, 0, 0, "Failed (2)"},
            {Job::Simulation, Job::Stopped, 9, 0, 0, 0, -1, 0, 0, "Stopped"},
        };
        for (const Case& c : cases) {
            Job job;
            job.kind = c.kind;
            job.state = c.state;
            job.exitCode = c.exitCode;
            job.stage = c.stage;
            job.stages = c.stages;
            job.runs = c.runs;
            job.bestObjective = c.best;
            job.progress = c.progress;
            job.progressEnd = c.end;
            QCOMPARE(job.statusText(), QString(c.text));
        }
    }

    void logPaths() {
        Job match;
        match.kind = Job::HistoryMatch;
        match.folder = "/work/study";
        match.file = "/work/study.hmc";
        QCOMPARE(JobManager::logPath(match), QString("/work/study/zanmatch.log"));
        Job sim;
        sim.folder = "/runs";
        sim.file = "/decks/spe1.dat";
        QCOMPARE(JobManager::logPath(sim), QString("/runs/spe1.log"));
        sim.file.clear();
        sim.id = 7;
        QCOMPARE(JobManager::logPath(sim), QString("/runs/job7.log"));
    }

    // Ids grow from 1; queued jobs start in order within the limit; start() ignores the limit.
    void queueAndLimit() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        JobManager manager;
        int changes = 0;
        manager.onChange = [&changes] { ++changes; };
        const int a = manager.submit(sleeper(dir.path(), "0.3"), false);
        const int b = manager.submit(sleeper(dir.path(), "0.3"), true);
        const int c = manager.submit(sleeper(dir.path(), "30"), false);
        QCOMPARE(a, 1);
        QCOMPARE(b, 2);
        QCOMPARE(c, 3);
        QVERIFY(changes >= 3);
        QVERIFY(manager.job(a)->created.isValid());
        QCOMPARE(manager.job(a)->state, int(Job::Running));
        QCOMPARE(manager.job(b)->state, int(Job::Queued));
        QCOMPARE(manager.job(c)->state, int(Job::Queued));
        QVERIFY(manager.job(99) == nullptr);

        manager.start(c);  // beyond the limit of one
        QCOMPARE(manager.job(c)->state, int(Job::Running));
        QCOMPARE(manager.runningCount(), 2);
        manager.start(c);  // not Queued: nothing happens
        QCOMPARE(manager.runningCount(), 2);

        manager.stop(c);
        QVERIFY(waitEnded(manager, c, kWaitMs));
        QCOMPARE(manager.job(c)->statusText(), QString("Stopped"));
        // b starts once a has ended and the limit leaves room.
        QVERIFY(waitEnded(manager, a));
        QCOMPARE(manager.job(a)->state, int(Job::Finished));
        QVERIFY(waitEnded(manager, b, kWaitMs));
        QCOMPARE(manager.job(b)->state, int(Job::Finished));
        QVERIFY(manager.job(b)->ended >= manager.job(a)->ended);
    }

    // Stop ends the whole process group of a job: a program that has started a child of its own
    // (as the history-match engine starts its simulator runs) goes with it.
    void stopEndsTheChildrenToo() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        JobManager manager;
        Job job = sleeper(dir.path(), "600");
        job.program = "/bin/sh";
        job.arguments = {"-c", "sleep 600 & echo child $!; wait"};
        const int id = manager.submit(job, true);
        QTRY_VERIFY_WITH_TIMEOUT(manager.job(id)->output.contains("\n"), kWaitMs);
        const QString line = manager.job(id)->output.section('\n', 0, 0);
        QVERIFY2(line.startsWith("child "), qPrintable(line));
        const pid_t child = static_cast<pid_t>(line.mid(6).toLongLong());
        QVERIFY(child > 0 && ::kill(child, 0) == 0);
        manager.stop(id);
        QVERIFY(waitEnded(manager, id, kWaitMs));
        QCOMPARE(manager.job(id)->statusText(), QString("Stopped"));
        // The child is gone (or a zombie waiting for a parent that is not this test).
        QTRY_VERIFY_WITH_TIMEOUT(::kill(child, 0) != 0 ||
                                     !QFileInfo::exists(QString("/proc/%1/cmdline").arg(child)) ||
                                     readAll(QString("/proc/%1/stat").arg(child)).contains(") Z "),
                                 kWaitMs);
    }

    void missingProgramFails() {
        QTemporaryDir dir;
        JobManager manager;
        std::vector<int> ended;
        manager.onEnded = [&ended](const Job& job) { ended.push_back(job.id); };
        Job job = sleeper(dir.path(), "1");
        job.program = dir.filePath("no-such-program");
        const int id = manager.submit(job, true);
        QVERIFY(waitEnded(manager, id, kWaitMs));
        QCOMPARE(manager.job(id)->statusText(), QString("Failed (-1)"));
        QVERIFY(manager.job(id)->output.contains("cannot start " + job.program));
        QCOMPARE(ended, std::vector<int>{id});
    }

    // Real simulator runs: the log holds the output, the environment carries the threads.
    void zansimRuns() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString odd = dir.filePath("my deck's folder");
        QVERIFY(QDir().mkpath(odd));
        const QString spe1 = QStringLiteral(ZAN_SOURCE_DIR) + "/examples/spe1/spe1.dat";
        QVERIFY(QFile::copy(spe1, odd + "/spe 1's case.dat"));
        const QByteArray bad =
            "*TITLE1 'bad'\n*INUNIT *FIELD\n*GRID *CART 2 2 1\n*DI *CON 100\n*NOSUCHKEYWORD 3\n";
        QVERIFY(writeFile(dir.filePath("bad.dat"), bad));

        JobManager manager;
        manager.setMaxRunning(2);
        Job good = studio::simulationJob(odd + "/spe 1's case.dat", odd, 1, {"--tend", "30"});
        good.program = QStringLiteral(ZANSIM_PATH);
        Job wrong = studio::simulationJob(dir.filePath("bad.dat"), dir.filePath("out"), 0, {});
        wrong.program = QStringLiteral(ZANSIM_PATH);
        QCOMPARE(wrong.folder, dir.filePath("out"));
        const int g = manager.submit(good, true);
        const int w = manager.submit(wrong, true);
        QVERIFY(waitEnded(manager, g));
        QVERIFY(waitEnded(manager, w));

        const Job& ran = *manager.job(g);
        QVERIFY2(ran.state == Job::Finished, qPrintable(ran.output));
        QCOMPARE(readAll(JobManager::logPath(ran)), ran.output);
        QVERIFY(QFileInfo::exists(studio::simulationResults(ran)));
        QCOMPARE(ran.progressEnd, 30.0);  // --tend 30: the run's progress reached its end
        QCOMPARE(ran.progress, 30.0);

        const Job& failed = *manager.job(w);
        QCOMPARE(failed.statusText(), QString("Failed (2)"));
        const QString log = readAll(JobManager::logPath(failed));
        QVERIFY2(log.contains("ERROR: " + dir.filePath("bad.dat") + ":5:"), qPrintable(log));
    }

    void matchProgress() {
        Job job;
        job.kind = Job::HistoryMatch;
        studio::readMatchProgress(job,
                                  "Zan Match | study\n  3 parameters, 2 matched series, 40 observations, "
                                  "2 stages, 4 parallel\n\nstage 1: BASE\n"
                                  "  run     1  BASE     objective 12.5          (0.4 s)\n");
        QCOMPARE(job.stages, 2);
        QCOMPARE(job.stage, 1);
        QCOMPARE(job.runs, 1);
        QCOMPARE(job.bestObjective, 12.5);
        studio::readMatchProgress(job,
                                  "\nstage 2: LHS\n  run     2  LHS      objective 3.25   (0.4 s)\n"
                                  "  run     3  LHS      failed: simulator error  (0.1 s)\n"
                                  "  run     4  LHS      objective 7          (0.4 s)\n");
        QCOMPARE(job.stage, 2);
        QCOMPARE(job.runs, 4);
        QCOMPARE(job.bestObjective, 3.25);
        QCOMPARE(job.statusText(), QString("Queued"));
        job.state = Job::Running;
        QCOMPARE(job.statusText(), QString("Running stage 2/2, 4 runs, best 3.25"));
    }

    void simulationProgress() {
        Job job;
        job.state = Job::Running;
        studio::readSimulationProgress(job, "Zan Suite | SPE1 | grid 10x10x3\n[schedule] end 40 d\n");
        QCOMPARE(job.statusText(), QString("Running 0 %"));
        studio::readSimulationProgress(
            job, "  t =     10.000 d  steps 11  newton 37\n  t =     30.000 d  steps 12\n");
        QCOMPARE(job.statusText(), QString("Running 75 %"));
    }

    void runtimeFolders() {
        const QStringList dirs = studio::runtimeDirs();
        QVERIFY(!dirs.isEmpty());
        QCOMPARE(dirs.last(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
        QVERIFY(studio::studioEnvironment().value("PATH").startsWith(dirs.join(QDir::listSeparator())));
    }
};

QTEST_MAIN(JobManagerTest)
#include "job_manager_test.moc"

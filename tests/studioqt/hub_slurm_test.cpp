// The hub's runs through a real Slurm cluster (scripts/slurm-local.sh, started by ctest's fixture):
// a run chosen for Slurm in the "Run simulation" dialog is submitted with sbatch, shows the
// scheduler's states in the job list and finishes with its output in the run folder; Stop cancels a
// running one with scancel. Without a cluster the program exits 77 (skipped); under CI=true, 1.
#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "studioqt/hm_window.hpp"
#include "studioqt/job_manager.hpp"
#include "studioqt/launcher_window.hpp"

using studio::Job;
using studio::LauncherWindow;

namespace {

// The cluster's environment file ("export NAME='VALUE'" lines) put into this process.
bool clusterEnvironment() {
    QFile file(qEnvironmentVariable("ZAN_SLURM_ENV"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        if (!raw.startsWith("export ")) continue;
        const qsizetype equals = raw.indexOf('=');
        if (equals < 0) continue;
        QByteArray value = raw.mid(equals + 1);
        if (value.size() >= 2 && value.startsWith('\'') && value.endsWith('\''))
            value = value.mid(1, value.size() - 2);
        qputenv(raw.mid(7, equals - 7).constData(), value);
    }
    return qEnvironmentVariableIsSet("SLURM_CONF");
}

QString writeFile(const QString& path, const QByteArray& text, bool executable = false) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    if (executable) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString run(const QStringList& args) {
    QProcess p;
    p.start(args.front(), args.mid(1));
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

}  // namespace

class HubSlurmTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    LauncherWindow* hub_ = nullptr;
    QStringList seen_;  // every status text the job list showed, in order, each once
    QString offered_;   // the queue and sbatch options the last dialog opened with
    QTimer watch_;

    // The stand-in simulator: its arguments one a line, zansim's progress lines, a pause, results.
    QString simulator(const QByteArray& pause) {
        return writeFile(
            dir_.filePath("sim.sh"),
            "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$(dirname \"$3\")/args.txt\"\n"
            "echo '[schedule] end 10 d'\necho '  t = 5 d'\nsleep " +
                pause + "\necho '  t = 10 d'\n: > \"$3.sres.h5\"\n",
            true);
    }

    // The run dialog filled for Slurm and confirmed, as a user does.
    int submitFromDialog(const QString& deck, const QString& options, const QString& shot) {
        bool done = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->windowTitle() != "Run simulation" || done) return;
            done = true;
            offered_ = dialog->findChild<QComboBox*>("queue")->currentText() + " " +
                       dialog->findChild<QLineEdit*>("queueSbatch")->text();
            dialog->findChild<QComboBox*>("queue")->setCurrentIndex(1);
            dialog->findChild<QLineEdit*>("queueSbatch")->clear();
            dialog->findChild<QDoubleSpinBox*>("queuePoll")->setValue(0.2);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("queueSbatch"), options);
            if (!shot.isEmpty()) dialog->grab().save(shot);
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == "Run") QTimer::singleShot(0, b, &QPushButton::click);
        });
        driver.start();
        const std::size_t before = hub_->jobManager().jobs().size();
        hub_->runDeck(deck);
        driver.stop();
        if (hub_->jobManager().jobs().size() != before + 1) return 0;
        return hub_->jobManager().jobs().back()->id;
    }

  private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName("ZanSuiteTest");
        QCoreApplication::setApplicationName("hub_slurm_test");
        QSettings().remove("runDialog");
        hub_ = new LauncherWindow;
        hub_->show();
        QVERIFY(QTest::qWaitForWindowExposed(hub_));
        watch_.setInterval(10);
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            QTableWidget* table = hub_->jobTable();
            for (int r = 0; r < table->rowCount(); ++r)
                if (QTableWidgetItem* item = table->item(r, 2); item && !seen_.contains(item->text()))
                    seen_ << item->text();
        });
        watch_.start();
    }
    void cleanupTestCase() { delete hub_; }

    // The run goes through sbatch: the scheduler's states show in the job list, the arguments reach
    // the simulator word for word, its output is the log in the run folder.
    void runFromTheDialogFinishes() {
        QSettings().setValue("tools/zansim", simulator("2"));
        QVERIFY(QDir().mkpath(dir_.filePath("out dir")));
        const QString deck = writeFile(dir_.filePath("out dir/case $one.dat"), "-- a deck\n");
        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        const int id = submitFromDialog(deck, "--comment=\"zan studio\"",
                                        shots.isEmpty() ? QString() : shots + "/studio-run-dialog-slurm.png");
        QVERIFY(id > 0);
        QCOMPARE(offered_, QString("This machine "));
        const std::shared_ptr<Job> job = hub_->jobManager().job(id);
        QVERIFY(job->slurm);
        QTRY_VERIFY_WITH_TIMEOUT(!job->inProgress(), 120000);
        QVERIFY2(job->state == Job::Finished, qPrintable(job->statusText() + "\n" + job->output));
        const QString slurmId = job->slurmJobId;
        QVERIFY(!slurmId.isEmpty());
        QCOMPARE(job->statusText(), "Finished: Slurm job " + slurmId + " COMPLETED");
        // The progress the run printed, with the scheduler's state and run time.
        const QString running = "Running 50 %: Slurm job " + slurmId + ", 0:0";
        QVERIFY2(
            std::any_of(seen_.begin(), seen_.end(), [&](const QString& t) { return t.startsWith(running); }),
            qPrintable(seen_.join(" | ")));
        QCOMPARE(job->progressEnd, 10.0);
        const QString folder = dir_.filePath("out dir");
        QCOMPARE(readFile(folder + "/args.txt"),
                 ("[" + deck + "]\n[--out]\n[" + folder + "/case $one]\n[--threads]\n[" +
                  QString::number(job->threads) + "]\n")
                     .toUtf8());
        QVERIFY(QFile::exists(folder + "/case $one.sres.h5"));
        QVERIFY(readFile(folder + "/case $one.log").contains("[schedule] end 10 d"));
        QVERIFY(run({"scontrol", "show", "job", slurmId}).contains("Comment=zan studio"));
        QVERIFY(!hub_->jobTable()->item(hub_->jobTable()->rowCount() - 1, 2)->text().isEmpty());
    }

    // Stop of a running Slurm job is scancel by its id: the job leaves the queue as CANCELLED.
    void stopCancelsTheJob() {
        QSettings().setValue("tools/zansim", simulator("600"));
        QVERIFY(QDir().mkpath(dir_.filePath("long")));
        const QString deck = writeFile(dir_.filePath("long/long.dat"), "-- a deck\n");
        // Held at submission: the job list shows it pending with the scheduler's reason. The dialog
        // offers the last run's queue.
        const int id = submitFromDialog(deck, "--hold", QString());
        QVERIFY(id > 0);
        QCOMPARE(offered_, QString("Slurm cluster '--comment=zan studio'"));
        const std::shared_ptr<Job> job = hub_->jobManager().job(id);
        QTRY_VERIFY_WITH_TIMEOUT(job->schedulerState == "PENDING", 120000);
        const QString slurmId = job->slurmJobId;
        QCOMPARE(job->statusText(), "Pending: Slurm job " + slurmId + " (JobHeldUser)");
        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        if (!shots.isEmpty()) QVERIFY(hub_->grab().save(shots + "/studio-hub-slurm-pending.png"));
        run({"scontrol", "release", slurmId});
        QTRY_VERIFY_WITH_TIMEOUT(job->schedulerState == "RUNNING", 120000);
        if (!shots.isEmpty()) QVERIFY(hub_->grab().save(shots + "/studio-hub-slurm-running.png"));
        QVERIFY(run({"squeue", "--me", "-h", "-o", "%i"}).split('\n').contains(slurmId));
        QTableWidget* table = hub_->jobTable();
        table->selectRow(table->rowCount() - 1);
        QPushButton* stop = nullptr;
        for (QPushButton* b : hub_->findChildren<QPushButton*>())
            if (b->text() == "Stop") stop = b;
        QVERIFY(stop && stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!job->inProgress(), 120000);
        QCOMPARE(job->state, int(Job::Stopped));
        QVERIFY2(job->statusText().startsWith("Stopped: Slurm job " + slurmId + " CANCELLED"),
                 qPrintable(job->statusText()));
        QVERIFY(!run({"squeue", "--me", "-h", "-o", "%i"}).split('\n').contains(slurmId));
        QVERIFY(run({"scontrol", "show", "job", slurmId}).contains("JobState=CANCELLED"));
        QVERIFY(!QFile::exists(dir_.filePath("long/long.sres.h5")));
    }

    // A study run from the window with *QUEUE SLURM is one job of the hub whose members are the
    // engine's Slurm jobs: the list counts them from the run folders, and Stop ends the engine,
    // which cancels them.
    void studyThroughSlurmStopsWithItsMembers() {
        QSettings().setValue("tools/zanmatch", ZAN_MATCH_PROGRAM);
        const QString folder = dir_.filePath("study");
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + "/case.dat", "VALUE <<v>>\n");
        writeFile(folder + "/obs.csv", "TIME_DAYS,QO\n10,5\n20,5\n");
        const QString sleeper = writeFile(folder + "/sleeper.sh", "#!/bin/sh\nexec sleep 600\n", true);
        const QString study = writeFile(
            folder + "/t.hmc", "*TEMPLATE case.dat\n*SIMULATOR '" + sleeper.toUtf8() +
                                   "'\n*PARALLEL 2\n*PARAM v *RANGE 4 6\n*MATCH QO *SIGMA 0.2\n"
                                   "*OBSERVED obs.csv\n*QUEUE *SLURM *POLL 0.2\n*STAGE *LHS *RUNS 2\n");
        studio::HistoryMatchWindow* window = hub_->openHistoryMatch(study);
        window->quiet = true;
        window->runStudy();
        QVERIFY(window->jobId > 0);
        const std::shared_ptr<Job> job = hub_->jobManager().job(window->jobId);
        QVERIFY(job->slurm);
        // The base run comes first, alone: one member in the cluster's queue, running.
        QTRY_VERIFY2_WITH_TIMEOUT(job->membersRunning == 1,
                                  qPrintable(job->statusText() + "\n" + job->output), 120000);
        QVERIFY2(job->statusText().contains(", in Slurm 1 running, 0 pending"),
                 qPrintable(job->statusText()));
        const QString record = QString::fromUtf8(readFile(folder + "/t_hm/runs/R00001/record.txt"));
        const qsizetype at = record.indexOf("\njob ");
        QVERIFY2(at > 0, qPrintable(record));
        const QStringList members = {record.mid(at + 5).trimmed()};
        const QString queued = run({"squeue", "--me", "-h", "-o", "%i"});
        for (const QString& id : members) QVERIFY2(queued.split('\n').contains(id), qPrintable(queued));
        hub_->jobManager().stop(job->id);
        QTRY_VERIFY_WITH_TIMEOUT(!job->inProgress(), 60000);
        QCOMPARE(job->state, int(Job::Stopped));
        for (const QString& id : members)
            QTRY_VERIFY_WITH_TIMEOUT(!run({"squeue", "--me", "-h", "-o", "%i"}).split('\n').contains(id),
                                     60000);
        for (const QString& id : members)
            QVERIFY(run({"scontrol", "show", "job", id}).contains("JobState=CANCELLED"));
        window->close();
    }
};

int main(int argc, char** argv) {
    if (!clusterEnvironment()) {
        if (qEnvironmentVariable("CI") == "true") {
            std::fprintf(stderr,
                         "no Slurm cluster (ZAN_SLURM_ENV): under CI=true the slurm tests must run\n");
            return 1;
        }
        std::printf("no Slurm cluster here (scripts/slurm-local.sh could not start one): skipped\n");
        return 77;
    }
    QApplication app(argc, argv);
    HubSlurmTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "hub_slurm_test.moc"

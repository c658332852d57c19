// The hub's job list driven by mouse: a finished zansim run opens its log in the hub's log window,
// its results folder and its results report, which zanview writes on first use as a job of its own.
#include <cerrno>
#include <csignal>
#include <vector>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "studio_test_waits.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/job_manager.hpp"
#include "studioqt/launcher_window.hpp"

using studio::Job;
using studio::LauncherWindow;

namespace {

QPushButton* button(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

void clickRow(QTableWidget* table, int row) {
    QTableWidgetItem* item = table->item(row, 1);
    QVERIFY(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
}

// The first visible top-level widget of type T with this window title, else null.
template <typename T>
T* shownWindow(const QString& title) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<T*>(top); w && w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// True while a process with this id exists (a zombie that nobody reaps counts as gone).
bool processAlive(qint64 pid) {
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    QFile status(QString("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = status.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

}  // namespace

class HubJobsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName("ZanSuiteTests");
        QSettings().setValue("tools/zanview", ZANVIEW_PATH);
    }

    void finishedRunOpensLogFolderAndReport() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString deck = dir.filePath("spe1.dat");
        QVERIFY(QFile::copy(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat", deck));
        LauncherWindow hub;
        QStringList opened;
        hub.openUrl = [&opened](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        QPushButton* log = button(&hub, "Log");
        QPushButton* folder = button(&hub, "Results folder");
        QPushButton* report = button(&hub, "Report");
        QVERIFY(log && folder && report);
        QVERIFY(!log->isEnabled() && !folder->isEnabled() && !report->isEnabled());

        Job job = studio::simulationJob(deck, dir.path(), 1, {"--tend", "60"});
        job.program = ZANSIM_PATH;
        const int id = hub.jobManager().submit(job, true);
        QTRY_VERIFY_WITH_TIMEOUT(!hub.jobManager().job(id)->inProgress(), 240000);
        QCOMPARE(hub.jobManager().job(id)->statusText(), QString("Finished"));

        clickRow(hub.jobTable(), 0);
        QVERIFY(log->isEnabled() && folder->isEnabled() && report->isEnabled());
        QTest::mouseClick(log, Qt::LeftButton);
        QVERIFY(hub.logView() && hub.logView()->isVisible());
        QVERIFY(hub.logView()->toPlainText().contains("Zan Suite |"));
        QCOMPARE(hub.logView()->windowTitle(), QString("Log of job 1: spe1"));
        QTest::mouseClick(folder, Qt::LeftButton);
        QCOMPARE(opened, QStringList{QDir::cleanPath(dir.path())});

        // The first Report runs zanview's quick report as a job, then opens it.
        QTest::mouseClick(report, Qt::LeftButton);
        QCOMPARE(int(hub.jobManager().jobs().size()), 2);
        const auto made = hub.jobManager().jobs().back();
        QCOMPARE(made->kind, int(Job::Report));
        QCOMPARE(made->arguments.value(0), QString("quick"));
        QTRY_VERIFY_WITH_TIMEOUT(!made->inProgress(), 240000);
        QVERIFY2(made->state == Job::Finished, qPrintable(made->output));
        const QString html = dir.filePath("spe1_report/report.html");
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, kWaitMs);
        QCOMPARE(opened.back(), html);
        QVERIFY(QFileInfo(html).size() > 0);
        // A report newer than its results opens at once.
        clickRow(hub.jobTable(), 0);
        QTest::mouseClick(report, Qt::LeftButton);
        QCOMPARE(int(hub.jobManager().jobs().size()), 2);
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened.back(), html);
        // Results that are not there: said so, no job, nothing opened.
        hub.openResultsReport(dir.filePath("missing.sres.h5"));
        QVERIFY2(hub.lastMessage.startsWith("No results file "), qPrintable(hub.lastMessage));
        QCOMPARE(int(hub.jobManager().jobs().size()), 2);
        QCOMPARE(opened.size(), 3);

        // The history-match window's "Best results" opens the report of its best case the same way.
        const QString best = dir.filePath("study_hm/best");
        QVERIFY(QDir().mkpath(best));
        QVERIFY(QFile::copy(dir.filePath("spe1.sres.h5"), best + "/case.sres.h5"));
        studio::HistoryMatchWindow* match = hub.openHistoryMatch(QString());
        match->workFolderEdit->setText(dir.filePath("study_hm"));
        QAction* bestResults = nullptr;
        for (QAction* a : match->findChildren<QAction*>())
            if (a->text() == "Best results") bestResults = a;
        QVERIFY(bestResults);
        bestResults->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 4, 240000);
        QCOMPARE(opened.back(), best + "/case_report/report.html");

        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        if (!shots.isEmpty()) {
            clickRow(hub.jobTable(), 0);
            QVERIFY(waitForPaint(&hub));
            hub.grab().save(shots + "/hub-job-actions.png");
            hub.logView()->grab().save(shots + "/hub-job-log.png");
        }
        hub.logView()->close();
    }

    // A report job of the first run reads spe1.sres.h5: a second run of spe1 into the same folder
    // would write over it. The run dialog says which job uses the results and submits nothing; the
    // job manager refuses the job too; another folder runs.
    void secondRunIntoAFolderInUseIsRefused() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString deck = dir.filePath("spe1.dat");
        QVERIFY(QFile::copy(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat", deck));
        LauncherWindow hub;
        hub.show();
        Job report;
        report.kind = Job::Report;
        report.title = "spe1_report";
        report.file = dir.filePath("spe1.sres.h5");
        report.folder = dir.path();
        report.program = ZANVIEW_PATH;
        report.arguments = {"quick", report.file, dir.filePath("spe1_report")};
        const int reading = hub.jobManager().submit(report, false);
        QCOMPARE(reading, 1);
        QCOMPARE(hub.jobManager().job(reading)->state, int(Job::Queued));

        QString warning;
        bool clicked = false, cancelled = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (auto* box = shownWindow<QMessageBox>("Output folder in use")) {
                warning = box->text();
                const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
                if (!shots.isEmpty()) box->grab().save(shots + "/studio-output-folder-in-use.png");
                box->accept();
                return;
            }
            QDialog* dialog = shownWindow<QDialog>("Run simulation");
            if (!dialog) return;
            // Clicked from the event loop: a box shown by the click runs a loop of its own.
            if (!clicked) {
                if (QPushButton* run = button(dialog, "Run")) {
                    clicked = true;
                    QTimer::singleShot(0, run, &QPushButton::click);
                }
            } else if (!warning.isEmpty() && !cancelled) {
                cancelled = true;
                dialog->reject();
            }
        });
        driver.start();
        hub.runDeck(deck);
        driver.stop();
        QVERIFY2(warning.contains("Job 1 (spe1_report, Queued)"), qPrintable(warning));
        QVERIFY(warning.contains(QDir::toNativeSeparators(dir.filePath("spe1"))));
        QCOMPARE(int(hub.jobManager().jobs().size()), 1);

        Job second = studio::simulationJob(deck, dir.path(), 1, {"--tend", "1"});
        second.program = ZANSIM_PATH;
        QCOMPARE(hub.jobManager().submit(second, false), 0);
        QVERIFY2(hub.jobManager().lastRefusal.startsWith("Job 1 (spe1_report, Queued) is queued to use"),
                 qPrintable(hub.jobManager().lastRefusal));
        // A run of another deck, or into another folder, writes nothing the report reads.
        QVERIFY(QFile::copy(deck, dir.filePath("spe10.dat")));
        Job other = studio::simulationJob(dir.filePath("spe10.dat"), dir.path(), 1, {"--tend", "1"});
        QVERIFY(hub.jobManager().submit(other, false) > 0);
        Job elsewhere = studio::simulationJob(deck, dir.filePath("again"), 1, {"--tend", "1"});
        QVERIFY(hub.jobManager().submit(elsewhere, false) > 0);
        // Once the report job has ended, the folder is free again.
        hub.jobManager().stop(reading);
        hub.jobManager().stop(2);
        hub.jobManager().stop(3);
        QCOMPARE(hub.jobManager().job(reading)->statusText(), QString("Stopped"));
        QVERIFY(hub.jobManager().submit(second, false) > 0);
    }

    // The job list shows its rows without scrolling: with kJobRowsShown jobs in a hub at its
    // opening size, every row lies inside the list's view and the list has nothing to scroll.
    void jobListShowsItsRows() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        LauncherWindow hub;
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        const QString deck = ZAN_SOURCE_DIR "/examples/spe1/spe1.dat";
        std::vector<int> queued;
        for (int i = 0; i < LauncherWindow::kJobRowsShown; ++i) {
            Job job = studio::simulationJob(deck, dir.filePath(QString("run%1").arg(i)), 1, {});
            job.program = ZANSIM_PATH;
            queued.push_back(hub.jobManager().submit(job, false));
            QVERIFY(queued.back() > 0);
        }
        QTableWidget* table = hub.jobTable();
        QVERIFY(waitForPaint(table->viewport()));  // the rows laid out and drawn
        QCOMPARE(table->rowCount(), LauncherWindow::kJobRowsShown);
        QCOMPARE(table->verticalScrollBar()->maximum(), 0);
        for (int r = 0; r < table->rowCount(); ++r)
            QVERIFY2(table->viewport()->rect().contains(table->visualItemRect(table->item(r, 1))),
                     qPrintable(QString("row %1 is outside the list's view").arg(r)));
        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        if (!shots.isEmpty()) QVERIFY(hub.grab().save(shots + "/i108-studio2-job-list.png"));
        for (int id : queued) hub.jobManager().stop(id);
    }

    // Stop in the job list: a queued job is withdrawn at once; a running zansim ends with every
    // process of its group and the job reads "Stopped".
    void stopEndsARunningSimulation() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString deck = ZAN_SOURCE_DIR "/examples/spe9/spe9.dat";
        LauncherWindow hub;
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        QPushButton* stop = button(&hub, "Stop");
        QVERIFY(stop);
        QVERIFY(!stop->isEnabled());

        Job run = studio::simulationJob(deck, dir.path(), 1, {});
        run.program = ZANSIM_PATH;
        const int running = hub.jobManager().submit(run, false);
        hub.jobManager().start(running);
        Job waiting = studio::simulationJob(deck, dir.filePath("later"), 1, {});
        waiting.program = ZANSIM_PATH;
        const int queued = hub.jobManager().submit(waiting, false);
        const auto job = hub.jobManager().job(running);
        QTRY_VERIFY_WITH_TIMEOUT(job->output.contains("t = ") || !job->inProgress(), 120000);
        QVERIFY2(job->inProgress(), qPrintable(job->output));
        const qint64 pid = job->processId;
        QVERIFY(processAlive(pid));
        // The job's programs share a process group of their own, led by its first process.
        QCOMPARE(qint64(::getpgid(static_cast<pid_t>(pid))), pid);

        clickRow(hub.jobTable(), 1);
        QVERIFY(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(hub.jobManager().job(queued)->statusText(), QString("Stopped"));
        QCOMPARE(hub.jobTable()->item(1, 2)->text(), QString("Stopped"));

        clickRow(hub.jobTable(), 0);
        QVERIFY(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!job->inProgress(), kWaitMs);
        QCOMPARE(job->statusText(), QString("Stopped"));
        QCOMPARE(hub.jobTable()->item(0, 2)->text(), QString("Stopped"));
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), kWaitMs);
        QVERIFY(::kill(-static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        QVERIFY(!stop->isEnabled());
        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        if (!shots.isEmpty()) hub.grab().save(shots + "/studio-job-list-stopped.png");
    }
};

QTEST_MAIN(HubJobsTest)
#include "hub_jobs_test.moc"

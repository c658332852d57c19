// The hub's job list driven by mouse: a finished zansim run opens its log in the hub's log window,
// its results folder and its results report, which zanview writes on first use as a job of its own.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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
        QTRY_COMPARE(opened.size(), 2);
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
            QTest::qWait(100);
            hub.grab().save(shots + "/hub-job-actions.png");
            hub.logView()->grab().save(shots + "/hub-job-log.png");
        }
        hub.logView()->close();
    }
};

QTEST_MAIN(HubJobsTest)
#include "hub_jobs_test.moc"

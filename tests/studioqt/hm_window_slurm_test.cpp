// The history-match window's queue: a study that runs its members through Slurm keeps its *QUEUE
// record and every item of it when it is opened and saved, the form writes what it shows, and an
// sbatch option with an open quote is refused, not cut.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "hm/control_file.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/queue_form.hpp"

using studio::HistoryMatchWindow;

namespace {

QString writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

zan::hm::QueueSettings queueOf(const QString& study) {
    return zan::hm::readControlFile(study.toStdString(), false).queue;
}

}  // namespace

class HmWindowSlurmTest : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

    static QByteArray studyBody() {
        return "*TEMPLATE deck.dat\n*OBSERVED obs.csv\n*PARAM KH *RANGE 10 100\n*MATCH 'WBHP:PROD' *SIGMA 5\n"
               "*STAGE *BASE\n";
    }

  private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        QCoreApplication::setOrganizationName("ZanSuiteTest");
        QCoreApplication::setApplicationName("hm_window_slurm_test");
    }

    // Saving a study from the studio once dropped *QUEUE: its members ran on the studio's machine.
    void slurmQueueSurvivesOpenAndSave() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeFile(dir.filePath("deck.dat"), "*POR *CON <<KH*0.001>>\n");
        writeFile(dir.filePath("obs.csv"), "TIME_DAYS,WBHP:PROD\n0,100\n30,90\n");
        const QString study = writeFile(
            dir.filePath("study.hmc"),
            studyBody() +
                "*QUEUE *SLURM *PARTITION 'big iron' *ACCOUNT geo *TIME 1:30:00 *MEMORY 4G *POLL 2.5\n"
                "  *RETRIES 7 *SBATCH '--qos=low' '--constraint=intel avx2' \"it's\" '*star' ''\n");
        const zan::hm::QueueSettings read = queueOf(study);
        QVERIFY(read.slurm);

        HistoryMatchWindow w(nullptr);
        w.quiet = true;
        QVERIFY(w.openStudy(study));
        QCOMPARE(w.queueForm->queueCombo->currentIndex(), 1);
        QVERIFY(w.queueForm->slurmBox->isEnabled());
        QCOMPARE(w.queueForm->partitionEdit->text(), QString("big iron"));
        QCOMPARE(w.queueForm->timeEdit->text(), QString("1:30:00"));
        QCOMPARE(w.queueForm->pollSpin->value(), 2.5);
        QVERIFY(!w.modified);
        const QString saved = dir.filePath("saved.hmc");
        QVERIFY2(w.writeStudyFile(saved), qPrintable(w.writeError()));
        const zan::hm::QueueSettings back = queueOf(saved);
        QVERIFY2(back.slurm, readFile(saved).constData());
        QCOMPARE(back.partition, read.partition);
        QCOMPARE(back.account, std::string("geo"));
        QCOMPARE(back.time, std::string("1:30:00"));
        QCOMPARE(back.memory, std::string("4G"));
        QCOMPARE(back.poll, 2.5);
        QCOMPARE(back.retries, 7);
        QCOMPARE(back.sbatchArgs,
                 (std::vector<std::string>{"--qos=low", "--constraint=intel avx2", "it's", "*star", ""}));

        // A study on this machine stays one: no *QUEUE is written, and none is read back.
        writeFile(study, studyBody() + "*QUEUE *LOCAL\n");
        QVERIFY(w.openStudy(study));
        QCOMPARE(w.queueForm->queueCombo->currentIndex(), 0);
        QVERIFY(!w.queueForm->slurmBox->isEnabled());
        QVERIFY(w.writeStudyFile(saved));
        QVERIFY(!readFile(saved).contains("*QUEUE"));
        QVERIFY(!queueOf(saved).slurm);
    }

    // The settings typed into the form are the ones the engine reads; an open quote in the sbatch
    // options refuses the save and leaves the file as it was.
    void typedSettingsReachTheControlFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeFile(dir.filePath("deck.dat"), "*POR *CON <<KH*0.001>>\n");
        HistoryMatchWindow w(nullptr);
        w.quiet = true;
        w.newStudy(dir.filePath("deck.dat"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        studio::QueueForm& q = *w.queueForm;
        QVERIFY(!q.slurmBox->isEnabled());
        q.queueCombo->setCurrentIndex(1);
        QVERIFY(w.modified);
        QVERIFY(q.slurmBox->isEnabled());
        QTest::keyClicks(q.partitionEdit, "short");
        QTest::keyClicks(q.accountEdit, "res-42");
        QTest::keyClicks(q.timeEdit, "20");
        QTest::keyClicks(q.memoryEdit, "2G");
        q.pollSpin->setValue(0.5);
        q.retriesSpin->setValue(0);
        QTest::keyClicks(q.sbatchEdit, "--exclusive --comment=\"two words\"");
        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        if (!shots.isEmpty()) QVERIFY(w.grab().save(shots + "/studio-hm-window-slurm.png"));
        const QString saved = dir.filePath("typed.hmc");
        QVERIFY2(w.writeStudyFile(saved), qPrintable(w.writeError()));
        const zan::hm::QueueSettings back = queueOf(saved);
        QVERIFY(back.slurm);
        QCOMPARE(back.partition, std::string("short"));
        QCOMPARE(back.account, std::string("res-42"));
        QCOMPARE(back.time, std::string("20"));
        QCOMPARE(back.memory, std::string("2G"));
        QCOMPARE(back.poll, 0.5);
        QCOMPARE(back.retries, 0);
        QCOMPARE(back.sbatchArgs, (std::vector<std::string>{"--exclusive", "--comment=two words"}));

        const QByteArray before = readFile(saved);
        q.sbatchEdit->setText("--comment='open");
        QVERIFY(!w.writeStudyFile(saved));
        QVERIFY2(w.writeError().contains("quote open"), qPrintable(w.writeError()));
        QCOMPARE(readFile(saved), before);
    }

    // Words typed in the sbatch field come back from their text as they were.
    void wordsRoundTrip() {
        const std::vector<QStringList> cases = {
            {}, {"--qos=low"}, {"two words", "it's", "say \"hi\""}, {"", "a'b\"c", "*"}, {"tab\tin"}};
        for (const QStringList& words : cases) {
            QStringList back;
            QVERIFY(studio::splitWords(studio::joinWords(words), back));
            QCOMPARE(back, words);
        }
        QStringList words;
        QVERIFY(studio::splitWords("  -a  'b c'd \"e'f\" ", words));
        QCOMPARE(words, (QStringList{"-a", "b cd", "e'f"}));
        QVERIFY(!studio::splitWords("--x='open", words));
    }
};

QTEST_MAIN(HmWindowSlurmTest)
#include "hm_window_slurm_test.moc"

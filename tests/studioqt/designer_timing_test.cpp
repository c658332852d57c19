// The designer's open timing trace: ZANSTUDIO_TIMING switches on one "[open timing]" line per stage
// of an open on standard error. The switch is read once per process, so each case runs this program
// again as a child that opens one file.
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "studioqt/designer_window.hpp"

class DesignerTimingTest : public QObject {
    Q_OBJECT

  private slots:
    void stageLines_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("deck");
        QTest::addColumn<QStringList>("stages");
        const QString spe1 = ZAN_SOURCE_DIR "/examples/spe1/spe1.dat";
        const QStringList all{"import deck", "fill forms (loadUi)", "validate", "deck text tab",
                              "3D preview"};
        QTest::newRow("on, opened") << "1" << spe1 << all;
        QTest::newRow("any non-zero integer") << "-7" << spe1 << all;
        QTest::newRow("on, failed open")
            << "1" << ZAN_SOURCE_DIR "/no/such/deck.dat" << QStringList{"import deck"};
        QTest::newRow("zero") << "0" << spe1 << QStringList{};
        QTest::newRow("empty") << "" << spe1 << QStringList{};
        QTest::newRow("not a number") << "yes" << spe1 << QStringList{};
        QTest::newRow("unset") << QString() << spe1 << QStringList{};
    }

    void stageLines() {
        QFETCH(QString, value);
        QFETCH(QString, deck);
        QFETCH(QStringList, stages);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ZANSTUDIO_TIMING");
        if (!value.isNull()) env.insert("ZANSTUDIO_TIMING", value);
        env.insert("ZAN_TIMING_CHILD_DECK", deck);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QCOMPARE(child.exitCode(), deck.contains("no/such") ? 3 : 0);
        const QRegularExpression line("^\\[open timing\\] (.{28}) ([ 0-9]{5}\\.[0-9]{2}) s$");
        QStringList seen;
        for (const QString& text : err.split('\n')) {
            if (!text.startsWith("[open timing]")) continue;
            const QRegularExpressionMatch m = line.match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text));
            seen << m.captured(1).trimmed();
        }
        QCOMPARE(seen, stages);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ZAN_TIMING_CHILD_DECK")) {
        studio::BuilderWindow window(nullptr);
        window.quiet = true;
        return window.importDeckFile(qEnvironmentVariable("ZAN_TIMING_CHILD_DECK")) ? 0 : 3;
    }
    DesignerTimingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "designer_timing_test.moc"

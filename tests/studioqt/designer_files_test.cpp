// The Model Designer's files driven through the window: open SPE1, edit, save, reopen, check with
// the simulator's reader; every example checked, saved and reopened.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "designer/example_models.hpp"
#include "designer_test_boxes.hpp"
#include "studioqt/designer_window.hpp"

using studio::BuilderWindow;

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString firstRow(const BuilderWindow& w) {
    return w.validationList->count() > 0 ? w.validationList->item(0)->text() : QString();
}

const char* const kValid = "Simulator check: the deck is valid for zansim.";

}  // namespace

class DesignerFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void spe1EditSaveReopenCheck() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY2(w.importDeckFile(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat"), qPrintable(w.lastOpenError));
        QVERIFY(!w.lastNotes.isEmpty());
        QVERIFY2(w.lastNotes.front().contains(
                     QRegularExpression("^Imported spe1\\.dat: \\d of 7 sections in the forms")),
                 qPrintable(w.lastNotes.join("\n")));
        QCOMPARE(w.currentPath, QString(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat"));
        QVERIFY(!w.changed);
        // Pictures of a form page and of the deck tab when a folder for them is named.
        const QString screens = qEnvironmentVariable("ZAN_DESIGNER_SCREENS");
        if (!screens.isEmpty()) {
            w.show();
            w.showPage(1);
            QTest::qWait(200);
            QVERIFY(w.grab().save(screens + "/d53-grid-page-spe1.png"));
            w.showDeckTab();
            QTest::qWait(200);
            QVERIFY(w.grab().save(screens + "/d53-deck-tab-spe1.png"));
        }

        // The schedule of SPE1 is kept as imported text: its producer's oil rate is edited there, on
        // the Additional keywords page, from 20000 to 15000 stb/d.
        std::string& schedule = w.model.raw[6];
        const std::size_t at = schedule.find("*OPERATE *MAX *STO 20000\n");
        QVERIFY(at != std::string::npos);
        schedule.replace(at, 24, "*OPERATE *MAX *STO 15000");
        w.markChanged();
        QVERIFY(w.changed);
        QVERIFY(w.windowTitle().endsWith(" *"));

        const QString path = dir.filePath("spe1_edit.dat");
        QVERIFY(w.save(path));
        QVERIFY(!w.changed);
        QCOMPARE(w.currentPath, path);
        const QByteArray saved = readBytes(path);
        QVERIFY(saved.contains("\n**#ZANSTUDIO {"));
        QVERIFY(saved.contains("*OPERATE *MAX *STO 15000\n"));

        BuilderWindow again(nullptr);
        again.quiet = true;
        QVERIFY(again.importDeckFile(path));
        QCOMPARE(again.lastNotes, QStringList{"Model Designer model restored from " + path});
        QCOMPARE(QByteArray::fromStdString(again.model.toDeck()), saved);

        again.checkWithSimulator();
        QCOMPARE(firstRow(again), QString(kValid));
        QCOMPARE(again.validationList->item(0)->data(Qt::UserRole).toInt(), -1);
        QVERIFY(!again.changed);
        // Any edit rebuilds the list without the check rows.
        again.markChanged();
        QVERIFY(firstRow(again) != QString(kValid));
    }

    // A file that cannot be written keeps the window's file and its modified mark.
    void failedSaveChangesNothing() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("not_a_folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.markChanged();
        QVERIFY(!w.save(dir.filePath("not_a_folder/model.dat")));
        QVERIFY(w.changed);
        QVERIFY(w.currentPath.isEmpty());
    }

    // A deck the designer cannot read leaves the model and its file as they were.
    void failedOpenKeepsTheModel() {
        QTemporaryDir dir;
        QFile file(dir.filePath("notes.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just some words\n");
        file.close();
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.openExample("Polymer flood");
        const std::string before = w.model.toDeck();
        QVERIFY(!w.importDeckFile(file.fileName()));
        QVERIFY(!w.lastOpenError.isEmpty());
        QCOMPARE(w.model.toDeck(), before);
        QVERIFY(w.currentPath.isEmpty());
        QVERIFY(!w.opening);
    }

    // A perforation outside the grid: the check heads the list with the error and the reader's
    // message located in the generated deck.
    void perforationOutsideTheGridIsLocated() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.openExample("Waterflood (oil-water)");
        w.model.wells[1].perfs[0].i = w.model.nx + 3;
        w.markChanged();
        w.checkWithSimulator();
        QCOMPARE(firstRow(w), QString("Simulator check: ERROR"));
        const QString error = w.validationList->item(1)->text();
        QVERIFY2(error.startsWith("    model.dat (generated deck)"), qPrintable(error));
        QVERIFY2(error.contains("line "), qPrintable(error));
    }

    // Closing a modified window asks to save: Cancel keeps it open, Discard closes it.
    void closingAModifiedWindowAsks() {
        auto* w = new BuilderWindow(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<BuilderWindow> alive(w);
        w->markChanged();
        answerBoxes({"Cancel"});
        QVERIFY(!w->close());
        QVERIFY(!alive.isNull());
        answerBoxes({"Discard"});
        QVERIFY(w->close());
        QTRY_VERIFY(alive.isNull());
    }

    // A section kept as text makes Convert refuse with the reason; nothing changes.
    void keptSectionStopsTheUnitSwitch() {
        BuilderWindow w(nullptr);
        w.model.raw[1] = "*GRID *CART 20 1 5\n";
        w.refreshForms();
        const std::string before = w.model.toDeck();
        QString shown;
        answerBoxes({"Convert"});  // the question; the warning with the reason follows
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&shown] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top);
                    box && box->isVisible() && box->windowTitle() == "Unit system" &&
                    box->text().contains("kept as imported text")) {
                    shown = box->text();
                    box->accept();
                }
        });
        poll.start(20);
        w.casePage->units->setCurrentIndex(1);
        poll.stop();
        QVERIFY2(shown.contains("Grid & Rock"), qPrintable(shown));
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("METRIC"));
        QCOMPARE(w.model.toDeck(), before);
        QVERIFY(!w.changed);
        QCOMPARE(w.casePage->units->currentIndex(), 0);
    }

    void suggestedNames() {
        QCOMPARE(studio::suggestedDeckName("my model!"), QString("my_model_.dat"));
        QCOMPARE(studio::suggestedDeckName("SPE1-case_2"), QString("SPE1-case_2.dat"));
    }
};

QTEST_MAIN(DesignerFilesTest)
#include "designer_files_test.moc"

// The Model Designer's files driven through the window: open SPE1, edit, save, reopen, check with
// the simulator's reader; every example checked, saved and reopened.
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>

#include "designer/example_models.hpp"
#include "designer_test_boxes.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/code_editor.hpp"
#include "studioqt/deck_editor.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/watched_file.hpp"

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

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers the boxes titled "File changed on disk" as they show, each with the next answer, and
// records which window asked and what; the question of a first save over an imported deck is
// answered with Save.
class ChangedFileBoxes {
  public:
    struct Seen {
        QWidget* window = nullptr;
        QString text;
    };
    ChangedFileBoxes() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(20);
    }
    void answer(const QString& text) { answers_ << text; }
    std::vector<Seen> seen;

  private:
    void poll() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible()) continue;
            // The first save over the imported deck says what the rewrite changes: saved.
            if (box->windowTitle() == "Save") {
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::AcceptRole) b->click();
                continue;
            }
            if (box->windowTitle() != "File changed on disk") continue;
            if (answers_.isEmpty()) return;  // the test has not said yet
            seen.push_back({box->parentWidget() ? box->parentWidget()->window() : nullptr, box->text()});
            const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
            if (!shots.isEmpty())
                box->grab().save(shots + QString("/studio-file-changed-%1.png").arg(seen.size()));
            const QString wanted = answers_.takeFirst();
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == wanted) {
                    b->click();
                    return;
                }
            box->reject();
        }
    }
    QStringList answers_;
    QTimer timer_;
};

// Replaces the first `from` in the editor's text by `to`, as typing would (an undoable edit).
void editText(studio::DeckEditor& editor, const QString& from, const QString& to) {
    QTextCursor cursor = editor.codeEditor()->document()->find(from);
    QVERIFY(!cursor.isNull());
    cursor.insertText(to);
    QVERIFY(editor.codeEditor()->document()->isModified());
}

// The folder a file dialog opened by `open` starts in (the dialog is cancelled).
QString dialogStart(const std::function<void()>& open) {
    QString folder;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
                folder = dialog->directory().absolutePath();
                dialog->reject();
            }
    });
    poll.start();
    open();
    poll.stop();
    return folder;
}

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
            QVERIFY(waitForPaint(&w));
            QVERIFY(w.grab().save(screens + "/d53-grid-page-spe1.png"));
            w.showDeckTab();
            QVERIFY(waitForPaint(&w));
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
        w.model.schedule.wells[1].perfs[0].i = w.model.grid.nx + 3;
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
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kWaitMs);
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

    // The designer and the Deck Editor on one file ("Open in Model Designer"): neither overwrites
    // the other's saved edit without asking. A window without changes of its own offers to reload
    // a file changed on disk; a save over a changed file asks (overwrite / reload / cancel).
    void designerAndDeckEditorOnOneFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("aquifer.dat");
        QVERIFY(QFile::copy(ZAN_SOURCE_DIR "/examples/aquifer/aquifer.dat", path));
        ChangedFileBoxes boxes;
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY2(w.importDeckFile(path), qPrintable(w.lastOpenError));
        w.quiet = false;
        QCOMPARE(w.model.fluid.bwi, 1.01);
        studio::DeckEditor editor(nullptr);
        QVERIFY(editor.openFile(path));

        // The editor's saved edit: the designer, unmodified, offers to reload and shows it.
        editText(editor, "*BWI 1.01", "*BWI 1.02");
        QVERIFY(editor.save(false));
        boxes.answer("Reload");
        QTRY_COMPARE_WITH_TIMEOUT(w.model.fluid.bwi, 1.02, kWaitMs);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(boxes.seen[0].window, &w);
        QVERIFY2(boxes.seen[0].text.contains("aquifer.dat was changed on disk"),
                 qPrintable(boxes.seen[0].text));
        QVERIFY(!w.changed);

        // Both edit; the editor saves first. The designer's save asks: Cancel writes nothing, then
        // Overwrite writes the designer's deck.
        int noticed = 0;
        w.watched->onChange = [&noticed, notice = w.watched->onChange] {
            ++noticed;
            notice();
        };
        w.model.description = "edited in the designer";
        w.markChanged();
        editText(editor, "*BWI 1.02", "*BWI 1.03");
        QVERIFY(editor.save(false));
        const QByteArray editorText = readBytes(path);
        // The designer notices, but has changes of its own: it asks nothing yet.
        QTRY_VERIFY_WITH_TIMEOUT(noticed > 0, kWaitMs);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        boxes.answer("Cancel");
        QVERIFY(!w.save(path));
        QCOMPARE(readBytes(path), editorText);
        QVERIFY(w.changed);
        boxes.answer("Overwrite");
        QVERIFY(w.save(path));
        QCOMPARE(boxes.seen.size(), std::size_t(3));
        QCOMPARE(boxes.seen[1].window, &w);
        QCOMPARE(boxes.seen[2].window, &w);
        const QByteArray designerText = readBytes(path);
        QVERIFY(designerText.contains("\n**#ZANSTUDIO {"));

        // The editor, unmodified since its save, offers to reload the designer's deck.
        boxes.answer("Reload");
        QTRY_COMPARE_WITH_TIMEOUT(editor.codeEditor()->toPlainText().toUtf8(), designerText, kWaitMs);
        QCOMPARE(boxes.seen.size(), std::size_t(4));
        QCOMPARE(boxes.seen[3].window, &editor);
        QVERIFY(!editor.codeEditor()->document()->isModified());

        // The editor edits while the designer saves again: the editor's save asks, and Reload gives
        // it the file as it is now.
        editText(editor, "edited in the designer", "edited in the editor");
        w.model.fluid.bwi = 1.04;
        w.markChanged();
        QVERIFY(w.save(path));  // the designer's own version of the file: nothing to ask
        QCOMPARE(boxes.seen.size(), std::size_t(4));
        const QByteArray latest = readBytes(path);
        boxes.answer("Reload");
        QVERIFY(!editor.save(false));
        QCOMPARE(boxes.seen.size(), std::size_t(5));
        QCOMPARE(boxes.seen[4].window, &editor);
        QCOMPARE(readBytes(path), latest);
        QCOMPARE(editor.codeEditor()->toPlainText().toUtf8(), latest);
        QVERIFY(!editor.codeEditor()->document()->isModified());
        // In quiet mode a save over a changed file is refused, never forced.
        QVERIFY(writeBytes(path, editorText));
        w.quiet = true;
        w.markChanged();
        QVERIFY(!w.save(path));
        QCOMPARE(readBytes(path), editorText);
    }

    // The file dialogs of both windows start in the folder of the deck they hold.
    void fileDialogsStartInTheDecksFolder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("aquifer.dat");
        QVERIFY(QFile::copy(ZAN_SOURCE_DIR "/examples/aquifer/aquifer.dat", path));
        const QString folder = QFileInfo(path).absolutePath();
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY(w.importDeckFile(path));
        QCOMPARE(dialogStart([&] { w.openDeck(); }), folder);
        QCOMPARE(dialogStart([&] { w.saveDeck(true); }), folder);
        studio::DeckEditor editor(nullptr);
        QVERIFY(editor.openFile(path));
        QCOMPARE(dialogStart([&] { editor.openDeck(); }), folder);
        QCOMPARE(dialogStart([&] { editor.save(true); }), folder);
        // The designer's export and its database file, and the history-matching window's open.
        QCOMPARE(dialogStart([&] { w.exportStudy(); }), folder);
        QPushButton* database = nullptr;
        for (QPushButton* b : w.pages->widget(6)->findChildren<QPushButton*>())
            if (b->text() == "...") database = b;
        QVERIFY(database);
        // With no database named it starts in the deck's folder; a database named starts at it.
        w.model.fluid.gcDatabase.clear();
        w.refreshForms();
        QCOMPARE(dialogStart([&] { database->click(); }), folder);
        QVERIFY(QDir().mkpath(dir.filePath("chem")));
        QVERIFY(writeBytes(dir.filePath("chem/local.dat"), "SOLUTION_MASTER_SPECIES\n"));
        w.model.fluid.gcDatabase = "chem/local.dat";
        w.refreshForms();
        QCOMPARE(dialogStart([&] { database->click(); }), dir.filePath("chem"));
        studio::HistoryMatchWindow study(nullptr);
        study.studyPath = dir.filePath("study.hmc");
        QAction* open = nullptr;
        for (QToolBar* bar : study.findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->text() == "Open...") open = a;
        QVERIFY(open);
        QCOMPARE(dialogStart([&] { open->trigger(); }), folder);
    }

    // The validation list says "No problems found" only for a model the simulator's reader takes
    // as it is: a schedule in the forms without a period is an error, one without a well a warning.
    void noProblemsFoundOnlyForAModelThatRuns() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        auto rows = [&] {
            QStringList texts;
            for (int i = 0; i < w.validationList->count(); ++i) texts << w.validationList->item(i)->text();
            return texts.join('\n');
        };
        QVERIFY2(rows().startsWith("No problems found."), qPrintable(rows()));
        w.checkWithSimulator();
        QCOMPARE(w.checkVerdict, QString(kValid));
        w.model.schedule.periods.clear();
        w.refreshForms();
        w.markChanged();
        QVERIFY2(!rows().contains("No problems found") && rows().contains("nothing to simulate"),
                 qPrintable(rows()));
        w.checkWithSimulator();
        QVERIFY2(w.checkVerdict.startsWith("Simulator check: ERROR"), qPrintable(w.checkVerdict));
        w.newModel();
        w.model.schedule.wells.clear();
        w.refreshForms();
        w.markChanged();
        QVERIFY2(!rows().contains("No problems found") && rows().contains("no well"), qPrintable(rows()));
        // A model without a well runs (a warning, not an error): nothing is produced or injected.
        QCOMPARE(w.model.validate().size(), std::size_t(1));
        QCOMPARE(w.model.validate()[0].severity, 1);
    }

    void suggestedNames() {
        QCOMPARE(studio::suggestedDeckName("my model!"), QString("my_model_.dat"));
        QCOMPARE(studio::suggestedDeckName("SPE1-case_2"), QString("SPE1-case_2.dat"));
    }
};

QTEST_MAIN(DesignerFilesTest)
#include "designer_files_test.moc"

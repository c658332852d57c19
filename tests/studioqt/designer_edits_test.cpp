// The Model Designer as a person edits in it, in a shown window under a display: values typed and
// saved without leaving the field, undo and redo, the Deck Editor button and the recent files.
#include <vector>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidgetItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "designer_test_boxes.hpp"
#include "designer_test_pictures.hpp"
#include "designer_test_typing.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/code_editor.hpp"
#include "studioqt/deck_editor.hpp"
#include "studioqt/designer_fluid_page.hpp"
#include "studioqt/designer_saturation_page.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/launcher_window.hpp"

using studio::BuilderModel;
using studio::BuilderWindow;
using studio::GridTable;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The field with this tooltip among the window's line edits; null when none.
QLineEdit* lineEditWithTip(QWidget* window, const QString& tooltip) {
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->toolTip() == tooltip) return edit;
    return nullptr;
}

// The title field of the Case Setup page shown and `text` typed over its text; the field keeps
// the focus. Null when there is no such field.
QLineEdit* typeTitle(BuilderWindow& w, const QString& text) {
    w.showPage(0);
    QLineEdit* title = lineEditWithTip(&w, "Case title (also the default file name)");
    if (!title) return nullptr;
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, text);
    return title;
}

// The toolbar entry `text` clicked as a person clicks it (a toolbar button takes no focus).
void clickToolbar(QMainWindow& window, const QString& text) {
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->text() == text) {
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
    QFAIL(qPrintable("no toolbar entry " + text));
}

// The window as a picture under its title (a display without a window manager shows no title bar).
QPixmap pictureWithTitle(QWidget& window) {
    const QPixmap body = window.grab();
    const int strip = window.fontMetrics().height() + 12;
    QPixmap picture(body.width(), body.height() + strip);
    picture.fill(QColor("#dde3ea"));
    QPainter painter(&picture);
    painter.drawText(QRect(8, 0, body.width() - 16, strip), Qt::AlignVCenter,
                     "Title: " + window.windowTitle());
    painter.drawPixmap(0, strip, body);
    return picture;
}

// The folder for pictures of the windows (ZAN_STUDIO_SHOTS), empty when none is named.
QString shotsFolder() {
    return qEnvironmentVariable("ZAN_STUDIO_SHOTS");
}

// The model saved in `path`, read back by a window of its own.
BuilderModel savedModel(const QString& path) {
    BuilderWindow again(nullptr);
    again.quiet = true;
    if (!again.importDeckFile(path)) return BuilderModel();
    return again.model;
}

}  // namespace

class DesignerEditsTest : public QObject {
    Q_OBJECT

  private slots:
    // The recent files the windows note go to settings of the test's own.
    void initTestCase() {
        QVERIFY(settings_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    }

    // A value typed into a field counts without leaving the field: the modified mark shows at the
    // first key, and the toolbar's Save, Ctrl+S and Run (toolbar buttons take no focus) write the
    // typed value, then the mark goes; opening another deck asks first.
    void typedValueCountsWithoutLeavingTheField_data() {
        // 0: the title (a text field), 1: NX (a number box), 2: a perforation's table cell
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("title, Save button") << 0 << "Save";
        QTest::newRow("title, Ctrl+S") << 0 << "Ctrl+S";
        QTest::newRow("NX, Save button") << 1 << "Save";
        QTest::newRow("NX, Run button") << 1 << "Run";
        QTest::newRow("perforation cell, Save button") << 2 << "Save";
        QTest::newRow("title, open another deck") << 0 << "open";
    }
    void typedValueCountsWithoutLeavingTheField() {
        QFETCH(int, field);
        QFETCH(QString, trigger);
        QTemporaryDir dir;
        BuilderWindow w(nullptr);
        w.quiet = true;
        const QString path = dir.filePath("typed.dat");
        QVERIFY(w.save(path));
        QVERIFY(showActive(w));
        QWidget* typedInto = nullptr;
        if (field == 0) {
            QLineEdit* title = typeTitle(w, "Typed title");
            QVERIFY(title);
            typedInto = title;
        } else if (field == 2) {
            // The first well's first perforation: "K bottom" typed in the cell's open editor.
            w.showPage(10);
            GridTable* perforations = w.wellsPage->perforations;
            QTableWidgetItem* cell = perforations->item(0, 3);
            QVERIFY(cell);
            perforations->setFocus();
            perforations->setCurrentItem(cell);
            perforations->editItem(cell);
            typedInto = QApplication::focusWidget();
            QVERIFY(typedInto && typedInto != perforations);
            if (auto* edit = qobject_cast<QLineEdit*>(typedInto)) edit->selectAll();
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(typedInto)) spin->selectAll();
            QTest::keyClicks(typedInto, "4");
        } else {
            w.showPage(1);
            QSpinBox* nx = w.gridSpins[0];
            nx->setFocus();
            nx->selectAll();
            QTest::keyClicks(nx, "37");
            typedInto = nx;
        }
        QCOMPARE(w.windowTitle(), QString("Zan Studio Model Designer - typed.dat *"));
        QVERIFY(w.changed);
        if (!shotsFolder().isEmpty() && field == 0 && trigger == "Save")
            QVERIFY(pictureWithTitle(w).save(shotsFolder() + "/i108-studio2-unsaved-mark.png"));

        if (trigger == "open") {
            answerBoxes({"Cancel"});
            QVERIFY(!w.maybeSave());  // the question was asked and cancelled: the deck stays
            QCOMPARE(w.model.title, std::string("Typed title"));
            QVERIFY(w.changed);
            return;
        }
        if (trigger == "Ctrl+S")
            QVERIFY(pressShortcut(w, QKeySequence(Qt::CTRL | Qt::Key_S)));
        else
            clickToolbar(w, trigger);
        QVERIFY(w.focusWidget() == typedInto || w.focusWidget()->parentWidget() == typedInto);
        QVERIFY(!w.changed);
        QCOMPARE(w.windowTitle(), QString("Zan Studio Model Designer - typed.dat"));
        const BuilderModel saved = savedModel(path);
        if (field == 0)
            QCOMPARE(saved.title, std::string("Typed title"));
        else if (field == 2)
            QCOMPARE(saved.schedule.wells.at(0).perfs.at(0).k2, 4);
        else
            QCOMPARE(saved.grid.nx, 37);
        QCOMPARE(saved, w.model);
    }

    // A list of numbers typed wrong (shown red) keeps the model's earlier value: the save is refused
    // with the reason, the file stays as it was, the model stays modified; corrected, it saves.
    void listTypedWrongRefusesTheSave() {
        QTemporaryDir dir;
        BuilderWindow w(nullptr);
        w.quiet = true;
        const QString path = dir.filePath("list.dat");
        QVERIFY(w.save(path));
        const QByteArray before = readFile(path);
        QVERIFY(showActive(w));
        w.showPage(1);
        QLineEdit* di = nullptr;
        for (QLineEdit* edit : w.pages->widget(1)->findChildren<QLineEdit*>())
            if (edit->text() == "20*10") di = edit;
        QVERIFY(di);
        di->setFocus();
        di->selectAll();
        QTest::keyClicks(di, "20*10 x");
        clickToolbar(w, "Save");
        QCOMPARE(readFile(path), before);
        QVERIFY(w.changed);
        QVERIFY2(w.lastSaveNote.startsWith("A field holds text that is not a list of numbers"),
                 qPrintable(w.lastSaveNote));
        clickToolbar(w, "Run");
        QCOMPARE(readFile(path), before);
        di->selectAll();
        QTest::keyClicks(di, "20*12");
        clickToolbar(w, "Save");
        QVERIFY(!w.changed);
        QCOMPARE(savedModel(path).grid.di, std::vector<double>(20, 12.0));
    }

    // A number cell typed as no finite number is shown red and keeps the model's earlier values: the
    // save is refused naming the table, the column, the row and the text, the file stays as it was;
    // corrected, the cell's value is saved.
    void numberCellTypedWrongRefusesTheSave_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("PVT Bo typed x") << 0;
        QTest::newRow("SWT krw typed nan") << 1;
        QTest::newRow("EOS Tc typed abc") << 2;
        QTest::newRow("solution pH typed 7,5") << 3;
        QTest::newRow("kinetic A0 typed -") << 4;
    }
    void numberCellTypedWrongRefusesTheSave() {
        struct Case {
            const char* example;
            int page, row, column;
            const char* typed;
            const char* named;  // the table and column as the refusal names them
            const char* corrected;
            double (*saved)(const BuilderModel&);
        };
        static const Case cases[] = {
            {"Black-oil (water, oil, gas)", 3, 0, 2, "x",
             "Oil / gas PVT, column \"Bo [rm3/sm3]\", row 1: 'x'", "1.234",
             [](const BuilderModel& m) { return m.fluid.pvt.at(0).at(2); }},
            {"Waterflood (oil-water)", 7, 1, 1, "nan", "Water-oil (SWT), column \"krw\", row 2: 'nan'",
             "0.0625", [](const BuilderModel& m) { return m.rockFluid.sat.at(0).swt.at(1).at(1); }},
            {"CO2 EOR (compositional PR)", 3, 0, 1, "abc",
             "Hydrocarbon components, column \"Tc [K]\", row 1: 'abc'", "305.5",
             [](const BuilderModel& m) { return m.fluid.comps.at(0).tc; }},
            {"Low-salinity polymer", 6, 0, 2, "7,5", "Solutions, column \"pH\", row 1: '7,5'", "7.25",
             [](const BuilderModel& m) { return m.fluid.gcSolutions.at(0).pH; }},
            {"Low-salinity polymer", 6, 0, 1, "-", "Kinetic minerals, column \"A0 [m2/m3 PV]\", row 1: '-'",
             "2.5", [](const BuilderModel& m) { return m.fluid.gcKinetic.at(0).A0; }},
        };
        QFETCH(int, which);
        const Case& c = cases[which];
        QTemporaryDir dir;
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.resize(1400, 900);
        w.openExample(c.example);
        if (which == 1) w.saturationPage->coreyCheck->setChecked(false);  // the tables are typed in
        if (which == 4) {
            w.model.fluid.gcKinetic = {{"Dolomite", 1, 1, 2.0 / 3.0, "NEUTRAL -7.53 52.2"}};
            w.refreshForms();
        }
        const QString path = dir.filePath("cells.dat");
        QVERIFY(w.save(path));
        const QByteArray before = readFile(path);
        const BuilderModel earlier = w.model;
        QVERIFY(showActive(w));
        w.showPage(c.page);
        GridTable* table = which == 1   ? w.saturationPage->swtTable
                           : which == 2 ? w.fluidPage->componentTable
                           : which == 3 ? w.solutionTable
                           : which == 4 ? w.kineticTable
                                        : nullptr;
        if (which == 0)
            for (QTableWidget* t : w.fluidPage->pvtTableBox->findChildren<QTableWidget*>())
                table = dynamic_cast<GridTable*>(t);
        QVERIFY(table && table->isVisible());

        typeIntoCell(table, c.row, c.column, c.typed);
        QVERIFY(w.model == earlier);  // never 0, never unset, never a dropped row
        QVERIFY(w.changed);
        // The validation names the cell at once, never "No problems found".
        QVERIFY(w.validationList->count() > 0);
        QVERIFY2(w.validationList->item(0)->text().contains(
                     QString("A table cell holds text that is not a number (shown red): %1").arg(c.named)),
                 qPrintable(w.validationList->item(0)->text()));
        clickToolbar(w, "Save");
        QCOMPARE(readFile(path), before);
        QCOMPARE(w.lastSaveNote,
                 QString("A table cell holds text that is not a number (shown red): %1; correct it first")
                     .arg(c.named));
        QVERIFY(w.changed);
        QCOMPARE(table->item(c.row, c.column)->text(), QString(c.typed));  // kept as typed
        QCOMPARE(table->item(c.row, c.column)->background().color(), QColor(0xfd, 0xe8, 0xe8));
        if (which == 0) {
            QVERIFY(waitForPaint(&w));  // the red cell drawn before the picture
            saveShot(&w, "i108-studio4-pvt-cell-refused");
        }
        clickToolbar(w, "Run");
        QCOMPARE(readFile(path), before);

        typeIntoCell(table, c.row, c.column, c.corrected);
        QVERIFY(!table->property("zanRejected").toBool());
        for (int r = 0; r < w.validationList->count(); ++r)
            QVERIFY(!w.validationList->item(r)->text().contains("(shown red)"));
        QCOMPARE(table->item(c.row, c.column)->background().style(), Qt::NoBrush);
        clickToolbar(w, "Save");
        QVERIFY2(!w.changed, qPrintable(w.lastSaveNote));
        QCOMPARE(c.saved(w.model), QString(c.corrected).toDouble());
        QCOMPARE(c.saved(savedModel(path)), QString(c.corrected).toDouble());
    }

    // Undo and redo: every committed change is undone and redone in turn (Edit menu, toolbar and
    // shortcuts), the modified mark is off exactly at the saved state, and a value still being typed
    // is the first change undone.
    void undoAndRedoFollowTheSavedState() {
        QTemporaryDir dir;
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY(showActive(w));
        QVERIFY(!w.undoAction->isEnabled());
        QVERIFY(!w.redoAction->isEnabled());
        const BuilderModel start = w.model;
        QLineEdit* title = typeTitle(w, "First");
        QVERIFY(title);
        QTest::keyClick(title, Qt::Key_Return);
        const BuilderModel first = w.model;
        QCOMPARE(first.title, std::string("First"));
        const QString path = dir.filePath("undo.dat");
        QVERIFY(w.save(path));
        w.showPage(1);
        w.gridSpins[0]->setFocus();
        w.gridSpins[0]->selectAll();
        QTest::keyClicks(w.gridSpins[0], "12");  // not left: the toolbar's Undo takes it back first
        QVERIFY(w.undoAction->isEnabled());
        clickToolbar(w, "Undo");
        QCOMPARE(w.model, first);
        QVERIFY(!w.changed);
        QCOMPARE(w.windowTitle(), QString("Zan Studio Model Designer - undo.dat"));
        QCOMPARE(w.gridSpins[0]->value(), first.grid.nx);
        w.sectionTree->setFocus();  // outside a field: nothing typed is stored first
        QVERIFY(pressShortcut(w, QKeySequence(Qt::CTRL | Qt::Key_Z)));
        QCOMPARE(w.model, start);
        QVERIFY(w.changed);
        QVERIFY(w.windowTitle().endsWith(" *"));
        QVERIFY(!w.undoAction->isEnabled());
        QCOMPARE(title->text(), QString::fromStdString(start.title));
        QVERIFY(pressShortcut(w, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
        QCOMPARE(w.model, first);
        QVERIFY(!w.changed);
        QVERIFY(pressShortcut(w, QKeySequence(Qt::CTRL | Qt::Key_Y)));
        QCOMPARE(w.model.grid.nx, 12);
        QVERIFY(w.changed);
        QVERIFY(!w.redoAction->isEnabled());
        // A change after an undo drops the changes undone.
        w.undo();
        w.model.title = "Second";
        w.markChanged();
        QVERIFY(!w.canRedo());
        w.undo();
        QCOMPARE(w.model, first);
        QVERIFY(!w.changed);
        // Typing into a free-text box is one change, undone as one also before the typing pauses.
        const BuilderModel beforeTyping = w.model;
        w.showPage(0);
        QPlainTextEdit* description = w.casePage->description;
        description->setFocus();
        QTest::keyClicks(description, "Three words typed");
        QCOMPARE(w.model.description, beforeTyping.description + "Three words typed");
        QVERIFY(w.undoAction->isEnabled());
        clickToolbar(w, "Undo");
        QCOMPARE(w.model, beforeTyping);
        QCOMPARE(description->toPlainText(), QString::fromStdString(beforeTyping.description));
        clickToolbar(w, "Redo");
        QCOMPARE(w.model.description, beforeTyping.description + "Three words typed");
        // A deck opened starts a history of its own.
        QVERIFY(w.importDeckFile(path));
        QVERIFY(!w.canUndo());

        if (!shotsFolder().isEmpty()) {
            w.model.title = "Edited";
            w.markChanged();
            QVERIFY(pictureWithMenu(w, 1).save(shotsFolder() + "/i108-studio2-edit-menu.png"));
        }
    }

    // The Deck Editor button edits the saved file itself; an unsaved model is saved first when the
    // user says so, else handed over as a copy the editor's title names.
    void deckEditorButtonOpensTheSavedFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("handed.dat");
        BuilderWindow w(nullptr);
        w.quiet = true;
        QPointer<studio::DeckEditor> copy = w.openDeckEditor();
        QVERIFY(copy);
        QVERIFY(copy->path().isEmpty());
        QCOMPARE(copy->windowTitle(), QString("copy of new_model.dat (not saved) * - Deck Editor"));
        delete copy.data();
        QVERIFY(w.save(path));
        QPointer<studio::DeckEditor> saved = w.openDeckEditor();
        QVERIFY(saved);
        QCOMPARE(saved->path(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(saved->codeEditor()->toPlainText().toUtf8(), readFile(path));
        delete saved.data();

        w.model.title = "Edited";
        w.markChanged();
        w.quiet = false;
        answerBoxes({"Save and edit the file"});
        QPointer<studio::DeckEditor> afterSave = w.openDeckEditor();
        QVERIFY(afterSave);
        QVERIFY(!w.changed);
        QCOMPARE(afterSave->path(), QFileInfo(path).absoluteFilePath());
        QVERIFY(readFile(path).contains("Edited"));
        delete afterSave.data();
        answerBoxes({"Cancel"});
        w.model.title = "Again";
        w.markChanged();
        QVERIFY(!w.openDeckEditor());
        QVERIFY(w.changed);
    }

    // One list of recent files for every window: the designer's File > Recent lists the decks
    // saved and opened, newest first, and opens the one chosen; the Deck Editor shows the same list.
    void recentFilesAreSharedByTheWindows() {
        QTemporaryDir dir;
        QSettings().remove("recent/files");
        const QString a = dir.filePath("a&b.dat"), b = dir.filePath("b.dat");
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY(w.save(a));
        w.model.title = "B";
        w.markChanged();
        QVERIFY(w.save(b));
        QVERIFY(w.importDeckFile(a));
        QMenu* file = w.menuBar()->actions()[0]->menu();
        QMenu* recent = file->actions()[2]->menu();
        QVERIFY(recent);
        QCOMPARE(recent->title(), QString("Recent"));
        emit recent->aboutToShow();
        QStringList entries;
        for (QAction* entry : recent->actions()) entries << entry->text() + " | " + entry->toolTip();
        QCOMPARE(entries, QStringList({"&1 a&&b.dat | " + QDir::toNativeSeparators(a),
                                       "&2 b.dat | " + QDir::toNativeSeparators(b)}));
        recent->actions()[1]->trigger();
        QCOMPARE(w.currentPath, b);
        QCOMPARE(w.model.title, std::string("B"));

        studio::DeckEditor editor(nullptr);
        QMenu* editorRecent = editor.menuBar()->actions()[0]->menu()->actions()[2]->menu();
        QVERIFY(editorRecent);
        emit editorRecent->aboutToShow();
        QCOMPARE(editorRecent->actions().size(), 2);
        QCOMPARE(editorRecent->actions()[0]->data().toString(), b);
        editorRecent->actions()[1]->trigger();
        QCOMPARE(editor.path(), QFileInfo(a).absoluteFilePath());
        // The history-matching window lists its studies only; the hub every file.
        studio::HistoryMatchWindow study(nullptr);
        QVERIFY(study.recentMenu);
        emit study.recentMenu->aboutToShow();
        QCOMPARE(study.recentMenu->actions().size(), 1);
        QCOMPARE(study.recentMenu->actions()[0]->text(), QString("(no recent files)"));
        QVERIFY(!study.recentMenu->actions()[0]->isEnabled());
        studio::LauncherWindow hub;
        QMenu* everything = nullptr;
        for (QPushButton* b : hub.findChildren<QPushButton*>())
            if (b->text() == "Recent files") everything = b->menu();
        QVERIFY(everything);
        emit everything->aboutToShow();
        QCOMPARE(everything->actions().size(), 2);
        QCOMPARE(everything->actions()[0]->data().toString(), QFileInfo(a).absoluteFilePath());

        if (!shotsFolder().isEmpty()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            const QPoint at = w.menuBar()->actionGeometry(w.menuBar()->actions()[0]).bottomLeft();
            file->popup(w.menuBar()->mapToGlobal(at));
            QVERIFY(waitForPaint(file));
            emit recent->aboutToShow();
            recent->popup(file->mapToGlobal(file->actionGeometry(file->actions()[2]).topRight()));
            QVERIFY(waitForPaint(recent));
            QPixmap picture = w.grab();
            QPainter painter(&picture);
            const QPoint fileAt = w.menuBar()->mapTo(&w, at);
            painter.drawPixmap(fileAt, file->grab());
            painter.drawPixmap(fileAt + file->actionGeometry(file->actions()[2]).topRight(), recent->grab());
            painter.end();
            recent->hide();
            file->hide();
            QVERIFY(picture.save(shotsFolder() + "/i108-studio2-recent-menu.png"));
        }
    }

  private:
    QTemporaryDir settings_;
};

QTEST_MAIN(DesignerEditsTest)
#include "designer_edits_test.moc"

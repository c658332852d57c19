// The Model Designer window as a user meets it: its toolbars and menus, its layout at start, the
// close prompt, the unit switch through its dialog and every example exported as a study.
#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidgetAction>

#include "../designer/model_difference.hpp"
#include "designer/example_models.hpp"
#include "designer/units.hpp"
#include "designer_test_pictures.hpp"
#include "message_box_answers.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/designer_window.hpp"

using studio::BuilderModel;
using studio::BuilderWindow;

namespace {

QString keys(const QKeySequence& key) {
    return key.toString(QKeySequence::PortableText);
}

// One row per toolbar entry or menu entry: "text | shortcut | tooltip", "---" for separators.
QStringList rows(const QList<QAction*>& actions, QToolBar* bar = nullptr) {
    QStringList out;
    for (QAction* a : actions) {
        if (a->isSeparator()) {
            out << "---";
        } else if (qobject_cast<QWidgetAction*>(a) && bar) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            out << (button
                        ? QString("%1 > %2 (%3)")
                              .arg(button->text(), button->menu() ? button->menu()->title() : QString(),
                                   button->popupMode() == QToolButton::InstantPopup ? "instant" : "delayed")
                        : QString("widget"));
        } else if (a->menu()) {
            out << a->text() + " >";
        } else {
            out << QString("%1 | %2 | %3").arg(a->text(), keys(a->shortcut()), a->toolTip());
        }
    }
    return out;
}

// The keywords that start the statements of a deck, each once.
QStringList deckKeywords(const std::string& deck) {
    static const QRegularExpression head(R"(^\*([A-Za-z0-9_-]+))", QRegularExpression::MultilineOption);
    QStringList words;
    for (auto it = head.globalMatch(QString::fromStdString(deck)); it.hasNext();)
        words << it.next().captured(1);
    words.removeDuplicates();
    words.sort();
    return words;
}

QString tip(const QString& text, const QKeySequence& key) {
    return text + "  (" + key.toString(QKeySequence::NativeText) + ")";
}

}  // namespace

class DesignerWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // The two toolbars and the three menus, entry by entry, and what their entries do.
    void menusAndToolbars() {
        BuilderWindow w(nullptr);
        const QList<QToolBar*> bars = w.findChildren<QToolBar*>();
        QCOMPARE(bars.size(), 2);
        const QKeySequence open(QKeySequence::Open), save(QKeySequence::Save), saveAs("Ctrl+Shift+S"),
            close(QKeySequence::Close), f5(Qt::Key_F5), f7(Qt::Key_F7), f8(Qt::Key_F8),
            undo(QKeySequence::Undo), redo(QKeySequence::Redo);
        const QStringList sections = {"Case Setup |  | Case Setup",
                                      "Grid && Rock |  | Grid & Rock",
                                      "Fluids && Processes |  | Fluids & Processes",
                                      "Saturation Functions |  | Saturation Functions",
                                      "Initialization |  | Initialization",
                                      "Solver Controls |  | Solver Controls",
                                      "Wells && Schedule |  | Wells & Schedule"};
        const QStringList tools = {
            "Check with simulator | F7 | " + tip("Validate the deck with zansim's own deck reader", f7),
            "Update 3D preview | F8 | " + tip("Rebuild the 3D preview", f8),
            "Deck Editor |  | Open the generated deck as text",
            "Run | F5 | " + tip("Save and run the model with zansim", f5)};
        const struct {
            QString title;
            int iconSize;
            QStringList entries;
        } toolbars[] = {
            {"Model Designer", 20,
             QStringList{
                 "New > New from example (instant)",
                 "Open | " + keys(open) + " | " + tip("Open a deck (any Zan Suite deck is imported)", open),
                 "Save | " + keys(save) + " | " + tip("Write the model as a deck", save),
                 "Undo | " + keys(undo) + " | " + tip("Undo the last change of the model", undo),
                 "Redo | " + keys(redo) + " | " + tip("Redo the change undone last", redo), "---"} +
                 sections},
            {"Actions", 22, tools},
        };
        for (int b = 0; b < 2; ++b) {
            QCOMPARE(bars[b]->windowTitle(), toolbars[b].title);
            QCOMPARE(bars[b]->iconSize(), QSize(toolbars[b].iconSize, toolbars[b].iconSize));
            QCOMPARE(bars[b]->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            QCOMPARE(rows(bars[b]->actions(), bars[b]), toolbars[b].entries);
        }
        QVERIFY(!w.toolBarBreak(bars[0]));
        QVERIFY(w.toolBarBreak(bars[1]));

        const QString exportTip =
            "Write the model in the Zan Suite study language (.zanl); translating it gives this deck back "
            "exactly";
        const struct {
            QString title;
            QStringList entries;
        } menus[] = {
            {"&File",
             {"New from example >",
              "Open | " + keys(open) + " | " + tip("Open a deck (any Zan Suite deck is imported)", open),
              "Recent >", "Save | " + keys(save) + " | " + tip("Write the model as a deck", save),
              "Save as... | " + keys(saveAs) + " | Save as", "Export as ZANL study... |  | " + exportTip,
              "---", "Close | " + keys(close) + " | Close"}},
            {"&Edit",
             {"Undo | " + keys(undo) + " | " + tip("Undo the last change of the model", undo),
              "Redo | " + keys(redo) + " | " + tip("Redo the change undone last", redo)}},
            {"&Sections", sections},
            {"&Tools", tools},
        };
        const QList<QAction*> bar = w.menuBar()->actions();
        QCOMPARE(bar.size(), 4);
        for (int m = 0; m < 4; ++m) {
            QCOMPARE(bar[m]->text(), menus[m].title);
            QCOMPARE(rows(bar[m]->menu()->actions()), menus[m].entries);
        }
        // Save as works from anywhere in the window.
        QVERIFY(w.actions().contains(bar[0]->menu()->actions()[4]));
        // Redo answers both common keys.
        QVERIFY(w.redoAction->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));
        QVERIFY(w.redoAction->shortcuts().contains(QKeySequence("Ctrl+Y")));

        // The example menu: one entry per example, in order; choosing one opens it.
        QMenu* examples = bar[0]->menu()->actions()[0]->menu();
        QStringList names;
        for (QAction* a : examples->actions()) names << a->text();
        QStringList expected;
        for (const std::string& name : studio::exampleNames()) expected << QString::fromStdString(name);
        QCOMPARE(names, expected);
        QCOMPARE(names.size(), 11);
        examples->actions()[2]->trigger();
        QCOMPARE(w.model, studio::exampleModel("Polymer flood"));

        // A section from the Sections menu shows its page and makes its tree item current.
        bar[2]->menu()->actions()[3]->trigger();
        QCOMPARE(w.pages->currentIndex(), 7);
        QCOMPARE(w.sectionTree->currentItem(), w.sectionItems[3]);
        // "Update 3D preview" brings the preview tab forward.
        w.showDeckTab();
        bar[3]->menu()->actions()[1]->trigger();
        QCOMPARE(w.tabs->currentIndex(), 0);
    }

    // The window at start: size, icon, the splitters with the tree, pages, tabs and validation panel,
    // the first section shown, and the first preview asked for once the window is up.
    void layoutAtStart() {
        BuilderWindow w(nullptr);
        // 1560 x 980 where the screen has room for it; within the screen's free area otherwise.
        const QRect free = w.screen()->availableGeometry();
        if (free.width() * 95 / 100 >= 1560 && free.height() * 90 / 100 >= 980) {
            QCOMPARE(w.size(), QSize(1560, 980));
        } else {
            QVERIFY(w.width() <= std::max(free.width(), w.minimumSizeHint().width()));
            QVERIFY(w.height() <= std::max(free.height(), w.minimumSizeHint().height()));
        }
        QVERIFY(!w.windowIcon().isNull());
        QVERIFY(w.previewStale);
        QVERIFY(w.deckStale);
        auto* outer = qobject_cast<QSplitter*>(w.centralWidget());
        QVERIFY(outer);
        QCOMPARE(outer->orientation(), Qt::Vertical);
        QCOMPARE(outer->count(), 2);
        auto* inner = qobject_cast<QSplitter*>(outer->widget(0));
        QVERIFY(inner);
        QCOMPARE(inner->orientation(), Qt::Horizontal);
        QCOMPARE(inner->widget(0), w.sectionTree);
        QCOMPARE(inner->widget(1), w.pages);
        QCOMPARE(inner->widget(2), w.tabs);
        QWidget* panel = outer->widget(1);
        QCOMPARE(w.validationList->parentWidget(), panel);
        const QList<QLabel*> labels = panel->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QVERIFY(labels[0]->text().startsWith("<b>Validation</b>"));
        QCOMPARE(w.tabs->tabText(0), QString("3D preview"));
        QCOMPARE(w.tabs->tabText(1), QString("Deck (generated)"));
        QCOMPARE(w.sectionTree->currentItem(), w.sectionItems[0]);
        QCOMPARE(w.pages->currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.previewStale, kWaitMs);
    }

    // Closing: a clean window closes without a question; a modified one asks, Cancel and a save that
    // fails keep it open and modified, a save that succeeds closes it.
    void closingAsksToSave() {
        QTemporaryDir dir;
        {
            BuilderWindow clean(nullptr);
            BoxAnswers none({});
            QVERIFY(clean.close());
            QCOMPARE(none.seen.size(), std::size_t(0));
        }
        auto* w = new BuilderWindow(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->quiet = true;
        QPointer<BuilderWindow> alive(w);
        w->markChanged();
        {
            BoxAnswers answers({"Cancel"});
            QVERIFY(!w->close());
            QCOMPARE(answers.seen.size(), std::size_t(1));
            const BoxAnswers::Seen& box = answers.seen[0];
            QCOMPARE(box.title, QString("Model Designer"));
            QCOMPARE(box.text, QString("Save the changes to the model?"));
            QCOMPARE(box.buttons.size(), 3);
            for (const char* button : {"Save:", "Discard:", "Cancel:"})
                QVERIFY2(box.buttons.filter(QRegularExpression(QString("^") + button)).size() == 1,
                         qPrintable(box.buttons.join(", ")));
            QCOMPARE(box.defaultButton, QString());
        }
        QVERIFY(!alive.isNull());
        QVERIFY(w->changed);

        w->currentPath = dir.filePath("no_such_folder/model.dat");
        {
            BoxAnswers answers({"Save"});
            QVERIFY(!w->close());
        }
        QVERIFY(!alive.isNull());
        QVERIFY(w->changed);

        w->currentPath = dir.filePath("model.dat");
        {
            BoxAnswers answers({"Save"});
            QVERIFY(w->close());
        }
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kWaitMs);
        QFile saved(dir.filePath("model.dat"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("*RUN"));
    }

    // The unit switch driven through its dialog: the system in use asks nothing; Cancel changes
    // nothing; Relabel only keeps the numbers and marks the model modified; FIELD to METRIC with
    // Convert and back gives the model back; notes are listed once each, in order.
    void unitSwitchThroughTheDialog() {
        BuilderWindow w(nullptr);
        w.openExample("Waterflood (oil-water)");
        const BuilderModel metric = w.model;
        QCOMPARE(std::string(studio::word(metric.units)), std::string("METRIC"));
        {
            BoxAnswers none({});
            w.unitSystemChosen("METRIC (bar, m, m3/d, C)");
            QCOMPARE(none.seen.size(), std::size_t(0));
        }
        {
            BoxAnswers answers({"Cancel"});
            w.casePage->units->setCurrentIndex(1);
            QCOMPARE(answers.seen.size(), std::size_t(1));
            const BoxAnswers::Seen& box = answers.seen[0];
            QCOMPARE(box.title, QString("Unit system"));
            QCOMPARE(box.icon, QMessageBox::Question);
            QVERIFY2(
                box.text.startsWith("Change the unit system from METRIC to FIELD.\n\nConvert: every value"),
                qPrintable(box.text));
            QCOMPARE(box.defaultButton, QString("Convert"));
            QCOMPARE(box.buttons,
                     (QStringList{QString("Cancel:%1").arg(int(QMessageBox::RejectRole)),
                                  QString("Convert:%1").arg(int(QMessageBox::AcceptRole)),
                                  QString("Relabel only:%1").arg(int(QMessageBox::DestructiveRole))}));
        }
        QCOMPARE(w.model, metric);
        QCOMPARE(w.casePage->units->currentText(), QString("METRIC (bar, m, m3/d, C)"));
        QVERIFY(!w.changed);

        {
            BoxAnswers answers({"Relabel only"});
            w.casePage->units->setCurrentIndex(1);
            QCOMPARE(answers.seen.size(), std::size_t(1));
        }
        // The numbers are kept; the unset rock densities are the FIELD default.
        BuilderModel field = metric;
        field.units = studio::ModelUnits::Field;
        field.fluid.rockRho = field.rockFluid.surfRockRho =
            studio::defaultRockDensity(studio::ModelUnits::Field);
        QCOMPARE(w.model, field);
        QVERIFY(w.changed);
        QVERIFY(w.windowTitle().endsWith(" *"));

        for (int index : {0, 1}) {  // to METRIC and back to FIELD; no notes, so no message after the question
            BoxAnswers answers({"Convert"});
            w.casePage->units->setCurrentIndex(index);
            QCOMPARE(answers.seen.size(), std::size_t(1));
            QCOMPARE(w.casePage->units->currentIndex(), index);
            if (index == 0) QVERIFY(w.model.grid.di != field.grid.di);
        }
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("FIELD"));
        QCOMPARE(QString::fromStdString(designer_test::modelDifference(field, w.model)), QString());

        // Free text that keeps its units refuses the switch and names it; what converts is noted.
        w.model.extra[1] = "*PERMI *CON 100\n";
        w.model.rockFluid.sat[0].extra = "*SLT\n";
        {
            BoxAnswers answers({"Convert", "OK"});
            w.casePage->units->setCurrentIndex(0);
            QCOMPARE(answers.seen.size(), std::size_t(2));
            QCOMPARE(answers.seen[1].title, QString("Unit system"));
            QCOMPARE(answers.seen[1].icon, QMessageBox::Warning);
            QCOMPARE(answers.seen[1].text,
                     QString("free keyword text has values with units that cannot be converted to METRIC - "
                             "Rock-fluid region 1: *SLT. Remove them from the Additional keywords boxes (or "
                             "move them into the forms), convert, then type them back in METRIC units"));
            QCOMPARE(w.casePage->units->currentIndex(), 1);
        }
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("FIELD"));
        w.model.rockFluid.sat[0].extra.clear();
        w.model.extra[1] = "*DTOP 1000\n";
        {
            BoxAnswers answers({"Convert", "OK"});
            w.casePage->units->setCurrentIndex(0);
            QCOMPARE(answers.seen.size(), std::size_t(2));
            QCOMPARE(answers.seen[1].icon, QMessageBox::Information);
            QCOMPARE(answers.seen[1].text,
                     QString("Converted to METRIC.<br><br>"
                             "• Free keyword text: the values of *DTOP were converted to METRIC<br>"));
        }
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("METRIC"));
        QCOMPARE(w.model.extra[1], std::string("*DTOP 304.8\n"));
    }

    // Every example whose sections are all in the forms (the decks of examples/ that import whole and
    // the built-in examples), switched to each other unit system with Convert: the generated deck
    // has the same statements as before (geomechanics gained a *PLYROCK and a *SURFROCK from an
    // unused rock density) and the simulator's reader takes it.
    void unitSwitchKeepsTheStatementsOfEveryExample_data() {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<QString>("example");
        QTest::addColumn<int>("target");
        QDir examples(ZAN_SOURCE_DIR "/examples");
        for (const QString& folder : examples.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& file : QDir(examples.filePath(folder)).entryList({"*.dat"}, QDir::Files))
                for (int target : {0, 1, 2})
                    QTest::newRow(qPrintable(QString("%1 to %2").arg(file).arg(target)))
                        << examples.filePath(folder + "/" + file) << QString() << target;
        for (const std::string& name : studio::exampleNames())
            for (int target : {0, 1, 2})
                QTest::newRow(qPrintable(QString("%1 to %2").arg(QString::fromStdString(name)).arg(target)))
                    << QString() << QString::fromStdString(name) << target;
    }

    void unitSwitchKeepsTheStatementsOfEveryExample() {
        QFETCH(QString, deck);
        QFETCH(QString, example);
        QFETCH(int, target);
        BuilderWindow w(nullptr);
        w.quiet = true;
        if (deck.isEmpty())
            w.openExample(example);
        else
            QVERIFY2(w.importDeckFile(deck), qPrintable(w.lastOpenError));
        for (const std::string& text : w.model.raw)
            if (!text.empty()) QSKIP("a section is kept as text: the unit switch refuses it");
        if (w.casePage->units->currentIndex() == target) QSKIP("already in these units");
        const std::string before = w.model.toDeck();
        const studio::ModelUnits from = w.model.units;
        {
            BoxAnswers answers({"Convert", "OK"});
            w.casePage->units->setCurrentIndex(target);
            QVERIFY(!answers.seen.empty());
            // Free text whose units cannot be converted (the aquifer keywords) refuses the switch.
            if (answers.seen.size() > 1 && answers.seen[1].icon == QMessageBox::Warning) {
                QVERIFY2(answers.seen[1].text.startsWith(
                             "free keyword text has values with units that cannot be converted to "),
                         qPrintable(answers.seen[1].text));
                QCOMPARE(w.model.units, from);
                QCOMPARE(w.model.toDeck(), before);
                return;
            }
        }
        QVERIFY(w.model.units != from);
        const std::string after = w.model.toDeck();
        QCOMPARE(deckKeywords(after), deckKeywords(before));
        w.checkWithSimulator();
        QVERIFY2(w.checkVerdict == "Simulator check: the deck is valid for zansim.",
                 qPrintable(w.checkVerdict));
    }

    // Every example exported as a study: an exact round trip, no temporary deck left, the window's
    // model, file and modified mark untouched.
    void everyExampleExportsExactly() {
        QTemporaryDir dir;
        const QString target = dir.filePath("study.zanl");
        for (const std::string& name : studio::exampleNames()) {
            const QString title = QString::fromStdString(name);
            BuilderWindow w(nullptr);
            w.quiet = true;
            w.openExample(title);
            const QString windowTitle = w.windowTitle();
            const BuilderModel before = w.model;
            QVERIFY2(w.exportStudyTo(target), qPrintable(title + ": " + w.lastExportError));
            const QString message = w.statusBar()->currentMessage();
            QVERIFY2(QRegularExpression("^Exported study\\.zanl: exact round trip(; kept native: [a-z, ]+)?$")
                         .match(message)
                         .hasMatch(),
                     qPrintable(title + ": " + message));
            QFile study(target);
            QVERIFY(study.open(QIODevice::ReadOnly));
            const QByteArray text = study.readAll();
            // The header names the study's own deck, not the temporary one.
            QVERIFY2(text.startsWith("# study.dat written in ZANL"),
                     qPrintable(title + ": " + text.left(80)));
            QVERIFY(!text.contains("~zanl_export"));
            QCOMPARE(QDir(dir.path()).entryList({"~zanl_export*"}, QDir::Files | QDir::Hidden),
                     QStringList());
            QCOMPARE(w.model, before);
            QCOMPARE(w.windowTitle(), windowTitle);
            QVERIFY(!w.changed);
            QVERIFY(w.currentPath.isEmpty());
        }
    }

    // A study that cannot be written leaves nothing behind: no temporary deck, the old file as it was.
    void failedExportLeavesNothing() {
        QTemporaryDir dir;
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY(!w.exportStudyTo(dir.filePath("missing/study.zanl")));
        QVERIFY2(w.lastExportError.startsWith("Cannot write " + dir.filePath("missing/~zanl_export_study")),
                 qPrintable(w.lastExportError));
        // The target is a folder: the translation succeeds, the study cannot be written.
        QVERIFY(QDir(dir.path()).mkdir("taken.zanl"));
        QVERIFY(!w.exportStudyTo(dir.filePath("taken.zanl")));
        QVERIFY2(w.lastExportError.startsWith("Cannot write " + dir.filePath("taken.zanl")),
                 qPrintable(w.lastExportError));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"taken.zanl"});
    }

    void suggestedStudyFile() {
        BuilderWindow w(nullptr);
        w.model.title = "my model!";
        QCOMPARE(w.suggestedStudyPath(), QString("my_model_.zanl"));
        w.currentPath = "/work/cases/field.v2.dat";
        QCOMPARE(w.suggestedStudyPath(), QString("/work/cases/field.v2.zanl"));
    }

    // The window with SPE1 open and its File menu down, as a picture, when a folder for it is named.
    void pictureWithSpe1() {
        const QString screens = qEnvironmentVariable("ZAN_DESIGNER_SCREENS");
        if (screens.isEmpty()) QSKIP("ZAN_DESIGNER_SCREENS names no folder for pictures");
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY(w.importDeckFile(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat"));
        w.show();
        QVERIFY(waitForPaint(&w));
        QVERIFY(pictureWithMenu(w, 0).save(screens + "/d53-window-menus.png"));
    }
};

QTEST_MAIN(DesignerWindowTest)
#include "designer_window_test.moc"

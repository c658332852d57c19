// The history-matching window driven as a user drives it: forms, presets, placeholders, checks with
// stub engines, saving and re-opening studies, and an analytic study run to its results page.
#include <cmath>
#include <functional>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "hm/control_file.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/hm_text.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/job_manager.hpp"
#include "studioqt/launcher_window.hpp"

using studio::HistoryMatchWindow;

namespace {

// Fails hard instead of returning an error: qFatal ends the test program, so callers use the
// result unchecked. Opening for writing truncates, so a second call replaces the content, which
// the cases that rewrite deck.dat rely on. The folder has to exist already. The path is handed
// back so that a call can be used as a value, as stub does.
QString writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(text);
    f.close();
    return path;
}

// An unreadable file gives an empty array, the same as an empty file. A comparison of two files
// therefore needs another check that they were written; the resave test takes the exit codes
// first.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The check messages as "page text" lines.
QStringList messages(const HistoryMatchWindow& w) {
    // The number in front is the page the message belongs to, stored in the item under
    // Qt::UserRole: 0 setup, 1 parameters, 2 match, 3 workflow, 4 results. With it, "1 Define at
    // least one parameter." checks both the wording and the page a double-click leads to.
    QStringList out;
    for (int i = 0; i < w.checkList->count(); ++i) {
        const QListWidgetItem* it = w.checkList->item(i);
        out << QString("%1 %2").arg(it->data(Qt::UserRole).toInt()).arg(it->text());
    }
    return out;
}

// Returns the first child button whose text is exactly the given one. Where a text occurs more
// than once, as "Add row" does on the parameters page, this finds just the first, so those tests
// collect the buttons themselves and pick by position. qFatal does not return, hence no return
// statement at the end.
QPushButton* button(QWidget* parent, const QString& text) {
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    qFatal("no button %s", qPrintable(text));
}

// Sets one cell as the user does: a text item's text or a combo box's choice.
void setCell(studio::GridTable* table, int row, int column, const QString& text) {
    // The cell widget is asked first, because a combo box sits on top of the cell and holds the
    // choice. For a column of kind 'b' the text is just a flag: empty unchecks the box, any other
    // text, such as "x", checks it. The last two branches need an existing item in the cell, since
    // the pointer is used directly.
    if (auto* box = qobject_cast<QComboBox*>(table->cellWidget(row, column)))
        box->setCurrentText(text);
    else if (table->columns()[column].kind == 'b')
        table->item(row, column)->setCheckState(text.isEmpty() ? Qt::Unchecked : Qt::Checked);
    else
        table->item(row, column)->setText(text);
}

// Types a file name into a file dialog and accepts it, as the user does.
void typeFileName(QFileDialog* dialog, const QString& path) {
    // fileNameEdit is the object name Qt gives the field in its own widget dialog; a native
    // platform dialog has no such child. The dialog's accept is protected in QFileDialog, so it is
    // called by name through the meta-object, which does not look at C++ access.
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!edit) qFatal("the file dialog has no file name field");
    edit->setText(path);
    QMetaObject::invokeMethod(dialog, "accept");
}

// Accepts the next file dialog with the given file, once it shows.
void answerFileDialog(const QString& path) {
    // Has to be called before the step that opens the dialog, because a modal dialog holds that
    // step until it is answered. The path is captured by value: the callback runs after this
    // function has returned.
    whenModalShown<QFileDialog>([path](QFileDialog* dialog) { typeFileName(dialog, path); });
}

}  // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase once, then init and
// cleanup around each test. Tests share no window, but they do share the settings and the
// process's current folder, so init puts the engine setting back and a test that changes the
// folder restores it itself. The files of a test live in dir_, which is new each time, so fixed
// names such as deck.dat can be used again without meeting an earlier test's file.
class HmWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir config_;
    // Path of scratch_, kept as a string because nearly all file names are built from it. It names
    // an existing folder only between init and cleanup.
    QString dir_;
    QTemporaryDir* scratch_ = nullptr;

    // The default QSettings takes its location from the organization and application names, so
    // this works only after initTestCase has set them. The value outlasts the test that wrote it.
    // Tests that swap the engine do so before they create the window or the hub.
    void useEngine(const QString& path) { QSettings().setValue("tools/zanmatch", path); }
    // Writes a shell script that stands in for the engine. With executable set to false the file
    // exists but has no execute permission, which gives the case of a program that is found and
    // cannot be started. The script lies in dir_ and goes away with it.
    QString stub(const QString& name, const QByteArray& script, bool executable = true) {
        const QString path = writeFile(dir_ + "/" + name, "#!/bin/sh\n" + script);
        QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               : QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // A study without faults in a window: template with placeholders, observed data, one parameter,
    // one series, a forecast and the recommended workflow.
    void fillValidStudy(HistoryMatchWindow& w) {
        // The files are named by absolute paths, so they are found even though the window has no
        // study path yet. The stage table is not touched: the window comes with a workflow whose
        // second row is PROXY, and the "options" fault case edits exactly that row.
        writeFile(dir_ + "/deck.dat", "*POR *CON <<KH*0.001>>\n");
        writeFile(dir_ + "/obs.csv", "TIME_DAYS,WBHP:PROD,FOPT\n0,100,0\n30,90,5\n");
        w.templateEdit->setText(dir_ + "/deck.dat");
        w.observedEdit->setText(dir_ + "/obs.csv");
        // The columns, counted from 0: name, kind, Low, High, log scale, Initial, prior, Prior a,
        // Prior b, list of values or choices. The setCell calls further down address the cells by
        // these numbers, so a new column in the middle would shift them all.
        w.paramTable->setValues({{QString("KH"), QString("continuous"), 10.0, 100.0, false, QString(),
                                  QString("uniform"), QVariant(), QVariant(), QString()}});
        // The columns, counted from 0: series, expression, Sigma, Relative %, floor, weight, start
        // time, end time. A row may be shorter than the table; here the cells after Sigma stay
        // blank.
        w.matchTable->setValues({{QString("WBHP:PROD"), QString(), 5.0}});
        w.forecastEdit->setText("FOPT");
    }

  private slots:
    void initTestCase() {
        // Must come before the first QSettings object, since the settings folder is looked up from
        // this variable on systems that follow the XDG rules. Without it the tests would write the
        // engine path into the settings of the person running them.
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        QCoreApplication::setOrganizationName("ZanSuiteTest");
        QCoreApplication::setApplicationName("hm_window_test");
    }
    void init() {
        // A fresh folder for each test. The engine setting is written again as well, because the
        // test before may have left it pointing at a stub script in a folder that has been
        // deleted.
        scratch_ = new QTemporaryDir;
        dir_ = scratch_->path();
        useEngine(ZAN_MATCH_PROGRAM);
    }
    // Deleting the QTemporaryDir removes the folder with its content. Qt Test calls this after a
    // failed test too, and the windows a test made as local objects are gone by then.
    void cleanup() { delete scratch_; }

    void numbersAndPaths() {
        // Numbers are shown with 12 significant digits, so 0.1 stays 0.1 and 123456789012345 is
        // shortened to 1.23456789012e+14. For hasNumber a blank cell, whether an invalid variant
        // or just spaces, is no number, while 0.0 is one: zero must not be taken for "not given".
        QCOMPARE(studio::numberText(0.1), QString("0.1"));
        QCOMPARE(studio::numberText(1e-20), QString("1e-20"));
        QCOMPARE(studio::numberText(123456789012345.0), QString("1.23456789012e+14"));
        QVERIFY(!studio::hasNumber(QVariant()));
        QVERIFY(!studio::hasNumber(QString("  ")));
        QVERIFY(studio::hasNumber(0.0));
        // The engine's CSV rule: quotes protect commas.
        QCOMPARE(studio::splitCsvFields(" \"a,b\" , c,,"), QStringList({"a,b", "c", "", ""}));

        HistoryMatchWindow w(nullptr);
        // Set directly, without opening anything: the relative paths are worked out from the text
        // of the study path, so these folders need not exist.
        w.studyPath = "/w/p/s/case.hmc";
        const struct {
            const char* path;
            const char* relative;
        } cases[] = {{"/w/p/s/deck.dat", "deck.dat"},
                     {"/w/p/x/deck.dat", "../x/deck.dat"},
                     {"/w/deck.dat", "../../deck.dat"},
                     {"/deck.dat", "/deck.dat"}};
        // A path is written relative as long as it climbs at most two folders. From /w/p/s the
        // deck /w/deck.dat becomes ../../deck.dat, but /deck.dat would need three steps up and
        // stays absolute.
        for (const auto& c : cases) QCOMPARE(w.relativePath(c.path), QString(c.relative));
        // With the field blank the work folder is the study's name plus _hm, beside the study. A
        // typed name is trimmed and taken relative to the study's folder. Only the last suffix is
        // dropped from the study's name, so my.case.hmc gives my.case_hm.
        QCOMPARE(w.workFolder(), QString("/w/p/s/case_hm"));
        w.workFolderEdit->setText("  runs ");
        QCOMPARE(w.workFolder(), QString("/w/p/s/runs"));
        w.studyPath = "/p/my.case.hmc";
        w.workFolderEdit->clear();
        QCOMPARE(w.workFolder(), QString("/p/my.case_hm"));
    }

    void titleFollowsEditsAndSaves() {
        HistoryMatchWindow w(nullptr);
        QCOMPARE(w.windowTitle(), QString("Zan Studio History Matching - new study"));
        QTest::keyClicks(w.titleEdit, "x");
        QCOMPARE(w.windowTitle(), QString("Zan Studio History Matching - new study *"));
        // With a path already set, saveStudy(false) writes without asking for a name. The study
        // has neither template nor parameters here: saving does not ask for a complete study, that
        // is left to checkStudy.
        w.studyPath = dir_ + "/case.hmc";
        QVERIFY(w.saveStudy(false));
        QCOMPARE(w.windowTitle(), QString("Zan Studio History Matching - case.hmc"));
        // A page number out of range is brought to the nearest page rather than ignored: -3 shows
        // page 0 and 9 shows page 4, the last one.
        w.showPage(-3);
        QCOMPARE(w.pages->currentIndex(), 0);
        w.showPage(9);
        QCOMPARE(w.pages->currentIndex(), 4);
    }

    void presetCountsFollowParametersAndParallelRuns() {
        // The expected counts fit these rules. PROXY gets 8 runs per parameter but at least 20, so
        // 1 parameter gives 20 and 5 give 40. CMAES gets 20 per parameter and treats an empty
        // table as one parameter, so 0 gives 20 and 5 give 100. BATCH takes the value of Parallel
        // runs, and the other options do not change with either number.
        const struct {
            int parameters, parallel, preset;
            QStringList stages;
        } cases[] = {
            {1, 3, 0, {"OAT:", "PROXY:RUNS 20 BATCH 3", "LM:ITER 8", "ESMDA:ENSEMBLE 50 ALPHA 4"}},
            {5, 3, 0, {"OAT:", "PROXY:RUNS 40 BATCH 3", "LM:ITER 8", "ESMDA:ENSEMBLE 50 ALPHA 4"}},
            {1, 2, 2, {"LHS:", "CMAES:RUNS 20", "LM:ITER 8"}},
            {5, 2, 2, {"LHS:", "CMAES:RUNS 100", "LM:ITER 8"}},
            {0, 2, 2, {"LHS:", "CMAES:RUNS 20", "LM:ITER 8"}},
            {5, 2, 1, {"OAT:", "MORRIS:TRAJ 8", "SOBOL:"}},
            {5, 2, 3, {"ESMDA:ENSEMBLE 100 ALPHA 4"}},
        };
        for (const auto& c : cases) {
            HistoryMatchWindow w(nullptr);
            w.parallelSpin->setValue(c.parallel);
            // Only the number of rows counts here, so all rows carry the same name and the
            // remaining cells stay blank. A count of 0 makes an empty table.
            w.paramTable->setValues(std::vector<std::vector<QVariant>>(c.parameters, {QString("P")}));
            w.presetCombo->setCurrentIndex(c.preset);
            // Filling the forms may already have marked the study as changed. The flag is cleared
            // so that the check at the end of the loop shows that the button itself sets it.
            w.modified = false;
            button(&w, "Use this workflow")->click();
            QStringList got;
            for (const auto& row : w.stageTable->values()) got << row[0].toString() + ":" + row[1].toString();
            QCOMPARE(got, c.stages);
            QVERIFY(w.modified);
        }
        // A new study keeps Parallel runs and bases its proxy stage on an empty parameter table.
        HistoryMatchWindow w(nullptr);
        // Row 1 of the default workflow is the PROXY stage: no parameters give the minimum of 20
        // runs, and the 7 set here comes back as the batch size. A new study also starts
        // unmodified.
        w.parallelSpin->setValue(7);
        w.newStudy(QString());
        QCOMPARE(w.stageTable->values()[1][1].toString(), QString("RUNS 20 BATCH 7"));
        QVERIFY(!w.modified);
    }

    void pageSwitchingRefreshesThePageShown() {
        HistoryMatchWindow w(nullptr);
        writeFile(dir_ + "/deck.dat", "<<KH>>\n");
        // Four lines in this file are not data and must not be counted: the comment, the header,
        // the blank line and the units row, whose first field is no number. That leaves the times
        // 0, 30.5 and 365, hence 3 rows and the range 0 .. 365 in the expected text.
        writeFile(dir_ + "/obs.csv",
                  "# comment\nTIME_DAYS,WBHP:PROD,WOPR:PROD\n\n0,1,2\nunits,x,y\n30.5,1,2\n365,1,2\n");
        w.templateEdit->setText(dir_ + "/deck.dat");  // typed, editing not finished
        w.observedEdit->setText(dir_ + "/obs.csv");
        const QString resultsBefore = w.resultsLabel->text();
        // The order of the cases matters. The window starts on page 0, and choosing the row that
        // is already current sends no signal, so page 1 comes first. That step also shows that a
        // page refreshes only its own content: the template label and the observed-data label must
        // still be stale when page 1 is shown.
        const struct {
            int page;
            std::function<bool()> refreshed;
        } cases[] = {
            {1,
             [&] {
                 return w.placeholderLabel->text().contains("No template") &&
                        w.observedInfoLabel->text().isEmpty();
             }},
            {0, [&] { return w.placeholderLabel->text().contains("KH</b> (undefined)"); }},
            {2,
             [&] {
                 return w.observedInfoLabel->text() ==
                        "<b>obs.csv</b>: 3 rows, TIME_DAYS = 0 .. 365 d; columns: WBHP:PROD, WOPR:PROD";
             }},
            {3, [&] { return studio::selectedRow(w.stageTable) == 0; }},
            {4,
             [&] {
                 return w.resultsLabel->text() == "No results yet. Check the study (F7), then run it (F5).";
             }},
        };
        QCOMPARE(resultsBefore, QString());
        // A text put in by hand as a marker. It has to survive the switch to page 1 and be
        // replaced on the switch to page 0.
        w.placeholderLabel->setText("No template");
        for (const auto& c : cases) {
            w.pageList->setCurrentRow(c.page);
            QCOMPARE(w.pages->currentIndex(), c.page);
            QVERIFY2(c.refreshed(), qPrintable(QString("page %1").arg(c.page)));
        }
        // A selected second stage row stays selected; an empty stage table stays without one.
        w.stageTable->selectRow(1);
        // The detour over page 0 is needed because the list reports a change only when the current
        // row differs from the one before.
        w.pageList->setCurrentRow(0);
        w.pageList->setCurrentRow(3);
        QCOMPARE(studio::selectedRow(w.stageTable), 1);
        w.stageTable->setValues({});
        w.pageList->setCurrentRow(0);
        w.pageList->setCurrentRow(3);
        QCOMPARE(studio::selectedRow(w.stageTable), -1);
    }

    void templatePlaceholdersAndUndefinedNames() {
        HistoryMatchWindow w(nullptr);
        // Each placeholder covers one rule. kh*0.1 repeats KH in another case and is not listed
        // twice; the part after the bar in KV is a number format, not a name; 2*(KH is the one
        // error; the max expression runs over several lines and yields MULT but not the function's
        // name; the last << is never closed and counts neither as a placeholder nor as an error.
        writeFile(dir_ + "/deck.dat",
                  "A <<KH>> B <<kh*0.1>>\n<<KV|%.3f>> <<2*(KH>> <<\nmax(MULT, 1)\n>>\n<< lone\n");
        w.templateEdit->setText(dir_ + "/deck.dat");
        QStringList errors;
        QCOMPARE(w.templatePlaceholders(&errors), QStringList({"KH", "KV", "MULT"}));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].endsWith("missing ')'"));
        // The name has blanks around it and is in lower case, and it must still count as the
        // definition of KH. A derived quantity defines a name just as a parameter does, so only
        // MULT is left undefined.
        w.paramTable->setValues({{QString(" kh ")}});
        w.derivedTable->setValues({{QString("KV"), QString("KH*0.1")}});
        w.refreshTemplateInfo();
        QVERIFY(w.placeholderLabel->text().startsWith(
            "<span style='color:#2a7d3f'>KH</span>, "
            "<span style='color:#2a7d3f'>KV</span>, "
            "<span style='color:#b42318'><b>MULT</b> (undefined)</span>"));
        QVERIFY(w.placeholderLabel->text().contains("missing ')'"));
        // Clicked twice on purpose: after the first click MULT is a parameter, so the second finds
        // nothing undefined and the table keeps two rows. An added row gets the kind continuous
        // and a uniform prior, but its bounds are still to be given.
        button(&w, "Add the template's undefined names")->click();
        button(&w, "Add the template's undefined names")->click();
        const auto rows = w.paramTable->values();
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[1][0].toString(), QString("MULT"));
        QCOMPARE(rows[1][1].toString(), QString("continuous"));
        QCOMPARE(rows[1][6].toString(), QString("uniform"));
        QVERIFY(w.modified);
    }

    void checkMessagesForAnEmptyStudyAndOneFaultPerForm() {
        {
            HistoryMatchWindow w(nullptr);
            QVERIFY(!w.checkStudy());
            QCOMPARE(messages(w),
                     QStringList({"0 Select the template deck.", "0 Select the observed data file (CSV).",
                                  "1 Define at least one parameter.",
                                  "2 Choose at least one observed series to match.",
                                  "2 No forecast series (optional): the report then shows the matched "
                                  "series only."}));
        }
        // Each case spoils one thing in a study that is otherwise valid, and the case "none"
        // proves that the starting point really has no errors. The expected text is only the
        // beginning of a message, as some messages end with a path or other detail.
        const struct {
            const char* fault;
            std::function<void(HistoryMatchWindow&)> apply;
            QString message;
        } cases[] = {
            {"none", [](HistoryMatchWindow&) {},
             "4 No errors. Save the study (Run saves it) for the engine's own check."},
            {"template", [](HistoryMatchWindow& w) { w.templateEdit->setText("nowhere/deck.dat"); },
             "0 Template deck not found: "},
            {"observed", [](HistoryMatchWindow& w) { w.observedEdit->setText("missing.csv"); },
             "0 Observed data file not found."},
            {"simulator", [](HistoryMatchWindow& w) { w.simulatorEdit->setText("no/zansim"); },
             "0 Simulator not found."},
            {"name", [](HistoryMatchWindow& w) { setCell(w.paramTable, 0, 0, "K H"); },
             "1 Parameter 1 (K H): use letters, digits and _ only."},
            {"bounds", [](HistoryMatchWindow& w) { setCell(w.paramTable, 0, 3, "1"); },
             "1 Parameter 1 (KH): High must exceed Low."},
            {"log",
             [](HistoryMatchWindow& w) {
                 // Low is set to 0 before the log scale is switched on: 0 to 100 is a proper
                 // range, so the bounds check passes and only the logarithm objects to it.
                 setCell(w.paramTable, 0, 2, "0");
                 setCell(w.paramTable, 0, 4, "x");
             },
             "1 Parameter 1 (KH): a log-scale range must be positive."},
            {"missing bound", [](HistoryMatchWindow& w) { setCell(w.paramTable, 0, 2, ""); },
             "1 Parameter 1 (KH): give Low and High."},
            {"initial", [](HistoryMatchWindow& w) { setCell(w.paramTable, 0, 5, "700"); },
             "1 Parameter 1 (KH): Initial outside Low-High."},
            {"prior",
             [](HistoryMatchWindow& w) {
                 setCell(w.paramTable, 0, 6, "normal");
                 setCell(w.paramTable, 0, 7, "50");
             },
             "1 Parameter 1 (KH): a normal prior needs Prior a and a positive Prior b."},
            {"triangular", [](HistoryMatchWindow& w) { setCell(w.paramTable, 0, 6, "triangular"); },
             "1 Parameter 1 (KH): a triangular prior needs its mode (Prior a)."},
            {"values",
             [](HistoryMatchWindow& w) {
                 // Commas and blanks both separate values, so this cell holds 0.1, 0.2 and abc,
                 // and the message names just the entry that cannot be read.
                 setCell(w.paramTable, 0, 1, "values");
                 setCell(w.paramTable, 0, 9, "0.1, 0.2 abc");
             },
             "1 Parameter 1 (KH): 'abc' is not a number."},
            {"choices",
             [](HistoryMatchWindow& w) {
                 // The separator at the end does not start a second, empty choice: this cell
                 // counts as one choice and is refused.
                 setCell(w.paramTable, 0, 1, "choices");
                 setCell(w.paramTable, 0, 9, "a.inc;");
             },
             "1 Parameter 1 (KH): give at least two choices (separated by ;)"},
            {"twice",
             [](HistoryMatchWindow& w) {
                 // The second row differs from KH only in case. Names are compared without regard
                 // to case, so it is a duplicate, and the message shows the name as it was typed.
                 w.paramTable->setValues(
                     {w.paramTable->values()[0], {QString("kh"), QString("integer"), 1.0, 5.0}});
             },
             "1 Parameter 2 (kh): defined twice."},
            {"derived name",
             [](HistoryMatchWindow& w) {
                 w.derivedTable->setValues({{QString("kh"), QString("2")}});
             },
             "1 Derived kh: the name is already used."},
            {"derived expression",
             [](HistoryMatchWindow& w) {
                 w.derivedTable->setValues({{QString("KV"), QString("KH*")}});
             },
             "1 Derived KV: expression 'KH*': unexpected end"},
            {"placeholder",
             [this](HistoryMatchWindow&) { writeFile(dir_ + "/deck.dat", "<<KH>> <<2*(KH>> <<KZ>>\n"); },
             "0 Template placeholder: expression '2*(KH': missing ')'"},
            {"undefined", [this](HistoryMatchWindow&) { writeFile(dir_ + "/deck.dat", "<<KH>> <<KZ>>\n"); },
             "1 Template uses KZ, which is neither a parameter nor a derived quantity."},
            {"no placeholder",
             [this](HistoryMatchWindow&) { writeFile(dir_ + "/deck.dat", "*POR *CON 0.3\n"); },
             "0 The template has no <<placeholders>>: nothing would change between runs."},
            {"series", [](HistoryMatchWindow& w) { setCell(w.matchTable, 0, 0, "WBHP:INJ"); },
             "2 Series WBHP:INJ is not a column of the observed data."},
            {"sigma", [](HistoryMatchWindow& w) { setCell(w.matchTable, 0, 2, "0"); },
             "2 Series WBHP:PROD: give Sigma and / or Relative %."},
            {"weight", [](HistoryMatchWindow& w) { setCell(w.matchTable, 0, 5, "0"); },
             "2 Series WBHP:PROD: the weight must be positive."},
            {"match expression", [](HistoryMatchWindow& w) { setCell(w.matchTable, 0, 1, "FOPT 2"); },
             "2 Series WBHP:PROD: expression 'FOPT 2': unexpected '2'"},
            {"stages", [](HistoryMatchWindow& w) { w.stageTable->setValues({}); },
             "3 The workflow has no stage."},
            {"options", [](HistoryMatchWindow& w) { setCell(w.stageTable, 1, 1, "40 RUNS"); },
             "3 Stage PROXY: options start with a keyword (e.g. RUNS 40)."},
        };
        for (const auto& c : cases) {
            HistoryMatchWindow w(nullptr);
            fillValidStudy(w);
            // Some cases rewrite deck.dat after the form was filled, so they pass only if the
            // check reads the template again. The study has no path in any of these cases, so the
            // engine is not asked and the verdicts come from the window's own checks.
            c.apply(w);
            const bool ok = w.checkStudy();
            const QStringList got = messages(w);
            QVERIFY2(ok == (QString(c.fault) == "none"), c.fault);
            // Searched among all messages, because one fault can cause others. Renaming the
            // parameter to "K H", for example, also leaves KH in the template without a
            // definition.
            bool found = false;
            for (const QString& m : got) found = found || m.startsWith(c.message);
            QVERIFY2(found, qPrintable(QString(c.fault) + ": " + got.join(" | ")));
        }
        // An integer parameter with a prior only warns; double-clicking a message shows its page.
        HistoryMatchWindow w(nullptr);
        // A warning is listed with the errors but does not make checkStudy fail. It comes first in
        // the list and belongs to page 1, which is what the double-click is tested on; the signal
        // is emitted directly, without mouse events.
        fillValidStudy(w);
        setCell(w.paramTable, 0, 1, "integer");
        setCell(w.paramTable, 0, 6, "normal");
        QVERIFY(w.checkStudy());
        QVERIFY(messages(w).contains(
            "1 Parameter 1 (KH): priors apply to continuous parameters only (ignored)."));
        emit w.checkList->itemDoubleClicked(w.checkList->item(0));
        QCOMPARE(w.pages->currentIndex(), 1);
    }

    void engineCheckVerdicts() {
        // The exit code decides, not the text: "exit 2" prints an OK line first and still fails,
        // and the message quotes the error output instead. The script "signal" kills its own
        // shell, which counts as a crash. In "hang" the exec puts sleep in the shell's place, so
        // that stopping the process stops the sleep itself and no child is left behind.
        const struct {
            const char* engine;
            QByteArray script;
            bool executable;
            bool passes;
            QString last;
        } cases[] = {
            {"passes",
             "echo 'control file OK: 1 parameters, 0 derived, 1 matched series (2 observations), 4 stages'\n"
             "echo '  WBHP:PROD'\nexit 0\n",
             true, true, "4 Ready to run."},
            {"exit 2", "echo 'control file OK'\necho 'ERROR: no *STAGE' >&2\nexit 2\n", true, false,
             "0 Engine check: ERROR: no *STAGE"},
            {"signal", "echo started\nkill -9 $$\n", true, false, "0 Engine check: the engine crashed"},
            {"hang", "exec sleep 30\n", true, false, "0 Engine check: no answer within 0.4 s"},
            {"no start", "exit 0\n", false, false, "0 Engine check: cannot start "},
        };
        for (const auto& c : cases) {
            useEngine(stub(QString("engine_%1.sh").arg(c.engine).replace(' ', '_'), c.script, c.executable));
            HistoryMatchWindow w(nullptr);
            // Only the engine that never answers meets the short limit; the others answer in
            // whatever time a loaded machine takes.
            w.engineCheckTimeoutMs = QString(c.engine) == "hang" ? 400 : kWaitMs;
            fillValidStudy(w);
            // The engine reads the control file from disk, so its check takes place only once the
            // study has a path and is saved. Without these two lines the window would stop at its
            // own checks and no stub would run.
            w.studyPath = dir_ + "/case.hmc";
            QVERIFY(w.saveStudy(false));
            QCOMPARE(w.checkStudy(), c.passes);
            const QStringList got = messages(w);
            QVERIFY2(got.last().startsWith(c.last), qPrintable(QString(c.engine) + ": " + got.join(" | ")));
            if (c.passes)
                QCOMPARE(got[got.size() - 2],
                         QString("0 Engine check: control file OK: 1 parameters, 0 derived, 1 "
                                 "matched series (2 observations), 4 stages"));
        }
    }

    void savingKeepsTheOldStudyWhenTheTextCannotBeWritten() {
        HistoryMatchWindow w(nullptr);
        w.studyPath = dir_ + "/case.hmc";
        // The keys are added after the default title, History match. A title with an apostrophe is
        // written in double quotes, as the next check shows. Once it holds both kinds of quote,
        // neither can enclose it and the save has to fail.
        QTest::keyClicks(w.titleEdit, " it's");
        QVERIFY(w.saveStudy(false));
        const QByteArray saved = readFile(w.studyPath);
        QVERIFY(saved.contains("*TITLE \"History match it's\"\n"));
        w.quiet = true;
        QTest::keyClicks(w.titleEdit, " \"quoted\"");
        QVERIFY(!w.saveStudy(false));
        QVERIFY(w.writeError().contains("both quote characters"));
        // The refused save must leave the earlier file unchanged byte for byte, and the study must
        // still be marked as changed, or the user could close the window believing that the edit
        // was stored.
        QCOMPARE(readFile(w.studyPath), saved);
        QVERIFY(w.modified);
        QVERIFY(w.windowTitle().endsWith(" *"));
        // A target that cannot be written (a folder) fails and writes nothing.
        QVERIFY(QDir(dir_).mkdir("folder.hmc"));
        w.titleEdit->setText("ok");
        QVERIFY(!w.writeStudyFile(dir_ + "/folder.hmc"));
        QVERIFY(!w.writeStudyFile(dir_ + "/no/such/folder/x.hmc"));
    }

    void resavingAStudyTwiceGivesTheSameFile() {
        // The sample holds many keywords in more than one form: both kinds of quotes, an argument
        // with a blank in it, a parameter of each kind, a series with an expression and one
        // without, a stage option in lower case and without a value, and a seed too large for the
        // form's box.
        writeFile(dir_ + "/fix.hmc",
                  "*TITLE \"Bob's study\"\n*TEMPLATE deck.dat\n*OBSERVED obs.csv\n*WORKDIR runs\n"
                  "*SIMARGS --tend 730 '--note=a b'\n*SEED 3000000000\n*TIMEOUT 90\n*KEEPFILES *ALL\n"
                  "*OBJECTIVE *SUMSQ\n"
                  "*PARAM KH *RANGE 10 100 *LOG *INIT 50 *PRIOR *NORMAL 50 10\n"
                  "*PARAM RP *CHOICES a.inc b.inc *INIT 'b.inc'\n*PARAM N *VALUES 0.1 0.2 0.3\n"
                  "*PARAM L *INTEGER 1 5\n*DERIVED KV 'KH*0.1'\n"
                  "*MATCH QO *SIGMA 2 *RELATIVE 0.05 *TMIN 10 *WEIGHT 3\n*MATCH QW *EXPR 'QO/2' *SIGMA 1\n"
                  "*FORECAST FOPT FWPT\n*ANALYTIC QO 'KH*exp(-time/300)'\n*ANALYTIC *TIMES 0 360 13\n"
                  "*STAGE *PROXY *RUNS 40 *BATCH 8\n*STAGE *LHS *flag\n");
        // Runs the studio as a separate process that opens one file, writes it to another and
        // ends. The exit code is the result: 0 for success, 2 when the study cannot be read or the
        // target cannot be written.
        const auto resave = [this](const QString& from, const QString& to) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(ZAN_STUDIO_PROGRAM, {"--hm=" + dir_ + "/" + from, "--hm-resave=" + dir_ + "/" + to});
            p.waitForFinished(60000);
            return p.exitCode();
        };
        // The first pass may change the wording, for example quotes or the order of stage options,
        // so a.hmc is not compared with the hand-written file. From then on the text has to be
        // stable: saving a.hmc again must give the same bytes. That nothing was lost on the first
        // pass is checked below on the parsed values.
        QCOMPARE(resave("fix.hmc", "a.hmc"), 0);
        QCOMPARE(resave("a.hmc", "b.hmc"), 0);
        QCOMPARE(readFile(dir_ + "/a.hmc"), readFile(dir_ + "/b.hmc"));
        QCOMPARE(resave("fix.hmc", "no/folder/c.hmc"), 2);
        QCOMPARE(resave("missing.hmc", "c.hmc"), 2);
        QVERIFY(!QFile::exists(dir_ + "/c.hmc"));

        const zan::hm::ControlFile fix = zan::hm::readControlFile((dir_ + "/fix.hmc").toStdString(), false);
        const zan::hm::ControlFile a = zan::hm::readControlFile((dir_ + "/a.hmc").toStdString(), false);
        QCOMPARE(a.title, std::string("Bob's study"));
        // This seed does not fit the form's box, which stops at 2000000000. It still has to reach
        // the saved file in full, so the window keeps the value it read apart from the number it
        // shows.
        QCOMPARE(a.seed, std::uint64_t(3000000000ULL));
        QVERIFY(a.simArgs == fix.simArgs);
        QCOMPARE(a.analytic.size(), std::size_t(1));
        QCOMPARE(a.analytic[0].expr.text, fix.analytic[0].expr.text);
        QVERIFY(a.analyticTimes == fix.analyticTimes);
        QCOMPARE(a.workDir, fix.workDir);
        QCOMPARE(a.templateDeck, fix.templateDeck);
        QCOMPARE(a.timeout, 90.0);
        QVERIFY(a.keepAllFiles);
        QCOMPARE(a.space.params.size(), std::size_t(4));
        QCOMPARE(a.space.params[0].log, true);
        QCOMPARE(a.space.params[0].priorB, 10.0);
        // For a parameter with choices the initial value is the position in the list, counted from
        // 1: b.inc is the second of a.inc and b.inc, hence 2.
        QCOMPARE(a.space.params[1].init, 2.0);
        QVERIFY(a.space.params[2].values == fix.space.params[2].values);
        QCOMPARE(a.observations.items[0].relative, 0.05);
        QCOMPARE(a.observations.items[0].weight, 3.0);
        QCOMPARE(a.observations.items[1].expr.text, std::string("QO/2"));
        QVERIFY(a.forecasts == fix.forecasts);
        // Options are stored by keyword, in upper case and without the star. An option without
        // values, such as *flag, still has its entry and is found under FLAG.
        QCOMPARE(a.stages[0].options.at("BATCH")[0], std::string("8"));
        QVERIFY(a.stages[1].options.count("FLAG"));

        // What the forms show of the opened study.
        HistoryMatchWindow w(nullptr);
        QVERIFY(w.openStudy(dir_ + "/fix.hmc"));
        // The box shows its own maximum in place of 3000000000. Opening the study must not count
        // as an edit all the same, which the check of the modified flag below confirms.
        QCOMPARE(w.seedSpin->value(), 2000000000);
        QCOMPARE(w.workFolderEdit->text(), QString("runs"));
        QCOMPARE(w.templateEdit->text(), QString("deck.dat"));
        // The file gives RUNS before BATCH. The form shows the options sorted by keyword, and that
        // is why the text differs from the source.
        QCOMPARE(w.stageTable->values()[0][1].toString(), QString("BATCH 8 RUNS 40"));
        const auto p = w.paramTable->values();
        QCOMPARE(p[1][5].toString(), QString("b.inc"));
        QCOMPARE(p[1][9].toString(), QString("a.inc; b.inc"));
        QCOMPARE(p[2][9].toString(), QString("0.1 0.2 0.3"));
        // Cells that do not apply, or that the file does not set, stay blank instead of showing a
        // default: a list of values has no Low, and the second series gives no weight. The
        // relative error is a fraction in the file and a percentage in the form, so 0.05 appears
        // as 5.
        QVERIFY(!p[2][2].isValid());
        QCOMPARE(w.matchTable->values()[0][3].toDouble(), 5.0);
        QVERIFY(!w.matchTable->values()[1][5].isValid());
        QVERIFY(!w.modified);
        // Changing the seed box drops the larger seed.
        w.seedSpin->setValue(12);
        QVERIFY(w.studyText().contains("*SEED 12\n"));
        // A file with a grammar error leaves the window as it was.
        writeFile(dir_ + "/bad.hmc", "*PARAM K *RANGE 1\n");
        w.quiet = true;
        // The range lacks its second number. Since the path and the modified flag are still those
        // of fix.hmc with the edited seed, the file must have been read completely before anything
        // in the window was replaced.
        QVERIFY(!w.openStudy(dir_ + "/bad.hmc"));
        QCOMPARE(w.studyPath, dir_ + "/fix.hmc");
        QVERIFY(w.modified);
    }

    void aNewStudyOnTheSpe1ExampleChecksWithTheEngine() {
        QFile example(QString(ZAN_SOURCE_DIR) + "/examples/spe1/spe1.dat");
        if (!example.open(QIODevice::ReadOnly)) QSKIP("the SPE1 example is not there");
        QByteArray deck = example.readAll();
        // Puts placeholders in place of four fixed values. Each text is looked for first, because
        // a replacement that finds nothing would pass unnoticed and the later counts would then
        // fail for no visible reason.
        for (const auto& [from, to] : {std::pair{"*POR *CON 0.3", "*POR *CON <<POR|%.4f>>"},
                                       {"*PERMI *KVAR 500 50 200", "*PERMI *KVAR <<KH>> 50 200"},
                                       {"*PERMK *KVAR 500 50 200", "*PERMK *KVAR <<KV>> 50 200"},
                                       {"*CPOR 3.0E-6", "*CPOR <<CR|%.3g>>"}}) {
            QVERIFY2(deck.contains(from), from);
            deck.replace(from, to);
        }
        writeFile(dir_ + "/spe1_template.dat", deck);
        writeFile(dir_ + "/obs.csv",
                  "TIME_DAYS,WBHP:PROD,FPR\n100,2200,3000\n300,2000,2900\n600,1800,2800\n");

        HistoryMatchWindow w(nullptr);
        w.show();
        w.titleEdit->selectAll();
        QTest::keyClicks(w.titleEdit, "SPE1 match");
        QTest::keyClicks(w.templateEdit, dir_ + "/spe1_template.dat");
        QTest::keyClick(w.templateEdit, Qt::Key_Return);  // editing finished: the placeholders show
        QTest::keyClicks(w.observedEdit, dir_ + "/obs.csv");
        QVERIFY(w.placeholderLabel->text().contains("<b>KV</b> (undefined)"));

        w.showPage(1);
        QWidget* params = w.pages->widget(1);
        QList<QPushButton*> adds;
        // The page has two "Add row" buttons, one for each table, and the button helper would
        // return the first. Their number is checked before the second one is used.
        for (QPushButton* b : params->findChildren<QPushButton*>())
            if (b->text() == "Add row") adds << b;
        QCOMPARE(adds.size(), 2);
        adds[1]->click();  // the derived-quantity table's row buttons come second
        setCell(w.derivedTable, 0, 0, "KV");
        setCell(w.derivedTable, 0, 1, "KH*0.5");
        // KV has to be defined as a derived quantity before this click. Of the template's four
        // names the button then adds the other three; in the opposite order KV would become a
        // fourth parameter.
        button(params, "Add the template's undefined names")->click();
        QCOMPARE(w.paramTable->rowCount(), 3);
        // Each range encloses the number that its placeholder replaced in the deck: 0.3, 500 and
        // 3.0E-6.
        const char* ranges[][2] = {{"0.2", "0.35"}, {"300", "700"}, {"1e-6", "5e-6"}};
        for (int r = 0; r < 3; ++r) {
            setCell(w.paramTable, r, 2, ranges[r][0]);
            setCell(w.paramTable, r, 3, ranges[r][1]);
        }
        w.showPage(2);
        button(w.pages->widget(2), "Add every observed column")->click();
        QCOMPARE(w.matchTable->rowCount(), 2);
        // Each series needs an error model of its own: the first gets a Sigma of 50, the second a
        // relative error of 1 percent. With both cells blank the check would refuse the series.
        setCell(w.matchTable, 0, 2, "50");
        setCell(w.matchTable, 1, 3, "1");
        QTest::keyClicks(w.forecastEdit, "FOPT");
        w.showPage(3);
        w.presetCombo->setCurrentIndex(0);
        button(w.pages->widget(3), "Use this workflow")->click();
        // Three parameters give 3 times 8 = 24 runs, above the minimum of 20. The batch size is
        // read from the box, as this test does not set it.
        QCOMPARE(w.stageTable->values()[1][1].toString(),
                 QString("RUNS 24 BATCH %1").arg(w.parallelSpin->value()));
        QVERIFY(w.modified);

        QAction* save = nullptr;
        QAction* check = nullptr;
        for (QAction* a : w.findChildren<QAction*>()) {
            if (a->text() == "Save") save = a;
            if (a->text() == "Check") check = a;
        }
        QVERIFY(save && check);
        QCOMPARE(check->shortcut(), QKeySequence(Qt::Key_F7));
        // Prepared before the action is triggered, because the save stays in the dialog until it
        // is answered. The name is typed without a suffix, and .hmc has to be added to it.
        answerFileDialog(dir_ + "/study");
        save->trigger();
        QCOMPARE(w.studyPath, dir_ + "/study.hmc");
        QVERIFY(!w.modified);
        // The absolute path typed earlier is rewritten on saving: the template lies in the study's
        // own folder, so only its name is left.
        QCOMPARE(w.templateEdit->text(), QString("spe1_template.dat"));

        // The counts follow from the steps above: KV is the one derived quantity, two series with
        // three rows each make 6 observations, and the first preset has four stages.
        const QString verdict =
            "control file OK: 3 parameters, 1 derived, 2 matched series (6 observations), 4 stages";
        // The engine is first run directly on the saved file and then through the window's Check
        // action. Both must give the same line, so a failure shows whether the file or the
        // window's handling of the answer is at fault.
        QProcess engine;
        engine.start(ZAN_MATCH_PROGRAM, {w.studyPath, "--check"});
        QVERIFY(engine.waitForFinished(60000));
        QVERIFY2(engine.exitCode() == 0, engine.readAllStandardError().constData());
        QCOMPARE(QString::fromLocal8Bit(engine.readAllStandardOutput()).section('\n', 0, 0), verdict);

        check->trigger();
        const QStringList got = messages(w);
        QVERIFY2(got.size() >= 2, qPrintable(got.join(" | ")));
        QCOMPARE(got[got.size() - 2], "0 Engine check: " + verdict);
        QCOMPARE(got.last(), QString("4 Ready to run."));

        // The pages as the user sees them, when asked for.
        const QString screens = qEnvironmentVariable("ZAN_HM_SCREENS");
        const char* names[] = {"setup", "parameters", "match", "workflow"};
        if (!screens.isEmpty())
            for (int page = 0; page < 4; ++page) {
                w.showPage(page);
                QVERIFY(w.grab().save(screens + "/hm-" + names[page] + ".png"));
            }
    }

    void anAnalyticStudyRunsToItsResultsPage() {
        // Observed data written from known values of qi and tau.
        const double qi = 100.0, tau = 400.0;
        // Twelve points from day 30 to day 360 without any noise, the first being 100 times
        // exp(-0.075), about 92.77. The exact values can thus be reached by the fit, which allows
        // the narrow limits at the end of the test.
        QByteArray obs = "TIME_DAYS,QO\n";
        for (int i = 1; i <= 12; ++i)
            obs += QByteArray::number(30 * i) + "," +
                   QByteArray::number(qi * std::exp(-30.0 * i / tau), 'g', 12) + "\n";
        writeFile(dir_ + "/obs.csv", obs);
        // This study has no template and needs no simulator, as the *ANALYTIC expression supplies
        // the series. Both ranges enclose the known values 100 and 400. The *LHS stage samples the
        // ranges, and *LM refines the result.
        writeFile(
            dir_ + "/decline.hmc",
            "*TITLE 'Analytic decline'\n*OBSERVED obs.csv\n*PARALLEL 2\n*SEED 7\n"
            "*PARAM qi *RANGE 50 150\n*PARAM tau *RANGE 200 800\n*MATCH QO *SIGMA 0.5\n"
            "*ANALYTIC QO 'qi*exp(-time/tau)'\n*FORECAST QO\n*STAGE *LHS *RUNS 12\n*STAGE *LM *ITER 12\n");
        studio::LauncherWindow hub;
        // The window is taken from a hub instead of being created alone, because the test looks
        // the job up in the hub's job manager. The hub is declared first and has to outlive the
        // reference.
        HistoryMatchWindow& w = *hub.openHistoryMatch(dir_ + "/decline.hmc");
        w.quiet = true;
        QCOMPARE(w.studyPath, dir_ + "/decline.hmc");
        QAction* run = nullptr;
        for (QAction* a : w.findChildren<QAction*>())
            if (a->text() == "Run") run = a;
        QVERIFY(run);
        QCOMPARE(run->shortcut(), QKeySequence(Qt::Key_F5));
        run->trigger();
        QVERIFY2(w.jobId == 1, qPrintable(messages(w).join(" | ")));
        QCOMPARE(w.pages->currentIndex(), 4);
        const std::shared_ptr<studio::Job> job = hub.jobManager().job(w.jobId);
        QVERIFY(job);
        QCOMPARE(job->kind, int(studio::Job::HistoryMatch));
        QCOMPARE(job->arguments, QStringList({w.studyPath}));
        // Run again: refused while the job is in progress, a new job once it has ended.
        const bool wasRunning = job->inProgress();
        run->trigger();
        QCOMPARE(hub.jobManager().jobs().size(), std::size_t(wasRunning ? 1 : 2));
        // The timer is active as long as the window follows a job, so its stop means that the
        // results page has been brought up to date as well. The macro keeps the event loop going
        // while it waits.
        QTRY_VERIFY_WITH_TIMEOUT(!w.jobTimer->isActive(), 120000);
        for (const auto& j : hub.jobManager().jobs()) QCOMPARE(j->statusText(), QString("Finished"));

        // The counts, as counted here from evaluations.csv.
        const QList<QByteArray> lines = readFile(dir_ + "/decline_hm/evaluations.csv").split('\n');
        // Counted from the raw table so that the page's summary is compared with an independent
        // result. Each row is one evaluation, but several rows may share a run, named in field 3,
        // so a failed run is counted once, at its first row. The best value starts at infinity and
        // takes in finite objectives only.
        int evaluations = 0, failed = 0;
        double best = HUGE_VAL;
        QSet<QByteArray> runs;
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].split(',');
            // Skips incomplete rows, among them the empty piece that split leaves after the last
            // line end.
            if (f.size() < 6) continue;
            ++evaluations;
            if (!runs.contains(f[3])) {
                runs.insert(f[3]);
                failed += f[4] != "OK";
            }
            bool ok = false;
            const double v = f[5].toDouble(&ok);
            if (ok && std::isfinite(v)) best = std::min(best, v);
        }
        // The sampling stage alone accounts for 12 evaluations, so more than that shows that the
        // second stage ran too.
        QVERIFY(evaluations > 12);
        const QString summary =
            QString("<b>Best objective %1</b> &middot; %2 evaluations, %3 distinct runs, %4 failed")
                .arg(QString::number(best, 'g', 5))
                .arg(evaluations)
                .arg(runs.size())
                .arg(failed);
        QVERIFY2(w.resultsLabel->text().startsWith(summary),
                 qPrintable(w.resultsLabel->text() + " vs " + summary));

        // The best parameters, read from the results table, near the known values.
        QCOMPARE(w.resultsTable->horizontalHeaderItem(0)->text(), QString("Parameter"));
        // The column is found by its heading, so the test does not depend on how many columns
        // stand before it. Zero is ruled out as well as -1, since column 0 holds the parameter
        // names.
        int bestColumn = -1;
        for (int c = 0; c < w.resultsTable->columnCount(); ++c)
            if (w.resultsTable->horizontalHeaderItem(c)->text() == "Best") bestColumn = c;
        QVERIFY(bestColumn > 0);
        QCOMPARE(w.resultsTable->rowCount(), 2);
        QVERIFY(w.resultsTable->item(0, bestColumn)->font().bold());
        const double bestQi = w.resultsTable->item(0, bestColumn)->text().toDouble();
        const double bestTau = w.resultsTable->item(1, bestColumn)->text().toDouble();
        qInfo(
            "analytic run: best objective %.6g, qi %.6g (known %g), tau %.6g (known %g), %d evaluations, "
            "%lld distinct runs, %d failed",
            best, bestQi, qi, bestTau, tau, evaluations, static_cast<long long>(runs.size()), failed);
        // Within 1 percent of the known values: qi between 99 and 101, tau between 396 and 404.
        QVERIFY(std::abs(bestQi - qi) < 0.01 * qi);
        QVERIFY(std::abs(bestTau - tau) < 0.01 * tau);
        // The engine prints a line for each run, and the log panel leaves these out while it keeps
        // the stage headings.
        QVERIFY(!w.engineLog->toPlainText().contains("\n  run "));
        QVERIFY(w.engineLog->toPlainText().contains("stage 2: LM"));
        const QString screens = qEnvironmentVariable("ZAN_HM_SCREENS");
        if (!screens.isEmpty()) QVERIFY(w.grab().save(screens + "/hm-results.png"));
    }

    void rowButtonsMoveAndRemoveTheSelectedRow() {
        // A selection of -1 means that no row is selected; after the click, -1 means that the
        // selection is not compared. Moving the first row up or the last one down, or removing
        // with nothing selected, must change neither the rows nor the modified flag. After a
        // removal at the top the selection stays on row 0, which then holds b.
        const struct {
            const char* button;
            int selected;
            QStringList rows;
            int selectedAfter;
            bool changed;
        } cases[] = {
            {"Down", 0, {"b", "a", "c"}, 1, true},      {"Up", 2, {"a", "c", "b"}, 1, true},
            {"Up", 0, {"a", "b", "c"}, 0, false},       {"Down", 2, {"a", "b", "c"}, 2, false},
            {"Remove", 0, {"b", "c"}, 0, true},         {"Remove", 2, {"a", "b"}, -1, true},
            {"Remove", -1, {"a", "b", "c"}, -1, false}, {"Add row", -1, {"a", "b", "c", ""}, 3, true},
        };
        for (const auto& c : cases) {
            HistoryMatchWindow w(nullptr);
            w.derivedTable->setValues({{QString("a")}, {QString("b")}, {QString("c")}});
            // The current cell and the selection are separate things in a Qt table, so both are
            // cleared to give a true "nothing selected" start.
            w.derivedTable->setCurrentCell(-1, -1);
            w.derivedTable->clearSelection();
            if (c.selected >= 0) w.derivedTable->selectRow(c.selected);
            w.modified = false;
            QList<QPushButton*> buttons;
            for (QPushButton* b : w.pages->widget(1)->findChildren<QPushButton*>())
                if (b->text() == c.button) buttons << b;
            buttons.last()->click();  // the derived table's buttons come second
            QStringList names;
            for (const auto& row : w.derivedTable->values()) names << row[0].toString();
            QCOMPARE(names, c.rows);
            QCOMPARE(w.modified, c.changed);
            if (c.selectedAfter >= 0) QCOMPARE(studio::selectedRow(w.derivedTable), c.selectedAfter);
        }
    }

    void writerLinesFromTheForms() {
        HistoryMatchWindow w(nullptr);
        // The rows hold cells that must not reach the file: N is an integer with log scale and a
        // normal prior set, yet its line has just the range; the list of RP ends with a separator
        // that adds no third choice; the last row has a blank name and is left out, so four *PARAM
        // lines remain out of five rows.
        w.paramTable->setValues(
            {{QString("K"), QString("continuous"), 1e-3, 5.0, true, QString("2"), QString("normal"), 2.0,
              0.5},
             {QString("N"), QString("integer"), 1.0, 4.0, true, QString(), QString("normal"), 1.0, 1.0},
             {QString("V"), QString("values"), QVariant(), QVariant(), false, QString(), QString("uniform"),
              QVariant(), QVariant(), QString("0.1, 0.2  0.3")},
             {QString("RP"), QString("choices"), QVariant(), QVariant(), false, QString("b.inc"),
              QString("uniform"), QVariant(), QVariant(), QString("a.inc; b.inc;")},
             {QString("  ")}});
        // The 5 is a percentage and is written as 0.05. Sigma and weight are blank, so their
        // keywords must not appear. The second row has a name only and gives a bare *MATCH line.
        w.matchTable->setValues({{QString("WWCT:P1"), QString("WWR:P1/(WOR:P1+WWR:P1)"), QVariant(), 5.0,
                                  0.01, QVariant(), 10.0, 300.0},
                                 {QString("FOPT")}});
        // Options may be typed in lower case, with or without the star; the writer brings them all
        // to the form *BATCH 4 *INIT 5.
        w.stageTable->setValues({{QString("PROXY"), QString("RUNS 40 batch 4 *init 5")}});
        w.forecastEdit->setText("FOPT, WWR:P1");
        w.timeLimitSpin->setValue(10000000);
        const QString text = w.studyText();
        for (const char* line :
             {"*PARAM 'K' *RANGE 0.001 5 *LOG *INIT 2 *PRIOR *NORMAL 2 0.5\n", "*PARAM 'N' *INTEGER 1 4\n",
              "*PARAM 'V' *VALUES 0.1 0.2 0.3\n", "*PARAM 'RP' *CHOICES 'a.inc' 'b.inc' *INIT 'b.inc'\n",
              "*MATCH 'WWCT:P1' *EXPR 'WWR:P1/(WOR:P1+WWR:P1)' *RELATIVE 0.05 *FLOOR 0.01 *TMIN 10 *TMAX "
              "300\n",
              "*MATCH 'FOPT'\n", "*FORECAST 'FOPT' 'WWR:P1'\n", "*STAGE *PROXY *RUNS 40 *BATCH 4 *INIT 5\n",
              "*TIMEOUT 1e+07\n", "*TITLE 'History match'\n"})
            QVERIFY2(text.contains(line), line);
        QCOMPARE(text.count("*PARAM"), 4);
        QVERIFY(!text.contains("*KEEPFILES"));
        // What the writer wrote reads back (less the series without an error model, which the reader
        // refuses).
        writeFile(dir_ + "/w.hmc", QString(text).remove("*MATCH 'FOPT'\n").toUtf8());
        const zan::hm::ControlFile back = zan::hm::readControlFile((dir_ + "/w.hmc").toStdString(), false);
        QCOMPARE(back.space.params.size(), std::size_t(4));
        QCOMPARE(back.observations.items[0].relative, 0.05);
        QCOMPARE(back.timeout, 1e7);
    }

    void observedDataSummaryAndAddingItsColumns() {
        HistoryMatchWindow w(nullptr);
        QString info;
        // The function returns the column names without the time column and puts the text for the
        // label into info. It fails softly: with no file chosen or an unreadable one, the text
        // says so and the list is empty. A file with a header alone still gives its columns, with
        // 0 rows and a time range of 0 .. 0.
        QVERIFY(w.observedInfo(&info).isEmpty());
        QCOMPARE(info, QString("No observed data file selected (Study setup)."));
        w.observedEdit->setText(dir_ + "/none.csv");
        w.observedInfo(&info);
        QCOMPARE(info, QString("Cannot read the observed data file."));
        writeFile(dir_ + "/head.csv", "\"TIME_DAYS\",\"WBHP:P1\",FOPT\n");
        w.observedEdit->setText(dir_ + "/head.csv");
        QCOMPARE(w.observedInfo(&info), QStringList({"WBHP:P1", "FOPT"}));
        QCOMPARE(info, QString("<b>head.csv</b>: 0 rows, TIME_DAYS = 0 .. 0 d; columns: WBHP:P1, FOPT"));
        // The name is in lower case, and it must be recognised as the FOPT column. The button then
        // adds WBHP:P1 alone and leaves the user's own row as it was typed.
        w.matchTable->setValues({{QString("fopt")}});
        w.modified = false;
        button(&w, "Add every observed column")->click();
        QStringList series;
        for (const auto& row : w.matchTable->values()) series << row[0].toString();
        QCOMPARE(series, QStringList({"fopt", "WBHP:P1"}));
        QVERIFY(w.modified);
        QCOMPARE(w.statusBar()->currentMessage(),
                 QString("Give the measurement error (Sigma and / or Relative %) of every series."));
    }

    // The engine runs until the test has seen its progress: it ends (exit code 3) once the file
    // "release" appears (or after 30 s).
    void aRunningJobIsFollowedAndNotStartedTwice() {
        // The signal from the test to the script. Ending the job on a file instead of after a
        // fixed time means that the progress can be observed however slow the machine is.
        const QString release = dir_ + "/release";
        // The control file is the first argument and --check the second, so the script answers a
        // check at once and acts as a run otherwise. Its output follows the engine's own layout,
        // since the progress is read from it. The loop makes at most 600 turns of 0.05 s, which is
        // the limit of 30 s.
        useEngine(stub(
            "slow_engine.sh",
            "if [ \"$2\" = --check ]; then echo 'control file OK: stub'; exit 0; fi\n"
            "echo 'Zan Match | stub'\necho '  1 parameters, 1 matched series, 2 observations, 4 stages, 1 "
            "parallel runs'\necho\necho 'stage 1: OAT'\n"
            "echo '  run     1  OAT      objective 12.5          *best*  (0.0 s)'\n"
            "i=0\nwhile [ ! -e '" +
                release.toUtf8() +
                "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done\n"
                "exit 3\n"));
        studio::LauncherWindow hub;
        HistoryMatchWindow& w = *hub.openHistoryMatch(QString());
        w.quiet = true;
        fillValidStudy(w);
        w.studyPath = dir_ + "/slow.hmc";
        w.runStudy();
        QCOMPARE(w.jobId, 1);
        // The job cannot end before the release file is written, so here, unlike in the analytic
        // test, the second start meets a running job for certain and must be refused.
        w.runStudy();
        QCOMPARE(hub.jobManager().jobs().size(), std::size_t(1));
        // Each part of the text comes from a line of the script: 4 stages from the header, stage 1
        // from the heading, one run and the objective 12.5 from the run line.
        QTRY_VERIFY_WITH_TIMEOUT(w.resultsLabel->text().contains("Running stage 1/4, 1 runs, best 12.5"),
                                 kWaitMs);
        QCOMPARE(w.resultsLabel->text(), QString("<b>Job 1:</b> Running stage 1/4, 1 runs, best 12.5"));
        QVERIFY(w.engineLog->toPlainText().contains("stage 1: OAT"));
        writeFile(release, "");
        QTRY_VERIFY_WITH_TIMEOUT(!w.jobTimer->isActive(), kWaitMs);
        // The exit code 3 is shown in the status. The script wrote no results, so the page falls
        // back to its text for a study that has not been run, but the log is kept in the work
        // folder named after slow.hmc.
        QCOMPARE(hub.jobManager().job(1)->statusText(), QString("Failed (3)"));
        QCOMPARE(w.resultsLabel->text(), QString("No results yet. Check the study (F7), then run it (F5)."));
        QVERIFY(QFile::exists(dir_ + "/slow_hm/zanmatch.log"));
    }

    void savePromptsAndSaveAsMovePaths() {
        // The save dialog proposes study.hmc beside the template; a name without .hmc gets it.
        writeFile(dir_ + "/base.dat", "<<K>>\n");
        QVERIFY(QDir(dir_).mkpath("a/b/c"));
        HistoryMatchWindow w(nullptr);
        w.templateEdit->setText(dir_ + "/base.dat");
        QString proposed;
        // The proposed name can be read only while the dialog is open, so the callback copies it
        // out and it is compared afterwards. Capturing the variable by reference is sound because
        // saveStudy does not return before the dialog is closed. A check inside the callback would
        // leave just the callback, not the test.
        whenModalShown<QFileDialog>([&proposed, this](QFileDialog* dialog) {
            proposed = dialog->selectedFiles().value(0);
            typeFileName(dialog, dir_ + "/my_study");
        });
        QVERIFY(w.saveStudy(false));
        QCOMPARE(proposed, dir_ + "/study.hmc");
        QCOMPARE(w.studyPath, dir_ + "/my_study.hmc");
        QCOMPARE(w.templateEdit->text(), QString("base.dat"));
        // Save As one folder down keeps a relative path; three folders down the absolute one.
        answerFileDialog(dir_ + "/a/s.HMC");
        QVERIFY(w.saveStudy(true));
        QCOMPARE(w.studyPath, dir_ + "/a/s.HMC");
        QCOMPARE(w.templateEdit->text(), QString("../base.dat"));
        answerFileDialog(dir_ + "/a/b/c/deep.hmc");
        QVERIFY(w.saveStudy(true));
        QCOMPARE(w.templateEdit->text(), dir_ + "/base.dat");
        QVERIFY(!w.modified);

        // New on a modified study: Cancel keeps everything, Discard resets the forms but not the
        // parallel runs and the seed.
        const auto answer = [](QMessageBox::StandardButton which) {
            whenModalShown<QMessageBox>([which](QMessageBox* box) { box->button(which)->click(); });
        };
        QAction* newAction = nullptr;
        for (QAction* a : w.findChildren<QAction*>())
            if (a->text() == "New") newAction = a;
        // These two edits also mark the saved study as changed, and without that New would have no
        // reason to ask.
        w.parallelSpin->setValue(5);
        w.seedSpin->setValue(99);
        answer(QMessageBox::Cancel);
        newAction->trigger();
        QCOMPARE(w.studyPath, dir_ + "/a/b/c/deep.hmc");
        QVERIFY(w.modified);
        answer(QMessageBox::Discard);
        newAction->trigger();
        QVERIFY(w.studyPath.isEmpty());
        QVERIFY(w.templateEdit->text().isEmpty());
        QCOMPARE(w.parallelSpin->value(), 5);
        QCOMPARE(w.seedSpin->value(), 99);
        QCOMPARE(w.windowTitle(), QString("Zan Studio History Matching - new study"));

        // The hub starts a new study on a deck's absolute path.
        studio::LauncherWindow hub;
        // The deck is passed by its bare name, so the current folder has to be dir_ during the
        // call. It is restored before the checks, since a failed check returns at once and would
        // leave the process in a folder that cleanup deletes.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(dir_);
        HistoryMatchWindow* onDeck = hub.openHistoryMatch("base.dat");
        QDir::setCurrent(cwd);
        QCOMPARE(onDeck->templateEdit->text(), dir_ + "/base.dat");
        QVERIFY(!onDeck->modified);
    }

    void progressOfARecordedEngineLog() {
        const QString log =
            "Zan Match | analytic\n  2 parameters, 1 matched series, 12 observations, 2 stages, 2 parallel "
            "runs "
            "(analytic model)\n"
            "  run     1  BASE     objective 812.5         *best*  (0.0 s)\n"
            "\nstage 1: LHS\n"
            "  run     2  LHS      objective 40.25         *best*  (0.0 s)\n"
            "  run     3  LHS      FAILED: exit code 1  (0.1 s)\n"
            "  run     4  LHS      objective 90            (0.0 s)\n"
            "4 evaluations, best objective so far 40.25 (0.1 s)\n"
            "\nstage 2: LM\n"
            "  iteration 1: objective 3.5, |gradient| 0.1\n"
            "  run     5  LM       objective 3.5           *best*  (0.0 s)\n";
        // The job manager reads the output as it comes, in pieces that end at a line end.
        studio::Job job;
        job.kind = studio::Job::HistoryMatch;
        // The position found is the line end just before "stage 2". Taking one character more
        // gives that line end to the first piece, and the second piece begins with the heading
        // itself, so no line is split between the two calls.
        const qsizetype cut = log.indexOf("\nstage 2");
        studio::readMatchProgress(job, log.left(cut + 1));
        QCOMPARE(job.stage, 1);
        // The four runs include the base run before stage 1 and the failed run 3. The line "4
        // evaluations, ..." is a summary and adds none. The best value goes from 812.5 to 40.25,
        // and the later 90 does not replace it.
        QCOMPARE(job.runs, 4);
        QCOMPARE(job.bestObjective, 40.25);
        // The counts continue from the first call, as they are kept in the job. The number of
        // stages was given in the header, which is not part of this piece, and the "iteration"
        // line counts as no run.
        studio::readMatchProgress(job, log.mid(cut + 1));
        QCOMPARE(job.stage, 2);
        QCOMPARE(job.stages, 2);
        QCOMPARE(job.runs, 5);
        QCOMPARE(job.bestObjective, 3.5);
        // Set by hand, because no process belongs to this job and the progress text is meant for a
        // running one.
        job.state = studio::Job::Running;
        QCOMPARE(job.statusText(), QString("Running stage 2/2, 5 runs, best 3.5"));
        studio::Job none;
        studio::readMatchProgress(none, "Zan Match | x\n");
        // Without a run line the objective stays at -1, which marks that there is none yet; 0
        // would not do, being a possible objective.
        QCOMPARE(none.bestObjective, -1.0);
        QCOMPARE(none.runs, 0);
    }
};

// Supplies a main function that creates the QApplication the widgets need and runs the test class.
// The moc file is included after it because a class with Q_OBJECT that is defined in a source file
// needs its generated code in the same file, below the class.
QTEST_MAIN(HmWindowTest)
#include "hm_window_test.moc"

// The Model Designer's runs driven as a user drives them: SPE1 with a lower oil rate run through the
// hub's run dialog, an ECLIPSE deck opened and saved that runs like its translation, every example
// edited on each page and reopened unchanged, and the initialization and rock pages' own rules.
#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "designer/example_models.hpp"
#include "designer_test_boxes.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/launcher_window.hpp"

using studio::BuilderWindow;

namespace {

const char* const kValid = "Simulator check: the deck is valid for zansim.";

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One column of a summary CSV file by its header name; empty when the file or column is missing.
std::vector<double> csvColumn(const QString& path, const QString& name) {
    const QList<QByteArray> lines = readBytes(path).split('\n');
    if (lines.isEmpty()) return {};
    const int column = QString::fromUtf8(lines.front()).trimmed().split(',').indexOf(name);
    std::vector<double> values;
    if (column < 0) return values;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].trimmed().split(',');
        if (!lines[i].trimmed().isEmpty() && cells.size() > column)
            values.push_back(cells[column].toDouble());
    }
    return values;
}

// Runs zansim on a deck with its results under `prefix`; gives its output when it fails.
QString runZansim(const QString& deck, const QString& prefix) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ZANSIM_PATH, {deck, "--out", prefix, "--threads", "1"});
    if (!process.waitForStarted() || !process.waitForFinished(240000)) return "zansim did not run";
    const QString output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? QString() : output;
}

// Points the hub's "Run simulation" dialog at `folder` with one thread and clicks Run, once it shows.
void acceptRunDialog(const QString& folder, bool* accepted) {
    QTimer::singleShot(20, [folder, accepted] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (!dialog || !dialog->isVisible() || dialog->windowTitle() != "Run simulation") continue;
            dialog->findChildren<QLineEdit*>().front()->setText(folder);
            dialog->findChild<QSpinBox*>()->setValue(1);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            *accepted = true;
            return;
        }
        acceptRunDialog(folder, accepted);
    });
}

// Types `text` over a spin box's value and presses Return, as a user commits a value.
void typeInto(QAbstractSpinBox* box, const QString& text) {
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// A value about 1 % off a spin box's, on its decimals and inside its range.
double nudged(const QDoubleSpinBox* box) {
    const double step = std::pow(10.0, -box->decimals());
    const double v = box->value();
    double target = std::round(v * 1.01 / step) * step;
    if (target == v) target = v + step;
    if (target > box->maximum()) target = std::round(v * 0.99 / step) * step;
    return target;
}

bool plainLineEdit(const QLineEdit* edit) {
    return !qobject_cast<QAbstractSpinBox*>(edit->parentWidget());
}

// One edit of a page as a user makes it, on the first field that holds a positive number (one the
// page shows, else a hidden one): a number spin box 1 % off, a whole-number spin box one up; else a
// text appended to the first filled text field. Gives what was edited, or an
// empty text when the page has nothing to edit.
QString editFirstField(QWidget* page) {
    // Only what a user can reach: enabled widgets shown on the page.
    auto usable = [page](QWidget* w) { return w->isEnabled() && w->isVisibleTo(page); };
    for (QDoubleSpinBox* box : page->findChildren<QDoubleSpinBox*>())
        if (usable(box) && box->value() > 0 && box->value() > box->minimum()) {
            const double before = box->value();
            typeInto(box, box->textFromValue(nudged(box)));
            return QString("spin box %1 -> %2").arg(before).arg(box->value());
        }
    for (QSpinBox* box : page->findChildren<QSpinBox*>())
        if (usable(box) && box->value() > 0 && box->value() < box->maximum()) {
            const int before = box->value();
            typeInto(box, QString::number(before + 1));
            return QString("spin box %1 -> %2").arg(before).arg(box->value());
        }
    for (QLineEdit* edit : page->findChildren<QLineEdit*>())
        if (plainLineEdit(edit) && usable(edit) && !edit->text().isEmpty() && !edit->validator()) {
            const QString before = edit->text();
            typeInto(edit, before + "_x");
            return "text " + before + " -> " + edit->text();
        }
    // A page of tables only: in the last row of the first shown table with numbers, the last
    // positive value after the key column, 1 % smaller.
    for (studio::GridTable* table : page->findChildren<studio::GridTable*>()) {
        if (!usable(table) || table->rowCount() == 0) continue;
        const int row = table->rowCount() - 1;
        for (int column = table->columnCount() - 1; column >= 1; --column) {
            QTableWidgetItem* item = table->item(row, column);
            bool number = false;
            const double value = item ? item->text().toDouble(&number) : 0.0;
            if (!number || value <= 0) continue;
            item->setText(QString::number(value * 0.99, 'g', 8));
            return QString("table cell %1 -> %2").arg(value).arg(item->text());
        }
    }
    return {};
}

QWidget* pageOf(BuilderWindow& w, int page) {
    w.showPage(page);
    return w.pages->widget(page);
}

// The field of the form row whose label text starts with `label`, on any form of the page.
QWidget* fieldByLabel(QWidget* page, const QString& label) {
    for (QFormLayout* form : page->findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* name = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            auto* text = name ? qobject_cast<QLabel*>(name->widget()) : nullptr;
            if (text && field && field->widget() && text->text().startsWith(label)) return field->widget();
        }
    return nullptr;
}

bool rowShown(QWidget* page, QWidget* field) {
    return field && field->isVisibleTo(page);
}

}  // namespace

class DesignerRunTest : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

  private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        QCoreApplication::setOrganizationName("ZanSuiteTest");
        QCoreApplication::setApplicationName("designer_run_test");
        QSettings().setValue("tools/zansim", ZANSIM_PATH);
    }

    // SPE1 with the producer's oil rate lowered to 15000 stb/d, saved and run from the window: the
    // hub's job ends Finished and the field oil rate never exceeds the new target.
    void spe1RunsWithTheLowerRate() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        studio::LauncherWindow hub;
        BuilderWindow w(&hub);
        w.quiet = true;
        QVERIFY2(w.importDeckFile(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat"), qPrintable(w.lastOpenError));
        // The schedule is kept as text: the rate is typed over in its box on the Additional keywords
        // page. A schedule the forms hold has the rate in its well controls.
        QPlainTextEdit* kept = nullptr;
        for (QGroupBox* group : pageOf(w, 12)->findChildren<QGroupBox*>())
            if (group->title().startsWith("Wells && Schedule: kept"))
                kept = group->findChild<QPlainTextEdit*>();
        QVERIFY(kept);
        QTextCursor at = kept->document()->find("*OPERATE *MAX *STO 20000");
        if (!w.model.raw[6].empty()) {
            QVERIFY(!at.isNull());
            at.setPosition(at.selectionEnd() - 5);
            at.setPosition(at.position() + 5, QTextCursor::KeepAnchor);
            kept->setTextCursor(at);
            QTest::keyClicks(kept, "15000");
        } else {
            bool found = false;
            for (auto& period : w.model.schedule.periods)
                for (auto& control : period.ctl)
                    if (control.rateType == studio::RateType::Sto && control.rate == 20000) {
                        control.rate = 15000;
                        found = true;
                    }
            QVERIFY2(found, "no 20000 stb/d oil rate in the SPE1 schedule");
            w.markChanged();
        }
        QVERIFY(w.changed);
        const QString deck = dir.filePath("spe1_15000.dat");
        QVERIFY(w.save(deck));
        QVERIFY(readBytes(deck).contains("*OPERATE *MAX *STO 15000"));

        bool accepted = false;
        acceptRunDialog(dir.path(), &accepted);
        w.runModel();
        QVERIFY(accepted);
        QCOMPARE(hub.jobManager().jobs().size(), std::size_t{1});
        const std::shared_ptr<studio::Job> job = hub.jobManager().jobs().front();
        QCOMPARE(job->file, QFileInfo(deck).absoluteFilePath());
        QVERIFY2(QTest::qWaitFor([&job] { return !job->inProgress(); }, 300000), qPrintable(job->output));
        QVERIFY2(job->statusText() == "Finished", qPrintable(job->statusText() + "\n" + job->output));

        const std::vector<double> rates = csvColumn(dir.filePath("spe1_15000_summary.csv"), "FOPR");
        const std::vector<double> days = csvColumn(dir.filePath("spe1_15000_summary.csv"), "TIME_DAYS");
        QVERIFY(rates.size() > 100);
        QCOMPARE(days.back(), 3650.0);
        // The rate constraint holds to the Newton tolerance of the well equations (1e-6).
        for (double rate : rates)
            QVERIFY2(rate <= 15000 * (1 + 1e-6), qPrintable(QString::number(rate, 'g', 15)));
        QVERIFY(*std::max_element(rates.begin(), rates.end()) > 14000);
    }

    // SPE1 as an ECLIPSE deck: opened through the translator and saved by the designer, it runs to the
    // same summary as the deck zansim translates itself.
    void eclipseDeckRunsLikeItsTranslation() {
        const QString source = qEnvironmentVariable("ZAN_SHARED_DATA", ZAN_SOURCE_DIR "/../shared/data");
        const QString data = source + "/decks/spe1/SPE1CASE1.DATA";
        if (!QFileInfo::exists(data)) QSKIP("the shared SPE1 ECLIPSE deck is not here");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY2(w.importDeckFile(data), qPrintable(w.lastOpenError));
        QVERIFY(w.currentPath.isEmpty());
        QVERIFY(w.changed);
        const QString saved = dir.filePath("spe1case1.dat");
        QVERIFY(w.save(saved));
        w.checkWithSimulator();
        QVERIFY2(w.checkVerdict == kValid, qPrintable(w.checkVerdict));

        const QString translated = runZansim(data, dir.filePath("translated"));
        QVERIFY2(translated.isEmpty(), qPrintable(translated));
        const QString designed = runZansim(saved, dir.filePath("designed"));
        QVERIFY2(designed.isEmpty(), qPrintable(designed));
        const QByteArray expected = readBytes(dir.filePath("translated_summary.csv"));
        QVERIFY(expected.count('\n') > 10);
        QCOMPARE(readBytes(dir.filePath("designed_summary.csv")), expected);
    }

    // Every example edited once on each of the thirteen pages through the page's widgets: the deck
    // changes with each edit, passes the simulator check, and reopens with the one restore note and
    // the same deck bytes.
    void examplesEditedOnEveryPage() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Page, then the edit: a named field, or the first editable field of the page.
        struct Edit {
            int page;
            const char* what;
        };
        const Edit edits[] = {
            {0, "title"},
            {1, "top depth"},
            {2, "net-to-gross"},
            {3, "first field"},
            {4, "first field"},
            {5, "first field"},
            {6, "first field"},
            {7, "first field"},
            {8, "initial state"},
            {9, "first field"},
            {10, "first field"},
            {11, "first field"},
            {12, "solver keywords"},
        };
        int index = 0;
        for (const std::string& name : studio::exampleNames()) {
            const QString title = QString::fromStdString(name);
            BuilderWindow w(nullptr);
            w.quiet = true;
            w.openExample(title);
            QVERIFY(!w.changed);
            QVERIFY(w.currentPath.isEmpty());
            QList<int> untouched;
            for (const Edit& edit : edits) {
                const std::string before = w.model.toDeck();
                QWidget* page = pageOf(w, edit.page);
                const QString what = edit.what;
                QString done;
                if (what == "title") {
                    auto* field = qobject_cast<QLineEdit*>(fieldByLabel(page, "Title:"));
                    QVERIFY(field);
                    typeInto(field, field->text() + " edited");
                    done = field->text();
                } else if (what == "top depth") {
                    auto* field = qobject_cast<QDoubleSpinBox*>(fieldByLabel(page, "Depth of the top"));
                    QVERIFY(field);
                    typeInto(field, field->textFromValue(field->value() + 1));
                    done = field->text();
                } else if (what == "net-to-gross") {
                    auto* field = page->findChild<QDoubleSpinBox*>("ntg");
                    QVERIFY(field);
                    typeInto(field, field->textFromValue(0.95));
                    done = field->text();
                } else if (what == "initial state") {
                    const bool vertical = w.model.initial.vertical && !w.model.isCubicEos();
                    auto* field = page->findChild<QDoubleSpinBox*>(vertical ? "refPres" : "initPCon");
                    QVERIFY(field);
                    QVERIFY(field->isVisibleTo(page));
                    typeInto(field, field->textFromValue(nudged(field)));
                    done = field->text();
                } else if (what == "solver keywords") {
                    QPlainTextEdit* text = nullptr;
                    for (QGroupBox* group : page->findChildren<QGroupBox*>())
                        if (group->title() == "Solver Controls") text = group->findChild<QPlainTextEdit*>();
                    QVERIFY(text);
                    text->moveCursor(QTextCursor::End);
                    QTest::keyClicks(text, "** edited on the Additional keywords page");
                    done = text->toPlainText();
                } else {
                    done = editFirstField(page);
                }
                const QString where =
                    QString("%1, page %2 (%3): %4").arg(title).arg(edit.page).arg(what, done);
                // A page may hold nothing a user can edit for this model (only the switches of
                // processes the model does not use); every other page takes its edit.
                if (done.isEmpty()) {
                    untouched << edit.page;
                    continue;
                }
                QVERIFY2(w.model.toDeck() != before, qPrintable(where + " left the deck as it was"));
                QVERIFY(w.changed);
            }
            // Only the pages of processes (thermal 4, chemical flooding 5, geochemistry 6) may show
            // nothing but their switches when the example does not use them.
            if (!untouched.isEmpty()) qInfo() << title << "shows only switches on pages" << untouched;
            for (int page : untouched)
                QVERIFY2(page >= 4 && page <= 6,
                         qPrintable(QString("%1: nothing to edit on page %2").arg(title).arg(page)));
            w.checkWithSimulator();
            QVERIFY2(w.checkVerdict == kValid, qPrintable(title + ": " + w.checkVerdict));
            const QString path = dir.filePath(QString("edited%1.dat").arg(++index));
            QVERIFY(w.save(path));
            BuilderWindow again(nullptr);
            again.quiet = true;
            QVERIFY2(again.importDeckFile(path), qPrintable(title + ": " + again.lastOpenError));
            QCOMPARE(again.lastNotes, QStringList{"Model Designer model restored from " + path});
            QCOMPARE(QByteArray::fromStdString(again.model.toDeck()), readBytes(path));
            QVERIFY(again.model == w.model);
        }
    }

    // The initialization page shows what the fluid model, the dual porosity and the method use.
    void initializationRowsFollowTheModel() {
        struct Case {
            const char* model;
            int dual;
            bool vertical, noWater, geochem;
            bool equilibrium, userInput, goc, woc, water, oil, fracture, fractureOil, kv, overall, temper;
        };
        const Case cases[] = {
            {"OILWATER", 0, true, false, false, true, false, false, true, true, false, false, false, false,
             false, true},
            {"BLACKOIL", 0, true, false, true, true, false, true, true, true, true, false, false, false,
             false, true},
            {"PR", 0, true, true, false, false, true, false, true, false, false, false, false, false, true,
             false},
            {"OILWATER", 1, false, false, false, false, true, false, true, true, false, true, false, false,
             false, true},
            {"KVTHERMAL", 1, false, false, false, false, true, false, true, true, true, true, true, true,
             false, true},
            {"CO2STORE", 0, true, false, false, true, false, false, false, true, false, false, false, false,
             false, false},
        };
        BuilderWindow w(nullptr);
        w.quiet = true;
        QWidget* page = w.pages->widget(8);
        for (const Case& c : cases) {
            w.model.fluid.model = *studio::parseChoice<studio::ModelKind>(c.model);
            w.model.grid.dual = c.dual;
            w.model.initial.vertical = c.vertical;
            w.model.fluid.noWater = c.noWater;
            w.model.fluid.geochem = c.geochem;
            w.refreshForms();
            const QString at = QString("%1 dual %2").arg(c.model).arg(c.dual);
            auto shown = [page](const char* name) { return rowShown(page, page->findChild<QWidget*>(name)); };
            QVERIFY2(page->findChild<QWidget*>("refPres")->isVisibleTo(page) == c.equilibrium,
                     qPrintable(at));
            QVERIFY2(page->findChild<QWidget*>("initPCon")->isVisibleTo(page) == c.userInput, qPrintable(at));
            if (c.equilibrium) {
                QVERIFY2(shown("dgoc") == c.goc && shown("pb") == c.goc, qPrintable(at));
                QVERIFY2(shown("dwoc") == c.woc, qPrintable(at));
            }
            if (c.userInput) {
                for (const char* part : {"Con", "Mode", "Values"}) {
                    QVERIFY2(shown(qPrintable(QString("initP") + part)), qPrintable(at));
                    QVERIFY2(shown(qPrintable(QString("initSw") + part)) == c.water, qPrintable(at));
                    QVERIFY2(shown(qPrintable(QString("initSo") + part)) == c.oil, qPrintable(at));
                    QVERIFY2(shown(qPrintable(QString("initPF") + part)) == c.fracture, qPrintable(at));
                    QVERIFY2(shown(qPrintable(QString("initSwF") + part)) == c.fracture, qPrintable(at));
                    QVERIFY2(shown(qPrintable(QString("initSoF") + part)) == c.fractureOil, qPrintable(at));
                }
                QVERIFY2(
                    shown("initSg") == c.kv && shown("kvMfracOil") == c.kv && shown("kvMfracGas") == c.kv,
                    qPrintable(at));
                QVERIFY2(shown("zglobal") == c.overall, qPrintable(at));
            }
            QVERIFY2(shown("temper") == c.temper, qPrintable(at));
            QVERIFY2(shown("tempvd"), qPrintable(at));
            QVERIFY2(page->findChild<QWidget*>("gcInitSol")->isVisibleTo(page) == c.geochem, qPrintable(at));
        }
    }

    // The bubble point at its minimum means saturated; every array mode list holds the three modes
    // only; bad value lists turn pink and keep the model's values.
    void initializationValues() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.model.fluid.model = studio::ModelKind::BlackOil;
        w.model.initial.pb = 3000;
        w.refreshForms();
        QWidget* page = w.pages->widget(8);
        auto* pb = page->findChild<QDoubleSpinBox*>("pb");
        typeInto(pb, "-1");
        QVERIFY(!w.model.initial.pb);
        QCOMPARE(pb->text(), QString("saturated (no Pb)"));
        QVERIFY(w.model.toDeck().find("*PB") == std::string::npos);

        for (const char* name : {"initP", "initSw", "initSo", "initPF", "initSwF", "initSoF"}) {
            auto* mode = page->findChild<QComboBox*>(QString(name) + "Mode");
            QVERIFY2(mode && mode->count() == 3, name);
            QCOMPARE(mode->itemText(2), QString("ALL (cell by cell)"));
        }
        auto* values = page->findChild<QLineEdit*>("initSwFValues");
        w.model.initial.initSwF.values = {0.3, 0.3};
        w.refreshForms();
        typeInto(values, "2*0.4 x");
        QCOMPARE(values->styleSheet(), QString("QLineEdit{background:#fde8e8}"));
        QCOMPARE(w.model.initial.initSwF.values, (std::vector<double>{0.3, 0.3}));
        typeInto(values, "5*0.25");
        QVERIFY(values->styleSheet().isEmpty());
        QCOMPARE(w.model.initial.initSwF.values, std::vector<double>(5, 0.25));

        // The user-input method, chosen in the combo box, writes the arrays.
        page->findChild<QComboBox*>("initialization")->setCurrentIndex(1);
        QVERIFY(!w.model.initial.vertical);
        QVERIFY(w.model.toDeck().find("*USER_INPUT") != std::string::npos);
        // Temperature, its depth table and the pore-water chemistry reach the deck.
        typeInto(page->findChild<QDoubleSpinBox*>("temper"), "85");
        QVERIFY(w.model.toDeck().find("*TEMPER 85\n") != std::string::npos);
        typeInto(page->findChild<QLineEdit*>("gcMinerals"), "Calcite 5.0");
        page->findChild<QComboBox*>("gcUnits")->setCurrentIndex(1);
        QCOMPARE(w.model.initial.gcUnits, studio::GeochemUnits::Kgw);
        QVERIFY(w.model.toDeck().find("*GCMINERAL Calcite 5.0\n") != std::string::npos);
    }

    // Labels follow the unit system: pressure rows, the temperature table, compressibility and the
    // thermal rock rows.
    void labelsFollowTheUnits() {
        struct Case {
            const char* units;
            const char* pressure;
            const char* depth;
            const char* temperature;
            const char* compressibility;
            const char* conductivity;
        };
        const Case cases[] = {
            {"METRIC", "Pressure [bar]:", "depth [m]", "T [C]",
             "Rock compressibility [1/bar]:", "Thermal conductivity THCONR [kJ/(m d K)]:"},
            {"FIELD", "Pressure [psia]:", "depth [ft]", "T [F]",
             "Rock compressibility [1/psia]:", "Thermal conductivity THCONR [Btu/(ft d F)]:"},
            {"SI", "Pressure [kPa]:", "depth [m]", "T [C]",
             "Rock compressibility [1/kPa]:", "Thermal conductivity THCONR [kJ/(m d K)]:"},
        };
        BuilderWindow w(nullptr);
        w.quiet = true;
        QWidget* initial = w.pages->widget(8);
        QWidget* rock = w.pages->widget(2);
        for (const Case& c : cases) {
            w.model.units = *studio::parseChoice<studio::ModelUnits>(c.units);
            w.refreshForms();
            QVERIFY2(fieldByLabel(initial, c.pressure) == initial->findChild<QWidget*>("initPCon"), c.units);
            QVERIFY2(fieldByLabel(initial, "Pressure mode:") == initial->findChild<QWidget*>("initPMode"),
                     c.units);
            auto* table = initial->findChild<studio::GridTable*>("tempvd");
            QCOMPARE(table->horizontalHeaderItem(0)->text(), QString(c.depth));
            QCOMPARE(table->horizontalHeaderItem(1)->text(), QString(c.temperature));
            QVERIFY2(fieldByLabel(rock, c.compressibility) == rock->findChild<QWidget*>("cpor"), c.units);
            QVERIFY2(fieldByLabel(rock, c.conductivity), c.units);
        }
    }

    // The rock page: modes keep the constant, only PERMK offers EQUALSI, an imported PERMI EQUALSI
    // selects no item and stays in the model, bad lists keep the values, and the thermal group
    // follows the energy equation.
    void rockPropertiesEditors() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        QWidget* page = w.pages->widget(2);
        auto* mode = page->findChild<QComboBox*>("porMode");
        const double constant = w.model.grid.por.con;
        mode->setCurrentIndex(1);
        QCOMPARE(w.model.grid.por.mode, studio::ArrayMode::Kvar);
        QCOMPARE(w.model.grid.por.con, constant);
        for (const char* name : {"porMode", "permIMode", "permJMode"})
            QCOMPARE(page->findChild<QComboBox*>(name)->count(), 3);
        auto* permK = page->findChild<QComboBox*>("permKMode");
        QCOMPARE(permK->count(), 4);
        permK->setCurrentIndex(3);
        QCOMPARE(w.model.grid.permK.mode, studio::ArrayMode::EqualsI);
        QVERIFY(w.model.toDeck().find("*PERMK *EQUALSI") != std::string::npos);

        auto* permI = page->findChild<QComboBox*>("permIMode");
        permI->setCurrentIndex(2);
        w.model.grid.permI.mode = studio::ArrayMode::EqualsI;
        w.refreshForms();
        // The box does not list EQUALSI for PERMI: it shows no mode rather than the earlier ALL.
        QCOMPARE(permI->currentIndex(), -1);
        QCOMPARE(w.model.grid.permI.mode, studio::ArrayMode::EqualsI);

        auto* values = page->findChild<QLineEdit*>("permIValues");
        typeInto(values, "100 2*50 bad");
        QCOMPARE(values->styleSheet(), QString("QLineEdit{background:#fde8e8}"));
        QVERIFY(w.model.grid.permI.values.empty());
        typeInto(values, "100 2*50");
        QVERIFY(values->styleSheet().isEmpty());
        QCOMPARE(w.model.grid.permI.values, (std::vector<double>{100, 50, 50}));

        // While PERMJ equals PERMI its own group shows no values and is disabled; unchecked, it shows
        // the model's PERMJ again.
        auto* permJCon = page->findChild<QDoubleSpinBox*>("permJCon");
        QCOMPARE(permJCon->text(), QString("100.00000"));
        page->findChild<QCheckBox*>("permJfromI")->setChecked(true);
        QVERIFY(w.model.grid.permJfromI);
        QCOMPARE(permJCon->text(), QString("= PERMI"));
        QVERIFY(!page->findChild<QWidget*>("permJ")->isEnabled());
        QCOMPARE(w.model.grid.permJ.con, 100.0);
        page->findChild<QCheckBox*>("permJfromI")->setChecked(false);
        QCOMPARE(permJCon->text(), QString("100.00000"));
        QVERIFY(page->findChild<QWidget*>("permJ")->isEnabled());
        page->findChild<QCheckBox*>("permJfromI")->setChecked(true);
        page->findChild<QComboBox*>("poroModel")->setCurrentIndex(2);
        QVERIFY(w.model.toDeck().find("*PORMODEL *EXPONENTIAL\n") != std::string::npos);

        auto* thermal = page->findChild<QWidget*>("thermalRock");
        for (const char* model : {"OILWATER", "STEAM", "KVTHERMAL"}) {
            w.model.fluid.model = *studio::parseChoice<studio::ModelKind>(model);
            w.refreshForms();
            QCOMPARE(thermal->isVisibleTo(page), std::string(model) != "OILWATER");
        }
        w.model.fluid.model = studio::ModelKind::OilWater;
        w.model.thermal.enabled = true;
        w.refreshForms();
        QVERIFY(thermal->isVisibleTo(page));
    }
};

QTEST_MAIN(DesignerRunTest)
#include "designer_run_test.moc"

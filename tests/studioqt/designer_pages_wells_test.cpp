// The Model Designer's Wells, Schedule and Saturation Functions pages driven as a user would: widgets
// set, buttons pressed; each edit reaches the generated deck and survives a save and reopen.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "designer_test_boxes.hpp"
#include "designer_test_fields.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/designer_window.hpp"

using studio::BuilderModel;
using studio::BuilderWindow;
using studio::GridTable;

namespace {

// The field beside the form label that reads `label`, under `root`.
template <class Field>
Field* fieldFor(QWidget* root, const QString& label) {
    // getWidgetPosition sets the row to -1 for a widget that is not in the layout, so the label is
    // tried against every form until one places it. The first label whose neighbour has the wanted
    // type wins. The result is null when nothing fits, so the label text has to match exactly,
    // units included.
    const QList<QFormLayout*> forms = root->findChildren<QFormLayout*>();
    for (QLabel* text : root->findChildren<QLabel*>()) {
        if (text->text() != label) continue;
        for (QFormLayout* form : forms) {
            int row = -1;
            QFormLayout::ItemRole role{};
            form->getWidgetPosition(text, &row, &role);
            QLayoutItem* beside = row < 0 ? nullptr : form->itemAt(row, QFormLayout::FieldRole);
            // The cast gives null when the widget beside the label is of another type, and the
            // search then goes on to other labels with the same text. Asking for QWidget accepts
            // any field, for example a container that holds several spin boxes.
            if (auto* field = beside ? qobject_cast<Field*>(beside->widget()) : nullptr) return field;
        }
    }
    return nullptr;
}

// The check box with this caption, anywhere in the window.
QCheckBox* checkBox(QWidget* root, const QString& caption) {
    // Captions are compared exactly and the first match wins. The result is null when no box has
    // the caption, and callers use it unchecked, so a changed caption stops the test with a crash
    // rather than a message.
    for (QCheckBox* box : root->findChildren<QCheckBox*>())
        if (box->text() == caption) return box;
    return nullptr;
}

// The push button with this text under `root`: the page buttons, or a table's "+ row" / "- row".
QPushButton* button(QWidget* root, const QString& text) {
    // The first exact match under `root` is returned. A text that occurs several times, such as "+
    // row", therefore needs a narrow `root`, while a page button such as "Add well" can be looked
    // up from the whole window.
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The search starts at the table's own parent, so the buttons have to lie under that same parent.
// Starting from the window would return the "+ row" of whichever table comes first.
QPushButton* rowButton(GridTable* table, const QString& text) {
    return button(table->parentWidget(), text);
}

// Types a row into the table, cell by cell, as a user commits each cell.
void typeRow(GridTable* table, int row, const QStringList& cells) {
    // Cells are filled from column 0, and the table signals a change after each one, so the page
    // sees half-typed rows on the way to the final state. The row must exist and hold items,
    // because item() returns null for a cell without one. A list shorter than the table leaves the
    // remaining columns untouched.
    for (int c = 0; c < cells.size(); ++c) table->item(row, c)->setText(cells[c]);
}

// The spin box of the Corey parameter whose label reads `label`.
QDoubleSpinBox* coreySpin(BuilderWindow& w, const QString& label) {
    return gridSpinBeside(w.saturationPage->coreyGroup, label);
}

// The match is an exact substring, line breaks included. A fragment of several lines thus proves
// that the statements follow each other directly, and a closing "\n" keeps "*RPT 4" from matching
// a longer number.
bool has(const std::string& deck, const std::string& text) {
    return deck.find(text) != std::string::npos;
}

// The perforation lines that the deck lists under the well.
std::vector<std::string> perfLines(const std::string& deck, const std::string& well) {
    // The perforations of a well are a "*PERF *..." header that ends in the quoted well name,
    // followed by rows indented by two spaces. The result keeps that indent, so expected lines
    // have to carry it too. It is empty when the well has no such header.
    std::vector<std::string> lines;
    const std::string tail = " '" + well + "'\n";
    // The newline in front of the keyword accepts it only at the start of a line. Each search
    // resumes one character after the last hit, so headers of other wells are passed over and
    // several headers of one well add up.
    for (std::size_t at = deck.find("\n*PERF *"); at != std::string::npos;
         at = deck.find("\n*PERF *", at + 1)) {
        // `at` points at the newline before the keyword, so the search for the end of the header
        // starts one further on. `line` is then the first character after the header.
        std::size_t line = deck.find('\n', at + 1) + 1;
        // Compares the end of the header with " 'PROD'\n", for example. The closing quote belongs
        // to the match, so well W1 does not pick up the rows of W10.
        if (deck.compare(line - tail.size(), tail.size(), tail) != 0) continue;
        // The first line without the two-space indent ends the list. The loop relies on every row
        // being closed by a newline, because `end` is used without a test for npos.
        while (deck.compare(line, 2, "  ") == 0) {
            const std::size_t end = deck.find('\n', line);
            lines.push_back(deck.substr(line, end - line));
            line = end + 1;
        }
    }
    return lines;
}

// Saves the model, opens the file in a second window and runs `check` on that window: the model
// comes back whole and generates the saved text byte for byte.
void expectReopened(BuilderWindow& w, const std::function<void(BuilderWindow&)>& check = {}) {
    // A failing QVERIFY or QCOMPARE in here returns from this helper only, not from the test that
    // called it. A caller that loops over cases therefore asks QTest::currentTestFailed() before
    // it goes on. The directory and the saved file vanish when `dir` goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("model.dat");
    // Saving also clears the window's changed mark. Tests that look at `changed` or at the " *" in
    // the title because of an edit have to do so before they call this helper.
    QVERIFY(w.save(path));
    QFile file(path);
    // The file is opened without the Text flag, so line ends are not translated and the later
    // comparison is one of raw bytes.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    BuilderWindow again(nullptr);
    // The second window must not raise question boxes either, since nothing here would answer
    // them.
    again.quiet = true;
    QVERIFY2(again.importDeckFile(path), qPrintable(again.lastOpenError));
    // The whole list of notes is compared, so any additional note, such as one about something the
    // reader could not take over, fails the test.
    QCOMPARE(again.lastNotes, QStringList{"Model Designer model restored from " + path});
    // Generating the deck anew from the reopened model has to give the file back, which catches
    // values that are rounded or reformatted between writing and reading.
    QCOMPARE(QByteArray::fromStdString(again.model.toDeck()), saved);
    // Equal text would not be enough, because two different models could generate the same deck.
    // This also compares what the text does not reveal.
    QVERIFY(again.model == w.model);
    // The default argument is an empty std::function, which tests as false, so callers without
    // further checks can leave it out.
    if (check) check(again);
}

// A new window as the user finds it, answering no question boxes.
struct Window {
    // The window is built without a parent and made quiet only afterwards. A test that needs the
    // question boxes sets `quiet` to false itself.
    BuilderWindow w{nullptr};
    Window() { w.quiet = true; }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the slot of the same name. Every run builds its own window, so no edits leak between rows. The
// checks rely on the new model: wells INJ and PROD in that order, one period that ends at day 365,
// one saturation region. In the controls table, row is well, and the columns used are 0 name, 1
// open, 2 control, 3 target, 4 BHP limit, 5 injection temperature, 7 to 10 injected concentrations
// and solution.
class DesignerPagesWellsTest : public QObject {
    Q_OBJECT

  private slots:
    // ---- Wells page ----

    void perforationRowsOnStore_data() {
        QTest::addColumn<QStringList>("typed");  // I, J, K top, K bottom, fraction | WI
        // The stored perforation, empty when dropped; a row with a cell that is not a number is kept
        // with its cells as typed after a "|" (the validation names it, the deck holds it as typed).
        QTest::addColumn<QString>("stored");
        QTest::newRow("kept as typed") << QStringList{"3", "1", "2", "4", "0.5"} << "3 1 2 4 0.5";
        QTest::newRow("wholly empty: dropped") << QStringList{"", "", "", "", ""} << "";
        // The part before the bar holds the stored numbers, with 0 for the empty I, and the part
        // after it the five cells as typed. The string after the bar starts with a comma, so
        // splitting it gives an empty first cell.
        QTest::newRow("I empty: kept as typed")
            << QStringList{"", "1", "2", "4", "0.5"} << "0 1 2 4 0.5|,1,2,4,0.5";
        // Stores the same numbers as the row with the empty I. Only the missing list of typed
        // cells tells them apart: 0 is a number and counts as entered, even though it names no
        // block counted from 1.
        QTest::newRow("I 0: kept") << QStringList{"0", "1", "2", "4", "0.5"} << "0 1 2 4 0.5";
        QTest::newRow("I negative: kept") << QStringList{"-2", "1", "2", "4", "0.5"} << "-2 1 2 4 0.5";
        QTest::newRow("I unreadable: kept as typed")
            << QStringList{"x", "1", "2", "4", "0.5"} << "0 1 2 4 0.5|x,1,2,4,0.5";
        // K top 5 with K bottom 3 becomes the range 5 to 5, so the deck gets exactly one line, for
        // layer 5.
        QTest::newRow("K bottom below K top: raised")
            << QStringList{"3", "1", "5", "3", "0.5"} << "3 1 5 5 0.5";
        // An empty fraction is a valid shorthand for 1 and leaves no typed cells, unlike an empty
        // I. Text such as "abc" also gives the number 1, but keeps the cells as typed.
        QTest::newRow("fraction empty: 1") << QStringList{"3", "1", "2", "2", ""} << "3 1 2 2 1";
        QTest::newRow("fraction unreadable: kept as typed")
            << QStringList{"3", "1", "2", "2", "abc"} << "3 1 2 2 1|3,1,2,2,abc";
    }
    void perforationRowsOnStore() {
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        Window win;
        BuilderWindow& w = win.w;
        // Row 1 is the producer. The name check makes sure that the table edited below belongs to
        // PROD before anything is typed into it.
        w.wellsPage->list->setCurrentRow(1);
        QCOMPARE(w.wellsPage->name->text(), QString("PROD"));
        rowButton(w.wellsPage->perforations, "+ row")->click();
        QCOMPARE(w.wellsPage->perforations->rowCount(), 2);
        typeRow(w.wellsPage->perforations, 1, typed);

        // The perforation PROD starts with: block I 20, J 1, layers 1 to 5, fraction 1. The typed
        // row may only add to it, so it stays first in the expected list, and it is the only entry
        // when the typed row is dropped.
        std::vector<BuilderModel::Perforation> expected = {{20, 1, 1, 5, 1.0}};
        if (!stored.isEmpty()) {
            // section with '|', 0, 0 gives the part before the bar, or the whole text when there
            // is none. "0 1 2 4 0.5|x,1,2,4,0.5" yields the numbers 0, 1, 2, 4 and 0.5 here, and
            // the five cells come from the part after the bar.
            const QStringList v = stored.section('|', 0, 0).split(' ');
            expected.push_back({v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toDouble()});
            if (stored.contains('|'))
                for (const QString& cell : stored.section('|', 1).split(','))
                    expected.back().typed.push_back(cell.toStdString());
        }
        // Compares the complete list, typed cells included, so a row that was stored twice during
        // the cell-by-cell typing would show up too.
        QVERIFY(w.model.schedule.wells[1].perfs == expected);
        QCOMPARE(w.model.schedule.wells[0].perfs.size(), std::size_t(1));  // the injector keeps its own
        // The deck lists one line per perforated layer.
        std::vector<std::string> lines;
        for (const auto& p : expected) {
            // A row with typed cells is not spread over its layers, since its numbers cannot be
            // relied on. The cells "", 1, 2, 4, 0.5 become the single line "  ? 1 2 4 0.5", the
            // two leading spaces coming from the loop and from the push.
            if (!p.typed.empty()) {  // one line as typed, "?" for an empty cell
                std::string row;
                for (const std::string& cell : p.typed) row += " " + (cell.empty() ? std::string("?") : cell);
                lines.push_back(" " + row);
                continue;
            }
            // "3 1 2 4 0.5" expands to three lines for the layers 2, 3 and 4, namely "  3 1 2
            // 0.5", "  3 1 3 0.5" and "  3 1 4 0.5".
            for (int k = p.k1; k <= p.k2; ++k)
                lines.push_back("  " + std::to_string(p.i) + " " + std::to_string(p.j) + " " +
                                std::to_string(k) + " " + QString::number(p.value).toStdString());
        }
        QCOMPARE(perfLines(w.model.toDeck(), "PROD"), lines);
        // The asterisk marks unsaved changes and is gone after a save, so it is checked before the
        // model is saved for reopening.
        QVERIFY(w.windowTitle().endsWith(" *"));
        expectReopened(w, [&](BuilderWindow& again) {
            again.wellsPage->list->setCurrentRow(1);
            // With the wholly empty row the reopened table has one row, otherwise two.
            QCOMPARE(again.wellsPage->perforations->rowCount(), int(expected.size()));
        });
    }

    void addWellPerforatesEveryLayer_data() {
        QTest::addColumn<bool>("emptyModel");
        QTest::addColumn<int>("nz");
        QTest::addColumn<QString>("name");
        QTest::newRow("third well, nz 5") << false << 5 << "W3";
        QTest::newRow("first well of an empty model, nz 5") << true << 5 << "W1";
        QTest::newRow("third well, nz 2") << false << 2 << "W3";
    }
    void addWellPerforatesEveryLayer() {
        QFETCH(bool, emptyModel);
        QFETCH(int, nz);
        QFETCH(QString, name);
        Window win;
        BuilderWindow& w = win.w;
        // The number of layers is set before the well is added, because the default perforation
        // takes its lower end from the grid at that moment.
        w.gridSpins[2]->setValue(nz);
        QCOMPARE(w.model.grid.nz, nz);
        // A second period is needed to show that a new well gets its controls in every period and
        // not just in the one on display. The added row becomes a period only once its End is
        // typed.
        rowButton(w.schedulePage->periods, "+ row")->click();
        w.schedulePage->periods->item(1, 0)->setText("730");
        QCOMPARE(w.model.schedule.periods.size(), std::size_t(2));
        if (emptyModel) {
            // The selection is left to the page: after the first removal another well must be
            // selected for the second click to remove it as well.
            button(&w, "Remove well")->click();
            button(&w, "Remove well")->click();
            QVERIFY(w.model.schedule.wells.empty());
        }
        button(&w, "Add well")->click();

        const std::size_t count = emptyModel ? 1 : 3;
        QCOMPARE(w.model.schedule.wells.size(), count);
        const BuilderModel::Well& well = w.model.schedule.wells.back();
        // The expected name follows the number of wells: W3 after INJ and PROD, W1 in an empty
        // model.
        QCOMPARE(QString::fromStdString(well.name), name);
        QCOMPARE(std::string(studio::word(well.type)), std::string("PRODUCER"));
        QCOMPARE(well.fluid, studio::InjectedFluid::Water);
        QCOMPARE(std::string(studio::word(well.perfMode)), std::string("GEO"));
        QCOMPARE(well.dir, studio::WellDirection::K);
        QCOMPARE(well.rw, 0.25);
        QCOMPARE(well.geofac, 0.249);
        QCOMPARE(well.wfrac, 1.0);
        QCOMPARE(well.skin, 0.0);
        QVERIFY(!well.bhpDepth);
        // The perforation runs from layer 1 to nz at block 1, 1 with fraction 1. The second pair
        // of parentheses is needed because the preprocessor would take the commas within the
        // braces for separators of macro arguments.
        QVERIFY((well.perfs == std::vector<BuilderModel::Perforation>{{1, 1, 1, nz, 1.0}}));
        for (const auto& p : w.model.schedule.periods) {
            // The controls are matched to the wells by position, so each period must hold exactly
            // as many of them as there are wells, with the new one last.
            QCOMPARE(p.ctl.size(), count);
            QVERIFY(p.ctl.back().open);
            QCOMPARE(p.ctl.back().rateType, studio::RateType::Sto);
            QCOMPARE(p.ctl.back().rate, 100.0);
            QVERIFY(!p.ctl.back().bhp);
        }
        // The new well is selected and shown, with its row in the controls table.
        QCOMPARE(w.wellsPage->current, int(count) - 1);
        QCOMPARE(w.wellsPage->list->currentRow(), int(count) - 1);
        QCOMPARE(w.wellsPage->list->currentItem()->text(), name);
        QCOMPARE(w.wellsPage->name->text(), name);
        QVERIFY(w.wellsPage->name->isEnabled());
        QCOMPARE(w.schedulePage->controls->rowCount(), int(count));
        QCOMPARE(w.schedulePage->controls->item(int(count) - 1, 0)->text(), name);

        const std::string deck = w.model.toDeck();
        const std::string quoted = "'" + name.toStdString() + "'";
        // One fragment for the three lines proves that they stand directly below each other. A
        // rate of 100 without a BHP limit gives just the one *OPERATE line here.
        QVERIFY(has(deck, "*WELL " + quoted + "\n*PRODUCER " + quoted + "\n*OPERATE *MAX *STO 100\n"));
        std::vector<std::string> lines;
        // Fraction 1 is written without decimals: with nz 2 the lines are "  1 1 1 1" and "  1 1 2
        // 1".
        for (int k = 1; k <= nz; ++k) lines.push_back("  1 1 " + std::to_string(k) + " 1");
        QCOMPARE(perfLines(deck, name.toStdString()), lines);
        expectReopened(w);
    }

    void removingTheSecondOfThreeWells() {
        Window win;
        BuilderWindow& w = win.w;
        // Gives the third well W3, so that the one removed later has a neighbour on both sides.
        button(&w, "Add well")->click();
        rowButton(w.schedulePage->periods, "+ row")->click();
        w.schedulePage->periods->item(1, 0)->setText("730");
        // Targets 100 p + i tell the controls apart: period p (from 1), well i (from 0).
        for (int p = 0; p < 2; ++p) {
            // The controls table shows one period at a time. The period has to be current before
            // the targets are typed, or they would be stored in the other one.
            w.schedulePage->periods->setCurrentCell(p, 0);
            QCOMPARE(w.schedulePage->current, p);
            // Fills 100, 101, 102 for the first period and 200, 201, 202 for the second, the last
            // digit being the well.
            for (int i = 0; i < 3; ++i)
                w.schedulePage->controls->item(i, 3)->setText(QString::number(100 * (p + 1) + i));
        }
        w.wellsPage->list->setCurrentRow(1);
        QCOMPARE(w.wellsPage->name->text(), QString("PROD"));
        button(&w, "Remove well")->click();

        QCOMPARE(w.model.schedule.wells.size(), std::size_t(2));
        QCOMPARE(w.model.schedule.wells[0].name, std::string("INJ"));
        QCOMPARE(w.model.schedule.wells[1].name, std::string("W3"));
        // The controls of PROD must go from every period along with the well. The first period
        // keeps 100 and 102, the second 200 and 202. A 101 or 201 in second place would mean that
        // W3 had inherited the controls of the removed well.
        for (int p = 0; p < 2; ++p) {
            const auto& ctl = w.model.schedule.periods[static_cast<std::size_t>(p)].ctl;
            QCOMPARE(ctl.size(), std::size_t(2));
            QCOMPARE(ctl[0].rate, 100.0 * (p + 1));
            QCOMPARE(ctl[1].rate, 100.0 * (p + 1) + 2);
        }
        // After a removal the first well is shown, not the one that moved up into the gap.
        QCOMPARE(w.wellsPage->current, 0);
        QCOMPARE(w.wellsPage->list->count(), 2);
        QCOMPARE(w.wellsPage->list->currentRow(), 0);
        QCOMPARE(w.wellsPage->name->text(), QString("INJ"));
        QCOMPARE(w.schedulePage->controls->rowCount(), 2);
        QCOMPARE(w.schedulePage->controls->item(1, 0)->text(), QString("W3"));

        const std::string deck = w.model.toDeck();
        QVERIFY(!has(deck, "'PROD'"));
        // The target of the first period stands in the definition of the well, and the one of the
        // second follows later as an *ALTER. Both must be the values of W3.
        QVERIFY(has(deck, "*WELL 'W3'\n*PRODUCER 'W3'\n*OPERATE *MAX *STO 102\n"));
        QVERIFY(has(deck, "*ALTER 'W3' 202"));
        expectReopened(w);
    }

    void wellsPageWithoutWells() {
        Window win;
        BuilderWindow& w = win.w;
        button(&w, "Remove well")->click();
        button(&w, "Remove well")->click();
        QCOMPARE(w.wellsPage->list->count(), 0);
        // Without a well the fields have nothing to write to, so they have to be disabled along
        // with the button that adds perforations.
        for (QWidget* field : std::initializer_list<QWidget*>{
                 w.wellsPage->name, w.wellsPage->type, w.wellsPage->fluid, w.wellsPage->solvent,
                 w.wellsPage->perfMode, w.wellsPage->dir, w.wellsPage->rw, w.wellsPage->geofac,
                 w.wellsPage->wfrac, w.wellsPage->skin, w.wellsPage->injMob, w.wellsPage->perforations})
            QVERIFY(!field->isEnabled());
        QVERIFY(!rowButton(w.wellsPage->perforations, "+ row")->isEnabled());
        QCOMPARE(w.schedulePage->controls->rowCount(), 0);
        // The period exists independently of the wells, so the caption stays and only the controls
        // table is empty.
        QCOMPARE(w.schedulePage->controlCaption->text(),
                 QString("<b>Well controls in period 1</b> (ending at day 365)"));
        const std::string deck = w.model.toDeck();
        QVERIFY(!has(deck, "*WELL "));
        QVERIFY(has(deck, "*TIME 365\n"));
        expectReopened(w, [](BuilderWindow& again) { QCOMPARE(again.wellsPage->list->count(), 0); });
        // The save within expectReopened has cleared the mark. That gives a clean start for the
        // click below, which must neither set it again nor alter the deck.
        QVERIFY(!w.changed);
        button(&w, "Remove well")->click();  // nothing to remove
        QVERIFY(!w.changed);
        QCOMPARE(w.model.toDeck(), deck);
    }

    // The list follows a new name once the edit is committed (Return or focus loss), not per key.
    void renamingCommitsOnReturnOrFocusLoss() {
        Window win;
        BuilderWindow& w = win.w;
        w.wellsPage->list->setCurrentRow(1);
        w.wellsPage->name->selectAll();
        // keyClicks sends single key presses, which alter the text without ending the edit. The
        // list and the model must still hold PROD at this point.
        QTest::keyClicks(w.wellsPage->name, "OP1");
        QCOMPARE(w.wellsPage->name->text(), QString("OP1"));
        QCOMPARE(w.wellsPage->list->item(1)->text(), QString("PROD"));
        QCOMPARE(w.model.schedule.wells[1].name, std::string("PROD"));
        // Return makes the line edit emit editingFinished, the signal that ends an edit. The
        // selected row has to survive the new text in the list.
        QTest::keyClick(w.wellsPage->name, Qt::Key_Return);
        QCOMPARE(w.wellsPage->list->item(1)->text(), QString("OP1"));
        QCOMPARE(w.wellsPage->list->currentRow(), 1);
        QCOMPARE(w.model.schedule.wells[1].name, std::string("OP1"));
        QVERIFY(has(w.model.toDeck(), "*WELL 'OP1'\n*PRODUCER 'OP1'\n"));

        w.wellsPage->name->selectAll();
        QTest::keyClicks(w.wellsPage->name, "OP2");
        QCOMPARE(w.wellsPage->list->item(1)->text(), QString("OP1"));
        // The event is sent by hand, so the test does not depend on the window having the real
        // keyboard focus. The reason matters: QLineEdit emits editingFinished for a tab, but not
        // when the focus leaves because the window was deactivated or a popup opened.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);  // the user tabs to the next field
        QApplication::sendEvent(w.wellsPage->name, &leave);
        QCOMPARE(w.wellsPage->list->item(1)->text(), QString("OP2"));
        QCOMPARE(w.model.schedule.wells[1].name, std::string("OP2"));
        QCOMPARE(w.schedulePage->controls->item(1, 0)->text(), QString("OP2"));  // the schedule names it too
        expectReopened(w, [](BuilderWindow& again) {
            QCOMPARE(again.wellsPage->list->item(1)->text(), QString("OP2"));
        });
    }

    // Each field of the well form reaches the deck; the members the form does not show keep their values.
    void wellFormEditsReachTheDeck() {
        // Each case has a name for the failure message, one edit and a fragment that the deck
        // holds only if the edit arrived. In the *GEOMETRY fragments the order is direction, rw,
        // geometric factor, well fraction, skin. A case changes one of them and expects the others
        // at their defaults K, 0.25, 0.249, 1 and 0.
        const struct {
            const char* name;
            std::function<void(BuilderWindow&)> edit;
            const char* fragment;
        } cases[] = {
            {"type", [](BuilderWindow& w) { w.wellsPage->type->setCurrentText("INJECTOR"); },
             "*INJECTOR 'PROD'\n"},
            {"injected fluid", [](BuilderWindow& w) { w.wellsPage->fluid->setCurrentText("GAS"); },
             "*INCOMP *GAS\n"},
            {"mole fractions",
             [](BuilderWindow& w) {
                 // setText does not emit editingFinished, so the signal is raised by hand below to
                 // commit the text as a user's Return would.
                 w.wellsPage->solvent->setText("0.6 0.4");
                 emit w.wellsPage->solvent->editingFinished();
             },
             "*INCOMP *WATER 0.6 0.4\n"},
            {"perforation index", [](BuilderWindow& w) { w.wellsPage->perfMode->setCurrentText("WI"); },
             "*PERF *WI 'PROD'\n"},
            {"direction", [](BuilderWindow& w) { w.wellsPage->dir->setCurrentText("I"); },
             "*GEOMETRY *I 0.25 0.249 1 0\n"},
            {"rw", [](BuilderWindow& w) { w.wellsPage->rw->setValue(0.1); }, "*GEOMETRY *K 0.1 0.249 1 0\n"},
            {"geometric factor", [](BuilderWindow& w) { w.wellsPage->geofac->setValue(0.37); },
             "*GEOMETRY *K 0.25 0.37 1 0\n"},
            {"well fraction", [](BuilderWindow& w) { w.wellsPage->wfrac->setValue(0.5); },
             "*GEOMETRY *K 0.25 0.249 0.5 0\n"},
            {"skin", [](BuilderWindow& w) { w.wellsPage->skin->setValue(-1.5); },
             "*GEOMETRY *K 0.25 0.249 1 -1.5\n"},
            {"injector mobility", [](BuilderWindow& w) { w.wellsPage->injMob->setChecked(true); },
             "*INJMOB *FLUID\n"},
        };
        for (const auto& c : cases) {
            // A new window for each case keeps the edits apart, since the *GEOMETRY fragments
            // expect the other values to be untouched.
            Window win;
            BuilderWindow& w = win.w;
            // The value is put straight into the model because the form has no field for it. It
            // must be there before the edit to show that storing the form does not replace the
            // well with just the members on display.
            w.model.schedule.wells[1].bhpDepth = 1234;  // as an imported well carries it
            // The widgets are loaded from the model again after it was changed behind their back.
            // The well is selected afterwards, as the refresh may reset the selection.
            w.refreshForms();
            w.wellsPage->list->setCurrentRow(1);
            c.edit(w);
            const std::string deck = w.model.toDeck();
            QVERIFY2(has(deck, c.fragment), c.name);
            QVERIFY2(has(deck, "*BHPDEPTH 'PROD' 1234\n"), c.name);
            QVERIFY2(w.changed, c.name);
            expectReopened(w);
            // A failure inside expectReopened has only ended that helper. Without this line the
            // loop would go on with the next case.
            if (QTest::currentTestFailed()) return;
        }
    }

    // ---- Schedule page ----

    void periodRowsOnStore_data() {
        QTest::addColumn<QStringList>("typed");     // rows "End|Reports|First dt"
        QTest::addColumn<QStringList>("periods");   // stored "tEnd reports dtwell"
        QTest::addColumn<QStringList>("firstDts");  // the First dt cells shown after reopening
        // A period with a cell that is not a number is kept with its cells as typed after a "|", its
        // numbers those of the period before (the validation names it, the deck holds "*TIME" as typed).
        QTest::newRow("wholly empty: dropped")
            << QStringList{"365|1|", "||"} << QStringList{"365 1 -1"} << QStringList{""};
        // The empty End takes 365 from the period before, while Reports 4 and First dt 2 are read
        // as usual. The typed cells "", 4 and 2 are kept beside them.
        QTest::newRow("End empty: kept as typed")
            << QStringList{"365|1|", "|4|2"} << QStringList{"365 1 -1", "365 4 2|,4,2"}
            << QStringList{"", "2"};
        QTest::newRow("End unreadable: kept as typed")
            << QStringList{"365|1|", "abc|4|2"} << QStringList{"365 1 -1", "365 4 2|abc,4,2"}
            << QStringList{"", "2"};
        // Only Reports cannot be read, and it falls back to 1. The End is still a number, so the
        // deck is expected to have a normal "*TIME 365".
        QTest::newRow("Reports unreadable: kept as typed")
            << QStringList{"365|x|"} << QStringList{"365 1 -1|365,x,"} << QStringList{""};
        // A period has at least one report, so 0 is raised to 1. As 0 is a number, no typed cells
        // are kept.
        QTest::newRow("Reports 0: 1") << QStringList{"365|0|"} << QStringList{"365 1 -1"} << QStringList{""};
        QTest::newRow("Reports empty: 1")
            << QStringList{"365||"} << QStringList{"365 1 -1"} << QStringList{""};
        QTest::newRow("First dt kept")
            << QStringList{"365|2|0.5"} << QStringList{"365 2 0.5"} << QStringList{"0.5"};
        // A First dt of 0 is a set value and gives "*DTWELL 0", whereas an empty cell writes no
        // *DTWELL line. The two must not be merged when the model is read back.
        QTest::newRow("First dt 0 kept")
            << QStringList{"365|2|0"} << QStringList{"365 2 0"} << QStringList{"0"};
        QTest::newRow("two periods") << QStringList{"100|1|", "400|3|1"} << QStringList{"100 1 -1", "400 3 1"}
                                     << QStringList{"", "1"};
    }
    void periodRowsOnStore() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, periods);
        QFETCH(QStringList, firstDts);
        Window win;
        BuilderWindow& w = win.w;
        w.schedulePage->periods->item(0, 2)->setText("7");  // a First dt that the typed rows replace
        for (int r = 0; r < typed.size(); ++r) {
            // The table starts with one row, so a row is added only when the typed data needs
            // more.
            if (r >= w.schedulePage->periods->rowCount())
                rowButton(w.schedulePage->periods, "+ row")->click();
            typeRow(w.schedulePage->periods, r, typed[r].split('|'));
        }
        QCOMPARE(int(w.model.schedule.periods.size()), periods.size());
        // Collects the expected time lines of the whole schedule in order. They are compared as
        // one block at the end, so a line too many between them fails as well.
        std::string times;
        double start = 0;
        for (int p = 0; p < periods.size(); ++p) {
            const QStringList v = periods[p].section('|', 0, 0).split(' ');
            const auto& period = w.model.schedule.periods[static_cast<std::size_t>(p)];
            std::vector<std::string> cells;
            if (periods[p].contains('|'))
                for (const QString& cell : periods[p].section('|', 1).split(','))
                    cells.push_back(cell.toStdString());
            // For a period without a bar `cells` is empty, which also proves that no typed cells
            // were kept for it.
            QVERIFY(period.typed == cells);
            QCOMPARE(period.tEnd, v[0].toDouble());
            QCOMPARE(period.reports, v[1].toInt());
            QCOMPARE(period.dtwell.value_or(-1), v[2].toDouble());  // -1 in the table: unset
            // Even a period whose End cannot be read gets one control for each well.
            QCOMPARE(period.ctl.size(), w.model.schedule.wells.size());
            if (period.dtwell) times += "*DTWELL " + QString::number(*period.dtwell).toStdString() + "\n";
            bool endIsNumber = true;
            if (!cells.empty()) QString::fromStdString(cells[0]).toDouble(&endIsNumber);
            if (!endIsNumber) {
                // An unreadable End gives one line as typed, "*TIME abc" or "*TIME ?" for an empty
                // cell, whatever Reports says. `start` stays as it is, since the period has no end
                // of its own.
                times += "*TIME " + (cells[0].empty() ? std::string("?") : cells[0]) + "\n";
                continue;
            }
            // The reports divide the period evenly: 100 to 400 with 3 reports gives 200, 300 and
            // 400, and 0 to 365 with 2 gives 182.5 and 365. The last one is taken from tEnd
            // itself, so that it is free of rounding.
            for (int q = 1; q <= period.reports; ++q)
                times +=
                    "*TIME " +
                    QString::number(q == period.reports ? period.tEnd
                                                        : start + q * (period.tEnd - start) / period.reports)
                        .toStdString() +
                    "\n";
            start = period.tEnd;
        }
        const std::string deck = w.model.toDeck();
        // "*STOP" directly after the times ties the block to the end of the schedule. It also
        // shows that periods with the same controls write no well statements between them.
        QVERIFY2(has(deck, times + "*STOP\n"), deck.c_str());
        expectReopened(w, [&](BuilderWindow& again) {
            // `firstDts` has one entry for each stored period, so its size doubles as the expected
            // number of rows, with dropped rows left out.
            QCOMPARE(again.schedulePage->periods->rowCount(), firstDts.size());
            for (int p = 0; p < firstDts.size(); ++p)
                QCOMPARE(again.schedulePage->periods->item(p, 2)->text(), firstDts[p]);
        });
    }

    void addedPeriodStartsWithTheLastControls() {
        Window win;
        BuilderWindow& w = win.w;
        // Target and BHP limit of PROD get values that differ from the defaults, so a new period
        // with default controls could not pass for a copy.
        w.schedulePage->controls->item(1, 3)->setText("555");
        w.schedulePage->controls->item(1, 4)->setText("40");
        rowButton(w.schedulePage->periods, "+ row")->click();
        QCOMPARE(w.schedulePage->current, 0);  // the new row holds no period yet
        // Typing the End is what turns the row into a period. At this moment the controls of the
        // last period are copied to it.
        w.schedulePage->periods->item(1, 0)->setText("730");
        QCOMPARE(w.model.schedule.periods.size(), std::size_t(2));
        QVERIFY(w.model.schedule.periods[1].ctl == w.model.schedule.periods[0].ctl);
        QCOMPARE(w.model.schedule.periods[1].ctl[1].rate, 555.0);
        // Making the second row current switches the controls table to that period, and the cells
        // must show the copied values.
        w.schedulePage->periods->setCurrentCell(1, 1);
        QCOMPARE(w.schedulePage->current, 1);
        QCOMPARE(w.schedulePage->controlCaption->text(),
                 QString("<b>Well controls in period 2</b> (ending at day 730)"));
        QCOMPARE(w.schedulePage->controls->item(1, 3)->text(), QString("555"));
        QCOMPARE(w.schedulePage->controls->item(1, 4)->text(), QString("40"));
        const std::string deck = w.model.toDeck();
        QVERIFY(has(deck, "*OPERATE *MAX *STO 555\n*OPERATE *MIN *BHP 40\n"));
        QVERIFY(has(deck, "*TIME 365\n*TIME 730\n"));  // no control changes between the periods
        expectReopened(w);
    }

    // The controls stay with the positions: the third row's times move onto the second period.
    void removingTheMiddlePeriod() {
        Window win;
        BuilderWindow& w = win.w;
        const QStringList rows = {"100|1|", "200|2|", "300|3|"};
        for (int r = 0; r < rows.size(); ++r) {
            if (r >= w.schedulePage->periods->rowCount())
                rowButton(w.schedulePage->periods, "+ row")->click();
            typeRow(w.schedulePage->periods, r, rows[r].split('|'));
            // The row is made current before its target is typed, so that 10, 20 and 30 for INJ go
            // to the first, second and third period.
            w.schedulePage->periods->setCurrentCell(r, 1);
            QCOMPARE(w.schedulePage->current, r);
            w.schedulePage->controls->item(0, 3)->setText(QString::number(10 * (r + 1)));
        }
        QCOMPARE(w.model.schedule.periods.size(), std::size_t(3));
        w.schedulePage->periods->setCurrentCell(1, 0);
        // "- row" works on the current row, here the second, which was made current in the line
        // above.
        rowButton(w.schedulePage->periods, "- row")->click();

        QCOMPARE(w.model.schedule.periods.size(), std::size_t(2));
        QCOMPARE(w.model.schedule.periods[0].tEnd, 100.0);
        QCOMPARE(w.model.schedule.periods[0].ctl[0].rate, 10.0);
        // The times of the third row (300 with 3 reports) now go with the target 20 of the second
        // period, and the 30 is gone. Code that relies on controls travelling with their row would
        // get this wrong.
        QCOMPARE(w.model.schedule.periods[1].tEnd, 300.0);
        QCOMPARE(w.model.schedule.periods[1].reports, 3);
        QCOMPARE(w.model.schedule.periods[1].ctl[0].rate, 20.0);
        QCOMPARE(w.schedulePage->current,
                 w.schedulePage->periods->currentRow());  // the controls shown are the row's
        w.schedulePage->periods->setCurrentCell(1, 1);
        QCOMPARE(w.schedulePage->current, 1);
        QCOMPARE(w.schedulePage->controlCaption->text(),
                 QString("<b>Well controls in period 2</b> (ending at day 300)"));
        QCOMPARE(w.schedulePage->controls->item(0, 3)->text(), QString("20"));
        const std::string deck = w.model.toDeck();
        // The second period now runs from 100 to 300 in three steps, with reports near 166.67,
        // 233.33 and 300. Day 200 can therefore only come from the removed row.
        QVERIFY(!has(deck, "*TIME 200\n"));
        // The change of the target follows the end of the first period. The fragment stops after
        // "*TIME " because the next report is not a round number.
        QVERIFY2(has(deck, "*TIME 100\n*ALTER 'INJ' 20.0\n*TIME "), deck.c_str());
        QVERIFY(has(deck, "*TIME 300\n*STOP\n"));
        expectReopened(w);
    }

    // Edits of the control cells of the producer reach the deck and show as stored after reopening.
    void controlCellsReachTheDeck_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fragment");  // in the deck after the edit
        QTest::addColumn<QString>("gone");      // no longer in the deck
        QTest::addColumn<QString>("shown");     // the cell after reopening
        // The cells belong to the producer in row 1. PROD starts with a target of 100 and a BHP
        // limit of 50, so the old limit line has to be gone after the edit.
        QTest::newRow("BHP limit set") << 4 << "250"
                                       << "*OPERATE *MIN *BHP 250\n"
                                       << "*OPERATE *MIN *BHP 50\n"
                                       << "250";
        // An empty cell removes the limit: the *OPERATE *MIN line disappears and *GEOMETRY follows
        // the rate at once. The next row shows that 0 is a limit of its own and is written.
        QTest::newRow("BHP limit cleared") << 4 << ""
                                           << "*OPERATE *MAX *STO 100\n*GEOMETRY"
                                           << "*OPERATE *MIN *BHP 50\n"
                                           << "";
        QTest::newRow("BHP limit 0") << 4 << "0"
                                     << "*OPERATE *MIN *BHP 0\n"
                                     << "*OPERATE *MIN *BHP 50\n"
                                     << "0";
        // Unlike the BHP limit, a target cannot be unset. Clearing the cell stores 0, and 0 is
        // shown after reopening.
        QTest::newRow("Target cleared") << 3 << ""
                                        << "*OPERATE *MAX *STO 0\n"
                                        << "*OPERATE *MAX *STO 100\n*OPERATE *MIN"
                                        << "0";
        // The open state is a check mark, so column 1 is handled apart from the text cells. The
        // words for the typed and the shown cell are not read for this row.
        QTest::newRow("shut") << 1 << "off"
                              << "*SHUTIN 'PROD'\n"
                              << ""
                              << "";
        // With BHP as the control the limit of 50 becomes the only *OPERATE line, and the rate no
        // longer appears in the deck.
        QTest::newRow("BHP control") << 2 << "BHP"
                                     << "*OPERATE *MIN *BHP 50\n*GEOMETRY"
                                     << "*STO 100"
                                     << "BHP";
        QTest::newRow("T inj") << 5 << "-5"
                               << "*TINJW -5\n"
                               << ""
                               << "-5";
        QTest::newRow("polymer") << 7 << "1.5"
                                 << "*WPOLYMER 'PROD' 1.5"
                                 << ""
                                 << "1.5";
        QTest::newRow("water solution") << 10 << "sea"
                                        << "*GCINJSOL 'PROD' 'sea'\n"
                                        << ""
                                        << "sea";
    }
    void controlCellsReachTheDeck() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, fragment);
        QFETCH(QString, gone);
        QFETCH(QString, shown);
        Window win;
        BuilderWindow& w = win.w;
        // Confirms the starting point, so that a fragment found or missing further down is due to
        // the edit.
        QVERIFY(has(w.model.toDeck(), "*PRODUCER 'PROD'\n*OPERATE *MAX *STO 100\n*OPERATE *MIN *BHP 50\n"));
        if (column == 1)
            w.schedulePage->controls->item(1, 1)->setCheckState(Qt::Unchecked);
        else if (column == 2)
            qobject_cast<QComboBox*>(w.schedulePage->controls->cellWidget(1, 2))->setCurrentText(typed);
        else
            w.schedulePage->controls->item(1, column)->setText(typed);
        const std::string deck = w.model.toDeck();
        QVERIFY2(has(deck, fragment.toStdString()), deck.c_str());
        // An empty text would be found in any deck, so rows that expect nothing to vanish leave
        // this check out.
        if (!gone.isEmpty()) QVERIFY2(!has(deck, gone.toStdString()), deck.c_str());
        QVERIFY(w.changed);
        expectReopened(w, [&](BuilderWindow& again) {
            if (column == 1)
                QCOMPARE(again.schedulePage->controls->item(1, 1)->checkState(), Qt::Unchecked);
            else if (column == 2)
                QCOMPARE(
                    qobject_cast<QComboBox*>(again.schedulePage->controls->cellWidget(1, 2))->currentText(),
                    shown);
            else
                QCOMPARE(again.schedulePage->controls->item(1, column)->text(), shown);
        });
    }

    void startDatePartsHaveTheirOwnRanges() {
        Window win;
        BuilderWindow& w = win.w;
        // The field beside the label is a container with three spin boxes, so it is looked up as a
        // plain QWidget and its children are taken in the order year, month, day.
        auto* field = fieldFor<QWidget>(&w, "Start date (year / month / day):");
        QVERIFY(field);
        const QList<QSpinBox*> parts = field->findChildren<QSpinBox*>();
        QCOMPARE(parts.size(), 3);
        parts[0]->setValue(2024);
        parts[1]->setValue(2);
        // The parts do not depend on each other: day 31 is accepted with February and reaches the
        // deck as "2024 2 31".
        parts[2]->setValue(31);
        QCOMPARE(w.model.schedule.startY, 2024);
        QCOMPARE(w.model.schedule.startM, 2);
        QCOMPARE(w.model.schedule.startD, 31);
        QVERIFY(has(w.model.toDeck(), "*RUN\n*DATE 2024 2 31\n"));
        // A spin box limits what it is given to its range, so 2600 becomes 2500, and 1800 below
        // becomes 1900.
        parts[0]->setValue(2600);
        QCOMPARE(w.model.schedule.startY, 2500);
        parts[0]->setValue(1800);
        QCOMPARE(w.model.schedule.startY, 1900);
        expectReopened(w);
    }

    // ---- Saturation Functions page ----

    void uncheckingTheGeneratorFillsTheTables_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("sorw");
        QTest::addColumn<double>("sgc");
        QTest::addColumn<int>("waterOilRows");
        QTest::addColumn<int>("gasOilRows");
        // The generator gives `points` rows for each table. The water-oil table gets one more at
        // Sw = 1 when Sorw is above 0, and the gas-oil table one more at Sg = 0 when Sgc is above
        // 0. Here that is 11 + 1 rows for both.
        QTest::newRow("11 points, Sorw 0.2") << 11 << 0.2 << 0.05 << 12 << 12;
        QTest::newRow("11 points, Sorw 0") << 11 << 0.0 << 0.05 << 11 << 12;
        // Three points with Sorw 0.2 give 3 + 1 water-oil rows. With Sgc 0 the gas-oil curve
        // already starts at Sg = 0, so it stays at 3.
        QTest::newRow("3 points, Sgc 0") << 3 << 0.2 << 0.0 << 4 << 3;
    }
    void uncheckingTheGeneratorFillsTheTables() {
        QFETCH(int, points);
        QFETCH(double, sorw);
        QFETCH(double, sgc);
        QFETCH(int, waterOilRows);
        QFETCH(int, gasOilRows);
        Window win;
        BuilderWindow& w = win.w;
        // The gas-oil table belongs to models with gas, so the model is switched to black oil
        // before the gas parameters are set.
        w.model.fluid.model = studio::ModelKind::BlackOil;
        w.refreshForms();
        w.saturationPage->nptsSpin->setValue(points);
        coreySpin(w, "Sorw (residual oil to water)")->setValue(sorw);
        coreySpin(w, "Sgc (critical gas)")->setValue(sgc);
        // isHidden tells whether the widget itself was hidden. isVisible would be false
        // throughout, since the window is never shown in this test.
        QVERIFY(w.saturationPage->tablesGroup->isHidden());
        // Clearing the box is the step that fills both tables from the parameters, so these have
        // to be set first.
        w.saturationPage->coreyCheck->setChecked(false);
        QVERIFY(w.saturationPage->coreyGroup->isHidden());
        QVERIFY(!w.saturationPage->tablesGroup->isHidden());

        QCOMPARE(w.saturationPage->swtTable->rowCount(), waterOilRows);
        QCOMPARE(w.saturationPage->sgtTable->rowCount(), gasOilRows);
        const auto cell = [](GridTable* t, int r, int c) { return t->item(r, c)->text(); };
        QCOMPARE(cell(w.saturationPage->swtTable, 0, 0), QString("0.2"));
        const int last = points - 1;
        // The generated part ends at Sw = 1 - Sorw, at index points - 1: 0.8 for Sorw 0.2 and 1
        // for Sorw 0.
        QCOMPARE(cell(w.saturationPage->swtTable, last, 0), QString::number(1 - sorw));
        // The step is a tenth of the range from Swc 0.2 to 1 - Sorw, so the second row is at 0.26
        // for Sorw 0.2 and at 0.28 for Sorw 0. The factor 0.1 holds for 11 points only.
        if (points == 11)
            QCOMPARE(cell(w.saturationPage->swtTable, 1, 0), QString::number(0.2 + 0.1 * (0.8 - sorw)));
        // The additional row at Sw = 1 comes straight after the generated ones, so its index is
        // last + 1. With Sorw 0 the last generated row is already at 1 and the table ends there.
        if (sorw > 0) {
            for (int c = 0; c < 4; ++c)
                QCOMPARE(cell(w.saturationPage->swtTable, last + 1, c),
                         (QStringList{"1", "0.5", "0", "0"}[c]));
        }
        // The last gas-oil row ends at Sg = 1 - Swc - Sorg with no oil left.
        QCOMPARE(cell(w.saturationPage->sgtTable, gasOilRows - 1, 0), QString("0.7"));
        QCOMPARE(cell(w.saturationPage->sgtTable, gasOilRows - 1, 2), QString("0"));
        if (sgc > 0) QCOMPARE(cell(w.saturationPage->sgtTable, 0, 0), QString("0"));
        // Generated numbers carry at most 12 significant digits.
        for (GridTable* t : {w.saturationPage->swtTable, w.saturationPage->sgtTable})
            for (int r = 0; r < t->rowCount(); ++r)
                for (int c = 0; c < 4; ++c) {
                    // Signs, the decimal point and an exponent are stripped first, then the
                    // leading zeros: "0.0125" becomes "00125" and then "125", which is 3
                    // significant digits. A plain "0" ends up empty and passes.
                    QString digits = cell(t, r, c);
                    digits.remove(QRegularExpression("[-.]|e.*$"));
                    digits.remove(QRegularExpression("^0+"));
                    QVERIFY2(digits.size() <= 12, qPrintable(cell(t, r, c)));
                }

        std::string deck = w.model.toDeck();
        QVERIFY(has(deck, "*SWT\n  0.2 0 1 0\n"));
        QVERIFY(has(deck, "*SGT\n"));
        // Checking the generator again shows the parameters and keeps both tables.
        const auto tables = std::make_pair(w.model.rockFluid.sat[0].swt, w.model.rockFluid.sat[0].sgt);
        // The pair made above holds copies of both tables. Comparing with them shows that
        // switching back to the generator only changes what is on display.
        w.saturationPage->coreyCheck->setChecked(true);
        QVERIFY(!w.saturationPage->coreyGroup->isHidden());
        QVERIFY(w.saturationPage->tablesGroup->isHidden());
        QVERIFY(w.model.rockFluid.sat[0].swt == tables.first);
        QVERIFY(w.model.rockFluid.sat[0].sgt == tables.second);
        // The generator is turned off once more so that the model is saved with explicit tables.
        // The reopened page then has to show them with the box cleared.
        w.saturationPage->coreyCheck->setChecked(false);
        expectReopened(w, [&](BuilderWindow& again) {
            QCOMPARE(again.saturationPage->swtTable->rowCount(), waterOilRows);
            QVERIFY(!again.saturationPage->coreyCheck->isChecked());
        });
    }

    void regionsAreAddedAndRemoved() {
        Window win;
        BuilderWindow& w = win.w;
        // The last region cannot be removed.
        expectReopened(w);
        // The save above has cleared the changed mark, so a click that is refused must leave it
        // cleared.
        button(&w, "Remove region")->click();
        QCOMPARE(w.model.rockFluid.sat.size(), std::size_t(1));
        QVERIFY(!w.changed);

        // Four regions, told apart by nw; removing the third shows the first.
        for (int r = 2; r <= 4; ++r) {
            // The value goes to the region on display, which is the last one so far, before the
            // next is added and selected. The loop gives nw 1, 2 and 3 to the first three regions,
            // and the line after it gives 4 to the last.
            coreySpin(w, "nw")->setValue(r - 1);
            button(&w, "Add region")->click();
            QCOMPARE(w.saturationPage->regionSelector->currentIndex(), r - 1);
            QCOMPARE(w.saturationPage->regionSelector->currentText(), QString("Region %1").arg(r));
        }
        coreySpin(w, "nw")->setValue(4);
        QCOMPARE(w.model.rockFluid.sat.size(), std::size_t(4));
        QVERIFY(has(w.model.toDeck(), "*RPT 4\n"));
        // Selecting the third region must load its nw of 3, which proves that the fields follow
        // the selector before the removal is tried.
        w.saturationPage->regionSelector->setCurrentIndex(2);
        QCOMPARE(coreySpin(w, "nw")->value(), 3.0);
        button(&w, "Remove region")->click();
        QCOMPARE(w.model.rockFluid.sat.size(), std::size_t(3));
        // The nw values 1, 2 and 4 remain, so it was the selected region that went and not the
        // last one. The regions behind it move up by one number.
        QCOMPARE(w.model.rockFluid.sat[0].nw, 1.0);
        QCOMPARE(w.model.rockFluid.sat[1].nw, 2.0);
        QCOMPARE(w.model.rockFluid.sat[2].nw, 4.0);
        QCOMPARE(w.saturationPage->regionSelector->count(), 3);
        QCOMPARE(w.saturationPage->regionSelector->currentIndex(), 0);
        QCOMPARE(coreySpin(w, "nw")->value(), 1.0);
        const std::string deck = w.model.toDeck();
        QVERIFY(has(deck, "*RPT 3\n"));
        QVERIFY(!has(deck, "*RPT 4\n"));
        expectReopened(
            w, [](BuilderWindow& again) { QCOMPARE(again.saturationPage->regionSelector->count(), 3); });
    }

    // A model that has no regions (as a deck without tables opens) gets the default region.
    void addingARegionToAModelWithoutRegions() {
        Window win;
        BuilderWindow& w = win.w;
        // The regions are cleared in the model itself, since the page refuses to remove the last
        // one.
        w.model.rockFluid.sat.clear();
        w.refreshForms();
        QCOMPARE(w.saturationPage->regionSelector->count(), 0);
        button(&w, "Add region")->click();
        QCOMPARE(w.model.rockFluid.sat.size(), std::size_t(1));
        // A default-constructed region is the reference, and the widget checks below tie it to the
        // values on display: Swc 0.2, 11 points, generator on.
        QVERIFY(w.model.rockFluid.sat[0] == BuilderModel::SatRegion{});
        QCOMPARE(w.saturationPage->regionSelector->count(), 1);
        QCOMPARE(w.saturationPage->regionSelector->currentText(), QString("Region 1"));
        QVERIFY(w.saturationPage->coreyCheck->isChecked());
        QCOMPARE(coreySpin(w, "Swc (connate water)")->value(), 0.2);
        QCOMPARE(w.saturationPage->nptsSpin->value(), 11);
        QVERIFY(has(w.model.toDeck(), "*RPT 1\n*SWT\n  0.2 0 1 0\n"));
        expectReopened(w);
    }

    // The model-wide rock-fluid data of the chemical processes reaches the deck.
    void rockFluidEditsReachTheDeck() {
        // Cases work as in the well form test: a name for the failure message, one edit and the
        // deck fragment it must cause. The labels are looked up within their group, because texts
        // such as "Rock density" occur in more than one.
        const struct {
            const char* name;
            std::function<void(BuilderWindow&)> edit;
            const char* fragment;
        } cases[] = {
            {"three-phase oil model",
             [](BuilderWindow& w) {
                 fieldFor<QComboBox>(w.vis.threePhase, "Model:")->setCurrentText("ECLDEFAULT");
             },
             "*KROIL *ECLDEFAULT\n"},
            {"capillary desaturation",
             [](BuilderWindow& w) {
                 // The group may hold several tables, and the desaturation table is expected to be
                 // the first child found. A table placed before it would receive the row instead.
                 auto* table = w.saturationPage->surfactantRockGroup->findChildren<GridTable*>().front();
                 rowButton(table, "+ row")->click();
                 typeRow(table, 0, {"-5", "0"});
             },
             "*SURFCAPD\n  -5 0\n"},
            {"miscible curves region",
             [](BuilderWindow& w) {
                 fieldFor<QSpinBox>(w.saturationPage->surfactantRockGroup,
                                    "Miscible curves region (*SURFNUM, 0 = last):")
                     ->setValue(2);
             },
             "*SURFNUM *CON 2\n"},
            {"surfactant adsorption",
             [](BuilderWindow& w) {
                 // Setting the adsorption alone writes the whole statement, with the default
                 // density of 2650 behind it. The next case does the reverse: changing just the
                 // density writes index 1 with it.
                 fieldFor<QSpinBox>(w.saturationPage->surfactantRockGroup,
                                    "Adsorption (1 = reversible, 2 = irreversible):")
                     ->setValue(2);
             },
             "*SURFROCK 2 2650\n"},
            {"rock density",
             [](BuilderWindow& w) {
                 fieldFor<QDoubleSpinBox>(w.saturationPage->surfactantRockGroup, "Rock density [kg/m3]:")
                     ->setValue(2000);
             },
             "*SURFROCK 1 2000\n"},
            {"alkali adsorption",
             [](BuilderWindow& w) {
                 fieldFor<QSpinBox>(w.saturationPage->alkalineRockGroup,
                                    "Adsorption ALKROCK (1 = reversible, 2 = irreversible):")
                     ->setValue(2);
             },
             "*ALKROCK 2\n"},
            {"wettability by ionic strength",
             [](BuilderWindow& w) {
                 checkBox(w.vis.wettability, "Alter wettability with the chemistry (*GCWETTAB)")
                     ->setChecked(true);
                 // The driver at index 1 is written as *DLE. The exchanger case below leaves the
                 // driver alone and gets *MIE.
                 fieldFor<QComboBox>(w.vis.wettability, "Driver:")->setCurrentIndex(1);
                 fieldFor<QSpinBox>(w.vis.wettability, "Low-salinity region (omega = 1):")->setValue(2);
                 checkBox(w.vis.wettability, "Irreversible (omega never decreases)")->setChecked(true);
                 auto* table = w.vis.wettability->findChildren<GridTable*>().front();
                 rowButton(table, "+ row")->click();
                 typeRow(table, 0, {"0.1", "0"});
             },
             "*GCWETTAB *DLE 2 *IRREV\n  0.1 0\n"},
            {"wettability by an exchanger",
             [](BuilderWindow& w) {
                 checkBox(w.vis.wettability, "Alter wettability with the chemistry (*GCWETTAB)")
                     ->setChecked(true);
                 auto* species = fieldFor<QLineEdit>(w.vis.wettability, "Exchange species (MIE):");
                 species->setText("CaX2");
                 // As with the other text fields, setText does not commit the edit, so the signal
                 // is emitted by hand.
                 emit species->editingFinished();
             },
             "*GCWETTAB *MIE CaX2 1\n"},
            {"other keywords of the region",
             [](BuilderWindow& w) {
                 w.saturationPage->regionExtraEdit->setPlainText("** kept with region 1");
             },
             "** kept with region 1\n"},
        };
        for (const auto& c : cases) {
            Window win;
            BuilderWindow& w = win.w;
            // Black oil and all four processes are turned on, so that every group used by the
            // cases applies to the model. The forms must be refreshed before an edit to pick this
            // up.
            w.model.fluid.model = studio::ModelKind::BlackOil;
            w.model.fluid.surfactant = w.model.fluid.alkaline = w.model.fluid.polymer =
                w.model.fluid.geochem = true;
            w.refreshForms();
            c.edit(w);
            const std::string deck = w.model.toDeck();
            QVERIFY2(has(deck, c.fragment), (std::string(c.name) + "\n" + deck).c_str());
            QVERIFY2(w.changed, c.name);
            expectReopened(w);
            // Ends the loop when expectReopened failed, as its checks return from the helper only.
            if (QTest::currentTestFailed()) return;
        }
    }

    // The rock density is read and converted as a concentration: its label carries that unit, and
    // the value shown after a switch to FIELD is 2650 kg/m3 in lb/bbl. The *SURFROCK of a deck that
    // has one is converted; one the deck does not have stays out (it used to be written).
    void rockDensityCarriesTheConcentrationUnit() {
        Window win;
        BuilderWindow& w = win.w;
        QVERIFY(!has(w.model.toDeck(), "*SURFROCK"));
        {
            // The conversion is tried on a copy, so the window's own model stays in its present
            // units for the switch further down.
            BuilderModel without = w.model;
            std::vector<std::string> notes;
            std::string error;
            QVERIFY(without.convertUnits("FIELD", notes, error));
            QVERIFY(!has(without.toDeck(), "*SURFROCK"));
        }
        // An adsorption index other than 0 stands for a deck that has the statement. It is set in
        // the model directly, and the refresh carries it to the form.
        w.model.rockFluid.surfAdsIdx = 2;  // the deck has a *SURFROCK
        w.refreshForms();
        QVERIFY(has(w.model.toDeck(), "*SURFROCK 2 2650"));
        w.quiet = false;  // the unit switch asks
        QVERIFY(fieldFor<QDoubleSpinBox>(w.saturationPage->surfactantRockGroup, "Rock density [kg/m3]:"));
        // The answers have to be arranged before the index changes, because the question boxes
        // come up during that call.
        answerBoxes({"Convert", "OK"});
        w.casePage->units->setCurrentIndex(1);
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("FIELD"));
        // The label must not carry the unit of a mass density, lb/ft3, as the value is converted
        // like a concentration. A value in lb/STB under that label would be read wrongly.
        QVERIFY(!fieldFor<QDoubleSpinBox>(w.saturationPage->surfactantRockGroup, "Rock density [lb/ft3]:"));
        auto* density =
            fieldFor<QDoubleSpinBox>(w.saturationPage->surfactantRockGroup, "Rock density [lb/STB]:");
        QVERIFY(density);
        // One barrel is 0.158987294928 m3 and one pound 0.45359237 kg, so 2650 kg/m3 is 2650 *
        // 0.158987 / 0.453592, or about 928.84 lb/bbl.
        const double lbPerBbl = 2650 * 0.158987294928 / 0.45359237;
        // The tolerance is relative, about 0.0009 at this size, which allows for rounding in the
        // conversion.
        QVERIFY2(std::abs(w.model.rockFluid.surfRockRho - lbPerBbl) < 1e-6 * lbPerBbl,
                 qPrintable(QString::number(w.model.rockFluid.surfRockRho)));
        // The spin box shows two decimals, so it is compared with the value rounded to hundredths,
        // 928.84.
        QCOMPARE(density->value(), std::round(lbPerBbl * 100) / 100);
        QVERIFY(has(w.model.toDeck(), "*SURFROCK 2 928.8"));
        // Question boxes are turned off again before the model is saved and reopened.
        w.quiet = true;
        expectReopened(w);
    }

    // A new model switched to FIELD (Convert, then Relabel only) shows both default rock densities
    // as 2650 kg/m3 in lb/bbl, writes neither statement, and once the polymer IPV and the
    // surfactant adsorption are set writes that density (it used to write 2650 lb/bbl).
    void newModelInFieldWritesTheDefaultRockDensity_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("convert") << "Convert";
        QTest::newRow("relabel") << "Relabel only";
    }
    void newModelInFieldWritesTheDefaultRockDensity() {
        QFETCH(QString, answer);
        Window win;
        BuilderWindow& w = win.w;
        // Polymer and surfactant are turned on so that both rock density fields apply to the
        // model. Neither statement may be written from that alone, which is checked after the
        // switch.
        w.model.fluid.surfactant = w.model.fluid.polymer = true;
        w.refreshForms();
        w.quiet = false;  // the unit switch asks
        // Both answers must lead to the same result, because the densities are still defaults:
        // "Relabel only" may not leave 2650 standing as if it were lb/bbl.
        answerBoxes({answer, "OK"});
        w.casePage->units->setCurrentIndex(1);
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("FIELD"));
        w.quiet = true;
        const double lbPerBbl = 2650 * 0.158987294928 / 0.45359237;
        // The two pages label the same unit differently, lb/bbl for the polymer and lb/STB for the
        // surfactant, and the lookup needs the exact text.
        auto* polymer = fieldFor<QDoubleSpinBox>(w.vis.polymer, "Rock density [lb/bbl]:");
        auto* surfactant =
            fieldFor<QDoubleSpinBox>(w.saturationPage->surfactantRockGroup, "Rock density [lb/STB]:");
        QVERIFY(polymer && surfactant);
        QCOMPARE(polymer->value(), std::round(lbPerBbl * 100) / 100);
        QCOMPARE(surfactant->value(), std::round(lbPerBbl * 100) / 100);
        QVERIFY(!has(w.model.toDeck(), "*PLYROCK"));
        QVERIFY(!has(w.model.toDeck(), "*SURFROCK"));
        // Entering a pore volume and an adsorption index is what brings the two statements into
        // the deck, each with the density of 928.84 that was never touched by hand.
        fieldFor<QDoubleSpinBox>(w.vis.polymer, "Inaccessible pore volume:")->setValue(0.1);
        fieldFor<QSpinBox>(w.saturationPage->surfactantRockGroup,
                           "Adsorption (1 = reversible, 2 = irreversible):")
            ->setValue(2);
        const std::string deck = w.model.toDeck();
        QVERIFY2(has(deck, "*PLYROCK 0.1 1 928.84"), deck.c_str());
        QVERIFY2(has(deck, "*SURFROCK 2 928.84"), deck.c_str());
        expectReopened(w);
    }

    void processGroupsFollowTheProcesses_data() {
        QTest::addColumn<bool>("surfactant");
        QTest::addColumn<bool>("alkaline");
        QTest::addColumn<bool>("polymer");
        QTest::addColumn<bool>("geochem");
        QTest::newRow("none") << false << false << false << false;
        QTest::newRow("surfactant") << true << false << false << false;
        QTest::newRow("alkaline alone") << false << true << false << false;
        QTest::newRow("alkaline, surfactant, polymer") << true << true << true << false;
        QTest::newRow("alkaline and polymer") << false << true << true << false;
        QTest::newRow("geochemistry") << false << false << false << true;
    }
    void processGroupsFollowTheProcesses() {
        QFETCH(bool, surfactant);
        QFETCH(bool, alkaline);
        QFETCH(bool, polymer);
        QFETCH(bool, geochem);
        Window win;
        BuilderWindow& w = win.w;
        w.model.fluid.surfactant = surfactant;
        w.model.fluid.alkaline = alkaline;
        w.model.fluid.polymer = polymer;
        w.model.fluid.geochem = geochem;
        w.refreshForms();
        // isHidden reads the widget's own flag, so the checks work on a window that is not shown.
        // They compare in both directions: a group must appear with its process and also stay away
        // without it.
        QCOMPARE(!w.saturationPage->surfactantRockGroup->isHidden(), surfactant);
        QCOMPARE(!w.saturationPage->alkalineRockGroup->isHidden(), alkaline);
        // This block depends on the surfactant alone, and the next one on the polymer alone. In
        // the row with only surfactant it is not hidden although the alkaline group is.
        QCOMPARE(!w.saturationPage->alsurfadBlock->isHidden(), surfactant);
        QCOMPARE(!w.saturationPage->alpoladsBlock->isHidden(), polymer);
        QCOMPARE(!w.vis.wettability->isHidden(), geochem);
        // The controls table shows the injected concentrations of the processes that are on.
        QCOMPARE(!w.schedulePage->controls->isColumnHidden(7), polymer);
        // Columns 7 to 10 stand for polymer, surfactant, alkali and geochemistry in this order.
        // Hiding a column does not renumber the others, so the fixed column numbers in the other
        // tests hold for any choice of processes.
        QCOMPARE(!w.schedulePage->controls->isColumnHidden(8), surfactant);
        QCOMPARE(!w.schedulePage->controls->isColumnHidden(9), alkaline);
        QCOMPARE(!w.schedulePage->controls->isColumnHidden(10), geochem);
    }

    void gasSideFollowsTheFluidModel_data() {
        QTest::addColumn<QString>("fluidModel");
        QTest::addColumn<bool>("gas");
        // Kept apart from `gas` because the two differ: CO2STORE, STEAM and KVTHERMAL have a gas
        // side but no choice of a three-phase oil model.
        QTest::addColumn<bool>("threePhase");
        QTest::newRow("OILWATER") << "OILWATER" << false << false;
        QTest::newRow("BLACKOIL") << "BLACKOIL" << true << true;
        QTest::newRow("PR") << "PR" << true << true;
        QTest::newRow("CO2STORE") << "CO2STORE" << true << false;
        QTest::newRow("STEAM") << "STEAM" << true << false;
        QTest::newRow("KVTHERMAL") << "KVTHERMAL" << true << false;
    }
    void gasSideFollowsTheFluidModel() {
        QFETCH(QString, fluidModel);
        QFETCH(bool, gas);
        QFETCH(bool, threePhase);
        Window win;
        BuilderWindow& w = win.w;
        // parseChoice turns the name into the enum value. The result is dereferenced without a
        // check, so a data row must use a name that it knows.
        w.model.fluid.model = *studio::parseChoice<studio::ModelKind>(fluidModel.toStdString());
        w.refreshForms();
        for (const char* label : {"Sgc (critical gas)", "Sorg (residual oil to gas)", "ng", "nog", "krg max"})
            QCOMPARE(!coreySpin(w, label)->isHidden(), gas);
        // The residual oil to water belongs to the water-oil side and has to stay for every fluid
        // model, including those without gas.
        QVERIFY(!coreySpin(w, "Sorw (residual oil to water)")->isHidden());
        QCOMPARE(!w.saturationPage->sgtPanel->isHidden(), gas);
        QCOMPARE(!w.saturationPage->gasOilPlot->isHidden(), gas);
        QCOMPARE(!w.vis.threePhase->isHidden(), threePhase);
    }

    // The Wells page of an example as a picture, when a folder for pictures is named.
    void wellsPagePicture() {
        const QString screens = qEnvironmentVariable("ZAN_DESIGNER_SCREENS");
        // An ordinary run has no such folder and skips the test. The slot makes pictures for
        // people to look at and compares nothing.
        if (screens.isEmpty()) QSKIP("ZAN_DESIGNER_SCREENS names no folder");
        Window win;
        BuilderWindow& w = win.w;
        w.openExample("Black-oil (water, oil, gas)");
        // Unlike in the other tests the window is really shown, since the picture is taken only
        // after it has been painted.
        w.show();
        w.showPage(10);
        w.wellsPage->list->setCurrentRow(w.wellsPage->list->count() - 1);
        // Painting happens in the event loop after the page and the well were chosen. Without the
        // wait the picture could show an unfinished page.
        QVERIFY(waitForPaint(&w));
        // save returns false when the file cannot be written, for example because the folder does
        // not exist, and the test then fails.
        QVERIFY(w.grab().save(screens + "/d53-wells-page.png"));
    }
};

// The macro supplies main with a QApplication, which widgets need, and runs the slots of the
// class. The .moc file is included after it because a class with Q_OBJECT that is defined in a
// source file needs its generated code in the same translation unit.
QTEST_MAIN(DesignerPagesWellsTest)
#include "designer_pages_wells_test.moc"

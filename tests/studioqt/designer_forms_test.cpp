// The Model Designer's pages driven as a user would: each edit reaches the model, the title, the
// validation list and (once the deck timer has fired, only while the deck tab shows) the deck text.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "designer_test_boxes.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/highlighters.hpp"

using studio::BuilderModel;
using studio::BuilderWindow;
using studio::OptionalNumber;

namespace {

// The field of the form row whose label reads `label`, anywhere in the window.
template <class Field>
Field* fieldFor(QWidget* root, const QString& label) {
    // Labels are compared as whole strings, unit included, so a lookup such as "DI [ft]:" also
    // checks that the row was relabelled. Layouts are searched recursively below `root`; passing
    // one page instead of the window limits the search to that page.
    for (QFormLayout* form : root->findChildren<QFormLayout*>()) {
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem* l = form->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem* f = form->itemAt(r, QFormLayout::FieldRole);
            auto* text = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
            // The first matching label decides. If its field is not a `Field`, the cast gives null
            // and the search does not go on to later rows.
            if (text && text->text() == label && f && f->widget()) return qobject_cast<Field*>(f->widget());
        }
    }
    return nullptr;
}

// QIcon has no equality operator, so icons are rendered at one fixed size and compared pixel by
// pixel.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

// Answers the next message box with `button` once it is shown.
void answerNextBox(QMessageBox::StandardButton button) {
    // Must be armed before the call that opens the box: that call returns only once the box is
    // answered, and the zero timer fires in the event loop running meanwhile. It looks once and
    // does not arm itself again.
    QTimer::singleShot(0, [button] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->button(button)) {
                box->button(button)->click();
                return;
            }
    });
}

// setText() does not emit editingFinished, which Qt sends on Return or loss of focus. Without the
// explicit emit, the page's handler for a finished edit would not run.
void finishEdit(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->editingFinished();
}

}  // namespace

// Each test builds its own BuilderWindow, so no state passes from one to the next. Edits run in
// two directions: a widget edit must reach `w.model` by itself, while a test that writes to
// `w.model` directly has to call refreshForms() or a page's load method before it reads the
// widgets. The windows are not shown, so isVisible() would be false throughout; the tests ask
// isHidden(), which reports the widget's own flag.
class DesignerFormsTest : public QObject {
    Q_OBJECT

  private slots:
    // One field per page: the model takes it, the title gets " *", and the deck tab shows the new
    // statement only once the timer has fired while the tab is current.
    void eachEditReachesModelTitleAndDeck() {
        BuilderWindow w(nullptr);
        QCOMPARE(w.windowTitle(), QString("Zan Studio Model Designer - new_model"));
        finishEdit(fieldFor<QLineEdit>(&w, "Title:"), "pilot");
        QCOMPARE(w.model.title, std::string("pilot"));
        QCOMPARE(w.windowTitle(), QString("Zan Studio Model Designer - pilot *"));
        QVERIFY(w.deckTimer->isActive());
        // Waiting here runs the event loop, which the deck timer needs in order to fire. The next
        // checks then show that firing behind another tab leaves the deck text alone and only
        // marks it stale.
        QTRY_VERIFY_WITH_TIMEOUT(!w.deckTimer->isActive(), kWaitMs);      // the timer has fired
        QVERIFY(!w.deckView->toPlainText().contains("*TITLE1 'pilot'"));  // the 3D preview tab shows
        QVERIFY(w.deckStale);
        // Switching to the tab has to write the stale deck at once; the check that follows does
        // not wait for a timer.
        w.showDeckTab();
        QVERIFY(w.deckView->toPlainText().contains("*TITLE1 'pilot'"));

        fieldFor<QSpinBox>(&w, "Maximum Newton iterations:")->setValue(25);
        QCOMPARE(w.model.numerical.newtoncyc, 25);
        // No event loop runs between setValue() and this check, so the timer cannot have fired yet
        // and the old text must still be there. The polling line after it lets the timer fire.
        QVERIFY(!w.deckView->toPlainText().contains("*NEWTONCYC 25"));
        QTRY_VERIFY_WITH_TIMEOUT(w.deckView->toPlainText().contains("*NEWTONCYC 25"), kWaitMs);

        fieldFor<QComboBox>(&w, "Linear solver:")->setCurrentIndex(1);
        QCOMPARE(std::string(studio::word(w.model.numerical.solver)), std::string("CPR"));
        QVERIFY(!w.deckView->toPlainText().contains("*SOLVER *CPR"));
        QTRY_VERIFY_WITH_TIMEOUT(w.deckView->toPlainText().contains("*SOLVER *CPR"), kWaitMs);
    }

    void gridResizeKeepsCellSizesInStep() {
        BuilderWindow w(nullptr);
        w.model.grid.dk = {1, 2, 3, 4, 5};
        // An empty list has no last value to repeat, which sets up the second case below: growth
        // from nothing.
        w.model.grid.di.clear();
        w.refreshForms();
        w.gridSpins[2]->setValue(8);
        // Growing from 5 to 8 layers repeats the last size, 5, three times and keeps the sizes
        // already entered.
        QCOMPARE(w.model.grid.dk, (std::vector<double>{1, 2, 3, 4, 5, 5, 5, 5}));
        // The new model is 20 cells long and 1 wide, so 8 layers give 20 x 1 x 8 = 160.
        QCOMPARE(w.cellCountLabel->text(), QString("160 cells"));
        w.gridSpins[0]->setValue(3);
        // With no earlier size to repeat, the three new entries are filled with 10. The count
        // becomes 3 x 1 x 8 = 24.
        QCOMPARE(w.model.grid.di, (std::vector<double>{10, 10, 10}));
        QCOMPARE(w.cellCountLabel->text(), QString("24 cells"));
        // The search is limited to the grid page so that a "Type:" row elsewhere cannot match. The
        // second entry doubles the count, 24 to 48.
        fieldFor<QComboBox>(w.pages->widget(1), "Type:")->setCurrentIndex(1);
        QCOMPARE(w.cellCountLabel->text(), QString("48 cells"));
    }

    void listFieldsReadRepeatsAndRefuseBadText() {
        BuilderWindow w(nullptr);
        QLineEdit* dj = fieldFor<QLineEdit>(&w, "DJ [m]:");
        QVERIFY(dj);
        // `2*1.5` means the value 1.5 twice, so two words give three entries.
        finishEdit(dj, "2*1.5 3");
        QCOMPARE(w.model.grid.dj, (std::vector<double>{1.5, 1.5, 3}));
        // Cleared by hand so that the later checks see only what the refused edit and the repeated
        // list do to the flag.
        w.changed = false;
        // The blank after the star leaves the repeat count without a value. The whole text is
        // refused: the old list stays, the field is coloured and the model does not count as
        // changed.
        finishEdit(dj, "3* 1");
        QCOMPARE(w.model.grid.dj, (std::vector<double>{1.5, 1.5, 3}));
        QVERIFY(dj->styleSheet().contains("fde8e8"));
        QVERIFY(!w.changed);
        finishEdit(dj, "1.5 1.5 3");  // the same list again: colour gone, nothing changed
        QVERIFY(dj->styleSheet().isEmpty());
        QVERIFY(!w.changed);
    }

    void solverDefaultsShowAsDefault() {
        BuilderWindow w(nullptr);
        auto* dtmin = fieldFor<QDoubleSpinBox>(&w, "Minimum time step [d]:");
        dtmin->setValue(0.5);
        QCOMPARE(w.model.numerical.dtmin, OptionalNumber(0.5));
        // A spin box cannot be empty, so its minimum stands for "not set": the model's optional
        // loses its value and the box reads "default" instead of a number.
        dtmin->setValue(dtmin->minimum());
        QVERIFY(!w.model.numerical.dtmin);
        QCOMPARE(dtmin->text(), QString("default"));
    }

    void unitPlaceholders_data() {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("expected");
        QTest::newRow("SI pressure") << "Reference pressure [{P}]:"
                                     << "SI"
                                     << "Reference pressure [kPa]:";
        // The unit system's name is matched with its case: "field" is not "FIELD" and gets the
        // METRIC unit, bar.
        QTest::newRow("lower-case field is METRIC") << "[{P}]"
                                                    << "field"
                                                    << "[bar]";
        // Only the braces and the name inside them are replaced; the exponent after them stays,
        // giving ft^2.
        QTest::newRow("FIELD shape factor") << "Shape factor sigma [1/{L}^2]:"
                                            << "FIELD"
                                            << "Shape factor sigma [1/ft^2]:";
        // The two names share their first letters but have different units, per volume and per
        // mass, so the shorter must not be taken for the longer.
        QTest::newRow("CVV before CV") << "{CVV} {CV}"
                                       << "METRIC"
                                       << "kJ/(m3 K) kJ/(kg K)";
        // An unknown name keeps its braces and does not stop later placeholders from being
        // replaced.
        QTest::newRow("other braces stay") << "{X} {T}"
                                           << "FIELD"
                                           << "{X} F";
    }
    void unitPlaceholders() {
        QFETCH(QString, templ);
        QFETCH(QString, units);
        QFETCH(QString, expected);
        QCOMPARE(studio::expandUnits(templ, units.toStdString()), expected);
    }

    void relabellingFollowsUnitSystem() {
        BuilderWindow w(nullptr);
        w.model.units = studio::ModelUnits::Si;
        w.refreshForms();
        // Finding the row is the check itself: fieldFor() returns null if the label still carries
        // the old unit.
        QVERIFY(fieldFor<QDoubleSpinBox>(&w, "Target pressure change per step [kPa]:"));
        QCOMPARE(w.schedulePage->controls->horizontalHeaderItem(4)->text(), QString("BHP limit [kPa]"));
        w.model.units = studio::ModelUnits::Field;
        w.refreshForms();
        QVERIFY(fieldFor<QLineEdit>(&w, "DI [ft]:"));
        QVERIFY(fieldFor<QDoubleSpinBox>(&w, "Depth of the top of cell (1,1,1) [ft]:"));
    }

    void unitSwitchRelabelsOrConverts() {
        BuilderWindow w(nullptr);
        QComboBox* units = w.casePage->units;
        // The answer is prepared before the index changes, because the question comes up inside
        // setCurrentIndex() and the result is checked right after it.
        answerBoxes({"Relabel only"});
        units->setCurrentIndex(1);
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("FIELD"));
        // Relabelling changes the unit names only; the number 100 stays as it was.
        QCOMPARE(w.model.initial.refPres, 100.0);
        QVERIFY(w.changed);
        QVERIFY(fieldFor<QLineEdit>(&w, "DI [ft]:"));
        answerBoxes({"Cancel"});
        units->setCurrentIndex(0);
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("FIELD"));
        QCOMPARE(units->currentIndex(), 1);  // the refill shows the model's system again
        // Set in the model directly, which asks no question, so that the conversion below starts
        // from 100 in METRIC units.
        w.model.units = studio::ModelUnits::Metric;
        w.refreshForms();
        // Converting needs two answers in this order: the choice itself, then the OK of the box
        // that follows.
        answerBoxes({"Convert", "OK"});
        units->setCurrentIndex(2);
        QCOMPARE(std::string(studio::word(w.model.units)), std::string("SI"));
        QCOMPARE(w.model.initial.refPres, 10000.0);  // 100 bar
        QCOMPARE(fieldFor<QDoubleSpinBox>(&w, "Reference pressure [kPa]:")->value(), 10000.0);
    }

    // Cleared cells of the control table store the unset markers and show empty after a reload.
    void wellControlCellsAndCaption() {
        BuilderWindow w(nullptr);
        // The period is given no well controls, yet `ctl[0]` and `ctl[1]` are used below: loading
        // the page and editing its cells must leave one entry per well. The day 1234567 has seven
        // digits, so the caption shows it rounded to six, 1.23457e+06.
        w.model.schedule.periods = {BuilderModel::Period{1234567, 1, std::nullopt, {}}};
        w.schedulePage->current = 0;
        w.refreshForms();
        QCOMPARE(w.schedulePage->controlCaption->text(),
                 QString("<b>Well controls in period 1</b> (ending at day 1.23457e+06)"));
        const int bhp = 4, tinj = 5, target = 3;
        w.schedulePage->controls->item(0, bhp)->setText("250");
        QCOMPARE(w.model.schedule.periods[0].ctl[0].bhp, OptionalNumber(250.0));
        w.schedulePage->controls->item(0, bhp)->setText("");
        QVERIFY(!w.model.schedule.periods[0].ctl[0].bhp);
        w.schedulePage->controls->item(0, tinj)->setText("");
        QVERIFY(!w.model.schedule.periods[0].ctl[0].tinj);
        // The target rate is a plain number, not an optional, so an emptied cell stores 0 and
        // shows "0" after the reload, whereas an emptied BHP cell stays empty.
        w.schedulePage->controls->item(0, target)->setText("");
        QCOMPARE(w.model.schedule.periods[0].ctl[0].rate, 0.0);
        // A negative temperature is a real value and must be shown as -5, not taken for an unset
        // cell.
        w.model.schedule.periods[0].ctl[1].tinj = -5;
        w.schedulePage->loadControls();
        QCOMPARE(w.schedulePage->controls->item(0, bhp)->text(), QString());
        QCOMPARE(w.schedulePage->controls->item(0, target)->text(), QString("0"));
        QCOMPARE(w.schedulePage->controls->item(1, tinj)->text(), QString("-5"));
        QVERIFY(w.windowTitle().endsWith(" *"));
    }

    void periodTableBuildsPeriodsWithControls() {
        BuilderWindow w(nullptr);
        w.schedulePage->periods->addRow();
        QCOMPARE(w.model.schedule.periods.size(), std::size_t(1));  // an empty row is no period yet
        w.schedulePage->periods->item(1, 0)->setText("730");
        QCOMPARE(w.model.schedule.periods.size(), std::size_t(2));
        QCOMPARE(w.model.schedule.periods[1].tEnd, 730.0);
        // A period made from a table row must get one control entry per well, because wells and
        // controls are paired by index.
        QCOMPARE(w.model.schedule.periods[1].ctl.size(), w.model.schedule.wells.size());
        QVERIFY(!w.model.schedule.periods[1].dtwell);
        QCOMPARE(w.schedulePage->current, 0);  // the new row was current before it held a period
        // Selecting a cell that is already current emits no signal. Going to row 0 first makes the
        // return to row 1 a real change, which loads period 2.
        w.schedulePage->periods->setCurrentCell(0, 0);
        w.schedulePage->periods->setCurrentCell(1, 0);
        QCOMPARE(w.schedulePage->current, 1);
        QVERIFY(w.schedulePage->controlCaption->text().contains("period 2"));
    }

    void perforationsAndWellRemoval() {
        BuilderWindow w(nullptr);
        w.wellsPage->addWell();
        QCOMPARE(w.model.schedule.wells.size(), std::size_t(3));
        QCOMPARE(w.wellsPage->current, 2);
        QCOMPARE(w.model.schedule.wells[2].name, std::string("W3"));
        // Different rates mark the well about to be removed (777) and the one after it (333), so
        // the check below can tell whose controls were dropped.
        for (auto& p : w.model.schedule.periods) p.ctl[1].rate = 777;
        for (auto& p : w.model.schedule.periods) p.ctl[2].rate = 333;
        w.wellsPage->perforations->item(0, 2)->setText("5");
        w.wellsPage->perforations->item(0, 3)->setText("3");
        QCOMPARE(w.model.schedule.wells[2].perfs[0].k1, 5);
        // The layer range may not run backwards: with k1 = 5, the typed k2 = 3 is stored as 5.
        QCOMPARE(w.model.schedule.wells[2].perfs[0].k2, 5);

        // Setting `current` alone does not refill the form, so loadForm() follows before the
        // button is pressed.
        w.wellsPage->current = 1;
        w.wellsPage->loadForm();
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == "Remove well") b->click();
        QCOMPARE(w.model.schedule.wells.size(), std::size_t(2));
        QCOMPARE(w.model.schedule.wells[1].name, std::string("W3"));
        // Removing well 1 must remove entry 1 from each period as well. W3 moves from index 2 to 1
        // and has to bring its 333 along; otherwise it would inherit the removed well's rate.
        for (const auto& p : w.model.schedule.periods) {
            QCOMPARE(p.ctl.size(), std::size_t(2));
            QCOMPARE(p.ctl[1].rate, 333.0);
        }
        QCOMPARE(w.wellsPage->current, 0);
        QCOMPARE(w.wellsPage->list->count(), 2);
    }

    // A perforation outside the grid lists its error and turns Wells & Schedule red; moving it
    // back clears both.
    void perforationOutsideGridIsListed() {
        BuilderWindow w(nullptr);
        const QImage green = iconImage(studio::statusIcon(0)), red = iconImage(studio::statusIcon(2));
        QCOMPARE(iconImage(w.sectionItems[6]->icon(0)), green);
        w.wellsPage->perforations->item(0, 0)->setText("50");
        QCOMPARE(w.model.schedule.wells[w.wellsPage->current].perfs[0].i, 50);
        QCOMPARE(iconImage(w.sectionItems[6]->icon(0)), red);
        QCOMPARE(iconImage(w.sectionActions[6]->icon()), red);
        QVERIFY(w.validationList->item(0)->text().startsWith("[Wells & Schedule]  well "));
        QVERIFY(w.validationList->item(0)->text().contains("outside"));
        w.wellsPage->perforations->item(0, 0)->setText("1");
        QCOMPARE(iconImage(w.sectionItems[6]->icon(0)), green);
        // The all-clear message is itself a line of the list, so a clean model counts 1, not 0.
        QCOMPARE(w.validationList->count(), 1);
        QVERIFY(w.validationList->item(0)->text().startsWith("No problems found."));
    }

    // Record tables: rows without a name give no record, empty number cells their column's value.
    void recordTablesRebuildTheirLists() {
        BuilderWindow w(nullptr);
        // The second row has no name and must give no component. In the first, the edit below adds
        // the molar mass while Tc comes from this call and Pc, left empty, becomes 0.
        w.fluidPage->componentTable->setValues({{QString("C1"), 190.6}, {QString(), 300.0}});
        w.fluidPage->componentTable->item(0, 5)->setText("16.04");
        QCOMPARE(w.model.fluid.comps.size(), std::size_t(1));
        QCOMPARE(w.model.fluid.comps[0].tc, 190.6);
        QCOMPARE(w.model.fluid.comps[0].pc, 0.0);
        QCOMPARE(w.model.fluid.comps[0].mw, 16.04);
        w.fluidPage->kvComponentTable->setValues({{QString("H2O"), QString("WATER"), 0.018}});
        w.fluidPage->kvComponentTable->item(0, 17)->setText("1.5");
        QCOMPARE(w.model.fluid.kvComps.size(), std::size_t(1));
        QCOMPARE(w.model.fluid.kvComps[0].cmm, 0.018);
        QCOMPARE(w.model.fluid.kvComps[0].tcrit, 0.0);
        QCOMPARE(w.model.fluid.kvComps[0].bvg, 1.5);
        w.solutionTable->setValues({{QString("brine"), 60.0, 7.0, QVariant(), QString("Na 0.1")}});
        w.solutionTable->item(0, 2)->setText("6.5");
        // An empty pressure means "not set" and is not turned into 0, unlike the empty number
        // cells above.
        QVERIFY(!w.model.fluid.gcSolutions[0].pres);
        QCOMPARE(w.model.fluid.gcSolutions[0].pH, 6.5);
        w.kineticTable->setValues({{QString("Calcite"), 1.0, 2.0, QVariant(), QString("ACID -0.3 14.4 1")}});
        w.kineticTable->item(0, 1)->setText("3");
        // The empty cell in this column takes the default 2/3. It is stored as a real value, so
        // the refill below shows a number there but leaves the unset pressure empty.
        QCOMPARE(w.model.fluid.gcKinetic[0].p, 2.0 / 3.0);
        w.fillGeochemistryTables();
        QCOMPARE(w.solutionTable->item(0, 3)->text(), QString());
        QVERIFY(!w.kineticTable->item(0, 3)->text().isEmpty());
    }

    void coreySwitchFillsBothTables() {
        BuilderWindow w(nullptr);
        w.model.fluid.model = studio::ModelKind::BlackOil;
        w.refreshForms();
        QVERIFY(w.model.rockFluid.sat[0].swt.empty());
        // Unchecking the generator for the first time fills both tables from the Corey parameters,
        // the water table starting at the connate saturation `swc`.
        w.saturationPage->coreyCheck->setChecked(false);
        const auto& r = w.model.rockFluid.sat[0];
        QVERIFY(!r.corey);
        QVERIFY(r.swt.size() >= 3);
        QVERIFY(!r.sgt.empty());
        QCOMPARE(r.swt[0][0], r.swc);
        QVERIFY(!w.saturationPage->tablesGroup->isHidden());
        QVERIFY(w.saturationPage->coreyGroup->isHidden());
        QCOMPARE(w.saturationPage->swtTable->rowCount(), int(r.swt.size()));
        // A copy, not a reference, so that it still holds the first tables after the switch is
        // used again.
        const auto kept = r.swt;
        w.saturationPage->coreyCheck->setChecked(true);
        // Tables generated again would now start at 0.1, so the comparison below would notice it.
        w.model.rockFluid.sat[0].swc = 0.1;
        w.saturationPage->coreyCheck->setChecked(false);
        QCOMPARE(w.model.rockFluid.sat[0].swt, kept);  // tables are not generated twice
    }

    void addAndRemoveRegions() {
        BuilderWindow w(nullptr);
        // Set on region 1 so that the new region's exponent shows that it was copied from there.
        w.model.rockFluid.sat[0].nw = 3;
        w.saturationPage->addRegion();
        QCOMPARE(w.model.rockFluid.sat.size(), std::size_t(2));
        QCOMPARE(w.saturationPage->currentRegion, 1);
        QCOMPARE(w.saturationPage->regionSelector->currentIndex(), 1);
        QCOMPARE(w.model.rockFluid.sat[1].nw, 3.0);
        w.changed = false;
        // The vector is cut directly, so `currentRegion` has to be lowered before the refresh; it
        // would otherwise point past the last region.
        w.model.rockFluid.sat.resize(1);
        w.saturationPage->currentRegion = 0;
        w.refreshForms();
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == "Remove region") b->click();
        QCOMPARE(w.model.rockFluid.sat.size(), std::size_t(1));  // the last region stays
        QVERIFY(!w.changed);
    }

    void visibilityFollowsFluidModel() {
        BuilderWindow w(nullptr);
        w.model.fluid.model = studio::ModelKind::BlackOil;
        w.refreshForms();
        QVERIFY(!w.saturationPage->sgtPanel->isHidden());
        QVERIFY(!w.vis.threePhase->isHidden());
        QVERIFY(!w.vis.goc->isHidden());
        w.model.fluid.model = studio::ModelKind::OilWater;
        w.refreshForms();
        QVERIFY(w.saturationPage->sgtPanel->isHidden());
        QVERIFY(w.saturationPage->gasOilPlot->isHidden());
        QVERIFY(w.vis.threePhase->isHidden());
        QVERIFY(w.vis.goc->isHidden());
        QVERIFY(!w.vis.boPvt->isHidden());
        QVERIFY(!w.vis.thermalCheck->isHidden());

        // Steam needs the energy equation whatever the switch says: with `enabled` false the
        // thermal group still shows, and a note takes the place of the check box.
        w.model.fluid.model = studio::ModelKind::Steam;
        w.model.thermal.enabled = false;
        w.refreshForms();
        QVERIFY(!w.vis.thermalGroup->isHidden());
        QVERIFY(w.vis.thermalCheck->isHidden());
        QVERIFY(!w.vis.thermalNote->isHidden());
        QVERIFY(!w.schedulePage->controls->isColumnHidden(6));

        w.model.fluid.model = studio::ModelKind::Pr;
        w.model.fluid.noWater = true;
        w.model.initial.vertical = true;
        w.refreshForms();
        QVERIFY(w.vis.water->isHidden());
        QVERIFY(w.vis.vertical->isHidden());
        QVERIFY(!w.vis.userInput->isHidden());
        QVERIFY(w.vis.waterRows[0]->isHidden());

        w.model.fluid.model = studio::ModelKind::OilWater;
        w.model.fluid.noWater = false;
        w.model.grid.dual = 1;
        w.refreshForms();
        QVERIFY(!w.vis.fractureRows[0]->isHidden());
        // In a dual grid the fracture rows appear, but those in `fractureOilRows` stay hidden for
        // an oil-water model.
        QVERIFY(w.vis.fractureOilRows[0]->isHidden());
        QVERIFY(!w.vis.fracture->isHidden());
    }

    // "Use the forms" of a kept section that the forms reproduce asks first: No keeps the text, Yes
    // gives the section to the forms. Text the forms cannot reproduce stays, after a warning that
    // lists what would be lost (it used to be replaced by the forms' defaults).
    void useTheFormsAsksFirst() {
        BuilderWindow w(nullptr);
        // Using the forms' own output as the kept text ensures that they can reproduce it, which
        // leads to the Yes/No question instead of the warning.
        const std::string generated = w.model.generateSections()[1];
        w.model.raw[1] = generated;
        w.refreshForms();
        w.refreshValidation();
        QCOMPARE(w.sectionItems[1]->text(0), QString("Grid & Rock  (text)"));
        // In an action's text a single ampersand marks a shortcut letter, so a literal one is
        // doubled; tree items show the text as it is.
        QCOMPARE(w.sectionActions[1]->text(), QString("Grid && Rock  (text)"));
        answerNextBox(QMessageBox::No);
        w.useFormsFor(1);
        QCOMPARE(w.model.raw[1], generated);
        QVERIFY(!w.changed);
        answerNextBox(QMessageBox::Yes);
        w.useFormsFor(1);
        QVERIFY(w.model.raw[1].empty());
        QVERIFY(w.changed);
        QCOMPARE(w.sectionItems[1]->text(0), QString("Grid & Rock"));
        QCOMPARE(w.model.generateSections()[1], generated);

        // A second window, so that the section already handed over above cannot affect the
        // refusal.
        BuilderWindow lossy(nullptr);
        lossy.model.raw[1] = "*GRID *CART 1 1 1\n";
        lossy.refreshForms();
        answerNextBox(QMessageBox::Ok);
        lossy.useFormsFor(1);
        QCOMPARE(lossy.model.raw[1], std::string("*GRID *CART 1 1 1\n"));
        QVERIFY(!lossy.changed);
        QVERIFY2(lossy.lastUseFormsNote.contains("*DI "), qPrintable(lossy.lastUseFormsNote));
    }

    void largeKeptSectionHasNoHighlighter() {
        BuilderWindow w(nullptr);
        QGroupBox* group = nullptr;
        for (QGroupBox* g : w.findChildren<QGroupBox*>())
            if (g->title().startsWith("Grid && Rock: kept")) group = g;
        QVERIFY(group);
        auto* edit = group->findChild<QPlainTextEdit*>();
        // Fetched once, while the section is still small, so that the later checks follow this
        // same object as it is detached and attached again.
        auto* highlighter = edit->document()->findChild<studio::DeckHighlighter*>();
        QVERIFY(highlighter);
        QVERIFY(group->isHidden());
        // 4 << 20 is 4194304 characters on one line. For text of this size the highlighter must be
        // detached from the document.
        w.model.raw[1] = std::string(4 << 20, 'x');
        w.refreshForms();
        QVERIFY(!group->isHidden());
        QVERIFY(highlighter->document() == nullptr);
        // QTextDocument counts the final paragraph separator as a character, hence the extra 1.
        QCOMPARE(edit->document()->characterCount(), (4 << 20) + 1);
        w.model.raw[1] = "*DI *CON 10\n";
        w.refreshForms();
        QVERIFY(highlighter->document() == edit->document());
        edit->selectAll();
        edit->textCursor().removeSelectedText();
        // An empty string in `raw` means that the forms own the section. A single blank keeps an
        // emptied text from silently giving it back to them.
        QCOMPARE(w.model.raw[1], std::string(" "));  // an emptied kept section stays kept
    }

    void showPageKeepsChosenItemAndIgnoresOutside() {
        BuilderWindow w(nullptr);
        QTreeWidgetItem* gridChild = w.sectionItems[1]->child(0);
        w.sectionTree->setCurrentItem(gridChild);
        QCOMPARE(w.pages->currentIndex(), 1);
        QCOMPARE(w.sectionTree->currentItem(), gridChild);  // no jump to the section item
        // Numbers outside the pages, above or below, must leave the current page as it was.
        w.showPage(13);
        w.showPage(-1);
        QCOMPARE(w.pages->currentIndex(), 1);
        w.showPage(11);
        // Page 11 belongs to a child of section 6, so the tree must select that child and not the
        // section itself.
        QCOMPARE(w.sectionTree->currentItem(), w.sectionItems[6]->child(1));
        // The signal is emitted by hand in place of a mouse double click; the list's first line
        // leads to page 0 here.
        emit w.validationList->itemDoubleClicked(w.validationList->item(0));
        QCOMPARE(w.pages->currentIndex(), 0);
    }

    void newModelClearsChanges() {
        BuilderWindow w(nullptr);
        finishEdit(fieldFor<QLineEdit>(&w, "Title:"), "other");
        QVERIFY(w.changed);
        // Called with an unsaved edit and no answer prepared, so it is expected to run through
        // without opening a box.
        w.newModel();
        QVERIFY(!w.changed);
        QCOMPARE(w.model.title, std::string("new_model"));
        QCOMPARE(fieldFor<QLineEdit>(&w, "Title:")->text(), QString("new_model"));
        QCOMPARE(w.windowTitle(), QString("Zan Studio Model Designer - new_model"));
    }
};

QTEST_MAIN(DesignerFormsTest)
#include "designer_forms_test.moc"

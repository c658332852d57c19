// The Model Designer's cell-array group editor, the labelled tables and form rows the pages share,
// and the visibility of forms by fluid model and processes.
#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkRenderer.h>

#include "studioqt/designer_window.hpp"
#include "studioqt/vtk_view.hpp"

namespace studio {

namespace {

// Supplies form-building pieces shared by the pages and decides which parts of the pages are
// shown. The builders bind widgets to model fields by address through the window's helpers.
// updateVisibility works from the model alone, not from what was visible before, so it can be
// repeated after a change. It follows the pages' and the window's widget pointers without null
// tests, so the pages must be built before it runs.
void setRowsVisible(QFormLayout* form, const std::vector<QWidget*>& fields, bool visible) {
    for (QWidget* field : fields) form->setRowVisible(field, visible);
}

}  // namespace

// The layout makes the new row the parent of the widgets, so they are destroyed with it.
QWidget* BuilderWindow::zeroMarginRow(std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) layout->addWidget(w);
    return row;
}

void BuilderWindow::fillGeochemistryTables() {
    geochemistryPage->fillTables();
}

// The fields are bound to the address in spec, which must therefore outlive the editor. The object
// names are built from one prefix: "perm" gives permMode, permCon and permValues.
void BuilderWindow::arrayEditor(QLayout* layout, const QString& title, ArraySpec* spec, double maximum,
                                bool equalsI, const QString& name) {
    auto* group = new QGroupBox(title);
    group->setObjectName(name);
    auto* form = new QFormLayout(group);
    QStringList modes{"CON (constant)", "KVAR (one value per layer)", "ALL (cell by cell)"};
    // Added last, so the indexes 0 to 2 mean the same with or without this choice.
    if (equalsI) modes << "EQUALSI (= PERMI)";
    QComboBox* mode = combo(&spec->mode, modes);
    mode->setObjectName(name + "Mode");
    QDoubleSpinBox* con = dspin(&spec->con, 0, maximum, 5);
    con->setObjectName(name + "Con");
    QLineEdit* values = list(&spec->values, "KVAR: NK values; ALL: NI*NJ*NK values (n*v repeats)");
    values->setObjectName(name + "Values");
    form->addRow("Mode:", mode);
    form->addRow("Constant value:", con);
    form->addRow("Values (KVAR / ALL):", values);
    layout->addWidget(group);
}

// Caption, table and row buttons share one block, so a caller can hide them together. The
// templates, when given, replace the plain titles and need one entry per title; an empty list
// leaves the titles as they are.
QWidget* labelledTable(BuilderWindow& w, QLabel* caption, Table* field, const QStringList& titles,
                       const QStringList& templates) {
    std::vector<ColSpec> columns;
    for (const QString& title : titles) columns.push_back({title, 'd', 70, {}, {}});
    GridTable* grid = w.table(field, std::move(columns), 0);
    if (!templates.isEmpty()) w.unitHeaders(grid, templates);
    auto* block = new QWidget;
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(caption);
    v->addWidget(withRowButtons(&w, grid));
    return block;
}

void BuilderWindow::updateVisibility() {
    const ModelKind m = model.fluid.model;
    const bool bo = isBlackOilKind(m), steam = isSteamKind(m), kv = isKValueThermalKind(m);
    const bool co2 = isCo2BrineKind(m), eos = isCubicEosKind(m);
    // Steam and K-value models are thermal by nature, so they count as heated even with the
    // thermal switch off.
    const bool heat = model.thermal.enabled || steam || kv;
    const bool gas = modelKindInfo(m).gasPhase;
    const bool dual = model.grid.dual > 0;
    vis.boPvt->setVisible(hasPhaseTables(m));
    // The no-water flag counts just for the cubic equation-of-state kinds; if it is still set
    // under another kind, it hides nothing.
    vis.water->setVisible(hasConstantWater(m) && !(eos && model.fluid.noWater));
    vis.eos->setVisible(eos);
    vis.co2->setVisible(co2);
    vis.kv->setVisible(kv);
    // The switch stays in view while thermal is enabled, even for a kind that does not offer it,
    // so that it can still be turned off.
    vis.thermalCheck->setVisible(bo || co2 || model.thermal.enabled);
    vis.thermalNote->setVisible(steam || kv);
    vis.thermalGroup->setVisible(heat);
    // CO2 storage and K-value thermal compute the fluid energies themselves: only SPECROCK applies.
    vis.specheat->setVisible(!co2 && !kv);
    vis.oilvisct->setVisible(!co2 && !kv);
    // Steam hides this table but keeps the specific-heat and oil-viscosity ones.
    vis.watvisct->setVisible(!co2 && !kv && !steam);
    vis.thermalBlock->setVisible(!co2 && !kv);
    vis.thermalRock->setVisible(heat);
    vis.polymer->setVisible(model.fluid.polymer);
    vis.surfactant->setVisible(model.fluid.surfactant);
    vis.alkaline->setVisible(model.fluid.alkaline);
    vis.chemSystem->setVisible(model.fluid.geochem);
    vis.solutions->setVisible(model.fluid.geochem);
    vis.kinetics->setVisible(model.fluid.geochem);
    for (QWidget* w : saturationPage->gasCoreyRows) w->setVisible(gas);
    saturationPage->sgtPanel->setVisible(gas);
    saturationPage->gasOilPlot->setVisible(gas);
    vis.threePhase->setVisible(hasOilAndGas(m));
    vis.wettability->setVisible(model.fluid.geochem);
    vis.fracture->setVisible(dual);
    // This and the next condition are exact opposites, so one of the two groups is shown. The
    // equation-of-state kinds use user input whatever the method says; the stored method is not
    // changed, so it applies again under another kind.
    vis.vertical->setVisible(model.initial.vertical && !eos);
    vis.userInput->setVisible(!model.initial.vertical || eos);
    vis.verticalForm->setRowVisible(vis.woc, !co2);
    vis.verticalForm->setRowVisible(vis.goc, hasGasComponent(m));
    vis.verticalForm->setRowVisible(vis.pb, hasGasComponent(m));
    setRowsVisible(vis.userForm, vis.waterRows, !eos || !model.fluid.noWater);
    setRowsVisible(vis.userForm, vis.oilRows, takesOilSaturation(m));
    // The order matters. This list includes the fracture oil rows, so they first follow the dual
    // setting and are then narrowed by the fluid kind. Without the test on dual, the second call
    // would bring them back for single porosity.
    setRowsVisible(vis.userForm, vis.fractureRows, dual);
    if (dual) setRowsVisible(vis.userForm, vis.fractureOilRows, takesOilSaturation(m));
    // In the order of the schedule table's columns from 5 on: polymer is entry 2 and so column 7.
    // The flags mean "shown", while setColumnHidden takes the opposite.
    const bool columns[] = {heat,
                            steam || kv,
                            model.fluid.polymer,
                            model.fluid.surfactant,
                            model.fluid.alkaline,
                            model.fluid.geochem};
    for (int c = 0; c < 6; ++c) schedulePage->controls->setColumnHidden(5 + c, !columns[c]);
    saturationPage->surfactantRockGroup->setVisible(model.fluid.surfactant);
    saturationPage->alkalineRockGroup->setVisible(model.fluid.alkaline);
    saturationPage->alsurfadBlock->setVisible(model.fluid.surfactant);
    saturationPage->alpoladsBlock->setVisible(model.fluid.polymer);
    // Initialization page: the K-value and compositional initial rows, the constant temperature and
    // the initial pore-water chemistry.
    setRowsVisible(vis.userForm, kvInitialRows, kv);
    vis.userForm->setRowVisible(zglobalEdit, eos);
    // Hides the constant temperature; the temperature-depth table is outside this form and stays
    // available.
    temperatureForm->setRowVisible(temperSpin, !co2 && !eos);
    vis.gcInitial->setVisible(model.fluid.geochem);
}

}  // namespace studio

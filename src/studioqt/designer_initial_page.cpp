// The Model Designer's Initialization page.
#include "studioqt/designer_initial_page.hpp"

#include <vector>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "studioqt/designer_window.hpp"

namespace studio {

// Builds the forms for the initial state and registers their groups and rows with the window. The
// vertical-equilibrium and user-input groups are both built whatever the method is;
// updateVisibility later picks the one to show, and hides single rows by fluid model. Fields are
// bound by address to w.model.initial, except the method box, whose handler and refresh convert
// between index and flag. The row lists are appended to without being cleared, so a second run on
// the same window would leave stale entries in them.
QLayout* InitialPage::makeLayout() {
    BuilderModel::Initial& initial = w.model.initial;
    BuilderWindow::Visibility& vis = w.vis;
    auto* layout = new QVBoxLayout;
    auto* form = new QFormLayout;
    method = new QComboBox;
    method->setObjectName("initialization");
    method->addItems({"Vertical equilibrium (gravity-capillary)", "User input (constant values)"});
    // Index 0 means vertical equilibrium and the other index user input; the item order and
    // refresh must agree with this test.
    QObject::connect(method, &QComboBox::currentIndexChanged, &w, [this](int index) {
        if (w.loading) return;
        w.model.initial.vertical = index == 0;
        w.markChanged();
    });
    form->addRow("Initialization:", method);
    layout->addLayout(form);
    // Returns the widget so that it can be named inside an addRow call. The result is a plain
    // QWidget, so code that needs the spin box itself keeps its own pointer first, as for pb.
    auto named = [](QWidget* widget, const QString& name) {
        widget->setObjectName(name);
        return widget;
    };

    auto* vertical = new QGroupBox("Vertical equilibrium");
    vis.verticalForm = new QFormLayout(vertical);
    vis.verticalForm->addRow(w.ulab("Reference depth [{L}]:"),
                             named(w.dspin(&initial.refDepth, -1000000, 1000000, 3), "refDepth"));
    vis.verticalForm->addRow(w.ulab("Reference pressure [{P}]:"),
                             named(w.dspin(&initial.refPres, 0, 1000000, 4), "refPres"));
    // The field is kept because updateVisibility finds the form row by its field widget; the
    // contact and bubble-point rows below work the same way.
    vis.woc = named(w.dspin(&initial.dwoc, -1000000, 1000000, 3), "dwoc");
    vis.verticalForm->addRow(w.ulab("Water-oil contact depth [{L}]:"), vis.woc);
    vis.goc = named(w.dspin(&initial.dgoc, -1000000, 1000000, 3), "dgoc");
    vis.verticalForm->addRow(w.ulab("Gas-oil contact depth [{L}]:"), vis.goc);
    // The minimum, -1, is the mark for "no bubble point", and Qt shows the special text there. A
    // pressure of 0 is still a number.
    QDoubleSpinBox* pb = w.dspin(&initial.pb, -1, 1000000, 4);
    pb->setSpecialValueText("saturated (no Pb)");
    vis.pb = named(pb, "pb");
    vis.verticalForm->addRow(w.ulab("Bubble-point pressure [{P}]:"), vis.pb);
    vis.vertical = vertical;
    layout->addWidget(vertical);

    // The six cell arrays take the same three modes; the fracture arrays are written only for dual
    // porosity, so they need no mode of their own for "same as the matrix".
    auto* user = new QGroupBox("User input");
    // addArrayRows is not given a form, so the target is set through w.filling, which has to
    // happen before the loop below.
    w.filling = vis.userForm = new QFormLayout(user);
    struct Array {
        const char* label;
        ArraySpec* spec;
        double maximum;
        int decimals;
        const char* name;
        std::vector<QWidget*>* group;
    };
    // The pressure rows are not hidden one by one, so their list is needed just for naming them
    // and is dropped afterwards; the widgets stay in the form.
    std::vector<QWidget*> pressureRows;
    const Array arrays[] = {
        {"Pressure [{P}]", &initial.initP, 1000000, 4, "initP", &pressureRows},
        {"Water saturation", &initial.initSw, 1, 5, "initSw", &vis.waterRows},
        {"Oil saturation", &initial.initSo, 1, 5, "initSo", &vis.oilRows},
        {"Fracture pressure [{P}]", &initial.initPF, 1000000, 4, "initPF", &vis.fractureRows},
        {"Fracture water saturation", &initial.initSwF, 1, 5, "initSwF", &vis.fractureRows},
        {"Fracture oil saturation", &initial.initSoF, 1, 5, "initSoF", &vis.fractureOilRows},
    };
    for (const Array& a : arrays) {
        w.addArrayRows(a.label, a.spec, a.maximum, a.decimals, a.group);
        // Counts on addArrayRows appending exactly three widgets, in the order constant, mode,
        // values. After initPF and initSwF, fractureRows holds six, so end() - 3 is the constant
        // box of initSwF, which becomes "initSwFCon".
        const auto added = a.group->end() - 3;
        const char* parts[] = {"Con", "Mode", "Values"};
        for (int i = 0; i < 3; ++i) added[i]->setObjectName(QString(a.name) + parts[i]);
    }
    // The fracture oil rows are fracture rows too: both rules of the visibility update apply to them.
    vis.fractureRows.insert(vis.fractureRows.end(), vis.fractureOilRows.begin(), vis.fractureOilRows.end());
    // A reference to the window's list, so each push_back registers the field there; back() is
    // then the field just added.
    std::vector<QWidget*>& kvRows = w.kvInitialRows;
    kvRows.push_back(named(w.dspin(&initial.initSg, 0, 1, 5), "initSg"));
    vis.userForm->addRow("Gas saturation:", kvRows.back());
    kvRows.push_back(named(w.text(&initial.kvMfracOil), "kvMfracOil"));
    vis.userForm->addRow("Oil mole fractions (name value ...):", kvRows.back());
    kvRows.push_back(named(w.text(&initial.kvMfracGas), "kvMfracGas"));
    vis.userForm->addRow("Gas mole fractions (name value ...):", kvRows.back());
    w.zglobalEdit = w.text(&initial.zglobal);
    w.zglobalEdit->setObjectName("zglobal");
    vis.userForm->addRow("Overall mole fractions (one per component):", w.zglobalEdit);
    vis.userInput = user;
    layout->addWidget(user);

    auto* temperature = new QGroupBox("Temperature");
    auto* tv = new QVBoxLayout(temperature);
    // The constant temperature has a form of its own so that its row can be hidden while the depth
    // table stays in view.
    w.temperatureForm = new QFormLayout;
    w.temperSpin = w.dspin(&initial.temper, -273, 2000, 3);
    w.temperSpin->setObjectName("temper");
    w.temperatureForm->addRow(w.ulab("Initial temperature [{T}] (no TEMPVD table):"), w.temperSpin);
    tv->addLayout(w.temperatureForm);
    tv->addWidget(
        new QLabel("Temperature versus depth (TEMPVD; overrides the constant; required for CO2 storage)"));
    GridTable* tempvd = w.table(&initial.tempvd, {{"depth", 'd', 70, {}, {}}, {"T", 'd', 70, {}, {}}}, 0);
    tempvd->setObjectName("tempvd");
    w.unitHeaders(tempvd, {"depth [{L}]", "T [{T}]"});
    tv->addWidget(withRowButtons(&w, tempvd));
    layout->addWidget(temperature);

    auto* geochemistry = new QGroupBox("Geochemistry initial state");
    auto* gc = new QFormLayout(geochemistry);
    gc->addRow("Initial pore water (solution):", named(w.text(&initial.gcInitSol), "gcInitSol"));
    gc->addRow("Units of minerals / CEC:",
               named(w.combo(&initial.gcUnits, {"PV (per m3 pore volume)", "KGW (per kg water, PHREEQC)"}),
                     "gcUnits"));
    gc->addRow(
        "Minerals (name amount ...):",
        named(w.text(&initial.gcMinerals, "e.g. Calcite 5.0 Dolomite 0.5 (equilibrium or kinetic minerals)"),
              "gcMinerals"));
    gc->addRow("Cation exchange capacity [eq per unit above]:",
               named(w.dspin(&initial.gcCec, 0, 1000000, 6), "gcCec"));
    // The whole group follows the geochemistry switch of the fluid model.
    vis.gcInitial = geochemistry;
    layout->addWidget(geochemistry);
    return layout;
}

// The method is set with its signals blocked until the end of the function, so showing a model
// does not run the handler that writes the flag.
void InitialPage::refresh() {
    const QSignalBlocker block(method);
    method->setCurrentIndex(w.model.initial.vertical ? 0 : 1);
    BoundPage::refresh();
}

}  // namespace studio

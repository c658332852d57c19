// The Model Designer's Rock properties page.
#include "studioqt/designer_rock_page.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "studioqt/designer_window.hpp"

namespace studio {

QLayout* RockPage::makeLayout() {
    BuilderModel::Grid& grid = w.model.grid;
    auto* layout = new QVBoxLayout;
    w.arrayEditor(layout, "Porosity (matrix)", &grid.por, 1, false, "por");
    w.arrayEditor(layout, "Permeability I [mD]", &grid.permI, 1000000000, false, "permI");
    auto* jk = new QGroupBox("Permeability J / K");
    auto* jkForm = new QFormLayout(jk);
    QCheckBox* sameJ =
        w.check(&grid.permJfromI, "PERMJ = PERMI (*EQUALSI); otherwise the PERMJ values below");
    sameJ->setObjectName("permJfromI");
    jkForm->addRow(sameJ);
    layout->addWidget(jk);
    w.arrayEditor(layout, "Permeability J [mD] (when not equal to PERMI)", &grid.permJ, 1000000000, false,
                  "permJ");
    w.addUnusedGroup(
        2, layout->itemAt(layout->count() - 1)->widget(), [this] { return w.model.grid.permJfromI; },
        "= PERMI");
    w.arrayEditor(layout, "Permeability K [mD]", &grid.permK, 1000000000, true, "permK");

    auto* rock = new QGroupBox("Rock compressibility and net-to-gross");
    auto* form = new QFormLayout(rock);
    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(name);
        return widget;
    };
    form->addRow("Net-to-gross:", named(w.dspin(&grid.ntg, 0, 1, 4), "ntg"));
    form->addRow(w.unitLabel([this] {
        const ModelUnits units = w.model.units;
        const QString p = units == ModelUnits::Field ? "psia" : units == ModelUnits::Si ? "kPa" : "bar";
        return "Rock compressibility [1/" + p + "]:";
    }),
                 named(w.dspin(&grid.cpor, 0, 1, 10), "cpor"));
    form->addRow(w.ulab("Reference pressure [{P}]:"), named(w.dspin(&grid.prpor, 0, 1000000, 3), "prpor"));
    form->addRow("Pore-volume model:",
                 named(w.combo(&grid.poroModel, {"LINEAR", "QUADRATIC", "EXPONENTIAL"}), "poroModel"));
    layout->addWidget(rock);

    auto* thermalRock = new QGroupBox("Thermal rock properties");
    thermalRock->setObjectName("thermalRock");
    auto* thermal = new QFormLayout(thermalRock);
    thermal->addRow(w.ulab("Thermal conductivity THCONR [{K}]:"), w.dspin(&grid.thconr, 0, 1000000, 4));
    thermal->addRow(w.ulab("Overburden heat capacity rho*c [{CVV}] (0: no heat loss):"),
                    w.dspin(&grid.hlOverRhoc, 0, 1000000000, 4));
    thermal->addRow(w.ulab("Overburden conductivity [{K}]:"), w.dspin(&grid.hlOverLambda, 0, 1000000000, 4));
    thermal->addRow(w.ulab("Underburden heat capacity rho*c [{CVV}]:"),
                    w.dspin(&grid.hlUnderRhoc, 0, 1000000000, 4));
    thermal->addRow(w.ulab("Underburden conductivity [{K}]:"),
                    w.dspin(&grid.hlUnderLambda, 0, 1000000000, 4));
    thermal->addRow(hintLabel(
        "Heat loss to the over- and underburden: Vinsome-Westerveld semi-analytical temperature profiles."));
    w.vis.thermalRock = thermalRock;
    layout->addWidget(thermalRock);
    return layout;
}

}  // namespace studio

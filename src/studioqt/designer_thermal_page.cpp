// The Model Designer's Thermal page.
#include "studioqt/designer_thermal_page.hpp"

#include <array>
#include <tuple>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "studioqt/designer_window.hpp"

namespace studio {

QLayout* ThermalPage::makeLayout() {
    BuilderModel::Thermal& thermal = w.model.thermal;
    auto& vis = w.vis;
    auto* layout = new QVBoxLayout;
    auto* energy =
        w.check(&thermal.enabled, "Energy equation (*THERMAL: hot-water flooding, thermal CO2 storage)");
    vis.thermalCheck = energy;
    layout->addWidget(energy);
    auto* note = new QLabel("<i>The energy equation is always solved for this fluid model.</i>");
    vis.thermalNote = note;
    layout->addWidget(note);
    auto* group = new QGroupBox("Thermal properties");
    auto* v = new QVBoxLayout(group);
    const std::tuple<const char*, Table*, QStringList, QStringList, QWidget**> tables[] = {
        {"Specific heats (SPECHEAT)",
         &thermal.specheat,
         {"T", "cv oil", "cv water", "cv gas"},
         {"T [{T}]", "cv oil [{CV}]", "cv water [{CV}]", "cv gas [{CV}]"},
         &vis.specheat},
        {"Rock heat capacity (SPECROCK, volumetric)",
         &thermal.specrock,
         {"T", "cv rock"},
         {"T [{T}]", "cv rock [{CVV}]"},
         &vis.specrock},
        {"Oil viscosity vs T (OILVISCT)",
         &thermal.oilvisct,
         {"T", "mu oil"},
         {"T [{T}]", "mu oil [cP]"},
         &vis.oilvisct},
        {"Water viscosity vs T (WATVISCT)",
         &thermal.watvisct,
         {"T", "mu water"},
         {"T [{T}]", "mu water [cP]"},
         &vis.watvisct}};
    for (const auto& [caption, field, titles, templates, block] : tables) {
        *block = labelledTable(w, new QLabel(caption), field, titles, templates);
        v->addWidget(*block);
    }
    vis.thermalBlock = new QWidget;
    auto* form = new QFormLayout(vis.thermalBlock);
    form->setContentsMargins(0, 0, 0, 0);
    QDoubleSpinBox* refP = w.dspin(&thermal.viscRefP, 0, 1000000, 3);
    QDoubleSpinBox* refRs = w.dspin(&thermal.viscRefRs, 0, 1000000, 3);
    // Both values are written together: the first one set gives the other, still unset, the value the
    // form shows instead of the unset mark.
    for (OptionalNumber* partner : {&thermal.viscRefRs, &thermal.viscRefP}) {
        QDoubleSpinBox* box = partner == &thermal.viscRefRs ? refP : refRs;
        QObject::connect(box, &QDoubleSpinBox::valueChanged, &w, [this, partner](double) {
            if (w.loading || (*partner && **partner >= 0)) return;
            *partner = 0;
            w.markChanged();
        });
    }
    form->addRow(w.ulab("Viscosity reference pressure [{P}] / Rs [{RS}] (VISCREF):"),
                 BuilderWindow::zeroMarginRow({refP, refRs}));
    const std::tuple<bool*, const char*, const char*, std::array<double, 3>*> expansions[] = {
        {&thermal.watdent, "Water thermal expansion (WATDENT: T_ref absolute [K | R], c1, c2)",
         "WATDENT values:", &thermal.watdentV},
        {&thermal.oildent, "Oil thermal expansion (OILDENT: T_ref absolute [K | R], c1, c2)",
         "OILDENT values:", &thermal.oildentV}};
    for (const auto& [flag, caption, label, values] : expansions) {
        form->addRow(w.check(flag, caption));
        form->addRow(label, BuilderWindow::zeroMarginRow({w.dspin(&(*values)[0], -1000000, 1000000, 8),
                                                          w.dspin(&(*values)[1], -1000000, 1000000, 8),
                                                          w.dspin(&(*values)[2], -1000000, 1000000, 8)}));
    }
    v->addWidget(vis.thermalBlock);
    vis.thermalGroup = group;
    layout->addWidget(group);
    layout->addWidget(
        hintLabel("Steam injection: well quality and injection temperature on the Schedule page (*QUAL, "
                  "*TINJW); water/steam from IAPWS-IF97. Rock conductivity and heat loss on the Rock "
                  "properties page. CO2 storage and K-value thermal models compute the fluid energies "
                  "internally: only the rock heat capacity is entered here."));
    return layout;
}

}  // namespace studio

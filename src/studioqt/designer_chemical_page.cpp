// The Model Designer's Chemical EOR page.
#include "studioqt/designer_chemical_page.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "studioqt/designer_window.hpp"

namespace studio {

QLayout* ChemicalPage::makeLayout() {
    BuilderModel::Fluid& fluid = w.model.fluid;
    auto* layout = new QVBoxLayout;
    // One switch per process above the group of its data, shown while the switch is on.
    auto process = [this, layout](bool* flag, const char* caption, const char* title, QWidget** group) {
        layout->addWidget(w.check(flag, caption));
        auto* box = new QGroupBox(title);
        *group = box;
        layout->addWidget(box);
        return new QVBoxLayout(box);
    };
    QVBoxLayout* pv =
        process(&fluid.polymer,
                "Polymer (Todd-Longstaff mixing, adsorption, inaccessible pore volume, residual resistance)",
                "Polymer", &w.vis.polymer);
    pv->addWidget(labelledTable(w, w.ulab("Viscosity multiplier PLYVISC (c [{C}], multiplier)"),
                                &fluid.plyvisc, {"c", "mult"}, {}));
    pv->addWidget(labelledTable(w, new QLabel("Adsorption PLYADS (c, adsorbed mass / rock mass)"),
                                &fluid.plyads, {"c", "C_ads"}, {}));
    auto* form = new QFormLayout;
    form->addRow("Inaccessible pore volume:", w.dspin(&fluid.ipv, 0, 1, 4));
    form->addRow("Residual resistance factor:", w.dspin(&fluid.rrf, 1, 10000, 4));
    form->addRow(w.ulab("Rock density [{RR}]:"), w.dspin(&fluid.rockRho, 0, 100000, 2));
    form->addRow("Adsorption (1 = reversible, 2 = irreversible):", w.dspin(&fluid.polyAdsIdx, 1, 2, 0));
    form->addRow("Maximum adsorption [mass / rock mass]:", w.dspin(&fluid.polyAdsMax, 0, 1, 10));
    form->addRow(w.ulab("Maximum concentration PLYMAX [{C}]:"), w.dspin(&fluid.cmax, 0, 100000, 4));
    form->addRow("Todd-Longstaff mixing parameter:", w.dspin(&fluid.mixPar, 0, 1, 3));
    QCheckBox* salt =
        w.check(&fluid.plysalt, "Salinity / hardness dependence (*PLYSALT, needs geochemistry)");
    QDoubleSpinBox* csepRef = w.dspin(&fluid.csepRef, 1e-9, 1000, 6);
    // The reader takes only betaP >= 1, Sp <= 0 and Csep_ref > 0: parameters outside the spin box ranges
    // (a model that never had the dependence, or a reference salinity that six decimals show as 0) are
    // stored as the nearest value in range.
    auto keepInRange = [this] {
        if (w.loading) return;
        BuilderModel::Fluid& fluid = w.model.fluid;
        const double before[] = {fluid.betaP, fluid.sP, fluid.csepRef};
        fluid.betaP = std::clamp(fluid.betaP, 1.0, 1000.0);
        fluid.sP = std::clamp(fluid.sP, -10.0, 0.0);
        fluid.csepRef = std::clamp(fluid.csepRef, 1e-9, 1000.0);
        if (before[0] != fluid.betaP || before[1] != fluid.sP || before[2] != fluid.csepRef) w.markChanged();
    };
    QObject::connect(salt, &QCheckBox::toggled, &w, [keepInRange](bool on) {
        if (on) keepInRange();
    });
    QObject::connect(csepRef, &QDoubleSpinBox::valueChanged, &w, [keepInRange](double) { keepInRange(); });
    form->addRow(salt);
    form->addRow("betaP / Sp / Csep_ref [eq/kg]:",
                 BuilderWindow::zeroMarginRow(
                     {w.dspin(&fluid.betaP, 1, 1000, 4), w.dspin(&fluid.sP, -10, 0, 4), csepRef}));
    pv->addLayout(form);

    QVBoxLayout* sv =
        process(&fluid.surfactant, "Surfactant (interfacial tension, capillary desaturation, adsorption)",
                "Surfactant", &w.vis.surfactant);
    sv->addWidget(labelledTable(w, w.ulab("Oil-water IFT SURFST (c [{C}], sigma [{IFT}])"), &fluid.surfst,
                                {"c", "IFT"}, {}));
    sv->addWidget(labelledTable(w, w.ulab("Water viscosity SURFVISC (c [{C}], mu_w [cP])"), &fluid.surfvisc,
                                {"c", "mu_w"}, {}));

    QVBoxLayout* av = process(
        &fluid.alkaline, "Alkaline (IFT reduction and adsorption multipliers with the alkali concentration)",
        "Alkaline", &w.vis.alkaline);
    av->addWidget(labelledTable(w, w.ulab("IFT multiplier ALSURFST (c alkali [{C}], multiplier)"),
                                &fluid.alsurfst, {"c alkali", "mult"}, {}));
    layout->addWidget(
        hintLabel("Adsorption / desaturation tables of surfactant and alkali are on the Saturation Functions "
                  "page (per region); injected concentrations on the Schedule page."));
    return layout;
}

}  // namespace studio

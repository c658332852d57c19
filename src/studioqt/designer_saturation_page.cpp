// The Model Designer's Saturation Functions page.
#include "studioqt/designer_saturation_page.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "studioqt/designer_window.hpp"
#include "studioqt/highlighters.hpp"

namespace studio {

namespace {

// Four plot series from a table's rows of at least three numbers; `first` and `second` are the
// columns of the two curves.
void plotTable(KrPlot* plot, const Table& table, int first, int second) {
    std::vector<double> s, a, b, pc;
    for (const auto& row : table) {
        if (row.size() < 3) continue;
        s.push_back(row[0]);
        a.push_back(row[static_cast<std::size_t>(first)]);
        b.push_back(row[static_cast<std::size_t>(second)]);
        pc.push_back(row.size() > 3 ? row[3] : 0.0);
    }
    plot->setCurves(s, a, b, pc);
}

}  // namespace

QLayout* SaturationPage::makeLayout() {
    BuilderModel::RockFluid& rockFluid = w.model.rockFluid;
    auto& vis = w.vis;
    auto* layout = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    regionSelector = new QComboBox;
    top->addWidget(new QLabel("Region:"));
    top->addWidget(regionSelector);
    auto* add = new QPushButton("Add region");
    auto* remove = new QPushButton("Remove region");
    top->addWidget(add);
    top->addWidget(remove);
    top->addStretch(1);
    layout->addLayout(top);
    QObject::connect(regionSelector, &QComboBox::currentIndexChanged, &w, [this](int i) {
        if (i < 0) return;
        currentRegion = i;
        loadRegionForm();
    });
    QObject::connect(add, &QPushButton::clicked, &w, [this] { addRegion(); });
    QObject::connect(remove, &QPushButton::clicked, &w, [this] { removeRegion(); });

    coreyCheck = new QCheckBox("Corey / power-law generator (uncheck to enter tables)");
    layout->addWidget(coreyCheck);
    QObject::connect(coreyCheck, &QCheckBox::toggled, &w, [this](bool on) {
        if (w.loading || w.model.rockFluid.sat.empty()) return;
        auto& r = w.model.rockFluid.sat[static_cast<std::size_t>(currentRegion)];
        if (!on && r.swt.empty()) {
            r.swt = coreyWaterOilTable(r, true);
            r.sgt = coreyGasOilTable(r, r.swt.empty() || r.swt[0].empty() ? r.swc : r.swt[0][0]);
        }
        r.corey = on;
        loadRegionForm();
        w.markChanged();
    });

    coreyGroup = new QGroupBox("Corey parameters");
    auto* grid = new QGridLayout(coreyGroup);
    using R = BuilderModel::SatRegion;
    const std::pair<const char*, double R::*> params[] = {{"Swc (connate water)", &R::swc},
                                                          {"Sorw (residual oil to water)", &R::sorw},
                                                          {"nw", &R::nw},
                                                          {"now", &R::now},
                                                          {"krw at Sorw", &R::krwmax},
                                                          {"krow at Swc", &R::krowmax},
                                                          {"Pc max at Swc [{P}]", &R::pcmax},
                                                          {"Sgc (critical gas)", &R::sgc},
                                                          {"Sorg (residual oil to gas)", &R::sorg},
                                                          {"ng", &R::ng},
                                                          {"nog", &R::nog},
                                                          {"krg max", &R::krgmax}};
    for (int k = 0; k < 12; ++k) {
        auto* spin = new QDoubleSpinBox;
        spin->setRange(0, 100000);
        spin->setDecimals(4);
        spin->setKeyboardTracking(false);
        QLabel* label = k == 6 ? w.ulab(params[k].first) : new QLabel(params[k].first);
        grid->addWidget(label, k / 2, (k % 2) * 2);
        grid->addWidget(spin, k / 2, (k % 2) * 2 + 1);
        const auto field = params[k].second;
        coreySpins.emplace_back(spin, field);
        if (k >= 7) gasCoreyRows.insert(gasCoreyRows.end(), {label, spin});
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, &w, [this, field](double v) {
            if (w.loading || w.model.rockFluid.sat.empty()) return;
            w.model.rockFluid.sat[static_cast<std::size_t>(currentRegion)].*field = v;
            updateKrPlots();
            w.markChanged();
        });
    }
    nptsSpin = new QSpinBox;
    nptsSpin->setRange(3, 200);
    grid->addWidget(new QLabel("Table points"), 6, 0);
    grid->addWidget(nptsSpin, 6, 1);
    QObject::connect(nptsSpin, &QSpinBox::valueChanged, &w, [this](int v) {
        if (w.loading || w.model.rockFluid.sat.empty()) return;
        w.model.rockFluid.sat[static_cast<std::size_t>(currentRegion)].npts = v;
        updateKrPlots();
        w.markChanged();
    });
    QLabel* curves = hintLabel(
        "Corey curves, Se = (Sw - Swc) / (1 - Swc - Sorw):<br>krw = "
        "krw(Sorw) Se<sup>nw</sup>,&nbsp; krow = "
        "krow(Swc) (1 - Se)<sup>now</sup>,&nbsp; Pcow = Pc max (1 - "
        "Se)<sup>2</sup><br>gas-oil at connate "
        "water: krg = krg max ((Sg - Sgc) / (1 - Swc - Sorg - "
        "Sgc))<sup>ng</sup>,<br>krog = krow(Swc) ((1 - "
        "Swc - Sorg - Sg) / (1 - Swc - Sorg))<sup>nog</sup> (end point "
        "krow(Swc)),&nbsp; Pcog = 0.<br>Other "
        "shapes: uncheck the generator and enter tables.");
    // The formulas wrap to the group's width instead of widening the page.
    curves->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    curves->setMinimumWidth(1);
    grid->addWidget(curves, 7, 0, 1, 4);
    layout->addWidget(coreyGroup);

    tablesGroup = new QGroupBox("Tables");
    auto* tl = new QHBoxLayout(tablesGroup);
    auto makeTable = [this](const QStringList& titles, const QStringList& templates, Table R::*field) {
        std::vector<ColSpec> cols;
        for (const QString& t : titles) cols.push_back({t, 'd', 70, {}, {}});
        auto* t = new GridTable(cols);
        t->setMinimumHeight(200);
        w.unitHeaders(t, templates);
        t->onChange = [this, t, field] {
            if (w.loading || w.model.rockFluid.sat.empty() || w.keepsEarlierValues(t)) return;
            w.model.rockFluid.sat[static_cast<std::size_t>(currentRegion)].*field =
                tableToMatrix(t->values());
            updateKrPlots();
            w.markChanged();
        };
        return t;
    };
    swtTable = makeTable({"Sw", "krw", "krow", "Pcow"}, {"Sw", "krw", "krow", "Pcow [{P}]"}, &R::swt);
    sgtTable = makeTable({"Sg", "krg", "krog", "Pcog"}, {"Sg", "krg", "krog", "Pcog [{P}]"}, &R::sgt);
    swtTable->setAccessibleName("Water-oil (SWT)");
    sgtTable->setAccessibleName("Gas-oil (SGT)");
    auto* swtPanel = new QWidget;
    auto* sw = new QVBoxLayout(swtPanel);
    sw->setContentsMargins(0, 0, 0, 0);
    sw->addWidget(new QLabel("Water-oil (SWT)"));
    sw->addWidget(withRowButtons(&w, swtTable));
    tl->addWidget(swtPanel);
    sgtPanel = new QWidget;
    auto* sg = new QVBoxLayout(sgtPanel);
    sg->setContentsMargins(0, 0, 0, 0);
    sg->addWidget(new QLabel("Gas-oil (SGT, at connate water)"));
    sg->addWidget(withRowButtons(&w, sgtTable));
    tl->addWidget(sgtPanel);
    layout->addWidget(tablesGroup);

    auto* others = new QGroupBox(
        "Other keywords of this region (written after "
        "its tables, e.g. imported *SLT / *ADSORP)");
    auto* ol = new QVBoxLayout(others);
    regionExtraEdit = new QPlainTextEdit;
    regionExtraEdit->setMaximumHeight(80);
    regionExtraEdit->setFont(QFont("Consolas", 9));
    new DeckHighlighter(regionExtraEdit->document());
    QObject::connect(regionExtraEdit, &QPlainTextEdit::textChanged, &w, [this] {
        if (w.loading || w.model.rockFluid.sat.empty()) return;
        std::string t = regionExtraEdit->toPlainText().toStdString();
        std::string& extra = w.model.rockFluid.sat[static_cast<std::size_t>(currentRegion)].extra;
        if (t == extra) return;  // re-coloured by the highlighter, not edited
        extra = std::move(t);
        w.markChanged();
    });
    ol->addWidget(regionExtraEdit);
    layout->addWidget(others);

    auto* plots = new QHBoxLayout;
    waterOilPlot = new KrPlot;
    waterOilPlot->setTitles("Water saturation Sw", "krw (water)", "krow (oil)", "Pcow");
    gasOilPlot = new KrPlot;
    gasOilPlot->setTitles("Gas saturation Sg", "krg (gas)", "krog (oil)", "Pcog");
    plots->addWidget(waterOilPlot);
    plots->addWidget(gasOilPlot);
    layout->addLayout(plots);

    auto* three = new QGroupBox("Three-phase oil relative permeability");
    auto* tf = new QFormLayout(three);
    tf->addRow("Model:", w.combo(&rockFluid.kroil, {"STONE2", "ECLDEFAULT"}));
    vis.threePhase = three;
    layout->addWidget(three);

    // A two-column table of the rock-fluid data of all regions, with its row buttons.
    auto pairTable = [this](Table* field, const char* first, const char* second) {
        return withRowButtons(&w, w.table(field, {{first, 'd', 70, {}, {}}, {second, 'd', 70, {}, {}}}, 0));
    };
    auto* surf = new QGroupBox("Surfactant rock-fluid data (all regions)");
    auto* sv = new QVBoxLayout(surf);
    sv->addWidget(new QLabel("Capillary desaturation SURFCAPD (log10 Nc, miscibility 0..1)"));
    sv->addWidget(pairTable(&rockFluid.surfcapd, "log10 Nc", "m"));
    sv->addWidget(w.ulab("Adsorption SURFADS (c [{C}], adsorbed mass / rock mass)"));
    sv->addWidget(pairTable(&rockFluid.surfads, "c", "C_ads"));
    auto* sf = new QFormLayout;
    sf->addRow("Miscible curves region (*SURFNUM, 0 = last):", w.ispin(&rockFluid.surfnum, 0, 100));
    sf->addRow("Adsorption (1 = reversible, 2 = irreversible):", w.ispin(&rockFluid.surfAdsIdx, 1, 2));
    // Read and converted as a mass per volume like the concentrations, so it carries their unit.
    sf->addRow(w.ulab("Rock density [{C}]:"), w.dspin(&rockFluid.surfRockRho, 0, 100000, 2));
    sv->addLayout(sf);
    surfactantRockGroup = surf;
    layout->addWidget(surf);

    auto* alk = new QGroupBox("Alkaline rock-fluid data (all regions)");
    auto* av = new QVBoxLayout(alk);
    QLabel* alkNote = w.ulab(
        "Alkali adsorption ALKADS (c alkali [{C}], adsorbed "
        "mass / rock mass); adsorption multipliers of the "
        "surfactant (ALSURFAD, with surfactant) and the "
        "polymer (ALPOLADS, with polymer)");
    alkNote->setWordWrap(true);
    av->addWidget(alkNote);
    auto* alkTables = new QHBoxLayout;
    alkTables->addWidget(pairTable(&rockFluid.alkads, "c alkali", "C_ads"));
    alsurfadBlock = pairTable(&rockFluid.alsurfad, "c alkali", "surf. mult");
    alkTables->addWidget(alsurfadBlock);
    alpoladsBlock = pairTable(&rockFluid.alpolads, "c alkali", "poly. mult");
    alkTables->addWidget(alpoladsBlock);
    av->addLayout(alkTables);
    auto* af = new QFormLayout;
    af->addRow("Adsorption ALKROCK (1 = reversible, 2 = irreversible):",
               w.ispin(&rockFluid.alkRockIdx, 1, 2));
    av->addLayout(af);
    alkalineRockGroup = alk;
    layout->addWidget(alk);

    auto* wet = new QGroupBox("Wettability alteration (low-salinity effect, geochemistry)");
    auto* wf = new QFormLayout(wet);
    wf->addRow(w.check(&rockFluid.wet, "Alter wettability with the chemistry (*GCWETTAB)"));
    wf->addRow("Driver:", w.combo(&rockFluid.wetDriver,
                                  {"MIE (exchanger equivalent fraction)", "DLE (ionic strength)"}));
    wf->addRow("Exchange species (MIE):", w.text(&rockFluid.wetSpecies, "e.g. CaX2"));
    wf->addRow("Low-salinity region (omega = 1):", w.ispin(&rockFluid.wetLsReg, 1, 100));
    wf->addRow(w.check(&rockFluid.wetIrrev, "Irreversible (omega never decreases)"));
    wf->addRow(
        new QLabel("omega(sigma): 0 = cell's region (high salinity), 1 = "
                   "low-salinity region; linear, clamped"));
    wf->addRow(pairTable(&rockFluid.wetTable, "sigma", "omega"));
    vis.wettability = wet;
    layout->addWidget(wet);
    return layout;
}

void SaturationPage::loadRegionForm() {
    const bool wasLoading = w.loading;
    w.loading = true;
    if (!w.model.rockFluid.sat.empty()) {
        const auto& r = w.model.rockFluid.sat[static_cast<std::size_t>(currentRegion)];
        coreyCheck->setChecked(r.corey);
        coreyGroup->setVisible(r.corey);
        tablesGroup->setVisible(!r.corey);
        for (const auto& [spin, field] : coreySpins) spin->setValue(r.*field);
        nptsSpin->setValue(r.npts);
        swtTable->setValues(matrixToTable(r.swt));
        sgtTable->setValues(matrixToTable(r.sgt));
        const QSignalBlocker block(regionExtraEdit);
        regionExtraEdit->setPlainText(QString::fromStdString(r.extra));
    }
    w.loading = wasLoading;
    updateKrPlots();
}

void SaturationPage::updateKrPlots() {
    if (w.model.rockFluid.sat.empty()) return;
    const auto& r = w.model.rockFluid.sat[static_cast<std::size_t>(currentRegion)];
    const Table waterOil = coreyWaterOilTable(r, true);
    plotTable(waterOilPlot, waterOil, 1, 2);
    const double swc = waterOil.empty() || waterOil[0].empty() ? r.swc : waterOil[0][0];
    plotTable(gasOilPlot, coreyGasOilTable(r, swc), 1, 2);
    gasOilPlot->setVisible(modelKindInfo(w.model.fluid.model).gasPhase);
}

void SaturationPage::addRegion() {
    if (w.model.rockFluid.sat.empty()) {
        w.model.rockFluid.sat.emplace_back();
    } else {
        const BuilderModel::SatRegion copy = w.model.rockFluid.sat[static_cast<std::size_t>(currentRegion)];
        w.model.rockFluid.sat.push_back(copy);
    }
    currentRegion = static_cast<int>(w.model.rockFluid.sat.size()) - 1;
    w.refreshForms();
    w.markChanged();
}

void SaturationPage::removeRegion() {
    if (w.model.rockFluid.sat.size() <= 1) return;
    w.model.rockFluid.sat.erase(w.model.rockFluid.sat.begin() + currentRegion);
    currentRegion = 0;
    w.refreshForms();
    w.markChanged();
}

void SaturationPage::refresh() {
    BoundPage::refresh();
    const int regions = static_cast<int>(w.model.rockFluid.sat.size());
    {
        const QSignalBlocker block(regionSelector);
        regionSelector->clear();
        for (int r = 1; r <= regions; ++r) regionSelector->addItem(QString("Region %1").arg(r));
        currentRegion = std::clamp(currentRegion, 0, std::max(regions - 1, 0));
        regionSelector->setCurrentIndex(regions > 0 ? currentRegion : -1);
    }
    loadRegionForm();
}

}  // namespace studio

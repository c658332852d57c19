// The Model Designer's Wells page: well list, well form and perforation table.
#include "studioqt/designer_wells_page.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include "studioqt/designer_cells.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/number_list.hpp"

namespace studio {

QLayout* WellsPage::build() {
    auto* page = new QVBoxLayout;
    auto* layout = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    list = new QListWidget;
    list->setMaximumWidth(200);
    left->addWidget(list);
    auto* add = new QPushButton("Add well");
    auto* remove = new QPushButton("Remove well");
    left->addWidget(add);
    left->addWidget(remove);
    layout->addLayout(left);
    QObject::connect(list, &QListWidget::currentRowChanged, &w, [this](int r) {
        if (r < 0) return;
        current = r;
        loadForm();
    });
    QObject::connect(add, &QPushButton::clicked, &w, [this] { addWell(); });
    QObject::connect(remove, &QPushButton::clicked, &w, [this] { removeWell(); });

    auto* form = new QFormLayout;
    // A narrow page puts the long completion row under its label instead of scrolling sideways.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    name = new QLineEdit;
    type = new QComboBox;
    type->addItems({"PRODUCER", "INJECTOR"});
    fluid = new QComboBox;
    fluid->addItems({"WATER", "GAS", "OIL", "SOLVENT"});
    solvent = new QLineEdit;
    perfMode = new QComboBox;
    perfMode->addItems({"GEO", "WI"});
    dir = new QComboBox;
    for (const char* d : ChoiceWords<WellDirection>::words) dir->addItem(d);
    form->addRow("Name:", name);
    form->addRow("Type:", type);
    form->addRow("Injected fluid:", fluid);
    form->addRow("Injected mole fractions (EOS solvent / K-value):", solvent);
    form->addRow("Perforation index:", perfMode);
    // The completion in two rows, so that a narrow page shows every field whole.
    auto* wellbore = new QWidget;
    auto* wellboreRow = new QHBoxLayout(wellbore);
    wellboreRow->setContentsMargins(0, 0, 0, 0);
    wellboreRow->addWidget(dir);
    auto* factors = new QWidget;
    auto* factorRow = new QHBoxLayout(factors);
    factorRow->setContentsMargins(0, 0, 0, 0);
    for (QDoubleSpinBox** spin : {&rw, &geofac, &wfrac, &skin}) {
        *spin = new QDoubleSpinBox;
        (*spin)->setRange(-100, 10000);
        (*spin)->setDecimals(4);
        (*spin)->setKeyboardTracking(false);
        (spin == &rw ? wellboreRow : factorRow)->addWidget(*spin);
        QObject::connect(*spin, &QDoubleSpinBox::valueChanged, &w, [this](double) { storeForm(); });
    }
    wellboreRow->addStretch(1);
    factorRow->addStretch(1);
    form->addRow(w.ulab("Direction / rw [{L}]:"), wellbore);
    form->addRow("Geometric factor / well fraction / skin:", factors);
    injMob = new QCheckBox("Injector mobility of the injected fluid (*INJMOB *FLUID, steam)");
    form->addRow(injMob);
    perforations = new GridTable({{"I", 'i', 70, {}, {}},
                                  {"J", 'i', 70, {}, {}},
                                  {"K top", 'i', 70, {}, {}},
                                  {"K bottom", 'i', 70, {}, {}},
                                  {"fraction | WI", 'd', 100, {}, {}}});
    perforations->setMinimumHeight(170);
    perforations->setMinimumWidth(420);  // all five columns; a narrow page puts it under its label
    perforations->onChange = [this] { storeForm(); };
    perforationRows = withRowButtons(&w, perforations);
    form->addRow("Perforations:", perforationRows);
    for (QLineEdit* edit : {name, solvent})
        QObject::connect(edit, &QLineEdit::editingFinished, &w, [this] { storeForm(); });
    for (QComboBox* box : {type, fluid, perfMode, dir})
        QObject::connect(box, &QComboBox::currentTextChanged, &w, [this](const QString&) { storeForm(); });
    QObject::connect(injMob, &QCheckBox::toggled, &w, [this](bool) { storeForm(); });
    layout->addLayout(form, 1);
    page->addLayout(layout);
    page->addWidget(
        hintLabel("Controls (rates, BHP limits, injected concentrations / temperature / quality / "
                  "water composition) are set per period on the Schedule page. *GEO: Peaceman "
                  "index from the cell geometry; *WI: explicit well index."));
    return page;
}

void WellsPage::refresh() {
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& well : w.model.schedule.wells) list->addItem(QString::fromStdString(well.name));
    current = std::clamp(current, 0, std::max(static_cast<int>(w.model.schedule.wells.size()) - 1, 0));
    if (!w.model.schedule.wells.empty()) list->setCurrentRow(current);
    loadForm();
}

void WellsPage::loadForm() {
    const bool wasLoading = w.loading;
    w.loading = true;
    const bool any = !w.model.schedule.wells.empty();
    for (QWidget* field : std::initializer_list<QWidget*>{name, type, fluid, solvent, perfMode, dir, rw,
                                                          geofac, wfrac, skin, injMob, perforations}) {
        field->setEnabled(any);
        // Without a well the form shows no values, not those of a well that is gone.
        if (any)
            endNoValue(field);
        else
            showNoValue(field, "no well");
    }
    perforationRows->setEnabled(any);  // no "+ row" without a well to hold it
    if (any) {
        const auto& well = w.model.schedule.wells[static_cast<std::size_t>(current)];
        name->setText(QString::fromStdString(well.name));
        solvent->setText(QString::fromStdString(well.solvent));
        selectText(type, word(well.type));
        selectText(fluid, word(well.fluid));
        selectText(perfMode, word(well.perfMode));
        selectText(dir, word(well.dir));
        rw->setValue(well.rw);
        geofac->setValue(well.geofac);
        wfrac->setValue(well.wfrac);
        skin->setValue(well.skin);
        injMob->setChecked(well.injMobFluid);
        Rows perfs;
        for (const auto& p : well.perfs) {
            if (p.typed.size() == 5) {
                std::vector<QVariant> cells;
                for (const std::string& cell : p.typed) cells.push_back(QString::fromStdString(cell));
                perfs.push_back(std::move(cells));
            } else {
                perfs.push_back({p.i, p.j, p.k1, p.k2, p.value});
            }
        }
        perforations->setValues(perfs);
    }
    w.loading = wasLoading;
}

void WellsPage::storeForm() {
    if (w.loading || w.model.schedule.wells.empty()) return;
    auto& well = w.model.schedule.wells[static_cast<std::size_t>(current)];
    const bool renamed = well.name != name->text().toStdString();
    well.name = name->text().toStdString();
    // A box that shows no item (a value it does not list) keeps the well's value.
    if (const auto chosen = parseChoice<InjectedFluid>(fluid->currentText().toStdString()))
        well.fluid = *chosen;
    if (const auto chosen = parseChoice<WellDirection>(dir->currentText().toStdString())) well.dir = *chosen;
    if (const auto chosen = parseChoice<WellType>(type->currentText().toStdString())) well.type = *chosen;
    if (const auto chosen = parseChoice<PerfMode>(perfMode->currentText().toStdString()))
        well.perfMode = *chosen;
    well.solvent = solvent->text().toStdString();
    well.rw = rw->value();
    well.geofac = geofac->value();
    well.wfrac = wfrac->value();
    well.skin = skin->value();
    well.injMobFluid = injMob->isChecked();
    well.perfs.clear();
    const auto rows = perforations->values();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        // The cells as they stand: a row with a cell that is not a number (or without a cell index)
        // is kept as typed, for the validation to point at; only a row left wholly empty is no
        // perforation. An empty fraction is the whole well index (1).
        GridTable::TypedRow typed = perforations->typedRow(r, 4);
        if (typed.empty) continue;
        const int k1 = row[2].toInt();
        BuilderModel::Perforation p{row[0].toInt(), row[1].toInt(), k1, std::max(row[3].toInt(), k1),
                                    numberOr(row[4], 1.0)};
        if (!typed.read) p.typed = std::move(typed.texts);
        well.perfs.push_back(std::move(p));
    }
    if (QListWidgetItem* item = list->item(current)) item->setText(name->text());
    if (renamed) w.schedulePage->loadControls();  // the controls table names the wells too
    w.markChanged();
}

void WellsPage::addWell() {
    BuilderModel::Well well;
    well.name = std::string("W").append(std::to_string(w.model.schedule.wells.size() + 1));
    well.perfs = {BuilderModel::Perforation{1, 1, 1, w.model.grid.nz, 1.0}};
    w.model.schedule.wells.push_back(well);
    w.model.syncControls();
    current = static_cast<int>(w.model.schedule.wells.size()) - 1;
    w.refreshForms();
    w.markChanged();
}

void WellsPage::removeWell() {
    if (w.model.schedule.wells.empty()) return;
    w.model.schedule.wells.erase(w.model.schedule.wells.begin() + current);
    for (auto& period : w.model.schedule.periods)
        if (static_cast<int>(period.ctl.size()) > current) period.ctl.erase(period.ctl.begin() + current);
    current = 0;
    w.refreshForms();
    w.markChanged();
}

}  // namespace studio

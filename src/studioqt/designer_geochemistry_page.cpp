// The Model Designer's Geochemistry page.
#include "studioqt/designer_geochemistry_page.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "studioqt/designer_cells.hpp"
#include "studioqt/designer_window.hpp"

namespace studio {

// Builds the geochemistry form and keeps its two tables in step with the model's fluid. Plain
// fields are bound by address to w.model.fluid through the window's helpers. The solution and
// kinetic tables are copied by hand instead: an edit rebuilds the matching vector from the table,
// and fillTables copies the vectors back. makeLayout must run before refresh or fillTables, which
// use the widgets it creates. The three group boxes are handed to w.vis so that the window can
// hide them while geochemistry is off.
QLayout* GeochemistryPage::makeLayout() {
    BuilderModel::Fluid& fluid = w.model.fluid;
    auto* layout = new QVBoxLayout;
    layout->addWidget(w.check(&fluid.geochem,
                              "Geochemistry (aqueous equilibrium, ion exchange, equilibrium and "
                              "kinetic minerals; low-salinity processes)"));
    auto* system = new QGroupBox("Chemical system");
    auto* form = new QFormLayout(system);
    auto* databaseRow = new QHBoxLayout;
    QLineEdit* database = w.text(
        &fluid.gcDatabase, "PHREEQC-format database (relative: deck folder, then the Zan Suite data folder)");
    databaseRow->addWidget(database, 1);
    auto* browse = new QPushButton("...");
    QObject::connect(browse, &QPushButton::clicked, &w, [this, database] {
        // The dialog starts at the database named (relative: to the deck, then the data folder), else
        // in the deck's folder, else in the data folder.
        const QString named = database->text().trimmed();
        const QString deckFolder =
            w.currentPath.isEmpty() ? QString() : QFileInfo(w.currentPath).absolutePath();
        QString start = deckFolder.isEmpty() ? projectRoot() + "/data" : deckFolder;
        // The deck's folder is tried first, so a database beside the deck wins over one of the
        // same name in the data folder. With a deck in /a and the name x.dat, /a/x.dat is tried,
        // then data/x.dat. An absolute name is tested as it stands.
        for (const QString& base : {deckFolder, projectRoot() + "/data"}) {
            const QFileInfo file(QDir::isAbsolutePath(named) || base.isEmpty() ? named
                                                                               : QDir(base).filePath(named));
            // isFile is false for a missing path and for a folder, so start keeps its fallback
            // unless a file is really there.
            if (!named.isEmpty() && file.isFile()) {
                start = file.absoluteFilePath();
                break;
            }
        }
        const QString file =
            QFileDialog::getOpenFileName(&w, "PHREEQC database", start, "Databases (*.dat);;All files (*)");
        // A cancelled dialog returns an empty string; the field and the model then keep the
        // earlier name.
        if (file.isEmpty()) return;
        database->setText(file);
        // setText emits neither textEdited nor editingFinished, so the model is written here
        // directly instead of counting on the field to store the new path.
        w.model.fluid.gcDatabase = file.toStdString();
        w.markChanged();
    });
    databaseRow->addWidget(browse);
    form->addRow("Database:", databaseRow);
    form->addRow("Elements:", w.text(&fluid.gcElements,
                                     "e.g. Na Ca Mg K Cl C S (master species of the database; no redox)"));
    form->addRow("Equilibrium minerals:",
                 w.text(&fluid.gcEqPhases, "PHASES names, e.g. Calcite Dolomite Anhydrite"));
    form->addRow("Exchanger:",
                 w.text(&fluid.gcExchanger, "EXCHANGE_MASTER_SPECIES element, e.g. X (empty: none)"));
    solvent = w.combo(&fluid.gcSolvent,
                      {"PHASE (brine mass)", "WATER (solvent mass, PHREEQC TRANSPORT convention)"});
    form->addRow("Aqueous mass:", solvent);
    // Qt shows the special text at the minimum of the range, so -1 reads as "cell pressure" while
    // 0 remains an ordinary number.
    QDoubleSpinBox* pchem = w.dspin(&fluid.gcPchem, -1, 1000000, 5);
    pchem->setSpecialValueText("cell pressure");
    form->addRow(w.ulab("Fixed chemistry pressure [{P}]:"), pchem);
    // Twelve decimals let the box hold values as small as 1e-12; with few decimals a typical
    // coefficient near 1e-9 would be rounded to zero.
    form->addRow("Diffusion of the totals [m2/s]:", w.dspin(&fluid.gcDiffc, 0, 1, 12));
    w.vis.chemSystem = system;
    layout->addWidget(system);

    auto* solutions = new QGroupBox("Solutions (pH fixed; element totals in mol/kg water)");
    auto* sv = new QVBoxLayout(solutions);
    GridTable* solutionTable = w.solutionTable = new GridTable({{"Name", 's', 70, {}, {}},
                                                                {"T", 'd', 60, {}, {}},
                                                                {"pH", 'd', 50, {}, {}},
                                                                {"Pressure (empty: 1 atm)", 'd', 80, {}, {}},
                                                                {"Element mol/kgw pairs", 's', 380, {}, {}}});
    solutionTable->setMinimumHeight(140);
    // One template per column, in the order of the columns above. The {T} and {P} marks stand for
    // the units in use.
    w.unitHeaders(solutionTable,
                  {"Name", "T [{T}]", "pH", "Pressure [{P}] (empty: 1 atm)", "Element mol/kgw pairs"});
    solutionTable->onChange = [this] {
        // While the window loads, the tables are being filled from the model, and copying a
        // half-filled table back would lose data.
        if (w.loading || w.keepsEarlierValues(w.solutionTable)) return;
        w.model.fluid.gcSolutions.clear();
        for (const auto& row : w.solutionTable->values()) {
            // A row without a name is left out of the model, so its other cells are gone the next
            // time fillTables runs.
            if (textOf(row[0]).empty()) continue;
            // The values follow the member order name, T, pH, pres, conc. An empty T or pH becomes
            // 0, but an empty pressure stays unset, because the column gives "empty" the meaning 1
            // atm and a 0 would hide that.
            w.model.fluid.gcSolutions.push_back({textOf(row[0]), numberOr(row[1], 0), numberOr(row[2], 0),
                                                 optionalNumber(row[3]), textOf(row[4])});
        }
        w.markChanged();
    };
    sv->addWidget(withRowButtons(&w, solutionTable));
    w.vis.solutions = solutions;
    layout->addWidget(solutions);

    auto* kinetics = new QGroupBox("Kinetic minerals (Palandri-Kharaka mechanisms)");
    auto* kvl = new QVBoxLayout(kinetics);
    GridTable* kineticTable = w.kineticTable =
        new GridTable({{"Mineral", 's', 80, {}, {}},
                       {"A0 [m2/m3 PV]", 'd', 90, {}, {}},
                       {"m0 [mol/m3 PV]", 'd', 90, {}, {}},
                       {"p", 'd', 50, {}, {}},
                       {"Mechanisms: ACID logk Ea n NEUTRAL logk Ea BASE logk Ea n", 's', 340, {}, {}}});
    kineticTable->setMinimumHeight(110);
    kineticTable->onChange = [this] {
        if (w.loading || w.keepsEarlierValues(w.kineticTable)) return;
        w.model.fluid.gcKinetic.clear();
        for (const auto& row : w.kineticTable->values()) {
            if (textOf(row[0]).empty()) continue;
            // An empty p falls back to 2/3, whereas A0 and m0 fall back to 0. The mechanism text
            // is stored as typed and is not checked here.
            w.model.fluid.gcKinetic.push_back({textOf(row[0]), numberOr(row[1], 0), numberOr(row[2], 0),
                                               numberOr(row[3], 0.6666666666666666), textOf(row[4])});
        }
        w.markChanged();
    };
    kvl->addWidget(withRowButtons(&w, kineticTable));
    w.vis.kinetics = kinetics;
    layout->addWidget(kinetics);
    layout->addWidget(hintLabel(
        "Initial pore water, minerals and CEC on the Initialization page; injected water per well on "
        "the Schedule page; wettability alteration on the Saturation Functions page. The database "
        "is a PHREEQC-format file."));
    return layout;
}

// The reverse of the two onChange handlers: the cells must be listed in the same column order as
// those handlers read them. The window also calls it through fillGeochemistryTables, without
// refreshing the rest of the page.
void GeochemistryPage::fillTables() {
    Rows solutions;
    for (const auto& s : w.model.fluid.gcSolutions)
        solutions.push_back(
            {QString::fromStdString(s.name), s.T, s.pH, numberCell(s.pres), QString::fromStdString(s.conc)});
    w.solutionTable->setValues(solutions);
    Rows kinetics;
    for (const auto& k : w.model.fluid.gcKinetic)
        kinetics.push_back({QString::fromStdString(k.name), k.A0, k.m0, k.p, QString::fromStdString(k.mech)});
    w.kineticTable->setValues(kinetics);
}

void GeochemistryPage::refresh() {
    BoundPage::refresh();
    {
        // Index 0 is shown for a model without a convention. The signals are blocked so that this
        // display choice is not taken for the user's and stored; the model keeps None.
        const QSignalBlocker block(solvent);
        if (w.model.fluid.gcSolvent == GeochemSolvent::None) solvent->setCurrentIndex(0);
    }
    // These tables are created directly and not through w.table, so they are filled here.
    fillTables();
}

}  // namespace studio

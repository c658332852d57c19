// The Model Designer's Grid and geometry page.
#include "studioqt/designer_grid_page.hpp"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "studioqt/designer_window.hpp"

namespace studio {

namespace {

// Builds the grid and dual-porosity forms on top of the model's grid. Most fields are bound by
// address through the window's helpers; the dual-porosity type is wired by hand, its handler
// storing the index and refresh showing it again. Unit labels are given as functions that read the
// model's units when called, with "ft" for field units and "m" otherwise. makeLayout must run
// before refresh, which uses the type box.
QString lengthUnit(ModelUnits units) {
    return units == ModelUnits::Field ? "ft" : "m";
}

}  // namespace

QLayout* GridPage::makeLayout() {
    BuilderModel::Grid& grid = w.model.grid;
    auto* layout = new QVBoxLayout;
    auto* gridGroup = new QGroupBox("Cartesian grid");
    auto* form = new QFormLayout(gridGroup);
    auto* cells = new QHBoxLayout;
    // Both arrays run in the order I, J, K, so index a pairs a count with its limit. The minimum
    // of 1 keeps the cell product from being zero.
    int* counts[3] = {&grid.nx, &grid.ny, &grid.nz};
    const int maxima[3] = {100000, 100000, 10000};
    for (int a = 0; a < 3; ++a) {
        w.gridSpins[a] = w.ispin(counts[a], 1, maxima[a]);
        // Qt calls slots in the order they were connected, so a direct connection made inside
        // ispin runs before this one. The new value is ignored here; gridSizeChanged takes no
        // argument.
        QObject::connect(w.gridSpins[a], &QSpinBox::valueChanged, &w, [this](int) { w.gridSizeChanged(); });
        cells->addWidget(w.gridSpins[a]);
    }
    form->addRow("Cells NI x NJ x NK:", cells);
    form->addRow(w.unitLabel([this] { return "DI [" + lengthUnit(w.model.units) + "]:"; }),
                 w.list(&grid.di, "Cell sizes in I (NI values)"));
    form->addRow(w.ulab("DJ [{L}]:"), w.list(&grid.dj, "Cell sizes in J (NJ values)"));
    form->addRow(w.ulab("DK [{L}] (top to bottom):"),
                 w.list(&grid.dk, "Layer thicknesses (NK values, k = 1 at the top)"));
    form->addRow("Layer numbering (*KDIR):",
                 w.combo(&grid.kdir, {"DOWN (k = 1 is the top layer)", "UP (k = 1 is the bottom layer)"}));
    form->addRow(w.unitLabel([this] {
        return "Depth of the top of cell (1,1,1) [" + lengthUnit(w.model.units) + "]:";
    }),
                 w.dspin(&grid.topDepth, -1000000, 1000000, 3));
    w.cellCountLabel = new QLabel;
    w.cellCountLabel->setProperty("zanValueLabel", true);
    form->addRow(w.cellCountLabel);
    layout->addWidget(gridGroup);

    auto* dualGroup = new QGroupBox("Dual porosity / dual permeability (naturally fractured reservoirs)");
    auto* dualForm = new QFormLayout(dualGroup);
    dualType = new QComboBox;
    dualType->addItems({"single porosity", "dual porosity (*DUALPOR)", "dual permeability (*DUALPERM)"});
    // The index itself is the stored value: 0 single porosity, 1 dual porosity, 2 dual
    // permeability. Reordering the items would change the meaning of stored models, and
    // updateVisibility relies on values above 0 being dual.
    QObject::connect(dualType, &QComboBox::currentIndexChanged, &w, [this](int index) {
        if (w.loading) return;
        w.model.grid.dual = index;
        w.markChanged();
    });
    dualForm->addRow("Type:", dualType);
    // One widget holds the fracture rows, so a single setVisible hides them together. Its zero
    // margins keep them in line with the type row.
    w.vis.fracture = new QWidget;
    auto* frac = new QFormLayout(w.vis.fracture);
    frac->setContentsMargins(0, 0, 0, 0);
    frac->addRow("Fracture porosity:", w.dspin(&grid.porFrac, 0, 1, 5));
    frac->addRow("Fracture permeability [mD]:", w.dspin(&grid.permFrac.con, 0, 1000000000, 3));
    frac->addRow(
        "Fracture permeability mode:",
        w.combo(&grid.permFrac.mode, {"CON (constant)", "KVAR (one value per layer)", "ALL (cell by cell)"}));
    // A repeat n*v stands for n equal values: with NK = 5, "2*100 3*50" gives 100, 100, 50, 50,
    // 50.
    frac->addRow("Fracture permeability values (KVAR / ALL):",
                 w.list(&grid.permFrac.values, "KVAR: NK values; ALL: NI*NJ*NK values (n*v repeats)"));
    frac->addRow(w.ulab("Shape factor sigma [1/{L}^2]:"), w.dspin(&grid.sigma, 0, 1000000, 6));
    dualForm->addRow(w.vis.fracture);
    layout->addWidget(dualGroup);
    return layout;
}

void GridPage::refresh() {
    BoundPage::refresh();
    // The block lasts to the end of the function. Without it, showing another model's type could
    // run the handler and mark that model as changed.
    const QSignalBlocker block(dualType);
    dualType->setCurrentIndex(w.model.grid.dual);
}

}  // namespace studio
